#pragma once
// TrafficBody: one pooled collision body of the traffic, a kinematic box moved by code that
// the player, pedestrians and other vehicles bump into. It holds one box per car model and
// only the model of the car it stands for collides. Member of group "vehicles"; while it
// stands for a car it is named "Voiture_<id>" and carries the mark "traffic_car" with the id.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine::physics {
class PhysicsWorld;
}

namespace game {

class TrafficBody : public engine::Node3D {
public:
    static constexpr int MODEL_COUNT = 6;
    static constexpr const char* MARK = "traffic_car";
    static constexpr const char* GROUP = "vehicles";
    static constexpr glm::vec3 PARKED_AWAY{0.0F, -1000.0F, 0.0F};

    // The box sizes of the six models (width, height, length), m.
    explicit TrafficBody(const std::array<glm::vec3, MODEL_COUNT>& sizes);
    ~TrafficBody() override;

    // Stands for the car: its model's box, its name and mark; not placed yet.
    void assign(int car_id, int model);
    // Back to the pool: no car, no collision, hidden, far below the city.
    void release();
    // Moves the body to the car's transform.
    void place(const glm::mat4& xform);
    void set_layer(engine::physics::LayerMask layer);

    [[nodiscard]] int car_id() const { return car_id_; }
    [[nodiscard]] int model() const { return model_; }
    [[nodiscard]] bool placed() const { return placed_; }
    [[nodiscard]] engine::physics::LayerMask layer() const { return layer_; }
    [[nodiscard]] engine::physics::BodyHandle body() const { return body_; }
    // The box shape of a model (a little smaller than its outer box) and its lift.
    [[nodiscard]] static glm::vec3 shape_half(glm::vec3 size);
    [[nodiscard]] static float shape_lift(glm::vec3 size) { return size.y * 0.5F + 0.05F; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void create_body();
    void destroy_body();

    std::array<glm::vec3, MODEL_COUNT> sizes_;
    engine::physics::BodyHandle body_;
    engine::physics::PhysicsWorld* world_ = nullptr;
    int car_id_ = -1;
    int model_ = 0;
    bool placed_ = false;
    engine::physics::LayerMask layer_ = engine::physics::NO_LAYERS;
};

}  // namespace game
