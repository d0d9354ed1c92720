#pragma once
// FurnitureNodes: the nodes of a standing tile's street furniture and lamps, made on the main
// thread from the groups the furniture and lamp layers placed (TileNode::dressing()), under the
// tile's child "StreetFurniture".
// - Near furniture ("<id>_lod0"): one instanced node per model and cell. Each group is cut into
//   square cells (CELL), none when the group's items fit in one cell's box; each cell's range is
//   widened by its own items' box, so that every item, measured to the box centre, draws to its
//   model's detail distance. Every cell keeps the group's name. Their shadows are cast by one
//   baked copy for the tile, "MobilierOmbres", of the models' far levels, each item to its
//   detail distance.
// - Far furniture (every model's "_lod1") and the lamps (every model): each baked into one mesh
//   for the whole tile (BakedFurniture), "MobilierLointain" and "Lampadaires", whose shaders keep
//   each item to its own distances: far furniture from its model's detail distance to its
//   visibility, lamps to the profile's lamp reach, all scaled by the run's content profile.
//   The baked nodes stand at once; their meshes are baked on a worker and reach them on the
//   main thread only while the camera is near enough to see them (FurnitureBake, beside them).
// The lamp heads of the tile are registered with the street lights, the "StreetFurniture" node
// as their owner, and the furniture models that have a collision shape get one on the tile's
// static body "StreetFurnitureCollision".

#include <optional>
#include <string_view>

#include "src/systems/furniture_quality.h"

namespace engine {
class Node3D;
}
namespace engine::map {
class TileNode;
struct TileDressing;
}

namespace game {

class FurnitureNodes {
public:
    static constexpr double CELL = 64.0;  // m, side of the cells a tile's groups are cut into
    static constexpr const char* COLLISION_NODE = "StreetFurnitureCollision";

    // A furniture group's model id and level: "bench_steel_bars_lod1" is ("bench_steel_bars", 1).
    struct FurnitureGroup {
        std::string_view id;
        int lod = 0;
    };
    // A lamp group's model and whether it holds the twin-head mesh.
    struct LampGroup {
        int model = 0;
        bool twin = false;
    };
    [[nodiscard]] static std::optional<FurnitureGroup> furniture_group(std::string_view name);
    [[nodiscard]] static std::optional<LampGroup> lamp_group(std::string_view name);

    // Adds the nodes once per tile (nothing when its "StreetFurniture" child already holds them).
    static void build(engine::map::TileNode& tile, const ContentProfile& profile);
    // The same for any node standing at a tile's corner, from the groups placed for it.
    static void build(engine::Node3D& tile, const engine::map::TileDressing& dressing, const ContentProfile& profile);
};

}  // namespace game
