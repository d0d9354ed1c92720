#pragma once
// A small rig for the animation tests: a model node holding a skeleton "Skeleton3D" with a
// leg (hips 1.5 m up; thigh 0.1 m below the hips, shin and foot each 0.5 m below their parent), and helpers to key
// clips on it.

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/core/node.h"
#include "engine/scene3d/skeleton3d.h"

namespace anim_test {

struct Rig {
    std::unique_ptr<engine::Node3D> model = std::make_unique<engine::Node3D>("Model");
    engine::Skeleton3D* skeleton = nullptr;

    Rig() {
        skeleton = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
        skeleton->add_bone("Hips", -1, {.position = {0, 1.5f, 0}});
        skeleton->add_bone("Thigh", 0, {.position = {0, -0.1f, 0}});
        skeleton->add_bone("Shin", 1, {.position = {0, -0.5f, 0}});
        skeleton->add_bone("Foot", 2, {.position = {0, -0.5f, 0}});
    }
    [[nodiscard]] int bone(const char* name) const { return skeleton->find_bone(name); }
};

// A clip whose hips hold x = `x` for its whole length (two keys).
inline std::shared_ptr<engine::anim::Animation> hips_at(float x, double length = 1.0,
                                                        engine::anim::LoopMode loop = engine::anim::LoopMode::linear) {
    auto clip = std::make_shared<engine::anim::Animation>(length, loop);
    const int t = clip->add_track(engine::anim::TrackType::position, "Skeleton3D:Hips");
    clip->insert_position_key(t, 0.0, {x, 1.5f, 0});
    clip->insert_position_key(t, length, {x, 1.5f, 0});
    return clip;
}

// A clip whose hips move along x from 0 to `length` at 1 m/s (keys at 0 and at the end).
inline std::shared_ptr<engine::anim::Animation> hips_ramp(double length,
                                                          engine::anim::LoopMode loop = engine::anim::LoopMode::none) {
    auto clip = std::make_shared<engine::anim::Animation>(length, loop);
    const int t = clip->add_track(engine::anim::TrackType::position, "Skeleton3D:Hips");
    clip->insert_position_key(t, 0.0, {0, 1.5f, 0});
    clip->insert_position_key(t, length, {static_cast<float>(length), 1.5f, 0});
    return clip;
}

inline float hips_x(const Rig& rig) { return rig.skeleton->bone_pose(rig.bone("Hips")).position.x; }

}  // namespace anim_test
