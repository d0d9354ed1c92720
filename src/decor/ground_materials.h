#pragma once
// GroundMaterials: the ground's detail and normal textures, fallen-leaf tiles and road wear by
// quality preset, set as global shader parameters, and the one material (GroundShader) that the
// tiles' roads, sidewalks, squares and lawns are drawn with. The textures are read from the data
// folder off the main thread, once each for the run: until one is handed over (and for good when
// its file is missing) it counts as absent, and what depends on it stays off; once it arrives
// the settings, leaves and wear last asked for are set again with it.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/shader_value.h"

namespace engine {
class Material;
}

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
    // The textures, under the data folder; "%d" is the resolution.
    static constexpr const char* DETAIL_TEXTURE = "assets/textures/ground/ground_detail_%d.png";
    static constexpr const char* NORMAL_TEXTURE = "assets/textures/ground/ground_normal_%d.png";
    static constexpr const char* LEAF_TEXTURE = "assets/textures/ground/feuilles_sol.png";
    static constexpr const char* WEAR_TEXTURE = "assets/textures/ground/usure_sol.png";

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
    // The ground material of the tiles' layers "Roads", "Pedestrians" and "GrassAreas" (null for
    // any other layer, and without a renderer). Main thread.
    [[nodiscard]] static std::shared_ptr<engine::Material> material(std::string_view layer);
    // Forgets the globals, the current settings, the textures and the material (tests).
    static void clear();
};

}  // namespace game
