// The guided line: its record read into a resampled path with stops and platforms, the queries,
// clipping, the height profile over ground and decks, and the stored profiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <glm/geometric.hpp>

#include "engine/io/json_file.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/compact_json.h"
#include "src/systems/tram_line.h"
#include "src/systems/tram_profiles.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// Height of the flat terrain every test loads. Deck heights and expected track heights are written
// as offsets from it.
constexpr double GROUND = 10.0;

// Returns the two coordinates as [lon, lat], the form a record stores. World positions therefore
// go through a conversion and back, which is why the tests compare them with small tolerances
// instead of exactly.
Json gps_of(double x, double z) {
    const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
    return Json::array({g.x, g.y});
}

// A record whose points are world (x, z) pairs.
Json record_of(const std::vector<glm::dvec2>& pts, Json extra = Json::object()) {
    // These defaults are expected by value elsewhere: the refusal test looks for tram9_0 in the
    // warning, and the colour test expects 0x80 to become 128/255.
    Json r = {{"relation", "tram9_0"}, {"ref", "9"}, {"name", "Départ → Arrivée"}, {"colour", "#ff8000"}};
    Json points = Json::array();
    for (const glm::dvec2 p : pts) points.push_back(gps_of(p.x, p.y));
    r["points"] = std::move(points);
    // Applied last, so an extra key replaces the default of the same name. This is how a case
    // swaps in malformed points, another colour or the relation tram9_1.
    for (auto& [key, value] : extra.items()) r[key] = value;
    return r;
}

// Takes world coordinates and stores them as lon and lat. The record holds no distance along the
// line, so from_dict has to find it by projecting the stop.
Json stop_at(const std::string& name, double x, double z) {
    const Json g = gps_of(x, z);
    return {{"name", name}, {"lon", g[0]}, {"lat", g[1]}};
}

// Matches a part of any logged line. Tests clear `logged` before the call they check, so a message
// from an earlier case cannot satisfy it.
bool logged_with(const std::vector<std::string>& logged, std::string_view text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A straight deck of constant height from a to b, both world (x, z). The height is absolute, not
// above the ground, so tests pass GROUND plus a rise. The two ends must differ, as the direction
// between them is normalised.
struct Deck {
    glm::dvec2 a, b;
    double half_width = 5.0;
    double height = 0.0;
    int layer = 1;
};

// Decks are held behind static calls, so they are cleared both before and after each test;
// otherwise one test's decks would shape the track of the next.
class TramLineTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        // The user directory is a subfolder of the test's own data, so the profile test can tell a
        // file written there from one written among the game data.
        use_args({"--user-dir=" + (data / "utilisateur").string()});
        BridgeDecks::clear();
        load_flat_terrain(GROUND);
    }
    void TearDown() override {
        BridgeDecks::clear();
        GroundFixture::TearDown();
    }

    // Replaces all decks with the given ones and prepares them for lines. Call it before building
    // a TramLine, since the heights are computed while the line is built.
    void write_decks(const std::vector<Deck>& decks) {
        Json bridges = Json::array();
        for (const Deck& d : decks) {
            // The side vector is the direction turned a quarter and scaled to the half width. For
            // a deck from (40, 0) to (160, 0) with half width 5 it is (0, 5), so the outline runs
            // (40, -5), (160, -5), (160, 5), (40, 5).
            const glm::dvec2 along = glm::normalize(d.b - d.a), side(-along.y * d.half_width, along.x * d.half_width);
            const double len = glm::length(d.b - d.a);
            bridges.push_back({{"id", "way/" + std::to_string(bridges.size() + 1)},
                               {"name", "Pont"},
                               {"kind", "road"},
                               {"layer", d.layer},
                               {"outline", Json::array({gps_of((d.a - side).x, (d.a - side).y), gps_of((d.b - side).x, (d.b - side).y),
                                                        gps_of((d.b + side).x, (d.b + side).y), gps_of((d.a + side).x, (d.a + side).y)})},
                               {"axis", Json::array({gps_of(d.a.x, d.a.y), gps_of(d.b.x, d.b.y)})},
                               {"profile", Json::array({Json::array({0.0, d.height}), Json::array({len, d.height})})}});
        }
        write(std::string(BridgeDecks::FILE), Json{{"bridges", bridges}}.dump());
        // The crossing test writes decks several times in one run, so what was loaded before must
        // go once the new file is in place and before the decks are prepared from it.
        BridgeDecks::clear();
        TramLine::prepare_decks();
    }
};

// Runs from the origin along +x, so a distance along the line equals the world x. The record has a
// single segment: a run from 0 to 1 covers the whole line, however finely it is resampled.
std::shared_ptr<TramLine> straight(double length, Json extra = Json::object()) {
    return TramLine::from_dict(record_of({{0.0, 0.0}, {length, 0.0}}, std::move(extra)));
}

// Each kept record segment is cut into equal parts, as few as keep them at 5 m or less. 12 m needs
// three of 4 m, and 5.01 m needs two of 2.505 m. Merging comes first: with the point at 4.6 m
// dropped, 4 to 8 m is a single 4 m segment.
TEST_F(TramLineTest, RecordSegmentsAreResampledToAtMostFiveMetresAndClosePointsMerge) {
    struct Case {
        const char* what;
        std::vector<glm::dvec2> points;
        size_t segments;
        double length;
    };
    const Case cases[] = {
        {"12 m: three of 4 m", {{0, 0}, {12, 0}}, 3, 12.0},
        {"exactly 5 m: one", {{0, 0}, {5, 0}}, 1, 5.0},
        {"5.01 m: two", {{0, 0}, {5.01, 0}}, 2, 5.01},
        {"a middle point 0.6 m on is dropped", {{0, 0}, {4, 0}, {4.6, 0}, {8, 0}}, 2, 8.0},
        {"the last point 0.6 m on replaces the kept one", {{0, 0}, {4, 0}, {4.6, 0}}, 1, 4.6},
        {"two points 0.6 m apart: one point", {{0, 0}, {0.6, 0}}, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = TramLine::from_dict(record_of(c.points));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->points.size(), c.segments + 1);
        EXPECT_NEAR(line->length(), c.length, 1e-4);
        // Structures and surfaces hold one entry per segment, points and bases one per point,
        // hence one more. Code that indexes both kinds has to keep this apart at the last point.
        EXPECT_EQ(line->structures.size(), c.segments);
        EXPECT_EQ(line->surfaces.size(), c.segments);
        EXPECT_EQ(line->bases.size(), c.segments + 1);
        // For the case that merges to one point this loop has no rounds, so the division by zero
        // segments is never reached.
        for (size_t i = 1; i < line->distances.size(); ++i) {
            EXPECT_NEAR(line->distances[i] - line->distances[i - 1], c.length / static_cast<double>(c.segments), 1e-4);
        }
    }
}

// Stops 1.5 m from an end become terminal stops, while one 2.5 m away stays an ordinary stop.
// Ordinary stops are sorted by distance: Presque comes after Milieu in the record but first in the
// list.
TEST_F(TramLineTest, StopsNearAnEndBecomeTerminalStopsAtExactlyThatEnd) {
    const auto line = straight(100.0, {{"stops", Json::array({stop_at("Fin", 98.5, 3.0), stop_at("Milieu", 50.0, -2.0),
                                                             stop_at("Presque", 2.5, 3.0), stop_at("Début", 1.5, 3.0)})}});
    ASSERT_TRUE(line);
    ASSERT_EQ(line->stops.size(), 2U);
    EXPECT_EQ(line->stops[0].name, "Presque");
    EXPECT_NEAR(line->stops[0].distance, 2.5, 1e-3);
    EXPECT_EQ(line->stops[1].name, "Milieu");
    ASSERT_EQ(line->terminal_stops.size(), 2U);
    EXPECT_EQ(line->terminal_stops[0].name, "Fin");  // record order
    // Compared exactly: the stop projects to 98.5 m but must carry the line's own length, not the
    // projected value. The start stop likewise becomes 0.0 instead of 1.5.
    EXPECT_EQ(line->terminal_stops[0].distance, line->length());
    EXPECT_EQ(line->terminal_stops[1].name, "Début");
    EXPECT_EQ(line->terminal_stops[1].distance, 0.0);
    // Stops 0.4 m ahead are passed, 0.6 m ahead are next; terminal stops are never next.
    EXPECT_EQ(line->next_stop_after(50.0 - 0.6)->name, "Milieu");
    EXPECT_EQ(line->next_stop_after(50.0 - 0.4), nullptr);
    // Without points every stop is a terminal stop at 0.
    const auto empty = TramLine::from_dict(Json{{"stops", Json::array({stop_at("Seul", 5.0, 0.0)})}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->terminal_stops.size(), 1U);
    // The answers of a line without points: the origin, a direction along -z and distance 0, so
    // callers need no check of their own before asking.
    EXPECT_EQ(empty->position_at(3.0), glm::dvec3(0.0));
    EXPECT_EQ(empty->direction_at(3.0), glm::dvec3(0.0, 0.0, -1.0));
    EXPECT_EQ(empty->project({4.0, 4.0}), 0.0);
}

// The nearest point over every segment, the first on ties: what a projection must answer.
double nearest_by_every_segment(const TramLine& line, glm::dvec2 p) {
    double best_d2 = std::numeric_limits<double>::infinity(), best_s = 0.0;
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
        const glm::dvec2 a(line.points[i].x, line.points[i].z), b(line.points[i + 1].x, line.points[i + 1].z);
        // The foot of the perpendicular as a fraction of the segment, held to 0 … 1 so that points
        // beyond an end answer with that end. Segments must have a length, which the merging of
        // close points provides.
        const double t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0, 1.0);
        const glm::dvec2 c = a + (b - a) * t;
        // Strictly less, so a later segment at the same distance does not replace an earlier one.
        // At (350, 4) both arms are 4 m away and the way out, found first, keeps the answer 350.
        if (glm::dot(p - c, p - c) < best_d2) {
            best_d2 = glm::dot(p - c, p - c);
            best_s = line.distances[i] + glm::length(c - a);
        }
    }
    return best_s;
}

TEST_F(TramLineTest, StopsAndPointsProjectOntoTheNearestStretchOfALineThatDoublesBack) {
    // Out 600 m along x, round a hairpin and back 8 m beside itself: a stop between the two
    // arms belongs to the nearer one, one halfway across to the way out (the first stretch).
    const std::vector<glm::dvec2> hairpin = {{0.0, 0.0}, {600.0, 0.0}, {608.0, 4.0}, {600.0, 8.0}, {0.0, 8.0}};
    Json stops = Json::array();
    const std::vector<glm::dvec2> stop_places = {{200.0, 1.5}, {200.0, 6.0}, {350.0, 4.0}, {604.0, 4.0}, {450.0, -30.0}};
    for (size_t k = 0; k < stop_places.size(); ++k) stops.push_back(stop_at("Arrêt " + std::to_string(k), stop_places[k].x, stop_places[k].y));
    const auto line = TramLine::from_dict(record_of(hairpin, {{"stops", stops}}));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->stops.size(), stop_places.size());
    // The line sorts its stops by distance, so their order no longer matches stop_places. Looking
    // them up by name pairs each stop with its place again.
    std::map<std::string, double> along;
    for (const TramStop& s : line->stops) along[s.name] = s.distance;
    for (size_t k = 0; k < stop_places.size(); ++k) {
        EXPECT_NEAR(along["Arrêt " + std::to_string(k)], nearest_by_every_segment(*line, stop_places[k]), 1e-3) << k;
    }
    EXPECT_NEAR(along["Arrêt 0"], 200.0, 0.01);                          // 1.5 m from the way out
    // The way back ends at x = 0, so a point at x = 200 on it lies 200 m before the end of the
    // line.
    EXPECT_NEAR(along["Arrêt 1"], line->length() - 200.0, 0.01);         // 2 m from the way back
    EXPECT_NEAR(along["Arrêt 2"], 350.0, 0.01);                          // halfway across: the way out
    EXPECT_NEAR(along["Arrêt 4"], 450.0, 0.01);                          // far beside the way out
    // Any point around, near or far, beside a hairpin or beyond an end.
    for (double x = -50.0; x <= 700.0; x += 37.0) {
        for (double z = -60.0; z <= 70.0; z += 6.5) {
            EXPECT_DOUBLE_EQ(line->project({x, z}), nearest_by_every_segment(*line, {x, z})) << x << ", " << z;
        }
    }
}

// Covers the fields copied from the record and their fallbacks. A relation given as a number
// becomes its text, so 4242 reads as "4242".
TEST_F(TramLineTest, RecordFieldsColourAndPlatformsAreRead) {
    const Json platform = Json::array({gps_of(10, 2), gps_of(30, 2), gps_of(30, 5), gps_of(10, 5)});
    const auto line = straight(40.0, {{"platforms", Json::array({platform})}});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->relation, "tram9_0");
    EXPECT_EQ(line->ref, "9");
    EXPECT_EQ(line->colour, glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    ASSERT_EQ(line->platforms.size(), 1U);
    EXPECT_NEAR(line->platforms[0][2].x, 30.0, 1e-3);
    // There are two fallbacks: a colour that cannot be read gives the grey 0.745, while a record
    // without a colour gives 0x88 / 255, about 0.533, checked at the end.
    EXPECT_EQ(TramLine::from_dict(record_of({{0, 0}, {9, 0}}, {{"colour", "orange"}}))->colour,
              glm::vec4(0.745f, 0.745f, 0.745f, 1.0f));
    Json numbered = record_of({{0, 0}, {9, 0}});
    numbered["relation"] = 4242;
    numbered.erase("colour");
    const auto n = TramLine::from_dict(numbered);
    EXPECT_EQ(n->relation, "4242");
    EXPECT_NEAR(n->colour.r, 0x88 / 255.0, 1e-6);
}

// One malformed entry refuses the whole record: from_dict returns null instead of a line lacking
// that part. The warning names the relation, so the record can be found.
TEST_F(TramLineTest, ARecordOfTheWrongFormIsRefusedWithAWarning) {
    struct Case {
        const char* what;
        Json extra;
    };
    const Case cases[] = {
        {"points not pairs", {{"points", Json::array({Json::array({-1.55}), Json::array({-1.55, 47.2})})}}},
        {"a stop without lon", {{"stops", Json::array({Json{{"name", "A"}, {"lat", 47.2}}})}}},
        {"a run without to", {{"structures", Json::array({Json{{"from", 0}, {"kind", "bridge"}}})}}},
        {"a layer that is a word", {{"layers", Json::array({Json{{"from", 0}, {"to", 1}, {"layer", "haut"}}})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        EXPECT_EQ(TramLine::from_dict(record_of({{0, 0}, {20, 0}}, c.extra)), nullptr);
        EXPECT_TRUE(logged_with(logged, "TramLine : enregistrement tram9_0 ignoré ("));
    }
    // A record that is not an object at all is also answered with null.
    EXPECT_EQ(TramLine::from_dict(Json::array()), nullptr);
}

// Runs count record segments, with `from` included and `to` excluded, and a `to` beyond the end
// stops at the last segment. The bridge 3 to 5 marks resampled segments 6 … 9; the tunnel 5 to 99
// marks 10 and 11.
TEST_F(TramLineTest, RunsMarkTheResampledSegmentsOfTheirRecordSegments) {
    // Record segments of 10 m: each becomes two.
    std::vector<glm::dvec2> pts;
    for (int i = 0; i <= 6; ++i) pts.emplace_back(10.0 * i, 0.0);
    const auto line = TramLine::from_dict(record_of(
        pts, {{"structures", Json::array({Json{{"from", 3}, {"to", 5}, {"kind", "bridge"}}, Json{{"from", 5}, {"to", 99}, {"kind", "tunnel"}}})},
              {"surfaces", Json::array({Json{{"from", 0}, {"to", 2}, {"surface", "grass"}}, Json{{"from", 1}, {"to", 2}, {"surface", "gravel"}}})},
              {"layers", Json::array({Json{{"from", 2}, {"to", 3}, {"layer", -1}}})}}));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->osm_structures.size(), 12U);
    const std::vector<uint8_t> kinds = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2};
    EXPECT_EQ(line->osm_structures, kinds);
    // No deck under them: the bridge stays a bridge.
    EXPECT_EQ(line->structures[6], TramLine::BRIDGE);
    // Later runs overwrite earlier ones. Grass on record segments 0 and 1 marks resampled 0 … 3
    // with 3, then gravel on record segment 1 sets 2 and 3 back to 0.
    const std::vector<uint8_t> beds = {3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(line->surfaces, beds);
    // `layers` is indexed by segment but layer_at by point. Record segment 2 is resampled 4 and 5,
    // so only point 5 has the layer -1 on both sides.
    EXPECT_EQ(line->layers[4], -1);
    EXPECT_EQ(line->layer_at(5), -1);  // between two segments of layer -1
    EXPECT_EQ(line->layer_at(4), 0);   // the higher of its two segments
    EXPECT_EQ(line->layer_at(6), 0);
}

// 198 m is chosen so that segment starts fall beside the window's limits: at 4.95 m each, segment
// 20 starts at 99 m, not at 100.
TEST_F(TramLineTest, QueriesClampToTheEndsAndSearchOnlyTheirWindow) {
    const auto line = straight(198.0);  // 40 segments of 4.95 m
    ASSERT_TRUE(line);
    EXPECT_EQ(line->position_at(-3.0), glm::dvec3(line->points.front()));
    EXPECT_EQ(line->position_at(line->length() + 10.0), glm::dvec3(line->points.back()));
    EXPECT_NEAR(line->position_at(50.0).x, 50.0, 1e-3);
    EXPECT_NEAR(line->direction_at(50.0).x, 1.0, 1e-6);
    EXPECT_NEAR(line->project({120.0, 7.0}), 120.0, 1e-3);
    // Beside the line at 90, window 100 … 120: the segment holding 100 starts at 99.
    const auto [s, lateral] = line->closest_between({90.0, 3.0}, 100.0, 120.0);
    // The distance is held to the window, but the lateral offset is measured to the nearest point
    // of the whole segment. From (90, 3) to its start at 99 that is 9 m along and 3 m across,
    // about 9.49 m, not the 10.44 m to the point at 100.
    EXPECT_DOUBLE_EQ(s, 100.0);
    EXPECT_NEAR(lateral, std::sqrt(81.0 + 9.0), 1e-3);
    EXPECT_NEAR(line->height_near({90.0, 3.0}, 100.0, 120.0), GROUND, 1e-3);
}

// Clipping keeps whole points and does not cut a segment at the area's edge. Distances start again
// at 0, and the arrays per segment are shortened along with the points.
TEST_F(TramLineTest, ClippingKeepsTheLongestRunInsideTheArea) {
    const auto line = straight(100.0, {{"stops", Json::array({stop_at("Début", 0.0, 2.0), stop_at("Milieu", 50.0, 2.0),
                                                             stop_at("Fin", 100.0, 2.0)})}});
    ASSERT_TRUE(line);
    const engine::geom::Rect2 all{{-10.0, -10.0}, {110.0, 10.0}};
    // A line wholly inside the area comes back as the same object, not as a copy.
    EXPECT_EQ(line->clipped(all).get(), line.get());
    const auto none = line->clipped({{500.0, 500.0}, {600.0, 600.0}});
    // With nothing inside, the result is still a line, not null: it has no points but keeps ref,
    // name, colour and relation.
    EXPECT_TRUE(none->points.empty());
    EXPECT_EQ(none->ref, "9");
    EXPECT_EQ(none->name, line->name);
    EXPECT_EQ(none->colour, line->colour);
    EXPECT_EQ(none->relation, line->relation);
    // Off the start: the start's terminal stop goes, the end's follows the new length.
    const auto tail = line->clipped({{22.0, -10.0}, {110.0, 10.0}});
    EXPECT_NEAR(tail->distances.front(), 0.0, 1e-6);
    // Points stand every 5 m, so the first one inside x ≥ 22 is at 25 and 75 m remain. Milieu
    // moves from 50 to 25.
    EXPECT_NEAR(tail->length(), 75.0, 1e-3);
    ASSERT_EQ(tail->terminal_stops.size(), 1U);
    EXPECT_EQ(tail->terminal_stops[0].name, "Fin");
    EXPECT_EQ(tail->terminal_stops[0].distance, tail->length());
    ASSERT_EQ(tail->stops.size(), 1U);
    EXPECT_NEAR(tail->stops[0].distance, 25.0, 1e-3);
    EXPECT_EQ(tail->structures.size(), tail->points.size() - 1);
}

TEST_F(TramLineTest, TheLongestRunIsCountedInPointsAndRunsJoinAcrossShortGaps) {
    std::vector<glm::dvec2> flat;
    for (int i = 0; i <= 40; ++i) flat.emplace_back(5.0 * i, 0.0);
    // Inside: 0 … 50 m and 110 … 160 m (11 points each), 150.5 m of path outside between them.
    const engine::geom::Rect2 area{{-1.0, -1.0}, {200.0, 1.0}};
    std::vector<glm::dvec2> holed = flat;
    for (glm::dvec2& p : holed) {
        // Here p.y is the world z. Moving it to 50 puts the point outside the area while its x
        // still tells which stretch it belongs to.
        if ((p.x > 50.0 && p.x < 110.0) || p.x > 160.0) p.y = 50.0;
    }
    // The result is the first and last index, both included. Both runs have 11 points, 0 … 10 and
    // 22 … 32, and on equal counts the first wins.
    EXPECT_EQ(TramLine::longest_run(holed, area), std::make_pair(0, 10));
    // The third argument is the longest path outside that may be joined across. The 150.5 m here
    // are two jumps of about 50.25 m and 50 m between them, so 160 joins the runs and 140 does
    // not.
    EXPECT_EQ(TramLine::longest_run(holed, area, 160.0), std::make_pair(0, 32));
    EXPECT_EQ(TramLine::longest_run(holed, area, 140.0), std::make_pair(0, 10));
    // No point inside gives a last index below the first, so last - first + 1 still counts 0.
    EXPECT_EQ(TramLine::longest_run(holed, {{500.0, 500.0}, {600.0, 600.0}}), std::make_pair(0, -1));
}

TEST_F(TramLineTest, AtGradeTheTrackLiesOnTheGround) {
    const auto line = straight(60.0);
    ASSERT_TRUE(line);
    for (const glm::vec3& p : line->points) EXPECT_NEAR(p.y, GROUND, 1e-3);
    for (const float b : line->bases) EXPECT_NEAR(b, GROUND, 1e-3);
}

TEST_F(TramLineTest, ADeckCrossingAboveKeepsItsClearanceOrMakesTheTrackDiveUnder) {
    struct Case {
        double rise;         // deck above the terrain
        bool dives;
        double ceiling;      // the under-deck limit at the crossing
    };
    // The track needs 4.2 m under a deck. A rise of 6 leaves a limit of 11.8, above the ground at
    // 10, so nothing changes. A rise of 4 leaves 9.8, so the track must dive. At 1.5 no limit is
    // set and the track stays on the ground.
    const Case cases[] = {
        {6.0, false, GROUND + 6.0 - 4.2},
        {4.0, true, GROUND + 4.0 - 4.2},
        {1.5, false, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        write_decks({{{100.0, -30.0}, {100.0, 30.0}, 5.0, GROUND + c.rise, 1}});
        const auto line = straight(200.0);
        ASSERT_TRUE(line);
        std::vector<glm::dvec2> flat;
        for (const glm::vec3& p : line->points) flat.emplace_back(p.x, p.z);
        // Index of the point under the deck: 200 m are resampled every 5 m, so x = 100 is point
        // 20. Segment 20 starts at that point, which lets the same index serve `structures` below.
        const int under = static_cast<int>(std::round(100.0 / 5.0));
        EXPECT_EQ(line->_underpass_limit(flat, under), c.ceiling);
        EXPECT_TRUE(std::isnan(line->_deck_height(flat, under)));  // crossing: never a deck to run on
        const bool any_below = std::count(line->structures.begin(), line->structures.end(), TramLine::BELOW) > 0;
        EXPECT_EQ(any_below, c.dives);
        const auto at = [&](double d) { return line->position_at(d).y; };
        if (c.dives) {
            EXPECT_EQ(line->structures[static_cast<size_t>(under)], TramLine::BELOW);
            EXPECT_LE(at(100.0), c.ceiling + 1e-3);
            EXPECT_LT(at(100.0), GROUND);
        } else {
            EXPECT_NEAR(at(100.0), GROUND, 1e-3);
            // The clearance is the full 4.2 m where the deck is high enough. For the 1.5 m deck
            // the smaller value applies, which asks only that the track has not risen from the
            // ground.
            EXPECT_GE(GROUND + c.rise - at(100.0), std::min(c.rise, 4.2) - 1e-3);
        }
        // The dive has to be over by the ends of the line, 100 m away on each side.
        EXPECT_NEAR(at(0.0), GROUND, 1e-3);
        EXPECT_NEAR(at(200.0), GROUND, 1e-3);
    }
}

TEST_F(TramLineTest, AMarkedBridgeRunsOnItsDeckAndGrowsOverTheAlignedDeck) {
    write_decks({{{40.0, 0.0}, {160.0, 0.0}, 5.0, GROUND + 2.0, 1}});
    std::vector<glm::dvec2> pts;
    for (int i = 0; i <= 20; ++i) pts.emplace_back(10.0 * i, 0.0);
    // Record segments are 10 m long, so 9 to 11 marks 90 … 110 m, a short piece in the middle of a
    // deck that reaches from 40 to 160 m.
    const auto line = TramLine::from_dict(record_of(pts, {{"structures", Json::array({Json{{"from", 9}, {"to", 11}, {"kind", "bridge"}}})},
                                                          {"layers", Json::array({Json{{"from", 9}, {"to", 11}, {"layer", 1}}})}}));
    ASSERT_TRUE(line);
    const float deck = static_cast<float>(GROUND + 2.0);
    // 60 … 140 m lie more than 20 m from the deck's ends: on the deck, within its band.
    for (size_t i = 0; i < line->points.size(); ++i) {
        const double x = line->points[i].x;
        if (x < 60.0 || x > 140.0) continue;
        SCOPED_TRACE(x);
        EXPECT_GE(line->points[i].y, deck - 1e-3);
        // The track may lie up to DECK_BAND above the deck, but `bases` must hold the height of
        // the deck itself.
        EXPECT_LE(line->points[i].y, deck + TramLine::DECK_BAND + 1e-3);
        EXPECT_NEAR(line->bases[i], deck, 1e-3);
    }
    // The record marked 90 … 110 m; the bridge grew to the deck's ends.
    EXPECT_EQ(line->structures[10], TramLine::BRIDGE);  // 50 … 55 m
    // `osm_structures` keeps what the record marked, while `structures` holds the result after
    // growing. Segment 2, at 10 … 15 m, lies before the deck and stays ground in the latter.
    EXPECT_EQ(line->osm_structures[10], TramLine::GROUND);
    EXPECT_EQ(line->structures[2], TramLine::GROUND);
}

TEST_F(TramLineTest, AnIsolatedDipOfADeckIsFilledToTheLowerNeighbour) {
    const std::vector<float> dist = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
    std::vector<double> decks(dist.size(), 12.0);
    decks[5] = 11.5;
    decks[4] = 12.1;
    // No ground height is given at any point, so the expected values come from the deck heights
    // alone.
    const std::vector<double> ground(dist.size(), std::numeric_limits<double>::quiet_NaN());
    const std::vector<double> filled = TramLine::fill_deck_dips(decks, ground, dist);
    // The dip at 11.5 lies between 12.1 and 12.0 and is raised to the lower of them, so filling
    // never creates a new bump. The 12.1 stands above its neighbours, is no dip and stays.
    EXPECT_DOUBLE_EQ(filled[5], 12.0);
    EXPECT_DOUBLE_EQ(filled[4], 12.1);
    EXPECT_DOUBLE_EQ(filled[0], 12.0);  // a line end fills nothing
}

// A profile carries a fingerprint that ties it to its record and the world reference. When either
// differs, from_dict ignores the profile and computes the heights again.
TEST_F(TramLineTest, AStoredProfileIsUsedOnlyForItsRecordAndWorldReference) {
    write_decks({{{40.0, 0.0}, {160.0, 0.0}, 5.0, GROUND + 2.0, 1}});
    const Json record = record_of({{0, 0}, {200, 0}}, {{"layers", Json::array({Json{{"from", 0}, {"to", 1}, {"layer", 1}}})}});
    const auto built = TramLine::from_dict(record);
    ASSERT_TRUE(built);
    // Written and read back as text, by the same writer.
    const std::string text = compact_json(built->to_profile(record));
    const std::optional<Json> stored = engine::io::parse_json(text, "test", "profil");
    ASSERT_TRUE(stored);
    // Writing the parsed text again must give the same text, so storing a profile repeatedly does
    // not let its numbers drift.
    EXPECT_EQ(compact_json(*stored), text);
    EXPECT_EQ((*stored)["fingerprint"].get<std::string>().size(), 32U);
    const auto read = TramLine::from_dict(record, *stored);
    ASSERT_EQ(read->points.size(), built->points.size());
    for (size_t i = 0; i < read->points.size(); ++i) EXPECT_LE(glm::length(read->points[i] - built->points[i]), 0.002f);
    EXPECT_EQ(read->structures, built->structures);
    EXPECT_EQ(read->osm_structures, built->osm_structures);
    EXPECT_EQ(read->surfaces, built->surfaces);
    // A stored profile whose heights differ is taken as it is…
    Json raised = *stored;
    // Points are stored as one flat list x, y, z, x, y, z …, so the heights are at 1, 4, 7 and so
    // on. Raising them by 100 leaves a mark: a used profile starts near 110 m, a recomputed one
    // near 10 m.
    for (size_t k = 1; k < raised["points"].size(); k += 3) raised["points"][k] = raised["points"][k].get<double>() + 100.0;
    EXPECT_GT(TramLine::from_dict(record, raised)->points.front().y, 100.0f);
    // …but not for another world reference, nor for a changed record.
    Json moved_record = record;
    // Only the longitude of the last point changes, by 1e-4 degrees; that is enough to make the
    // stored profile foreign to the record.
    moved_record["points"][1][0] = moved_record["points"][1][0].get<double>() + 1e-4;
    EXPECT_LT(TramLine::from_dict(moved_record, raised)->points.front().y, 20.0f);
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.25, 0.0));
    EXPECT_LT(TramLine::from_dict(record, raised)->points.front().y, 20.0f);
}

TEST_F(TramLineTest, ProfilesAreComputedPerRelationAndWrittenAtomicallyOutsideTheGameData) {
    const Json lines = {{"lines", Json::array({record_of({{0, 0}, {50, 0}}), record_of({{0, 10}, {50, 10}}, {{"relation", "tram9_1"}})})}};
    // The lines go into the file as well as to compute(), because write() below is given no
    // records.
    write(std::string(TramProfiles::LINES), lines.dump());
    EXPECT_TRUE(TramProfiles::load_saved().empty());
    const Json computed = TramProfiles::compute(lines);
    ASSERT_EQ(computed.size(), 2U);
    EXPECT_TRUE(computed.contains("tram9_1"));

    // Returns how many profiles were written, here one for each relation.
    EXPECT_EQ(TramProfiles::write(), 2);
    const std::filesystem::path written = data / "utilisateur" / TramProfiles::PATH;
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(data / TramProfiles::PATH));
    const Json saved = TramProfiles::load_saved(written);
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved["tram9_0"]["fingerprint"], TramLine::fingerprint(lines["lines"][0]));
    // Read back from the file written, the profile is the one the line would build.
    const auto line = TramLine::from_dict(lines["lines"][1], saved["tram9_1"]);
    EXPECT_NEAR(line->position_at(25.0).z, 10.0, 1e-3);

    // Not written: the count is 0 and the reason is told.
    write("un_fichier", "x");
    logged.clear();
    // `un_fichier` is a plain file, so it cannot serve as the folder of the target and writing has
    // to fail.
    EXPECT_EQ(TramProfiles::write(data / "un_fichier" / "profils.json"), 0);
    EXPECT_TRUE(logged_with(logged, "TramProfiles : écriture impossible"));
    // Without an argument load_saved reads the game data, not the user directory. An array there
    // instead of an object counts as no profiles, even though the good file written above still
    // exists.
    write(std::string(TramProfiles::PATH), "[1, 2]");
    EXPECT_TRUE(TramProfiles::load_saved().empty());
}

}  // namespace
}  // namespace game
