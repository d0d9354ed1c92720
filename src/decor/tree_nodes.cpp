#include "src/decor/tree_nodes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/map/tile_node.h"
#include "src/decor/instance_box.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/systems/quay_ladder_group.h"

namespace game {
namespace {

constexpr double HALF_DIAGONAL = 0.7072;  // of a square cell, per metre of side
constexpr double TILE_REACH = 300.0;      // m, half the diagonal of a tile's impostor group, at most

// The species mesh name of a group, "" for the impostor group.
std::string mesh_name(const std::string& group) {
    const std::string_view level = TreeLayer::mesh_of(group);
    if (level.empty()) return {};
    for (const TreeSpecies& sp : TreeModels::SPECIES)
        if (std::string_view(group).starts_with(sp.name)) return std::string(sp.name) + "_" + std::string(level);
    return {};
}

}  // namespace

void TreeNodes::build(engine::map::TileNode& tile, const TreeDistances& d) { build(tile, tile.dressing(), d); }

void TreeNodes::build(engine::Node3D& tile, const engine::map::TileDressing& dressing, const TreeDistances& d) {
    engine::Node* trees = tile.find_child(engine::map::TREES_NODE);
    if (trees != nullptr && trees->child_count() > 0) return;
    if (trees == nullptr) trees = tile.emplace_child<engine::Node3D>(engine::map::TREES_NODE);
    const auto band = static_cast<float>(TreeModels::LOD_BAND);
    for (const engine::map::DressingGroup& g : dressing.groups) {
        if (g.parent != engine::map::TREES_NODE || g.transforms.empty()) continue;
        std::vector<LadderInstance> instances;
        instances.reserve(g.transforms.size());
        for (size_t i = 0; i < g.transforms.size(); ++i)
            instances.push_back({g.transforms[i], i < g.custom.size() ? g.custom[i] : glm::vec4(0.0F)});
        LadderGroupSettings s;
        const std::string view(g.name);
        if (view.ends_with(TreeImpostors::SUFFIX)) {
            s.mesh = TreeImpostors::mesh();
            s.range = {static_cast<float>(std::max(0.0, d.mid - TILE_REACH)), static_cast<float>(d.impostor), band, band};
            s.shadows = engine::render::ShadowCasting::off;
        } else {
            s.mesh = TreeModels::mesh_named(mesh_name(view));
            const bool far = view.find(TreeLayer::FAR_TAG) != std::string::npos;
            const bool shadow = view.find(TreeLayer::SHADOW_TAG) != std::string::npos;
            const double cell = far ? d.far_cell : d.near_cell;
            const double widen = std::min(static_cast<double>(ground_half_diagonal(instances)), cell * HALF_DIAGONAL);
            if (far) {
                s.range = {static_cast<float>(std::max(0.0, d.near - widen)), static_cast<float>(d.mid + widen), band, band};
                s.shadows = engine::render::ShadowCasting::on;
            } else {
                s.range = {0.0F, static_cast<float>(d.near + widen), 0.0F, band};
                s.shadows = shadow ? engine::render::ShadowCasting::shadows_only : engine::render::ShadowCasting::off;
            }
        }
        if (!s.mesh) continue;
        trees->emplace_child<QuayLadderGroup>(g.name, std::move(s), std::move(instances));
    }
}

}  // namespace game
