#pragma once
// Small ferry routes for the tests: "longitude" and "latitude" read directly as metres east and
// north, so a record's path is easy to lay out by hand.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/navibus/ferry_route.h"
#include "src/navibus/ferry_timetable.h"

namespace game::ferry_test {

using engine::io::Json;

inline glm::dvec2 metres(double east, double north) { return {east, -north}; }

// A route along the points (east, north in m) calling at the stops at the listed distances.
inline std::shared_ptr<FerryRoute> route(const std::vector<std::vector<double>>& points,
                                         const std::vector<std::string>& stops,
                                         const std::vector<double>& distances, const std::string& ref = "NL",
                                         int direction = 0, const Json& stops_data = Json::object()) {
    Json record = {{"ref", ref}, {"service", "Navibus"}, {"direction", direction}, {"relation", 1234},
                   {"name", "Quai → " + stops.back()}, {"points", points}, {"stops", stops},
                   {"stop_distances", distances}};
    return FerryRoute::from_dict(record, stops_data, metres);
}

// Straight north from A at 0 m through M at 200 m to B at 400 m, and back.
inline std::shared_ptr<FerryRoute> outbound(const std::string& ref = "NL") {
    return route({{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}}, {"A", "M", "B"}, {0, 200, 400}, ref, 0);
}
inline std::shared_ptr<FerryRoute> inbound(const std::string& ref = "NL") {
    return route({{0, 400}, {0, 300}, {0, 200}, {0, 100}, {0, 0}}, {"B", "M", "A"}, {0, 200, 400}, ref, 1);
}

// A day schedule record.
inline Json day(const std::vector<double>& departures, const std::vector<double>& legs,
                const std::vector<double>& dwells = {}) {
    return {{"departures", departures}, {"legs_min", legs}, {"dwell_min", dwells}};
}

// A timetable file with one line and the patterns given as (stops, day key, schedule).
struct PatternSpec {
    std::vector<std::string> stops;
    std::string day;
    Json schedule;
};
inline Json timetable_file(const std::string& ref, const std::vector<PatternSpec>& patterns) {
    Json list = Json::array();
    for (const PatternSpec& p : patterns) list.push_back({{"stops", p.stops}, {"days", {{p.day, p.schedule}}}});
    return {{"lines", {{ref, {{"patterns", list}}}}}, {"ticket_eur", 1.6}};
}

// Every `step` minutes from `first` to `last` inclusive.
inline std::vector<double> every(double first, double last, double step) {
    std::vector<double> out;
    for (double d = first; d <= last + 1e-9; d += step) out.push_back(d);
    return out;
}

}  // namespace game::ferry_test
