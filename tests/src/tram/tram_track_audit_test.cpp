// The track audit: faults of the path, the profile, the ground, the meshes and the platforms on
// small made lines over flat ground; merged summaries; and the real lines of the demo city with
// their meshes, which must be whole, above ground, out of the water and on their decks.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/play_zone.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tram_line.h"
#include "src/systems/water_map.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_track_audit.h"
#include "src/world/lieu.h"

namespace game {
namespace {

// A line along x through the given distances (heights 0 unless given), at ground level.
std::shared_ptr<TramLine> along_x(std::vector<double> xs, std::vector<double> heights = {}, std::string name = "Ligne A") {
    auto line = std::make_shared<TramLine>();
    for (size_t i = 0; i < xs.size(); ++i) {
        // Points past the end of the heights stand at 0, so an empty list gives a flat line.
        const double y = i < heights.size() ? heights[i] : 0.0;
        line->points.emplace_back(static_cast<float>(xs[i]), static_cast<float>(y), 0.0f);
        // Distances are measured along x from the first point and leave the climb out.
        line->distances.push_back(static_cast<float>(xs[i] - xs[0]));
    }
    // One entry per segment, one fewer than the points; the list of distances must therefore not
    // be empty.
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->osm_structures = line->structures;
    line->surfaces.assign(segments, TramLine::CONCRETE);
    line->layers.assign(segments, 0);
    line->name = std::move(name);
    return line;
}

std::vector<double> every(double step, double length) {
    std::vector<double> xs;
    // The small margin keeps the end point when repeated additions land a hair above the length:
    // steps of 5 over 300 m give 61 points.
    for (double x = 0.0; x <= length + 1e-9; x += step) xs.push_back(x);
    return xs;
}

size_t count(const TrackIssues& issues, const std::string& kind) {
    // A kind that was never reported has no entry in the map and counts as zero, without being
    // added by the lookup.
    const auto it = issues.find(kind);
    return it == issues.end() ? 0 : it->second.size();
}

TEST(TramTrackAudit, AFlatStraightLineHasNoIssue) {
    const auto line = along_x(every(5.0, 300.0));
    const TrackIssues issues = TramTrackAudit::audit_line(*line);
    EXPECT_TRUE(issues.empty());
    EXPECT_EQ(TramTrackAudit::summary(issues), "aucun problème");
    // A kind present with an empty list reads the same as no issue at all.
    EXPECT_EQ(TramTrackAudit::summary({{"trou", {}}}), "aucun problème");
}

TEST(TramTrackAudit, AGapOfFivePointOneMetresIsOneHole) {
    std::vector<double> xs = every(5.0, 100.0);
    // Points beyond 50 m all move by the same 0.1 m, so just one gap grows; the ordinary 5 m
    // spacing must not count as a hole.
    for (double& x : xs) x += x > 50.0 ? 0.1 : 0.0;  // 50 → 55.1
    const TrackIssues issues = TramTrackAudit::audit_line(*along_x(xs));
    ASSERT_EQ(count(issues, "trou"), 1u);
    EXPECT_NEAR(issues.at("trou")[0].value, 5.1, 1e-5);
    EXPECT_NEAR(issues.at("trou")[0].distance, 50.0, 1e-5);
    // The kind must also stand alone: the gap may not set off another check.
    EXPECT_EQ(issues.size(), 1u);
}

TEST(TramTrackAudit, PathAndProfileFaults) {
    struct Case {
        const char* what;
        std::shared_ptr<TramLine> line;
        const char* kind;
        bool found;
    };
    // A hairpin: out along x and straight back 1 m aside.
    auto hairpin = along_x(every(5.0, 50.0));
    // The first point back is at x = 50 again, 1 m aside, so the path turns round within two short
    // corners; that step adds 1 m to the distance and the following ones 5 m.
    for (double x = 50.0; x >= 0.0; x -= 5.0) {
        hairpin->points.emplace_back(static_cast<float>(x), 0.0f, 1.0f);
        hairpin->distances.push_back(hairpin->distances.back() + (x == 50.0 ? 1.0f : 5.0f));
    }
    // The added points lengthen the line to 22, so the lists per segment are rebuilt with 21
    // entries.
    const auto segs = hairpin->points.size() - 1;
    hairpin->structures.assign(segs, TramLine::GROUND);
    hairpin->osm_structures = hairpin->structures;
    hairpin->layers.assign(segs, 0);
    std::vector<double> climb;
    for (double x : every(5.0, 100.0)) climb.push_back(x * 0.1);
    std::vector<double> gentle;
    for (double x : every(5.0, 100.0)) gentle.push_back(x * 0.05);
    std::vector<double> step(21, 0.0);
    // Points 0 to 9 stay at 0 and the others stand at 0.8 m, so the whole rise falls in the one
    // segment from 45 to 50 m.
    for (size_t i = 10; i < step.size(); ++i) step[i] = 0.8;
    // The 8 m ramp is as steep as the long one and still passes, so a grade must last longer to be
    // reported. The 5 % ramp rises 0.25 m per segment, which is neither too steep nor a step.
    const std::vector<Case> cases = {
        {"demi-tour", hairpin, "rebroussement", true},
        {"rampe de 10 %", along_x(every(5.0, 100.0), climb), "pente", true},
        {"rampe de 5 %", along_x(every(5.0, 100.0), gentle), "pente", false},
        {"rampe de 10 % sur 8 m", along_x({0.0, 4.0, 8.0}, {0.0, 0.4, 0.8}), "pente", false},
        {"marche de 0,8 m", along_x(every(5.0, 100.0), step), "marche", true},
        {"rampe de 5 %, pas de marche", along_x(every(5.0, 100.0), gentle), "marche", false},
    };
    for (const Case& c : cases) {
        const TrackIssues issues = TramTrackAudit::audit_line(*c.line);
        // Checks the named kind alone, since one fault may well raise others; the summary in the
        // message shows what was found.
        EXPECT_EQ(count(issues, c.kind) > 0, c.found) << c.what << "\n" << TramTrackAudit::summary(issues);
    }
}

TEST(TramTrackAudit, AFloatingStretchIsInTheAirUnlessABridgeIsNear) {
    std::vector<double> xs = every(5.0, 600.0);
    std::vector<double> heights(xs.size(), 0.0);
    for (size_t i = 0; i < xs.size(); ++i) {
        // Nine points, from 300 to 340 m, float 2 m above the flat ground.
        if (xs[i] >= 300.0 && xs[i] <= 340.0) heights[i] = 2.0;
    }
    const auto far = along_x(xs, heights);
    const TrackIssues alone = TramTrackAudit::audit_line(*far);
    ASSERT_GT(count(alone, "en_l_air"), 0u);
    EXPECT_NEAR(alone.at("en_l_air")[0].value, 2.0, 1e-5);

    // A bridge 20 m on (points 360 to 380 m) explains it.
    auto near = along_x(xs, heights);
    // Segment s joins points s and s + 1, so segments 72 to 75 span points 72 to 76.
    for (size_t s = 72; s < 76; ++s) near->structures[s] = TramLine::BRIDGE;
    const TrackIssues bridged = TramTrackAudit::audit_line(*near);
    EXPECT_EQ(count(bridged, "en_l_air"), 0u);
    // The stretch near the bridge must vanish from the report altogether, not come back under one
    // of the embankment kinds.
    EXPECT_EQ(count(bridged, "remblai_rampe_pont") + count(bridged, "remblai_relief_raide") + count(bridged, "remblai_sous_pont"), 0u);
}

TEST(TramTrackAudit, PlatformVerticesOutOfTheirBandAreReportedWithinSixMetres) {
    const auto line = along_x(every(5.0, 100.0));
    const float rail = static_cast<float>(TramNetwork::RAIL_HEIGHT);
    MeshArrays platforms;
    // Heights are judged against the rail: 0.2 m above it passes, while 0.4 and 0.01 do not. The
    // vertices lie 2 m from the track, except the last at 7 m, which is beyond the six metres.
    platforms.vertices = {{20.0f, rail + 0.4f, 2.0f},   // too high
                          {20.0f, rail + 0.4f, 2.0f},   // the same vertex again
                          {30.0f, rail + 0.2f, 2.0f},   // fine
                          {40.0f, rail + 0.01f, 2.0f},  // too low
                          {50.0f, rail + 0.4f, 7.0f}};  // too far to count
    const TrackIssues issues = TramTrackAudit::audit_line(*line, nullptr, nullptr, &platforms);
    // Two issues from three faulty vertices: the repeated one is reported once. The value is the
    // height above the rail and the distance is the place along the line.
    ASSERT_EQ(count(issues, "quai"), 2u);
    EXPECT_NEAR(issues.at("quai")[0].value, 0.4, 1e-5);
    EXPECT_NEAR(issues.at("quai")[0].distance, 20.0, 1e-5);
    EXPECT_NEAR(issues.at("quai")[1].value, 0.01, 1e-5);
}

TEST(TramTrackAudit, MeshVerticesSplitOrOffTheirHeight) {
    const auto line = along_x(every(5.0, 100.0));
    const float slab = static_cast<float>(TramNetwork::SLAB_HEIGHT);
    MeshArrays mesh;
    // Vertices at the same place but at different heights form a split. The 3 cm pair counts as
    // one, yet its upper vertex is not off its height; the lone vertex at 5 cm is.
    mesh.vertices = {{10.0f, slab, 1.8f},  {10.0f, slab + 0.03f, 1.8f},  // split by 3 cm
                     {20.0f, slab, -1.8f}, {20.0f, slab + 0.01f, -1.8f},  // 1 cm: one surface
                     {30.0f, slab + 0.05f, 1.8f}};                        // 5 cm above its height
    const TrackIssues issues = TramTrackAudit::audit_line(*line, &mesh);
    ASSERT_EQ(count(issues, "fente_plateforme"), 1u);
    EXPECT_NEAR(issues.at("fente_plateforme")[0].value, 0.03, 1e-5);
    ASSERT_EQ(count(issues, "decolle_plateforme"), 1u);
    EXPECT_NEAR(issues.at("decolle_plateforme")[0].distance, 30.0, 1e-5);
    // The same vertices as rails stand below the rail height.
    const TrackIssues rails = TramTrackAudit::audit_line(*line, nullptr, &mesh);
    EXPECT_EQ(count(rails, "decolle_rails"), 2u);
    EXPECT_EQ(count(rails, "fente_rails"), 1u);
}

TEST(TramTrackAudit, MergedSummariesListEachKindOnceWithTheTotal) {
    std::vector<double> a = every(5.0, 100.0);
    for (double& x : a) x += x > 50.0 ? 0.1 : 0.0;
    std::vector<double> b = every(5.0, 100.0);
    // This line opens at 10 m instead, from 10 to 15.2, a wider gap of 5.2 m that must come out as
    // the worst.
    for (double& x : b) x += x > 10.0 ? 0.2 : 0.0;
    TrackIssues all;
    TramTrackAudit::merge(all, TramTrackAudit::audit_line(*along_x(a, {}, "Ligne A")));
    TramTrackAudit::merge(all, TramTrackAudit::audit_line(*along_x(b, {}, "Ligne B")));
    const float rail = static_cast<float>(TramNetwork::RAIL_HEIGHT);
    MeshArrays platforms;
    platforms.vertices = {{20.0f, rail + 0.5f, 2.0f}};
    // Line B is merged a second time, now with a faulty platform. Merging adds its gap again, so
    // the total is 1 + 1 + 1 = 3.
    TramTrackAudit::merge(all, TramTrackAudit::audit_line(*along_x(b, {}, "Ligne B"), nullptr, nullptr, &platforms));
    const std::string text = TramTrackAudit::summary(all);
    const auto lines_of = [](const std::string& s) {
        // Starts with one empty row, so there is a last row to append to from the first character
        // on; a newline at the end of the text would show up as an extra row.
        std::vector<std::string> out(1);
        for (const char ch : s) {
            if (ch == '\n') {
                out.emplace_back();
            } else {
                out.back() += ch;
            }
        }
        return out;
    };
    const std::vector<std::string> rows = lines_of(text);
    ASSERT_EQ(rows.size(), 2u) << text;
    // Finding the text at position 0 makes this a prefix test, which leaves the coordinates after
    // "lon" open. The row gives the count, the worst value and where that worst one lies.
    EXPECT_EQ(rows[0].rfind("quai : 1 (pire 0.500, Ligne B à 20 m, lon ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("trou : 3 (pire 5.200, Ligne B à 10 m, lon ", 0), 0u) << rows[1];
}

// --- the demo city

class RealTracks : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path data(BRUMALINE_DATA_DIR);
        if (!std::filesystem::exists(data / "terrain" / "processed") || !std::filesystem::exists(data / TramNetwork::DATA_FILE)) {
            // The skip returns before any shared state is touched, and the flag for the clean-up
            // stays false.
            GTEST_SKIP() << "demo city not generated";
        }
        // The terrain reference and the user arguments are global, so the old ones are kept here,
        // before the set-up replaces them, and put back afterwards.
        reference_ = TerrainManager::reference_position();
        args_ = engine::os::UserArgs::current();
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        // The folders are reset after the arguments change, here and again in the clean-up, so
        // that no path from the former arguments is kept.
        engine::os::Folders::reset();
        // Silences the log while the city loads; the sink is cleared again once the lines are
        // computed.
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        TerrainManager::set_ramp_height_source(&BridgeDecks::ramp_height_at);
        TramLine::prepare_decks();
        water.load(data / "hydro" / "water.json", data / "hydro" / "water_mask.png");
        const auto doc = engine::io::read_json(data / TramNetwork::DATA_FILE, "Test");
        // When the file can't be read the lines stay null, and the test stops at its first
        // assertion.
        if (doc) computed = TramNetwork::compute_lines(*doc, engine::io::Json::object(), PlayZone::gps_rect(), false);
        engine::log::clear_sink();
        started_ = true;
    }
    void TearDown() override {
        if (!started_) return;
        // The ramp source is a function of the bridge decks, so it is detached before the decks
        // are cleared.
        TerrainManager::set_ramp_height_source(nullptr);
        TerrainManager::clear();
        TerrainManager::set_reference_position(reference_);
        BridgeDecks::clear();
        if (args_) engine::os::UserArgs::set_current(*args_);
        engine::os::Folders::reset();
    }

    WaterMap water;
    std::shared_ptr<TramNetwork::Computed> computed;

private:
    glm::dvec2 reference_{0.0};
    std::optional<engine::os::UserArgs> args_;
    bool started_ = false;
};

TEST_F(RealTracks, TheSixDirectionsAndTheirMeshesAreWholeAboveGroundDryAndOnTheirDecks) {
    ASSERT_TRUE(computed);
    ASSERT_EQ(computed->lines.size(), 6u);
    TrackIssues all;
    for (const std::shared_ptr<TramLine>& line : computed->lines) {
        // New meshes for each line, so the audit compares a line with its own vertices and not
        // with those of the lines before it.
        MeshArrays slab;
        MeshArrays rails;
        MeshArrays platforms;
        TramNetwork::add_track(slab, rails, *line);
        for (const engine::geom::Ring& polygon : line->platforms) TramNetwork::add_platform(platforms, *line, polygon);
        // An empty slab would have no vertex to fault and the mesh checks would pass without
        // testing anything.
        ASSERT_FALSE(slab.vertices.empty());
        TramTrackAudit::merge(all, TramTrackAudit::audit_line(*line, &slab, &rails, &platforms, &water));
    }
    // The whole summary is printed even on success, because kinds outside the list below, such as
    // grades or platform heights, do not fail the test.
    std::cout << "Audit des voies :\n" << TramTrackAudit::summary(all) << "\n";
    for (const char* kind : {"trou", "sous_terrain", "dans_eau", "pont_sans_tablier", "fente_plateforme", "fente_rails"}) {
        EXPECT_EQ(count(all, kind), 0u) << kind << "\n" << TramTrackAudit::summary(all);
    }
}

}  // namespace
}  // namespace game
