#pragma once
// TramSpeed: the speed limit along a tram line, one sample every 2.5 m: by the track bed, on
// bridges, between the stops of the city centre, in curves and over the zones the network adds
// (junctions, road crossings); each restriction holds until the whole tram has left it and is
// preceded by a braking curve. Static; `compute` only reads the line, so any thread may run it.

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "src/systems/tram_line.h"

namespace game {

class TramSpeed {
public:
    static constexpr double KMH = 1.0 / 3.6;
    static constexpr double STEP = TramLine::SPEED_STEP;  // m
    static constexpr double MAX_SPEED = 70.0 * KMH;
    static constexpr double BRIDGE_SPEED = 50.0 * KMH;
    static constexpr double CENTRE_SPEED = 30.0 * KMH;
    static constexpr double SWITCH_SPEED = 20.0 * KMH;
    static constexpr double CROSSING_SPEED = 35.0 * KMH;
    static constexpr double CROSSING_HALF = 6.0;       // m
    static constexpr double LATERAL_ACCEL = 0.7;       // m/s²
    static constexpr double CURVE_HALF = 10.0;         // m
    static constexpr double CURVE_MIN_SPEED = 4.0;     // m/s
    static constexpr double ANTICIPATION_DECEL = 0.9;  // m/s²
    static constexpr double TRAM_SET_LENGTH = 42.5;    // m, a whole tram set
    // By track bed, in the order of TramLine::Surface.
    static constexpr std::array<double, 5> SURFACE_SPEED = {50.0 * KMH, 40.0 * KMH, 25.0 * KMH, 60.0 * KMH,
                                                            70.0 * KMH};

    [[nodiscard]] static std::vector<float> compute(const TramLine& line, std::span<const SpeedZone> zones = {},
                                                    double body_length = TRAM_SET_LENGTH);
    // m/s at distance d of a profile; 70 km/h for an empty one.
    [[nodiscard]] static double at(std::span<const float> profile, double d) { return TramLine::profile_at(profile, d); }
    // m/s allowed by the curve around distance d.
    [[nodiscard]] static double curve_speed(const TramLine& line, double d);
    // The centre stops of the place's "transports.json" ("tram"."arrets_centre").
    [[nodiscard]] static std::vector<std::string> centre_stops();
    // (from, to) distances between consecutive intermediate stops that are both centre stops.
    [[nodiscard]] static std::vector<std::pair<double, double>> centre_spans(const TramLine& line);
    [[nodiscard]] static std::vector<std::pair<double, double>> centre_spans(const TramLine& line,
                                                                             std::span<const std::string> centre);
    // Lets the lines compute their own profiles when first asked.
    static void install();
};

}  // namespace game
