#pragma once
// Lights: one directional sun (the first visible one with shadows draws the cascades) and any
// number of omni and spot lights. A light shines along its transform's -Z axis.

#include <glm/glm.hpp>

namespace engine::render {

enum class LightType { directional, omni, spot };

// How the sun's shadow edges are filtered, cheapest first: hard reads one filtered comparison,
// the two lowest soft levels four, the higher ones a wider disc of 8, 12 or 16.
enum class ShadowFilter { hard, soft_very_low, soft_low, soft_medium, soft_high, soft_ultra };

// Cascaded shadow map of the directional light.
struct DirectionalShadowSettings {
    int splits = 4;               // cascades: 2 or 4 (other values read as 4, or 1 for 1)
    float max_distance = 400.0f;  // metres from the camera where shadows end
    float split_1 = 0.1f;         // end of the first cascade, fraction of max_distance
    float split_2 = 0.2f;         // end of the second (4 splits)
    float split_3 = 0.5f;         // end of the third (4 splits)
    int atlas_size = 4096;        // pixels of the square 16-bit depth atlas holding every cascade
    float bias = 1.5f;            // shadow lookups start this many cascade texels off the surface
    float fade_start = 0.8f;      // fraction of max_distance where shadows start to fade out
    ShadowFilter filter = ShadowFilter::soft_low;
    // Degrees of the sun's diameter: above 0 a penumbra widens with how far its receiver lies
    // behind the caster (up to 8 cascade texels more); 0 keeps every edge as the filter leaves it.
    float sun_angle = 0.0f;
};

// What the shadow lookup reads for a filter: `count` comparisons, over a disc of `radius` texels
// for the wide filters, or `spread` texels apart in a square of four for the others.
struct ShadowFilterTaps {
    int count = 4;
    float radius = 0.0f;
    float spread = 0.5f;
};

// Whether the lookup takes the disc of taps: a filter above soft low or a sun with a size.
constexpr bool wide_shadow_filter(const DirectionalShadowSettings& s) {
    return s.filter > ShadowFilter::soft_low || s.sun_angle > 0.0f;
}

constexpr ShadowFilterTaps shadow_filter_taps(const DirectionalShadowSettings& s) {
    switch (s.filter) {
        case ShadowFilter::hard: return {4, s.sun_angle > 0.0f ? 0.5f : 0.0f, 0.0f};
        case ShadowFilter::soft_very_low:
        case ShadowFilter::soft_low: return {4, 0.75f, 0.5f};
        case ShadowFilter::soft_medium: return {8, 1.5f, 0.5f};
        case ShadowFilter::soft_high: return {12, 2.0f, 0.5f};
        case ShadowFilter::soft_ultra: return {16, 2.5f, 0.5f};
    }
    return {};
}

struct LightSettings {
    glm::vec3 color{1.0f};        // sRGB colour
    float energy = 1.0f;          // multiplier of the colour
    float specular = 0.5f;        // 0 no highlights .. 1 full
    bool visible = true;          // a hidden light neither lights nor casts
    bool shadows = false;         // directional: draw and read the cascades; spot: its own shadow map (the nearest MAX_SPOT_SHADOWS in view)
    float shadow_opacity = 1.0f;  // 0 shadows invisible .. 1 fully dark
    float range = 5.0f;           // omni and spot: metres of reach
    float attenuation = 1.0f;     // omni and spot: exponent of the falloff towards the range
    float spot_angle = 45.0f;     // spot: degrees from the axis to the cone's edge
    float spot_attenuation = 1.0f;  // spot: exponent of the falloff towards the edge
    DirectionalShadowSettings directional_shadow;
};

}  // namespace engine::render
