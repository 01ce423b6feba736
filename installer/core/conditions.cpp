#include "installer/core/conditions.h"

#include <cstdint>
#include <cstring>
#include <string>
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

// A recursive-descent reader over the expanded text; `position` advances as
// each rule consumes its part.
class ConditionParser {
public:
    explicit ConditionParser(const char* text) : text_(text) {}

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
        if (!parseOperator(op)) return kConditionError;
        if (op == Operator::None) {
            if (left.isText) return kConditionTrue;
            return left.number != 0 ? kConditionTrue : kConditionFalse;
        }
        Operand right;
        if (!parseOperand(right, depth)) return kConditionError;
        // Texts compare only with texts, numbers only with numbers; the
        // case-insensitive equality is for texts only.
        if (left.isText != right.isText) return kConditionError;
        int order = 0;
        if (left.isText) {
            if (op == Operator::EqualNoCase) return equalIgnoringAsciiCase(left.text, right.text);
            if (op == Operator::NotEqualNoCase) return !equalIgnoringAsciiCase(left.text, right.text);
            order = std::strcmp(left.text.c_str(), right.text.c_str());
        } else {
            if (op == Operator::EqualNoCase || op == Operator::NotEqualNoCase) return kConditionError;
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
            out.isText = true;
            out.text.assign(start, n);
            position_ += 1 + n + (close ? 1 : 0);
            return true;
        }
        if (c == '(') {
            if (depth >= kConditionMaxNesting) return false;
            ++position_;
            const int inner = parseCondition(depth + 1);
            if (inner == kConditionError) return false;
            skipBlanks();
            if (text_[position_] == ')') ++position_;
            out.number = inner;
            return true;
        }
        if (c >= '0' && c <= '9') return parseNumber(out);
        return false;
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
                if (value > INT32_MAX) return false;
                ++p;
            }
        }
        out.number = int32_t(value);
        position_ = size_t(p - text_);
        return true;
    }

    const char* text_;
    size_t position_ = 0;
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
