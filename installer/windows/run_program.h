// What a program start is given besides its command: the flag set of
// Installer::runProgram and the extended description of a RunProgramEx
// action (its own environment, redirected standard streams, extra
// arguments).
//
// The program-run actions build the description from the installation
// description and own it while the program runs; the process start only
// reads it. The records hold RefStrings, released by their own
// destructors.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"

// Bits of the flags of Installer::runProgram.
namespace RunProgramFlags {
inline constexpr int ShellOpen = 0x1;       // open through the desktop; every other bit is ignored
inline constexpr int Wait = 0x2;            // wait for the end and check the exit code
inline constexpr int AsRoot = 0x4;          // carried from the description; the installer already is root
inline constexpr int Asynchronous = 0x8;    // run on a pool thread and poll (implies Wait)
inline constexpr int ProgressUpdate = 0x10; // move the progress one step per poll
inline constexpr int NoErrorOutput = 0x20;  // carried from the description
inline constexpr int Unquoted = 0x40;       // the file goes into the command line without quotes
inline constexpr int PipeOutput = 0x80;     // read the standard output into the caller's text
}  // namespace RunProgramFlags

// One variable of the child's environment.
struct RunProgramEnvironment {
    static constexpr int KeepCurrent = 0x1;  // the installer's current value
    static constexpr int Append = 0x2;       // current value, then this one
    static constexpr int Prepend = 0x4;      // this value, then the current one
    int flags = 0;
    RefString name;
    RefString value;  // null with KeepCurrent
};

// One redirected standard stream.
struct RunProgramPipe {
    static constexpr int StandardOutput = 1;
    static constexpr int StandardError = 2;
    static constexpr int StandardInput = 3;
    static constexpr int ToVoid = 0;
    static constexpr int ToFile = 1;
    int type = 0;
    int destination = ToVoid;
    RefString file;
};

struct RunProgramExDesc {
    // In description order. With any entry the child gets only these.
    Table<RunProgramEnvironment> environments{16};
    // In description order; the first file of a type is used.
    Table<RunProgramPipe> pipes{8};
    // Extra arguments, added to the command line joined by blanks.
    Table<RefString> arguments{100};
    // The system error mode; Linux has none, so it is read and not applied.
    int errorMode = 0;
    bool errorModeSet = false;
};
