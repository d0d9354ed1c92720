#pragma once
// TreeLayer: the trees of one tile as instanced groups under the tile's "Trees", on a tile
// worker. Per species present: its near trees ("<name>_lod0"), its far trees
// ("<name>_loin_lod1") and the shadow-only far copies that shade the near ones
// ("<name>_ombre_lod1"); and one group of impostor cards for every tree of the tile whatever
// its species ("arbres_imposteur", custom x the species' slot, y the foot's leaf-litter weight:
// 1 for a tree that sheds its leaves, 0 for an evergreen). Every tree is in each level's group;
// the levels' distances cut them at draw time. Trees standing in a landmark's footprint are left
// out. A pure function of the tile and its origin: the same tile gives the same groups.

#include <glm/vec3.hpp>

#include "engine/map/dressing_layers.h"
#include "engine/map/tile_data.h"

namespace game {

// The ends of the tree levels, m.
struct TreeDistances {
    double near = 70.0;
    double mid = 250.0;
    double impostor = 1500.0;

    // The world-content profile's "tree_near", "tree_mid" and "impostor_range".
    [[nodiscard]] static TreeDistances of_profile();
};

class TreeLayer {
public:
    static constexpr const char* IMPOSTOR_NODE = "arbres_imposteur";
    static constexpr const char* FAR_TAG = "_loin_";
    static constexpr const char* SHADOW_TAG = "_ombre_";

    TreeLayer() : TreeLayer(TreeDistances::of_profile()) {}
    explicit TreeLayer(TreeDistances distances) : distances_(distances) {}

    // Appends the tile's tree groups to `out`; `origin` is the tile's world corner.
    void trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const;
    [[nodiscard]] const TreeDistances& distances() const { return distances_; }

private:
    TreeDistances distances_;
};

}  // namespace game
