// The railway as geometry: tracks cut to the map, tunnels left bare, the lift over open ground,
// masts along the wire, and the platforms passengers stand on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/io/json_file.h"
#include "engine/scene3d/mesh.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"
#include "src/train/train_tracks.h"
#include "src/world/lieu.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;
using engine::geom::Rect2;

constexpr double GROUND = 10.0;

Json gps_of(double x, double z) {
    const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
    return Json::array({g.x, g.y});
}

Json points_of(const std::vector<glm::dvec2>& pts) {
    Json out = Json::array();
    for (const glm::dvec2 p : pts) out.push_back(gps_of(p.x, p.y));
    return out;
}

// Points every `step` m along +x from x = 0.
std::vector<glm::dvec2> straight(int count, double step = 5.0) {
    std::vector<glm::dvec2> pts;
    for (int i = 0; i < count; ++i) pts.emplace_back(i * step, 0.0);
    return pts;
}

// A line along +x with one point every `step` m at the given height, all on the ground.
std::shared_ptr<TramLine> line_of(int count, double step, double height) {
    auto line = std::make_shared<TramLine>();
    for (int i = 0; i < count; ++i) {
        line->points.emplace_back(static_cast<float>(i * step), static_cast<float>(height), 0.0f);
        line->distances.push_back(static_cast<float>(i * step));
    }
    line->structures.assign(static_cast<size_t>(count - 1), TramLine::GROUND);
    return line;
}

Rect2 area(double x0, double z0, double x1, double z1) { return Rect2{{x0, z0}, {x1, z1}}; }

// Every triangle of the arrays is front-facing (clockwise) toward its normal.
void expect_faces_its_normal(const MeshArrays& a, const char* what) {
    ASSERT_EQ(a.vertices.size() % 3, 0u) << what;
    ASSERT_EQ(a.normals.size(), a.vertices.size()) << what;
    for (size_t t = 0; t < a.vertices.size(); t += 3) {
        const glm::vec3 c = glm::cross(a.vertices[t + 1] - a.vertices[t], a.vertices[t + 2] - a.vertices[t]);
        ASSERT_LT(glm::dot(c, a.normals[t]), 0.0f) << what << " triangle " << t / 3;
    }
}

class TrainTracksTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        use_args({"--user-dir=" + (data / "utilisateur").string()});
        BridgeDecks::clear();
        load_flat_terrain(GROUND);
    }
    void TearDown() override {
        Lieu::clear();
        BridgeDecks::clear();
        GroundFixture::TearDown();
    }
};

TEST_F(TrainTracksTest, ARecordIsCutToItsLongestRunInsideTheKeepAreaWithItsRunsReindexed) {
    // 0..9 inside, 10..13 outside, 14..29 inside: the second run is the longest.
    std::vector<glm::dvec2> pts;
    for (int i = 0; i < 30; ++i) pts.emplace_back(i * 10.0, (i >= 10 && i <= 13) ? 500.0 : 0.0);
    const Json record = {{"service", "Ligne"},
                         {"points", points_of(pts)},
                         {"structures", Json::array({{{"from", 2}, {"to", 16}, {"kind", "bridge"}},
                                                     {{"from", 20}, {"to", 25}, {"kind", "tunnel"}},
                                                     {{"from", 3}, {"to", 8}, {"kind", "bridge"}}})},
                         {"electrified", Json::array({{{"from", 0}, {"to", 29}}})},
                         {"stops", Json::array({1, 2})}};
    const Rect2 keep = area(-10.0, -50.0, 400.0, 50.0);
    const Json cut = TrainTracks::cut(record, keep);
    ASSERT_EQ(cut["points"].size(), 16u);
    EXPECT_EQ(cut["points"][0], record["points"][14]);
    EXPECT_EQ(cut["structures"], Json::parse(R"([{"from": 0, "to": 2, "kind": "bridge"}, {"from": 6, "to": 11, "kind": "tunnel"}])"));
    EXPECT_EQ(cut["electrified"], Json::parse(R"([{"from": 0, "to": 15}])"));
    EXPECT_EQ(cut["stops"], record["stops"]);
    EXPECT_EQ(cut["service"], "Ligne");
    // Wholly outside: nothing; wholly inside or no keep area: the record itself.
    EXPECT_FALSE(TrainTracks::cut(record, area(1000.0, 1000.0, 2000.0, 2000.0)).contains("points"));
    EXPECT_EQ(TrainTracks::cut(record, area(-10.0, -50.0, 400.0, 600.0)), record);
    EXPECT_EQ(TrainTracks::cut(record, Rect2{}), record);
    // The keep area is the world grown by 300 m; an empty world stays empty.
    const Rect2 grown = TrainTracks::keep_area(area(0.0, 0.0, 100.0, 100.0));
    EXPECT_DOUBLE_EQ(grown.min.x, -300.0);
    EXPECT_DOUBLE_EQ(grown.max.y, 400.0);
    EXPECT_TRUE(TrainTracks::keep_area(Rect2{}).is_empty());
}

TEST_F(TrainTracksTest, TheTunnelRunsOfARecordBecomeSpansAlongItsLine) {
    const Json data = {{"tracks", Json::array({{{"service", "Ligne"},
                                                {"points", points_of(straight(40))},
                                                {"structures", Json::array({{{"from", 10}, {"to", 20}, {"kind", "tunnel"}},
                                                                            {{"from", 30}, {"to", 35}, {"kind", "bridge"}}})},
                                                {"electrified", Json::array({{{"from", 2}, {"to", 60}}})}},
                                               {{"points", points_of(straight(40, 5.0))}}})}};
    const std::vector<TrainTrack> tracks = TrainTracks::build_tracks(data, area(-100.0, -100.0, 400.0, 100.0));
    ASSERT_EQ(tracks.size(), 2u);
    const TrainTrack& t = tracks[0];
    EXPECT_EQ(t.service, "Ligne");
    EXPECT_EQ(tracks[1].service, "");
    ASSERT_EQ(t.tunnels.size(), 1u);  // bridges are no tunnels
    EXPECT_NEAR(t.tunnels[0].from, 50.0, 1e-2);
    EXPECT_NEAR(t.tunnels[0].to, 100.0, 1e-2);
    ASSERT_EQ(t.electrified.size(), 1u);  // the run's end is held to the last point
    EXPECT_NEAR(t.electrified[0].from, 10.0, 1e-2);
    EXPECT_NEAR(t.electrified[0].to, 195.0, 1e-2);
    // Cut to the world area: the line keeps its longest run inside.
    const std::vector<TrainTrack> cut = TrainTracks::build_tracks(data, area(-100.0, -100.0, 97.0, 100.0));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NEAR(cut[0].line->length(), 95.0, 1e-2);
}

TEST_F(TrainTracksTest, APointsTenToTwentyTunnelCarriesNoBallastNorRails) {
    TrainTrack t;
    t.line = line_of(40, 5.0, GROUND);
    t.tunnels = {{49.9, 100.1}};  // points 10 to 20 inside
    const std::vector<std::vector<glm::dvec3>> runs = TrainTracks::visible_runs(*t.line, t.tunnels);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].front().x, 0.0, 1e-6);
    EXPECT_NEAR(runs[0].back().x, 50.0, 1e-6);    // reaches point 10, the first inside the mouth
    EXPECT_NEAR(runs[1].front().x, 105.0, 1e-6);  // starts again at point 21
    EXPECT_NEAR(runs[1].back().x, 195.0, 1e-6);

    TrackMeshArrays arrays;
    TrainTracks::add_track(arrays, t);
    for (const MeshArrays* a : {&arrays.ballast, &arrays.rails}) {
        ASSERT_FALSE(a->vertices.empty());
        float lo = 1e9f, hi = -1e9f;
        for (const glm::vec3& v : a->vertices) {
            ASSERT_FALSE(v.x > 51.0f && v.x < 104.0f) << "track drawn in the tunnel at x = " << v.x;
            lo = std::min(lo, v.x);
            hi = std::max(hi, v.x);
        }
        EXPECT_LT(lo, 1.0f);
        EXPECT_GT(hi, 194.0f);
    }
    expect_faces_its_normal(arrays.ballast, "ballast");
    expect_faces_its_normal(arrays.rails, "rails");
    expect_faces_its_normal(arrays.sides, "sides");
    // Straight even track is simplified to its ends: a handful of quads, not one per 5 m.
    EXPECT_LE(arrays.ballast.vertices.size(), 2u * 3u * 6u);
    // The rail heads sit 0.38 m over the running level, the ballast top 0.24 m, its foot at 0.
    float rail_top = -1e9f, ballast_top = -1e9f, ballast_low = 1e9f;
    for (const glm::vec3& v : arrays.rails.vertices) rail_top = std::max(rail_top, v.y);
    for (const glm::vec3& v : arrays.ballast.vertices) {
        ballast_top = std::max(ballast_top, v.y);
        ballast_low = std::min(ballast_low, v.y);
    }
    EXPECT_NEAR(ballast_top, GROUND + TrainTracks::BALLAST_TOP, 1e-4);
    EXPECT_NEAR(ballast_low, GROUND, 1e-4);
    EXPECT_NEAR(rail_top, GROUND + TrainTracks::RAIL_TOP, 1e-4);
}

TEST_F(TrainTracksTest, TheLiftFillsADipOfOpenGroundAtFivePercentAndNeverDipsUnderIt) {
    // A dip 4 m deep and 40 m wide at x 80..120; the line first follows the ground into it.
    const GroundFunction ground = [](glm::dvec2 p) { return std::abs(p.x - 100.0) < 20.0 ? GROUND - 4.0 : GROUND; };
    auto line = line_of(101, 2.0, 0.0);
    for (glm::vec3& p : line->points) p.y = static_cast<float>(ground({p.x, p.z}));
    TrainTracks::lift_to_ground(*line, {}, &ground);
    EXPECT_NEAR(line->points[50].y, GROUND - 1.0, 1e-4);  // the middle: 5 % of 20 m below the rims
    for (const glm::vec3& p : line->points) {
        ASSERT_GE(p.y, ground({p.x, p.z}) - 1e-5) << "under the ground at x = " << p.x;
        ASSERT_GE(p.y, GROUND - 1.0 - 1e-4);
    }
    EXPECT_FLOAT_EQ(line->points[10].y, GROUND);

    // Over a bridge or inside a tunnel the ground does not hold the line up, only the cone does.
    const GroundFunction high = [](glm::dvec2) { return GROUND; };
    for (const bool tunnel : {false, true}) {
        auto deep = line_of(101, 2.0, 0.0);
        std::vector<DistanceSpan> spans;
        if (tunnel) {
            spans.push_back({60.0, 140.0});
        } else {
            for (size_t s = 30; s < 70; ++s) deep->structures[s] = TramLine::BRIDGE;
        }
        TrainTracks::lift_to_ground(*deep, spans, &high);
        // Points 30 to 70 touch the structure; the nearest held point is 42 m from the middle.
        EXPECT_NEAR(deep->points[50].y, GROUND - 0.05 * 42.0, 1e-4) << (tunnel ? "tunnel" : "bridge");
        EXPECT_FLOAT_EQ(deep->points[0].y, GROUND);
    }
}

TEST_F(TrainTracksTest, MastsStandEveryFiftyFiveMetresFromHalfASpacingOnTheRight) {
    struct Case {
        double length;
        std::vector<double> masts;
    };
    for (const Case& c : {Case{120.0, {27.5, 82.5}}, Case{20.0, {}}, Case{200.0, {27.5, 82.5, 137.5, 192.5}}}) {
        TrainTrack t;
        t.line = line_of(static_cast<int>(c.length / 5.0) + 1, 5.0, GROUND);
        t.electrified = {{0.0, c.length}};
        TrackMeshArrays out;
        TrainTracks::add_catenary(out, t);
        ASSERT_EQ(out.masts.size(), c.masts.size()) << c.length << " m";
        for (size_t i = 0; i < c.masts.size(); ++i) {
            const engine::Transform3D& m = out.masts[i];
            EXPECT_NEAR(m.origin.x, c.masts[i], 1e-4);
            EXPECT_NEAR(m.origin.z, TrainTracks::MAST_OFFSET, 1e-4);  // right of +x is +z
            EXPECT_NEAR(m.origin.y, GROUND, 1e-4);
            // Its arms reach back over the track.
            EXPECT_NEAR(m.basis[0].z, -1.0f, 1e-5);
            EXPECT_NEAR(m.basis[1].y, 1.0f, 1e-5);
        }
        if (c.masts.empty()) continue;
        // The contact wire hangs 5.5 m over the rail top.
        float lowest = 1e9f, highest = -1e9f;
        for (const glm::vec3& v : out.wires.vertices) {
            lowest = std::min(lowest, v.y);
            highest = std::max(highest, v.y);
        }
        EXPECT_NEAR(lowest, GROUND + 5.88 - 0.012, 1e-4);
        EXPECT_NEAR(highest, GROUND + 5.88 + 0.012, 1e-4);
        expect_faces_its_normal(out.wires, "wires");
    }
    // No wire nor mast in a tunnel, even under an electrified span.
    TrainTrack t;
    t.line = line_of(25, 5.0, GROUND);
    t.electrified = {{0.0, 120.0}};
    t.tunnels = {{0.0, 120.0}};
    TrackMeshArrays out;
    TrainTracks::add_catenary(out, t);
    EXPECT_TRUE(out.masts.empty());
    EXPECT_TRUE(out.wires.vertices.empty());
}

class TrainPlatformsTest : public TrainTracksTest {
protected:
    // A track along +x at the ground, and the network file with `platforms` and a station.
    std::vector<TrainTrack> tracks() {
        TrainTrack t;
        t.line = line_of(61, 5.0, GROUND);
        return {t};
    }
    static Json outline(const std::vector<glm::dvec2>& pts) {
        std::vector<glm::dvec2> ring = pts;
        ring.push_back(pts.front());
        return {{"points", points_of(ring)}, {"closed", true}};
    }
    static Json file(Json platforms, glm::dvec2 station = {5000.0, 5000.0}) {
        const Json g = gps_of(station.x, station.y);
        return {{"platforms", std::move(platforms)}, {"stations", Json::array({{{"name", "Nantes"}, {"lon", g[0]}, {"lat", g[1]}}})}};
    }
};

TEST_F(TrainPlatformsTest, APlatformIsBuiltFromThreePointsWithinReachOfATrackAndNoneOtherwise) {
    struct Case {
        const char* what;
        std::vector<glm::dvec2> pts;
        bool built;
    };
    const std::vector<Case> cases = {
        {"3 points", {{100.0, 3.0}, {140.0, 3.0}, {120.0, 9.0}}, true},
        {"2 points", {{100.0, 3.0}, {140.0, 3.0}}, false},
        {"26 m away", {{100.0, 24.0}, {140.0, 24.0}, {140.0, 28.0}, {100.0, 28.0}}, false},
        {"24 m away", {{100.0, 22.0}, {140.0, 22.0}, {140.0, 26.0}, {100.0, 26.0}}, true},
    };
    for (const Case& c : cases) {
        MeshArrays top, sides;
        std::vector<glm::vec3> faces;
        TrainTracks::add_platforms(top, file(Json::array({outline(c.pts)})), tracks(), &sides, &faces);
        EXPECT_EQ(!top.vertices.empty(), c.built) << c.what;
        EXPECT_EQ(!faces.empty(), c.built) << c.what;
        if (!c.built) continue;
        // The top stands 0.55 m over the rail top; the collision reaches 0.5 m under the ground.
        const double top_height = GROUND + TrainTracks::RAIL_TOP + TrainTracks::PLATFORM_HEIGHT;
        for (const glm::vec3& v : top.vertices) ASSERT_NEAR(v.y, top_height, 1e-4) << c.what;
        float low = 1e9f, high = -1e9f;
        for (const glm::vec3& v : faces) {
            low = std::min(low, v.y);
            high = std::max(high, v.y);
        }
        EXPECT_NEAR(low, TerrainMesher::height_at({120.0, 10.0}) - TrainTracks::PLATFORM_FOOT, 1e-4) << c.what;
        EXPECT_NEAR(high, top_height, 1e-4) << c.what;
        // The walls face out of the outline.
        glm::dvec2 centre(0.0);
        for (const glm::dvec2& p : c.pts) centre += p;
        centre /= static_cast<double>(c.pts.size());
        ASSERT_FALSE(sides.vertices.empty()) << c.what;
        expect_faces_its_normal(sides, c.what);
        for (size_t i = 0; i < sides.vertices.size(); ++i) {
            const glm::dvec2 out(sides.vertices[i].x - centre.x, sides.vertices[i].z - centre.y);
            ASSERT_GT(glm::dot(out, glm::dvec2(sides.normals[i].x, sides.normals[i].z)), 0.0) << c.what;
        }
    }
}

TEST_F(TrainPlatformsTest, NoPlatformNearAStationTheCityModelsApart) {
    write("lieux/essai/lieu.json", R"({"nom": "Essai"})");
    write("lieux/essai/transports.json", R"({"train": {"gares_modelisees": ["Nantes", 4]}})");
    Lieu::choisir("essai", data / "lieux");
    EXPECT_EQ(TrainTracks::modelled_stations(), std::vector<std::string>{"Nantes"});
    const Json platform = outline({{100.0, 3.0}, {140.0, 3.0}, {140.0, 9.0}, {100.0, 9.0}});
    for (const auto& [station, built] : {std::pair{glm::dvec2(120.0, 450.0), false}, std::pair{glm::dvec2(120.0, 560.0), true}}) {
        MeshArrays top;
        std::vector<glm::vec3> faces;
        TrainTracks::add_platforms(top, file(Json::array({platform}), station), tracks(), nullptr, &faces);
        EXPECT_EQ(!top.vertices.empty(), built) << station.y;
        EXPECT_EQ(!faces.empty(), built) << station.y;
    }
    // Without the list, or with "train" of another form, nothing is modelled apart.
    write("lieux/essai/transports.json", R"({"train": ["Nantes"]})");
    Lieu::clear();
    Lieu::choisir("essai", data / "lieux");
    EXPECT_TRUE(TrainTracks::modelled_stations().empty());
}

TEST_F(TrainTracksTest, TheDemoNetworkGivesTracksWiresAndPlatforms) {
    const auto path = std::filesystem::path(BRUMALINE_DATA_DIR) / "train" / "train_network.json";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no demo city generated";
    const std::optional<Json> read = engine::io::read_json(path, "TrainTracksTest");
    ASSERT_TRUE(read && read->is_object());
    const Json& data = *read;
    const std::vector<TrainTrack> tracks = TrainTracks::build_tracks(data, Rect2{});
    ASSERT_EQ(tracks.size(), data["tracks"].size());
    size_t tunnels = 0, wired = 0;
    for (const TrainTrack& t : tracks) {
        tunnels += t.tunnels.size();
        wired += t.electrified.size();
    }
    EXPECT_GT(tunnels, 0u);
    EXPECT_GT(wired, 0u);
    const TrackMeshArrays arrays = TrainTracks::track_arrays(tracks, data);
    EXPECT_FALSE(arrays.ballast.vertices.empty());
    EXPECT_FALSE(arrays.rails.vertices.empty());
    EXPECT_FALSE(arrays.masts.empty());
    EXPECT_FALSE(arrays.platform_faces.empty());
    expect_faces_its_normal(arrays.ballast, "ballast");
    expect_faces_its_normal(arrays.sides, "sides");
}

TEST(TrainMast, TheMastIsOneSurfaceOfFourBoxes) {
    const std::shared_ptr<engine::Mesh> mesh = TrainTracks::mast_mesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->surface_count(), 1);
    EXPECT_EQ(mesh->triangle_count(), 4u * 12u);
}

}  // namespace
}  // namespace game
