// The road graph file: any "roads/traffic.json" loads without a fault and in bounded time, whole
// or clipped to the play zone, and every edge it gives has finite points within the map's reach,
// lane offsets and lengths that are finite, and a grid that lists it where its points lie.

#include <cmath>
#include <cstdint>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_signals.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void check(const game::RoadGraph& g) {
    using game::RoadGraph;
    for (int e = 0; e < g.edge_count(); ++e) {
        const auto points = g.e_polyline(e);
        if (points.size() < 2) fuzz::broken("une arête a moins de deux points");
        for (const glm::vec2 p : points) {
            if (!game::in_world_reach(glm::dvec2(p))) fuzz::broken("point d'arête hors de portée");
        }
        if (!std::isfinite(g.e_length(e)) || !std::isfinite(g.e_weight(e)) || !std::isfinite(g.e_speed(e))) {
            fuzz::broken("longueur, poids ou vitesse non finis");
        }
        if (g.e_lanes(e) < 1) fuzz::broken("une arête sans voie générale");
        const float lane = static_cast<float>(g.e_lanes(e) - 1);
        if (!std::isfinite(g.e_lane_offset(e, lane)) || !std::isfinite(g.e_half_width(e))) fuzz::broken("décalage de voie non fini");
        const glm::vec2 mid = g.e_lane_point(e, g.e_length(e) * 0.5F, g.e_lane_offset(e, 0.0F));
        if (!finite(mid)) fuzz::broken("point de voie non fini");
        (void)g.edges_near(mid);
        bool listed = false;
        for (int f : g.edges_near(points.front())) listed = listed || f == e;
        if (!listed) fuzz::broken("une arête absente de la case de son premier point");
    }
    for (int m = 0; m < g.move_count(); ++m) {
        if (!std::isfinite(g.m_length(m))) fuzz::broken("mouvement de longueur non finie");
    }
    (void)g.edges_in({{-1.0e5F, -1.0e5F}, {2.0e5F, 2.0e5F}});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    fuzz::write_place();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::RoadGraph;
    (void)fuzz::write(RoadGraph::FILE, fuzz::bytes_of(data, size));
    const auto whole = RoadGraph::load_default();
    check(*whole);
    game::TrafficSignals signals;
    signals.build(*whole);
    // Clipped to a square of about 1.5 km around the reference.
    const auto clipped = RoadGraph::load_default(game::GpsRect{-1.568, 47.206, 0.02, 0.014});
    check(*clipped);
    if (clipped->edge_count() > whole->edge_count()) fuzz::broken("le graphe découpé a plus d'arêtes que l'entier");
    return 0;
}
