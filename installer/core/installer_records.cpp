#include "installer/core/installer_records.h"

#include <cstring>
#include <new>

#include "common/xml_document.h"

void XMLDocumentCache::clear() noexcept {
    documents.forEach([](const char*, PXML*& document) {
        delete document;
        document = nullptr;
    });
    documents.freeAll();
}

const char* RecordTexts::keep(const char* text, size_t limit) {
    if (!text || !*text || limit < 2) return "";
    const size_t length = strnlen(text, limit - 2);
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
    std::memcpy(out, text, length);
    out[length] = 0;
    used_ += length + 1;
    return out;
}

void RecordTexts::clear() noexcept {
    blocks_.clear();
    used_ = 0;
    room_ = 0;
}
