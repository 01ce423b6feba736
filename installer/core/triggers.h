// Triggers: small declarative actions of a dialog or sub-dialog (set or
// recompute a variable, replace text in it, test for a file, read a
// registry value, run a RunFiles section, act on the window, free the
// package data, log an expression). Each runs at the moments its
// EvaluateOn lists and only while its Condition holds.
//
// The codes below are the values of TriggerDescriptor::evaluateOn and
// ::type; the reader and the evaluator are members of the installer
// (installer_triggers.cpp), the moments are the dialog manager's.
#pragma once

namespace TriggerMoment {
inline constexpr int Start = 0x01;    // the dialog becomes current
inline constexpr int Dynamic = 0x02;  // the front end refreshes the dialog
inline constexpr int End = 0x04;      // the dialog is left
inline constexpr int DlgEval = 0x08;  // a Busy dialog is entered
inline constexpr int Button = 0x10;   // a button's EvalTriggers action
}  // namespace TriggerMoment

namespace TriggerType {
inline constexpr int VarChange = 0;
inline constexpr int RunActions = 1;
inline constexpr int VarReset = 2;
inline constexpr int VarRecalculation = 3;
inline constexpr int StringReplace = 4;
inline constexpr int FileCheck = 5;
inline constexpr int UI = 6;
inline constexpr int FreeMemory = 7;
inline constexpr int DebugExpression = 8;
inline constexpr int DiskSpace = 9;  // made by the field reader, never written
inline constexpr int ReadRegistry = 10;
}  // namespace TriggerType

// UpdateList bits: the parts of a dialog to refresh.
namespace UpdateParts {
inline constexpr int Elements = 1;
inline constexpr int Fields = 2;
inline constexpr int Tasks = 4;
inline constexpr int Buttons = 8;
}  // namespace UpdateParts
