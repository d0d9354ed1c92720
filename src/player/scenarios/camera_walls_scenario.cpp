#include "src/player/scenarios/camera_walls_scenario.h"

#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"

namespace game {

namespace {

using S = CameraWallsScenario;
constexpr double PI = 3.14159265358979323846;

engine::physics::PhysicsWorld* physics() { return engine::World3D::current().physics; }

// The nearest wall around `at` (feet): the point hit and the wall's outward normal, flat.
struct Wall {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    double distance = 0.0;
};

std::optional<Wall> nearest_wall(const Player& p, glm::vec3 at) {
    engine::physics::PhysicsWorld* world = physics();
    if (!world) return std::nullopt;
    const engine::physics::BodyHandle self = p.body_handle();
    std::optional<Wall> best;
    for (int i = 0; i < 16; ++i) {
        const double a = 2.0 * PI * i / 16.0;
        const glm::vec3 from = at + glm::vec3(0.0f, static_cast<float>(S::CHEST), 0.0f);
        engine::physics::RayQuery q;
        q.from = from;
        q.to = from + glm::vec3(static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))) * static_cast<float>(S::WALL_SEARCH);
        q.filter.mask = engine::physics::layer_bit(1);
        q.filter.exclude = {&self, 1};
        const auto hit = world->cast_ray(q);
        // A wall stands upright.
        if (!hit || std::abs(hit->normal.y) > 0.3f) continue;
        const double d = glm::length(hit->point - from);
        if (best && best->distance <= d) continue;
        glm::vec3 n(hit->normal.x, 0.0f, hit->normal.z);
        best = Wall{hit->point, glm::normalize(n), d};
    }
    return best;
}

}  // namespace

engine::Task<void> CameraWallsScenario::run(ScenarioLauncher& r) {
    engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    co_await r._wait_sim(0.5);
    if (!player) co_return r._fail("joueur disparu");
    const std::optional<Wall> wall = nearest_wall(*player.get(), player->global_position());
    if (!r._check(wall.has_value(), engine::format("un mur à moins de %.0f m du départ", WALL_SEARCH))) co_return;
    const glm::vec3 feet0 = player->global_position();
    glm::vec3 stand = wall->point + wall->normal * static_cast<float>(FROM_WALL);
    stand.y = feet0.y + 0.05f;
    engine::log::report(engine::format("Scenario: mur à %.1f m, le joueur se tient en (%.1f, %.1f), à %.1f m du mur", wall->distance,
                                       stand.x, stand.z, FROM_WALL));
    // The player faces away from the wall: yaw a faces (-sin a, -cos a); the camera hangs behind.
    const double away = std::atan2(-wall->normal.x, -wall->normal.z);
    const char* views[] = {"mur derrière", "mur à droite", "mur devant", "mur à gauche"};
    for (int k = 0; k < 4; ++k) {
        if (!player) co_return r._fail("joueur disparu");
        player->place_at(glm::dvec3(stand), away + k * PI / 2.0);
        player->change_state("Idle");
        co_await r._wait_sim(SETTLE);
        if (!player) co_return r._fail("joueur disparu");
        const engine::Camera3D* cam = player->camera();
        engine::physics::PhysicsWorld* world = physics();
        if (!cam || !world) co_return r._fail("caméra ou monde physique introuvable");
        const glm::vec3 eye = cam->global_position();
        const glm::vec3 chest = player->global_position() + glm::vec3(0.0f, static_cast<float>(CHEST), 0.0f);
        const engine::physics::BodyHandle self = player->body_handle();
        engine::physics::RayQuery q;
        q.from = eye;
        q.to = chest;
        q.filter.mask = engine::physics::layer_bit(1);
        q.filter.exclude = {&self, 1};
        const auto hit = world->cast_ray(q);
        const double gap = glm::length(chest - eye);
        const engine::Node3D* model = player->character_model();
        const bool shown = model && model->is_visible_in_tree();
        r._check(!hit && shown, engine::format("%s : la caméra (à %.1f m) voit le joueur%s%s", views[k], gap,
                                               hit ? engine::format(", un obstacle à %.2f m d'elle", static_cast<double>(hit->fraction) * gap).c_str() : "",
                                               shown ? "" : ", personnage caché"));
    }
}

}  // namespace game
