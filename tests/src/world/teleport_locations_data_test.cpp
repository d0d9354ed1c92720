/*
 * Checks the built-in table of teleport destinations and the two ways of asking it: by id, which
 * gives a JSON object, and by world position, which gives the name of the closest row within
 * reach. The table tests need no setup, while the position tests convert coordinates and run on a
 * fixture.
 */
#include "src/world/teleport_locations_data.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/src/profiles/profiles_fixture.h"

namespace game {
namespace {

using engine::io::Json;

TEST(TeleportLocationsData, RowsAndLookups) {
    const std::vector<std::string> names = TeleportLocationsData::get_location_names();
    // The count and the first and last names pin the table's size and order, so adding, removing
    // or moving an end row means changing them here.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names.front(), "Grue Titan Jaune");
    EXPECT_EQ(names.back(), "Neustrie");

    std::set<std::string_view> ids;
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) {
        // insert reports false for an id already in the set, so a duplicate fails and is named.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_EQ(row.height, 2.0) << row.id;
    }

    // The whole object is compared: keys for which a row has no value must be absent, not null or
    // zero.
    EXPECT_EQ(TeleportLocationsData::get_location("zazou"),
              Json::parse(R"({"id": "zazou", "name": "Zazou", "description": "Zazou, bar désinvolte",
                              "lon": -1.5536204, "lat": 47.2131521, "height": 2.0})"));
    EXPECT_EQ(TeleportLocationsData::get_location("vincent_gache"),
              Json::parse(R"({"id": "vincent_gache", "name": "Vincent Gâche",
                              "description": "Arrêt de tramway Vincent Gâche",
                              "lon": -1.5484095, "lat": 47.2065372, "height": 2.0,
                              "face_lon": -1.5483585, "face_lat": 47.2065579,
                              "car_lon": -1.5484661, "car_lat": 47.2065139, "tram_stop": "Vincent Gâche"})"));
    const Json church = TeleportLocationsData::get_location("eglise_bon_port");
    EXPECT_TRUE(church.contains("face_lon"));
    // The facing point, the car position and the tram stop are optional independently of each
    // other.
    EXPECT_FALSE(church.contains("car_lon"));
    EXPECT_FALSE(church.contains("tram_stop"));
    EXPECT_EQ(TeleportLocationsData::get_location("neustrie")["tram_stop"], "Neustrie");
    // An unknown id gives an empty object, which is not equal to a JSON null.
    EXPECT_EQ(TeleportLocationsData::get_location("nulle_part"), Json::object());
    EXPECT_EQ(TeleportLocationsData::get_location(""), Json::object());
}

class TeleportNearestPlace : public ProfilesTest {};

TEST_F(TeleportNearestPlace, NamesTheRowWithinReach) {
    const Json gare = TeleportLocationsData::get_location("gare");
    const glm::dvec2 at = TerrainManager::gps_to_world(gare["lon"], gare["lat"]);
    EXPECT_EQ(TeleportLocationsData::nearest_place(at + glm::dvec2(100.0, 0.0)), "Gare de Nantes");
    // The offset comes to -499, so this point is 499 m north of the station and still within
    // reach.
    EXPECT_EQ(TeleportLocationsData::nearest_place(at + glm::dvec2(0.0, -599.0 + 100.0)), "Gare de Nantes");

    // Far from every row.
    const glm::dvec2 west = TerrainManager::gps_to_world(-1.66, 47.26);
    // Guards the check below: it proves that every row is over 700 m away, so the empty name comes
    // from distance.
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) {
        const glm::dvec2 d = TerrainManager::gps_to_world(row.lon, row.lat) - west;
        ASSERT_GT(std::hypot(d.x, d.y), 700.0) << row.id;
    }
    EXPECT_EQ(TeleportLocationsData::nearest_place(west), "");

    // Between two rows the nearer one wins.
    const Json chateau = TeleportLocationsData::get_location("chateau_ducs");
    const glm::dvec2 c = TerrainManager::gps_to_world(chateau["lon"], chateau["lat"]);
    // At 0.4 of the way to the station the castle is still nearer, at 0.6 the station is; the
    // change falls at 0.5.
    EXPECT_EQ(TeleportLocationsData::nearest_place(c + (at - c) * 0.4), "Château des Ducs");
    EXPECT_EQ(TeleportLocationsData::nearest_place(c + (at - c) * 0.6), "Gare de Nantes");
}

}  // namespace
}  // namespace game
