/*
 * Checks how short text references, such as "gps:-1.55,47.21" or "mp:halle/porte", become places
 * in the world. parse splits a reference into prefix and value; resolve looks up what it names and
 * returns its name, coordinates and the like, or an empty object when there is none. Answers come
 * from data files, the game's own tables and the terrain. Stop files are kept after the first
 * lookup, so tests write them before it, while a landmark's plan is read anew.
 */
#include "src/world/mission_lieux.h"

#include <cmath>
#include <string>

#include "src/world/mission_places.h"
#include "src/world/public_places.h"
#include "src/world/teleport_locations_data.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

constexpr double PI = 3.14159265358979323846;

class MissionLieuxTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        MissionLieux::clear();
        // Place files are written after this, in the test bodies, and must still be found without
        // a second reload.
        MissionPlaces::reload(data / MissionPlaces::DIR);
    }
    void TearDown() override {
        MissionLieux::clear();
        MissionPlaces::clear();
        GroundFixture::TearDown();
    }

    // Terrain rising eastward: 0 m at the west edge of the city box, 100 m at its east edge.
    void load_east_slope() {
        const std::string dir(TerrainManager::HEIGHTMAP_DIR);
        write(dir + "/heightmap_25m_metadata.json",
              R"({"width": 2, "height": 2, "resolution_m": 25, "min_elevation": 0.0, "max_elevation": 100.0,
                  "bbox": {"min_lon": -1.70, "max_lon": -1.40, "min_lat": 47.10, "max_lat": 47.30}})");
        std::string bytes;
        // Samples run west to east along a row of two, so an even index is the west edge, raw 0
        // for 0 m, and an odd one the east edge, 65535 for 100 m. Both rows are equal, so nothing
        // slopes north to south.
        for (int i = 0; i < 4; ++i) {
            const int raw = i % 2 == 0 ? 0 : 65535;
            // Samples are 16 bits wide, low byte first: eight bytes for the grid.
            bytes.push_back(static_cast<char>(raw & 0xFF));
            bytes.push_back(static_cast<char>(raw >> 8));
        }
        write(dir + "/heightmap_25m.raw", bytes);
        // A failed ASSERT leaves this helper but not the calling test, which therefore checks for
        // the slope itself.
        ASSERT_TRUE(TerrainManager::load_heightmap(data / dir));
    }

    void write_place() {
        write("missions/halle.json", R"({"id": "halle", "nom": "La Halle", "origin": {"lon": -1.5536, "lat": 47.2184},
            "points": [{"id": "porte", "nom": "Porte nord", "type": "entree", "x": 1000, "y": 200, "z": 5, "cap": 90},
                       {"id": "quai", "type": "quai", "x": -10, "y": 0, "z": 0, "sol": true},
                       {"id": "porte", "nom": "Doublon", "x": 0, "y": 0, "z": 0}]})");
    }
};

TEST_F(MissionLieuxTest, ParsingKnowsAliasesAndTheNinePrefixesOnly) {
    struct Case {
        const char* ref;
        const char* prefix;  // nullptr: no reference
        const char* value;
    };
    // The split is at the first colon, so "mp:a:b" keeps "a:b" as its value. "@" needs no colon,
    // case matters in a prefix, and an empty value is refused.
    for (const Case& c : {Case{"@a", "@", "a"}, Case{"@", nullptr, ""}, Case{":x", nullptr, ""},
                          Case{"tp:", nullptr, ""}, Case{"foo:x", nullptr, ""}, Case{"", nullptr, ""},
                          Case{"mp:a:b", "mp", "a:b"}, Case{"voi:x", "voi", "x"}, Case{"tirage:3", "tirage", "3"},
                          Case{"public:urgences:proche", "public", "urgences:proche"},
                          Case{"TP:x", nullptr, ""}, Case{"gps", nullptr, ""}}) {
        const Json p = MissionLieux::parse(c.ref);
        if (!c.prefix) {
            EXPECT_TRUE(p.empty()) << c.ref;
            continue;
        }
        ASSERT_FALSE(p.empty()) << c.ref;
        EXPECT_EQ(p["prefix"], c.prefix) << c.ref;
        EXPECT_EQ(p["value"], c.value) << c.ref;
    }
}

TEST_F(MissionLieuxTest, GpsValuesResolveOnlyAsTwoDecimalNumbers) {
    const Json r = MissionLieux::resolve("gps: -1.55 , 47.21 ");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r["ref"], "gps: -1.55 , 47.21 ");
    EXPECT_EQ(r["nom"], "");
    EXPECT_DOUBLE_EQ(r["lon"].get<double>(), -1.55);
    EXPECT_DOUBLE_EQ(r["lat"].get<double>(), 47.21);
    const glm::dvec2 xz = TerrainManager::gps_to_world(-1.55, 47.21);
    EXPECT_NEAR(r["xz"][0].get<double>(), xz.x, 1e-6);
    EXPECT_NEAR(r["xz"][1].get<double>(), xz.y, 1e-6);
    // A number must use up its whole text, so "1.5x" fails. "voi:x" passes parse, yet names no
    // place here.
    for (const char* bad : {"gps:1,2,3", "gps:a,b", "gps:1,", "gps:1", "gps:1.5x,2", "gps:nan,2", "voi:x", "tirage:x"}) {
        EXPECT_TRUE(MissionLieux::resolve(bad).empty()) << bad;
        // lonlat marks failure with a longitude that is not finite, so callers must test for that.
        EXPECT_FALSE(std::isfinite(MissionLieux::lonlat(bad).x)) << bad;
    }
}

TEST_F(MissionLieuxTest, AliasChainsResolveUpToFourDeepAndReportTheAliasAsked) {
    // From "a" the chain looks up a, b, c and d, four aliases, and reaches the gps value. From "v"
    // it would take five, up to z, and is refused; "moi", which names itself, must fail too rather
    // than loop.
    const Json aliases = {{"a", "@b"}, {"b", "@c"}, {"c", "@d"}, {"d", "gps:-1.55,47.21"},
                          {"v", "@w"}, {"w", "@x"}, {"x", "@y"}, {"y", "@z"}, {"z", "gps:-1.55,47.21"},
                          {"moi", "@moi"}, {"casse", "foo:1"}};
    const Json four = MissionLieux::resolve("@a", aliases);
    ASSERT_FALSE(four.empty());
    EXPECT_EQ(four["ref"], "@a");
    EXPECT_DOUBLE_EQ(four["lon"].get<double>(), -1.55);
    for (const char* bad : {"@v", "@moi", "@casse", "@inconnu"}) {
        EXPECT_TRUE(MissionLieux::resolve(bad, aliases).empty()) << bad;
    }
    EXPECT_TRUE(MissionLieux::resolve("@d").empty());  // no table
}

TEST_F(MissionLieuxTest, MissionPointsAreOffsetOnTheSphereAndPlacedByTheirOwnFile) {
    write_place();
    const Json r = MissionLieux::resolve("mp:halle/porte");
    ASSERT_FALSE(r.empty());
    // Two points share the id "porte", and the first in the file answers.
    EXPECT_EQ(r["nom"], "Porte nord");
    // Degrees become radians with the sign reversed: a "cap" of 90 gives -PI/2.
    EXPECT_NEAR(r["yaw"].get<double>(), -PI / 2.0, 1e-12);
    // Longitude and latitude are offset on the sphere, but xz below is the origin plus the same
    // metres on the plane: 1000 east adds to x, 200 north takes from z.
    const glm::dvec2 expected = PublicPlaces::offset_lonlat(-1.5536, 47.2184, 1000.0, 200.0);
    EXPECT_DOUBLE_EQ(r["lon"].get<double>(), expected.x);
    EXPECT_DOUBLE_EQ(r["lat"].get<double>(), expected.y);
    EXPECT_GT(r["lon"].get<double>(), -1.5536);  // east
    EXPECT_GT(r["lat"].get<double>(), 47.2184);  // north
    const glm::dvec2 o = TerrainManager::gps_to_world(-1.5536, 47.2184);
    EXPECT_NEAR(r["xz"][0].get<double>(), o.x + 1000.0, 1e-6);
    EXPECT_NEAR(r["xz"][1].get<double>(), o.y - 200.0, 1e-6);
    // A point without a name is named by its id.
    EXPECT_EQ(MissionLieux::resolve("mp:halle/quai")["nom"], "quai");
    for (const char* bad : {"mp:halle", "mp:halle/porte/b", "mp:halle/inconnu", "mp:inconnue/porte", "mp:/porte"}) {
        EXPECT_TRUE(MissionLieux::resolve(bad).empty()) << bad;
    }
}

TEST_F(MissionLieuxTest, APointNotOnTheGroundStandsOverTheOriginsTerrainOnASlope) {
    load_east_slope();
    write_place();
    const glm::dvec2 o = TerrainManager::gps_to_world(-1.5536, 47.2184);
    const double at_origin = TerrainManager::get_height_at({o.x, 0.0, o.y});
    const double at_point = TerrainManager::get_height_at({o.x + 1000.0, 0.0, o.y - 200.0});
    ASSERT_GT(at_point - at_origin, 1.0);  // the fixture is a slope
    const Json r = MissionLieux::resolve("mp:halle/porte");
    // "porte" has no "sol", so its z of 5 counts from the terrain under the origin, not under the
    // point.
    EXPECT_NEAR(r["position"][1].get<double>(), at_origin + 5.0, 1e-6);
    const Json quai = MissionLieux::resolve("mp:halle/quai");
    EXPECT_NEAR(quai["position"][1].get<double>(), TerrainManager::get_height_at({o.x - 10.0, 0.0, o.y}), 1e-6);
}

TEST_F(MissionLieuxTest, StopsMatchInAnyCaseAndTheFirstLineKeepsAName) {
    write("tram/tram_lines.json", R"({"lines": [{"ref": "1", "stops": [
        {"name": "Bouffay", "lon": -1.5535, "lat": 47.2150}, {"name": "Commerce", "lon": -1.5580, "lat": 47.2130}]}]})");
    write("bus/bus_lines.json", R"({"routes": [{"ref": "C3", "stops": [{"name": "Bouffay", "lon": -1.5500, "lat": 47.2100}]}]})");
    write("train/train_network.json", "[1, 2]");  // not an object: skipped
    struct Case {
        const char* ref;
        double lon;
    };
    // Both lines serve Bouffay: without a line the tram stop at -1.5535 answers, and the bus stop
    // needs "c3/".
    for (const Case& c : {Case{"arret:BOUFFAY", -1.5535}, Case{"arret:1/bouffay", -1.5535},
                          Case{"arret:c3/Bouffay", -1.5500}, Case{"arret:commerce", -1.5580}}) {
        const Json r = MissionLieux::resolve(c.ref);
        ASSERT_FALSE(r.empty()) << c.ref;
        EXPECT_DOUBLE_EQ(r["lon"].get<double>(), c.lon) << c.ref;
        EXPECT_EQ(r["yaw"].get<double>(), 0.0);
    }
    EXPECT_EQ(MissionLieux::resolve("arret:commerce")["nom"], "Commerce");
    EXPECT_EQ(MissionLieux::resolve("arret:BOUFFAY")["nom"], "Bouffay");
    EXPECT_TRUE(MissionLieux::resolve("arret:c3/commerce").empty());
}

TEST_F(MissionLieuxTest, WithoutStopDataEveryStopFailsAndTheFilesAreReadOnce) {
    EXPECT_TRUE(MissionLieux::resolve("arret:bouffay").empty());
    EXPECT_EQ(MissionLieux::stops().size(), 1u);
    // Written after the first lookup, so it goes unseen: finding no files is remembered too.
    write("tram/tram_lines.json", R"({"lines": [{"ref": "1", "stops": [{"name": "Bouffay", "lon": -1.55, "lat": 47.21}]}]})");
    EXPECT_TRUE(MissionLieux::resolve("arret:bouffay").empty());
    EXPECT_TRUE(MissionLieux::resolve("arret:").empty());
}

TEST_F(MissionLieuxTest, TablesOfTheGameNameTheirRowsAndLandmarksReadTheirPlanEachTime) {
    const TeleportLocation& tp = TeleportLocationsData::LOCATIONS[0];
    const Json t = MissionLieux::resolve("tp:" + std::string(tp.id));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t["nom"], tp.name);
    EXPECT_DOUBLE_EQ(t["lon"].get<double>(), tp.lon);
    EXPECT_TRUE(MissionLieux::resolve("tp:inconnu").empty());

    const Json v = MissionLieux::resolve("vp:commerce");
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v["nom"], "commerce");
    // Same conversion as for "cap", and the angle is not brought back between -PI and PI.
    EXPECT_NEAR(v["yaw"].get<double>(), -296.1 * PI / 180.0, 1e-9);

    EXPECT_TRUE(MissionLieux::resolve("lm:chateau_ducs").empty());  // no plan yet
    write("landmarks/chateau_ducs.json", R"({"origin": {"lon": -1.5495, "lat": 47.2160}})");
    EXPECT_DOUBLE_EQ(MissionLieux::lonlat("lm:chateau_ducs").x, -1.5495);
    // Rewritten with no clear in between: the new longitude must show at once, unlike a changed
    // stop file.
    write("landmarks/chateau_ducs.json", R"({"origin": {"lon": -1.5400, "lat": 47.2100}})");
    const Json lm = MissionLieux::resolve("lm:chateau_ducs");
    EXPECT_DOUBLE_EQ(lm["lon"].get<double>(), -1.5400);
    EXPECT_EQ(lm["nom"], "chateau_ducs");
    EXPECT_TRUE(MissionLieux::resolve("lm:inconnu").empty());
}

}  // namespace
}  // namespace game
