#pragma once
// SpringArm3D: a camera boom. Its children hang at the end of an arm along the node's +z axis;
// each update a sphere swept from the node along the arm stops at what it meets, so that a
// camera hung there never looks through a wall. The arm comes back out as soon as it is free.

#include <array>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine {

struct SpringArmSettings {
    float length = 5.0f;                                // full arm length (m)
    float radius = 0.2f;                                // radius of the swept sphere (m)
    float margin = 0.05f;                               // gap kept to what stopped the arm (m)
    physics::LayerMask mask = physics::layer_bit(1);    // what stops the arm
};

class SpringArm3D : public Node3D {
public:
    static constexpr int MAX_EXCLUDED = 4;

    explicit SpringArm3D(std::string name = "SpringArm3D", SpringArmSettings settings = {});

    [[nodiscard]] const SpringArmSettings& settings() const { return config_; }
    void set_length(float metres) { config_.length = metres; }
    void set_mask(physics::LayerMask mask) { config_.mask = mask; }
    // Bodies the arm goes through (its owner's own body); at most MAX_EXCLUDED, others ignored.
    void add_excluded_body(physics::BodyHandle body);
    void clear_excluded_bodies() { excluded_count_ = 0; }
    void remove_excluded_body(physics::BodyHandle body);
    [[nodiscard]] int excluded_count() const { return excluded_count_; }
    // m, the arm's length after the last update.
    [[nodiscard]] float hit_length() const { return current_; }
    // Sweeps now and places the children (the tree does it every frame).
    void update_arm();

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    SpringArmSettings config_;
    std::array<physics::BodyHandle, MAX_EXCLUDED> excluded_{};
    int excluded_count_ = 0;
    float current_ = 0.0f;
};

}  // namespace engine
