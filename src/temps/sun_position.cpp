/*
 * Computes the sun's elevation and azimuth from plain date arithmetic and trigonometry, with no
 * stored state. A local hour enters through horizontal_paris, which subtracts the summer-time
 * offset and may step the date back. The UTC date then becomes a Julian day, from which the longer
 * horizontal_utc derives the declination, hour angle and angles of the sky. The calendar helpers
 * rest on one another: the offset needs last_sunday, which needs weekday, which needs julian_day.
 * Angles cross the interface in degrees and are turned to radians by DEG just before the
 * trigonometry.
 */
#include "src/temps/sun_position.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/world/lieu.h"

namespace game {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;
constexpr double J2000 = 2451545.0;
constexpr double DAYS_PER_CENTURY = 36525.0;
constexpr double MINUTES_PER_DAY = 1440.0;
constexpr const char* OBSERVER = "soleil";

// x reduced into [0, span).
double wrap(double x, double span) {
    // fmod keeps the sign of x, so a negative remainder needs one more span: -30 over 360 becomes
    // 330.
    const double r = std::fmod(x, span);
    return r < 0.0 ? r + span : r;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

double SunPosition::julian_day(int year, int month, int day, double utc_hours) {
    int y = year;
    int m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. For 2000-01-01 12:00, y is 1999, m is 13 and b is -13,
    // giving 2451545.0.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const double a = std::floor(y / 100.0);
    const double b = 2.0 - a + std::floor(a / 4.0);
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + b - 1524.5 + utc_hours / 24.0;
}

int SunPosition::weekday(int year, int month, int day) {
    const double jd = julian_day(year, month, day, 0.0);
    // Julian days begin at noon, so midnight ends in .5; adding 1.5 makes it whole and puts Sunday
    // at 0. 2000-01-01 gives 2451546, whose remainder by 7 is 6, a Saturday.
    const auto whole = static_cast<long long>(std::floor(jd + 1.5));
    return static_cast<int>(((whole % 7) + 7) % 7);
}

int SunPosition::days_in_month(int year, int month) {
    switch (month) {
        case 2: return is_leap(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        default: return 31;
    }
}

int SunPosition::last_sunday(int year, int month) {
    const int length = days_in_month(year, month);
    // The weekday of the last day is also its distance from the last Sunday: 31 October 2024 is a
    // Thursday (4), so the result is 27.
    return length - weekday(year, month, length);
}

int SunPosition::paris_utc_offset(int year, int month, int day, double local_hours) {
    if (month >= 4 && month <= 9) return 2;
    if (month != 3 && month != 10) return 1;
    const int sunday = last_sunday(year, month);
    // Before the switch the month keeps the season it started in.
    const int before = month == 3 ? 1 : 2;
    const int after = month == 3 ? 2 : 1;
    if (day < sunday) return before;
    if (day > sunday) return after;
    return local_hours < SWITCH_HOUR ? before : after;
}

GameDate SunPosition::add_days(GameDate date, int days) {
    int d = date.day + days;
    int m = date.month;
    int y = date.year;
    // Going forward, the current month's length comes off before the month moves; going back, the
    // month moves first and its own length is added. 1 March 2024 less one day gives d = 0, then
    // 29 February.
    while (d > days_in_month(y, m)) {
        d -= days_in_month(y, m);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    while (d < 1) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        d += days_in_month(y, m);
    }
    return GameDate{y, m, d};
}

SkyAngles SunPosition::horizontal_utc(int year, int month, int day, double utc_hours) {
    return horizontal_utc(year, month, day, utc_hours, Lieu::lat(OBSERVER), Lieu::lon(OBSERVER));
}

SkyAngles SunPosition::horizontal_utc(int year, int month, int day, double utc_hours, double lat, double lon) {
    const double t = (julian_day(year, month, day, utc_hours) - J2000) / DAYS_PER_CENTURY;
    const double l0 = wrap(280.46646 + t * (36000.76983 + 0.0003032 * t), 360.0);
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double mr = m * DEG;
    const double centre = std::sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2.0 * mr) * (0.019993 - 0.000101 * t) + std::sin(3.0 * mr) * 0.000289;
    const double omega = (125.04 - 1934.136 * t) * DEG;
    const double lambda = (l0 + centre - 0.00569 - 0.00478 * std::sin(omega)) * DEG;
    const double eps0 = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double eps = (eps0 + 0.00256 * std::cos(omega)) * DEG;
    const double decl = std::asin(std::sin(eps) * std::sin(lambda));

    const double yy = std::pow(std::tan(eps / 2.0), 2.0);
    const double l0r = l0 * DEG;
    const double eq = yy * std::sin(2.0 * l0r) - 2.0 * e * std::sin(mr) +
                      4.0 * e * yy * std::sin(mr) * std::cos(2.0 * l0r) - 0.5 * yy * yy * std::sin(4.0 * l0r) -
                      1.25 * e * e * std::sin(2.0 * mr);
    const double eq_minutes = 4.0 * eq / DEG;

    // The earth turns one degree in four minutes, so longitude adds 4 minutes per degree east.
    // True solar noon is minute 720, which makes the hour angle 0.
    const double solar_minutes = wrap(utc_hours * 60.0 + eq_minutes + 4.0 * lon, MINUTES_PER_DAY);
    const double hour_angle = (solar_minutes / 4.0 - 180.0) * DEG;
    const double phi = lat * DEG;
    // Rounding can push the sum just past 1 or -1, where acos would return NaN.
    const double cos_zenith = std::clamp(
        std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::cos(hour_angle), -1.0, 1.0);
    const double geometric = 90.0 - std::acos(cos_zenith) / DEG;
    const double azimuth =
        std::atan2(std::sin(hour_angle), std::cos(hour_angle) * std::sin(phi) - std::tan(decl) * std::cos(phi)) / DEG;
    // atan2 measures from south, positive to the west; half a turn makes it clockwise from north.
    return SkyAngles{geometric + refraction(geometric), wrap(azimuth + 180.0, 360.0)};
}

SkyAngles SunPosition::horizontal_paris(int year, int month, int day, double local_hours) {
    double utc = local_hours - paris_utc_offset(year, month, day, local_hours);
    GameDate date{year, month, day};
    // With an offset of 1 or 2 hours, only the early hours fall on the previous UTC day: 00:30 on
    // 1 July becomes 22:30 on 30 June.
    if (utc < 0.0) {
        date = add_days(date, -1);
        utc += 24.0;
    }
    return horizontal_utc(date.year, date.month, date.day, utc);
}

double SunPosition::refraction(double elevation) {
    if (elevation > 85.0) return 0.0;
    const double te = std::tan(elevation * DEG);
    double arc_seconds = 0.0;
    // The middle polynomial covers the horizon, where dividing by the tangent would blow up. At
    // elevation 0 it gives 1735 arc seconds, about 0.48 degrees.
    if (elevation > 5.0) {
        arc_seconds = 58.1 / te - 0.07 / std::pow(te, 3.0) + 0.000086 / std::pow(te, 5.0);
    } else if (elevation > -0.575) {
        const double x = elevation;
        arc_seconds = 1735.0 + x * (-518.2 + x * (103.4 + x * (-12.79 + x * 0.711)));
    } else {
        arc_seconds = -20.772 / te;
    }
    return arc_seconds / 3600.0;
}

glm::dvec3 SunPosition::world_direction(double elevation_deg, double azimuth_deg) {
    const double h = elevation_deg * DEG;
    const double a = azimuth_deg * DEG;
    return {std::sin(a) * std::cos(h), std::sin(h), -std::cos(a) * std::cos(h)};
}

}  // namespace game
