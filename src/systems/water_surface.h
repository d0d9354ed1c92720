#pragma once
// WaterSurface: the shared material every water surface of the city is drawn with, set up for
// the graphics quality preset, and the switch back to the previous water look.
//
// Static service, main thread only. The material lives on the installed renderer; clear()
// forgets it (tests that change renderers).

#include <array>
#include <memory>
#include <string_view>

#include "engine/render/render_handles.h"

namespace engine {
class Material;
class MeshInstance3D;
}  // namespace engine

namespace game {

class WaterSurface {
public:
    static constexpr std::array<std::string_view, 3> LIGHT_PRESETS{"tres_bas", "mobile", "bas"};
    static constexpr std::array<std::string_view, 1> MINIMAL_PRESETS{"tres_bas"};
    static constexpr std::array<std::string_view, 1> NO_WAKE_PRESETS{"tres_bas"};
    static constexpr std::string_view LEGACY_ARG = "--eau-avant";
    // Group of the map's water surfaces drawn with the shared material.
    static constexpr std::string_view GROUP = "water_surface";

    [[nodiscard]] static bool is_light(std::string_view preset);
    // `method` empty: the renderer that draws this run; the compatibility one draws the water at
    // its plainest.
    [[nodiscard]] static bool is_minimal(std::string_view preset, std::string_view method = {});
    [[nodiscard]] static bool wake_enabled(std::string_view preset);

    // Sets "light" and "minimal" on the shared material, then the previous look with "--eau-avant".
    static void apply(std::string_view preset);
    static void set_legacy(bool on);
    [[nodiscard]] static bool legacy();

    // The shared material, made on first use; null without a renderer.
    [[nodiscard]] static std::shared_ptr<engine::Material> material();
    // Whether the node is drawn with the shared material: as its override, or as the material
    // its first surface is drawn with.
    [[nodiscard]] static bool draws_with(const engine::MeshInstance3D& node);
    // Draws the node with the shared material and puts it in GROUP.
    static void dress(engine::MeshInstance3D& node);
    static void clear();
};

}  // namespace game
