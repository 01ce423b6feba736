// Shared record runs that open many textures: the common colour and alpha
// controls with their outputs, and the placement controls of mapped
// textures (plain, or with `wrap` or `tile` as their second record).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {

// Colour and alpha controls, then the outputs.
static const Record kTextureBaseParamsRecords[] = {
    BM_INT("compatibility_with", 0, -1, "This is used to differentiate between textures exported from different applications. The value means : 0 - 3ds Max (this is also the default), 1 - Maya, ...", "enum=(0:Max;1:Maya); startRollout=(Common), gpuSupport=(full)"),
    BM_INT("alpha_from_intensity", 0, -1, "If 2 - the alpha is forced to 1.0f; 1 - the resulting alpha is the color intensity (if compatibility_with is 0) or the color luminance (if compatibility_with is 1); 0 - the alpha is taken from the bitmap alpha", "enum=(0:Bitmap alpha;1:Color intensity/luminance;2:Force opaque), gpuSupport=(full)"),
    BM_BOOL("invert", 0, -1, "If true, the resulting texture color will be inverted (complementary)", "gpuSupport=(full)"),
    BM_BOOL("invert_alpha", 1, -1, "If true and invert is on, the resulting texture alpha will be inverted too. If false, just the color will be inverted", "enable=(::invert=1), gpuSupport=(none)"),
    BM_TEX("color_mult", 1.0f, 1.0f, 1.0f, 1.0f, -1, "A multiplier for the texture color", "gpuSupport=(full)"),
    BM_TEX("color_offset", 0.0f, 0.0f, 0.0f, 0.0f, -1, "An additional offset for the texture color", "gpuSupport=(full)"),
    BM_TEXF("alpha_mult", 1.0f, -1, "A multiplier for the texture alpha", "gpuSupport=(full)"),
    BM_TEXF("alpha_offset", 0.0f, -1, "An additional offset for the texture alpha", "gpuSupport=(full)"),
    BM_TEX("nouvw_color", 0.5f, 0.5f, 0.5f, 1.0f, -1, "The color when there are no valid uvw coordinates", "displayName=(No UVs Color), gpuSupport=(partial)"),
    BM_OUT_TEX("color", "The resulting color", "gpuSupport=(none)"),
    BM_OUT_TEX("out_transparency", "The resulting transparency", "gpuSupport=(none)"),
    BM_OUT_TEXF("out_alpha", "The resulting alpha", "gpuSupport=(none)"),
    BM_OUT_TEXF("out_intensity", "The resulting intensity", "startRollout=(<EndRollout>), gpuSupport=(none)"),
};
// The count is written by hand and must match the table: nine controls plus four outputs make 13.
// The packer copies exactly that many records, so a smaller number silently drops outputs from the
// end and a larger one reads past the array. Packing goes depth first: if a type's three records
// take indices 0 to 2 and the first refers to this block, its rows land at 3 to 15, and a block
// first met in the second record starts at 16. The `extern` is needed because a const object at
// namespace scope otherwise has internal linkage and other sources could not refer to it.
extern const Block kTextureBaseParams = {kTextureBaseParamsRecords, 13};

// Placement of a mapped texture.
static const Record kMappedTextureParamsRecords[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "The uvw generator for the texture", "startRollout=(Mapped), gpuSupport=(full)"),
    BM_INT("placement_type", 0, -1, "The way the valid portion of the texture is applied: 0 - the whole texture is valid, 1 - crop, 2 -place", "enum=(0:Whole texture is valid;1:Crop;2:Place), gpuSupport=(partial)"),
    BM_FLOAT("u", 0.0f, -1, "U coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("v", 0.0f, -1, "V coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("w", 1.0f, -1, "Width of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("h", 1.0f, -1, "Height of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("jitter", 0.0f, -1, "Amount of random placement variation", "enable=(::placement_type=2), gpuSupport=(none)"),
    BM_BOOL("tile_u", 0, -1, "If true there is horizontal tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("tile_v", 0, -1, "If true there is vertical tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("uv_noise_on", 0, -1, "If true the noise is enabled.", "displayName=(UV noise on), gpuSupport=(none)"),
    BM_BOOL("uv_noise_animate", 0, -1, "If true the noise is animated. Use \"UV noise phase\" to animate the noise.", "enable=(::uv_noise_on=1), displayName=(Animate UV noise), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_amount", 1.0f, -1, "UV noise amount", "enable=(::uv_noise_on=1), displayName=(UV noise amount), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_levels", 1.0f, -1, "UV noise iterations", "enable=(::uv_noise_on=1), displayName=(UV noise levels), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_size", 1.0f, -1, "UV noise size", "enable=(::uv_noise_on=1), displayName=(UV noise size), gpuSupport=(none)"),
    BM_FLOAT("un_noise_phase", 0.0f, -1, "UV noise phase", "enable=(::uv_noise_on=1, ::uv_noise_animate=1), displayName=(UV noise phase); startRollout=(<EndRollout>), gpuSupport=(none)"),
};
// Table order is the order in which addRecordsAt adds the parameters, at the place where the
// type's own Block record stands. The first row opens the Mapped rollout and the last carries the
// <EndRollout> guide, so new rows belong between them. Raise the count with each one: with a row
// inserted and the count left at 15, the row pushed to index 15 would be `un_noise_phase`, and the
// end marker would vanish with it. The packer recognises a block by the address of this object, so
// every type that refers to it shares one packed run.
extern const Block kMappedTextureParams = {kMappedTextureParamsRecords, 15};

// Placement with `wrap` after `uvwgen`.
static const Record kMappedTextureParamsWrapRecords[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "The uvw generator for the texture", "startRollout=(Mapped), gpuSupport=(full)"),
    BM_BOOL("wrap", 1, -1, "If true UVWs outside [-1;1] will wrap back to the valid range.", "gpuSupport=(partial)"),
    BM_INT("placement_type", 0, -1, "The way the valid portion of the texture is applied: 0 - the whole texture is valid, 1 - crop, 2 -place", "enum=(0:Whole texture is valid;1:Crop;2:Place), gpuSupport=(partial)"),
    BM_FLOAT("u", 0.0f, -1, "U coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("v", 0.0f, -1, "V coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("w", 1.0f, -1, "Width of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("h", 1.0f, -1, "Height of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("jitter", 0.0f, -1, "Amount of random placement variation", "enable=(::placement_type=2), gpuSupport=(none)"),
    BM_BOOL("tile_u", 0, -1, "If true there is horizontal tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("tile_v", 0, -1, "If true there is vertical tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("uv_noise_on", 0, -1, "If true the noise is enabled.", "displayName=(UV noise on), gpuSupport=(none)"),
    BM_BOOL("uv_noise_animate", 0, -1, "If true the noise is animated. Use \"UV noise phase\" to animate the noise.", "enable=(::uv_noise_on=1), displayName=(Animate UV noise), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_amount", 1.0f, -1, "UV noise amount", "enable=(::uv_noise_on=1), displayName=(UV noise amount), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_levels", 1.0f, -1, "UV noise iterations", "enable=(::uv_noise_on=1), displayName=(UV noise levels), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_size", 1.0f, -1, "UV noise size", "enable=(::uv_noise_on=1), displayName=(UV noise size), gpuSupport=(none)"),
    BM_FLOAT("un_noise_phase", 0.0f, -1, "UV noise phase", "enable=(::uv_noise_on=1, ::uv_noise_animate=1), displayName=(UV noise phase); startRollout=(<EndRollout>), gpuSupport=(none)"),
};
// The 15 plain placement rows are repeated here, with `wrap` at index 1, because a block is always
// expanded whole: a record beside a reference to kMappedTextureParams could come only before
// `uvwgen` or after `un_noise_phase`, not between `uvwgen` and `placement_type`. A change to a
// common row therefore has to be made in the plain, `wrap` and `tile` tables alike. The repetition
// costs packed records but hardly any text, since the packer stores equal strings once. The count
// is 15 + 1 = 16, and `placement_type` moves from index 1 to index 2.
extern const Block kMappedTextureParamsWrap = {kMappedTextureParamsWrapRecords, 16};

// Placement with `tile` after `uvwgen`.
static const Record kMappedTextureParamsTileRecords[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "The uvw generator for the texture", "startRollout=(Mapped), gpuSupport=(full)"),
    BM_INT("tile", 1, -1, "0: not tiling; 1: tile in UV; 2: tile in U; 3: tile in V; 4: tile in UV, but not filter tiling;", "enum=(0:No tiling;1:Tile in UV;2:Tile in U;3:Tile in V;4:Tile in UV, but no filter tiling), gpuSupport=(partial)"),
    BM_INT("placement_type", 0, -1, "The way the valid portion of the texture is applied: 0 - the whole texture is valid, 1 - crop, 2 -place", "enum=(0:Whole texture is valid;1:Crop;2:Place), gpuSupport=(partial)"),
    BM_FLOAT("u", 0.0f, -1, "U coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("v", 0.0f, -1, "V coordinate of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("w", 1.0f, -1, "Width of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("h", 1.0f, -1, "Height of the valid texture sector", "enable=(::placement_type=1; ::placement_type=2), gpuSupport=(partial)"),
    BM_FLOAT("jitter", 0.0f, -1, "Amount of random placement variation", "enable=(::placement_type=2), gpuSupport=(none)"),
    BM_BOOL("tile_u", 0, -1, "If true there is horizontal tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("tile_v", 0, -1, "If true there is vertical tiling", "enable=(::placement_type=2), gpuSupport=(partial)"),
    BM_BOOL("uv_noise_on", 0, -1, "If true the noise is enabled.", "displayName=(UV noise on), gpuSupport=(none)"),
    BM_BOOL("uv_noise_animate", 0, -1, "If true the noise is animated. Use \"UV noise phase\" to animate the noise.", "enable=(::uv_noise_on=1), displayName=(Animate UV noise), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_amount", 1.0f, -1, "UV noise amount", "enable=(::uv_noise_on=1), displayName=(UV noise amount), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_levels", 1.0f, -1, "UV noise iterations", "enable=(::uv_noise_on=1), displayName=(UV noise levels), gpuSupport=(none)"),
    BM_FLOAT("uv_noise_size", 1.0f, -1, "UV noise size", "enable=(::uv_noise_on=1), displayName=(UV noise size), gpuSupport=(none)"),
    BM_FLOAT("un_noise_phase", 0.0f, -1, "UV noise phase", "enable=(::uv_noise_on=1, ::uv_noise_animate=1), displayName=(UV noise phase); startRollout=(<EndRollout>), gpuSupport=(none)"),
};
// This has the same length as the `wrap` variant, 15 + 1 = 16, but is a block of its own: the
// packer compares addresses, not contents, so each variant gets its own run, and one that no
// packed record refers to takes no space. A type should refer to just one of the three placement
// blocks. The expansion does not look for repeated names, so naming two would add `uvwgen`,
// `placement_type` and the other common parameters twice. The 0 to 4 choice for `tile` is stated
// only in its texts; packing and expansion pass the default of 1 on without checking it against
// them.
extern const Block kMappedTextureParamsTile = {kMappedTextureParamsTileRecords, 16};

}  // namespace blankmods::catalogue
