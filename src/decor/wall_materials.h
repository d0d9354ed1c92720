#pragma once
// WallMaterials: the one façade material that every building wall and roof is drawn with
// ("assets/materials/nantes_facade"), fitted to the graphics quality preset: which of the three
// façade shaders it runs, the size of its wall detail and normal textures, and how far detail,
// normal detail and parallax reach.
//
// What the shaders read, per vertex, as the buildings' mesh records carry it:
// - walls: UV = (metres along the façade edge from its start, metres above the base, negative
//   down the foundation); UV2 = (the edge length in metres, 1 for a plain wall such as a post;
//   the wall height); COLOR = the sRGB wall colour, alpha 1; the four façade values (style +
//   16 × shop kind, ground and upper floor heights in decimetres packed as hundreds and units,
//   the shop front's start and end along the edge, start after end for none);
// - roofs and ceilings: UV = (x, z) in metres; COLOR = the sRGB roof colour, its alpha the roof
//   code / 8 (0 slate, 0.125 tiles, 0.25 zinc, 0.375 flat).
// A pixel is a roof's when its colour's alpha is below 0.5. The four façade values are the
// vertex's custom values (SurfaceArrays::custom, CUSTOM0 in the shaders).

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/material_settings.h"

namespace engine {
class Material;
}

namespace game {

// The settings of a preset; a distance without value is not set by the row.
struct WallSettings {
    std::string_view preset = "moyen";
    std::string_view variant = "complet";     // "complet", "allege" or "minimal"
    int texture_size = 1024;                   // pixels; 0: no texture
    std::optional<double> material_distance;   // m
    std::optional<double> normal_distance;     // m
    std::optional<double> parallax_distance;   // m
    bool operator==(const WallSettings&) const = default;
};

class WallMaterials {
public:
    static constexpr std::string_view MATERIAL = "assets/materials/nantes_facade";
    struct Shader {
        std::string_view variant;
        std::string_view name;
    };
    static constexpr std::array<Shader, 3> SHADERS = {{
        {"complet", "assets/shaders/nantes_facade"},
        {"allege", "assets/shaders/nantes_facade_lite"},
        {"minimal", "assets/shaders/nantes_facade_simple"},
    }};
    // The textures of a size, under the data folder (PNG: the platform reads no WebP).
    static constexpr const char* DETAIL_TEXTURE = "assets/textures/walls/walls_detail_%d.png";
    static constexpr const char* NORMAL_TEXTURE = "assets/textures/walls/walls_normal_%d.png";

    // The preset's row: "tres_bas" on the compatibility renderer; the preset's own when it is a
    // row's name; else "tres_bas" for names beginning "tres" or "minimal" (lower-cased, "è" as
    // "e", blanks as "_") and "moyen" for any other.
    [[nodiscard]] static WallSettings settings_for(std::string_view preset, std::string_view rendering_method = "");
    // The shared material configured for the preset (the rendering method defaults to the
    // renderer's); null without a renderer.
    static std::shared_ptr<engine::Material> apply(std::string_view preset,
                                                   std::optional<std::string_view> rendering_method = std::nullopt);
    // Gives the material the variant's shader (keeping every value its current shader's
    // parameters hold) and the row's textures and distances.
    static void configure(engine::Material& material, const WallSettings& settings);
    // The shared material, made at first use on the current renderer; null without one.
    [[nodiscard]] static std::shared_ptr<engine::Material> material();
    // The code of a variant ("complet" for an unknown name).
    [[nodiscard]] static const engine::render::ShaderCode& shader_code(std::string_view variant);
    // Forgets the shared material and the loaded textures (tests, a renderer replaced).
    static void clear();
};

}  // namespace game
