#pragma once
// BridgeCrossing: the runner's bridge crossing. It launches the driven car at full throttle
// straight across a road deck, along a line kept inside the deck outline and clear of
// obstacles, after a dry and clear run-up, with a pinned pedestrian on the run-up to be run
// over, and judges the crossing: crossed, high above the river, on its wheels, leaving the deck
// only along its slope, the pedestrian knocked down. Every result is a check of the runner.
// Ground-plane points are world (x, z) metres.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/task.h"

namespace game {

struct DeckRecord;
class ScenarioLauncher;
class VehicleBase;

// The frame of a deck's axis.
struct DeckFrame {
    glm::dvec2 a{0.0};   // axis start
    glm::dvec2 u{0.0};   // unit, a to b
    glm::dvec2 w{0.0};   // unit, across: (u.z, -u.x)
    double length = 0.0; // m
    [[nodiscard]] static DeckFrame of(const DeckRecord& deck);
    // The station k of 1 … STATIONS − 1 along the axis.
    [[nodiscard]] glm::dvec2 station(int k) const;
};

class BridgeCrossing {
public:
    static constexpr int STATIONS = 20;           // the axis is cut in this many parts
    static constexpr double CUT_REACH = 200.0;    // m each side of a station
    static constexpr double MIN_CORRIDOR = 3.0;   // m, narrowest straight corridor
    static constexpr int MAX_HALF = 30;           // m, widest half corridor counted
    static constexpr double EDGE_KEEP = 1.5;      // m kept from the corridor's side by the lines tried
    static constexpr double RUN_UPS[4] = {40.0, 30.0, 20.0, 12.0};  // m
    static constexpr double PEDESTRIAN_AT = 0.6;  // share of the run-up where the pedestrian stands
    static constexpr double TIME_LIMIT = 25.0;    // s of game time
    static constexpr double TRACE_EVERY = 0.5;    // s
    static constexpr double TAKEOFF_SPEED = 10.0; // m/s, least speed of a counted take-off
    static constexpr double TAKEOFF_END = 2.0;    // m kept from each deck end for take-offs
    static constexpr double SLOPE_BACK = 3.0;     // m behind the car where the deck slope is read
    static constexpr double MAX_TAKEOFF = 3.0;    // degrees off the deck slope
    static constexpr double AIM_AHEAD = 20.0;     // m, the steering aims this far along the line
    static constexpr double PAST_END = 5.0;       // m beyond the deck's end that counts as crossed
    static constexpr double ABOVE_RIVER = 3.0;    // m above the Loire's level over water
    static constexpr double UPRIGHT = 0.8;        // least vertical part of the car's up axis

    // m across the deck (along w) of the middle of the straight corridor common to every
    // station; none when the corridor is narrower than MIN_CORRIDOR.
    [[nodiscard]] static std::optional<double> deck_middle_offset(const DeckRecord& deck);
    // Whether both lines at mid ± half pass inside the outline at every station.
    [[nodiscard]] static bool deck_middle_offset_fits(const DeckRecord& deck, double mid, double half);
    // m, the half width of the corridor around mid (0 … MAX_HALF).
    [[nodiscard]] static int corridor_half_width(const DeckRecord& deck, double mid);
    // The offsets to try, in order: mid, then mid ± 1, mid ± 2 … (+ first), staying EDGE_KEEP
    // inside the corridor.
    [[nodiscard]] static std::vector<double> candidate_offsets(double mid, int half_width);
    // The offsets of the inside pieces of the cut across the station: (start, end) pairs, low to high.
    [[nodiscard]] static std::vector<glm::dvec2> cut_intervals(const DeckRecord& deck, glm::dvec2 c, glm::dvec2 w);
    // The capture name of a bridge: "pont_" and the name in lower case, spaces and dashes as "_".
    [[nodiscard]] static std::string capture_name(const std::string& bridge_name);
    // The take-off angle (degrees) off the deck slope.
    [[nodiscard]] static double takeoff_angle(double vertical_speed, double horizontal_speed, double slope);

    // The crossing of the road deck of `qid`, labelled with `bridge_name`.
    // While the runner's `_kerbs_off` holds shapes, kerb shapes found on again are switched off
    // at every tick and added to it.
    [[nodiscard]] static engine::Task<void> cross(ScenarioLauncher& runner, VehicleBase& car, std::string qid,
                                                  std::string bridge_name);
};

}  // namespace game
