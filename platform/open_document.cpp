/*
 * Sorts a target by its scheme into web address, refused address or local document, and starts
 * xdg-open for the first and last. openDocument and isRefusedAddress share the same two helpers,
 * so they agree on which addresses are refused.
 */
#include "platform/open_document.h"

#include <cctype>
#include <string>
#include <sys/stat.h>

#include "platform/process.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

// The scheme of an address ("http" of "http://x"), or empty. One letter
// before the colon is a Windows drive ("C:\x"), not a scheme.
std::string schemeOf(const char* target) {
    const char* p = target;
    if (!std::isalpha(static_cast<unsigned char>(*p))) return {};
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    // A file name such as "notes:1.txt" also yields a scheme, "notes"; written "./notes:1.txt" it
    // begins with no letter and counts as a document.
    if (*p != ':' || p - target < 2) return {};
    std::string scheme(target, size_t(p - target));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

bool isRefusedAddress(const char* target) {
    if (!target) return false;
    std::string scheme = schemeOf(target);
    return !scheme.empty() && !isWebScheme(scheme);
}

ErrorCode openDocument(const char* target, std::string* refusal) {
    if (refusal) refusal->clear();
    if (!target || !*target) return err::InvalidParameter;
    std::string scheme = schemeOf(target);
    std::string argument;
    if (!scheme.empty()) {
        if (!isWebScheme(scheme)) return err::AccessDenied;
        argument = target;
    } else {
        argument = target;
        for (char& c : argument)
            if (c == '\\') c = '/';
        struct stat st;
        // Checked before the start, since a later failure of xdg-open would go unseen: its output
        // is discarded and its exit code not read.
        if (detail::statPath(argument.c_str(), &st) != 0) return err::FileNotFound;
        // A relative name beginning with a dash would be an option.
        if (argument[0] == '-') argument = "./" + argument;
    }
    StartInfo info;
    info.arguments = {"xdg-open", argument};
    info.standardInput = kNullDevice;
    info.standardOutput = kNullDevice;
    info.standardError = kNullDevice;
    ProcessId process = kNoProcess;
    ErrorCode started = startTrustedProcess(info, &process, refusal);
    if (started != err::Success) return started;
    // A background thread collects the ended process, so Success means only that xdg-open started.
    releaseProcess(process);
    return err::Success;
}

}  // namespace platform
