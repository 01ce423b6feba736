// text_pattern.h for programs that link the matcher as a library (the tests
// and the tools built on the core): its entry directly, nothing loaded.
#include "installer/patterns/text_pattern.h"

const TextPatternEntry* textPatterns(std::string*) { return nordaTextPatterns(); }
