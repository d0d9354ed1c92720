/*
 * Checks the built-in table of camera viewpoints, both as the typed ROWS and as the JSON records
 * in VIEWPOINTS that find searches by id. The first test holds each row to the table's ranges, the
 * second sorts the records into kinds and counts them, and the third compares chosen records in
 * full. Adding or moving a row can therefore require changes to the ranges, the counts or the end
 * ids.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/world/viewpoints_data.h"

using namespace game;
using engine::io::Json;

namespace {

TEST(ViewpointsData, EveryRowIsUniqueCompleteAndInTheCity) {
    ASSERT_EQ(ViewpointsData::VIEWPOINTS.size(), ViewpointsData::COUNT);
    std::set<std::string> ids;
    for (const ViewpointRow& row : ViewpointsData::ROWS) {
        SCOPED_TRACE(std::string(row.id));
        EXPECT_TRUE(ids.insert(std::string(row.id)).second);
        // The optional keys are an object the record takes whole.
        EXPECT_TRUE(row.extra.empty() || Json::parse(row.extra, nullptr, false).is_object());
        EXPECT_GE(row.lon, -1.6013);
        EXPECT_LE(row.lon, -1.523);
        EXPECT_GE(row.lat, 47.17);
        EXPECT_LE(row.lat, 47.233);
        EXPECT_GE(row.yaw, 0.0);
        EXPECT_LE(row.yaw, 357.0);
        EXPECT_GE(row.pitch, -90.0);
        EXPECT_LE(row.pitch, 50.0);
        // Heights may be negative: eau_sous sits at -1.2, the lowest value allowed.
        EXPECT_GE(row.alt, -1.2);
        EXPECT_LE(row.alt, 400.0);
    }
    EXPECT_EQ(ViewpointsData::VIEWPOINTS.front()["id"], "carte_commerce");
    EXPECT_EQ(ViewpointsData::VIEWPOINTS.back()["id"], "pont_senghor");
}

TEST(ViewpointsData, ViewsFromAboveLookStraightDownNorthUp) {
    int ortho = 0, aerial = 0, ground = 0;
    for (const Json& vp : ViewpointsData::VIEWPOINTS) {
        SCOPED_TRACE(vp["id"].get<std::string>());
        const double alt = vp["alt"].get<double>();
        // The presence of the key decides the kind, whatever its value; such a view has a pitch of
        // -90, a yaw of 0 and no fov.
        if (vp.contains("ortho")) {
            ++ortho;
            EXPECT_EQ(vp["pitch"].get<double>(), -90.0);
            EXPECT_EQ(vp["yaw"].get<double>(), 0.0);
            EXPECT_FALSE(vp.contains("fov"));
            // One named view is exempt from the two fixed heights.
            EXPECT_TRUE(vp["id"] == "skate_ricordeau_dessus" || alt == 300.0 || alt == 400.0);
        } else {
            // The conditional picks which counter to increment; a height of exactly 20 counts as
            // aerial.
            ++(alt >= 20.0 ? aerial : ground);
        }
    }
    // The three counts add up to 353 records, so a new viewpoint raises exactly one of them.
    EXPECT_EQ(ortho, 27);
    EXPECT_EQ(aerial, 59);
    EXPECT_EQ(ground, 267);
}

TEST(ViewpointsData, TellingRowsAsWritten) {
    // The samples cover different optional keys, from a row with none to the nested "bus" object,
    // as well as heights below zero.
    const char* rows[] = {
        R"({"id":"carte_commerce","lon":-1.5565,"lat":47.2128,"alt":400.0,"yaw":0.0,"pitch":-90.0,"ortho":500.0})",
        R"({"id":"aerien_centre","lon":-1.556,"lat":47.2075,"alt":260.0,"yaw":0.0,"pitch":-40.0})",
        R"({"id":"spawn_zazou_n","lon":-1.5535,"lat":47.213,"alt":1.7,"yaw":0.0,"pitch":-8.0,"fov":75.0})",
        R"({"id":"chateau_nuit","lon":-1.5480419,"lat":47.215717,"alt":1.6,"yaw":285.0,"pitch":8.0,"fov":60.0,"hour":22.5,"mois":10})",
        R"({"id":"chu_enseigne_nuit_pluie","lon":-1.5530878,"lat":47.2110108,"alt":1.7,"yaw":169.6,"pitch":6.0,"fov":70.0,"hour":22.5,"weather":"rain"})",
        R"({"id":"nuit_mouille_republique","lon":-1.553893,"lat":47.205403,"alt":1.7,"yaw":269.0,"pitch":-9.0,"fov":70.0,"hour":22.5,"mouille":true})",
        R"({"id":"pommeraye_verriere","lon":-1.559602,"lat":47.213443,"alt":-1.14,"yaw":295.2,"pitch":50.0})",
        R"({"id":"eau_sous","lon":-1.565,"lat":47.2089,"alt":-1.2,"yaw":240.0,"pitch":12.0,"eau":true})",
        R"({"id":"pont_fer_pirmil_pont_pirmil","lon":-1.54365,"lat":47.19885,"alt":1.7,"yaw":262.0,"pitch":-1.0,"sol":10.7,"fov":45.0})",
        R"({"id":"contact_voiture","lon":-1.5545,"lat":47.206,"alt":1.7,"yaw":90.0,"pitch":-15.0,"fov":50.0,"pres_de":"voiture","distance":5.5})",
        R"({"id":"miroir_eau_brume","lon":-1.54985,"lat":47.2144252,"alt":1.6,"yaw":0.0,"pitch":-3.0,"mois":4,"miroir":"brume"})",
        R"({"id":"skate_skateur_chute","lon":-1.5533688,"lat":47.2122841,"alt":2.0,"yaw":221.0,"pitch":-10.0,"skater_feature":"fall","skater_after":1.6})",
        R"({"id":"bus_ligne5_rondeau","lon":-1.536,"lat":47.2059,"alt":1.7,"yaw":0.0,"pitch":2.0,"bus":{"ref":"5","stop":"Île de Nantes","back":300.0,"view":{"ahead":16.0,"side":7.0,"alt":11.0,"look":9.0,"fov":60.0}}})",
    };
    for (const char* text : rows) {
        const Json expected = Json::parse(text);
        SCOPED_TRACE(expected["id"].get<std::string>());
        const Json* found = ViewpointsData::find(expected["id"].get<std::string>());
        // Stops the test before the pointer is dereferenced, since find gives null for an unknown
        // id, as the last check confirms.
        ASSERT_NE(found, nullptr);
        // Equality covers the whole record, so an extra or missing optional key fails as well as a
        // wrong value.
        EXPECT_EQ(*found, expected);
    }
    EXPECT_EQ(ViewpointsData::find("pas_de_tel_point"), nullptr);
}

}  // namespace
