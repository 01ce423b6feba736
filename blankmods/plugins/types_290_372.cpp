// Catalogue rows, registration positions 290 to 372: the render settings,
// render channels and fluid-simulation shaders. One record array per type,
// records in the order they are added to the host's description.
#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {
namespace {

// 290 SettingsTFBChannels
const Record kSettingsTFBChannels[] = {
    BM_STRING("channel_names", nullptr, 0, "A list of strings that represent render channel names. There are too many to list here - see pixelbuffer for the list of RegionChannelAlias items that are available for the tfb", nullptr),
    BM_FLOAT("zdepth_black", 0.001f, -1, "Where the black color starts in zdepth", nullptr),
    BM_FLOAT("zdepth_white", 1500.0f, -1, "Where the white color starts in zdepth", nullptr),
    BM_BOOL("zdepth_clamp", 0, -1, "whether we should clamp between near and far or allow outliers", nullptr),
};

// 291 SettingsImageFilter
const Record kSettingsImageFilter[] = {
    BM_BOOL("on", 0, -1, "Enable/disable image filter", nullptr),
    BM_INT("type", 0, -1, "0 - Sinc, 1 - Lanczos, 2 - Catmull Rom, 3 - Triangle, 4 - Box, 5- Area", nullptr),
    BM_FLOAT("size", 1.0f, -1, "Image filter size (where applicable)", nullptr),
};

// 292 SettingsDR
const Record kSettingsDR[] = {
    BM_STRING("host_list", nullptr, 0, "Strings that represent either an ip address or a hostname for machines to be used as DR Nodes", nullptr),
    BM_BOOL("on", 0, -1, "Whether DR should be utilized for this render", nullptr),
};

// 293 InfoRenderEngine
const Record kInfoRenderEngine[] = {
    BM_STRING("engine_type", "", -1, "cpu or cuda", nullptr),
    BM_STRING("version", "", -1, "", nullptr),
    BM_STRING("build", "", -1, "", nullptr),
    BM_STRING("build_date", "", -1, "Format: YYYY-MM-DD HH:MM GMT", nullptr),
    BM_STRING("host", "", -1, "", nullptr),
    BM_STRING("host_version", "", -1, "", nullptr),
};

// 294 SettingsTFB
const Record kSettingsTFB[] = {
    BM_INT("version", 3, -1, nullptr, nullptr),
    BM_FLOAT("bloom_weight", 0.4f, -1, nullptr, nullptr),
    BM_FLOAT("bloom_mask_intensity", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("glare_on", 0, -1, nullptr, nullptr),
    BM_FLOAT("glare_weight", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("glare_size", 30.0f, -1, nullptr, nullptr),
    BM_INT("glare_type", 2, -1, "0- from image  1 - from render camera  2 - from camera params", nullptr),
    BM_INT("glare_mode", 0, -1, "0-image 1-image and buffer  2-buffer", nullptr),
    BM_STRING("glare_image_path", "", -1, nullptr, nullptr),
    BM_STRING("glare_obstacle_image_path", "", -1, nullptr, nullptr),
    BM_BOOL("glare_diffraction_on", 0, -1, nullptr, nullptr),
    BM_BOOL("glare_use_obstacle_image", 0, -1, nullptr, nullptr),
    BM_BOOL("glare_cam_blades_on", 1, -1, nullptr, nullptr),
    BM_INT("glare_cam_num_blades", 6, -1, nullptr, nullptr),
    BM_FLOAT("glare_cam_rotation", 15.0f, -1, "Rotation in degrees from 0.0 - 360.0", nullptr),
    BM_FLOAT("glare_cam_fnumber", 0.2f, -1, nullptr, nullptr),
    BM_FLOAT("glare_mask_intensity", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("interactive", 1, -1, nullptr, nullptr),
    BM_BOOL("hardware_accelerated", 1, -1, "When this is 1, Tindra will try to apply the lens effects using the best OpenCL device it can find. If there is no such (or error occures), it will fallback to a CPU implementation0", nullptr),
    BM_BOOL("display_srgb", 1, -1, "0 - sRGB is OFF, 1 - sRGB is ON.", nullptr),
    BM_FLOAT("filter_rotation", 0.0f, -1, nullptr, nullptr),
    BM_BOOL("use_occlusion", 0, -1, nullptr, nullptr),
    BM_BOOL("occlusion_symmetric", 1, -1, nullptr, nullptr),
    BM_FLOAT("occlusion_percent", 20.0f, -1, nullptr, nullptr),
    BM_FLOAT("occlusion_rotation", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("occlusion_arc", 100.0f, -1, nullptr, nullptr),
    BM_BOOL("use_grating", 0, -1, nullptr, nullptr),
    BM_FLOAT("grating_length", 10.0f, -1, nullptr, nullptr),
    BM_FLOAT("grating_slope", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("grating_strength", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("grating_density", 50.0f, -1, nullptr, nullptr),
    BM_FLOAT("grating_zoom", 5.0f, -1, nullptr, nullptr),
    BM_BOOL("use_scratch", 0, -1, nullptr, nullptr),
    BM_INT("scr_pattern", 0, -1, nullptr, nullptr),
    BM_BOOL("scr_symmetric", 1, -1, nullptr, nullptr),
    BM_INT("scr_multiglare_count", 1, -1, nullptr, nullptr),
    BM_INT("scr_seed", 0, -1, nullptr, nullptr),
    BM_FLOAT("scr_density", 50.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_strength", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_slope_variance", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_width_variance", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_length", 50.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_zoom", 2.0f, -1, nullptr, nullptr),
    BM_FLOAT("scr_rotation", 0.0f, -1, nullptr, nullptr),
    BM_BOOL("use_dust", 0, -1, nullptr, nullptr),
    BM_INT("dust_pattern", 0, -1, nullptr, nullptr),
    BM_FLOAT("dust_radius_variance", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("dust_strength", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("dust_density", 50.0f, -1, nullptr, nullptr),
    BM_FLOAT("dust_zoom", 2.0f, -1, nullptr, nullptr),
    BM_FLOAT("dust_rotation", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("dust_jitter", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("obst_image_zoom", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("obst_image_rotation", 0.0f, -1, nullptr, nullptr),
    BM_FLOAT("obst_image_strength", 1.0f, -1, nullptr, nullptr),
    BM_INT("cc_settings", 0, 0, "Color correction settings saved to binary and written as an array of ints", nullptr),
};

// 295 SettingsUnitsInfo
const Record kSettingsUnitsInfo[] = {
    BM_FLOAT("meters_scale", 1.0f, -1, "The number by which a 3d distance must be multiplied to convert it into meters.", nullptr),
    BM_FLOAT("photometric_scale", 0.001f, -1, "The number by which the power of photometric lights should be scaled when rendering.", nullptr),
    BM_VECTOR("scene_upDir", 0.0f, 0.0f, 1.0f, -1, "The 'up' direction for the scene.", nullptr),
    BM_FLOAT("seconds_scale", 1.0f, -1, "The number by which a scene time unit must be multiplied to convert it to seconds.", nullptr),
    BM_FLOAT("frames_scale", 0.0f, -1, "Frames per second, equal to 1/seconds_scale. If it is 0, then seconds_scale is used instead.", nullptr),
    BM_INT("rgb_color_space", 1, -1, "The RGB color space of the renderer, used for the sun and sky (0 - legacy CIE RGB, 1 - sRGB)", nullptr),
};

// 296 SettingsTextureCache
const Record kSettingsTextureCache[] = {
    BM_INT("cache_size", 0, -1, "Texture cache size. This parameter is set as value of envirment variable TINDRA_TEXTURE_CACHE before renderBegin.", nullptr),
    BM_INT("max_mipmap_resolution", 0, -1, "Sets the max resultion used while render for mipmaped files. If set to zero, the original file resolution is used.", nullptr),
};

// 297 SettingsRenderChannels
const Record kSettingsRenderChannels[] = {
    BM_INT("unfiltered_fragment_method", 0, -1, "Determines which fragment to use for unfiltered render elements (0 - best coverage; 1 - closest to camera).", "enum=(0:Best coverage;1:Closest to camera)"),
    BM_INT("deep_merge_mode", 0, -1, "Determines how to blend fragments within a pixel (0 - by render ID; 1 - by Z-Depth, 2 - none).", "enum=(0:By render ID;1:By z-depth;2:None)"),
    BM_FLOAT("deep_merge_coeff", 1.0f, -1, "Determines the z-depth blending sensitivity when deep_merge_mode is 1.", "displayName=(Deep merge z-depth threshold), minValue=(0.0), enable=(::deep_merge_mode=1)"),
    BM_BOOL("deep_exclude_RGB", 0, -1, "Exclude the RGB color channel from deep files", "displayName=(Exclude RGB from deep files)"),
};

// 298 SettingsRegionsGenerator
const Record kSettingsRegionsGenerator[] = {
    BM_INT("xc", 48, -1, "Maximum bucket width", nullptr),
    BM_INT("yc", 48, -1, "Maximum bucket height", nullptr),
    BM_INT("xymeans", 0, -1, "Size in pixels or number of regions", "displayName=(Size in pixels or number of regions); enum=(0: Size in pixels; 1: Number of regions)"),
    BM_INT("seqtype", 4, -1, "Sequence type", "enum=(0: Top-Bottom; 1: Left-Right; 2: Checker; 3: Spiral; 4: Triangulation; 5: Hilbert curve; 6: Random;)"),
    BM_BOOL("reverse", 0, -1, "Reverse the order in which buckets are generated", nullptr),
    BM_BOOL("dynbuckets", 1, -1, "Enable dynamic splitting of the final buckets into smaller buckets (better CPU utilization). Ignored on GPU.", nullptr),
};

// 299 SettingsRaycaster
const Record kSettingsRaycaster[] = {
    BM_INT("maxLevels", 80, -1, "Max. tree depth", "displayName=(Max tree depth), minValue=(1), tier=(adv)"),
    BM_FLOAT("minLeafSize", 0.0f, -1, "Min. voxel size", "displayName=(Min leaf size), quantityType=(distance), minValue=(0.0), maxValue=(100.0), tier=(adv)"),
    BM_FLOAT("faceLevelCoef", 1.0f, -1, "Balance coefficient between depth and faces per voxel", "displayName=(Face/level coeff), minValue=(0.0), maxValue=(100.0), tier=(adv)"),
    BM_INT("dynMemLimit", 0, -1, "Limit for dynamic geometry, in megabytes. 0 means no limit. Negative numbers mean the amount of physical RAM with the negative number added to it.", "displayName=(Dyn. memory limit(MBs)), tier=(adv)"),
    BM_INT("optLevel", 0, -1, "Optimization level (must be 0)", "displayName=(Tree build quality), enum=(0:Low; 2:Average; 4:High), tier=(adv)"),
    BM_BOOL("embreeUse", 1, -1, "Enable/Disable using the Embree ray caster. Embree is the faster option.", "displayName=(Use Embree), tier=(adv)"),
    BM_BOOL("embreeUseMB", 1, -1, "Enable/Disable using the Embree ray caster for motion blur.", "enable=(::embreeUse!=0), displayName=(Use Embree for Motion Blur), tier=(adv)"),
    BM_BOOL("embreeHair", 1, -1, "Enable/Disable the Embree ray caster for hair.", "enable=(::embreeUse!=0), displayName=(Use Embree for hair), tier=(adv)"),
    BM_BOOL("embreeLowMemory", 0, -1, "Try to conserve memory, using potentially slower algorithms.", "enable=(::embreeUse!=0), displayName=(Conserve Memory), tier=(adv)"),
    BM_BOOL("embreeRayPackets", 0, -1, "Turn on the packet ray casting.", "enable=(::embreeUse!=0), displayName=(Use Ray Packets), tier=(adv)"),
};

// 300 SettingsDMCSampler
const Record kSettingsDMCSampler[] = {
    BM_BOOL("time_dependent", 0, -1, "If this is true, the sample pattern will vary from frame to frame.", "displayName=(Animated noise pattern), tier=(adv)"),
    BM_FLOAT("adaptive_amount", 0.85f, -1, "Amount of adaptive sampling; 1.0 means full adaptation; 0.0 means no adaptation.", "displayName=(Adaptive amount), minValue=(0.0), maxValue=(1.0), tier=(adv)"),
    BM_FLOAT("adaptive_threshold", 0.005f, -1, "Noise threshold that determines when to stop sampling. Lower values reduce noise, but may take longer to render.", "displayName=(Adaptive threshold), minValue=(0.0), maxValue=(1.0), tier=(adv)"),
    BM_INT("adaptive_min_samples", 16, -1, "Minimum amount of samples to take.", "displayName=(Adaptive min samples), minValue=(2), maxValue=(1000), tier=(adv)"),
    BM_FLOAT("subdivs_mult", 1.0f, -1, "A global subdivs multiplier. Handy for reducing overall quality for draft renders.", "displayName=(Subdivs multiplier), minValue=(0.0), maxValue=(1e6), enable=(::use_local_subdivs=1), tier=(adv)"),
    BM_INT("path_sampler_type", 2, -1, "Deprecated. This will be removed", "displayName=(Path sampler type); enum=(0: Legacy; 1: Latin super cube; 2: Schlick), tier=(adv)"),
    BM_BOOL("div_shade_subdivs", 1, -1, "Allow Tindra to divide the number of samples for lights, materials etc by the number of AA samples in order to achieve roughly the same quality and number of rays when changing AA settings.", "displayName=(Divide shading subdivs), tier=(adv)"),
    BM_INT("random_seed", 0, -1, "If non-zero, a random seed for the DMC sampler.", "tier=(adv)"),
    BM_BOOL("use_local_subdivs", 1, -1, "true if shading subdivs in materials/lights/GI should be used, and false (recommended) to determine subdivs automatically.", "tier=(adv)"),
};

// 301 SettingsDMCGI
const Record kSettingsDMCGI[] = {
    BM_INT("subdivs", 8, -1, "Controls the number of samples (rays) for the direct GI integration mode. Larger values mean more samples and less noise, but may slow down the rendering.", "displayName=(Subdivs), minValue=(1), maxValue=(5000), quantityType=(localSubdivs), tier=(adv)"),
    BM_INT("depth", 3, -1, "Determines the ray depth for the direct GI integration mode. Larger values produce a more accurate lighting solution, but may slow down the rendering.", "displayName=(Depth), minValue=(1), maxValue=(500)"),
};

// 302 SettingsPhotonMap
const Record kSettingsPhotonMap[] = {
    BM_INT("bounces", 10, -1, "The maximum number of light bounces.", "displayName=(Bounces), minValue=(0), maxValue=(100)"),
    BM_INT("max_photons", 30, -1, "Number of photons to search for.", "displayName=(Max photons), minValue=(0), maxValue=(10000)"),
    BM_BOOL("prefilter", 0, -1, "True if irradiance will be precomputed.", "displayName=(Prefilter), tier=(adv)"),
    BM_INT("prefilter_samples", 10, -1, "Number of interpolation samples when irradiance is precomputed.", "enable=(::prefilter=1), displayName=(Prefilter samples), minValue=(0), maxValue=(1000), tier=(adv)"),
    BM_INT("mode", 0, -1, "Specifies the way the photon map is calculated (0 - New map, 1 - From file)", "enum=(0:New map; 1:From file), displayName=(Mode)"),
    BM_STRING("file", "", -1, "tdpmap file to load a previously calculated photon map from", "enable=(::mode=1), displayName=(Photon Map File), fileAsset=(tdpmap), fileAssetNames=(Tindra Photon map)"),
    BM_BOOL("auto_search_distance", 1, -1, "If true, Tindra will try to automatically find a suitable value for searchDist based on the desired number of photons in the estimate.", "displayName=(Auto search distance)"),
    BM_FLOAT("search_distance", 1e18f, -1, "Photon search distance.", "enable=(::auto_search_distance!=1), displayName=(Search distance), quantityType=(distance), minValue=(0.0), maxValue=(1e6)"),
    BM_BOOL("convex_hull_estimate", 0, -1, "If true, the area covered by photons in the estimate will be calculated by the convex hull of the photons, projected along the surface normal.", "displayName=(Convex hull estimate), tier=(adv)"),
    BM_BOOL("dont_delete", 1, -1, "If true, the photon map will not be deleted after rendering is complete.", "displayName=(Don't delete)"),
    BM_BOOL("auto_save", 0, -1, "If true, the photon map will be saved to a file after rendering is complete.", "enable=(::mode!=1), displayName=(Auto save)"),
    BM_STRING("auto_save_file", "", -1, "File name to save to if auto_save=1", "enable=(::mode!=1, ::auto_save=1), displayName=(Auto save file), fileAsset=(tdpmap), fileAssetNames=(Tindra Photon map), fileAssetOp=(save)"),
    BM_BOOL("store_direct_light", 1, -1, "True if direct lighting should be stored with the photon map.", "displayName=(Store direct light)"),
    BM_FLOAT("multiplier", 1.0f, -1, "Multiplier for the photon map.", "displayName=(Multiplier), minValue=(0.0), maxValue=(1e6)"),
    BM_FLOAT("max_density", 0.0f, -1, "Minimum allowed distance between photons in the map. If a photon falls with a smaller distance to another photon, the two photons are merged into one.", "displayName=(Max density), quantityType=(distance), minValue=(0.0)"),
    BM_FLOAT("retrace_corners", 0.0f, -1, "Set to > 0.0 if corner retracing should be used for more accurate estimate of GI in corners. Using this option is not recommended.", "displayName=(Retrace threshold), minValue=(0.0), maxValue=(1e6), tier=(adv)"),
    BM_INT("retrace_bounces", 10, -1, "Maximum number of bounces when retracing corners.", "enable=(::retrace_corners>0.0), displayName=(Retrace bounces), minValue=(0), maxValue=(1000), tier=(adv)"),
    BM_BOOL("show_calc_phase", 0, -1, "True if the calculation phase for the photon map should be displayed.", "displayName=(Show calculation phase), tier=(adv)"),
};

// 303 SettingsTGA
const Record kSettingsTGA[] = {
    BM_INT("compression", 2, -1, "Compression type for TGA output", nullptr),
};

// 304 SettingsSGI
const Record kSettingsSGI[] = {
    BM_INT("bits_per_channel", 8, -1, "Bits per channel (8 or 16)", nullptr),
};

// 305 SettingsTIFF
const Record kSettingsTIFF[] = {
    BM_INT("bits_per_channel", 32, -1, "Bits per channel (8, 16 bit fixed or 32-bit floating point)", nullptr),
    BM_BOOL("interleaved", 0, -1, "If true, the TIFF color channels will be written interleaved (RGBRGB instead of RRGGBB)", nullptr),
};

// 306 SettingsJPEG
const Record kSettingsJPEG[] = {
    BM_INT("quality", 85, -1, "JPEG quality (1-100)", nullptr),
};

// 307 SettingsPNG
const Record kSettingsPNG[] = {
    BM_INT("compression", 9, -1, "Compression for PNG output (0-9)", nullptr),
    BM_INT("bits_per_channel", 8, -1, "Bits per channel (8 or 16)", nullptr),
};

// 308 SettingsTDST
const Record kSettingsTDST[] = {
    BM_INT("compression", 1, -1, "Compression for TDST output (0 - default, 1 - ZIP)", nullptr),
    BM_INT("bits_per_channel", 16, -1, "Bits per channel (16 or 32)", nullptr),
};

// 309 SettingsEXR
const Record kSettingsEXR[] = {
    BM_INT("compression", 3, -1, "Compression for OpenEXR output (0 - default, 1 - no compression, 2 - RLE, 3 - ZIPS, 4 - ZIP, 5 - PIZ, 6 - PXR24, 7 - B44, 8 - B44A, 9 - DWAA, 10 - DWAB)", nullptr),
    BM_INT("bits_per_channel", 16, -1, "Bits per channel (16 or 32)", nullptr),
    BM_STRING("extra_attributes", "", -1, "Extra attributes to write in the header. Multiple attributes should be separated by ';'. Some extra attributes are recognized by the EXR library. For example, the DWAA/DWAB compression level can be set with the 'dwaCompressionLevel' attribute. For a list of available attributes refer to ImfStandardAttributes in the OpenEXR source files.", nullptr),
    BM_INT("auto_data_window", 0, -1, "Data window for scanline-based multichannel OpenEXR files (0 - current render region, 1 - auto data window based on the alpha channel, 2 - whole image)", "enum=(0:render region;1:auto;2:whole image)"),
    BM_BOOL("write_integer_ids", 0, -1, "true to write integer elemnt ids when using Image Format exr", nullptr),
    BM_BOOL("multipart", 0, -1, "true to create multi-part exr file", nullptr),
    BM_INT("deep_alpha_colors", 0, -1, "Deep alpha colors (0 - monochrome, 1 - RGB, 2 - monochrome+RGB)", "enum=(0:Monochrome;1:RGB;2:Monochrome+RGB)"),
    BM_INT("display_window", 0, 4, "The visible image region, excluding overscan. It expects a list of 4 integers, representing the top-left and bottom-right corners in this order: left, top, right, bottom.", nullptr),
    BM_INT("data_window_offset", 0, 2, "This makes it possible to offset/translate the data window values stored in the OpenEXR file. Useful when you want to have display window from [0,0] and data window which contains overscan areas. It expects a list of 2 integers, representing the offset in the order: left, top.", nullptr),
};

// 310 OutputDeepWriter
const Record kOutputDeepWriter[] = {
    BM_STRING("file", "", -1, "The name of the file in which the shade map information is stored.", "fileAsset=(exr;tdst)"),
    BM_BOOL("float_colors_mode", 0, -1, "Store 32 bit (single precision) color channels in the shade map. When off 16 bit (half precision) values are stored.", nullptr),
    BM_INT("tdst_compression", 1, -1, "Compression type for the .tdst files (0 - no compression, 1 - ZLIB compression)", "enum=(0:None;1:ZLIB)"),
    BM_INT("exr_compression", 2, -1, "Compression type for the .exr files (0 - no compression, 1 - RLE compression, 2 - ZIPS compression)", "enum=(0:None;1:RLE;2:ZIPS)"),
};

// 311 SettingsOutput
const Record kSettingsOutput[] = {
    BM_INT("img_width", 640, -1, "Output image width", "displayName=(Image width)"),
    BM_INT("img_height", 480, -1, "Output image height", "displayName=(Image height)"),
    BM_FLOAT("img_pixelAspect", 1.0f, -1, "Output image pixel aspect", "displayName=(Pixel aspect)"),
    BM_STRING("img_file", "", -1, "Output image filename. See also img_dir", "displayName=(File name)"),
    BM_STRING("img_dir", "", -1, "Output image directory. See also img_file", "displayName=(Dir name)"),
    BM_BOOL("img_file_needFrameNumber", 0, -1, "If true, the frame number is added to the image file name", nullptr),
    BM_BOOL("img_separateAlpha", 0, -1, "If true, the alpha channel will be written to a separate file", nullptr),
    BM_BOOL("img_noAlpha", 0, -1, "If true, the alpha channel will not be written the final image", nullptr),
    BM_BOOL("img_dontSaveRgbChannel", 0, -1, "If true, the RGB channel will not be saved to disk", nullptr),
    BM_BOOL("img_saveVelocityZeroBase", 0, -1, "If true, Velocity channel will be saved zero base instead of the default 0.5 based.", nullptr),
    BM_BOOL("img_deepFile", 0, -1, "If true, Tindra will will generate deep image file (valid for tdst and exr)", nullptr),
    BM_BOOL("img_rawFile", 0, -1, "If true, Tindra will render to a tiled file format (.tdimg or .exr). This is automatically turned on for file formats that only support tiled writing (like .tdimg)", nullptr),
    BM_INT("img_rawFileTFB", 1, -1, "If writing to a tiled file format, specifies whether a memory TFB window should be displayed (0 - no memory TFB, 1 - full memory TFB, 2 - preview). Set to 0 when rendering huge resolutions.", nullptr),
    BM_BOOL("img_rawFileSaveColorCorrections", 0, -1, "If true, the TFB color corrections will be saved in the raw file if possible", nullptr),
    BM_INT("img_clearMode", 0, -1, "How to clear the image in the TFB before rendering each frame.", "displayName=(Clear mode), enum=(0:Don't clear;1:Cross;2:Fields;3:Darken;4:Tint blue;5:Clear to black)"),
    BM_DOUBLE("anim_start", 0.0, -1, "Start of animation range in time units", "displayName=(Start animation)"),
    BM_DOUBLE("anim_end", 1.0, -1, "End of animation range in time units", "displayName=(End animation)"),
    BM_INT("anim_frame_padding", 4, -1, "Animation Frame Name Padding", "displayName=(Frame Padding)"),
    BM_BOOL("anim_renumber_on", 0, -1, "If true, frame renumbering is used", nullptr),
    BM_FLOAT("anim_renumber_start", 0.0f, -1, "Start number for renumber frames", "displayName=(Renumber start number)"),
    BM_FLOAT("anim_renumber_step", 1.0f, -1, "Renumber frames step", "displayName=(Renumber frames step)"),
    BM_FLOAT("anim_ren_frame_start", 0.0f, -1, "First frame of animation range", "displayName=(First frame of animation range)"),
    BM_INT("frame_start", 0, -1, "The frame number at the start of the animation range", "displayName=(Frame start)"),
    BM_FLOAT("frames_per_second", 1.0f, -1, "Number of frames per unit time", "displayName=(Frames per unit time)"),
    BM_LIST("frames", 12, 0, "List of frames to be rendered. May contain intervals in the form of lists with start and end frame", nullptr),
    BM_FLOAT("rgn_left", 0.0f, -1, "Image output region left coord", "displayName=(Image output region left coord)"),
    BM_FLOAT("rgn_width", 640.0f, -1, "Image output region width", "displayName=(Image output region width)"),
    BM_FLOAT("rgn_top", 0.0f, -1, "Image output region top coord", "displayName=(Image output region top coord)"),
    BM_FLOAT("rgn_height", 480.0f, -1, "Image output region height", "displayName=(Image output region height)"),
    BM_INT("bmp_width", 640, -1, "Output bitmap width. Not to be confused with img_width. This is the sampling resolution, not the file resolution.", "displayName=(Bitmap width)"),
    BM_INT("bmp_height", 480, -1, "Output bitmap height. Not to be confused with img_height. This is the sampling resolution, not the file resolution.", "displayName=(Bitmap height)"),
    BM_INT("r_left", 0, -1, "Bitmap output region left coord", "displayName=(Bitmap output region left coord)"),
    BM_INT("r_width", 640, -1, "Bitmap output region width", "displayName=(Bitmap output region width)"),
    BM_INT("r_top", 0, -1, "Bitmap output region top coord", "displayName=(Bitmap output region top coord)"),
    BM_INT("r_height", 480, -1, "Bitmap output region height", "displayName=(Bitmap output region height)"),
    BM_BOOL("frame_stamp_enabled", 0, -1, "true to enable the TFB frame stamp", nullptr),
    BM_STRING("frame_stamp_text", "", -1, "Frame stamp text", nullptr),
    BM_BOOL("relements_separateFolders", 0, -1, "true to save render elements in separate folders", nullptr),
    BM_BOOL("relements_separate_rgba", 0, -1, "true to save the main RGBA elment in a separate folder too, if relements_separateFolders is specified", nullptr),
    BM_STRING("relements_divider", ".", -1, "Render elements name separator", nullptr),
    BM_FLOAT("film_offset_x", 0.0f, -1, "Horizontal film offset", nullptr),
    BM_FLOAT("film_offset_y", 0.0f, -1, "Vertical film offset", nullptr),
};

// 312 SettingsOptions
const Record kSettingsOptions[] = {
    BM_BOOL("geom_displacement", 1, -1, "True if displacement should be computed.", "displayName=(Enable displacement)"),
    BM_BOOL("geom_doHidden", 1, -1, "True if hidden geometry should be used.", "displayName=(Render hidden geometry), tier=(adv)"),
    BM_BOOL("light_doLights", 1, -1, "Global toggle for direct illumination", "displayName=(Use lights)"),
    BM_BOOL("light_doDefaultLights", 1, -1, nullptr, "displayName=(Use default lights)"),
    BM_BOOL("light_doHiddenLights", 1, -1, nullptr, "displayName=(Use hidden lights)"),
    BM_BOOL("light_doShadows", 1, -1, "Global toggle for casting shadows", "displayName=(Shadows), tier=(adv)"),
    BM_BOOL("light_onlyGI", 0, -1, nullptr, "displayName=(Show GI only), tier=(adv)"),
    BM_BOOL("light_disableSelfIllumination", 0, -1, "If true - will disable self-Illumination", "displayName=(Disable self-illumination), tier=(adv)"),
    BM_BOOL("gi_dontRenderImage", 0, -1, "Don't render final image. Use this to generate a prepass file (e.g. light cache) only.", "displayName=(Don't render final image)"),
    BM_BOOL("mtl_reflectionRefraction", 1, -1, "Global toggle for material reflections and refractions", "displayName=(Reflection / Refraction), tier=(adv)"),
    BM_BOOL("mtl_limitDepth", 0, -1, "Limit max ray depth when shading materials", "displayName=(Use global max depth)"),
    BM_INT("mtl_maxDepth", 5, -1, "Max. ray depth for reflections and refractions if mtl_limitDepth is true", "enable=(::mtl_limitDepth!=0), displayName=(Global max depth), minValue=(0), maxValue=(1000)"),
    BM_BOOL("mtl_doMaps", 1, -1, "Global toggle for texture maps", "displayName=(Maps), tier=(adv)"),
    BM_BOOL("mtl_filterMaps", 1, -1, "Global toggle for texture map filtering", "enable=(::mtl_doMaps=1), displayName=(Filter maps), tier=(adv)"),
    BM_BOOL("mtl_SSSEnabled", 1, -1, "Global toggle for sub-surface scattering", "displayName=(SSS enabled), tier=(adv)"),
    BM_BOOL("mtl_filterMapsForSecondaryRays", 1, -1, "false to turn off filtering for glossy and GI rays", "enable=(::mtl_doMaps=1,::mtl_filterMaps=1), displayName=(Filter maps for glossy/GI rays), tier=(adv)"),
    BM_INT("mtl_transpMaxLevels", 50, -1, "Max. transparency interactions a ray can make", "displayName=(Max. transparency levels), minValue=(1), maxValue=(1000)"),
    BM_FLOAT("mtl_transpCutoff", 0.001f, -1, "Transparency cutoff", "displayName=(Transparency cutoff), minValue=(0.0), maxValue=(1000.0), tier=(adv)"),
    BM_BOOL("mtl_override_on", 0, -1, "Override material", "displayName=(Override material)"),
    BM_BOOL("mtl_glossy", 1, -1, "Global toggle for glossy material effects", "displayName=(Glossy effects), tier=(adv)"),
    BM_BOOL("mtl_uninvertedNormalBump", 0, -1, "If true the normal bump in tangent space will not be inverted on flipped UVs", "displayName=(Uninverted normal bump), tier=(adv)"),
    BM_INT("mtl_matteShadowMode", 0, -1, "0 - shadow color based on missing light; 1 - (experimental) shadow color based on present light", "tier=(adv)"),
    BM_BOOL("geom_backfaceCull", 0, -1, "If true, back faces will be invisible to camera and shadow rays", "displayName=(Force back face culling), tier=(adv)"),
    BM_FLOAT("ray_bias", 0.0f, -1, "Secondary ray bias. Use cautiously, only when having issues with overlapping faces.", "displayName=(Secondary ray bias), quantityType=(distance), minValue=(0.0), maxValue=(1000.0), tier=(adv)"),
    BM_FLOAT("gi_texFilteringMultiplier", 1.0f, -1, "GI texturing filtering multiplier", "enable=(::mtl_doMaps=1,::mtl_filterMaps=1,::mtl_filterMapsForSecondaryRays=1), displayName=(GI texture filtering multiplier), minValue=(1.0), tier=(adv)"),
    BM_BOOL("misc_abortOnMissingAsset", 0, -1, "Abort rendering when a required file is missing", "displayName=(Abort rendering on missing asset)"),
    BM_BOOL("misc_transferAssets", 0, -1, "Transfer missing assets on DR", "displayName=(Transfer missing assets on DR)"),
    BM_BOOL("misc_useCachedAssets", 1, -1, "Use cached assets on DR", "displayName=(Use cached assets on DR)"),
    BM_INT("dr_assetsCacheLimitType", 0, -1, "Type of the assets cache limit", "enum=(0:none; 1:age (hours); 2:size (GBs);), displayName=(Cache limit type)"),
    BM_FLOAT("dr_assetsCacheLimitValue", 0.0f, -1, "Value of the assets cache limit", "displayName=(Cache limit value), minValue=(0.0)"),
    BM_BOOL("dr_overwriteLocalCacheSettings", 0, -1, "If true the client's cache settings will overwrite server settings", "displayName=(Overwrite local cache settings)"),
    BM_BOOL("ray_max_intensity_on", 0, -1, "Enable clamping of secondary rays. Reduces firefly artifacts, but also the overall scene brightness", "displayName=(Clamp max ray intensity), tier=(adv)"),
    BM_FLOAT("ray_max_intensity", 20.0f, -1, "The max secondary ray intensity when ray_max_intensity_on is enabled", "enable=(::ray_max_intensity_on!=0), displayName=(Max ray intensity), minValue=(0.0), maxValue=(1000.0), tier=(adv)"),
    BM_INT("probabilistic_lights_on", 0, -1, "Light evaluation (0 - full evaluation; 1 - light tree; 2 - adaptive lights)", "displayName=(Light evaluation mode), enum=(0:Full Evaluation;1:Light Tree;2:Adaptive Lights)"),
    BM_INT("num_probabilistic_lights", 8, -1, "The number of lights to use when 'Light evaluation mode' is 'Adaptive Lights'.", "enable=(::probabilistic_lights_on==2), displayName=(Number of lights), minValue=(1), maxValue=(1000000)"),
    BM_BOOL("probabilistic_vol_on", 0, -1, "Enable probabilistic volumetric sampling", "displayName=(Enable probabilistic volumetrics), tier=(adv)"),
    BM_INT("probabilistic_vol_samples", 5, -1, "The number of probabilistic samples to shade for primary/shadow rays when probabilistic_vol_on is true", "enable=(::probabilistic_vol_on!=0), displayName=(Number of direct samples), minValue=(1), maxValue=(1000000), tier=(adv)"),
    BM_INT("probabilistic_vol_gi_samples", 5, -1, "The number of probabilistic samples to shade for gi/glossy when probabilistic_vol_on is true", "enable=(::probabilistic_vol_on!=0), displayName=(Number of GI samples), minValue=(1), maxValue=(1000000), tier=(adv)"),
    BM_INT("misc_lowThreadPriority", 0, -1, "[Windows only] Thread priority for worker threads (0 - normal priority, 1 - lower priority, 2 - lowest priority)", "displayName=(Low thread priority), enum=(0:Normal priority;1:Low priority;2:Lowest priority)"),
    BM_BOOL("misc_consistentLightingElements", 0, -1, "True to enable consistent calculation of lighting render elements based on internal light selects", "displayName=(Consistent lighting elements), tier=(adv)"),
};

// 313 SettingsMotionBlur
const Record kSettingsMotionBlur[] = {
    BM_BOOL("on", 0, -1, "Enable motion blur", "displayName=(Enable motion blur), gpuSupport=(full)"),
    BM_INT("geom_samples", 2, -1, "Geometry motion blur samples to take. Moving along non-linear trajectories may require more samples.", "displayName=(Geometry samples), minValue=(2), maxValue=(1000), gpuSupport=(full)"),
    BM_INT("low_samples", 1, -1, "Motion blur samples to take when calculating Irradiance Map", "displayName=(Prepass samples), minValue=(1), maxValue=(1000), gpuSupport=(none)"),
    BM_FLOAT("duration", 1.0f, -1, "Motion blur duration in frames", "enable=(::on!=0), displayName=(Duration (frames)), minValue=(0.0), maxValue=(1000.0), gpuSupport=(full)"),
    BM_INT("subdivs", 1, -1, "Deprecated. Unused.", "enable=(::on!=0), displayName=(Subdivs), minValue=(1), maxValue=(100), gpuSupport=(full)"),
    BM_FLOAT("bias", 0.0f, -1, "Bias for the time value of motion blur samples", "enable=(::on!=0), displayName=(Bias), gpuSupport=(none)"),
    BM_FLOAT("shutter_efficiency", 1.0f, -1, "When <1 simulates real world shutter efficiency due to its finite speed", "enable=(::on!=0), displayName=(Shutter Efficiency), minValue=(0.5), maxValue=(1.0), gpuSupport=(none)"),
    BM_FLOAT("interval_center", 0.5f, -1, "Relative center of the motion blur interval (between -1 and 1). The value is expressed as fraction of a frame.", "enable=(::on!=0), displayName=(Interval center), minValue=(-1.0), maxValue=(1.0), gpuSupport=(full)"),
    BM_BOOL("camera_motion_blur", 1, -1, "Enable camera motion blur", "enable=(::on!=0), displayName=(Camera motion blur), gpuSupport=(full)"),
    BM_INT("sampling_type", 0, -1, "Type of sampling: 0 - normal, 1 - sample only shutter open, 2 - sample only shutter middle", "enable=(::on!=0), displayName=(Sampling type), enum=(0:Normal; 1:Sample only shutter open; 2:Sample only shutter middle), gpuSupport=(partial)"),
};

// 314 SettingsMemoryTracker
const Record kSettingsMemoryTracker[] = {
    BM_BOOL("output_enabled", 0, -1, "Enable memory report file output", nullptr),
    BM_STRING("scene_name", "", -1, "The scene name, needed for the file name", nullptr),
    BM_STRING("output_directory", "", -1, "The output directory, needed for the file path", nullptr),
    BM_STRING("output_file_prefix", "", -1, "the output file prefix, needed for the file name", nullptr),
};

// 315 SettingsLightTree
const Record kSettingsLightTree[] = {
    BM_BOOL("on", 0, -1, nullptr, "displayName=(On)"),
    BM_INT("solids_enabled", 1, -1, nullptr, "enable=(::on!=0), enum=(0:Disabled; 1:Auto; 2:Enabled), displayName=(Use solids)"),
    BM_INT("build_quality", 0, -1, nullptr, "enable=(::on!=0), enum=(0:Auto; 1:Optimal; 2:Fast), displayName=(Tree quality)"),
};

// 316 SettingsLightCache
const Record kSettingsLightCache[] = {
    BM_INT("subdivs", 500, -1, "Subdivisions for the light cache.", "displayName=(Subdivs), minValue=(1), maxValue=(65000),gpuSupport=(full)"),
    BM_FLOAT("sample_size", 0.02f, -1, "Sample size when calculating the light cache.", "displayName=(Sample size), minValue=(0.0), maxValue=(1e9),gpuSupport=(full)"),
    BM_INT("filter_type", 1, -1, "Filter type when reconstructing the illumination from the cache. 0 - no filter; 1 - nearest; 2 - fixed", "enum=(0:None; 1:Nearest; 2:Fixed), displayName=(Filter type), enable=(::mode!=3, ::type=0), tier=(adv), gpuSupport=(none)"),
    BM_INT("filter_samples", 5, -1, "Number of samples to look for with the 'nearest' filter type.", "enable=(::filter_type=1, ::mode!=3, ::type=0), displayName=(Filter samples), minValue=(1), maxValue=(10000), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("filter_size", 0.06f, -1, "Filter size for the 'fixed' filter type.", "enable=(::filter_type=2, ::mode!=3, ::type=0), displayName=(Filter size), minValue=(0.0), maxValue=(1e9), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("prefilter", 0, -1, "True if the light cache should be prefiltered to smooth the illumination in it.", "displayName=(Prefilter), enable=(::mode!=3, ::type=0), tier=(adv), gpuSupport=(none)"),
    BM_INT("prefilter_samples", 10, -1, "Number of samples to look for when prefiltering the light cache.", "enable=(::prefilter!=0, ::mode!=3, ::type=0), displayName=(Prefilter samples), minValue=(2), maxValue=(1000), tier=(adv), gpuSupport=(none)"),
    BM_INT("depth", 100, -1, "Maximum bounces for the light cache. Leave this to the default value of 100. Note that, because of the way the light cache is calculated, the solution always converges to that of infinite light bounces, regardless of this value.", "displayName=(Depth), minValue=(0), maxValue=(100), tier=(adv), gpuSupport=(full)"),
    BM_BOOL("show_calc_phase", 1, -1, "Shows a preview of the scene while the light cache is calculated.", "displayName=(Show calc. phase), enable=(::mode!=3),gpuSupport=(full)"),
    BM_BOOL("store_direct_light", 1, -1, "Stores direct lighting with the light cache.", "displayName=(Store direct light),gpuSupport=(full)"),
    BM_BOOL("world_scale", 0, -1, "Whether sample and filter sizes are in world space (true) or screen space (false)", "displayName=(World scale),gpuSupport=(full)"),
    BM_INT("mode", 0, -1, "Specifies the way the light cache is calculated (0 - Single frame, 1 - Fly-through, 2 - From file)", "enum=(0:Single frame; 1:Fly-through; 2:From File; 3:Progressive path tracing), displayName=(Mode),gpuSupport=(full)"),
    BM_STRING("file", "", -1, "tdlmap file to load a previously calculated light cache from", "enable=(::mode=2), displayName=(Light Cache File), fileAsset=(tdlmap), fileAssetNames=(Tindra Light Cache map),gpuSupport=(full)"),
    BM_BOOL("dont_delete", 1, -1, "True if the light cache should not be deleted at the end of the rendering.", "displayName=(Don't delete),gpuSupport=(full)"),
    BM_BOOL("auto_save", 1, -1, "True if the light cache should be saved at the end of the rendering.", "enable=(::mode!=2), displayName=(Auto save),gpuSupport=(full)"),
    BM_STRING("auto_save_file", "", -1, "File name to save to if auto_save=1", "enable=(::mode!=2, ::auto_save=1), displayName=(Auto save file), fileAsset=(tdlmap), fileAssetNames=(Tindra Light Cache map), fileAssetOp=(save),gpuSupport=(full)"),
    BM_INT("num_passes", 64, -1, "Number of passes for the light cache. Each pass is rendered in a single thread, therefore it is best to set this to the number of processors.", "displayName=(Number of passes), minValue=(0), maxValue=(64),gpuSupport=(full)"),
    BM_BOOL("use_for_glossy_rays", 0, -1, "True if the light cache should be used to estimate GI for glossy rays, instead of the primary GI engine.", "displayName=(Use for glossy rays),gpuSupport=(full)"),
    BM_BOOL("adaptive_sampling", 0, -1, "True if adaptive hemispheric sampling should be used. This requires more memory than the non-adaptive light cache.", "displayName=(Adaptive sampling), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("premultiplied", 0, -1, "true to use premultiplied light cache when possible", "displayName=(Premultiplied), tier=(adv), gpuSupport=(full)"),
    BM_BOOL("multiple_views", 0, -1, "This causes the light cache to be calculated for the entire camera path, even when in single frame mode.", "displayName=(Use camera path),gpuSupport=(none)"),
    BM_BOOL("retrace_enabled", 0, -1, "True to enable retrace of the light cache.", "displayName=(Use retrace threshold), tier=(adv), gpuSupport=(full)"),
    BM_FLOAT("retrace_threshold", 1.0f, -1, "Retrace threshold, relative to the light cache sample size.", "enable=(::retrace_enabled!=0), displayName=(Retrace threshold), minValue=(0.0), maxValue=(1e9), tier=(adv), gpuSupport=(full)"),
    BM_FLOAT("retrace_leak_prevention", 0.0f, -1, "Enables additional checks to mimize light leaks; 0.0 means no checks", "enable=(::retrace_enabled!=0, ::type=0), displayName=(Leak prevention), minValue=(0.0), maxValue=(1.0), tier=(adv), gpuSupport=(none)"),
    BM_INT("type", 0, -1, "Light cache type to be used (0 - KD tree; 1 - hash map).", "displayName=(Type), enum=(0:KD tree; 1:Hash map)gpuSupport=(none)"),
};

// 317 SettingsLightLinker
const Record kSettingsLightLinker[] = {
    BM_LIST("ignored_lights", 12, 0, "List containing lists of plugins. Every sub list contains a light plugin (always the first element) and some node plugins the light is not illuminating.", nullptr),
    BM_LIST("ignored_shadow_lights", 12, 0, "List containing list of plugins. Every sub list contains a light plugin (always the first element) and some node plugins, which do not cast shadows from this light", nullptr),
    BM_INT("include_exclude_light_flags", 0, 0, "List containing a flag for every light in the ignored_lights list. 0 - the list is an exclude list (default). 1 - the list is an include list. 2 - ignored_lights is ignored and the light illuminates all objects in the scene, useful for animating the light linking.", nullptr),
    BM_INT("include_exclude_shadow_flags", 0, 0, "List containing a flag for every light in the ignored_shadow_lights list. 0 - the list is an exclude list (default). 1 - the list is an include list. 2 - ignored_shadow_lights is ignored and the light casts shadows from all objects in the scene, useful for animating the light linking.", nullptr),
};

// 318 SettingsIrradianceMap
const Record kSettingsIrradianceMap[] = {
    BM_INT("min_rate", -3, -1, "Minimum resolution exponent. E.g. -2 means the irradiance map has at least 2^-2==1/4 the full frame resolution", "displayName=(Min rate), minValue=(-100), maxValue=(100), gpuSupport=(none)"),
    BM_INT("max_rate", 0, -1, "Maximum resolution exponent. E.g. -2 means the irradiance map has at most 2^-2==1/4 the full frame resolution", "displayName=(Max rate), minValue=(-100), maxValue=(100), gpuSupport=(none)"),
    BM_INT("subdivs", 50, -1, "Hemispheric subdivs (determines the number of samples/rays that will be used)", "displayName=(Subdivs), minValue=(1), maxValue=(1000), gpuSupport=(none)"),
    BM_INT("interp_samples", 20, -1, "Interpolation samples", "displayName=(Interp. samples), minValue=(1), maxValue=(10000), gpuSupport=(full)"),
    BM_INT("calc_interp_samples", 15, -1, "Samples looked up during the prepass phase", "displayName=(Calc. interp. samples), minValue=(1), maxValue=(1000), tier=(adv), gpuSupport=(none)"),
    BM_INT("interp_frames", 2, -1, "Number of frames to load for the animation irradiance map mode (0 is just the current frame, 1 is one frame before and after etc).", "displayName=(Interp. frames), minValue=(0), gpuSupport=(none)"),
    BM_FLOAT("color_threshold", 0.3f, -1, "Sensitivity to changes in GI intensity", "displayName=(Color threshold), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("normal_threshold", 0.1f, -1, "Sensitivity to changes in surface normals", "displayName=(Normal threshold), minValue=(0.0), gpuSupport=(none)"),
    BM_FLOAT("distance_threshold", 0.1f, -1, "Sensitivity to object proximity", "displayName=(Distance threshold), minValue=(0.0), gpuSupport=(none)"),
    BM_BOOL("detail_enhancement", 0, -1, "True if additional DMC sampling should be used to enhance details.", "displayName=(Detail enhancement), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("detail_radius", 60.0f, -1, "Radius for the detail sampling in pixels.", "displayName=(Detail radius [px]);enable=(::detail_enhancement=1), minValue=(0.0), maxValue=(1e9), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("detail_subdivs_mult", 0.3f, -1, "A multiplier for the subdivs when doing detailed sampling.", "displayName=(Detail subdivs mult);enable=(::detail_enhancement=1), minValue=(0.0), maxValue=(1e9), tier=(adv), gpuSupport=(none)"),
    BM_INT("detail_scale", 0, -1, "The scale mode for the detail enhancement.", "displayName=(Detail scale);enable=(::detail_enhancement=1);enum=(0:Screen; 1:World), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("randomize_samples", 1, -1, "If true, prepass samples will be randomly displaced", "displayName=(Randomize samples), tier=(adv), gpuSupport=(none)"),
    BM_INT("interpolation_mode", 1, -1, "How IM samples get inrerpolated: 0=Weighted average, 1=Least-squares fit, 2=Local Delaunay triangulation, 3=Least-squares with Voronoi weights", "enum=(0:Weighted average; 1:Least-squares fit; 2:Local Delaunay triangulation; 3:Least-squares with Voronoi weights), displayName=(Interpolation mode), tier=(adv), gpuSupport=(none)"),
    BM_INT("lookup_mode", 3, -1, "Type of sample look-up", "enum=(0:Nearest (draft); 1:Quad-balanced (good); 2:Overlapping (very good/fast); 3:Density-based (best)), displayName=(Lookup mode), tier=(adv), gpuSupport=(none)"),
    BM_INT("mode", 0, -1, "Specifies the way the irradiance map is calculated (0=Single frame, 1=Multiframe incremental, 2=From file, 3=Add to current map, 4=Incremental add to current map, 5=Bucket mode, 6=Animation (prepass), 7=Animation (rendering))", "enum=(0:Single frame; 1:Multiframe incremental; 2:From file; 3:Add to current map; 4:Incremental add to current map; 5:Bucket mode; 6:Animation (prepass); 7:Animation (rendering)), displayName=(Mode), gpuSupport=(partial)"),
    BM_BOOL("dont_delete", 1, -1, "If true, the map will not be deleted from memory at the end of the rendering", "displayName=(Don't delete), gpuSupport=(none)"),
    BM_STRING("file", "", -1, "tdmap file to load a previously calculated irradiance map from", "enable=(::mode=2; ::mode=7), displayName=(Irradiance File), fileAsset=(tdmap), fileAssetNames=(Tindra Irradiance map), gpuSupport=(full)"),
    BM_BOOL("show_samples", 0, -1, "If true, the samples in the map will be shown in the final rendering", "displayName=(Show samples), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("show_calc_phase", 1, -1, "Shows the prepasses", "displayName=(Show calc phase), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("show_direct_light", 0, -1, "Shows the direct light during the prepasses (although Tindra doesn't need it)", "enable=(::show_calc_phase=1), displayName=(Show direct light), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("multiple_views", 0, -1, "True to calculate the irradiance map from multiple viewpoints along the camera path.", "displayName=(Use camera path), gpuSupport=(none)"),
    BM_BOOL("multipass", 1, -1, "If true, Tindra will do several prepasses; if false, only one prepass at the image resolution will be made", "displayName=(Multipass), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("check_sample_visibility", 0, -1, "If true, sample visibility will be checked during final rendering", "displayName=(Check sample visibility), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("auto_save", 0, -1, "If true, the map will be automatically saved at the end of the rendering", "enable=(::mode!=2, ::mode!=5, ::mode!=7), displayName=(Auto save), gpuSupport=(none)"),
    BM_STRING("auto_save_file", "", -1, "File name to save to if auto_save=1", "enable=(::mode!=2, ::mode!=5, ::mode!=7, ::auto_save=1), displayName=(Auto save file), fileAsset=(tdmap), fileAssetNames=(Tindra Irradiance map), fileAssetOp=(save), gpuSupport=(none)"),
};

// 319 SettingsImageSampler
const Record kSettingsImageSampler[] = {
    BM_INT("type", 0, -1, "The type of the image sampler (0 - fixed rate, 1 - adaptive, 2 [deprecated] - adaptive subdivision, 3 - progressive)", "enum=(0:Fixed rate; 1:Adaptive; 2:Adaptive subdivision; 3:Progressive), displayName=(Sampler Type), tier=(basic), gpuSupport=(partial)"),
    BM_INT("min_shade_rate", 0, -1, "Control the number of rays shot for AA versus rays for other effects like glossy reflections, GI, area shadows etc. Higher values mean that less time will be spent on AA, and more effort will be put in the sampling of shading effects.", "displayName=(Min shading rate), minValue=(1), maxValue=(10000), tier=(adv), gpuSupport=(none)"),
    BM_INT("fixed_subdivs", 1, -1, "Controls the number of samples the fixed sampler will take", "enable=(::type=0), displayName=(Subdivs), minValue=(1), maxValue=(1000), tier=(basic), gpuSupport=(none)"),
    BM_BOOL("fixed_per_pixel_filtering", 0, -1, "True to enable per-pixel filtering for the fixed sampler", "enable=(::type=0), displayName=(Per-pixel filtering), gpuSupport=(none)"),
    BM_INT("dmc_minSubdivs", 1, -1, "Controls the minimum number of samples the adaptive DMC image sampler will take", "enable=(::type=1), displayName=(Min subdivs), minValue=(1), maxValue=(1000), tier=(basic), gpuSupport=(none)"),
    BM_INT("dmc_maxSubdivs", 4, -1, "Controls the maximum number of samples the adaptive DMC image sampler may take", "enable=(::type=1), displayName=(Max subdivs), minValue=(1), maxValue=(1000), tier=(basic), gpuSupport=(none)"),
    BM_FLOAT("dmc_threshold", 0.01f, -1, "Color threshold for the adaptive DMC image sampler", "enable=(::type=1), displayName=(Threshold), minValue=(0.0), maxValue=(1000.0), tier=(basic), gpuSupport=(none)"),
    BM_BOOL("dmc_per_pixel_filtering", 0, -1, "True to enable per-pixel filtering for the adaptive DMC and progressive image samplers", "enable=(::type=1;::type=3), displayName=(Per-pixel filtering), gpuSupport=(none)"),
    BM_INT("subdivision_minRate", -1, -1, "Determines the minimum sampling rate for the adaptive subdivision sampler. A value of 0 means that samples will be one pixel apart. Positive values will put samples inside the pixels, while negative values will space the samples over several pixels.", "enable=(::type=2), displayName=(Min rate), minValue=(-3), maxValue=(8), tier=(basic), gpuSupport=(none)"),
    BM_INT("subdivision_maxRate", 2, -1, "Determines the maximum sampling rate for the adaptive subdivision sampler. A value of 0 means that samples will be one pixel apart. Positive values will put samples inside the pixels, while negative values will space the samples over several pixels.", "enable=(::type=2), displayName=(Max rate), minValue=(-3), maxValue=(8), tier=(basic), gpuSupport=(none)"),
    BM_BOOL("subdivision_jitter", 1, -1, "If this is true, samples will be displaced randomly, for better AA of nearly horizontal or vertical edges.", "enable=(::type=2), displayName=(Jitter), gpuSupport=(none)"),
    BM_FLOAT("subdivision_threshold", 0.15f, -1, nullptr, "enable=(::type=2), displayName=(Threshold), minValue=(0.0), maxValue=(1000.0), gpuSupport=(none)"),
    BM_BOOL("subdivision_edges", 0, -1, nullptr, "enable=(::type=2), displayName=(Edges), gpuSupport=(none)"),
    BM_BOOL("subdivision_normals", 0, -1, nullptr, "enable=(::type=2), displayName=(Normals), gpuSupport=(none)"),
    BM_FLOAT("subdivision_normals_threshold", 0.1f, -1, nullptr, "enable=(::type=2), displayName=(Normals threshold), minValue=(0.0), maxValue=(1000.0), gpuSupport=(none)"),
    BM_INT("progressive_minSubdivs", 1, -1, "Controls the minimum number of samples the progressive image sampler will take", "enable=(::type=3), displayName=(Min subdivs), minValue=(0), maxValue=(1000), tier=(basic), gpuSupport=(none)"),
    BM_INT("progressive_maxSubdivs", 4, -1, "Controls the maximum number of samples the progressive image sampler may take", "enable=(::type=3), displayName=(Max subdivs), minValue=(0), maxValue=(1000000), tier=(basic), gpuSupport=(none)"),
    BM_FLOAT("progressive_threshold", 0.01f, -1, "Noise threshold for the progressive image sampler", "enable=(::type=3), displayName=(Noise threshold), minValue=(0.0), maxValue=(1000.0), tier=(basic), gpuSupport=(none)"),
    BM_FLOAT("progressive_maxTime", 0.0f, -1, "Max. render time for the progressive image sampler in minutes", "enable=(::type=3), displayName=(Max. render time in min), minValue=(0.0), maxValue=(1500.0), tier=(basic), gpuSupport=(none)"),
    BM_INT("progressive_bundleSize", 64, -1, "Bundle size for the progressive image sampler", "enable=(::type=3), displayName=(Ray bundle size), minValue=(1), maxValue=(2048), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("progressive_showMask", 0, -1, "If true, the AA mask will be rendered", "enable=(::type=3), displayName=(Show AA mask), gpuSupport=(full)"),
    BM_INT("progressive_progNoiseThreshold", 80, -1, "Progressive noise threshold active pixels percent at which the threshold is reduced.", "enable=(::type=3), displayName=(Progressive noise threshold), minValue=(0), maxValue=(100), gpuSupport=(full)"),
    BM_INT("progressive_effectsUpdate", 10, -1, "Approximate percentage of render time which post effects updates will take.", "displayName=(Image effects update freq.), minValue=(0), maxValue=(100), gpuSupport=(full)"),
    BM_INT("render_mask_mode", 0, -1, "Sets the mode for the render mask. The mode controls which render_mask_* parameter will be used to generate the mask from (0 - Disable, 1 - Texture, 2 - Objects, 3 - ObjectIDs)", "enum=(0:Disabled;1:Texture;2:Objects;3:ObjectIDs), tier=(basic), gpuSupport=(full)"),
    BM_TEXF("render_mask_texture", 0.0f, -1, "Texture used for render mask when render_mask_mode=Texture.This accepts float textures, where a value of <=1e-6, means that Tindra won't render in this pixel", "tier=(basic), gpuSupport=(full)"),
    BM_PLUGIN("render_mask_objects", IID_NODE, 0, "List of Node/GeomGen plugins which will be used for render mask when render_mask_mode=Objects", "tier=(basic), gpuSupport=(full)"),
    BM_INT("render_mask_object_ids", 0, 0, "List of integers object ids, which will be used for render mask when render_mask_mode=ObjectIDs", "tier=(basic), gpuSupport=(full)"),
    BM_INT("render_mask_clear", 1, -1, "Render mask clearing mode. Affects only IPR rendering. If enabled, the parts that are not rendered will be blank, rather than keeping the old image.", "enum=(0:Don't clear;1:Clear), tier=(basic), gpuSupport=(full)"),
    BM_BOOL("progressive_autoswitch_effectsresult", 1, -1, "True if the TFB should switch to effectsResult channel during rendering.", "displayName=(Autoswitch to effectsResult), gpuSupport=(full)"),
};

// 320 SettingsHair
const Record kSettingsHair[] = {
    BM_FLOAT("min_hair_width", 0.0f, -1, "Minimum hair width in pixels, for plugins that support it and do not have that option overridden", nullptr),
};

// 321 SettingsGI
const Record kSettingsGI[] = {
    BM_BOOL("on", 0, -1, "True to turn GI calculation on", "displayName=(On), tier=(basic), gpuSupport=(full)"),
    BM_BOOL("refract_caustics", 1, -1, "Enable refractive caustics", "enable=(::on!=0), displayName=(Refractive Caustics), tier=(adv), gpuSupport=(full)"),
    BM_BOOL("reflect_caustics", 0, -1, "Enable reflective caustics", "displayName=(Reflective Caustics), tier=(adv), gpuSupport=(full)"),
    BM_FLOAT("saturation", 1.0f, -1, "Saturation factor for the GI contribution", "enable=(::on!=0), displayName=(Saturation), minValue=(0.0), maxValue=(1e6), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("contrast", 1.0f, -1, "Contrast factor for the GI contribution", "enable=(::on!=0), displayName=(Contrast), minValue=(0.0), maxValue=(1e6), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("contrast_base", 0.5f, -1, "Center point for the contrast curve", "enable=(::on!=0), displayName=(Contrast Base), minValue=(0.0), maxValue=(1e6), tier=(adv), gpuSupport=(none)"),
    BM_INT("primary_engine", 0, -1, "GI engine to use for the first light bounce", "enum=(0:Irradiance Map; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), displayName=(Primary Engine), tier=(basic), gpuSupport=(full)"),
    BM_FLOAT("primary_multiplier", 1.0f, -1, "Multiplier for the primary GI contribution", "enable=(::on!=0), displayName=(Primary Multiplier), minValue=(0.0), maxValue=(1e6), spinStep=(0.05), tier=(adv), gpuSupport=(none)"),
    BM_INT("secondary_engine", 2, -1, "GI engine to use for the second and later light bounces", "enum=(0:None; 1:Photon Map; 2:Brute force; 3:Light Cache;), enable=(::on!=0), displayName=(Secondary Engine), tier=(basic), gpuSupport=(full)"),
    BM_FLOAT("secondary_multiplier", 1.0f, -1, "Multiplier for the secondary GI contribution", "enable=(::on!=0, ::secondary_engine!=0), displayName=(Secondary Multiplier), minValue=(0.0), maxValue=(1.0), spinStep=(0.05), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("ray_distance_on", 0, -1, "Enable ray_distance", "enable=(::on!=0), displayName=(Ray Distance On), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("ray_distance", 100000.0f, -1, "GI is traced only up to this distance", "enable=(::on!=0, ::ray_distance_on!=0), displayName=(Ray Distance), quantityType=(distance), minValue=(0.0), maxValue=(1e5), spinStep=(1.0), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("ao_on", 0, -1, "Enable ambient occlusion", "enable=(::on!=0), displayName=(Ambient Occlusion On), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("ao_amount", 0.8f, -1, "Ambient occlusion multiplier", "enable=(::on!=0, ::ao_on!=0), displayName=(AO Multiplier), minValue=(0.0), maxValue=(100.0), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("ao_radius", 10.0f, -1, "Ambient occlusion radius", "enable=(::on!=0, ::ao_on!=0), displayName=(AO Radius), quantityType=(distance), minValue=(0.0), maxValue=(1e8), spinStep=(0.1), tier=(adv), gpuSupport=(none)"),
    BM_INT("ao_subdivs", 8, -1, "Controls the number of AO samples to take", "enable=(::on!=0, ::ao_on!=0), displayName=(AO Subdivs), minValue=(1), maxValue=(1000), quantityType=(localSubdivs), tier=(adv), gpuSupport=(none)"),
};

// 322 SettingsEnvironment
const Record kSettingsEnvironment[] = {
    BM_COLOR("bg_color", 0.0f, 0.0f, 0.0f, -1, "Environment color used if no texture is set", nullptr),
    BM_TEX_ND("bg_tex", -1, "Environment map", nullptr),
    BM_FLOAT("bg_tex_mult", 1.0f, -1, "Environment map multiplier", nullptr),
    BM_COLOR("gi_color", 0.0f, 0.0f, 0.0f, -1, "GI (skylight) color used if no texture is set", nullptr),
    BM_TEX_ND("gi_tex", -1, "GI (skylight) map", nullptr),
    BM_FLOAT("gi_tex_mult", 1.0f, -1, "GI (skylight) map multiplier", nullptr),
    BM_COLOR("reflect_color", 0.0f, 0.0f, 0.0f, -1, "Reflection color used if no texture is set", nullptr),
    BM_TEX_ND("reflect_tex", -1, "Reflection map", nullptr),
    BM_FLOAT("reflect_tex_mult", 1.0f, -1, "Reflection map multiplier", nullptr),
    BM_COLOR("refract_color", 0.0f, 0.0f, 0.0f, -1, "Refraction color used if no texture is set", nullptr),
    BM_TEX_ND("refract_tex", -1, "Refraction map", nullptr),
    BM_FLOAT("refract_tex_mult", 1.0f, -1, "Refraction map multiplier", nullptr),
    BM_COLOR("secondary_matte_color", 0.0f, 0.0f, 0.0f, -1, "Secondary matte color used if no texture is set", nullptr),
    BM_TEX_ND("secondary_matte_tex", -1, "Secondary matte texture", nullptr),
    BM_FLOAT("secondary_matte_tex_mult", 1.0f, -1, "Secondary matte texture map multiplier", nullptr),
    BM_PLUGIN("environment_volume", IID_VOLUME, 0, "A list of environment volumes for the scene", nullptr),
    BM_INT("num_environment_objects", 0, -1, "Used for implementing image planes", nullptr),
    BM_COLOR("global_light_level", 1.0f, 1.0f, 1.0f, -1, "A global light level multiplier for all lights", nullptr),
    BM_BOOL("use_bg", 1, -1, "Whether to set the background color/map", nullptr),
    BM_BOOL("use_gi", 1, -1, "Whether to set the GI color/map", nullptr),
    BM_BOOL("use_reflect", 1, -1, "Whether to set the reflect color/map", nullptr),
    BM_BOOL("use_refract", 1, -1, "Whether to set the refract color/map", nullptr),
    BM_BOOL("use_secondary_matte", 1, -1, "Whether to use the secondary matte color/map", nullptr),
};

// 323 SettingsDefaultDisplacement
const Record kSettingsDefaultDisplacement[] = {
    BM_BOOL("override_on", 1, -1, "Deprecated. This has no effect.", "displayName=(Override Max)"),
    BM_FLOAT("edgeLength", 4.0f, -1, "Maximum edge length of the displaced sub-triangles.", "displayName=(Edge length), minValue=(0.0), maxValue=(1000.0)"),
    BM_BOOL("viewDependent", 1, -1, "If true 'Edge length' is specified in pixels; otherwise 'Edge length' is in scene units.", "displayName=(View dependent)"),
    BM_INT("maxSubdivs", 256, -1, "Maximum subdivisions for a triangle from the original undisplaced mesh.", "displayName=(Max subdivs), minValue=(1), maxValue=(4096)"),
    BM_BOOL("tightBounds", 1, -1, "If true the displacement map will be presampled to determine the exact displacement bounds.", "displayName=(Tight bounds)"),
    BM_FLOAT("amount", 1.0f, -1, "A global multiplier for the displacement amount.", "displayName=(Amount), minValue=(-100.0), maxValue=(100.0)"),
    BM_BOOL("relative", 0, -1, "When true, displacement scales with object size", "displayName=(Relative)"),
};

// 324 SettingsCurrentFrame
const Record kSettingsCurrentFrame[] = {
    BM_INT("current_frame", 0, -1, "Current frame value. Used in interactive mode to force a frame change.", nullptr),
};

// 325 SettingsColorMappingModo
const Record kSettingsColorMappingModo[] = {
    BM_INT("type", 0, -1, "Type of color mapping.", "displayName=(Type), enum=(0:Linear; 1:Exponential; 2:HSV exponential; 3:Intensity exponential; 4:Gamma correction; 5:Intensity gamma; 6:Reinhard), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("affect_background", 1, -1, "True if color mapping should affect the background.", "displayName=(Affect background), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("dark_mult", 1.0f, -1, "Multiplier for dark colors.", "displayName=(Dark multiplier), minValue=(-1000.0), maxValue=(1000.0), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("bright_mult", 1.0f, -1, "Multiplier for bright colors.", "displayName=(Bright multiplier), minValue=(-1000.0), maxValue=(1000.0), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("gamma", 1.0f, -1, "Additional gamma correction. What gets affected depends on the value of \"adaptation_only\".", "displayName=(Gamma), minValue=(0.05), maxValue=(20.0), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("subpixel_mapping", 0, -1, "True if the color mapping should be applied on a subpixel level.", "displayName=(Subpixel mapping), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("clamp_output", 0, -1, "True if colors should be clamped after color mapping.", "displayName=(Clamp output), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("clamp_level", 1.0f, -1, "The level at which colors will be clamped if clamping is on.", "enable=(::clamp_output!=0), displayName=(Clamp level), minValue=(0.0), maxValue=(100.0), tier=(adv), gpuSupport=(none)"),
    BM_INT("adaptation_only", 0, -1, "Specifies whether color mapping and gamma are applied to the image: 0 - both color mapping and gamma are applied; 1 - nothing is applied; 2 - only color mapping is applied", "displayName=(Mode), enum=(0:Color mapping and gamma; 1:None (don't apply anything); 2:Color mapping only (no gamma)), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("linearWorkflow", 0, -1, "DEPRECATED! Only for porting legacy scenes.", "displayName=(Linear workflow), tier=(adv), gpuSupport=(full)"),
    BM_COLOR("exposure", 1.0f, 1.0f, 1.0f, -1, "Additional image exposure multiplier.", "displayName=(Image exposure), tier=(adv), gpuSupport=(full)"),
    BM_FLOAT("multiplier", 1.0f, -1, "Multiplier for the \"Gamma correction\", \"Intensity gamma\" and \"Reinhard\" modes.", "displayName=(Multiplier), minValue=(-1000.0), maxValue=(1000.0), enable=(::type=4;::type=5;::type=6), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("inverse_gamma", 1.0f, -1, "Inverse gamma for the the \"Gamma correction\" and \"Intensity gamma\" modes.", "displayName=(Inverse gamma), minValue=(0.05), maxValue=(20.0), enable=(::type=4;::type=5), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("reinhard_burn_value", 1.0f, -1, "Burn value for the Reinhard color mapping.", "displayName=(Burn value), minValue=(-1000.0), maxValue=(1000.0), enable=(::type=6), tier=(adv), gpuSupport=(none)"),
};

// 326 SettingsColorMapping
const Record kSettingsColorMapping[] = {
    BM_INT("type", 0, -1, "Type of color mapping.", "displayName=(Type), enum=(0:Linear; 1:Exponential; 2:HSV exponential; 3:Intensity exponential; 4:Gamma correction; 5:Intensity gamma; 6:Reinhard), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("affect_background", 1, -1, "True if color mapping should affect the background.", "displayName=(Affect background), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("dark_mult", 1.0f, -1, "Multiplier for dark colors.", "displayName=(Dark multiplier), minValue=(-1000.0), maxValue=(1000.0), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("bright_mult", 1.0f, -1, "Multiplier for bright colors.", "displayName=(Bright multiplier), minValue=(-1000.0), maxValue=(1000.0), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("gamma", 1.0f, -1, "Additional gamma correction. What gets affected depends on the value of \"adaptation_only\".", "displayName=(Gamma), minValue=(0.05), maxValue=(20.0), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("subpixel_mapping", 0, -1, "True if the color mapping should be applied on a subpixel level.", "displayName=(Subpixel mapping), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("clamp_output", 0, -1, "True if colors should be clamped after color mapping.", "displayName=(Clamp output), tier=(adv), gpuSupport=(none)"),
    BM_FLOAT("clamp_level", 1.0f, -1, "The level at which colors will be clamped if clamping is on.", "enable=(::clamp_output!=0), displayName=(Clamp level), minValue=(0.0), maxValue=(100.0), tier=(adv), gpuSupport=(none)"),
    BM_INT("adaptation_only", 0, -1, "Specifies whether color mapping and gamma are applied to the image: 0 - both color mapping and gamma are applied; 1 - nothing is applied; 2 - only color mapping is applied", "displayName=(Mode), enum=(0:Color mapping and gamma; 1:None (don't apply anything); 2:Color mapping only (no gamma)), tier=(adv), gpuSupport=(none)"),
    BM_BOOL("linearWorkflow", 0, -1, "DEPRECATED! Only for porting legacy scenes.", "displayName=(Linear workflow), tier=(adv), gpuSupport=(full)"),
    BM_COLOR("exposure", 1.0f, 1.0f, 1.0f, -1, "Additional image exposure multiplier.", "displayName=(Image exposure), tier=(adv), gpuSupport=(full)"),
};

// 327 SettingsCaustics
const Record kSettingsCaustics[] = {
    BM_BOOL("on", 0, -1, "Enable global caustics (forced off in interactive mode)", "displayName=(Enable caustics)"),
    BM_INT("max_photons", 30, -1, "Max. number of photons to look for; if 0, all photons within the search distance will be considered.", "enable=(::on=1), displayName=(Max photons), minValue=(0), maxValue=(10000)"),
    BM_FLOAT("search_distance", 1e18f, -1, "Search distance for caustic photons.", "enable=(::on=1), displayName=(Search distance), quantityType=(distance), minValue=(0.0), maxValue=(1e8)"),
    BM_FLOAT("max_density", 0.0f, -1, "Photons within this distance will get merged", "enable=(::on=1), displayName=(Max density), quantityType=(distance), minValue=(0.0), maxValue=(1e8)"),
    BM_FLOAT("multiplier", 1.0f, -1, "Multiplier for the caustics", "enable=(::on=1), displayName=(Multiplier), minValue=(0.0), maxValue=(1e6)"),
    BM_INT("mode", 0, -1, "Specifies the way the caustics photon map is calculated (0 - New map, 1 - From file)", "enable=(::on=1), enum=(0:New map; 1:From file), displayName=(Mode)"),
    BM_STRING("file", "", -1, ".tdpmap file to load a previous calculated caustics photon map from when \"mode\" is 1", "enable=(::on=1, ::mode=1), displayName=(Caustics Photon Map File), fileAsset=(tdpmap), fileAssetNames=(Tindra Photon map)"),
    BM_BOOL("dont_delete", 1, -1, "If true, the caustics photon map will not be deleted after rendering is complete.", "enable=(::on=1), displayName=(Don't delete)"),
    BM_BOOL("auto_save", 0, -1, "True to save the caustics photon map automatically at the end of the rendering", "enable=(::on=1, ::mode!=1), displayName=(Auto save)"),
    BM_STRING("auto_save_file", "", -1, "When auto_save=1 this is the filename that will be saved", "enable=(::on=1, ::mode!=1, ::auto_save=1), displayName=(Auto save file), fileAsset=(tdpmap), fileAssetNames=(Tindra Photon map), fileAssetOp=(save)"),
    BM_BOOL("show_calc_phase", 0, -1, "True to show the calculation of the caustics map", "enable=(::on=1), displayName=(Show calculation phase)"),
};

// 328 SettingsCameraDof
const Record kSettingsCameraDof[] = {
    BM_BOOL("on", 0, -1, "True to indicate DOF should be computed.", "displayName=(Enable depth-of-field), gpuSupport=(full)"),
    BM_FLOAT("aperture", 5.0f, -1, nullptr, "enable=(::on!=0), displayName=(Aperture), minValue=(0.0), maxValue=(1e6), gpuSupport=(none)"),
    BM_FLOAT("center_bias", 0.0f, -1, "Center bias for the DOF effect; between -1.0f and 1.0f; 0.0f means no bias.", "enable=(::on!=0), displayName=(Center bias), minValue=(-1.0), maxValue=(1.0), gpuSupport=(none)"),
    BM_FLOAT("focal_dist", 200.0f, -1, "Focus distance in scene units", "enable=(::on!=0), displayName=(Focus distance), quantityType=(distance), minValue=(0.0), maxValue=(1e6), gpuSupport=(full)"),
    BM_BOOL("sides_on", 0, -1, "True to make the aperture a regular polygon, instead of a circle.", "enable=(::on!=0), displayName=(Sides), gpuSupport=(none)"),
    BM_INT("sides_num", 5, -1, "Sides of the polygon, if 'Sides' is true.", "enable=(::on!=0, ::sides_on!=0), displayName=(Number of sides), minValue=(3), maxValue=(12), gpuSupport=(none)"),
    BM_FLOAT("rotation", 0.0f, -1, "Rotation angle of the aperture blades (sides)", "enable=(::on!=0, ::sides_on!=0), displayName=(Rotation), minValue=(0.0), maxValue=(1e6), gpuSupport=(none)"),
    BM_FLOAT("anisotropy", 0.0f, -1, "Anisotropy; allows an anamorphic effect.", "enable=(::on!=0), displayName=(Anisotropy), minValue=(-1.0), maxValue=(1.0), gpuSupport=(none)"),
    BM_INT("subdivs", 1, -1, "Determines the number of samples for the DOF effect.", "enable=(::on!=0), displayName=(Subdivs), minValue=(1), maxValue=(100), gpuSupport=(none)"),
};

// 329 SettingsCamera
const Record kSettingsCamera[] = {
    BM_INT("type", 0, -1, "Camera type: 0 - default, 1 - spherical, 2 - cylindrical point, 3 - cylindrical ortho, 4 - box, 5 - fish-eye, 6 - warped spherical, 7 - orthogonal, 8 - pinhole, 9 - spherical panorama, 10 - cube 6x1", "displayName=(Camera type), enum=(0:Standard; 1:Spherical; 2:Cylindrical (point); 3:Cylindrical (ortho); 4:Box; 5:Fish eye; 6:Warped spherical; 7:Orthogonal; 8:Pinhole; 9:Spherical panorama; 10:Cube 6x1), gpuSupport=(partial)"),
    BM_FLOAT("height", 400.0f, -1, "Height of the cylindrical (ortho) camera", "enable=(::type=3), displayName=(Height), minValue=(0.0), maxValue=(1e9), gpuSupport=(full)"),
    BM_FLOAT("dist", 2.0f, -1, "Applies only to fish-eye camera. Controls distance to the sphere center", "enable=(::type=5, ::auto_fit=0), displayName=(Distance), minValue=(0.0), maxValue=(1e9), gpuSupport=(none)"),
    BM_FLOAT("fov", 0.785398f, -1, "Field of view; if negative, the field of view will not be modified", "displayName=(FOV), minValue=(0.0), maxValue=(6.283185307), gpuSupport=(full)"),
    BM_BOOL("auto_fit", 1, -1, "The auto-fit option of the fish-eye camera", "enable=(::type=5), displayName=(Auto-fit), gpuSupport=(none)"),
    BM_FLOAT("curve", 1.0f, -1, "Controls the way the rendered images is warped. Applies only to fish-eye camera", "enable=(::type=5), displayName=(Curve), minValue=(0.0), maxValue=(1e9), gpuSupport=(none)"),
    BM_BOOL("dont_affect_settings", 0, -1, "This is here so we can suppress a SettingsCamera node from affecting the main TindraRenderer sequence and frame data", "displayName=(Don't affect settings), gpuSupport=(full)"),
    BM_PLUGIN("image_planes", IID_TINDRA_PLUGIN, -1, "Used only to force a re-export of the image plane geometry in RT rendering", "gpuSupport=(none)"),
    BM_INT("auto_corrections_mode", 0, -1, "Determine when to apply auto-exposure and auto-white balance (0 - only if the camera has no exposure; 1 - always)", "gpuSupport=(full)"),
    BM_BOOL("auto_exposure", 0, -1, "true to enable auto-exposure. This feature requires light cache GI", "gpuSupport=(full)"),
    BM_INT("auto_white_balance", 0, -1, "Auto-white balance mode (0 - disabled; 1 - temperature; 2 - RGB). This feature requires light cache GI", "gpuSupport=(full)"),
    BM_FLOAT("auto_exposure_compensation", 0.0f, -1, "Additional compensation for the auto-exposure value, in f-stops. A value of 1.0 makes the result twice as bright, and -1.0 makes it twice as dark", "gpuSupport=(full)"),
};

// 330 SceneModifierTest
const Record kSceneModifierTest[] = {
    BM_STRING("particle_scene", "", -1, "The particle .tdscene", "fileAsset=(tdscene), fileAssetNames=(Tindra scene), fileAssetOp=(load)"),
    BM_STRING("proxy_scene", "", -1, "The proxy .tdscene", "fileAsset=(tdscene), fileAssetNames=(Tindra scene), fileAssetOp=(load)"),
    BM_STRING("material_scene", "", -1, "The material .tdscene", "fileAsset=(tdscene), fileAssetNames=(Tindra scene), fileAssetOp=(load)"),
};

// 331 SettingsRTEngine
const Record kSettingsRTEngine[] = {
    BM_INT("trace_depth", 5, -1, "Maximum trace depth for reflections/refractions etc.", "displayName=(Trace depth), minValue=(0), maxValue=(100), tier=(basic), gpuSupport=(full)"),
    BM_INT("gi_depth", 3, -1, "Maximum trace depth for GI.", "displayName=(GI depth), minValue=(0), maxValue=(100), tier=(basic), gpuSupport=(full)"),
    BM_INT("cpu_bundle_size", 64, -1, "Number of samples to bundle for the Tindra engine in one thread", "displayName=(CPU Ray bundle size), minValue=(1), maxValue=(1024), gpuSupport=(none)"),
    BM_INT("cpu_samples_per_pixel", 4, -1, "Number of samples per pixel for the Tindra engine", "displayName=(CPU Rays per pixel), minValue=(1), maxValue=(128), gpuSupport=(none)"),
    BM_INT("gpu_bundle_size", 256, -1, "Number of samples to bundle for the Tindra GPU engine in one thread", "displayName=(GPU Ray bundle size), minValue=(1), maxValue=(1024), gpuSupport=(full)"),
    BM_INT("gpu_samples_per_pixel", 16, -1, "Number of samples per pixel for the Tindra GPU engine", "displayName=(GPU Rays per pixel), minValue=(1), maxValue=(128), gpuSupport=(full)"),
    BM_BOOL("low_gpu_thread_priority", 0, -1, "When true, Tindra GPU tries to utilize the GPUs with attached displays less. If this is true, it works best with gpu_samples_per_pixel=1 and gpu_bundle_size=64 (or less)", "displayName=(Low GPU thread priority), gpuSupport=(full)"),
    BM_BOOL("coherent_tracing", 0, -1, "true to enable coherent tracing of gi/reflections/refractions etc.", "displayName=(Coherent tracing), gpuSupport=(partial)"),
    BM_BOOL("stereo_mode", 0, -1, "Non-zero to enable side-by-side stereo rendering.", "displayName=(Enable stereo), gpuSupport=(partial)"),
    BM_FLOAT("stereo_eye_distance", 6.5f, -1, "Distance between the two cameras for stereo mode.", "displayName=(Stereo eye distance), gpuSupport=(partial)"),
    BM_INT("stereo_focus", 2, -1, "Focus mode (0 - none, 1 - rotation, 2 - shear)", "enum=(0:None;1:Rotation;2:Shear), displayName=(Stereo focus mode), gpuSupport=(partial)"),
    BM_INT("opencl_texsize", 512, -1, "GPU maximum texture size if the value of opencl_resizeTextures allows resizing. Bigger textures are scaled to fit this size", "displayName=(GPU Texture Size), minValue=(64), maxValue=(8192), gpuSupport=(full)"),
    BM_INT("opencl_resizeTextures", 1, -1, "Texture transfer mode for the GPU. Note that on-demand mipmapping is available only in non-interactive mode.", "enum=(0:Full size textures;1:Resize textures;2:On-demand mipmapping), displayName=(GPU Resize textures), gpuSupport=(full)"),
    BM_INT("opencl_textureFormat", 1, -1, "Format for the textures on the GPU (0 - 32-bit float per channel; 1 - 16-bit half float per channel; 2 - 8-bit per channel)", "enum=(0:32-bit float per channel;1:16-bit half float per channel;2:8-bit per channel), displayName=(GPU Texture Format), gpuSupport=(full)"),
    BM_BOOL("progressive_samples_per_pixel", 0, -1, "Progressive increase for 'Rays per pixel' (from 1 to real value). Use this for faster feadback.", "displayName=(Progressive rays per pixel), gpuSupport=(full)"),
    BM_INT("undersampling", 4, -1, "Non-zero to use undersampling, 0 otherwise. The value specifies the blur resolution. Value of n means 1/(2^n) initial resolution in each dimension.", "displayName=(Undersampling), minValue=(0), maxValue=(5), gpuSupport=(full)"),
    BM_BOOL("disable_render_elements", 0, -1, "If true, the interactive engine will produce only RGBA. Default is false.", "displayName=(Disable render elements), gpuSupport=(full)"),
    BM_FLOAT("max_render_time", 0.0f, -1, "Max render time in minutes (0 = inf)", "displayName=(Max. render time (min)), minValue=(0.0), maxValue=(525600.0), tier=(basic), gpuSupport=(full)"),
    BM_INT("max_sample_level", 10000, -1, "Max paths per pixel (0 = inf)", "displayName=(Max. paths per pixel), minValue=(0), maxValue=(1e9), tier=(basic), gpuSupport=(full)"),
    BM_FLOAT("noise_threshold", 0.001f, -1, "Noise threshold for the image sampler (0 = none)", "displayName=(Max. noise), tier=(basic), gpuSupport=(full)"),
    BM_BOOL("enable_mask", 0, -1, "Deprecated. Use the SamplerInfo render element instead.", "displayName=(Show AA mask), gpuSupport=(full)"),
    BM_INT("max_draw_interval", 0, -1, "Max time, in milliseconds, between (partial) image updates (0=disable partial image updates)", "gpuSupport=(full)"),
    BM_INT("min_draw_interval", 0, -1, "Min time, in milliseconds, between image updates (0=show all frames)", "gpuSupport=(full)"),
    BM_INT("interactive", 0, -1, "Flag used to disable some production-only features in interactive mode", "gpuSupport=(none)"),
    BM_INT("enable_cpu_interop", 0, -1, "Deprecated - does nothing", "gpuSupport=(full)"),
    BM_INT("enable_bucket_sampler", 0, -1, "If 1, Tindra GPU will check the sampler type in SettingsImageSampler, and it will use the settings there, if there sampler type is \"bucket\". Default is (0=use progressive)", nullptr),
};

// 332 RTEngine
const Record kRTEngine[] = {
    BM_BOOL("enabled", 1, -1, "true to enable the RT engine and false to disable it", nullptr),
    BM_BOOL("use_opencl", 0, -1, nullptr, nullptr),
    BM_BOOL("separate_window", 1, -1, "true to open a separate window for the RTEngine, and false to use the Tindra TFB", nullptr),
    BM_BOOL("full_recalc_aa_mask", 0, -1, "true to force full AA mask recalculation. Used for direct VR rendering with 'Follow headset' option enabled.", nullptr),
};

// 333 CameraDefault
const Record kCameraDefault[] = {
    BM_BOOL("orthographic", 0, -1, nullptr, nullptr),
};

// 334 RenderView
const Record kRenderView[] = {
    BM_TRANSFORM("transform", 1, BM_IDENTITY_T, -1, "Camera transform - position and rotation", "gpuSupport=(full)"),
    BM_FLOAT("fov", 0.785398f, -1, "Horizontal field of view", "units=(radians), gpuSupport=(full)"),
    BM_FLOAT("focalDistance", 1.0f, -1, "Focus distance in scene units", "quantityType=(distance),gpuSupport=(full)"),
    BM_FLOAT("aperture", 0.1f, -1, nullptr, "gpuSupport=(full)"),
    BM_FLOAT("lens_rotation", 0.0f, -1, "Aperture blades rotation", "units=(radians), gpuSupport=(none)"),
    BM_INT("frame_samples", 2, -1, "Number of samples per frame for the transformation", "gpuSupport=(none)"),
    BM_BOOL("clipping", 0, -1, "true to enable clipping planes", "gpuSupport=(full)"),
    BM_FLOAT("clipping_near", 0.0f, -1, "The near clipping plane", "quantityType=(distance),gpuSupport=(full)"),
    BM_FLOAT("clipping_far", 1e18f, -1, "The far clipping plane", "quantityType=(distance),gpuSupport=(full)"),
    BM_FLOAT("zoom", 1.0f, -1, "Zoom factor", "gpuSupport=(full)"),
    BM_BOOL("orthographic", 0, -1, "Orhographic projection camera when true, perspective projection otherwise", "gpuSupport=(full)"),
    BM_FLOAT("orthographicWidth", 1.0f, -1, nullptr, "quantityType=(distance),gpuSupport=(full)"),
    BM_BOOL("ortho_adjust_to_scene", 1, -1, "True to adjusts an orthographic view to encompass the entire scene.", "gpuSupport=(full)"),
    BM_BOOL("dont_affect_settings", 0, -1, "This is here so we can suppress a RenderView node from affecting the main TindraRenderer sequence and frame data.", "gpuSupport=(full)"),
    BM_BOOL("use_scene_offset", 1, -1, "If true, the scene will be internally translated relative to the render view", "gpuSupport=(full)"),
    BM_FLOAT("mayaFocalLength", 1.0f, -1, "Used to save camera info to tdimg file", "gpuSupport=(full)"),
    BM_FLOAT("mayaApperture", 1.0f, -1, "Used to save camera info to tdimg file", "gpuSupport=(full)"),
    BM_INT("stereo_on", 0, -1, "Enable stereo rendering and select output layout", "enum=(0:disbled; 1:enabled, side-by-side; 2:enabled, top-bottom),gpuSupport=(full)"),
    BM_FLOAT("stereo_eye_distance", 1.0f, -1, "The distance between the two stereo views", "gpuSupport=(full)"),
    BM_INT("stereo_interocular_method", 0, -1, "Specifies the camera position relative to the left and right views: 0 - center, 1 - keep left view, 2 - keep right view", "gpuSupport=(none)"),
    BM_BOOL("stereo_specify_focus", 0, -1, "true to specify a separate distance for the stereo focus", "gpuSupport=(full)"),
    BM_FLOAT("stereo_focus_distance", 1.0f, -1, "The focus distance if specify_focus is enabled", "gpuSupport=(full)"),
    BM_INT("stereo_focus_method", 0, -1, "The focus method: 0 - parallel, 1 - rotate, 2 - shift", "gpuSupport=(partial)"),
    BM_INT("stereo_view", 0, -1, "Specifies which view to render: 0 - both views, 1 - left view, 2 - right view.", "gpuSupport=(none)"),
    BM_FLOAT("stereo_top_merge_angle", 1.047198f, -1, "Top merge angle for panoramic pole merging", "units=(radians),gpuSupport=(full)"),
    BM_FLOAT("stereo_bottom_merge_angle", 1.047198f, -1, "Bottom merge angle for panoramic pole merging", "units=(radians),gpuSupport=(full)"),
    BM_INT("stereo_pole_merge_method", 0, -1, "Specifies the panoramic pole merging method: 0 - a smooth method used originally in Tindra, 1 - use a cosine function, compatible with other renderers", "gpuSupport=(none)"),
};

// 335 RenderChannelObjectSelect
const Record kRenderChannelObjectSelect[] = {
    BM_BOOL("enableDeepOutput", 1, -1, nullptr, nullptr),
    BM_STRING("name", "ObjectSelect", -1, "Display name of this render channel", nullptr),
    BM_INT("id", 0, -1, "The object/material ID that will be extracted", nullptr),
    BM_INT("ids", 0, 0, "The object/material IDs (more than one) that will be extracted", nullptr),
    BM_BOOL("use_mtl_id", 0, -1, "true to use the material IDs instead of the object IDs", nullptr),
    BM_BOOL("affect_matte_objects", 1, -1, "false to not affect Matte Objects", nullptr),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("invert_selection", 0, -1, "true to use object/material IDs different from the specified by id", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
};

// 336 RenderChannelMultiMatte
const Record kRenderChannelMultiMatte[] = {
    BM_BOOL("enableDeepOutput", 1, -1, nullptr, "gpuSupport=(none)"),
    BM_STRING("name", "MultiMatte", -1, "Display name of this render channel", "gpuSupport=(full)"),
    BM_INT("red_id", 0, -1, "The object ID that will be written as the red channel (0 to disable the red channel)", "gpuSupport=(full)"),
    BM_INT("green_id", 0, -1, "The object ID that will be written as the green channel (0 to disable the green channel)", "gpuSupport=(full)"),
    BM_INT("blue_id", 0, -1, "The object ID that will be written as the blue channel (0 to disable the blue channel)", "gpuSupport=(full)"),
    BM_BOOL("use_mtl_id", 0, -1, "true to use the material IDs instead of the object IDs", "gpuSupport=(full)"),
    BM_BOOL("affect_matte_objects", 1, -1, "false to not affect Matte Objects", "gpuSupport=(none)"),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", "gpuSupport=(none)"),
    BM_PLUGIN("exclude_list_red", IID_TINDRA_PLUGIN, 0, "Exclude list for the red ID", "gpuSupport=(none)"),
    BM_BOOL("exclude_list_red_as_inclusive_set", 1, -1, "true : apply multimatte only to objects in excludeList_red; false : apply multimatte to all objects out of excludeList_red", "gpuSupport=(none)"),
    BM_PLUGIN("exclude_list_green", IID_TINDRA_PLUGIN, 0, "Exclude list for the green ID", "gpuSupport=(none)"),
    BM_BOOL("exclude_list_green_as_inclusive_set", 1, -1, "true : apply multimatte only to objects in excludeList_green; false : apply multimatte to all objects out of excludeList_green", "gpuSupport=(none)"),
    BM_PLUGIN("exclude_list_blue", IID_TINDRA_PLUGIN, 0, "Exclude list for the blue ID", "gpuSupport=(none)"),
    BM_BOOL("exclude_list_blue_as_inclusive_set", 1, -1, "true : apply multimatte only to objects in excludeList_blue; false : apply multimatte to all objects out of excludeList_blue", "gpuSupport=(none)"),
};

// 337 RenderChannelCryptomatte
const Record kRenderChannelCryptomatte[] = {
    BM_STRING("name", "TindraCryptomatte", -1, "Full channel name and directly use for the main Cryptomatte layer. Additional rank layers have a integer suffix appended.", nullptr),
    BM_INT("alias", 158, -1, "Internal unique identifier for this channel type", nullptr),
    BM_INT("id_type", 0, -1, "Defines which criteria is used to represent individual cryptomatte object. 0 = Node name, 1 = Node material name, 2 = Node name with hierarchy (must start with scene/), 3 = Node user attribute, 4 = Node asset/reference name (must start with asset/), 5 = Node layer name (must start with layer/), 6 = Sub object name.", nullptr),
    BM_STRING("user_attribute", "", -1, "The user attribute name if id_type is 3", nullptr),
    BM_INT("add_root_object_name", 2, -1, "Controls whether the root object name will be added to the sub object name in the manifest when id_type is 6. 0 = No root object name, 1 = Add short name, 2 = Add full name", nullptr),
    BM_INT("num_level", 6, -1, "The number of Cryptomatte rank layers (the number of distinguishable objects within a pixel)", nullptr),
    BM_STRING("id_type_prefix", "", -1, "Optional prefix to find the proper scene_name slot from the TindraPlugin", nullptr),
    BM_INT("write_metadata", 2, -1, "Controls if metadata will be appended to the EXR extra attributes.0 = The plugin will not append any metadata, 1 = Write metadata and manifest", nullptr),
};

// 338 RenderChannelLightSelect
const Record kRenderChannelLightSelect[] = {
    // the opening run shared by render channels
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ColorChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 163, -1, "Internal unique identifier for this channel type.", nullptr),
    BM_BOOL("color_mapping", 0, -1, "true to apply color mapping to the channel; false otherwise", nullptr),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_BOOL("derive_raw_channels", 1, -1, "true if raw channels should be derived from the respective color and filter channel", nullptr),
    BM_BOOL("tfb_color_corrections", 1, -1, "False to disable ALL TFB color corrections(sRGB, curves, white balance, etc...) when saving the channel data to a file or showing it on a display. True to apply TFB color corrections when saving the channel data to a file or showing it on a display. If true some color corrections might still be disabled, based on the type of file being saved.", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
    BM_INT("light_select_mode", 0, -1, "The light select mode. Sets what type of lighting contribution is generated in the element (0 - direct diffuse and specular, 1 - raw direct lighting, 2 - direct diffuse, 3 - direct specular, 4 - full, 5 - indirect diffuse and specular, 6 - indirect diffuse, 7 - indirect specular, 8 - subsurface, 9 - light path expression).", "displayName=(Mode), enum=(0:Direct illumination;1:Direct raw;2:Direct diffuse;3:Direct specular;4:Full;5:Indirect;6:Indirect diffuse;7:Indirect specular;8:Subsurface;9:Light path expression)gpuSupport=(partial)"),
    BM_STRING("light_path_expression", "", -1, "Light path expression string based on the OSL syntax. It can be used to filter certain light contributions. Enabled when light_select_mode is \"light path expression\".", "enable=(::light_select_mode=9),gpuSupport=(full)"),
};

// 339 RenderChannelLightingAnalysis
const Record kRenderChannelLightingAnalysis[] = {
    BM_STRING("name", "LightingAnalysis", -1, "The name of the render element.", "displayName=(Render element name), startTab=(Tindra Lighting Analysis), startRollout=(Tindra Lighting Analysis)"),
    BM_INT("quantity", 1, -1, "Specifies the quantity to be displayed (0 - Luminance in cd, 1 - Illuminance in lx)", "displayName=(Quantity), enum=(0:Luminance (cd);1:Illuminance (lx))"),
    BM_FLOAT("min_value", 260.0f, -1, "Specifies which values are mapped to blue.", "displayName=(Min. value), minValue=(0)"),
    BM_FLOAT("max_value", 400.0f, -1, "Specifies which values are mapped to red.", "displayName=(Max. value), minValue=(0)"),
    BM_INT("scale", 0, -1, "Specifies how values are mapped to colors (0 - Linear, 1 - Logarithmic)", "displayName=(Scale), enum=(0:Linear;1:Logarithmic)"),
    BM_INT("display", 0, -1, "Specifies the way data is displayed (0 - False colors, 1 - Grid overlay)", "displayName=(Display), enum=(0:False colors;1:Grid overlay)"),
    BM_INT("grid_horizontal_spacing", 40, -1, "The horizontal space in pixels between two numeric points on the grid.", "displayName=(Grid horizontal spacing), enable=(::display==1), minValue=(1), maxValue=(100)"),
    BM_INT("grid_vertical_spacing", 40, -1, "The vertical space in pixels between two numeric points on the grid.", "displayName=(Grid vertical spacing), enable=(::display==1), minValue=(1), maxValue=(100)"),
    BM_BOOL("fade_background_image", 1, -1, "When enabled, it fades the rendered image, so that the grid values would be more visible.", "displayName=(Fade background image), enable=(::display==1)"),
    BM_BOOL("draw_legend", 0, -1, "When enabled, shows a legend of the false colors at the bottom of the render.", "displayName=(Draw legend)"),
};

// 340 RenderChannelToon
const Record kRenderChannelToon[] = {
    // the opening run shared by render channels
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ColorChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type.", nullptr),
    BM_BOOL("color_mapping", 0, -1, "true to apply color mapping to the channel; false otherwise", nullptr),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_BOOL("derive_raw_channels", 1, -1, "true if raw channels should be derived from the respective color and filter channel", nullptr),
    BM_BOOL("tfb_color_corrections", 1, -1, "False to disable ALL TFB color corrections(sRGB, curves, white balance, etc...) when saving the channel data to a file or showing it on a display. True to apply TFB color corrections when saving the channel data to a file or showing it on a display. If true some color corrections might still be disabled, based on the type of file being saved.", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
    BM_BOOL("invert_color", 0, -1, nullptr, nullptr),
};

// 341 RenderChannelInvertedFloat
const Record kRenderChannelInvertedFloat[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "FresnelIORChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
};

// 342 RenderChannelDenoiser
const Record kRenderChannelDenoiser[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_BOOL("enabled", 1, -1, "True to enable the denoising render element.", "displayName=(Enable), tier=(basic), gpuSupport=(full)"),
    BM_STRING("name", "denoiser", -1, "The name of the render element containing the denoised image.", "displayName=(Render element name), enable=(::enabled=1),gpuSupport=(full)"),
    BM_INT("engine", 0, -1, "The denoising engine to use. The default Tindra denoiser (0) is slower but may produce better results and has a version that runs on CPUs. The NVIDIA AI denoiser (1) is very fast but may be less accurate and requires a compatible NVIDIA GPU. Note that the two denoising engines use slightly different render elements.", "enum=(0:Default Tindra denoiser;1:NVIDIA AI denoiser), enable=(::enabled=1), tier=(basic), gpuSupport=(full)"),
    BM_INT("mode", 2, -1, "The way the denoiser operates (0 - Only generate the needed render elements without running the denoiser, 1 - Hide the channel with the denoised result in TFB, 2 - Show the channel with the denoised result in TFB)", "enum=(0:Only generate render elements;1:Hide the channel with the denoised result in TFB;2:Show the channel with the denoised result in TFB), enable=(::enabled=1),gpuSupport=(none)"),
    BM_INT("type", 0, -1, "Deprecated. Only single pass denoising is supported.", "enum=(0:Single pass denoise on RGB only;1:Denoise render elements separately), enable=(::enabled=1),gpuSupport=(full)"),
    BM_INT("preset", 1, -1, "[Does not apply to NVIDIA denoiser] Set the strength and radius to a few predefined values (0 - Mild denoising with strength 0.5 and radius 5, 1 - Default denoising with strength 1 and radius 10, 2 - Strong denoising with strength 2 and radius 15, 3 - Custom values from the \"strength\" and \"radius\" parameters", "enum=(0:Mild;1:Default;2:Strong;3:Custom), enable=(::enabled=1,::engine=0),gpuSupport=(full)"),
    BM_FLOAT("strength", 1.0f, -1, "[Does not apply to NVIDIA denoiser] The main denoiser control. Lower values modify the original image less, but may fail to clean up noise. Larger values are more effective at denoising, but may cause loss of detail. 0.5 is for mild denoising, 1.0 for normal strength and 2.0 for strong denoising.", "minValue=(0.1), maxValue(10), enable=(::enabled=1,::preset=3,::engine=0),gpuSupport=(full)"),
    BM_FLOAT("radius", 10.0f, -1, "[Does not apply to NVIDIA denoiser] The pixel radius within which to look for similar pixel blocks. Larger values are slower, but may produce smoother results. Lower values are faster but may produce blotches. This value does not affect the strength of the denoising. A value of 10 is sufficient for most cases.", "minValue=(0.01), maxValue(50), enable=(::enabled=1,::preset=3,::engine=0),gpuSupport=(full)"),
    BM_BOOL("use_gpu", 0, -1, "[Does not apply to NVIDIA denoiser] Enable usage of GPU version if OpenCL support is found.", "displayName=(Use GPU acceleration), enable=(::enabled=1,::engine=0),gpuSupport=(full)"),
    BM_INT("progressive_update", 0, -1, "Deprecated. This has no effect. Use SettingsImageSampler::progressive_effectsUpdate.gpuSupport=(full)", nullptr),
    BM_INT("generate_render_elements", 2, -1, "Deprecated.", "enum=(0:Manual;1:Depending on denoising type;2:All possible denoising elements;), enable=(::enabled=1),gpuSupport=(none)"),
    BM_BOOL("silence_optix_init_error", 0, -1, "Tindra denoiser may be chosen over the NVIDIA denoiser in the event of initialization failure even if the latter is explicitly selected.  This flag determines whether the full error message should be printed to the user or not.", "displayName=(Silence NVIDIA init error), enable=(::no=0,::yes=1),gpuSupport=(full)"),
};

// 343 RenderChannelDRBucket
const Record kRenderChannelDRBucket[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "DR", -1, "Display name of this render channel", nullptr),
    BM_INT("text_alignment", 1, -1, "Alignment for the text inside the buckets (1 - Right, 2 - Left, 3 - Wrap)", nullptr),
};

// 344 RenderChannelMtlID
const Record kRenderChannelMtlID[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "MaterialID", -1, "Display name of this render channel", nullptr),
};

// 345 RenderChannelNodeID
const Record kRenderChannelNodeID[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ObjectID", -1, "Display name of this render channel", nullptr),
};

// 346 RenderChannelCoverage
const Record kRenderChannelCoverage[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "Coverage", -1, "Display name of this render channel", nullptr),
};

// 347 RenderChannelExtraTexInt
const Record kRenderChannelExtraTexInt[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ExtraTexChannel", -1, "Display name of this render channel", nullptr),
    BM_TEXI("texmap", 0, -1, "The texture that will be rendered into this channel", nullptr),
    BM_BOOL("affect_matte_objects", 1, -1, "false to not affect Matte Objects", nullptr),
    BM_PLUGIN("exclude_list", IID_TINDRA_PLUGIN, 0, "Depending on the value of exclude_list_as_inclusive_set, a list of plugins that will be affected or ignored by the texture", nullptr),
    BM_BOOL("exclude_list_as_inclusive_set", 0, -1, "When true apply extra texture only to objects in exclude_list. When false apply extra texture to all objects out of exclude_list", nullptr),
};

// 348 RenderChannelExtraTexFloat
const Record kRenderChannelExtraTexFloat[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ExtraTexChannel", -1, "Display name of this render channel", nullptr),
    BM_TEXF("texmap", 0.0f, -1, "The texture that will be rendered into this channel", nullptr),
    BM_BOOL("affect_matte_objects", 1, -1, "false to not affect Matte Objects", nullptr),
    BM_PLUGIN("exclude_list", IID_TINDRA_PLUGIN, 0, "Depending on the value of exclude_list_as_inclusive_set, a list of plugins that will be affected or ignored by the texture", nullptr),
    BM_BOOL("exclude_list_as_inclusive_set", 0, -1, "When true apply extra texture only to objects in exclude_list. When false apply extra texture to all objects out of exclude_list", nullptr),
    BM_BOOL("force_32_bit_output", 0, -1, "Forces 32-bit float output even in half-float images", nullptr),
    BM_BOOL("force_lossless_compression", 0, -1, "Forces lossless compression for this channel when DWAA/DWAB compression is used", nullptr),
};

// 349 RenderChannelExtraTex
const Record kRenderChannelExtraTex[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ExtraTexChannel", -1, "Display name of this render channel", nullptr),
    BM_BOOL("consider_for_aa", 1, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("affect_matte_objects", 1, -1, "false to not affect Matte Objects", nullptr),
    BM_TEX("texmap", 0.0f, 0.0f, 0.0f, 1.0f, -1, "The texture that will be rendered into this channel", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_PLUGIN("exclude_list", IID_TINDRA_PLUGIN, 0, "Depending on the value of exclude_list_as_inclusive_set, a list of plugins that will be affected or ignored by the texture", nullptr),
    BM_BOOL("exclude_list_as_inclusive_set", 0, -1, "When true apply extra texture only to objects in exclude_list. When false apply extra texture to all objects out of exclude_list", nullptr),
    BM_BOOL("force_32_bit_output", 0, -1, "Forces 32-bit float output even in half-float images", nullptr),
    BM_BOOL("force_lossless_compression", 0, -1, "Forces lossless compression for this channel when DWAA/DWAB compression is used", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
};

// 350 RenderChannelVelocity
const Record kRenderChannelVelocity[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "Velocity", -1, "Display name of this render channel", "gpuSupport=(full)"),
    BM_BOOL("clamp_velocity", 1, -1, "When true, velocity is clamped between -1 and 1.", "gpuSupport=(full)"),
    BM_FLOAT("max_velocity", 1.0f, -1, "Velocity is normalized (divided) with this value. Used to normalize the velocity between 0 and 1 if the output image format does not support floating - point colors", "gpuSupport=(full)"),
    BM_FLOAT("max_velocity_last_frame", 0.0f, -1, "Used internally to transfer the max_velocity value from the previous frame in animations.", "gpuSupport=(full)"),
    BM_BOOL("ignore_z", 1, -1, "If true, the Z component will be fixed at 0.", "gpuSupport=(full)"),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", "gpuSupport=(none)"),
};

// 351 RenderChannelRenderID
const Record kRenderChannelRenderID[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "RenderID", -1, "Display name of this render channel", nullptr),
};

// 352 RenderChannelZDepth
const Record kRenderChannelZDepth[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ZDepth", -1, "Display name of this render channel", nullptr),
    BM_BOOL("depth_from_camera", 0, -1, "If true, the black/white depth values will be taken from the camera near/far clipping distances instead", nullptr),
    BM_FLOAT("depth_black", 0.0f, -1, "This depth will map to value 0.0", nullptr),
    BM_FLOAT("depth_white", 1000.0f, -1, "This depth will map to value 1.0", nullptr),
    BM_BOOL("depth_clamp", 1, -1, "If true, zdepth is clamped between 0 and 1", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_BOOL("depth_invert", 0, -1, "If true zdepth is inverted", nullptr),
};

// 353 RenderChannelBumpNormals
const Record kRenderChannelBumpNormals[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "BumpNormals", -1, "Display name of this render channel", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
};

// 354 RenderChannelNormals
const Record kRenderChannelNormals[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "Normals", -1, "Display name of this render channel", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
};

// 355 RenderChannelInteger
const Record kRenderChannelInteger[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "IntegerChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type", nullptr),
};

// 356 RenderChannelGlossiness
const Record kRenderChannelGlossiness[] = {
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "GlossinessColorChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type.", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
};

// 357 RenderChannelColorModo
const Record kRenderChannelColorModo[] = {
    // the opening run shared by render channels
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ColorChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type.", nullptr),
    BM_BOOL("color_mapping", 0, -1, "true to apply color mapping to the channel; false otherwise", nullptr),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_BOOL("derive_raw_channels", 1, -1, "true if raw channels should be derived from the respective color and filter channel", nullptr),
    BM_BOOL("tfb_color_corrections", 1, -1, "False to disable ALL TFB color corrections(sRGB, curves, white balance, etc...) when saving the channel data to a file or showing it on a display. True to apply TFB color corrections when saving the channel data to a file or showing it on a display. If true some color corrections might still be disabled, based on the type of file being saved.", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
    BM_BOOL("aa_override_foreground_intensity", 0, -1, "USE WITH CAUTION - setting this to true can increase render times significantly ! Used only when consider_for_aa is true.", nullptr),
    BM_FLOAT("aa_foreground_intensity", 0.0f, -1, "This should be setup by the exporter. It should have a unique value for each render element that has it enabled. And the minimum difference between these values should be big enough to achieve good AA on black/white edges.", nullptr),
};

// 358 RenderChannelColor
const Record kRenderChannelColor[] = {
    // the opening run shared by render channels
    BM_BOOL("enableDeepOutput", 1, -1, "", "gpuSupport=(none)"),
    BM_STRING("name", "ColorChannel", -1, "Display name of this render channel", nullptr),
    BM_INT("alias", 1000, -1, "Internal unique identifier for this channel type.", nullptr),
    BM_BOOL("color_mapping", 0, -1, "true to apply color mapping to the channel; false otherwise", nullptr),
    BM_BOOL("consider_for_aa", 0, -1, "true to consider this render element for antialiasing (may slow down rendering)", nullptr),
    BM_BOOL("filtering", 1, -1, "Whether the image filter will be applied to this channel", nullptr),
    BM_BOOL("derive_raw_channels", 1, -1, "true if raw channels should be derived from the respective color and filter channel", nullptr),
    BM_BOOL("tfb_color_corrections", 1, -1, "False to disable ALL TFB color corrections(sRGB, curves, white balance, etc...) when saving the channel data to a file or showing it on a display. True to apply TFB color corrections when saving the channel data to a file or showing it on a display. If true some color corrections might still be disabled, based on the type of file being saved.", nullptr),
    BM_BOOL("denoise", 0, -1, "true to denoise the channel; false otherwise", nullptr),
};

// 359 SettingsPtexBaker
const Record kSettingsPtexBaker[] = {
    BM_PLUGIN("objects", IID_NODE, 0, "A list of scene objects that will be baked", "displayName=(Objects to bake), attributes=(objectSet), startTab=(Tindra Ptex Baking), startRollout=(Tindra Ptex Baking)"),
    BM_STRING("texture_name", nullptr, -1, "The base name for the Ptex files", "displayName=(Output file), fileAsset=(ptx;tdmesh), fileAssetNames=(Ptex;Tindra Mesh), fileAssetOp=(save)"),
    BM_BOOL("world_space_res", 1, -1, "If true then the resolution for each texture will be calculated adaptively, based on the size of the corresponding geometry.", "displayName=(World space resolution), startRollout=()"),
    BM_INT("res_u", 8, -1, "The resolution in the U direction in texture space is 2 ^ res_u.", "displayName=(Resolution U (log.)), enable=(::world_space_res=0), minValue=(1), maxValue=(16)"),
    BM_INT("res_v", 8, -1, "The resolution in the V direction in texture space is 2 ^ res_v.", "displayName=(Resolution V (log.)), enable=(::world_space_res=0), minValue=(1), maxValue=(16)"),
    BM_FLOAT("length_u", 10.0f, -1, "The size of one texel/point in world units.", "displayName=(Length U), quantityType=(distance), minValue=(0.0001), enable=(::world_space_res=1)"),
    BM_FLOAT("length_v", 10.0f, -1, "The size of one texel/point in world units.", "displayName=(Length V), quantityType=(distance), minValue=(0.0001), enable=(::world_space_res=1)"),
    BM_BOOL("camera_independent_shading", 0, -1, "When NOT doing projection baking, whether to shoot rays from the camera (false), or from a point displaced a small distance from the surface normal (true). Default - false - shading rays are shot from the camera", "displayName=(Camera independent shading), startRollout=()"),
    BM_INT("samplers_per_texel", 1, -1, "The number of samples shaded for each texel will be the square of this number.", "displayName=(Subdivs per texel), minValue=(1)"),
    BM_FLOAT("surface_offset", 0.001f, -1, "An offset along the geometric surface normal at which to perform shading in order to avoid surface acne.", "quantityType=(distance), minValue=(0)"),
    BM_INT("visibility_test_rays", 32, -1, "Number of rays shoot to test if sample is actually visible or not. Speeds up shading in the case when parts of the model are occluded. Set to 0 to disable.", "displayName=(Num. visibility test rays), startRollout=(), minValue=(0)"),
    BM_FLOAT("visibility_test_ray_max_length_factor", 16.0f, -1, "Maximum length of visibility test ray. It is adjusted by the sample size. If the ray travels at least this length before hitting another object, the sample is considered visible and is shaded, otherwise it's filled with black when baking to Ptex or entirely ommitted when baking to tdmesh point cloud.", "displayName=(Visibility length factor), minValue=(0), enable=(::visibility_test_rays>0)"),
    BM_FLOAT("resolution_multiplier", 1.0f, -1, "A multiplier that can be used to decrease the resolution of faces which lie outside the viewing frustum.", "displayName=(Outside resolution multiplier), startRollout=(), minValue=(0.001), maxValue=(1)"),
    BM_BOOL("force_quads", 1, -1, "If true the textures will be quadrangular even if the mesh is purely triangular.", "displayName=(Force quadrangular textures)"),
    BM_BOOL("generate_mipmaps", 1, -1, "True to generate mipmaps and false otherwise.", "displayName=(Generate mipmaps)"),
    BM_BOOL("multichannel_file", 1, -1, "If this is true then all render elements will be baked into one Ptex file.", "displayName=(Multichannel Ptex file)"),
    BM_INT("border_mode_u", 0, -1, "Type of border mode in U direction: 0 - clamp, 1 - black, 2 - periodic", "displayName=(Border mode U), enum=(0:Clamp;1:Black;2:Periodic)"),
    BM_INT("border_mode_v", 0, -1, "Type of border mode in V direction: 0 - clamp, 1 - black, 2 - periodic", "displayName=(Border mode V), enum=(0:Clamp;1:Black;2:Periodic)"),
    BM_INT("data_format", 3, -1, "Type of texel data: 0 - 8 bit int, 1 - 16 bit int, 2 - 16 bit float, 3 - 32 bit float", "displayName=(Data format), enum=(0:8 bit int;1:16 bit int;2:16 bit float;3:32 bit float)"),
    BM_INT("projection_baking", 0, -1, "0 - normal baking, 1 - projection baking", "displayName=(Projection baking), startRollout=(Projection Baking), enum=(0:Disabled;1:Enabled)"),
    BM_INT("mode", 0, -1, "0 - outside, 1 - inside, 2 - outside first, the inside, 3 - inside first, the outside, 4 - closest", "displayName=(Mode), enum=(0:Outside geometry;1:Inside geometry;2:Outside first, then inside;3:Inside first, then outside;4:Closest), enable=(::projection_baking=1)"),
    BM_INT("normal", 0, -1, "0 - Smooth normal, 1 - Geometry normal", "displayName=(Normal), enum=(0:Smooth normal;1:Geometry normal), enable=(::projection_baking=1)"),
    BM_FLOAT("ray_offset", 0.0f, -1, "", "displayName=(Ray offset), quantityType=(distance), enable=(::projection_baking=1)"),
    BM_FLOAT("max_depth", 0.0f, -1, "Geometry that is intersected further than this value along the ray will be ignored. If the value is zero then no geometry will be ignored.", "displayName=(Max depth), quantityType=(distance), enable=(::projection_baking=1)"),
    BM_BOOL("write_faces_degrees", 0, -1, "If true then meta data containing the degree of each mesh polygon will be included in the Ptex files.", "displayName=(Include faces degrees), startRollout=(Meta Data Output)"),
    BM_BOOL("write_faces_vertices", 0, -1, "If true then meta data containing the vertices of each mesh polygon will be included in the Ptex files.", "displayName=(Include faces vertices)"),
    BM_BOOL("write_vertex_positions", 0, -1, "If true then meta data containing the positions of all vertices will be included in the Ptex files.", "displayName=(Include vertex positions)"),
};

// 360 CldShaderTexAlpha
const Record kCldShaderTexAlpha[] = {
    BM_TEXF_ND("ttex", -1, "the input float texture", nullptr),
    BM_ACOLOR("transparency", 0.5f, 0.5f, 0.5f, 1.0f, -1, nullptr, nullptr),
    BM_OUT_TEX("out_color", "the output color", nullptr),
};

// 361 CldShaderSimVol
const Record kCldShaderSimVol[] = {
    BM_INT("force_prob_samples", -1, -1, "Probabilistic samples override, -1 won't override", nullptr),
    BM_INT("force_prob_samples_gi", -1, -1, "Probabilistic samples for GI override, -1 won't override", nullptr),
};

// 362 CldShaderPrtLoader
const Record kCldShaderPrtLoader[] = {
    BM_STRING("filesrc", "", -1, "Path to the PRT cache file", nullptr),
    BM_BOOL("usetm", 1, -1, "The particles are transformed relative to the position of the prt loader icon", nullptr),
    BM_FLOAT("velmult", 1.0f, -1, "Velocity multiplier for the particles", nullptr),
};

// 363 CldShaderPGroup
const Record kCldShaderPGroup[] = {
    BM_PLUGIN("caldera_sim", 2011030201ull, -1, "The Caldera simulator that exports the particle group", nullptr),
    BM_STRING("pgroup", "", -1, "the name of the particle group that will be used as a source", nullptr),
    BM_INT("lifespan_mode", 0, -1, "lifespan mode: 0-default, 1-constant, 2-random", nullptr),
    BM_INT("lifespan_seed", 0, -1, "lifespan randomization seed", nullptr),
    BM_FLOAT("lifespan", 0.0f, -1, "lifespan base", nullptr),
    BM_FLOAT("lifespan_random", 0.0f, -1, "lifespan randomization", nullptr),
};

// 364 CldShaderFoam
const Record kCldShaderFoam[] = {
    BM_BOOL("renderAsVolumetric", 0, -1, "Set to true if the plugin should be rendered as a volumetric.", nullptr),
    BM_BOOL("enabled", 1, -1, "enable rendeirng", nullptr),
    BM_INT("geommode", 0, -1, "", nullptr),
    BM_PLUGIN("particle_source", 2011100301ull, 0, "A list of particles source", nullptr),
    BM_LIST("particle_tm", 12, -1, "A list of transformations per particles source", nullptr),
    BM_COLOR("color", 1.0f, 1.0f, 1.0f, -1, "foam color", nullptr),
    BM_BOOL("usecolormap", 0, -1, "enable the color map", nullptr),
    BM_TEX_ND("colormap", -1, "color map", nullptr),
    BM_INT("bounces", 0, -1, "max bounces", nullptr),
    BM_FLOAT("minw", 0.01f, -1, "reflection cut off", nullptr),
    BM_FLOAT("ri", 2.0f, -1, "refraction index", nullptr),
    BM_FLOAT("difmul", 1.0f, -1, "diffuse multiplier", nullptr),
    BM_FLOAT("hlwidth", 0.5f, -1, "highlights width", nullptr),
    BM_FLOAT("hlmult", 1.0f, -1, "highlights multiplier", nullptr),
    BM_FLOAT("reduction", 0.0f, -1, "particle count multiplier", nullptr),
    BM_FLOAT("pvar", 0.5f, -1, "pressure variation", nullptr),
    BM_FLOAT("szmul", 1.0f, -1, "size multiplier", nullptr),
    BM_BOOL("szmul_pa", 0, -1, "size multiplier by particle age", nullptr),
    BM_LIST("szmul_anim", 12, -1, "A list of particle size multipliers per particle age", nullptr),
    BM_FLOAT("szadd", 0.0f, -1, "size addend", nullptr),
    BM_FLOAT("szvar", 0.0f, -1, "size variation", nullptr),
    BM_FLOAT("szdist", 1.0f, -1, "size distribution", nullptr),
    BM_INT("scattering", 2, -1, "scattering method - 0:enabled, 1:disabled, 2:approximate, 3:approximate+shadows", nullptr),
    BM_INT("mode", 1, -1, "rendering mode - 0:bubble, 1:cellular, 2:splashes, 3:point, 4:fog", nullptr),
    BM_BOOL("optimize", 1, -1, "optimize bad systems", nullptr),
    BM_INT("moblur", 0, -1, "motion blur - 0:from renderer, 1:force on, 2:force off", nullptr),
    BM_FLOAT("mbstep", 1.0f, -1, "motion blur step", nullptr),
    BM_INT("mblimit", 100, -1, "maximum point expansion with motion blur", nullptr),
    BM_FLOAT("ptAlpha", 0.111f, -1, "point opacity in point mode", nullptr),
    BM_FLOAT("ptSize", 1.0f, -1, "Point radius in Point mode", nullptr),
    BM_FLOAT("ptShadStren", 1.0f, -1, "Point shadow strength in Point mode", nullptr),
    BM_FLOAT("ptSizeExtra", 1.0f, -1, "Radius of particles in Point mode in world space, used to prevent grid artifacts from occurring.", nullptr),
    BM_FLOAT("velmult", 1.0f, -1, "particle velocity multiplier", nullptr),
    BM_INT("subgroup", 0, -1, "render subgroup - 0:all, 1:under water, 2:above water, 3:above Size Threshold, 4:below Size Threshold", nullptr),
    BM_BOOL("nolqshadows", 0, -1, "disable liquid shadows", nullptr),
    BM_BOOL("ignoresize", 0, -1, "ignores the particle size", nullptr),
    BM_FLOAT("szlimit", 1.0f, -1, "size threshold, used in conjunction with the subgroup parameter.", nullptr),
    BM_FLOAT("vertoffs", 0.0f, -1, "Shift the particles along the up axis. Can be used in fishtank simulations for custom alignent of the particles floating on the liquid surface.", nullptr),
    BM_FLOAT("fogres", 1.0f, -1, "fog resolution", nullptr),
    BM_FLOAT("fogmult", 1.0f, -1, "fog multiplier", nullptr),
    BM_INT("rendstep", 90, -1, "", nullptr),
    BM_INT("rendshadstep", 200, -1, "", nullptr),
    BM_BOOL("usereflmap", 0, -1, "enable the reflection map", nullptr),
    BM_BOOL("useenvmap", 0, -1, "enable the environment map", nullptr),
    BM_TEX_ND("reflmap", -1, "reflection texture", nullptr),
    BM_TEX_ND("envmap", -1, "environment texture", nullptr),
    BM_INT("usegizmo", 0, -1, "enable using of render cutter", nullptr),
    BM_INT("invgizmo", 0, -1, "invert the volume of the render cutter", nullptr),
    BM_PLUGIN("gizmo", IID_GEOMETRY_SOURCE, -1, "geometry to define the rendering volume", nullptr),
    BM_TRANSFORM("gizmo_transform", 1, BM_IDENTITY_T, -1, "world transformation of the Render Cutter", nullptr),
    BM_INT("useliquid", 0, -1, "enable the liquid_sim", nullptr),
    BM_PLUGIN("liquid_sim", 2011030201ull, -1, "liquid Caldera simulator used to determine above/under water flag", nullptr),
    BM_INT("useglass", 0, -1, "enable using of glass geometry", nullptr),
    BM_PLUGIN("glass", IID_GEOMETRY_SOURCE, -1, "glass geometry", nullptr),
    BM_TRANSFORM("glass_transform", 1, BM_IDENTITY_T, -1, "world transformation of the glass", nullptr),
    BM_PLUGIN("lightlinks", IID_LIGHT, 0, "light linking list used in volumetric mode", nullptr),
    BM_INT("lightcache", 1, -1, "if true, a light cache will be used for diffuse lighting", nullptr),
    BM_FLOAT("lightcachesr", 0.0f, -1, "speedup of the light cache", nullptr),
    BM_BOOL("pmprimary", 0, -1, "enable/disable particle mode of primary rays", nullptr),
    BM_FLOAT("oceanlevel", 50.0f, -1, "Mesh 'ocean' level", nullptr),
    BM_INT("generate_gi", 1, -1, "", nullptr),
    BM_INT("receive_gi", 1, -1, "", nullptr),
    BM_FLOAT("gen_gi_mult", 1.0f, -1, "", nullptr),
    BM_FLOAT("rec_gi_mult", 1.0f, -1, "", nullptr),
    BM_INT("generate_caust", 1, -1, "", nullptr),
    BM_INT("receive_caust", 1, -1, "", nullptr),
    BM_FLOAT("caust_mult", 1.0f, -1, "", nullptr),
    BM_BOOL("camera_visibility", 1, -1, nullptr, nullptr),
    BM_BOOL("reflections_visibility", 1, -1, nullptr, nullptr),
    BM_BOOL("refractions_visibility", 1, -1, nullptr, nullptr),
    BM_BOOL("gi_visibility", 1, -1, nullptr, nullptr),
    BM_BOOL("shadows_visibility", 1, -1, nullptr, nullptr),
    BM_INT("probabilistic", 1, -1, "Use probabilistic sampling {0: Disabled; 1:Tindra GPU Only; 2:Always}.", nullptr),
    BM_COLOR("material_id", 0.0f, 0.0f, 0.0f, -1, "Material ID", nullptr),
    BM_INT("volzdepth", 0, -1, "if true, write to the z-depth render element", nullptr),
    BM_INT("part_age", 0, -1, "if true, write to the particle age render element", nullptr),
};

// 365 CldShaderSim
const Record kCldShaderSim[] = {
    BM_BOOL("renderAsVolumetric", 0, -1, "Set to true if the plugin should be rendered as an atmosphere.", nullptr),
    BM_PLUGIN("cache", 2011030201ull, -1, "The Caldera cache that will be used with this simulator", nullptr),
    BM_FLOAT("play_speed", 1.0f, -1, "", nullptr),
    BM_BOOL("enabled", 1, -1, "set to false to disable.", nullptr),
    BM_BOOL("render", 1, -1, "set to false to disable rendering. The data is still loaded and Caldera textures and emissive lights will still work.", "displayName=(Enable Rendering)"),
    BM_INT("contentTime", -1, -1, "force using an externally set content time", nullptr),
    BM_TRANSFORM("node_transform", 1, BM_IDENTITY_T, -1, "The transformation matrix for the instance that uses this simulator", nullptr),
    BM_BOOL("wind_from_movement", 0, -1, nullptr, nullptr),
    BM_FLOAT("unit_scale", 1.0f, -1, "The scaling between simulation and scene time units", nullptr),
    BM_FLOAT("frame_duration", 0.0f, -1, "Override the frame duration in the cache", nullptr),
    BM_INT("sarg", 2, -1, "0-texture; 1-T; 2-Sm; 3-V; 10-fuel", "displayName=(Surface from), enum=(0:Texture; 1:Temperature; 2:Smoke; 3:Speed; 10:Fuel), startRollout=(Surface)"),
    BM_TEX("stex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Surface Texture", "displayName=(Surface Texture), attributes=(textureSlot), enable=(::sarg=0)"),
    BM_FLOAT("surflevel", 0.1f, -1, "Isosurface Level", "displayName=(Isosurface Level), minValue=(-10000), maxValue=(10000)"),
    BM_BOOL("solidbelow", 0, -1, "Invert Volume", "displayName=(Invert Volume)"),
    BM_BOOL("displacement", 0, -1, "Enable Displacement", "displayName=(Enable Displacement), startRollout=(Displacement)"),
    BM_INT("displ2d", 1, -1, "", "displayName=(Type), enum=(0:Gradient Driven;1:Surface Driven;2:Vector;3:Advection), enable=(::displacement=1)"),
    BM_FLOAT("displmul", 1.0f, -1, "", "displayName=(Multiplier), minValue=(-1000), maxValue=(1000), enable=(::displacement=1)"),
    BM_BOOL("fadebylevel", 1, -1, "", "displayName=(Use Vertical Fade Level)"),
    BM_FLOAT("displfade", 20.0f, -1, "", "displayName=(Vertical Fade Level), minValue=(0), maxValue=(100), enable=(::displacement=1)"),
    BM_BOOL("fadebyvel", 0, -1, "", "displayName=(Enable Fade Above Velocity)"),
    BM_FLOAT("displvelfade", 20.0f, -1, "", "displayName=(Fade Above Velocity), minValue=(0), maxValue=(10000), enable=(::displacement=1)"),
    BM_TEX("displ0", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "enable=(::displacement=1), attributes=(textureSlot)"),
    BM_TEX("displ1", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "enable=(::displacement=1), attributes=(textureSlot)"),
    BM_TEX("displ2", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "displayName=(Displacement Texture), enable=(::displacement=1), attributes=(textureSlot)"),
    BM_INT("rendstep", 90, -1, "Percentage of the cell size. Lower values take longer to render.", "displayName=(Rend. Step (%)), minValue=(1), maxValue=(10000), enable=(::render=1)"),
    BM_INT("rendshadstep", 200, -1, "Percentage of the cell size. Lower values take longer to render.", "displayName=(Shadow Step (%)), minValue=(1), maxValue=(10000), enable=(::render=1)"),
    BM_BOOL("lightcache", 1, -1, "if true, a light cache will be used for diffuse lighting", "displayName=(Volume Light Cache)"),
    BM_FLOAT("lightcachesr", 0.9f, -1, "", "displayName=(Light Cache Speedup), minValue=(0), maxValue=(0.999), enable=(::lightcache=1)"),
    BM_INT("pmprimary", 0, -1, "enable/disable particle mode of primary rays. Used as a boolean, even though it's exported as an int", nullptr),
    BM_INT("pmbounces", 1, -1, "enable/disable particle mode of secondary rays. Used as a boolean, even though it's exported as an int", nullptr),
    BM_INT("heathaze", 0, -1, "Render mode: Heat Haze", nullptr),
    BM_FLOAT("hhfactor", 1.0f, -1, "Heat Haze", "displayName=(Heat Haze), minValue=(-1000.0), maxValue=(1000.0)"),
    BM_INT("rendsolid", 0, -1, "Render mode: Isosurface", nullptr),
    BM_INT("geommode", 0, -1, "", nullptr),
    BM_INT("rendMode", -1, -1, "Render mode enum, one of the CldRenderSets::RendMode enum values", nullptr),
    BM_BOOL("left_handed_coord", 0, -1, "deprecated", nullptr),
    BM_BOOL("mbself", 1, -1, "", nullptr),
    BM_BOOL("jitter", 1, -1, "jitter", "displayName=(Jittering), enable=(::render=1)"),
    BM_FLOAT("softb", 0.0f, -1, "Fade Out", "displayName=(Fade Out), minValue=(0.0), maxValue=(40.0), enable=(::render=1)"),
    BM_FLOAT("difmul", 1.0f, -1, "", "displayName=(Diffuse Multiplier), minValue=(0.0), maxValue=(4.0), enable=(::noscatter!=0)"),
    BM_INT("sampler", 1, -1, "Sampler type: 0-box; 1-linear; 2-spherical", "displayName=(Sampler Type), enum=(0:Box; 1:Linear; 2:Spherical), enable=(::render=1)"),
    BM_FLOAT("smoketransp", 0.5f, -1, "Simple Smoke Factor", "displayName=(Simple Smoke Opacity), minValue=(0.0), maxValue=(1.0), enable=(::targ=0)"),
    BM_BOOL("alphaunitscale", 0, -1, "", nullptr),
    BM_FLOAT("basedensityscale", 1.0f, -1, "", nullptr),
    BM_BOOL("optvolpass", 1, -1, "Enables the \"Optimizing Volumetrics\" prepass for grids over 15 million voxels which speeds up their sampling during rendering.", nullptr),
    BM_FLOAT("stoptransp", 0.999f, -1, "", nullptr),
    BM_FLOAT("skiptransp", 0.001f, -1, "", nullptr),
    BM_INT("noscatter", 3, -1, "0-ray-traced; 1-disabled; 2-approximate; 3-approximate+shadows", "displayName=(Scattering), enum=(0:Ray-Traced (GI Only);1:Disabled;2:Approximate;3:Approximate+Shadows)"),
    BM_FLOAT("brdfscatter", 1.0f, -1, "A parameter used to replicate previous behaivior of GI illumination. Use 1.0 this will make the rendering work the same way as it is in Tindra for 3ds Max.", nullptr),
    BM_FLOAT("transfown", 1.0f, -1, "", "displayName=(Own Light Scatter Mult), minValue=(0.0), maxValue=(10.0), enable=(::noscatter=2;::noscatter=3)"),
    BM_FLOAT("transfext", 1.0f, -1, "", "displayName=(External Scatter Mult), minValue=(0.0), maxValue=(10.0), enable=(::noscatter=2;::noscatter=3)"),
    BM_INT("transpmode", 1, -1, "if 1, the values are interpreted as opacity instead of transparency.", nullptr),
    BM_FLOAT("bias", 1.0f, -1, "", nullptr),
    BM_INT("usebias", 0, -1, "", nullptr),
    BM_BOOL("wrapx", 0, -1, "", nullptr),
    BM_BOOL("wrapy", 0, -1, "", nullptr),
    BM_BOOL("wrapz", 0, -1, "", nullptr),
    BM_PLUGIN("lightlinks", IID_LIGHT, 0, "light linking list used in \"Volumetric\" Render Mode.", nullptr),
    BM_PLUGIN("shadowBreakings", IID_LIGHT, 0, "For which lights the current volume shouldn't cast shadows. Used only in \"Volumetric\" Render Mode.", nullptr),
    BM_INT("bounces", 10, -1, "max GI bounces", "displayName=(Scatter Depth), enable=(::noscatter=0)"),
    BM_FLOAT("velocity_mult", 1.0f, -1, "Velocity multiplier for the volume renderer.", "displayName=(Velocity Multiplier), minValue=(0), maxValue=(1000), enable=(::render=1)"),
    BM_BOOL("velocities_from_uvw", 0, -1, "Create velocity channel from uvw movement", nullptr),
    BM_FLOAT("shad_strength", 1.0f, -1, "The strength of the shadow.", "displayName=(Shadow Strength), minValue=(0.0), maxValue=(100)"),
    BM_INT("coord_method", 0, -1, "The texture coordinates generation method.", "displayName=(Coordinate Method), enum=(0:Fixed; 1:Grid)"),
    BM_FLOAT("gamma_mult", 1.0f, -1, "Gamma multiplier for Caldera's render output.", nullptr),
    BM_BOOL("mbgrid", 0, -1, "Use a more realistic grid-based motion blur, at the expense of more memory and a render pre-pass.", "displayName=(Grid Based Motion Blur)"),
    BM_INT("mbsmooth", 3, -1, "Number of Gaussian passes to smooth out the grid-based motion blur.", nullptr),
    BM_INT("usefadeobj", 0, -1, "Use 1 to enable the displacement fading around an object", nullptr),
    BM_FLOAT("displgeomfade", 20.0f, -1, "The distance around the object where the displacement is going to be reduced.", nullptr),
    BM_PLUGIN("fadeobj", IID_GEOMETRY_SOURCE, -1, "The object that is going to be used for displacement fade", nullptr),
    BM_TRANSFORM("fadeobj_transform", 1, BM_IDENTITY_T, -1, "world transformation of the object", nullptr),
    BM_BOOL("mesher", 0, -1, "If true, use mesher to generate runtime Tindra static mesh", nullptr),
    BM_INT("smoothmesh", 0, -1, "Mesh smoothing iterations", "displayName=(Mesh Smoothing Level), minValue=(0), maxValue=(20)"),
    BM_BOOL("useprt", 0, -1, "Use FLIP Liquid particles for smoothing the mesh", nullptr),
    BM_FLOAT("prtsz", 0.5f, -1, "Size of the particles used for mesh smoothing", nullptr),
    BM_FLOAT("meshsubdiv", 2.0f, -1, "Ocean mesh camera subdivisions", nullptr),
    BM_FLOAT("oceanhorizrough", 1.0f, -1, "Horizon roughness of the ocean mesh", nullptr),
    BM_FLOAT("oceanextramargin", 0.0f, -1, "The ocean is generated only in the camera view, which can lead to problems when using camera motion blur, using reflections, or when the ocean casts shadows on objects underwater. This option allows you to extend the ocean further from the borders of the camera view in order to solve such issues. The parameter is in % of the image size.", nullptr),
    BM_FLOAT("oceantransitionzone", 0.1f, -1, "The width of the zone where the liquid level of the simulator gradually fades into the ocean level, as a fraction of the smaller of the horizontal sides of the simulator.", nullptr),
    BM_FLOAT("cachestretchzone", 0.06f, -1, "The width of the zone where the cache data from the inner part of the cache would be copied all the way to the walls in order to fill air pockets that might exist in 3rd party caches, as a fraction of each of the simulator's sides.", nullptr),
    BM_BOOL("pureocean", 0, -1, "In Ocean Mesh or Cap Mesh mode, the cache files will not be used and the ocean will be built without cache files for each frame", nullptr),
    BM_FLOAT("darksky", 0.5f, -1, "Mesh skyline darkening", nullptr),
    BM_BOOL("ocean", 0, -1, "If true, generate 'ocean' geometry outside the simulator.", nullptr),
    BM_FLOAT("oceanlevel", 50.0f, -1, "Mesh 'ocean' level", "displayName=(Ocean Level), minValue=(0), maxValue=(100)"),
    BM_INT("normalized_positions", 0, -1, "If true, ecolor_position, dcolor_positions and transp_positions are normalized between offset and scale.", nullptr),
    BM_BOOL("mod_e", 0, -1, "", "displayName=(Modulate with Texture), enable=(::earg!=0,::earg!=4)"),
    BM_INT("earg", 1, -1, "0-disabled; 1-T; 2-Sm; 3-V; 4-texture; 5-RGB; 10-fuel", "displayName=(Based On), enum=(0:Disabled; 1:Temperature; 2:Smoke; 3:Speed; 4:Texture; 5:RGB; 10:Fuel), startRollout=(Incandescence)"),
    BM_TEX("etex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "displayName=(Emissive Texture), attributes=(textureSlot)"),
    BM_COLOR("ecolor", 0.0f, 0.0f, 0.0f, -1, "raw emissive table", nullptr),
    BM_FLOAT("ecolor_positions", 0.0f, 0, "positions of the emission color ramp", nullptr),
    BM_COLOR("ecolor_colors", 0.0f, 0.0f, 0.0f, 0, "colors of the emission color ramp", nullptr),
    BM_INT("ecolor_interpolations", 3, 0, "Currently not used!", nullptr),
    BM_PLUGIN("ecolor_remap", 2015032301ull, -1, "The gradient for remapping the Fire base channel to self-illumination color.", "displayName=(Fire Color Gradient), enable=(::earg!=0,::earg!=4,::earg!=5)"),
    BM_FLOAT("elum_positions", 1.0f, 0, "positions of the luminance ramp", nullptr),
    BM_FLOAT("elum_values", 0.0f, 0, "values of the luminance ramp", nullptr),
    BM_INT("elum_interpolations", 0, 0, "0: none, 1: linear, 2: smooth, 3: spline, 4: bezier, 5: logarithmic+bezier", nullptr),
    BM_PLUGIN("elum_remap", 2014102302ull, -1, "The gradient for remapping the Fire base channel to self-illumination intensity.", "displayName=(Fire Luminance Gradient), enable=(::earg!=0,::earg!=4,::earg!=5)"),
    BM_FLOAT("ecolor_offset", 0.0f, -1, "", "displayName=(Input Offset), enable=(::earg!=0,::earg!=4,::earg!=5)"),
    BM_FLOAT("ecolor_scale", 1.0f, -1, "", "displayName=(Input Scale), minValue=(0), enable=(::earg!=0,::earg!=4,::earg!=5)"),
    BM_FLOAT("emult", 1.0f, -1, "multiplier for the emission color", "displayName=(Luminance Scale), minValue=(0), enable=(::earg!=0,::earg!=5)"),
    BM_FLOAT("etmult", 1.0f, -1, "multiplier for the emission alpha if Fire Opacity Mode is set to Use Own Opacity.", "displayName=(Opacity Multiplier), minValue=(0), maxValue=(100), enable=(::earg!=0,::earg!=5,::fire_opacity_mode!=0)"),
    BM_FLOAT("blackbody", -1.0f, -1, "Implicitly multiply the emissive diagram with a black body exponent", nullptr),
    BM_INT("fire_opacity_mode", 0, -1, "0 - Use Smoke Opacity - fire will use the same opacity that is set in the 'Smoke Opacity' rollout. This way there will be no emission in cells where there is no smoke.\n1 - Fully Visible - fire will always use 'Opacity Multiplier', regardless of the smoke opacity.\n2 - Use Own Opacity - the Fire Luminance Gradient is used to determine the opacity.", "displayName=(Opacity Mode), enum=(0:Use Diffuse Opacity;1:Fully Visible;2:Use Own Opacity), enable=(::earg!=0)"),
    BM_INT("mod_et", 0, -1, "0 - Grid Channel; 1 - Grid Channel mult Texture; 2 - Texture;", "displayName=(Opacity Source), enum=(0:Don't Use Opacity Texture;1:Multiply Opacity By Texture;2:Fire Opacity From Texture), enable=(::earg!=0,::fire_opacity_mode==2)"),
    BM_TEX("ettex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "displayName=(Fire Opacity Texture), attributes=(textureSlot)"),
    BM_BOOL("mod_d", 0, -1, "", "displayName=(Modulate with Texture), enable=(::darg!=0,::darg!=4)"),
    BM_INT("darg", 5, -1, "0-disabled; 1-T; 2-Sm; 3-V; 4-texture; 5-simple color; 6-RGB; 10-fuel", "displayName=(Based On), enum=(0:Disabled; 1:Temperature; 2:Smoke; 3:Speed; 4:Texture; 5:Simple Color; 6:RGB; 10:Fuel), startRollout=(Diffuse Color)"),
    BM_TEX("dtex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "displayName=(Diffuse Texture), attributes=(textureSlot)"),
    BM_COLOR("dcolor", 0.0f, 0.0f, 0.0f, -1, "raw diffuse table", nullptr),
    BM_FLOAT("dcolor_positions", 0.0f, 0, "positions of the diffuse color ramp", nullptr),
    BM_COLOR("dcolor_colors", 0.0f, 0.0f, 0.0f, 0, "colors of the diffuse color ramp", nullptr),
    BM_INT("dcolor_interpolations", 3, 0, "Currently not used!", nullptr),
    BM_PLUGIN("dcolor_remap", 2015032301ull, -1, "The gradient for remapping the Diffuse input to a diffuse color.", "displayName=(Diffuse Color Gradient), enable=(::darg!=0,::darg!=4,::darg!=5,::darg!=6)"),
    BM_FLOAT("dcolor_offset", 0.0f, -1, "", "displayName=(Input Offset), enable=(::darg!=0,::darg!=4,::darg!=5,::darg!=6)"),
    BM_FLOAT("dcolor_scale", 1.0f, -1, "", "displayName=(Input Scale), minValue=(0), enable=(::darg!=0,::darg!=4,::darg!=5,::darg!=6)"),
    BM_ACOLOR("simple_color", 0.2f, 0.2f, 0.2f, 1.0f, -1, "Simple Color", "displayName=(Simple Color), enable=(::darg=5)"),
    BM_BOOL("mod_t", 0, -1, "", "displayName=(Modulate with Texture), enable=(::targ!=4)"),
    BM_INT("targ", 0, -1, "0-simple smoke; 1-T; 2-Sm; 3-V; 4-texture; 10-fuel", "displayName=(Based On), enum=(0:Simple Smoke; 1:Temperature; 2:Smoke; 3:Speed; 4:Texture; 10:Fuel), startRollout=(Diffuse Opacity)"),
    BM_TEX("ttex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "", "displayName=(Opacity Texture), attributes=(textureSlot)"),
    BM_FLOAT("transp", 0.0f, -1, "raw transparency table", nullptr),
    BM_FLOAT("transp_positions", 0.0f, 0, "positions of the transparency ramp", nullptr),
    BM_FLOAT("transp_values", 0.0f, 0, "values of the transparency ramp", nullptr),
    BM_INT("transp_interpolations", 0, 0, "0: none, 1: linear, 2: smooth, 3: spline", nullptr),
    BM_PLUGIN("transp_remap", 2014102302ull, -1, "The gradient for remapping the Opacity input to opacity.", "displayName=(Opacity Gradient), enable=(::targ!=0,::targ!=4)"),
    BM_FLOAT("transp_offset", 0.0f, -1, "", "displayName=(Input Offset), enable=(::targ!=0,::targ!=4)"),
    BM_FLOAT("transp_scale", 1.0f, -1, "", "displayName=(Input Scale), minValue=(0), enable=(::targ!=0,::targ!=4)"),
    BM_FLOAT("tmult", 1.0f, -1, "", "displayName=(Opacity Scale), minValue=(0), enable=(::targ!=0,::targ!=4)"),
    BM_FLOAT("transp_power", 1.0f, -1, "deprecated", nullptr),
    BM_FLOAT("shadow_opacity", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("cell_aspect", 1.0f, 3, "Cell stretch aspect for the 3 axes", nullptr),
    BM_INT("varg", 0, -1, "0-normal velocity; 2-texture", nullptr),
    BM_TEX("vtex", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Velocity Texture - used by Maya Fluids", "displayName=(Velocity Texture), attributes=(textureSlot)"),
    BM_INT("mod_v", 0, -1, "", nullptr),
    BM_COLOR("velocities", 0.0f, 0.0f, 0.0f, 0, "Specify directly the velocities in distance per frame", nullptr),
    BM_INT("usegizmo", 0, -1, "enable using of render cutter", nullptr),
    BM_INT("invgizmo", 0, -1, "invert the volume of the render cutter", nullptr),
    BM_PLUGIN("gizmo", IID_GEOMETRY_SOURCE, -1, "geometry to define the rendering volume", nullptr),
    BM_TRANSFORM("gizmo_transform", 1, BM_IDENTITY_T, -1, "world transformation of the Render Cutter", nullptr),
    BM_BOOL("al_enable", 1, -1, "enable the additional emissive lights", "displayName=(Create Fire Lights), startRollout=(Light from Fire)"),
    BM_INT("lights", 0, -1, "additional number of emissive lights", "displayName=(Lights Count), minValue=(0), maxValue=(1000), enable=(::al_enable=1)"),
    BM_INT("al_placing", 2, -1, "emissive lights placement type, 0-simple, 1-inside, 2-grid", "displayName=(Lights Placement), enum=(0:Simple;1:Inside;2:Reduced Grid), enable=(::al_enable=1)"),
    BM_INT("al_sampling", 1, -1, "sampling type, 0-simple, 1-DMC", "displayName=(Sampling), enum=(0:Simple;1:DMC), enable=(::al_enable=1)"),
    BM_INT("al_subdivs", 8, -1, "number of subdivision for the DMC light sampling", "displayName=(Direct Subdivs), minValue=(0), maxValue=(20000), enable=(::al_enable=1)"),
    BM_INT("al_csubdivs", 1000, -1, "number of caustics subdivision for lights", "displayName=(Caustics Subdivs), minValue=(0), enable=(::al_enable=1)"),
    BM_FLOAT("al_cmult", 1.0f, -1, "", "displayName=(Caustics Multiplier), enable=(::al_enable=1)"),
    BM_BOOL("persistlights", 0, -1, "if true, the emissive lights will be created, even the volume is not renderable", "enable=(::al_enable=1)"),
    BM_INT("selfshadow", 2, -1, "if 1, the emission lights will cast raytraced shadows to the volume. if 2, a grid map will be used to determine illumination.", "displayName=(Self-shadowing), enum=(0:None;1:Ray-traced;2:Grid-based), enable=(::al_enable=1)"),
    BM_INT("al_decay", 2, -1, "0-none, 1-inverse, 2-inverse square", "displayName=(Decay Type), enum=(0:None;1:Inverse;2:Inverse Square), enable=(::al_enable=1)"),
    BM_FLOAT("gridreduct", 5.0f, -1, "", "displayName=(Reduce Grid to (%)), minValue=(0.01), maxValue=(100), enable=(::al_enable=1)"),
    BM_FLOAT("lightsmult", 1.0f, -1, "", "displayName=(Light Power on Scene), minValue=(0), maxValue=(100), enable=(::al_enable=1)"),
    BM_FLOAT("lightsmultself", 1.0f, -1, "", "displayName=(Light Power on Self), minValue=(0), maxValue=(100), enable=(::al_enable=1)"),
    BM_FLOAT("lightscut", 0.001f, -1, "cut off threshold for the lights", "displayName=(Light Cut-off), minValue=(0), maxValue=(1), enable=(::al_enable=1)"),
    BM_FLOAT("radmult", 1.0f, -1, "", "displayName=(Light radius multiplier), minValue=(0), maxValue=(1000), enable=(::al_enable=1)"),
    BM_FLOAT("self_illum_map_min_pow", 0.1f, -1, "", nullptr),
    BM_BOOL("generate_gi", 1, -1, "", "displayName=(Generate GI), startRollout=(Visibility)"),
    BM_BOOL("receive_gi", 1, -1, "", "displayName=(Receive GI)"),
    BM_FLOAT("gen_gi_mult", 1.0f, -1, "", "displayName=(Generate GI mult.), minValue=(0), enable=(::generate_gi=1)"),
    BM_FLOAT("rec_gi_mult", 1.0f, -1, "", "displayName=(Receive GI mult.), minValue=(0), enable=(::receive_gi=1)"),
    BM_BOOL("generate_caust", 1, -1, "", "displayName=(Generate Caustics)"),
    BM_BOOL("receive_caust", 1, -1, "", "displayName=(Receive Caustics)"),
    BM_FLOAT("caust_mult", 1.0f, -1, "", "displayName=(Caustics mult.), minValue=(0)"),
    BM_BOOL("camera_visibility", 1, -1, "", "displayName=(Visible to Camera), startRollout=()"),
    BM_BOOL("reflections_visibility", 1, -1, "", "displayName=(Visible to Reflections)"),
    BM_BOOL("refractions_visibility", 1, -1, "", "displayName=(Visible to Refractions)"),
    BM_BOOL("gi_visibility", 1, -1, "", "displayName=(Visible to GI)"),
    BM_BOOL("shadows_visibility", 1, -1, "", "displayName=(Cast Shadows)"),
    BM_PLUGIN("channels", IID_RENDER_CHANNEL, 0, "Render channels the result of this light will be written to", nullptr),
    BM_PLUGIN("channels_raw", IID_RENDER_CHANNEL, 0, "Render channels the raw diffuse result of this light will be written to", nullptr),
    BM_PLUGIN("channels_diffuse", IID_RENDER_CHANNEL, 0, "Render channels the diffuse result of this light will be written to", nullptr),
    BM_PLUGIN("channels_specular", IID_RENDER_CHANNEL, 0, "Render channels the specular result of this light will be written to", nullptr),
    BM_COLOR("material_id", 0.0f, 0.0f, 0.0f, -1, "Volumetric Material ID", "displayName=(Volumetric Material ID), startRollout=(Render Elements)"),
    BM_INT("volnorm", 0, -1, "if true, write to normals in volume mode", "displayName=(Volumetric Normals), enum=(0:Disable; 1:Separate channel)"),
    BM_INT("volzdepth", 0, -1, "if true, write to the z-depth render element", "displayName=(Volumetric Z-Depth), enum=(0:Disable; 1:Standard channel; 2:Separate channel)"),
};

// 366 CldShaderCache
const Record kCldShaderCache[] = {
    BM_STRING("cache_path", "", -1, "Input Cache Path", "displayName=(Input Cache File), fileAsset=(vdb;f3d;aur), fileAssetNames=(OpenVDB;Field3D;Caldera FD), fileAssetOp=(load), startRollout=(Input)"),
    BM_BOOL("cache_load", 1, -1, "deprecated", nullptr),
    BM_BOOL("velocities_from_uvw", 0, -1, "Create velocity channel from the uvw movement channel.", nullptr),
    BM_BOOL("isMayaFluid", 0, -1, "True if this node represents Maya Fluid cache.", nullptr),
    BM_INT("empty_grid_up_axis", 2, -1, "Specifies which axis should be used as up when constructing empty grids. Y is 1, Z is 2", nullptr),
    BM_FLOAT("grid_size_x", 1.0f, -1, "Number of cells in x dimension if no cache file is specified; internally truncated to the nearest integer", nullptr),
    BM_FLOAT("grid_size_y", 1.0f, -1, "Number of cells in y dimension if no cache file is specified; internally truncated to the nearest integer", nullptr),
    BM_FLOAT("grid_size_z", 1.0f, -1, "Number of cells in z dimension if no cache file is specified; internally truncated to the nearest integer", nullptr),
    BM_FLOAT("cell_size", 1.0f, -1, "Size of a single grid cell", nullptr),
    BM_FLOAT("dynamic_offset_x", 0.0f, -1, "The x dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_y", 0.0f, -1, "The y dynamic offset of the fluid container.", nullptr),
    BM_FLOAT("dynamic_offset_z", 0.0f, -1, "The z dynamic offset of the fluid container.", nullptr),
    BM_INT("anim_mode", 0, -1, "Playback Mode, 0 - Linear, 1 - Frame Index, 2 - Loop", "displayName=(Playback Mode), enum=(0:Linear; 1:Frame Index; 2:Loop), startRollout=(Time Bend Controls)"),
    BM_INT("loop_overlap", 0, -1, "Number of overlapped frame in the looped animation mode.", "displayName=(Loop Overlap), minValue=(0), maxValue=(100), enable=(::anim_mode=2)"),
    BM_INT("blend_method", 0, -1, "Frame Blending", "displayName=(Frame Blending), enum=(0:Interpolation; 1:Velocity)"),
    BM_INT("read_offset", 0, -1, "Cache Start", "displayName=(Cache Start), minValue=(-10000), maxValue=(10000), enable=(::anim_mode!=1)"),
    BM_INT("play_at", 0, -1, "Play Start", "displayName=(Play Start), minValue=(-10000), maxValue=(10000), enable=(::anim_mode!=1)"),
    BM_INT("max_length", 0, -1, "Play Length", "displayName=(Play Length), minValue=(-10000), maxValue=(10000), enable=(::anim_mode!=1)"),
    BM_FLOAT("play_speed", 1.0f, -1, "Play Speed", "displayName=(Play Speed), minValue=(-10), maxValue=(10), enable=(::anim_mode!=1)"),
    BM_FLOAT("t2f", 0.0f, -1, "Direct time to frame transformation.", "displayName=(Frame Index), minValue=(0), maxValue=(1000), enable=(::anim_mode=1)"),
    BM_INT("TPF", 1000, -1, "ticks per frame", nullptr),
    BM_BOOL("flip_yz", 0, -1, "If true, the yz axis of the cache will be flipped.", "displayName=(Flip Up axis)"),
    BM_INT("load_flags", 0, -1, "Deprecated parameter", nullptr),
    BM_BOOL("time_tform", 1, -1, "If true, Time Bend options would be applied to the animation sequence", nullptr),
    BM_BOOL("load_nearest", 0, -1, "If there is no cache file with the desired frame number, the nearest cache is found and loaded.", "displayName=(Load Nearest if Missing)"),
    BM_INT("smooth_mask", 0, -1, "", nullptr),
    BM_FLOAT("smooth_threshold", 0.0f, 32, "", nullptr),
    BM_FLOAT("smooth_similarity", 0.0f, 32, "", nullptr),
    BM_FLOAT("smooth_randomize", 0.0f, 32, "", nullptr),
    BM_INT("free_mem_detect", 0, -1, "internally used", nullptr),
    BM_STRING("usrchmap", "", -1, "3rd party caches channels mappings.", nullptr),
    BM_LIST("raw_vdb_stream", 12, -1, "A list of two items representing several VDB grids. First item is number of bytes, second item is VDB grid serialized represented as ListInt", "gpuSupport=(full)"),
};

// 367 CldShaderFoamTex
const Record kCldShaderFoamTex[] = {
    BM_BLOCK(kFluidTextureBaseParams),
    BM_BLOCK(kFluidMappedTextureParams),
    BM_TEX("ocean", 0.0f, 0.0f, 0.0f, 0.0f, -1, "Ocean texture to be used for generating the foam.", nullptr),
    BM_FLOAT("life", 0.5f, -1, "Foam patterns lifespan.", nullptr),
    BM_FLOAT("thr", 0.5f, -1, "Foam birth threshold.", nullptr),
    BM_FLOAT("ptrn", 0.7f, -1, "Foam pattern pronunciation.", nullptr),
    BM_FLOAT("ptrnszx", 0.1f, -1, "Pattern size along X axis.", nullptr),
    BM_FLOAT("ptrnszy", 0.05f, -1, "Pattern size along Y axis.", nullptr),
    BM_FLOAT("uwfoam", 0.6f, -1, "Underwater foam coefficient.", nullptr),
    BM_COLOR("tint", 0.1f, 0.7f, 1.0f, -1, "Underwater foam tint color.", nullptr),
    BM_COLOR("foamcolor", 0.9f, 0.9f, 0.9f, -1, "The base color of the foam.", nullptr),
    BM_BOOL("useuvw", 1, -1, "Use a special map channels as vertex position. Designed for UVW that stores non-displaced vertex positions.", nullptr),
};

// 368 CldShaderOceanTex
const Record kCldShaderOceanTex[] = {
    BM_BLOCK(kFluidTextureBaseParams),
    BM_BLOCK(kFluidMappedTextureParams),
    BM_BOOL("vector", 1, -1, "", nullptr),
    BM_BOOL("usewind", 1, -1, "", nullptr),
    BM_FLOAT("wind", 3.0f, -1, "", nullptr),
    BM_INT("lod", 10, -1, "", nullptr),
    BM_FLOAT("sharpness", 0.9f, -1, "", nullptr),
    BM_FLOAT("velmult", 1.0f, -1, "", nullptr),
    BM_FLOAT("velcoh", 0.2f, -1, "", nullptr),
    BM_FLOAT("rgbmult", 1.0f, -1, "", nullptr),
    BM_FLOAT("rgboffset", 0.0f, -1, "", nullptr),
    BM_FLOAT("meter_scale", 1.0f, -1, "", nullptr),
    BM_INT("up_vector", 1, -1, "", nullptr),
    BM_INT("seed", 345344, -1, "", nullptr),
    BM_FLOAT("bell", 0.2f, -1, "", nullptr),
    BM_INT("animmode", 0, -1, "", nullptr),
    BM_FLOAT("loopLength", 0.0f, -1, "", nullptr),
    BM_FLOAT("directTime", 1.0f, -1, "", nullptr),
    BM_TEX("scaletex", 1.0f, 1.0f, 1.0f, 1.0f, -1, "Displacement Scale", nullptr),
};

// 369 CldShaderParticleTex
const Record kCldShaderParticleTex[] = {
    BM_BLOCK(kFluidTextureBaseParams),
    BM_BLOCK(kFluidMappedTextureParams),
    BM_PLUGIN("system", 2011100301ull, 0, "", nullptr),
    BM_LIST("system_tm", 12, -1, "", nullptr),
    BM_TEX("map", 0.0f, 1.0f, 0.0f, 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("radius", 1.0f, -1, nullptr, nullptr),
    BM_LIST("radius_anim", 12, -1, "", nullptr),
    BM_BOOL("radius_time", 0, -1, nullptr, nullptr),
    BM_BOOL("mulbysz", 0, -1, nullptr, nullptr),
    BM_FLOAT("amplitude", 1.0f, -1, nullptr, nullptr),
    BM_LIST("amplitude_anim", 12, -1, "", nullptr),
    BM_BOOL("amplitude_time", 0, -1, nullptr, nullptr),
    BM_BOOL("shift_mode", 0, -1, nullptr, nullptr),
    BM_FLOAT("shift", 1.0f, -1, nullptr, nullptr),
    BM_LIST("shift_anim", 12, -1, "", nullptr),
    BM_BOOL("shift_time", 0, -1, nullptr, nullptr),
    BM_INT("blending", 1, -1, nullptr, nullptr),
    BM_BOOL("blend_alpha", 0, -1, nullptr, nullptr),
    BM_BOOL("local_space_particles", 0, -1, nullptr, nullptr),
    BM_BOOL("colfrompartchan", 0, -1, "Use a particle channel for coloring the texture", nullptr),
    BM_STRING("colpartchan", "", -1, "The name of the particle channel that will be used for coloring the texture", nullptr),
    BM_FLOAT("partcolmin", 1.0f, -1, nullptr, nullptr),
    BM_FLOAT("partcolmax", 1.0f, -1, nullptr, nullptr),
    BM_BOOL("partcolremap", 0, -1, "Use a color gradient to remap the particle channel data to texture color", nullptr),
    BM_INT("remapcolcomp", 0, -1, "If the particle channel has more than one component, this allows to choose which one would be remapped", nullptr),
    BM_FLOAT("partcolor_p", 0.0f, 0, "Positions of the particle channel color remap", nullptr),
    BM_COLOR("partcolor_c", 0.0f, 0.0f, 0.0f, 0, "Colors of the particle channel color remap", nullptr),
    BM_INT("partcolor_i", 3, 0, "Currently not used!", nullptr),
};

// 370 CldShaderTex
const Record kCldShaderTex[] = {
    BM_BLOCK(kFluidTextureBaseParams),
    BM_BLOCK(kFluidMappedTextureParams),
    BM_PLUGIN("caldera_sim", 2011030201ull, -1, "A plugin that supports CalderaSimInterface and can be used to load a Caldera frame", nullptr),
    BM_INT("channel", 0, -1, "0-emissive, 1-diffuse, 2-alpha, 3-velocity, 4-uvw, 5-temp, 6-smoke, 7-fuel, 8-scalar speed", nullptr),
    BM_INT("tiling", 1, -1, "0-single, 1-single clamped, 2-wrap, 3-mirror", nullptr),
    BM_INT("sampler_type", 1, -1, "0-box, 1-linear, 2-spherical", nullptr),
    BM_BOOL("skip_fine_displ", 0, -1, nullptr, nullptr),
    BM_BOOL("alpha_intensity", 0, -1, nullptr, nullptr),
    BM_FLOAT("output_scale", 1.0f, -1, "Multiplier for the output color of the texture, applied before output_offset", nullptr),
    BM_FLOAT("output_offset", 0.0f, -1, "Addend for the output color of the texture, applied after output_scale", nullptr),
    BM_INT("up_vector", 0, -1, "0-x, 1-y, 2-z", nullptr),
    BM_BOOL("texture2d", 0, -1, "if true, the texture will act as two dimensional.", nullptr),
    BM_BOOL("auto_map", 0, -1, "if true, the texture will no use the uvw generator, but the simulator for 3D mapping.", nullptr),
};

// 371 CldShaderSimMesh
const Record kCldShaderSimMesh[] = {
    BM_PLUGIN("caldera_sim", 2011030201ull, -1, "A plugin that supports CalderaSimInterface and can be used to load a Caldera frame", nullptr),
    BM_PLUGIN("static_mesh", IID_GEOMETRY_SOURCE, -1, "The geometry used by the mesher", nullptr),
};

// 372 CldShaderSimGeom
const Record kCldShaderSimGeom[] = {
    BM_PLUGIN("caldera_sim", 2011030201ull, -1, "A plugin that supports CalderaSimInterface and can be used to load a Caldera frame", nullptr),
    BM_INT("gpu_di_mode", 2, -1, "Mode for DI computations on the GPU", "Mode for DI computations on the GPU"),
    BM_INT("gpu_gi_mode", 2, -1, "Mode for GI computations on the GPU", "Mode for GI computations on the GPU"),
    BM_INT("gpu_samples_count", 1, -1, "Samples count for cache computation on the GPU", "Samples count for cache computation on the GPU"),
};

// Each row ties a registration position, type name, numeric id and InterfaceSet to one record
// array above and its length. The length is a literal, and a record array carries no length once
// it is reached through a pointer, so adding or removing a record means editing the number here
// too; the compiler does not compare them. A BM_BLOCK line counts as one entry, whatever the block
// holds: CldShaderFoamTex has 2 blocks and 10 own parameters, giving 12. Rows run in position
// order without gaps from 290 to 372, matching the order of the arrays.
const TypeEntry kTypes[] = {
    {290, "SettingsTFBChannels", 200909121303ull, InterfaceSet::RenderChannel, kSettingsTFBChannels, 4},
    {291, "SettingsImageFilter", 200908241734ull, InterfaceSet::Generic, kSettingsImageFilter, 3},
    {292, "SettingsDR", 200908211215ull, InterfaceSet::Generic, kSettingsDR, 2},
    {293, "InfoRenderEngine", 2019010802ull, InterfaceSet::Generic, kInfoRenderEngine, 6},
    {294, "SettingsTFB", 2012012401ull, InterfaceSet::Generic, kSettingsTFB, 56},
    {295, "SettingsUnitsInfo", 2007041202ull, InterfaceSet::Generic, kSettingsUnitsInfo, 6},
    {296, "SettingsTextureCache", 2016030801ull, InterfaceSet::Generic, kSettingsTextureCache, 2},
    {297, "SettingsRenderChannels", 2009091601ull, InterfaceSet::Generic, kSettingsRenderChannels, 4},
    {298, "SettingsRegionsGenerator", 2006051201ull, InterfaceSet::Generic, kSettingsRegionsGenerator, 6},
    {299, "SettingsRaycaster", 2005052801ull, InterfaceSet::Generic, kSettingsRaycaster, 10},
    {300, "SettingsDMCSampler", 2005041201ull, InterfaceSet::Generic, kSettingsDMCSampler, 9},
    {301, "SettingsDMCGI", 2004121302ull, InterfaceSet::Generic, kSettingsDMCGI, 2},
    {302, "SettingsPhotonMap", 2005041200ull, InterfaceSet::Generic, kSettingsPhotonMap, 18},
    {303, "SettingsTGA", 2010110801ull, InterfaceSet::Generic, kSettingsTGA, 1},
    {304, "SettingsSGI", 2010050701ull, InterfaceSet::Generic, kSettingsSGI, 1},
    {305, "SettingsTIFF", 2008012406ull, InterfaceSet::Generic, kSettingsTIFF, 2},
    {306, "SettingsJPEG", 2007111506ull, InterfaceSet::Generic, kSettingsJPEG, 1},
    {307, "SettingsPNG", 2007111503ull, InterfaceSet::Generic, kSettingsPNG, 2},
    {308, "SettingsTDST", 2013040902ull, InterfaceSet::Generic, kSettingsTDST, 2},
    {309, "SettingsEXR", 2007111502ull, InterfaceSet::Generic, kSettingsEXR, 9},
    {310, "OutputDeepWriter", 2012022801ull, InterfaceSet::Generic, kOutputDeepWriter, 4},
    {311, "SettingsOutput", 2005052502ull, InterfaceSet::Generic, kSettingsOutput, 42},
    {312, "SettingsOptions", 2005112301ull, InterfaceSet::Generic, kSettingsOptions, 40},
    {313, "SettingsMotionBlur", 2005091901ull, InterfaceSet::Generic, kSettingsMotionBlur, 10},
    {314, "SettingsMemoryTracker", 2019032993ull, InterfaceSet::Generic, kSettingsMemoryTracker, 4},
    {315, "SettingsLightTree", 2010031002ull, InterfaceSet::Generic, kSettingsLightTree, 3},
    {316, "SettingsLightCache", 2004121303ull, InterfaceSet::Generic, kSettingsLightCache, 25},
    {317, "SettingsLightLinker", 2011072200ull, InterfaceSet::LightLinker, kSettingsLightLinker, 4},
    {318, "SettingsIrradianceMap", 2004121301ull, InterfaceSet::Generic, kSettingsIrradianceMap, 27},
    {319, "SettingsImageSampler", 2004121210ull, InterfaceSet::Generic, kSettingsImageSampler, 29},
    {320, "SettingsHair", 2016052469ull, InterfaceSet::Generic, kSettingsHair, 1},
    {321, "SettingsGI", 2004121221ull, InterfaceSet::Generic, kSettingsGI, 16},
    {322, "SettingsEnvironment", 2005022401ull, InterfaceSet::Generic, kSettingsEnvironment, 23},
    {323, "SettingsDefaultDisplacement", 2006051202ull, InterfaceSet::Generic, kSettingsDefaultDisplacement, 7},
    {324, "SettingsCurrentFrame", 2012021701ull, InterfaceSet::Generic, kSettingsCurrentFrame, 1},
    {325, "SettingsColorMappingModo", 2014062600ull, InterfaceSet::Generic, kSettingsColorMappingModo, 14},
    {326, "SettingsColorMapping", 2006031300ull, InterfaceSet::Generic, kSettingsColorMapping, 11},
    {327, "SettingsCaustics", 2005061700ull, InterfaceSet::Generic, kSettingsCaustics, 11},
    {328, "SettingsCameraDof", 2005092117ull, InterfaceSet::Generic, kSettingsCameraDof, 9},
    {329, "SettingsCamera", 2005092101ull, InterfaceSet::Generic, kSettingsCamera, 12},
    {330, "SceneModifierTest", 2014112056ull, InterfaceSet::Generic, kSceneModifierTest, 3},
    {331, "SettingsRTEngine", 2013090501ull, InterfaceSet::Generic, kSettingsRTEngine, 26},
    {332, "RTEngine", 2007032001ull, InterfaceSet::Generic, kRTEngine, 4},
    {333, "CameraDefault", 2012052901ull, InterfaceSet::Generic, kCameraDefault, 1},
    {334, "RenderView", 2004090101ull, InterfaceSet::RenderView, kRenderView, 27},
    {335, "RenderChannelObjectSelect", 2010041201ull, InterfaceSet::RenderChannel, kRenderChannelObjectSelect, 9},
    {336, "RenderChannelMultiMatte", 2008121101ull, InterfaceSet::RenderChannel, kRenderChannelMultiMatte, 14},
    {337, "RenderChannelCryptomatte", 2017062301ull, InterfaceSet::RenderChannel, kRenderChannelCryptomatte, 8},
    {338, "RenderChannelLightSelect", 2019012409ull, InterfaceSet::RenderChannel, kRenderChannelLightSelect, 11},
    {339, "RenderChannelLightingAnalysis", 2018090731ull, InterfaceSet::RenderChannel, kRenderChannelLightingAnalysis, 10},
    {340, "RenderChannelToon", 2017031401ull, InterfaceSet::RenderChannel, kRenderChannelToon, 10},
    {341, "RenderChannelInvertedFloat", 2016091513ull, InterfaceSet::RenderChannel, kRenderChannelInvertedFloat, 4},
    {342, "RenderChannelDenoiser", 2016031263ull, InterfaceSet::RenderChannel, kRenderChannelDenoiser, 13},
    {343, "RenderChannelDRBucket", 2011100401ull, InterfaceSet::RenderChannel, kRenderChannelDRBucket, 3},
    {344, "RenderChannelMtlID", 2016011343ull, InterfaceSet::RenderChannel, kRenderChannelMtlID, 2},
    {345, "RenderChannelNodeID", 2010210101ull, InterfaceSet::RenderChannel, kRenderChannelNodeID, 2},
    {346, "RenderChannelCoverage", 2010081001ull, InterfaceSet::RenderChannel, kRenderChannelCoverage, 2},
    {347, "RenderChannelExtraTexInt", 2016041802ull, InterfaceSet::RenderChannel, kRenderChannelExtraTexInt, 6},
    {348, "RenderChannelExtraTexFloat", 2016041801ull, InterfaceSet::RenderChannel, kRenderChannelExtraTexFloat, 8},
    {349, "RenderChannelExtraTex", 2009190301ull, InterfaceSet::RenderChannel, kRenderChannelExtraTex, 11},
    {350, "RenderChannelVelocity", 2008250201ull, InterfaceSet::RenderChannel, kRenderChannelVelocity, 7},
    {351, "RenderChannelRenderID", 2005141005ull, InterfaceSet::RenderChannel, kRenderChannelRenderID, 2},
    {352, "RenderChannelZDepth", 2005141004ull, InterfaceSet::RenderChannel, kRenderChannelZDepth, 8},
    {353, "RenderChannelBumpNormals", 2011012801ull, InterfaceSet::RenderChannel, kRenderChannelBumpNormals, 3},
    {354, "RenderChannelNormals", 2005141003ull, InterfaceSet::RenderChannel, kRenderChannelNormals, 3},
    {355, "RenderChannelInteger", 2019040759ull, InterfaceSet::RenderChannel, kRenderChannelInteger, 3},
    {356, "RenderChannelGlossiness", 2013110900ull, InterfaceSet::RenderChannel, kRenderChannelGlossiness, 4},
    {357, "RenderChannelColorModo", 2015061801ull, InterfaceSet::RenderChannel, kRenderChannelColorModo, 11},
    {358, "RenderChannelColor", 2005141002ull, InterfaceSet::RenderChannel, kRenderChannelColor, 9},
    {359, "SettingsPtexBaker", 20120426000ull, InterfaceSet::Generic, kSettingsPtexBaker, 27},
    {360, "CldShaderTexAlpha", 20111124021ull, InterfaceSet::ColorTexture, kCldShaderTexAlpha, 3},
    {361, "CldShaderSimVol", 20110223041ull, InterfaceSet::NodeGeometrySourceVolume, kCldShaderSimVol, 2},
    {362, "CldShaderPrtLoader", 20150611011ull, InterfaceSet::Generic, kCldShaderPrtLoader, 3},
    {363, "CldShaderPGroup", 20110930021ull, InterfaceSet::Generic, kCldShaderPGroup, 6},
    {364, "CldShaderFoam", 20110930011ull, InterfaceSet::Generic, kCldShaderFoam, 76},
    {365, "CldShaderSim", 20110223031ull, InterfaceSet::Light, kCldShaderSim, 173},
    {366, "CldShaderCache", 20110223051ull, InterfaceSet::Generic, kCldShaderCache, 32},
    {367, "CldShaderFoamTex", 20191007011ull, InterfaceSet::ColorTexture, kCldShaderFoamTex, 12},
    {368, "CldShaderOceanTex", 20130613021ull, InterfaceSet::ColorTexture, kCldShaderOceanTex, 19},
    {369, "CldShaderParticleTex", 20160811011ull, InterfaceSet::ColorTexture, kCldShaderParticleTex, 28},
    {370, "CldShaderTex", 20110223021ull, InterfaceSet::ColorTexture, kCldShaderTex, 13},
    {371, "CldShaderSimMesh", 20130401011ull, InterfaceSet::GeometrySource, kCldShaderSimMesh, 2},
    {372, "CldShaderSimGeom", 20110223011ull, InterfaceSet::GeometrySource, kCldShaderSimGeom, 4},
};

}  // namespace

// A const object at namespace scope has internal linkage by default, so extern is what lets other
// translation units link to this range; without it the table, itself hidden in the unnamed
// namespace, could not be reached from outside. The row count comes from the array size, here 372
// - 290 + 1 = 83, so a row added to kTypes is picked up with no edit here, unlike the literal
// record counts inside the rows. The sizeof division works only while kTypes is a real array, not
// a pointer.
extern const Range kRange_290_372 = {kTypes, static_cast<std::int32_t>(sizeof kTypes / sizeof kTypes[0])};

}  // namespace blankmods::catalogue
