// The bus schedule: the time bands, headways from the table and the place rule, the running
// time, the wanted buses per route and the caps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/bus/bus_schedule.h"
#include "src/systems/tram_line.h"
#include "src/world/lieu.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// These tests follow one chain: an hour gives a named band, the band and the line's ref give a
// headway, and the headway with the route's running time gives a number of buses, which a cap may
// then cut. The routes are straight lines with evenly spread stops. The table is either handed to
// the schedule as Json or, in the second half, read by a default-built schedule from the place
// chosen through Lieu. That place is shared state, so it has to be set before the schedule is
// built.
TramLine route_of(const std::string& ref, double length, int stops) {
    TramLine line;
    line.ref = ref;
    line.points = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, static_cast<float>(-length)}};
    line.distances = {0.0f, static_cast<float>(length)};
    // Stops lie in the middle of equal shares of the length, so none falls on an end: 6000 m with
    // 20 stops gives 150, 450 and so on up to 5850.
    for (int i = 0; i < stops; ++i) line.stops.push_back({"Arrêt", length * (i + 0.5) / stops});
    return line;
}

TEST(BusSchedule, TimeBandsOfTheTransitDay) {
    // A band includes its starting hour: 0.49 is still night, 0.5 already falls in the gap without
    // a band that lasts until 5.0. Hours outside the day are accepted too, as 24.25 and -1.0 show.
    const std::pair<double, const char*> cases[] = {
        {0.49, "nuit"}, {0.5, ""},        {4.99, ""},        {5.0, "journee"}, {7.0, "pointe"}, {9.5, "journee"},
        {16.5, "pointe"}, {19.0, "soiree"}, {22.0, "nuit"}, {24.25, "nuit"}, {-1.0, "nuit"},
    };
    for (const auto& [hour, band] : cases) EXPECT_EQ(BusSchedule::band(hour), band) << hour;
}

TEST(BusSchedule, RunTimeGivesTheBusesThatKeepTheHeadway) {
    const TramLine line = route_of("4", 6000.0, 20);
    EXPECT_NEAR(BusSchedule::run_time(line), 6000.0 / 7.0 + 400.0, 1e-9);
    // 6000 / 7 is 857.14, so the sum is 1257.14 s.
    EXPECT_NEAR(BusSchedule::run_time(line), 1257.0, 0.2);
    // The run time is divided by the headway and rounded up: 1257.14 / 600 is 2.1, giving 3, and
    // 1257.14 / 240 is 5.2, giving 6. At 3 minutes it would be 7, but a single route is held at 6.
    for (const auto& [minutes, buses] : {std::pair{10, 3}, {4, 6}, {3, 6}}) {
        const Json table = {{"weekday", {{"minutes", {{"4", {{"journee", minutes}}}}}}}};
        const BusSchedule schedule(table);
        const TramLine* routes[] = {&line};
        EXPECT_EQ(schedule.counts(routes, 12.0), std::vector<int>{buses}) << minutes << " min";
    }
}

TEST(BusSchedule, OverTheCapEveryServedRouteKeepsOneBus) {
    const Json table = {{"weekday", {{"minutes", {{"4", {{"journee", 10}}}, {"5", {{"journee", 0}}}}}}}};
    const BusSchedule schedule(table);
    std::vector<TramLine> lines;
    for (int i = 0; i < 30; ++i) lines.push_back(route_of("4", 6000.0, 20));  // 3 buses each
    lines.push_back(route_of("5", 6000.0, 20));
    std::vector<const TramLine*> routes;
    // The addresses are taken once the vector is complete, since a later push_back could move the
    // lines and leave the pointers dangling.
    for (const TramLine& l : lines) routes.push_back(&l);
    // The 30 served routes want 90 buses, so a cap of 48 scales 3 down to 1.6 and rounding down
    // leaves 30 running, not 48.
    const std::vector<int> n = schedule.counts(routes, 12.0, false, 48);
    ASSERT_EQ(n.size(), 31U);
    int sum = 0;
    for (int i = 0; i < 30; ++i) sum += n[static_cast<size_t>(i)];
    EXPECT_EQ(sum, 30) << "floor(3 × 48 / 90) = 1 each";
    EXPECT_EQ(n[30], 0) << "a line without service in the band stays at 0";
    // With room for 200 the 90 wanted buses fit and nothing is scaled.
    EXPECT_EQ(schedule.counts(routes, 12.0, false, 200)[0], 3);
}

TEST(BusSchedule, CapsByQualityPreset) {
    EXPECT_EQ(BusSchedule::max_buses_of("tres_bas"), 16);
    EXPECT_EQ(BusSchedule::max_buses_of("mobile"), 24);
    EXPECT_EQ(BusSchedule::max_buses_of("bas"), 24);
    EXPECT_EQ(BusSchedule::max_buses_of("moyen"), 48);
    EXPECT_EQ(BusSchedule::max_buses_of("ultra"), 48);
    EXPECT_EQ(BusSchedule::max_buses_of(""), 48);
}

class BusSchedulePlace : public DataFolderTest {
protected:
    void TearDown() override {
        // Left chosen, the place would carry its rules into whichever test runs next.
        Lieu::clear();
        DataFolderTest::TearDown();
    }
    void place(const char* rules, const char* headways) {
        // The rules text must be a complete JSON value, as it is pasted in as "valeurs". A null
        // headways writes no table at all.
        write("lieux/essai/lieu.json", std::string(R"({"nom": "Essai", "regles": {"valeurs": )") + rules + "}}");
        if (headways) write("lieux/essai/donnees/bus/headways.json", headways);
        Lieu::choisir("essai", data / "lieux");
    }
};

TEST_F(BusSchedulePlace, ALineMissingFromTheTableTakesThePlaceRule) {
    place(R"({"transports": {"intervalle_min": {"bus": 8}}})",
          R"({"weekday": {"minutes": {"4": {"pointe": 4, "journee": 6}}}, "sunday": {"minutes": {"4": {"journee": 12}}}})");
    const BusSchedule schedule;
    EXPECT_EQ(schedule.headway_minutes("4", 8.0), 4.0);
    // The third argument selects the Sunday table, where noon gives 12 minutes instead of the
    // weekday's 6.
    EXPECT_EQ(schedule.headway_minutes("4", 12.0, true), 12.0);
    EXPECT_EQ(schedule.headway_minutes("4", 20.0), 0.0) << "a listed line without the band has no service";
    // The place's 8 minutes hold in the peak and in the day, are doubled to 16 in the evening, and
    // become 0 at night and in the gap without a band.
    const std::pair<double, double> missing[] = {{8.0, 8.0}, {12.0, 8.0}, {20.0, 16.0}, {23.0, 0.0}, {3.0, 0.0}};
    for (const auto& [hour, minutes] : missing) EXPECT_EQ(schedule.headway_minutes("75", hour), minutes) << hour;
    const TramLine line = route_of("75", 6000.0, 20);
    const TramLine* routes[] = {&line};
    // A headway of 0 means no service and must give 0 buses, not a division by it.
    EXPECT_EQ(schedule.counts(routes, 23.0), std::vector<int>{0});
}

TEST_F(BusSchedulePlace, WithoutATableEveryLineTakesTheDefaultsAndWithoutARuleNone) {
    place(R"({"transports": {"intervalle_min": {"bus": 10}}})", "[1, 2]");
    EXPECT_TRUE(BusSchedule().data().empty());
    EXPECT_EQ(BusSchedule().headway_minutes("4", 8.0), 10.0);
    Lieu::clear();
    // Nothing removes the array written above, so it may still be on disk, but it counts as no
    // table either way. What changes is that the rule is gone.
    place("{}", nullptr);
    EXPECT_EQ(BusSchedule().headway_minutes("4", 8.0), 0.0);
}

}  // namespace
}  // namespace game
