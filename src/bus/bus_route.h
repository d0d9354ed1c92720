#pragma once
// BusRoute: one bus line variant in one direction. A guided line whose path is moved sideways
// off the street's centre line into the lane a bus uses there (from the street's tags) and
// smoothed, with the bus-lane spans where buses may go faster, the stops with the kerb point
// where passengers wait, a running height that follows the walkable surface (bridge decks
// included), and a speed limit at every point from the path's curvature. Its path is a lane
// where pedestrians must not stop.
//
// Built on the main thread; afterwards the junction analysis may read its points and distances
// on a worker, while the height and curve caches fill lazily on the main thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/systems/street_tags.h"
#include "src/systems/tram_line.h"

namespace game {

// A stop along a bus route, with the world point of its pole on the kerb.
struct BusStopPoint {
    std::string name;
    double distance = 0.0;      // m along the route, where the bus stops
    glm::dvec2 platform{0.0};   // world x/z of the pole
};

// A bus-lane stretch, in m along the route (from < to).
struct ReservedSpan {
    double from = 0.0;
    double to = 0.0;
};

class BusRoute : public TramLine {
public:
    static constexpr std::string_view FILE = "bus/bus_lines.json";  // in the data folder
    static constexpr double STEP = 2.0;            // m, resampling step of the path
    // m, the longest route read (the demo city's longest is 7.5 km): a longer one is skipped.
    static constexpr double MAX_LENGTH = 60'000.0;
    static constexpr int OFFSET_HALF = 4;          // samples: the offsets' averaging half-window (8 m)
    static constexpr int CORNER_HALF = 2;          // samples: the shifted points' half-window (4 m)
    static constexpr double EDGE = 1.35;           // m kept from the carriageway edge (one-way, bus lanes)
    static constexpr double KERB_EDGE = 1.25;      // m, the same on two-way streets without a bus lane
    static constexpr double OPPOSING = 3.4;        // m; half of it is kept from a two-way street's centre
    static constexpr double STOP_AHEAD = 3.0;      // m: the bus stops this far past the pole's projection
    static constexpr double MIN_SPACING = 0.2;     // m, closer smoothed samples merge
    static constexpr double HEIGHT_STEP = 2.0;     // m between running-height samples
    static constexpr double CURVE_STEP = 2.0;      // m between curve-speed samples
    static constexpr double CURVE_CHORD = 8.0;     // m over which a bend is measured
    static constexpr double LATERAL_ACCEL = 1.3;   // m/s² behind the curve limits
    static constexpr double STRAIGHT_SPEED = 11.0; // m/s on a path straighter than STRAIGHT_ANGLE
    static constexpr double STRAIGHT_ANGLE = 0.02; // rad

    BusRoute() = default;
    ~BusRoute();
    BusRoute(const BusRoute&) = delete;
    BusRoute& operator=(const BusRoute&) = delete;

    std::string direction;
    std::string vehicle = "standard";
    bool starts_inside = false;
    bool ends_inside = false;
    std::vector<ReservedSpan> reserved;
    std::vector<BusStopPoint> stop_points;  // by distance
    std::vector<float> offsets;             // m, per path point, positive to the right of travel

    // The route of a record; nullptr, with "BusRoute : trajet %s illisible (%s)", for a record
    // whose values are of the wrong type. A record without two usable points gives an empty route.
    [[nodiscard]] static std::shared_ptr<BusRoute> from_bus_dict(const engine::io::Json& d);
    // Every route of the bus line file with a path; unreadable records are dropped one by one.
    [[nodiscard]] static std::vector<std::shared_ptr<BusRoute>> read_routes();
    // The routes of a parsed bus line file ({"routes": [...]}).
    [[nodiscard]] static std::vector<std::shared_ptr<BusRoute>> routes_of(const engine::io::Json& file);

    // m, the bus path's lateral offset from the way's centre line, positive to the right of
    // travel; `reversed` when the route runs against the way's drawing direction, a negative
    // `lane_side` keeps to the left edge of a one-way street.
    [[nodiscard]] static double lane_offset(const engine::io::Json& tags, bool reversed, int lane_side = 0);
    // The same from the street's cross-section.
    [[nodiscard]] static double lane_offset_of(const LaneProfile& p, bool reversed, int lane_side = 0);

    // Builds the path from world x/z points and one offset per segment (points, distances,
    // offsets, the caches) and registers the keep-clear lane.
    void build_path(std::span<const glm::dvec2> flat, std::span<const double> seg_offsets);

    // m, the running height at a distance (the walkable surface once its tile is loaded).
    [[nodiscard]] double height_at(double distance) const;
    // m/s, the curve speed limit at a distance.
    [[nodiscard]] double curve_speed_at(double distance) const;
    // Inside a bus-lane span, ends included.
    [[nodiscard]] bool is_reserved(double distance) const;
    // The identity its keep-clear lane is registered under.
    [[nodiscard]] uint64_t keep_clear_id() const { return reinterpret_cast<uintptr_t>(this); }

private:
    [[nodiscard]] double height_sample(int k) const;
    void build_curve_table() const;

    // Lazy caches, filled on the main thread as buses read them: running heights (NaN until the
    // walkable surface there is loaded), the route point of each height sample (valid once
    // `position_known_`), and the curve limits (built whole on first use).
    mutable std::vector<float> heights_;
    mutable std::vector<glm::dvec3> positions_;
    mutable std::vector<uint8_t> position_known_;
    mutable std::vector<float> curve_speeds_;
};

}  // namespace game
