// Texts of many small records kept side by side in blocks of 64 KiB: a
// record points into them, so that it takes what its texts need rather
// than the largest size each could have (a description may list, and a
// package may hold, tens of thousands of files). A block never moves once
// made, so a kept text stays where it is, and views of it stay valid,
// until clear.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class RecordTexts {
public:
    RecordTexts() = default;
    RecordTexts(const RecordTexts&) = delete;
    RecordTexts& operator=(const RecordTexts&) = delete;

    // A kept copy of the text's first `limit` - 2 characters at most (the
    // bound the fixed fields once had); null or empty give "". Null when
    // memory runs out.
    const char* keep(const char* text, size_t limit);
    // A kept copy of the whole text followed by a NUL; the empty text gives
    // "". Null when memory runs out.
    const char* keep(std::string_view text);
    void clear() noexcept;

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;  // of the last block
    size_t room_ = 0;  // of the last block
};
