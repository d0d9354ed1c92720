#pragma once
// The rain scenarios. "pluie_vues" films short sequences of rain (12 captures 0.15 s apart after
// 4 s of settling) in eleven situations: places, hours, weather kinds, a viewer driving by at
// 12 m/s, oncoming headlights; "--pluie-vues=a,b" runs only those. "pluie_pistes" puts five
// looks of the drops ("actuel", "nette", "douce", "faible", "refraction") on the rain in three
// situations, films each and measures the rain's cost on the graphics processor, shown then
// hidden, in one "PISTE" line each. Both judge only that the clock and the rain are there, the
// views also that the rain falls in every situation they film; their output is pictures and
// measurement lines.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

// A viewpoint of the rain: where, how high and which way the eye looks, at what hour in what
// weather, how fast it moves ahead, and whether headlights come towards it.
struct RainSituation {
    std::string_view name;
    double lon = 0.0, lat = 0.0;
    double eye = 1.7;      // m above the ground
    double heading = 0.0;  // degrees, 0 north, 90 east
    double pitch = 0.0;    // degrees up
    double hour = 12.0;
    std::string_view weather = "rain";
    double speed = 0.0;    // m/s
    bool headlights = false;
};

class RainViewsScenario {
public:
    static constexpr std::string_view VIEWS = "pluie_vues";
    static constexpr std::string_view TRACKS = "pluie_pistes";
    static constexpr int FRAMES = 12;
    static constexpr double STEP = 0.15;    // s between captures, at least
    static constexpr double SETTLE = 4.0;   // s
    static constexpr int TRACK_FRAMES = 6;
    static constexpr double TRACK_SETTLE = 3.0;
    static constexpr double MEASURE = 1.5;  // s of frames summed in one measurement
    static constexpr double MEASURE_WAIT = 0.3;

    static constexpr std::array<RainSituation, 11> SITUATIONS = {{
        {"commerce_jour_pluie", -1.5574, 47.2126, 1.7, 320, 2, 13.5, "rain", 0, false},
        {"commerce_jour_bruine", -1.5574, 47.2126, 1.7, 320, 2, 13.5, "drizzle", 0, false},
        {"commerce_jour_averse", -1.5574, 47.2126, 1.7, 320, 2, 13.5, "shower", 0, false},
        {"commerce_crepuscule", -1.5574, 47.2126, 1.7, 320, 2, 17.6, "rain", 0, false},
        {"graslin_nuit_lampadaire", -1.5622181, 47.2129336, 1.7, 162, 6, 22.5, "rain", 0, false},
        {"cci_nuit_phares", -1.574666, 47.205294, 1.7, 36, 3, 22.5, "rain", 0, true},
        {"cci_jour_roule", -1.574666, 47.205294, 2.2, 36, 0, 13.5, "rain", 12, false},
        {"cci_nuit_roule", -1.574666, 47.205294, 2.2, 36, 0, 22.5, "rain", 12, false},
        {"abri_tram_commerce", -1.55697, 47.21322, 1.7, 46, 5, 13.5, "rain", 0, false},
        {"pont_anne_quai", -1.5678, 47.2091, 1.7, 125, 4, 13.5, "shower", 0, false},
        {"loire_quai_nuit", -1.5678, 47.2091, 1.7, 125, 4, 22.5, "rain", 0, false},
    }};
    static constexpr std::array<RainSituation, 3> TRACK_SITUATIONS = {{
        {"jour", -1.5574, 47.2126, 1.7, 320, 2, 13.5, "rain", 0, false},
        {"nuit_lampadaire", -1.5622181, 47.2129336, 1.7, 162, 6, 22.5, "rain", 0, false},
        {"nuit_phares", -1.574666, 47.205294, 1.7, 36, 3, 22.5, "rain", 0, true},
    }};
    static constexpr std::array<std::string_view, 5> PISTES = {"actuel", "nette", "douce", "faible", "refraction"};

    // "pluie_pistes" runs the drop tracks, any other name the views.
    [[nodiscard]] static engine::Task<void> run_named(ScenarioLauncher& r, std::string_view name);
    [[nodiscard]] static engine::Task<void> run_views(ScenarioLauncher& r);
    [[nodiscard]] static engine::Task<void> run_tracks(ScenarioLauncher& r);
    // Whether situation `name` runs under the option's value (nullptr: no option given):
    // comma-separated names, empty items dropped; nothing left runs them all.
    [[nodiscard]] static bool wanted(const std::string* option, std::string_view name);
    // The measurement line of one track.
    [[nodiscard]] static std::string piste_line(std::string_view situation, std::string_view track, double with_rain,
                                                double without);
};

}  // namespace game
