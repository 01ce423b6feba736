// Feeds arbitrary text to the RTF reader in both modes, with and without a
// callback, and re-wrapped to a width from the first byte. Checks that the
// outcome does not depend on the callback or the width, and that wrapping
// changes only blanks and line breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "installer/ui/markup/rtf_text_reader.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class CountingCallback : public RichTextCallback {
public:
    void writeText(const char* text) override {
        check(text && *text);
        written += text;
    }
    void setStyle(int32_t kind, bool) override { check(kind >= 0 && kind <= 2); }
    void setAlignment(int32_t kind) override { check(kind >= 0 && kind <= 3); }
    void flush() override { ++flushes; }
    std::string written;
    int flushes = 0;
};

std::string nonBlank(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t') out += *p;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t mode = data[0] & 1;
    const int32_t width = data[0] >> 1;  // 0..127
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    RtfTextReader plain;
    const char* flat = plain.convert(text.c_str(), mode, 0);
    const std::string flatText = flat ? flat : "";

    CountingCallback callback;
    RtfTextReader reported;
    reported.setCallback(&callback);
    const char* withCallback = reported.convert(text.c_str(), mode, 0);
    check((flat == nullptr) == (withCallback == nullptr));
    if (!flat) {
        check(callback.flushes == 0);
        return 0;
    }
    check(flatText == withCallback);
    check(callback.flushes == 1);
    // Everything but the paragraph line breaks reaches the callback.
    std::string withoutBreaks;
    for (char c : flatText) {
        if (c != '\n') withoutBreaks += c;
    }
    std::string writtenWithoutBreaks;
    for (char c : callback.written) {
        if (c != '\n') writtenWithoutBreaks += c;
    }
    check(writtenWithoutBreaks == withoutBreaks);

    if (width > 0) {
        const char* wrapped = plain.convert(text.c_str(), mode, width);
        check(wrapped != nullptr);
        check(nonBlank(wrapped) == nonBlank(flatText.c_str()));
    }
    return 0;
}
