// Warm frames of the player allocate nothing: walking on foot through the gait tree and its body
// drive, and walking aboard a ride with the cabin camera. Uses the demo character.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/player_scene.h"
#include "tests/src/player/ride_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

// Each half warms up for 60 frames, then compares the allocation counter before and after 120
// more, so first-use allocations stay out of the count.
TEST(PlayerAllocation, WarmFramesOnFootAndAboardAllocateNothing) {
    // The arguments are set before the folders are reset, so that folder lookups after this see
    // the test's data directory.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    engine::input::Input::clear();
    for (const char* a : {"move_left", "move_right", "move_forward", "move_back", "jump", "sprint", "dodge"}) {
        engine::input::Input::map().add_action(a);
    }
    // Declared outside the inner block so that it outlives the tree, whose bodies and frame
    // callback use it.
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    {
        engine::SceneTree tree;
        tree.physics_frame.connect([&] { world.step(1.0f / 60.0f); });
        auto floor = std::make_unique<engine::StaticBody3D>("Floor");
        floor->emplace_child<engine::CollisionShape3D>("Shape", engine::physics::Shape::box({200, 0.5f, 200}))
            ->set_position({0, -0.5f, 0});
        tree.root()->add_child(std::move(floor));
        auto* ride = tree.root()->add(test_support::two_section_ride());
        ride->set_position({60.0f, 0.0f, 0.0f});
        auto player = std::make_unique<game::Player>();
        // Given before the player enters the tree.
        player->set_model_source(game::PlayerScene::data_folder_source());
        game::Player* p = tree.root()->add(std::move(player));
        p->set_global_position({0, 0.02f, 0});
        for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60.0);
        // Without the character there is no gait tree to measure, so the test is skipped instead
        // of failing.
        if (!p->animator()) GTEST_SKIP() << "no demo character in " << BRUMALINE_DATA_DIR;

        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) tree.iteration(1.0 / 60.0);
        };
        engine::input::Input::action_press("move_forward");
        frames(60);
        // Makes sure the count below covers the gait tree and not plain clip playback.
        ASSERT_TRUE(p->animator()->engaged());
        long before = test_support::allocation_count();
        frames(120);
        EXPECT_EQ(test_support::allocation_count() - before, 0) << "on foot";

        p->board_tram(*ride);
        ASSERT_EQ(p->rider()->phase(), game::VehicleRider::Phase::WALK);
        // Back is pressed before forward is released, so a direction is held throughout.
        engine::input::Input::action_press("move_back");
        engine::input::Input::action_release("move_forward");
        // Boarding starts different work, which needs its own warm-up.
        frames(60);
        before = test_support::allocation_count();
        frames(120);
        EXPECT_EQ(test_support::allocation_count() - before, 0) << "aboard";
        // Shows that the counted frames were walked, not stood still.
        EXPECT_TRUE(p->rider()->moving());
        engine::input::Input::action_release("move_back");
    }
    // Runs after the block has destroyed the tree, then puts the shared input, arguments and
    // folders back for other tests.
    engine::World3D::install(nullptr, nullptr);
    engine::input::Input::clear();
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace
