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
#include "installer/core/installer.h"

namespace {

constexpr const char* kOrigin = "Installer::getAppXMLData";

bool isTrailingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

PXML* XMLDocumentCache::find(const char* applicationName) {
    PXML** found = documents.lookup(applicationName);
    return found ? *found : nullptr;
}

ErrorChain& XMLDocumentCache::load(ErrorChain& err, const char* applicationName, const char* path) {
    ErrorChain::release(err);
    PXML* document = new PXML;
    if (document->ParseFileStrict(err, path, xmlcheck::All)) {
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
        std::FILE* file = InstallerFileUtils::openFile(logPath, "rb");
        if (!file) {
            const int code = errno;
            RefString text = errnoText(code);
            return newError(err, kOrigin, code, "Failed opening %s for reading: %s", logPath,
                            text.empty() ? "<Unknown>" : text.c_str());
        }
        char line[kPathSize] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        if (!read) return newError(err, kOrigin, -1, "Could not read the installation log file");
        size_t length = std::strlen(line);
        while (length > 0 && isTrailingBlank(line[length - 1])) line[--length] = 0;
        if (cache.load(err, applicationName, line)) {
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
