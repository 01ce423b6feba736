// blankmods_pack_catalogue OUT: packs the library's catalogue rows and writes
// them as the source file OUT. The file is written beside OUT first and then
// renamed over it, so a failed run leaves no half-written source behind.
#include <cstdio>
#include <string>

#include "blankmods/packer/pack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: blankmods_pack_catalogue OUT\n");
        return 2;
    }
    std::int32_t rangeCount = 0;
    const blankmods::catalogue::Range* ranges = blankmods::catalogue::ranges(&rangeCount);
    const blankmods::packer::PackedCatalogue packed(ranges, rangeCount);
    const std::string source = blankmods::packer::sourceOf(packed);

    const std::string out = argv[1];
    const std::string partial = out + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wbe");
    bool ok = file && std::fwrite(source.data(), 1, source.size(), file) == source.size();
    if (file) ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(partial.c_str(), out.c_str()) == 0;
    if (!ok) {
        std::perror(out.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
