// The shared texture runs as the fluid-simulation textures word them (not yet
// transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Block kFluidTextureBaseParams = {nullptr, 0};
extern const Block kFluidMappedTextureParams = {nullptr, 0};
}  // namespace blankmods::catalogue
