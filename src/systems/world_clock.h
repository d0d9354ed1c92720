#pragma once
// WorldClock: what other areas ask of the day and night cycle, the one clock and weather node
// (group "day_night"). The save reads and restores it, the world reset puts its hour back.

#include <string>
#include <string_view>

#include "engine/io/json_file.h"
#include "src/socle/game_clock.h"

namespace game {

class WorldClock {
public:
    static constexpr const char* GROUP = "day_night";

    virtual ~WorldClock() = default;

    // --- queries
    // The game date.
    [[nodiscard]] virtual GameDate date() const = 0;
    // Hour of the day, 0 to 23.999.
    [[nodiscard]] virtual double current_time() const = 0;
    // Game seconds per real second; 0 stops the clock.
    [[nodiscard]] virtual double time_speed() const = 0;
    // "clear", "overcast" or "rain".
    [[nodiscard]] virtual std::string weather() const = 0;
    // The weather's detailed state as a dictionary.
    [[nodiscard]] virtual engine::io::Json weather_save() const = 0;
    // "year-month-day" to a date; a text not of three parts gives the clock's default date.
    [[nodiscard]] virtual GameDate parse_date(std::string_view text) const = 0;

    // --- commands
    virtual void set_date(GameDate date) = 0;
    // Game seconds per real second.
    virtual void set_time_speed(double speed) = 0;
    virtual void set_weather(std::string_view kind) = 0;
    // False, changing nothing, when `d` is not a state the weather accepts.
    virtual bool weather_restore(const engine::io::Json& d) = 0;
    // Hour of the day; the lighting follows at once.
    virtual void set_time(double hour) = 0;
};

}  // namespace game
