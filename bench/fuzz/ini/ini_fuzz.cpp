// Feeds arbitrary bytes to the INI reader and editor, in memory.
//
// Input layout: one control byte, then up to four NUL-ended texts (section,
// key, value, key to insert before), then the file's content. The control
// byte picks the buffer size of the reads and which texts are null.
// Checks: reads stay inside their buffer and terminate it; saved lines read
// back as the same lines; a key set with a clean name is listed in
// its section afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ini_files.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Reads with a buffer that has guard bytes behind it.
void readAll(const IniLines& lines, const char* section, const char* key, int size) {
    std::vector<char> buffer(size_t(size) + 16, '\x7f');
    int n = readIniLines(lines, section, key, "default", buffer.data(), size);
    check(n >= 0 && n <= size);
    for (size_t i = size_t(size); i < buffer.size(); ++i) check(buffer[i] == '\x7f');
    if (n > 0) check(std::memchr(buffer.data(), 0, size_t(size)) != nullptr);
}

bool clean(const char* text, const char* refused) { return !text || !std::strpbrk(text, refused); }

std::string serialized(const char* data, size_t size) {
    IniLines lines;
    check(lines.parse(data, size));
    return lines.serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const char* p = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    std::string texts[4];
    int found = 0;
    for (; found < 4; ++found) {
        const void* nul = std::memchr(p, 0, left);
        if (!nul) break;
        size_t n = size_t(static_cast<const char*>(nul) - p);
        texts[found].assign(p, n);
        p += n + 1;
        left -= n + 1;
    }
    const char* section = found > 0 ? texts[0].c_str() : "S";
    const char* key = (found > 1 && !(control & 0x40)) ? texts[1].c_str() : nullptr;
    const char* value = (found > 2 && !(control & 0x80)) ? texts[2].c_str() : nullptr;
    const char* beforeKey = (found > 3 && (control & 0x20)) ? texts[3].c_str() : nullptr;
    const int readSize = 1 + (control & 0x1F) * 3;

    IniLines lines;
    if (!lines.parse(p, left)) return 0;
    readAll(lines, nullptr, nullptr, readSize);
    readAll(lines, section, nullptr, readSize);
    readAll(lines, section, key ? key : "k", readSize);

    // Saved lines read back as the same lines.
    const std::string first = lines.serialize();
    check(serialized(first.data(), first.size()) == first);

    if (!clean(section, "]\r\n") || !clean(key, "\r\n") || !clean(value, "\r\n")) return 0;
    check(editIniLines(lines, section, key, value, beforeKey));
    readAll(lines, nullptr, nullptr, readSize);
    if (key && value && *key != ';' && *key != '[' && !std::strchr(key, '=')) {
        std::vector<char> list(first.size() + std::strlen(key) + std::strlen(value) + 64);
        int n = readIniLines(lines, section, nullptr, nullptr, list.data(), int(list.size()));
        bool listed = false;
        for (int at = 0; at < n; at += int(std::strlen(list.data() + at)) + 1) listed |= std::strcmp(list.data() + at, key) == 0;
        check(listed);
    }
    return 0;
}
