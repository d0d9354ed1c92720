#pragma once
// StreetLights: the registry of the city's lamp heads and the nearest lights to a point. Each
// standing tile registers the heads of its lamps (FurnitureNodes), its "StreetFurniture" node as
// the owner. A source's energy is the spot's, night-tuned, times the street lights' level. The
// street-light node that lights the heads at night is not built yet.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace game {

// One owner's lamp heads.
struct LampGroup {
    std::vector<glm::vec3> points;  // lamp-head world positions, m
    std::vector<uint8_t> sodium;    // one lamp kind per point (LampModels::LED, SODIUM, WARM)
    glm::vec4 bounds{0.0F};         // the points' rectangle in world x and z: min x, min z, max x, max z
};

// A registered group and its owner.
struct LampRegistration {
    engine::ObjectRef<engine::Node3D> owner;
    LampGroup group;
};

// A lamp near a point.
struct LightSource {
    glm::vec3 position{0.0F};  // lamp head, world, m
    float height = 0.0F;       // above the ground asked for, m
    glm::vec3 color{1.0F};
    float energy = 0.0F;
};

class StreetLights {
public:
    // Light energy of a street-light spot, before the night tuning.
    static constexpr float LIGHT_ENERGY = 8.0F;

    // Registers (or replaces) the lamp heads of an owner; its bounds are computed from the points.
    static void register_lamps(const engine::Node3D* owner, std::vector<glm::vec3> points, std::vector<uint8_t> kinds);
    static void unregister_lamps(const engine::Node3D* owner);
    // Every group with its owner, as the lamp light map takes it whole; groups of freed
    // owners are dropped first. Main thread only, valid until the next registration.
    [[nodiscard]] static const std::vector<LampRegistration>& registry();
    // The registered heads nearest to a point within `radius` (3D), nearest first, at most
    // `count`; heads of hidden owners are skipped.
    [[nodiscard]] static std::vector<LightSource> nearby_sources(glm::vec3 center, int count, float radius,
                                                                 float ground_y = 0.0F, float night_level = 1.0F);
    // The same into `out` (cleared first), allocating only while the buffers grow.
    static void nearby_sources(glm::vec3 center, int count, float radius, std::vector<LightSource>& out,
                               float ground_y = 0.0F, float night_level = 1.0F);
    // Forgets every lamp (tests).
    static void clear();
};

}  // namespace game
