#pragma once
// SunPosition: where the real sun stands in the city's sky for a local date and hour, and the
// small calendar the game needs (Julian day, weekday, month lengths, last Sundays, French
// summer time, date arithmetic). The astronomy is NOAA's solar calculator (after Meeus). No
// state: the observer is the place's point "soleil" ("repere" when it has none), read at each
// call unless the caller gives a latitude and a longitude.

#include <glm/vec3.hpp>

#include "src/socle/contracts/game_date.h"

namespace game {

// A point of the sky, degrees: elevation above the horizon (refraction included) and azimuth
// from north, clockwise, in [0, 360).
struct SkyAngles {
    double elevation = 0.0;
    double azimuth = 0.0;
};

class SunPosition {
public:
    // Hour of the local day at which France switches to and from summer time.
    static constexpr double SWITCH_HOUR = 2.0;

    // Calendar (Gregorian throughout).
    // Julian day of a date at a UTC hour (2000-01-01 12:00 is 2451545.0).
    [[nodiscard]] static double julian_day(int year, int month, int day, double utc_hours);
    // 0 = Sunday, 1 = Monday ... 6 = Saturday.
    [[nodiscard]] static int weekday(int year, int month, int day);
    // 28 to 31; 31 for a month number out of 1..12.
    [[nodiscard]] static int days_in_month(int year, int month);
    // Day of the month of its last Sunday.
    [[nodiscard]] static int last_sunday(int year, int month);
    // Hours France is ahead of UTC at that local date and hour: 1 in winter, 2 in summer.
    [[nodiscard]] static int paris_utc_offset(int year, int month, int day, double local_hours);
    // The date moved by whole days, forward or back.
    [[nodiscard]] static GameDate add_days(GameDate date, int days);

    // Sun.
    // The sun at a UTC date and hour, seen from the place's point "soleil".
    [[nodiscard]] static SkyAngles horizontal_utc(int year, int month, int day, double utc_hours);
    // The same from a given latitude and longitude (degrees, west negative).
    [[nodiscard]] static SkyAngles horizontal_utc(int year, int month, int day, double utc_hours, double lat,
                                                  double lon);
    // The sun at a local (French) date and hour, seen from the place's point "soleil".
    [[nodiscard]] static SkyAngles horizontal_paris(int year, int month, int day, double local_hours);
    // Refraction lift in degrees for a geometric elevation in degrees.
    [[nodiscard]] static double refraction(double elevation);
    // Unit world direction toward a point of the sky (x east, y up, north is -z).
    [[nodiscard]] static glm::dvec3 world_direction(double elevation_deg, double azimuth_deg);
};

}  // namespace game
