// The installer's bridge to its variables: expanding texts and evaluating
// conditions of the description, and answering the predefined variables
// the variable manager asks for.
#include "installer/core/installer.h"

ErrorChain& Installer::initVariables(ErrorChain& err, const char* aliasName, PConsole* console) {
    return variables.init(err, aliasName, this, console);
}

int Installer::expandText(const char* text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!text) return 0;
    return variables.expand(text, buffer, size, false);
}

RefString Installer::expandToString(const char* text) {
    RefString out;
    if (text) variables.expandToString(text, out, false);
    if (out.isNull()) out.assign("");
    return out;
}

int Installer::evaluateCondition(const char* text) {
    // A missing condition holds: most description elements carry none.
    if (!text || !*text) return 1;
    return variables.evaluateCondition(text);
}

int Installer::getPredefinedVariable(const char* name, char* buffer, int length) {
    PredefinedVariableSources sources;
    sources.graphical = graphical;
    sources.packageFile = packageFile;
    sources.document = &document;
    sources.installerState = installerState;
    sources.log = logConsole;
    return answerPredefinedVariable(sources, name, buffer, length);
}
