#include "src/socle/game_clock.h"

#include <cstdint>

namespace game {
namespace {

// Days from 1970-01-01 to year-month-01 of the proleptic Gregorian calendar (month 1 to 12).
int64_t days_to_month_start(int64_t year, int64_t month) {
    // Counted from March so that the leap day ends the year.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t month_from_march = (month + 9) % 12;
    const int64_t day_of_year = (153 * month_from_march + 2) / 5;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

}  // namespace

double GameClock::hours(GameDate date, double time_h) {
    // Month 13 is January of the next year, month 0 December of the previous one.
    const int64_t months = int64_t{date.year} * 12 + (int64_t{date.month} - 1);
    const int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
    const int64_t month = months - year * 12 + 1;
    const int64_t days = days_to_month_start(year, month) + (int64_t{date.day} - 1);
    return static_cast<double>(days) * 24.0 + time_h;
}

}  // namespace game
