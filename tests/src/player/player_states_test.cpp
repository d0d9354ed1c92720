// The player's movement states in a small world: each case sets a situation up, runs ticks and
// checks the state and the body that result.

#include <gtest/gtest.h>

#include <functional>

#include "engine/input/input.h"
#include "src/audio/footstep_audio.h"
#include "src/player/player.h"
#include "src/player/player_state_machine.h"
#include "tests/src/player/player_fixture.h"

namespace {

using engine::input::Input;
using engine::input::InputEvent;
using game::Player;
using test_support::PlayerWorld;

constexpr float G_TICK = 2.0f * 9.8f / 60.0f;  // m/s of fall speed gained per tick

void press_jump(Player& p) { p.handle_input(InputEvent::action_event("jump", true, 1.0f)); }

// Ticks of a fall from 2 m until the body lands (back in Idle).
int landing_ticks(PlayerWorld& w) {
    Player& p = w.player();
    p.set_global_position({0.0f, 2.0f, 0.0f});
    p.set_velocity(glm::vec3(0.0f));
    p.change_state("Fall");
    int n = 0;
    while (p.get_current_state() == "Fall" && n < 200) {
        w.ticks(1);
        ++n;
    }
    return n;
}

// The same fall with a "jump" press `lead` ticks before the landing tick; the state a few ticks
// after the landing.
std::string fall_with_jump_ahead(PlayerWorld& w, int lead) {
    const int land = landing_ticks(w);
    w.ticks(5);
    Player& p = w.player();
    p.set_global_position({0.0f, 2.0f, 0.0f});
    p.set_velocity(glm::vec3(0.0f));
    p.change_state("Fall");
    w.ticks(land - lead);
    press_jump(p);
    w.ticks(lead + 2);
    return p.get_current_state();
}

// Lands with the given fall speed (m/s) on the tick after the one that set it. The body is off
// the floor first: a body that stood there last tick would snap back onto it.
void land_at(PlayerWorld& w, float speed) {
    Player& p = w.player();
    p.set_global_position({0.0f, 3.0f, 0.0f});
    p.change_state("Fall");
    w.ticks(3);
    p.set_global_position({0.0f, 0.3f, 0.0f});
    p.set_velocity({0.0f, -(speed - G_TICK), 0.0f});
    (void)w.ticks_until("Idle", 5);
}

// A wall ahead of the player (who faces -z from the origin): its face 0.6 m away, 1 m deep.
void wall_ahead(PlayerWorld& w, float height) {
    w.add_box({0.0f, height * 0.5f, -1.1f}, {2.0f, height * 0.5f, 0.5f});
}

std::string vault_try(PlayerWorld& w) {
    Player& p = w.player();
    Input::action_press("move_forward");
    press_jump(p);
    w.ticks(1);
    return p.get_current_state();
}

struct Case {
    const char* name;
    std::function<void(PlayerWorld&)> build;  // before the player comes
    std::function<void(PlayerWorld&)> act_and_check;
};

const Case CASES[] = {
    {"a jump pressed 0.05 s before landing jumps on landing", nullptr,
     [](PlayerWorld& w) { EXPECT_EQ(fall_with_jump_ahead(w, 3), "Jump"); }},
    {"a jump pressed 0.2 s before landing is forgotten", nullptr,
     [](PlayerWorld& w) { EXPECT_EQ(fall_with_jump_ahead(w, 12), "Idle"); }},
    {"landing at 11 m/s locks the ground speed", nullptr,
     [](PlayerWorld& w) {
         land_at(w, 11.0f);
         Player& p = w.player();
         EXPECT_EQ(p.get_current_state(), "Idle");
         EXPECT_GT(p.land_lock, 0.3f);
         EXPECT_NEAR(p._dip_amount, 0.22f, 0.005f);
         // A quarter of the walk target while locked, then the whole of it.
         Input::action_press("move_forward");
         w.ticks(12);
         EXPECT_LE(glm::length(p.velocity()), 0.25f * p.tuning.walk_speed + 0.01f);
         w.ticks(30);
         EXPECT_FLOAT_EQ(p.land_lock, 0.0f);
         EXPECT_GT(glm::length(p.velocity()), 0.9f * p.tuning.walk_speed);
     }},
    {"landing at 10.9 m/s does not", nullptr,
     [](PlayerWorld& w) {
         land_at(w, 10.9f);
         EXPECT_EQ(w.player().get_current_state(), "Idle");
         EXPECT_FLOAT_EQ(w.player().land_lock, 0.0f);
     }},
    {"a soft landing dips by the least amount", nullptr,
     [](PlayerWorld& w) {
         land_at(w, 1.5f);
         EXPECT_FLOAT_EQ(w.player()._dip_amount, 0.04f);
     }},
    {"a 1.0 m wall is vaulted onto in 0.42 s", [](PlayerWorld& w) { wall_ahead(w, 1.0f); },
     [](PlayerWorld& w) {
         EXPECT_EQ(vault_try(w), "Vault");
         EXPECT_TRUE(w.ticks_until("Idle", 27));
         EXPECT_NEAR(w.player().global_position().y, 1.0f, 0.05f);
         EXPECT_LT(w.player().global_position().z, -0.6f);
     }},
    {"a 1.3 m wall makes a jump", [](PlayerWorld& w) { wall_ahead(w, 1.3f); },
     [](PlayerWorld& w) { EXPECT_EQ(vault_try(w), "Jump"); }},
    {"a 1.0 m wall under something at head height makes a jump",
     [](PlayerWorld& w) {
         wall_ahead(w, 1.0f);
         w.add_box({0.0f, 1.5f, -1.5f}, {2.0f, 0.15f, 0.2f});
     },
     [](PlayerWorld& w) { EXPECT_EQ(vault_try(w), "Jump"); }},
    {"holding forward walks for a second, then runs; letting go stands", nullptr,
     [](PlayerWorld& w) {
         Player& p = w.player();
         Input::action_press("move_forward");
         w.ticks(30);
         EXPECT_EQ(p.get_current_state(), "Walk");
         EXPECT_NEAR(glm::length(p.velocity()), p.tuning.walk_speed, 0.01f);
         w.ticks(40);
         EXPECT_EQ(p.get_current_state(), "Run");
         w.ticks(20);
         EXPECT_NEAR(glm::length(p.velocity()), p.tuning.sprint_speed, 0.01f);
         Input::action_release("move_forward");
         w.ticks(2);
         EXPECT_EQ(p.get_current_state(), "Idle");
         EXPECT_FLOAT_EQ(p.walk_hold_timer, 0.0f);
     }},
    {"a landing with forward and sprint held stands first, runs next tick", nullptr,
     [](PlayerWorld& w) {
         Input::action_press("move_forward");
         Input::action_press("sprint");
         land_at(w, 3.0f);
         EXPECT_EQ(w.player().get_current_state(), "Idle");
         w.ticks(1);
         EXPECT_EQ(w.player().get_current_state(), "Run");
     }},
    {"a dodge without input steps back about 1.7 m; the next waits for the cooldown", nullptr,
     [](PlayerWorld& w) {
         Player& p = w.player();
         const glm::vec3 from = p.global_position();
         ASSERT_TRUE(p.try_dodge());
         EXPECT_EQ(p.get_current_state(), "Dodge");
         EXPECT_TRUE(w.ticks_until("Idle", 25));
         const glm::vec3 to = p.global_position();
         EXPECT_NEAR(to.z - from.z, 1.7f, 0.15f);
         EXPECT_NEAR(to.x, from.x, 0.01f);
         EXPECT_FALSE(p.try_dodge());
         w.ticks(28);
         EXPECT_TRUE(p.try_dodge());
     }},
    {"a dodge with a threat on the left steps right", nullptr,
     [](PlayerWorld& w) {
         Player& p = w.player();
         p.threat = 1.0f;
         p.threat_from = p.global_position() + glm::vec3(-5.0f, 0.0f, 0.0f);
         ASSERT_TRUE(p.try_dodge());
         EXPECT_NEAR(p.dodge_dir.x, 1.0f, 1e-4f);
     }},
    {"no dodge in the air", nullptr,
     [](PlayerWorld& w) {
         Player& p = w.player();
         press_jump(p);
         w.ticks(2);
         ASSERT_EQ(p.get_current_state(), "Jump");
         EXPECT_FALSE(p.try_dodge());
         p.change_state("Fall");
         EXPECT_FALSE(p.try_dodge());
     }},
    {"asking for the current state again does not re-enter it; an unknown one changes nothing", nullptr,
     [](PlayerWorld& w) {
         Player& p = w.player();
         Input::action_press("move_forward");
         w.ticks(5);
         ASSERT_EQ(p.get_current_state(), "Walk");
         p.footstep_timer = 0.3f;
         p.change_state("Walk");
         EXPECT_FLOAT_EQ(p.footstep_timer, 0.3f);
         p.change_state("Nage libre");
         EXPECT_EQ(p.get_current_state(), "Walk");
     }},
};

TEST(PlayerStates, Transitions) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        PlayerWorld w;
        if (c.build) c.build(w);
        w.spawn();
        ASSERT_EQ(w.player().get_current_state(), "Idle");
        c.act_and_check(w);
    }
}

// The body starts in "Fall" and lands on the floor; without a physics world it stays put.
TEST(PlayerStates, StartsFallingAndLands) {
    PlayerWorld w;
    Player& p = *w.tree().root()->emplace_child<Player>();
    EXPECT_EQ(p.get_current_state(), "Fall");
    EXPECT_EQ(p.is_in_group(Player::GROUP), true);
    p.set_global_position({0.0f, 2.0f, 0.0f});
    w.ticks(60);
    EXPECT_EQ(p.get_current_state(), "Idle");
    EXPECT_NEAR(p.global_position().y, 0.0f, 0.02f);
    EXPECT_EQ(p.footstep_audio()->last_gait(), "land");
}

// After a deferral the body neither moves nor collides for two ticks, then falls and lands.
TEST(PlayerStates, DeferredCollisionsHoldTwoTicks) {
    PlayerWorld w;
    Player& p = w.spawn();
    p.set_global_position({0.0f, 0.05f + Player::EXIT_LIFT, 0.0f});
    p.change_state("Fall");
    p._defer_collision();
    const glm::vec3 at = p.global_position();
    w.ticks(2);
    EXPECT_EQ(p.global_position(), at);
    EXPECT_EQ(p.collision_wait(), 0);
    EXPECT_TRUE(w.ticks_until("Idle", 30));
    EXPECT_FLOAT_EQ(p._dip_amount, 0.04f);
    EXPECT_FLOAT_EQ(p.footstep_audio()->last_intensity(), 0.3f);
}

}  // namespace
