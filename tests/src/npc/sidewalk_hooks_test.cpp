// The map's sidewalks: the lines a tile lays out, and their registration as the demo city's
// tiles come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/startup_check.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/world/lieu.h"

namespace game {
namespace {

using engine::map::RoadKind;
using engine::map::TileData;
using engine::map::TileRoad;

TileRoad road(RoadKind kind, float width, std::vector<engine::map::TilePoint> pts, uint8_t flags = 0) {
    TileRoad r;
    r.kind = kind;
    r.width = width;
    r.flags = flags;
    r.points = std::move(pts);
    return r;
}

float planar(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

TEST(SidewalkLayout, SidewalksRunBesideTheRoadOnTheirKerbAndStopShortOfJunctions) {
    TerrainManager::clear();
    TileData t;
    // An 8 m street eastward with a sidewalk on its left (north), meeting a 10 m street at its
    // east end; a footway and a pedestrian street elsewhere.
    t.roads = {road(RoadKind::residential, 8.0f, {{100, 100}, {200, 100}}, engine::map::ROAD_SIDEWALK_LEFT),
               road(RoadKind::secondary, 10.0f, {{200, 20}, {200, 100}, {200, 180}}),
               road(RoadKind::footway, 2.5f, {{20, 300}, {60, 300}}),
               road(RoadKind::pedestrian, 3.0f, {{20, 350}, {60, 350}})};
    const glm::dvec3 origin(1000.0, 0.0, -500.0);
    const TileSidewalks walks = SidewalkHooks::lay_out(t, origin);
    ASSERT_EQ(walks.lines.size(), 3u);
    ASSERT_EQ(walks.widths.size(), 3u);
    const std::vector<glm::vec3>& side = walks.lines[0];
    EXPECT_FLOAT_EQ(walks.widths[0], static_cast<float>(TileGroundShaper::SIDEWALK_WIDTH));
    // 5 m north of the centre line (half the carriageway and half the sidewalk), in world metres.
    for (const glm::vec3& p : side) {
        EXPECT_NEAR(p.z, -500.0f + 95.0f, 1e-3f);
        EXPECT_NEAR(p.y, SurfaceHeight::ROAD_LIFT + TileGroundShaper::KERB_HEIGHT, 1e-4f);
    }
    EXPECT_NEAR(side.front().x, 1100.0f, 1e-3f);   // a free end stays
    EXPECT_NEAR(side.back().x, 1194.0f, 1e-3f);    // 5 m + 1 m short of the crossing street's centre
    EXPECT_FLOAT_EQ(walks.widths[1], 2.5f);
    EXPECT_NEAR(walks.lines[1].front().z, -200.0f, 1e-3f);  // a walk's own centre line
    EXPECT_FLOAT_EQ(walks.widths[2], SidewalkNetwork::OPEN_WIDTH);  // a pedestrian street is an open walk
}

// A street whose two carriageways (5 m each) part at a point and run on 6° apart, crossed by a
// service way: the sidewalks between them begin only where the island leaves them room, none
// runs in the other carriageway, and the outer sidewalks run on whole, across the service way.
TEST(SidewalkLayout, NoSidewalkRunsInTheOtherCarriagewayWhereAStreetsTwoCarriagewaysPart) {
    TerrainManager::clear();
    TileData t;
    const uint8_t both = engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT;
    t.roads = {road(RoadKind::secondary, 5.0f, {{0, 100}, {100, 100}, {200, 100}}, both),
               road(RoadKind::secondary, 5.0f, {{0, 100}, {100, 110.5f}, {200, 121}}, both),
               road(RoadKind::service, 3.0f, {{150, 60}, {150, 150}})};
    const glm::dvec3 origin(0.0);
    const TileSidewalks walks = SidewalkHooks::lay_out(t, origin);
    ASSERT_EQ(walks.lines.size(), walks.widths.size());
    // Distance (x, z) from p to the centre line of road r.
    const auto from_road = [&](glm::vec3 p, size_t r) {
        float best = 1e9f;
        const auto& pts = t.roads[r].points;
        for (size_t i = 1; i < pts.size(); ++i) {
            const glm::vec2 a(pts[i - 1].x, pts[i - 1].z), b(pts[i].x, pts[i].z), q(p.x, p.z);
            const float u = std::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
            best = std::min(best, glm::length(q - (a + (b - a) * u)));
        }
        return best;
    };
    float between = 0.0f, outside = 0.0f;
    int outer_lines = 0;
    for (const std::vector<glm::vec3>& line : walks.lines) {
        for (size_t i = 1; i < line.size(); ++i) {
            // Every 10 cm of the line keeps out of both carriageways, with room for a body.
            for (float u = 0.0f; u <= 1.0f; u += 0.1f / std::max(planar(line[i - 1], line[i]), 0.1f)) {
                const glm::vec3 p = line[i - 1] + (line[i] - line[i - 1]) * u;
                ASSERT_GE(from_road(p, 0), 2.5f + 0.5f) << "in the first carriageway at " << p.x << ", " << p.z;
                ASSERT_GE(from_road(p, 1), 2.5f + 0.5f) << "in the second carriageway at " << p.x << ", " << p.z;
            }
        }
        const glm::vec3 mid = line[line.size() / 2];
        const float centre_b = 100.0f + mid.x * 0.105f;
        if (mid.z > 100.0f && mid.z < centre_b) between += SidewalkNetwork::length_of(line);
        else {
            outside += SidewalkNetwork::length_of(line);
            ++outer_lines;
        }
    }
    // The island is 7 m wide (room for both sidewalks) from some 67 m on, to the free ends at 200 m.
    EXPECT_NEAR(between, 2 * 133.0f, 8.0f);
    // Each outer sidewalk stops 3.5 m short of the point where they part, and the service way
    // (it crosses them) cuts neither.
    EXPECT_EQ(outer_lines, 2);
    EXPECT_NEAR(outside, 196.5f + 196.5f * 1.0055f, 1.0f);
}

// Footways beside a 6 m street running east along z = 100: one mapped to end on the street's
// middle stops at its side (the street's sidewalk centre line, 4 m off); one ending short of the
// street, and one mapped along it as its sidewalk, keep their ends.
TEST(SidewalkLayout, AFootwayMappedToEndOnAStreetStopsAtTheStreetsSide) {
    TerrainManager::clear();
    TileData t;
    t.roads = {road(RoadKind::residential, 6.0f, {{0, 100}, {200, 100}}),
               road(RoadKind::footway, 2.5f, {{50, 40}, {50, 100}}),
               road(RoadKind::footway, 2.5f, {{120, 40}, {120, 95}}),
               road(RoadKind::footway, 2.5f, {{20, 103.5f}, {180, 103.5f}})};
    const TileSidewalks walks = SidewalkHooks::lay_out(t, glm::dvec3(0.0));
    ASSERT_EQ(walks.lines.size(), 3u);
    struct Case {
        const char* what;
        glm::vec2 first, last;
    };
    const Case cases[] = {{"ends on the street", {50, 40}, {50, 96}},
                          {"ends short of it", {120, 40}, {120, 95}},
                          {"runs along it", {20, 103.5f}, {180, 103.5f}}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::vector<glm::vec3>& line = walks.lines[i];
        EXPECT_NEAR(line.front().x, cases[i].first.x, 0.01f);
        EXPECT_NEAR(line.front().z, cases[i].first.y, 0.01f);
        EXPECT_NEAR(line.back().x, cases[i].last.x, 0.01f);
        EXPECT_NEAR(line.back().z, cases[i].last.y, 0.26f);
    }
}

// The demo city around its reference place, in a window of 3 × 3 tiles that follows a marker.
class DemoSidewalksTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--no-tile-cache"}));
        engine::os::Folders::reset();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::clear();
        Lieu::clear();
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        reference_ = engine::map::lonlat_to_tile(repere.x, repere.y);
        TerrainManager::set_reference_position(reference_);
        SidewalkNetwork::clear();
        engine::map::MapStreamerSettings s;
        s.tiles_dir = engine::os::Folders::data_dir() / StartupCheck::TILES_DIR;
        s.reference_tile = glm::floor(reference_);
        s.half_size = 1;
        map_ = tree_.root()->add(std::make_unique<engine::map::MapStreamer>(s));
        map_->add_hooks(std::make_shared<SidewalkHooks>());
        marker_ = tree_.root()->emplace_child<engine::Node3D>("Repère");
        map_->set_follow_target(marker_);
    }
    void TearDown() override {
        SidewalkNetwork::clear();
        TerrainManager::clear();
        Lieu::clear();
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
    // The built tiles whose roads carry sidewalks or walks.
    std::set<std::pair<int, int>> walked_tiles() const {
        std::set<std::pair<int, int>> out;
        for (const engine::map::TileNode* tile : map_->tiles()) {
            if (!SidewalkHooks::lay_out(tile->data(), glm::dvec3(tile->global_position())).lines.empty()) {
                out.insert({tile->tile_x(), tile->tile_y()});
            }
        }
        return out;
    }

    engine::SceneTree tree_;
    engine::map::MapStreamer* map_ = nullptr;
    engine::Node3D* marker_ = nullptr;
    glm::dvec2 reference_{0.0};
};

TEST_F(DemoSidewalksTest, EveryBuiltTileWithSidewalksIsInAndLeavesWithItsTile) {
    ASSERT_TRUE(TerrainManager::is_loaded()) << "demo city not generated";
    map_->request_centre({0.0, 0.0}, {0.0, 0.0});
    map_->build_all_now();
    const std::set<std::pair<int, int>> before = walked_tiles();
    ASSERT_GE(before.size(), 5u);
    EXPECT_EQ(SidewalkNetwork::owner_count(), static_cast<int>(before.size()));
    // Each of those tiles holds lines of its own.
    const double size = engine::map::MapStreamer::tile_size();
    for (const engine::map::TileNode* tile : map_->tiles()) {
        if (!before.contains({tile->tile_x(), tile->tile_y()})) continue;
        const glm::vec3 centre = tile->global_position() + glm::vec3(static_cast<float>(size / 2.0), 0.0f, static_cast<float>(size / 2.0));
        EXPECT_FALSE(SidewalkNetwork::lines_near(centre, static_cast<float>(size / 2.0) - 1.0f).empty());
    }
    // Far away: the window moves, the old tiles leave and take their lines along.
    const glm::vec3 old_centre(static_cast<float>(size / 2.0), 0.0f, static_cast<float>(size / 2.0));
    marker_->set_global_position(glm::vec3(static_cast<float>(6.0 * size), 0.0f, 0.0f));
    tree_.iteration(1.0 / 60.0);
    map_->build_all_now();
    map_->flush_retired();
    const std::set<std::pair<int, int>> after = walked_tiles();
    EXPECT_EQ(SidewalkNetwork::owner_count(), static_cast<int>(after.size()));
    for (const SidewalkLine* line : SidewalkNetwork::lines_near(old_centre, static_cast<float>(size / 2.0))) {
        EXPECT_GT(planar(line->pts.front(), old_centre), static_cast<float>(size)) << "a line of a tile that left";
    }
}

}  // namespace
}  // namespace game
