// The crowd watch of the motion scenario: what a watched tick records, the report lines, the
// journal file and the kinds of obstacles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/scenarios/npc_crowd_watch.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/support/log_lines.h"

namespace game {
namespace {

using Watch = NpcCrowdWatch::Watch;

using test_support::LogLines;

std::filesystem::path temp_dir(std::string_view name) { return test_support::scratch_dir("crowd_watch_" + std::string(name)); }

// A camera 1.7 m up at z = 10 looking north (−z) over the fixture's floor.
class CrowdWatchTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        cam = tree.root()->emplace_child<engine::Camera3D>("Camera");
        cam->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, 10.0f}, {0.0f, 1.7f, 0.0f}));
    }
    engine::Camera3D* cam = nullptr;
};

TEST_F(CrowdWatchTest, BodiesThatOverlapPartAndOverlapAgainCountTwiceButAsOneDistinctPair) {
    NPCBase& a = stand(0.0f, 0.0f);
    NPCBase& b = stand(0.41f, 0.0f);
    Watch w;
    w.site = "rue";
    NpcCrowdWatch watch(tree, *cam, w);
    watch.begin();
    watch.tick();
    EXPECT_EQ(w.pair_hits.size(), 1U);
    watch.tick();  // still overlapping: not a new beginning
    b.set_position({3.0f, 0.0f, 0.0f});
    watch.tick();
    EXPECT_TRUE(w.pairs_now.empty());
    b.set_position({0.0f, 0.0f, 0.41f});
    watch.tick();
    // 0.42 m apart is not an overlap (0.7 m of radii × 0.6).
    NPCBase& c = stand(-0.42f, 0.0f);
    watch.tick();
    watch.end();
    ASSERT_EQ(w.pair_hits.size(), 1U);
    const int64_t ia = static_cast<int64_t>(a.instance_id()), ib = static_cast<int64_t>(b.instance_id());
    const NpcCrowdWatch::PairKey key{std::min(ia, ib), std::max(ia, ib)};
    EXPECT_EQ(w.pair_hits.at(key), 2);
    EXPECT_EQ(w.seen.size(), 3U);
    (void)c;

    // Over a 20 s watch the distinct pair is 3.0 per minute.
    w.time = 20.0;
    const std::vector<std::string> lines = NpcCrowdWatch::report_lines(w, "rue commerçante (Commerce)", "headless", "moyen");
    ASSERT_GE(lines.size(), 5U);
    EXPECT_NE(lines[2].find("passants qui se traversent 3.0/min"), std::string::npos) << lines[2];
}

// Out of view the crowd skips avoidance (nobody sees those bodies): two that meet behind the
// camera are no fault, while a pair of which one body is seen still counts.
TEST_F(CrowdWatchTest, BodiesOverlappingOutOfViewAreNotCountedButOneSeenBodyIsEnough) {
    stand(0.0f, 14.0f);  // behind the camera, within range
    stand(0.3f, 14.0f);
    Watch w;
    NpcCrowdWatch watch(tree, *cam, w);
    watch.begin();
    watch.tick();
    watch.tick();
    EXPECT_TRUE(w.pair_hits.empty());
    EXPECT_TRUE(w.pairs_now.empty());
    EXPECT_EQ(w.seen.size(), 2U);  // still watched, and still in the lane test

    // At the side edge of the view: one body seen, the other 0.3 m further out and not.
    const auto seen_at = [&](float x) { return npc_in_view(*cam, {x, 1.0f, -10.0f}); };
    float edge = 0.0f;
    while (seen_at(edge) && edge < 40.0f) edge += 0.05f;
    ASSERT_TRUE(seen_at(edge - 0.2f));
    ASSERT_FALSE(seen_at(edge + 0.1f));
    stand(edge - 0.2f, -10.0f);
    stand(edge + 0.1f, -10.0f);
    watch.tick();
    watch.end();
    EXPECT_EQ(w.pair_hits.size(), 1U);
}

TEST_F(CrowdWatchTest, AppearancesAndVanishingsCountOnlyAfterTheFirstTickAndInView) {
    stand(0.0f, 0.0f);  // there from the start: not an appearance
    Watch w;
    NpcCrowdWatch watch(tree, *cam, w);
    watch.begin();
    watch.tick();
    EXPECT_EQ(w.appear_sharp + w.appear_fade, 0);

    // Beyond the watch's range but within the appearance test's, in view, not fading in.
    NPCBase& far = stand(0.0f, -50.0f);
    NPCBase& behind = stand(0.0f, 20.0f);  // behind the camera: out of view
    watch.tick();
    EXPECT_EQ(w.appear_sharp, 1);
    ASSERT_EQ(w.appeared.size(), 1U);
    EXPECT_NE(w.appeared[0].find("à 60 m (net)"), std::string::npos) << w.appeared[0];
    EXPECT_FALSE(NpcCrowdWatch::has_seen(w, static_cast<int64_t>(far.instance_id())));

    // One fading in counts apart.
    NPCBase& fading = stand(2.0f, 0.0f);
    fading.fade_in(1.2);
    watch.tick();
    EXPECT_EQ(w.appear_fade, 1);

    // Freed in view within range: a vanishing; freed out of view: none.
    fading.queue_free();
    behind.queue_free();
    watch.tick();
    watch.end();
    EXPECT_EQ(w.vanish, 1);
}

TEST_F(CrowdWatchTest, ABodyWithoutSkeletonIsInTheOverlapAndLaneTestsButHasNoProbeOrJournalLine) {
    stand(0.0f, 0.0f);
    Watch w;
    NpcCrowdWatch watch(tree, *cam, w);
    watch.begin();
    for (int k = 0; k < 12; ++k) watch.tick();
    watch.end();
    EXPECT_EQ(w.seen.size(), 1U);
    EXPECT_TRUE(w.probes.empty());
    EXPECT_TRUE(w.journal.empty());
    EXPECT_TRUE(w.ground_gaps.empty());
    EXPECT_NEAR(w.time, 12.0 / 60.0, 1e-9);
}

TEST(NpcCrowdWatch, ReportWithoutPhasesOrGapsPrintsZerosAndItsWaitsAndLanes) {
    Watch w;
    w.time = 20.0;
    w.waits = {{"talk", 20.0}, {"feu", 3.5}};
    w.on_lane[7] = "NPC_7 talk";
    w.appeared = {"NPC_9 à 12 m (net)"};
    w.obstacle_kinds = {{"tram", 2}, {"décor Batiments/mur_3", 1}};
    const std::vector<std::string> lines = NpcCrowdWatch::report_lines(w, "place (Bouffay)", "headless", "moyen");
    ASSERT_EQ(lines.size(), 6U);  // no crossing line without crossing probes
    EXPECT_NE(lines[2].find("pas synchrones 0 % des paires"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(": 0.00 à 0.00 m (médiane 0.00)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("(tram × 2, décor Batiments/mur_3 × 1)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("attentes (s) {\"talk\": 20.0, \"feu\": 3.5}"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].find("PNJ_DEPLACEMENTS place (Bouffay) : rotation la plus vive"), 0U);
    EXPECT_NE(lines[3].find("(headless, qualité moyen)"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4],
              "PNJ_DEPLACEMENTS place (Bouffay) : passants arrêtés sur "
              "une voie de bus ou de tram 1 [\"NPC_7 talk\"]");
    EXPECT_EQ(lines[5], "PNJ_DEPLACEMENTS place (Bouffay) : apparition NPC_9 à 12 m (net)");
}

TEST(NpcCrowdWatch, ACollidersKindComesFromItselfOrItsThreeNearestAncestors) {
    engine::Node root("root");
    engine::Node* bus = root.emplace_child<engine::Node>("Bus_C1");
    bus->add_to_group("bus_vehicles");
    engine::Node* section = bus->emplace_child<engine::Node>("Section");
    engine::Node* collider = section->emplace_child<engine::Node>("Caisse");
    EXPECT_EQ(NpcCrowdWatch::kind_of(collider), "tram");

    engine::Node* car = root.emplace_child<engine::Node>("Voiture");
    car->add_to_group("traffic_cars");
    engine::Node* deep = car->emplace_child<engine::Node>("a")->emplace_child<engine::Node>("b")->emplace_child<engine::Node>("c");
    engine::Node* deeper = deep->emplace_child<engine::Node>("d");
    EXPECT_EQ(NpcCrowdWatch::kind_of(deep), "voiture");      // its great-grandparent's group
    EXPECT_EQ(NpcCrowdWatch::kind_of(deeper), "décor c/d");  // one step too far

    // A tram group wins over a vehicle group on the same node.
    engine::Node* both = root.emplace_child<engine::Node>("Rame");
    both->add_to_group("vehicles");
    both->add_to_group("trams");
    EXPECT_EQ(NpcCrowdWatch::kind_of(both), "tram");

    engine::Node* building = root.emplace_child<engine::Node>("Batiments")->emplace_child<engine::Node>("mur_3");
    EXPECT_EQ(NpcCrowdWatch::kind_of(building), "décor Batiments/mur_3");
}

TEST(NpcCrowdWatch, TheJournalIsWrittenAtomicallyAndAnUnwritableOneIsNamedInAWarning) {
    Watch rue, course;
    rue.site = "rue";
    course.site = "course";
    NpcCrowdWatch::JournalRow row;
    row.t = 0.1;
    row.id = 12345;
    row.x = -103.456f;
    row.z = 88.0f;
    row.cap = -90.04;
    row.etat = "Stroll";
    row.animation = "walking";
    rue.journal.push_back(row);
    row.t = 0.2;
    row.animation = "";
    course.journal.push_back(row);
    const std::vector<const Watch*> watches = {&rue, &course};

    const std::filesystem::path dir = temp_dir("journal") / "captures";  // made when missing
    ASSERT_TRUE(NpcCrowdWatch::_save_journal(watches, "apres", dir));
    std::ifstream in(dir / "pnj_deplacements_journal_apres.csv");
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    const std::vector<std::string> expected = {"lieu,t,id,x,z,cap,etat,animation,palier",
                                               "rue,0.10,12345,-103.46,88.00,-90.0,Stroll,walking,0",
                                               "course,0.20,12345,-103.46,88.00,-90.0,Stroll,,0"};
    EXPECT_EQ(got, expected);

    // A folder that is a file cannot hold the journal: false and a warning naming it.
    const std::filesystem::path blocked = temp_dir("blocked") / "captures";
    std::ofstream(blocked).put('x');
    LogLines log;
    EXPECT_FALSE(NpcCrowdWatch::_save_journal(watches, "avant", blocked));
    EXPECT_EQ(log.count("NpcMotionScenario : journal " + (blocked / "pnj_deplacements_journal_avant.csv").string() + " non écrit ("), 1);
}

}  // namespace
}  // namespace game
