#pragma once
// FurnitureModels: the street-furniture catalogue's model ids and the distances of their
// levels of detail. A stand-in for the catalogue: the street dressing's furniture models (the
// meshes of every model, built from the furniture data) replace it, keeping these names; until
// then the catalogue holds no mesh.

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "engine/scene3d/mesh.h"

namespace game {

// A model id with a distance, metres.
struct FurnitureDistance {
    std::string_view id;
    double metres = 0.0;
};

class FurnitureModels {
public:
    static constexpr std::string_view BUS_SHELTER = "bus_shelter";
    static constexpr std::string_view BUS_STOP_POLE = "bus_stop_pole";
    // Where the near model gives way to the far one.
    static constexpr std::array<FurnitureDistance, 2> LOD_DISTANCE = {{{BUS_SHELTER, 40.0}, {BUS_STOP_POLE, 25.0}}};
    // Where the far model ends.
    static constexpr std::array<FurnitureDistance, 2> VISIBILITY = {{{BUS_SHELTER, 160.0}, {BUS_STOP_POLE, 110.0}}};

    // The metres a table gives a model id, 0 for an id it does not hold.
    [[nodiscard]] static double distance(std::span<const FurnitureDistance> table, std::string_view id);
    // The shared material of that name, made once: vertex colours as albedo at roughness 0.8;
    // "fm_metal" metallic 0.4, roughness 0.45; "fm_bag" white at alpha 0.55, both faces drawn,
    // roughness 0.3; "fm_glow" glowing orange (255, 130, 30) at energy 1.5.
    [[nodiscard]] static std::shared_ptr<engine::Material> _material(std::string_view name);
    // Forgets the shared materials (tests, and before the renderer goes).
    static void clear_materials();
    // The catalogue mesh of an id at level of detail 0 or 1; null when the catalogue has none.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh(std::string_view id, int lod);
};

}  // namespace game
