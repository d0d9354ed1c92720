#pragma once
// TramLine: a guided line built from its record (the tram line file's form): the world path of
// its points with a track height at each, its stops and its platforms. Built from world data
// only, so any thread may build one; never changed afterwards.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

struct TramStop {
    std::string name;
    double distance = 0.0;  // m along the line
};

class TramLine {
public:
    static constexpr double TERMINUS_GAP = 2.0;  // m: stops closer to an end are terminal stops

    // The line of a guided line record; an empty line for a record without points.
    [[nodiscard]] static std::shared_ptr<const TramLine> from_dict(const engine::io::Json& record);

    [[nodiscard]] const std::string& ref() const { return ref_; }
    [[nodiscard]] double length() const { return distances_.empty() ? 0.0 : distances_.back(); }
    [[nodiscard]] const std::vector<TramStop>& stops() const { return stops_; }
    [[nodiscard]] const std::vector<engine::geom::Ring>& platforms() const { return platforms_; }
    // m along the line of the point nearest to the world x/z (the first of equally near segments).
    [[nodiscard]] double project(glm::dvec2 xz) const;
    // m, the track height at the point nearest to xz among the segments spanning from … to.
    [[nodiscard]] double height_near(glm::dvec2 xz, double from = 0.0, double to = 1e300) const;
    // World x/z at a distance, clamped to the ends.
    [[nodiscard]] glm::dvec2 position_at(double distance) const;

private:
    std::string ref_;
    std::vector<glm::dvec2> points_;   // world x/z
    std::vector<double> heights_;      // m, track top at each point
    std::vector<double> distances_;    // m along the line at each point
    std::vector<TramStop> stops_;
    std::vector<TramStop> terminal_stops_;
    std::vector<engine::geom::Ring> platforms_;
};

}  // namespace game
