// The player and a real ferry: boarding from the pontoon side, riding it out, and diving off
// on the side he stands while it sails.

#include <gtest/gtest.h>

#include "src/navibus/ferry_vehicle.h"
#include "src/player/boat_passenger.h"
#include "src/player/vehicle_rider.h"
#include "tests/src/navibus/ferry_data_fixture.h"
#include "tests/src/navibus/ferry_test_routes.h"
#include "tests/src/player/player_fixture.h"

namespace game {
namespace {

using ferry_test::day;
using ferry_test::every;
using ferry_test::Json;

class FerryBoarding : public ferry_test::GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // North from the origin; the pontoon at A lies to port (west), level with the deck.
        route = ferry_test::route({{0, 0}, {0, 200}, {0, 400}}, {"A", "B"}, {0, 400}, "NL", 0,
                                  Json{{"A", {{"berths", {{"NL", {{"out", {1, 0}}}}}}}}});
        boat = world.tree().root()->emplace_child<FerryVehicle>("Bateau NL 0");
        boat->level_at = [](glm::dvec3) { return -FerryVehicle::DECK; };
        boat->cycle.timetable = std::make_shared<FerryTimetable>(
            ferry_test::timetable_file("NL", {{{"A", "B"}, "weekday", day(every(420, 720, 15), {5})}}));
        boat->cycle.hour = 8.0;
        boat->start_on(route, 8.0);
    }
    // The boat and the world together, until `done` (true), at most `seconds`.
    template <class F>
    bool until(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            boat->advance(test_support::PlayerWorld::TICK);
            world.ticks(1);
        }
        return done();
    }

    test_support::PlayerWorld world;
    std::shared_ptr<FerryRoute> route;
    FerryVehicle* boat = nullptr;
};

TEST_F(FerryBoarding, BoardsFromThePontoonRidesAndDivesOffToPort) {
    Player& p = world.spawn({-4.2f, 0.0f, -4.5f});
    ASSERT_TRUE(p.try_board());
    ASSERT_TRUE(until([&] { return p.is_aboard(); }, 6.0));
    EXPECT_EQ(p.riding_tram(), static_cast<engine::Node3D*>(boat));
    EXPECT_EQ(boat->rider_part(), 0);
    EXPECT_FALSE(BoatPassenger::can_dive(p));  // still at the pontoon
    // The boat leaves with him.
    ASSERT_TRUE(until([&] { return boat->cycle.motion.distance > 30.0; }, 60.0));
    EXPECT_LT(p.global_position().z, -25.0f);
    EXPECT_NEAR(p.global_position().y, 0.0f, 0.1f);
    // He walks to the port half of the deck and jumps.
    ASSERT_EQ(p.rider()->phase(), VehicleRider::Phase::WALK);
    p.rider()->update(0.5, {-1.0f, 0.0f}, false);
    ASSERT_LT(p.rider()->pos().x, 0.0f);
    ASSERT_TRUE(BoatPassenger::can_dive(p));
    const glm::vec3 hull = boat->hull_position();
    ASSERT_TRUE(BoatPassenger::dive(p));
    EXPECT_EQ(p.riding_tram(), nullptr);
    EXPECT_LT(p.global_position().x, hull.x - 2.6f - 1.0f);
    EXPECT_EQ(boat->exit_side(), 0);
    EXPECT_EQ(boat->rider_part(), -1);
}

}  // namespace
}  // namespace game
