#include "installer/core/conditions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "installer/core/variable_manager.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

enum class Operator { None, Equal, EqualNoCase, NotEqual, NotEqualNoCase, Less, LessEqual, Greater, GreaterEqual };

// One operand: a number (a parenthesised condition counts as the number 1
// or 0) or a quoted text.
struct Operand {
    bool isText = false;
    int32_t number = 0;
    std::string text;
};

// The values a rule's references stand for (name, value), by the number
// in their marker ("\x01" number "\x02").
using BoundValues = std::vector<std::pair<std::string, std::string>>;

// A recursive-descent reader over the expanded text; `position` advances as
// each rule consumes its part. With bound values (a rule) a marker in a
// quoted text is replaced by its value once the text is read, a marker as
// an operand is its value read as a number, and the first fault found is
// kept in words.
class ConditionParser {
public:
    explicit ConditionParser(const char* text, const BoundValues* bound = nullptr) : text_(text), bound_(bound) {}

    // A rule: one condition and nothing after it.
    int parseWhole() {
        const int result = parseCondition(0);
        skipBlanks();
        if (text_[position_]) return fail(quoted(text_ + position_) + " follows the end of the condition");
        return result;
    }
    const std::string& fault() const { return fault_; }

    // condition: group { ";" group }. Every group is evaluated.
    int parseCondition(int depth) {
        bool error = false;
        bool anyTrue = false;
        for (;;) {
            const int group = parseGroup(depth);
            if (group == kConditionError) error = true;
            if (group == kConditionTrue) anyTrue = true;
            skipBlanks();
            if (text_[position_] != ';') break;
            ++position_;
        }
        if (error) return kConditionError;
        return anyTrue ? kConditionTrue : kConditionFalse;
    }

private:
    int fail(const std::string& why) {
        if (fault_.empty()) fault_ = why;
        return kConditionError;
    }
    // The text from `from` as the rule's author wrote it (markers as their
    // references), at most 40 bytes of it.
    std::string shown(const char* from) const {
        std::string out;
        for (const char* p = from; *p && out.size() < 40; ++p) {
            size_t index = 0;
            if (*p == '\x01' && bound_ && readMarker(p, &index, &p)) {
                out += "[" + (*bound_)[index].first + "]";
                --p;
                continue;
            }
            out += *p;
        }
        return out;
    }
    // The text from `from` as shown, in double quotes. Built by appending:
    // GCC 12 warns (-Wrestrict, wrongly) on a literal prefixed to a string
    // with operator+ at -O2.
    std::string quoted(const char* from) const {
        std::string out(1, '"');
        out += shown(from);
        out += '"';
        return out;
    }
    // The marker at `p`: its entry and the byte after it.
    bool readMarker(const char* p, size_t* index, const char** after) const {
        if (*p != '\x01') return false;
        size_t n = 0;
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') n = n * 10 + size_t(*q++ - '0');
        if (*q != '\x02' || !bound_ || n >= bound_->size()) return false;
        *index = n;
        *after = q + 1;
        return true;
    }

    void skipBlanks() {
        while (isBlank(text_[position_])) ++position_;
    }

    // group: term { "," term }. Every term is evaluated.
    int parseGroup(int depth) {
        bool error = false;
        bool allTrue = true;
        for (;;) {
            const int term = evaluateTerm(depth);
            if (term == kConditionError) error = true;
            if (term != kConditionTrue) allTrue = false;
            skipBlanks();
            if (text_[position_] != ',') break;
            ++position_;
        }
        if (error) return kConditionError;
        return allTrue ? kConditionTrue : kConditionFalse;
    }

    // term: operand [ operator operand ].
    int evaluateTerm(int depth) {
        Operand left;
        if (!parseOperand(left, depth)) return kConditionError;
        Operator op = Operator::None;
        if (!parseOperator(op))
            return fail(quoted(text_ + position_) + " is no operator (==, !=, =~, !~, <, <=, >, >=)");
        if (op == Operator::None) {
            if (left.isText) return kConditionTrue;
            return left.number != 0 ? kConditionTrue : kConditionFalse;
        }
        Operand right;
        if (!parseOperand(right, depth)) return kConditionError;
        // Texts compare only with texts, numbers only with numbers; the
        // case-insensitive equality is for texts only.
        if (left.isText != right.isText) return fail("a text is compared with a number");
        int order = 0;
        if (left.isText) {
            if (op == Operator::EqualNoCase) return equalIgnoringAsciiCase(left.text, right.text);
            if (op == Operator::NotEqualNoCase) return !equalIgnoringAsciiCase(left.text, right.text);
            order = std::strcmp(left.text.c_str(), right.text.c_str());
        } else {
            if (op == Operator::EqualNoCase || op == Operator::NotEqualNoCase)
                return fail("\"=~\" and \"!~\" compare texts, not numbers");
            order = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        }
        switch (op) {
            case Operator::Equal: return order == 0;
            case Operator::NotEqual: return order != 0;
            case Operator::Less: return order < 0;
            case Operator::LessEqual: return order <= 0;
            case Operator::Greater: return order > 0;
            case Operator::GreaterEqual: return order >= 0;
            default: return kConditionError;
        }
    }

    // False for a malformed operator ("=" or "!" not followed by "=" or
    // "~"); None when no operator follows.
    bool parseOperator(Operator& op) {
        skipBlanks();
        const char c = text_[position_];
        const char next = c ? text_[position_ + 1] : 0;
        switch (c) {
            case '=':
                if (next != '=' && next != '~') return false;
                op = next == '=' ? Operator::Equal : Operator::EqualNoCase;
                position_ += 2;
                return true;
            case '!':
                if (next != '=' && next != '~') return false;
                op = next == '=' ? Operator::NotEqual : Operator::NotEqualNoCase;
                position_ += 2;
                return true;
            case '<':
            case '>':
                if (next == '=') {
                    op = c == '<' ? Operator::LessEqual : Operator::GreaterEqual;
                    position_ += 2;
                } else {
                    op = c == '<' ? Operator::Less : Operator::Greater;
                    position_ += 1;
                }
                return true;
            default:
                op = Operator::None;
                return true;
        }
    }

    bool parseOperand(Operand& out, int depth) {
        skipBlanks();
        const char c = text_[position_];
        if (c == '\'') {
            // No escapes; a missing closing quote ends the text at the end.
            const char* start = text_ + position_ + 1;
            const char* close = std::strchr(start, '\'');
            const size_t n = close ? size_t(close - start) : std::strlen(start);
            if (!close && bound_) {
                fail("the quote before \"" + shown(start) + "\" is not closed");
                return false;
            }
            out.isText = true;
            out.text.assign(start, n);
            position_ += 1 + n + (close ? 1 : 0);
            if (bound_) out.text = withValues(out.text);
            return true;
        }
        if (c == '(') {
            if (depth >= kConditionMaxNesting) {
                fail("parentheses are nested deeper than " + std::to_string(kConditionMaxNesting));
                return false;
            }
            ++position_;
            const int inner = parseCondition(depth + 1);
            if (inner == kConditionError) return false;
            skipBlanks();
            if (text_[position_] == ')')
                ++position_;
            else if (bound_) {
                fail("a \"(\" is not closed");
                return false;
            }
            out.number = inner;
            return true;
        }
        if (c >= '0' && c <= '9') return parseNumber(out);
        size_t index = 0;
        const char* after = nullptr;
        if (readMarker(text_ + position_, &index, &after)) {
            // An unquoted reference is a number: its value must be one,
            // whole.
            const std::string& value = (*bound_)[index].second;
            ConditionParser number(value.c_str());
            if (value.empty() || value[0] < '0' || value[0] > '9' || !number.parseNumber(out) ||
                number.position_ != value.size()) {
                fail("[" + (*bound_)[index].first + "] is not quoted and its value is no number");
                return false;
            }
            position_ = size_t(after - text_);
            return true;
        }
        fail(text_[position_] ? quoted(text_ + position_) +
                                    " is neither a quoted text, a number nor a condition in parentheses"
                              : std::string("the condition ends where a text or a number is expected"));
        return false;
    }

    // A quoted text with each marker replaced by its value.
    std::string withValues(const std::string& text) const {
        std::string out;
        for (const char* p = text.c_str(); *p;) {
            size_t index = 0;
            const char* after = nullptr;
            if (readMarker(p, &index, &after)) {
                out += (*bound_)[index].second;
                p = after;
            } else {
                out += *p++;
            }
        }
        return out;
    }

    // Decimal, "0x" hexadecimal (the first eight digits, clamped to the
    // 32-bit maximum), or "0" followed by digits, each of which multiplies
    // by 8. No sign. A decimal or octal value above the 32-bit maximum is
    // an error.
    bool parseNumber(Operand& out) {
        const char* p = text_ + position_;
        int64_t value = 0;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
            int digits = 0;
            while (hexDigit(*p) >= 0) {
                if (digits < 8) value = value * 16 + hexDigit(*p);
                ++digits;
                ++p;
            }
            if (value > INT32_MAX) value = INT32_MAX;
        } else {
            const int64_t base = p[0] == '0' ? 8 : 10;
            if (p[0] == '0') ++p;
            while (*p >= '0' && *p <= '9') {
                value = value * base + (*p - '0');
                if (value > INT32_MAX) {
                    fail("a number is larger than 2147483647");
                    return false;
                }
                ++p;
            }
        }
        out.number = int32_t(value);
        position_ = size_t(p - text_);
        return true;
    }

    const char* text_;
    const BoundValues* bound_;
    size_t position_ = 0;
    std::string fault_;
};

}  // namespace

int evaluateExpandedCondition(const char* text) {
    if (!text || !*text) return kConditionTrue;
    ConditionParser parser(text);
    return parser.parseCondition(0);
}

int VariableManager::evaluateCondition(const char* text) {
    if (!text || !*text) return kConditionTrue;
    // A buffer of this call's own: several threads evaluate conditions at
    // once.
    std::vector<char> expanded(2048);
    int needed = expand(text, expanded.data(), int(expanded.size()), false);
    if (needed > int(expanded.size())) {
        expanded.resize((size_t(needed) + 2047) / 2048 * 2048);
        needed = expand(text, expanded.data(), int(expanded.size()), false);
    }
    const int result = evaluateExpandedCondition(expanded.data());
    if (result == kConditionError) warn("WARNING: Encountered errors in condition: \"%s\"", text);
    return result;
}

int VariableManager::evaluateRule(const char* text, std::string* fault) {
    std::string why;
    std::string expanded;
    BoundValues values;
    int result = kConditionError;
    if (!text || !*text) {
        why = "the rule is empty";
    } else if (expandAsValues(text, expanded, values, why)) {
        ConditionParser parser(expanded.c_str(), &values);
        result = parser.parseWhole();
        why = parser.fault();
        if (result == kConditionError && why.empty()) why = "it cannot be read";
    }
    if (result == kConditionError) {
        warn("WARNING: Encountered errors in condition: \"%s\" (%s)", text, why.c_str());
        if (fault) *fault = why;
    }
    return result;
}
