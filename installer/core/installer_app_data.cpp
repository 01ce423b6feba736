// Other installations' description data: a text at a path in the
// installation description that another application saved when this
// installer installed it. The way there leads through that application's
// action log, whose first line names the saved description. Parsed
// descriptions stay in a cache (shared with the temporary installers of
// integrated uninstallations) for the rest of the run, so that several
// default values of one application parse its description once; a failed
// parse caches nothing and is tried again next time.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_utils.h"
#include "common/xml_document.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"

namespace {

constexpr const char* kOrigin = "Installer::getAppXMLData";

bool isTrailingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

PXML* XMLDocumentCache::find(const char* applicationName) {
    PXML** found = documents.lookup(applicationName);
    return found ? *found : nullptr;
}

ErrorChain& XMLDocumentCache::load(ErrorChain& err, const char* applicationName, const std::string& text) {
    ErrorChain::release(err);
    PXML* document = new PXML;
    // The text ends at its first NUL byte, as a description read from a file does.
    if (document->ParseText(err, text.c_str(), std::strlen(text.c_str()), -1, xmlcheck::All)) {
        delete document;
        return err;
    }
    auto position = documents.getOrInsert(applicationName, nullptr);
    if (!position.valid()) {
        delete document;
        return newError(err, "XMLDocumentCache::load", -1, "Out of memory");
    }
    delete position.value();
    position.value() = document;
    return err;
}

ErrorChain& Installer::getAppXMLData(ErrorChain& err, const char* applicationName, const char* xmlPath,
                                     RefString& value) {
    ErrorChain::release(err);
    value = RefString();
    if (!applicationName || !xmlPath) return err;
    if (!appXmlCache.get()) appXmlCache = SharedPtr<XMLDocumentCache>(new XMLDocumentCache);
    XMLDocumentCache& cache = *appXmlCache.get();

    PXML* document = cache.find(applicationName);
    if (!document) {
        char logPath[kPathSize] = {};
        if (!getApplicationActionLog(applicationName, logPath, kPathSize) || !logPath[0]) return err;
        // Another installation's log and the description it names are read
        // only when they can be trusted (root's, written by nobody else, no
        // link at their name) and never waited on: a user who can write
        // that installation's folder must not choose what this run reads.
        std::FILE* file = openTrustedLog(err, logPath);
        if (!file) return wrapError(err, err, kOrigin, -1, "Failed opening %s for reading", logPath);
        char line[kPathSize] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        if (!read) return newError(err, kOrigin, -1, "Could not read the installation log file");
        size_t length = std::strlen(line);
        while (length > 0 && isTrailingBlank(line[length - 1])) line[--length] = 0;
        std::string text;
        if (readTrustedLog(err, line, text, "installation description", ActionLogFormat::kMaxDescriptionBytes)) {
            const int code = err.code();
            return wrapError(err, err, kOrigin, code, "Failed parsing installation XML file");
        }
        if (cache.load(err, applicationName, text)) {
            const int code = err.code();
            return wrapError(err, err, kOrigin, code, "Failed parsing installation XML file");
        }
        document = cache.find(applicationName);
        if (!document) return newError(err, kOrigin, -1, "Failed parsing installation XML file");
    }

    const int node = document->FindPathFrom(xmlPath, -1, nullptr);
    if (node < 0)
        return newError(err, kOrigin, node, "Could not find the requested data in the installation XML file (%s)",
                        xmlPath);
    value = RefString::fromCString((*document)[node].text);
    return err;
}
