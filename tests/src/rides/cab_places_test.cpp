/*
 * Checks which registered places a cab ride can go to and in what order they are offered. Each
 * test writes its own place registry into the fixture's data folder, has it read again, then asks
 * for the points, the place near a spot or the destination list. Places are laid out in world
 * metres and converted to longitude and latitude for the file, so the terrain reference must be
 * set before any record is built.
 */
#include "src/rides/cab_places.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/world/public_places.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class CabPlacesTest : public DataFolderTest {
protected:
    // The folder comes first, then the shared static state is emptied, so nothing read by an
    // earlier test is left. The reference position fixes where world (0, 0) lies.
    void SetUp() override {
        DataFolderTest::SetUp();
        PublicPlaces::clear();
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        CabPlaces::forget();
    }
    void TearDown() override {
        PublicPlaces::clear();
        TerrainManager::clear();
        CabPlaces::forget();
        DataFolderTest::TearDown();
    }
    // A place record of `type` whose car access stands at the world point `xz` (when `car`).
    static std::string place(const char* id, const char* type, glm::dvec2 xz, bool car = true, const char* extra = "") {
        // Eight decimals of a degree are about a millimetre on the ground, well inside the 0.01 m
        // the tests allow after converting back.
        const glm::dvec2 ll = TerrainManager::world_to_gps(xz);
        char buf[512];
        if (car) {
            std::snprintf(buf, sizeof buf,
                          R"({"id": "%s", "type": "%s", "nom": "Lieu %s", "lon": %.8f, "lat": %.8f, "voiture": [%.8f, %.8f]%s})",
                          id, type, id, ll.x, ll.y, ll.x, ll.y, extra);
        } else {
            std::snprintf(buf, sizeof buf, R"({"id": "%s", "type": "%s", "nom": "Lieu %s", "lon": %.8f, "lat": %.8f%s})", id,
                          type, id, ll.x, ll.y, extra);
        }
        return buf;
    }
    // Replaces the whole registry. The reload must be followed by forget, or points worked out
    // from the previous file could still be served.
    void registry(const std::vector<std::string>& places) {
        std::string list;
        for (const std::string& p : places) list += (list.empty() ? "" : ",") + p;
        write(PublicPlaces::FILE, R"({"lieux": [)" + list + R"(], "types": {}})");
        PublicPlaces::reload();
        CabPlaces::forget();
    }
    static std::vector<std::string> ids(const std::vector<Json>& list) {
        std::vector<std::string> out;
        for (const Json& e : list) out.push_back(e["id"].get<std::string>());
        return out;
    }
};

TEST_F(CabPlacesTest, PublicPointsAreTheNamedPlacesACarCanReachAtTheirCarAccess) {
    // Four records must drop out: one without car access, one flagged for its access, one with an
    // empty name and one whose car access has a single coordinate.
    registry({
        place("gare", "gare", {500.0, 0.0}),
        place("ecole", "ecole", {0.0, 300.0}, false),
        place("revoir", "poste", {200.0, 0.0}, true, R"(, "acces_a_revoir": true)"),
        R"({"id": "sans_nom", "type": "poste", "nom": "", "lon": -1.55, "lat": 47.21, "voiture": [-1.55, 47.21]})",
        R"({"id": "moitie", "type": "poste", "nom": "M", "lon": -1.55, "lat": 47.21, "voiture": [-1.55]})",
        place("musee", "musee", {-400.0, 100.0}),
    });
    const std::vector<Json>& points = CabPlaces::public_points();
    // The station stays first although the museum is nearer the origin (412 m against 500 m), so
    // this list is not sorted by distance.
    ASSERT_EQ(ids(points), (std::vector<std::string>{"public:gare", "public:musee"}));
    EXPECT_EQ(points[1]["label"], "Lieu musee");
    EXPECT_EQ(points[1]["type"], "musee");
    EXPECT_NEAR(points[1]["xz"][0].get<double>(), -400.0, 0.01);
    EXPECT_NEAR(points[1]["xz"][1].get<double>(), 100.0, 0.01);
    // The point is about 11.2 m from the station: inside a reach of 20 m, outside one of 5 m,
    // where an empty object comes back.
    EXPECT_EQ(CabPlaces::place_near({490.0, 5.0}, 20.0)["id"], "public:gare");
    EXPECT_TRUE(CabPlaces::place_near({490.0, 5.0}, 5.0).empty());
}

TEST_F(CabPlacesTest, TheListRunsHomeRecentThenOnePerMainTypeThenTheNearestRest) {
    registry({
        place("poste_loin", "poste", {0.0, 2000.0}),
        place("mairie", "mairie", {0.0, 100.0}),
        place("gare", "gare", {0.0, 900.0}),
        place("poste_pres", "poste", {0.0, 1500.0}),
        place("police", "police", {0.0, 200.0}),
        place("pres_du_recent", "police", {330.0, 0.0}),
    });
    std::vector<CabTrip> recent(3);
    recent[0].label = "Quai de la Fosse";
    recent[0].x = 300.0;
    recent[1].label = "Au pas de la porte";  // 30 m from home: left out
    recent[1].x = -530.0;
    recent[2].label = "";  // no label: left out
    const std::vector<Json> list = CabPlaces::destinations({0.0, 0.0}, recent, CabPlaces::LIST_MAX, {-500.0, 0.0});
    // The station at 900 m precedes the town hall at 100 m, so type ranks before distance, and of
    // the two post offices the nearer takes the early slot. The place at x = 330 is missing
    // because it lies 30 m from the recent trip at x = 300; by distance alone it would come before
    // poste_loin.
    EXPECT_EQ(ids(list), (std::vector<std::string>{"domicile", "recent:1", "public:gare", "public:mairie",
                                                   "public:poste_pres", "public:police", "public:poste_loin"}));
    EXPECT_EQ(list[0]["label"], "Chez moi");
    EXPECT_EQ(list[0]["kind"], "domicile");
    EXPECT_EQ(list[1]["kind"], "recent");
    EXPECT_EQ(list[2]["kind"], "public");
    // The distance is measured from the departure point, here the origin, not from home.
    EXPECT_NEAR(list[2]["m"].get<double>(), 900.0, 0.01);

    const std::vector<Json> short_list = CabPlaces::destinations({0.0, 0.0}, {}, 3);
    EXPECT_EQ(ids(short_list), (std::vector<std::string>{"public:gare", "public:mairie", "public:poste_pres"}))
        << "no home, no recent, cut at the limit";
}

}  // namespace
}  // namespace game
