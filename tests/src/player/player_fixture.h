#pragma once
// A player in a small physics world of its own: a flat floor at height 0 (and whatever boxes a test adds),
// the move and jump actions, and ticks at 60 Hz that step the world before the body.

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/player.h"

namespace test_support {

class PlayerWorld {
public:
    static constexpr double TICK = 1.0 / 60.0;

    PlayerWorld() {
        engine::input::Input::clear();
        for (const char* a : {"move_left", "move_right", "move_forward", "move_back", "jump", "sprint", "crouch", "dodge"}) {
            engine::input::Input::map().add_action(a);
        }
        engine::World3D::install(nullptr, &world_);
        tree_ = std::make_unique<engine::SceneTree>();
        tree_->physics_frame.connect([this] { world_.step(static_cast<float>(TICK)); });
        add_box({0.0f, -0.5f, 0.0f}, {50.0f, 0.5f, 50.0f});
    }

    ~PlayerWorld() {
        tree_.reset();
        engine::World3D::install(nullptr, nullptr);
        engine::input::Input::clear();
    }

    // A box of the world layer: centre and half size (m).
    void add_box(glm::vec3 centre, glm::vec3 half) {
        // The body is made of the shapes it has when it becomes ready.
        auto body = std::make_unique<engine::StaticBody3D>("Box");
        body->emplace_child<engine::CollisionShape3D>("Shape", engine::physics::Shape::box(half))->set_position(centre);
        tree_->root()->add_child(std::move(body));
    }

    // The player standing at `feet`, facing -z, settled in Idle.
    game::Player& spawn(glm::vec3 feet = {0.0f, 0.0f, 0.0f}) {
        player_ = tree_->root()->emplace_child<game::Player>();
        player_->set_global_position(feet + glm::vec3(0.0f, 0.02f, 0.0f));
        ticks(10);
        return *player_;
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree_->iteration(TICK);
    }

    // Ticks until the state is `name` (true), at most `limit` ticks.
    bool ticks_until(std::string_view name, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (player_->get_current_state() == name) return true;
            ticks(1);
        }
        return player_->get_current_state() == name;
    }

    [[nodiscard]] game::Player& player() const { return *player_; }
    [[nodiscard]] engine::SceneTree& tree() const { return *tree_; }

private:
    engine::physics::PhysicsWorld world_;
    std::unique_ptr<engine::SceneTree> tree_;
    game::Player* player_ = nullptr;
};

}  // namespace test_support
