/*
 * Writes small JSON files into a scratch data folder and checks what MissionPlaces answers from
 * them. A point is asked for by place id and point id and comes back in world coordinates,
 * measured from the place's own lon/lat origin. Input that cannot be used gives an empty answer
 * instead of an error, and only a file that does not parse leaves a line in the log.
 */
#include "src/world/mission_places.h"

#include <cmath>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

class MissionPlacesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        // gps_to_world depends on this reference, so it is set after the clear and before a test
        // converts or asks for a point.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        // The tests write their files after this call and still find them, so the directory is
        // read at a later query, not here. A reload that read at once would see an empty folder.
        MissionPlaces::reload(data / MissionPlaces::DIR);
    }
    void TearDown() override {
        // The registry and the terrain state are static and would otherwise carry over into the
        // next test.
        MissionPlaces::clear();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
};

TEST_F(MissionPlacesTest, APointIsItsOffsetFromTheOriginWithNorthUpTheMapAndItsHeadingTurned) {
    write("missions/rue.json", R"({"id": "rue", "origin": {"lon": -1.5536, "lat": 47.2131}, "points": [
        {"id": "a", "nom": "Garage", "type": "stationnement", "x": 12, "y": 30, "z": 0.5, "cap": 90},
        {"id": "b", "x": -4, "y": -2, "z": 0}]})");
    const glm::dvec2 o = TerrainManager::gps_to_world(-1.5536, 47.2131);
    const std::optional<MissionPoint> a = MissionPlaces::point("rue", "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nom, "Garage");
    EXPECT_EQ(a->type, "stationnement");
    // x east, y north: world z grows southward.
    EXPECT_NEAR(a->position.x, o.x + 12.0, 1e-9);
    EXPECT_NEAR(a->position.z, o.y - 30.0, 1e-9);
    EXPECT_NEAR(a->position.y, 0.5, 1e-9);  // no terrain: the base height is 0
    // A cap of 90 degrees becomes -pi/2 radians: the unit changes and the sign is turned over.
    EXPECT_NEAR(a->yaw, -3.14159265358979323846 / 2.0, 1e-12);
    const std::optional<MissionPoint> b = MissionPlaces::point("rue", "b");
    ASSERT_TRUE(b);
    // Point b leaves out "nom", "type" and "cap"; a missing key does not reject the point, it
    // reads as empty text or 0.
    EXPECT_EQ(b->nom, "");
    EXPECT_DOUBLE_EQ(b->cap, 0.0);
}

TEST_F(MissionPlacesTest, UnknownPlacesPointsAndFilesThatAreNoPlacesGiveNothing) {
    write("missions/rue.json", R"({"id": "rue", "origin": {"lon": -1.55, "lat": 47.21}, "points": [{"id": "a", "x": 1, "y": 2, "z": 0}]})");
    write("missions/decouvertes.json", R"({"decouvertes": []})");
    write("missions/sans_origine.json", R"({"id": "sans_origine", "points": [{"id": "a", "x": 1, "y": 2, "z": 0}]})");
    write("missions/casse.json", "{pas du json");
    // The record itself is complete. It is not found because it lies one folder deeper than the
    // directory that is read.
    write("missions/sous/dossier.json", R"({"id": "sous", "origin": {"lon": -1.55, "lat": 47.21}, "points": [{"id": "a", "x": 0, "y": 0, "z": 0}]})");
    struct Case {
        const char* place;
        const char* point;
        bool found;
    };
    for (const Case& c : {Case{"rue", "a", true}, Case{"rue", "z", false}, Case{"decouvertes", "a", false},
                          Case{"sans_origine", "a", false}, Case{"casse", "a", false}, Case{"sous", "a", false},
                          Case{"", "", false}}) {
        EXPECT_EQ(MissionPlaces::point(c.place, c.point).has_value(), c.found) << c.place << "/" << c.point;
    }
}

TEST_F(MissionPlacesTest, PointIdsFollowTheFileByKindAndABrokenFileIsNamedOnce) {
    write("missions/centre.json", R"({"id": "centre", "origin": {"lon": -1.55, "lat": 47.21}, "points": [
        {"id": "nord", "type": "entree", "x": 0, "y": 9, "z": 0}, {"id": "hall", "x": 0, "y": 0, "z": 0},
        {"id": "sud", "type": "entree", "x": 0, "y": -9, "z": 0}, {"type": "entree"}]})");
    write("missions/casse.json", "{pas du json");
    write("missions/decouvertes.json", R"({"decouvertes": []})");
    logged.clear();
    // The fourth entry has the right type but no id, so it appears neither here nor in the full
    // list below.
    EXPECT_EQ(MissionPlaces::point_ids("centre", "entree"), (std::vector<std::string>{"nord", "sud"}));
    EXPECT_EQ(MissionPlaces::point_ids("centre"), (std::vector<std::string>{"nord", "hall", "sud"}));
    EXPECT_TRUE(MissionPlaces::point_ids("centre", "quai").empty());
    EXPECT_TRUE(MissionPlaces::point_ids("inconnue").empty());
    EXPECT_EQ(MissionPlaces::places().size(), 1u);
    EXPECT_TRUE(MissionPlaces::places().count("centre"));
    ASSERT_EQ(logged.size(), 1u);  // the place that is not one stays silent, and nothing repeats
    EXPECT_NE(logged[0].find("MissionPlaces : casse.json illisible, ignoré"), std::string::npos) << logged[0];
    MissionPlaces::reload(data / MissionPlaces::DIR);
    EXPECT_EQ(MissionPlaces::point("centre", "sud")->type, "entree");
    // The reload forgets what was read, so casse.json is met a second time and adds its one line
    // again: 1 + 1 = 2.
    EXPECT_EQ(logged.size(), 2u);  // read again after reload
}

}  // namespace
}  // namespace game
