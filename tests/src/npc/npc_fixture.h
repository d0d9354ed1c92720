#pragma once
// Pedestrian bodies on a flat floor at y = 0 in a physics world, under a null renderer, ticked
// by hand at 60 Hz.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_states.h"

namespace game {

class NpcFixture : public ::testing::Test {
protected:
    static constexpr double TICK = 1.0 / 60.0;

    void SetUp() override {
        engine::World3D::install(&render, &physics);
        engine::physics::BodySettings floor;
        floor.pose.position = glm::vec3(0.0f, -0.5f, 0.0f);
        floor.shapes.push_back({engine::physics::Shape::box(glm::vec3(500.0f, 0.5f, 500.0f)), {}, "sol", false});
        floor_ = physics.create_body(floor);
        NpcWander::seed(7);
    }
    void TearDown() override {
        bodies.clear();
        physics.remove_body(floor_);
        // The body shader belongs to this renderer: the next test's may sit at the same address.
        NpcModelSetup::clear();
        engine::World3D::install(nullptr, nullptr);
    }

    // A body standing at (x, 0, z), set up as it enters the scene.
    NPCBase& stand(float x, float z, NpcSceneSettings settings = {}) {
        auto node = std::make_unique<NPCBase>(settings);
        node->set_position({x, 0.0f, z});
        NPCBase* npc = tree.root()->add(std::move(node));
        bodies.push_back(npc);
        return *npc;
    }
    // One physics tick and one frame of every body, `seconds` long.
    void run(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += TICK) {
            for (NPCBase* npc : bodies) {
                if (npc->is_queued_for_deletion()) continue;
                npc->physics_tick(TICK);
                npc->frame(TICK);
            }
        }
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    engine::SceneTree tree;
    std::vector<NPCBase*> bodies;

private:
    engine::physics::BodyHandle floor_;
};

}  // namespace game
