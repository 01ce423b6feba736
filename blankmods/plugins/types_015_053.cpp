// Catalogue rows, registration positions 015 to 053 (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Range kRange_015_053 = {nullptr, 0};
}  // namespace blankmods::catalogue
