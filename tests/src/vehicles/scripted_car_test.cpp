/*
 * Advances a ScriptedCar in fixed ticks and checks how it follows a path, brakes, holds and reacts
 * to people in front of it. The first fixture uses a car outside any scene tree and counts its
 * arrived signal; the corridor fixture puts the car in a tree, where it can find walkers by group.
 * In both, place() comes before set_path(), and nothing moves until advance() is called. The
 * remaining tests cover the size read from a preset, the flashing light bar and the model built
 * for a kind.
 */
#include "src/vehicles/scripted_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/vehicles/scripted_car_model.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;

// A car alone on open ground, heading +z, with a straight path ahead of it.
class ScriptedCarTest : public ::testing::Test {
protected:
    // The midpoint makes the car pass an intermediate point before the end. The car is placed
    // first because the path's points are world positions measured from the origin it starts at.
    ScriptedCar& car_on_path(double length) {
        car->place({0.0, 0.0}, glm::dvec2(0.0, 1.0));
        car->set_path({{0.0, length / 2.0}, {0.0, length}});
        return *car;
    }
    // Ticks until the car is done or `seconds` ran out.
    void run(double seconds) {
        // Ends early once the car is done, so an arrival is not followed by further ticks. A held
        // car is not done and uses the full time.
        for (double t = 0.0; t < seconds && !car->done(); t += TICK) car->advance(TICK);
    }

    std::unique_ptr<ScriptedCar> car = std::make_unique<ScriptedCar>();
    int arrivals = 0;
    void SetUp() override { car->arrived.connect([this] { ++arrivals; }); }
};

TEST_F(ScriptedCarTest, AnEmptyPathLeavesTheCarDoneAtRest) {
    car->place({5.0, 5.0});
    car->set_path({});
    run(1.0);
    EXPECT_TRUE(car->done());
    EXPECT_DOUBLE_EQ(car->speed(), 0.0);
    EXPECT_DOUBLE_EQ(car->remaining(), 0.0);
    // Done without a signal: having nothing to drive is not an arrival.
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(car->xz(), glm::dvec2(5.0, 5.0));
}

TEST_F(ScriptedCarTest, PointsWithinReachAreSkippedButTheLastIsDrivenOnto) {
    car->place({0.0, 0.0}, glm::dvec2(0.0, 1.0));
    car->set_path({{0.0, 0.5}, {0.3, 0.8}, {0.0, 1.2}});
    // Checked before any tick, so the skipping happens in set_path() itself. The first two points
    // lie 0.5 m and about 0.85 m from the car.
    EXPECT_EQ(car->next(), 2);
    run(5.0);
    EXPECT_TRUE(car->done());
    EXPECT_NEAR(car->xz().y, 1.2, 1e-5);
    EXPECT_EQ(arrivals, 1);
}

TEST_F(ScriptedCarTest, CruisingCarBrakesOnTimeAndRestsExactlyOnTheLastPoint) {
    car_on_path(200.0);
    double braking_from = -1.0;
    double crawl = 0.0;   // m driven at the creeping end speed
    double last_speed = 0.0;
    for (double t = 0.0; t < 60.0 && !car->done(); t += TICK) {
        // Taken before the tick, so `braking_from` is the distance left when the car began to slow
        // down, not the distance after that step.
        const double before = car->remaining();
        car->advance(TICK);
        // The negative start value lets only the first drop in speed be recorded; the 1e-9 margin
        // ignores rounding while cruising.
        if (braking_from < 0.0 && car->speed() < last_speed - 1e-9) braking_from = before;
        // Speeding up does not add to this sum: at 3.5 m/s² the speed is 0.992 after 17 ticks and
        // 1.05 after 18, so it steps over 1 m/s.
        if (std::abs(car->speed() - 1.0) < 1e-9) crawl += before - car->remaining();
        last_speed = car->speed();
    }
    EXPECT_NEAR(braking_from, 9.1, 0.25);
    EXPECT_NEAR(crawl, 0.57, 0.15);
    EXPECT_TRUE(car->done());
    EXPECT_DOUBLE_EQ(car->speed(), 0.0);
    EXPECT_NEAR(car->xz().y, 200.0, 1e-4);
    EXPECT_NEAR(car->travelled(), 200.0, 1e-3);
    EXPECT_EQ(arrivals, 1);
}

TEST_F(ScriptedCarTest, HoldBrakesSmoothlyAndTheCarResumesOnTheSamePath) {
    car_on_path(500.0);
    run(6.0);
    // 11 m/s at 3.5 m/s² takes about 3.1 s, so the car is cruising well before the 6 s are over.
    ASSERT_NEAR(car->speed(), 11.0, 1e-9);
    const double at_hold = car->travelled();
    car->hold = true;
    run(3.0);
    EXPECT_DOUBLE_EQ(car->speed(), 0.0);
    // Stopping from 11 m/s in 8.6 m means about 7 m/s² (121 / 17.2), twice the acceleration
    // checked below.
    EXPECT_NEAR(car->travelled() - at_hold, 8.6, 0.3);
    // Standing still is not the same as being done: the path is kept, which lets the car set off
    // again without a new set_path().
    EXPECT_FALSE(car->done());
    car->hold = false;
    car->advance(TICK);
    car->advance(TICK);
    EXPECT_NEAR(car->speed(), 2.0 * 3.5 * TICK, 1e-9);
}

TEST_F(ScriptedCarTest, ANewPathKeepsTheSpeed) {
    car_on_path(500.0);
    car->cruise = 15.0;
    run(6.0);
    ASSERT_NEAR(car->speed(), 15.0, 1e-9);
    const glm::dvec2 here = car->xz();
    car->set_path({here + glm::dvec2(20.0, 100.0), here + glm::dvec2(20.0, 400.0)});
    car->advance(TICK);
    // The first tick on the new path must neither restart from zero nor dip, although the new
    // point lies about 11° off the old heading.
    EXPECT_NEAR(car->speed(), 15.0, 1e-9);
    EXPECT_FALSE(car->done());
}

TEST_F(ScriptedCarTest, TheCarTurnsToFaceThePointItDrivesTo) {
    car->place({0.0, 0.0}, glm::dvec2(0.0, 1.0));
    car->set_path({{100.0, 0.0}});
    run(1.0);
    // Yaw is atan2(x, z), so facing +x gives π/2.
    EXPECT_NEAR(car->yaw(), std::atan2(1.0, 0.0), 0.01);
    // The position goes straight towards the point while the body is still turning; no arc carries
    // the car along its old heading.
    EXPECT_NEAR(car->xz().y, 0.0, 1e-4);
    EXPECT_GT(car->xz().x, 1.0);
}

TEST(ScriptedCarSize, PresetMeasuresFallBackKeyByKey) {
    const engine::io::Json partial = {{"length", 5.0}, {"width", "large"}};
    const engine::io::Json list = engine::io::Json::array({1, 2});
    // Values no car has: they once made a collision box of 1e300 m or of negative size.
    const engine::io::Json absurd = {{"length", 1e300}, {"width", 0.01}, {"height", -5.0}, {"clearance", 1e30}};
    struct Case {
        const engine::io::Json* preset;
        double length, width, height, clearance;
    };
    // Each key is judged alone: in `partial` the length 5.0 is taken while the text given as width
    // falls back to 1.8. No preset, or one that is not an object, gives all four defaults, and so
    // do the absurd numbers.
    for (const Case& c : {Case{nullptr, 4.4, 1.8, 1.45, 0.14}, Case{&list, 4.4, 1.8, 1.45, 0.14},
                          Case{&partial, 5.0, 1.8, 1.45, 0.14}, Case{&absurd, 4.4, 1.8, 1.45, 0.14}}) {
        const ScriptedCarSize s = ScriptedCarSize::from_preset(c.preset);
        EXPECT_DOUBLE_EQ(s.length, c.length);
        EXPECT_DOUBLE_EQ(s.width, c.width);
        EXPECT_DOUBLE_EQ(s.height, c.height);
        EXPECT_DOUBLE_EQ(s.clearance, c.clearance);
    }
    const ScriptedCar car("police", ScriptedCarSize::from_preset(&partial));
    EXPECT_DOUBLE_EQ(car.half_length(), 2.5);
    EXPECT_EQ(car.name(), "Scriptee_police");
    EXPECT_TRUE(car.is_in_group("vehicles"));
    EXPECT_TRUE(car.is_in_group("scripted_cars"));
    // A kind from mission data never names a file outside the vehicles folder.
    EXPECT_EQ(ScriptedCar::create("../../police")->name(), "Scriptee_berline");
}

// The corridor ahead of a rolling car, on a tree with people standing around.
class CorridorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree owns the car; this pointer is only a view of it.
        car = tree.root()->emplace_child<ScriptedCar>();
        car->place({0.0, 0.0}, glm::dvec2(0.0, 1.0));
        car->set_path({{0.0, 300.0}});
        for (int i = 0; i < 30; ++i) car->advance(TICK);   // rolling at 5 m/s or more
    }
    // Someone standing in the street, in group "npc" or "player".
    PlayerStandIn& stand(const char* group, glm::dvec2 offset, bool driving = false) {
        auto* w = tree.root()->emplace_child<PlayerStandIn>("Walker", group);
        w->driving = driving;
        // Offsets are counted from the nose, x sideways and y ahead, and are not rotated. They fit
        // only because the car in this fixture heads along +z.
        const glm::dvec2 nose = car->xz() + glm::dvec2(0.0, car->half_length());
        w->set_global_position(glm::vec3(static_cast<float>(nose.x + offset.x), 0.0f, static_cast<float>(nose.y + offset.y)));
        return *w;
    }
    // Always uses the full time, with no check for done, and returns the speed at the end.
    double run(double seconds) {
        for (double t = 0.0; t < seconds; t += TICK) car->advance(TICK);
        return car->speed();
    }

    engine::SceneTree tree;
    ScriptedCar* car = nullptr;
};

TEST_F(CorridorTest, APedestrianAheadStopsTheCarThenItCreepsOn) {
    PlayerStandIn& w = stand("npc", {1.0, 3.0});
    EXPECT_DOUBLE_EQ(run(2.0), 0.0);
    EXPECT_TRUE(car->_blocked());
    // Standing in front of the nose: the pedestrian moves along with the car so it stays there.
    double crept = 0.0;
    for (double t = 0.0; t < 5.0; t += TICK) {
        const glm::dvec2 before = car->xz();
        car->advance(TICK);
        crept = std::max(crept, car->speed());
        const glm::dvec2 moved = car->xz() - before;
        // Moving the walker by the car's own step keeps the gap constant, so the car stays blocked
        // for the whole 5 s and its top speed can be compared with CRAWL.
        w.set_global_position(w.global_position() + glm::vec3(static_cast<float>(moved.x), 0.0f, static_cast<float>(moved.y)));
    }
    EXPECT_NEAR(crept, ScriptedCar::CRAWL, 1e-9);
    // A hidden walker no longer blocks, though it is still in the tree and its group. The 4 s that
    // follow cover the 3.1 s needed to reach cruise from rest.
    w.set_visible(false);
    EXPECT_NEAR(run(4.0), car->cruise, 1e-9);
}

TEST_F(CorridorTest, PeopleBesideTheCorridorOrDrivingDoNotBlock) {
    struct Case {
        const char* group;
        glm::dvec2 offset;
        bool driving;
    };
    // Each stands for one scan (every 0.2 s) while the car rolls on by less than half a metre.
    for (const Case& c : {Case{"npc", {1.3, 3.0}, false}, Case{"npc", {0.5, -1.2}, false},
                          Case{"player", {0.0, 3.0}, true}, Case{"npc", {0.0, 9.9}, false}}) {
        PlayerStandIn& w = stand(c.group, c.offset, c.driving);
        // Slightly longer than the 0.2 s between scans, so at least one scan sees this walker.
        run(0.22);
        EXPECT_FALSE(car->_blocked()) << c.group << " " << c.offset.x << ", " << c.offset.y;
        // Takes the walker out before the next case, so that each is judged alone.
        const auto gone = tree.root()->remove_child(&w);
    }
    // The same spot as the driving player above, now on foot: this one blocks, so it was the
    // driving flag that made the difference.
    stand("player", {0.0, 3.0});
    run(0.22);
    EXPECT_TRUE(car->_blocked());
}

TEST(ScriptedCarModel, LightBarBoxesFlashInAlternation) {
    struct Case {
        double t;
        float left, right;
    };
    for (const Case& c : {Case{0.0, 3.0f, 3.0f}, Case{0.02, 4.5f, 3.0f}, Case{0.1, 6.0f, 3.0f}, Case{0.3, 0.2f, 6.0f},
                          Case{0.47 + 0.005, 0.2f, 0.2f}, Case{0.47 + 0.1, 6.0f, 0.2f}}) {
        // Both boxes start at 3.0, and the left one is halfway to 6.0 at 0.02 s. That starting
        // level does not come back: the right box gives 3.0 at 0.1 s but 0.2 at 0.57 s, so the
        // energy can't be worked out from the place in the cycle alone.
        EXPECT_NEAR(ScriptedCarModel::bar_energy(c.t, true), c.left, 1e-3) << c.t;
        EXPECT_NEAR(ScriptedCarModel::bar_energy(c.t, false), c.right, 1e-3) << c.t;
    }
}

TEST(ScriptedCarModel, TheLightBarIsAddedOnce) {
    ScriptedCar car("police");
    ScriptedCarModel::light_bar(car);
    ScriptedCarModel::light_bar(car);
    int bars = 0;
    // Counted by name among the direct children, since a second bar would be one more child beside
    // the first.
    for (const auto& c : car.get_children()) bars += c->name() == ScriptedCarModel::BAR_NAME ? 1 : 0;
    EXPECT_EQ(bars, 1);
    // A kind without a drivable model stays an invisible box.
    ScriptedCar ghost("fantome");
    ScriptedCarModel::build(ghost);
    EXPECT_EQ(ghost.find_child("Model"), nullptr);
}

}  // namespace
}  // namespace game
