#include "platform/embedded_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

ErrorCode loadEmbeddedModule(const void* image, std::size_t size, const char* name, void** handle, std::string* why) {
    *handle = nullptr;
    why->clear();
    if (!image || size == 0) {
        *why = "the program carries no image of it";
        return err::FileNotFound;
    }
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        const int code = errno;
        *why = std::string("no memory file for it: ") + std::strerror(code);
        return fromErrno(code);
    }
    auto fail = [&](const char* what, int code) {
        *why = std::string(what) + std::strerror(code);
        ::close(fd);
        return fromErrno(code);
    };
    const char* bytes = static_cast<const char*>(image);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return fail("its image could not be written: ", wrote < 0 ? errno : ENOSPC);
        done += std::size_t(wrote);
    }
    // Sealed before it is loaded: what is loaded is the image, whatever
    // anyone holding the descriptor tries afterwards.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail("its memory file could not be sealed: ", errno);
    // The loader takes a path; this one names the process's own descriptor.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    void* loaded = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        const char* text = ::dlerror();
        *why = text ? text : "the loader refused it";
        ::close(fd);
        return err::BadExeFormat;
    }
    // The loader keeps its own mapping; the descriptor is not needed.
    ::close(fd);
    *handle = loaded;
    return err::Success;
}

void* embeddedModuleSymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return ::dlsym(handle, name);
}

}  // namespace platform
