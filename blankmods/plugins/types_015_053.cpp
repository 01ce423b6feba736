// Catalogue rows, registration positions 15 to 53: the first UVW
// generators with the two types registered among them, then a run of
// textures (vertex-data lookups, combiners, colour adjustments,
// conversions, mapped procedurals and float utilities).
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {

// UVWGenProjection (19 records)
static const Record kUVWGenProjectionRecords[] = {
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Initial transformation on the uvw coordinates, before applying the mapping type and other parameters", "gpuSupport=(full)"),
    BM_TEXT("uvw_transform_tex", BM_IDENTITY_T, -1, "A texture overriding uvw_transform", "gpuSupport=(full)"),
    BM_TRANSFORM("tex_transform", 0, BM_IDENTITY_T, -1, "Final transformation on the resulting uvw coordinates, after applying the mapping type and other parameters", "gpuSupport=(full)"),
    BM_INT("type", 1, -1, "Mapping type (0 - none; 1 - planar; 2 - spherical; 3 - cylindrical; 4 - ball; 5 - cubic; 6 - triplanar; 8 - perspective; 9 - modo cubic; 10 - modo box; 11 - c4d spherical; 12 - c4d cylindrical; 13 - c4d cubic; 14 - Rhino Box", "enum=(0:None;1:Planar;2:Spherical;3:Cylindrical;4:Ball;5:Cubic;6:Triplanar;8:Perspective; 9:Modo cubic; 10:Modo box; 11:Cinema 4D Spherical; 12:Cinema 4D Cylindrical; 13:Cinema 4D Cubic; 14:Rhino Box), gpuSupport=(partial)"),
    BM_FLOAT("u_angle", 3.141593f, -1, "The angle that corresponds to U=1 for spherical mapping", "units=(radians), gpuSupport=(none)"),
    BM_FLOAT("v_angle", 1.570796f, -1, "The angle that corresponds to V=1 for spherical mapping", "units=(radians), gpuSupport=(none)"),
    BM_PLUGIN("camera_settings", 2004287504ull, -1, "SettingsCamera plugin used for the 'perspective' mapping type", "gpuSupport=(none)"),
    BM_PLUGIN("camera_view", IID_RENDER_VIEW, -1, "RenderView plugin used for the 'perspective' mapping type", "gpuSupport=(full)"),
    BM_INT("fitfill", 0, -1, "0 - Fit fill; 1 - Horizontal; 2 - Vertical;", "enum=(0:Fit fill;1:Horizontal;2:Vertical), gpuSupport=(none)"),
    BM_INT("fittype", 0, -1, "0 - None; 1 - Match camera film gate; 2 - Match camera resolution;", "enum=(0:None;1:Match camera file gate;2:Match camera resolution), gpuSupport=(full)"),
    BM_PLUGIN("bitmap", IID_BITMAP_BUFFER, -1, "If we are projecting a bitmap, this is the bitmap's buffer, we need it to implement vertical/horizontal fit", "gpuSupport=(none)"),
    BM_FLOAT("film_gate_w", 1.0f, -1, "Film gate width for 'perspective' mapping type", "gpuSupport=(full)"),
    BM_FLOAT("film_gate_h", 1.0f, -1, "Film gate height for 'perspective' mapping type", "gpuSupport=(full)"),
    BM_BOOL("hide_backface", 0, -1, "Determine whether to project on back faces of polygons when in perspective mode", "gpuSupport=(none)"),
    BM_BOOL("hide_occluded", 0, -1, "Determine whether to project on occluded points when in perspective mode", "gpuSupport=(none)"),
    BM_BOOL("object_space", 0, -1, "If true the projection will be applied in the object space of the currently shaded geometry.", "gpuSupport=(full)"),
    BM_BOOL("include_overscan", 0, -1, "True to include camera overscan in perspective mode.", "gpuSupport=(none)"),
    BM_INT("nsamples", 0, -1, "Number of uvw transform samples for motion blur", "gpuSupport=(none)"),
    BM_INT("direction", 0, -1, "Direction of projection for planar, spherical and cylindrical projections (0 - both; 1 - forward; 2 - backward)", "enum=(0:Both;1:Forward;2:Backward), gpuSupport=(full)"),
};

// TexMultiProjection (3 records)
static const Record kTexMultiProjectionRecords[] = {
    BM_TEX_ND("color_textures", 0, "The spherical projection textures; must be using a UVWGenProjection", nullptr),
    BM_FLOAT("zdepth_offset", 0.01f, -1, "An offset for the zdepth value to avoid numeric errors", nullptr),
    BM_TEX_ND("zdepth_textures", 0, "The z-depth projection textures", nullptr),
};

// UVWGenPlanarWorld (14 records)
static const Record kUVWGenPlanarWorldRecords[] = {
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Initial transformation on the uvw coordinates, before mirror, crop etc", "gpuSupport=(full)"),
    BM_TEXT("uvw_transform_tex", BM_IDENTITY_T, -1, "A texture overriding uvw_transform", "gpuSupport=(full)"),
    BM_TRANSFORM("tex_transform", 0, BM_IDENTITY_T, -1, "Final transformation on the resulting uvw coordinates, after mirror, crop etc", "gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of uvw transform samples for motion blur", "gpuSupport=(none)"),
    BM_INT("wrap_u", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_v", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_w", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("crop_u", 0, -1, "1 to crop in the u-direction", "gpuSupport=(full)"),
    BM_INT("crop_v", 0, -1, "1 to crop in the v-direction", "gpuSupport=(full)"),
    BM_INT("crop_w", 0, -1, "1 to crop in the w-direction", "gpuSupport=(full)"),
    BM_VECTOR("coverage", 1.0f, 1.0f, 1.0f, -1, "Coverage", "gpuSupport=(full)"),
    BM_OUT_TEXV("uvw_coords", "The uvw coordinates for the specified channel at the current shading point", "gpuSupport=(full)"),
    BM_INT("wrap_mode", 0, -1, "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary", "enum=(0:On 0.5 boundary; 1:On integer boundary), gpuSupport=(full)"),
    BM_FLOAT("duvw_scale", 1.0f, -1, "Additional scale factor for the texture derivatives", "gpuSupport=(full)"),
};

// UVWGenObject (2 records)
static const Record kUVWGenObjectRecords[] = {
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Transformation applied to the original UVW values from the geometry", "gpuSupport=(full)"),
    BM_FLOAT("duvw_scale", 1.0f, -1, "Additional scale factor for the texture derivatives", "gpuSupport=(none)"),
};

// UVWGenExplicit (5 records)
static const Record kUVWGenExplicitRecords[] = {
    BM_TEXF("u", 0.0f, -1, "Explicit U input to replace the U value from shaded geometry", "gpuSupport=(full)"),
    BM_TEXF("v", 0.0f, -1, "Explicit V input to replace the V value from shaded geometry", "gpuSupport=(full)"),
    BM_TEXF("w", 0.0f, -1, "Explicit W input to replace the W value from shaded geometry", "gpuSupport=(full)"),
    BM_TEX("uvw", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Explicit UVW input to replace the UVW value from shaded geometry", "gpuSupport=(none)"),
    BM_INT("useSeparateParams", 0, -1, "Choose which inputs to use (0 - Auto, 1 - \"uvw\", 2 - \"u\"/\"v\"/\"w\")", "enum=(0:Automatic (use the one that's set);1:Use the single uvw parameter;2:Use separate u,v,w parameters)gpuSupport=(none)"),
};

// UVWGenEnvironment (13 records)
static const Record kUVWGenEnvironmentRecords[] = {
    BM_MATRIX("uvw_matrix", BM_IDENTITY_M, -1, "Transformation of the input directions. This effectively rotates the environment.", "gpuSupport=(full)"),
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Transformation of the resulting UVW coordinates", "gpuSupport=(full)"),
    BM_STRING("mapping_type", "spherical", -1, "One of \"angular\", \"cubic\", \"spherical\", \"mirror_ball\", \"screen\", \"max_spherical\", \"spherical_tindra\", \"max_cylindrical\" or \"max_shrink_wrap\"", "string_enum=(angular;cubic;spherical;mirror_ball;screen;max_spherical;spherical_tindra;max_cylindrical;max_shrink_wrap), gpuSupport=(partial)"),
    BM_INT("wrap_u", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "enum=(0:No wrapping; 1:Wrap; 2:Mirror tile), gpuSupport=(full)"),
    BM_INT("wrap_v", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "enum=(0:No wrapping; 1:Wrap; 2:Mirror tile), gpuSupport=(full)"),
    BM_INT("wrap_w", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "enum=(0:No wrapping; 1:Wrap; 2:Mirror tile), gpuSupport=(full)"),
    BM_INT("crop_u", 0, -1, "1 to crop in the u-direction", "enum=(0:No; 1:Yes), gpuSupport=(full)"),
    BM_INT("crop_v", 0, -1, "1 to crop in the v-direction", "enum=(0:No; 1:Yes), gpuSupport=(full)"),
    BM_INT("crop_w", 0, -1, "1 to crop in the w-direction", "enum=(0:No; 1:Yes), gpuSupport=(full)"),
    BM_FLOAT("duvw_scale", 1.0f, -1, "Additional scale factor for the texture derivatives", "gpuSupport=(none)"),
    BM_INT("ground_on", 0, -1, "When on, project the environment from the \"bottom\" hemisphere to the ground plane", "gpuSupport=(full)"),
    BM_VECTOR("ground_position", 0.0f, 0.0f, 0.0f, -1, "Ground projection center position when ground_on=1", "gpuSupport=(full)"),
    BM_FLOAT("ground_radius", 1000.0f, -1, "Radius of the projection plane around ground_position for which to project", "gpuSupport=(full)"),
};

// UVWGenChannel (17 records)
static const Record kUVWGenChannelRecords[] = {
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Initial transformation on the uvw coordinates, before mirror, crop etc", "gpuSupport=(full)"),
    BM_TEXT("uvw_transform_tex", BM_IDENTITY_T, -1, "A texture overriding uvw_transform", "gpuSupport=(full)"),
    BM_TRANSFORM("tex_transform", 0, BM_IDENTITY_T, -1, "Final transformation on the resulting uvw coordinates, after mirror, crop etc", "gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of uvw transform samples for motion blur", "gpuSupport=(none)"),
    BM_INT("wrap_u", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_v", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_w", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("crop_u", 0, -1, "1 to crop in the u-direction", "gpuSupport=(full)"),
    BM_INT("crop_v", 0, -1, "1 to crop in the v-direction", "gpuSupport=(full)"),
    BM_INT("crop_w", 0, -1, "1 to crop in the w-direction", "gpuSupport=(full)"),
    BM_VECTOR("coverage", 1.0f, 1.0f, 1.0f, -1, "Coverage", "gpuSupport=(full)"),
    BM_OUT_TEXV("uvw_coords", "The uvw coordinates for the specified channel at the current shading point", "gpuSupport=(full)"),
    BM_INT("wrap_mode", 0, -1, "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary", "enum=(0:On 0.5 boundary; 1:On integer boundary), gpuSupport=(full)"),
    BM_FLOAT("duvw_scale", 1.0f, -1, "Additional scale factor for the texture derivatives", "gpuSupport=(full)"),
    BM_INT("uvw_channel", 1, -1, "Index of the mapping channel to use (from GeomStaticMesh::map_channels). The special value -1 takes the first available channel.", "gpuSupport=(full)"),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "Optional UVWGen from which the initial uvw coordinates will be taken, instead of the surface point", "gpuSupport=(full)"),
    BM_BOOL("use_double_sided_mode", 0, -1, "If this is true then we will use uvw_channel for front-side and uvw_channel + 1 for back-side contexts. This is primarily for Tindra for SketchUp.", "gpuSupport=(none)"),
};

// UVWGenVarnel (31 records)
static const Record kUVWGenVarnelRecords[] = {
    BM_FLOAT("offset_x", 0.0f, -1, "the X offset", nullptr),
    BM_FLOAT("offset_y", 0.0f, -1, "the Y offset", nullptr),
    BM_FLOAT("offset_z", 0.0f, -1, "the Z offset", nullptr),
    BM_FLOAT("size_x", 1.0f, -1, "X size", nullptr),
    BM_FLOAT("size_y", 1.0f, -1, "Y size", nullptr),
    BM_FLOAT("size_z", 1.0f, -1, "Z size", nullptr),
    BM_FLOAT("angle_x", 0.0f, -1, "X angle", nullptr),
    BM_FLOAT("angle_y", 0.0f, -1, "Y angle", nullptr),
    BM_FLOAT("angle_z", 0.0f, -1, "Z angle", nullptr),
    BM_INT("tile_x", 1, -1, "X tiles", nullptr),
    BM_INT("tile_y", 1, -1, "Y tiles", nullptr),
    BM_INT("tile_z", 1, -1, "Z tiles", nullptr),
    BM_FLOAT("offset_x2", 0.0f, -1, "second X offset", nullptr),
    BM_FLOAT("offset_y2", 0.0f, -1, "second Y offset", nullptr),
    BM_FLOAT("offset_z2", 0.0f, -1, "second Z offset", nullptr),
    BM_FLOAT("size_x2", 0.0f, -1, "second X size", nullptr),
    BM_FLOAT("size_y2", 0.0f, -1, "second Y size", nullptr),
    BM_FLOAT("size_z2", 0.0f, -1, "second Z size", nullptr),
    BM_FLOAT("angle_x2", 0.0f, -1, "second X angle", nullptr),
    BM_FLOAT("angle_y2", 0.0f, -1, "second Y angle", nullptr),
    BM_FLOAT("angle_z2", 0.0f, -1, "second Z angle", nullptr),
    BM_INT("xyz_lock", 0, -1, "XYZ Lock", nullptr),
    BM_INT("seed", 1, -1, "Seed", nullptr),
    BM_INT("rand_mat", 0, -1, "Random by material", nullptr),
    BM_INT("rand_obj", 0, -1, "Random by object", nullptr),
    BM_INT("rand_par", 0, -1, "Random by particle", nullptr),
    BM_INT("map", 0, -1, "Mapping type", nullptr),
    BM_INT("channel", 0, -1, "Mapping channel", nullptr),
    BM_FLOAT("filtering", 1.0f, -1, "filtering", nullptr),
    BM_INT("mode_2d", 0, -1, "2D mode", nullptr),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
};

// volumeXSIMulti (2 records)
static const Record kVolumeXSIMultiRecords[] = {
    BM_PLUGIN("volumes", IID_VOLUME, 0, "A list of volume plugins", nullptr),
    BM_INT("ids_list", 1, 0, "A list of material IDs", nullptr),
};

// xsiUVWGenEnvironment (3 records)
static const Record kXsiUVWGenEnvironmentRecords[] = {
    BM_MATRIX("uvw_matrix", BM_IDENTITY_M, -1, "Transformation of the input directions", nullptr),
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Transformation of the resulting UVW coordinates", nullptr),
    BM_INT("mapping_type", 1, -1, "spherical(0), cylindrical(1), cubic strip(2), cubic cross sideways(3), cubic cross(4)", "enum=(0:Spherical; 1:Cylindrical; 2:Cubic strip; 3:Cubic cross sideways; 4:Cubic cross)"),
};

// xsiUVWGenChannel (25 records)
static const Record kXsiUVWGenChannelRecords[] = {
    BM_TRANSFORM("uvw_transform", 0, BM_IDENTITY_T, -1, "Initial transformation on the uvw coordinates, before mirror, crop etc", "gpuSupport=(full)"),
    BM_TEXT("uvw_transform_tex", BM_IDENTITY_T, -1, "A texture overriding uvw_transform", "gpuSupport=(full)"),
    BM_TRANSFORM("tex_transform", 0, BM_IDENTITY_T, -1, "Final transformation on the resulting uvw coordinates, after mirror, crop etc", "gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of uvw transform samples for motion blur", "gpuSupport=(none)"),
    BM_INT("wrap_u", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_v", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("wrap_w", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile", "gpuSupport=(full)"),
    BM_INT("crop_u", 0, -1, "1 to crop in the u-direction", "gpuSupport=(full)"),
    BM_INT("crop_v", 0, -1, "1 to crop in the v-direction", "gpuSupport=(full)"),
    BM_INT("crop_w", 0, -1, "1 to crop in the w-direction", "gpuSupport=(full)"),
    BM_VECTOR("coverage", 1.0f, 1.0f, 1.0f, -1, "Coverage", "gpuSupport=(full)"),
    BM_OUT_TEXV("uvw_coords", "The uvw coordinates for the specified channel at the current shading point", "gpuSupport=(full)"),
    BM_INT("wrap_mode", 0, -1, "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary", "enum=(0:On 0.5 boundary; 1:On integer boundary), gpuSupport=(full)"),
    BM_FLOAT("duvw_scale", 1.0f, -1, "Additional scale factor for the texture derivatives", "gpuSupport=(full)"),
    BM_INT("uvw_channel", 1, -1, nullptr, nullptr),
    BM_INT("channel_type", 0, -1, "Type of the channel used. 0 - uvw, 1 - vertex colors", nullptr),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "Optional UVWGen from which the initial uvw coordinates will be taken, instead of the surface point", nullptr),
    BM_INT("u_alternate", 0, -1, "alternate image in u direction", nullptr),
    BM_INT("v_alternate", 0, -1, "alternate image in v direction", nullptr),
    BM_FLOAT("x_remapMin", 0.0f, -1, "min remap in x direction", nullptr),
    BM_FLOAT("y_remapMin", 0.0f, -1, "min remap in y direction", nullptr),
    BM_FLOAT("z_remapMin", 0.0f, -1, "min remap in z direction", nullptr),
    BM_FLOAT("x_remapMax", 1.0f, -1, "max remap in x direction", nullptr),
    BM_FLOAT("y_remapMax", 1.0f, -1, "max remap in y direction", nullptr),
    BM_FLOAT("z_remapMax", 1.0f, -1, "max remap in z direction", nullptr),
};

// TexXSIVertexColorLookup (4 records)
static const Record kTexXSIVertexColorLookupRecords[] = {
    BM_INT("channel", 0, -1, "The channel number * 3 + a number indicating which of the x,y or z values are used.", nullptr),
    BM_FLOAT("factor", 1.0f, -1, "Weight multiplication factor", nullptr),
    BM_FLOAT("weight_min", 0.0f, -1, "Minimum weight (w/o factor)", nullptr),
    BM_FLOAT("weight_max", 1.0f, -1, "Minimum weight (w/o factor)", nullptr),
};

// TexXSIWeightmapColorLookup (4 records)
static const Record kTexXSIWeightmapColorLookupRecords[] = {
    BM_INT("channel", 0, -1, "The channel number * 3 + a number indicating which of the x,y or z values are used.", nullptr),
    BM_FLOAT("factor", 1.0f, -1, "Weight multiplication factor", nullptr),
    BM_FLOAT("weight_min", 0.0f, -1, "Minimum weight (w/o factor)", nullptr),
    BM_FLOAT("weight_max", 1.0f, -1, "Minimum weight (w/o factor)", nullptr),
};

// TexXSIWeightmapLookup (4 records)
static const Record kTexXSIWeightmapLookupRecords[] = {
    BM_INT("channel", 0, -1, "The channel number * 3 + a number indicating which of the x,y or z values are used.", nullptr),
    BM_FLOAT("factor", 1.0f, -1, "Weight multiplication factor", nullptr),
    BM_FLOAT("weight_min", 0.0f, -1, "Minimum weight (w/o factor)", nullptr),
    BM_FLOAT("weight_max", 1.0f, -1, "Minimum weight (w/o factor)", nullptr),
};

// TexXSILayered (20 records)
static const Record kTexXSILayeredRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_PLUGIN("textures", IID_COLOR_TEXTURE, 0, nullptr, nullptr),
    BM_PLUGIN("mask_textures", IID_FLOAT_TEXTURE, 0, nullptr, nullptr),
    BM_INT("mask_modes", 1, 0, "Combination of following 0:NoMask, 1:InvertMask, 2:MaskConnectionPoint,\t\t\t\t\t\t\t\t\t\t  4:InputAlphaMask, 8:IntensityMask, 16:ThresholdMask", "enum=(0:NoMask; 1:InvertMask; 2:MaskConnectionPoint;4:InputAlphaMask; 8:IntensityMask; 16:ThresholdMask)"),
    BM_INT("blend_modes", 1, 0, "0:Over, 1:In, 2:Out, 3:Plus, 4:BoundedPlus, 5:Hide-Reveal(Multiply),\t\t\t\t\t\t\t\t\t\t  6:Hide-Reveal Bonded, 7:Difference, 8:Darken, 9:Lighten, 10:Hard Light,\t\t\t\t\t\t\t\t\t\t  11:Soft Light, 12:Screen, 13:Overlay, 14:Blend", "enum=(0:Over; 1:In; 2:Out; 3:Plus; 4:BoundedPlus; 5:Hide-Reveal(Multiply);6:Hide-Reveal Bonded; 7:Difference; 8:Darken; 9:Lighten; 10:Hard Light; 11:Soft Light; 12:Screen; 13:Overlay; 14:Blend)"),
    BM_TEXF_ND("alpha", -1, nullptr, nullptr),
    BM_FLOAT("weights", 1.0f, 0, "Weight list", nullptr),
    BM_FLOAT("maskthresholds", 1.0f, 0, "Layer threshold list", nullptr),
};

// TexXSISnow (35 records)
static const Record kTexXSISnowRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("snow_col", -1, nullptr, nullptr),
    BM_TEX_ND("surface_col", -1, nullptr, nullptr),
    BM_TEXF("threshold", 0.9f, -1, nullptr, nullptr),
    BM_TEXF("depth_decay", 5.0f, -1, nullptr, nullptr),
    BM_TEXF("thickness", 0.7f, -1, nullptr, nullptr),
    BM_TEXF("randomness", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("rand_freq", 15.0f, -1, nullptr, nullptr),
};

// texRenderHair (35 records)
static const Record kTexRenderHairRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("a_color_tex", -1, "Defines the main diffuse color of the hair strand's tips.", nullptr),
    BM_TEX_ND("b_color_tex", -1, "Defines a secondary diffuse color for the hair strand's tips. This provides an alternate color that gets added to random hair strands. ", nullptr),
    BM_TEX_ND("root_color_tex", -1, "Defines the diffuse color of the hair roots", nullptr),
    BM_TEXF_ND("root_crossover_tex", -1, "A value of 0 is mostly Tip and 1 is mostly Root", nullptr),
    BM_TEXF_ND("distance_along_strand", -1, "Distance along the hair strand where the intersection occurred, in the [0,1] range.", nullptr),
    BM_TEXF_ND("random_by_strand", -1, "Random by the hair strand where the intersection occurred, in the [0,1] range.", nullptr),
    BM_TEXF_ND("a_b_balance", -1, "The probability ratio between a and b textures", nullptr),
};

// TexParticleShape (63 records)
static const Record kTexParticleShapeRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("clr_txt", -1, "Color texture, the particles'color", nullptr),
    BM_INT("Falloff", 0, -1, "Falloff Type - None(0), Linear(1), Square(2), Smooth(3), Cubic(4), Gaussian(5), User-defined(6)", "enum=(0:None; 1:Linear; 2:Square; 3:Smooth; 4:Cubic; 5:Gaussian; 6:User-defined)"),
    BM_FLOAT("FalloffX", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("FalloffY", 0.5f, -1, nullptr, nullptr),
    BM_INT("FalloffRGB", 0, -1, nullptr, nullptr),
    BM_INT("FalloffAlpha", 1, -1, nullptr, nullptr),
    BM_INT("FalloffRGBInvert", 0, -1, nullptr, nullptr),
    BM_INT("FalloffAlphaInvert", 0, -1, nullptr, nullptr),
    BM_FLOAT("FalloffStart", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("FalloffEnd", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("Exponent", 3.0f, -1, nullptr, nullptr),
    BM_FLOAT("GaussRate", 1.0f, -1, nullptr, nullptr),
    BM_INT("Shape", 0, -1, "Shape - None(0), Step(1), Sine(2), Star3), Beam(4), Symmetry(5), Noise(6), Turbulence(7), Fractal(8)", "enum=(0:None; 1:Step; 2:Sine; 3:Star; 4:Beam; 5:Symmetry; 6:Noise; 7:Turbulence; 8:Fractal)"),
    BM_FLOAT("ShapeX", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("ShapeY", 0.5f, -1, nullptr, nullptr),
    BM_INT("ShapeRGB", 0, -1, nullptr, nullptr),
    BM_INT("ShapeAlpha", 1, -1, nullptr, nullptr),
    BM_INT("ShapeRGBInvert", 0, -1, nullptr, nullptr),
    BM_INT("ShapeAlphaInvert", 0, -1, nullptr, nullptr),
    BM_FLOAT("StepWidth", 0.4f, -1, nullptr, nullptr),
    BM_FLOAT("SineScale", 11.0f, -1, nullptr, nullptr),
    BM_FLOAT("StarBranches", 4.0f, -1, nullptr, nullptr),
    BM_FLOAT("BeamWidth", 0.02f, -1, nullptr, nullptr),
    BM_FLOAT("SymmetryWidth", 0.2f, -1, nullptr, nullptr),
    BM_FLOAT("NoiseTime", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("NoiseScale", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("TurbTime", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("TurbScale", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("TurbLoFreq", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("TurbHiFreq", 4.0f, -1, nullptr, nullptr),
    BM_FLOAT("FracTime", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("FracScale", 0.4f, -1, nullptr, nullptr),
    BM_FLOAT("FracWeight", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("FracGranular", 1.0f, -1, nullptr, nullptr),
    BM_INT("FracOctave", 4, -1, nullptr, nullptr),
};

// TexXSIMulti (2 records)
static const Record kTexXSIMultiRecords[] = {
    BM_PLUGIN("textures", IID_FLOAT_TEXTURE, 0, "A list of float textures", nullptr),
    BM_INT("ids_list", 1, 0, "A list of material IDs", nullptr),
};

// TexXSIColorMix (18 records)
static const Record kTexXSIColorMixRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Color or Texture", nullptr),
    BM_FLOAT("xsi_scale", 1.0f, -1, "Scale color parameter", nullptr),
    BM_BOOL("use_alpha", 0, -1, "Use alpha of the texture as return greyscale value", nullptr),
    BM_BOOL("xsi_invert", 0, -1, "Invert", nullptr),
    BM_BOOL("fix_alpha_to_1", 0, -1, "Make result alpha 1", nullptr),
};

// TexXSIScalarInvert (1 records)
static const Record kTexXSIScalarInvertRecords[] = {
    BM_TEXF_ND("input", -1, "Specifies the input value to be inverted", nullptr),
};

// TexXSIColorBalance (24 records)
static const Record kTexXSIColorBalanceRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Input texture", nullptr),
    BM_FLOAT("shadows_red", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("shadows_green", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("shadows_blue", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("midtones_red", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("midtones_green", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("midtones_blue", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("highlights_red", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("highlights_green", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("highlights_blue", 0.0f, -1, nullptr, nullptr),
    BM_INT("preserve_value", 0, -1, nullptr, nullptr),
};

// TexXSIRGBAKeyer (19 records)
static const Record kTexXSIRGBAKeyerRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Input texture", nullptr),
    BM_TEX_ND("min_thresh", -1, "Minimum threshold", nullptr),
    BM_TEX_ND("max_thresh", -1, "Maximum threshold", nullptr),
    BM_TEX_ND("inrange", -1, "Color if in range", nullptr),
    BM_TEX_ND("outrange", -1, "Color if outside range", nullptr),
    BM_INT("alpha", 0, -1, "Include alpha", nullptr),
};

// TexXSIHLSAdjust (35 records)
static const Record kTexXSIHLSAdjustRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Input texture", nullptr),
    BM_FLOAT("master_h", 0.0f, -1, "master hue", nullptr),
    BM_FLOAT("master_l", 0.0f, -1, "master lightness", nullptr),
    BM_FLOAT("master_s", 0.0f, -1, "master saturation", nullptr),
    BM_FLOAT("red_h", 0.0f, -1, "red hue", nullptr),
    BM_FLOAT("red_l", 0.0f, -1, "red lightness", nullptr),
    BM_FLOAT("red_s", 0.0f, -1, "red saturation", nullptr),
    BM_FLOAT("green_h", 0.0f, -1, "green hue", nullptr),
    BM_FLOAT("green_l", 0.0f, -1, "green lightness", nullptr),
    BM_FLOAT("green_s", 0.0f, -1, "green saturation", nullptr),
    BM_FLOAT("blue_h", 0.0f, -1, "blue hue", nullptr),
    BM_FLOAT("blue_l", 0.0f, -1, "blue lightness", nullptr),
    BM_FLOAT("blue_s", 0.0f, -1, "blue saturation", nullptr),
    BM_FLOAT("cyan_h", 0.0f, -1, "cyan hue", nullptr),
    BM_FLOAT("cyan_l", 0.0f, -1, "cyan lightness", nullptr),
    BM_FLOAT("cyan_s", 0.0f, -1, "cyan saturation", nullptr),
    BM_FLOAT("yellow_h", 0.0f, -1, "yellow hue", nullptr),
    BM_FLOAT("yellow_l", 0.0f, -1, "yellow lightness", nullptr),
    BM_FLOAT("yellow_s", 0.0f, -1, "yellow saturation", nullptr),
    BM_FLOAT("magenta_h", 0.0f, -1, "yellow hue", nullptr),
    BM_FLOAT("magenta_l", 0.0f, -1, "yellow lightness", nullptr),
    BM_FLOAT("magenta_s", 0.0f, -1, "yellow saturation", nullptr),
};

// TexXSIIntensity (15 records)
static const Record kTexXSIIntensityRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Color or Texture", nullptr),
    BM_FLOAT("factor", 1.0f, -1, "multiply factor", nullptr),
};

// TexXSIColorCorrection (19 records)
static const Record kTexXSIColorCorrectionRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("xsi_color", -1, "Input texture", nullptr),
    BM_FLOAT("gamma", 1.0f, -1, "Used to compensate for non-linearity in displays. Often used as a general brightness control.", nullptr),
    BM_FLOAT("contrast", 0.5f, -1, "Increases and decreases the contrast levels between light and dark colors. 0.5 = no change in contrast", nullptr),
    BM_FLOAT("hue", 0.0f, -1, "Controls a 360 degrees hue shift through the HLS color space spectrum without modifying the intensity or saturation of the color", nullptr),
    BM_FLOAT("saturation", 0.0f, -1, "Adjusts the saturation, or amount of <pigment> in a color. A value of 1 results in no white and all color; a value of 0 results in no color, just white light", nullptr),
    BM_FLOAT("level", 0.0f, -1, "Adjusts the level or luminance of a color. Similar to intensity or brightness", nullptr),
};

// texXSIColor2Vector (16 records)
static const Record kTexXSIColor2VectorRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("clr_txt", -1, "Scalar2Vector will be calculated on the base of a color texture", nullptr),
    BM_TEXF_ND("output_scale", -1, "The intensity to output", nullptr),
    BM_INT("method", 0, -1, "method: direct copy(0), normal map(1)", nullptr),
};

// texXSIColor2Alpha (15 records)
static const Record kTexXSIColor2AlphaRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("clr_txt", -1, "Scalar2Alpha will be calculated on the base of a color texture", nullptr),
    BM_TEXF_ND("intensity_txt", -1, "The intensity to output", nullptr),
};

// TexXSIScalar2Color (16 records)
static const Record kTexXSIScalar2ColorRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("clr_txt", -1, "Scalar2Color will be calculated on the base of a color or float texture", nullptr),
    BM_TEXF_ND("float_txt", -1, "Specifies the input scalar value (value between 0 and 1) to be copied to RGB channels", nullptr),
    BM_FLOAT("alpha", 1.0f, -1, "Specifies the input scalar value to be copied to the alpha channel of the output", nullptr),
};

// TexColor2Scalar (3 records)
static const Record kTexColor2ScalarRecords[] = {
    BM_TEX_ND("clr_txt", -1, "Color texture, which intensity will be used", nullptr),
    BM_TEXF_ND("mult", -1, "intensity multiplier", nullptr),
    BM_INT("use_alpha", 0, -1, "add alpha in the average calculation", nullptr),
};

// TexXSINormalMap (32 records)
static const Record kTexXSINormalMapRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("xsi_color", -1, "Color or Texture", nullptr),
    BM_TEX_ND("tangents", -1, "Vertex color map", nullptr),
    BM_TEX_ND("dir_tex", -1, "Direction texture of type (r, 0, 0)", nullptr),
    BM_INT("TangentsAreUnbiased", 0, -1, "Unbiased Tangents", nullptr),
};

// TexXSIBitmap (39 records)
static const Record kTexXSIBitmapRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsTile),
    BM_PLUGIN("bitmap", IID_BITMAP_BUFFER, -1, nullptr, "gpuSupport=(full)"),
    BM_FLOAT("hue", 0.0f, -1, "Controls a 360 degrees hue shift through HLS color space spectrum without modifying the intensity or saturation of the color.", "gpuSupport=(none)"),
    BM_FLOAT("saturation", 100.0f, -1, "Adjusts the saturation or amount of \"pigment\" in a color.", "gpuSupport=(none)"),
    BM_FLOAT("gain", 100.0f, -1, "Increases and decreases the contrast levels between light and dark colors. 0.5 = no change in contrast.", "gpuSupport=(none)"),
    BM_FLOAT("brightness", 0.0f, -1, "Controls the brightness of the image clip. A negative value darkens the image and a positive value brightens it.", "gpuSupport=(none)"),
    BM_BOOL("rgba_to_grayscl", 0, -1, "If true, converts the image to a gray scale (black and white) image.", "gpuSupport=(none)"),
    BM_BOOL("flip_u", 0, -1, "Flip horizontal", "gpuSupport=(none)"),
    BM_BOOL("flip_v", 0, -1, "Flip vertical", "gpuSupport=(none)"),
    BM_BOOL("enable_effects", 0, -1, "Enable effects", "gpuSupport=(none)"),
    BM_FLOAT("exposure", 0.0f, -1, "HDR exposure", "gpuSupport=(none)"),
};

// TexXSIGradient (50 records)
static const Record kTexXSIGradientRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("color1", -1, nullptr, nullptr),
    BM_TEX_ND("color2", -1, nullptr, nullptr),
    BM_TEX_ND("color3", -1, nullptr, nullptr),
    BM_TEX_ND("color4", -1, nullptr, nullptr),
    BM_TEX_ND("color5", -1, nullptr, nullptr),
    BM_TEX_ND("color6", -1, nullptr, nullptr),
    BM_TEX_ND("color7", -1, nullptr, nullptr),
    BM_TEX_ND("color8", -1, nullptr, nullptr),
    BM_FLOAT("pos_color1", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color2", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color3", -1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color4", -1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color5", -1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color6", -1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color7", -1.0f, -1, nullptr, nullptr),
    BM_FLOAT("pos_color8", -1.0f, -1, nullptr, nullptr),
    BM_INT("gradient_type", 0, -1, "Gradient type: 0 (Vertical), 1(Horizontal), 2(Radial Wave), 3(RadialRainbow), 4(DiagonalDown), 5(DiagonalUp)", "enum=(0:Vertical; 1:Horizontal; 2:Radial Wave; 3:RadialRainbow; 4:DiagonalDown; 5:DiagonalUp)"),
    BM_BOOL("invert_direction", 0, -1, "Inverts gradient directions if true", nullptr),
    BM_BOOL("clip", 0, -1, "If true, the gradient ends at the edge of the outermost color. Otherwise the outermost color bleeds over the untextured portion of the object", nullptr),
    BM_BOOL("alpha_output", 0, -1, "If true, copies the gradient's alpha channel into the RGB channels, creating a grayscale image.", nullptr),
    BM_TEXF_ND("alpha_factor", -1, "Determines the factor by which the Alpha is multiplied when it is copied into the RGB channels", nullptr),
    BM_FLOAT("input", -1.0f, -1, "Especially for XSI Gradient Mixer, when input type is scalar", nullptr),
};

// TexXSIWood (47 records)
static const Record kTexXSIWoodRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("filler_color_tex", -1, nullptr, nullptr),
    BM_TEX_ND("vein_color_tex", -1, nullptr, nullptr),
    BM_TEXF("vein_spread", 0.25f, -1, nullptr, nullptr),
    BM_TEX_ND("grain_color_tex", -1, nullptr, nullptr),
    BM_TEXF("grain_bias", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("grain_size", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("grain_density", 0.5f, -1, nullptr, nullptr),
    BM_BOOL("wobbly_struct", 1, -1, nullptr, nullptr),
    BM_TEXF("age", 50.0f, -1, nullptr, nullptr),
    BM_TEXF("layer_size", 0.05f, -1, nullptr, nullptr),
    BM_TEXF("randomness", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("center_u", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("center_v", -0.5f, -1, nullptr, nullptr),
    BM_TEXF("ratio", 0.35f, -1, nullptr, nullptr),
    BM_TEXF("complexity", 0.35f, -1, nullptr, nullptr),
    BM_TEXF("u_amp", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("v_amp", 0.0f, -1, nullptr, nullptr),
    BM_VECTOR("frequency", 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_BOOL("absolute", 0, -1, nullptr, nullptr),
};

// TexXSIVein (37 records)
static const Record kTexXSIVeinRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("color1", -1, nullptr, nullptr),
    BM_TEX_ND("color2", -1, nullptr, nullptr),
    BM_TEXF("complexity", 2.0f, -1, nullptr, nullptr),
    BM_TEXF("thickness", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("falloff", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("sharpness", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("intensity", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("time", 0.0f, -1, nullptr, nullptr),
    BM_COLOR("scale", 1.0f, 1.0f, 1.0f, -1, "UVW coordinates scale", nullptr),
};

// TexSurfIncidence (6 records)
static const Record kTexSurfIncidenceRecords[] = {
    BM_INT("inc_mode", 0, -1, "Incidence mode", nullptr),
    BM_FLOAT("bias", 100.0f, -1, "Controls the contrast between dark and light areas of shading", nullptr),
    BM_FLOAT("gain", 100.0f, -1, "Controls the brightness of the effect", nullptr),
    BM_VECTOR("custom_vector", 0.0f, 0.0f, 0.0f, -1, "custom vector", nullptr),
    BM_INT("invert", 0, -1, "Invert if enabled", nullptr),
    BM_INT("range", 0, -1, "Range (0 - 0 to 90 degrees, 1 - 0 to 180 degrees)", "enum=(0:0 to 90 degrees; 1:0 to 180 degrees)"),
};

// TexScalarMathBasic (4 records)
static const Record kTexScalarMathBasicRecords[] = {
    BM_INT("op", 0, -1, "Operation: Add(), Subtract(), Multiply(), Divide(), Minimum(), Maximum()", nullptr),
    BM_TEXF_ND("input1", -1, "The first scalar input", nullptr),
    BM_TEXF_ND("input2", -1, "The second scalar input", nullptr),
    BM_FLOAT("max_displacement", -1.0f, -1, "Specifies the maximum displacement value.  If the displacement value is higher than the Max Displacement value, displacement will be clipped", nullptr),
};

// TexXSIRock (33 records)
static const Record kTexXSIRockRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("color1_tex", -1, nullptr, nullptr),
    BM_TEX_ND("color2_tex", -1, nullptr, nullptr),
    BM_TEXF("grain_size", 0.01f, -1, nullptr, nullptr),
    BM_TEXF("diffusion", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("mix_ratio", 0.5f, -1, nullptr, nullptr),
};

// TexXSIRipple (39 records)
static const Record kTexXSIRippleRecords[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("Amplitude", 1.0f, -1, nullptr, nullptr),
    BM_VECTOR("Origin", -1.0f, -1.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEXF("Time", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("Frequency", 10.0f, -1, nullptr, nullptr),
    BM_TEXF("Decay", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("Group_Velocity", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("Phase_Velocity", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("Spread_Start", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("Spread_Rate", 0.0f, -1, nullptr, nullptr),
};

// The last column counts the entries of the record array, with a shared block counted once, so it
// differs from the figure in the heading above an array that uses blocks. TexXSIBitmap has 12
// entries here: two blocks and ten records of its own, which expand to 13 + 16 + 10 = 39. The
// counts are typed by hand, so adding or removing a record means changing its row too: a count too
// high reads past the array, and one too low drops the last parameters. Rows must stay in step
// with their positions, without gaps or repeats.
static const TypeEntry kTypes[] = {
    {15, "UVWGenProjection", 2007020102ull, InterfaceSet::UvwGenerator, kUVWGenProjectionRecords, 19},
    {16, "TexMultiProjection", 2012061879ull, InterfaceSet::ColorTexture, kTexMultiProjectionRecords, 3},
    {17, "UVWGenPlanarWorld", 2004110501ull, InterfaceSet::UvwGenerator, kUVWGenPlanarWorldRecords, 14},
    {18, "UVWGenObject", 2006012002ull, InterfaceSet::UvwGenerator, kUVWGenObjectRecords, 2},
    {19, "UVWGenExplicit", 2005122900ull, InterfaceSet::UvwGenerator, kUVWGenExplicitRecords, 5},
    {20, "UVWGenEnvironment", 2004121202ull, InterfaceSet::UvwGenerator, kUVWGenEnvironmentRecords, 13},
    {21, "UVWGenChannel", 2004120801ull, InterfaceSet::UvwGenerator, kUVWGenChannelRecords, 17},
    {22, "UVWGenVarnel", 2011100300ull, InterfaceSet::UvwGenerator, kUVWGenVarnelRecords, 31},
    {23, "volumeXSIMulti", 2009042405ull, InterfaceSet::Volume, kVolumeXSIMultiRecords, 2},
    {24, "xsiUVWGenEnvironment", 2009061543ull, InterfaceSet::UvwGenerator, kXsiUVWGenEnvironmentRecords, 3},
    {25, "xsiUVWGenChannel", 2009041481ull, InterfaceSet::UvwGenerator, kXsiUVWGenChannelRecords, 25},
    {26, "TexXSIVertexColorLookup", 2011102718ull, InterfaceSet::ColorTexture, kTexXSIVertexColorLookupRecords, 4},
    {27, "TexXSIWeightmapColorLookup", 2011050811ull, InterfaceSet::ColorFloatTexture, kTexXSIWeightmapColorLookupRecords, 4},
    {28, "TexXSIWeightmapLookup", 2011020811ull, InterfaceSet::ColorFloatTexture, kTexXSIWeightmapLookupRecords, 4},
    {29, "TexXSILayered", 2008040248ull, InterfaceSet::ColorTexture, kTexXSILayeredRecords, 8},
    {30, "TexXSISnow", 2008102300ull, InterfaceSet::ColorTexture, kTexXSISnowRecords, 9},
    {31, "texRenderHair", 2010112936ull, InterfaceSet::ColorTexture, kTexRenderHairRecords, 9},
    {32, "TexParticleShape", 2008111407ull, InterfaceSet::ColorTexture, kTexParticleShapeRecords, 37},
    {33, "TexXSIMulti", 2008110452ull, InterfaceSet::FloatTexture, kTexXSIMultiRecords, 2},
    {34, "TexXSIColorMix", 2008072550ull, InterfaceSet::ColorTexture, kTexXSIColorMixRecords, 6},
    {35, "TexXSIScalarInvert", 2011012653ull, InterfaceSet::FloatTexture, kTexXSIScalarInvertRecords, 1},
    {36, "TexXSIColorBalance", 2010012455ull, InterfaceSet::ColorTexture, kTexXSIColorBalanceRecords, 12},
    {37, "TexXSIRGBAKeyer", 2011011714ull, InterfaceSet::ColorTexture, kTexXSIRGBAKeyerRecords, 7},
    {38, "TexXSIHLSAdjust", 2011011715ull, InterfaceSet::ColorTexture, kTexXSIHLSAdjustRecords, 23},
    {39, "TexXSIIntensity", 2008041244ull, InterfaceSet::ColorTexture, kTexXSIIntensityRecords, 3},
    {40, "TexXSIColorCorrection", 2008112750ull, InterfaceSet::ColorTexture, kTexXSIColorCorrectionRecords, 7},
    {41, "texXSIColor2Vector", 2009082112ull, InterfaceSet::ColorTexture, kTexXSIColor2VectorRecords, 4},
    {42, "texXSIColor2Alpha", 2009040833ull, InterfaceSet::ColorTexture, kTexXSIColor2AlphaRecords, 3},
    {43, "TexXSIScalar2Color", 2008021428ull, InterfaceSet::ColorTexture, kTexXSIScalar2ColorRecords, 4},
    {44, "TexColor2Scalar", 2008090815ull, InterfaceSet::FloatTexture, kTexColor2ScalarRecords, 3},
    {45, "TexXSINormalMap", 2008121932ull, InterfaceSet::ColorTexture, kTexXSINormalMapRecords, 6},
    {46, "TexXSIBitmap", 2008013019ull, InterfaceSet::ColorTexture, kTexXSIBitmapRecords, 12},
    {47, "TexXSIGradient", 2007102219ull, InterfaceSet::ColorTexture, kTexXSIGradientRecords, 24},
    {48, "TexXSIWood", 2007121400ull, InterfaceSet::ColorTexture, kTexXSIWoodRecords, 21},
    {49, "TexXSIVein", 2008052701ull, InterfaceSet::ColorTexture, kTexXSIVeinRecords, 11},
    {50, "TexSurfIncidence", 2008020819ull, InterfaceSet::FloatTexture, kTexSurfIncidenceRecords, 6},
    {51, "TexScalarMathBasic", 2008030757ull, InterfaceSet::FloatTexture, kTexScalarMathBasicRecords, 4},
    {52, "TexXSIRock", 2008010401ull, InterfaceSet::ColorTexture, kTexXSIRockRecords, 7},
    {53, "TexXSIRipple", 2008060601ull, InterfaceSet::ColorTexture, kTexXSIRippleRecords, 13},
};

// The explicit extern is needed because a const at namespace scope otherwise has internal linkage,
// and the declaration in catalogue_index.cpp would then find nothing to link to. kTypes itself is
// static, so this pointer and count are the way other source files reach the rows. The count is
// written out and must equal the number of rows: positions 15 to 53 give 53 - 15 + 1 = 39. Both
// members are constants, so the range is filled in before any code runs and ranges() can copy it
// whenever it is first called.
extern const Range kRange_015_053 = {kTypes, 39};

}  // namespace blankmods::catalogue
