/*
 * Turns a tile's dressing groups into ladder nodes under its "Trees" node, the group's name
 * choosing the mesh and the distances. Two ranges work together: the group's is widened by
 * TILE_REACH because the trees lie spread around its centre, and the instance range then sorts
 * tree by tree.
 */
#include "src/decor/tree_nodes.h"

#include <algorithm>
#include <string_view>

#include "engine/map/tile_node.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_sets.h"
#include "src/systems/quay_ladder_group.h"

namespace game {
namespace {

constexpr double TILE_REACH = 300.0;  // m, half the diagonal of a tile's group, at most
// m, from a tree's box centre to the farthest point of its crown, at most: each instance is
// kept this much beyond its level's distances, where its shader fades it out.
constexpr float CROWN_REACH = 16.0F;

}  // namespace

void TreeNodes::build(engine::map::TileNode& tile, const TreeDistances& d) { build(tile, tile.dressing(), d); }

void TreeNodes::build(engine::Node3D& tile, const engine::map::TileDressing& dressing, const TreeDistances& d) {
    engine::Node* trees = tile.find_child(engine::map::TREES_NODE);
    // Trees already built are left alone, so a repeated call adds no duplicates.
    if (trees != nullptr && trees->child_count() > 0) return;
    if (trees == nullptr) trees = tile.emplace_child<engine::Node3D>(engine::map::TREES_NODE);
    const auto band = static_cast<float>(TreeModels::LOD_BAND);
    for (const engine::map::DressingGroup& g : dressing.groups) {
        if (g.parent != engine::map::TREES_NODE || g.transforms.empty()) continue;
        std::vector<LadderInstance> instances;
        instances.reserve(g.transforms.size());
        // An instance without custom data gets zeros, that is slot 0 and no leaf litter.
        for (size_t i = 0; i < g.transforms.size(); ++i)
            instances.push_back({g.transforms[i], i < g.custom.size() ? g.custom[i] : glm::vec4(0.0F)});
        LadderGroupSettings s;
        const std::string_view view(g.name);
        const auto near = static_cast<float>(d.near);
        const auto mid = static_cast<float>(d.mid);
        if (view == TreeLayer::NEAR_NODE) {
            s.mesh = TreeSets::near_mesh();
            s.range = {0.0F, static_cast<float>(d.near + TILE_REACH), 0.0F, band};
            // With near 70 and a band of 8, the group is drawn up to 370 m but each tree stops at
            // 74 m, plus the crown's reach.
            s.instance_range = {0.0F, near + 0.5F * band, 0.0F, CROWN_REACH};
        } else if (view == TreeLayer::FAR_NODE) {
            s.mesh = TreeSets::far_mesh();
            s.range = {static_cast<float>(std::max(0.0, d.near - TILE_REACH)), static_cast<float>(d.mid + TILE_REACH), band, band};
            // Starts at 66 m for near 70, overlapping the near level's 74 m so both are present
            // during the cross-fade.
            s.instance_range = {std::max(0.0F, near - 0.5F * band), mid + 0.5F * band, CROWN_REACH, CROWN_REACH};
        } else if (view.ends_with(TreeImpostors::SUFFIX)) {
            s.mesh = TreeImpostors::mesh();
            s.range = {static_cast<float>(std::max(0.0, d.mid - TILE_REACH)), static_cast<float>(d.impostor), band, band};
            s.shadows = engine::render::ShadowCasting::off;
        }
        s.cull_instances = s.instance_range.end > 0.0F;
        // A level whose mesh is missing gets no node; the other levels are still built.
        if (!s.mesh) continue;
        trees->emplace_child<QuayLadderGroup>(g.name, std::move(s), std::move(instances));
    }
}

}  // namespace game
