#pragma once
// ExitFinder: where a person of the player's size can stand after leaving a vehicle (a car, a
// helicopter, a ride made of several sections). It prefers the vehicle's own exit point, then
// the cheapest free spot on a ring of candidates around the vehicle's box, accepts water, and
// falls back to the roof. Class-level only: it keeps no state. The vehicle box and the
// free-capsule test are reused by the car's righting and the player's vault.

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"

namespace engine {
class Node3D;
class SceneTree;
}  // namespace engine
namespace engine::physics {
class PhysicsWorld;
}

namespace game {

enum class ExitKind { none, preferred, around, water, nearest, top };

// The text of a kind: "none", "preferred", "around", "water", "nearest", "top".
[[nodiscard]] std::string_view exit_kind_name(ExitKind kind);

struct ExitSpot {
    glm::vec3 position{0.0f};  // m, the feet
    ExitKind kind = ExitKind::none;
    double cost = 0.0;         // infinite for a roof spot, 0 for none
    bool hidden = false;       // a line of sight to the spot was cut
};

// Axis-aligned world box (m).
struct ExitBox {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    [[nodiscard]] glm::vec3 center() const { return (min + max) * 0.5f; }
    [[nodiscard]] glm::vec3 size() const { return max - min; }
};

struct ExitOptions {
    std::vector<engine::Node3D*> bodies;                 // the nodes that make up the vehicle; empty: the vehicle alone
    std::vector<engine::physics::BodyHandle> exclude;    // further bodies the rays ignore
    std::function<bool(glm::vec3)> on_road;              // replaces the ground-surface road test
};

class ExitFinder {
public:
    static constexpr float RADIUS = 0.35f;           // m, the person's radius
    static constexpr float HEIGHT = 1.7f;            // m, the person's height
    static constexpr float MARGIN = 0.04f;           // m, lift of the test capsule above the feet
    static constexpr engine::physics::LayerMask MASK = 1;
    static constexpr int DIRECTIONS = 16;
    static constexpr std::array<float, 4> DISTANCES{0.6f, 1.1f, 1.8f, 2.8f};  // m beyond the box edge (plus RADIUS)
    static constexpr int CANDIDATES = DIRECTIONS * static_cast<int>(DISTANCES.size());
    static constexpr float MAX_DROP = 1.6f;          // m below the box bottom (strict)
    static constexpr float MAX_RISE = 1.0f;          // m above the box bottom (strict)
    static constexpr float ABOVE = 1.0f;             // m, rays start this far above the box top
    static constexpr float CEILING_REACH = 4.0f;     // m
    static constexpr float MIN_FLOOR_NORMAL = 0.7f;
    static constexpr double ROAD_COST = 2.5;
    static constexpr double WATER_COST = 8.0;
    static constexpr double LEVEL_COST = 1.5;        // per m of height from the box bottom
    static constexpr double HIDDEN_COST = 3.0;
    static constexpr float SWIM_DEPTH = 1.0f;        // m under the water surface
    static constexpr float LOOSE_DROP = 30.0f;       // m, loose search
    static constexpr int ROOF_STEPS = 40;
    static constexpr float ROOF_STEP = 0.25f;        // m

    // The free spot nearest in cost to `preferred` (world, m) around `vehicle`.
    [[nodiscard]] static ExitSpot find(const engine::Node3D* vehicle, glm::vec3 preferred, const ExitOptions& options = {});
    // The world box of the collision shapes of `bodies`; a 2 x 1.5 x 2 m box at `at` without any.
    [[nodiscard]] static ExitBox world_bounds(std::span<const engine::Node3D* const> bodies, glm::vec3 at);
    // A shape's own box.
    [[nodiscard]] static ExitBox shape_aabb(const engine::physics::Shape& shape);
    // The ring of ground-plane candidates (x, z) around a box, nearest distance first.
    [[nodiscard]] static std::array<glm::vec2, CANDIDATES> candidates(const ExitBox& box);
    // True when a standing capsule on `feet` meets nothing on layer 1 but `exclude`.
    [[nodiscard]] static bool _capsule_free(const engine::physics::PhysicsWorld& world, glm::vec3 feet,
                                            std::span<const engine::physics::BodyHandle> exclude = {});
    // The physics bodies of a vehicle node (a car's body, a static body, or none).
    [[nodiscard]] static engine::physics::BodyHandle body_of(const engine::Node3D& node);
};

}  // namespace game
