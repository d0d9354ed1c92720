// The player's cost per tick and frame: one physics tick (its state moving the capsule with
// slide and floor snap) and one frame update (state, awareness, root-motion reset) of a player
// running in circles on a floor with buildings around, with the demo character and its clips.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/exit_finder.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/animation_tree.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/player_scene.h"

namespace {

void add_box(engine::SceneTree& tree, glm::vec3 centre, glm::vec3 half) {
    auto body = std::make_unique<engine::StaticBody3D>("Box");
    body->emplace_child<engine::CollisionShape3D>("Shape", engine::physics::Shape::box(half))->set_position(centre);
    tree.root()->add_child(std::move(body));
}

void BM_PlayerTickAndFrame(benchmark::State& state) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    engine::input::Input::clear();
    for (const char* a : {"move_left", "move_right", "move_forward", "move_back", "jump", "sprint", "dodge"}) {
        engine::input::Input::map().add_action(a);
    }
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    {
        engine::SceneTree tree;
        add_box(tree, {0, -0.5f, 0}, {200, 0.5f, 200});
        // A ring of buildings beyond the circle the player runs.
        for (int i = 0; i < 24; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
            add_box(tree, {20.0f * std::cos(a), 5.0f, 20.0f * std::sin(a)}, {3, 5, 3});
        }
        auto player = std::make_unique<game::Player>();
        player->set_model_source(game::PlayerScene::data_folder_source());
        game::Player* p = tree.root()->add(std::move(player));
        p->set_global_position({0, 0.02f, 0});
        for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60.0);
        engine::input::Input::action_press("move_forward");
        constexpr double DT = 1.0 / 60.0;
        for (auto _ : state) {
            p->turn(0.02f);
            p->physics_tick(DT);
            p->frame_update(DT);
        }
        state.counters["animations"] = p->animations_loaded ? 1 : 0;
        state.SetLabel(p->get_current_state());
    }
    engine::World3D::install(nullptr, nullptr);
    engine::input::Input::clear();
}
BENCHMARK(BM_PlayerTickAndFrame)->Unit(benchmark::kMicrosecond);

// One exit spot search around a car-sized box: in the open (the preferred point at once) and
// boxed in by walls (both rings, strict then loose: the most evaluations a search makes).
void BM_ExitSpotSearch(benchmark::State& state) {
    const bool boxed = state.range(0) != 0;
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    {
        engine::SceneTree tree;
        add_box(tree, {0, -0.5f, 0}, {60, 0.5f, 60});
        auto car = std::make_unique<engine::StaticBody3D>("Voiture");
        car->emplace_child<engine::CollisionShape3D>("Shape", engine::physics::Shape::box({0.9f, 0.7f, 2.1f}))
            ->set_position({0, 0.7f, 0});
        engine::StaticBody3D* body = tree.root()->add(std::move(car));
        if (boxed) {
            add_box(tree, {1.3f, 2, 0}, {0.2f, 2, 9});
            add_box(tree, {-1.3f, 2, 0}, {0.2f, 2, 9});
            add_box(tree, {0, 2, 2.6f}, {9, 2, 0.2f});
            add_box(tree, {0, 2, -2.6f}, {9, 2, 0.2f});
        }
        tree.iteration(1.0 / 60.0);
        game::ExitSpot spot;
        for (auto _ : state) {
            spot = game::ExitFinder::find(body, {2.0f, 0.0f, 0.0f});
            benchmark::DoNotOptimize(spot);
        }
        state.SetLabel(std::string(game::exit_kind_name(spot.kind)));
    }
    engine::World3D::install(nullptr, nullptr);
}
BENCHMARK(BM_ExitSpotSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The character's animation of one running frame: through the gait tree (body drive, the
// tree's parameters and its mix of idle, walk, run and the air pose) against the single run
// clip of the animation player, measured side by side.
void BM_RunningAnimation(benchmark::State& state) {
    const bool tree_mix = state.range(0) != 0;
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    engine::input::Input::clear();
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    {
        engine::SceneTree tree;
        add_box(tree, {0, -0.5f, 0}, {200, 0.5f, 200});
        auto player = std::make_unique<game::Player>();
        player->set_model_source(game::PlayerScene::data_folder_source());
        game::Player* p = tree.root()->add(std::move(player));
        p->set_global_position({0, 0.02f, 0});
        for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60.0);
        game::PlayerAnimator* animator = p->animator();
        engine::anim::AnimationPlayer* anim = p->anim_player();
        if (!animator || !anim) {
            state.SkipWithError("personnage sans arbre d'animation");
            return;
        }
        constexpr double DT = 1.0 / 60.0;
        if (tree_mix) {
            p->play_animation("run");
            // Between walk and run, the blend's costliest place.
            p->set_velocity({0.0f, 0.0f, -0.5f * static_cast<float>(animator->natural("walk") + animator->natural("run"))});
        } else {
            p->play_animation("run", false, 0.0);
        }
        engine::anim::AnimationMixer* mixer = tree_mix ? static_cast<engine::anim::AnimationMixer*>(animator->tree_node())
                                                       : static_cast<engine::anim::AnimationMixer*>(anim);
        for (auto _ : state) {
            if (tree_mix) animator->drive(DT);
            mixer->advance(DT);
        }
        state.SetLabel(tree_mix ? "arbre" : "clip seul");
    }
    engine::World3D::install(nullptr, nullptr);
    engine::input::Input::clear();
}
BENCHMARK(BM_RunningAnimation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
