#pragma once
// PitchNodes: the drawn sports pitches and skateparks of a tile, once it stands. Each pitch gets
// its slab (its surface's shared material, the skatepark concrete on a skateboard pitch) lifted
// as the walkable surface lifts it, and its painted lines just above; everything goes into one
// mesh under the tile's child "Pitches", a surface per material. The equipment of each court
// (hoops, goals, nets, tables, the multi-sport fence, the boules boards), the floodlight masts of
// a lit pitch and the skatepark modules stand as pitch models under that child, each level with
// its visibility range; their collision faces, moved to where they stand, make one body
// "PitchColliders". A piece whose model file is missing is left out.
//
// Main thread; a tile without pitches gets no child, and a tile that has one is left alone.

#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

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

// One model standing on a tile: its name in the pitch model folder and its place in the tile.
struct PitchPiece {
    std::string model;
    glm::mat4 transform{1.0F};
};

class PitchNodes {
public:
    static constexpr const char* NODE = "Pitches";
    static constexpr const char* COLLIDERS = "PitchColliders";
    static constexpr double LINE_LIFT = 0.01;  // m, paint above the slab

    static void build(engine::map::TileNode& tile);
    // The slabs and lines of a tile's pitches, heights from `ground` (tile-local x, z to the
    // local height of the ground there).
    using Ground = std::function<double(glm::dvec2)>;
    static void mesh_pitches(PitchMeshBuilder& out, const engine::map::TileData& data, const Ground& ground);
    // The models a tile's pitches stand: equipment and masts on the pitch slab (masts on the
    // ground), skatepark modules on the park's slab.
    static void lay_pieces(std::vector<PitchPiece>& out, const engine::map::TileData& data, const Ground& ground);
};

}  // namespace game
