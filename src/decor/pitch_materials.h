#pragma once
// PitchMaterials: the shared materials of sports pitches and skateparks, one per name, made on
// first request and kept for the run: the twelve ground surfaces ("slab_" + surface number, the
// pitch surface shader), the skatepark concrete ("skate" on the models, "skate_slab" on the
// ground), the three line paints and the materials the pitch models name. The season's grass
// tint is kept here and retints the one grass slab every grass pitch shares.
//
// Any thread: the cache holds one lock, so two tiles asking at once get the same material. An
// unknown surface number takes the unknown row; an unknown name gives magenta.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/render/material_settings.h"
#include "engine/scene3d/mesh.h"

namespace game {

struct PitchSurface {
    std::string_view name;
    glm::vec3 base_color;
    glm::vec3 alt_color;
    float patch_scale = 0.0F;
    float grain = 0.0F;
    float rough = 0.0F;
    float joint_spacing = 0.0F;
};

class PitchMaterials {
public:
    // The ground surfaces by number: the map's "surface" value picks one (surface_of).
    static constexpr std::array<PitchSurface, 12> SURFACES{{
        {"unknown", {0.42F, 0.42F, 0.42F}, {0.36F, 0.36F, 0.37F}, 5.0F, 0.05F, 0.9F, 0.0F},
        {"concrete", {0.47F, 0.47F, 0.46F}, {0.41F, 0.41F, 0.41F}, 4.0F, 0.05F, 0.88F, 5.0F},
        {"asphalt", {0.25F, 0.25F, 0.26F}, {0.21F, 0.21F, 0.22F}, 6.0F, 0.08F, 0.92F, 0.0F},
        {"grass", {0.25F, 0.38F, 0.15F}, {0.33F, 0.4F, 0.17F}, 3.0F, 0.12F, 0.95F, 0.0F},
        {"artificial_turf", {0.3F, 0.47F, 0.22F}, {0.36F, 0.5F, 0.25F}, 8.0F, 0.08F, 0.85F, 0.0F},
        {"clay", {0.66F, 0.34F, 0.2F}, {0.6F, 0.3F, 0.18F}, 5.0F, 0.06F, 0.95F, 0.0F},
        {"gravel", {0.66F, 0.61F, 0.53F}, {0.6F, 0.55F, 0.47F}, 3.0F, 0.14F, 0.97F, 0.0F},
        {"sand", {0.78F, 0.7F, 0.55F}, {0.72F, 0.64F, 0.5F}, 3.0F, 0.12F, 0.97F, 0.0F},
        {"synthetic", {0.22F, 0.42F, 0.3F}, {0.2F, 0.38F, 0.28F}, 8.0F, 0.03F, 0.75F, 0.0F},
        {"paving", {0.48F, 0.46F, 0.43F}, {0.42F, 0.4F, 0.38F}, 3.0F, 0.1F, 0.9F, 0.4F},
        {"wood", {0.45F, 0.33F, 0.22F}, {0.4F, 0.29F, 0.19F}, 2.0F, 0.1F, 0.8F, 0.0F},
        {"dirt", {0.45F, 0.37F, 0.27F}, {0.4F, 0.32F, 0.23F}, 3.0F, 0.12F, 0.97F, 0.0F},
    }};
    static constexpr int GRASS = 3;
    // The equipment models' colour texture ("pitch_atlas"), in the game's files.
    static constexpr const char* ATLAS = "assets/models/pitches/pitch_atlas.png";
    static constexpr std::array<std::string_view, 5> MODEL_MATERIALS{"pitch_atlas", "pitch_lamp", "pitch_net",
                                                                     "pitch_net_dark", "skate"};

    // The surface number of a map "surface" value; 0 (unknown) for one not in the table.
    [[nodiscard]] static int surface_of(std::string_view map_surface);
    // The shared material of that name, made on first request; null without a renderer.
    [[nodiscard]] static std::shared_ptr<engine::Material> get_material(std::string_view name);
    // The standard look of a named paint or model material; magenta for an unknown name.
    [[nodiscard]] static engine::render::StandardMaterial standard_look(std::string_view name);
    [[nodiscard]] static engine::render::ShaderCode surface_shader();
    [[nodiscard]] static engine::render::ShaderCode skate_shader();

    // Takes the season's grass tint k: the grass colours are multiplied by the colour halfway
    // between white and k, on the shared grass slab at once and on one made later.
    static void apply_grass_tint(glm::dvec3 k);
    // The factor on the grass colours now, white before the first tint.
    [[nodiscard]] static glm::dvec3 grass_factor();
    // From now on each new season of Season tints the grass (once for the run).
    static void follow_season();
    // Back to white, and forgets the materials (tests).
    static void clear();
};

}  // namespace game
