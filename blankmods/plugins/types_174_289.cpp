// Catalogue rows, registration positions 174 to 289 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_174_289 = {nullptr, 0};
}  // namespace blankmods::catalogue
