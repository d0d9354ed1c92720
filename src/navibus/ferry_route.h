#pragma once
// FerryRoute: one direction of one river ferry line: who it is, the path the boat sails as a
// guided line on the water (heights 0: the boat takes its height from the river), its stops in
// calling order with the side the pontoon lies on, the speed limit along the path (slow near
// the pontoons) and how the path turns. Built once from a route record of the ferry line file
// and never changed afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/systems/tram_line.h"

namespace game {

// A stop of a route. `side` is where the pontoon lies while the boat is docked there: +1 on
// the boat's starboard (right-hand) side, -1 on its port side.
struct FerryStop {
    std::string name;
    double distance = 0.0;  // m along the route's line
    int side = 1;
};

class FerryRoute {
public:
    static constexpr double CRUISE_SPEED = 5.2;   // m/s away from stops (18.7 km/h)
    static constexpr double HARBOUR_SPEED = 1.6;  // m/s near a stop
    static constexpr double HARBOUR_NEAR = 30.0;  // m from a stop within which the harbour speed holds
    static constexpr double HARBOUR_FAR = 130.0;  // m from every stop beyond which the cruise speed holds
    static constexpr double STOP_REACH = 1.5;     // m, default reach of stop_at
    static constexpr double CURVE_SPAN = 6.0;     // m, default span of curvature_at
    static constexpr const char* DEFAULT_COLOUR = "#2AAAB6";

    // Longitude, latitude (degrees) to world x/z (m).
    using GpsToWorld = std::function<glm::dvec2(double lon, double lat)>;

    // The route of a record; `stops_data` is the line file's "stops" object (berths give the
    // pontoon sides). Without `to_world` the terrain's conversion is used.
    [[nodiscard]] static std::shared_ptr<FerryRoute> from_dict(const engine::io::Json& record,
                                                               const engine::io::Json& stops_data,
                                                               const GpsToWorld& to_world = {});

    [[nodiscard]] double length() const { return line->length(); }
    // The stops' names in calling order, the first included: the direction the timetable knows.
    [[nodiscard]] std::span<const std::string> stop_names() const { return names_; }
    // The first stop (in calling order) within `reach` m of the distance; nullptr when none.
    [[nodiscard]] const FerryStop* stop_at(double distance, double reach = STOP_REACH) const;
    // m/s: the harbour speed within 30 m of any stop, rising linearly to the cruise speed at 130 m.
    [[nodiscard]] double speed_limit_at(double distance) const;
    // rad/m over `span` m centred on the distance, positive when the path turns to starboard.
    [[nodiscard]] double curvature_at(double distance, double span = CURVE_SPAN) const;

    std::string ref;
    std::string service;    // the service name shown before the ref ("Navibus")
    int direction = 0;
    int64_t relation = 0;   // the route's identifier in the map data
    std::shared_ptr<TramLine> line = std::make_shared<TramLine>();
    std::vector<FerryStop> stops;  // calling order, first and last included

private:
    std::vector<std::string> names_;
};

}  // namespace game
