// Stand-in for the installer executable in tests: it carries the two
// patched fields in its data, as the installer does, and reports what a
// packaging step wrote into its own file. Arguments are aliases to print.
#include <cstdio>
#include <cstring>

#include "installer/core/decompress_manager.h"
#include "installer/core/image_markers.h"
#include "installer/core/installer_checksum.h"

int main(int argc, char** argv) {
    const char* self = "/proc/self/exe";
    std::printf("patched=%d\n", isBinaryOffsetPatched() ? 1 : 0);
    if (!isBinaryOffsetPatched()) return 0;
    std::printf("offset=%d\n", int(patchedPackageOffset()));
    char block[4096];
    copyOverrideBlock(block);
    int32_t rules = 0;
    std::memcpy(&rules, block + 4, sizeof rules);
    if (std::memcmp(block, "ICO1", 4) == 0) std::printf("override rules=%d first=%s\n", int(rules), block + 16);
    std::printf("checksum=%d\n", verifyInstallerChecksum(self) ? 1 : 0);

    DecompressManager manager;
    ErrorChain err;
    if (manager.init(err, self, patchedPackageOffset(), 7)) {
        std::printf("error=%s\n", err.toString().c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        int64_t size = 0;
        uint8_t* content = nullptr;
        FileRecordEntry entry;
        if (manager.decompressFile(err, argv[i], size, content, entry)) {
            std::printf("error=%s\n", err.toString().c_str());
            return 1;
        }
        std::printf("%s=%.*s\n", argv[i], int(size), reinterpret_cast<const char*>(content));
        delete[] content;
    }
    return 0;
}
