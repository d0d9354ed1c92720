#include "src/rides/ride_service.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "src/profiles/wallet.h"
#include "tests/support/ride_service_stand_in.h"

namespace game {
namespace {

using State = Ride::State;

TEST(RideService, DistanceToAPolylineIsToItsNearestSegment) {
    // The last point is repeated, so the final segment has zero length: a projection that divides
    // by the squared length needs a guard there, or the result turns into NaN.
    const std::vector<glm::vec2> route{{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {100.0, 50.0}};
    struct Case {
        glm::vec2 p;
        double want;
        const char* what;
    };
    // The projection has to be clamped to each segment. (-30, -40) would fall before the start, so
    // the nearest point is (0, 0) and the distance is sqrt(900 + 1600) = 50; (100, 90) lies past
    // (100, 50) and gives 90 - 50 = 40.
    for (const Case& c : {Case{{50.0, 30.0}, 30.0, "across the first segment's middle"},
                          Case{{-30.0, -40.0}, 50.0, "behind the start: to the first point"},
                          Case{{130.0, 20.0}, 30.0, "beside the second segment"},
                          Case{{100.0, 90.0}, 40.0, "past the end, a repeated last point"},
                          Case{{100.0, 0.0}, 0.0, "on a corner"},
                          Case{{90.0, 10.0}, 10.0, "inside the corner: both segments at 10 m"}}) {
        EXPECT_NEAR(RideService::distance_to_polyline(route, c.p), c.want, 1e-4) << c.what;
    }
}

TEST(RideService, AnEmptyPolylineIsInfinitelyFarAndAPointIsItsOwnDistance) {
    EXPECT_TRUE(std::isinf(RideService::distance_to_polyline({}, {1.0, 2.0})));
    // One point makes no segment, so the distance goes straight to it: sqrt(9 + 16) = 5.
    const std::vector<glm::vec2> one{{3.0, 4.0}};
    EXPECT_DOUBLE_EQ(RideService::distance_to_polyline(one, {0.0, 0.0}), 5.0);
}


// A service in a tree, with every signal it emits written down in order.
class RideServiceInTree : public ::testing::Test {
protected:
    void SetUp() override {
        wallet = tree.root()->emplace_child<Wallet>();
        rides = tree.root()->emplace_child<RideServiceStandIn>();
        rides->online_changed.connect([this](bool on) { heard.push_back(on ? "online" : "offline"); });
        rides->offers_changed.connect([this](const std::vector<Ride>& o) { heard.push_back("offers " + std::to_string(o.size())); });
        // The state is written as its enum number: TO_PICKUP reads "ride 1" and CANCELLED "ride
        // 6". Reordering the enum breaks the expected lists below.
        rides->ride_changed.connect([this](const Ride& r) { heard.push_back("ride " + std::to_string(static_cast<int>(r.state))); });
        rides->ride_finished.connect([this](const Ride& r) { heard.push_back("finished " + r.fail_reason); });
    }
    // Online with offers 1, 2 and 3, then a clean record.
    void with_offers() {
        // The service goes online before the offers are pushed, and the record is emptied last, so
        // a test's list starts with its own first action.
        rides->set_online(true);
        for (int id = 1; id <= 3; ++id) rides->push(rides->offer(id, "Client " + std::to_string(id)));
        heard.clear();
    }
    void frames(double seconds) {
        // Steps of 0.1 s, so 1.5 s is 15 iterations. Rounding comes before the cast because a
        // product just under a whole number would otherwise lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 10.0)); ++i) tree.iteration(0.1);
    }

    // The tree owns both nodes; the two pointers below only refer to them and are valid as long as
    // the tree lives.
    engine::SceneTree tree;
    Wallet* wallet = nullptr;
    RideServiceStandIn* rides = nullptr;
    std::vector<std::string> heard;
};

TEST_F(RideServiceInTree, JoinsTheRidesGroupAndGoesOnlineOnlyUnlockedAtTheWheel) {
    EXPECT_EQ(tree.first_in_group<DriverMode>(DriverMode::GROUP), rides);
    rides->driving = false;
    // Refused on foot here and refused while locked below. Both are silent: the record checked at
    // the end begins with the "online" of the third attempt.
    rides->set_online(true);
    rides->driving = true;
    rides->locked = true;
    rides->set_online(true);
    EXPECT_FALSE(rides->online);
    rides->locked = false;
    rides->set_online(true);
    rides->set_online(true);  // unchanged: nothing
    EXPECT_TRUE(rides->is_online());
    rides->push(rides->offer(1, "Léa"));
    // Going offline empties the offers first, so listeners hear "offers 0" before "offline".
    rides->set_online(false);
    EXPECT_TRUE(rides->offers.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"online", "offers 1", "offers 0", "offline"}));
}

TEST_F(RideServiceInTree, AcceptingTakesTheOfferAndDropsTheOthersUnlessSomethingStandsInTheWay) {
    with_offers();
    struct Refusal {
        const char* what;
        bool driving;
        bool locked;
        int id;
    };
    // Offers 1 to 3 are waiting, and each row breaks one condition for accepting while leaving the
    // others as they are.
    for (const Refusal& c : {Refusal{"on foot", false, false, 2}, Refusal{"locked", true, true, 2},
                             Refusal{"unknown id", true, false, 9}}) {
        rides->driving = c.driving;
        rides->locked = c.locked;
        EXPECT_FALSE(rides->accept(c.id)) << c.what;
    }
    // A refusal emits nothing and leaves the offers alone, which is why offer 2 can still be
    // accepted next.
    EXPECT_TRUE(heard.empty());
    rides->driving = true;
    rides->locked = false;
    ASSERT_TRUE(rides->accept(2));
    ASSERT_TRUE(rides->current);
    EXPECT_EQ(rides->current->id, 2);
    EXPECT_EQ(rides->current->state, State::TO_PICKUP);
    EXPECT_TRUE(rides->offers.empty());
    EXPECT_TRUE(rides->has_current_ride());
    // The offers are dropped before the new ride is announced, and with a single signal for all
    // three.
    EXPECT_EQ(heard, (std::vector<std::string>{"offers 0", "ride 1"}));
    // An offer can still arrive during a ride; with the driver at the wheel and unlocked, the
    // running ride is what makes accepting it fail.
    rides->push(rides->offer(4, "Paul"));
    EXPECT_FALSE(rides->accept(4)) << "a ride already runs";
}

TEST_F(RideServiceInTree, DecliningRemovesOneOfferAndOffersExpireOnTheServiceClockOnlyWhileUnpaused) {
    rides->set_online(true);
    // The third argument is the expiry in milliseconds: offer 1 goes during the first 1.5 s of
    // unpaused time, offer 2 by 3.5 s.
    rides->push(rides->offer(1, "Léa", 1000.0));
    rides->push(rides->offer(2, "Yanis", 3000.0));
    rides->push(rides->offer(3, "Inès", 5000.0));
    rides->decline(3);
    heard.clear();
    tree.set_pause(true);
    frames(2.0);
    EXPECT_EQ(rides->offers.size(), 2u) << "paused, nothing expires";
    tree.set_pause(false);
    frames(1.5);
    // Only 1.5 s have counted. Had the 2 s of pause counted too, the clock would stand at 3.5 s
    // and offer 2, due at 3 s, would be gone as well.
    ASSERT_EQ(rides->offers.size(), 1u);
    EXPECT_EQ(rides->offers[0].id, 2);
    frames(2.0);
    EXPECT_TRUE(rides->offers.empty());
    // One signal for each expiry, and none for the frames in which the list stays the same.
    EXPECT_EQ(heard, (std::vector<std::string>{"offers 1", "offers 0"}));
}

TEST_F(RideServiceInTree, CancellingEndsTheRideAndAClientAboardNearTheDropOffPays) {
    with_offers();
    ASSERT_TRUE(rides->accept(1));
    heard.clear();
    rides->cancel();
    EXPECT_FALSE(rides->current);
    // Without an argument the reason is "joueur", and the state change is heard before the ride is
    // reported finished.
    EXPECT_EQ(heard, (std::vector<std::string>{"ride 6", "finished joueur"}));
    EXPECT_EQ(rides->stats().cancelled, 1);
    rides->cancel();  // no ride: nothing
    EXPECT_EQ(heard.size(), 2u);

    struct Case {
        const char* what;
        double from_dropoff;
        bool pays;
    };
    for (const Case& c : {Case{"aboard 30 m from the drop-off", 30.0, true}, Case{"aboard 60 m away", 60.0, false}}) {
        rides->push(rides->offer(5, "Paul"));
        ASSERT_TRUE(rides->accept(5));
        // The state is set by hand to put the client aboard without driving to the pickup.
        rides->current->state = State::TO_DROPOFF;
        rides->current->tip_cents = 200;
        // The car stands exactly `from_dropoff` metres away along one axis. The two cases bracket
        // the paying limit, which lies somewhere between 30 and 60 m.
        rides->car = rides->current->dropoff.xz + glm::dvec2(0.0, c.from_dropoff);
        // Wallet and statistics carry over from one case to the next, so each round compares
        // differences.
        const int64_t before = wallet->cents();
        const int paid_before = rides->stats().count;
        Ride ended;
        // One-shot because `ended` lives only for this round: a lasting connection would write to
        // a dead variable in the next one.
        rides->ride_finished.connect_one_shot(nullptr, [&ended](const Ride& r) { ended = r; });
        rides->cancel("joueur");
        EXPECT_EQ(ended.state, c.pays ? State::PAID : State::CANCELLED) << c.what;
        // A paying ride credits the fare of 1005 cents plus the tip of 200; a cancelled one leaves
        // the wallet as it was.
        EXPECT_EQ(wallet->cents() - before, c.pays ? 1005 + 200 : 0) << c.what;
        EXPECT_EQ(rides->stats().count - paid_before, c.pays ? 1 : 0) << c.what;
    }
    EXPECT_EQ(rides->stats().earned_cents, 1205);
    // The first cancel and the 60 m case. The ride that paid counts as a ride, not as a
    // cancellation.
    EXPECT_EQ(rides->stats().cancelled, 2);
}

TEST_F(RideServiceInTree, AWorldJumpCancelsUncountedDropsTheOffersAndGoesOffline) {
    with_offers();
    ASSERT_TRUE(rides->accept(3));
    // Accepting emptied the list, so one more offer is pushed to give the jump something to drop.
    rides->push(rides->offer(4, "Paul"));
    heard.clear();
    Ride ended;
    rides->ride_finished.connect_one_shot(nullptr, [&ended](const Ride& r) { ended = r; });
    // The call goes through the group name and the listener interface, so it also fails if the
    // service stops joining "rides" or no longer implements the interface.
    tree.for_each_in_group<WorldJumpListener>("rides", [](WorldJumpListener& l) { l.on_world_jump(); });
    EXPECT_EQ(ended.state, State::CANCELLED);
    EXPECT_EQ(ended.fail_reason, "saut_de_monde");
    EXPECT_EQ(rides->stats().cancelled, 0);
    EXPECT_FALSE(rides->online);
    EXPECT_TRUE(rides->offers.empty());
    // The ride ends first, then the offers go, then the service turns offline.
    EXPECT_EQ(heard, (std::vector<std::string>{"ride 6", "finished saut_de_monde", "offers 0", "offline"}));
}

TEST_F(RideServiceInTree, TheRemainingDistanceRunsAlongTheRouteFromTheCar) {
    with_offers();
    rides->route = {{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 400.0f}};
    EXPECT_DOUBLE_EQ(rides->remaining_m(), 0.0) << "no ride yet";
    ASSERT_TRUE(rides->accept(1));
    // Set again after accepting, so the result does not depend on what accepting does to the
    // route.
    rides->route = {{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 400.0f}};
    rides->car = {100.0, 5.0};
    // The car projects onto (100, 0): 200 m remain on the first segment and 400 m on the second.
    // Its 5 m offset from the line is not added.
    EXPECT_NEAR(rides->remaining_m(), 600.0, 1e-3);
    rides->route.resize(1);
    EXPECT_DOUBLE_EQ(rides->remaining_m(), 0.0) << "a single point is no route";
}

}  // namespace
}  // namespace game
