#pragma once
// The crowd of the animation benchmark: characters of 65 bones, each cross-fading two clips
// that key every bone's position, rotation and scale at 30 frames a second, with one two-bone
// IK stage on a leg. Shared by the engine's animation benchmark and the pedestrians' gait
// benchmark, which compares its crowd to this one in the same run.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/anim/two_bone_ik_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"

namespace bench::crowd {

using namespace engine;
using namespace engine::anim;

struct BoneDef {
    std::string name;
    int parent;
    glm::vec3 offset;
};

// A humanoid of 65 bones: hips, spine, neck and head; per side a shoulder, arm, forearm, hand
// and five fingers of four bones; per side a leg of five bones.
inline std::vector<BoneDef> humanoid() {
    std::vector<BoneDef> b;
    auto add = [&b](std::string name, int parent, glm::vec3 offset) {
        b.push_back({"mixamorig_" + std::move(name), parent, offset});
        return static_cast<int>(b.size()) - 1;
    };
    const int hips = add("Hips", -1, {0, 1.0f, 0});
    int at = add("Spine", hips, {0, 0.1f, 0});
    at = add("Spine1", at, {0, 0.12f, 0});
    const int chest = add("Spine2", at, {0, 0.12f, 0});
    at = add("Neck", chest, {0, 0.15f, 0});
    at = add("Head", at, {0, 0.1f, 0});
    add("HeadTop_End", at, {0, 0.18f, 0});
    const char* fingers[] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
    for (const char* side : {"Left", "Right"}) {
        const float sx = side[0] == 'L' ? 1.0f : -1.0f;
        at = add(std::string(side) + "Shoulder", chest, {sx * 0.06f, 0.1f, 0});
        at = add(std::string(side) + "Arm", at, {sx * 0.12f, 0, 0});
        at = add(std::string(side) + "ForeArm", at, {sx * 0.27f, 0, 0});
        const int hand = add(std::string(side) + "Hand", at, {sx * 0.25f, 0, 0});
        for (int f = 0; f < 5; ++f) {
            int bone = hand;
            for (int j = 1; j <= 4; ++j) {
                bone = add(std::string(side) + "Hand" + fingers[f] + std::to_string(j), bone,
                           {sx * 0.03f, 0, (f - 2) * 0.02f});
            }
        }
        at = add(std::string(side) + "UpLeg", hips, {sx * 0.09f, -0.05f, 0});
        at = add(std::string(side) + "Leg", at, {0, -0.42f, 0});
        at = add(std::string(side) + "Foot", at, {0, -0.4f, 0});
        at = add(std::string(side) + "ToeBase", at, {0, -0.06f, 0.12f});
        add(std::string(side) + "Toe_End", at, {0, 0, 0.06f});
    }
    return b;
}

// Every bone keyed at 30 frames a second for one second: a sway of a given speed.
inline std::shared_ptr<Animation> sway(const std::vector<BoneDef>& bones, float rate) {
    auto clip = std::make_shared<Animation>(1.0, LoopMode::linear);
    for (const BoneDef& bone : bones) {
        const std::string path = "Skeleton3D:" + bone.name;
        const int p = clip->add_track(TrackType::position, path);
        const int r = clip->add_track(TrackType::rotation, path);
        const int s = clip->add_track(TrackType::scale, path);
        for (int k = 0; k <= 30; ++k) {
            const double t = k / 30.0;
            const float a = static_cast<float>(std::sin(t * 6.2831853 * rate)) * 0.3f;
            clip->insert_position_key(p, t, bone.offset + glm::vec3(0, a * 0.01f, 0));
            clip->insert_rotation_key(r, t, glm::angleAxis(a, glm::normalize(glm::vec3(1, rate, 0.5f))));
            clip->insert_scale_key(s, t, glm::vec3(1.0f));
        }
    }
    return clip;
}

// `characters` of them under the tree's root, every one fading from "walk" into "run" for
// good, settled over a few frames. The bone count per character.
inline int build(SceneTree& tree, int characters) {
    const std::vector<BoneDef> bones = humanoid();
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("walk", sway(bones, 1.0f));
    lib->add_animation("run", sway(bones, 2.0f));
    std::vector<AnimationPlayer*> players;
    for (int c = 0; c < characters; ++c) {
        auto* model = tree.root()->emplace_child<Node3D>("Character" + std::to_string(c));
        model->set_position({float(c % 20) * 2.0f, 0, float(c / 20) * 2.0f});
        auto* sk = model->emplace_child<Skeleton3D>("Skeleton3D");
        for (const BoneDef& b : bones) {
            sk->add_bone(b.name, b.parent, BonePose{.position = b.offset});
        }
        auto* ik = sk->emplace_child<TwoBoneIK3D>(
            "LeftFootIK", TwoBoneIKSettings{"mixamorig_LeftUpLeg", "mixamorig_LeftLeg", "mixamorig_LeftFoot"});
        ik->set_target({0.1f, 0.15f, 0.1f});
        ik->set_pole({0, 0, 1});
        auto* player = model->emplace_child<AnimationPlayer>();
        player->add_animation_library("mixamo", lib);
        // A fade that never ends: both clips weigh in every frame.
        player->set_default_blend_time(1e9);
        player->play("mixamo/walk");
        players.push_back(player);
    }
    tree.iteration(1.0 / 60);
    for (AnimationPlayer* p : players) p->play("mixamo/run");
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60);
    return static_cast<int>(bones.size());
}

}  // namespace bench::crowd
