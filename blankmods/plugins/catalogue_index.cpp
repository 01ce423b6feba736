// The catalogue's ranges in registration-position order. Each range lives in
// its own source file (types_<first>_<last>.cpp).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {

extern const Range kRange_001_014;
extern const Range kRange_015_053;
extern const Range kRange_054_173;
extern const Range kRange_174_289;
extern const Range kRange_290_372;
extern const Range kRange_373_501;

const Range* ranges(std::int32_t* rangeCount) {
    static const Range all[] = {kRange_001_014, kRange_015_053, kRange_054_173,
                                kRange_174_289, kRange_290_372, kRange_373_501};
    *rangeCount = static_cast<std::int32_t>(sizeof all / sizeof all[0]);
    return all;
}

}  // namespace blankmods::catalogue
