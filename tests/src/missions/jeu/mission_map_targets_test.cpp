/*
 * Checks which markers a guide puts on the minimap and which nodes the world markers build. A
 * guide is a Json object with a point and a label that may also carry a list of targets under
 * "cibles"; the first two tests show one on a fake minimap and read back the markers by id. The
 * last test builds nodes straight from a kind and a placement, with no minimap involved.
 */
#include "src/missions/jeu/mission_map_targets.h"

#include <gtest/gtest.h>

#include "src/missions/jeu/mission_markers.h"
#include "tests/src/missions/jeu/jeu_fakes.h"

namespace game::missions {
namespace {

using engine::io::Json;

TEST(MissionMapTargets, TheNearestUnfinishedTargetIsGuidedAndTheOthersNumberedInListOrder) {
    testing::FakeMinimap minimap;
    // Seen from the origin the targets lie 50, 1 and 20 away. The one at 1 is finished, so the one
    // at 20 is guided and takes the plain id, and the other two follow in list order as _2 and _3.
    const Json targets = {Json{{"xz", {50.0, 0.0}}, {"label", "Loin"}},
                          Json{{"xz", {1.0, 0.0}}, {"label", "Fait"}, {"fait", true}},
                          Json{{"xz", {20.0, 0.0}}, {"label", "Proche"}}};
    // The guide's own point and label add no fourth marker once targets are listed.
    MissionMapTargets::show(minimap, Json{{"xz", {0.0, 0.0}}, {"label", "Guide"}, {"cibles", targets}});
    ASSERT_EQ(minimap.markers.size(), 3U);
    EXPECT_EQ(minimap.markers["mission_target"].data["label"], "Proche");
    EXPECT_EQ(minimap.markers["mission_target_2"].data["label"], "Loin");
    EXPECT_EQ(minimap.markers["mission_target_3"].data["label"], "Fait");
    EXPECT_EQ(minimap.markers["mission_target_3"].data["fait"], true);
    for (const auto& [id, m] : minimap.markers) EXPECT_EQ(m.kind, "mission_target") << id;

    EXPECT_EQ(MissionMapTargets::guided_index(targets, {0.0, 0.0}), 2);
    // With nothing left to do no target is guided, hence -1. Below, two targets 5 away on either
    // side tie, and the first in the list wins.
    const Json done = {Json{{"xz", {1.0, 0.0}}, {"fait", true}}, Json{{"xz", {2.0, 0.0}}, {"fait", true}}};
    EXPECT_EQ(MissionMapTargets::guided_index(done, {0.0, 0.0}), -1);
    const Json tie = {Json{{"xz", {-5.0, 0.0}}}, Json{{"xz", {5.0, 0.0}}}};
    EXPECT_EQ(MissionMapTargets::guided_index(tie, {0.0, 0.0}), 0);
}

TEST(MissionMapTargets, OneTargetIsAGoldFlagThatClearingRemovesThoughItsKindDiffers) {
    testing::FakeMinimap minimap;
    MissionMapTargets::show(minimap, Json{{"xz", {1.0, 2.0}}, {"label", "Quai"}, {"cibles", {Json{{"xz", {1.0, 2.0}}}}}});
    MissionMapTargets::show(minimap, Json{{"xz", {3.0, 4.0}}, {"label", "Quai"}});  // replaces, never piles up
    ASSERT_EQ(minimap.markers.size(), 1U);
    EXPECT_EQ(minimap.markers["mission_target"].kind, "ride_dropoff");
    EXPECT_EQ(minimap.markers["mission_target"].xz, glm::dvec2(3.0, 4.0));
    EXPECT_EQ(minimap.markers["mission_target"].data["label"], "Quai");
    // A marker that is not the mission's own stands beside it, to show that clearing leaves other
    // ids alone.
    minimap.add_marker("giver_M02", {0.0, 0.0}, "mission_giver", Json::object());
    MissionMapTargets::clear(minimap);
    ASSERT_EQ(minimap.markers.size(), 1U);
    EXPECT_TRUE(minimap.markers.count("giver_M02"));
}

TEST(MissionMarkers, KindsMakeTheirNamedNodesRaisedOverThePointAndUnknownKindsNone) {
    struct Case {
        const char* kind;
        const char* name;
        float raised;
    };
    // One placement serves all the kinds, so only the raise differs: a zone ends at height 2.0 +
    // 0.1 = 2.1.
    const Json at = {{"position", {10.0, 2.0, -4.0}}, {"yaw", 1.0}, {"rayon", 0.8}};
    for (const Case& c : {Case{"place", "PlaceDeParking", 0.06F}, Case{"zone", "ZoneDePose", 0.1F},
                          Case{"bouee", "Bouee", 0.15F}, Case{"objet", "ObjetDeMission", 0.2F},
                          Case{"donneur", "AnneauDonneur", 0.03F}}) {
        const std::unique_ptr<engine::Node3D> node = MissionMarkers::build(c.kind, at);
        ASSERT_NE(node, nullptr) << c.kind;
        EXPECT_EQ(node->name(), c.name);
        EXPECT_NEAR(node->position().y, 2.0F + c.raised, 1e-5F) << c.kind;
        EXPECT_NEAR(node->position().x, 10.0F, 1e-5F);
    }
    EXPECT_NEAR(MissionMarkers::build("place", at)->transform().yaw(), 1.0F, 1e-5F);
    EXPECT_EQ(MissionMarkers::build("inconnu", at), nullptr);
    EXPECT_EQ(MissionMarkers::build("", at), nullptr);
    // The border is not of one fixed width: it takes 0.3 off a radius of 0.8 but 0.6 off a radius
    // of 30.
    EXPECT_DOUBLE_EQ(MissionMarkers::zone_inner(0.8), 0.5);
    EXPECT_DOUBLE_EQ(MissionMarkers::zone_inner(30.0), 29.4);
}

}  // namespace
}  // namespace game::missions
