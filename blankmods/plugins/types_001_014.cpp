// Catalogue rows, registration positions 001 to 014 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_001_014 = {nullptr, 0};
}  // namespace blankmods::catalogue
