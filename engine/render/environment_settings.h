#pragma once
// The world's environment: background sky, ambient light, depth fog, exposure and tone
// mapping, glow and colour grading. Colours are sRGB unless said otherwise.

#include <array>

#include <glm/glm.hpp>

#include "engine/render/render_handles.h"

namespace engine::render {

enum class Background { clear_color, sky };
enum class ToneMapper { linear, reinhard, filmic, aces };
// How the sky draws its clouds: not at all, as one flat layer, or as a volume marched in
// `cloud_steps` steps (the fine volume also samples a finer noise).
enum class CloudShader { none, flat, volume, volume_fine };

// A gradient sky: the upper half goes from horizon to top, the lower from ground horizon to
// ground bottom. The sun disc follows the directional light.
struct SkySettings {
    glm::vec3 top_color{0.12f, 0.33f, 0.73f};            // straight up
    glm::vec3 horizon_color{0.52f, 0.67f, 0.84f};        // just above the horizon
    glm::vec3 ground_horizon_color{0.52f, 0.67f, 0.84f}; // just below it
    glm::vec3 ground_bottom_color{0.2f, 0.17f, 0.13f};   // straight down
    float curve = 0.15f;            // exponent shaping the gradient (smaller: sharper horizon)
    float energy = 1.0f;            // multiplier of the sky colours
    float sun_disc_size = 1.0f;     // degrees of the disc's diameter; 0 hides it
    float sun_disc_energy = 16.0f;  // multiplier of the light's colour inside the disc
    // Clouds, on a layer high over the city that drifts by `cloud_offset` tiles.
    CloudShader clouds = CloudShader::none;
    glm::vec3 cloud_color{1.0f};                       // lit side
    glm::vec3 cloud_shade_color{0.62f, 0.64f, 0.7f};   // tint of the shaded side
    float cloud_coverage = 0.52f;   // 0 .. 1, share of the sky the clouds cover
    float cloud_softness = 0.1f;    // width of the clouds' edges
    float cloud_opacity = 0.97f;    // 0 .. 1, how much a thick cloud hides the sky
    float sun_visibility = 1.0f;    // 0 .. 1, how much of the sun's disc shows through
    float cloud_relief = 1.0f;      // 0 flat colour .. 1 shaded towards the sun
    glm::vec2 cloud_offset{0.0f};   // drift, in cloud tiles
    float cloud_tile = 9000.0f;     // metres of one tile of the cloud pattern
    int cloud_steps = 12;           // volume: samples through the layer
    int cloud_light_steps = 2;      // volume: samples towards the sun
    float cloud_lod_bias = 0.0f;    // volume: below 0 adds finer detail
};

struct FogSettings {
    bool enabled = false;                        // depth fog on objects (and the sky, by sky_affect)
    glm::vec3 light_color{0.52f, 0.67f, 0.84f};  // colour of the fog
    float light_energy = 1.0f;  // multiplier of the colour
    float density = 1.0f;       // 0 .. 1, the strongest share of fog colour
    float begin = 10.0f;        // metres from the camera where fog starts
    float end = 4000.0f;        // metres where it reaches `density`
    float curve = 1.0f;         // exponent of the ramp from begin to end
    float sky_affect = 0.0f;    // 0 .. 1, how much fog covers the sky
    float sun_scatter = 0.0f;   // brightening of the fog towards the sun
};

// Fog that fills the air itself (not drawn by our renderer yet; kept with the environment).
struct VolumetricFogSettings {
    bool enabled = false;
    float density = 0.0f;
};

struct GlowSettings {
    bool enabled = false;         // bloom around bright pixels
    float intensity = 0.8f;       // multiplier of the glow added to the image
    float strength = 1.0f;        // multiplier inside the blur
    float bloom = 0.0f;           // 0 .. 1, share of the whole image that glows
    float hdr_threshold = 1.0f;   // linear brightness from which a pixel glows
    float hdr_scale = 2.0f;       // multiplier of the brightness above the threshold
    std::array<float, 5> levels{0.0f, 1.0f, 1.0f, 0.5f, 0.25f};  // weight of each blur level, finest first
};

struct AdjustmentSettings {
    bool enabled = false;         // applies everything below, after tone mapping
    float brightness = 1.0f;      // multiplier of the colour
    float contrast = 1.0f;        // 1 unchanged, above 1 away from mid grey
    float saturation = 1.0f;      // 0 grey, 1 unchanged, above 1 more vivid
    TextureId color_correction;   // 3D lookup table (texture_create_lut); none: no grading
};

struct EnvironmentSettings {
    Background background = Background::sky;
    glm::vec3 clear_color{0.3f, 0.3f, 0.3f};       // background when not drawing the sky
    SkySettings sky;
    glm::vec3 ambient_color{0.63f, 0.67f, 0.75f};  // light from every direction
    float ambient_energy = 0.5f;  // multiplier of the ambient colour
    FogSettings fog;
    VolumetricFogSettings volumetric_fog;
    ToneMapper tonemap = ToneMapper::filmic;  // curve from linear light to the screen
    float exposure = 1.0f;        // multiplier before tone mapping
    float white = 1.0f;           // linear white point of the filmic, ACES and Reinhard curves
    GlowSettings glow;
    AdjustmentSettings adjustments;
};

}  // namespace engine::render
