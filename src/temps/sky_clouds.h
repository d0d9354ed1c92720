#pragma once
// SkyClouds: how the sky draws its clouds, by graphics quality preset: one flat layer, or a
// volume marched in more steps the higher the preset. "--nuages=plats" keeps them flat at every
// preset, and the compatibility renderer always draws them flat. Class-level, main thread only.

#include <array>
#include <optional>
#include <string_view>

#include "engine/render/environment_settings.h"

namespace game {

// One cloud level: the sky shader and its step values (none for the flat layer).
struct CloudLevel {
    std::string_view shader;
    engine::render::CloudShader kind = engine::render::CloudShader::flat;
    bool has_steps = false;
    int steps = 0;
    int light_steps = 0;
    double lod_bias = 0.0;
};

class SkyClouds {
public:
    static constexpr std::array<CloudLevel, 4> LEVELS = {{
        {"assets/shaders/sky_clouds", engine::render::CloudShader::flat, false, 0, 0, 0.0},
        {"assets/shaders/sky_clouds_volume", engine::render::CloudShader::volume, true, 12, 2, 0.0},
        {"assets/shaders/sky_clouds_volume", engine::render::CloudShader::volume, true, 20, 3, 0.0},
        {"assets/shaders/sky_clouds_volume_hi", engine::render::CloudShader::volume_fine, true, 32, 5, -1.0},
    }};

    // 0 (flat) with "--nuages=plats" or on the compatibility renderer, else the preset's
    // "cloud_volume" clamped to 0..3.
    [[nodiscard]] static int level(std::string_view preset, std::string_view method);
    // Puts the level's cloud shader on the sky (left alone when it already draws it) and its
    // step values, for the renderer that draws this run unless another is named.
    static void apply(engine::render::SkySettings& sky, std::string_view preset, std::string_view method = {});

    // "--nuages=plats" among the arguments at the first use.
    [[nodiscard]] static bool force_flat();
    static void set_force_flat(bool flat);
    // A level that replaces the preset's while set (performance comparisons).
    static void set_conf_override(std::optional<CloudLevel> level);
    // Forgets the switches, so the next use reads the arguments again (tests).
    static void reset();
};

}  // namespace game
