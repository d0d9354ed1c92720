#include "src/decor/tree_layer.h"

#include <array>
#include <map>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/rng.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

constexpr double DEFAULT_HEIGHT = 10.0;  // m, for a tree the map gives no height

// The turn of a tree about the vertical, from its world position.
double angle_of(glm::dvec2 world) {
    const auto q = [](double v) { return static_cast<uint64_t>(static_cast<int64_t>(std::llround(v * 10.0))); };
    const uint64_t h = engine::mix_seed(q(world.x), q(world.y));
    return static_cast<double>(h % 3600U) / 3600.0 * 2.0 * std::numbers::pi;
}

glm::mat4 transform_of(const glm::dmat3& basis, glm::dvec3 local) {
    glm::dmat4 m(basis);
    m[3] = glm::dvec4(local, 1.0);
    return glm::mat4(m);
}

constexpr double HALF_DIAGONAL = 0.7072;  // of a square cell, per metre of side

// A species' groups of one level (those of `out` from `first` on whose name begins with
// `prefix`) become one when all their trees fit in one cell's box: a split would then only add
// draw calls. The merged group keeps the first one's name and place.
void merge_when_compact(engine::map::TileDressing& out, size_t first, const std::string& prefix, double cell) {
    std::vector<size_t> found;
    glm::dvec2 lo(0.0), hi(0.0);
    bool any = false;
    for (size_t i = first; i < out.groups.size(); ++i) {
        if (!out.groups[i].name.starts_with(prefix)) continue;
        for (const glm::mat4& t : out.groups[i].transforms) {
            const glm::dvec2 p(t[3].x, t[3].z);
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
        found.push_back(i);
    }
    if (found.size() < 2 || 0.5 * glm::length(hi - lo) > cell * HALF_DIAGONAL) return;
    std::vector<glm::mat4>& kept = out.groups[found.front()].transforms;
    for (size_t k = 1; k < found.size(); ++k) {
        const std::vector<glm::mat4>& more = out.groups[found[k]].transforms;
        kept.insert(kept.end(), more.begin(), more.end());
    }
    for (size_t k = found.size() - 1; k >= 1; --k) out.groups.erase(out.groups.begin() + static_cast<std::ptrdiff_t>(found[k]));
}

}  // namespace

TreeDistances TreeDistances::of_profile() {
    const ContentProfile& p = FurnitureQuality::profile();
    return {p.tree_near, p.tree_mid, p.impostor_range, p.tree_cell.value_or(NEAR_CELL), p.tree_mid_cell.value_or(FAR_CELL)};
}

void TreeLayer::trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const {
    if (data.trees.empty()) return;
    const size_t first = out.groups.size();
    // Groups by name, in the order they first appear, so that the same tile gives the same list.
    std::map<std::string, size_t> index;
    const auto add = [&](const std::string& name, const glm::mat4& t) {
        const auto [it, fresh] = index.try_emplace(name, out.groups.size());
        if (fresh) out.groups.push_back({engine::map::TREES_NODE, name, {}, {}});
        out.groups[it->second].transforms.push_back(t);
    };
    const auto cell = [](double v, double size) { return static_cast<int>(std::floor(v / size)); };
    engine::map::DressingGroup impostors{engine::map::TREES_NODE, IMPOSTOR_NODE, {}, {}};
    for (const engine::map::TileTree& tree : data.trees) {
        const glm::dvec2 world(origin.x + tree.pos.x, origin.z + tree.pos.z);
        if (LandmarkExclusions::contains(world)) continue;
        const double ground = TerrainManager::get_height_at(glm::dvec3(world.x, 0.0, world.y));
        const glm::dvec3 local(tree.pos.x, ground - origin.y, tree.pos.z);
        const int species = TreeModels::species_of(tree.species);
        const double height = tree.height > 0.0F ? static_cast<double>(tree.height) : DEFAULT_HEIGHT;
        const glm::mat4 t = transform_of(
            TreeModels::instance_basis(species, height, 2.0 * static_cast<double>(tree.crown_radius), angle_of(world)),
            local);
        const std::string name(TreeModels::species(species).name);
        const std::string near_cell = std::to_string(cell(local.x, distances_.near_cell)) + "_" +
                                      std::to_string(cell(local.z, distances_.near_cell));
        const std::string far_cell = std::to_string(cell(local.x, distances_.far_cell)) + "_" +
                                     std::to_string(cell(local.z, distances_.far_cell));
        add(name + engine::map::NEAR_SUFFIX + "_" + near_cell, t);
        add(name + SHADOW_TAG + near_cell, t);
        add(name + FAR_TAG + far_cell, t);
        impostors.transforms.push_back(t);
        impostors.custom.emplace_back(static_cast<float>(TreeImpostors::slot(species)),
                                      TreeModels::seasonal(species) ? 1.0F : 0.0F, 0.0F, 0.0F);
    }
    for (const TreeSpecies& sp : TreeModels::SPECIES) {
        const std::string name(sp.name);
        merge_when_compact(out, first, name + engine::map::NEAR_SUFFIX + "_", distances_.near_cell);
        merge_when_compact(out, first, name + SHADOW_TAG, distances_.near_cell);
        merge_when_compact(out, first, name + FAR_TAG, distances_.far_cell);
    }
    if (!impostors.transforms.empty()) out.groups.push_back(std::move(impostors));
}

std::string_view TreeLayer::mesh_of(std::string_view group) {
    if (group.ends_with(TreeImpostors::SUFFIX)) return {};
    for (const TreeSpecies& sp : TreeModels::SPECIES) {
        if (!group.starts_with(sp.name)) continue;
        const std::string_view rest = group.substr(sp.name.size());
        if (rest.starts_with(engine::map::NEAR_SUFFIX)) return "lod0";
        if (rest.starts_with(FAR_TAG) || rest.starts_with(SHADOW_TAG)) return "lod1";
    }
    return {};
}

}  // namespace game
