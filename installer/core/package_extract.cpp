#include "installer/core/package_extract.h"

#include <cstring>
#include <string>

#include "platform/files.h"

namespace {
constexpr const char* kOrigin = "extractPackagedFile";
}

bool isContainedRelativePath(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (std::strlen(name) >= 2 && name[1] == ':') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

ErrorChain& extractPackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                                const char* relativeName) {
    ErrorChain::release(err);
    const char* name = relativeName ? relativeName : alias;
    if (!folder || !*folder || !isContainedRelativePath(name)) {
        return newError(err, kOrigin, -1, "Refusing to write a packaged file outside its target folder (name: %s)",
                        name ? name : "(null)");
    }
    int64_t size = 0;
    uint8_t* content = nullptr;
    FileRecordEntry entry;
    ErrorChain cause;
    if (manager.decompressFile(cause, alias, size, content, entry)) {
        const int32_t code = cause.code();
        return wrapError(err, cause, kOrigin, code, "Could not decompress %s", alias);
    }
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;
    platform::FileHandle handle = platform::kInvalidFile;
    platform::ErrorCode code = platform::openFile(path.c_str(), platform::file::GenericWrite, 0,
                                                  platform::file::CreateAlways, 0, &handle);
    if (code == platform::err::Success) {
        size_t put = 0;
        code = platform::writeFile(handle, content, size_t(size), &put);
        const platform::ErrorCode closed = platform::closeFile(handle);
        if (code == platform::err::Success) code = closed;
    }
    delete[] content;
    if (code != platform::err::Success) {
        return newError(err, kOrigin, int32_t(code), "Could not write %s", path.c_str());
    }
    return err;
}
