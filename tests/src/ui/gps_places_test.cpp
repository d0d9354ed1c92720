/*
 * Checks how GpsPlaces turns a JSON table and short text references into world positions, map
 * icons, arrival and route decisions, and display text. The fixture writes small mission and
 * public place files into the test data folder, loads them and sets the terrain reference, so the
 * references have something to resolve against. Expected positions come from
 * TerrainManager::gps_to_world under that same reference. A reference that leads nowhere yields a
 * non-finite position, and destinations and icons built on one are left out of their lists.
 */
#include "src/ui/gps_places.h"

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/map/map_coords.h"
#include "src/world/teleport_locations_data.h"
#include "src/systems/terrain_manager.h"
#include "src/world/mission_places.h"
#include "src/world/public_places.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class GpsPlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        // Set before the places load and before a test converts a longitude and latitude, so all
        // positions are worked out from one reference.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        // One mission with one point, given as an offset from the mission's origin. The negative y
        // is deliberate: it shows the change of sign on the way to world coordinates.
        write("missions/centre_beaulieu.json", R"({"id": "centre_beaulieu", "origin": {"lon": -1.536, "lat": 47.205},
            "points": [{"id": "parking_entree_sud_est", "x": 40, "y": -25, "z": 0}]})");
        MissionPlaces::reload(data / MissionPlaces::DIR);
        // u1 has an access point apart from its own position, and u2 has none. The destinations
        // test relies on both that difference and u2 lying much farther east.
        write(PublicPlaces::FILE, R"({"lieux": [
            {"id": "u1", "type": "urgences", "nom": "Urgences", "lon": -1.554, "lat": 47.212, "acces": [-1.5541, 47.2119]},
            {"id": "u2", "type": "urgences", "nom": "Autres urgences", "lon": -1.50, "lat": 47.20}],
            "types": {"urgences": "Urgences"}})");
        PublicPlaces::reload();
    }
    void TearDown() override {
        // These stores are reached through static calls and outlive the fixture object, so they
        // are emptied here, in the reverse order of SetUp and before the base fixture goes.
        PublicPlaces::clear();
        MissionPlaces::clear();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
    [[nodiscard]] static bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
};

TEST_F(GpsPlacesTest, PlaceReferencesResolveOrAreNowhere) {
    const Json gare = TeleportLocationsData::get_location("gare");
    // Stops the test if the location is unknown, since the next statement reads its lon and lat.
    ASSERT_FALSE(gare.empty());
    const glm::dvec2 gare_xz = TerrainManager::gps_to_world(gare["lon"].get<double>(), gare["lat"].get<double>());
    // The point's x of 40 is added as it is, but its y of -25 becomes +25 on the second world
    // axis.
    const glm::dvec2 parking = TerrainManager::gps_to_world(-1.536, 47.205) + glm::dvec2(40.0, 25.0);
    struct Case {
        const char* ref;
        bool resolves;
        glm::dvec2 expect;
    };
    // A mission reference needs exactly a mission and a point, so a missing, empty or extra part
    // fails. "public:u1" fails although u1 is loaded: public places are reached by type through a
    // table entry's "public" key, not by reference.
    const std::vector<Case> cases = {
        {"tp:gare", true, gare_xz},
        {"tp:nulle_part", false, {}},
        {"mp:centre_beaulieu/parking_entree_sud_est", true, parking},
        {"mp:centre_beaulieu", false, {}},                 // no point
        {"mp:centre_beaulieu/parking_entree_sud_est/x", false, {}},
        {"mp:centre_beaulieu/absent", false, {}},
        {"mp:/parking_entree_sud_est", false, {}},
        {"public:u1", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const glm::dvec2 xz = GpsPlaces::ref_xz(c.ref);
        // Checked before the distance, so the empty expected position of an unresolved row is
        // never used.
        ASSERT_EQ(finite(xz), c.resolves) << c.ref;
        if (c.resolves) {
            EXPECT_NEAR(glm::length(xz - c.expect), 0.0, 1e-6) << c.ref;
        }
    }
}

TEST_F(GpsPlacesTest, DestinationsTakeTheFirstSourceDropWhatDoesNotResolveAndEndWithTheMission) {
    const Json table = Json::parse(R"([
        {"id": "maison", "nom": "Mon logement", "logement": true},
        {"id": "urg", "nom": "Urgences proches", "detail": "Service", "public": "urgences"},
        {"id": "gare", "nom": "Gare", "lieu": "tp:gare", "public": "urgences"},
        {"id": "perdu", "nom": "Nulle part", "lieu": "tp:nulle_part", "logement": true},
        {"id": "pompiers", "nom": "Pompiers", "public": "pompiers"},
        {"id": "rien", "nom": "Sans source"}
    ])");
    GpsContext ctx;
    // Only 0.001 degree of longitude from u1 but 0.055 from u2, so u1 is clearly the nearest.
    ctx.player_xz = TerrainManager::gps_to_world(-1.555, 47.212);
    ctx.mission_titre = "Livraison";
    // The first target has no name and takes the mission's title in its label; the second keeps
    // its own.
    ctx.mission = {{"", {10.0, 20.0}}, {"Quai de la Fosse", {30.0, 40.0}}};

    // No home: its entry is dropped; "lieu" wins over "public" and does not fall back to "logement".
    std::vector<GpsDestination> d = GpsPlaces::destinations(table, ctx);
    std::vector<std::string> ids;
    for (const GpsDestination& x : d) ids.push_back(x.id);
    // Mission targets follow the table's entries, and their ids are numbered from 0 in the order
    // of ctx.mission.
    EXPECT_EQ(ids, (std::vector<std::string>{"urg", "gare", "mission_0", "mission_1"}));
    ASSERT_EQ(d.size(), 4u);
    // The access point of the nearest place of the type, not its facade.
    EXPECT_NEAR(glm::length(d[0].xz - TerrainManager::gps_to_world(-1.5541, 47.2119)), 0.0, 1e-6);
    EXPECT_EQ(d[0].detail, "Service");
    EXPECT_EQ(d[1].detail, "");
    EXPECT_EQ(d[2].nom, "Mission : Livraison");
    EXPECT_EQ(d[3].nom, "Mission : Quai de la Fosse");
    EXPECT_EQ(d[2].detail, "Livraison");
    EXPECT_EQ(d[3].detail, "Livraison");
    EXPECT_EQ(d[3].xz, glm::dvec2(30.0, 40.0));

    ctx.home_xz = {5.0, 6.0};
    ctx.mission.clear();
    d = GpsPlaces::destinations(table, ctx);
    // "maison", "urg" and "gare". With a home now known, "perdu" would make a fourth if its failed
    // "lieu" fell back to "logement".
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].id, "maison");
    EXPECT_EQ(d[0].xz, glm::dvec2(5.0, 6.0));

    // A table that is not a list still offers the mission.
    ctx.mission = {{"Quai", {1.0, 2.0}}};
    EXPECT_EQ(GpsPlaces::destinations(Json::object(), ctx).size(), 1u);
}

TEST_F(GpsPlacesTest, MapIconsNeedACardAndAPlaceReference) {
    const Json table = Json::parse(R"([
        {"id": "a", "nom": "Grenier", "lieu": "tp:gare", "carte": {"lettre": "G", "couleur": "#C8782A"}},
        {"id": "b", "nom": "Sans couleur", "lieu": "tp:gare", "carte": {"lettre": "S"}},
        {"id": "c", "nom": "Couleur fausse", "lieu": "tp:gare", "carte": {"couleur": "#zz0000"}},
        {"id": "d", "nom": "Public", "public": "urgences", "carte": {"lettre": "U"}},
        {"id": "e", "nom": "Sans carte", "lieu": "tp:gare"},
        {"id": "f", "nom": "Perdu", "lieu": "tp:nulle_part", "carte": {"lettre": "P"}}
    ])");
    const std::vector<GpsMapIcon> icons = GpsPlaces::map_icons(table);
    // Entries a, b and c remain. d has only a public type, e has no card, and the reference of f
    // does not resolve.
    ASSERT_EQ(icons.size(), 3u);
    const uint32_t grey = 0x808080FFu;
    EXPECT_EQ(icons[0].lettre, "G");
    EXPECT_EQ(icons[0].couleur.rgba(), 0xC8782AFFu);
    EXPECT_EQ(icons[1].lettre, "S");
    EXPECT_EQ(icons[1].couleur.rgba(), grey);
    // A card without a letter still gives an icon, marked "?", just as a missing or unreadable
    // colour gives grey rather than dropping the entry.
    EXPECT_EQ(icons[2].lettre, "?");
    EXPECT_EQ(icons[2].couleur.rgba(), grey);
    EXPECT_EQ(icons[2].nom, "Couleur fausse");
}

TEST_F(GpsPlacesTest, ColoursParseInTheirFourFormsAndAnythingElseIsGrey) {
    struct Case {
        const char* text;
        uint32_t rgba;
    };
    // Six digits get alpha FF and eight carry their own. Three or four digits are each doubled, so
    // "#f008" becomes FF 00 00 88. Five digits match no form, and "g" is not a hexadecimal digit.
    const std::vector<Case> cases = {
        {"#2AAAB6", 0x2AAAB6FFu}, {"2aaab6", 0x2AAAB6FFu}, {"#2AAAB680", 0x2AAAB680u}, {"#f00", 0xFF0000FFu},
        {"#f008", 0xFF000088u},   {"", 0x808080FFu},       {"#12345", 0x808080FFu},    {"#12345g", 0x808080FFu},
    };
    for (const Case& c : cases) EXPECT_EQ(GpsPlaces::parse_colour(c.text).rgba(), c.rgba) << c.text;
}

TEST_F(GpsPlacesTest, ArrivalIsStrictlyWithinTwentyFiveMetres) {
    const GpsDestination dest{"gare", "Gare", "", {100.0, 0.0}};
    EXPECT_TRUE(GpsPlaces::arrived(dest, {100.0 + 24.99, 0.0}));
    EXPECT_FALSE(GpsPlaces::arrived(dest, {125.0, 0.0}));
    // A default-built destination is not reached even from the origin, so an unset one cannot
    // announce an arrival there.
    EXPECT_FALSE(GpsPlaces::arrived(GpsDestination{}, {0.0, 0.0}));
}

TEST_F(GpsPlacesTest, TheGuideSharesTheMinimapRouteOnlyWhenItIsFreeOrItsOwn) {
    const std::vector<glm::dvec2> own = {{0, 0}, {10, 0}, {10, 10}};
    const std::vector<glm::dvec2> other = {{0, 0}, {5, 5}};
    const std::vector<glm::dvec2> one = {{3, 3}};
    EXPECT_TRUE(GpsPlaces::may_draw_route({}, own));
    // A single point makes no line, so it counts as a free minimap, like an empty route.
    EXPECT_TRUE(GpsPlaces::may_draw_route(one, own));
    EXPECT_TRUE(GpsPlaces::may_draw_route(own, own));
    EXPECT_FALSE(GpsPlaces::may_draw_route(other, own));
    // The first two points of the guide's own route are not enough: the routes must match as a
    // whole.
    EXPECT_FALSE(GpsPlaces::may_draw_route(std::vector<glm::dvec2>(own.begin(), own.begin() + 2), own));
}

TEST_F(GpsPlacesTest, DistanceTextRoundsToTenMetresThenTenthsOfAKilometre) {
    struct Case {
        double m;
        const char* text;
    };
    // The unit is chosen before rounding: 995 and 999.9 are below 1000 and read "1000 m", not "1,0
    // km". Halves go up, so 5 gives 10 m and 1250 gives 1,3 km, and a negative distance reads as
    // zero.
    const std::vector<Case> cases = {
        {0, "0 m"},         {4.9, "0 m"},        {5, "10 m"},         {994, "990 m"},
        {995, "1000 m"},    {999.9, "1000 m"},   {1000, "1,0 km"},    {1250, "1,3 km"},
        {1249, "1,2 km"},   {12345, "12,3 km"},  {-30, "0 m"},
    };
    for (const Case& c : cases) EXPECT_EQ(GpsPlaces::distance_text(c.m), c.text) << c.m;
}

TEST_F(GpsPlacesTest, TheTableIsTheListUnderLieuxWithBadEntriesLeftOut) {
    write(GpsPlaces::DATA_PATH, R"({"lieux": [
        {"id": "a", "nom": "A", "lieu": "tp:gare"}, 7, {"id": "b"}, {"id": "c", "nom": "C", "public": ""}]})");
    const Json table = GpsPlaces::load_table();
    // The number 7 and the entry without "nom" are left out. "c" stays despite its empty "public",
    // so loading does not require a usable source.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1]["id"], "c");
    size_t ignored = 0;
    // Each comparison adds 0 or 1, which counts the log lines that report an ignored entry.
    for (const std::string& line : logged) ignored += line.find("GpsPlaces : entrée ignorée (") != std::string::npos;
    EXPECT_EQ(ignored, 2u);

    for (const char* text : {"", "[]", R"({"lieux": {}})", "{oups"}) {
        // The empty text stands for a missing file, which must give an empty table just like a
        // wrong shape or broken JSON.
        if (*text) write(GpsPlaces::DATA_PATH, text);
        else std::filesystem::remove(data / GpsPlaces::DATA_PATH);
        EXPECT_TRUE(GpsPlaces::load_table().empty()) << text;
    }
}

}  // namespace
}  // namespace game
