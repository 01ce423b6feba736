// Predefined variables: names that an installation answers itself instead of
// its variable table (facts about the running installer, the system and the
// installation description), computed at every lookup and never stored.
//
// The variable manager asks through PredefinedVariablesCallback, which the
// installer object implements; the answers themselves are computed here from
// a small record of what they need to know of the installation, so that they
// do not depend on the installer object and can be tested with a stand-in.
#pragma once

class PConsole;
class PXML;

// The interface through which a variable manager asks its installation for
// predefined variables. The manager calls it with its lock held, on whichever
// thread looks the name up.
class PredefinedVariablesCallback {
public:
    // 1 when the name is predefined (its value written into buffer[length],
    // at most length - 1 bytes and the terminator; a null buffer asks only
    // for the code), 2 when it is not or its value cannot be obtained.
    virtual int getPredefinedVariable(const char* name, char* buffer, int length) = 0;

protected:
    ~PredefinedVariablesCallback() = default;
};

// What the predefined variables read of their installation. The installer
// fills one from its members for each lookup.
struct PredefinedVariableSources {
    int graphical = 0;                  // the front end is graphical
    const char* packageFile = nullptr;  // the file holding the opened package; null or empty: none
    const PXML* document = nullptr;     // the installation description; may be null
    int installerState = 0;
    PConsole* log = nullptr;            // receives the warnings; may be null
};

// The toolkit port and the operating system, as the WX_PORT and
// OPERATING_SYSTEM variables give them.
const char* predefinedWxPort();
const char* predefinedOperatingSystem();

// Answers one name: 1 with the value in the buffer, 2 when the name is not
// predefined or its value cannot be had (see predefined_variables.cpp for the
// names). Names compare ignoring ASCII case, except INSTALLER_STATE.
int answerPredefinedVariable(const PredefinedVariableSources& sources, const char* name, char* buffer, int length);
