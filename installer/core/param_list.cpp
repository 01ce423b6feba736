/*
 * Turns command-line words, or one line of text, into an ordered list of named options and looks
 * them up ignoring case. The parsers and append give each Param its own heap copies of name and
 * value, then pass it to appendOwned, from where the list owns it until clear. A parser that fails
 * leaves the options it had already appended, so a caller wanting all or nothing must clear the
 * list itself.
 */
#include "installer/core/param_list.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "common/text_utils.h"

namespace {

char* copyText(const char* text, int64_t length) {
    // Null stands for a negative length as well as for exhausted memory, so the setters refuse
    // both in the same way.
    if (length < 0) return nullptr;
    char* copy = new (std::nothrow) char[size_t(length) + 1];
    if (!copy) return nullptr;
    if (length > 0) std::memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    return copy;
}

char* copyText(const char* text) { return text ? copyText(text, int64_t(std::strlen(text))) : nullptr; }

// A null name matches nothing, not even another null.
bool sameName(const char* a, const char* b) { return a && b && ::strcasecmp(a, b) == 0; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---------------------------------------------------------------------------
// Param

Param::Param(const Param& other) : name(copyText(other.name)), value(copyText(other.value)) {}

Param& Param::operator=(const Param& other) {
    if (this != &other) {
        char* newName = copyText(other.name);
        char* newValue = copyText(other.value);
        delete[] name;
        delete[] value;
        name = newName;
        value = newValue;
    }
    return *this;
}

Param::~Param() {
    delete[] name;
    delete[] value;
}

bool Param::isNamed(const char* other) const noexcept { return sameName(name, other); }

bool Param::copyValueIfNamed(const char* other, char* buffer, int size) const noexcept {
    if (!isNamed(other)) return false;
    if (buffer && size > 0) {
        const char* text = valueText();
        size_t n = std::strlen(text);
        // The terminator's place is kept free: with size 4, "verbose" is copied as "ver". A cut
        // value still returns true, so the caller cannot tell it from a whole one.
        if (n > size_t(size - 1)) n = size_t(size - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return true;
}

// A missing or empty value fails at the first test, its terminator being neither sign nor digit;
// parseIntStrict judges the rest.
bool Param::getInt(int32_t& out) const noexcept {
    const char* text = valueText();
    // Only a digit or a sign may begin the number: no blanks in front.
    if (!(*text == '+' || *text == '-' || (*text >= '0' && *text <= '9'))) return false;
    return parseIntStrict(out, text);
}

bool Param::setName(const char* text, int64_t length) {
    // Null text becomes the empty name, not a null one. The copy is made before the old text is
    // freed, so `text` may point into the present name.
    char* copy = copyText(text ? text : "", text ? length : 0);
    if (!copy) return false;
    delete[] name;
    name = copy;
    return true;
}

bool Param::setValue(const char* text, int64_t length) {
    // As with the name, null text gives "": once set, a value does not go back to the null that
    // means "none given".
    char* copy = copyText(text ? text : "", text ? length : 0);
    if (!copy) return false;
    delete[] value;
    value = copy;
    return true;
}

// ---------------------------------------------------------------------------
// ParamList

void ParamList::clear() noexcept {
    // The list owns its options, so pointers obtained from at() are dead after this.
    for (int32_t i = 0; i < items_.count; ++i) delete items_.data[i];
    items_.clear();
}

const Param* ParamList::at(int32_t index) const noexcept {
    return index >= 0 && index < items_.count ? items_.data[index] : nullptr;
}

int32_t ParamList::find(const char* name, int32_t after) const noexcept {
    if (after < -1) return -1;
    // Passing the last hit back as `after` walks the repeats: in debug, gui, debug the hits are 0,
    // then 2, then -1.
    for (int32_t i = after + 1; i < items_.count; ++i) {
        if (items_.data[i]->isNamed(name)) return i;
    }
    return -1;
}

int32_t ParamList::findLast(const char* name) const noexcept {
    for (int32_t i = items_.count - 1; i >= 0; --i) {
        if (items_.data[i]->isNamed(name)) return i;
    }
    return -1;
}

// Takes ownership in either case: on failure the option is already deleted and the caller must not
// touch it.
bool ParamList::appendOwned(Param* param) {
    if (!items_.append(param)) {
        delete param;
        return false;
    }
    return true;
}

bool ParamList::append(const char* name, const char* value) {
    Param* param = new (std::nothrow) Param();
    if (!param) return false;
    if (!param->setName(name, name ? int64_t(std::strlen(name)) : 0) ||
        !param->setValue(value, value ? int64_t(std::strlen(value)) : 0)) {
        delete param;
        return false;
    }
    return appendOwned(param);
}

int ParamList::fromArguments(int count, const char* const* arguments) {
    // The option still waiting for a value; it belongs to the list already, so it is never deleted
    // here.
    Param* pending = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (!argument || !*argument) continue;
        const char* valueText = argument;
        // A leading "-" begins a new option even when one is waiting: "-n -5" gives n without a
        // value and a second option named 5.
        if (*argument == '-') {
            const char* name = argument + 1;
            if (*name == '-') ++name;
            const char* equals = std::strchr(name, '=');
            int64_t nameLength = equals ? equals - name : int64_t(std::strlen(name));
            // "-name=" gives the empty value; "-name" alone gives none (a
            // null value), which a VARIABLE_ option reads as "1".
            Param* param = new (std::nothrow) Param();
            if (!param || !param->setName(name, nameLength) || (equals && !param->setValue("", 0))) {
                delete param;
                return -1;
            }
            if (!appendOwned(param)) return -1;
            pending = param;
            valueText = equals ? equals + 1 : "";
        }
        if (!pending) return -1;
        size_t length = std::strlen(valueText);
        // This holds for "-dir=" too: followed by the word "/opt", its empty value is replaced by
        // "/opt".
        if (length == 0) continue;  // the option waits for its value in the next word
        // One surrounding pair of quotes is dropped; the length test keeps a lone quote from
        // counting as both ends.
        if (length >= 2 && valueText[0] == '"' && valueText[length - 1] == '"') {
            ++valueText;
            length -= 2;
        }
        if (!pending->setValue(valueText, int64_t(length))) return -1;
        // An option takes one word at most, so a second bare word after it fails with -1.
        pending = nullptr;
    }
    return 0;
}

int ParamList::fromArguments(const Table<RefString>& arguments) {
    Table<const char*> texts;
    if (!texts.resize(arguments.count)) return -1;
    // The pointers are borrowed from `arguments` for the length of the call, which is enough
    // because the options copy their texts.
    for (int32_t i = 0; i < arguments.count; ++i) texts.data[i] = arguments.data[i].c_str();
    return fromArguments(arguments.count, texts.data);
}

// Unlike fromArguments, this takes a value only after "=": in "-name value" the option is appended
// without a value, and the bare word then returns -1.
int ParamList::parse(const char* text, char escape) {
    if (!text) return 0;
    const char* p = text;
    while (isBlank(*p)) ++p;
    while (*p) {
        bool quotedOption = false;
        if (*p == '"') {
            quotedOption = true;
            ++p;
        }
        if (*p != '-') return -1;
        ++p;
        if (*p == '-') ++p;
        const char* name = p;
        while (*p && !isBlank(*p) && *p != '=') ++p;
        int64_t nameLength = p - name;
        // A whole option in quotes without a value: the closing quote is
        // not part of the name.
        if (quotedOption && nameLength > 0 && name[nameLength - 1] == '"') --nameLength;
        while (isBlank(*p)) ++p;
        std::string value;
        const bool valued = *p == '=';
        // Runs of "=" and blanks are skipped together, so "-a = 5" and "-a==5" both give 5, and
        // "-a= -b" makes "-b" the value of a.
        if (valued) {
            while (*p == '=' || isBlank(*p)) ++p;
            if (*p == '"' || quotedOption) {
                if (*p == '"') ++p;
                // When the quote stood before the option, the value runs to the closing quote,
                // blanks included: "-dir=my files" in quotes gives my files.
                const char* start = p;
                while (*p && !(*p == '"' && (p == start || p[-1] != escape))) ++p;
                if (*p != '"') return -2;
                value.assign(start, size_t(p - start));
                ++p;
            } else {
                const char* start = p;
                while (*p && !isBlank(*p)) ++p;
                value.assign(start, size_t(p - start));
            }
            // With a backslash as escape, a\"b becomes a"b; doubled escapes vanish as well, both
            // of them. An escape of 0 removes nothing and lets every quote end the value.
            if (escape) {
                std::string kept;
                for (char c : value)
                    if (c != escape) kept += c;
                value.swap(kept);
            }
        }
        Param* param = new (std::nothrow) Param();
        if (!param || !param->setName(name, nameLength) ||
            (valued && !param->setValue(value.c_str(), int64_t(value.size())))) {
            delete param;
            return -1;
        }
        if (!appendOwned(param)) return -1;
        while (isBlank(*p)) ++p;
    }
    return 0;
}

int ParamList::parseSkippingProgram(const char* commandLine, char escape) {
    if (!commandLine) return parse(nullptr, escape);
    const char* p = commandLine;
    while (isBlank(*p)) ++p;
    // A quoted program path may contain blanks and ends at the next quote, whatever `escape` is;
    // an unquoted one ends at the first blank.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && !isBlank(*p)) ++p;
    }
    while (isBlank(*p)) ++p;
    return parse(p, escape);
}
