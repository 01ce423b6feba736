// Feeds arbitrary bytes to the picture decoders (as createImageFromData
// picks them) and shrinks what decodes, as a page would.
#include <cstddef>
#include <cstdint>

#include "installer/ui/gui/image_scaling.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const wxImage image = createImageFromData(data, int64_t(size));
    if (image.IsOk() && int64_t(image.GetWidth()) * image.GetHeight() <= 1 << 20) {
        ResampleWeightCache cache;
        resampleImage(cache, image, (image.GetWidth() + 1) / 2, (image.GetHeight() + 2) / 3);
    }
    return 0;
}
