// Catalogue rows, registration positions 290 to 372 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_290_372 = {nullptr, 0};
}  // namespace blankmods::catalogue
