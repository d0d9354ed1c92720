#pragma once
// A pedestrian figure for the tests: "Model" holding a "mixamorig_" skeleton in the rig's own
// space (metres, feet on y = 0, facing +z, its left toward +x, rest rotations identity), scaled
// by `k`, and a pedestrian body that wears it.

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton3d.h"

namespace game::test_rig {

inline void add(engine::Skeleton3D& s, const std::string& name, const std::string& parent, glm::vec3 offset, float k) {
    const int p = parent.empty() ? -1 : s.find_bone("mixamorig_" + parent);
    engine::BonePose rest;
    rest.position = offset * k;
    s.add_bone("mixamorig_" + name, p, rest);
}

// The bones of a grown-up 1.75 m tall at k = 1: shoulders 1.44 m up, 0.34 m apart, arms of
// 0.27 + 0.25 m, legs of 0.45 + 0.45 m.
inline void humanoid(engine::Skeleton3D& s, float k = 1.0f) {
    add(s, "Hips", "", {0.0f, 0.98f, 0.0f}, k);
    add(s, "Spine", "Hips", {0.0f, 0.10f, 0.0f}, k);
    add(s, "Spine1", "Spine", {0.0f, 0.12f, 0.0f}, k);
    add(s, "Spine2", "Spine1", {0.0f, 0.12f, 0.0f}, k);
    add(s, "Neck", "Spine2", {0.0f, 0.16f, 0.0f}, k);
    add(s, "Head", "Neck", {0.0f, 0.09f, 0.0f}, k);
    add(s, "HeadTop_End", "Head", {0.0f, 0.20f, 0.0f}, k);
    for (const char* side : {"Left", "Right"}) {
        const float x = std::string(side) == "Left" ? 1.0f : -1.0f;
        const std::string sd = side;
        add(s, sd + "Shoulder", "Spine2", {0.05f * x, 0.12f, 0.0f}, k);
        add(s, sd + "Arm", sd + "Shoulder", {0.12f * x, 0.0f, 0.0f}, k);
        add(s, sd + "ForeArm", sd + "Arm", {0.27f * x, 0.0f, 0.0f}, k);
        add(s, sd + "Hand", sd + "ForeArm", {0.25f * x, 0.0f, 0.0f}, k);
        add(s, sd + "UpLeg", "Hips", {0.09f * x, -0.05f, 0.0f}, k);
        add(s, sd + "Leg", sd + "UpLeg", {0.0f, -0.45f, 0.0f}, k);
        add(s, sd + "Foot", sd + "Leg", {0.0f, -0.45f, 0.0f}, k);
    }
}

// "Model" with that skeleton and one level of detail, as the pedestrian scenes hold it.
inline std::unique_ptr<engine::Node3D> figure(float k = 1.0f) {
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* skeleton = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    humanoid(*skeleton, k);
    skeleton->emplace_child<engine::MeshInstance3D>("LOD0");
    return model;
}

}  // namespace game::test_rig
