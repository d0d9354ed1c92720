#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/rides/ride_router.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/street_names.h"
#include "src/world/lieu.h"

using namespace game;

// The generated demo city's road graph, read by the game over its play area.
TEST(DemoRoadGraph, LoadsCleanlyAndReachesItsEdgesFromTheCentre) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/roads/traffic.json")) GTEST_SKIP() << "demo city not generated";
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    Lieu::clear();
    PlayZone::clear();
    TerrainManager::clear();
    StreetNames::clear();
    std::vector<std::string> warnings;
    engine::log::set_sink([&](engine::log::Level level, bool, std::string_view line) {
        if (level != engine::log::Level::info) warnings.emplace_back(line);
    });
    const glm::dvec2 repere = Lieu::repere_gps();
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
    const auto graph = RoadGraph::load_default(PlayZone::gps_rect());
    const std::string first_name = StreetNames::name_of_way(graph->edge_count() > 0 ? graph->e_osm_id(0) : 0);
    engine::log::clear_sink();
    StreetNames::clear();
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
    ASSERT_GT(graph->edge_count(), 1000);
    EXPECT_EQ(graph->malformed_rows(), 0);

    // Forward over the moves from the edge nearest the centre.
    const RideRouter router(graph);
    const auto start = router.nearest_edge({0.0F, 0.0F}, 300.0F);
    ASSERT_TRUE(start);
    std::vector<char> seen(graph->edge_count(), 0);
    std::deque<int> open{start->edge};
    seen[start->edge] = 1;
    while (!open.empty()) {
        const int e = open.front();
        open.pop_front();
        for (int m : graph->e_moves(e)) {
            const int next = graph->m_to(m);
            if (!seen[next]) {
                seen[next] = 1;
                open.push_back(next);
            }
        }
    }
    std::vector<int> unreachable;
    for (int e = 0; e < graph->edge_count(); ++e) {
        if (!seen[e]) unreachable.push_back(e);
    }
    // The edges the centre cannot reach: one direction of streets that hang off a one-way
    // street or the edge of the play area, quays hemmed in by buildings.
    for (size_t k = 0; k < unreachable.size() && k < 40; ++k) {
        const int e = unreachable[k];
        const glm::vec2 p = graph->e_point(e, 0.0F);
        std::printf("hors d'atteinte : arête %d, voie %lld, (%.0f, %.0f)\n", e, static_cast<long long>(graph->e_osm_id(e)), p.x, p.y);
    }
    std::printf("%zu arêtes hors d'atteinte sur %d\n", unreachable.size(), graph->edge_count());
    // At most one edge in fifty.
    EXPECT_LE(unreachable.size() * 50, static_cast<size_t>(graph->edge_count()));
    (void)first_name;

    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
    Lieu::clear();
    PlayZone::clear();
    TerrainManager::clear();
}
