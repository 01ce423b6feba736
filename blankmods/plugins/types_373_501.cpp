// Catalogue rows, registration positions 373 to 501 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_373_501 = {nullptr, 0};
}  // namespace blankmods::catalogue
