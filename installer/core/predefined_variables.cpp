/*
 * Computes the value of a name from a record the caller passes in, the running module, the temp
 * folder, the proxy settings, the system folders or the XML description. answerPredefinedVariable
 * tests the fixed names first, then the XML and SHELL prefixes, whose remainder is a path or an
 * identifier. Values go through the caller's bounded buffer, and the return code tells an answer,
 * which may be empty, from a name with no value. Nothing is kept between calls.
 */
#include "installer/core/predefined_variables.h"

#include <cstring>
#include <string>

#include "common/file_utils.h"
#include "common/log_console.h"
#include "common/registry_access.h"
#include "common/system_folders.h"
#include "common/xml_document.h"

#ifndef NORDA_WX_PORT
#define NORDA_WX_PORT "gtk"
#endif

namespace {

// The loop stops at the shorter string's end, so the last comparison is true only when both ended
// together: "TEMP" against "TEMP_DIR" compares 0 with '_' and fails.
bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// The rest of the name after `prefix` (ignoring case) and exactly one
// separator of either kind; null when the name has no such form.
const char* afterPrefixAndSeparator(const char* name, const char* prefix) {
    // Only the name is folded to upper case, so `prefix` must be given in capitals. A name that
    // ends early returns inside the loop, which keeps name[n] within the string. "xml/a/b" with
    // "XML" gives "a/b", its case untouched.
    const size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!c) return nullptr;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != prefix[i]) return nullptr;
    }
    if (name[n] != '/' && name[n] != '\\') return nullptr;
    return name + n + 1;
}

// Gives 1 even without a usable buffer, so a caller can ask just whether the name is answered.
int answer(char* buffer, int length, const char* value) {
    if (buffer && length > 0) copyBounded(buffer, value ? value : "", length);
    return 1;
}

void clear(char* buffer, int length) {
    if (buffer && length > 0) buffer[0] = 0;
}

// The part after the last separator of either kind.
const char* fileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

int proxyEntry(const PredefinedVariableSources& sources, bool https, char* buffer, int length) {
    // Emptied first, because a failed query and a disabled or blank proxy both return 1 without
    // writing a value.
    clear(buffer, length);
    ProxySettings settings;
    ErrorChain error = getSystemProxySettings(&settings, false);
    if (error) {
        if (sources.log) {
            RefString text = error.toString();
            sources.log->Printf("WARNING: Failed to obtain system proxy settings: ErrorCode(%d): %s", error.code(),
                                text.c_str() ? text.c_str() : "");
        }
        return 1;
    }
    const RefString& entry = https ? settings.httpsProxy : settings.httpProxy;
    if (settings.enabled && !entry.empty()) answer(buffer, length, entry.c_str());
    return 1;
}

}  // namespace

const char* predefinedWxPort() { return NORDA_WX_PORT; }

const char* predefinedOperatingSystem() { return "linux"; }

int answerPredefinedVariable(const PredefinedVariableSources& sources, const char* name, char* buffer, int length) {
    if (!name || !*name) return 2;
    if (equalsIgnoringAsciiCase(name, "GUI_INSTALL")) return answer(buffer, length, sources.graphical ? "1" : "0");
    if (equalsIgnoringAsciiCase(name, "INSTALLER_DIR")) {
        if (buffer && length > 0) moduleDirectory(buffer, length);
        return 1;
    }
    if (equalsIgnoringAsciiCase(name, "INSTALLER_FILE_NAME")) {
        // Zeroed so that fileNamePart finds a terminated string even if nothing is written here.
        char path[4096] = {};
        moduleFileName(path, sizeof path);
        return answer(buffer, length, fileNamePart(path));
    }
    if (equalsIgnoringAsciiCase(name, "INSTALLER_BINARY_NAME"))
        return answer(buffer, length, sources.packageFile ? fileNamePart(sources.packageFile) : "");
    if (equalsIgnoringAsciiCase(name, "TEMP_DIR")) {
        char path[4096];
        if (InstallerFileUtils::getTempPath(path, sizeof path) != 0) {
            // This failure empties the buffer, while the XML and SHELL ones leave it as it was;
            // callers must go by the code.
            clear(buffer, length);
            if (sources.log) sources.log->Printf("WARNING: Failed to obtain temp directory for variable usage!");
            return 2;
        }
        return answer(buffer, length, path);
    }
    if (equalsIgnoringAsciiCase(name, "WX_PORT")) return answer(buffer, length, predefinedWxPort());
    if (equalsIgnoringAsciiCase(name, "OPERATING_SYSTEM")) return answer(buffer, length, predefinedOperatingSystem());
    if (equalsIgnoringAsciiCase(name, "OS_HTTP_PROXY")) return proxyEntry(sources, false, buffer, length);
    if (equalsIgnoringAsciiCase(name, "OS_HTTPS_PROXY")) return proxyEntry(sources, true, buffer, length);
    if (const char* path = afterPrefixAndSeparator(name, "XML")) {
        if (!sources.document) return 2;
        const int node = sources.document->FindPathFrom(path, -1, nullptr);
        // A missing node gives 2, but a node found without text gives 1 and an empty value.
        if (node < 0) return 2;
        const char* text = (*sources.document)[node].text;
        return answer(buffer, length, text ? text : "");
    }
    if (const char* identifier = afterPrefixAndSeparator(name, "SHELL")) {
        RefString folder;
        ErrorChain error = SystemDirsCollection::instance().getDirectory(identifier, folder, 0);
        // An empty folder counts as a failure even without an error, and the warning then reads
        // "<Unknown>".
        if (error || folder.empty()) {
            if (sources.log) {
                RefString text = error ? error.toString() : RefString();
                sources.log->Printf("WARNING: Could not obtain system directory %s : %s", identifier,
                                    text.empty() ? "<Unknown>" : text.c_str());
            }
            return 2;
        }
        return answer(buffer, length, folder.c_str());
    }
    // Compared exactly, so "installer_state" falls through to 2.
    if (std::strcmp(name, "INSTALLER_STATE") == 0)
        return answer(buffer, length, std::to_string(sources.installerState).c_str());
    return 2;
}
