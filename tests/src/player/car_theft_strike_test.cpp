// The blow on a closed driver's window: the right hand winds up, meets the glass as it breaks
// and comes back, the clips paused meanwhile and playing again afterwards; without arm bones
// the glass still breaks on time.

#include <algorithm>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/input/input.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/player_clips.h"
#include "src/player/player_pose.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/player/player_fixture.h"

namespace {

using engine::anim::Animation;
using engine::anim::TrackType;
using game::CarTheft;
using game::Glass;

std::string bone(const char* name) { return std::string(game::PlayerPose::PREFIX) + name; }

// Hips, spine and a right arm of 0.27 m and 0.25 m hanging from the shoulder; `arm` false
// leaves the arm out.
std::unique_ptr<engine::Node3D> rig(bool arm) {
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* sk = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    const int hips = sk->add_bone(bone("Hips"), -1, {.position = {0, 0.98f, 0}});
    const int chest = sk->add_bone(bone("Spine2"), hips, {.position = {0, 0.34f, 0}});
    const int shoulder = sk->add_bone(bone("RightShoulder"), chest, {.position = {0.05f, 0.12f, 0}});
    const int foot = sk->add_bone(bone("RightFoot"), hips, {.position = {0.09f, -0.89f, 0}});
    (void)foot;
    if (arm) {
        const int upper = sk->add_bone(bone("RightArm"), shoulder, {.position = {0.12f, 0, 0}});
        const int fore = sk->add_bone(bone("RightForeArm"), upper, {.position = {0.0f, -0.27f, 0}});
        sk->add_bone(bone("RightHand"), fore, {.position = {0.0f, -0.25f, 0}});
    }
    return model;
}

// A clip file: the rig and a player holding one standing clip (the hips alone move).
std::unique_ptr<engine::Node3D> clip_file(const std::string& name, bool arm) {
    auto scene = rig(arm);
    auto clip = std::make_shared<Animation>(1.0);
    const int t = clip->add_track(TrackType::position, "Skeleton3D:" + bone("Hips"));
    clip->insert_position_key(t, 0.0, {0, 0.98f, 0});
    clip->insert_position_key(t, 1.0, {0, 0.98f, 0});
    auto* player = scene->emplace_child<engine::anim::AnimationPlayer>("AnimationPlayer");
    player->set_root_node("..");
    auto lib = std::make_shared<engine::anim::AnimationLibrary>();
    lib->add_animation(name, clip);
    player->add_animation_library("", lib);
    return scene;
}

class StrikeWorld : public test_support::PlayerWorld {
public:
    explicit StrikeWorld(bool arm) {
        for (const char* a : {"interact", "accelerate", "brake", "steer_left", "steer_right", "handbrake"}) {
            engine::input::Input::map().add_action(a);
        }
        auto made = game::VehicleFactory::create("citadine");
        made->set_transform({glm::mat3(1.0f), {0.0f, 0.6f, 0.0f}});
        car_ = made.get();
        tree().root()->add_child(std::move(made));
        // The glass where the car's model puts it.
        car_->emplace_child<engine::Node3D>("DriverWindow")->set_position({0.82f, 1.05f, 0.25f});
        ticks(60);
        game::PlayerModelSource source;
        source.character = [arm] { return rig(arm); };
        source.clip_file = [arm](std::string_view file) -> std::unique_ptr<engine::Node3D> {
            const std::string name(file.substr(0, file.find('.')));
            if (name != "idle" && name != "walk" && name != "run" && name != "jump") return nullptr;
            return clip_file(name, arm);
        };
        auto player = std::make_unique<game::Player>();
        player->set_model_source(std::move(source));
        player_ = tree().root()->add(std::move(player));
        // Already at the window, so that the blow follows at once.
        player_->set_global_position(CarTheft::stand_transform(*car_).origin + glm::vec3(0.0f, 0.05f, 0.0f));
        ticks(30);
    }

    [[nodiscard]] game::Player& thief() const { return *player_; }
    [[nodiscard]] game::VehicleBase& car() const { return *car_; }
    [[nodiscard]] game::CarBodyState& state() const {
        return *dynamic_cast<game::CarBodyState*>(car_->find_child(game::CarBodyState::NODE_NAME));
    }
    // A bone in world space.
    [[nodiscard]] glm::vec3 at(const char* name) const {
        const engine::Skeleton3D* sk = player_->skeleton();
        return sk->global_transform().xform(sk->bone_global_pose(sk->find_bone(bone(name))).origin);
    }
    [[nodiscard]] glm::vec3 glass() const {
        return dynamic_cast<const engine::Node3D*>(car_->find_child("DriverWindow", true))->global_position();
    }

private:
    game::VehicleBase* car_ = nullptr;
    game::Player* player_ = nullptr;
};

TEST(CarTheftStrike, TheHandMeetsTheGlassAsItBreaksThenTheClipsResume) {
    StrikeWorld w(true);
    ASSERT_NE(w.thief().skeleton(), nullptr);
    ASSERT_NE(w.thief().anim_player(), nullptr);
    w.state().set_window(Glass::CLOSED);
    CarTheft& theft = *w.thief().theft();
    theft.start(w.car());

    float at_rest = -1.0f;                                   // hand to glass as the wind-up begins
    float nearest = std::numeric_limits<float>::infinity();  // closest during the blow
    float shortfall = 0.0f;                                  // how far the glass lies beyond the arm's reach
    std::optional<double> broke;
    bool paused = true;
    for (int i = 0; i < 200 && theft.active(); ++i) {
        w.ticks(1);
        const double t = theft.clock();
        const float d = glm::distance(w.at("RightHand"), w.glass());
        if (at_rest < 0.0f && t >= CarTheft::PLACE_TIME) at_rest = d;
        if (t > CarTheft::WINDUP_END && t <= CarTheft::IMPACT + 0.02) {
            nearest = std::min(nearest, d);
            const float reach = glm::distance(w.at("RightArm"), w.at("RightForeArm")) +
                                glm::distance(w.at("RightForeArm"), w.at("RightHand"));
            shortfall = std::max(shortfall, glm::distance(w.at("RightArm"), w.glass()) - reach);
        }
        if (!broke && w.state().window() == Glass::BROKEN) broke = t;
        if (t > CarTheft::PLACE_TIME + 0.02 && t < CarTheft::RETRACT_END - 0.02) paused = paused && !w.thief().anim_player()->is_playing();
    }
    ASSERT_TRUE(w.thief().is_driving());
    ASSERT_TRUE(broke.has_value());
    EXPECT_NEAR(*broke, CarTheft::IMPACT, 0.03);
    // The arm reaches for the glass as far as it goes, and the clips wait for it.
    EXPECT_GT(at_rest, 0.3f);
    EXPECT_LT(nearest, std::max(shortfall, 0.0f) + 0.06f);
    EXPECT_LT(nearest, at_rest - 0.2f);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(w.thief().anim_player()->is_playing());
}

TEST(CarTheftStrike, WithoutArmBonesTheGlassStillBreaksOnTime) {
    StrikeWorld w(false);
    ASSERT_NE(w.thief().skeleton(), nullptr);
    w.state().set_window(Glass::CLOSED);
    CarTheft& theft = *w.thief().theft();
    const bool playing = w.thief().anim_player() && w.thief().anim_player()->is_playing();
    theft.start(w.car());
    std::optional<double> broke;
    for (int i = 0; i < 200 && theft.active(); ++i) {
        w.ticks(1);
        const double t = theft.clock();
        if (!broke && w.state().window() == Glass::BROKEN) broke = t;
        // No arm to pose: the clips are left alone.
        if (t > CarTheft::PLACE_TIME && t < CarTheft::RETRACT_END && w.thief().anim_player()) {
            EXPECT_EQ(w.thief().anim_player()->is_playing(), playing) << t;
        }
    }
    ASSERT_TRUE(broke.has_value());
    EXPECT_NEAR(*broke, CarTheft::IMPACT, 0.03);
    EXPECT_TRUE(w.thief().is_driving());
}

}  // namespace
