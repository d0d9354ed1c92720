/*
 * Turns a tile's mapped trees into three instanced groups for the near, far and impostor levels.
 * Trees inside a landmark exclusion are left out; the others are set on the terrain and given a
 * basis from species, height, crown and a turn derived from position. The custom data carries the
 * slot that the impostor shader picks by and the weight that TreeFeet reads.
 */
#include "src/decor/tree_layer.h"

#include <cmath>
#include <numbers>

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
    // Positions are rounded to 0.1 m, so tiny differences do not turn a tree. The signed step
    // matters: converting a negative double straight to unsigned is undefined.
    const auto q = [](double v) { return static_cast<uint64_t>(static_cast<int64_t>(std::llround(v * 10.0))); };
    const uint64_t h = engine::mix_seed(q(world.x), q(world.y));
    // The remainder counts tenths of a degree: 900 is 90 degrees, or pi / 2.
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
    engine::map::DressingGroup impostors{engine::map::TREES_NODE, IMPOSTOR_NODE, {}, {}};
    impostors.transforms.reserve(data.trees.size());
    impostors.custom.reserve(data.trees.size());
    for (const engine::map::TileTree& tree : data.trees) {
        const glm::dvec2 world(origin.x + tree.pos.x, origin.z + tree.pos.z);
        // Skipping before either push keeps transforms and custom data matched by index.
        if (LandmarkExclusions::contains(world)) continue;
        const double ground = TerrainManager::get_height_at(glm::dvec3(world.x, 0.0, world.y));
        // Height is relative to the tile: ground at 112 with an origin at 100 gives 12.
        const glm::dvec3 local(tree.pos.x, ground - origin.y, tree.pos.z);
        const int species = TreeModels::species_of(tree.species);
        const double height = tree.height > 0.0F ? static_cast<double>(tree.height) : DEFAULT_HEIGHT;
        impostors.transforms.push_back(transform_of(
            TreeModels::instance_basis(species, height, 2.0 * static_cast<double>(tree.crown_radius), angle_of(world)),
            local));
        impostors.custom.emplace_back(static_cast<float>(TreeImpostors::slot(species)),
                                      TreeModels::seasonal(species) ? 1.0F : 0.0F, 0.0F, 0.0F);
    }
    if (impostors.transforms.empty()) return;
    // The near and far levels draw the same trees with the same custom data.
    out.groups.push_back({engine::map::TREES_NODE, NEAR_NODE, impostors.transforms, impostors.custom});
    out.groups.push_back({engine::map::TREES_NODE, FAR_NODE, impostors.transforms, impostors.custom});
    // Moved last, because both groups above copy from it.
    out.groups.push_back(std::move(impostors));
}

}  // namespace game
