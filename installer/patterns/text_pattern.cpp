/*
 * Compiles and matches regular expressions for byte and wide texts behind a constant function
 * table. Two templates serve both character types and turn standard exceptions into null or -1,
 * with the message in why, which must not be null. A compiled pattern stays allocated until
 * release.
 */
#include "installer/patterns/text_pattern.h"

#include <boost/regex.hpp>

#include <exception>
#include <new>

// Compiling fills one member only, so a pattern must be matched by the function of its own kind.
struct TextPattern {
    boost::regex bytes;
    boost::wregex wide;
};

namespace {

template <typename Text, typename Expression>
TextPattern* compileInto(Expression TextPattern::*field, const Text* pattern, std::string* why) {
    try {
        auto* compiled = new TextPattern;
        // Frees the object when assign throws on a bad pattern; the rethrow lets the outer handler
        // report it.
        try {
            (compiled->*field).assign(pattern, boost::regex_constants::ECMAScript);
        } catch (...) {
            delete compiled;
            throw;
        }
        return compiled;
    } catch (const std::exception& e) {
        *why = e.what();
        return nullptr;
    }
}

template <typename Text, typename Expression>
int matchWith(const Expression& expression, const Text* text, std::string* why) {
    try {
        // A partial hit is no match: pattern "ab" gives 0 for "abc".
        return boost::regex_match(text, expression) ? 1 : 0;
    } catch (const std::exception& e) {
        *why = e.what();
        return -1;
    }
}

TextPattern* compileBytes(const char* pattern, std::string* why) {
    return compileInto(&TextPattern::bytes, pattern, why);
}

TextPattern* compileWide(const wchar_t* pattern, std::string* why) {
    return compileInto(&TextPattern::wide, pattern, why);
}

int matchBytes(const TextPattern* pattern, const char* text, std::string* why) {
    return matchWith(pattern->bytes, text, why);
}

int matchWide(const TextPattern* pattern, const wchar_t* text, std::string* why) {
    return matchWith(pattern->wide, text, why);
}

void release(TextPattern* pattern) { delete pattern; }

const TextPatternEntry kEntry = {kTextPatternVersion, compileBytes, compileWide, matchBytes, matchWide, release};

}  // namespace

// The name must stay spelled as in kTextPatternSymbol; C linkage keeps it unmangled.
extern "C" __attribute__((visibility("default"))) const TextPatternEntry* nordaTextPatterns() { return &kEntry; }
