// The gait follower: how the visible body walks after its walking point, with the worked
// numbers of the default gait, and the gait tables read from the data file.

#include "src/npc/npc_gait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/rng.h"
#include "tests/src/npc/npc_data_folder.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;
constexpr double DEG = std::numbers::pi / 180.0;

// A follower placed at the origin facing +z (heading 0).
NpcGait placed(glm::vec3 at = glm::vec3(0.0f), double heading = 0.0) {
    NpcGait g;
    g.step(at, heading, 1.35, TICK);
    return g;
}

TEST(GaitFollower, TheFirstStepPlacesWithoutMovingAndAJumpBeyondThreeMetresResets) {
    NpcGait g;
    EXPECT_FALSE(g.is_set());
    EXPECT_EQ(g.leash(), 1.0);
    EXPECT_EQ(g.lag(), 0.0);
    g.step({2.0f, 0.4f, 5.0f}, 1.0, 1.35, TICK);
    EXPECT_TRUE(g.is_set());
    EXPECT_DOUBLE_EQ(g.pos.x, 2.0);
    EXPECT_DOUBLE_EQ(g.pos.y, 5.0);
    EXPECT_NEAR(g.y, 0.4, 1e-6);
    EXPECT_EQ(g.heading, 1.0);
    EXPECT_EQ(g.speed, 0.0);

    // 3.0 m ahead: it walks (and starts from rest); 3.01 m: it is put on the guide.
    NpcGait walks = placed();
    walks.step({0.0f, 0.0f, 3.0f}, 0.0, 1.35, TICK);
    EXPECT_LT(walks.pos.y, 0.01);
    EXPECT_GT(walks.speed, 0.0);
    NpcGait jumps = placed();
    for (int i = 0; i < 30; ++i) jumps.step({0.0f, 0.0f, static_cast<float>(0.02 * i)}, 0.0, 1.35, TICK);
    ASSERT_GT(jumps.speed, 0.0);
    jumps.step({0.0f, 0.2f, 3.62f}, 2.0, 1.35, TICK);
    EXPECT_NEAR(jumps.pos.y, 3.62, 1e-6);
    EXPECT_EQ(jumps.heading, 2.0);
    EXPECT_EQ(jumps.speed, 0.0);
    EXPECT_NEAR(jumps.y, 0.2, 1e-6);
    EXPECT_EQ(jumps.lag(), 0.0);
}

TEST(GaitFollower, FromRestBehindAMovingGuideTheSpeedRisesAtTheAccelerationRate) {
    NpcGait g = placed();
    // The guide 1 m ahead, moving: wanted min(2.6 × 1, 1.35 × 1.15) = 1.5525 m/s.
    g.step({0.0f, 0.0f, 1.0f}, 0.0, 1.35, TICK);
    EXPECT_NEAR(g.speed, 1.6 / 60.0, 1e-9);
    EXPECT_NEAR(g.pos.y, g.speed * TICK, 1e-9);
    // It never runs past the guide: a guide held steadily ahead is trailed at about v / 2.6.
    NpcGait s = placed();
    double z = 0.0;
    for (int i = 0; i < 600; ++i) {
        z += 1.35 * TICK;
        s.step({0.0f, 0.0f, static_cast<float>(z)}, 0.0, 1.35, TICK);
        ASSERT_LE(s.pos.y, z + 1e-9);
    }
    EXPECT_NEAR(s.speed, 1.35, 0.01);
    EXPECT_NEAR(s.lag(), 1.35 / 2.6, 0.03);  // measured after the step
}

TEST(GaitFollower, TurnsAreCappedByTheTurnRateAndTheAlignmentHoldsTheSpeed) {
    // From rest with the guide 90° to the side: min(220°/60, 90° × 7/60) = 3.67° in that step.
    NpcGait g = placed();
    g.step({1.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    EXPECT_NEAR(g.heading / DEG, 220.0 / 60.0, 1e-6);
    const double err = 90.0 - 220.0 / 60.0;
    const double alignment = 1.0 - (err - 25.0) / 75.0;
    EXPECT_NEAR(alignment, 0.182, 0.001);
    EXPECT_NEAR(g.speed, std::min(1.6 / 60.0, 1.5525 * alignment), 1e-9);
    // Straight behind: no wanted speed at all until the error falls to 100°.
    NpcGait back = placed();
    back.step({0.0f, 0.0f, -1.0f}, 0.0, 1.35, TICK);
    EXPECT_EQ(back.speed, 0.0);
    // A small error decays by 7/60 of itself at cruise speed (the cap of 2.5° does not bind).
    NpcGait cruise = placed();
    double z = 0.0;
    for (int i = 0; i < 300; ++i) {
        z += 1.35 * TICK;
        cruise.step({0.0f, 0.0f, static_cast<float>(z)}, 0.0, 1.35, TICK);
    }
    ASSERT_NEAR(cruise.speed, 1.35, 0.01);
    cruise.heading = 2.0 * DEG;
    const glm::dvec2 ahead = cruise.pos + glm::dvec2(0.0, cruise.lag() + 1.35 * TICK);
    cruise.step({static_cast<float>(ahead.x), 0.0f, static_cast<float>(ahead.y)}, 0.0, 1.35, TICK);
    EXPECT_NEAR(cruise.heading / DEG, 2.0 - 2.0 * 7.0 / 60.0, 1e-4);
}

TEST(GaitFollower, AStillGuideCloseByIsReachedByShuffling) {
    struct Case {
        double distance, speed;
        bool shuffles;
    };
    for (const Case c : {Case{0.03, 1.2, true}, Case{0.3, 0.1, true}, Case{0.3, 0.2, false}}) {
        NpcGait g = placed({0.0f, 0.0f, static_cast<float>(c.distance)});
        g.pos = {0.0, 0.0};
        g.speed = c.speed;
        g.heading = 0.0;
        // The guide stands still; it faces +x.
        g.step({0.0f, 0.0f, static_cast<float>(c.distance)}, std::numbers::pi / 2.0, 1.35, TICK);
        if (c.shuffles) {
            EXPECT_NEAR(g.pos.y, std::min(c.distance, 0.7 * TICK), 1e-9) << c.distance;
            EXPECT_NEAR(g.speed, std::max(c.speed - 3.2 * TICK, 0.0), 1e-9) << c.distance;
            EXPECT_NEAR(g.heading / DEG, 220.0 / 60.0, 1e-6) << c.distance;
        } else {
            // It walks: toward the guide, its speed moving toward the wanted speed.
            EXPECT_NEAR(g.heading, 0.0, 1e-9);
            EXPECT_GT(g.speed, 0.2) << c.distance;
        }
    }
}

TEST(GaitFollower, AnUrgentStepGoesStraightAtTheCatchUpSpeedWithoutTurning) {
    NpcGait g = placed();
    g.step({1.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK, true);
    EXPECT_NEAR(g.pos.x, 5.0 * TICK, 1e-9);
    EXPECT_NEAR(g.speed, 5.0, 1e-9);
    EXPECT_EQ(g.heading, 0.0);
}

TEST(GaitFollower, LeashCadenceAndTheWalkingHysteresis) {
    NpcGait g = placed();
    struct Leash {
        float lag;
        double leash;
    };
    for (const Leash l : {Leash{0.9f, 1.0}, Leash{1.2f, 0.5}, Leash{1.5f, 0.0}, Leash{2.5f, 0.0}}) {
        g.pos = {0.0, 0.0};
        g.step({0.0f, 0.0f, l.lag}, 0.0, 1.35, TICK, true);
        g.pos = {0.0, 0.0};
        EXPECT_NEAR(g.leash(), l.leash, 1e-6) << l.lag;
    }
    g.speed = 0.1;
    EXPECT_NEAR(g.cadence(0.0), 1.6, 1e-12);  // 0.1 / 0.05 = 2.0, clamped
    g.speed = 0.3;
    EXPECT_NEAR(g.cadence(1.0), 0.55, 1e-12);
    g.speed = 1.35;
    EXPECT_NEAR(g.cadence(1.5), 0.9, 1e-12);
    g.speed = 0.2;
    EXPECT_FALSE(g.is_walking(false));
    EXPECT_TRUE(g.is_walking(true));
    g.speed = 0.12;
    EXPECT_FALSE(g.is_walking(true));
    EXPECT_FALSE(g.is_walking(false));
}

TEST(GaitFollower, TheHeightComesFromWhereTheGuideWalked) {
    // The guide walks +z on flat ground, then climbs a 0.15 m kerb at z = 3.
    NpcGait g = placed();
    double z = 0.0;
    const auto height_at = [](double at) { return at >= 3.0 ? 0.15f : 0.0f; };
    while (z < 3.3) {
        z += 1.35 * TICK;
        g.step({0.0f, height_at(z), static_cast<float>(z)}, 0.0, 1.35, TICK);
        if (g.pos.y < 2.85) {
            EXPECT_NEAR(g.y, 0.0, 1e-6) << g.pos.y;
        }
    }
    // Lagging some 0.5 m behind, short of the kerb: still at the old height.
    ASSERT_LT(g.pos.y, 3.0);
    EXPECT_LT(g.y, 0.01);
    while (g.pos.y < 3.2) {
        z += 1.35 * TICK;
        g.step({0.0f, height_at(z), static_cast<float>(z)}, 0.0, 1.35, TICK);
    }
    EXPECT_NEAR(g.y, 0.15, 1e-6);
    // Within 0.03 m of the guide: the guide's height.
    g.pos = {0.0, z - 0.02};
    EXPECT_NEAR(g.height(), 0.15, 1e-6);
    // Behind more than the trail holds: the oldest height held.
    NpcGait far = placed();
    for (int i = 1; i <= 40; ++i) far.step({0.0f, static_cast<float>(0.01 * i), static_cast<float>(0.15 * i)}, 0.0, 1.35, TICK, true);
    far.pos = {0.0, 0.0};
    // 16 entries of the last 40 moves of 0.15 m: the oldest is the 25th.
    EXPECT_NEAR(far.height(), 0.25, 1e-5);
}

TEST(GaitTables, EntriesLieOverTheDefaultsAndVariationsComeFromThePedestriansGenerator) {
    ScopedNpcData data;
    data.write("deplacements.json", R"({"demarches": {
        "poussette": {"acceleration": 1.1, "rotation": 90, "variations": {"rotation": 0.1, "inconnue": 0.5, "suivi": 0.2}},
        "course": {"suivi": 3.2}
    }})");
    NpcGait::clear();
    const auto& t = NpcGait::table();
    ASSERT_TRUE(t.contains("defaut"));
    EXPECT_EQ(t.at("defaut").suivi, 2.6);
    EXPECT_EQ(t.at("poussette").acceleration, 1.1);
    EXPECT_EQ(t.at("poussette").freinage, 3.2);
    // Two pedestrians with the same seed and behaviour walk alike; the unknown key draws nothing.
    engine::Rng a(42), b(42), c(42);
    const GaitTable pa = NpcGait::pick(a, "poussette");
    const GaitTable pb = NpcGait::pick(b, "poussette");
    EXPECT_EQ(pa.rotation, pb.rotation);
    EXPECT_EQ(pa.suivi, pb.suivi);
    const double r1 = c.range(0.9, 1.1);
    const double r2 = c.range(0.8, 1.2);
    EXPECT_DOUBLE_EQ(pa.rotation, 90.0 * r1);
    EXPECT_DOUBLE_EQ(pa.suivi, 2.6 * r2);
    // A behaviour without an entry takes "defaut", which has no variations here.
    engine::Rng d(1);
    EXPECT_EQ(NpcGait::pick(d, "velo").rotation, 150.0);
    // The follower holds its angles in degrees for the table and turns at that rate.
    NpcGait g;
    GaitTable slow = t.at("poussette");
    g.set_params(slow);
    g.step({0.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    g.step({1.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    EXPECT_NEAR(g.heading / DEG, 220.0 / 60.0, 1e-6);  // standing rate kept from the defaults
    NpcGait::clear();
}

TEST(GaitTables, AGaitWhoseFreeAndStopTurnsMeetStillGivesAFiniteSpeed) {
    // "virage_libre" = "virage_arret": full speed up to that error, none beyond, never NaN.
    GaitTable sharp;
    sharp.virage_libre = 30.0;
    sharp.virage_arret = 30.0;
    NpcGait ahead;
    ahead.set_params(sharp);
    ahead.step({0.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    ahead.step({0.0f, 0.0f, 1.0f}, 0.0, 1.35, TICK);
    EXPECT_NEAR(ahead.speed, 1.6 / 60.0, 1e-9);
    NpcGait aside;
    aside.set_params(sharp);
    aside.step({0.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    aside.step({1.0f, 0.0f, 0.0f}, 0.0, 1.35, TICK);
    EXPECT_EQ(aside.speed, 0.0);
    EXPECT_TRUE(std::isfinite(aside.pos.x) && std::isfinite(aside.pos.y));
}

TEST(GaitTables, AMissingFileLeavesOnlyTheDefaults) {
    ScopedNpcData data;
    NpcGait::clear();
    const auto& t = NpcGait::table();
    EXPECT_EQ(t.size(), 1u);
    EXPECT_EQ(t.at("defaut").rotation, 150.0);
    engine::Rng r(3);
    EXPECT_EQ(NpcGait::pick(r, "course").suivi, 2.6);
    NpcGait::clear();
}

}  // namespace
}  // namespace game
