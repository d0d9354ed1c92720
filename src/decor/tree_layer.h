#pragma once
// TreeLayer: the trees of one tile as instanced groups under the tile's "Trees", on a tile
// worker: one group a level for every tree of the tile whatever its species, the near trees
// ("arbres_proches"), the far ones ("arbres_loin") and the impostor cards ("arbres_imposteur"),
// drawn with the meshes that gather every species (TreeSets) and the shared card
// (TreeImpostors). Each instance's custom data holds x its species' slot and y the foot's
// leaf-litter weight (1 for a tree that sheds its leaves, 0 for an evergreen). Every tree is in
// each level's group; each instance is kept or left at draw time by its own distance. Each foot
// stands on the terrain's height (TerrainManager, read-only on the workers). Trees standing in a
// landmark's footprint are left out. A pure function of the tile and its origin: the same tile
// gives the same groups.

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
    static constexpr const char* NEAR_NODE = "arbres_proches";
    static constexpr const char* FAR_NODE = "arbres_loin";
    static constexpr const char* IMPOSTOR_NODE = "arbres_imposteur";

    TreeLayer() : TreeLayer(TreeDistances::of_profile()) {}
    explicit TreeLayer(TreeDistances distances) : distances_(distances) {}

    // Appends the tile's tree groups to `out`; `origin` is the tile's world corner.
    void trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const;
    [[nodiscard]] const TreeDistances& distances() const { return distances_; }

private:
    TreeDistances distances_;
};

}  // namespace game
