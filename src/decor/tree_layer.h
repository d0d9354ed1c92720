#pragma once
// TreeLayer: the trees of one tile as instanced groups under the tile's "Trees", on a tile
// worker. Per species and near cell: its near trees ("<name>_lod0_<cx>_<cz>") and the
// shadow-only far copies that shade them ("<name>_ombre_<cx>_<cz>"); per species and far cell its
// far trees ("<name>_loin_<cx>_<cz>"); a species' groups of a level are one (named after the
// first tree's cell) when all its trees fit in one cell's box; and one group of impostor cards for every tree of the tile
// whatever its species ("arbres_imposteur", custom x the species' slot, y the foot's leaf-litter
// weight: 1 for a tree that sheds its leaves, 0 for an evergreen). Every tree is in each level's
// group; the levels' distances cut the groups at draw time. Each foot stands on the terrain's
// height (TerrainManager, read-only on the workers). Trees standing in a landmark's footprint are left
// out. A pure function of the tile and its origin: the same tile gives the same groups.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/map/dressing_layers.h"
#include "engine/map/tile_data.h"

namespace game {

// The ends of the tree levels, m.
struct TreeDistances {
    static constexpr double NEAR_CELL = 64.0;  // where the profile has no "tree_cell"
    static constexpr double FAR_CELL = 128.0;  // nor "tree_mid_cell"
    double near = 70.0;
    double mid = 250.0;
    double impostor = 1500.0;
    double near_cell = NEAR_CELL;  // near trees and their shadow copies are grouped by cells this wide
    double far_cell = FAR_CELL;    // and far ones by these, so that each group's reach follows its trees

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
    // The level of the species mesh a group draws ("lod0", "lod1"); empty for the impostor
    // group (the shared card) and for a name that is no tree group.
    [[nodiscard]] static std::string_view mesh_of(std::string_view group);

private:
    TreeDistances distances_;
};

}  // namespace game
