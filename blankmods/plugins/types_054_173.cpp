// Catalogue rows, registration positions 054 to 173 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_054_173 = {nullptr, 0};
}  // namespace blankmods::catalogue
