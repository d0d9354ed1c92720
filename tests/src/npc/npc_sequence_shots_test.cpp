// The sequence shots of the motion scenario, in a headless run where captures cost nothing: the
// pedestrian followed, the camera put back, and the spawner's population loop left as it was.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/scenarios/npc_sequence_shots.h"
#include "src/npc/scenarios/npc_sites.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

class SequenceShotsTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        runner = tree.root()->emplace_child<ScenarioLauncher>();  // idle: no scenario named
        auto node = std::make_unique<NPCSpawner>();
        node->set_process_mode(engine::ProcessMode::disabled);  // only its loop flag is looked at
        spawner = tree.root()->add(std::move(node));
        cam = tree.root()->emplace_child<engine::Camera3D>("Camera");
        cam->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, 10.0f}, {0.0f, 1.7f, 0.0f}));
        home = cam->global_transform();
    }
    // A pedestrian strolling a straight sidewalk across the view, 10 m ahead.
    NPCBase& stroller() {
        NPCBase& npc = stand(-5.0f, 0.0f);
        npc.start_route({{-20.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}, 0, 1);
        return npc;
    }
    // Runs the shots to their end; false when they did not end within 20 s.
    bool shoot() {
        bool done = false;
        runner->start([](ScenarioLauncher* r, engine::ObjectRef<NPCSpawner> s, engine::ObjectRef<engine::Camera3D> c,
                         bool* fin) -> engine::Task<void> {
            co_await NpcSequenceShots::shoot(*r, s, c, SITES[0], "apres");
            *fin = true;
        }(runner, engine::ObjectRef<NPCSpawner>(spawner), engine::ObjectRef<engine::Camera3D>(cam), &done));
        for (int i = 0; i < 1200 && !done; ++i) tree.iteration(TICK);
        return done;
    }

    ScenarioLauncher* runner = nullptr;
    NPCSpawner* spawner = nullptr;
    engine::Camera3D* cam = nullptr;
    engine::Transform3D home;
};

TEST_F(SequenceShotsTest, TheFollowShotsPutThePopulationLoopBackAsTheyFoundIt) {
    NPCBase& npc = stroller();
    tree.iteration(TICK);
    ASSERT_EQ(npc.current_state(), "Stroll");
    ASSERT_EQ(NpcSequenceShots::choose(*cam), &npc);
    for (const bool before : {false, true}) {
        spawner->auto_spawn = before;
        ASSERT_TRUE(shoot());
        EXPECT_EQ(spawner->auto_spawn, before);
        EXPECT_EQ(cam->global_transform().origin, home.origin);
    }
}

TEST_F(SequenceShotsTest, AFollowedPedestrianFreedMidwayEndsTheRunWithTheCameraAndLoopPutBack) {
    NPCBase& npc = stroller();
    tree.iteration(TICK);
    spawner->auto_spawn = true;
    bool freed = false;
    runner->start([](NPCBase* n, bool* f) -> engine::Task<void> {
        co_await engine::seconds(4.0);  // past the 3.6 s of wide shots, into the follow shots
        n->queue_free();
        *f = true;
    }(&npc, &freed));
    ASSERT_TRUE(shoot());
    EXPECT_TRUE(freed);
    EXPECT_TRUE(spawner->auto_spawn);
    EXPECT_EQ(cam->global_transform().origin, home.origin);
}

TEST_F(SequenceShotsTest, WithNobodyStrollingInViewOnlyTheWideShotsAreTakenAndTheSpawnerIsLeftAlone) {
    stand(0.0f, 30.0f);  // behind the camera
    spawner->auto_spawn = false;
    EXPECT_EQ(NpcSequenceShots::choose(*cam), nullptr);
    ASSERT_TRUE(shoot());
    EXPECT_FALSE(spawner->auto_spawn);
}

}  // namespace
}  // namespace game
