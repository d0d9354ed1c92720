// The ridable contract's shared rules: which stopped ride boards nearest, and the room of a
// section (walls, open ends, boxes, doors and seats).

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/ridable_stand_in.h"
#include "src/tram/ride_info.h"
#include "src/tram/vehicle_interior.h"

namespace {

using game::InteriorBox;
using game::RidableStandIn;
using game::RidableVehicle;
using game::TramMotionState;
using game::VehicleInterior;

// Builds a ride of a single 10 m section with no interior, which is enough for the footprint and
// door rules.
std::unique_ptr<RidableStandIn> ride_at(float x, TramMotionState state = TramMotionState::DWELLING) {
    auto r = std::make_unique<RidableStandIn>(std::vector<RidableStandIn::Section>{{10.0f, nullptr}});
    r->set_position({x, 0.0f, 0.0f});
    r->state = state;
    return r;
}

TEST(RidableVehicle, FindBoardableTakesTheNearestStoppedRide) {
    // Footprints 2.4 m wide: a ride at x = 5 has its near side at 3.8.
    const auto near = ride_at(5.0f);
    // Its near side is at x = -4.8, so from the origin it is 4.8 m away and out of reach even when
    // it is the only ride.
    const auto far = ride_at(-6.0f);
    // Its near side would be only 0.8 m from the origin, so it would win if moving rides were not
    // skipped.
    const auto moving = ride_at(2.0f, TramMotionState::RUNNING);
    const auto twin = ride_at(5.0f);
    struct Case {
        const char* name;
        std::vector<RidableVehicle*> rides;
        glm::vec3 point;
        const RidableVehicle* want;
    };
    // The order within each list matters: the twins tie at 3.8 m and the later one must win. The
    // section reaches 5 m either way along z, so the point at z = 9.6 is 4.6 m past its end, just
    // over the 4.5 m reach, while (5.5, 3.0) lies inside the footprint and is at distance zero.
    const Case cases[] = {
        {"the nearer of two", {far.get(), near.get()}, {0, 0, 0}, near.get()},
        {"a moving ride is skipped", {moving.get(), far.get(), near.get()}, {0, 0, 0}, near.get()},
        {"beyond 4.5 m: none", {far.get()}, {0, 0, 0}, nullptr},
        {"on equal distances the later one", {near.get(), twin.get()}, {0, 0, 0}, twin.get()},
        {"standing on the footprint", {far.get(), near.get()}, {5.5f, 0, 3.0f}, near.get()},
        {"past the section's end", {near.get()}, {5.0f, 0, 9.6f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RidableVehicle::find_boardable(c.rides, c.point), c.want);
    }
    EXPECT_NEAR(RidableVehicle::footprint_distance(*near, {0, 0, 0}), 3.8f, 1e-5f);
}

TEST(RidableVehicle, DoorsOpenOnlyDwellingAndOpeningWithTimeLeft) {
    const auto r = ride_at(0.0f);
    struct Case {
        TramMotionState state;
        double dwell, doors;
        bool open, opening;
    };
    // Open depends on how far the doors have moved, and 0.6 is not enough; opening depends on the
    // dwell time left, and 1.0 is too little. Either can hold without the other, but braking rules
    // out both.
    const Case cases[] = {
        {TramMotionState::DWELLING, 10.0, 1.0, true, true},
        {TramMotionState::DWELLING, 10.0, 0.6, false, true},
        {TramMotionState::DWELLING, 1.0, 1.0, true, false},
        {TramMotionState::BRAKING, 10.0, 1.0, false, false},
    };
    // One ride serves every case, so all three inputs are overwritten each time and nothing
    // carries over.
    for (const Case& c : cases) {
        r->state = c.state;
        r->dwell = c.dwell;
        r->doors = c.doors;
        EXPECT_EQ(r->doors_open(), c.open) << c.dwell << " " << c.doors;
        EXPECT_EQ(r->doors_opening(), c.opening) << c.dwell << " " << c.doors;
    }
}

// A room 2.2 m wide and 10 m long, closed at z = -5 and open at z = 5. The box stands against the
// wall at x = 1.1 and leaves an aisle from x = -1.1 to 0.4. A door is given by its centre along z
// and its full width. The first seat lies inside the box, the second stands free.
VehicleInterior room() {
    VehicleInterior r;
    r.half_width = 1.1f;
    r.z_min = -5.0f;
    r.z_max = 5.0f;
    r.open_z_max = true;
    r.boxes = {InteriorBox{{0.4f, -1.0f}, {1.1f, 1.0f}}};
    r.doors = {{-2.0f, 1.3f}, {3.0f, 1.3f}};
    r.seats = {{0.7f, 0.0f, 0.0f}, {-0.7f, 4.0f, 3.14159265f}};
    return r;
}

TEST(VehicleInterior, ResolveKeepsBodiesInsideTheWallsAndOutOfBoxes) {
    const VehicleInterior r = room();
    struct Case {
        const char* name;
        glm::vec2 point;
        glm::vec2 want;
    };
    // The expected points follow from a body radius of 0.22: the wall holds at 1.1 - 0.22 = 0.88,
    // the closed end at -5 + 0.22 = -4.78 and the box side at 0.4 - 0.22 = 0.18. From inside the
    // box, leaving on the wall side would need x = 1.32, beyond the wall, so the aisle side is
    // taken. Near the corner the push runs along the diagonal from (0.4, 1.0) until the body is
    // 0.22 away.
    const Case cases[] = {
        {"free in the aisle", {0.0f, 3.0f}, {0.0f, 3.0f}},
        {"through the side wall", {2.0f, 3.0f}, {0.88f, 3.0f}},
        {"past the closed front end", {0.0f, -6.0f}, {0.0f, -4.78f}},
        {"past the open rear end: not held", {0.0f, 6.0f}, {0.0f, 6.0f}},
        {"grazing a box: pushed along its normal", {0.3f, 0.0f}, {0.18f, 0.0f}},
        {"inside a box: out by the side that fits", {0.6f, 0.2f}, {0.18f, 0.2f}},
        {"near a box corner", {0.3f, 1.1f}, {0.4f - 0.22f * 0.7071068f, 1.0f + 0.22f * 0.7071068f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec2 got = r.resolve(c.point);
        EXPECT_NEAR(got.x, c.want.x, 1e-4f);
        EXPECT_NEAR(got.y, c.want.y, 1e-4f);
    }
    // A gap between two boxes across the room, narrower than a body: each push lands in the
    // other box, so the previous point is kept (and without one, the last try is given).
    VehicleInterior blocked = room();
    // The gap is 0.2 wide for a body 0.44 across. From z = 0.1, leaving the first box leads to
    // 0.22, inside the second, and leaving the second leads to -0.02, inside the first.
    blocked.boxes = {InteriorBox{{-1.1f, -1.0f}, {1.1f, 0.0f}}, InteriorBox{{-1.1f, 0.2f}, {1.1f, 1.2f}}};
    const glm::vec2 previous(0.0f, 2.0f);
    EXPECT_EQ(blocked.resolve({0.0f, 0.1f}, VehicleInterior::RADIUS, previous), previous);
    // Without a previous point the result can still overlap a box, so a caller that needs a free
    // position has to pass one.
    EXPECT_TRUE(blocked.overlaps(blocked.resolve({0.0f, 0.1f})));
}

TEST(VehicleInterior, DoorsAndSeats) {
    const VehicleInterior r = room();
    // A door covers z within its half width less the body radius (0.43 m).
    EXPECT_EQ(r.door_at(-2.4f), 0);
    // The first door is centred on -2: -2.4 is 0.4 away and counts, -2.5 is 0.5 away and does not.
    EXPECT_EQ(r.door_at(-2.5f), -1);
    EXPECT_EQ(r.door_at(3.0f), 1);
    // The doors at -2 and 3 are equally far from 0.5, so the answer changes between 0.4 and 0.6.
    EXPECT_EQ(r.nearest_door(0.4f), 0);
    EXPECT_EQ(r.nearest_door(0.6f), 1);
    EXPECT_EQ(VehicleInterior{}.nearest_door(0.0f), -1);
    // The second seat is about 0.86 m from this point. From z = 2 both seats are about 2.12 m
    // away, past the 1.3 m limit, which gives -1.
    EXPECT_EQ(r.nearest_seat({0.0f, 3.5f}, 1.3f), 1);
    EXPECT_EQ(r.nearest_seat({0.0f, 2.0f}, 1.3f), -1);
    // The aisle beside the seat in its block.
    const glm::vec2 access = r.seat_access(0);
    EXPECT_FALSE(r.overlaps(access));
    EXPECT_NEAR(access.y, 0.0f, 1e-5f);
}

}  // namespace

namespace {

TEST(RideInfo, LabelsALineAndItsDestination) {
    struct Case {
        const char* label;
        const char* ref;
        const char* line;
        bool train;
        const char* want;
    };
    // A label set on the ride wins outright. Otherwise the destination is whatever follows the
    // last arrow, written either way, with spaces trimmed; without an arrow it is left out. A ref
    // of digits gets the word Tram in front while TER stands alone, and with no ref the train flag
    // picks the fallback word.
    const Case cases[] = {
        {"", "1", "Tram 1 : François Mitterrand => Ranzay", false, "Tram 1 → Ranzay"},
        {"", "3", "Tram 3 : Marcel Paul → Neustrie → Rezé ", false, "Tram 3 → Rezé"},
        {"Navibus N2", "N2", "", false, "Navibus N2"},
        {"", "", "", false, "Tram"},
        {"", "TER", "TER Nantes => Pornic", true, "TER → Pornic"},
        {"", "", "sans flèche", true, "Train"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        RidableStandIn ride({{10.0f, nullptr}});
        ride.label = c.label;
        ride.ref = c.ref;
        ride.line = c.line;
        ride.train = c.train;
        EXPECT_EQ(game::RideInfo::label(ride), c.want);
    }
}

}  // namespace
