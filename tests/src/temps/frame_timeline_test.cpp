/*
 * Checks how a frame's time is cut into segments and shared among branches of the scene tree. The
 * plain tests pass hand-written timestamps to a timeline, so no clock affects them; the fixture
 * tests run frames on a small tree to see which nodes get a tag. A tag indexes both the branch
 * keys and the per-branch times, and 0 means no branch. An interval runs from one close() to the
 * next, with its marks given in between in time order.
 */
#include "src/temps/frame_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;

class Busy : public engine::Node {
public:
    using engine::Node::Node;
    void _ready() override { set_process(true); }
};

// root / Main / {Player / Model, Nantes / {Map, Roads}}, root / SettingsManager, and the
// timeline at the root.
class FrameTimelineTree : public ::testing::Test {
protected:
    FrameTimelineTree() {
        engine::Node* root = tree.root();
        main = root->emplace_child<Busy>("Main");
        player = main->emplace_child<Busy>("Player");
        model = player->emplace_child<Busy>("Model");
        nantes = main->emplace_child<Busy>("Nantes");
        engine::Node* map = nantes->emplace_child<Busy>("Map");
        map->register_as("Map");
        nantes->emplace_child<Busy>("Roads");
        root->emplace_child<Busy>("SettingsManager");
        timeline = root->emplace_child<FrameTimeline>();
    }

    // The tree owns the nodes; the pointers below only borrow them and go stale once a test has
    // freed the node and run a frame.
    engine::SceneTree tree;
    engine::Node* main = nullptr;
    engine::Node* player = nullptr;
    engine::Node* model = nullptr;
    engine::Node* nantes = nullptr;
    FrameTimeline* timeline = nullptr;
};

TEST(FrameTimeline, SegmentsFollowTheMomentsOfTheFrame) {
    FrameTimeline t;
    EXPECT_FALSE(t.close(1000).measured);  // the first interval cannot be measured
    EXPECT_EQ(FrameTimeline::describe(t.close(1000), t.branch_keys()), "");

    // No physics tick: "physique" is 0 and "reste" runs to the close.
    t.update_ended(6000);
    // A thousand timestamp units make 1.0 in a segment. From the close at 1000, the update takes
    // 5.0, the wait before drawing 1.0, drawing 3.0, and the rest up to 17000 takes 7.0.
    t.draw_started(7000);
    t.draw_ended(10000);
    const FrameSegments& a = t.close(17000);
    ASSERT_TRUE(a.measured);
    EXPECT_EQ(a.segments, (std::array<double, 5>{0.0, 5.0, 1.0, 3.0, 7.0}));

    // A tick before the next update: its time is "physique", the step apart from the scripts.
    t.update_ended(20000);
    t.draw_started(21000);
    t.draw_ended(24000);
    t.tick_started(26000);
    t.tick_ended(29000, 1000);
    // "physique" runs from the tick's start at 26000 to this close, 4.0, so "reste" ends at 26000.
    // The tick lasted 3000, of which 1000 is the engine's step, leaving 2.0 for the scripts.
    const FrameSegments& b = t.close(30000);
    EXPECT_EQ(b.segments, (std::array<double, 5>{4.0, 3.0, 1.0, 3.0, 2.0}));
    EXPECT_DOUBLE_EQ(b.physics_scripts, 2.0);
    EXPECT_DOUBLE_EQ(b.physics_engine, 1.0);

    // No drawing after the update: "différé" and "rendu" are 0; the physics sums start again.
    t.update_ended(35000);
    const FrameSegments& c = t.close(40000);
    EXPECT_EQ(c.segments, (std::array<double, 5>{0.0, 5.0, 0.0, 0.0, 5.0}));
    EXPECT_DOUBLE_EQ(c.physics_scripts, 0.0);
    EXPECT_DOUBLE_EQ(c.physics_engine, 0.0);
}

TEST_F(FrameTimelineTree, TopLevelBranchesAreTaggedButNotTheirParents) {
    tree.iteration(FRAME);  // the first frame places the markers
    EXPECT_NE(timeline->tag_of("Main/Player"), 0);
    EXPECT_NE(timeline->tag_of("Nantes/Map"), 0);
    EXPECT_NE(timeline->tag_of("Nantes/Roads"), 0);
    EXPECT_NE(timeline->tag_of("root/SettingsManager"), 0);
    // A key without a tag gives 0. Main and Nantes are split into their children instead, and
    // Model lies below Player, so it has no key of its own.
    for (const char* parent : {"root/Main", "Main/Nantes", "root/FrameTimeline", "Main/Model"}) {
        EXPECT_EQ(timeline->tag_of(parent), 0) << parent;
    }
    // The player's whole subtree carries its tag; the parents carry none.
    EXPECT_EQ(player->branch_tag(), timeline->tag_of("Main/Player"));
    EXPECT_EQ(model->branch_tag(), timeline->tag_of("Main/Player"));
    EXPECT_EQ(main->branch_tag(), 0);
    EXPECT_EQ(nantes->branch_tag(), 0);
    EXPECT_EQ(timeline->branch_keys()[timeline->tag_of("Main/Player")], "Main/Player");
}

TEST_F(FrameTimelineTree, NewChildrenAndReplacedOnesAreTaggedWithin120Frames) {
    tree.iteration(FRAME);
    const uint16_t player_tag = timeline->tag_of("Main/Player");
    engine::Node* traffic = main->emplace_child<Busy>("Traffic");
    player->queue_free();
    // This frame lets the old Player go before its namesake arrives. It is not a scan frame, which
    // is why Traffic still has no tag below.
    tree.iteration(FRAME);
    engine::Node* new_player = main->emplace_child<Busy>("Player");
    EXPECT_EQ(timeline->tag_of("Main/Traffic"), 0);
    for (int i = 0; i < FrameTimeline::SCAN_EVERY; ++i) tree.iteration(FRAME);
    EXPECT_NE(timeline->tag_of("Main/Traffic"), 0);
    EXPECT_EQ(traffic->branch_tag(), timeline->tag_of("Main/Traffic"));
    // The new player takes the key's tag again.
    EXPECT_EQ(new_player->branch_tag(), player_tag);
}

TEST_F(FrameTimelineTree, BranchTimesRunFromEachMarkToTheNext) {
    tree.iteration(FRAME);
    const uint16_t player_tag = timeline->tag_of("Main/Player");
    const uint16_t roads_tag = timeline->tag_of("Nantes/Roads");
    // Starts the interval at 0, whatever the frame above recorded. Player then gets 1000 to 3000
    // and 6000 to 6500, 2.5 in all, and Roads 3000 to 6000; the mark with tag 0 ends Player's
    // share without starting another.
    timeline->close(0);
    timeline->mark(player_tag, false, 1000);
    timeline->mark(roads_tag, false, 3000);
    timeline->mark(player_tag, false, 6000);
    timeline->mark(0, false, 6500);
    timeline->update_ended(7000);
    // A tick's marks go to the physics branches, up to the end of its scripts.
    timeline->tick_started(8000);
    timeline->mark(roads_tag, true, 8200);
    timeline->tick_ended(8700, 0);
    const FrameSegments& seg = timeline->close(9000);
    EXPECT_DOUBLE_EQ(seg.branches[player_tag], 2.5);
    EXPECT_DOUBLE_EQ(seg.branches[roads_tag], 3.0);
    EXPECT_DOUBLE_EQ(seg.physics_branches[roads_tag], 0.5);
    EXPECT_DOUBLE_EQ(seg.physics_branches[player_tag], 0.0);
    EXPECT_EQ(FrameTimeline::top_branches(seg.branches, timeline->branch_keys()), "Nantes/Roads 3.0, Main/Player 2.5");
}

TEST_F(FrameTimelineTree, LeavingTheTreeUntagsItsBranchesAndStopsWatching) {
    tree.iteration(FRAME);
    EXPECT_EQ(tree.update_watcher(), timeline);
    timeline->queue_free();
    tree.iteration(FRAME);
    EXPECT_EQ(tree.update_watcher(), nullptr);
    // The tags sit on the nodes and would outlast the timeline if it did not clear them on
    // leaving. Model is checked too, since it got its tag through Player.
    EXPECT_EQ(player->branch_tag(), 0);
    EXPECT_EQ(model->branch_tag(), 0);
}

TEST(FrameTimeline, DescribeAndTopBranches) {
    const std::vector<std::string> keys{"", "Main/Player", "Main/Nantes", "root/Ui"};
    // Fewer entries than asked: all of them, largest first.
    EXPECT_EQ(FrameTimeline::top_branches(std::vector<double>{0.0, 1.25, 4.0, 0.0}, keys, 4),
              "Main/Nantes 4.0, Main/Player 1.2");
    // Three branches have time but only two are asked for, so Main/Player at 1.0 is dropped.
    EXPECT_EQ(FrameTimeline::top_branches(std::vector<double>{0.0, 1.0, 4.0, 2.0}, keys, 2), "Main/Nantes 4.0, root/Ui 2.0");

    FrameSegments seg;
    seg.measured = true;
    seg.segments = {1.0, 5.5, 0.5, 8.0, 2.0};
    seg.objects = 3;
    seg.active_bodies = 12;
    seg.pairs = 40;
    // Same order as the keys; root/Ui has no time and is left out of the text.
    seg.branches = {0.0, 2.0, 3.0, 0.0};
    seg.physics_branches = {0.0, 0.4, 0.0, 0.0};
    seg.physics_scripts = 0.6;
    seg.physics_engine = 0.4;
    EXPECT_EQ(FrameTimeline::describe(seg, keys),
              "physique 1.0, traitement 5.5, différé 0.5, rendu 8.0, reste 2.0 ; objets +3, corps actifs 12, paires 40 ; "
              "branches : Main/Nantes 3.0, Main/Player 2.0 ; physique : scripts 0.6 (Main/Player 0.4), moteur 0.4");
    // The object count is written with its sign, so a gain reads +3 and a loss -2.
    seg.objects = -2;
    EXPECT_NE(FrameTimeline::describe(seg, keys).find("objets -2,"), std::string::npos);
}

}  // namespace
}  // namespace game
