// Catalogue rows, registration positions 54 to 173: channel, hair, curve,
// switch, mixer, file, occlusion, operator, sampler, remap, noise, value,
// multi-texture, invert, pattern, bitmap and compositing textures, then a
// run of texture nodes, a UVW generator and BRDFs. Types are listed in
// registration order; records in the order they are added to the host.
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
namespace {

// TexRgbaCombine
const Record kTexRgbaCombineParams[] = {
    BM_TEXF_ND("red", -1, "Red channel input", nullptr),
    BM_TEXF_ND("green", -1, "Green channel input", nullptr),
    BM_TEXF_ND("blue", -1, "Blue channel input", nullptr),
    BM_TEXF_ND("alpha", -1, "Alpha channel input", nullptr),
};

// TexRgbaSplit
const Record kTexRgbaSplitParams[] = {
    BM_TEX_ND("input", -1, "Color RGBA input texture", nullptr),
    BM_OUT_TEX("rgb", "The RGB values with alpha set to 1.0", nullptr),
    BM_OUT_TEX("combined", "The combined RGB and alpha", nullptr),
    BM_OUT_TEXF("alpha", "The input's alpha only", nullptr),
};

// TexFloatPerVertexHairSampler
const Record kTexFloatPerVertexHairSamplerParams[] = {
    BM_FLOAT("vertex_values", 0.0f, 0, "Colors for each vertex the hair. Each values should match a vertex from the hair geometry.", nullptr),
};

// TexPerVertexHairSampler
const Record kTexPerVertexHairSamplerParams[] = {
    BM_COLOR("vertex_values", 0.0f, 0.0f, 0.0f, 0, "Colors for each vertex the hair. Each values should match a vertex from the hair geometry.", nullptr),
};

// TexScalarHairRootSampler
const Record kTexScalarHairRootSamplerParams[] = {
    BM_FLOAT("root_values", 0.0f, 0, "The scalars at the root of each hair strand.", nullptr),
};

// TexHairRootSampler
const Record kTexHairRootSamplerParams[] = {
    BM_COLOR("root_values", 0.0f, 0.0f, 0.0f, 0, "The colors at the root of each hair strand.", nullptr),
};

// TexXSIFlagstone
const Record kTexXSIFlagstoneParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("color2", -1, nullptr, nullptr),
    BM_TEX_ND("color1", -1, nullptr, nullptr),
    BM_TEXF("mortar_width", 0.05f, -1, nullptr, nullptr),
    BM_COLOR("scale", 1.0f, 1.0f, 1.0f, -1, "UVW coordinates scale", nullptr),
};

// TexColorCurve
const Record kTexColorCurveParams[] = {
    BM_TEX_ND("input", -1, "The value from this texture is controlled by the profile curve.", nullptr),
    BM_TEXF_ND("inputScalar", -1, "If present input is ignored, and this is used instead.", nullptr),
    BM_FLOAT("rkeys", 0.0f, 0, "Quadruplets of 2d vectors for each bezier segment for the red curve.", nullptr),
    BM_FLOAT("gkeys", 0.0f, 0, "Quadruplets of 2d vectors for each bezier segment for the green curve.", nullptr),
    BM_FLOAT("bkeys", 0.0f, 0, "Quadruplets of 2d vectors for each bezier segment for the blue curve.", nullptr),
    BM_BOOL("use_alpha", 0, -1, "Get alpha from curve", nullptr),
    BM_FLOAT("akeys", 0.0f, 0, "Quadruplets of 2d vectors for each bezier segment for the alpha curve.", nullptr),
};

// TexScalarCurve
const Record kTexScalarCurveParams[] = {
    BM_TEXF_ND("input", -1, "The value from this texture is controlled by the profile curve.", nullptr),
    BM_FLOAT("keys", 0.0f, 0, "Quadruplets of 2d vectors (two floats) for each bezier segment.", nullptr),
};

// TexXSIFalloff
const Record kTexXSIFalloffParams[] = {
    BM_FLOAT("curve_falloff", 1.0f, -1, "Curve falloff", nullptr),
    BM_FLOAT("facing_refl", 1.0f, -1, "Facing reflectivity", nullptr),
    BM_FLOAT("perp_refl", 1.0f, -1, "Perpendicular reflectivity", nullptr),
    BM_TEX_ND("white_color", -1, "Refraction (front) color", nullptr),
    BM_TEX_ND("black_color", -1, "Reflection (side) color", nullptr),
};

// TexXSIFabric
const Record kTexXSIFabricParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("uthread_color", -1, nullptr, nullptr),
    BM_TEX_ND("vthread_color", -1, nullptr, nullptr),
    BM_TEX_ND("gap_color", -1, nullptr, nullptr),
    BM_TEXF("uthread_width", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("vthread_width", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("u_wave", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("v_wave", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("randomness", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("width_variation", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("bright_variation", 0.5f, -1, nullptr, nullptr),
    BM_COLOR("scale", 1.0f, 1.0f, 1.0f, -1, "UVW coordinates scale", nullptr),
};

// TexColorExponential
const Record kTexColorExponentialParams[] = {
    BM_TEX_ND("input", -1, "The value used in the operation.", nullptr),
    BM_TEX_ND("factor", -1, "The factor to be used in the operation.", nullptr),
    BM_INT("operation", 0, -1, "The operation: 0=Exponential, 1=Logarithm, 2=Bias, 3=Gain", "enum=(0:Exponential; 1:Logarithm; 2:Bias; 3:Gain)"),
    BM_BOOL("use_alpha", 0, -1, "Apply operation to alpha channel", nullptr),
};

// TexScalarExponential
const Record kTexScalarExponentialParams[] = {
    BM_TEXF_ND("input", -1, "The value used in the operation.", nullptr),
    BM_TEXF_ND("factor", -1, "The factor to be used in the operation.", nullptr),
    BM_INT("operation", 0, -1, "The operation: 0=Exponential, 1=Logarithm, 2=Bias, 3=Gain", "enum=(0:Exponential; 1:Logarithm; 2:Bias; 3:Gain)"),
};

// TexDisplacacementRestrict
const Record kTexDisplacacementRestrictParams[] = {
    BM_TEXF_ND("input_tex", -1, "Input Float Texture", nullptr),
    BM_FLOAT("max_displacement", -1.0f, -1, "Specifies the maximum displacement value.  If an input value is higher than the Max Displacement value, it will be clipped", nullptr),
};

// TexColorSwitch
const Record kTexColorSwitchParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("default_color", -1, "Default color to be used when the Switch value does not match the Value of any of the Cases", nullptr),
    BM_TEXI("switch_value", 0, -1, "Accepts a varying set of integer values that control which Case's Input gets evaluated", nullptr),
    BM_TEX_ND("color0", -1, nullptr, nullptr),
    BM_INT("value0", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color1", -1, nullptr, nullptr),
    BM_INT("value1", 1, -1, nullptr, nullptr),
    BM_TEX_ND("color2", -1, nullptr, nullptr),
    BM_INT("value2", 2, -1, nullptr, nullptr),
    BM_TEX_ND("color3", -1, nullptr, nullptr),
    BM_INT("value3", 3, -1, nullptr, nullptr),
    BM_TEX_ND("color4", -1, nullptr, nullptr),
    BM_INT("value4", 4, -1, nullptr, nullptr),
    BM_TEX_ND("color5", -1, nullptr, nullptr),
    BM_INT("value5", 5, -1, nullptr, nullptr),
    BM_TEX_ND("color6", -1, nullptr, nullptr),
    BM_INT("value6", 6, -1, nullptr, nullptr),
    BM_TEX_ND("color7", -1, nullptr, nullptr),
    BM_INT("value7", 7, -1, nullptr, nullptr),
};

// TexColorMathBasic
const Record kTexColorMathBasicParams[] = {
    BM_INT("op", 0, -1, "Operation: Add(), Subtract(), Multiply(), Divide(), Minimum(), Maximum()", nullptr),
    BM_BOOL("alpha", 0, -1, "Use alpha in the calculations", nullptr),
    BM_TEX("input1", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The first color input", nullptr),
    BM_TEX("input2", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The second color input", nullptr),
};

// TexColorAverage
const Record kTexColorAverageParams[] = {
    BM_TEX("input", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Input texture used to compute an intensity level", nullptr),
    BM_FLOAT("factor", 1.0f, -1, "The intensity of the output", nullptr),
};

// TexColor8Mix
const Record kTexColor8MixParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX_ND("base_color", -1, "Defines the base (ambient) color to use while mixing", nullptr),
    BM_TEX_ND("color1", -1, "Defines the compositing color. When using a texture, this parameter is used to define the image.", nullptr),
    BM_INT("mode1", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight1", -1, "Defines the mix layer's intensity in relation to the base color.", nullptr),
    BM_BOOL("alpha1", 0, -1, "Multiply weight by Alpha", nullptr),
    BM_BOOL("inuse1", 0, -1, "Computes this color, weight, and mixing mode.", nullptr),
    BM_TEX_ND("color2", -1, nullptr, nullptr),
    BM_INT("mode2", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight2", -1, nullptr, nullptr),
    BM_BOOL("alpha2", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse2", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color3", -1, nullptr, nullptr),
    BM_INT("mode3", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight3", -1, nullptr, nullptr),
    BM_BOOL("alpha3", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse3", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color4", -1, nullptr, nullptr),
    BM_INT("mode4", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight4", -1, nullptr, nullptr),
    BM_BOOL("alpha4", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse4", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color5", -1, nullptr, nullptr),
    BM_INT("mode5", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight5", -1, nullptr, nullptr),
    BM_BOOL("alpha5", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse5", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color6", -1, nullptr, nullptr),
    BM_INT("mode6", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight6", -1, nullptr, nullptr),
    BM_BOOL("alpha6", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse6", 0, -1, nullptr, nullptr),
    BM_TEX_ND("color7", -1, nullptr, nullptr),
    BM_INT("mode7", 0, -1, "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), 6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)", "enum=(0:Mix; 1:RGB Intensity; 2:Hide/Reveal; 3:Add; 4:Add Compensate (Blend); 5:Add Bound; 6:Lighter; 7:Darker; 8:Soft Light; 9:Hard Light; 10:Difference; 11:Hue Offset; 12:Screen)"),
    BM_TEX_ND("weight7", -1, nullptr, nullptr),
    BM_BOOL("alpha7", 0, -1, nullptr, nullptr),
    BM_BOOL("inuse7", 0, -1, nullptr, nullptr),
};

// TexInterpLinear
const Record kTexInterpLinearParams[] = {
    BM_TEXF_ND("input", -1, "scalar value to be remapped", nullptr),
    BM_TEXF_ND("oldrange_min", -1, "start of the current range of values", nullptr),
    BM_TEXF_ND("oldrange_max", -1, "end of the current range of values", nullptr),
    BM_TEXF_ND("newrange_min", -1, "start of the new range of values", nullptr),
    BM_TEXF_ND("newrange_max", -1, "end of the new range of values", nullptr),
};

// TexXSICell
const Record kTexXSICellParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("cells_color_tex", -1, nullptr, nullptr),
    BM_TEX_ND("background_color_tex", -1, nullptr, nullptr),
    BM_COLOR("scale", 1.0f, 1.0f, 1.0f, -1, "UVW coordinates scale", nullptr),
};

// TexBillboardParticle
const Record kTexBillboardParticleParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX_ND("clr_txt", -1, "Color texture, the particles'color", nullptr),
    BM_INT("NormalType", 0, -1, "Surface Normal Type: Billboard or Spherical", nullptr),
    BM_INT("Direction", 0, -1, "Face Direction: Camera, Incoming ray, Camera and Lights, Use Rotation", nullptr),
    BM_INT("TextureSpace", 0, -1, "Planar, Particle's Local Space, Cloud's Local Space, World Space", nullptr),
    BM_INT("Shape", 0, -1, "Shape: Square, Rectangular or Circular", nullptr),
    BM_INT("FollowVelocity", 0, -1, "Particle billboard rotates in the direction of the velocity. This is disabled if the billboard Face Direction is set to Use Rotation", nullptr),
    BM_FLOAT("SelfShadow", 1.0f, -1, "Shadows cast by the particles onto themselves are attenuated by this factor", nullptr),
    BM_INT("UseShading", 0, -1, "Applies a simple shading model to the particles. If not selected, only shadows are calculated, and the particles are still visible even if no lights are applied to the cloud.", nullptr),
    BM_INT("AmbientType", 0, -1, "% of Base Color (particle type color), Use Ambient Color (the values of the Color sliders below), or None.", nullptr),
    BM_TEX_ND("AmbienceClr", -1, "Ambience colour", nullptr),
    BM_TEX_ND("AmbientClr", -1, "Ambient colour", nullptr),
    BM_FLOAT("AmbientPart", 1.0f, -1, "Ambient % of base", nullptr),
    BM_INT("SpecularType", 0, -1, "Specular type (0 = none, 1 = colour, 2 = % of base ", "enum=(0:None; 1:Colour; 2:% of base)"),
    BM_TEX_ND("SpecularClr", -1, "Specular colour", nullptr),
    BM_FLOAT("SpecularPart", 1.0f, -1, "Specular % of base", nullptr),
    BM_FLOAT("SpecularCoeff", 1.0f, -1, "Specular coeff", nullptr),
    BM_INT("IrradianceType", 0, -1, "Irradiance type (0 = none, 1 = colour, 2 = % of base ", "enum=(0:None; 1:Colour; 2:% of base)"),
    BM_TEX_ND("IrradianceClr", -1, "Irradiance colour", nullptr),
    BM_FLOAT("IrradiancePart", 1.0f, -1, "Irradiance % of base", nullptr),
    BM_INT("RadianceType", 0, -1, "Radiance type (0 = none, 1 = colour, 2 = % of base ", "enum=(0:None; 1:Colour; 2:% of base)"),
    BM_TEX_ND("RadianceClr", -1, "Radiance colour", nullptr),
    BM_FLOAT("RadiancePart", 1.0f, -1, "Radiance % of base", nullptr),
    BM_FLOAT("ColourBurn", 0.0f, -1, "Amount of colour burn to apply", nullptr),
};

// TexWater
const Record kTexWaterParams[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, nullptr, nullptr),
    BM_FLOAT("height_mult", 1.0f, -1, "multiplier for the height of the water", "minValue=(0.0)"),
    BM_FLOAT("wind_direction", 0.0f, -1, "direction of the wind", nullptr),
    BM_FLOAT("wind_magnitude", 0.0f, -1, "magnitude of the wind", "minValue=(0.0)"),
    BM_FLOAT("wind_direction_mult", 0.0f, -1, nullptr, "minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("choppy_mult", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("movement_rate", 1.0f, -1, nullptr, "minValue=(0.0)"),
    BM_INT("seed", 1, -1, "Used to produce different waters", nullptr),
    BM_INT("resolution", 4, -1, "Resolution -> real resolution is 2^res", "enum=(0:32; 1:64; 2:128; 3:256; 4:512; 5:1024; 6:2048)"),
    BM_FLOAT("patch_size", 128.0f, -1, "Size of the patch -> real resolution is 2^res", "minValue=(0.0)"),
};

// TexExtMaterialID
const Record kTexExtMaterialIDParams[] = {
    BM_INT("ids_list", 0, 0, "A list of per-face material IDs.", nullptr),
};

// ExtMapChannels
const Record kExtMapChannelsParams[] = {
    BM_LIST("map_channels", 12, 0, "A list of mapping channels. Each channel itself is a list of 3 elements: (0 - channel name; 1 - vertices; 2 - faces; 3 - channel index (optional)) or (0 - channel name; 1 - strings; 2 - per-face index into strings; 3 - channel index (optional))", nullptr),
};

// TexBezierCurveColor
const Record kTexBezierCurveColorParams[] = {
    BM_TEX("input_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The input color texture.", nullptr),
    BM_FLOAT("points_r", 0.0f, 0, "The control points for R channel. If there are no G or B control points, this control points will be used instead; 6 floats for each point: 2D coords of the point itself, and 2D coords of the left and right tangent.", nullptr),
    BM_FLOAT("points_g", 0.0f, 0, "The control points for G channel. If this is empty, points_r will be used instead; 6 floats for each point: 2D coords of the point itself, and 2D coords of the left and right tangent.", nullptr),
    BM_FLOAT("points_b", 0.0f, 0, "The control points for B channel. If this is empty, points_r will be used instead; 6 floats for each point: 2D coords of the point itself, and 2D coords of the left and right tangent.", nullptr),
    BM_INT("types_r", 0, 0, "The type of the control points: 0 - free, 1 - bezier, 2- bezier smooth.", "enum=(0:Free; 1:Bezier; 2:Bezier smooth)"),
    BM_INT("types_g", 0, 0, "The type of the control points: 0 - free, 1 - bezier, 2- bezier smooth. If points_g is empty, types_r will be used", "enum=(0:Free; 1:Bezier; 2:Bezier smooth)"),
    BM_INT("types_b", 0, 0, "The type of the control points: 0 - free, 1 - bezier, 2- bezier smooth. If points_b is empty, types_r will be used", "enum=(0:Free; 1:Bezier; 2:Bezier smooth)"),
    BM_INT("num_bezier_points_r", 256, -1, "The number of precisely calculated points from bezier curves: default 256.", nullptr),
    BM_INT("num_bezier_points_g", 256, -1, "The number of precisely calculated points from bezier curves: default 256. If points_g is not set, num_bezier_points_r will be used instead", nullptr),
    BM_INT("num_bezier_points_b", 256, -1, "The number of precisely calculated points from bezier curves: default 256. If points_b is not set, num_bezier_points_r will be used instead", nullptr),
    BM_BOOL("use_end_tangents_r", 1, -1, "true to extrapolate beyound the control points.", nullptr),
    BM_BOOL("use_end_tangents_g", 1, -1, "true to extrapolate beyound the control points. If points_g is empty, use_end_tangents_r will be used instead", nullptr),
    BM_BOOL("use_end_tangents_b", 1, -1, "true to extrapolate beyound the control points. If points_b is empty, use_end_tangents_r will be used instead", nullptr),
    BM_INT("out_of_range_type_r", 0, -1, "The type of extrapolation for points out of the control range: 0 - end tangnts, 1 - linear, 2 - constant. Used when use_end_tangents is true. ", "enum=(0:End tangent; 1:Linear; 2:Constant)"),
    BM_INT("out_of_range_type_g", 0, -1, "The type of extrapolation for points out of the control range: 0 - end tangnts, 1 - linear, 2 - constant. Used when use_end_tangents is true. If points_g is empty, out_of_range_type_r will be used instead", "enum=(0:End tangent; 1:Linear; 2:Constant)"),
    BM_INT("out_of_range_type_b", 0, -1, "The type of extrapolation for points out of the control range: 0 - end tangnts, 1 - linear, 2 - constant. Used when use_end_tangents is true. If points_b is empty, out_of_range_type_r will be used instead", "enum=(0:End tangent; 1:Linear; 2:Constant)"),
};

// TexBezierCurve
const Record kTexBezierCurveParams[] = {
    BM_TEXF("input_float", 0.0f, -1, "The input texture", nullptr),
    BM_FLOAT("points", 0.0f, 0, "The control points; 6 floats for each point: 2D coords of the point itself, and 2D coords of the left and right tangent.", nullptr),
    BM_INT("types", 0, 0, "The type of the control points: 0 - free, 1 - bezier, 2- bezier smooth", "enum=(0:Free; 1:Bezier; 2:Bezier smooth)"),
    BM_INT("num_bezier_points", 256, -1, "The number of precisely calculated points from bezier curves: default 256", nullptr),
    BM_BOOL("use_end_tangents", 1, -1, "true to extrapolate beyound the control points", nullptr),
    BM_INT("out_of_range_type", 0, -1, "The type of extrapolation for points out of the control range: 0 - end tangnts, 1 - linear, 2 - constant. Used when use_end_tangents is true.", "enum=(0:End tangent; 1:Linear; 2:Constant)"),
};

// TexPtex
const Record kTexPtexParams[] = {
    BM_STRING("ptex_file", "", -1, "The Ptex texture file", "fileAsset=(ptx);"),
    BM_BOOL("use_image_sequence", 0, -1, "", nullptr),
    BM_INT("image_number", 0, -1, "", "enable=(::use_image_sequence=1)"),
    BM_INT("image_offset", 0, -1, "", "enable=(::use_image_sequence=1)"),
    BM_INT("ifl_start_frame", 0, -1, nullptr, nullptr),
    BM_FLOAT("ifl_playback_rate", 1.0f, -1, nullptr, "minValue=(0)"),
    BM_INT("ifl_end_condition", 0, -1, "Image file list (IFL) end condition: 0 - Loop; 1 - Ping Pong; 2 - Hold;", "enum=(0:Loop;1:Ping Pong;2:Hold)"),
    BM_INT("filter_type", 0, -1, "Type of filter used for the texture", "enum=(0:No filtering;1:Bi-linear;2:Box;3:Gaussian;4:Bicubic;5:B-Splice;6:Catmull-Rom;7:Mitchell)"),
    BM_FLOAT("width", 1.0f, -1, "width parameter used for filtering", "enable=(::filter_type!=0), minValue=(0)"),
    BM_FLOAT("blur", 0.0f, -1, "blur parameter used for filtering", "enable=(::filter_type!=0), minValue=(0), maxValue=(1)"),
    BM_FLOAT("sharpness", 0.0f, -1, "Sharpness parameter for the general bicubic filter", "enable=(::filter_type==4), minValue=(0)"),
    BM_BOOL("lerp", 0, -1, "Interpolation between mipmap levels", "displayName=(Interpolation between mipmap levels), enable=(::filter_type!=0)"),
    BM_BOOL("anisotropic_filtering", 1, -1, "Allow anisotropic texture filtering", "enable=(::filter_type!=0)"),
    BM_BOOL("reverse_vertices", 0, -1, "Reverses the order of vertices", "displayName=(Reverse vertex order)"),
    BM_INT("cache_size", 50, -1, "The size of the texture cache(in MB)", "displayName=(Cache size(MBs)), minValue=(1)"),
    BM_BOOL("auto_color", 1, -1, "Use automatic color channel selection.", "displayName=(Auto select color channels)"),
    BM_INT("r_channel", 0, -1, "The index of the channel which will be used as a red channel.", "enable=(::auto_color=0), minValue=(0)"),
    BM_INT("g_channel", 1, -1, "The index of the channel which will be used as a green channel.", "enable=(::auto_color=0), minValue=(0)"),
    BM_INT("b_channel", 2, -1, "The index of the channel which will be used as a blue channel.", "enable=(::auto_color=0), minValue=(0)"),
    BM_BOOL("auto_alpha", 1, -1, "Use automatic alpha channel selection.", "displayName=(Auto select alpha channel)"),
    BM_INT("a_channel", -1, -1, "The index of the channel which will be used as a alpha channel.", "enable=(::auto_alpha=0), minValue=(0)"),
    BM_INT("alpha_type", -1, -1, "Where to take the alpha from.", "enum=(0:Solid;1:Alpha from texture;2:Alpha from luminance)"),
    BM_INT("color_space", 1, -1, "0 - linear, 1 - gamma corrected, 2 - sRGB", "enum=(0:Linear;1:Gamma corrected;2:sRGB)"),
    BM_FLOAT("gamma", 1.0f, -1, nullptr, "enable=(::color_space=1), minValue=(0.05), maxValue=(20)"),
    BM_VECTOR("vertices", 0.0f, 0.0f, 0.0f, 0, nullptr, nullptr),
    BM_INT("origFaces", 0, 0, nullptr, nullptr),
    BM_INT("faces", 0, 0, nullptr, nullptr),
    BM_INT("origFacesDegree", 0, 0, nullptr, nullptr),
    BM_OUT_TEX("color", "The final texture color", nullptr),
    BM_TEX("color_gain", 1.0f, 1.0f, 1.0f, 1.0f, -1, "A multiplier for the texture color", nullptr),
    BM_TEX("color_offset", 0.0f, 0.0f, 0.0f, 0.0f, -1, "An additional offset for the texture color", nullptr),
};

// TexOCIO
const Record kTexOCIOParams[] = {
    BM_TEX("basemap", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_INT("mode", 0, -1, "Operation mode (0 - ColorSpace, 1 - CDL Transform, 2 - File Transform, 3 - LogConvert, 4 - Display, 5 - Look)", "enum=(0:ColorSpace; 1:CDL Transform; 2:File Transform; 3:LogConvert; 4:Display; 5:Look)"),
    BM_STRING("config_file", "", -1, "OCIO configuration file (*.ocio)", "fileAsset=(ocio)"),
    BM_STRING("ocio_stored_env", "", -1, "stored OCIO environment config for slave renders (*.ocio)", nullptr),
    BM_INT("config_src", 0, -1, "Config source: 0 - auto (env, stored env for slaves, file, internal), 1 - environment, 2 - file, 3 - internal", "enum=(0:Auto; 1:Environment; 2:File; 3:Internal)"),
    BM_STRING("colorspace_in", "", -1, "ColorSpace: input colorspace/role", nullptr),
    BM_STRING("colorspace_out", "", -1, "ColorSpace: output colorspace/role", nullptr),
    BM_COLOR("cdl_slope", 1.0f, 1.0f, 1.0f, -1, "CDLTransform: slope", nullptr),
    BM_COLOR("cdl_offset", 0.0f, 0.0f, 0.0f, -1, "CDLTransform: offset", nullptr),
    BM_COLOR("cdl_power", 1.0f, 1.0f, 1.0f, -1, "CDLTransform: power", nullptr),
    BM_FLOAT("cdl_saturation", 1.0f, -1, "CDLTransform: saturation", nullptr),
    BM_INT("cdl_direction", 0, -1, "CDLTransform: direction (0 - forward, 1 - inverse)", "enum=(0:Forward; 1:Inverse)"),
    BM_BOOL("cdl_use_file", 0, -1, "CDLTransform: true - get slope, offset, power and saturation from the specified file", nullptr),
    BM_STRING("cdl_file", "", -1, "CDLTransform: file (.cc or .ccc)", "fileAsset=(cc;ccc)"),
    BM_STRING("cdl_cccid", "", -1, "CDLTransform: cccid (if needed)", nullptr),
    BM_STRING("filetr_file", "", -1, "FileTransform: color correction file", "fileAsset=(3dl;ccc;cc;csp;lut;itx;cube;mga;spi1d;spi3d;spimtx;cub;vf)"),
    BM_STRING("filetr_cccid", "", -1, "FileTransform: cccid (if needed)", nullptr),
    BM_INT("filetr_direction", 0, -1, "FileTransform: direction (0 - forward, 1 - inverse)", "enum=(0:Forward; 1:Inverse)"),
    BM_INT("filetr_interpolation", 0, -1, "FileTransform: interpolation (0 - nearest, 1 - linear, 2 - tetrahedral, 3 - best)", "enum=(0:Nearest; 1:Linear; 2:Tetrahedral; 3:Best)"),
    BM_INT("logconvert_operation", 0, -1, "LogConvert: operation (0 - log to lin, 1 - lin to log)", "enum=(0:Log to lin; 1:Lin to log)"),
    BM_STRING("disp_input_colorspace", "", -1, "Display: input colorspace/role", nullptr),
    BM_STRING("disp_display_device", "", -1, "Display: device", nullptr),
    BM_STRING("disp_view_transform", "", -1, "Display: view transform", nullptr),
    BM_STRING("look_input_colorspace", "", -1, "Look: input colorspace/role", nullptr),
    BM_STRING("look_looks", "", -1, "Look: looks", nullptr),
    BM_STRING("look_output_colorspace", "", -1, "Look: output colorspace/role", nullptr),
    BM_INT("look_direction", 0, -1, "Look: direction (0 - forward, 1 - inverse)", "enum=(0:Forward; 1:Inverse)"),
    BM_INT("look_ignore_errors", 0, -1, "Look: ignore errors", nullptr),
    BM_STRING("context_keys", nullptr, 0, "List of context key names", nullptr),
    BM_STRING("context_values", nullptr, 0, "List of context values", nullptr),
    BM_INT("inout_type", 0, -1, "This parameter is currently ignored. Input/Output type: 0 - use colorspaces, 1 - use roles", "enum=(0:Colorspaces; 1:Roles)"),
};

// TexVoxelData
const Record kTexVoxelDataParams[] = {
    BM_INT("interpolation", 0, -1, "Interpolation type: 0 - Linear, 1 - Quadratic", nullptr),
    BM_VECTOR("resolution", 0.0f, 0.0f, 0.0f, -1, "Resolution", nullptr),
    BM_FLOAT("density", 0.0f, 0, "Fluid density", nullptr),
    BM_FLOAT("flame", 0.0f, 0, "Fluid flame", nullptr),
    BM_FLOAT("fuel", 0.0f, 0, "Fluid fuel", nullptr),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "The UVW generator for the texture", nullptr),
    BM_OUT_TEX("out_density", "Density", nullptr),
    BM_OUT_TEX("out_flame", "Flame", nullptr),
    BM_OUT_TEX("out_fuel", "Fuel", nullptr),
};

// TexThickness
const Record kTexThicknessParams[] = {
    BM_FLOAT("thickness_mult", 1.0f, -1, "The object thickness is multiplied by this value to get the texture color.", nullptr),
};

// TexDirt
const Record kTexDirtParams[] = {
    BM_TEX("white_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Specifies the color that is returned by the texture for unoccluded areas (areas where a surface is fully exposed to ambient light).", "displayName=(Unoccluded Color), gpuSupport=(full)"),
    BM_TEX("black_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Specifies the color that is returned by the texture for occluded areas (areas where a surface's ambient lighting is limited or blocked).", "displayName=(Occluded Color), gpuSupport=(full)"),
    BM_TEXF("radius", 10.0f, -1, "Determines the amount of area (in scene units) where the TexDirt effect is produced", "quantityType=(distance), minValue=(0), softMaxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("distribution", 1.0f, -1, "Forces the rays to gather closer to the surface normal. This results in the dirt area narrowing closer to the contact edges. For ambient occlusion, set this parameter to 1.0 to get distribution similar to the ambient lighting on a diffuse surface.", "enable=(::mode==0), softMinValue=(-100), softMaxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("falloff", 0.0f, -1, "Controls the speed of the transition between occluded and unoccluded areas", "minValue=(0), softMaxValue=(100), gpuSupport=(full)"),
    BM_INT("subdivs", 8, -1, "Controls the number of samples that Tindra takes to calculate the dirt effect. Lower values render faster but produce a more noisy result. This parameter works independently from the Use Local Subdivs parameter in the DMC Sampler, so changes affect the scene even if Use local subdivs is disabled. Low Noise threshold values in the Image Sampler clean the result further.", "minValue=(1), maxValue=(1000), gpuSupport=(full)"),
    BM_FLOAT("bias_x", 0.0f, -1, "Biases the normals to the X axis so that the dirt effect is forced to those directions. Negative values could be used to invert the direction of the effect.", "softMinValue=(-100), softMaxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("bias_y", 0.0f, -1, "Biases the normals to the Y axis so that the dirt effect is forced to those directions. Negative values could be used to invert the direction of the effect.", "softMinValue=(-100), softMaxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("bias_z", 0.0f, -1, "Biases the normals to the Z axis so that the dirt effect is forced to those directions. Negative values could be used to invert the direction of the effect.", "softMinValue=(-100), softMaxValue=(100), gpuSupport=(full)"),
    BM_BOOL("ignore_for_gi", 1, -1, "Determines whether the dirt effect is taken into consideration for GI calculations or not.", "gpuSupport=(full)"),
    BM_BOOL("consider_same_object_only", 0, -1, "When enabled, the dirt affects only the objects themselves without including contact surfaces and edges. When disabled, the entire scene geometry participates in the final result.", "gpuSupport=(full)"),
    BM_BOOL("invert_normal", 0, -1, "Changes the direction of tracing the rays. When disabled, the rays are traced outside the surface; when enabled they are traced inside the surface. This allows us to revert the effect with respect to surface normals - e.g. instead of crevices, open corners are shaded with the occluded color.", "gpuSupport=(full)"),
    BM_BOOL("affect_alpha", 0, -1, "When enabled use resulting occlusion value as output alpha. Otherwise interpolate between occluded & unoccluded alphas.", "gpuSupport=(none)"),
    BM_BOOL("double_sided", 0, -1, "When enabled, the rays needed to generate the dirt map are shot from both sides of the faces (both in the direction of the normals and in the opposite direction).", "gpuSupport=(none)"),
    BM_BOOL("work_with_transparency", 0, -1, "When enabled, TexDirt will take into account the opacity of the occluding objects. This can be used, for example, if you want to calculate ambient occlusion from opacity-mapped trees etc. When disabled, occluding objects are always assumed to be opaque. Note that working with correct opacity is slower, since in that case TexDirt must examine and evaluate the material on the occluding objects.", "gpuSupport=(none)"),
    BM_BOOL("ignore_self_occlusion", 0, -1, "When enabled, the object does not occlude itself. It is occluded only by other objects in the scene.", "gpuSupport=(none)"),
    BM_INT("mode", 0, -1, "Specifies the mode in which the dirt map is calculated. 0 - ambient occlusion; 1 - Phong reflection occlusion; 2 - Blinn reflection occlusion; 3 - Ward reflection occlusion", "enum=(0:Ambient occlusion; 1:Phong reflection occlusion; 2:Blinn reflection occlusion; 3:Ward reflection occlusion), gpuSupport=(none)"),
    BM_BOOL("environment_occlusion", 0, -1, "When enabled, Tindra uses the environment when calculating the occlusion of areas that are not occluded by other objects.", "gpuSupport=(none)"),
    BM_BOOL("affect_reflection_elements", 0, -1, "When enabled, the ambient reflection affects the reflection render elements. This can be used to create reflection masks.", "enable=(::mode>0), gpuSupport=(none)"),
    BM_TEXF("glossiness", 1.0f, -1, "Controls the spread of the rays traced for reflection occlusion (mode>0). A value of 1 means that just a single ray is traced (just like when tracing clear reflections), smaller values make the spread of the traced rays.", "minValue=(0), maxValue=(1), enable=(::mode>0), gpuSupport=(none)"),
    BM_PLUGIN("render_nodes", IID_TINDRA_PLUGIN, 0, "Allows you to disable the calculation of the dirt map for specific objects. Excluded objects will not be shaded by the dirt map.", "attributes=(objectSet), startRollout=(), displayName=(Exclude), gpuSupport=(none)"),
    BM_BOOL("render_nodes_inclusive", 0, -1, "When enabled reverses the meaning of the Exclude list - only objects in the list will be shaded by the dirt map.", "displayName=(As Inclusive list), gpuSupport=(none)"),
    BM_BOOL("use_texture_for_excluded", 1, -1, "When enabled the texture will return the unoccluded color texture, if the object is excluded. Otherwise return (0,0,0,0)", "gpuSupport=(none)"),
    BM_PLUGIN("affect_result_nodes", IID_TINDRA_PLUGIN, 0, "Specifies a list of objects which will affect the calculation of the dirt map. Excluded objects will be considered \"invisible\" for the calculations of the dirt map.", "attributes=(objectSet), startRollout=(), displayName=(Result Affect), gpuSupport=(none)"),
    BM_BOOL("affect_result_nodes_inclusive", 0, -1, "This option controls the meaning of the Result Affect option. When on the Result Affect is considered as an \"Include list\" and when off then the Result Affect is considered as \"Exclude list\"", "displayName=(As Inclusive list), gpuSupport=(none)"),
    BM_BOOL("subdivs_as_samples", 0, -1, "Enable to make the subdivs independent of the image sampler quality.", "startRollout=(), gpuSupport=(full)"),
    BM_BOOL("screen_space_radius", 0, -1, "If enabled, the radius is rescaled based on the distance from the camera.", "gpuSupport=(full)"),
};

// TexForestColor
const Record kTexForestColorParams[] = {
    BM_TEX_ND("maps_list", 0, "maps for shading the forest simulation", "gpuSupport=(full)"),
    BM_FLOAT("probabilities_list", 100.0f, 0, "probabilities for the used color maps", "gpuSupport=(full)"),
    BM_TEX("default_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The default texture for the forest color plugin", "gpuSupport=(full)"),
    BM_INT("map_id_mode", 0, -1, "Mode(0 - Item; 1 - Element", "enum = (0:Shade whole instance with one map; 1:Shade instnace's sub polygon elements with different maps), gpuSupport=(full)"),
    BM_TEX("tint_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The tint map", "gpuSupport=(full)"),
    BM_INT("tint_override", 0, -1, "Override global tint option for the forest", "gpuSupport=(full)"),
    BM_FLOAT("tint_min", 0.0f, -1, "Tint minimum %", "gpuSupport=(full)"),
    BM_FLOAT("tint_max", 0.0f, -1, "Tint maximum %", "gpuSupport=(full)"),
    BM_INT("tint_mode", 0, -1, "Mode(0 - Gradient; 1 - Texture", "enum = (0:Calculate Tint using gradient map; 1:Claculate Tint using texture), gpuSupport=(partial)"),
    BM_INT("tint_map_mode", 0, -1, "Mode(0 - Random; 1 - Texture", "enum = (0:Calculate Tint for random point of the Tint texture; 1:Claculate Tint using the whole Tint texture), gpuSupport=(partial)"),
    BM_INT("tint_mix_mode", 0, -1, "Mode(0 - Normal; 1 - Color; 2 - Additive; 3 - Average; 4 - Multiply;", "enum = (0:Use only the tint color; 1:RGBtoHSV blending Tint Color and Map Color; 2:Add Tint Color and Map Color; 3:Average addition of Tint Color and Map Color; 4:Multiply Tint Color and Map Color), gpuSupport=(full)"),
    BM_FLOAT("tint_variation", 0.0f, -1, "Shows how to apply Tint between simulation Items and elements", "gpuSupport=(full)"),
    BM_COLOR("tint_color_1", 0.0f, 0.0f, 0.0f, -1, "The first color for tint gradient", "gpuSupport=(full)"),
    BM_COLOR("tint_color_2", 0.0f, 0.0f, 0.0f, -1, "The second color for tint gradient", "gpuSupport=(full)"),
    BM_INT("source_geom_map_channel", -1, -1, "Map channel index of the source GeomStaticMesh where the information for the Forest Color texture is stored", "gpuSupport=(full)"),
};

// TexTriPlanar
const Record kTexTriPlanarParams[] = {
    BM_INT("texture_mode", 0, -1, "Specifies whether to use the same texture on all axes, or separate textures for each axis.", "enum=(0:Same texture on all axes;1:Different texture on each axis;)"),
    BM_TEX("texture_x", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The base texture, or the texture for the X axis if texture mode is set to different textures.", nullptr),
    BM_TEX("texture_y", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The texture for the Y axis.", "enable=(::texture_mode=1), attributes=(textureSlot)"),
    BM_TEX("texture_z", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The texture for the Z axis.", "enable=(::texture_mode=1), attributes=(textureSlot)"),
    BM_TEXF("size", 0.0f, -1, "Size of the texture; larger values increase the number of texture repeats, lower values make the texture larger.", "minValue=(0.0), startRollout=()"),
    BM_TEXF("scale", 1.0f, -1, "Scale of the texture; larger values increase the number of texture repeats, lower values make the texture larger.", "minValue=(0.0), enable=(::size==0)"),
    BM_FLOAT("blend", 1.0f, -1, "Amount of blending at the plane seams.", "minValue=(0.0), maxValue=(1.0)"),
    BM_VECTOR("frame_offset", 0.0f, 0.0f, 0.0f, -1, "Offset from the reference frame center (object or reference node).", "quantityType=(distance), startRollout=()"),
    BM_VECTOR("texture_rotation", 0.0f, 0.0f, 0.0f, -1, "Texture rotations for the three axes, in degrees, in texture space.", "minValue=(0.0), maxValue=(360.0), quantityType=(angle), units=(degrees)"),
    BM_BOOL("random_texture_offset", 0, -1, "Randomize the texture offset in texture space.", nullptr),
    BM_BOOL("random_texture_rotation", 0, -1, "Randomize the texture rotation from one object to another, in texture space. The \"texture rotation\" parameter, if non-zero, is used as increments for the rotation.", nullptr),
    BM_BOOL("random_axis", 0, -1, "Randomly permute the axes.", nullptr),
    BM_BOOL("random_frame_rotation", 0, -1, "Random frame rotation (in object or reference space).", nullptr),
    BM_INT("random_mode", 0, -1, "Specifies what to use to randomize the offset/rotation.", "enum=(0:By face material ID;1:By object render ID;2:By particle ID;3:By instance ID;4:By user attribute;5:Auto), enable=(::random_texture_offset=1;::random_texture_rotation=1;::random_axis=1;::random_frame_rotation=1) gpuSupport=(partial)"),
    BM_STRING("random_user_attribute", "", -1, "User attribute source for the \"By user attribute\" random mode", "gpuSupport=(full)"),
    BM_INT("ref_space", 0, -1, "The space that the projection takes place in, either local object space, or some other object in the scene. If the space is set to reference object(Node), but no object is specified, world space is used.", "displayName=(Reference space), enum=(0:Local object;1:Reference to another object;), startRollout=()"),
    BM_TRANSFORM("node_ref_transform", 1, BM_IDENTITY_T, -1, "The reference object's world transform, when the reference space is set to reference object(Node). If this parameter is missing, world space is used.", "enable=(::ref_space=1)"),
};

// TexWood
const Record kTexWoodParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("filler_color_tex", 0.82f, 0.62f, 0.47f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("vein_color_tex", 0.15f, 0.07f, 0.03f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("vein_spread", 0.25f, -1, nullptr, nullptr),
    BM_FLOAT("layer_size", 0.05f, -1, nullptr, nullptr),
    BM_FLOAT("randomness", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("age", 20.0f, -1, nullptr, nullptr),
    BM_TEX("grain_color_tex", 0.11f, 0.03f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("grain_contr", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("grain_spacing", 0.01f, -1, nullptr, nullptr),
    BM_FLOAT("center_u", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("center_v", -0.5f, -1, nullptr, nullptr),
    BM_FLOAT("amplitude_x", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("amplitude_y", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("ratio", 0.35f, -1, nullptr, nullptr),
    BM_FLOAT("ripples_x", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("ripples_y", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("ripples_z", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("depth_min", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("depth_max", 8.0f, -1, nullptr, nullptr),
};

// TexUVW
const Record kTexUVWParams[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "The uvw space that will be displayed as RGB", nullptr),
    BM_INT("component", 0, -1, "Specifies which component to show (0 - all, 1 - u, 2 - v, 3 - w)", "enum=(0:All; 1:U; 2:V; 3:W)"),
};

// TexTemperature
const Record kTexTemperatureParams[] = {
    BM_INT("color_mode", 0, -1, "Output mode: 0 - from color; 1 - from temperature mode.", "gpuSupport=(full)"),
    BM_TEXF("temperature", 6500.0f, -1, "Temperature in Kelvins.", "gpuSupport=(full)"),
    BM_COLOR("color", 0.5f, 0.5f, 0.5f, -1, "Color.", "gpuSupport=(full)"),
    BM_FLOAT("rgb_multiplier", 1.0f, -1, "Color multiplier.", "gpuSupport=(full)"),
    BM_FLOAT("alpha", 1.0f, -1, "Alpha color channel.", "gpuSupport=(full)"),
    BM_FLOAT("gamma_correction", 1.0f, -1, "Gamma correction value.", "gpuSupport=(none)"),
};

// UVWGenSwitch
const Record kUVWGenSwitchParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, "List of geometric objects", "gpuSupport=(full)"),
    BM_PLUGIN("uvwgens", IID_UVW_GENERATOR, 0, "A list of UVWGen plugins for the respective elements in the 'nodes' list", "gpuSupport=(full)"),
    BM_PLUGIN("default", IID_UVW_GENERATOR, -1, "A default UVWGen used if the shaded node is not in the list", "gpuSupport=(none)"),
};

// TexSwitchInt
const Record kTexSwitchIntParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, nullptr, nullptr),
    BM_INT("values", 0, 0, nullptr, nullptr),
    BM_INT("default", 0, -1, nullptr, nullptr),
};

// TexSwitchTransform
const Record kTexSwitchTransformParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, nullptr, nullptr),
    BM_PLUGIN("textures", IID_TRANSFORM_TEXTURE, 0, nullptr, nullptr),
    BM_TEXT("default_texture", BM_IDENTITY_T, -1, nullptr, nullptr),
};

// TexSwitchMatrix
const Record kTexSwitchMatrixParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, nullptr, nullptr),
    BM_PLUGIN("textures", IID_MATRIX_TEXTURE, 0, nullptr, nullptr),
    BM_TEXM("default_texture", BM_IDENTITY_M, -1, nullptr, nullptr),
};

// TexSwitchFloat
const Record kTexSwitchFloatParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, nullptr, nullptr),
    BM_PLUGIN("textures", IID_FLOAT_TEXTURE, 0, nullptr, nullptr),
    BM_TEXF("default_texture", 0.0f, -1, nullptr, nullptr),
};

// TexSwitch
const Record kTexSwitchParams[] = {
    BM_PLUGIN("nodes", IID_TINDRA_PLUGIN, 0, nullptr, nullptr),
    BM_PLUGIN("textures", IID_COLOR_TEXTURE, 0, nullptr, nullptr),
    BM_TEX("default_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexSnow
const Record kTexSnowParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("snow_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, "displayName=(Snow Color)"),
    BM_TEX("surface_tex", 0.5f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Surface Color)"),
    BM_TEXF("threshold", 0.5f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEXF("depth_decay", 5.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("thickness", 1.0f, -1, nullptr, "minValue=(0), maxValue=(1)"),
};

// TexMotionOcclusion
const Record kTexMotionOcclusionParams[] = {
    BM_INT("type", 0, -1, "Determines what to output as default texture: 0 - backward occlusion, 1 - forward occlusion", nullptr),
    BM_OUT_TEX("backward_occlusion", "The screen position and occlusion of the shaded point at the start of the motion blur interval.", nullptr),
    BM_OUT_TEX("forward_occlusion", "The screen position and occlusion of the shaded point at the end of the motion blur interval.", nullptr),
    BM_FLOAT("near_threshold", 1.0f, -1, "Occlusion hits closer than this distance will be ignored for backward and forward motion occlusion", nullptr),
    BM_FLOAT("far_threshold", 2.0f, -1, "Occlusion hits farther than this distance will be fully considered for backward and forward motion occlusion", nullptr),
};

// TexIntToFloat
const Record kTexIntToFloatParams[] = {
    BM_TEXI("input", 0, -1, "The integer value", nullptr),
};

// TexAColorChannel
const Record kTexAColorChannelParams[] = {
    BM_TEX("color_a", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The first color", nullptr),
    BM_TEXF("mult_a", 1.0f, -1, "Multiplier for the first color", nullptr),
    BM_INT("mode", 0, -1, "which component of the color should be returned - 0:red;1:green;2:blue;3:alpha;4:intensity", "enum=(0:red;1:green;2:blue;3:alpha;4:intensity)"),
};

// Float3ToAColor
const Record kFloat3ToAColorParams[] = {
    BM_TEXF("float1", 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEXF("float2", 1.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_TEXF("float3", 1.0f, -1, "Third color", "gpuSupport=(full)"),
    BM_TEXF("alpha", 1.0f, -1, "Alpha", "gpuSupport=(none)"),
    BM_OUT_TEX("color", "The resulting color", "gpuSupport=(full)"),
    BM_BOOL("invert", 0, -1, nullptr, "gpuSupport=(full)"),
};

// TexAColorOp
const Record kTexAColorOpParams[] = {
    BM_TEX("color_a", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The first color", "gpuSupport=(full)"),
    BM_TEX("color_b", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The second color", "gpuSupport=(full)"),
    BM_TEXF("mult_a", 1.0f, -1, "Multiplier for the first color", "gpuSupport=(full)"),
    BM_TEXF("mult_b", 1.0f, -1, "Multiplier for the second color", "gpuSupport=(full)"),
    BM_TEXF("result_alpha", 1.0f, -1, "The alpha for the result; if not specified, the resulting alpha taken from the first color)", "gpuSupport=(full)"),
    BM_INT("mode", 0, -1, "Which output should be used as the default output of the texture (0 - result_a, 1 - result_b, 2 - product, 3 - sum, 4 - difference, 5 - power, 6 - division, 7 - Minimum, 8 - Maximum, 9 - absolute difference), 10 - Lower intensity color, 11 - Greater intensity color", "enum=(0:result_a;1:result_b;2:product;3:sum;4:difference;5:power;6:division;7:minimum;8:maximum;9:absolute difference), gpuSupport=(full)"),
    BM_OUT_TEX("product", "(color_a*mult_a)*(color_b*mult_b)", "gpuSupport=(none)"),
    BM_OUT_TEX("division", "(color_a*mult_a)/(color_b*mult_b)", "gpuSupport=(none)"),
    BM_OUT_TEX("minimum", "Min(color_a*mult_a , color_b*mult_b)", "gpuSupport=(none)"),
    BM_OUT_TEX("maximum", "Max(color_a*mult_a , color_b*mult_b)", "gpuSupport=(none)"),
    BM_OUT_TEX("sum", "(color_a*mult_a)+(color_b*mult_b)", "gpuSupport=(none)"),
    BM_OUT_TEX("difference", "(color_a*mult_a)-(color_b*mult_b)", "gpuSupport=(full)"),
    BM_OUT_TEX("result_a", "color_a*mult_a", "gpuSupport=(none)"),
    BM_OUT_TEX("result_b", "color_b*mult_b", "gpuSupport=(none)"),
    BM_OUT_TEXF("red", "(color_a*mult_a).r", "gpuSupport=(full)"),
    BM_OUT_TEXF("green", "(color_a*mult_a).g", "gpuSupport=(full)"),
    BM_OUT_TEXF("blue", "(color_a*mult_a).b", "gpuSupport=(full)"),
    BM_OUT_TEXF("alpha", "(color_a*mult_a).a", "gpuSupport=(full)"),
    BM_OUT_TEXF("intensity", "mult_a*(color_a.r+color_a.g+color_a.b)/3.0", "gpuSupport=(none)"),
    BM_OUT_TEX("power", "(color_a*mult_a)^mult_b", "gpuSupport=(none)"),
};

// TexFloatOp
const Record kTexFloatOpParams[] = {
    BM_TEXF("float_a", 0.0f, -1, "The first number", "gpuSupport=(full)"),
    BM_TEXF("float_b", 0.0f, -1, "The second number (for some operations, e.g. division, 1.0 is used instead of 0.0 if no value is set)", "gpuSupport=(full)"),
    BM_OUT_TEXF("product", "float_a*float_b", "gpuSupport=(full)"),
    BM_OUT_TEXF("ratio", "float_a/float_b", "gpuSupport=(full)"),
    BM_OUT_TEXF("sum", "float_a+float_b", "gpuSupport=(full)"),
    BM_OUT_TEXF("difference", "float_a-float_b", "gpuSupport=(full)"),
    BM_OUT_TEXF("power", "The first number raised to the power of the second number", "gpuSupport=(full)"),
    BM_OUT_TEXF("sin", "sin(float_a*float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("cos", "cos(float_a*float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("asin", "asin(float_a*float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("acos", "acos(float_a*float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("atan", "atan(float_a*float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("atan2", "atan2(float_b, float_a), computes the arctangent of float_b/float_a", "gpuSupport=(none)"),
    BM_OUT_TEXF("min", "min(float_a, float_b)", "gpuSupport=(full)"),
    BM_OUT_TEXF("max", "max(float_a, float_b)", "gpuSupport=(full)"),
    BM_OUT_TEXF("abs", "abs(float_a)", "gpuSupport=(none)"),
    BM_OUT_TEXF("ceil", "ceil(float_a)", "gpuSupport=(none)"),
    BM_OUT_TEXF("exp", "exp(float_a)", "gpuSupport=(none)"),
    BM_OUT_TEXF("floor", "floor(float_a)", "gpuSupport=(full)"),
    BM_OUT_TEXF("log", "log(float_a)", "gpuSupport=(none)"),
    BM_OUT_TEXF("log10", "log10(float_a)", "gpuSupport=(none)"),
    BM_OUT_TEXF("sqrt", "square root of float_a", "gpuSupport=(none)"),
    BM_OUT_TEXF("fmod", "fmod(float_a, float_b)", "gpuSupport=(none)"),
    BM_OUT_TEXF("average", "(float_a+float_b)*0.5", "gpuSupport=(none)"),
    BM_OUT_TEXF("tan", "tan(float_a)", "gpuSupport=(none)"),
    BM_INT("mode", 2, -1, "Which output should be used as the default output of the texture. Useful if the type of the operation needs to be animatable.\n0=Product; 1=Ratio; 2=Sum; 3=Difference; 4=Power; 5=Sin; 6=Cos; 7=Min; 8=Max; 9=abs; 10=ceil; 11=exp; 12=floor; 13=log; 14=log10; 15=sqrt; 16=fmod; 17=average; 18=tan; 19=asin; 20=acos; 21=atan; 22=atan2", "enum=(0:Product;1:Ratio;2:Sum;3:Difference;4:Power;5:Sin;6:Cos;7:Min;8:Max;9:abs;10:ceil;11:exp;12:floor;13:log;14:log10;15:sqrt;16:fmod;17:average;18:tan;19:asin;20:acos;21:atan;22:atan2), gpuSupport=(partial)"),
};

// TexVectorOp
const Record kTexVectorOpParams[] = {
    BM_TEXV("vector_a", 0.0f, 0.0f, 0.0f, -1, "The first vector", nullptr),
    BM_TEXV("vector_b", 0.0f, 0.0f, 0.0f, -1, "The second vector", nullptr),
    BM_TEXF("mult_a", 1.0f, -1, "Multiplier for the first vector", nullptr),
    BM_TEXF("mult_b", 1.0f, -1, "Multiplier for the second vector", nullptr),
    BM_OUT_TEXF("dot_product", "The dot product", nullptr),
    BM_OUT_TEXV("cross_product", "The cross product", nullptr),
    BM_OUT_TEXV("sum", "The sum", nullptr),
    BM_OUT_TEXV("difference", "The difference", nullptr),
    BM_OUT_TEXV("result_a", "The first vector times the first multiplier", nullptr),
    BM_OUT_TEXV("result_b", "The second vector times the second multiplier", nullptr),
    BM_OUT_TEXF("x", "The x-component of the first vector", nullptr),
    BM_OUT_TEXF("y", "The y-component of the first vector", nullptr),
    BM_OUT_TEXF("z", "The z-component of the first vector", nullptr),
};

// TexSampler
const Record kTexSamplerParams[] = {
    BM_OUT_TEXV("point", "The shading point in world space", "gpuSupport=(full)"),
    BM_OUT_TEXV("pointReference", "The shading point in reference space", "gpuSupport=(none)"),
    BM_OUT_TEXV("pointObject", "The shading point in object space", "gpuSupport=(none)"),
    BM_OUT_TEXV("pointCamera", "The shading point in camera space", "gpuSupport=(full)"),
    BM_OUT_TEXV("pointRelative", "The shading point in relative space", "gpuSupport=(none)"),
    BM_OUT_TEXV("normal", "The smooth normal in world space", "gpuSupport=(full)"),
    BM_OUT_TEXV("normalReference", "The smooth normal in reference space", "gpuSupport=(none)"),
    BM_OUT_TEXV("normalCamera", "The smooth normal in camera space", "gpuSupport=(full)"),
    BM_OUT_TEXV("normalObject", "The smooth normal in object space", "gpuSupport=(none)"),
    BM_OUT_TEXV("normalRelative", "The smooth normal in relative space", "gpuSupport=(none)"),
    BM_OUT_TEXV("reflection", "The smooth reflection vector in world space", "gpuSupport=(none)"),
    BM_OUT_TEXV("reflectionObject", "The smooth reflection vector in object space", "gpuSupport=(none)"),
    BM_OUT_TEXV("reflectionCamera", "The smooth reflection vector in camera space", "gpuSupport=(none)"),
    BM_OUT_TEXV("reflectionRelative", "The smooth reflection vector in relative space", "gpuSupport=(none)"),
    BM_OUT_TEXV("refraction", "The smooth refraction vector in world space", "gpuSupport=(none)"),
    BM_OUT_TEXV("refractionObject", "The smooth refraction vector in object space", "gpuSupport=(none)"),
    BM_OUT_TEXV("refractionCamera", "The smooth refraction vector in camera space", "gpuSupport=(none)"),
    BM_OUT_TEXV("refractionRelative", "The smooth refraction vector in relative space", "gpuSupport=(none)"),
    BM_OUT_TEXV("bumpNormal", "The bump normal in world space", "gpuSupport=(none)"),
    BM_OUT_TEXV("bumpNormalCamera", "The bump map normal in camera space", "gpuSupport=(none)"),
    BM_OUT_TEXV("bumpNormalObject", "The bump map normal in object space", "gpuSupport=(none)"),
    BM_OUT_TEXV("bumpNormalRelative", "The bump map normal in relative space", "gpuSupport=(none)"),
    BM_OUT_TEXV("gnormal", "The geometric normal in world space", "gpuSupport=(none)"),
    BM_OUT_TEXT("camToWorld", "The transformation from camera to world space", "gpuSupport=(none)"),
    BM_OUT_TEXV("view_dir", "The viewing direction", "gpuSupport=(none)"),
    BM_OUT_TEXF("frame_time", "The current frame (image) time", "gpuSupport=(none)"),
    BM_OUT_TEXF("ray_time", "The ray time within the motion blur interval", "gpuSupport=(none)"),
    BM_OUT_TEXF("facing_ratio", "The cosine of the angle between the normal and the viewing direction", "gpuSupport=(full)"),
    BM_OUT_TEXI("material_id", "The surface material id, if the surface supports it", "gpuSupport=(none)"),
    BM_OUT_TEXF("flipped_normal", "Zero if the face is front facing and one if it is backfacing the camera", "gpuSupport=(full)"),
    BM_OUT_TEXF("cameraNearClipPlane", "The camera near clipping plane, calculated from the scene bounding box and the camera transform in the frame data.", "gpuSupport=(none)"),
    BM_OUT_TEXF("cameraFarClipPlane", "The camera far clipping plane, calculated from the scene bounding box and the camera transform in the frame data.", "gpuSupport=(none)"),
    BM_OUT_TEXV("uvCoord", "The uvw coordinates of the point being shaded. These are the coordinates of channel 0.", "gpuSupport=(full)"),
    BM_OUT_TEXV("uvCoordClamp", "The clamped uvw coordinates of the point being shaded. These are the coordinates of channel 0.", "gpuSupport=(none)"),
    BM_OUT_TEXV("uvCoordTile", "The tiled uvw coordinates of the point being shaded. These are the coordinates of channel 0.", "gpuSupport=(none)"),
    BM_OUT_TEXV("rayDirection", "The viewing direction in camera space. Used for the samplerInfo node in Maya.", "gpuSupport=(none)"),
    BM_OUT_TEXV("pixelCenter", "The current sample image coordinates. Used for the samplerInfo node in Maya.", "gpuSupport=(none)"),
    BM_OUT_TEXV("tangentUCamera", "The U axis of the currently shaded point's UVW space, transformed in camera space.", "gpuSupport=(none)"),
    BM_OUT_TEXV("tangentVCamera", "The V axis of the currently shaded point's UVW space, transformed in camera space.", "gpuSupport=(none)"),
    BM_OUT_TEXV("tangentUObject", "The U axis of the currently shaded point's UVW space, transformed in object space.", "gpuSupport=(none)"),
    BM_OUT_TEXV("tangentVObject", "The V axis of the currently shaded point's UVW space, transformed in object space.", "gpuSupport=(none)"),
    BM_OUT_TEXF("ray_depth", "The ray depth.", "gpuSupport=(none)"),
    BM_OUT_TEXF("path_length", "The path length.", "gpuSupport=(none)"),
    BM_OUT_TEXI("object_id", "The object ID of the hit object", "gpuSupport=(none)"),
    BM_OUT_TEXI("parent_object_id", "The object ID of the parent object", "gpuSupport=(none)"),
    BM_OUT_TEXV("velocity", "The velocity at the intersection point, in scene units per frame, in world space", "gpuSupport=(none)"),
    BM_OUT_TEXF("speed", "The speed (the magnitude of the velocity) at the intersection point, in scene units per frame", "gpuSupport=(none)"),
    BM_OUT_TEXF("random_by_renderID", "Random value based on RenderID of the object", "gpuSupport=(full)"),
    BM_OUT_TEXF("random_by_polyShell", "Random value based on the polygon shell (connected mesh component) the current face belongs to.", "gpuSupport=(none)"),
    BM_OUT_TEXF("random_by_scene_name", "Random value based on scene name of the object", "gpuSupport=(full)"),
    BM_STRING("uv_set_name", "", -1, "The name of the uv channel that should be used.", "gpuSupport=(none)"),
    BM_INT("uv_index", -1, -1, "The index of the uv channel that should be used in case there is no uv set name", "gpuSupport=(none)"),
    BM_FLOAT("refraction_ior", 1.0f, -1, "Index of refraction of the object.", "gpuSupport=(none)"),
    BM_TRANSFORM("transform", 0, BM_IDENTITY_T, -1, "The relative coordinate system to use.", "gpuSupport=(none)"),
    BM_OUT_TEXV("gpu_adaptive_lights_voxels", "Used for dev debug only (users don't need this).This is the position of the GPU voxel for the GPU adaptive lights", "gpuSupport=(full)"),
    BM_OUT_TEXI("face_index", "Index of triangle face hit by ray (-1 if not applicable)", "gpuSupport=(none)"),
    BM_OUT_TEXV("barycentric_coords", "Barycentric coordinates of ray intersection point (0,0,0 if not applicable)", "gpuSupport=(full)"),
};

// TexRock
const Record kTexRockParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("color1_tex", 0.235f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Color 1)"),
    BM_TEX("color2_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, "displayName=(Color 2)"),
    BM_FLOAT("grain_size", 0.01f, -1, nullptr, "minValue=(0)"),
    BM_FLOAT("diffusion", 1.0f, -1, nullptr, "minValue=(0)"),
    BM_FLOAT("mix_ratio", 0.5f, -1, nullptr, "minValue=(0)"),
};

// TexRemapFloat
const Record kTexRemapFloatParams[] = {
    BM_TEXF("value", 0.0f, -1, "Value to remap", nullptr),
    BM_FLOAT("low", 0.0f, -1, "Low boundary", nullptr),
    BM_FLOAT("high", 1.0f, -1, "High boundary", nullptr),
};

// TexRemap
const Record kTexRemapParams[] = {
    BM_INT("type", 0, -1, "Type of conversion: 0:RemapValue, 1:RemapColor, 2:RemapHSV.", "enum=(0:RemapValue; 1:RemapColor; 2:RemapHSV), gpuSupport=(full)"),
    BM_TEXF("input_value", 0.0f, -1, "Used for type=0. Result is out_value or out_color with float_* or color_* parameters respectively", "gpuSupport=(full)"),
    BM_TEX("input_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Used for type=1 and type=2. Result is out_color (or the default output)", "gpuSupport=(full)"),
    BM_FLOAT("input_bias", 0.0f, -1, "Exponent e=(1-bias)/(1+bias) applied to input_value", "gpuSupport=(full)"),
    BM_TEXF_ND("input_bias_tex", -1, "Texture override for input_bias", "gpuSupport=(full)"),
    BM_FLOAT("input_min", 0.0f, -1, "Rescaling parameter for both input_value and input_color components. The formula is (x-input_min)/(input_max-input_min)", "gpuSupport=(full)"),
    BM_TEXF_ND("input_min_tex", -1, "Texture override for input_min", "gpuSupport=(full)"),
    BM_FLOAT("input_max", 1.0f, -1, "Rescaling parameter for both input_value and input_color components. The formula is (x-input_min)/(input_max-input_min)", "gpuSupport=(full)"),
    BM_TEXF_ND("input_max_tex", -1, "Texture override for input_max", "gpuSupport=(full)"),
    BM_FLOAT("output_min", 0.0f, -1, "Output values and colors are rescaled linearly to fit between output_min and output_max", "gpuSupport=(full)"),
    BM_FLOAT("output_max", 1.0f, -1, "Output values and colors are rescaled linearly to fit between output_min and output_max", "gpuSupport=(full)"),
    BM_TEXF("float_positions", 0.0f, 0, "Key input values", "gpuSupport=(full)"),
    BM_TEXF("float_values", 0.0f, 0, "Output float values the key values should map to", "gpuSupport=(full)"),
    BM_INT("float_types", 0, 0, "Interpolation types for each key of the floats (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("color_positions", 0.0f, 0, "Key input values (equal for all color channels)", "gpuSupport=(full)"),
    BM_TEX_ND("color_colors", 0, "Output color values the key values should map to", "gpuSupport=(full)"),
    BM_INT("color_types", 0, 0, "Interpolation types for each key of the colors (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("red_positions", 0.0f, 0, "Key input values for the red channel", "gpuSupport=(full)"),
    BM_TEXF("red_values", 0.0f, 0, "Output float values the key values should map to for the red channel", "gpuSupport=(full)"),
    BM_INT("red_types", 0, 0, "Interpolation types for each key of the red channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("green_positions", 0.0f, 0, "Key input values for the green channel", "gpuSupport=(full)"),
    BM_TEXF("green_values", 0.0f, 0, "Output float values the key values should map to for the green channel", "gpuSupport=(full)"),
    BM_INT("green_types", 0, 0, "Interpolation types for each key of the green channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("blue_positions", 0.0f, 0, "Key input values for the blue channel", "gpuSupport=(full)"),
    BM_TEXF("blue_values", 0.0f, 0, "Output float values the key values should map to for the blue channel", "gpuSupport=(full)"),
    BM_INT("blue_types", 0, 0, "Interpolation types for each key of the blue channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("hue_positions", 0.0f, 0, "Key input values for the hue channel", "gpuSupport=(full)"),
    BM_TEXF("hue_values", 0.0f, 0, "Output float values the key values should map to for the hue channel", "gpuSupport=(full)"),
    BM_INT("hue_types", 0, 0, "Interpolation types for each key of the hue channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("saturation_positions", 0.0f, 0, "Key input values for the saturation channel", "gpuSupport=(full)"),
    BM_TEXF("saturation_values", 0.0f, 0, "Output float values the key values should map to for the saturation channel", "gpuSupport=(full)"),
    BM_INT("saturation_types", 0, 0, "Interpolation types for each key of the saturation channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_TEXF("value_positions", 0.0f, 0, "Key input values for the value channel", "gpuSupport=(full)"),
    BM_TEXF("value_values", 0.0f, 0, "Output float values the key values should map to for the value channel", "gpuSupport=(full)"),
    BM_INT("value_types", 0, 0, "Interpolation types for each key of the value channel (None - 0; Linear - 1; Smooth - 2; Spline - 3)", "enum=(0:None; 1:Linear; 2:Smooth; 3:Spline), gpuSupport=(full)"),
    BM_BOOL("alpha_from_intensity", 0, -1, "If true, the resulting alpha is the color intensity; otherwise the alpha is taken from the colors", "gpuSupport=(none)"),
    BM_OUT_TEXF("out_value", "The output float value, depending on input_value and float_* params", "gpuSupport=(none)"),
    BM_OUT_TEX("out_color", "The output color, depending on input_value & color_* params or input_color & rgb/hsv params, according to 'type'. This is equivalent to the default output.", "gpuSupport=(none)"),
};

// TexRaySwitch
const Record kTexRaySwitchParams[] = {
    BM_TEX("default_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "This texture is used if texture is not set for specific ray type or if the ray type is unknown.", "displayName=(Default tex)"),
    BM_TEX("shadow_ray_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "This texture is used for shadow rays.", "displayName=(Shadow rays tex)"),
    BM_TEX("gi_ray_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "This texture is used for GI rays.", "displayName=(GI rays tex)"),
    BM_TEX("reflect_ray_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "This texture is used for reflection rays.", "displayName=(Reflection rays tex)"),
    BM_TEX("refract_ray_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "This texture is used for refraction rays.", "displayName=(Refraction rays tex)"),
};

// TexRamp
const Record kTexRampParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEXF("positions", 0.0f, 0, "Positions of the given colors (see 'colors' param) along a 1D axis or 2D plane according to 'type'", "gpuSupport=(full)"),
    BM_TEX_ND("colors", 0, "The given colors for their corresponding positions (see 'positions' param)", "gpuSupport=(full)"),
    BM_INT("type", 0, -1, "0:V, 1:U, 2:(U+V)/2, 3:radial, 4:circular, 5:box, 6:UV, 7:four corner, 8:tartan", "enum=(0:V; 1:U; 2:(U+V)/2; 3:Radial; 4:Circular; 5:Box; 6:UV; 7:Four corner; 8:Tartan), gpuSupport=(partial)"),
    BM_INT("interpolation", 1, -1, "0:none, 1:linear, 2:expUp, 3:expDown, 4:smooth, 5:bump, 6:spike", "enum=(0:None; 1:Linear; 2:Exponent Up; 3:Exponent Down; 4:Smooth; 5:Bump; 6:Stroke), gpuSupport=(partial)"),
    BM_FLOAT("u_wave", 0.0f, -1, "Sine wave offset in the u direction", "gpuSupport=(none)"),
    BM_FLOAT("v_wave", 0.0f, -1, "Sine wave offset in the v direction", "gpuSupport=(none)"),
    BM_FLOAT("noise_amount", 0.0f, -1, "Distortion noise amount", "gpuSupport=(full)"),
    BM_FLOAT("noise_frequency", 0.5f, -1, "Distortion noise frequency", "gpuSupport=(full)"),
    BM_FLOAT("hue_noise_amount", 0.0f, -1, "Hue noise amount", "gpuSupport=(full)"),
    BM_FLOAT("hue_noise_frequency", 0.5f, -1, "Hue noise frequency", "gpuSupport=(full)"),
    BM_FLOAT("saturation_noise_amount", 0.0f, -1, "Saturation noise amount", "gpuSupport=(full)"),
    BM_FLOAT("saturation_noise_frequency", 0.5f, -1, "Saturation noise frequency", "gpuSupport=(full)"),
    BM_FLOAT("value_noise_amount", 0.0f, -1, "Value noise amount", "gpuSupport=(full)"),
    BM_FLOAT("value_noise_frequency", 0.5f, -1, "Value noise frequency", "gpuSupport=(full)"),
};

// TexParticleSampler
const Record kTexParticleSamplerParams[] = {
    BM_OUT_TEX("rgbPP", "Per-particle color.", nullptr),
    BM_OUT_TEX("incandescencePP", "Per-particle emission/incandescence.", nullptr),
    BM_OUT_TEX("acceleration", "Per-particle acceleration.", nullptr),
    BM_OUT_TEX("worldVelocity", "Per-particle velocity in world space.", nullptr),
    BM_OUT_TEX("userVector1PP", "Per-particle user color 1.", nullptr),
    BM_OUT_TEX("userVector2PP", "Per-particle user color 2.", nullptr),
    BM_OUT_TEX("userVector3PP", "Per-particle user color 3.", nullptr),
    BM_OUT_TEX("userVector4PP", "Per-particle user color 4.", nullptr),
    BM_OUT_TEX("userVector5PP", "Per-particle user color 5.", nullptr),
    BM_OUT_TEXF("age", "Per-particle age.", nullptr),
    BM_OUT_TEXF("lifespanPP", "Per-particle lifespan.", nullptr),
    BM_OUT_TEXF("opacityPP", "Per-particle opacity.", nullptr),
    BM_OUT_TEXF("userScalar1PP", "Per-particle user scalar 1.", nullptr),
    BM_OUT_TEXF("userScalar2PP", "Per-particle user scalar 2.", nullptr),
    BM_OUT_TEXF("userScalar3PP", "Per-particle user scalar 3.", nullptr),
    BM_OUT_TEXF("userScalar4PP", "Per-particle user scalar 4.", nullptr),
    BM_OUT_TEXF("userScalar5PP", "Per-particle user scalar 5.", nullptr),
    BM_TEX("def_color_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexIDIntegerMap
const Record kTexIDIntegerMapParams[] = {
    BM_TEXI("id_tex", 0, -1, "This texture will suply the IDs", nullptr),
    BM_INT("ids", 0, 0, "List of ids", nullptr),
    BM_INT("values", 0, 0, "List of values for each id in \"ids\"", nullptr),
    BM_INT("default", 0, -1, "Default value. Returned when no matching id is found.", nullptr),
    BM_INT("nsamples", 0, -1, "The number of samples of the underlying geometry plugin. If not supplied, global nsamples will be used", nullptr),
};

// TexNoise
const Record kTexNoiseParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_FLOAT("persistence", 1.0f, -1, "amplitude(i+1) = amplitude(i) / persistence", "gpuSupport=(full)"),
    BM_FLOAT("amplitude_ratio", 1.0f, -1, "amplitude(i+1) = amplitude(i) * amplitude_ratio", "gpuSupport=(full)"),
    BM_FLOAT("frequency_ratio", 2.0f, -1, "frequency(i+1) = frequency(i) * frequency_ratio", "gpuSupport=(full)"),
    BM_FLOAT("frequency1", 1.0f, -1, "The starting frequency", "gpuSupport=(full)"),
    BM_FLOAT("amplitude1", 1.0f, -1, "The starting amplitude", "gpuSupport=(full)"),
    BM_INT("octaves", 3, -1, nullptr, "gpuSupport=(full)"),
    BM_INT("noiseType", 0, -1, "0: just noise(), 1: Perlin noise, 2: inflected Perlin noise, 3: marble (with Perlin)", "enum=(0:Just noise; 1:Perlin noise; 2:Inflected Perlin noise; 3:Marble (with Perlin)), gpuSupport=(partial)"),
    BM_FLOAT("frequency_mult", 1.0f, -1, nullptr, "gpuSupport=(full)"),
    BM_FLOAT("amplitude_mult", 1.0f, -1, nullptr, "gpuSupport=(full)"),
    BM_INT("inflection", 0, -1, "1: inflected, 0: not inflected", "gpuSupport=(full)"),
    BM_COLOR("color1", 0.0f, 0.0f, 0.0f, -1, nullptr, "gpuSupport=(full)"),
    BM_COLOR("color2", 1.0f, 1.0f, 1.0f, -1, nullptr, "gpuSupport=(full)"),
    BM_TEX_ND("color1_tex", -1, nullptr, "gpuSupport=(full)"),
    BM_TEX_ND("color2_tex", -1, nullptr, "gpuSupport=(full)"),
    BM_FLOAT("color1_tex_mult", 1.0f, -1, nullptr, "gpuSupport=(none)"),
    BM_FLOAT("color2_tex_mult", 1.0f, -1, nullptr, "gpuSupport=(none)"),
    BM_BOOL("clamp", 1, -1, nullptr, "gpuSupport=(full)"),
    BM_INT("dimensions", 3, -1, "Two or Three dimensional noise", "gpuSupport=(full)"),
    BM_FLOAT("time", 0.0f, -1, "The time of the noise, this will act as a third or fourth dimension to the noise generating function", "gpuSupport=(none)"),
    BM_TEXF("threshold", 0.0f, -1, "Value added to the noise function, noise function values above 1.0 are clamped.", "gpuSupport=(full)"),
    BM_TEX_ND("scale", -1, "Scale for the noise UVW coordinates.", "gpuSupport=(full)"),
    BM_TEX_ND("origin", -1, "Translation for the noise UVW coordinates.", "gpuSupport=(full)"),
    BM_TEXF("implode", 0.0f, -1, "Amount of implode performed on the UVW coordinates.", "gpuSupport=(full)"),
    BM_TEX("implode_center", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The center of the implode effect", "gpuSupport=(full)"),
};

// TexInt
const Record kTexIntParams[] = {
    BM_TEXI("input", 0, -1, "input", nullptr),
};

// TexFloat
const Record kTexFloatParams[] = {
    BM_TEXF("input", 0.0f, -1, "input", nullptr),
};

// TexMultiFloat
const Record kTexMultiFloatParams[] = {
    BM_INT("ids_list", 0, 0, "A list of material/object IDs", nullptr),
    BM_INT("mode", 0, -1, "The mode for the texture (0 - use face material ID, 1 - use object ID, 2 - random by node handle, 3 - random by render id, 4 - random by node name, 6 - random by instance ID, 30 - the ID is taken from the ID generator texture(id_gen_tex))", "enum=(0:Face material ID; 1:Object ID; 2:Random by node handle; 3:Random by render ID; 4:Random by node name; 6:Random by instance ID; 30: Use ID Generator texture)"),
    BM_TEXF("id_gen_tex", 0.0f, -1, "Used when mode is \"Use ID Generator texture\"(30). Supports Integer textures as input.", "displayName=(ID Generator texture), enable=(::mode=30)"),
    BM_FLOAT("id_gen_tex_round_mode", 0.0f, -1, "How to round the values returned by 'id_gen_tex' when converting them to an integer. When 'interpolate' is enabled, this parameter is ignored and the values are always rounded down.", "enum=(0:Round Nearest;1:Round Down)"),
    BM_BOOL("interpolate", 0, -1, "Used when mode is \"Use ID Generator texture\"(30). When enabled, consecutive textures in the texture list are blended with a weight equal to the fractional part of the number returned by id_gen_tex.", "enable=(::mode=30)"),
    BM_INT("loop_textures", 0, -1, nullptr, nullptr),
    BM_INT("seed", 0, -1, nullptr, nullptr),
    BM_PLUGIN("textures_list", IID_FLOAT_TEXTURE, 0, "A list of the sub-float-textures.", nullptr),
    BM_TEXF("default_texture", 0.0f, -1, "The default float texture color", nullptr),
};

// TexMulti
const Record kTexMultiParams[] = {
    BM_INT("ids_list", 0, 0, "A list of material/object IDs", nullptr),
    BM_INT("mode", 0, -1, "The mode for the texture (0 - use face material ID, 1 - use object ID, 2 - random by node handle, 3 - random by render id, 4 - random by node name, 6 - random by instance ID, 30 - the ID is taken from the ID generator texture(id_gen_tex))", "enum=(0:Face material ID; 1:Object ID; 2:Random by node handle; 3:Random by render ID; 4:Random by node name; 6:Random by instance ID; 30: Use ID Generator texture)"),
    BM_TEXF("id_gen_tex", 0.0f, -1, "Used when mode is \"Use ID Generator texture\"(30). Supports Integer textures as input.", "displayName=(ID Generator texture), enable=(::mode=30)"),
    BM_FLOAT("id_gen_tex_round_mode", 0.0f, -1, "How to round the values returned by 'id_gen_tex' when converting them to an integer. When 'interpolate' is enabled, this parameter is ignored and the values are always rounded down.", "enum=(0:Round Nearest;1:Round Down)"),
    BM_BOOL("interpolate", 0, -1, "Used when mode is \"Use ID Generator texture\"(30). When enabled, consecutive textures in the texture list are blended with a weight equal to the fractional part of the number returned by id_gen_tex.", "enable=(::mode=30)"),
    BM_INT("loop_textures", 0, -1, nullptr, nullptr),
    BM_INT("seed", 0, -1, nullptr, nullptr),
    BM_PLUGIN("textures_list", IID_COLOR_TEXTURE, 0, "A list of the sub-textures.", nullptr),
    BM_TEX("default_texture", 0.5f, 0.5f, 0.5f, 1.0f, -1, "The default texture color", nullptr),
};

// TexMultiX
const Record kTexMultiXParams[] = {
    BM_PLUGIN("textures_list", IID_COLOR_TEXTURE, 0, "A list of the sub-textures.", nullptr),
    BM_INT("probs_list", 0, 0, "A list of probabilities for the sub-textures.", nullptr),
    BM_INT("rnd_by", 0, -1, "Type of randomization", nullptr),
    BM_INT("rnd_seed", 0, -1, "Seed for the randomization", nullptr),
    BM_INT("use_color", 0, -1, "Whether to use textures list or the flat color", nullptr),
    BM_FLOAT("all_gamma", 0.0f, -1, "Inverse of gamma, applied in all points", nullptr),
    BM_FLOAT("all_hue", 0.0f, -1, "Hue applied in all points", nullptr),
    BM_FLOAT("all_sat", 0.0f, -1, "Saturation applied in all points", nullptr),
    BM_FLOAT("rnd_gamma", 0.0f, -1, "Inverse of gamma, applied randomly", nullptr),
    BM_FLOAT("rnd_hue", 0.0f, -1, "Hue, applied randomly", nullptr),
    BM_FLOAT("rnd_sat", 0.0f, -1, "Saturation, applied randomly", nullptr),
    BM_FLOAT("occ_gamma", 0.0f, -1, "Inverse of gamma, applied randomly", nullptr),
    BM_FLOAT("occ_hue", 0.0f, -1, "Hue, applied randomly", nullptr),
    BM_FLOAT("occ_sat", 0.0f, -1, "Saturation, applied randomly", nullptr),
    BM_COLOR("def_color", 0.0f, 0.0f, 0.0f, -1, "Color used for variations instead of textures", nullptr),
};

// TexMarble
const Record kTexMarbleParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("filler_color_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, "displayName=(Filler Color)"),
    BM_TEX("vein_color_tex", 0.3f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Vein Color)"),
    BM_TEXF("vein_width", 0.1f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("diffusion", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("contrast", 0.5f, -1, nullptr, nullptr),
    BM_TEXF("amplitude", 1.5f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("ratio", 0.707f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEX("ripples", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("depth_min", 0.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("depth_max", 20.0f, -1, nullptr, "minValue=(0)"),
};

// TexLut
const Record kTexLutParams[] = {
    BM_TEX("basemap", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_STRING("file", "", -1, nullptr, "fileAsset=(cube)"),
    BM_INT("use_logspace", 1, -1, nullptr, nullptr),
};

// TexLeather
const Record kTexLeatherParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("cell_color_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, "displayName=(Cell Color)"),
    BM_TEX("crease_color_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Crease Color)"),
    BM_COLOR("cell_color", 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_COLOR("crease_color", 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("cell_color_tex_mult", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("crease_color_tex_mult", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("size", 0.5f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("density", 1.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("spottyness", 0.5f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("randomness", 0.5f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("threshold", 0.83f, -1, nullptr, "minValue=(0)"),
    BM_BOOL("creases", 1, -1, nullptr, nullptr),
};

// TexLayered
const Record kTexLayeredParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_PLUGIN("textures", IID_COLOR_TEXTURE, 0, nullptr, "gpuSupport=(full)"),
    BM_INT("blend_modes", 1, 0, "0:None, 1:Over, 2:In, 3:Out, 4:Add, 5:Subtract, 6:Multiply, 7:Difference, 8:Lighten, 9:Darken, 10:Saturate, 11:Desaturate, 12:Illuminate", "enum=(0:None; 1:Over; 2:In; 3:Out; 4:Add; 5:Subtract; 6:Multiply; 7:Difference; 8:Lighten; 9:Darken; 10:Saturate; 11:Desaturate; 12:Illuminate), gpuSupport=(full)"),
    BM_TEXF_ND("alpha", -1, nullptr, "gpuSupport=(none)"),
};

// TexInvertFloat
const Record kTexInvertFloatParams[] = {
    BM_TEXF("texture", 1.0f, -1, "The texture to be inverted", nullptr),
};

// TexInvert
const Record kTexInvertParams[] = {
    BM_TEX("texture", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The texture to be inverted", nullptr),
    BM_BOOL("invert_alpha", 0, -1, nullptr, nullptr),
    BM_OUT_TEX("color", "The inverted texture color", nullptr),
};

// TexICC
const Record kTexICCParams[] = {
    BM_TEX("basemap", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_STRING("file", "", -1, nullptr, "fileAsset=(icc)"),
    BM_INT("render_intent", 0, -1, nullptr, nullptr),
    BM_BOOL("blackpoint", 0, -1, nullptr, nullptr),
};

// TexGrid
const Record kTexGridParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("line_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("fill_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("u_width", 0.1f, -1, "U Width", "minValue=(0), maxValue=(1)"),
    BM_TEXF("v_width", 0.1f, -1, "V Width", "minValue=(0), maxValue=(1)"),
};

// TexGranite
const Record kTexGraniteParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("color1_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Color 1)"),
    BM_TEX("color2_tex", 0.549f, 0.784f, 0.392f, 1.0f, -1, nullptr, "displayName=(Color 2)"),
    BM_TEX("color3_tex", 0.627f, 0.824f, 0.823f, 1.0f, -1, nullptr, "displayName=(Color 3)"),
    BM_TEX("filler_color_tex", 0.588f, 0.294f, 0.196f, 1.0f, -1, nullptr, "displayName=(Filler Color)"),
    BM_TEXF("cell_size", 0.15f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("density", 1.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("mix_ratio", 0.5f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEXF("spottyness", 0.3f, -1, nullptr, "displayName=(Spottiness), minValue=(0)"),
    BM_TEXF("randomness", 1.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("threshold", 0.5f, -1, nullptr, "minValue=(0)"),
    BM_BOOL("creases", 1, -1, nullptr, nullptr),
};

// TexFresnel
const Record kTexFresnelParams[] = {
    BM_FLOAT("fresnel_ior", 1.55f, -1, "Fresnel ior.", "minValue=(0), maxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("refract_ior", 1.55f, -1, "Refraction ior of the underlying surface; this is ignored if the surface has a volume shader (the volume IOR is used).", "minValue=(0), maxValue=(100), gpuSupport=(full)"),
    BM_TEX("white_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Refraction (front) color", "displayName=(Front Color), gpuSupport=(full)"),
    BM_TEX("black_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Reflection (side) color", "displayName=(Side Color), gpuSupport=(full)"),
    BM_TEXF_ND("fresnel_ior_tex", -1, nullptr, "gpuSupport=(full)"),
    BM_TEXF_ND("refract_ior_tex", -1, nullptr, "gpuSupport=(full)"),
    BM_BOOL("contribute_to_fresnel_ior_re", 0, -1, "Flag that allows the texture to contribute to the Fresnel IOR render element.", "gpuSupport=(none)"),
};

// TexEdges
const Record kTexEdgesParams[] = {
    BM_TEX("edges_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, "displayName=(Edges color), gpuSupport=(full)"),
    BM_TEX("bg_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Background color), gpuSupport=(full)"),
    BM_BOOL("show_hidden_edges", 0, -1, nullptr, "displayName=(Show hidden edges), gpuSupport=(full)"),
    BM_INT("width_type", 0, -1, "0 : World units, 1 : Pixels", "displayName=(Width type), enum=(0:World units;1:Pixels;), gpuSupport=(full)"),
    BM_TEXF("pixel_width", 1.0f, -1, nullptr, "displayName=(Pixel width), enable=(::width_type=1), minValue=(0), gpuSupport=(full)"),
    BM_TEXF("world_width", 1.0f, -1, nullptr, "displayName=(World width), quantityType=(distance), enable=(::width_type=0), minValue=(0), gpuSupport=(full)"),
    BM_BOOL("show_subtriangles", 0, -1, nullptr, "displayName=(Show sub-triangles), gpuSupport=(full)"),
    BM_BOOL("raytraced", 1, -1, "true to use raytracing to compute the rounded corners and false to use static mesh analysis.", "gpuSupport=(none)"),
    BM_BOOL("raytraced_consider_same_object_only", 1, -1, "true to consider only corners on the same object, and false to consider other intersecting objects.", "displayName=(Consider same object only), enable=(::raytraced=1), gpuSupport=(full)"),
    BM_INT("raytraced_mode", 0, -1, "Which corners to smooth: 0 - both convex and concave; 1 - convex only; 2 - concave only.", "displayName=(Mode), enable=(::raytraced=1), enum=(0:Convex and Concave;1:Convex only;2:Concave only), gpuSupport=(none)"),
};

// TexCustomBitmap
const Record kTexCustomBitmapParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsTile),
};

// TexCloth
const Record kTexClothParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("gap_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("u_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("v_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("u_width", 0.75f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEXF("v_width", 0.75f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEXF("u_wave", 0.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("v_wave", 0.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("randomness", 0.0f, -1, nullptr, "minValue=(0)"),
    BM_TEXF("width_spread", 0.0f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_TEXF("bright_spread", 0.0f, -1, nullptr, "minValue=(0), maxValue=(1)"),
};

// TexCondition
const Record kTexConditionParams[] = {
    BM_TEXI("operation", 0, -1, "The condition check: 0 - equal, 1 - not equal, 2 - greater than, 3 - greater or equal, 4 - less than, 5 - less or equal", "enum=(0:Equal;1:Not equal;2:Greater than;3:Greater or equal;4:Less than;5:Less or equal)"),
    BM_TEXF("op_a", 0.0f, -1, "The first number to compare", nullptr),
    BM_TEXF("op_b", 0.0f, -1, "The second number to compare", nullptr),
    BM_TEX("result_true", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The color to return if the condition is true", nullptr),
    BM_TEX("result_false", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The color to return if the condition is false", nullptr),
    BM_OUT_TEX("color", "The resulting color", nullptr),
};

// TexClamp
const Record kTexClampParams[] = {
    BM_TEX("texture", 0.5f, 0.5f, 0.5f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("min_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("max_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
};

// TexChecker
const Record kTexCheckerParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("white_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The white checker color", "gpuSupport=(full)"),
    BM_TEX("black_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "The black checker color", "gpuSupport=(full)"),
    BM_TEXF("contrast", 1.0f, -1, "Contrast value", "minValue=(0), maxValue=(1), gpuSupport=(none)"),
};

// TexBulge
const Record kTexBulgeParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_FLOAT("u_width", 0.1f, -1, nullptr, "minValue=(0), maxValue=(1)"),
    BM_FLOAT("v_width", 0.1f, -1, nullptr, "minValue=(0), maxValue=(1)"),
};

// TexBlendBumpNormal
const Record kTexBlendBumpNormalParams[] = {
    BM_TEX("normalMap1", 0.5f, 0.5f, 1.0f, 1.0f, -1, "First tangent space normal map.", "displayName=(Normal map 1)"),
    BM_TEXF("normalMapWeight1", 1.0f, -1, "Weight of first tangent space normal map.", "displayName=(Normal map 1 weight)"),
    BM_TEX("normalMap2", 0.5f, 0.5f, 1.0f, 1.0f, -1, "Second tangent space normal map.", "displayName=(Normal map 2)"),
    BM_TEXF("normalMapWeight2", 1.0f, -1, "Weight of second tangent space normal map.", "displayName=(Normal map 2 weight)"),
    BM_TEX("bumpMap1", 0.0f, 0.0f, 0.0f, 1.0f, -1, "First bump map.", "startRollout=(), displayName=(Bump map 1)"),
    BM_TEXF("bumpMapWeight1", 1.0f, -1, "Weight of first bump map.", "displayName=(Bump map 1 weight)"),
    BM_TEX("bumpMap2", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Second bump map.", "displayName=(Bump map 2)"),
    BM_TEXF("bumpMapWeight2", 1.0f, -1, "Weight of second bump map.", "displayName=(Bump map 2 weight)"),
    BM_BOOL("sharpen", 1, -1, nullptr, "startRollout=()"),
};

// TexBlend
const Record kTexBlendParams[] = {
    BM_TEX("color_a", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The first color to blend", nullptr),
    BM_TEX("color_b", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The second color to blend", nullptr),
    BM_TEXF("blend_amount", 0.0f, -1, "The linear blending weight: color_a dominates toward 0.0, color_b dominates toward 1.0", nullptr),
    BM_BOOL("composite", 0, -1, "If true, color_b will be composited over color_a with the given weight, taking its alpha into account", nullptr),
};

// TexBitmap
const Record kTexBitmapParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsTile),
    BM_PLUGIN("bitmap", IID_BITMAP_BUFFER, -1, "A BitmapBuffer or RawBitmapBuffer providing the pixel values", "gpuSupport=(full)"),
};

// TexAColor
const Record kTexAColorParams[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "Unused", nullptr),
    BM_TEX("texture", 0.5f, 0.5f, 0.5f, 1.0f, -1, nullptr, nullptr),
};

// TexSoftbox
const Record kTexSoftboxParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_COLOR("base_color", 1.0f, 1.0f, 1.0f, -1, "Base color", "displayName=(Base Color)"),
    BM_BOOL("base_tex_on", 0, -1, "Turn on base texture", "displayName=(Use Base Texture)"),
    BM_TEX("base_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Base texture", "displayName=(Base Texture), enable=(::base_tex_on=1)"),
    BM_BOOL("base_tint_on", 0, -1, "Turn on base tint", "startRollout=(), displayName=(Base Tint On)"),
    BM_COLOR("base_tint", 1.0f, 1.0f, 1.0f, -1, "Base tint color", "displayName=(Base Tint Color), enable=(::base_tint_on=1)"),
    BM_FLOAT("base_tint_strength", 0.5f, -1, "Base tint strength", "displayName=(Base Tint Strength), enable=(::base_tint_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("base_mult", 1.0f, -1, "Base multiplier", "startRollout=(), displayName=(Base Multiplier)"),
    BM_FLOAT("base_gamma", 1.0f, -1, "Base gamma", "displayName=(Base Gamma), minValue=(0.0), maxValue=(100.0)"),
    BM_BOOL("spots_on", 0, -1, "Turn on hot/dark spots", "startRollout=(Hot Spot / Dark Spot), displayName=(Spots On)"),
    BM_FLOAT("spots_mult", 1.0f, -1, "Spots multiplier", "displayName=(Spots Multiplier), enable=(::spots_on=1), minValue=(0.0)"),
    BM_INT("spots_mode", 0, -1, "Spots mode", "enum=(0:Hot Spot (Add);1:Dark Spot (Subtract)), displayName=(Spots Mode), enable=(::spots_on=1)"),
    BM_BOOL("spots_tint_on", 0, -1, "Turn on spots tint", "displayName=(Spots Tint On), enable=(::spots_on=1)"),
    BM_COLOR("spots_tint", 1.0f, 1.0f, 1.0f, -1, "Spots tint color", "displayName=(Spots Tint Color), enable=(::spots_on=1, ::spots_tint_on=1)"),
    BM_FLOAT("spots_tint_strength", 0.5f, -1, "Spots tint strength", "displayName=(Spots Tint Strength), enable=(::spots_on=1, ::spots_tint_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("u_offset", 0.0f, -1, "Spots u offset", "startRollout=(), enable=(::spots_on=1), minValue=(-100.0), maxValue=(100.0)"),
    BM_FLOAT("u_tiling", 1.0f, -1, "Spots u tiling", "enable=(::spots_on=1)"),
    BM_BOOL("u_tiling_on", 0, -1, "Turn on spots u tiling", "enable=(::spots_on=1)"),
    BM_FLOAT("v_offset", 0.0f, -1, "Spots v offset", "enable=(::spots_on=1), minValue=(-100.0), maxValue=(100.0)"),
    BM_FLOAT("v_tiling", 1.0f, -1, "Spots v tiling", "enable=(::spots_on=1)"),
    BM_BOOL("v_tiling_on", 0, -1, "Turn on v tiling", "enable=(::spots_on=1)"),
    BM_FLOAT("spots_oradius", 0.5f, -1, "Fading outer radius", "startRollout=(), displayName=(Outer Radius), enable=(::spots_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("spots_iradius", 0.4f, -1, "Fading inner radius", "displayName=(Inner Radius), enable=(::spots_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("spots_exp", 1.0f, -1, "Fading softness", "displayName=(Softness), enable=(::spots_on=1), minValue=(0.0), maxValue=(20.0)"),
    BM_BOOL("grad_vert_on", 0, -1, "Turn on vertical gradient", "startRollout=(Gradients), displayName=(V Vignette On)"),
    BM_BOOL("grad_vert_flip", 0, -1, "Flip vertical gradient", "displayName=(V Vignette Flip), enable=(::grad_vert_on=1)"),
    BM_LIST("grad_vert_pos", 12, -1, "Vertical gradient positions", nullptr),
    BM_TEX_ND("grad_vert_col", 0, "Vertical gradient colors", nullptr),
    BM_PLUGIN("grad_vert", 2015032301ull, -1, "The V Vignette gradient.", "displayName=(V Vignette Gradient), enable=(::grad_vert_on=1)"),
    BM_BOOL("grad_horiz_on", 0, -1, "Turn on horizontal gradient", "startRollout=(), displayName=(U Vignette On)"),
    BM_BOOL("grad_horiz_flip", 0, -1, "Flip horizontal gradient", "displayName=(U Vignette Flip), enable=(::grad_horiz_on=1)"),
    BM_LIST("grad_horiz_pos", 12, -1, "Horizontal gradient positions", nullptr),
    BM_TEX_ND("grad_horiz_col", 0, "Horizontal gradient colors", nullptr),
    BM_PLUGIN("grad_horiz", 2015032301ull, -1, "The U Vignette gradient.", "displayName=(U Vignette Gradient), enable=(::grad_horiz_on=1)"),
    BM_BOOL("grad_rad_on", 0, -1, "Turn on radial gradient", "startRollout=(), displayName=(Radial Vignette On)"),
    BM_BOOL("grad_rad_flip", 0, -1, "Flip radial gradient", "displayName=(Radial Vignette Flip), enable=(::grad_rad_on=1)"),
    BM_LIST("grad_rad_pos", 12, -1, "Radial gradient positions", nullptr),
    BM_TEX_ND("grad_rad_col", 0, "Radial gradient colors", nullptr),
    BM_PLUGIN("grad_rad", 2015032301ull, -1, "The Radial Vignette gradient.", "displayName=(Radial Vignette Gradient), enable=(::grad_rad_on=1)"),
    BM_BOOL("frame_on", 0, -1, "Turn on frame", "startRollout=(), displayName=(Frame Vignette On)"),
    BM_BOOL("frame_flip", 0, -1, "Flip frame", "displayName=(Frame Vignette Flip), enable=(::frame_on=1)"),
    BM_LIST("frame_pos", 12, -1, "Frame positions", nullptr),
    BM_TEX_ND("frame_col", 0, "Frame colors", nullptr),
    BM_PLUGIN("grad_frame", 2015032301ull, -1, "The Frame Vignette gradient.", "displayName=(Frame Vignette Gradient), enable=(::frame_on=1)"),
    BM_BOOL("frame_tint_on", 0, -1, "Turn on frame tint", "displayName=(Frame Tint On), enable=(::frame_on=1)"),
    BM_COLOR("frame_tint", 1.0f, 1.0f, 1.0f, -1, "Frame tint color", "displayName=(Frame Tint On), enable=(::frame_on=1, ::frame_tint_on=1)"),
    BM_FLOAT("frame_tint_strength", 0.5f, -1, "Frame tint strength", "displayName=(Frame Tint Strength), enable=(::frame_on=1, ::frame_tint_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("noise_amount", 0.0f, -1, "Frame noise amount", "startRollout=(), displayName=(Frame Noise Amount), enable=(::frame_on=1), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("noise_size", 1.0f, -1, "Frame noise size", "displayName=(Frame Noise Size), enable=(::frame_on=1), minValue=(0.0001)"),
    BM_FLOAT("noise_phase", 0.0f, -1, "Frame noise phase", "displayName=(Frame Noise Phase), enable=(::frame_on=1), minValue=(-1000.0), maxValue=(1000.0)"),
    BM_BOOL("noise_fractal", 0, -1, "Turn on frame fractal noise", "displayName=(Fractal Noise), enable=(::frame_on=1)"),
    BM_INT("noise_levels", 3, -1, "Frame noise levels", "displayName=(Fractal Levels), enable=(::frame_on=1, ::noise_fractal=1), minValue=(1), maxValue=(10)"),
};

// TexLayeredNuke
const Record kTexLayeredNukeParams[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_PLUGIN("textures", IID_COLOR_TEXTURE, 0, nullptr, "gpuSupport=(full)"),
    BM_PLUGIN("masks", IID_COLOR_TEXTURE, 0, nullptr, "gpuSupport=(full)"),
    BM_INT("blend_modes", 1, 0, "0:atop, 1:average, 2:color-burn, 3:color-dodge, 4:conjoint-over, 5:copy, 6:difference, 7:disjoint-over, 8:divide, 9:exclusion, 10:from, 11:geometric, 12:hard-light, 13:hypot, 14:in, 15:mask, 16:matte, 17:max, 18:min, 19:minus, 20:multiply, 21:out, 22:over, 23:overlay, 24:plus, 25:screen, 26:soft-light, 27:stencil, 28:under, 29:xor", "enum=(0:atop; 1:average; 2:color-burn; 3:color-dodge; 4:conjoint-over; 5:copy; 6:difference; 7:disjoint-over; 8:divide; 9:exclusion; 10:from; 11:geometric; 12:hard-light; 13:hypot; 14:in; 15:mask; 16:matte; 17:max; 18:min; 19:minus; 20:multiply; 21:out; 22:over; 23:overlay; 24:plus; 25:screen; 26:soft-light; 27:stencil; 28:under; 29:xor), gpuSupport=(partial)"),
    BM_FLOAT("opacities", 1.0f, 0, "The opacity of each texture", "gpuSupport=(full)"),
};

// TexNoiseOrtell
const Record kTexNoiseOrtellParams[] = {
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, nullptr, nullptr),
    BM_FLOAT("persistence", 1.0f, -1, "amplitude(i+1) = amplitude(i) / persistence", nullptr),
    BM_FLOAT("amplitude_ratio", 1.0f, -1, "amplitude(i+1) = amplitude(i) * amplitude_ratio", nullptr),
    BM_FLOAT("frequency_ratio", 2.0f, -1, "frequency(i+1) = frequency(i) * frequency_ratio", nullptr),
    BM_FLOAT("frequency1", 1.0f, -1, "The starting frequency (just like size)", nullptr),
    BM_FLOAT("amplitude1", 1.0f, -1, "The starting amplitude", nullptr),
    BM_INT("octaves", 3, -1, nullptr, nullptr),
    BM_INT("noiseType", 0, -1, "0: just noise(), 1: Perlin noise, 2: inflected Perlin noise, 3: marble (with Perlin)", nullptr),
    BM_FLOAT("size", 1.0f, -1, "scale", nullptr),
    BM_INT("inflection", 0, -1, "1: inflected, 0: not inflected", nullptr),
    BM_FLOAT("mix_ratio", 0.5f, -1, "0: color1 only, 1: color2 only, 0.5(def.): 50%-50%", nullptr),
    BM_FLOAT("bias", 0.0f, -1, "similiar to contrast", nullptr),
    BM_COLOR("color1", 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_COLOR("color2", 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX_ND("color1_tex", -1, nullptr, nullptr),
    BM_TEX_ND("color2_tex", -1, nullptr, nullptr),
    BM_FLOAT("color1_tex_mult", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("color2_tex_mult", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("use_3d_mapping", 1, -1, nullptr, nullptr),
};

// TexModoUVResetAndFalloff
const Record kTexModoUVResetAndFalloffParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "This must be the same uvw generator used by 'texture'.", nullptr),
    BM_BOOL("reset_u", 0, -1, nullptr, nullptr),
    BM_BOOL("reset_v", 0, -1, nullptr, nullptr),
};

// UVWGenModo
const Record kUVWGenModoParams[] = {
    BM_STRING("uv_set_name", "", -1, "The name of the uv channel that should be used. The special values *empty string* and '(none)' will use the first available uv channel when rendering in RT GPU. In this case, the value of uv_set_index is ignored.", "gpuSupport=(none)"),
    BM_INT("uv_set_index", 0, -1, "Used only as a fallback when UV maps identified with a string are not supported by a sub-system ( for example Tindra GPU, or texture baking ). Deprecated.", "gpuSupport=(partial)"),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "Optional UVWGen from which the initial uvw coordinates will be taken, instead of using 'uv_set_name'.", "gpuSupport=(none)"),
    BM_BOOL("uvwgen_has_local_tm", 1, -1, "When set to false uvwgen->getLocalUVWTransform must not be used, instead uvwgen->getUVW must be used.", "gpuSupport=(none)"),
    BM_INT("tile_mode_u", 1, -1, "Horizontal tiling mode.", "enum=(0:Reset;1:Repeat;2:Mirror;3:Edge), gpuSupport=(partial)"),
    BM_INT("tile_mode_v", 1, -1, "Vertical tiling mode.", "enum=(0:Reset;1:Repeat;2:Mirror;3:Edge), gpuSupport=(partial)"),
    BM_FLOAT("repeat_u", 1.0f, -1, "How many times to repeat the UV space horizontally.", "gpuSupport=(full)"),
    BM_FLOAT("repeat_v", 1.0f, -1, "How many times to repeat the UV space vertically.", "gpuSupport=(full)"),
    BM_FLOAT("rotation", 0.0f, -1, "Rotation of the UV space in radians.", "gpuSupport=(full)"),
    BM_TEX_ND("texture_offset_tex", -1, "The color value of this texture is added to the generated UVW coordinates.", "gpuSupport=(none)"),
    BM_TEXF_ND("texture_offset_random", -1, "Similar to texture_offset_tex, but used for implementing random texture offsets from MODO. The value of this scalar texture is used as an offset for the U coordinate, the V offset is derived from it by a random number generator.", "gpuSupport=(none)"),
    BM_FLOAT("texture_offset_amplitude", 1.0f, -1, "Multiplier for the values in the 'texture_offset' texture.", "gpuSupport=(none)"),
    BM_MATRIX("uv_matrix", BM_IDENTITY_M, -1, "These are the m00...m22 channels from MODO. The matrix is in row-major order.", "gpuSupport=(full)"),
    BM_BOOL("cylindrical_base_uvwgen", 0, -1, "The cylindrical projection applies the repeat_u/repeat_v options a little differently.", "gpuSupport=(full)"),
    BM_BOOL("legacy_uv_rotation", 0, -1, "Changes the pivot used to apply the repeat_u/repeat_v and uv_matrix transformations. Only used when uvwgen is NULL  i.e. the UV coordinates come from an UV map and not from a projection.", "gpuSupport=(full)"),
    BM_INT("gpu_override", 0, -1, "When enabled uv_set_name, uv_set_index and uvwgen are ignored.", "enum=(0:None;1:SolidObject;2:SolidWorld), gpuSupport=(full)"),
    BM_TRANSFORM("gpu_override_transform", 0, BM_IDENTITY_T, -1, "Additional transformation used only when gpu_override is not 0.", "gpuSupport=(full)"),
};

// TexModoLowHigh
const Record kTexModoLowHighParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The texture to be remapped. The texture's alpha is unaffected by the remapping.", nullptr),
    BM_FLOAT("low", 0.0f, -1, "The new value for texture samples equal to 0.", nullptr),
    BM_FLOAT("high", 1.0f, -1, "The new value for texture samples equal to 1.", nullptr),
    BM_FLOAT("brightness", 1.0f, -1, "A simple brightness adjustment.", nullptr),
    BM_FLOAT("contrast", 1.0f, -1, "A simple contrast adjustment.", nullptr),
    BM_BOOL("clamp", 0, -1, "True to clamp the result.", nullptr),
};

// TexModoSwizzle
const Record kTexModoSwizzleParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The texture to be swizzled.", nullptr),
    BM_INT("mode", 0, -1, "The swizzling mode. 0 - (RRR1), 1 - (GGG1), 2 - (BBB1), 3 - (AAA1)", "displayName=(Swizzling mode), enum=(0:Red;1:Green;2:Blue;3:Alpha)"),
};

// TexModoRayType
const Record kTexModoRayTypeParams[] = {
    BM_OUT_TEXF("cameraRay", nullptr, nullptr),
    BM_OUT_TEXF("shadowRay", nullptr, nullptr),
    BM_OUT_TEXF("reflectRay", nullptr, nullptr),
    BM_OUT_TEXF("refractRay", nullptr, nullptr),
    BM_OUT_TEXF("indirectRay", nullptr, nullptr),
    BM_OUT_TEXF("causticRay", nullptr, nullptr),
    BM_OUT_TEXF("bounceCount", nullptr, nullptr),
};

// TexModoChanModLogic
const Record kTexModoChanModLogicParams[] = {
    BM_INT("op", 0, -1, nullptr, "enum=(0:Equal;1:Not equal;2:Greater than;3:Less than;4:Greater than or equal;5:Less than or equal;6:And;7:Or)"),
    BM_INT("option_true", 0, -1, "Determines what value to return when the result of the operation is 'true'", "enum=(0:input1;1:intpu2;2:value_true)"),
    BM_INT("option_false", 0, -1, "Determines what value to return when the result of the operation is 'false'", "enum=(0:input1;1:intpu2;2:value_false)"),
    BM_TEXF("input1", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("input2", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("value_true", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("value_false", 0.0f, -1, nullptr, nullptr),
    BM_OUT_TEXF("result", "The result of the logical operation as a float, either 0.0 or 1.0", nullptr),
};

// TexModoChanModColorCorrect
const Record kTexModoChanModColorCorrectParams[] = {
    BM_TEX("input_color", 0.5f, 0.5f, 0.5f, 1.0f, -1, "The input color", nullptr),
    BM_BOOL("invert", 0, -1, nullptr, nullptr),
    BM_TEXF("hue", 0.0f, -1, "The hue adjustment. This is in degrees.", "minValue=(-180.0f), maxValue=(180.0f)"),
    BM_TEXF("saturation", 0.0f, -1, "The saturation adjustment.", "minValue=(-1.0f), maxValue=(1.0f)"),
    BM_TEXF("value", 0.0f, -1, "The value adjustment.", "minValue=(-1.0f), maxValue=(1.0f)"),
    BM_TEX("color_balance", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The color balance adjustment.", nullptr),
    BM_PLUGIN("curve", 2014102302ull, -1, "The curve adjustment - must support the EXT_REMAP_FLOAT_TO_FLOAT interface.", nullptr),
};

// TexModoOpacityToTindraWeight
const Record kTexModoOpacityToTindraWeightParams[] = {
    BM_FLOAT("opacity", 1.0f, -1, nullptr, nullptr),
    BM_TEXF_ND("layer_mask", -1, nullptr, nullptr),
};

// TexModoProcessFloat
const Record kTexModoProcessFloatParams[] = {
    BM_TEXF("base_texture", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("bias", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("gain", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("val", 0.0f, -1, nullptr, nullptr),
};

// TexModoProcess
const Record kTexModoProcessParams[] = {
    BM_TEX("base_texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("bias", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("gain", 0.5f, -1, nullptr, nullptr),
    BM_FLOAT("hue", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("hueShift", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("sat", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("val", 0.0f, -1, nullptr, nullptr),
};

// TexModoExtractAlpha
const Record kTexModoExtractAlphaParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexModoExtractColor
const Record kTexModoExtractColorParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexModoStencil
const Record kTexModoStencilParams[] = {
    BM_TEXF("base_tex", 1.0f, -1, "The base texture.", nullptr),
    BM_TEXF("stencil_tex", 1.0f, -1, "The stencil texture. Where stencil_tex is < 0.5 the result color is taken from base_tex, where stencil_tex is >= 0.5 the result is taken from stenciled_value.", nullptr),
    BM_FLOAT("stenciled_value", 0.0f, -1, "The result where stencil_tex is >= 0.5 .", nullptr),
};

// TexModoBlendLayersScalar
const Record kTexModoBlendLayersScalarParams[] = {
    BM_FLOAT("opacity", 1.0f, -1, "The opacity for the foreground layer.", nullptr),
    BM_TEXF("mask", 1.0f, -1, "Opacity mask for the foreground layer. This is multiplied by the opacity parameter but can be a texture.", nullptr),
    BM_INT("blend_mode", 0, -1, "0:Normal, 1:Average, 2:Add, 3:Subtract, 4:Darken, 5:Multiply, 6:Color burn, 7:Linear burn, 8:Lighten, 9:Screen, 10:Color Dodge, 11:Linear Dodge, 12:Spotlite, 13:Spotlite blend, 14:Overlay, 15:Softlight, 16:Hardlight, 17:Pinlight, 18:Hardmix, 19:Difference, 20:Exclusion, 21:Hue, 22:Saturation, 23:Color, 24:Value", "enum=(0:Normal; 1:Average; 2:Add; 3:Subtract; 4:Darken; 5:Multiply; 6:Color burn; 7:Linear burn; 8:Lighten; 9:Screen; 10:Color Dodge; 11:Linear Dodge; 12:Spotlite; 13:Spotlite blend; 14:Overlay; 15:Softlight; 16:Hardlight; 17:Pinlight; 18:Hardmix; 19:Difference; 20:Exclusion; 21:Hue; 22:Saturation; 23:Color; 24:Value)"),
    BM_TEXF("background", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("foreground", 0.0f, -1, nullptr, nullptr),
    BM_TEX("foreground_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "If this parameter is not NULL it will be used instead of the 'foreground' parameter.The luminance of the returned color will be used, together with the alpha as a mask.", nullptr),
};

// TexModoBlendLayersColor
const Record kTexModoBlendLayersColorParams[] = {
    BM_FLOAT("opacity", 1.0f, -1, "The opacity for the foreground layer.", nullptr),
    BM_TEXF("mask", 1.0f, -1, "Opacity mask for the foreground layer. This is multiplied by the opacity parameter but can be a texture.", nullptr),
    BM_INT("blend_mode", 0, -1, "0:Normal, 1:Average, 2:Add, 3:Subtract, 4:Darken, 5:Multiply, 6:Color burn, 7:Linear burn, 8:Lighten, 9:Screen, 10:Color Dodge, 11:Linear Dodge, 12:Spotlite, 13:Spotlite blend, 14:Overlay, 15:Softlight, 16:Hardlight, 17:Pinlight, 18:Hardmix, 19:Difference, 20:Exclusion, 21:Hue, 22:Saturation, 23:Color, 24:Value", "enum=(0:Normal; 1:Average; 2:Add; 3:Subtract; 4:Darken; 5:Multiply; 6:Color burn; 7:Linear burn; 8:Lighten; 9:Screen; 10:Color Dodge; 11:Linear Dodge; 12:Spotlite; 13:Spotlite blend; 14:Overlay; 15:Softlight; 16:Hardlight; 17:Pinlight; 18:Hardmix; 19:Difference; 20:Exclusion; 21:Hue; 22:Saturation; 23:Color; 24:Value)"),
    BM_TEX("background", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("foreground", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexModoFresnelSchlick
const Record kTexModoFresnelSchlickParams[] = {
    BM_TEXF("reflectivity_at_normal", 1.0f, -1, "Amount of reflection when the viewing and normal vectors are the same.", "enable=(::use_ior=0)"),
    BM_TEXF("fresnel_power", 1.0f, -1, "How much the Schlick fresnel approximation affects the result. At 0.0, reflectivity_at_normal will be returned for all viewing directions.", nullptr),
    BM_BOOL("use_ior", 0, -1, "If true, the ior paameter will be used to determine the reflectivity when the viewing and normal vectors are the same. In this case the reflectivity_at_normal parameter is ignored.", nullptr),
    BM_FLOAT("ior", 1.0f, -1, "Used to compute the reflectivity when use_ior is enabled.", "enable=(::use_ior=1)"),
};

// TexModoInvertFloat
const Record kTexModoInvertFloatParams[] = {
    BM_TEXF("texture", 0.0f, -1, "The texture to be inverted.", nullptr),
    BM_BOOL("invert", 0, -1, "Parameter that enables the inverting to be animated.", nullptr),
};

// TexModoInvert
const Record kTexModoInvertParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The texture to be inverted.", nullptr),
    BM_BOOL("invert", 0, -1, "Parameter that enables the inverting to be animated.", nullptr),
};

// TexModoInvertChannels
const Record kTexModoInvertChannelsParams[] = {
    BM_TEX("texture", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_BOOL("invert_red", 0, -1, nullptr, nullptr),
    BM_BOOL("invert_green", 0, -1, nullptr, nullptr),
    BM_BOOL("invert_blue", 0, -1, nullptr, nullptr),
};

// TexModoSampler
const Record kTexModoSamplerParams[] = {
    BM_TRANSFORM("locatorTransform", 1, BM_IDENTITY_T, -1, "Locator transformation.", "gpuSupport=(full)"),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, nullptr, "gpuSupport=(full)"),
    BM_OUT_TEXF("cameraDistance", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("distance", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("objDistance", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("screenR", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("screenX", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("screenY", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("textureU", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("textureV", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("distanceX", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("objDistanceX", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("distanceY", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("objDistanceY", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("distanceZ", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("objDistanceZ", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("backFacing", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("incidenceNobump", nullptr, "gpuSupport=(full)"),
    BM_OUT_TEXF("incidenceAngle", nullptr, "gpuSupport=(full)"),
    BM_OUT_TEXF("locatorIncAngle", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("slope", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("slopeUndisplaced", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("surfaceID", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("thickness", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("envAltitude", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("particle", nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("meshPart", nullptr, "gpuSupport=(none)"),
};

// TexModoEnvironmentColor
const Record kTexModoEnvironmentColorParams[] = {
    BM_INT("type", 2, -1, "0 : Constant, 1 : 2 Color Gradient, 2 : 4 Color Gradient, 3 : CIE Overcast Sky, 4 : Physically-based Daylight", "enum=(0:Constant; 1:2 Color Gradient; 2:4 Color Gradient; 3:CIE Overcast Sky; 4:Physically-based Daylight;)"),
    BM_COLOR("zenith_color", 0.9f, 0.9f, 0.9f, -1, nullptr, nullptr),
    BM_COLOR("sky_color", 0.34f, 0.34f, 0.34f, -1, nullptr, nullptr),
    BM_COLOR("ground_color", 0.34f, 0.34f, 0.34f, -1, nullptr, nullptr),
    BM_COLOR("nadir_color", 0.03f, 0.03f, 0.03f, -1, nullptr, nullptr),
    BM_FLOAT("sky_exponent", 4.0f, -1, nullptr, nullptr),
    BM_FLOAT("ground_exponent", 4.0f, -1, nullptr, nullptr),
    BM_TEX_ND("sky_tex", -1, "Used when type is 4 (physically-based daylight). Should point to a texture plug-in of type TexSky.", nullptr),
    BM_BOOL("sky_clamp_brightness", 0, -1, "True to clamp the physical sky brightness.", nullptr),
};

// TexModoRefractionRoughness
const Record kTexModoRefractionRoughnessParams[] = {
    BM_TEXF("modo_refraction_roughness", 1.0f, -1, nullptr, nullptr),
};

// TexModoReflectionRoughness
const Record kTexModoReflectionRoughnessParams[] = {
    BM_BOOL("blurry_reflections", 0, -1, nullptr, nullptr),
    BM_TEXF("modo_reflection_roughness", 1.0f, -1, nullptr, nullptr),
};

// TexModoSpecularRoughness
const Record kTexModoSpecularRoughnessParams[] = {
    BM_TEXF("modo_specular_roughness", 1.0f, -1, nullptr, nullptr),
};

// TexModoDiffuseRoughness
const Record kTexModoDiffuseRoughnessParams[] = {
    BM_TEXF("modo_diffuse_roughness", 0.0f, -1, nullptr, nullptr),
};

// TexModoMaxColorComponent
const Record kTexModoMaxColorComponentParams[] = {
    BM_TEX("color1", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// MtlSelectRE
const Record kMtlSelectREParams[] = {
    BM_PLUGIN("base_mtl", IID_MATERIAL, -1, "The base material. The alpha result of this material will be written to all alpha channels specified in the 'alpha_elements' parameter.", nullptr),
    BM_PLUGIN("alpha_elements", IID_RENDER_CHANNEL, 0, "A list of alpha render elements.", nullptr),
};

// BRDFModoUnity
const Record kBRDFModoUnityParams[] = {
    BM_COLOR("albedo_mult", 1.0f, 1.0f, 1.0f, -1, "Multiplier for the 'albedo' texture.", nullptr),
    BM_TEX("albedo", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The base color is used as the main reflection color for both the dielectric and metallic sub-materials.", "displayName=(Base Albedo), attributes=(textureSlot)"),
    BM_TEXF("metallic", 0.0f, -1, "The metallic amount defines the mix between the dielectric and metallic sub-materials. 0.0 - only dieletric (diffuse + white specular with fresnel).1.0 - only metallic (tinted specular with NO fresnel).", "minValue=(0.0), maxValue=(1.0)"),
    BM_TEXF("smoothness", 0.5f, -1, "Smoothness for both the dielectric and metallic sub-materials. Same as Tindra glossiness.", "minValue=(0.0), maxValue=(1.0)"),
    BM_COLOR("emissive_mult", 1.0f, 1.0f, 1.0f, -1, "Multiplier for the 'emissive' texture.", nullptr),
    BM_TEX("emissive", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Emission color.", "displayName=(Emissive Color), attributes=(textureSlot)"),
    BM_FLOAT("emissivelevel", 1.0f, -1, "Multiplier for the emissive color.", "displayName=(Emissive Level), minValue=(0.0)"),
    BM_FLOAT("fresrel0", 0.04f, -1, "Incident fresnel reflection amount for the dielectric sub-material.", "displayName=(Fresnel Reflectance 0), minValue=(0.0), maxValue=(1.0)"),
    BM_INT("reflRays", 64, -1, "Number of reflection rays. This is the square of the Tindra subdivs parameter.", "displayName=(Reflection rays), minValue=(1)"),
    BM_TEX_ND("ambient_occlusion_map", -1, "This map is NOT used when rendering with Tindra. The purpose of this parameter is to facilitate export/import to/from a .tdscene of the ambient occlusion map.", "attributes=(textureSlot)"),
};

// BRDFModoUnreal
const Record kBRDFModoUnrealParams[] = {
    BM_TEX("base", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The base color is used as the main reflection color for both the dielectric and metallic sub-materials.", "displayName=(Base Color)"),
    BM_TEXF("metallic", 0.0f, -1, "The metallic amount defines the mix between the dielectric and metallic sub-materials. 0.0 - only dieletric (diffuse + white specular with fresnel).1.0 - only metallic (tinted specular with NO fresnel).", "minValue=(0.0), maxValue=(1.0)"),
    BM_TEXF("specular", 1.0f, -1, "Incident specular amount for the dielectric sub-material.", "minValue=(0.0), maxValue=(12.5)"),
    BM_TEXF("roughness", 0.5f, -1, "Roughness for both the dielectric and metallic sub-materials.", "minValue=(0.0), maxValue=(1.0)"),
    BM_TEX("emissive", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Emission color.", "displayName=(Emissive Color)"),
    BM_TEXF("opacityUE", 1.0f, -1, "Opacity of the whole material.", "displayName=(Opacity), minValue=(0.0), maxValue=(1.0)"),
    BM_INT("reflRays", 64, -1, "Number of reflection rays. This is the square of the Tindra subdivs parameter.", "displayName=(Reflection rays), minValue=(1)"),
    BM_TEX_ND("ambient_occlusion_map", -1, "This map is NOT used when rendering with Tindra. The purpose of this parameter is to facilitate export/import to/from a .tdscene of the ambient occlusion map.", "attributes=(textureSlot)"),
};

// TexDistanceToObject
const Record kTexDistanceToObjectParams[] = {
    BM_PLUGIN("object", 2015122220ull, -1, "This parameter references an object that implements the EXT_WORLD_MATRIX interface.  Given such an object, the texture result is the distance between that object and the point currently being sampled.  Distance is measured in world units.  In case of error, texture yields zero.", nullptr),
};

// One row per type: registration position, type name, numeric id, interface set, pointer to the
// parameter records above, and the number of those records. The count is written by hand because
// the pointer carries no length, so adding or removing a record means changing it here too; too
// large a number would describe memory past the array. Each BM_ line counts as one, including a
// shared BM_BLOCK: TexXSIFlagstone has two blocks plus color2, color1, mortar_width and scale,
// giving 6. Types without records, such as TexParticleId, pair nullptr with 0. Positions rise by
// one from row to row without gaps.
const TypeEntry kTypes[] = {
    {54, "TexRgbaCombine", 2012120607ull, InterfaceSet::ColorTexture, kTexRgbaCombineParams, 4},
    {55, "TexRgbaSplit", 2012120657ull, InterfaceSet::Generic, kTexRgbaSplitParams, 4},
    {56, "TexFloatPerVertexHairSampler", 2012010508ull, InterfaceSet::FloatTexture, kTexFloatPerVertexHairSamplerParams, 1},
    {57, "TexPerVertexHairSampler", 2012010516ull, InterfaceSet::ColorTexture, kTexPerVertexHairSamplerParams, 1},
    {58, "TexScalarHairRootSampler", 2011241156ull, InterfaceSet::FloatTexture, kTexScalarHairRootSamplerParams, 1},
    {59, "TexHairRootSampler", 2011161101ull, InterfaceSet::ColorTexture, kTexHairRootSamplerParams, 1},
    {60, "TexXSIFlagstone", 2008053001ull, InterfaceSet::ColorTexture, kTexXSIFlagstoneParams, 6},
    {61, "TexColorCurve", 2011121657ull, InterfaceSet::ColorTexture, kTexColorCurveParams, 7},
    {62, "TexScalarCurve", 2011121439ull, InterfaceSet::FloatTexture, kTexScalarCurveParams, 2},
    {63, "TexXSIFalloff", 2008041801ull, InterfaceSet::ColorTexture, kTexXSIFalloffParams, 5},
    {64, "TexXSIFabric", 2008061601ull, InterfaceSet::ColorTexture, kTexXSIFabricParams, 13},
    {65, "TexColorExponential", 2012010342ull, InterfaceSet::ColorTexture, kTexColorExponentialParams, 4},
    {66, "TexScalarExponential", 2011122321ull, InterfaceSet::FloatTexture, kTexScalarExponentialParams, 3},
    {67, "TexDisplacacementRestrict", 2008052854ull, InterfaceSet::FloatTexture, kTexDisplacacementRestrictParams, 2},
    {68, "TexColorSwitch", 2010120758ull, InterfaceSet::ColorTexture, kTexColorSwitchParams, 19},
    {69, "TexColorMathBasic", 2011100850ull, InterfaceSet::ColorTexture, kTexColorMathBasicParams, 4},
    {70, "TexColorAverage", 2011121449ull, InterfaceSet::ColorTexture, kTexColorAverageParams, 2},
    {71, "TexColor8Mix", 2007112600ull, InterfaceSet::ColorTexture, kTexColor8MixParams, 37},
    {72, "TexInterpLinear", 2008033150ull, InterfaceSet::FloatTexture, kTexInterpLinearParams, 5},
    {73, "TexXSICell", 2008010300ull, InterfaceSet::ColorTexture, kTexXSICellParams, 5},
    {74, "TexBillboardParticle", 2008111056ull, InterfaceSet::ColorTexture, kTexBillboardParticleParams, 25},
    {75, "TexWater", 2007010701ull, InterfaceSet::ColorTexture, kTexWaterParams, 10},
    {76, "TexExtMaterialID", 201707100ull, InterfaceSet::IntTexture, kTexExtMaterialIDParams, 1},
    {77, "ExtMapChannels", 2017140716ull, InterfaceSet::MapChannels, kExtMapChannelsParams, 1},
    {78, "TexBezierCurveColor", 2016090120ull, InterfaceSet::ColorTexture, kTexBezierCurveColorParams, 16},
    {79, "TexBezierCurve", 2008040290ull, InterfaceSet::FloatTexture, kTexBezierCurveParams, 6},
    {80, "TexPtex", 20100607000ull, InterfaceSet::ColorTexture, kTexPtexParams, 31},
    {81, "TexOCIO", 20130827000ull, InterfaceSet::ColorTexture, kTexOCIOParams, 31},
    {82, "TexVoxelData", 538051842ull, InterfaceSet::FloatTexture, kTexVoxelDataParams, 9},
    {83, "TexThickness", 2013110201ull, InterfaceSet::ColorTexture, kTexThicknessParams, 1},
    {84, "TexDirt", 200602170ull, InterfaceSet::ColorTexture, kTexDirtParams, 27},
    {85, "TexForestColor", 2016081200ull, InterfaceSet::ColorTexture, kTexForestColorParams, 15},
    {86, "TexTriPlanar", 2015181111ull, InterfaceSet::ColorTexture, kTexTriPlanarParams, 17},
    {87, "TexWood", 200711300ull, InterfaceSet::ColorTexture, kTexWoodParams, 21},
    {88, "TexUVW", 2004121401ull, InterfaceSet::ColorTexture, kTexUVWParams, 2},
    {89, "TexTemperature", 201308130ull, InterfaceSet::ColorTexture, kTexTemperatureParams, 6},
    {90, "UVWGenSwitch", 2011120246ull, InterfaceSet::UvwGenerator, kUVWGenSwitchParams, 3},
    {91, "TexSwitchInt", 2009100803ull, InterfaceSet::IntTexture, kTexSwitchIntParams, 3},
    {92, "TexSwitchTransform", 2010100106ull, InterfaceSet::TransformTexture, kTexSwitchTransformParams, 3},
    {93, "TexSwitchMatrix", 2010100105ull, InterfaceSet::MatrixTexture, kTexSwitchMatrixParams, 3},
    {94, "TexSwitchFloat", 2009100802ull, InterfaceSet::FloatTexture, kTexSwitchFloatParams, 3},
    {95, "TexSwitch", 2009100801ull, InterfaceSet::ColorTexture, kTexSwitchParams, 3},
    {96, "TexSnow", 200801120ull, InterfaceSet::ColorTexture, kTexSnowParams, 7},
    {97, "TexMotionOcclusion", 2014010656ull, InterfaceSet::ColorTexture, kTexMotionOcclusionParams, 5},
    {98, "TexIntToFloat", 2013122156ull, InterfaceSet::FloatTexture, kTexIntToFloatParams, 1},
    {99, "TexAColorChannel", 2013091215ull, InterfaceSet::FloatTexture, kTexAColorChannelParams, 3},
    {100, "Float3ToAColor", 2005081818ull, InterfaceSet::ColorTexture, kFloat3ToAColorParams, 6},
    {101, "TexAColorOp", 2005072206ull, InterfaceSet::ColorTexture, kTexAColorOpParams, 20},
    {102, "TexFloatOp", 2005072205ull, InterfaceSet::FloatTexture, kTexFloatOpParams, 26},
    {103, "TexVectorOp", 2005072202ull, InterfaceSet::VectorTexture, kTexVectorOpParams, 13},
    {104, "TexSampler", 2005072201ull, InterfaceSet::FloatTexture, kTexSamplerParams, 57},
    {105, "TexRock", 200712200ull, InterfaceSet::ColorTexture, kTexRockParams, 7},
    {106, "TexRemapFloat", 538121488ull, InterfaceSet::FloatTexture, kTexRemapFloatParams, 3},
    {107, "TexRemap", 200704170ull, InterfaceSet::ColorFloatTexture, kTexRemapParams, 38},
    {108, "TexRaySwitch", 201309090ull, InterfaceSet::ColorTexture, kTexRaySwitchParams, 5},
    {109, "TexRamp", 200512270ull, InterfaceSet::ColorTexture, kTexRampParams, 16},
    {110, "TexParticleId", 2012071249ull, InterfaceSet::IntTexture, nullptr, 0},
    {111, "TexParticleSampler", 2010051401ull, InterfaceSet::Generic, kTexParticleSamplerParams, 18},
    {112, "TexParticleDiffuse", 2008062501ull, InterfaceSet::ColorTexture, nullptr, 0},
    {113, "TexIDIntegerMap", 2012260741ull, InterfaceSet::IntTexture, kTexIDIntegerMapParams, 5},
    {114, "TexNoise", 200501110ull, InterfaceSet::ColorTexture, kTexNoiseParams, 26},
    {115, "TexInt", 2012071250ull, InterfaceSet::IntTexture, kTexIntParams, 1},
    {116, "TexFloat", 2011010601ull, InterfaceSet::FloatTexture, kTexFloatParams, 1},
    {117, "TexMultiFloat", 2011010501ull, InterfaceSet::FloatTexture, kTexMultiFloatParams, 9},
    {118, "TexMulti", 2010110201ull, InterfaceSet::ColorTexture, kTexMultiParams, 9},
    {119, "TexMultiX", 2015230811ull, InterfaceSet::ColorTexture, kTexMultiXParams, 15},
    {120, "TexMarble", 200712100ull, InterfaceSet::ColorTexture, kTexMarbleParams, 12},
    {121, "TexLut", 20110322000ull, InterfaceSet::ColorTexture, kTexLutParams, 3},
    {122, "TexLeather", 2006072901ull, InterfaceSet::ColorTexture, kTexLeatherParams, 14},
    {123, "TexLayered", 2006080801ull, InterfaceSet::ColorTexture, kTexLayeredParams, 4},
    {124, "TexInvertFloat", 2014022401ull, InterfaceSet::FloatTexture, kTexInvertFloatParams, 1},
    {125, "TexInvert", 20050418401ull, InterfaceSet::ColorTexture, kTexInvertParams, 3},
    {126, "TexICC", 20110330000ull, InterfaceSet::ColorTexture, kTexICCParams, 4},
    {127, "TexGrid", 2005051303ull, InterfaceSet::ColorTexture, kTexGridParams, 6},
    {128, "TexGranite", 200712140ull, InterfaceSet::ColorTexture, kTexGraniteParams, 13},
    {129, "TexFresnel", 2004110801ull, InterfaceSet::ColorTexture, kTexFresnelParams, 7},
    {130, "TexEdges", 2009012101ull, InterfaceSet::ColorTexture, kTexEdgesParams, 10},
    {131, "TexCustomBitmap", 2010091501ull, InterfaceSet::ColorTexture, kTexCustomBitmapParams, 2},
    {132, "TexCloth", 200505130ull, InterfaceSet::ColorTexture, kTexClothParams, 12},
    {133, "TexCondition", 2007083100ull, InterfaceSet::ColorTexture, kTexConditionParams, 6},
    {134, "TexClamp", 20060727000ull, InterfaceSet::ColorTexture, kTexClampParams, 3},
    {135, "TexChecker", 2004110502ull, InterfaceSet::ColorTexture, kTexCheckerParams, 5},
    {136, "TexBulge", 200505137ull, InterfaceSet::ColorTexture, kTexBulgeParams, 4},
    {137, "TexBlendBumpNormal", 2010022401ull, InterfaceSet::ColorTexture, kTexBlendBumpNormalParams, 9},
    {138, "TexBlend", 2004120201ull, InterfaceSet::ColorTexture, kTexBlendParams, 4},
    {139, "TexBitmap", 2004120521ull, InterfaceSet::ColorTexture, kTexBitmapParams, 3},
    {140, "TexAColor", 20051228000ull, InterfaceSet::ColorTexture, kTexAColorParams, 2},
    {141, "TexSoftbox", 2011040701ull, InterfaceSet::ColorTexture, kTexSoftboxParams, 53},
    {142, "TexLayeredNuke", 2016030116ull, InterfaceSet::ColorTexture, kTexLayeredNukeParams, 5},
    {143, "TexNoiseOrtell", 201206261249ull, InterfaceSet::ColorTexture, kTexNoiseOrtellParams, 19},
    {144, "TexModoUVResetAndFalloff", 2015031201ull, InterfaceSet::ColorTexture, kTexModoUVResetAndFalloffParams, 4},
    {145, "UVWGenModo", 2015031101ull, InterfaceSet::UvwGenerator, kUVWGenModoParams, 17},
    {146, "TexModoLowHigh", 2016053101ull, InterfaceSet::ColorTexture, kTexModoLowHighParams, 6},
    {147, "TexModoSwizzle", 2016040503ull, InterfaceSet::ColorTexture, kTexModoSwizzleParams, 2},
    {148, "TexModoRayType", 2014102801ull, InterfaceSet::FloatTexture, kTexModoRayTypeParams, 7},
    {149, "TexModoChanModLogic", 2014102701ull, InterfaceSet::FloatTexture, kTexModoChanModLogicParams, 8},
    {150, "TexModoChanModColorCorrect", 2014102301ull, InterfaceSet::ColorTexture, kTexModoChanModColorCorrectParams, 7},
    {151, "TexModoOpacityToTindraWeight", 2014062301ull, InterfaceSet::ColorTexture, kTexModoOpacityToTindraWeightParams, 2},
    {152, "TexModoProcessFloat", 2017010601ull, InterfaceSet::FloatTexture, kTexModoProcessFloatParams, 4},
    {153, "TexModoProcess", 2014052901ull, InterfaceSet::ColorTexture, kTexModoProcessParams, 7},
    {154, "TexModoExtractAlpha", 2014022403ull, InterfaceSet::FloatTexture, kTexModoExtractAlphaParams, 1},
    {155, "TexModoExtractColor", 2014022402ull, InterfaceSet::ColorTexture, kTexModoExtractColorParams, 1},
    {156, "TexModoStencil", 2014022101ull, InterfaceSet::FloatTexture, kTexModoStencilParams, 3},
    {157, "TexModoBlendLayersScalar", 2014021902ull, InterfaceSet::FloatTexture, kTexModoBlendLayersScalarParams, 6},
    {158, "TexModoBlendLayersColor", 2014021901ull, InterfaceSet::ColorTexture, kTexModoBlendLayersColorParams, 5},
    {159, "TexModoFresnelSchlick", 2014021801ull, InterfaceSet::FloatTexture, kTexModoFresnelSchlickParams, 4},
    {160, "TexModoInvertFloat", 2014020603ull, InterfaceSet::FloatTexture, kTexModoInvertFloatParams, 2},
    {161, "TexModoInvert", 2014020602ull, InterfaceSet::ColorTexture, kTexModoInvertParams, 2},
    {162, "TexModoInvertChannels", 2014020601ull, InterfaceSet::ColorTexture, kTexModoInvertChannelsParams, 4},
    {163, "TexModoSampler", 2014020401ull, InterfaceSet::Generic, kTexModoSamplerParams, 27},
    {164, "TexModoEnvironmentColor", 2014011001ull, InterfaceSet::ColorTexture, kTexModoEnvironmentColorParams, 9},
    {165, "TexModoRefractionRoughness", 2014010904ull, InterfaceSet::FloatTexture, kTexModoRefractionRoughnessParams, 1},
    {166, "TexModoReflectionRoughness", 2014010903ull, InterfaceSet::FloatTexture, kTexModoReflectionRoughnessParams, 2},
    {167, "TexModoSpecularRoughness", 2014010902ull, InterfaceSet::FloatTexture, kTexModoSpecularRoughnessParams, 1},
    {168, "TexModoDiffuseRoughness", 2014010901ull, InterfaceSet::FloatTexture, kTexModoDiffuseRoughnessParams, 1},
    {169, "TexModoMaxColorComponent", 2014010801ull, InterfaceSet::ColorTexture, kTexModoMaxColorComponentParams, 2},
    {170, "MtlSelectRE", 2015061500ull, InterfaceSet::BrdfMaterial, kMtlSelectREParams, 2},
    {171, "BRDFModoUnity", 2016040502ull, InterfaceSet::Brdf, kBRDFModoUnityParams, 10},
    {172, "BRDFModoUnreal", 2016040501ull, InterfaceSet::Brdf, kBRDFModoUnrealParams, 8},
    {173, "TexDistanceToObject", 2015122118ull, InterfaceSet::FloatTexture, kTexDistanceToObjectParams, 1},
};

}  // namespace

// The explicit extern is needed because a const object at namespace scope otherwise has internal
// linkage, and other translation units could not link to it. The table itself sits in the unnamed
// namespace, so this pair of pointer and length is how its rows are reached from outside. The
// length is a literal and does not follow the table: 173 - 54 + 1 = 120 rows. After adding a row
// without raising it, the last row would fall outside the range; after removing one, the range
// would extend past the end of the array.
extern const Range kRange_054_173 = {kTypes, 120};

}  // namespace blankmods::catalogue
