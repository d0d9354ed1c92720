#pragma once
// PitchNodes: the drawn sports pitches and skateparks of a tile, once it stands. Each pitch gets
// its slab (its surface's shared material, the skatepark concrete on a skateboard pitch) lifted
// as the walkable surface lifts it, and its painted lines just above; everything goes into one
// mesh under the tile's child "Pitches", a surface per material. Equipment and skatepark modules
// need the pitch models, which are placed where their files exist.
//
// Main thread; a tile without pitches gets no child, and a tile that has one is left alone.

#include <functional>

#include <glm/vec2.hpp>

#include "engine/map/tile_data.h"
#include "src/decor/pitch_mesh_builder.h"

namespace engine {
class Node3D;
}
namespace engine::map {
class TileNode;
}

namespace game {

class PitchNodes {
public:
    static constexpr const char* NODE = "Pitches";
    static constexpr double LINE_LIFT = 0.01;  // m, paint above the slab

    static void build(engine::map::TileNode& tile);
    // The slabs and lines of a tile's pitches, heights from `ground` (tile-local x, z to the
    // local height of the ground there).
    using Ground = std::function<double(glm::dvec2)>;
    static void mesh_pitches(PitchMeshBuilder& out, const engine::map::TileData& data, const Ground& ground);
};

}  // namespace game
