#pragma once
// A kinematic capsule moved by its velocity: it slides along what it meets, keeps to the floor
// (floor snap) and tells whether it stands on a floor, against a wall or under a ceiling.
// The body's position is the bottom of the capsule (the feet). The world must outlive it.

#include <array>
#include <optional>

#include "engine/physics/physics_world.h"

namespace engine::physics {

struct CharacterSettings {
    float radius = 0.3f;                           // capsule radius (m)
    float height = 1.8f;                           // capsule total height, caps included (m)
    glm::vec3 position{0.0f};                      // feet (m)
    glm::vec3 up{0.0f, 1.0f, 0.0f};                // unit up direction
    float floor_max_angle = 0.785398f;             // steepest floor, from up (rad); steeper is a wall
    float floor_snap_length = 0.1f;                // how far down the body follows the floor (m)
    bool floor_stop_on_slope = true;               // a body only pulled down does not slide down a floor
    bool floor_block_on_wall = true;               // on the floor, a wall is never climbed
    int max_slides = 4;                            // collisions handled per move
    float safe_margin = 0.001f;                    // gap kept to what the body touches (m)
    LayerMask layer = layer_bit(1);                // what the body is
    LayerMask mask = layer_bit(1);                 // what it collides with
    std::uint64_t user_data = 0;                   // the owner's id, handed back by queries
};

// One collision of the last move.
struct SlideCollision {
    BodyHandle body;
    int shape = 0;
    glm::vec3 point{0.0f};        // m
    glm::vec3 normal{0.0f};       // unit, facing the body
};

class CharacterBody {
public:
    static constexpr int MAX_SLIDES = 8;

    CharacterBody(PhysicsWorld& world, const CharacterSettings& settings);
    ~CharacterBody();
    CharacterBody(const CharacterBody&) = delete;
    CharacterBody& operator=(const CharacterBody&) = delete;

    // Moves by velocity × dt with sliding; the velocity loses what walls, floors and ceilings stop.
    void move_and_slide(float dt);

    [[nodiscard]] BodyHandle handle() const { return body_; }
    [[nodiscard]] glm::vec3 position() const { return feet_; }
    // Direct placement: no collision on the way, contact state kept.
    void set_position(glm::vec3 position);
    [[nodiscard]] glm::vec3 velocity() const { return current_velocity_; }
    void set_velocity(glm::vec3 velocity);

    [[nodiscard]] bool is_on_floor() const { return on_floor_; }
    [[nodiscard]] bool is_on_wall() const { return on_wall_; }
    [[nodiscard]] bool is_on_ceiling() const { return on_ceiling_; }
    [[nodiscard]] glm::vec3 floor_normal() const { return floor_n_; }   // zero off the floor
    [[nodiscard]] glm::vec3 wall_normal() const { return wall_n_; }     // zero off walls
    // What the body stands on (null off the floor), and how that carried it in the last move:
    // a static body's surface velocity, a kinematic or rigid body's motion (m/s).
    [[nodiscard]] BodyHandle floor_body() const { return floor_handle_; }
    [[nodiscard]] glm::vec3 platform_velocity() const { return platform_; }
    [[nodiscard]] int slide_collision_count() const { return slide_count_; }
    [[nodiscard]] const SlideCollision& slide_collision(int index) const;
    // Normal of the last slide collision of the last move; zero when it met nothing.
    [[nodiscard]] glm::vec3 last_slide_normal() const;

    [[nodiscard]] glm::vec3 up_direction() const { return settings_.up; }
    void set_up_direction(glm::vec3 up);
    [[nodiscard]] float floor_max_angle() const { return settings_.floor_max_angle; }
    void set_floor_max_angle(float radians);
    [[nodiscard]] float floor_snap_length() const { return settings_.floor_snap_length; }
    void set_floor_snap_length(float metres);
    [[nodiscard]] LayerMask layer() const;
    [[nodiscard]] LayerMask mask() const;
    void set_layer(LayerMask layer);
    void set_mask(LayerMask mask);
    void add_collision_exception(BodyHandle other);
    void remove_collision_exception(BodyHandle other);

private:
    struct Sweep;
    struct FloorBelow {
        glm::vec3 normal;
        float drop;   // m the capsule can go down before resting on it
        BodyHandle body;
    };
    [[nodiscard]] Sweep sweep(glm::vec3 motion, BodyHandle ignore = {}) const;
    void ride(glm::vec3 motion, BodyHandle carrier);
    [[nodiscard]] std::optional<FloorBelow> floor_below(float reach) const;
    void place(bool teleport);
    void gather_neighbourhood(float reach);
    void recover_from_penetration();
    void classify(const SlideCollision& hit);
    [[nodiscard]] bool is_floor(glm::vec3 normal) const;
    [[nodiscard]] bool is_ceiling(glm::vec3 normal) const;
    [[nodiscard]] glm::vec3 slide_remainder(glm::vec3 remainder, glm::vec3 normal, bool grounded);
    [[nodiscard]] glm::vec3 along_floor(glm::vec3 remainder, glm::vec3 normal);
    [[nodiscard]] glm::vec3 along_wall(glm::vec3 remainder, glm::vec3 normal, glm::vec3 wall, bool grounded);
    [[nodiscard]] bool snap_to_floor();
    [[nodiscard]] float capsule_half_height() const { return settings_.height * 0.5f; }

    PhysicsWorld& world_;
    CharacterSettings settings_;
    BodyHandle body_;
    glm::vec3 feet_{0.0f};
    glm::vec3 current_velocity_{0.0f};
    bool on_floor_ = false;
    bool on_wall_ = false;
    bool on_ceiling_ = false;
    glm::vec3 floor_n_{0.0f};
    glm::vec3 wall_n_{0.0f};
    BodyHandle floor_handle_;
    glm::vec3 platform_{0.0f};
    std::array<SlideCollision, MAX_SLIDES> collisions_{};
    int slide_count_ = 0;
    bool check_static_ = true;   // the next recovery also looks at static geometry
    bool near_gathered_ = false; // the world's move neighbourhood holds this body's surroundings
};

}  // namespace engine::physics
