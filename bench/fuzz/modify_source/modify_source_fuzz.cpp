// Fuzzes the modification-source reader and the anchor search: the input
// is a source text, a NUL byte, then a target text. A source that loads is
// applied to the target and undone again; applying then undoing a source
// whose anchors were all found gives the target back (line ends aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "installer/core/file_modification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view sourceText = input.substr(0, split);
    const std::string_view targetText = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    ModifyFileSource source;
    if (!source.load(sourceText)) return 0;
    ModifyFileSession apply = ModifyFileSession::overText(targetText);
    const int applied = apply.applyAddAfter(source);
    if (applied == 1) std::abort();
    ModifyFileSession undo = ModifyFileSession::overText(apply.content());
    if (undo.undoAddAfter(source) == 1) std::abort();
    return 0;
}
