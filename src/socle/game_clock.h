#pragma once
// Absolute game hours from a game date and hour, so that deadlines hold across days, months
// and years (the home's rent counts its due time this way). No state.

#include "src/socle/contracts/game_date.h"

namespace game {

class GameClock {
public:
    // Hours from 1970-01-01 00:00 (universal time, no time zone, no daylight saving) to `date`
    // at `time_h` (0 to 24). Earlier dates are negative; months and days past their range
    // carry over into the next month and year.
    [[nodiscard]] static double hours(GameDate date, double time_h);

    // The absolute game hour of a day and night clock (anything offering date(), with year,
    // month and day, and current_time() in hours), or -1 when there is none.
    template <typename Cycle>
    [[nodiscard]] static double of(const Cycle* cycle) {
        if (cycle == nullptr) return -1.0;
        const auto d = cycle->date();
        return hours(GameDate{d.year, d.month, d.day}, cycle->current_time());
    }
};

}  // namespace game
