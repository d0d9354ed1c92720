#pragma once
// MiroirEauCycle: what the water mirror does at a game hour and month. The film drains at 5:00,
// the slab dries for an hour and stays dry until the refilling before 9:00, every day of the year.
// From April to October a show starts on every full hour from 9:00 (mist first, then jets), and
// the LED lights burn from 21:00 to 23:30. Pure functions: the mirror asks them every frame.

#include <array>
#include <string_view>

namespace game {

class MiroirEauCycle {
public:
    enum class Phase { WATER, DRAINING, DRY, FILLING, MIST, JETS };
    static constexpr std::array<std::string_view, 6> PHASE_NAMES{"eau", "vidange", "sec", "remplissage", "brume", "jets"};

    struct State {
        Phase phase = Phase::WATER;
        double progress = 0.0;  // 0..1 within the phase
        double film = 1.0;      // water film, 1 full
        double wet = 1.0;       // wetness of the slab
        double mist = 0.0;      // 0 or 1
        double jets = 0.0;      // 0 or 1
        bool lights = false;
    };

    static constexpr double DRAIN_START = 5.0;
    static constexpr double DRAIN_END = 5.25;
    static constexpr double FILL_START = 8.75;
    static constexpr double FILL_END = 9.0;
    static constexpr double DRY_TIME = 1.0;
    static constexpr int SEASON_FIRST_MONTH = 4;
    static constexpr int SEASON_LAST_MONTH = 10;
    static constexpr double SHOW_FIRST_HOUR = 9.0;
    static constexpr double SHOW_MINUTES = 10.0;
    static constexpr double MAX_SHOW_MINUTES = 50.0;
    static constexpr double MIST_SHARE = 0.4;
    static constexpr double LIGHTS_ON = 21.0;
    static constexpr double LIGHTS_OFF = 23.5;

    [[nodiscard]] static bool in_season(int month);
    // A show's length in game minutes: long enough to last `min_real_s` real seconds at this
    // time speed, 10 to 50.
    [[nodiscard]] static double show_minutes(double time_speed, double min_real_s);
    [[nodiscard]] static State state_at(double hour, int month, double show_min = SHOW_MINUTES);
    // The schedule's state with a named phase forced over it ("eau", "vidange", "sec", "mouille",
    // "remplissage", "brume", "jets"); another name leaves the schedule. The lights stay the
    // schedule's.
    [[nodiscard]] static State forced_state(std::string_view phase_name, double hour, int month);
    [[nodiscard]] static std::string_view phase_name(Phase phase);
};

}  // namespace game
