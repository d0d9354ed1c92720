/*
 * Checks how the phone demo's option string becomes a tag and an hour, which tags it refuses, how
 * it compares two pictures, and how it lays out and cuts a walk along the roads. The demo's own
 * ride source is driven too, from pushed offers through acceptance to the measured route. The
 * option and picture tests need no scene, the ride test hangs its node in a scene tree, and the
 * walk test builds a small road graph through the road fixture.
 */
#include "src/ui/phone_demo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "src/ui/demo_rides.h"
#include "src/ui/wallet_demo.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

TEST(PhoneDemo, TheOptionGivesTheTagAndTheHourAndTheWalletDemoTakesItWhole) {
    struct Case {
        const char* option;
        const char* tag;
        double hour;
    };
    // What follows the @ is the hour, with minutes as a fraction: 21:30 gives 21 + 30/60 = 21.5.
    // An empty tag becomes "demo", a missing hour becomes 13, and 25 is held at 23.999.
    for (const Case& c : {Case{"x@21:30", "x", 21.5}, Case{"@5", "demo", 5.0}, Case{"ci", "ci", 13.0},
                          Case{"nuit@25", "nuit", 23.999}}) {
        PhoneDemo demo;
        demo.setup(c.option);
        EXPECT_EQ(demo.tag(), c.tag) << c.option;
        EXPECT_DOUBLE_EQ(demo.hour(), c.hour) << c.option;
    }
    WalletDemo wallet;
    wallet.setup("a@b");
    EXPECT_EQ(wallet.tag(), "a@b");
    EXPECT_DOUBLE_EQ(wallet.hour(), 13.0) << "the wallet demo takes no hour";
    // The first matching argument wins, so "autre" is ignored. An empty value and the bare flag
    // both read as an empty string.
    const std::vector<std::string> args{"--capture", "--phone-demo=ci@9", "--phone-demo=autre"};
    EXPECT_EQ(PhoneDemo::requested(args), "ci@9");
    EXPECT_EQ(PhoneDemo::requested(std::vector<std::string>{"--phone-demo="}), "");
    EXPECT_EQ(PhoneDemo::requested(std::vector<std::string>{"--phone-demo"}), "");
}

TEST(PhoneDemo, ATagThatWouldLeaveThePlainFileNameIsRefused) {
    for (const char* option : {"../x", "a/b", "a\\b", "..", "a\tb"}) {
        PhoneDemo demo;
        demo.setup(option);
        EXPECT_TRUE(demo.tag_refused()) << option;
    }
    PhoneDemo plain;
    plain.setup("ci_2-b@8");
    EXPECT_FALSE(plain.tag_refused());
}

TEST(DemoRides, TakesAnyOfferItHoldsKeepsTheOthersAndMeasuresItsRoute) {
    engine::SceneTree tree;
    auto* rides = tree.root()->emplace_child<DemoRides>();
    std::vector<std::string> heard;
    rides->offers_changed.connect([&heard](const std::vector<Ride>& o) { heard.push_back("offers " + std::to_string(o.size())); });
    rides->ride_changed.connect([&heard](const Ride&) { heard.push_back("ride"); });
    rides->set_online(true);
    EXPECT_TRUE(rides->online) << "no car needed";
    for (int i = 1; i <= 3; ++i) rides->push_offer(rides->demo_offer(i, {10.0, 20.0}, {500.0, 900.0}));
    // A reference into the offers, read before the next push because that may move the elements.
    const Ride& third = rides->offers[2];
    EXPECT_EQ(third.client_name, "Inès");
    EXPECT_DOUBLE_EQ(third.pickup.xz.x, 10.0 + 240.0);
    EXPECT_DOUBLE_EQ(third.expires_ms - rides->now_ms(), 18000.0);
    EXPECT_DOUBLE_EQ(rides->offers[0].est_s, 2500.0 / 5.0);
    rides->push_offer(rides->demo_offer(1, {0.0, 0.0}, {0.0, 0.0}));
    EXPECT_EQ(rides->offers.size(), 4u) << "no limit on the count";
    // Forgets the signals of the pushes, so the list below holds what accepting sends. The unknown
    // id 9 adds nothing to it; taking offer 2 leaves 4 - 1 = 3 and reports the offers before the
    // ride.
    heard.clear();
    EXPECT_FALSE(rides->accept(9));
    ASSERT_TRUE(rides->accept(2));
    EXPECT_EQ(rides->current->state, Ride::State::TO_PICKUP);
    EXPECT_EQ(rides->offers.size(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"offers 3", "ride"}));
    EXPECT_DOUBLE_EQ(rides->remaining_m(), 0.0);
    rides->route = {{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 400.0f}};
    EXPECT_NEAR(rides->remaining_m(), 700.0, 1e-3);
}

TEST(PhoneDemo, ChangedPixelsAreCountedInsideTheRectangleAndOutside) {
    // 4 × 2 pixels, black; the second picture brightens two of the left square's four and one of
    // the right's, and nudges another below the threshold.
    engine::render::Image a{4, 2, std::vector<uint8_t>(4 * 2 * 4, 0)};
    engine::render::Image b = a;
    // Writes the red byte alone, so a change in one channel is enough for a pixel to count.
    const auto set = [&b](int x, int y, uint8_t v) { b.rgba[static_cast<size_t>((y * 4 + x) * 4)] = v; };
    set(0, 0, 200);
    set(1, 1, 30);
    set(3, 0, 200);
    set(2, 1, 20);  // 20: not above 24
    // Each share is taken of its own area: 2 of the 4 pixels inside, 1 of the 4 outside.
    const PhoneDemo::Changed c = PhoneDemo::changed(a, b, {0.0f, 0.0f, 2.0f, 2.0f});
    EXPECT_DOUBLE_EQ(c.inside, 0.5);
    EXPECT_DOUBLE_EQ(c.outside, 0.25);
    EXPECT_DOUBLE_EQ(PhoneDemo::changed(a, b, {}).outside, 3.0 / 8.0) << "no rectangle: all outside";
    const engine::render::Image small{2, 2, std::vector<uint8_t>(2 * 2 * 4, 0)};
    EXPECT_DOUBLE_EQ(PhoneDemo::changed(a, small, {}).outside, 0.0) << "unlike sizes compare as nothing";
}

// A main street along +x with a side street north and south at every 100 m.
class PhoneDemoWalk : public RoadTest {};

TEST_F(PhoneDemoWalk, TheRoadWalkGoesStraightThenTurnsRightAtTheThirdJunction) {
    RoadFile file;
    std::vector<int> main;
    for (int i = 0; i <= 5; ++i) main.push_back(file.node(100.0 * i, 0.0));
    for (int i = 0; i < 5; ++i) file.row({.a = main[static_cast<size_t>(i)], .b = main[static_cast<size_t>(i) + 1]});
    for (int i = 1; i <= 4; ++i) {
        const int north = file.node(100.0 * i, -100.0);
        const int south = file.node(100.0 * i, 100.0);
        file.row({.a = main[static_cast<size_t>(i)], .b = north});
        file.row({.a = main[static_cast<size_t>(i)], .b = south});
    }
    graph = build(file);
    // The start, 3 m beside the street, is moved onto it. Of the 1000 m asked for, the walk gets
    // 280 m to the turn and 100 m down the side street, where the road ends.
    const std::vector<glm::vec2> walk = PhoneDemo::road_walk(*graph, {20.0f, 3.0f}, 1000.0);
    ASSERT_GE(walk.size(), 2u);
    EXPECT_NEAR(walk.front().x, 20.0f, 0.5f);
    EXPECT_NEAR(walk.front().y, 0.0f, 0.5f);
    // Straight past the junctions at 100 and 200 m, right (south, +z) at the one at 300 m.
    EXPECT_NEAR(walk.back().x, 300.0f, 0.5f);
    EXPECT_NEAR(walk.back().y, 100.0f, 0.5f);
    for (const glm::vec2& p : walk) EXPECT_LT(p.x, 300.5f) << "never past the turn";
    EXPECT_TRUE(PhoneDemo::road_walk(RoadGraph{}, {0.0f, 0.0f}, 100.0).empty());
    // The cut falls on a point of the walk and is not interpolated: 150 m from x = 20 would be x =
    // 170, so the junction at 200, 180 m along, becomes the end.
    const std::vector<glm::vec2> cut = PhoneDemo::cut_at(walk, 150.0);
    EXPECT_NEAR(cut.back().x, 200.0f, 0.5f) << "the first point at 150 m or more";
}

}  // namespace
}  // namespace game
