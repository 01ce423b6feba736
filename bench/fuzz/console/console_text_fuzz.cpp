// Fuzzes the filter every outside text passes before the console shows it:
// whatever comes in, what goes out holds no escape byte, no control byte
// other than line feed and tab, no C1 control, and never grows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/ui/frontend/console_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first NUL by the filter
    const std::string shown = sanitizedConsoleText(text.c_str());
    if (shown.size() > size) std::abort();
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) std::abort();
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(shown[i + 1]) <= 0x9F)
            std::abort();
    }
    return 0;
}
