#pragma once
// Bus paths over the demo city's real roads. TAN's line shapes run straight from stop to stop;
// a bus follows the streets: every leg between two stops is routed over the directed links of
// the road network that are laid in the city, links open to buses first and bus lanes and the
// busway before them, links for cars only when no bus link leads there.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/citygen/city_model.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/road_network.h"

namespace citygen {

// A stop's reach: a stop pole farther than this from the platform at the kerb of every road
// link is not served.
inline constexpr double BUS_STOP_REACH = 30.0;  // m
// A platform stands this far beyond the kerb of the street, at most.
inline constexpr double BUS_PLATFORM_PAVEMENT = 1.5;  // m
// A bus street beyond the network is joined to the nearest node within this distance.
inline constexpr double BUS_JOIN = 30.0;  // m

// One piece of a bus path: a straight run along one directed link.
struct BusPathSegment {
    Vec2 a, b;
    std::size_t link = 0;  // index into BusRoads::links()
};

struct BusPath {
    std::vector<BusPathSegment> segments;  // in running order, each starting where the last ended
    std::vector<std::size_t> stops;        // the served stops (indices into the stops given)
    std::vector<std::size_t> stop_segment; // for each served stop, the segment that starts at its snap point
};

class BusRoads {
public:
    struct Link {
        Vec2 a, b;
        double length = 0.0;
        std::uint64_t way = 0;
        bool bus_only = false;
        bool reversed = false;     // runs against the drawing direction of its way's city road
        double cost = 1.0;         // per metre
        double kerb = 0.0;         // m from the link to the platforms at its kerb
        bool beyond = false;       // along a bus street beyond the network
        std::size_t from = 0, to = 0;  // node indices
    };

    // The links of the network open to road vehicles whose way is laid in the city, and those
    // of the city's bus streets beyond it (`Road::bus`), joined to the network.
    BusRoads(const RoadNetwork& net, const CityModel& city);

    [[nodiscard]] const std::vector<Link>& links() const { return links_; }
    // Whether a bus street beyond the network passes within BUS_STOP_REACH of the point.
    [[nodiscard]] bool beyond_network(Vec2 p) const;

    // The path through the stops in order: each stop is taken onto one of the links whose kerb
    // lies within BUS_STOP_REACH and the legs between them routed. A stop with no link in reach is passed
    // over; where no road leads from one stop to the next, the path is the longest run of stops
    // that can be joined. Empty when fewer than two stops can be joined.
    [[nodiscard]] BusPath route(const std::vector<Vec2>& stops) const;

private:
    void add_bus_streets(const CityModel& city);
    struct Snap {
        std::size_t link = 0;
        double t = 0.0;      // 0 at the link's start, 1 at its end
        Vec2 point;
        double offset = 0.0;  // m from the stop pole
    };
    [[nodiscard]] std::vector<Snap> snaps(Vec2 p) const;
    // Least costs from the end of link `from` to the end of every link reached within `bound`,
    // with the link each was reached from.
    void search(std::size_t from, double bound, std::vector<double>& cost, std::vector<std::size_t>& prev,
                const std::vector<std::size_t>& targets) const;

    std::vector<Link> links_;
    std::vector<std::vector<std::size_t>> out_;  // links leaving each node
};

}  // namespace citygen
