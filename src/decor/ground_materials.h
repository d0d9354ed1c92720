#pragma once
// GroundMaterials: the ground's detail and normal textures, fallen-leaf tiles and road wear by
// quality preset, set as global shader parameters. A stand-in for the street dressing's ground
// materials: the demo data has none of the ground textures yet, so each one reads as missing
// (no detail or normal distance, no leaf look, no wear), and the ground surfaces of the street
// dressing come with the real class.

#include <map>
#include <string>
#include <string_view>

#include "engine/render/shader_value.h"

namespace game {

// The ground settings of a preset.
struct GroundSettings {
    std::string_view preset = "moyen";  // the table row
    int res = 1024;                      // texture resolution, pixels; 0: no detail texture
    double detail_distance = 70.0;       // m
    double normal_distance = 30.0;       // m; 0: no normal texture
    double relief = 1.0;                 // 0 or 1
    bool operator==(const GroundSettings&) const = default;
};

class GroundMaterials {
public:
    // The whole set-up of a preset: settings, leaves, wear.
    static void apply(std::string_view preset, std::string_view rendering_method = "");
    // The preset's row: "tres_bas" on the compatibility renderer and for names beginning
    // "tres" or "minimal" (lower-cased, "è" as "e", blanks as "_"), else its own or "moyen".
    [[nodiscard]] static GroundSettings settings_for(std::string_view preset, std::string_view rendering_method = "");
    // Binds the textures of the settings' resolution and sets "ground_pbr_range".
    static void configure(const GroundSettings& settings, bool on = true);
    [[nodiscard]] static bool leaves_for(std::string_view preset, std::string_view rendering_method = "");
    static void set_leaves(bool on);
    [[nodiscard]] static double wear_for(std::string_view preset, std::string_view rendering_method = "");
    static void set_wear(double level);
    // Sets a global shader parameter and records it in globals().
    static void set_global(std::string_view name, const engine::render::ShaderValue& value);
    // The values set through set_global, by name (kept for inspection).
    [[nodiscard]] static std::map<std::string, engine::render::ShaderValue, std::less<>>& globals();
    // The settings last configured.
    [[nodiscard]] static GroundSettings current();
    // Forgets the globals and the current settings (tests).
    static void clear();
};

}  // namespace game
