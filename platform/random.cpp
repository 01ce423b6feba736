/*
 * Takes bytes from the kernel's generator and turns them into letters and digits by rejection
 * sampling.
 */
#include "platform/random.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace platform {

ErrorCode randomBytes(void* out, std::size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            // A signal interrupted the call; the same remainder is asked for again.
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        // getrandom may deliver fewer bytes than asked, so the loop moves on by what came.
        p += n;
        size -= std::size_t(n);
    }
    return err::Success;
}

ErrorCode randomName(char* out, std::size_t length) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[64];
    while (length > 0) {
        std::size_t chunk = length < sizeof bytes ? length : sizeof bytes;
        if (ErrorCode e = randomBytes(bytes, chunk); e.failed()) return e;
        // 252 is the largest multiple of 36 below 256: bytes above it are
        // drawn again so that every character is equally likely.
        std::size_t used = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            if (bytes[i] >= 252) continue;
            out[used++] = kAlphabet[bytes[i] % 36];
        }
        out += used;
        // Rejected bytes do not count: 64 drawn with one of 253 leave one character for another
        // round.
        length -= used;
    }
    return err::Success;
}

}  // namespace platform
