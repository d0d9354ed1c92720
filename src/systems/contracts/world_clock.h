#pragma once
// WorldClock: what other areas ask of the day and night cycle, the one clock and weather node
// (group "day_night"). The save reads and restores it, the world reset puts its hour back.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"
#include "engine/render/environment_settings.h"
#include "src/socle/contracts/game_date.h"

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

    // --- what capture runs ask; a cycle without weather details keeps these defaults
    // Stops the clock and the weather's own changes.
    virtual void freeze() { set_time_speed(0.0); }
    // Ground wetness, 0 (dry) to 1 (soaked).
    [[nodiscard]] virtual double wetness() const { return 0.0; }
    virtual void set_wetness(double) {}
    // Degrees of the sun above the horizon; none from a cycle that does not place the sun.
    [[nodiscard]] virtual std::optional<double> sun_elevation() const { return std::nullopt; }
    // Rain strength and cloud cover, 0 to 1.
    [[nodiscard]] virtual double weather_rain() const { return 0.0; }
    [[nodiscard]] virtual double weather_cover() const { return 0.0; }
    // The weather sequence heads for `state`, staying there at least `min_hours` hours.
    virtual void set_weather_target(std::string_view, double) {}
    // Runs the weather `game_seconds` s of game time ahead at once.
    virtual void fast_forward(double) {}
    // Whether the weather follows its own random sequence; a cycle without one never does.
    [[nodiscard]] virtual bool weather_auto() const { return false; }
    virtual void set_weather_auto(bool) {}

    // --- what the water view asks
    // Puts the underwater fog in place of the cycle's own; nullptr gives the cycle's settings
    // back. False when the cycle does not draw the fog.
    virtual bool set_underwater_fog(const engine::render::FogSettings*) { return false; }

    // "hh:mm" of an hour of the day, two digits each.
    [[nodiscard]] static std::string time_string(double hour) {
        const int minutes = static_cast<int>(std::floor(std::fmod(std::max(hour, 0.0), 24.0) * 60.0 + 1e-6)) % 1440;
        char out[8];
        std::snprintf(out, sizeof out, "%02d:%02d", minutes / 60, minutes % 60);
        return out;
    }
    // Hours ("22", "7.5") or hours and minutes ("08:30") to an hour of the day; a part that does
    // not begin with a number reads as 0.
    [[nodiscard]] static double parse_time(std::string_view text) {
        const auto number = [](std::string_view t) {
            double v = 0.0;
            const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
            return error == std::errc() && std::isfinite(v) ? v : 0.0;
        };
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) return number(text);
        return number(text.substr(0, colon)) + number(text.substr(colon + 1)) / 60.0;
    }
};

}  // namespace game
