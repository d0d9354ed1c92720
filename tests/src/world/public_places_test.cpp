#include "src/world/public_places.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

constexpr double PI = 3.14159265358979323846;

class PublicPlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        PublicPlaces::clear();
        TerrainManager::clear();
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
        write(PublicPlaces::FILE, R"({"lieux": [)" + list + R"(], "types": {"urgences": "Urgences", "police": "Police"}})");
        PublicPlaces::reload();
    }
    [[nodiscard]] static glm::dvec3 at(double lon, double lat) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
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
    const std::vector<Case> cases = {
        {"urgences", {-1.5601, 47.210}, "d"},  // b is the nearest but under review
        {"urgences", {-1.551, 47.210}, "a"},   // a and e stand together: the first in the file
        {"", {-1.5601, 47.210}, "c"},          // any type: the police station beside b
        {"police", {-1.540, 47.200}, "c"},
        {"pompiers", {-1.550, 47.210}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<PublicPlace> p = PublicPlaces::nearest(c.type, at(c.from.x, c.from.y));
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
    EXPECT_NEAR(n->face_lat - 47.2, 0.0000898, 1e-6);
    EXPECT_DOUBLE_EQ(n->height, 0.0);

    const std::optional<PublicPlace> e = PublicPlaces::nearest("police", at(-1.56, 47.2));
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->lon_acces, -1.5601);
    EXPECT_DOUBLE_EQ(e->lat_acces, 47.2002);
    EXPECT_NEAR(e->yaw, -PI / 2.0, 1e-12);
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
    const std::optional<PublicPlace> r = PublicPlaces::respawn_point(at(-1.55, 47.2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "u");
    EXPECT_DOUBLE_EQ(r->height, PublicPlaces::RESPAWN_HEIGHT);

    registry({R"({"id": "p", "type": "police", "nom": "Commissariat", "lon": -1.55, "lat": 47.2})"});
    EXPECT_FALSE(PublicPlaces::respawn_point(at(-1.55, 47.2)));
}

TEST_F(PublicPlacesTest, AMissingOrBrokenFileIsOneWarningAndAnEmptyRegistry) {
    for (const char* text : {"", "[1, 2]", "{pas du json"}) {
        logged.clear();
        if (*text) write(PublicPlaces::FILE, text);
        PublicPlaces::reload();
        EXPECT_TRUE(PublicPlaces::places().empty()) << text;
        EXPECT_FALSE(PublicPlaces::nearest("", at(-1.55, 47.2))) << text;
        int warnings = 0;
        for (const std::string& line : logged) warnings += line.find("PublicPlaces : registre") != std::string::npos;
        EXPECT_EQ(warnings, 1) << text;
    }
}

}  // namespace
}  // namespace game
