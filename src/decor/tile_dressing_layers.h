#pragma once
// TileDressingLayers: the game's street dressing of each map tile, on the map's worker threads.
// The furniture layer gives each of the tile's furniture items its model (the kind's own, or
// the local zone's), places them with FurniturePlacement, the tile's lamps standing as fixed
// obstacles, and hands the map one instanced group per model and level under
// "StreetFurniture" ("<id>_lod0", "<id>_lod1"). The lamp layer hands one group per lamp mesh
// (twin-head meshes apart), each lamp scaled to its height, turned by its heading, with its
// pole colour and kind of light in the instance data. Both read only their arguments, the
// tables loaded once and the point sets. The tree layer is TreeLayer's; once a tile stands, its
// tree groups become instanced nodes under its "Trees" (TreeNodes), its furniture and lamp groups
// under its "StreetFurniture" (FurnitureNodes).

#include <string_view>

#include <glm/mat4x4.hpp>

#include "engine/map/dressing_layers.h"

namespace game {

class TileDressingLayers : public engine::map::DressingLayers {
public:
    // The radius a lamp's foot keeps clear of furniture, metres.
    static constexpr double LAMP_FOOT = 0.15;
    // The smallest disc placement gives an item, metres.
    static constexpr double MIN_RADIUS = 0.05;

    void furniture(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const override;
    void lamps(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const override;
    void trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const override;
    void grass(engine::map::TileNode& tile) const override;

    // The model a furniture kind takes where no zone says otherwise.
    [[nodiscard]] static std::string_view default_model(engine::map::FurnitureKind kind);
    // The model of an item of that kind at a world point (x, z): the first zone that holds the
    // point and replaces the kind's model gives its own.
    [[nodiscard]] static std::string_view model_at(engine::map::FurnitureKind kind, glm::dvec2 world);
    // A tile-local placement: at `local` (x, z) on the ground, turned `heading` degrees
    // clockwise from north, scaled.
    [[nodiscard]] static glm::mat4 placement(glm::dvec2 local, glm::dvec3 origin, double heading, double scale = 1.0);
};

}  // namespace game
