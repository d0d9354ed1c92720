#pragma once
// Plain values shared by the physics world, its bodies and its queries.
// Units: metres, seconds, kilograms, radians; y up, x east, -z north.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine::physics {

// Collision layers are bit masks: a body's `layer` says what it is, its `mask` what it collides with.
// Layer numbers run from 1 to 32 (layer 1 is bit value 1).
using LayerMask = std::uint32_t;
inline constexpr LayerMask NO_LAYERS = 0;
inline constexpr LayerMask ALL_LAYERS = 0xFFFFFFFFu;

[[nodiscard]] constexpr LayerMask layer_bit(int layer) {
    return layer >= 1 && layer <= 32 ? LayerMask{1} << (layer - 1) : NO_LAYERS;
}

// Opaque reference to a body of a PhysicsWorld. A removed body's slot is reused with a new
// generation, so an old handle is detectably stale (PhysicsWorld::is_valid).
struct BodyHandle {
    static constexpr std::uint32_t NULL_INDEX = 0xFFFFFFFFu;
    std::uint32_t index = NULL_INDEX;
    std::uint32_t generation = 0;

    [[nodiscard]] constexpr bool is_null() const { return index == NULL_INDEX; }
    friend constexpr bool operator==(BodyHandle, BodyHandle) = default;
};

struct Pose {
    glm::vec3 position{0.0f};                        // m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};      // unit quaternion (w, x, y, z)
};

enum class ShapeKind : std::uint8_t { box, sphere, capsule, convex_hull, triangle_mesh };

struct MeshTree;   // a mesh's search tree (internal to the physics module)

struct TriangleMesh {
    std::vector<glm::vec3> vertices;       // m, in the shape's frame
    std::vector<std::uint32_t> indices;    // three per triangle
    std::shared_ptr<const MeshTree> tree;  // set by prepare_mesh_tree; built with the body otherwise
};

// Builds the mesh's search tree now, on any thread, so that the bodies made of it later skip
// that work (on the main thread). The mesh must not change afterwards; an unusable one is left as it is.
void prepare_mesh_tree(TriangleMesh& mesh);
// The mesh's search tree as bytes, for a cache to keep beside the mesh (empty without a tree).
// Only this build of the program reads them back.
[[nodiscard]] std::vector<std::uint8_t> mesh_tree_bytes(const TriangleMesh& mesh);
// Takes back a tree that mesh_tree_bytes wrote for this very mesh, on any thread. False, and the
// mesh left as it is, for bytes that are not a whole tree of it (another build, another mesh,
// a damaged file): every node is checked against the mesh before the tree is used.
[[nodiscard]] bool load_mesh_tree(TriangleMesh& mesh, const std::vector<std::uint8_t>& bytes);

// Description of a collision shape. Capsules stand along their local y axis.
struct Shape {
    ShapeKind kind = ShapeKind::box;
    glm::vec3 half_extents{0.5f};                // box: half size (m)
    float radius = 0.5f;                         // sphere, capsule (m)
    float height = 2.0f;                         // capsule: total height, both caps included (m)
    std::vector<glm::vec3> points;               // convex hull: points (m)
    std::shared_ptr<const TriangleMesh> mesh;    // triangle mesh, collides from both sides; static and kinematic bodies only

    [[nodiscard]] static Shape box(glm::vec3 half_extents);
    [[nodiscard]] static Shape sphere(float radius);
    [[nodiscard]] static Shape capsule(float radius, float height);
    [[nodiscard]] static Shape convex_hull(std::vector<glm::vec3> points);
    [[nodiscard]] static Shape triangle_mesh(std::shared_ptr<const TriangleMesh> mesh);
};

// One shape of a body, placed in the body's frame. Its index in BodySettings::shapes is the
// shape index that queries and contacts report.
struct ShapePart {
    Shape shape;
    Pose local;              // placement in the body (m)
    std::string name;        // optional; PhysicsWorld::find_shape looks it up
    bool disabled = false;   // a disabled shape collides with nothing (static, kinematic and area bodies)
};

enum class BodyKind : std::uint8_t {
    static_body,   // never moves by itself; may be placed
    rigid,         // simulated: mass, forces, contacts
    kinematic,     // "animatable": moved by set_pose, pushes rigid bodies with the velocity of its motion
    area,          // detects the bodies inside it, collides with nothing
    character,     // made by CharacterBody
};

struct BodySettings {
    BodyKind kind = BodyKind::static_body;
    Pose pose;                                   // the body's origin in the world
    std::vector<ShapePart> shapes;               // at least one
    LayerMask layer = layer_bit(1);              // what the body is
    LayerMask mask = layer_bit(1);               // what it collides with (an area: what it detects)
    std::uint64_t user_data = 0;                 // the owner's id, handed back by queries
    float friction = 0.5f;                       // surface friction coefficient
    float restitution = 0.0f;                    // bounciness 0..1
    glm::vec3 surface_velocity{0.0f};            // static bodies: how their surface moves, carrying characters on it (m/s)
    // Rigid bodies only.
    float mass = 1.0f;                           // kg
    bool custom_center_of_mass = false;          // when false the centre of mass is the body's origin
    glm::vec3 center_of_mass{0.0f};              // in the body frame (m)
    float linear_damping = 0.0f;                 // fraction of linear velocity lost per second
    float angular_damping = 0.0f;                // fraction of angular velocity lost per second
    glm::vec3 linear_velocity{0.0f};             // m/s
    glm::vec3 angular_velocity{0.0f};            // rad/s
    bool can_sleep = true;                       // false keeps the body simulated even when still
    int max_contacts_reported = 0;               // 0 disables contact reporting
};

// A contact of a reporting body after the last step.
struct Contact {
    BodyHandle other;
    int shape = 0;                 // shape index on the reporting body
    int other_shape = 0;           // shape index on the other body
    glm::vec3 point{0.0f};         // world (m)
    glm::vec3 normal{0.0f};        // world, pointing from the other body toward the reporting one
    float impulse = 0.0f;          // N·s applied by the solver in the step
};

// What a query sees: bodies whose layer meets `mask`, except those listed.
struct QueryFilter {
    LayerMask mask = ALL_LAYERS;
    std::span<const BodyHandle> exclude;
    bool include_areas = false;
};

struct RayQuery {
    glm::vec3 from{0.0f};          // m
    glm::vec3 to{0.0f};            // m
    QueryFilter filter;
};

struct RayHit {
    BodyHandle body;
    int shape = 0;                 // shape index on the body hit
    glm::vec3 point{0.0f};         // m
    glm::vec3 normal{0.0f};        // unit, facing the ray's origin
    float fraction = 0.0f;         // 0 at `from`, 1 at `to`
    std::uint64_t user_data = 0;
};

// Shape of an overlap or sweep query; `points` is only viewed, keep it alive during the call.
struct QueryShape {
    ShapeKind kind = ShapeKind::sphere;
    glm::vec3 half_extents{0.5f};                // box (m)
    float radius = 0.5f;                         // sphere, capsule (m)
    float height = 2.0f;                         // capsule total height (m)
    std::span<const glm::vec3> points;           // convex: at most MAX_CONVEX_POINTS points (m)

    static constexpr int MAX_CONVEX_POINTS = 128;
    [[nodiscard]] static QueryShape sphere(float radius);
    [[nodiscard]] static QueryShape capsule(float radius, float height);
    [[nodiscard]] static QueryShape box(glm::vec3 half_extents);
    [[nodiscard]] static QueryShape convex(std::span<const glm::vec3> points);
};

struct OverlapQuery {
    QueryShape shape;
    Pose pose;
    QueryFilter filter;
};

struct OverlapHit {
    BodyHandle body;
    int shape = 0;
    std::uint64_t user_data = 0;
};

// A shape moved by translation from `pose` to `to`. A surface that the shape already touches and
// moves away from, or along, does not stop it.
struct SweepQuery {
    QueryShape shape;
    Pose pose;
    glm::vec3 to{0.0f};            // end position (m); the rotation stays
    QueryFilter filter;
};

struct SweepHit {
    BodyHandle body;
    int shape = 0;
    float fraction = 0.0f;         // share of the motion travelled before contact
    glm::vec3 point{0.0f};         // m
    glm::vec3 normal{0.0f};        // unit, facing the moving shape
    std::uint64_t user_data = 0;
};

struct WorldSettings {
    glm::vec3 gravity{0.0f, -9.8f, 0.0f};        // m/s²
    float sleep_linear_speed = 0.15f;            // a body slower than this may fall asleep (m/s)
    float sleep_angular_speed = 0.15f;           // and turning slower than this (rad/s)
};

}  // namespace engine::physics
