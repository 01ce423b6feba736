// Catalogue rows, registration positions 174 to 289: procedural, hair, fluid
// and particle textures, user-attribute, vertex-colour and conversion
// textures, placement, compositing, utility and colour-correction textures,
// procedural maps, and the lights, sky, sun, aerial-perspective and
// spherical-harmonics types registered among them. One record per line, in
// the order the host receives them; a shared block stands for its records.
#include "blankmods/plugins/catalogue.h"

#include <iterator>

namespace blankmods::catalogue {
namespace {

// TexMayaStucco
const Record kTexMayaStucco[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_FLOAT("shaker1", 0.0f, -1, nullptr, nullptr),
    BM_TEX("channel1_tex", 1.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("channel2_tex", 0.0f, 0.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_INT("noise_type", 0, -1, nullptr, nullptr),
};

// TexMayaSolidFractal
const Record kTexMayaSolidFractal[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_FLOAT("threshold1", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("amplitude1", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("ratio1", 0.707f, -1, nullptr, nullptr),
    BM_FLOAT("frequency_ratio", 2.0f, -1, nullptr, nullptr),
    BM_TEX("ripples1", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("depth1", 0.0f, 8.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("bias1", 0.0f, -1, nullptr, nullptr),
    BM_BOOL("inflection1", 0, -1, nullptr, nullptr),
    BM_BOOL("animated1", 0, -1, nullptr, nullptr),
    BM_FLOAT("time1", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("time_ratio", 2.0f, -1, nullptr, nullptr),
};

// TexMayaMountain
const Record kTexMayaMountain[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX("rock_color_tex", 0.262f, 0.102f, 0.0f, 1.0f, -1, "rockColor", nullptr),
    BM_TEX("snow_color_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, "snowColor", nullptr),
    BM_FLOAT("amplitude1", 1.0f, -1, "amplitude", nullptr),
    BM_FLOAT("snow_roughness", 0.4f, -1, "snow roughness", nullptr),
    BM_FLOAT("rock_roughness", 0.707f, -1, "rock roughness", nullptr),
    BM_FLOAT("boundary1", 1.0f, -1, "boundary", nullptr),
    BM_FLOAT("snow_altitude", 0.5f, -1, "snow Altitude", nullptr),
    BM_FLOAT("snow_dropoff", 2.0f, -1, "snow Dropoff", nullptr),
    BM_FLOAT("snow_slope", 0.8f, -1, "snow Slope", nullptr),
    BM_FLOAT("depth_max", 20.0f, -1, "depth Max", nullptr),
};

// TexMayaLeather
const Record kTexMayaLeather[] = {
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
    BM_INT("maya_legacy", 0, -1, "Render in Maya legacy look, 0 - Non-legacy accurate look, 1 - Legacy look", "displayName=(Maya legacy look), enum=(0:Non-legacy; 1:Legacy)"),
};

// TexMayaCloth
const Record kTexMayaCloth[] = {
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
    BM_INT("maya_legacy", 0, -1, "Render in Maya legacy look, 0 - Non-legacy accurate look, 1 - Legacy look", "displayName=(Maya legacy look), enum=(0:Non-legacy; 1:Legacy)"),
};

// TexHairSampler
const Record kTexHairSampler[] = {
    BM_OUT_TEXF("distance_along_strand", "Distance along the hair strand where the intersection occurred, in the [0,1] range.", "gpuSupport=(full)"),
    BM_OUT_TEXF("distance_along_strand_absolute", "Distance along the hair strand where the intersection occurred, in scene units, normalized to an absolute distance value.", "gpuSupport=(none)"),
    BM_OUT_TEXF("position_across_strand", "The relative position of the intersection across the hair strand width, in [0 1] range.", "gpuSupport=(full)"),
    BM_OUT_TEX("hair_color", "Color from hair primitive (if present)", "gpuSupport=(full)"),
    BM_OUT_TEX("hair_incandescence", "Incandescence from hair primitive (if present)", "gpuSupport=(none)"),
    BM_OUT_TEX("hair_transparency", "Transparency from hair primitive (if present)", "gpuSupport=(none)"),
    BM_OUT_TEXF("random_by_strand", "Random by the hair strand where the intersection occurred, in the [0,1] range.", "gpuSupport=(full)"),
    BM_TEXF("hair_max_distance", 1.0f, -1, "The maximum distance of strands, when using \"distance_along_strand_absolute\" (denominator).", "quantityType=(distance), minValue=(1e-6), gpuSupport=(none)"),
};

// TexTindraFurSampler
const Record kTexTindraFurSampler[] = {
    BM_OUT_TEXF("distance_along_strand", "Distance along the hair strand where the intersection occurred, in the [0,1] range.", "gpuSupport=(full)"),
    BM_OUT_TEXF("distance_along_strand_absolute", "Distance along the hair strand where the intersection occurred, in scene units, normalized to an absolute distance value.", "gpuSupport=(none)"),
    BM_OUT_TEXF("position_across_strand", "The relative position of the intersection across the hair strand width, in [0 1] range.", "gpuSupport=(full)"),
    BM_OUT_TEXF("random_by_strand", "Random by the hair strand where the intersection occurred, in the [0,1] range.", "gpuSupport=(full)"),
    BM_TEXF("fur_max_distance", 1.0f, -1, "The maximum distance of strands, when using \"distance_along_strand_absolute\" (denominator).", "gpuSupport=(none)"),
};

// TexMayaFluidTransformed
const Record kTexMayaFluidTransformed[] = {
    BM_TRANSFORM("object_to_world", 1, BM_IDENTITY_T, -1, "The transformation from object(texture) space to world space.", nullptr),
    BM_TRANSFORM("object_to_world_autosize", 1, BM_IDENTITY_T, -1, "The transformation from object(texture) space to world space excluding the dynamic offset from auto-resize.", nullptr),
    BM_PLUGIN("fluid_tex", 2010040601ull, -1, "The base texture. Should support the EXT_MAYA_FLUID_TEXTURE interface.", nullptr),
    BM_FLOAT("fluid_value_scale", 1.0f, -1, "Multiplier for the value taken from fluid_tex.", nullptr),
    BM_BOOL("noise_tex_on", 0, -1, "Is the built-in noise enabled ?", nullptr),
    BM_TEX_ND("noise_tex", -1, "The fluid's built-in noise.", nullptr),
    BM_TEXF("noise_gain", 0.0f, -1, "Tells how much of the noise should be blended with the grid/gradient values.", nullptr),
    BM_FLOAT("noise_size", 1.0f, 0, "The size of the fluid container used for noise calculation. In Maya it's the real size scaled by 0.2", nullptr),
    BM_FLOAT("dynamic_offset_x", 0.0f, -1, "The x dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_y", 0.0f, -1, "The y dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_z", 0.0f, -1, "The z dynamic offset of the fluid container.", nullptr),
};

// TexMayaFluidCombined
const Record kTexMayaFluidCombined[] = {
    BM_PLUGIN("tex1", 2010040601ull, -1, "The first texture. Should support the EXT_MAYA_FLUID_TEXTURE interface.", nullptr),
    BM_PLUGIN("tex2", 2010040601ull, -1, "The second texture. Should support the EXT_MAYA_FLUID_TEXTURE interface.", nullptr),
};

// TexMayaFluidProcedural
const Record kTexMayaFluidProcedural[] = {
    BM_INT("type", 1, -1, "0 : constant(1.0); 1 : X gradient; 2 : Y gradient; 3 : Z gradient; 4 : center gradient; 5 : -X gradient; 6 : -Y gradient; 7 : -Z gradient; 8 : sphere; 9 : cube; 10 : cone; 11 : double cone;", "enum=(0:Constant(1.0); 1:X gradient; 2:Y gradient; 3:Z gradient; 4:Center gradient; 5:-X gradient; 6:-Y gradient; 7:-Z gradient; 8:Sphere; 9:Cube; 10:Cone; 11:Double cone;)"),
    BM_FLOAT("edge_fade_out", 0.0f, -1, "Since the cube drop-off shape is computed a little differently, we need this here for this particular case.", nullptr),
};

// TexMayaFluid
const Record kTexMayaFluid[] = {
    BM_INT("size_x", 1, -1, "The number of voxels in the x dimension.", nullptr),
    BM_INT("size_y", 1, -1, "The number of voxels in the y dimension.", nullptr),
    BM_INT("size_z", 1, -1, "The number of voxels in the z dimension.", nullptr),
    BM_FLOAT("values", 1.0f, 0, "The float grid data, an index into this is computed as follows : idx = size_x*size_y*zidx + size_x*yidx + xidx", nullptr),
    BM_COLOR("color_values", 1.0f, 1.0f, 1.0f, 0, "The color grid data, an index into this is computed as follows : idx = size_x*size_y*zidx + size_x*yidx + xidx", nullptr),
    BM_INT("interpolation_type", 0, -1, "0 : linear(8 samples, faster, but voxel borders may be visible),1 : quadratic(27 samples, slower, but voxel borders are much less likely to be visible", nullptr),
    BM_PLUGIN("velocity", 2010040601ull, -1, "Velocity texture for the first frame. Used to calculate the motion blur. ", nullptr),
    BM_FLOAT("dynamic_offset_x", 0.0f, -1, "The x dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_y", 0.0f, -1, "The y dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_z", 0.0f, -1, "The z dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("cell_size", 1.0f, 0, "Cell size in the 3 axis", nullptr),
    BM_INT("mb_type", 0, -1, "Motion blur type, 0-Disabled, 1-Blend, 2-Velocity, 3-Velocity+Blend", "enum=(0:Disabled; 1:Blend; 2:Velocity; 3:Velocity+Blend)"),
    BM_FLOAT("frame_duration", 0.041667f, -1, "The frame duration in sec.", nullptr),
    BM_FLOAT("cache_frame", 0.0f, -1, "Converts the current frame number to cache frame number.", nullptr),
};

// TexBifrostVVMix
const Record kTexBifrostVVMix[] = {
    BM_FLOAT("velocity_mult", 1.0f, -1, "The velocity texture multiplier", nullptr),
    BM_FLOAT("vorticity_mult", 1.0f, -1, "The vorticity texture multiplier", nullptr),
    BM_TEX_ND("velocity_tex", -1, "The vorticity texture. This must be connected to the bifrostVelocity color set of the mesh.", nullptr),
    BM_TEX_ND("vorticity_tex", -1, "The vorticity texture. This must be connected to the bifrostVorticity color set of the mesh.", nullptr),
    BM_OUT_TEX("out_value", "The result float value of the velocity/vorticity mix.", nullptr),
};

// TexSurfaceLuminance
const Record kTexSurfaceLuminance[] = {
    BM_INT("luminance_mode", 1, -1, "0: no luminance, 1: direct light, 2: diffuse light, 3: direct+diffuse light, 4: matte shadow", "enum=(0:No luminance; 1:Direct light; 2:Diffuse light; 3:Direct+diffuse light; 4:Matte Shadow)"),
    BM_INT("samples", 0, -1, "Samples for diffuse lighting", nullptr),
    BM_BOOL("contribute_to_gi", 0, -1, "If true, the direct light will contribute to the GI calculations. This have visual effect only if the texture is used for diffuse calculation.", nullptr),
    BM_OUT_TEXF("luminance", nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// ParticleTex
const Record kParticleTex[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("blend_alpha", 0, -1, nullptr, nullptr),
    BM_INT("blend_method", 1, -1, "0: Equal; 1: Proportional; 2: Biggest", "enum=(0: Equal; 1: Proportional; 2: Biggest)"),
    BM_INT("color_mode", 1, -1, "0: not per particle; 1: pp color; 2: pp emission 1; 3: pp user color 1; etc...", nullptr),
    BM_COLOR("color", 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("map", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_INT("radius_mode", 1, -1, "0: not per particle; 1: pp radius; 2: pp user scalar 1; etc...", nullptr),
    BM_FLOAT("radius", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("amplitude", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("shift_mode", 0, -1, nullptr, nullptr),
    BM_FLOAT("shift", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("radius_scale", 1, -1, nullptr, nullptr),
    BM_BOOL("pa_color", 0, -1, nullptr, nullptr),
    BM_BOOL("pa_radius", 0, -1, nullptr, nullptr),
    BM_BOOL("pa_amplitude", 0, -1, nullptr, nullptr),
    BM_BOOL("pa_shift", 0, -1, nullptr, nullptr),
    BM_PLUGIN("particle_systems", IID_TINDRA_PLUGIN, 0, "List of particle systems to get the particle data from", nullptr),
    BM_TRANSFORM("source_transform", 0, BM_IDENTITY_T, -1, "world to 'object' transformation of the source", nullptr),
};

// TexUserInteger
const Record kTexUserInteger[] = {
    BM_INT("attribute_priority", 0, -1, "User attribute lookup priority - 0 for map channel, 1 for user attribute", "enum=(0:Map Channel;1:User Attribute), displayName=(Attribute Look-Up Priority), gpuSupport=(none)"),
    BM_TEXI("default_value", 0, -1, "Default value if the attribute is not found", "gpuSupport=(none)"),
    BM_STRING("user_attribute", "", -1, "User attribute name of type float or color; OR name of mapping channel", "gpuSupport=(full)"),
    BM_OUT_TEXF("scalar", nullptr, "gpuSupport=(none)"),
};

// TexUserScalar
const Record kTexUserScalar[] = {
    BM_INT("attribute_priority", 0, -1, "User attribute lookup priority - 0 for map channel, 1 for user attribute", "enum=(0:Map Channel;1:User Attribute), displayName=(Attribute Look-Up Priority), gpuSupport=(none)"),
    BM_TEXF("default_value", 0.0f, -1, "Default value if the attribute is not found", "gpuSupport=(none)"),
    BM_STRING("user_attribute", "", -1, "User attribute name of type float or color; OR name of mapping channel", "gpuSupport=(full)"),
    BM_OUT_TEXF("scalar", nullptr, "gpuSupport=(none)"),
};

// TexUserColor
const Record kTexUserColor[] = {
    BM_INT("attribute_priority", 0, -1, "User attribute lookup priority - 0 for map channel, 1 for user attribute", "enum=(0:Map Channel;1:User Attribute), displayName=(Attribute Look-Up Priority), gpuSupport=(none)"),
    BM_TEX("default_color", 0.5f, 0.5f, 0.5f, 1.0f, -1, "Default color when the attribute is not found", "gpuSupport=(none)"),
    BM_STRING("user_attribute", "", -1, "User attribute name of type color or float; OR name of mapping channel", "gpuSupport=(full)"),
    BM_OUT_TEX("color", nullptr, "gpuSupport=(none)"),
};

// TexNoiseMaya
const Record kTexNoiseMaya[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_COLOR("color1", 0.0f, 0.0f, 0.0f, -1, "First color", "gpuSupport=(full)"),
    BM_COLOR("color2", 1.0f, 1.0f, 1.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_TEX_ND("color1_tex", -1, "Texture for the first color", "gpuSupport=(full)"),
    BM_TEX_ND("color2_tex", -1, "Texture for the second color", "gpuSupport=(full)"),
    BM_FLOAT("color1_tex_mult", 1.0f, -1, "Texture multiplier for the first color", "gpuSupport=(none)"),
    BM_FLOAT("color2_tex_mult", 1.0f, -1, "Texture multiplier for the second color", "gpuSupport=(none)"),
    BM_INT("dimensions", 3, -1, "Two or Three dimensional noise", "gpuSupport=(full)"),
    BM_TEXF("amplitude", 1.0f, -1, "Amplitude is a scaling factor applied to all the values in the texture, centered around the texture's average value.  This means that when you increase Amplitude, the light areas get lighter and the dark areas get darker. If the Noise is being used as a bump map, then increasing Amplitude will make the bumps higher and the valleys deeper. If you set Amplitude to a value greater than 1.0, then those parts of the texture that scale out of range will be clipped. On a bump map, this will show up as plateau regions.", "gpuSupport=(full)"),
    BM_TEXF("ratio", 0.707f, -1, "Controls the frequency of the fractal noise.  Increase this value to increase the fineness of detail in the fractal.", "gpuSupport=(full)"),
    BM_TEXF("threshold", 0.0f, -1, "Threshold is a number that is added to the whole fractal, making it uniformly brighter.  If some parts of the fractal are pushed up out of range (greater than 1.0), then they will be clipped to 1.0.  If the Noise is being used as a bump map, this will show up as plateau regions. ", "gpuSupport=(full)"),
    BM_INT("depth_max", 3, -1, "Controls how much calculation is done by the Noise texture", "gpuSupport=(full)"),
    BM_TEXF("frequency", 8.0f, -1, "Determines the fundamental frequency for the noise. As this value increases the noise becomes more detailed. It has the inverse effect of the scale parameter.", "gpuSupport=(full)"),
    BM_TEXF("frequency_ratio", 2.0f, -1, "Determines the relative spacial scale of the noise frequencies. If this ratio is not a whole integer then the fractal will not repeat  at the integer uv boundaries.", "gpuSupport=(full)"),
    BM_BOOL("inflection", 0, -1, "If true applies a kink in the noise function. This is useful for creating puffy or bumpy effects. It is equivalent to abs(noise) * 2 - 1", "gpuSupport=(full)"),
    BM_FLOAT("time", 0.0f, -1, "Animate the Noise texture. Control the rate and amount of change of the texture.", "gpuSupport=(full)"),
    BM_INT("noise_type", 1, -1, " 0 - Perlin Noise; 1 - Billow; 2 - Wave; 3 - Wispy. Determines which noise to use during the fractal iteration.", "enum=(0:Perlin Noise; 1:Billow; 2:Wave; 3:Wispy), gpuSupport=(full)"),
    BM_TEXF("density", 1.0f, -1, "Controls how many cells there are imbedded in the medium used by the Billow noise type. At 1.0, the medium is completely packed with cells. Reduce this value to make the cells more sparse. If the texture is being used as a bump map, then low values for Density will make it look like a smooth surface with occasional bumps on it.", "gpuSupport=(full)"),
    BM_TEXF("spottyness", 0.1f, -1, "Controls the randomization of the density\tof the individual cells used by the Billow noise type. When Spottyness is close to 0, all the cells will be the same density.  As you increase Spottyness, some cells will be denser or thinner than others, in a random fashion.", "gpuSupport=(full)"),
    BM_TEXF("size_rand", 0.0f, -1, "Controls the randomization of the size of the individual blobs used by the Billow noise type. When it is close to 0, all the cells will be the same size.  As you increase size_rand, some cells will be smaller than others,\tin a random fashion.", "gpuSupport=(full)"),
    BM_TEXF("randomness", 1.0f, -1, "Controls how the cells for the Billow noise type are arranged relative to one another. Set randomness to 1.0 to get a realistic random distribution of cells, as would be found in nature. If you set Randomness to 0, all the spots are laid out in a completely regular pattern.  This can provide interesting effects when used as a bump map;  you can make things like insect eyes, or machine-tooled raspy surfaces.", "gpuSupport=(full)"),
    BM_INT("falloff", 2, -1, "0 - Linear; 1 - Smooth; 2 - Fast; 3 - Bubble Controls the way intensity falls off for individual blobs for the Billow noise type. Linear is a uniform falloff from the center to a value of zero at the edges of the blobs. Smooth is more natural looking, using a gaussian falloff. Fast focuses the intensity more towards the center of the blobs. Bubble uses a reverse falloff, fading to zero at the blob center.", "enum=(0:Linear; 1:Smooth; 2:Fast; 3:Bubble), gpuSupport=(full)"),
    BM_INT("num_waves", 5, -1, "Determines how many waves to generate for the Wave noise type. The larger this number the more random looking and slower the texture.", "gpuSupport=(full)"),
    BM_TEXF("implode", 0.0f, -1, "Implode warps the noise function in a concentric fashion about a point defined by the implode_center. At a value of zero there is no effect, while at a value of 1.0 it is a spherical projection of the noise function, creating a starburst effect. Negative values can be used to skew the noise outward instead of inward.", "gpuSupport=(full)"),
    BM_TEX("implode_center", 0.5f, 0.5f, 0.5f, 1.0f, -1, "Implode center in UVW coordinates.", "gpuSupport=(full)"),
    BM_TEX("scale", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Scale for the noise UVW coordinates.", "gpuSupport=(full)"),
    BM_TEX("origin", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Translation for the noise UVW coordinates.", "gpuSupport=(full)"),
};

// TexTemperatureToColor
const Record kTexTemperatureToColor[] = {
    BM_TEX("input", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("temperature", 1.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// MtlStreakFade
const Record kMtlStreakFade[] = {
    BM_PLUGIN("base_mtl", IID_MATERIAL, -1, "Base material", nullptr),
    BM_FLOAT("fade", 1.0f, -1, "1.0f - no fade, < 1.0f - fade", nullptr),
};

// TexVertexColorDirect
const Record kTexVertexColorDirect[] = {
    BM_STRING("color_set_name", "", -1, nullptr, nullptr),
    BM_TEX("default_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
};

// TexMayaConversion
const Record kTexMayaConversion[] = {
    BM_TEXF("input", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("conversion_factor", 1.0f, -1, nullptr, nullptr),
    BM_OUT_TEXF("output", nullptr, nullptr),
};

// TexStencil
const Record kTexStencil[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("image", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The texture that is used as a stencil", nullptr),
    BM_TEXF("mask", 0.0f, -1, "Represents the Stencil's transparency", nullptr),
    BM_BOOL("key_masking", 0, -1, "If true, selects the areas in the texture similar to or equal to the Color Key and masks them out", nullptr),
    BM_BOOL("positive_key", 0, -1, "If true, inverts the Chroma Key mask(only the colors specified in the Color Key and HSV Range are displayed)", nullptr),
    BM_TEX("color_key", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The color to be masked in the texture", nullptr),
    BM_TEXF("hue_range", 0.0f, -1, "The range of hues centered on the Color Key color which are also masked", nullptr),
    BM_TEXF("sat_range", 0.0f, -1, "The range of saturations centered on the Color Key color which are also masked", nullptr),
    BM_TEXF("val_range", 0.0f, -1, "The range of values centered on the Color Key color which are also masked", nullptr),
    BM_TEX("default_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Represents the texture that is underneath", nullptr),
    BM_FLOAT("edge_blend", 0.0f, -1, "Controls the sharpness of the texture edges.", nullptr),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "UVWGen from which the uvw coordinates will be taken", nullptr),
};

// TexColorAndAlpha
const Record kTexColorAndAlpha[] = {
    BM_TEX("color_input", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_input", 1.0f, -1, nullptr, nullptr),
};

// TexLuminance
const Record kTexLuminance[] = {
    BM_TEX("input", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_OUT_TEXF("luminance", nullptr, nullptr),
};

// TexMeshVertexColorChannel
const Record kTexMeshVertexColorChannel[] = {
    BM_INT("channelIndex", 0, -1, nullptr, nullptr),
    BM_STRING("channel_name", "", -1, "Name of the channel to use (it will match one of the channels in GeomStaticMesh::map_channels_names)", nullptr),
    BM_TEX_ND("default_color", -1, nullptr, nullptr),
};

// TexMeshVertexColorWithDefault
const Record kTexMeshVertexColorWithDefault[] = {
    BM_TEX_ND("vertex_color", -1, nullptr, nullptr),
    BM_TEX_ND("default_color", -1, nullptr, nullptr),
};

// TexMeshVertexColor
const Record kTexMeshVertexColor[] = {
    BM_COLOR("colors", 0.0f, 0.0f, 0.0f, 0, nullptr, nullptr),
    BM_FLOAT("alphas", 1.0f, 0, nullptr, nullptr),
    BM_INT("faces", 0, 0, nullptr, nullptr),
};

// TexMayaContrast
const Record kTexMayaContrast[] = {
    BM_TEX("value", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("contrast", 2.0f, 2.0f, 2.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("bias", 0.5f, 0.5f, 0.5f, 1.0f, -1, nullptr, nullptr),
};

// TexUVWGenToTexture
const Record kTexUVWGenToTexture[] = {
    BM_PLUGIN("input", IID_UVW_GENERATOR, -1, nullptr, nullptr),
};

// TexCondition2
const Record kTexCondition2[] = {
    BM_INT("operation", 0, -1, "0 : Equal; 1 : Not equal; 2 : Greater than; 3 : Greater or equal; 4 : Less than; 5 : Less or equal", "enum=(0:Equal; 1:Not equal; 2:Greater than; 3:Greater or equal; 4:Less than; 5:Less or equal)"),
    BM_TEXF("first_term", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("second_term", 0.0f, -1, nullptr, nullptr),
    BM_TEX("color_if_true", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color_if_false", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
};

// TransformToTex
const Record kTransformToTex[] = {
    BM_TEXT("input", BM_IDENTITY_T, -1, nullptr, nullptr),
};

// FloatToTex
const Record kFloatToTex[] = {
    BM_TEXF("input", 0.0f, -1, nullptr, nullptr),
};

// TexPlusMinusAverage
const Record kTexPlusMinusAverage[] = {
    BM_INT("operation", 1, -1, "0 - No operation; 1 - Sum; 2 - Subtract from first; 3 - Average", "enum=(0:No operation; 1:Sum; 2:Subtract from first; 3:Average)"),
    BM_PLUGIN("input1D", IID_FLOAT_TEXTURE, 0, nullptr, nullptr),
    BM_PLUGIN("input2D", IID_COLOR_TEXTURE, 0, nullptr, nullptr),
    BM_PLUGIN("input3D", IID_COLOR_TEXTURE, 0, nullptr, nullptr),
    BM_OUT_TEXF("output1D", nullptr, nullptr),
    BM_OUT_TEX("output2D", nullptr, nullptr),
    BM_OUT_TEX("output3D", nullptr, nullptr),
};

// TexDistanceBetween
const Record kTexDistanceBetween[] = {
    BM_TEX("point1", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("point2", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXT("transform1", BM_IDENTITY_T, -1, nullptr, nullptr),
    BM_TEXT("transform2", BM_IDENTITY_T, -1, nullptr, nullptr),
    BM_OUT_TEXF("distance", nullptr, nullptr),
};

// TexVectorToColor
const Record kTexVectorToColor[] = {
    BM_TEXV("input", 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// TexVectorProduct
const Record kTexVectorProduct[] = {
    BM_INT("operation", 1, -1, "Operation (0 - No operation, 1 - Dot Product, 2 - Cross Product, 3 - Vector Matrix Product, 4 - Point Matrix Product)", "enum=(0:No operation; 1:Dot Product; 2:Cross Product; 3:Vector Matrix Product; 4:Point Matrix Product)"),
    BM_TEX("input1", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX("input2", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEXT("transform", BM_IDENTITY_T, -1, nullptr, nullptr),
    BM_BOOL("normalize", 0, -1, "When this is true the output vector will be normalized (in case of dot product, the input vectors are normalized before the operation)", nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// TexSetRange
const Record kTexSetRange[] = {
    BM_TEX("value", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX("oldMin", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX("oldMax", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX("newMin", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_TEX("newMax", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// TexHSVToRGB
const Record kTexHSVToRGB[] = {
    BM_TEX("inHsv", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// TexRGBToHSV
const Record kTexRGBToHSV[] = {
    BM_TEX("inRgb", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("color", nullptr, nullptr),
};

// MayaProjectionTex
const Record kMayaProjectionTex[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParamsWrap),
    BM_TEX_ND("base_texture", -1, nullptr, "gpuSupport=(full)"),
    BM_TEX_ND("nouvw_transparency", -1, nullptr, "gpuSupport=(partial)"),
    BM_TEX_ND("transparency_mult", -1, nullptr, "gpuSupport=(partial)"),
    BM_TEX_ND("transparency_offset", -1, nullptr, "gpuSupport=(partial)"),
};

// UVWGenMayaPlace2dTexture
const Record kUVWGenMayaPlace2dTexture[] = {
    BM_INT("uvw_channel", 1, -1, "Index of the mapping channel to use (from GeomStaticMesh::map_channels).", "gpuSupport=(full)"),
    BM_TEXI_ND("uvw_channel_tex", -1, "Used when more than one mesh has UV linking specified for this 2d placement. If present will override uvw_channel.", "gpuSupport=(none)"),
    BM_PLUGIN("uvwgen", IID_UVW_GENERATOR, -1, "Optional UVWGen from which the initial uvw coordinates will be taken, instead of the surface point", "gpuSupport=(full)"),
    BM_FLOAT("coverage_u", 1.0f, -1, "U values are remapped to 1.0/coverage_u", "gpuSupport=(full)"),
    BM_TEXF_ND("coverage_u_tex", -1, "U values are remapped to 1.0/coverage_u", "gpuSupport=(none)"),
    BM_FLOAT("coverage_v", 1.0f, -1, "V values are remapped to 1.0/coverage_v", "gpuSupport=(full)"),
    BM_TEXF_ND("coverage_v_tex", -1, "V values are remapped to 1.0/coverage_v", "gpuSupport=(none)"),
    BM_FLOAT("translate_frame_u", 0.0f, -1, "Translate the frame in U direction after applying rotate_frame (and before wrap, coverage, clamp)", "gpuSupport=(full)"),
    BM_TEXF_ND("translate_frame_u_tex", -1, "Translate the frame in U direction after applying rotate_frame (and before wrap, coverage, clamp)", "gpuSupport=(none)"),
    BM_FLOAT("translate_frame_v", 0.0f, -1, "Translate the frame in V direction after applying rotate_frame (and before wrap, coverage, clamp)", "gpuSupport=(full)"),
    BM_TEXF_ND("translate_frame_v_tex", -1, "Translate the frame in V direction after applying rotate_frame (and before wrap, coverage, clamp)", "gpuSupport=(none)"),
    BM_FLOAT("rotate_frame", 0.0f, -1, "Rotate the frame after applying UV noise", "units=(radians), gpuSupport=(full)"),
    BM_TEXF_ND("rotate_frame_tex", -1, "Rotate the frame after applying UV noise", "gpuSupport=(none)"),
    BM_BOOL("mirror_u", 0, -1, "If true, every other tile outside the [0;1] range will be mirrored in U", "gpuSupport=(full)"),
    BM_BOOL("mirror_v", 0, -1, "If true, every other tile outside the [0;1] range will be mirrored in V", "gpuSupport=(full)"),
    BM_BOOL("wrap_u", 1, -1, "If true, U values outside the [0;1] range will wrap back to [0;1]", "gpuSupport=(full)"),
    BM_BOOL("wrap_v", 1, -1, "If true, V values outside the [0;1] range will wrap back to [0;1]", "gpuSupport=(full)"),
    BM_BOOL("stagger", 0, -1, "If true, tiles in the V direction will add +0.5 to the U value for a 'staggering' effect", "gpuSupport=(full)"),
    BM_BOOL("clamp_u", 0, -1, "Clamp the 'U' coordinate when accessing texture coordinate outside the [0,1] range", "gpuSupport=(full)"),
    BM_BOOL("clamp_v", 0, -1, "Clamp the 'V' coordinate when accessing texture coordinate outside the [0,1] range", "gpuSupport=(full)"),
    BM_FLOAT("repeat_u", 1.0f, -1, "Multiplier for U values", "gpuSupport=(full)"),
    BM_TEXF_ND("repeat_u_tex", -1, "Multiplier for U values", "gpuSupport=(none)"),
    BM_FLOAT("repeat_v", 1.0f, -1, "Multiplier for V values", "gpuSupport=(full)"),
    BM_TEXF_ND("repeat_v_tex", -1, "Multiplier for V values", "gpuSupport=(none)"),
    BM_FLOAT("offset_u", 0.0f, -1, "Offset added to U before mirroring (after wrap, coverage, clamp)", "gpuSupport=(full)"),
    BM_TEXF_ND("offset_u_tex", -1, "Offset added to U before mirroring (after wrap, coverage, clamp)", "gpuSupport=(none)"),
    BM_FLOAT("offset_v", 0.0f, -1, "Offset added to V before mirroring (after wrap, coverage, clamp)", "gpuSupport=(full)"),
    BM_TEXF_ND("offset_v_tex", -1, "Offset added to V before mirroring (after wrap, coverage, clamp)", "gpuSupport=(none)"),
    BM_FLOAT("rotate_uv", 0.0f, -1, "Rotate the UVs after mirroring", "units=(radians), gpuSupport=(full)"),
    BM_TEXF_ND("rotate_uv_tex", -1, "Rotate the UVs after mirroring", "gpuSupport=(none)"),
    BM_FLOAT("noise_u", 0.0f, -1, "Noise magnitude multiplier in U direction", "gpuSupport=(none)"),
    BM_TEXF_ND("noise_u_tex", -1, "Noise magnitude multiplier in U direction", "gpuSupport=(none)"),
    BM_FLOAT("noise_v", 0.0f, -1, "Noise magnitude multiplier in V direction", "gpuSupport=(none)"),
    BM_TEXF_ND("noise_v_tex", -1, "Noise magnitude multiplier in V direction", "gpuSupport=(none)"),
    BM_INT("nsamples", 1, -1, "The number of parameter samples to take for motion blur. 0 means the global value. 1 means motion blur should be disabled for this plugin.", "gpuSupport=(none)"),
    BM_STRING("uv_set_name", "", -1, "The name of the uv channel that should be used.", "gpuSupport=(none)"),
};

// MayaMtlMatte
const Record kMayaMtlMatte[] = {
    BM_INT("mode", 2, -1, "The matte mode (0 - black hole; 1 - solid matte; 2 - opacity gain; 3 - solid alpha)", "enum=(0:Black hole; 1:Solid matte; 2:Opacity gain; 3:Solid alpha)"),
    BM_PLUGIN("base_mtl", IID_MATERIAL, -1, "Base material", nullptr),
    BM_TEXF_ND("matte_opacity", -1, "Matte opacity (0 is transparent; 1 is opaque or normal)", nullptr),
    BM_TEXF_ND("alpha_transparency", -1, "Alpha transparency (used only in mode 3)", nullptr),
};

// MayaGamma
const Record kMayaGamma[] = {
    BM_TEX("input", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The input color", nullptr),
    BM_TEX("gamma", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Gamma values", nullptr),
    BM_OUT_TEX("color", "The resulting color", nullptr),
};

// MayaMultiplyDivide
const Record kMayaMultiplyDivide[] = {
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", nullptr),
    BM_TEX("color2", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Second color", nullptr),
    BM_INT("operation", 1, -1, "Operation (1 - multiply, 2 - divide, 3 - power)", "enum=(1:Multiply; 2:Divide; 3:Power)"),
    BM_OUT_TEX("color", "The resulting color", nullptr),
};

// TexSimplexNoise
const Record kTexSimplexNoise[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEXF("amplitude", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("distortion_ratio", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("distortion_u", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("distortion_v", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("frequency", 2.0f, -1, nullptr, nullptr),
    BM_TEXF("frequency_ratio", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("gamma", 1.0f, -1, nullptr, nullptr),
    BM_INT("noise_type", 0, -1, nullptr, nullptr),
    BM_INT("octaves", 3, -1, nullptr, nullptr),
    BM_TEXF("ratio", 0.707f, -1, nullptr, nullptr),
    BM_TEXF("scale", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("threshold", 0.0f, -1, nullptr, nullptr),
};

// TexFloatComposite
const Record kTexFloatComposite[] = {
    BM_TEXF("float_a", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("float_b", 1.0f, -1, nullptr, nullptr),
    BM_INT("operation", 0, -1, nullptr, nullptr),
    BM_TEXF("factor", 0.0f, -1, nullptr, nullptr),
};

// TexComposite
const Record kTexComposite[] = {
    BM_TEX("color_a", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_a", 1.0f, -1, nullptr, nullptr),
    BM_TEX("color_b", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_b", 1.0f, -1, nullptr, nullptr),
    BM_INT("operation", 0, -1, nullptr, nullptr),
    BM_TEXF("factor", 0.0f, -1, nullptr, nullptr),
};

// TexFloatMask
const Record kTexFloatMask[] = {
    BM_TEXF("in_float", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("mask", 1.0f, -1, nullptr, nullptr),
};

// TexColorMask
const Record kTexColorMask[] = {
    BM_TEX("in_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("in_alpha", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("preserve_color", 0.0f, -1, nullptr, nullptr),
    BM_TEX("mask", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("mask_alpha", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("mask_alpha_is_luminance", 0.0f, -1, nullptr, nullptr),
};

// TexFloatLogic
const Record kTexFloatLogic[] = {
    BM_TEXF("float_a", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("float_b", 1.0f, -1, nullptr, nullptr),
    BM_INT("operation", 0, -1, nullptr, nullptr),
};

// TexColorLogic
const Record kTexColorLogic[] = {
    BM_TEX("color_a", 1.0f, 0.0f, 0.5f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color_b", 1.0f, 0.0f, 0.5f, 1.0f, -1, nullptr, nullptr),
    BM_INT("operation", 0, -1, nullptr, nullptr),
};

// TexFloatCorrect
const Record kTexFloatCorrect[] = {
    BM_TEXF("in_float", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("gain", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("offset", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("gamma", 0.0f, -1, nullptr, nullptr),
    BM_INT("clamp", 0, -1, nullptr, nullptr),
    BM_FLOAT("clamp_min", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("clamp_max", 1.0f, -1, nullptr, nullptr),
};

// TexColorCorrect
const Record kTexColorCorrect[] = {
    BM_TEX("in_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("in_alpha", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("unpremultiply_input", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("premultiply_result", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("hue_shift", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("sat_gain", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("val_gain", 0.0f, -1, nullptr, nullptr),
    BM_TEX("col_gain", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("col_offset", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("col_gamma", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("col_clamp", 0.0f, -1, nullptr, nullptr),
    BM_TEX("col_clamp_min", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("col_clamp_max", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_gain", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_offset", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_gamma", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_clamp", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_clamp_min", 0.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_clamp_max", 0.0f, -1, nullptr, nullptr),
};

// TexFloatConstant
const Record kTexFloatConstant[] = {
    BM_TEXF("in_float", 1.0f, -1, nullptr, nullptr),
};

// TexColorConstant
const Record kTexColorConstant[] = {
    BM_TEX("color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha", 1.0f, -1, nullptr, nullptr),
};

// TexFloatCondition
const Record kTexFloatCondition[] = {
    BM_TEXF("float_a", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("float_b", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("condition", 0.0f, -1, nullptr, nullptr),
};

// TexColorCondition
const Record kTexColorCondition[] = {
    BM_TEX("color_a", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_a", 1.0f, -1, nullptr, nullptr),
    BM_TEX("color_b", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEXF("alpha_b", 1.0f, -1, nullptr, nullptr),
    BM_TEXF("condition", 0.0f, -1, nullptr, nullptr),
};

// TexAnimationCurve
const Record kTexAnimationCurve[] = {
    BM_TEXF("input", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("points", 0.0f, 0, "List of control points.  Each is represented by six consecutivefloats: 0 - x (time), 1 - y (value), 2 - in-tangent vector x, 3 - in-tangent vector y, 4 - out-tangent vector x, 5 - out-tangent vector y.", nullptr),
    BM_INT("tangent_types", 0, 0, "Each control point has two tangents.  Each of these tangents hasits type.  It is specified by an integer from the following table: 0 - Fixed, 1 - Linear, 2 - Flat, 3 - Step, 4 - Step next, 5 - Slow, 6 - Fast, 7 - Smooth, 8 - Clamped, 9 - Plateau, 10 - Auto.  For more information on their types, please visit Maya's documentation website.", "enum=(0: Fixed; 1: Linear; 2: Flat; 3: Step; 4: Step next; 5: Slow; 6: Fast; 7: Smooth; 8: Clamped; 9: Plateau; 10: Auto)"),
    BM_INT("pre_infinity_type", 0, -1, "One of the following: 0 -- Constant, 1 -- Linear, 2 -- Cycle, 3 -- Cycle relative, 4 -- Oscillate.", "enum=(0: Constant; 1: Linear; 2: Cycle; 3: Cycle relative; 4: Oscillate)"),
    BM_INT("post_infinity_type", 0, -1, "One of the following: 0 -- Constant, 1 -- Linear, 2 -- Cycle, 3 -- Cycle relative, 4 -- Oscillate.", "enum=(0: Constant; 1: Linear; 2: Cycle; 3: Cycle relative; 4: Oscillate)"),
    BM_BOOL("weighted", 0, -1, nullptr, nullptr),
};

// TexWaves
const Record kTexWaves[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_INT("num", 3, -1, "Number of wave sets", "displayName=(Num Wave Sets), minValue=(1), maxValue=(50)"),
    BM_INT("type", 0, -1, "Distribution type", "displayName=(Distribution)"),
    BM_INT("seed", 30159, -1, "Random seed", "displayName=(Random Seed), minValue=(0), maxValue=(65535)"),
    BM_FLOAT("size", 1000.0f, -1, "Wave radius", "displayName=(Wave Radius), minValue=(0.0), maxValue=(1000000000.0)"),
    BM_FLOAT("len_min", 50.0f, -1, "Minimum wave length", "displayName=(Wave Len Min), minValue=(0.0), maxValue=(1000000000.0)"),
    BM_FLOAT("len_max", 50.0f, -1, "Maximum wave length", "displayName=(Wave Len Max), minValue=(0.0), maxValue=(1000000000.0)"),
    BM_FLOAT("amp", 1.0f, -1, "Amplitude", "displayName=(Amplitude), minValue=(0.0), maxValue=(10000.0)"),
    BM_FLOAT("phase", 0.0f, -1, "Phase", "displayName=(Phase), minValue=(0.0), maxValue=(10000.0)"),
};

// TexThinFilm
const Record kTexThinFilm[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("thickness_map", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("thickness_min", 250.0f, -1, nullptr, "minValue=(0.0),maxValue=(3000.0)"),
    BM_FLOAT("thickness_max", 350.0f, -1, nullptr, "minValue=(0.0),maxValue=(3000.0)"),
    BM_FLOAT("ior_ext", 1.0f, -1, nullptr, "minValue=(0.2),maxValue=(100.0)"),
    BM_FLOAT("ior_film", 1.5f, -1, nullptr, "minValue=(0.2),maxValue=(100.0)"),
    BM_FLOAT("ior_int", 1.0f, -1, nullptr, "minValue=(0.2),maxValue=(100.0)"),
    BM_FLOAT("gamma", 1.0f, -1, nullptr, "minValue=(0.05),maxValue=(20.0)"),
    BM_FLOAT("hue", 0.0f, -1, nullptr, "minValue=(-180.0),maxValue=(180.0)"),
    BM_FLOAT("sat", 0.0f, -1, nullptr, "minValue=(-100.0),maxValue=(100.0)"),
};

// TexComplexFresnel
const Record kTexComplexFresnel[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_FLOAT("n_red", 0.27105f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("n_green", 0.97907f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("n_blue", 1.2171f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("k_red", 3.6092f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("k_green", 2.369f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("k_blue", 2.2908f, -1, nullptr, "minValue=(0.0),maxValue=(100.0)"),
    BM_FLOAT("gamma", 1.0f, -1, nullptr, "minValue=(0.05),maxValue=(20.0)"),
    BM_FLOAT("hue", 0.0f, -1, nullptr, "minValue=(-180.0),maxValue=(180.0)"),
    BM_FLOAT("sat", 0.0f, -1, nullptr, "minValue=(-100.0),maxValue=(100.0)"),
};

// TexDent
const Record kTexDent[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("color2", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("size", 508.0f, -1, nullptr, "minValue=(0.0001)"),
    BM_FLOAT("strength", 20.0f, -1, nullptr, "minValue=(0.001)"),
    BM_INT("iterations", 2, -1, nullptr, "minValue=(1)"),
};

// TexMaxHairInfo
const Record kTexMaxHairInfo[] = {
    BM_INT("output", 0, -1, "Specifies the way of blending between the two input color textures. The value means : 0 - position along strand, 1 - random by strand id,2 - Hair color, 3 - Hair opacity, 4 - Hair transparency, 5 - Hair incandescence, 6 - Position along strand absolute", "enum=(0:Position along strand;1:Random by strand index;2:Hair Color;3:Hair opacity;4:Hair transparency;5:Hair incandescence;6: Position along strand absolute)"),
    BM_INT("seed_offset", 1, -1, "Seed offset", nullptr),
    BM_TEX("color_a", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Color A", nullptr),
    BM_TEX("color_b", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Color B", nullptr),
    BM_TEXF("bias", 0.5f, -1, "Bias", nullptr),
    BM_TEXF("max_distance", 1.0f, -1, "Max distance", nullptr),
};

// TexMaxGamma
const Record kTexMaxGamma[] = {
    BM_TEX("input", 0.5f, 0.5f, 0.5f, 1.0f, -1, "The input texture", nullptr),
    BM_FLOAT("multiplier", 1.0f, -1, "The texture multiplier. Applied before gamma/color_space", nullptr),
    BM_INT("color_space", 0, -1, "The color space (0 - linear; 1 - inverse gamma; 2 - sRGB)", "enum=(0:Linear; 1:Inverse gamma; 2:sRGB)"),
    BM_FLOAT("gamma", 1.0f, -1, "The gamma value of the texture", nullptr),
};

// TexColorToFloat
const Record kTexColorToFloat[] = {
    BM_TEX("input", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The color value", nullptr),
};

// TexFloatToColor
const Record kTexFloatToColor[] = {
    BM_TEXF("input", 0.0f, -1, "The float value", nullptr),
    BM_BOOL("invert", 0, -1, nullptr, nullptr),
};

// TexRGBMultiplyMax
const Record kTexRGBMultiplyMax[] = {
    BM_TEX("color_a", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The first texture", nullptr),
    BM_TEX("color_b", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The second texture", nullptr),
    BM_INT("alpha_mode", 2, -1, "Alpha mode (0 - from color_a, 1 - from color_b, 2 - multiply", "enum=(0:From color_a; 1:From color_b; 2:Multiply)"),
};

// TexRGBTintMax
const Record kTexRGBTintMax[] = {
    BM_TEX("texture", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The texture", nullptr),
    BM_COLOR("red", 1.0f, 0.0f, 0.0f, -1, "The red color", nullptr),
    BM_COLOR("green", 0.0f, 1.0f, 0.0f, -1, "The green color", nullptr),
    BM_COLOR("blue", 0.0f, 0.0f, 1.0f, -1, "The blue color", nullptr),
};

// TexCombineColorLightMtl
const Record kTexCombineColorLightMtl[] = {
    BM_COLOR("color", 0.0f, 0.0f, 0.0f, -1, "The color value", "overridenBy=(texture)"),
    BM_TEX("texture", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The texture", "overrides=(color)"),
    BM_FLOAT("result_multiplier", 1.0f, -1, "A multiplier for the final result", nullptr),
};

// TexCombineColor
const Record kTexCombineColor[] = {
    BM_COLOR("color", 0.0f, 0.0f, 0.0f, -1, "The color value", "overridenBy=(texture), attributes=(partOf3dsMaxTriple)"),
    BM_TEX_ND("texture", -1, "The texture", "overrides=(color;texture_multiplier), attributes=(partOf3dsMaxTriple)"),
    BM_FLOAT("texture_multiplier", 1.0f, -1, "The texture multiplier (blends between the value and the texture)", "overridenBy=(texture), attributes=(partOf3dsMaxTriple)"),
    BM_BOOL("result_invert", 0, -1, "true to invert the result", nullptr),
    BM_FLOAT("result_multiplier", 1.0f, -1, "A multiplier for the result (after inversion, if result_invert is true)", nullptr),
};

// TexCombineFloat
const Record kTexCombineFloat[] = {
    BM_FLOAT("value", 0.0f, -1, "The scalar value", "overridenBy=(texture), attributes=(partOf3dsMaxTriple), gpuSupport=(full)"),
    BM_TEX_ND("texture", -1, "The texture", "overrides=(value;texture_multiplier), attributes=(partOf3dsMaxTriple), gpuSupport=(full)"),
    BM_FLOAT("texture_multiplier", 1.0f, -1, "The texture multiplier (blends between the value and the texture)", "overridenBy=(texture), attributes=(partOf3dsMaxTriple), gpuSupport=(full)"),
    BM_BOOL("texture_clamp", 0, -1, "true if the texture should be clamped to 1 from above (it is always clamped to 0 from below)", "gpuSupport=(none)"),
    BM_FLOAT("result_multiplier", 1.0f, -1, "A multiplier for the resulit (after inversion, if result_invert is true)", "gpuSupport=(full)"),
};

// TexNormalMapFlip
const Record kTexNormalMapFlip[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("texmap", 0.5f, 0.5f, 1.0f, 1.0f, -1, "The texture", "gpuSupport=(full)"),
    BM_BOOL("flip_red", 0, -1, "true to flip the texture red channel", "gpuSupport=(full)"),
    BM_BOOL("flip_green", 0, -1, "true to flip the texture green channel", "gpuSupport=(full)"),
    BM_BOOL("swap_redgreen", 0, -1, "true to swap the red and green channels", "gpuSupport=(full)"),
};

// TexOutput
const Record kTexOutput[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("texmap", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The texture", "gpuSupport=(full)"),
    BM_FLOAT("bump_amount", 1.0f, -1, "Bump amount if the texture is used for bump mapping", "gpuSupport=(none)"),
    BM_TEX("output_mult", 1.0f, 1.0f, 1.0f, 1.0f, -1, "A multiplier for the output AColor", "gpuSupport=(full)"),
    BM_BOOL("output_clamp", 0, -1, "Clamp the output in [0.0,1.0] range", "gpuSupport=(full)"),
};

// UVWGenObjectBBox
const Record kUVWGenObjectBBox[] = {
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

// MtlObjBBox
const Record kMtlObjBBox[] = {
    BM_PLUGIN("base_mtl", IID_MATERIAL, -1, "Base material", nullptr),
    BM_VECTOR("bbox_min", 0.0f, 0.0f, 0.0f, -1, "Min. coordinates for object bounding box", nullptr),
    BM_VECTOR("bbox_max", 0.0f, 0.0f, 0.0f, -1, "Max. coordinates for object bounding box", nullptr),
};

// TexGradient
const Record kTexGradient[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 0.0f, 0.0f, 0.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.5f, 0.5f, 0.5f, 1.0f, -1, "Middle color", "gpuSupport=(full)"),
    BM_TEX("color3", 1.0f, 1.0f, 1.0f, 1.0f, -1, "End color", "gpuSupport=(full)"),
    BM_BOOL("has_textures", 0, -1, "This affects bump mapping, following a peculiarity in the 3ds Max implementation", "gpuSupport=(none)"),
    BM_FLOAT("middle", 0.5f, -1, "Middle color position", "gpuSupport=(full)"),
    BM_INT("type", 0, -1, "Gradient type (0 - linear, 1 - radial)", "enum=(0:Linear; 1:Radial), gpuSupport=(full)"),
    BM_FLOAT("noise_amount", 0.0f, -1, "Noise amount", "gpuSupport=(full)"),
    BM_FLOAT("noise_size", 1.0f, -1, "Noise size", "gpuSupport=(full)"),
    BM_INT("noise_type", 0, -1, "Noise type (0 - regular, 1 - fractal, 2 - turbulence)", "enum=(0:Regular; 1:Fractal; 2:Turbulence), gpuSupport=(full)"),
    BM_FLOAT("noise_iterations", 4.0f, -1, "Noise iterations", "gpuSupport=(full)"),
    BM_FLOAT("noise_phase", 0.0f, -1, "Noise phase", "gpuSupport=(full)"),
    BM_FLOAT("noise_low", 0.0f, -1, "Noise low threshold", "gpuSupport=(full)"),
    BM_FLOAT("noise_high", 1.0f, -1, "Noise high threshold", "gpuSupport=(full)"),
    BM_FLOAT("noise_smooth", 0.0f, -1, "Threshold smoothing", "gpuSupport=(full)"),
};

// TexFalloff
const Record kTexFalloff[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_INT("type", 0, -1, "Type (0 - towards/away, 1 - perpendicular/parallel, 2 - Fresnel, 3 - shadow/light, 4 - distance blend)", "enum=(0:Towards / away; 1:Perpendicular / parallel; 2:Fresnel; 3:Shadow / light; 4:Distance blend), gpuSupport=(partial)"),
    BM_INT("direction_type", 0, -1, "Direction type (0 - viewZ, 1 - viewX, 2 - viewY, 3 - explicit, 4 - localX, 5 - localY, 6 - localZ, 7 - worldX, 8 - worldY, 9 - worldZ, 10 - ref node offset)", "enum=(0:View Z; 1:View X; 2:View Y; 3:Explicit; 4:Local X; 5:Local Y; 6:Local Z; 7:World X; 8:World Y; 9:World Z; 10:Ref node offset), enable=(::type=0; ::type=1; ::type=2; ::type=4), gpuSupport=(partial)"),
    BM_VECTOR("node_ref_offset", 0.0f, 0.0f, 0.0f, -1, "The offset of the referenced object used when Direction type is 'object'", "enable=(::direction_type=10), gpuSupport=(none)"),
    BM_FLOAT("fresnel_ior", 1.6f, -1, "IOR for the Fresnel falloff type", "displayName=(Fresnel IOR), enable=(::type=2), minValue=(0), maxValue=(20), gpuSupport=(full)"),
    BM_BOOL("dist_extrapolate", 0, -1, "Extrapolate for the distance blend falloff type", "displayName=(Distance Extrapolate), enable=(::type=4), gpuSupport=(partial)"),
    BM_FLOAT("dist_near", 0.0f, -1, "Near distance for the distance blend falloff type", "displayName=(Distance Near), enable=(::type=4), quantityType=(distance), minValue=(0), gpuSupport=(full)"),
    BM_FLOAT("dist_far", 100.0f, -1, "Far distance for the distance blend falloff type", "displayName=(Distance Far), enable=(::type=4), quantityType=(distance), minValue=(0), gpuSupport=(full)"),
    BM_VECTOR("explicit_dir", 0.0f, 0.0f, 1.0f, -1, "Direction for the explicit direction type", "displayName=(Explicit Direction), enable=(::type!=3,::type!=4,::direction_type=3), gpuSupport=(full)"),
    BM_OUT_TEXF("blend_output", "The blending amount, based on the parameters", "gpuSupport=(full)"),
    BM_BOOL("use_blend_input", 0, -1, nullptr, "gpuSupport=(full)"),
    BM_TEXF("blend_input", 0.5f, -1, "If specified and use_blend_input is true, the final blending amount will be taken from this texture", "enable=(::use_blend_input=1), gpuSupport=(full)"),
};

// TexNoiseMax
const Record kTexNoiseMax[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_TEXF("size", 1.0f, -1, "Size", "minValue=(0.0001), gpuSupport=(full)"),
    BM_TEXF("phase", 0.0f, -1, "Phase", "gpuSupport=(full)"),
    BM_TEXF("iterations", 3.0f, -1, "Number of iterations for the fractal generator", "enable=(::type=1; ::type=2), minValue=(1), maxValue=(20), gpuSupport=(full)"),
    BM_TEXF("low", 0.0f, -1, "Low threshold", "minValue=(0), maxValue=(1), gpuSupport=(full)"),
    BM_TEXF("high", 1.0f, -1, "High threshold", "minValue=(0), maxValue=(1), gpuSupport=(full)"),
    BM_INT("type", 0, -1, "Type (0 - regular, 1 - fractal, 2 - turbulence)", "enum=(0:Regular; 1:Fractal; 2:Turbulence), gpuSupport=(full)"),
};

// TexMaskMax
const Record kTexMaskMax[] = {
    BM_TEX("texture", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The base texture", nullptr),
    BM_TEX("mask", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The mask texture", nullptr),
    BM_BOOL("invert_mask", 0, -1, "true to invert the mask", nullptr),
};

// TexMix
const Record kTexMix[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_TEX("mix_map", 0.5f, 0.5f, 0.5f, 1.0f, -1, "Mix amount texture", "gpuSupport=(full)"),
    BM_FLOAT("mix_amount", 0.0f, -1, "Mix amount", "gpuSupport=(full)"),
    BM_FLOAT("transition_upper", 0.7f, -1, "Transition zone - upper", "gpuSupport=(full)"),
    BM_FLOAT("transition_lower", 0.3f, -1, "Transition zone - lower", "gpuSupport=(full)"),
    BM_INT("use_curve", 0, -1, "If true the blend curve is used", "gpuSupport=(full)"),
};

// TexMarbleMax
const Record kTexMarbleMax[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_FLOAT("size", 70.0f, -1, "Size", nullptr),
    BM_FLOAT("vein_width", 0.02f, -1, "Vein width", nullptr),
};

// TexSwirl
const Record kTexSwirl[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", nullptr),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", nullptr),
    BM_FLOAT("swirl_intensity", 2.0f, -1, "Swirl Intensity", nullptr),
    BM_FLOAT("color_contrast", 0.4f, -1, "Color Contrast", nullptr),
    BM_FLOAT("swirl_amount", 1.0f, -1, "Swirl Amount", nullptr),
    BM_INT("constant_detail", 4, -1, "Constant Detail", nullptr),
    BM_FLOAT("center_x", -0.5f, -1, "Center Position X", nullptr),
    BM_FLOAT("center_y", -0.5f, -1, "Center Position Y", nullptr),
    BM_FLOAT("random_seed", 0.0f, -1, "Random Seed", nullptr),
    BM_FLOAT("twist", 1.0f, -1, "Twist", nullptr),
};

// TexTiles
const Record kTexTiles[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_INT("pattern_type", 0, -1, "Tiles pattern: 0-Custom Tiles, 1-Running Bond, 2-Common Flemish Bond, 3-English Bond, 4-1/2 Running Bond, 5-Stack Bond, 6-Fine Running Bond, 7-Fine Stack Bond", "enum=(0:Custom Tiles; 1:Running Bond; 2:Common Flemish Bond; 3:English Bond; 4:1/2 Running Bond; 5:Stack Bond; 6:Fine Running Bond; 7:Fine Stack Bond)"),
    BM_TEX("color_mortar", 0.7f, 0.7f, 0.7f, 1.0f, -1, "Mortar color", nullptr),
    BM_TEX("color_tiles", 0.6f, 0.5f, 0.4f, 1.0f, -1, "Tiles color", nullptr),
    BM_FLOAT("horizontal_count", 1.0f, -1, "Tiles horizontal count", "minValue=(0)"),
    BM_FLOAT("vertical_count", 1.0f, -1, "Tiles vertical count", "minValue=(0)"),
    BM_FLOAT("color_variance", 0.0f, -1, "Color variance", "minValue=(0)"),
    BM_FLOAT("fade_variance", 0.0f, -1, "Fade variance", "minValue=(0)"),
    BM_FLOAT("horizontal_gap", 0.0f, -1, "Horizontal gap between tiles", "minValue=(0)"),
    BM_FLOAT("vertical_gap", 0.0f, -1, "Vertical gap between tiles", "minValue=(0)"),
    BM_INT("holes", 0, -1, "Holes", "displayName=(Holes %), minValue=(0), maxValue=(100)"),
    BM_FLOAT("edge_roughness", 0.0f, -1, "Edge roughness", "minValue=(0)"),
    BM_INT("random_seed", 0, -1, "Random seed", "minValue=(0)"),
    BM_FLOAT("line_shift", 0.5f, -1, "Line shift", "minValue=(0), enable=(::pattern_type=0)"),
    BM_FLOAT("random_shift", 0.0f, -1, "Random shift", "minValue=(0), enable=(::pattern_type=0)"),
    BM_BOOL("row_modify", 0, -1, "if true - custom row parameters", "enable=(::pattern_type=0)"),
    BM_INT("per_row", 1, -1, "every per_row row is modified by corresponding change value", "minValue=(0), enable=(::pattern_type=0, ::row_modify=1)"),
    BM_FLOAT("row_change", 1.0f, -1, "row change value modifying the number of tiles in affected rows", "minValue=(0), enable=(::pattern_type=0, ::row_modify=1)"),
    BM_BOOL("column_modify", 0, -1, "if true - custom column parameters", "enable=(::pattern_type=0)"),
    BM_INT("per_column", 1, -1, "every per_column column is modified by corresponding change value", "minValue=(0), enable=(::pattern_type=0, ::column_modify=1)"),
    BM_FLOAT("column_change", 1.0f, -1, "column change value modifying the number of tiles in affected columns", "minValue=(0), enable=(::pattern_type=0, ::column_modify=1)"),
};

// TexSpeckle
const Record kTexSpeckle[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_FLOAT("size", 1.0f, -1, "Size", nullptr),
};

// TexSmoke
const Record kTexSmoke[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_FLOAT("size", 1.0f, -1, "Size", nullptr),
    BM_INT("iterations", 5, -1, "Iterations", nullptr),
    BM_FLOAT("phase", 0.0f, -1, "Phase", nullptr),
    BM_FLOAT("exponent", 1.5f, -1, "Exponent", nullptr),
};

// TexStucco
const Record kTexStucco[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_FLOAT("size", 1.0f, -1, "Size", nullptr),
    BM_FLOAT("thickness", 4.0f, -1, "Thickness", nullptr),
    BM_FLOAT("threshold", 0.2f, -1, "Threshold", nullptr),
};

// TexSplat
const Record kTexSplat[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_FLOAT("size", 1.0f, -1, "Size", nullptr),
    BM_INT("iterations", 4, -1, "Number of iterations for the fractal generator", nullptr),
    BM_FLOAT("threshold", 0.2f, -1, "Threshold", nullptr),
    BM_FLOAT("smoothing", 0.02f, -1, "Transition smoothing", nullptr),
};

// TexLayeredMax
const Record kTexLayeredMax[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_PLUGIN("textures", IID_COLOR_TEXTURE, 0, nullptr, "gpuSupport=(full)"),
    BM_PLUGIN("masks", IID_COLOR_TEXTURE, 0, nullptr, "gpuSupport=(full)"),
    BM_INT("blend_modes", 1, 0, "0:Normal, 1:Average, 2:Add, 3:Subtract, 4:Darken, 5:Multiply, 6:Color burn, 7:Linear burn, 8:Lighten, 9:Screen, 10:Color Dodge, 11:Linear Dodge, 12:Spotlite, 13:Spotlite blend, 14:Overlay, 15:Softlight, 16:Hardlight, 17:Pinlight, 18:Hardmix, 19:Difference, 20:Exclusion, 21:Hue, 22:Saturation, 23:Color, 24:Value", "enum=(0:Normal; 1:Average; 2:Add; 3:Subtract; 4:Darken; 5:Multiply; 6:Color burn; 7:Linear burn; 8:Lighten; 9:Screen; 10:Color Dodge; 11:Linear Dodge; 12:Spotlite; 13:Spotlite blend; 14:Overlay; 15:Softlight; 16:Hardlight; 17:Pinlight; 18:Hardmix; 19:Difference; 20:Exclusion; 21:Hue; 22:Saturation; 23:Color; 24:Value), gpuSupport=(full)"),
    BM_FLOAT("opacities", 1.0f, 0, "The opacity of each texture", "gpuSupport=(full)"),
    BM_BOOL("allow_negative_colors", 0, -1, "if false negative colors will be clamped", nullptr),
    BM_TEXF_ND("alpha", -1, nullptr, "gpuSupport=(none)"),
};

// TexGradRamp
const Record kTexGradRamp[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_FLOAT("positions", 0.5f, 0, "positions of the given colors", "gpuSupport=(full)"),
    BM_TEX_ND("colors", 0, "the given colors", "gpuSupport=(full)"),
    BM_TEX("texture_map", 0.0f, 0.0f, 0.0f, 0.0f, -1, "the texture used for mapped gradient ramp", "gpuSupport=(full)"),
    BM_INT("gradient_type", 0, -1, "0:four corner, 1:box, 2:diagonal, 3:lighting, 4:linear, 5:mapped, 6:normal, 7:pong, 8:radial, 9:spiral, 10:sweep, 11:tartan", "enum=(0:Four corner; 1:Box; 2:Diagonal; 3:Lighting; 4:Linear; 5:Mapped; 6:Normal; 7:Pong; 8:Radial; 9:Spiral; 10:Sweep; 11:Tartan), gpuSupport=(partial)"),
    BM_INT("interpolation", 1, 0, "0:none, 1:linear, 2:expUp, 3:expDown, 4:smooth, 5:bump, 6:spike", "enum=(0:None; 1:Linear; 2:ExpUp; 3:ExpDown; 4:Smooth; 5:Bump; 6:Spike), gpuSupport=(full)"),
    BM_FLOAT("noise_amount", 0.0f, -1, "Distortion noise amount", "gpuSupport=(full)"),
    BM_INT("noise_type", 0, -1, "0:regular, 1:fractal, 2:turbulence", "enum=(0:Regular; 1:Fractal; 2:Turbulence), gpuSupport=(full)"),
    BM_FLOAT("noise_size", 1.0f, -1, "default = 1.0", "gpuSupport=(full)"),
    BM_FLOAT("noise_phase", 0.0f, -1, "default = 0.0", "gpuSupport=(full)"),
    BM_FLOAT("noise_levels", 4.0f, -1, "default = 4.0", "gpuSupport=(full)"),
    BM_FLOAT("noise_treshold_low", 0.0f, -1, "default = 0.0f", "gpuSupport=(full)"),
    BM_FLOAT("noise_treshold_high", 1.0f, -1, "default = 1.0f", "gpuSupport=(full)"),
    BM_FLOAT("noise_smooth", 0.0f, -1, "default = 0.0f", "gpuSupport=(full)"),
    BM_TEXF("gradient_position", 0.5f, -1, "When 'gradient_type' is 'position' this will specify the position of color in gradient to return", "gpuSupport=(full)"),
};

// TexCompMax
const Record kTexCompMax[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("sourceA", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Left-side operation argument", "displayName=(Left side) gpuSupport=(full)"),
    BM_TEX("sourceB", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Right-side operation argument", "displayName=(Right side) gpuSupport=(full)"),
    BM_INT("operator", 0, -1, "0:Add, 1:Subtract, 2:Difference, 3:Multiply, 4:Divide, 5:Minimum, 6:Maximum, 7:Colorize Shift, 8:Colorize Tint", "displayName=(Comparison operator), enum=(0:Add; 1:Subtract; 2:Difference; 3:Multiply; 4:Divide; 5:Minimum; 6:Maximum; 7:Colorize Shift; 8:Colorize Tint), minValue=(0), maxValue=(8) gpuSupport=(full)"),
    BM_FLOAT("mix_amount", 1.0f, -1, "Global multiplier (0.0-1.0) for the operation", "displayName=(Result multiplier), minValue=(0.0), maxValue=(1.0) gpuSupport=(full)"),
};

// ColorCorrect
const Record kColorCorrect[] = {
    BM_ACOLOR("source_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Source color", nullptr),
    BM_TEX_ND("texture_map", -1, "The texture being color corrected", nullptr),
    BM_BOOL("preprocess", 0, -1, "true to enable preprocessing", "startRollout=(RGB Pre-process), displayName=(Pre-process On)"),
    BM_FLOAT("pre_brightness", 0.0f, -1, "Added to the texture brightness", "enable=(::preprocess=1)"),
    BM_FLOAT("pre_contrast", 1.0f, -1, "Contrast", "enable=(::preprocess=1)"),
    BM_FLOAT("pre_gamma", 1.0f, -1, "Gamma", "enable=(::preprocess=1)"),
    BM_BOOL("pre_mono", 0, -1, "true to convert to grayscale", "enable=(::preprocess=1)"),
    BM_BOOL("pre_invert", 0, -1, "true to invert the input color", "enable=(::preprocess=1)"),
    BM_BOOL("pre_unmult_alpha", 0, -1, "true to unmultiply alpha", "enable=(::preprocess=1)"),
    BM_BOOL("pre_clamp", 0, -1, "true to clamp the input color", "enable=(::preprocess=1)"),
    BM_FLOAT("pre_clamp_min", 0.0f, -1, "low clamp value", "enable=(::preprocess=1, ::pre_clamp=1)"),
    BM_FLOAT("pre_clamp_max", 1.0f, -1, "high clamp value", "enable=(::preprocess=1, ::pre_clamp=1)"),
    BM_BOOL("pre_clamp_normalize", 0, -1, "true to normalize the clamped input to 0.0-1.0", "enable=(::preprocess=1, ::pre_clamp=1)"),
    BM_BOOL("hsl_on", 0, -1, nullptr, "startRollout=(HSL), displayName=(HSL On)"),
    BM_TEXF("hsl_hue_offset", 0.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_TEXF("hsl_hue_gain", 0.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_TEXF("hsl_saturation_offset", 0.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_TEXF("hsl_saturation_gain", 1.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_TEXF("hsl_lightness_offset", 0.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_TEXF("hsl_lightness_gain", 1.0f, -1, nullptr, "enable=(::hsl_on=1)"),
    BM_BOOL("hsv_on", 0, -1, nullptr, "startRollout=(HSV), displayName=(HSV On)"),
    BM_TEXF("hsv_hue_offset", 0.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_TEXF("hsv_hue_gain", 0.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_TEXF("hsv_saturation_offset", 0.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_TEXF("hsv_saturation_gain", 1.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_TEXF("hsv_value_offset", 0.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_TEXF("hsv_value_gain", 1.0f, -1, nullptr, "enable=(::hsv_on=1)"),
    BM_BOOL("rgba_on", 0, -1, nullptr, "startRollout=(RGBA Channel Mapping), displayName=(RGBA Channel Mapping On)"),
    BM_INT("red_channel", 0, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-intensity, 5-in_red, 6-in_green, 7-in_blue, 8-in_alpha, 9-in_intensity, 10-hsl_hue, 11-hsl_saturation, 12-hsl_lightness, 13-hsv_hue, 14-hsv_saturation, 15-hsv_value", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Intensity;5:In Red;6:In Green;7:In Blue;8:In Alpha;9:In Intensity;10:HSL hue;11:HSL saturation;12:HSL lightness;13:HSV hue;14:HSV saturation;15:HSV value), enable=(::rgba_on=1)"),
    BM_TEXF("red_offset", 0.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_TEXF("red_gain", 1.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_INT("green_channel", 0, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-intensity, 5-in_red, 6-in_green, 7-in_blue, 8-in_alpha, 9-in_intensity, 10-hsl_hue, 11-hsl_saturation, 12-hsl_lightness, 13-hsv_hue, 14-hsv_saturation, 15-hsv_value", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Intensity;5:In Red;6:In Green;7:In Blue;8:In Alpha;9:In Intensity;10:HSL hue;11:HSL saturation;12:HSL lightness;13:HSV hue;14:HSV saturation;15:HSV value), enable=(::rgba_on=1)"),
    BM_TEXF("green_offset", 0.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_TEXF("green_gain", 1.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_INT("blue_channel", 0, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-intensity, 5-in_red, 6-in_green, 7-in_blue, 8-in_alpha, 9-in_intensity, 10-hsl_hue, 11-hsl_saturation, 12-hsl_lightness, 13-hsv_hue, 14-hsv_saturation, 15-hsv_value", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Intensity;5:In Red;6:In Green;7:In Blue;8:In Alpha;9:In Intensity;10:HSL hue;11:HSL saturation;12:HSL lightness;13:HSV hue;14:HSV saturation;15:HSV value), enable=(::rgba_on=1)"),
    BM_TEXF("blue_offset", 0.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_TEXF("blue_gain", 1.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_INT("alpha_channel", 0, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-intensity, 5-in_red, 6-in_green, 7-in_blue, 8-in_alpha, 9-in_intensity, 10-hsl_hue, 11-hsl_saturation, 12-hsl_lightness, 13-hsv_hue, 14-hsv_saturation, 15-hsv_value", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Intensity;5:In Red;6:In Green;7:In Blue;8:In Alpha;9:In Intensity;10:HSL hue;11:HSL saturation;12:HSL lightness;13:HSV hue;14:HSV saturation;15:HSV value), enable=(::rgba_on=1)"),
    BM_TEXF("alpha_offset", 0.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_TEXF("alpha_gain", 1.0f, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_BOOL("premultiply_new_alpha", 0, -1, nullptr, "enable=(::rgba_on=1)"),
    BM_BOOL("postprocess", 0, -1, nullptr, "startRollout=(RGB Post-process), displayName=(Post-process On)"),
    BM_BOOL("post_mono", 0, -1, nullptr, "enable=(::postprocess=1)"),
    BM_BOOL("post_invert", 0, -1, nullptr, "enable=(::postprocess=1)"),
    BM_BOOL("post_clamp", 0, -1, nullptr, "enable=(::postprocess=1)"),
    BM_FLOAT("post_clamp_min", 0.0f, -1, nullptr, "enable=(::postprocess=1, ::post_clamp=1)"),
    BM_FLOAT("post_clamp_max", 1.0f, -1, nullptr, "enable=(::postprocess=1, ::post_clamp=1)"),
    BM_BOOL("post_clamp_normalize", 0, -1, nullptr, "enable=(::postprocess=1, ::post_clamp=1)"),
};

// ColorTextureToMono
const Record kColorTextureToMono[] = {
    BM_FLOAT("value", 0.0f, -1, nullptr, nullptr),
    BM_TEX("color_texture", 0.0f, 0.0f, 0.0f, 0.0f, -1, nullptr, nullptr),
};

// ColorCorrection
const Record kColorCorrection[] = {
    BM_ACOLOR("source_color", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Source color", nullptr),
    BM_TEX_ND("texture_map", -1, "The texture being color corrected", nullptr),
    BM_INT("rewire_red", 0, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-redinv, 5-greeninv, 6-blueinv, 7-alphainv, 8-monochrome, 9-One, 10-Zero", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Redinv;5:Greeninv;6:Blueinv;7:Alphainv;8:Monochrome;9:One;10:Zero), startRollout=(Channels)"),
    BM_INT("rewire_green", 1, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-redinv, 5-greeninv, 6-blueinv, 7-alphainv, 8-monochrome, 9-One, 10-Zero", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Redinv;5:Greeninv;6:Blueinv;7:Alphainv;8:Monochrome;9:One;10:Zero)"),
    BM_INT("rewire_blue", 2, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-redinv, 5-greeninv, 6-blueinv, 7-alphainv, 8-monochrome, 9-One, 10-Zero", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Redinv;5:Greeninv;6:Blueinv;7:Alphainv;8:Monochrome;9:One;10:Zero)"),
    BM_INT("rewire_alpha", 3, -1, "0-red, 1-green, 2-blue, 3-alpha, 4-redinv, 5-greeninv, 6-blueinv, 7-alphainv, 8-monochrome, 9-One, 10-Zero", "enum=(0:Red;1:Green;2:Blue;3:Alpha;4:Redinv;5:Greeninv;6:Blueinv;7:Alphainv;8:Monochrome;9:One;10:Zero)"),
    BM_FLOAT("hue_shift", 0.0f, -1, "added to the color hue", "startRollout=(Color), minValue=(-180), maxValue=(180)"),
    BM_FLOAT("saturation", 0.0f, -1, "added to the color saturation", "minValue=(-1), maxValue=(1)"),
    BM_ACOLOR("hue_tint", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Hue tint", nullptr),
    BM_FLOAT("tint_strength", 0.0f, -1, "", "minValue=(0), maxValue=(1)"),
    BM_INT("lightness_mode", 0, -1, "Lightness mode (0 - standard, 1 - advanced)", "startRollout=(Lightness), enum=(0:Standard;1:Advanced)"),
    BM_FLOAT("brightness", 0.0f, -1, "Value is added to the texture brightness", "minValue=(-1), maxValue=(1), enable=(::lightness_mode=0)"),
    BM_FLOAT("contrast", 1.0f, -1, "", "minValue=(0), maxValue=(2), enable=(::lightness_mode=0)"),
    BM_INT("adv_exposure_mode", 0, -1, "Exposure mode (0 - Gain, 1 - F-Stops, 2 - Printer Lights)", "displayName=(Exposure Mode), enum=(0:Gain;1:F-Stops;2:Printer Lights), enable=(::lightness_mode=1)"),
    BM_FLOAT("adv_brightness", 1.0f, -1, "Color multiplier", "displayName=(Brightness), minValue=(-10), maxValue=(10), enable=(::lightness_mode=1)"),
    BM_FLOAT("adv_contrast", 1.0f, -1, "Color contrast", "displayName=(Gamma / Contrast), minValue=(0.01), enable=(::lightness_mode=1)"),
    BM_FLOAT("adv_base", 1.0f, -1, "Contrast base", "displayName=(Base), minValue=(0.01), enable=(::lightness_mode=1)"),
    BM_FLOAT("adv_offset", 0.0f, -1, "Color offset", "minValue=(-2), maxValue=(2), displayName=(Offset), enable=(::lightness_mode=1)"),
    BM_BOOL("adv_use_red", 0, -1, "true to use the red component ov the adv_rgb_* parameters", "startRollout=(), displayName=(Use Red), enable=(::lightness_mode=1)"),
    BM_BOOL("adv_use_green", 0, -1, "true to use the green component ov the adv_rgb_* parameters", "displayName=(Use Green), enable=(::lightness_mode=1)"),
    BM_BOOL("adv_use_blue", 0, -1, "true to use the blue component ov the adv_rgb_* parameters", "displayName=(Use Blue), enable=(::lightness_mode=1)"),
    BM_COLOR("adv_rgb_brightness", 1.0f, 1.0f, 1.0f, -1, "Color multiplier rgb", "displayName=(RGB Brightness), enable=(::lightness_mode=1)"),
    BM_COLOR("adv_rgb_contrast", 1.0f, 1.0f, 1.0f, -1, "Color contrast rgb", "displayName=(RGB Contrast), enable=(::lightness_mode=1)"),
    BM_COLOR("adv_rgb_base", 1.0f, 1.0f, 1.0f, -1, "Contrast base rgb", "displayName=(RGB Base), enable=(::lightness_mode=1)"),
    BM_COLOR("adv_rgb_offset", 0.0f, 0.0f, 0.0f, -1, "Color offset rgb", "displayName=(RGB Offset), enable=(::lightness_mode=1)"),
    BM_FLOAT("adv_printer_lights_per", 0.0f, -1, "Printer lights per", "startRollout=(), displayName=(Printer Lights per Stop), enable=(::lightness_mode=1, ::adv_exposure_mode=2)"),
};

// TexVarnelWood
const Record kTexVarnelWood[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
    BM_COLOR("noise_color1", 0.0f, 0.0f, 0.0f, -1, "noise color 1", "displayName=(Color 1), overridenBy=(noise_map1)"),
    BM_COLOR("noise_color2", 0.0f, 0.0f, 0.0f, -1, "noise color 2", "displayName=(Color 2), overridenBy=(noise_map2)"),
    BM_COLOR("noise_color3", 0.0f, 0.0f, 0.0f, -1, "noise color 3", "displayName=(Grain Color), enable=(grain_lock=0), overridenBy=(noise_map3)"),
    BM_TEX_ND("noise_map1", -1, "noise map 1", "displayName=(Color 1 (map)), overrides=(noise_color1)"),
    BM_TEX_ND("noise_map2", -1, "noise map 2", "displayName=(Color 2 (map)), overrides=(noise_color2)"),
    BM_BOOL("grain_lock", 0, -1, "grain lock", "displayName=(Grain Color same as Color 2)"),
    BM_TEX_ND("noise_map3", -1, "noise map 3", "displayName=(Grain Color (map)), enable=(::grain_lock=0), overrides=(noise_color3)"),
    BM_FLOAT("rand_seed", 12.345f, -1, "random seed", "startRollout=(General), displayName=(Seed), minValue=(0.0)"),
    BM_INT("wood_type", 0, -1, "0:Radial wood, 1:Perlin wood, 2:Simplex wood, 3:Linear wood", "enum=(0:Radial wood; 1:Perlin wood; 2:Simplex wood; 3:Linear wood), displayName=(Wood type)"),
    BM_FLOAT("wood_size", 3.0f, -1, "wood size", "displayName=(Size), minValue=(0.0)"),
    BM_FLOAT("low_tresh", 0.3f, -1, "low treshold", "displayName=(Low), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("high_tresh", 1.0f, -1, "high treshold", "displayName=(High), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("wood_skew", 0.75f, -1, "wood skew", "displayName=(Skew), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("width_var", 0.5f, -1, "width variation", "displayName=(Width Variation), minValue=(0.0)"),
    BM_FLOAT("gain_var", 0.75f, -1, "gain variation", "displayName=(Gain Variation), minValue=(0.0), maxValue=(1.0)"),
    BM_FLOAT("trunk_str", 1.0f, -1, "trunk strength", "startRollout=(Trunk wobble), displayName=(Strength), minValue=(0.0)"),
    BM_FLOAT("trunk_freq", 0.04f, -1, "trunk frequency", "displayName=(Frequency), minValue=(0.001)"),
    BM_FLOAT("radial_str", 0.25f, -1, "radial strength", "startRollout=(Radial noise), displayName=(Strength), minValue=(0.0)"),
    BM_FLOAT("radial_freq", 0.1f, -1, "radial frequency", "displayName=(Frequency), minValue = (0.001)"),
    BM_FLOAT("radial_z", 0.01f, -1, "radial Z frequency", "displayName=(Z Frequency), minValue = (0.0)"),
    BM_FLOAT("angle_str", 0.1f, -1, "angle strength", "startRollout=(Angular noise), displayName=(Strength), minValue=(0.0)"),
    BM_FLOAT("angle_freq", 1.0f, -1, "angle frequency", "displayName=(Frequency), minValue=(0.001)"),
    BM_FLOAT("angle_rad", 15.0f, -1, "angle radius", "displayName=(Radius), minValue=(0.001)"),
    BM_FLOAT("grain_str", 0.2f, -1, "grain strength", "startRollout=(Grain), displayName=(Amount), minValue=(0.0)"),
    BM_FLOAT("grain_freq", 5.0f, -1, "grain frequency", "displayName=(Frequency), minValue=(0.001)"),
    BM_BOOL("use_dist", 0, -1, "use distortion", "startRollout=(Distortion), displayName=(Use distortion)"),
    BM_FLOAT("dist_str", 0.1f, -1, "distortion strength", "displayName=(Strength), enable=(::use_dist=1), minValue=(0.0), maxValue=(1000.0)"),
    BM_TEX_ND("dist_map", -1, "distortion map - works similarly to a bump map, solid colors have no effect", "displayName=(Distortion (map)), enable=(::use_dist=1), attributes=(textureSlot)"),
    BM_TEX_ND("dist_map2", -1, "texture for distortion strength", "displayName=(Distortion Strength (map)), enable=(::use_dist=1), attributes=(textureSlot)"),
    BM_INT("samples", 4, -1, "samples", "startRollout=(Super Sampling), displayName=(Samples), minValue=(1)"),
    BM_TEX_ND("tex_size", -1, "texture for the size", "startRollout=(Map parameters), displayName=(Size (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_low", -1, "texture for low treshhold", "displayName=(Threshold low (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_high", -1, "texture for high greshhold", "displayName=(Threshold high (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_skew", -1, "texture for skew", "displayName=(Skew (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_width_var", -1, "texture for width variation", "displayName=(Width variation (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_gain_var", -1, "texture for gain variation", "displayName=(Gain variation (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_trunk_str", -1, "texture for trunk strength", "displayName=(Trunk strength (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_trunk_freq", -1, "texture for trunk frequency", "displayName=(Trunk frequency (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_radial_str", -1, "texture for radial strength", "displayName=(Radial strength (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_radial_freq", -1, "texture for radial frequency", "displayName=(Radial frequency (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_z_str", -1, "texture for radial z strength", "displayName=(Radial Z frequency (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_ang_str", -1, "texture for angular strength", "displayName=(Angular strength (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_ang_freq", -1, "texture for angular frequency", "displayName=(Angular frequency (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_ang_rad", -1, "texture for angular radius", "displayName=(Angular radius (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_grain_str", -1, "texture for grain strength", "displayName=(Grain strength (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_grain_freq", -1, "texture for grain frequency", "displayName=(Grain frequency (map)), attributes=(textureSlot)"),
    BM_BOOL("use_curve_input", 0, -1, nullptr, nullptr),
    BM_OUT_TEXF("curve_output", "Calculated blend amount to be tranformed by the bezier curve!", nullptr),
    BM_TEXF("curve_input", 0.5f, -1, "If curve is used the output value will be taken from this texture", nullptr),
};

// TexVarnelTile
const Record kTexVarnelTile[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
    BM_COLOR("noise_color1", 0.0f, 0.0f, 0.0f, -1, "noise color 1", "overridenBy=(noise_map1)"),
    BM_COLOR("noise_color2", 0.0f, 0.0f, 0.0f, -1, "noise color 2", "overridenBy=(noise_map2)"),
    BM_COLOR("noise_color3", 0.0f, 0.0f, 0.0f, -1, "noise color 3", "enable=(::lock_edge=0), overridenBy=(noise_map3)"),
    BM_TEX_ND("noise_map1", -1, "noise map 1", "displayName=(Color #1 (map)), overrides=(noise_color1)"),
    BM_TEX_ND("noise_map2", -1, "noise map 2", "displayName=(Edge color (map)), overrides=(noise_color2)"),
    BM_BOOL("lock_edge", 1, -1, "lock edge", "displayName=(Color 2 same as Edge color)"),
    BM_TEX_ND("noise_map3", -1, "noise map 3", "displayName=(Color #2 (map)), enable=(::lock_edge=0), overrides=(noise_color3)"),
    BM_FLOAT("tile_size", 25.0f, -1, "tile size", "displayName=(Size), startRollout=(Tiling), minValue=(0.0), maxValue=(1000000.0)"),
    BM_INT("tile_style", 0, -1, "tile style", "displayName=(Style), enum=(0:Custom; 1:Herringbone; 2:Stack Bond; 3:Stretcher Bond; 4:Flemish Stretcher Bond; 5:Common Bond; 6:Flemish Bond; 7:Monk Bond; 8:Flemish Garden Wall Bond; 9:English Bond; 10:English Cross Bond; 11:Double English Cross Bond)"),
    BM_FLOAT("tile_width", 4.0f, -1, "tile width", "displayName=(Tile Width), minValue=(0.0), maxValue=(1000000.0)"),
    BM_FLOAT("tile_height", 2.0f, -1, "tile height", "displayName=(Tile Height), minValue=(0.0), maxValue=(1000000.0), enable=(::tile_style!=1)"),
    BM_FLOAT("edge_width", 0.1f, -1, "edge width", "displayName=(Edge Width), minValue=(0.0), maxValue=(1000000.0)"),
    BM_FLOAT("edge_height", 0.1f, -1, "edge height", "displayName=(Edge Height), minValue=(0.0), maxValue=(1000000.0)"),
    BM_FLOAT("tile_width2", 0.0f, -1, "tile width 2", "displayName=(Tile Width Variation %), startRollout=(), minValue=(0.0), maxValue=(100.0), enable=(::tile_style!=1)"),
    BM_FLOAT("tile_height2", 0.0f, -1, "tile height 2", "displayName=(Tile Height Variation %), minValue=(0.0), maxValue=(100.0), enable=(::tile_style!=1)"),
    BM_FLOAT("edge_width2", 0.0f, -1, "edge width 2", "displayName=(Edge Width Variation %), minValue=(0.0), maxValue=(100.0)"),
    BM_FLOAT("edge_height2", 0.0f, -1, "edge height 2", "displayName=(Edge Height Variation %), minValue=(0.0), maxValue=(100.0)"),
    BM_INT("soften", 2, -1, "tile soften", "displayName=(Soften), startRollout=(), enum=(0:None;1:Linear;2:Round;3:Smooth)"),
    BM_FLOAT("soften_rad", 0.1f, -1, "soften radius", "displayName=(Soften Radius), minValue=(0.0), maxValue=(1000000.0), enable=(::soften!=0)"),
    BM_BOOL("round", 1, -1, "round", "displayName=(Round corners)"),
    BM_FLOAT("round_rad", 0.3f, -1, "round radius", "displayName=(Round Radius), minValue=(0.0), maxValue=(1000000.0), enable=(::round=1)"),
    BM_BOOL("map_uv", 1, -1, "map uv", "displayName=(Enable Tile Mapping), startRollout=(Tile UV Mapping)"),
    BM_INT("uv_channel", 1, -1, "uv channel", "displayName=(Tile UV Channel), minValue=(1), maxValue=(99), enable=(::map_uv=1)"),
    BM_INT("auto", 5, -1, "auto scaling", "displayName=(Auto Scaling), enum=(0:No auto scale; 1:UV; 2:UV Fit; 3:UV Fit Keep aspect; 4:UV Normalized; 5:UV Normalized Keep aspect), enable=(::map_uv=1)"),
    BM_FLOAT("rand_X", 0.0f, -1, "random X", "displayName=(Random X Offset), minValue=(0.0), maxValue=(1000000.0), enable=(::map_uv=1)"),
    BM_FLOAT("rand_Y", 0.0f, -1, "random Y", "displayName=(Random Y Offset), minValue=(0.0), maxValue=(1000000.0), enable=(::map_uv=1)"),
    BM_FLOAT("rand_SX", 0.0f, -1, "random SX", "displayName=(Random X Scale), minValue=(0.0), maxValue=(1000000.0), enable=(::map_uv=1)"),
    BM_FLOAT("rand_SY", 0.0f, -1, "random SY", "displayName=(Random Y Scale), minValue=(0.0), maxValue=(1000000.0), enable=(::map_uv=1,::lock=0)"),
    BM_BOOL("lock", 1, -1, "lock", "displayName=(Uniform Scale), enable=(::map_uv=1)"),
    BM_INT("rot_uv", 2, -1, "rotate uv", "displayName=(Random Rotation), enum=(0:None;1:180 Degrees;2:90 Degrees;3:Random), enable=(::map_uv=1)"),
    BM_FLOAT("rand_rot", 0.0f, -1, "random rotation", "displayName=(Degrees), minValue=(0.0), maxValue=(180.0), enable=(::map_uv=1,::rot_uv=3)"),
    BM_BOOL("flip_X", 1, -1, "flip X", "displayName=(Random flip X-axis), enable=(::map_uv=1)"),
    BM_BOOL("flip_Y", 1, -1, "flip Y", "displayName=(Random flip Y-axis), enable=(::map_uv=1)"),
    BM_BOOL("center", 1, -1, "center", "displayName=(Center UV Mapping), startRollout=()"),
    BM_INT("center_channel", 1, -1, "center channel", "displayName=(Center UV Channel), minValue=(1), maxValue=(99), enable=(::center=1)"),
    BM_BOOL("rand_Z", 1, -1, "random Z", "displayName=(Randomize MultiTexture and VarnelGradient), startRollout=()"),
    BM_STRING("pattern", "0,1,1/.5,.5,1", -1, "offset, height, width1, width2, ... / offset, height, width1 ... Negative offset will be multiplied by row number try: -.25,1,1", "displayName=(Pattern), startRollout=(Custom Bond)"),
    BM_BOOL("use_dist", 0, -1, "use distortion", "displayName=(Use Distortion), startRollout=(Distortion)"),
    BM_FLOAT("dist_str", 0.1f, -1, "distortion strength", "displayName=(Strength), minValue=(0.0), maxValue=(1000.0), enable=(::use_dist=1)"),
    BM_TEX_ND("dist_map", -1, "distortion map - works similarly to a bump map, solid colors have no effect", "displayName=(Distortion (map)), enable=(::use_dist=1), attributes=(textureSlot)"),
    BM_TEX_ND("dist_map2", -1, "texture for distortion strength", "displayName=(Distortion Strength (map)), enable=(::use_dist=1), attributes=(textureSlot)"),
    BM_TEX_ND("tex_soften_rad", -1, "texture for soften radius", "startRollout=(Map parameters), displayName=(Soften Radius (map)), attributes=(textureSlot)"),
    BM_TEX_ND("tex_round_rad", -1, "texture for round radius", "displayName=(Round Radius (map)), attributes=(textureSlot)"),
};

// TexVarnelNoise
const Record kTexVarnelNoise[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
    BM_COLOR("noise_color1", 0.0f, 0.0f, 0.0f, -1, "noise color 1", "displayName=(Color 1), overridenBy=(noise_map1), gpuSupport=(full)"),
    BM_COLOR("noise_color2", 0.0f, 0.0f, 0.0f, -1, "noise color 2", "displayName=(Color 2), overridenBy=(noise_map2), gpuSupport=(full)"),
    BM_TEX_ND("noise_map1", -1, "noise map 1", "displayName=(Color 1 (map)), overrides=(noise_color1), gpuSupport=(full)"),
    BM_TEX_ND("noise_map2", -1, "noise map 2", "displayName=(Color 2 (map)), overrides=(noise_color2), gpuSupport=(full)"),
    BM_FLOAT("noise_size", 25.0f, -1, "noise size", "startRollout=(General), displayName=(Size), minValue=(0.0), gpuSupport=(full)"),
    BM_FLOAT("low_tresh", 0.0f, -1, "default = 0.0f", "displayName=(Low), minValue=(0.0), maxValue=(1000.0), gpuSupport=(full)"),
    BM_FLOAT("high_tresh", 1.0f, -1, "default = 1.0f", "displayName=(High), minValue=(0.0), maxValue=(1000.0), gpuSupport=(full)"),
    BM_INT("uvw_dist", 1, -1, "UVW distance", "startRollout=(Noise Function), displayName=(UVW), enum=(0:Normal;1:Radial;2:Spherical), gpuSupport=(none)"),
    BM_INT("noise_function", 1, -1, "noise function", "displayName=(Noise Type), enum=(0:Perlin 2D;1:Perlin 3D;2:Perlin 4D;3:Simplex 2D;4:Simplex 3D;5:Simplex 4D;6:Worley (Voronoi)), gpuSupport=(full)"),
    BM_FLOAT("noise_phase", 0.0f, -1, "noise phase", "displayName=(Phase), enable=(::noise_function=2;::noise_function=5), minValue=(-1000.0), maxValue=(1000.0), softMinValue=(-1.0), softMaxValue=(1.0), gpuSupport=(full)"),
    BM_FLOAT("worley_spread", 3.0f, -1, "worley spread", "displayName=(Spread), enable=(::noise_function=6), minValue=(0.0), maxValue=(1000.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_FLOAT("worley_F1", 1.0f, -1, "worley F1", "displayName=(F1), enable=(::noise_function=6), minValue=(-1000.0), maxValue=(1000.0), softMinValue=(-10.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_FLOAT("worley_F2", 0.0f, -1, "worley F2", "displayName=(F2), enable=(::noise_function=6), minValue=(-1000.0), maxValue=(1000.0), softMinValue=(-10.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_FLOAT("worley_F3", 0.0f, -1, "worley F3", "displayName=(F3), enable=(::noise_function=6), minValue=(-1000.0), maxValue=(1000.0), softMinValue=(-10.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_FLOAT("worley_F4", 0.0f, -1, "worley F4", "displayName=(F4), enable=(::noise_function=6), minValue=(-1000.0), maxValue=(1000.0), softMinValue=(-10.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_INT("worley_distance", 0, -1, "worley distance", "displayName=(Distance), enum=(0:Linear;1:Square;2:Manhattan;3:Chebychev;4:Minkovsky 0.5;5:Minkovsky 4), enable=(::noise_function=6), gpuSupport=(full)"),
    BM_INT("fractal_type", 0, -1, "fractal type", "startRollout=(Noise Fractal), displayName=(Fractal), enum=(0:None;1:Fractal;2:Turbulence;3:fBm;4:fBm Turbulence;5:Hetero Terrain;6:Hybrid Multi Fractal;7:Ridged Multi Fractal), gpuSupport=(full)"),
    BM_FLOAT("fractal_levels", 3.0f, -1, "fractal levels", "displayName=(Levels), enable=(::fractal_type!=0), minValue=(1.0), maxValue=(20.0), gpuSupport=(full)"),
    BM_FLOAT("fractal_offset", 0.0f, -1, "fractal offset", "displayName=(Offset), enable=(::fractal_type=5;::fractal_type=6;::fractal_type=7), minValue=(0.0), maxValue=(100.0), softMaxValue=(1.0), gpuSupport=(full)"),
    BM_FLOAT("fractal_gain", 5.0f, -1, "fractal gain", "displayName=(Gain), enable=(::fractal_type=6;::fractal_type=7), minValue=(0.0), maxValue=(100.0), gpuSupport=(full)"),
    BM_FLOAT("fractal_lacunarity", 0.0f, -1, "fractal lacunarity", "displayName=(Lacunarity), enable=(::fractal_type>=3), minValue=(0.0), maxValue=(100.0), softMaxValue=(10.0), gpuSupport=(full)"),
    BM_FLOAT("fractal_H", 0.0f, -1, "fractal H", "displayName=(Exponent), enable=(::fractal_type>=3), minValue=(0.0), maxValue=(100.0), softMaxValue=(1.0), gpuSupport=(full)"),
    BM_BOOL("use_dist", 0, -1, "use distortion", "startRollout=(Distortion), displayName=(Use distortion), gpuSupport=(none)"),
    BM_FLOAT("dist_str", 0.1f, -1, "distortion strength", "displayName=(Distortion Strength), enable=(::use_dist=1), minValue=(0.0), maxValue=(1000.0), softMaxValue=(100.0), gpuSupport=(none)"),
    BM_TEX_ND("dist_map", -1, "distortion map - works similarly to a bump map, solid colors have no effect", "displayName=(Distortion (map)), enable=(::use_dist=1), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("dist_map2", -1, "texture for distortion strength", "displayName=(Distortion Strength (map)), enable=(::use_dist=1), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_size", -1, "texture for the size", "startRollout=(Map parameters), displayName=(Size (map)), attributes=(textureSlot), gpuSupport=(full)"),
    BM_TEX_ND("tex_low", -1, "texture for low threshold", "displayName=(Threshold low (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_high", -1, "texture for high threshold", "displayName=(Threshold high (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_phase", -1, "texture for phase", "displayName=(Phase (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_spread", -1, "texture for spread", "displayName=(Spread (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_F1", -1, "texture for F1", "displayName=(F1 (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_F2", -1, "texture for F2", "displayName=(F2 (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_F3", -1, "texture for F3", "displayName=(F3 (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_F4", -1, "texture for F4", "displayName=(F4 (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_levels", -1, "texture for fractal levels", "displayName=(Levels (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_offset", -1, "texture for fractal offset", "displayName=(Offset (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_gain", -1, "texture for fractal gain", "displayName=(Gain (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_lacunarity", -1, "texture for fractal lacunarity", "displayName=(Lacunarity (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_TEX_ND("tex_exponent", -1, "texture for exponent", "displayName=(Exponent (map)), attributes=(textureSlot), gpuSupport=(none)"),
    BM_BOOL("use_curve_input", 0, -1, nullptr, "gpuSupport=(none)"),
    BM_OUT_TEXF("curve_output", "Calculated blend amount to be tranformed by the bezier curve!", "gpuSupport=(none)"),
    BM_TEXF("curve_input", 0.5f, -1, "If curve is used the output value will be taken from this texture", "gpuSupport=(none)"),
};

// TexVarnelGrad
const Record kTexVarnelGrad[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
    BM_FLOAT("positions", 0.5f, -1, "positions of the given colors", nullptr),
    BM_TEX_ND("colors", 0, "the given colors", nullptr),
    BM_TEX_ND("texture_map", -1, "the texture used for mapped gradient ramp", nullptr),
    BM_INT("gradient_type", 0, -1, "0:1D linear, 1:2D radial, 2:2D rectangle, 3:2D diagonal, 4:2D Pong, 5:2D Spiral, 6:2D Sweep, 7:2D tartan, 8:3D Spherical, 9:3D Box", "enum=(0:1D linear; 1:2D radial; 2:2D rectangle; 3:2D diagonal; 4:2D Pong; 5:2D Spiral; 6:2D Sweep; 7:2D tartan; 8:3D Spherical; 9:3D Box)"),
    BM_INT("interpolation", 0, -1, "0:linear, 1:smooth, 2:solid nearest, 3:solid left, 4:solid right", "enum=(0:linear; 1:smooth; 2:solid nearest; 3:solid left; 4:solid right)"),
    BM_FLOAT("ior", 1.6f, -1, "Fresnel ior to use", nullptr),
    BM_INT("reverse", 0, -1, "Whether to reverse the gradient", nullptr),
    BM_FLOAT("range_min", 0.0f, -1, "Minimum range", nullptr),
    BM_FLOAT("range_max", 1.0f, -1, "Maximum range", nullptr),
    BM_INT("range_loop", 0, -1, "0:Stretch, 1:Tile, 2:Mirror, 3:None", "enum=(0:Stretch; 1:Tile; 2:Mirror; 3:None)"),
    BM_INT("use_dist", 0, -1, "Whether to use distortion", nullptr),
    BM_FLOAT("dist_str", 0.0f, -1, "Distortion strength", "enable=(::use_dist=1)"),
    BM_TEX_ND("dist_map", -1, "Distortion texture", "enable=(::use_dist=1)"),
    BM_INT("type", 0, -1, "0:UVW, 1:Normal, 2:Distance, 3:Light, 4:Map, 5:Random, 6:Particle age, 7:Particle speed, 8:Particle size", "enum=(0:UVW; 1:Normal; 2:Distance; 3:Light; 4:Map; 5:Random; 6:Particle age; 7:Particle speed; 8:Particle size)"),
    BM_INT("normal_type", 0, -1, "0:View, 1:Local X, 2:Local Y, 3:Local Z, 4:World X, 5:World Y, 6:World Z, 7:Camera X, 8:Camera Y, 9:Camera Z, 10:To Object, 11:Object Z", "enum=(0:View; 1:Local X; 2:Local Y; 3:Local Z; 4:World X; 5:World Y; 6:World Z; 7:Camera X; 8:Camera Y; 9:Camera Z; 10:To Object; 11:Object Z)"),
    BM_INT("normal_function", 0, -1, "0:Perpendicular, 1:Towards, 2:Fresnel", "enum=(0:Perpendicular; 1:Towards; 2:Fresnel)"),
    BM_BOOL("use_curve_input", 0, -1, nullptr, nullptr),
    BM_OUT_TEXF("curve_output", "Calculated blend amount to be tranformed by the bezier curve!", nullptr),
    BM_TEXF("curve_input", 0.5f, -1, "If curve is used the gradient value will be taken from this texture", nullptr),
};

// TexVarnelDistortion
const Record kTexVarnelDistortion[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_BOOL("cam_space", 0, -1, "Calculations in camera space", nullptr),
    BM_TEX_ND("map_source", 0, "map to be distorted", nullptr),
    BM_TEX_ND("dist_map", 0, "distortion map", nullptr),
    BM_TEX_ND("dist_map2", 0, "distortion map 2", nullptr),
    BM_FLOAT("dist_str", 0.1f, -1, "distortion strength", nullptr),
    BM_BOOL("use_dist", 0, -1, "use distortion", nullptr),
};

// LightAmbientMax
const Record kLightAmbientMax[] = {
    BM_BOOL("enabled", 1, -1, "true if the light is enabled", nullptr),
    BM_INT("mode", 0, -1, "Specifies which rays are affected by the ambient light", "enum=(0:Direct + GI;1:Direct Light;2:GI)"),
    BM_FLOAT("gi_min_distance", 0.0f, -1, "minimal distance for gi rays", nullptr),
    BM_TEX("color", 0.5f, 0.5f, 0.5f, 1.0f, -1, "The ambient color", nullptr),
    BM_BOOL("compensate_exposure", 1, -1, "true to compensate for camera exposure", nullptr),
};

// LightDirectMax
const Record kLightDirectMax[] = {
    BM_BOOL("enabled", 1, -1, "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter if it is animated, or if another object depends on this node but it must not be rendered", "startRollout=(Basic), gpuSupport=(full)"),
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "The transformation of the light", "gpuSupport=(full)"),
    BM_VECTOR("pivot_offset", 0.0f, 0.0f, 0.0f, -1, "Pivot point from the host application. Does not affect rendering.", nullptr),
    BM_ACOLOR("color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Color of the light", "overridenBy=(color_tex), gpuSupport=(full)"),
    BM_TEX_ND("color_tex", -1, "A color texture that if present will override the color parameter", "overrides=(color), gpuSupport=(none)"),
    BM_BOOL("affectDiffuse", 1, -1, "True if the light produces diffuse lighting and false otherwise.", "displayName=(Affect diffuse), startRollout=(Options), gpuSupport=(full)"),
    BM_BOOL("affectSpecular", 1, -1, "True if the light produces specular hilights and false otherwise.", "displayName=(Affect specular), gpuSupport=(full)"),
    BM_FLOAT("diffuse_contribution", 1.0f, -1, "Diffuse contribution for the light.", "gpuSupport=(full)"),
    BM_FLOAT("specular_contribution", 1.0f, -1, "Specular contribution for the light.", "gpuSupport=(full)"),
    BM_BOOL("use_global_light_level", 1, -1, "true if the light should use the global light level setting", "gpuSupport=(full)"),
    BM_STRING("scene_name", "", 0, "A list of strings identifying the original scene node name for which this Tindra Plugin was generated. The first string is directly the node name.", "gpuSupport=(none)"),
    BM_BOOL("bumped_below_surface_check", 0, -1, "True if the bumped normal should be used to check if the light direction is below the surface.", "displayName=(Bumped normal check), gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of parameter samples for motion blur.", "gpuSupport=(full)"),
    BM_BOOL("shadows", 1, -1, "true if the light casts shadows and false otherwise", "startRollout=(Shadows), gpuSupport=(full)"),
    BM_COLOR("shadowColor", 0.0f, 0.0f, 0.0f, -1, "The shadow color. Anything but black is not physically accurate.", "overridenBy=(shadowColor_tex), gpuSupport=(none)"),
    BM_TEX_ND("shadowColor_tex", -1, "A color texture that if present will override the shadowColor parameter", "overrides=(shadowColor), gpuSupport=(none)"),
    BM_FLOAT("shadowBias", 0.0f, -1, "Shadow offset from the surface. Higher values move the shadow toward the object while lower values move it away. Extreme values can cause undesired results like shadow leaking or detached shadows.", "displayName=(Shadow bias), quantityType=(distance), gpuSupport=(full)"),
    BM_INT("photonSubdivs", 500, -1, "Determines the number of photons emitted by this light when calculating the Global Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Photon subdivs), minValue=(0), startRollout=(Photon emission), gpuSupport=(none)"),
    BM_INT("causticSubdivs", 1000, -1, "Determines the number of photons emitted by this light when calculating the Caustics Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Caustics subdivs), minValue=(0), gpuSupport=(none)"),
    BM_FLOAT("diffuseMult", 1.0f, -1, "Multiplier for the brightness of the diffuse photons.", "displayName=(Diffuse multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("causticMult", 1.0f, -1, "Multiplier for the brightness of the caustics photons.", "displayName=(Caustics multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("cutoffThreshold", 0.001f, -1, "Light cut-off threshold (speed optimization). If the light intensity for a point is below this threshold, the light will not be computed. Larger values cut away more of the light, while lower values make the light range larger. When this value is 0.0, the light is calculated for all surfaces.", "displayName=(Cut-off threshold), minValue=(0.0), startRollout=(Sampling), gpuSupport=(none)"),
    BM_PLUGIN("channels", IID_RENDER_CHANNEL, 0, "Render channels the result of this light will be written to", "startRollout=(Channels), gpuSupport=(none)"),
    BM_PLUGIN("channels_raw", IID_RENDER_CHANNEL, 0, "Render channels the raw diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_diffuse", IID_RENDER_CHANNEL, 0, "Render channels the diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_specular", IID_RENDER_CHANNEL, 0, "Render channels the specular result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_full", IID_RENDER_CHANNEL, 0, "Render channels the full (direct+indirect) result of this light will be written to", "startRollout=(<EndRollout>), gpuSupport=(full)"),
    BM_INT("units", 0, -1, "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)", "enum=(0:Default; 1:Lumens; 2:lm/m/m/sr; 3:Watts; 4:w/m/m/sr), startRollout=(Basic), gpuSupport=(full)"),
    BM_FLOAT("intensity", 1.0f, -1, "Light intensity", "overridenBy=(intensity_tex), gpuSupport=(full)"),
    BM_TEXF_ND("intensity_tex", -1, "A float texture that if present will override the intensity parameter", "overrides=(intensity), startRollout=(<EndRollout>), gpuSupport=(none)"),
    BM_BOOL("areaSpeculars", 0, -1, "If true, the highlight will match the shape of the light; if false, highlights will always be calculated as from a point light", "startRollout=(Options), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius", 0.0f, -1, "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows", "quantityType=(distance), overridenBy=(shadowRadius_tex), startRollout=(Shadows), gpuSupport=(full)"),
    BM_TEXF_ND("shadowRadius_tex", -1, "A float texture that if present will override the shadows radius parameter", "overrides=(shadowRadius), gpuSupport=(none)"),
    BM_BOOL("storeWithIrradianceMap", 0, -1, "When this option is on and GI calculation is set to Irradiance map Tindra will calculate the effects of this light and store them in the irradiance map. The result is that the irradiance map is computed more slowly but the rendering takes less time. You can also save the irradiance map and reuse it later.", "displayName=(Store with irradiance map), startRollout=(Options), gpuSupport=(none)"),
    BM_INT("shadowSubdivs", 8, -1, "Controls the number of samples used to compute lighting", "minValue=(1), maxValue=(1000), quantityType=(localSubdivs), startRollout=(Shadows), gpuSupport=(none)"),
    BM_TEX_ND("projector_map", -1, nullptr, "gpuSupport=(none)"),
    BM_INT("decay_type", 0, -1, "Decay type (0 - no decay, 1 - linear, 2 - square)", "enum=(0:No decay; 1:Linear; 2:Square), startRollout=(Attenuation), gpuSupport=(none)"),
    BM_FLOAT("decay_start", 1.0f, -1, "Minimum distance to start applying decay", "gpuSupport=(none)"),
    BM_BOOL("near_attenuation", 0, -1, "true to use near attenuation", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_start", 0.0f, -1, "Near attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_end", 0.0f, -1, "Near attenuation end distance", "gpuSupport=(full)"),
    BM_BOOL("far_attenuation", 0, -1, "true to use far attenuation", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_start", 0.0f, -1, "far attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_end", 0.0f, -1, "far attenuation end distance", "gpuSupport=(full)"),
    BM_INT("shadowShape", 0, -1, "Shape for soft shadows (0 - box, 1 - sphere)", "enum=(0:Box; 1:Sphere), startRollout=(Shadows), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius1", 0.0f, -1, "V-size for box shadows", "enable=(::shadowShape==0), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius2", 0.0f, -1, "W-size for box shadows", "enable=(::shadowShape==0), startRollout=(<EndRollout>), gpuSupport=(none)"),
    BM_BOOL("overshoot", 0, -1, "true if the light is not limited in the beam", "startRollout=(Basic), gpuSupport=(none)"),
    BM_FLOAT("hotspot", 0.0f, -1, "The hotspot, in radians", "minValue=(0), maxValue=(3.14159265359), gpuSupport=(none)"),
    BM_FLOAT("fallsize", 1.0f, -1, "The entire spot cone, in radians", "minValue=(0), maxValue=(3.14159265359), gpuSupport=(none)"),
    BM_INT("shape_type", 0, -1, "The shape of the beam (0 - circular, 1 - rectangular, 2 - smooth rectangular)", "enum=(0:Circular; 1:Rectangular; 2:Smooth rectangular), gpuSupport=(none)"),
    BM_FLOAT("rect_aspect", 1.0f, -1, "Aspect for the rectangle shape", "enable=(::shape_type=1;::shape_type=2;), startRollout=(<EndRollout>), gpuSupport=(none)"),
};

// LightSpotMax
const Record kLightSpotMax[] = {
    BM_BOOL("enabled", 1, -1, "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter if it is animated, or if another object depends on this node but it must not be rendered", "startRollout=(Basic), gpuSupport=(full)"),
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "The transformation of the light", "gpuSupport=(full)"),
    BM_VECTOR("pivot_offset", 0.0f, 0.0f, 0.0f, -1, "Pivot point from the host application. Does not affect rendering.", nullptr),
    BM_ACOLOR("color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Color of the light", "overridenBy=(color_tex), gpuSupport=(full)"),
    BM_TEX_ND("color_tex", -1, "A color texture that if present will override the color parameter", "overrides=(color), gpuSupport=(none)"),
    BM_BOOL("affectDiffuse", 1, -1, "True if the light produces diffuse lighting and false otherwise.", "displayName=(Affect diffuse), startRollout=(Options), gpuSupport=(full)"),
    BM_BOOL("affectSpecular", 1, -1, "True if the light produces specular hilights and false otherwise.", "displayName=(Affect specular), gpuSupport=(full)"),
    BM_FLOAT("diffuse_contribution", 1.0f, -1, "Diffuse contribution for the light.", "gpuSupport=(full)"),
    BM_FLOAT("specular_contribution", 1.0f, -1, "Specular contribution for the light.", "gpuSupport=(full)"),
    BM_BOOL("use_global_light_level", 1, -1, "true if the light should use the global light level setting", "gpuSupport=(full)"),
    BM_STRING("scene_name", "", 0, "A list of strings identifying the original scene node name for which this Tindra Plugin was generated. The first string is directly the node name.", "gpuSupport=(none)"),
    BM_BOOL("bumped_below_surface_check", 0, -1, "True if the bumped normal should be used to check if the light direction is below the surface.", "displayName=(Bumped normal check), gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of parameter samples for motion blur.", "gpuSupport=(full)"),
    BM_BOOL("shadows", 1, -1, "true if the light casts shadows and false otherwise", "startRollout=(Shadows), gpuSupport=(full)"),
    BM_COLOR("shadowColor", 0.0f, 0.0f, 0.0f, -1, "The shadow color. Anything but black is not physically accurate.", "overridenBy=(shadowColor_tex), gpuSupport=(none)"),
    BM_TEX_ND("shadowColor_tex", -1, "A color texture that if present will override the shadowColor parameter", "overrides=(shadowColor), gpuSupport=(none)"),
    BM_FLOAT("shadowBias", 0.0f, -1, "Shadow offset from the surface. Higher values move the shadow toward the object while lower values move it away. Extreme values can cause undesired results like shadow leaking or detached shadows.", "displayName=(Shadow bias), quantityType=(distance), gpuSupport=(full)"),
    BM_INT("photonSubdivs", 500, -1, "Determines the number of photons emitted by this light when calculating the Global Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Photon subdivs), minValue=(0), startRollout=(Photon emission), gpuSupport=(none)"),
    BM_INT("causticSubdivs", 1000, -1, "Determines the number of photons emitted by this light when calculating the Caustics Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Caustics subdivs), minValue=(0), gpuSupport=(none)"),
    BM_FLOAT("diffuseMult", 1.0f, -1, "Multiplier for the brightness of the diffuse photons.", "displayName=(Diffuse multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("causticMult", 1.0f, -1, "Multiplier for the brightness of the caustics photons.", "displayName=(Caustics multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("cutoffThreshold", 0.001f, -1, "Light cut-off threshold (speed optimization). If the light intensity for a point is below this threshold, the light will not be computed. Larger values cut away more of the light, while lower values make the light range larger. When this value is 0.0, the light is calculated for all surfaces.", "displayName=(Cut-off threshold), minValue=(0.0), startRollout=(Sampling), gpuSupport=(none)"),
    BM_PLUGIN("channels", IID_RENDER_CHANNEL, 0, "Render channels the result of this light will be written to", "startRollout=(Channels), gpuSupport=(none)"),
    BM_PLUGIN("channels_raw", IID_RENDER_CHANNEL, 0, "Render channels the raw diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_diffuse", IID_RENDER_CHANNEL, 0, "Render channels the diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_specular", IID_RENDER_CHANNEL, 0, "Render channels the specular result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_full", IID_RENDER_CHANNEL, 0, "Render channels the full (direct+indirect) result of this light will be written to", "startRollout=(<EndRollout>), gpuSupport=(full)"),
    BM_INT("units", 0, -1, "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)", "enum=(0:Default; 1:Lumens; 2:lm/m/m/sr; 3:Watts; 4:w/m/m/sr), startRollout=(Basic), gpuSupport=(full)"),
    BM_FLOAT("intensity", 1.0f, -1, "Light intensity", "overridenBy=(intensity_tex), gpuSupport=(full)"),
    BM_TEXF_ND("intensity_tex", -1, "A float texture that if present will override the intensity parameter", "overrides=(intensity), startRollout=(<EndRollout>), gpuSupport=(none)"),
    BM_BOOL("areaSpeculars", 0, -1, "If true, the highlight will match the shape of the light; if false, highlights will always be calculated as from a point light", "startRollout=(Options), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius", 0.0f, -1, "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows", "quantityType=(distance), overridenBy=(shadowRadius_tex), startRollout=(Shadows), gpuSupport=(full)"),
    BM_TEXF_ND("shadowRadius_tex", -1, "A float texture that if present will override the shadows radius parameter", "overrides=(shadowRadius), gpuSupport=(none)"),
    BM_BOOL("storeWithIrradianceMap", 0, -1, "When this option is on and GI calculation is set to Irradiance map Tindra will calculate the effects of this light and store them in the irradiance map. The result is that the irradiance map is computed more slowly but the rendering takes less time. You can also save the irradiance map and reuse it later.", "displayName=(Store with irradiance map), startRollout=(Options), gpuSupport=(none)"),
    BM_INT("shadowSubdivs", 8, -1, "Controls the number of samples used to compute lighting", "minValue=(1), maxValue=(1000), quantityType=(localSubdivs), startRollout=(Shadows), gpuSupport=(none)"),
    BM_TEX_ND("projector_map", -1, nullptr, "gpuSupport=(none)"),
    BM_INT("decay_type", 0, -1, "Decay type (0 - no decay, 1 - linear, 2 - square)", "enum=(0:No decay; 1:Linear; 2:Square), startRollout=(Attenuation), gpuSupport=(none)"),
    BM_FLOAT("decay_start", 1.0f, -1, "Minimum distance to start applying decay", "gpuSupport=(none)"),
    BM_BOOL("near_attenuation", 0, -1, "true to use near attenuation", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_start", 0.0f, -1, "Near attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_end", 0.0f, -1, "Near attenuation end distance", "gpuSupport=(full)"),
    BM_BOOL("far_attenuation", 0, -1, "true to use far attenuation", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_start", 0.0f, -1, "far attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_end", 0.0f, -1, "far attenuation end distance", "gpuSupport=(full)"),
    BM_INT("shadowShape", 0, -1, "Shape for soft shadows (0 - box, 1 - sphere)", "enum=(0:Box; 1:Sphere), startRollout=(Shadows), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius1", 0.0f, -1, "V-size for box shadows", "enable=(::shadowShape==0), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius2", 0.0f, -1, "W-size for box shadows", "enable=(::shadowShape==0), startRollout=(<EndRollout>), gpuSupport=(none)"),
    BM_BOOL("overshoot", 0, -1, "true if the light is not limited in the beam", "startRollout=(Basic), gpuSupport=(none)"),
    BM_FLOAT("hotspot", 0.0f, -1, "The hotspot, in radians", "minValue=(0), maxValue=(3.14159265359), gpuSupport=(none)"),
    BM_FLOAT("fallsize", 1.0f, -1, "The entire spot cone, in radians", "minValue=(0), maxValue=(3.14159265359), gpuSupport=(none)"),
    BM_INT("shape_type", 0, -1, "The shape of the beam (0 - circular, 1 - rectangular, 2 - smooth rectangular)", "enum=(0:Circular; 1:Rectangular; 2:Smooth rectangular), gpuSupport=(none)"),
    BM_FLOAT("rect_aspect", 1.0f, -1, "Aspect for the rectangle shape", "enable=(::shape_type=1;::shape_type=2;), startRollout=(<EndRollout>), gpuSupport=(none)"),
};

// LightOmniMax
const Record kLightOmniMax[] = {
    BM_BOOL("enabled", 1, -1, "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter if it is animated, or if another object depends on this node but it must not be rendered", "startRollout=(Basic), gpuSupport=(full)"),
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "The transformation of the light", "gpuSupport=(full)"),
    BM_VECTOR("pivot_offset", 0.0f, 0.0f, 0.0f, -1, "Pivot point from the host application. Does not affect rendering.", nullptr),
    BM_ACOLOR("color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Color of the light", "overridenBy=(color_tex), gpuSupport=(full)"),
    BM_TEX_ND("color_tex", -1, "A color texture that if present will override the color parameter", "overrides=(color), gpuSupport=(none)"),
    BM_BOOL("affectDiffuse", 1, -1, "True if the light produces diffuse lighting and false otherwise.", "displayName=(Affect diffuse), startRollout=(Options), gpuSupport=(full)"),
    BM_BOOL("affectSpecular", 1, -1, "True if the light produces specular hilights and false otherwise.", "displayName=(Affect specular), gpuSupport=(full)"),
    BM_FLOAT("diffuse_contribution", 1.0f, -1, "Diffuse contribution for the light.", "gpuSupport=(full)"),
    BM_FLOAT("specular_contribution", 1.0f, -1, "Specular contribution for the light.", "gpuSupport=(full)"),
    BM_BOOL("use_global_light_level", 1, -1, "true if the light should use the global light level setting", "gpuSupport=(full)"),
    BM_STRING("scene_name", "", 0, "A list of strings identifying the original scene node name for which this Tindra Plugin was generated. The first string is directly the node name.", "gpuSupport=(none)"),
    BM_BOOL("bumped_below_surface_check", 0, -1, "True if the bumped normal should be used to check if the light direction is below the surface.", "displayName=(Bumped normal check), gpuSupport=(full)"),
    BM_INT("nsamples", 0, -1, "Number of parameter samples for motion blur.", "gpuSupport=(full)"),
    BM_BOOL("shadows", 1, -1, "true if the light casts shadows and false otherwise", "startRollout=(Shadows), gpuSupport=(full)"),
    BM_COLOR("shadowColor", 0.0f, 0.0f, 0.0f, -1, "The shadow color. Anything but black is not physically accurate.", "overridenBy=(shadowColor_tex), gpuSupport=(none)"),
    BM_TEX_ND("shadowColor_tex", -1, "A color texture that if present will override the shadowColor parameter", "overrides=(shadowColor), gpuSupport=(none)"),
    BM_FLOAT("shadowBias", 0.0f, -1, "Shadow offset from the surface. Higher values move the shadow toward the object while lower values move it away. Extreme values can cause undesired results like shadow leaking or detached shadows.", "displayName=(Shadow bias), quantityType=(distance), gpuSupport=(full)"),
    BM_INT("photonSubdivs", 500, -1, "Determines the number of photons emitted by this light when calculating the Global Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Photon subdivs), minValue=(0), startRollout=(Photon emission), gpuSupport=(none)"),
    BM_INT("causticSubdivs", 1000, -1, "Determines the number of photons emitted by this light when calculating the Caustics Photon Map. 1000 subdivs equal 1 million photons.", "displayName=(Caustics subdivs), minValue=(0), gpuSupport=(none)"),
    BM_FLOAT("diffuseMult", 1.0f, -1, "Multiplier for the brightness of the diffuse photons.", "displayName=(Diffuse multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("causticMult", 1.0f, -1, "Multiplier for the brightness of the caustics photons.", "displayName=(Caustics multiplier), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("cutoffThreshold", 0.001f, -1, "Light cut-off threshold (speed optimization). If the light intensity for a point is below this threshold, the light will not be computed. Larger values cut away more of the light, while lower values make the light range larger. When this value is 0.0, the light is calculated for all surfaces.", "displayName=(Cut-off threshold), minValue=(0.0), startRollout=(Sampling), gpuSupport=(none)"),
    BM_PLUGIN("channels", IID_RENDER_CHANNEL, 0, "Render channels the result of this light will be written to", "startRollout=(Channels), gpuSupport=(none)"),
    BM_PLUGIN("channels_raw", IID_RENDER_CHANNEL, 0, "Render channels the raw diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_diffuse", IID_RENDER_CHANNEL, 0, "Render channels the diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_specular", IID_RENDER_CHANNEL, 0, "Render channels the specular result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_full", IID_RENDER_CHANNEL, 0, "Render channels the full (direct+indirect) result of this light will be written to", "startRollout=(<EndRollout>), gpuSupport=(full)"),
    BM_INT("units", 0, -1, "Units for the intensity (0 - default, 1 - lumens, 2 - lm/m/m/sr, 3 - watts, 4 - w/m/m/sr)", "enum=(0:Default; 1:Lumens; 2:lm/m/m/sr; 3:Watts; 4:w/m/m/sr), startRollout=(Basic), gpuSupport=(full)"),
    BM_FLOAT("intensity", 1.0f, -1, "Light intensity", "overridenBy=(intensity_tex), gpuSupport=(full)"),
    BM_TEXF_ND("intensity_tex", -1, "A float texture that if present will override the intensity parameter", "overrides=(intensity), startRollout=(<EndRollout>), gpuSupport=(none)"),
    BM_BOOL("areaSpeculars", 0, -1, "If true, the highlight will match the shape of the light; if false, highlights will always be calculated as from a point light", "startRollout=(Options), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius", 0.0f, -1, "The size of the light; 0.0 is a point light, larger values produces soft (area) shadows", "quantityType=(distance), overridenBy=(shadowRadius_tex), startRollout=(Shadows), gpuSupport=(full)"),
    BM_TEXF_ND("shadowRadius_tex", -1, "A float texture that if present will override the shadows radius parameter", "overrides=(shadowRadius), gpuSupport=(none)"),
    BM_BOOL("storeWithIrradianceMap", 0, -1, "When this option is on and GI calculation is set to Irradiance map Tindra will calculate the effects of this light and store them in the irradiance map. The result is that the irradiance map is computed more slowly but the rendering takes less time. You can also save the irradiance map and reuse it later.", "displayName=(Store with irradiance map), startRollout=(Options), gpuSupport=(none)"),
    BM_INT("shadowSubdivs", 8, -1, "Controls the number of samples used to compute lighting", "minValue=(1), maxValue=(1000), quantityType=(localSubdivs), startRollout=(Shadows), gpuSupport=(none)"),
    BM_TEX_ND("projector_map", -1, nullptr, "gpuSupport=(none)"),
    BM_INT("decay_type", 0, -1, "Decay type (0 - no decay, 1 - linear, 2 - square)", "enum=(0:No decay; 1:Linear; 2:Square), startRollout=(Attenuation), gpuSupport=(none)"),
    BM_FLOAT("decay_start", 1.0f, -1, "Minimum distance to start applying decay", "gpuSupport=(none)"),
    BM_BOOL("near_attenuation", 0, -1, "true to use near attenuation", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_start", 0.0f, -1, "Near attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("near_attenuation_end", 0.0f, -1, "Near attenuation end distance", "gpuSupport=(full)"),
    BM_BOOL("far_attenuation", 0, -1, "true to use far attenuation", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_start", 0.0f, -1, "far attenuation start distance", "gpuSupport=(full)"),
    BM_FLOAT("far_attenuation_end", 0.0f, -1, "far attenuation end distance", "gpuSupport=(full)"),
    BM_INT("shadowShape", 0, -1, "Shape for soft shadows (0 - box, 1 - sphere)", "enum=(0:Box; 1:Sphere), startRollout=(Shadows), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius1", 0.0f, -1, "V-size for box shadows", "enable=(::shadowShape==0), gpuSupport=(none)"),
    BM_FLOAT("shadowRadius2", 0.0f, -1, "W-size for box shadows", "enable=(::shadowShape==0), startRollout=(<EndRollout>), gpuSupport=(none)"),
};

// TexFresnelOrtell
const Record kTexFresnelOrtell[] = {
    BM_FLOAT("fresnel_ior", 1.55f, -1, "Fresnel ior.", "gpuSupport=(full)"),
    BM_TEXF_ND("fresnel_ior_tex", -1, "Fresnel ior texture", "gpuSupport=(full)"),
    BM_FLOAT("fresnel_ior_tex_mult", 1.0f, -1, "Fresnel ior texture mult", "gpuSupport=(none)"),
    BM_FLOAT("refract_ior", 1.55f, -1, "Refraction ior of the underlying surface; this is ignored if the surface has a volume shader (the volume IOR is used).", "gpuSupport=(full)"),
    BM_TEXF_ND("refract_ior_tex", -1, "Refraction ior texture for the underlying surface; this is ignored if the surface has a volume shader (the volume IOR is used).", "gpuSupport=(full)"),
    BM_FLOAT("refract_ior_tex_mult", 1.0f, -1, "Refract ior texture mult", "gpuSupport=(none)"),
    BM_ACOLOR("white_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Refraction color", "gpuSupport=(full)"),
    BM_TEX_ND("white_color_tex", -1, "Refraction color texture", "gpuSupport=(full)"),
    BM_FLOAT("white_color_tex_mult", 1.0f, -1, "Refraction color texture mult", "gpuSupport=(none)"),
    BM_ACOLOR("black_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, "Reflection color", "gpuSupport=(full)"),
    BM_TEX_ND("black_color_tex", -1, "Reflection color texture", "gpuSupport=(full)"),
    BM_FLOAT("black_color_tex_mult", 1.0f, -1, "Reflection color texture mult", "gpuSupport=(none)"),
    BM_BOOL("use_multiplier_as_exponent", 0, -1, "In some cases we wanted to use the multiplier as an exponent ( final_color = pow( color, tex_mult ) ) - in other cases we just want a scalar multiplier ( final_color = color * tex_mult )", "gpuSupport=(none)"),
    BM_BOOL("old_way", 0, -1, "Process the fresnel texture in the old way.", "gpuSupport=(none)"),
    BM_BOOL("invert", 0, -1, "If true, the resulting texture color will be inverted", "gpuSupport=(none)"),
};

// TexFalloffOrtell
const Record kTexFalloffOrtell[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEX("color1", 1.0f, 1.0f, 1.0f, 1.0f, -1, "First color", "gpuSupport=(full)"),
    BM_TEX("color2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Second color", "gpuSupport=(full)"),
    BM_INT("type", 0, -1, "Type (0 - towards/away, 1 - perpendicular/parallel, 2 - Fresnel, 3 - shadow/light, 4 - distance blend) 5 - Angular blend", "gpuSupport=(partial)"),
    BM_INT("direction_type", 0, -1, "Direction type (0 - viewZ, 1 - viewX, 2 - viewY, 3 - explicit, 4 - localX, 5 - localY, 6 - localZ, 7 - worldX, 8 - worldY, 9 - worldZ)", "gpuSupport=(full)"),
    BM_FLOAT("fresnel_ior", 1.6f, -1, "IOR for the Fresnel falloff type", "gpuSupport=(full)"),
    BM_BOOL("dist_extrapolate", 0, -1, "Extrapolate for the distance blend falloff type", "gpuSupport=(full)"),
    BM_FLOAT("dist_near", 0.0f, -1, "Near distance for the distance blend falloff type", "gpuSupport=(full)"),
    BM_FLOAT("dist_far", 100.0f, -1, "Far distance for the distance blend falloff type", "gpuSupport=(full)"),
    BM_VECTOR("explicit_dir", 0.0f, 0.0f, 1.0f, -1, "Direction for the explicit direction type", "gpuSupport=(full)"),
    BM_OUT_TEXF("blend_output", "The blending amount, based on the parameters", "gpuSupport=(full)"),
    BM_BOOL("use_blend_input", 0, -1, nullptr, "gpuSupport=(none)"),
    BM_TEXF("blend_input", 0.5f, -1, "If specified and use_blend_input is true, the final blending amount will be taken from this texture", "gpuSupport=(full)"),
    BM_FLOAT("angle_start", 30.0f, -1, "Start angle, in degrees, for blend", "gpuSupport=(none)"),
    BM_FLOAT("angle_stop", 75.0f, -1, "Stop angle, in degrees, for blend", "gpuSupport=(none)"),
};

// TexDistance
const Record kTexDistance[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_TEXF("distance", 1.0f, -1, "Specifies a radius outside of which all points will be given the far color.", "quantityType=(distance), minValue=(0.0), gpuSupport=(full)"),
    BM_TEX("far_tex", 1.0f, 1.0f, 1.0f, 1.0f, -1, "The color returned by the texture for points that are at a distance greater than the radius parameter from the specified objects.", "displayName=(Far color), enable=(::inside_separate=0; ::outside_separate=0; ::inside_solid=0; ::outside_solid=0), gpuSupport=(full)"),
    BM_TEX("near_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The color returned by the texture for points that are right at the edges of the specified object(s).For points that are outside or inside the objects, but not exactly next to the them, the color will be determined by blending between the near color and the far color and the radius will serve as a falloff radius.", "displayName=(Near color), enable=(::inside_separate=0; ::outside_separate=0), gpuSupport=(full)"),
    BM_BOOL("inside_separate", 1, -1, "When this option is enabled, the near color value will be overridden by the inside color value for points that are inside the specified geometry.", "startRollout=(), gpuSupport=(full)"),
    BM_BOOL("inside_solid", 0, -1, "When this option is enabled, all the points inside the specified geometry are given the inside color value and no blending is performed.", "enable=(::inside_separate=1), gpuSupport=(full)"),
    BM_TEX("inside_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The color returned by the texture for points that are right inside the specified object(s). For points that are inside the objects, but not exactly next to them the color will be determined by blending between the inside color and the far color and the radius will serve as a falloff radius.", "displayName=(Inside color), enable=(::inside_separate=1), gpuSupport=(full)"),
    BM_BOOL("outside_separate", 0, -1, "When this option is enabled, the near color value will be overridden by the outside color value for points that are outside the specified geometry.", "startRollout=(), gpuSupport=(full)"),
    BM_BOOL("outside_solid", 0, -1, "When this option is enabled, all the points outside the specified geometry are given the outside color value and no blending is performed.", "enable=(::outside_separate=1), gpuSupport=(full)"),
    BM_TEX("outside_tex", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The color returned by the texture for points that are right outside the specified object(s). For points that are outside the objects, but not exactly next to them, the color will be determined by blending between the outside color and the far color and the radius will serve as a falloff radius.", "displayName=(Outside color), enable=(::outside_separate=1), gpuSupport=(full)"),
    BM_PLUGIN("objects", IID_TINDRA_PLUGIN, 0, "List of nodes to measure distance to.", "attributes=(objectSet), startRollout=(), gpuSupport=(full)"),
};

// TexCurvature
const Record kTexCurvature[] = {
    BM_INT("subdivs", 8, -1, "Number of sample to take when sampling normals around intersection (subdivs*subdivs)", "minValue=(1), maxValue=(128)"),
    BM_TEXF("sample_spread", 1.0f, -1, "Sampling radius", "minValue=(0), maxValue=(1000)"),
    BM_FLOAT("out_color_min", 0.0f, -1, "Output color min value", "minValue=(0), maxValue=(100)"),
    BM_FLOAT("out_color_max", 1.0f, -1, "Output color max value", "minValue=(0), maxValue=(100)"),
    BM_FLOAT("scale", 1.0f, -1, "The scale relative to which the curvature is computed", "minValue=(0.000001), maxValue=(1000000)"),
    BM_FLOAT("trace_distance", 5.0f, -1, "The maximum distance to search for intersections. Bigger values will decrease the performance, but may produce more correct result.", "quantityType=(distance), minValue=(0)"),
    BM_FLOAT("threshold", 0.0f, -1, "Curvature values below this threshold will be ignored.", "minValue=(0.0), maxValue=(1.0)"),
};

// TexCellular
const Record kTexCellular[] = {
    BM_BLOCK(kTextureBaseParams),
    BM_BLOCK(kMappedTextureParams),
    BM_TEX("center_color", 1.0f, 1.0f, 1.0f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("edge_color", 0.5f, 0.5f, 0.5f, 1.0f, -1, nullptr, nullptr),
    BM_TEX("bg_color", 0.0f, 0.0f, 0.0f, 1.0f, -1, nullptr, "displayName=(Background Color)"),
    BM_FLOAT("size", 0.2f, -1, nullptr, "minValue=(0.001)"),
    BM_FLOAT("spread", 0.5f, -1, nullptr, "minValue=(0.001)"),
    BM_FLOAT("density", 0.25f, -1, nullptr, "minValue=(0.0)"),
    BM_INT("type", 0, -1, "0 = dots; 1 = chips; 2 = cells; 3 = chess cells; 4 = plasma", "enum=(0:Dots; 1:Chips; 2:Cells; 3:Chess cells; 4:Plasma)"),
    BM_FLOAT("low", 0.0f, -1, "Low threshold (for the bg color)", "enable=(::type=0; ::type=1), minValue=(0), maxValue=(1)"),
    BM_FLOAT("middle", 0.5f, -1, "Middle threshold (for the edge color)", "enable=(::type=0; ::type=1), minValue=(0), maxValue=(1)"),
    BM_FLOAT("high", 1.0f, -1, "High threshold (for the center color)", "enable=(::type=0; ::type=1), minValue=(0), maxValue=(1)"),
    BM_BOOL("fractal", 0, -1, nullptr, "enable=(::type=0; ::type=1)"),
    BM_FLOAT("fractal_iterations", 3.0f, -1, "The number of fractal iterations", "enable=((::type=0; ::type=1), ::fractal=1), minValue=(1), maxValue=(100)"),
    BM_FLOAT("fractal_roughness", 0.0f, -1, "The fractal roughness (0.0f is very rough; 1.0 is smooth - i.e. no fractal)", "enable=((::type=0; ::type=1), ::fractal=1), minValue=(0), maxValue=(1)"),
    BM_OUT_TEXV("components", "Outputs (F(1), F(2), F(3)) (the distances to the three closest points in the cellular context) as a Vector", nullptr),
};

// VolumeAerialPerspective
const Record kVolumeAerialPerspective[] = {
    BM_PLUGIN("sun", IID_LIGHT, -1, "If specified, all parameters are taken from the specified sun. Otherwise, default values are used. Make sure to specify this.", "startTab=(Tindra Aerial Perspective), startRollout=(Tindra Aerial Perspective)"),
    BM_BOOL("enabled", 1, -1, "If 'false', disable the rendering of the aerial perspective effect.", nullptr),
    BM_FLOAT("distance", 600000.0f, -1, "View distance inside the fog (until it becomes less than 10% see through).", "displayName=(Visibility Range), quantityType=(distance), units=(meters), minValue=(0)"),
    BM_FLOAT("atm_height", 600000.0f, -1, "Height of the atmospheric layer.", "displayName=(Atmosphere Height), quantityType=(distance), units=(meters), minValue=(0)"),
    BM_FLOAT("inscat_mult", 1.0f, -1, "Multiplyer for the \"inscattered light\" component of the aerial persective.", "displayName=(Inscattered Light Mult.), minValue=(0), maxValue=(1000)"),
    BM_BOOL("affect_env", 0, -1, "Specify whether aerial perspective is applied to environment rays.", "displayName=(Affect Environment)"),
    BM_BOOL("affect_bg", 1, -1, "Specify whether aerial perspective is applied to the background.", "displayName=(Affect Background), enable=(::affect_env=1)"),
    BM_COLOR("filter_color", 1.0f, 1.0f, 1.0f, -1, "Filter color for the fog. Note that fog color depends on the color of the sky.", nullptr),
    BM_BOOL("primary_visibility", 1, -1, "Specifies wheather the effect is aplied to camera rays (doesn't affect secondary rays).", nullptr),
};

// TexSky
const Record kTexSky[] = {
    BM_FLOAT("intensity_multiplier", 1.0f, -1, "Use to control the brightness of the Sun", "minValue=(0), startRollout=(Basic), gpuSupport=(none)"),
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "The transformation of the Sun. Only the rotation determines its position in the sky. The translation is used only for photon mapping.", "gpuSupport=(full)"),
    BM_TRANSFORM("target_transform", 1, BM_IDENTITY_T, -1, "The transformation of the Sun target point. Used only for photon mapping.", "gpuSupport=(none)"),
    BM_FLOAT("turbidity", 3.0f, -1, "Determines the amount of dust in the air and affects the color of the sun and sky. Smaller values produce a clear/blue sky, larger values yellow and orange", "minValue=(2), maxValue=(20), gpuSupport=(none)"),
    BM_FLOAT("ozone", 0.35f, -1, "Affects the color of the sun light (between 0.0 and 1.0). Smaller values make the sunlight more yellow, larger values make it blue", "minValue=(0), maxValue=(1), gpuSupport=(none)"),
    BM_FLOAT("size_multiplier", 1.0f, -1, "Controls the visible size of the sun. Affects the appearance of the sun disc as seen by the camera and reflections, as well as the blurriness of the sun shadows", "minValue=(0), gpuSupport=(none)"),
    BM_INT("sky_model", 0, -1, "Selects the procedural model used to simulate the TexSky texture (0 - Preetham, 1 - CIE Clear, 2 - Overcast, 3 - Hosek)", "enum=(0:Preetham et al;1:CIE Clear;2:CIE Overcast;3:Hosek et al), gpuSupport=(none)"),
    BM_FLOAT("horiz_illum", 25000.0f, -1, "Specifies the intensity (in lx) of the illumination on horizontal surfaces coming from the sky. Used by CIE models.", "enable=(::sky_model==1;::sky_model==2), minValue=(0), gpuSupport=(none)"),
    BM_INT("color_mode", 0, -1, "This option affects the way the color in the Filter color parameter affects the color of the sun (0 - Filter, 1 - Direct, 2 - Override)", "gpuSupport=(none)"),
    BM_COLOR("filter_color", 1.0f, 1.0f, 1.0f, -1, "Sunlight color. Used to add user control to light color definition", "gpuSupport=(none)"),
    BM_COLOR("ground_albedo", 0.2f, 0.2f, 0.2f, -1, "Reflective property of the \"ground\". Affects sky-dome brightness and color", "gpuSupport=(none)"),
    BM_FLOAT("blend_angle", 5.739171f, -1, "The angle (in degrees) (up from the horizon) where the sky starts to blend with the ground albedo. Values close to 0.0 produce a sharper horizon line, while larger values produce a softer horizon line.", "minValue=(0.0), maxValue=(90.0), quantityType=(angle), units=(degrees), gpuSupport=(none)"),
    BM_FLOAT("horizon_offset", 0.0f, -1, "Horizon offset under the sky-dome. Allows the user to manually lower the horizon line.", "minValue=(0.0), maxValue=(90.0), quantityType=(angle), units=(degrees), gpuSupport=(none)"),
    BM_FLOAT("water_vapour", 2.0f, -1, "Controls the amount of water vapor in the atmosphere which affects the sky color.", "gpuSupport=(none)"),
    BM_VECTOR("up_vector", 0.0f, 0.0f, 1.0f, -1, "Specifies an up vector different from the one for the scene (SettingsUnitsInfo::scene_upDir).", "gpuSupport=(none)"),
    BM_BOOL("invisible", 0, -1, "When on, this option makes the sun invisible, both to the camera and to reflections", "startRollout=(Options), gpuSupport=(none)"),
    BM_PLUGIN("sun", IID_LIGHT, -1, "If specified, all parameters are taken from the sun; otherwise, the sky parameters are used", nullptr),
    BM_INT("sun_dir_only", 0, -1, "Use only the direction of the specified sun (don't inherit all other parameters)", nullptr),
};

// SunLight
const Record kSunLight[] = {
    BM_FLOAT("intensity_multiplier", 1.0f, -1, "Use to control the brightness of the Sun", "minValue=(0), startRollout=(Basic), gpuSupport=(none)"),
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "The transformation of the Sun. Only the rotation determines its position in the sky. The translation is used only for photon mapping.", "gpuSupport=(full)"),
    BM_TRANSFORM("target_transform", 1, BM_IDENTITY_T, -1, "The transformation of the Sun target point. Used only for photon mapping.", "gpuSupport=(none)"),
    BM_FLOAT("turbidity", 3.0f, -1, "Determines the amount of dust in the air and affects the color of the sun and sky. Smaller values produce a clear/blue sky, larger values yellow and orange", "minValue=(2), maxValue=(20), gpuSupport=(none)"),
    BM_FLOAT("ozone", 0.35f, -1, "Affects the color of the sun light (between 0.0 and 1.0). Smaller values make the sunlight more yellow, larger values make it blue", "minValue=(0), maxValue=(1), gpuSupport=(none)"),
    BM_FLOAT("size_multiplier", 1.0f, -1, "Controls the visible size of the sun. Affects the appearance of the sun disc as seen by the camera and reflections, as well as the blurriness of the sun shadows", "minValue=(0), gpuSupport=(none)"),
    BM_INT("sky_model", 0, -1, "Selects the procedural model used to simulate the TexSky texture (0 - Preetham, 1 - CIE Clear, 2 - Overcast, 3 - Hosek)", "enum=(0:Preetham et al;1:CIE Clear;2:CIE Overcast;3:Hosek et al), gpuSupport=(none)"),
    BM_FLOAT("horiz_illum", 25000.0f, -1, "Specifies the intensity (in lx) of the illumination on horizontal surfaces coming from the sky. Used by CIE models.", "enable=(::sky_model==1;::sky_model==2), minValue=(0), gpuSupport=(none)"),
    BM_INT("color_mode", 0, -1, "This option affects the way the color in the Filter color parameter affects the color of the sun (0 - Filter, 1 - Direct, 2 - Override)", "gpuSupport=(none)"),
    BM_COLOR("filter_color", 1.0f, 1.0f, 1.0f, -1, "Sunlight color. Used to add user control to light color definition", "gpuSupport=(none)"),
    BM_COLOR("ground_albedo", 0.2f, 0.2f, 0.2f, -1, "Reflective property of the \"ground\". Affects sky-dome brightness and color", "gpuSupport=(none)"),
    BM_FLOAT("blend_angle", 5.739171f, -1, "The angle (in degrees) (up from the horizon) where the sky starts to blend with the ground albedo. Values close to 0.0 produce a sharper horizon line, while larger values produce a softer horizon line.", "minValue=(0.0), maxValue=(90.0), quantityType=(angle), units=(degrees), gpuSupport=(none)"),
    BM_FLOAT("horizon_offset", 0.0f, -1, "Horizon offset under the sky-dome. Allows the user to manually lower the horizon line.", "minValue=(0.0), maxValue=(90.0), quantityType=(angle), units=(degrees), gpuSupport=(none)"),
    BM_FLOAT("water_vapour", 2.0f, -1, "Controls the amount of water vapor in the atmosphere which affects the sky color.", "gpuSupport=(none)"),
    BM_VECTOR("up_vector", 0.0f, 0.0f, 1.0f, -1, "Specifies an up vector different from the one for the scene (SettingsUnitsInfo::scene_upDir).", "gpuSupport=(none)"),
    BM_BOOL("invisible", 0, -1, "When on, this option makes the sun invisible, both to the camera and to reflections", "startRollout=(Options), gpuSupport=(none)"),
    BM_BOOL("enabled", 1, -1, "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter if it is animated, or if another object depends on this node but it must not be rendered", "startRollout=(Basic), gpuSupport=(full)"),
    BM_BOOL("shadows", 1, -1, "true if the light casts shadows and false otherwise", "startRollout=(Shadows), gpuSupport=(full)"),
    BM_COLOR("shadow_color", 0.0f, 0.0f, 0.0f, -1, "The shadow color. Anything but black is not physically accurate.", "gpuSupport=(none)"),
    BM_TEX_ND("shadow_color_tex", -1, "A color texture that if present will override the shadowColor parameter", "gpuSupport=(none)"),
    BM_BOOL("atmos_shadows", 1, -1, "true if the light casts shadows from atmosperics and false otherwise", "gpuSupport=(none)"),
    BM_FLOAT("shadowBias", 0.0f, -1, "Shadow offset from the surface. Higher values move the shadow toward the object while lower values move it away. Extreme values can cause undesired results like shadow leaking or detached shadows.", "quantityType=(distance), gpuSupport=(full)"),
    BM_INT("shadow_subdivs", 8, -1, "Controls the number of samples for the area shadow of the sun. More subdivs produce area shadows with better quality but render slower.", "minValue=(1), maxValue=(1000), quantityType=(localSubdivs), gpuSupport=(none)"),
    BM_FLOAT("photon_radius", 50.0f, -1, "The radius of the area where photons would be shot. This parameter's effect is visible when photons are used in the GI solutions or caustics.", "quantityType=(distance), startRollout=(Photon emission), gpuSupport=(full)"),
    BM_INT("photonSubdivs", 500, -1, "Used when calculating the Global Photon Map. Lower values mean more noisy results but will render faster. Higher values produce smoother results but take more time.", "gpuSupport=(none)"),
    BM_INT("causticSubdivs", 1000, -1, "Used when calculating Caustics. Lower values mean more noisy results but will render faster. Higher values produce smoother results but take more time.", "gpuSupport=(none)"),
    BM_FLOAT("diffuseMult", 1.0f, -1, "Multiplier for the brightness of the diffuse photons.", "gpuSupport=(none)"),
    BM_FLOAT("causticMult", 1.0f, -1, "Multiplier for the brightness of the caustics photons.", "gpuSupport=(none)"),
    BM_BOOL("affectDiffuse", 1, -1, "true if the light produces diffuse lighting and false otherwise", "startRollout=(Options), gpuSupport=(none)"),
    BM_BOOL("affectSpecular", 1, -1, "true if the light produces specular hilights and false otherwise", "gpuSupport=(none)"),
    BM_FLOAT("diffuse_contribution", 1.0f, -1, "Diffuse contribution for the light", "gpuSupport=(full)"),
    BM_FLOAT("specular_contribution", 1.0f, -1, "Specular contribution for the light", "gpuSupport=(full)"),
    BM_BOOL("bumped_below_surface_check", 0, -1, "true if the bumped normal should be used to check if the light dir is below the surface", "gpuSupport=(full)"),
    BM_PLUGIN("channels", IID_RENDER_CHANNEL, 0, "Render channels the result of this light will be written to", "startRollout=(Channels), gpuSupport=(full)"),
    BM_PLUGIN("channels_raw", IID_RENDER_CHANNEL, 0, "Render channels the raw diffuse result of this light will be written to", "gpuSupport=(none)"),
    BM_PLUGIN("channels_diffuse", IID_RENDER_CHANNEL, 0, "Render channels the diffuse result of this light will be written to", "gpuSupport=(full)"),
    BM_PLUGIN("channels_specular", IID_RENDER_CHANNEL, 0, "Render channels the specular result of this light will be written to", "gpuSupport=(full)"),
    BM_PLUGIN("channels_full", IID_RENDER_CHANNEL, 0, "Render channels the full (direct+indirect) result of this light will be written to", "startRollout=(<EndRollout>), gpuSupport=(none)"),
};

// SphericalHarmonicsRenderer
const Record kSphericalHarmonicsRenderer[] = {
    BM_STRING("file_name", "C:\\temp", -1, nullptr, "fileAsset=(tdsh;xml)"),
    BM_INT("use_single_tdsh", 1, -1, nullptr, nullptr),
    BM_INT("precalc_light_per_frame", 1, -1, nullptr, nullptr),
    BM_INT("sample_environment", 1, -1, nullptr, nullptr),
    BM_INT("is_hemispherical", 1, -1, nullptr, nullptr),
    BM_INT("subdivs", 30, -1, nullptr, nullptr),
    BM_INT("apply_filtering", 0, -1, nullptr, nullptr),
    BM_FLOAT("filter_strength", 0.5f, -1, nullptr, nullptr),
};

// SphericalHarmonicsExporter
const Record kSphericalHarmonicsExporter[] = {
    BM_BOOL("anim_on", 0, -1, nullptr, nullptr),
    BM_INT("mode", 0, -1, nullptr, nullptr),
    BM_INT("bands", 4, -1, nullptr, nullptr),
    BM_INT("subdivs", 50, -1, nullptr, nullptr),
    BM_INT("bounces", 1, -1, nullptr, nullptr),
    BM_FLOAT("ray_bias", 0.001f, -1, nullptr, nullptr),
    BM_STRING("file_name", "C:\\temp", -1, nullptr, "fileAsset=(tdsh;xml)"),
    BM_INT("file_format", 0, -1, nullptr, nullptr),
    BM_BOOL("per_normal", 0, -1, nullptr, nullptr),
    BM_BOOL("hit_recording", 0, -1, nullptr, nullptr),
    BM_INT("max_mem_usage", 2000, -1, nullptr, nullptr),
    BM_BOOL("object_space", 0, -1, nullptr, nullptr),
    BM_BOOL("adaptive_on", 0, -1, nullptr, nullptr),
    BM_FLOAT("adaptive_thresh", 0.1f, -1, nullptr, nullptr),
    BM_INT("adaptive_depth", 3, -1, nullptr, nullptr),
    BM_FLOAT("adaptive_edge", 0.1f, -1, nullptr, nullptr),
    BM_BOOL("save_obj", 0, -1, nullptr, nullptr),
    BM_PLUGIN("node", 0ull, -1, "Node of the mesh", nullptr),
};

}  // namespace

// One row per type: registration position, name, numeric identifier, interface set, then the
// parameter array above with its length. Positions climb by one without a gap from 174, so a row's
// index is its position minus 174; UVWGenMayaPlace2dTexture at 218 sits at index 44. Keep that
// when inserting or moving a row. Lengths come from std::size on the same array named beside them,
// so adding a parameter needs no edit here, but pointer and length must name the same array. The
// three TexMayaHair rows at 181 to 183 declare no parameters and pair nullptr with a literal 0,
// since std::size cannot take a null pointer.
static const TypeEntry kTypes[] = {
    {174, "TexMayaStucco", 201708151200ull, InterfaceSet::ColorTexture, kTexMayaStucco, static_cast<std::int32_t>(std::size(kTexMayaStucco))},
    {175, "TexMayaSolidFractal", 201708141847ull, InterfaceSet::ColorTexture, kTexMayaSolidFractal, static_cast<std::int32_t>(std::size(kTexMayaSolidFractal))},
    {176, "TexMayaMountain", 201708141848ull, InterfaceSet::ColorTexture, kTexMayaMountain, static_cast<std::int32_t>(std::size(kTexMayaMountain))},
    {177, "TexMayaLeather", 201708141849ull, InterfaceSet::ColorTexture, kTexMayaLeather, static_cast<std::int32_t>(std::size(kTexMayaLeather))},
    {178, "TexMayaCloth", 201708141850ull, InterfaceSet::ColorTexture, kTexMayaCloth, static_cast<std::int32_t>(std::size(kTexMayaCloth))},
    {179, "TexHairSampler", 2012011501ull, InterfaceSet::Generic, kTexHairSampler, static_cast<std::int32_t>(std::size(kTexHairSampler))},
    {180, "TexTindraFurSampler", 2010031001ull, InterfaceSet::Generic, kTexTindraFurSampler, static_cast<std::int32_t>(std::size(kTexTindraFurSampler))},
    {181, "TexMayaHairTransparency", 2010021104ull, InterfaceSet::ColorTexture, nullptr, 0},
    {182, "TexMayaHairIncandescence", 2010021103ull, InterfaceSet::ColorTexture, nullptr, 0},
    {183, "TexMayaHairColor", 2010021102ull, InterfaceSet::ColorTexture, nullptr, 0},
    {184, "TexMayaFluidTransformed", 2010042503ull, InterfaceSet::ColorFloatTexture, kTexMayaFluidTransformed, static_cast<std::int32_t>(std::size(kTexMayaFluidTransformed))},
    {185, "TexMayaFluidCombined", 2010052401ull, InterfaceSet::Generic, kTexMayaFluidCombined, static_cast<std::int32_t>(std::size(kTexMayaFluidCombined))},
    {186, "TexMayaFluidProcedural", 2010042502ull, InterfaceSet::Generic, kTexMayaFluidProcedural, static_cast<std::int32_t>(std::size(kTexMayaFluidProcedural))},
    {187, "TexMayaFluid", 2010042501ull, InterfaceSet::ColorFloatTexture, kTexMayaFluid, static_cast<std::int32_t>(std::size(kTexMayaFluid))},
    {188, "TexBifrostVVMix", 2014082102ull, InterfaceSet::FloatTexture, kTexBifrostVVMix, static_cast<std::int32_t>(std::size(kTexBifrostVVMix))},
    {189, "TexSurfaceLuminance", 2011122101ull, InterfaceSet::FloatTexture, kTexSurfaceLuminance, static_cast<std::int32_t>(std::size(kTexSurfaceLuminance))},
    {190, "ParticleTex", 2011081901ull, InterfaceSet::ColorTexture, kParticleTex, static_cast<std::int32_t>(std::size(kParticleTex))},
    {191, "TexUserInteger", 2016041250ull, InterfaceSet::IntTexture, kTexUserInteger, static_cast<std::int32_t>(std::size(kTexUserInteger))},
    {192, "TexUserScalar", 2011052601ull, InterfaceSet::FloatTexture, kTexUserScalar, static_cast<std::int32_t>(std::size(kTexUserScalar))},
    {193, "TexUserColor", 2011052501ull, InterfaceSet::ColorTexture, kTexUserColor, static_cast<std::int32_t>(std::size(kTexUserColor))},
    {194, "TexNoiseMaya", 2011050401ull, InterfaceSet::ColorTexture, kTexNoiseMaya, static_cast<std::int32_t>(std::size(kTexNoiseMaya))},
    {195, "TexTemperatureToColor", 2010101101ull, InterfaceSet::ColorTexture, kTexTemperatureToColor, static_cast<std::int32_t>(std::size(kTexTemperatureToColor))},
    {196, "MtlStreakFade", 2010052001ull, InterfaceSet::BrdfMaterial, kMtlStreakFade, static_cast<std::int32_t>(std::size(kMtlStreakFade))},
    {197, "TexVertexColorDirect", 2010041702ull, InterfaceSet::ColorTexture, kTexVertexColorDirect, static_cast<std::int32_t>(std::size(kTexVertexColorDirect))},
    {198, "TexMayaConversion", 2010041401ull, InterfaceSet::FloatTexture, kTexMayaConversion, static_cast<std::int32_t>(std::size(kTexMayaConversion))},
    {199, "TexStencil", 2009110901ull, InterfaceSet::ColorTexture, kTexStencil, static_cast<std::int32_t>(std::size(kTexStencil))},
    {200, "TexColorAndAlpha", 2009101501ull, InterfaceSet::ColorTexture, kTexColorAndAlpha, static_cast<std::int32_t>(std::size(kTexColorAndAlpha))},
    {201, "TexLuminance", 2009052801ull, InterfaceSet::FloatTexture, kTexLuminance, static_cast<std::int32_t>(std::size(kTexLuminance))},
    {202, "TexMeshVertexColorChannel", 2009052202ull, InterfaceSet::ColorTexture, kTexMeshVertexColorChannel, static_cast<std::int32_t>(std::size(kTexMeshVertexColorChannel))},
    {203, "TexMeshVertexColorWithDefault", 2009061101ull, InterfaceSet::ColorTexture, kTexMeshVertexColorWithDefault, static_cast<std::int32_t>(std::size(kTexMeshVertexColorWithDefault))},
    {204, "TexMeshVertexColor", 2009022301ull, InterfaceSet::ColorFloatTexture, kTexMeshVertexColor, static_cast<std::int32_t>(std::size(kTexMeshVertexColor))},
    {205, "TexMayaContrast", 2009022001ull, InterfaceSet::ColorTexture, kTexMayaContrast, static_cast<std::int32_t>(std::size(kTexMayaContrast))},
    {206, "TexUVWGenToTexture", 2009021202ull, InterfaceSet::ColorTexture, kTexUVWGenToTexture, static_cast<std::int32_t>(std::size(kTexUVWGenToTexture))},
    {207, "TexCondition2", 2009021201ull, InterfaceSet::ColorTexture, kTexCondition2, static_cast<std::int32_t>(std::size(kTexCondition2))},
    {208, "TransformToTex", 2010021011ull, InterfaceSet::TransformTexture, kTransformToTex, static_cast<std::int32_t>(std::size(kTransformToTex))},
    {209, "FloatToTex", 2009021002ull, InterfaceSet::FloatTexture, kFloatToTex, static_cast<std::int32_t>(std::size(kFloatToTex))},
    {210, "TexPlusMinusAverage", 2009021001ull, InterfaceSet::ColorTexture, kTexPlusMinusAverage, static_cast<std::int32_t>(std::size(kTexPlusMinusAverage))},
    {211, "TexDistanceBetween", 2008082801ull, InterfaceSet::FloatTexture, kTexDistanceBetween, static_cast<std::int32_t>(std::size(kTexDistanceBetween))},
    {212, "TexVectorToColor", 2008082703ull, InterfaceSet::ColorTexture, kTexVectorToColor, static_cast<std::int32_t>(std::size(kTexVectorToColor))},
    {213, "TexVectorProduct", 2008082702ull, InterfaceSet::ColorTexture, kTexVectorProduct, static_cast<std::int32_t>(std::size(kTexVectorProduct))},
    {214, "TexSetRange", 2008082701ull, InterfaceSet::ColorTexture, kTexSetRange, static_cast<std::int32_t>(std::size(kTexSetRange))},
    {215, "TexHSVToRGB", 2008061302ull, InterfaceSet::ColorTexture, kTexHSVToRGB, static_cast<std::int32_t>(std::size(kTexHSVToRGB))},
    {216, "TexRGBToHSV", 2008061301ull, InterfaceSet::ColorTexture, kTexRGBToHSV, static_cast<std::int32_t>(std::size(kTexRGBToHSV))},
    {217, "MayaProjectionTex", 2008052101ull, InterfaceSet::ColorTexture, kMayaProjectionTex, static_cast<std::int32_t>(std::size(kMayaProjectionTex))},
    {218, "UVWGenMayaPlace2dTexture", 2008041904ull, InterfaceSet::UvwGenerator, kUVWGenMayaPlace2dTexture, static_cast<std::int32_t>(std::size(kUVWGenMayaPlace2dTexture))},
    {219, "MayaMtlMatte", 2006113001ull, InterfaceSet::BrdfMaterial, kMayaMtlMatte, static_cast<std::int32_t>(std::size(kMayaMtlMatte))},
    {220, "MayaGamma", 2006072903ull, InterfaceSet::ColorTexture, kMayaGamma, static_cast<std::int32_t>(std::size(kMayaGamma))},
    {221, "MayaMultiplyDivide", 2006072902ull, InterfaceSet::ColorTexture, kMayaMultiplyDivide, static_cast<std::int32_t>(std::size(kMayaMultiplyDivide))},
    {222, "TexSimplexNoise", 2015092818ull, InterfaceSet::ColorTexture, kTexSimplexNoise, static_cast<std::int32_t>(std::size(kTexSimplexNoise))},
    {223, "TexFloatComposite", 2017022718ull, InterfaceSet::FloatTexture, kTexFloatComposite, static_cast<std::int32_t>(std::size(kTexFloatComposite))},
    {224, "TexComposite", 2015101214ull, InterfaceSet::ColorTexture, kTexComposite, static_cast<std::int32_t>(std::size(kTexComposite))},
    {225, "TexFloatMask", 2017022615ull, InterfaceSet::FloatTexture, kTexFloatMask, static_cast<std::int32_t>(std::size(kTexFloatMask))},
    {226, "TexColorMask", 2015101614ull, InterfaceSet::ColorTexture, kTexColorMask, static_cast<std::int32_t>(std::size(kTexColorMask))},
    {227, "TexFloatLogic", 2017022713ull, InterfaceSet::FloatTexture, kTexFloatLogic, static_cast<std::int32_t>(std::size(kTexFloatLogic))},
    {228, "TexColorLogic", 2015101517ull, InterfaceSet::FloatTexture, kTexColorLogic, static_cast<std::int32_t>(std::size(kTexColorLogic))},
    {229, "TexFloatCorrect", 2017032220ull, InterfaceSet::FloatTexture, kTexFloatCorrect, static_cast<std::int32_t>(std::size(kTexFloatCorrect))},
    {230, "TexColorCorrect", 2015101613ull, InterfaceSet::ColorTexture, kTexColorCorrect, static_cast<std::int32_t>(std::size(kTexColorCorrect))},
    {231, "TexFloatConstant", 2017022517ull, InterfaceSet::FloatTexture, kTexFloatConstant, static_cast<std::int32_t>(std::size(kTexFloatConstant))},
    {232, "TexColorConstant", 2015101513ull, InterfaceSet::ColorTexture, kTexColorConstant, static_cast<std::int32_t>(std::size(kTexColorConstant))},
    {233, "TexFloatCondition", 2017022418ull, InterfaceSet::FloatTexture, kTexFloatCondition, static_cast<std::int32_t>(std::size(kTexFloatCondition))},
    {234, "TexColorCondition", 2015101514ull, InterfaceSet::ColorTexture, kTexColorCondition, static_cast<std::int32_t>(std::size(kTexColorCondition))},
    {235, "TexAnimationCurve", 2015121417ull, InterfaceSet::FloatTexture, kTexAnimationCurve, static_cast<std::int32_t>(std::size(kTexAnimationCurve))},
    {236, "TexWaves", 2018111638ull, InterfaceSet::ColorTexture, kTexWaves, static_cast<std::int32_t>(std::size(kTexWaves))},
    {237, "TexThinFilm", 2018241086ull, InterfaceSet::ColorTexture, kTexThinFilm, static_cast<std::int32_t>(std::size(kTexThinFilm))},
    {238, "TexComplexFresnel", 2018241053ull, InterfaceSet::ColorTexture, kTexComplexFresnel, static_cast<std::int32_t>(std::size(kTexComplexFresnel))},
    {239, "TexDent", 2018151034ull, InterfaceSet::ColorTexture, kTexDent, static_cast<std::int32_t>(std::size(kTexDent))},
    {240, "TexMaxHairInfo", 2014100801ull, InterfaceSet::ColorTexture, kTexMaxHairInfo, static_cast<std::int32_t>(std::size(kTexMaxHairInfo))},
    {241, "TexMaxGamma", 2012112601ull, InterfaceSet::ColorTexture, kTexMaxGamma, static_cast<std::int32_t>(std::size(kTexMaxGamma))},
    {242, "TexColorToFloat", 2009042401ull, InterfaceSet::FloatTexture, kTexColorToFloat, static_cast<std::int32_t>(std::size(kTexColorToFloat))},
    {243, "TexFloatToColor", 2009041701ull, InterfaceSet::ColorTexture, kTexFloatToColor, static_cast<std::int32_t>(std::size(kTexFloatToColor))},
    {244, "TexRGBMultiplyMax", 2009032302ull, InterfaceSet::ColorTexture, kTexRGBMultiplyMax, static_cast<std::int32_t>(std::size(kTexRGBMultiplyMax))},
    {245, "TexRGBTintMax", 2009032301ull, InterfaceSet::ColorTexture, kTexRGBTintMax, static_cast<std::int32_t>(std::size(kTexRGBTintMax))},
    {246, "TexCombineColorLightMtl", 2009052002ull, InterfaceSet::ColorTexture, kTexCombineColorLightMtl, static_cast<std::int32_t>(std::size(kTexCombineColorLightMtl))},
    {247, "TexCombineColor", 2009031702ull, InterfaceSet::ColorTexture, kTexCombineColor, static_cast<std::int32_t>(std::size(kTexCombineColor))},
    {248, "TexCombineFloat", 2008113001ull, InterfaceSet::FloatTexture, kTexCombineFloat, static_cast<std::int32_t>(std::size(kTexCombineFloat))},
    {249, "TexNormalMapFlip", 2009021701ull, InterfaceSet::ColorTexture, kTexNormalMapFlip, static_cast<std::int32_t>(std::size(kTexNormalMapFlip))},
    {250, "TexOutput", 2007110401ull, InterfaceSet::ColorTexture, kTexOutput, static_cast<std::int32_t>(std::size(kTexOutput))},
    {251, "UVWGenObjectBBox", 2007110302ull, InterfaceSet::UvwGenerator, kUVWGenObjectBBox, static_cast<std::int32_t>(std::size(kUVWGenObjectBBox))},
    {252, "MtlObjBBox", 2007110301ull, InterfaceSet::BrdfMaterial, kMtlObjBBox, static_cast<std::int32_t>(std::size(kMtlObjBBox))},
    {253, "TexGradient", 2007110202ull, InterfaceSet::ColorTexture, kTexGradient, static_cast<std::int32_t>(std::size(kTexGradient))},
    {254, "TexFalloff", 2007110201ull, InterfaceSet::ColorTexture, kTexFalloff, static_cast<std::int32_t>(std::size(kTexFalloff))},
    {255, "TexNoiseMax", 2007110104ull, InterfaceSet::ColorTexture, kTexNoiseMax, static_cast<std::int32_t>(std::size(kTexNoiseMax))},
    {256, "TexMaskMax", 2009031701ull, InterfaceSet::ColorTexture, kTexMaskMax, static_cast<std::int32_t>(std::size(kTexMaskMax))},
    {257, "TexMix", 2008210701ull, InterfaceSet::ColorTexture, kTexMix, static_cast<std::int32_t>(std::size(kTexMix))},
    {258, "TexMarbleMax", 2008190601ull, InterfaceSet::ColorTexture, kTexMarbleMax, static_cast<std::int32_t>(std::size(kTexMarbleMax))},
    {259, "TexSwirl", 2008140801ull, InterfaceSet::ColorTexture, kTexSwirl, static_cast<std::int32_t>(std::size(kTexSwirl))},
    {260, "TexTiles", 200809051ull, InterfaceSet::ColorTexture, kTexTiles, static_cast<std::int32_t>(std::size(kTexTiles))},
    {261, "TexSpeckle", 2007110103ull, InterfaceSet::ColorTexture, kTexSpeckle, static_cast<std::int32_t>(std::size(kTexSpeckle))},
    {262, "TexSmoke", 2007110102ull, InterfaceSet::ColorTexture, kTexSmoke, static_cast<std::int32_t>(std::size(kTexSmoke))},
    {263, "TexStucco", 2007110101ull, InterfaceSet::ColorTexture, kTexStucco, static_cast<std::int32_t>(std::size(kTexStucco))},
    {264, "TexSplat", 2007103001ull, InterfaceSet::ColorTexture, kTexSplat, static_cast<std::int32_t>(std::size(kTexSplat))},
    {265, "TexLayeredMax", 2008072702ull, InterfaceSet::ColorTexture, kTexLayeredMax, static_cast<std::int32_t>(std::size(kTexLayeredMax))},
    {266, "TexGradRamp", 200806241ull, InterfaceSet::ColorTexture, kTexGradRamp, static_cast<std::int32_t>(std::size(kTexGradRamp))},
    {267, "TexCompMax", 2009040156ull, InterfaceSet::ColorTexture, kTexCompMax, static_cast<std::int32_t>(std::size(kTexCompMax))},
    {268, "ColorCorrect", 200905201ull, InterfaceSet::ColorTexture, kColorCorrect, static_cast<std::int32_t>(std::size(kColorCorrect))},
    {269, "ColorTextureToMono", 2009072801ull, InterfaceSet::FloatTexture, kColorTextureToMono, static_cast<std::int32_t>(std::size(kColorTextureToMono))},
    {270, "ColorCorrection", 200808011ull, InterfaceSet::ColorTexture, kColorCorrection, static_cast<std::int32_t>(std::size(kColorCorrection))},
    {271, "TexVarnelWood", 201110011ull, InterfaceSet::ColorTexture, kTexVarnelWood, static_cast<std::int32_t>(std::size(kTexVarnelWood))},
    {272, "TexVarnelTile", 201112011ull, InterfaceSet::ColorTexture, kTexVarnelTile, static_cast<std::int32_t>(std::size(kTexVarnelTile))},
    {273, "TexVarnelNoise", 201112061ull, InterfaceSet::ColorTexture, kTexVarnelNoise, static_cast<std::int32_t>(std::size(kTexVarnelNoise))},
    {274, "TexVarnelGrad", 201108241ull, InterfaceSet::ColorTexture, kTexVarnelGrad, static_cast<std::int32_t>(std::size(kTexVarnelGrad))},
    {275, "TexVarnelDistortion", 201112141ull, InterfaceSet::ColorTexture, kTexVarnelDistortion, static_cast<std::int32_t>(std::size(kTexVarnelDistortion))},
    {276, "LightAmbientMax", 2010050801ull, InterfaceSet::Light, kLightAmbientMax, static_cast<std::int32_t>(std::size(kLightAmbientMax))},
    {277, "LightDirectMax", 2009032103ull, InterfaceSet::LightUvwGenerator, kLightDirectMax, static_cast<std::int32_t>(std::size(kLightDirectMax))},
    {278, "LightSpotMax", 2009032102ull, InterfaceSet::LightUvwGenerator, kLightSpotMax, static_cast<std::int32_t>(std::size(kLightSpotMax))},
    {279, "LightOmniMax", 2009032101ull, InterfaceSet::LightUvwGenerator, kLightOmniMax, static_cast<std::int32_t>(std::size(kLightOmniMax))},
    {280, "TexFresnelOrtell", 2012062101ull, InterfaceSet::ColorTexture, kTexFresnelOrtell, static_cast<std::int32_t>(std::size(kTexFresnelOrtell))},
    {281, "TexFalloffOrtell", 201206261307ull, InterfaceSet::ColorTexture, kTexFalloffOrtell, static_cast<std::int32_t>(std::size(kTexFalloffOrtell))},
    {282, "TexDistance", 2012092901ull, InterfaceSet::ColorTexture, kTexDistance, static_cast<std::int32_t>(std::size(kTexDistance))},
    {283, "TexCurvature", 201308280ull, InterfaceSet::ColorTexture, kTexCurvature, static_cast<std::int32_t>(std::size(kTexCurvature))},
    {284, "TexCellular", 200711050ull, InterfaceSet::ColorTexture, kTexCellular, static_cast<std::int32_t>(std::size(kTexCellular))},
    {285, "VolumeAerialPerspective", 2015060311ull, InterfaceSet::Volume, kVolumeAerialPerspective, static_cast<std::int32_t>(std::size(kVolumeAerialPerspective))},
    {286, "TexSky", 200603080ull, InterfaceSet::ColorTexture, kTexSky, static_cast<std::int32_t>(std::size(kTexSky))},
    {287, "SunLight", 2006030100ull, InterfaceSet::Light, kSunLight, static_cast<std::int32_t>(std::size(kSunLight))},
    {288, "SphericalHarmonicsRenderer", 201003090ull, InterfaceSet::Generic, kSphericalHarmonicsRenderer, static_cast<std::int32_t>(std::size(kSphericalHarmonicsRenderer))},
    {289, "SphericalHarmonicsExporter", 200907030ull, InterfaceSet::Generic, kSphericalHarmonicsExporter, static_cast<std::int32_t>(std::size(kSphericalHarmonicsExporter))},
};

// The table is static, so other source files reach it through this object. The explicit extern
// matters because a const at namespace scope otherwise gets internal linkage and could not be
// linked from elsewhere. The count is written by hand and must equal the number of rows: positions
// 174 to 289 inclusive give 289 - 174 + 1 = 116. Change it together with the table, because a
// larger number would describe rows past the end of the array and a smaller one would leave the
// last types, such as SphericalHarmonicsExporter at index 115, outside the range.
extern const Range kRange_174_289 = {kTypes, 116};
}  // namespace blankmods::catalogue
