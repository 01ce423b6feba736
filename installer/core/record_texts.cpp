/*
 * Lays texts end to end in the last block and opens a new one when the next text does not fit,
 * leaving the old tail unused; clear frees the blocks and so ends every pointer given out.
 */
#include "installer/core/record_texts.h"

#include <cstring>
#include <new>

const char* RecordTexts::keep(const char* text, size_t limit) {
    if (!text || !*text || limit < 2) return "";
    // A limit of 10 keeps up to 8 characters; a limit of 2 keeps none.
    return keep(std::string_view(text, strnlen(text, limit - 2)));
}

const char* RecordTexts::keep(std::string_view text) {
    if (text.empty()) return "";
    const size_t length = text.size();
    constexpr size_t kBlock = size_t(64) << 10;
    try {
        if (length + 1 > room_ - used_ || blocks_.empty()) {
            // A text larger than a block gets a block of its own size.
            const size_t size = length + 1 > kBlock ? length + 1 : kBlock;
            blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
            used_ = 0;
            room_ = size;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    char* out = blocks_.back().get() + used_;
    std::memcpy(out, text.data(), length);
    out[length] = 0;
    used_ += length + 1;
    return out;
}

void RecordTexts::clear() noexcept {
    blocks_.clear();
    used_ = 0;
    room_ = 0;
}
