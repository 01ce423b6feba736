// Shared record runs that open many textures (not yet transcribed).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
extern const Block kTextureBaseParams = {nullptr, 0};
extern const Block kMappedTextureParams = {nullptr, 0};
extern const Block kMappedTextureParamsWrap = {nullptr, 0};
extern const Block kMappedTextureParamsTile = {nullptr, 0};
}  // namespace blankmods::catalogue
