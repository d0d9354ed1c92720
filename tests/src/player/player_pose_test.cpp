// The procedural pose on a small skeleton: untouched when nothing is asked, the hips' dip,
// hand targets within and out of reach, and the target rules.

#include <gtest/gtest.h>

#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/player_pose.h"
#include "src/player/scenarios/swim_scenario.h"

namespace {

using game::Limb;
using game::PlayerPose;

// A standing figure, 1.8 m: hips, a spine of three, neck and head, arms out sideways, legs.
class Figure {
public:
    Figure() {
        auto add = [&](const char* name, int parent, glm::vec3 offset) {
            engine::BonePose rest;
            rest.position = offset;
            return skeleton_.add_bone(std::string("mixamorig_") + name, parent, rest);
        };
        const int hips = add("Hips", -1, {0.0f, 1.0f, 0.0f});
        const int spine = add("Spine", hips, {0.0f, 0.1f, 0.0f});
        const int spine1 = add("Spine1", spine, {0.0f, 0.1f, 0.0f});
        const int spine2 = add("Spine2", spine1, {0.0f, 0.15f, 0.0f});
        const int neck = add("Neck", spine2, {0.0f, 0.15f, 0.0f});
        add("Head", neck, {0.0f, 0.1f, 0.0f});
        for (int side = 0; side < 2; ++side) {
            const float s = side == 0 ? 1.0f : -1.0f;
            const std::string l = side == 0 ? "Left" : "Right";
            const int arm = add((l + "Arm").c_str(), spine2, {0.2f * s, 0.1f, 0.0f});
            const int fore = add((l + "ForeArm").c_str(), arm, {0.3f * s, 0.0f, 0.0f});
            add((l + "Hand").c_str(), fore, {0.25f * s, 0.0f, 0.0f});
            const int up = add((l + "UpLeg").c_str(), hips, {0.1f * s, -0.05f, 0.0f});
            const int leg = add((l + "Leg").c_str(), up, {0.0f, -0.45f, 0.02f});
            add((l + "Foot").c_str(), leg, {0.0f, -0.42f, -0.02f});
        }
        pose_ = skeleton_.emplace_child<PlayerPose>(&body_);
    }

    [[nodiscard]] glm::vec3 at(const char* name) const {
        return skeleton_.bone_final_pose(skeleton_.find_bone(std::string("mixamorig_") + name)).origin;
    }

    engine::Node3D body_{"Joueur"};
    engine::Skeleton3D skeleton_;
    PlayerPose* pose_ = nullptr;
};

TEST(PlayerPose, NothingAskedLeavesTheAnimatedPose) {
    Figure f;
    f.skeleton_.run_pose_pass(1.0 / 60.0);
    for (int b = 0; b < f.skeleton_.bone_count(); ++b) {
        const glm::vec3 posed = f.skeleton_.bone_final_pose(b).origin;
        const glm::vec3 rest = f.skeleton_.bone_global_rest(b).origin;
        EXPECT_NEAR(glm::length(posed - rest), 0.0f, 1e-5f) << f.skeleton_.bone_name(b);
    }
}

TEST(PlayerPose, TheDipLowersTheHipsAndTheFeetStay) {
    Figure f;
    const glm::vec3 foot = f.skeleton_.bone_global_rest(f.skeleton_.find_bone("mixamorig_LeftFoot")).origin;
    f.pose_->dip = 0.2f;
    f.skeleton_.run_pose_pass(1.0 / 60.0);
    EXPECT_NEAR(f.at("Hips").y, 0.8f, 1e-4f);
    // Both legs are solved back onto their animated feet.
    EXPECT_NEAR(glm::length(f.at("LeftFoot") - foot), 0.0f, 2e-3f);
}

TEST(PlayerPose, HandTargetsWithinAndBeyondReach) {
    struct Row {
        glm::vec3 goal;     // player space
        float weight;
        float expect_from_goal;  // m between the hand and the goal afterwards
    };
    const float reach = 0.3f + 0.25f - 0.001f;
    const glm::vec3 shoulder(0.2f, 1.45f, 0.0f);
    for (const Row r : {Row{{0.5f, 1.2f, -0.25f}, 1.0f, 0.0f}, Row{{1.5f, 1.45f, 0.0f}, 1.0f, 1.3f - reach}}) {
        Figure f;
        f.pose_->set_target(Limb::left_hand, r.goal, r.weight);
        f.skeleton_.run_pose_pass(1.0 / 60.0);
        EXPECT_NEAR(glm::length(f.at("LeftHand") - r.goal), r.expect_from_goal, 2e-3f);
        EXPECT_NEAR(glm::length(f.at("LeftHand") - shoulder), std::min(reach, glm::length(r.goal - shoulder)), 2e-3f);
        EXPECT_NEAR(glm::length(f.pose_->last_tip(Limb::left_hand) - f.at("LeftHand")), 0.0f, 1e-4f);
    }
}

// The swim scenario's hands-on-rungs check reads where the pose put the hands: it passes with
// the hands on rungs and fails when they are elsewhere, whatever the targets asked.
TEST(PlayerPose, TheRungCheckReadsTheHandsThePoseMade) {
    // Rungs at 1.6, 1.3, 1.0 ... above the feet; the standing player is 12 m up in the world.
    const double top = 12.0 + 1.75;
    const engine::Transform3D player{glm::mat3(1.0f), {30.0f, 12.0f, -4.0f}};
    struct Row {
        const char* name;
        float left_y, right_y;  // target heights above the feet
        float weight;
        bool passes;
    };
    const Row rows[] = {
        {"both hands on rungs", 1.6f, 1.3f, 1.0f, true},
        {"targets 0.15 m off the rungs", 1.45f, 1.45f, 1.0f, false},
        {"one hand off", 1.6f, 1.15f, 1.0f, false},
        {"targets on rungs, hands barely moved", 1.6f, 1.3f, 0.05f, false},
        {"no targets: the hands hang where the clip left them", 0.0f, 0.0f, 0.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Figure f;
        f.pose_->set_target(Limb::left_hand, {0.35f, r.left_y, -0.3f}, r.weight);
        f.pose_->set_target(Limb::right_hand, {-0.35f, r.right_y, -0.3f}, r.weight);
        f.skeleton_.run_pose_pass(1.0 / 60.0);
        const double gap = game::SwimScenario::hands_gap(*f.pose_, player, top);
        EXPECT_EQ(gap <= game::SwimScenario::RUNG_BAND, r.passes) << gap;
    }
}

TEST(PlayerPose, TargetWeightsAndReset) {
    Figure f;
    f.pose_->set_target(Limb::right_foot, {0.1f, 0.1f, 0.0f}, 0.001f);
    EXPECT_FALSE(f.pose_->target(Limb::right_foot).has_value());
    f.pose_->set_target(Limb::right_foot, {0.1f, 0.1f, 0.0f}, 3.0f);
    ASSERT_TRUE(f.pose_->target(Limb::right_foot).has_value());
    EXPECT_FLOAT_EQ(f.pose_->target(Limb::right_foot)->weight, 1.0f);
    f.pose_->dip = 0.3f;
    f.pose_->breath = 0.5f;
    f.pose_->reset();
    EXPECT_FALSE(f.pose_->target(Limb::right_foot).has_value());
    EXPECT_EQ(f.pose_->dip, 0.0f);
    EXPECT_EQ(f.pose_->breath, 0.5f);
    EXPECT_EQ(PlayerPose::limb_named("LeftHand"), Limb::left_hand);
    EXPECT_FALSE(PlayerPose::limb_named("Tail").has_value());
}

}  // namespace
