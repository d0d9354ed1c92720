// The animated way into and out of a car: the door path's geometry, the phases of an entry
// from either side, what cancels or refuses it, and the rise to a free spot.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "src/missions/contracts/mission_service.h"
#include "src/player/player.h"
#include "src/player/vehicle_entry.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/player/player_fixture.h"

namespace {

using engine::input::Input;
using game::Player;
using game::VehicleBase;
using game::VehicleEntry;
using Phase = game::VehicleEntry::Phase;

// Both are in the car's own frame: +x is the driver's side, +z the front. The door point stands
// 1.4 - 0.9 = 0.5 m off the flank.
constexpr glm::vec3 HALF{0.9f, 0.7f, 2.1f};
constexpr glm::vec3 DOOR{1.4f, 0.0f, 0.1f};

// The path gains a corner for each end of the car that has to be rounded. From beside the door it
// is the door alone, from ahead or behind one corner and the door, from the other flank two
// corners. There the sign of z picks the end: 0.5 goes round the front, -0.5 round the rear.
TEST(VehicleEntryPath, AroundTheNearerEndFromTheOtherSide) {
    struct Row {
        const char* name;
        glm::vec3 from;
        int side;
        std::vector<glm::vec3> path;
    };
    // Corner points lie AROUND metres outside the body on both axes, so that the walk between them
    // clears the car.
    const float c = HALF.x + VehicleEntry::AROUND;
    const float e = HALF.z + VehicleEntry::AROUND;
    const std::vector<Row> rows{
        {"beside the door already", {1.0f, 0.0f, 1.0f}, 1, {DOOR}},
        {"alongside the other flank, front half", {-2.0f, 0.0f, 0.5f}, 1, {{-c, 0, e}, {c, 0, e}, DOOR}},
        {"alongside the other flank, rear half", {-2.0f, 0.0f, -0.5f}, 1, {{-c, 0, -e}, {c, 0, -e}, DOOR}},
        {"ahead of the car", {0.0f, 0.0f, 4.0f}, 1, {{c, 0, e}, DOOR}},
        {"the passenger door from behind", {0.0f, 0.0f, -4.0f}, -1, {{-c, 0, -e}, {-1.4f, 0, 0.1f}}},
    };
    for (const Row& r : rows) {
        // The passenger door is the driver's mirrored in x, matching the last row's end point.
        const glm::vec3 door = r.side > 0 ? DOOR : glm::vec3(-1.4f, 0.0f, 0.1f);
        const auto path = VehicleEntry::path_to_door(HALF, door, r.from, r.side);
        // Stops on a length mismatch, as the loop below indexes both lists by the same i.
        ASSERT_EQ(path.size(), r.path.size()) << r.name;
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_NEAR(glm::length(path[i] - r.path[i]), 0.0f, 1e-5f) << r.name << " point " << i;
        }
    }
}

// A world with the player and one settled car at the origin, facing +z, ready for an entry. Tests
// place the player afterwards and run two ticks before asking for anything.
class EntryWorld : public test_support::PlayerWorld {
public:
    EntryWorld() {
        for (const char* a : {"interact", "vehicle_exit", "accelerate", "brake", "steer_left", "steer_right", "handbrake"}) {
            Input::map().add_action(a);
        }
        spawn();
        auto made = game::VehicleFactory::create("citadine");
        made->set_transform({glm::mat3(1.0f), {0.0f, 0.6f, 0.0f}});
        // The tree takes ownership on the next line; the plain pointer is kept first because the
        // unique_ptr is empty after the move.
        car_ = made.get();
        tree().root()->add_child(std::move(made));
        // The car is created 0.6 m up and needs this time to come to rest on its wheels.
        ticks(60);
    }

    VehicleBase& car() const { return *car_; }
    VehicleEntry& entry() const { return *player().entry(); }
    // Null when the car has no such child or it is of another type, so callers have to test it.
    game::CarBodyState* body_state() const { return dynamic_cast<game::CarBodyState*>(car_->find_child("BodyState")); }

    // Ticks until the player drives, at most `limit`; the phases seen on the way, in order.
    std::vector<Phase> run_entry(int limit) {
        std::vector<Phase> seen;
        for (int i = 0; i < limit && !player().is_driving(); ++i) {
            // The phase is read before each tick and repeats are dropped, so a phase appears once
            // however long it lasts. The loop ends as soon as the player drives; whatever phase
            // follows the seat is not listed.
            if (seen.empty() || seen.back() != entry().phase()) seen.push_back(entry().phase());
            // The door is sampled during OPEN only, and once seen ajar it stays noted even if it
            // closes again before the entry ends.
            if (entry().phase() == Phase::OPEN && body_state()) door_moved = door_moved || body_state()->door_amount() > 0.0;
            ticks(1);
        }
        return seen;
    }

    // Set by run_entry() and not cleared by it, so a second run in the same world would inherit
    // the first one's result.
    bool door_moved = false;

private:
    VehicleBase* car_ = nullptr;
};

// The full sequence from the near side. The player stands at x = 2.4, beyond the door point, so
// the walk is short and the three phases must come in this order within 240 ticks.
TEST(VehicleEntry, FromTheDriversSideTheDoorOpensAndThePlayerSits) {
    EntryWorld w;
    w.player().set_global_position({2.4f, 0.05f, 0.5f});
    w.ticks(2);
    ASSERT_TRUE(w.entry().begin_enter(w.car()));
    EXPECT_EQ(w.entry().side(), 1);
    const auto seen = w.run_entry(240);
    EXPECT_TRUE(w.player().is_driving());
    EXPECT_EQ(seen, (std::vector<Phase>{Phase::APPROACH, Phase::OPEN, Phase::SIT}));
    EXPECT_TRUE(w.door_moved);
    EXPECT_FALSE(w.entry().active());
}

// Starting at x = -2.4 makes the passenger side the near one: side() is -1 and the path is a
// single point. The entry still ends at the wheel, without the door amount rising during OPEN.
TEST(VehicleEntry, FromThePassengerSideThePathGoesRoundAndNoDoorOpens) {
    EntryWorld w;
    w.player().set_global_position({-2.4f, 0.05f, 0.5f});
    w.ticks(2);
    ASSERT_TRUE(w.entry().begin_enter(w.car()));
    EXPECT_EQ(w.entry().side(), -1);
    EXPECT_EQ(w.entry().path().size(), 1u);
    (void)w.run_entry(300);
    EXPECT_TRUE(w.player().is_driving());
    EXPECT_FALSE(w.door_moved);
}

TEST(VehicleEntry, AMoveKeyCancelsTheApproach) {
    EntryWorld w;
    w.player().set_global_position({-2.4f, 0.05f, 3.0f});
    w.ticks(2);
    ASSERT_TRUE(w.entry().begin_enter(w.car()));
    // Five ticks let the approach get under way, so that the key interrupts a walk already begun.
    w.ticks(5);
    Input::action_press("move_back");
    w.ticks(2);
    Input::action_release("move_back");
    EXPECT_FALSE(w.entry().active());
    EXPECT_FALSE(w.player().is_driving());
}

// Each refusal is tested alone: the other driver is removed before the car is turned over,
// otherwise the second check could pass for the first reason.
TEST(VehicleEntry, RefusedForAFlippedOrTakenCar) {
    EntryWorld w;
    engine::Node3D other("Autre");
    w.car().set_driver(&other);
    EXPECT_FALSE(w.entry().begin_enter(w.car()));
    // Also needed because `other` is declared after the world and so destroyed before it; the car
    // must not keep a pointer to it.
    w.car().set_driver(nullptr);
    // Half a turn about the car's long axis puts it on its roof. No tick runs before the question,
    // so the refusal has to come from the transform as it stands.
    w.car().set_global_transform({glm::mat3(glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)), {0, 1.5f, 0}});
    EXPECT_FALSE(w.entry().begin_enter(w.car()));
}

// Driving ends the moment begin_exit() succeeds, while the body is still rising in STAND. Whoever
// asks is_driving() during the rise therefore gets false, and active() tells that the exit is not
// over.
TEST(VehicleEntry, TheRiseEndsOnTheFreeSpotWithCollisionsBackLater) {
    EntryWorld w;
    w.player().enter_vehicle(w.car());
    w.ticks(5);
    ASSERT_TRUE(w.entry().begin_exit());
    EXPECT_FALSE(w.player().is_driving());
    EXPECT_EQ(w.entry().phase(), Phase::STAND);
    for (int i = 0; i < 60 && w.entry().active(); ++i) w.ticks(1);
    EXPECT_FALSE(w.entry().active());
    // Beside the driver's door, 0.05 m up, collisions back two ticks after the rise.
    EXPECT_GT(w.player().global_position().x, 0.9f);
    EXPECT_NEAR(w.player().global_position().y, Player::EXIT_LIFT, 0.03f);
    // Checked right after the rise, as further ticks would count the wait down to zero.
    EXPECT_GT(w.player().collision_wait(), 0);
    // Still facing along the car, so that the camera behind him looks along its flank.
    const glm::vec3 along = glm::normalize(w.car().global_transform().basis[2]);
    EXPECT_NEAR(glm::dot(w.player().forward(), along), 1.0f, 1e-3f);
}

TEST(VehicleEntry, AgainstAWallTheRiseGoesToAnotherSide) {
    EntryWorld w;
    // The wall's near face is at x = 1.6 - 0.5 = 1.1 and it runs from z = -6 to 6, longer than the
    // car, so the usual spot by the driver's door is taken.
    w.add_box({1.6f, 1.5f, 0.0f}, {0.5f, 1.5f, 6.0f});
    w.ticks(2);
    w.player().enter_vehicle(w.car());
    w.ticks(2);
    ASSERT_TRUE(w.entry().begin_exit());
    for (int i = 0; i < 60 && w.entry().active(); ++i) w.ticks(1);
    const glm::vec3 p = w.player().global_position();
    EXPECT_TRUE(p.x < 0.0f || std::abs(p.z) > 2.1f) << p.x << ", " << p.z;
    // Whichever side was chosen, the body keeps 0.3 m from the wall's face: x stays below 0.8.
    EXPECT_LT(p.x, 1.1f - 0.3f);
}

// With no free spot begin_exit() returns false and changes nothing, so the player still drives.
// The interact key then falls back on the instant exit, which leaves no animation running.
TEST(VehicleEntry, BoxedInTheKeyLeavesAtOnce) {
    EntryWorld w;
    // Walls 4 m high hugging both flanks and both ends: no spot beside the car.
    w.add_box({1.3f, 2.0f, 0.0f}, {0.2f, 2.0f, 9.0f});
    w.add_box({-1.3f, 2.0f, 0.0f}, {0.2f, 2.0f, 9.0f});
    w.add_box({0.0f, 2.0f, 2.6f}, {9.0f, 2.0f, 0.2f});
    w.add_box({0.0f, 2.0f, -2.6f}, {9.0f, 2.0f, 0.2f});
    w.ticks(2);
    w.player().enter_vehicle(w.car());
    w.ticks(2);
    EXPECT_FALSE(w.entry().begin_exit());
    EXPECT_TRUE(w.player().is_driving());
    w.player().handle_input(engine::input::InputEvent::action_event("interact", true, 1.0f));
    EXPECT_FALSE(w.player().is_driving());
    EXPECT_FALSE(w.entry().active());
}

// A mission service that answers the key or lets it through, and records where it was asked.
class KeyMissions : public engine::Node, public game::MissionService {
public:
    // The test never hands this node to the player; joining the group is what lets it be found.
    KeyMissions() : engine::Node("Missions") { add_to_group(GROUP); }
    [[nodiscard]] std::vector<game::MissionTargetPlace> known_places() const override { return {}; }
    [[nodiscard]] std::optional<game::RunningMission> running() const override { return std::nullopt; }
    [[nodiscard]] std::optional<game::MissionPlace> place(std::string_view) const override { return std::nullopt; }
    // Every question is recorded, whatever the answer, so the size of `asked` counts how often the
    // key got this far.
    bool try_talk(glm::dvec2 at) override {
        asked.push_back(at);
        return answer;
    }
    // True means that the mission took the key press; false lets it go on to the car.
    bool answer = true;
    std::vector<glm::dvec2> asked;
};

TEST(VehicleEntry, OnFootTheMissionsAreAskedBeforeTheCarAndAnAnswerEndsThePress) {
    EntryWorld w;
    auto* missions = w.tree().root()->emplace_child<KeyMissions>();
    w.player().set_global_position({2.4f, 0.05f, 0.5f});  // beside the driver's door
    w.ticks(2);
    // Taken before the press, so that the place asked about is compared with where the player
    // stood then.
    const glm::vec3 feet = w.player().global_position();
    w.player().handle_input(engine::input::InputEvent::action_event("interact", true, 1.0f));
    ASSERT_EQ(missions->asked.size(), 1U);
    EXPECT_NEAR(missions->asked[0].x, feet.x, 1e-3);
    // The second component of the ground position is the world's z.
    EXPECT_NEAR(missions->asked[0].y, feet.z, 1e-3);
    // Half a second in which a wrongly started entry would show itself.
    w.ticks(30);
    EXPECT_FALSE(w.entry().active());
    EXPECT_FALSE(w.player().is_driving());
    // Let through, the same press goes on to the car.
    missions->answer = false;
    w.player().handle_input(engine::input::InputEvent::action_event("interact", true, 1.0f));
    w.run_entry(600);
    EXPECT_TRUE(w.player().is_driving());
    // At the wheel the key never reaches the missions.
    w.player().handle_input(engine::input::InputEvent::action_event("interact", true, 1.0f));
    // One question from each of the two presses on foot; the third press, made at the wheel, adds
    // none.
    EXPECT_EQ(missions->asked.size(), 2U);
}

}  // namespace
