#include "src/decor/tree_layer.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/core/rng.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/landmark_exclusions.h"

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

}  // namespace

TreeDistances TreeDistances::of_profile() {
    const ContentProfile& p = FurnitureQuality::profile();
    return {p.tree_near, p.tree_mid, p.impostor_range};
}

void TreeLayer::trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const {
    if (data.trees.empty()) return;
    constexpr size_t KINDS = TreeModels::SPECIES.size();
    // Per species slot: near, far and shadow groups, made when the species first appears.
    std::array<int, KINDS> first{};
    first.fill(-1);
    engine::map::DressingGroup impostors{engine::map::TREES_NODE, IMPOSTOR_NODE, {}, {}};
    for (const engine::map::TileTree& tree : data.trees) {
        const glm::dvec3 local(tree.pos.x, 0.0, tree.pos.z);
        const glm::dvec2 world(origin.x + local.x, origin.z + local.z);
        if (LandmarkExclusions::contains(world)) continue;
        const int species = TreeModels::species_of(tree.species);
        const double height = tree.height > 0.0F ? static_cast<double>(tree.height) : DEFAULT_HEIGHT;
        const glm::mat4 t = transform_of(
            TreeModels::instance_basis(species, height, 2.0 * static_cast<double>(tree.crown_radius), angle_of(world)),
            local);
        const int slot = TreeImpostors::slot(species);
        if (first[static_cast<size_t>(slot)] < 0) {
            first[static_cast<size_t>(slot)] = static_cast<int>(out.groups.size());
            const std::string name(TreeModels::species(species).name);
            out.groups.push_back({engine::map::TREES_NODE, name + engine::map::NEAR_SUFFIX, {}, {}});
            out.groups.push_back({engine::map::TREES_NODE, name + FAR_TAG + "lod1", {}, {}});
            out.groups.push_back({engine::map::TREES_NODE, name + SHADOW_TAG + "lod1", {}, {}});
        }
        const size_t g = static_cast<size_t>(first[static_cast<size_t>(slot)]);
        for (size_t k = 0; k < 3; ++k) out.groups[g + k].transforms.push_back(t);
        impostors.transforms.push_back(t);
        impostors.custom.emplace_back(static_cast<float>(slot), TreeModels::seasonal(species) ? 1.0F : 0.0F, 0.0F, 0.0F);
    }
    if (!impostors.transforms.empty()) out.groups.push_back(std::move(impostors));
}

}  // namespace game
