// Speed profiles of tram lines: limits by track bed, bridge, centre and curve, zones, the body
// rule, braking curves, and the line's own limit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/tram/tram_speed.h"
#include "src/world/lieu.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// Multiplying km/h by this gives m/s, the unit of the profiles: 70 × KMH is about 19.44 m/s.
constexpr double KMH = 1.0 / 3.6;

// A straight line along +x in segments of `step` m, every segment on `bed`.
TramLine straight(double length, double step = 2.5, uint8_t bed = TramLine::BALLAST) {
    TramLine line;
    const int n = static_cast<int>(std::ceil(length / step));
    for (int i = 0; i <= n; ++i) {
        // The last point is clamped to the length, so the final segment can be shorter than the
        // step: 11 m in steps of 2.5 gives points at 0, 2.5, 5, 7.5, 10 and 11.
        const double x = std::min(i * step, length);
        line.points.emplace_back(static_cast<float>(x), 0.0f, 0.0f);
        line.distances.push_back(static_cast<float>(x));
    }
    // Beds and structures belong to segments, not points, so n + 1 points take n entries.
    line.surfaces.assign(static_cast<size_t>(n), bed);
    line.osm_structures.assign(static_cast<size_t>(n), TramLine::GROUND);
    line.structures = line.osm_structures;
    return line;
}

// An arc of radius r turning through `angle`, points every 10 cm.
TramLine arc(double r, double angle) {
    TramLine line;
    const int n = static_cast<int>(std::ceil(r * angle * 10.0));
    for (int i = 0; i <= n; ++i) {
        const double a = angle * i / n;
        line.points.emplace_back(static_cast<float>(r * std::sin(a)), 0.0f, static_cast<float>(r - r * std::cos(a)));
        // Distances follow the true arc length r × a rather than the slightly shorter chords
        // between the points.
        line.distances.push_back(static_cast<float>(r * a));
    }
    line.surfaces.assign(static_cast<size_t>(n), TramLine::BALLAST);
    return line;
}

TEST(TramSpeed, TheTrackBedAndBridgesSetTheBaseLimit) {
    struct Case {
        const char* what;
        uint8_t bed;
        bool bridge;
        double kmh;
    };
    const Case cases[] = {
        {"ballast", TramLine::BALLAST, false, 70.0}, {"concrete", TramLine::CONCRETE, false, 50.0},
        {"grass", TramLine::GRASS, false, 60.0},     {"a bridge on ballast", TramLine::BALLAST, true, 50.0},
        {"a code outside the table", 9, false, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TramLine line = straight(300.0, 5.0, c.bed);
        // Writes the bridges into the recorded structures alone; the other list stays at ground
        // level, which shows that the record is what sets the 50 km/h.
        if (c.bridge) line.osm_structures.assign(line.osm_structures.size(), TramLine::BRIDGE);
        const std::vector<float> profile = TramSpeed::compute(line);
        for (const float v : profile) EXPECT_NEAR(v, c.kmh * KMH, 1e-4);
    }
    // Bridges found on decks but not in the record do not count.
    TramLine found = straight(100.0);
    found.structures.assign(found.structures.size(), TramLine::BRIDGE);
    EXPECT_NEAR(TramSpeed::compute(found)[10], 70.0 * KMH, 1e-4);
}

TEST(TramSpeed, AProfileHasASampleEveryStepThroughTheEnd) {
    const TramLine line = straight(10.0);
    // Samples stand 2.5 m apart from 0, and a last partial step still gets one: 10 m gives 10 /
    // 2.5 + 1 = 5, and 11 m gives ceil(4.4) + 1 = 6.
    EXPECT_EQ(TramSpeed::compute(line).size(), 5U);
    EXPECT_EQ(TramSpeed::compute(straight(11.0)).size(), 6U);
    // An empty profile answers the ballast limit of 70 km/h, and a single sample holds at any
    // distance.
    EXPECT_NEAR(TramSpeed::at({}, 3.0), 70.0 * KMH, 1e-9);
    const std::vector<float> one = {5.0f};
    EXPECT_EQ(TramSpeed::at(one, 100.0), 5.0);
    const std::vector<float> two = {10.0f, 20.0f};
    // Between samples the speed is interpolated: 1.25 m is half of the first step, so 10 and 20
    // give 15. Distances before the start or past the end take the nearest end sample.
    EXPECT_DOUBLE_EQ(TramSpeed::at(two, 1.25), 15.0);
    EXPECT_DOUBLE_EQ(TramSpeed::at(two, -5.0), 10.0);
    EXPECT_DOUBLE_EQ(TramSpeed::at(two, 50.0), 20.0);
}

TEST(TramSpeed, AZoneCoversItsWholeSamplesAndIsBrakedFor) {
    const TramLine line = straight(400.0);
    const double s = 20.0 * KMH;
    // The zone widens outwards to whole samples: 101 / 2.5 = 40.4 goes down to 40 and 109 / 2.5 =
    // 43.6 goes up to 44, that is 100 to 110 m.
    const SpeedZone zone{101.0, 109.0, s};
    // The last argument, 0, takes the tram's body out, so the limit ends with the zone and sample
    // 45 is back at full speed at once; the profile limits braking, not acceleration.
    const std::vector<float> bare = TramSpeed::compute(line, {&zone, 1}, 0.0);
    for (size_t i = 40; i <= 44; ++i) EXPECT_NEAR(bare[i], s, 1e-5) << i;
    EXPECT_NEAR(bare[45], 70.0 * KMH, 1e-4);
    // The sample just before the zone: sqrt(5.556² + 2 × 0.9 × 2.5) = 5.95 m/s.
    EXPECT_NEAR(bare[39], 5.95, 0.005);
    // With the tram's body the limit holds 17 samples more.
    const std::vector<float> body = TramSpeed::compute(line, {&zone, 1});
    // 17 samples are 42.5 m, the stretch over which the rest of the tram is still leaving the
    // zone.
    EXPECT_NEAR(body[44 + 17], s, 1e-5);
    EXPECT_GT(body[44 + 18], s + 0.1);
}

TEST(TramSpeed, ASlowStretchHoldsUnderTheBodyAndIsApproachedOnABrakingCurve) {
    TramLine line = straight(600.0);
    for (size_t k = 120; k < 160; ++k) line.surfaces[k] = TramLine::PAVERS;  // samples at 300 … 397.5 m
    const std::vector<float> p = TramSpeed::compute(line);
    const double pavers = 25.0 * KMH;
    EXPECT_NEAR(p[159], pavers, 1e-5);
    EXPECT_NEAR(p[176], pavers, 1e-5);  // 440 m, 17 samples on
    EXPECT_GT(p[177], pavers + 0.1);
    // Braking at 0.9 m/s² from 19.44 to 6.94 m/s takes (378.1 − 48.2) / 1.8 = 183 m, or 73.3
    // samples. So 74 samples ahead the tram may still run at full speed, and 73 ahead it is just
    // below.
    EXPECT_NEAR(p[46], 70.0 * KMH, 1e-4);  // 74 samples before the stretch
    EXPECT_LT(p[47], 70.0 * KMH - 1e-3);
    // One step of braking adds 2 × 0.9 × 2.5 = 4.5 to the square of the speed.
    EXPECT_NEAR(p[119], std::sqrt(pavers * pavers + 4.5), 1e-4);
}

TEST(TramSpeed, CurvesAreLimitedByTheirRadius) {
    struct Case {
        double radius;
        double speed;
    };
    // The speeds at 25 and 100 m fit sqrt(0.7 × r): sqrt(17.5) = 4.18 and sqrt(70) = 8.37. At 20 m
    // that would be 3.74, so the expected 4.0 shows a lower bound.
    for (const Case c : {Case{25.0, 4.18}, Case{20.0, 4.0}, Case{100.0, 8.37}}) {
        SCOPED_TRACE(c.radius);
        const TramLine line = arc(c.radius, 1.5);
        EXPECT_NEAR(TramSpeed::curve_speed(line, line.length() / 2.0), c.speed, 0.01);
    }
    EXPECT_NEAR(TramSpeed::curve_speed(straight(100.0), 50.0), 70.0 * KMH, 1e-9);
}

TEST(TramSpeed, TheCentreLimitHoldsOnlyBetweenTwoConsecutiveCentreStops) {
    TramLine line = straight(600.0);
    // Bouffay and Duchesse Anne are both in the centre list, but Hôtel Dieu between them is not,
    // so 200 to 400 m stays out and one span is left.
    line.stops = {{"Commerce", 100.0}, {"Bouffay", 200.0}, {"Hôtel Dieu", 300.0}, {"Duchesse Anne", 400.0}};
    const std::vector<std::string> centre = {"Commerce", "Bouffay", "Duchesse Anne"};
    const auto spans = TramSpeed::centre_spans(line, centre);
    ASSERT_EQ(spans.size(), 1U);
    EXPECT_EQ(spans[0], std::make_pair(100.0, 200.0));
    EXPECT_TRUE(TramSpeed::centre_spans(line, std::vector<std::string>{"Commerce", "Hôtel Dieu"}).empty());
}

class TramSpeedPlace : public DataFolderTest {
protected:
    void TearDown() override {
        // The place and the profiler are static and would carry over into later tests, so both are
        // reset here.
        Lieu::clear();
        TramLine::set_speed_profiler(nullptr);
        DataFolderTest::TearDown();
    }
};

TEST_F(TramSpeedPlace, TheCentreStopsComeFromThePlacesTransportList) {
    write("lieux/essai/lieu.json", R"({"nom": "Essai"})");
    // The 3 is not a name; the list read back must drop it and keep the two strings.
    write("lieux/essai/transports.json", R"({"tram": {"arrets_centre": ["Commerce", "Bouffay", 3]}})");
    Lieu::choisir("essai", data / "lieux");
    EXPECT_EQ(TramSpeed::centre_stops(), (std::vector<std::string>{"Commerce", "Bouffay"}));
    TramLine line = straight(400.0);
    line.stops = {{"Commerce", 100.0}, {"Bouffay", 200.0}, {"Gare", 300.0}};
    // The line is not told the centre stops: compute takes them from the chosen place. Sample 60
    // lies at 150 m, between the two centre stops, and sample 100 at 250 m, beyond them.
    const std::vector<float> p = TramSpeed::compute(line, {}, 0.0);
    EXPECT_NEAR(p[60], 30.0 * KMH, 1e-5);
    EXPECT_NEAR(p[100], 70.0 * KMH, 1e-4);
}

TEST_F(TramSpeedPlace, TheLineAnswersItsLimitOnceEnabledAndRecomputesAfterANewZone) {
    TramLine line = straight(400.0);
    EXPECT_EQ(line.speed_limit_at(50.0), std::numeric_limits<double>::infinity());
    line.speed_profile_enabled = true;
    // Enabled but without a profiler, the line still answers infinity and logs something; the log
    // is emptied first so that the message can only come from the next query.
    TramLine::set_speed_profiler(nullptr);
    logged.clear();
    EXPECT_EQ(line.speed_limit_at(50.0), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(logged.empty());
    TramSpeed::install();
    EXPECT_NEAR(line.speed_limit_at(50.0), 70.0 * KMH, 1e-4);
    // Adding a zone empties the stored profile, and the next query computes it again: 400 / 2.5 +
    // 1 = 161 samples.
    line.add_speed_zone(200.0, 220.0, 20.0 * KMH);
    EXPECT_TRUE(line.speed_profile().empty());
    EXPECT_NEAR(line.speed_limit_at(210.0), 20.0 * KMH, 1e-5);
    EXPECT_EQ(line.speed_profile().size(), 161U);
    // Replaces zones and profile together. The profile is not empty, so the query uses it as it
    // stands, and 210 m takes the last of its two samples.
    line.set_speed_profile({}, {3.0f, 3.0f});
    EXPECT_DOUBLE_EQ(line.speed_limit_at(210.0), 3.0);
    EXPECT_TRUE(line.speed_zones.empty());
}

}  // namespace
}  // namespace game
