// Regular expressions over registry texts (the ECMAScript grammar, the whole
// text matched), as a table of plain functions behind one exported C name.
//
// The matcher is Boost.Regex, chosen because it bounds its work (no
// recursion per character, a complexity limit that raises an error). Its
// library needs the system's Unicode libraries, and binding those cost every
// start of the installer program (the uninstaller's copy of it too) about a
// third of its time before `main`, though only a description that picks a
// registry key by a pattern matches anything. So the installer program
// carries the matcher as a module inside itself and loads it on the first
// pattern (installer/app/text_patterns_module.cpp); programs that link it as
// a library reach the same table directly (text_patterns_linked.cpp).
#pragma once

#include <string>

// A compiled pattern; only the table's functions look inside.
struct TextPattern;

struct TextPatternEntry {
    // kTextPatternVersion of the module's build; a program refuses any
    // other (both come from the same build, so this only catches a mismatch
    // of build rules).
    unsigned version;
    // `pattern` compiled for texts of bytes (compile) or of wide characters
    // (compileWide, one per code point); null, with *why saying why, when
    // it is no valid expression. Released with `release`.
    TextPattern* (*compile)(const char* pattern, std::string* why);
    TextPattern* (*compileWide)(const wchar_t* pattern, std::string* why);
    // 1 when the whole text matches, 0 when it does not, -1 (with *why)
    // when the matcher gave up on it. A pattern of compile takes `match`,
    // one of compileWide `matchWide`.
    int (*match)(const TextPattern* pattern, const char* text, std::string* why);
    int (*matchWide)(const TextPattern* pattern, const wchar_t* text, std::string* why);
    void (*release)(TextPattern* pattern);
};

inline constexpr unsigned kTextPatternVersion = 1;

// The exported name the program looks the entry up by.
inline constexpr const char* kTextPatternSymbol = "nordaTextPatterns";

extern "C" const TextPatternEntry* nordaTextPatterns();

// The matcher's entry; null, with *why saying why, when it cannot be loaded
// (the first failure is kept: the next call gives the same answer).
const TextPatternEntry* textPatterns(std::string* why);
