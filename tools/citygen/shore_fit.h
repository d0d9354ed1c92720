#pragma once
// The waters made to agree with the real roads: the Loire's four banks pulled back wherever a
// road (bridges aside) would be wet and moved so that each Loire bridge spans water from land
// to land, and the narrower waters (the Erdre, the Sèvre, the canal, the moat) narrowed where
// a road runs along or across them.

#include <string>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/nantes_map.h"
#include "tools/citygen/road_network.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

// A bridge of the network over the Loire: its named streets taken together.
struct NetworkBridge {
    std::string name;       // "Pont Haudaudine"
    std::uint64_t way = 0;  // the lowest way id of its streets
    Vec2 a, b;              // map metres, the axis from the northern end to the southern one
    double width = 0.0;     // m, deck from parapet to parapet
};

class ShoreFit {
public:
    // Without a network the hand-placed shapes stay as they are.
    ShoreFit(const Banks& hand, const RoadNetwork* network);

    [[nodiscard]] const Banks& banks() const { return banks_; }
    [[nodiscard]] const std::vector<NetworkBridge>& loire_bridges() const { return bridges_; }
    // The ring of a water drawn along a centre line, `half` metres on each side at most and
    // kept off the roads.
    [[nodiscard]] std::vector<LonLat> ribbon(const std::vector<LonLat>& centre, double half) const;

    static constexpr double ROAD_MARGIN = 3.5;  // m of dry ground beyond a carriageway's edge
    static constexpr double DECK_MARGIN = 4.0;  // m of dry ground under each bridge end

private:
    struct Disc {
        Vec2 c;
        double r = 0.0;
        int land = -1;  // the Region its street stands on, -1 when unknown
    };
    void keep_roads_dry(const RoadNetwork& network);
    void find_bridges(const RoadNetwork& network);
    void fit_banks(const Banks& hand);
    [[nodiscard]] bool near_road(Vec2 p) const;

    Banks banks_;
    std::vector<NetworkBridge> bridges_;
    std::vector<Disc> dry_;
    CellGrid grid_{16.0};
};

}  // namespace citygen
