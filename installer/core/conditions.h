// Conditions: the small language of the description's condition attributes
// ('[NAME]' == 'yes', [N] >= 3, "," for AND, ";" for OR, parentheses), read
// after the bracket references have been expanded.
//
// Values are spliced into the text before it is parsed, so a value that
// holds a single quote cannot be compared as text; that is the description
// language. The parser is iterative over terms and bounds its nesting, and
// every number is checked against the 32-bit range, because condition texts
// come with a downloaded installation package.
#pragma once

// Results of a condition.
inline constexpr int kConditionTrue = 1;
inline constexpr int kConditionFalse = 0;
inline constexpr int kConditionError = -1;

// Deepest nesting of parentheses a condition may use.
inline constexpr int kConditionMaxNesting = 64;

// Evaluates an expanded condition text: 1 it holds, 0 it does not, -1 it
// cannot be evaluated (syntax or type error). A null or empty text holds.
int evaluateExpandedCondition(const char* text);
