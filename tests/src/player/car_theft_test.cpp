// The theft's timeline on a car beside the player: the glass, the door, the wheel, and the
// walk's geometry.

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/input.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/player/player_fixture.h"

namespace {

using game::CarTheft;
using game::Glass;
using game::VehicleBase;

// A world with one live car at the origin and a spawned player, for thefts of a vehicle already in
// the scene. The tree owns the car; car_ is a plain pointer that holds for as long as the world
// does.
class TheftWorld : public test_support::PlayerWorld {
public:
    TheftWorld() {
        for (const char* a : {"interact", "accelerate", "brake", "steer_left", "steer_right", "handbrake"}) {
            engine::input::Input::map().add_action(a);
        }
        spawn();
        auto made = game::VehicleFactory::create("citadine");
        made->set_transform({glm::mat3(1.0f), {0.0f, 0.6f, 0.0f}});
        // Taken before the move below, which leaves made empty.
        car_ = made.get();
        tree().root()->add_child(std::move(made));
        // The car is created at y 0.6, so it gets sixty ticks before a test derives the standing
        // place from its transform.
        ticks(60);
    }

    VehicleBase& car() const { return *car_; }
    CarTheft& theft() const { return *player().theft(); }
    // The cast result is dereferenced unchecked, so the car must have a BodyState child of this
    // type.
    game::CarBodyState& state() const { return *dynamic_cast<game::CarBodyState*>(car_->find_child("BodyState")); }

    // A mark of -1 means the event was not seen; the open window test relies on that for the
    // glass.
    struct Timeline {
        double broke = -1.0;   // theft clock when the glass broke
        double opened = -1.0;  // when the door began to open
        double wheel = -1.0;   // when the player took the wheel
    };

    // Call it after start(). It samples once after each tick, so a mark can trail its event by up
    // to a tick, which is why the tests allow a tick or more of slack. It gives up after 300 ticks
    // if the theft is still active.
    Timeline run() {
        Timeline tl;
        for (int i = 0; i < 300 && theft().active(); ++i) {
            ticks(1);
            const double c = theft().clock();
            // The test for a negative mark keeps the first sighting; later ticks with the glass
            // still broken don't move it.
            if (tl.broke < 0.0 && state().window() == Glass::BROKEN) tl.broke = c;
            if (tl.opened < 0.0 && state().door_amount() > 0.0) tl.opened = c;
        }
        // Read once the loop has ended: the clock keeps its value after the theft is over. If the
        // player isn't driving, the mark stays at -1.
        if (player().is_driving()) tl.wheel = theft().clock();
        return tl;
    }

private:
    VehicleBase* car_ = nullptr;
};

constexpr double TICK = test_support::PlayerWorld::TICK;

TEST(CarTheft, ClosedWindowBrokenThenDoorThenWheel) {
    TheftWorld w;
    w.state().set_window(Glass::CLOSED);
    // Already at the window: the walk takes its shortest time.
    w.player().set_global_position(CarTheft::stand_transform(w.car()).origin + glm::vec3(0.0f, 0.05f, 0.0f));
    w.theft().start(w.car());
    EXPECT_TRUE(w.theft().active());
    EXPECT_EQ(w.theft().hint_text(), "");
    const auto tl = w.run();
    EXPECT_NEAR(tl.broke, CarTheft::IMPACT, 1.5 * TICK);
    // One tick looser than the other marks, because the door counts as opening only once its
    // amount is above zero.
    EXPECT_NEAR(tl.opened, CarTheft::OPEN_AFTER_BREAK, 2.5 * TICK);
    // The entry delay runs from the opening of the door, not from the blow, so the two constants
    // add up.
    EXPECT_NEAR(tl.wheel, CarTheft::OPEN_AFTER_BREAK + CarTheft::ENTER_DELAY, 1.5 * TICK);
    EXPECT_TRUE(w.player().is_driving());
    EXPECT_EQ(w.car().driver(), &w.player());
}

TEST(CarTheft, OpenWindowGoesStraightToTheDoor) {
    TheftWorld w;
    w.state().set_window(Glass::OPEN);
    // Away from the window, so there is a walk to make, yet the expected time below has no term
    // for its distance.
    w.player().set_global_position({4.0f, 0.05f, -1.0f});
    w.theft().start(w.car());
    const auto tl = w.run();
    EXPECT_LT(tl.broke, 0.0);
    EXPECT_NEAR(tl.wheel, CarTheft::OPEN_WINDOW_DOWN + CarTheft::ENTER_DELAY, 1.5 * TICK);
    EXPECT_EQ(w.state().window(), Glass::OPEN);
}

TEST(CarTheft, CancelLeavesThePlayerOnFootAndTheCarAsItIs) {
    TheftWorld w;
    w.state().set_window(Glass::CLOSED);
    w.player().set_global_position(CarTheft::stand_transform(w.car()).origin + glm::vec3(0.0f, 0.05f, 0.0f));
    w.theft().start(w.car());
    for (int i = 0; i < 40; ++i) w.ticks(1);  // past the blow
    w.theft().cancel();
    // Half a minute's worth is not needed: thirty further ticks are enough to show that the
    // cancelled theft doesn't resume and seat the player.
    w.ticks(30);
    EXPECT_FALSE(w.theft().active());
    EXPECT_FALSE(w.player().is_driving());
    // Cancelling doesn't undo the blow.
    EXPECT_EQ(w.state().window(), Glass::BROKEN);
}

TEST(CarTheft, TheWalkGoesRoundToTheDriversWindow) {
    TheftWorld w;
    const engine::Transform3D stand = CarTheft::stand_transform(w.car());
    // Beside the driver's window (+x), facing the car's side.
    EXPECT_GT(stand.origin.x, 0.9f);
    // Forward is -z of the basis, so x = -1 looks from the +x side straight at the car.
    const glm::vec3 facing = -stand.basis[2];
    EXPECT_NEAR(facing.x, -1.0f, 1e-4f);
    // From the passenger side the route passes both corners of the nearer end.
    const auto route = CarTheft::route_to(w.car(), {-3.0f, 0.0f, 0.5f}, stand.origin);
    // Start, two corners, standing place. It is an assertion because the checks below index into
    // the route. The start at z 0.5 is nearer the +z end, hence corners beyond z 2.
    ASSERT_EQ(route.size(), 4u);
    EXPECT_LT(route[1].x, 0.0f);
    EXPECT_GT(route[1].z, 2.0f);
    EXPECT_GT(route[2].x, 0.0f);
    const std::vector<glm::vec3> line{{0, 0, 0}, {1, 0, 0}, {1, 0, 3}};
    // The line is 1 + 3 = 4 m long, so half of it is 2 m: the whole first leg and 1 m of the
    // second.
    EXPECT_EQ(CarTheft::along(line, 0.5), glm::vec3(1, 0, 1));
    // A share above 1 stops at the last point.
    EXPECT_EQ(CarTheft::along(line, 2.0), glm::vec3(1, 0, 3));
}

// A parked car beside the player, its record in the parked layer.
class ParkedTheftWorld : public test_support::PlayerWorld {
public:
    explicit ParkedTheftWorld(glm::vec3 at, bool window_open) {
        for (const char* a : {"interact", "accelerate", "brake", "steer_left", "steer_right", "handbrake"}) {
            engine::input::Input::map().add_action(a);
        }
        layer_ = tree().root()->add(std::make_unique<game::ParkedCars>());
        game::ParkedCar car;
        car.xform = glm::translate(glm::mat4(1.0f), at);
        car.model = 3;
        // The alpha carries the window state, 0 for open and 1 for closed; only the first three
        // values are paint.
        car.color = glm::vec4(0.13f, 0.2f, 0.42f, window_open ? 0.0f : 1.0f);
        layer_->set_tile(7, {car});
        spawn();
    }

    game::ParkedCars& layer() const { return *layer_; }
    CarTheft& theft() const { return *player().theft(); }

private:
    game::ParkedCars* layer_ = nullptr;
};

TEST(CarTheft, AParkedCarWithinReachIsTakenAtItsPlaceAndDrivenOff) {
    struct Case {
        bool window_open;
        std::string_view hint;
        std::string_view action;
        Glass glass_at_the_wheel;
    };
    const Case cases[] = {
        {false, CarTheft::HINT_BREAK, "casser_vitre", Glass::BROKEN},
        {true, CarTheft::HINT_OPEN, "ouvrir_porte", Glass::OPEN},
    };
    // A new world for each case, since a theft takes the record out of the layer.
    for (const Case& c : cases) {
        const glm::vec3 spot(2.4f, 0.0f, 0.5f);
        ParkedTheftWorld w(spot, c.window_open);
        EXPECT_EQ(w.theft().current_hint(), c.hint);
        EXPECT_EQ(w.theft().current_action(), c.action);
        ASSERT_TRUE(w.theft().try_steal());
        VehicleBase* car = w.theft().vehicle();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name(), "VoitureVolee_0");
        EXPECT_LT(glm::distance(car->global_position(), spot), 0.05f);
        // The car has moved from the records to the promoted list, whose entry points to the very
        // vehicle being stolen, so it is never counted twice.
        EXPECT_EQ(w.layer().car_count(), 0);
        ASSERT_EQ(w.layer().promoted().size(), 1u);
        EXPECT_EQ(w.layer().promoted().front().vehicle.get(), car);
        for (int i = 0; i < 300 && w.theft().active(); ++i) w.ticks(1);
        ASSERT_TRUE(w.player().is_driving()) << c.hint;
        EXPECT_EQ(w.player().current_vehicle(), car);
        const auto* state = dynamic_cast<const game::CarBodyState*>(car->find_child("BodyState"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->window(), c.glass_at_the_wheel) << c.hint;
        // The paint of the record must survive the change to a live vehicle.
        EXPECT_NEAR(glm::distance(state->paint()->color, glm::vec3(0.13f, 0.2f, 0.42f)), 0.0f, 1e-4f);
    }
}

TEST(CarTheft, AParkedCarOutOfReachIsNeitherOfferedNorTaken) {
    // At x 3.2 the car is too far, where x 2.4 in the test above is near enough. The refused
    // attempt must leave the record in place.
    ParkedTheftWorld w({3.2f, 0.0f, 0.0f}, false);
    EXPECT_EQ(w.theft().current_hint(), "");
    EXPECT_FALSE(w.theft().try_steal());
    EXPECT_FALSE(w.theft().active());
    EXPECT_EQ(w.layer().car_count(), 1);
}

}  // namespace
