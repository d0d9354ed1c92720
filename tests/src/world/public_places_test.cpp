/*
 * Checks the registry of public places: a JSON file with the sections "lieux", "types" and
 * "lettrages" is written to the scratch folder, loaded with reload and then queried through static
 * methods. Searches by type, id or nearness start from raw records and return a PublicPlace
 * resolved to world coordinates, with its entrance, yaw and facing point. The registry and the
 * terrain reference are shared static state, so the fixture clears both around each test. Bad
 * input is expected to cost a warning and the affected entry, section or file, not an exception.
 */
#include "src/world/public_places.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

constexpr double PI = 3.14159265358979323846;

class PublicPlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        PublicPlaces::clear();
        TerrainManager::clear();
        // This becomes the world origin. It must be in place before at() or a search converts a
        // longitude and latitude.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    }
    void TearDown() override {
        PublicPlaces::clear();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
    // A registry of `places` (JSON texts of records) in the scratch data folder.
    void registry(const std::vector<std::string>& places) {
        std::string list;
        for (const std::string& p : places) list += (list.empty() ? "" : ",") + p;
        // Only "urgences" and "police" are declared as types here, whatever types the records
        // carry; the lookup test relies on that.
        write(PublicPlaces::FILE, R"({"lieux": [)" + list + R"(], "types": {"urgences": "Urgences", "police": "Police"}})");
        // Reloading replaces the former registry, so a test may call this helper more than once.
        PublicPlaces::reload();
    }
    // Counts the logged lines that contain the text. A line adds 1 at most, even if the text
    // occurs in it twice.
    [[nodiscard]] size_t warnings(std::string_view what) const {
        size_t n = 0;
        for (const std::string& line : logged) n += line.find(what) != std::string::npos;
        return n;
    }
    [[nodiscard]] static glm::dvec3 at(double lon, double lat) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
        // gps_to_world gives the ground plane as x and y; its y is the world's z, and the height
        // is left at 0.
        return {xz.x, 0.0, xz.y};
    }
};

TEST_F(PublicPlacesTest, NearestPicksByTypeSkipsPlacesUnderReviewAndKeepsTheFirstOfATie) {
    registry({
        R"({"id": "a", "type": "urgences", "nom": "A", "lon": -1.550, "lat": 47.210})",
        R"({"id": "b", "type": "urgences", "nom": "B", "lon": -1.560, "lat": 47.210, "acces_a_revoir": true})",
        R"({"id": "c", "type": "police", "nom": "C", "lon": -1.560, "lat": 47.2101})",
        R"({"id": "d", "type": "urgences", "nom": "D", "lon": -1.570, "lat": 47.210})",
        R"({"id": "e", "type": "urgences", "nom": "E", "lon": -1.550, "lat": 47.210})",
    });
    struct Case {
        const char* type;
        glm::dvec2 from;     // lon, lat
        const char* expect;  // id, "" for none
    };
    // From longitude -1.5601, d is 0.0099 degrees away and a is 0.0101, so d wins by a narrow
    // margin once b is passed over. The search without a type passes over b as well, though b is
    // closer than c.
    const std::vector<Case> cases = {
        {"urgences", {-1.5601, 47.210}, "d"},  // b is the nearest but under review
        {"urgences", {-1.551, 47.210}, "a"},   // a and e stand together: the first in the file
        {"", {-1.5601, 47.210}, "c"},          // any type: the police station beside b
        {"police", {-1.540, 47.200}, "c"},
        {"pompiers", {-1.550, 47.210}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<PublicPlace> p = PublicPlaces::nearest(c.type, at(c.from.x, c.from.y));
        // No match is compared as an empty id, so one table covers both hits and misses.
        EXPECT_EQ(p ? p->id : std::string(), c.expect) << c.type << " " << c.from.x;
    }
}

TEST_F(PublicPlacesTest, ResolvesTheEntranceAndTheFacingFromTheFacadeNormal) {
    registry({
        R"({"id": "n", "type": "urgences", "nom": "Nord", "lon": -1.55, "lat": 47.2})",
        R"({"id": "e", "type": "police", "nom": "Est", "lon": -1.56, "lat": 47.2, "acces": [-1.5601, 47.2002], "nx": 1, "ny": 0})",
    });
    // Without "acces" the entrance is the facade point; without a normal it faces north.
    const std::optional<PublicPlace> n = PublicPlaces::nearest("urgences", at(-1.55, 47.2));
    ASSERT_TRUE(n);
    EXPECT_NEAR(glm::length(n->access_xz - n->xz), 0.0, 1e-9);
    EXPECT_NEAR(n->yaw, 0.0, 1e-12);
    EXPECT_NEAR(n->face_lon, -1.55, 1e-12);
    // The facing point lies about 10 m out from the entrance along the normal: 0.0000898 degrees
    // of latitude at some 111 km per degree.
    EXPECT_NEAR(n->face_lat - 47.2, 0.0000898, 1e-6);
    EXPECT_DOUBLE_EQ(n->height, 0.0);

    const std::optional<PublicPlace> e = PublicPlaces::nearest("police", at(-1.56, 47.2));
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->lon_acces, -1.5601);
    EXPECT_DOUBLE_EQ(e->lat_acces, 47.2002);
    // The normal (1, 0) points east and gives -pi/2, the same sense of turn as the headings of
    // mission points.
    EXPECT_NEAR(e->yaw, -PI / 2.0, 1e-12);
    // The same 10 m eastward take more degrees, because a degree of longitude is only about 75.6
    // km long at latitude 47.2: 0.000132 x 75.6 km is about 10 m.
    EXPECT_NEAR(e->face_lon - (-1.5601), 0.000132, 2e-6);
    EXPECT_NEAR(e->face_lat, 47.2002, 1e-12);
    // The world point of the entrance follows the world's reference.
    const glm::dvec2 access = TerrainManager::gps_to_world(-1.5601, 47.2002);
    EXPECT_NEAR(glm::length(e->access_xz - access), 0.0, 1e-6);

    const std::optional<PublicPlace> flat = PublicPlaces::resolve(PublicPlaces::places()[0], false);
    ASSERT_TRUE(flat);
    EXPECT_DOUBLE_EQ(flat->position.y, 0.0);
}

TEST_F(PublicPlacesTest, RespawnPointIsTheNearestEmergencyEntranceOneMetreUp) {
    registry({
        R"({"id": "p", "type": "police", "nom": "Commissariat", "lon": -1.55, "lat": 47.2})",
        R"({"id": "u", "type": "urgences", "nom": "Urgences", "lon": -1.60, "lat": 47.2})",
    });
    // The police station stands exactly at the asked position, yet the emergency entrance 0.05
    // degrees further west, nearly 4 km away, is chosen: type comes before distance.
    const std::optional<PublicPlace> r = PublicPlaces::respawn_point(at(-1.55, 47.2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "u");
    EXPECT_DOUBLE_EQ(r->height, PublicPlaces::RESPAWN_HEIGHT);

    registry({R"({"id": "p", "type": "police", "nom": "Commissariat", "lon": -1.55, "lat": 47.2})"});
    // With no emergency entrance in the registry there is no respawn point at all; a place of
    // another type does not stand in for it.
    EXPECT_FALSE(PublicPlaces::respawn_point(at(-1.55, 47.2)));
}

TEST_F(PublicPlacesTest, AMissingOrBrokenFileIsOneWarningAndAnEmptyRegistry) {
    // The empty text stands for a missing file and has to come first, since later rounds leave a
    // file in the folder. "[1, 2]" is valid JSON but not an object, and the last text does not
    // parse.
    for (const char* text : {"", "[1, 2]", "{pas du json"}) {
        // The count below is per round, so the lines of the round before must go.
        logged.clear();
        if (*text) write(PublicPlaces::FILE, text);
        PublicPlaces::reload();
        EXPECT_TRUE(PublicPlaces::places().empty()) << text;
        EXPECT_FALSE(PublicPlaces::nearest("", at(-1.55, 47.2))) << text;
        int warnings = 0;
        for (const std::string& line : logged) warnings += line.find("PublicPlaces : registre") != std::string::npos;
        // The registry has been queried twice by now, and the failure is still reported once.
        EXPECT_EQ(warnings, 1) << text;
    }
}

TEST_F(PublicPlacesTest, LookupTakesAnIdOrTheNearestOfAKnownTypeFromThePlayer) {
    registry({
        R"({"id": "u_loin", "type": "urgences", "nom": "Loin", "lon": -1.540, "lat": 47.213})",
        R"({"id": "u_pres", "type": "urgences", "nom": "Près", "lon": -1.557, "lat": 47.213})",
        R"({"id": "ecole_a", "type": "ecole", "nom": "École", "lon": -1.558, "lat": 47.213})",
    });
    // The player stands by "u_loin"; the world origin (-1.558, 47.213) lies by "u_pres".
    engine::SceneTree tree;
    auto* player = tree.root()->emplace_child<PlayerStandIn>();
    // The player is 0.0005 degrees from u_loin and 0.0165 from u_pres, while the world origin is
    // 0.001 from u_pres. The two starting points therefore give different answers, which shows
    // which one was used.
    player->set_position(glm::vec3(at(-1.5405, 47.213)));

    struct Case {
        const char* value;
        glm::dvec3 from;
        const char* expect;  // id, "" for none
    };
    // FROM_PLAYER is a marker passed in place of a position: lookup then measures from the player
    // found in the tree it is given.
    const glm::dvec3 player_side(PublicPlaces::FROM_PLAYER);
    const std::vector<Case> cases = {
        {"u_loin", player_side, "u_loin"},                 // an id, wherever the player is
        {"urgences:proche", player_side, "u_loin"},        // measured from the player
        {"urgences:proche", at(-1.556, 47.213), "u_pres"}, // measured from a given point
        {"ecole:proche", player_side, ""},                 // "ecole" is no key of "types"
        {"pompiers:proche", player_side, ""},
        {":proche", player_side, ""},
        {"", player_side, ""},
        {"urgences", player_side, ""},                     // a type without the suffix is no id
    };
    for (const Case& c : cases) {
        const std::optional<PublicPlace> p = PublicPlaces::lookup(c.value, c.from, &tree);
        EXPECT_EQ(p ? p->id : std::string(), c.expect) << c.value;
    }
    // Without a player the search starts from the world origin.
    const std::optional<PublicPlace> from_origin = PublicPlaces::lookup("urgences:proche");
    ASSERT_TRUE(from_origin);
    EXPECT_EQ(from_origin->id, "u_pres");
    // u_pres lies east of the origin and x grows eastward, about 76 m here, so a position left at
    // zero would fail.
    EXPECT_GT(from_origin->position.x, 0.0);  // resolved, entrance and all
}

TEST_F(PublicPlacesTest, TypesLetteringsAndRecordsAreReadInFileOrder) {
    write(PublicPlaces::FILE, R"({
        "lieux": [
            {"id": "a", "type": "ecole", "nom": "A", "lon": -1.55, "lat": 47.21},
            {"id": "b", "type": "gare", "nom": "B", "lon": -1.54, "lat": 47.21},
            {"id": "c", "type": "ecole", "nom": "C", "lon": -1.53, "lat": 47.21},
            {"id": "a", "type": "ecole", "nom": "A bis", "lon": -1.52, "lat": 47.21}
        ],
        "types": {"gare": "Gare", "ecole": "École", "culte": "Lieu de culte"},
        "lettrages": [{"id": "l1", "lon": -1.55, "lat": 47.21, "nx": 0, "ny": 1, "lignes": ["PASSAGE"]}]
    })");
    PublicPlaces::reload();
    // The order is that of the file. Sorted keys would give culte, ecole, gare instead.
    EXPECT_EQ(PublicPlaces::types(), (std::vector<std::string>{"gare", "ecole", "culte"}));
    EXPECT_EQ(PublicPlaces::type_name("ecole"), "École");
    // An undeclared type is shown by its id, so a caller always has a text to display.
    EXPECT_EQ(PublicPlaces::type_name("piscine"), "piscine");
    ASSERT_EQ(PublicPlaces::letterings().size(), 1u);
    EXPECT_EQ(PublicPlaces::letterings()[0]["id"], "l1");
    // Both duplicates stay listed; the later one answers to the id.
    EXPECT_EQ(PublicPlaces::places().size(), 4u);
    EXPECT_EQ(PublicPlaces::get_place("a")["nom"], "A bis");
    EXPECT_TRUE(PublicPlaces::get_place("z").empty());
    std::vector<std::string> schools;
    // of_type gives pointers to records, so the names are copied out before the reload further
    // down replaces the registry.
    for (const engine::io::Json* p : PublicPlaces::of_type("ecole")) schools.push_back((*p)["nom"].get<std::string>());
    EXPECT_EQ(schools, (std::vector<std::string>{"A", "C", "A bis"}));
    EXPECT_TRUE(PublicPlaces::of_type("police").empty());

    // A registry that cannot be read names types by their ids and has no letterings.
    PublicPlaces::reload(data / "absent.json");
    EXPECT_EQ(PublicPlaces::type_name("ecole"), "ecole");
    EXPECT_TRUE(PublicPlaces::letterings().empty());
    EXPECT_TRUE(PublicPlaces::types().empty());
}

TEST_F(PublicPlacesTest, EntriesOfTheWrongFormAreSkippedWithAWarningEach) {
    write(PublicPlaces::FILE, R"({
        "lieux": [
            {"id": "ok", "type": "police", "nom": "Bon", "lon": -1.55, "lat": 47.21},
            "pas un lieu",
            {"id": "sans_lat", "type": "police", "nom": "X", "lon": -1.55},
            {"id": "lat_texte", "type": "police", "nom": "X", "lon": -1.55, "lat": "47.21"},
            {"id": "type_nombre", "type": 3, "nom": "X", "lon": -1.55, "lat": 47.21},
            {"type": "police", "nom": "sans id", "lon": -1.55, "lat": 47.21},
            {"id": 12, "type": "police", "nom": "Id en nombre", "lon": -1.56, "lat": 47.21}
        ],
        "types": {"police": "Police", "gare": 4},
        "lettrages": [
            {"id": "l_ok", "lon": -1.55, "lat": 47.21, "nx": 0, "ny": 1, "lignes": ["A"]},
            {"id": "l_lignes", "lon": -1.55, "lat": 47.21, "nx": 0, "ny": 1, "lignes": "A"},
            {"id": "l_normale", "lon": -1.55, "lat": 47.21, "lignes": ["A"]},
            [1, 2]
        ]
    })");
    PublicPlaces::reload();
    std::vector<std::string> ids;
    // dump keeps the JSON form, so the text id appears with its quotes and the numeric id 12
    // without them.
    for (const engine::io::Json& p : PublicPlaces::places()) ids.push_back(p["id"].dump());
    EXPECT_EQ(ids, (std::vector<std::string>{"\"ok\"", "12"}));
    EXPECT_EQ(PublicPlaces::letterings().size(), 1u);
    EXPECT_EQ(PublicPlaces::types(), std::vector<std::string>{"police"});
    // Five places fail (a bare string, no lat, lat as text, type as number, no id), three
    // letterings (lines not in a list, no normal, not an object) and one type whose name is a
    // number.
    EXPECT_EQ(warnings("PublicPlaces : entrée ignorée ("), 5u + 3u + 1u);
    EXPECT_EQ(warnings("PublicPlaces : entrée ignorée (sans_lat)"), 1u);
    // An entry without an id to name it by is quoted in the warning as its JSON text.
    EXPECT_EQ(warnings("PublicPlaces : entrée ignorée (\"pas un lieu\")"), 1u);
    // A numeric id is accepted and is looked up by its decimal text.
    EXPECT_EQ(PublicPlaces::get_place("12")["nom"], "Id en nombre");

    // A section of the wrong kind is one warning and nothing taken from it.
    logged.clear();
    write(PublicPlaces::FILE, R"({"lieux": {"id": "x"}, "lettrages": 3, "types": []})");
    PublicPlaces::reload();
    EXPECT_TRUE(PublicPlaces::places().empty());
    EXPECT_EQ(warnings("PublicPlaces : entrée ignorée ("), 3u);
}

}  // namespace
}  // namespace game
