// The population model on small files of its own: districts, the hour curve and its evening
// boost, the target count, hours of presence, the behaviour and prop draws, repeatable picks,
// and what a missing or ill-typed file does.

#include "src/npc/npc_population.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/common.hpp>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/src/npc/npc_data_folder.h"

namespace game {
namespace {

// Each prop is a pair of name and tint; the tint plays no part in the match.
bool has_prop(const PedestrianProfile& p, std::string_view name) {
    return std::any_of(p.props.begin(), p.props.end(), [&](const auto& e) { return e.first == name; });
}

// Fixture over a data folder of the test's own, with optional capture of the log. Tests that check
// warnings call capture() before the first query, because a load may log just once.
class Population : public NpcDataFolder {
protected:
    std::vector<std::string> lines;
    void capture() {
        // The sink holds `this`, so it must not outlive the fixture; TearDown removes it.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        // Cleared before the base class tears down, so nothing logged from there on reaches
        // `lines`.
        engine::log::clear_sink();
        NpcDataFolder::TearDown();
    }
    // Counts lines containing the text, not occurrences: a line holding it twice counts once.
    int count(std::string_view part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

// District b encloses a, so a point just off a's edge falls into b rather than into the fallback.
// The two rectangles also give their latitudes in opposite orders, 47.214 then 47.212 against
// 47.210 then 47.216, and both must work.
TEST_F(Population, TheFirstDistrictHoldingAPointWinsAndUpperEdgesAreOutside) {
    write("population.json", R"({
        "quartiers": [
            {"id": "a", "rect_gps": [-1.556, 47.214, -1.552, 47.212]},
            {"id": "b", "rect_gps": [-1.558, 47.210, -1.550, 47.216]}
        ],
        "quartier_defaut": {"id": "ailleurs"}
    })");
    // The reference tile near the districts, so world points keep their precision in floats.
    TerrainManager::set_reference_position({0.0, 0.0});
    // With the reference at zero, world coordinates divided by the tile size give the absolute
    // tile position. The added fraction moves the reference off the point itself. This has to be
    // read before the reference is changed, since gps_to_world answers relative to it.
    const glm::dvec2 ref = TerrainManager::gps_to_world(-1.554, 47.213) / engine::map::TILE_SIZE + glm::dvec2(0.37, 0.21);
    TerrainManager::set_reference_position(ref);
    // Computed after the new reference is set, so that these corners and quartier_at share the
    // same frame.
    const glm::dvec2 a_lo = TerrainManager::gps_to_world(-1.556, 47.212);
    const glm::dvec2 a_hi = TerrainManager::gps_to_world(-1.552, 47.214);
    // A world axis may run against longitude or latitude, so the lower and upper corners are
    // sorted per component instead of assumed.
    const glm::dvec2 lo = glm::min(a_lo, a_hi);
    const glm::dvec2 hi = glm::max(a_lo, a_hi);
    const glm::dvec2 mid = (lo + hi) * 0.5;
    struct Case {
        glm::dvec2 xz;
        std::string id;
    };
    const Case cases[] = {
        {mid, "a"},                                    // inside both: the first in the file
        {{lo.x, mid.y}, "a"},                          // the lower x edge belongs to it
        {{hi.x, mid.y}, "b"},                          // the upper x edge does not
        {{mid.x, hi.y}, "b"},                          // nor the upper z edge
        {TerrainManager::gps_to_world(-1.540, 47.230), "ailleurs"},
    };
    // The float at or just above a double edge.
    const auto up = [](double v) {
        // The cast rounds to the nearest float, which may lie just below the edge. At the lower
        // edge that would put the point outside a, and at the upper edge inside it, reversing both
        // expectations; the loop steps up until the float is at or past the edge.
        float f = static_cast<float>(v);
        while (static_cast<double>(f) < v) f = std::nextafter(f, 1e30f);
        return f;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NpcPopulation::quartier_at({up(c.xz.x), 3.0f, up(c.xz.y)}).id, c.id)
            << c.xz.x << ", " << c.xz.y;
    }
    // Rebuilt when the reference moves: the same world point lies elsewhere.
    TerrainManager::set_reference_position(ref + glm::dvec2(2.0, 0.0));
    // Two tiles of shift carry this point out of both rectangles. World rectangles kept from the
    // earlier reference would still answer "a".
    EXPECT_EQ(NpcPopulation::quartier_at({static_cast<float>(mid.x), 0.0f, static_cast<float>(mid.y)}).id, "ailleurs");
}

// No "quartier_defaut" is given either, so the id comes from the code and not from the file.
TEST_F(Population, WithoutAFallbackDistrictEveryOutsidePointIsResidential) {
    write("population.json", R"({"quartiers": []})");
    EXPECT_EQ(NpcPopulation::quartier_at({0.0f, 0.0f, 0.0f}).id, "residentiel");
}

TEST_F(Population, TheHourCurveWrapsAndItsEveningBoostCanBeCapped) {
    write("population.json", R"({"heures": [[0, 0.4], [1, 0.8], [18, 1.5], [23, 0.6], [24, 0.4]]})");
    // Hour 25 reads as 1 (0.8) and -1 as 23 (0.6). Both neighbours differ from the curve's ends,
    // so clamping to 0 or 24, which give 0.4, would fail.
    EXPECT_NEAR(NpcPopulation::hour_factor(25.0), NpcPopulation::hour_factor(1.0), 1e-12);
    EXPECT_NEAR(NpcPopulation::hour_factor(-1.0), NpcPopulation::hour_factor(23.0), 1e-12);
    EXPECT_NEAR(NpcPopulation::hour_factor(23.0), 0.6, 1e-12);

    // Rewriting the file replaces the curve: the expectations below hold for these three points
    // alone.
    write("population.json", R"({"heures": [[0, 0.4], [18, 1.5], [24, 0.4]]})");
    struct Case {
        double hour;
        bool boost;
        double factor;
    };
    // 21 h is halfway between 1.5 and 0.4, hence 0.95 with or without the boost. The cap of 1.0
    // therefore applies after interpolation; capping the 18 h point first would give (1.0 + 0.4) /
    // 2 = 0.7.
    for (const Case c : {Case{18.0, true, 1.5}, Case{18.0, false, 1.0}, Case{21.0, true, 0.95}, Case{21.0, false, 0.95}}) {
        NpcPopulation::evening_boost = c.boost;
        EXPECT_NEAR(NpcPopulation::hour_factor(c.hour), c.factor, 1e-9) << c.hour << " " << c.boost;
    }
    // The flag is shared static state and the loop leaves it false, so later tests need it put
    // back.
    NpcPopulation::evening_boost = true;
}

TEST_F(Population, TheTargetFollowsAffluenceHourAndRain) {
    write("population.json", R"({"pluie": {"densite": 0.6}})");
    struct Case {
        double affluence;
        bool rain;
        int max;
        int target;
    };
    // With no hour curve in the file the hour factor is 1. Zero affluence leaves a density of
    // 0.15: 0.15 × 45 = 6.75 rounds up to 7, and rain gives 6.75 × 0.6 = 4.05, which rounds down
    // to 4. In the last case 0.3 would round to zero and is raised to 1.
    const Case cases[] = {
        {0.0, false, 45, 7},    // 6.75
        {0.0, true, 45, 4},     // 4.05
        {1.0, false, 45, 45},
        {3.0, false, 45, 45},   // clamped affluence
        {0.0, false, 2, 1},     // never under one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NpcPopulation::target_count(c.affluence, 12.0, c.rain, c.max), c.target) << c.affluence << " " << c.rain;
    }
    EXPECT_NEAR(NpcPopulation::density(0.0, 12.0, false), 0.15, 1e-12);
}

TEST_F(Population, AffluenceReadsOneCellAndAveragesNineAroundAPoint) {
    write("affluence.json", R"({"origin": [-1.56, 47.21], "cell": [0.0013, 0.0009],
                               "cells": {"0,0": 0.9, "-1,0": 0.5, "3,2": 1.0}})");
    EXPECT_NEAR(NpcPopulation::affluence_gps(-1.56 + 0.0005, 47.21 + 0.0004), 0.9, 1e-12);
    // The offset is -0.0005 / 0.0013, about -0.38 of a cell, which must floor to column -1.
    // Truncating toward zero would read cell 0,0 and give 0.9.
    EXPECT_NEAR(NpcPopulation::affluence_gps(-1.56 - 0.0005, 47.21 + 0.0004), 0.5, 1e-12);
    // South of the origin the row is -1, and a cell absent from the file counts as 0.
    EXPECT_NEAR(NpcPopulation::affluence_gps(-1.56 + 0.0005, 47.21 - 0.0004), 0.0, 1e-12);
    // Must precede gps_to_world, because the world point is relative to the reference in force
    // when affluence_at converts it back.
    TerrainManager::set_reference_position({32000.0, 23000.0});
    const glm::dvec2 w = TerrainManager::gps_to_world(-1.56 + 0.0005, 47.21 + 0.0004);
    // The block around 0,0 covers columns and rows -1 to 1: 0.9 + 0.5 = 1.4 over nine cells, about
    // 0.156. Absent cells stay in the divisor, and 3,2 lies outside the block.
    EXPECT_NEAR(NpcPopulation::affluence_at({static_cast<float>(w.x), 0.0f, static_cast<float>(w.y)}), 1.4 / 9.0, 1e-3);
}

TEST_F(Population, TheNearestShopMustLieStrictlyWithinTheRadius) {
    // The last entry has no longitude; it is passed over without spoiling the two valid shops.
    write("commerces.json", R"([{"lon": -1.556, "lat": 47.213}, {"lon": -1.5555, "lat": 47.213}, {"lat": 1}])");
    TerrainManager::set_reference_position({32000.0, 23000.0});
    const glm::dvec2 a = TerrainManager::gps_to_world(-1.556, 47.213);
    const glm::dvec2 b = TerrainManager::gps_to_world(-1.5555, 47.213);
    // Ten units short of the first shop along x, so a radius of 50 finds it and 9.5 does not.
    const glm::vec3 at(static_cast<float>(a.x) - 10.0f, 0.0f, static_cast<float>(a.y));
    const auto near = NpcPopulation::nearest_shop(at, 50.0);
    ASSERT_TRUE(near);
    EXPECT_NEAR(near->x, a.x, 1e-6);
    EXPECT_FALSE(NpcPopulation::nearest_shop(at, 9.5));
    // The position is rounded to floats and so may miss the shop slightly; a radius of 1 absorbs
    // that. It also shows that the second shop was loaded.
    EXPECT_TRUE(NpcPopulation::nearest_shop({static_cast<float>(b.x), 0.0f, static_cast<float>(b.y)}, 1.0));
}

TEST_F(Population, AProfileIsPresentInItsHoursAndNeedsAShopWhenItSaysSo) {
    write("population.json", R"({"profils": [
        {"id": "nuit", "heures": [22, 6], "poids": {"x": 2.0}, "pluie": 0.5},
        {"id": "toujours"},
        {"id": "boutique", "pres_commerce": true}
    ]})");
    const auto& p = NpcPopulation::profiles();
    ASSERT_EQ(p.size(), 3u);
    struct Case {
        double hour;
        double weight;
    };
    // The span 22 to 6 runs over midnight. Its start is 22 and its end is excluded: 5.99 is still
    // present, 6.0 is not. An absent profile has weight 0 rather than a reduced one.
    for (const Case c : {Case{23.5, 2.0}, Case{5.99, 2.0}, Case{6.0, 0.0}, Case{21.99, 0.0}}) {
        EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[0], "x", c.hour, false, false), c.weight) << c.hour;
    }
    // Rain multiplies the district weight by the profile's own factor: 2.0 × 0.5 = 1.0.
    EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[0], "x", 23.0, true, false), 1.0);
    // A district missing from "poids" weighs 1.0, not 0, so a profile can appear where the file
    // does not mention it.
    EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[0], "y", 23.0, false, false), 1.0);
    for (const double h : {0.0, 12.0, 23.99}) EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[1], "x", h, false, false), 1.0);
    EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[2], "x", 12.0, false, false), 0.0);
    EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[2], "x", 12.0, false, true), 1.0);

    engine::Rng rng(5);
    // At noon and away from a shop, "toujours" is the one profile with a positive weight. The
    // repeated draws check that a zero weight is not picked.
    for (int k = 0; k < 200; ++k) EXPECT_NE(NpcPopulation::pick(rng, "x", 12.0, false, false).id, "boutique");
}

TEST_F(Population, PickAnswersEmptyWhenNoProfileCanAppear) {
    write("population.json", R"({"profils": [{"id": "a", "heures": [8, 9]}]})");
    engine::Rng rng(1);
    // The shop flag is true, so the hours alone rule the profile out. With a total weight of zero,
    // pick returns an empty profile instead of falling back on the first one.
    EXPECT_TRUE(NpcPopulation::pick(rng, "x", 12.0, false, true).empty());
    EXPECT_EQ(NpcPopulation::pick(rng, "x", 8.5, false, true).id, "a");
}

TEST_F(Population, BehavioursAreDrawnInFileOrderWithTheirRainFactors) {
    write("population.json", R"({
        "profils": [{"id": "p", "scene": "scenes/npcs/pnj_x", "comportements": {"telephone": 0.2, "chien": 0.1}}],
        "pluie_comportements": {"chien": 0}
    })");
    // The fixed seed makes the shares below repeatable from run to run.
    engine::Rng rng(42);
    int walk = 0, phone = 0, dog = 0;
    constexpr int N = 4000;
    for (int k = 0; k < N; ++k) {
        const PedestrianProfile p = NpcPopulation::pick(rng, "x", 12.0, false, false);
        // Behaviour is dereferenced directly, which relies on pick returning a filled profile: "p"
        // has no hours and no shop condition, so its weight is positive on each draw. Each
        // comparison adds 0 or 1.
        walk += *p.behaviour == "marche";
        phone += *p.behaviour == "telephone";
        if (*p.behaviour == "chien") {
            ++dog;
            // One behaviour may bring several props: the dog comes with its leash.
            EXPECT_TRUE(has_prop(p, "chien") && has_prop(p, "laisse"));
        }
    }
    // "marche" is not listed in the file; it takes what the others leave, 1 - 0.2 - 0.1 = 0.7.
    // Over 4000 draws the standard deviation of this share is about 0.007, so 0.03 leaves roughly
    // four of them.
    EXPECT_NEAR(walk / double(N), 0.7, 0.03);
    EXPECT_NEAR(phone / double(N), 0.2, 0.03);
    EXPECT_NEAR(dog / double(N), 0.1, 0.02);
    // The rain factor turns the dog's 0.1 into 0, so it must vanish altogether rather than become
    // rare.
    for (int k = 0; k < 1000; ++k) EXPECT_NE(*NpcPopulation::pick(rng, "x", 12.0, true, false).behaviour, "chien");
}

TEST_F(Population, BehaviourPropsReplaceTheShoppingBagAndABusyHandHoldsNoUmbrella) {
    write("population.json", R"({
        "pluie": {"parapluie": 1.0},
        "profils": [{"id": "p", "comportements": {"poussette": 0.5, "caddie": 0.5}, "accessoires": {"cabas": 1.0}},
                    {"id": "q", "comportements": {"marche": 1.0}, "accessoires": {"cabas": 1.0}}],
        "teintes": {"poussette": ["#102030"], "parapluie": ["#ff0000"]}
    })");
    engine::Rng rng(3);
    for (int k = 0; k < 100; ++k) {
        // Calling make skips the weighted choice of a profile. The two behaviours of "p" sum to 1,
        // so plain walking has no share left, and the bag and umbrella both have odds of 1.0:
        // their absence comes from the behaviour, not from a lucky draw.
        const PedestrianProfile p = NpcPopulation::make(rng, NpcPopulation::profiles()[0], false);
        EXPECT_FALSE(has_prop(p, "cabas")) << *p.behaviour;
        EXPECT_FALSE(p.umbrella);
        // The umbrella's tint is set even when the profile carries no umbrella, so a tint alone
        // does not mean there is one.
        ASSERT_TRUE(p.umbrella_tint);
        EXPECT_NEAR(p.umbrella_tint->r, 1.0f, 1e-6);
        if (*p.behaviour == "poussette") {
            // Guards the dereference of find_if's result just below. The green byte of #102030 is
            // 0x20, so 32 / 255, about 0.125.
            ASSERT_TRUE(has_prop(p, "poussette"));
            EXPECT_NEAR(std::find_if(p.props.begin(), p.props.end(), [](const auto& e) { return e.first == "poussette"; })->second.g,
                        0x20 / 255.0f, 1e-6);
        }
        const PedestrianProfile q = NpcPopulation::make(rng, NpcPopulation::profiles()[1], false);
        // A plain walker keeps the bag and still gets an umbrella: the bag does not count as a
        // busy hand.
        EXPECT_TRUE(has_prop(q, "cabas"));
        EXPECT_TRUE(q.umbrella);   // drawn whatever the weather: the body opens it only in rain
    }
}

TEST_F(Population, TheSameSeedGivesTheSameProfile) {
    write("population.json", R"({
        "profils": [{"id": "a", "scenes": ["s/pnj_a", "s/pnj_b"], "comportements": {"telephone": 0.3},
                     "accessoires": {"echarpe": 0.5, "casque": 0.5}},
                    {"id": "b", "scene": "s/pnj_c", "poids": {"q": 3}, "vitesse": 1.2}],
        "teintes": {"echarpe": ["#aa0000", "#00aa00", "#0000aa"]}
    })");
    for (uint64_t seed = 0; seed < 20; ++seed) {
        // Two separate generators start from the same seed. Sharing one would let the first pick
        // advance the state of the second.
        engine::Rng r1(seed), r2(seed);
        const PedestrianProfile a = NpcPopulation::pick(r1, "q", 10.0, true, false);
        const PedestrianProfile b = NpcPopulation::pick(r2, "q", 10.0, true, false);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.scene, b.scene);
        EXPECT_EQ(a.behaviour, b.behaviour);
        EXPECT_EQ(a.props, b.props);
        EXPECT_EQ(a.umbrella, b.umbrella);
        EXPECT_EQ(a.speed, b.speed);
    }
    // Both spellings feed one list: the array "scenes" of the first profile and the single "scene"
    // of the second.
    EXPECT_EQ(NpcPopulation::scene_paths(), (std::vector<std::string>{"s/pnj_a", "s/pnj_b", "s/pnj_c"}));
}

TEST_F(Population, AMissingFileIsLoggedOnceAndItsDefaultsStand) {
    // No file is written in this test. Capture starts before the first query because the load
    // reports a missing file once.
    capture();
    engine::Rng rng(1);
    // Repeating the queries shows that a failed load is remembered: 50 rounds must not give 50
    // warnings.
    for (int k = 0; k < 50; ++k) {
        EXPECT_TRUE(NpcPopulation::pick(rng, "x", 12.0, false, false).empty());
        EXPECT_EQ(NpcPopulation::quartier_at({0.0f, 0.0f, 0.0f}).id, "residentiel");
        EXPECT_DOUBLE_EQ(NpcPopulation::hour_factor(3.0), 1.0);
        EXPECT_DOUBLE_EQ(NpcPopulation::affluence_at({0.0f, 0.0f, 0.0f}), 0.0);
    }
    // This prefix matches any line logged under that name, so the total also rules out further
    // warnings about the defaults being used.
    EXPECT_EQ(count("NpcPopulation : "), 3) << "population, shops and affluence, each once";
    EXPECT_EQ(count("population.json introuvable"), 1);
}

TEST_F(Population, IllTypedKeysAreSkippedOneByOneWithAWarning) {
    capture();
    // Bad values sit at three depths: a whole key ("heures"), one key of a profile ("vitesse") and
    // one entry inside a map or list ("x", "rouge"). Each must cost no more than itself.
    write("population.json", R"({
        "heures": "tout le temps",
        "profils": [{"id": "a", "poids": [1, 2], "vitesse": "vite", "comportements": {"telephone": 1.0}},
                    {"id": "b", "poids": {"x": "beaucoup", "y": 2.0}}],
        "teintes": {"parapluie": ["rouge", "#00ff00"]}
    })");
    const auto& p = NpcPopulation::profiles();
    ASSERT_EQ(p.size(), 2u);
    // The array under "poids" leaves the weights empty and the text under "vitesse" leaves the
    // speed at 1.0, while the valid behaviours of the same profile survive.
    EXPECT_TRUE(p[0].weights.empty());
    EXPECT_DOUBLE_EQ(p[0].speed, 1.0);
    EXPECT_EQ(p[0].behaviours.size(), 1u);
    // The bad "x" entry does not discard its neighbour "y" in the same map.
    EXPECT_DOUBLE_EQ(NpcPopulation::profile_weight(p[1], "y", 12.0, false, false), 2.0);
    EXPECT_DOUBLE_EQ(NpcPopulation::hour_factor(12.0), 1.0);
    engine::Rng rng(2);
    // With "rouge" dropped the list holds #00ff00 alone, so each draw must give full green.
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(NpcPopulation::tint(rng, "parapluie").g, 1.0f, 1e-6);
    // At least one, not exactly one: the test requires that the key is named but does not fix how
    // many lines report it.
    EXPECT_GE(count("population.json : clé « poids »"), 1);
    EXPECT_GE(count("« vitesse »"), 1);
    EXPECT_GE(count("« heures »"), 1);
    EXPECT_GE(count("« teintes/parapluie »"), 1);
}

}  // namespace
}  // namespace game
