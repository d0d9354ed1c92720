/*
 * Checks SunPosition from the calendar upwards: day numbers and month lengths, the Paris clock
 * offset, the sun's angles for a UTC time and observer, and the vector built from angles. The
 * chain matters because a local hour is first turned into UTC with the offset and only then into
 * angles. Most tests call pure functions with explicit coordinates. The SunPositionPlace tests
 * take the observer from a place file instead, so they write one into a data folder and clear Lieu
 * around each test.
 */
#include "src/temps/sun_position.h"

#include <gtest/gtest.h>

#include <vector>

#include <glm/geometric.hpp>

#include "src/world/lieu.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// The sun over Nantes, the Parts' observer.
constexpr double LAT = 47.2126;
// Longitude is positive to the east, so Nantes is negative. The place files below repeat this
// pair, which lets them expect the same angles.
constexpr double LON = -1.5574;

TEST(SunPositionCalendar, JulianDayWeekdayAndMonthLengths) {
    EXPECT_DOUBLE_EQ(SunPosition::julian_day(2000, 1, 1, 12.0), 2451545.0);
    // Weekdays count from Sunday = 0: 21 June 2026 is a Sunday, and 1 January 2027 a Friday, 5.
    EXPECT_EQ(SunPosition::weekday(2026, 6, 21), 0);
    EXPECT_EQ(SunPosition::weekday(2027, 1, 1), 5);
    struct Case {
        int year, month, days;
    };
    // The century rows need the full leap-year rule: 2100 divides by 100 but not by 400 and has 28
    // days in February, while 2000 divides by 400 and has 29.
    for (const Case c : std::vector<Case>{{2100, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2026, 2, 28},
                                          {2026, 4, 30}, {2026, 11, 30}, {2026, 12, 31}, {2026, 7, 31}}) {
        EXPECT_EQ(SunPosition::days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
    // These are the days on which the next test expects the offset to change in 2026.
    EXPECT_EQ(SunPosition::last_sunday(2026, 3), 29);
    EXPECT_EQ(SunPosition::last_sunday(2026, 10), 25);
    EXPECT_EQ(SunPosition::last_sunday(2027, 3), 28);
}

TEST(SunPositionCalendar, SummerTimeSwitchesAtTwoInTheMorning) {
    struct Case {
        int month, day;
        double hour;
        int offset;
    };
    // The hour is the one shown on the local clock. On 25 October the clock shows 02:30 twice, and
    // the expected offset of 1 picks the second, winter one. The rows on the days before and after
    // guard against comparing the hour without the date.
    for (const Case c : std::vector<Case>{{1, 15, 12.0, 1},  {2, 28, 23.0, 1},  {3, 28, 23.9, 1}, {3, 29, 1.5, 1},
                                          {3, 29, 2.5, 2},   {3, 30, 0.5, 2},   {6, 21, 14.0, 2}, {10, 24, 23.0, 2},
                                          {10, 25, 1.5, 2},  {10, 25, 2.5, 1},  {10, 26, 0.0, 1}, {12, 21, 13.0, 1}}) {
        EXPECT_EQ(SunPosition::paris_utc_offset(2026, c.month, c.day, c.hour), c.offset)
            << c.month << "-" << c.day << " " << c.hour;
    }
}

TEST(SunPositionCalendar, AddDaysCrossesMonthsYearsAndLeapDays) {
    struct Case {
        GameDate from;
        int days;
        GameDate to;
    };
    // 31 January plus 30 days passes through a 28-day February: 61 - 31 - 28 = 2 March. Going back
    // 366 days from 1 January 2028 crosses all 365 days of 2027 and lands on the last day of 2026.
    for (const Case& c : std::vector<Case>{{{2026, 12, 31}, 1, {2027, 1, 1}},
                                           {{2026, 3, 1}, -1, {2026, 2, 28}},
                                           {{2024, 3, 1}, -1, {2024, 2, 29}},
                                           {{2026, 1, 31}, 30, {2026, 3, 2}},
                                           {{2027, 1, 1}, -1, {2026, 12, 31}},
                                           {{2026, 1, 1}, 365, {2027, 1, 1}},
                                           {{2028, 1, 1}, -366, {2026, 12, 31}},
                                           {{2026, 6, 21}, 0, {2026, 6, 21}}}) {
        const GameDate got = SunPosition::add_days(c.from, c.days);
        EXPECT_EQ(got.year, c.to.year);
        EXPECT_EQ(got.month, c.to.month);
        EXPECT_EQ(got.day, c.to.day) << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.days;
    }
}

TEST(SunPositionSky, TheSunOverNantes) {
    struct Case {
        int month, day;
        double local_hour;
        double elevation, azimuth;
    };
    for (const Case c : std::vector<Case>{{6, 21, 14.0, 66.18, 175.4}, {12, 21, 13.0, 19.39, 179.0},
                                          {6, 21, 22.0, 0.46, 305.9}}) {
        // Both midday rows come to 12:00 UTC, 14 - 2 in June and 13 - 1 in December, and the
        // evening row to 20:00 UTC. Azimuth runs clockwise from north, so values near 180 are due
        // south.
        const double utc = c.local_hour - SunPosition::paris_utc_offset(2026, c.month, c.day, c.local_hour);
        const SkyAngles sun = SunPosition::horizontal_utc(2026, c.month, c.day, utc, LAT, LON);
        EXPECT_NEAR(sun.elevation, c.elevation, 0.02) << c.month << "-" << c.day << " " << c.local_hour;
        EXPECT_NEAR(sun.azimuth, c.azimuth, 0.1) << c.month << "-" << c.day << " " << c.local_hour;
    }
    // At 22:00 in June the sun is just under the horizon, lifted into sight by refraction.
    const SkyAngles dusk = SunPosition::horizontal_utc(2026, 6, 21, 20.0, LAT, LON);
    // The returned elevation already includes refraction. Taking off the correction for -0.02
    // degrees, about 0.48, turns the 0.46 of the table back into a sun just below the horizon.
    EXPECT_NEAR(dusk.elevation - SunPosition::refraction(-0.02), -0.02, 0.02);
}

// The function takes the elevation in degrees and returns the correction in degrees, so the checks
// multiply by 60 for arc minutes or by 3600 for arc seconds. Near the zenith the correction is
// exactly zero, hence the exact comparison.
TEST(SunPositionSky, RefractionByElevation) {
    EXPECT_EQ(SunPosition::refraction(85.5), 0.0);
    EXPECT_NEAR(SunPosition::refraction(-0.575) * 60.0, 34.5, 0.1);
    EXPECT_NEAR(SunPosition::refraction(0.0) * 60.0, 28.9, 0.1);
    EXPECT_NEAR(SunPosition::refraction(10.0) * 60.0, 5.3, 0.1);
    EXPECT_NEAR(SunPosition::refraction(-5.0) * 3600.0, 237.4, 0.5);  // -20.772 / tan e, below the horizon
}

// World axes: x points east, y up and z south, so north is -z. The arguments are elevation, then
// azimuth.
TEST(SunPositionSky, WorldDirections) {
    const glm::dvec3 east = SunPosition::world_direction(0.0, 90.0);
    EXPECT_NEAR(east.x, 1.0, 1e-12);
    EXPECT_NEAR(east.y, 0.0, 1e-12);
    EXPECT_NEAR(east.z, 0.0, 1e-12);
    const glm::dvec3 north = SunPosition::world_direction(0.0, 0.0);
    EXPECT_NEAR(north.z, -1.0, 1e-12);
    // Straight up, the azimuth must not matter. The cosine of 90 degrees is not exactly zero in
    // floating point, which is why these checks allow a tolerance.
    for (const double azimuth : {0.0, 123.0, 270.0}) {
        const glm::dvec3 up = SunPosition::world_direction(90.0, azimuth);
        EXPECT_NEAR(up.y, 1.0, 1e-12);
        EXPECT_NEAR(glm::length(up), 1.0, 1e-12);
    }
}

class SunPositionPlace : public DataFolderTest {
protected:
    // The base fixture comes first because write needs its data folder. The default file names the
    // place "ici", whose own file each test writes before its first call that needs the observer.
    void SetUp() override {
        DataFolderTest::SetUp();
        Lieu::clear();
        write("lieux/defaut.json", R"({"lieu": "ici"})");
    }
    // Lieu is static, so it is cleared here too, or a later test could go on with the place read
    // from this folder.
    void TearDown() override {
        Lieu::clear();
        DataFolderTest::TearDown();
    }
};

TEST_F(SunPositionPlace, LocalHoursSeenFromThePlacesSunPoint) {
    // The reference point is deliberately far from the sun point; using it by mistake would miss
    // the expected elevation by many degrees.
    write("lieux/ici/lieu.json", R"({"repere": {"lon": 10.0, "lat": 10.0},
                                     "soleil": {"lon": -1.5574, "lat": 47.2126}})");
    const SkyAngles noon = SunPosition::horizontal_paris(2026, 6, 21, 14.0);
    EXPECT_NEAR(noon.elevation, 66.18, 0.02);
    EXPECT_NEAR(noon.azimuth, 175.4, 0.1);
    // 01:30 and 02:30 of the spring switch are the same instant, 00:30 UTC.
    const SkyAngles before = SunPosition::horizontal_paris(2026, 3, 29, 1.5);
    // 1.5 - 1 and 2.5 - 2 both come to 0.5 UTC, so the two results can be compared exactly.
    const SkyAngles after = SunPosition::horizontal_paris(2026, 3, 29, 2.5);
    EXPECT_DOUBLE_EQ(before.elevation, after.elevation);
    EXPECT_DOUBLE_EQ(before.azimuth, after.azimuth);
    // 00:30 on 1 January is 23:30 UTC of the last day of the year before.
    const SkyAngles new_year = SunPosition::horizontal_paris(2027, 1, 1, 0.5);
    // 0.5 - 1 gives -0.5 h, which is 23.5 h on the day before. That step back also has to change
    // the month and the year.
    const SkyAngles eve = SunPosition::horizontal_utc(2026, 12, 31, 23.5, 47.2126, -1.5574);
    EXPECT_DOUBLE_EQ(new_year.elevation, eve.elevation);
    EXPECT_DOUBLE_EQ(new_year.azimuth, eve.azimuth);
}

TEST_F(SunPositionPlace, APlaceWithoutASunPointUsesItsReference) {
    // Without the "soleil" entry the reference point is the observer, and it now holds the Nantes
    // coordinates.
    write("lieux/ici/lieu.json", R"({"repere": {"lon": -1.5574, "lat": 47.2126}})");
    EXPECT_NEAR(SunPosition::horizontal_paris(2026, 6, 21, 14.0).elevation, 66.18, 0.02);
}

}  // namespace
}  // namespace game
