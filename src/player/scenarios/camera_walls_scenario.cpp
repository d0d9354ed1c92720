/*
 * Searches the physics world around the player's start for the closest wall and the closest narrow
 * lane, then stands him beside a wall in each place and counts the frames in which the camera
 * loses him as he turns. The ray helpers feed the wall search, which in turn feeds the lane
 * search. The scenario turns each result into a standing point and a yaw for the turning routine.
 * Both searches run before the player is moved, so they share one origin. If one place is missing,
 * its check fails and the other is still tried.
 */
#include "src/player/scenarios/camera_walls_scenario.h"

#include <cmath>
#include <optional>
#include <string>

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

// Angle 0 gives +z and PI/2 gives +x. The result has length 1, so callers can scale it by a reach
// in metres.
glm::vec3 flat_dir(double a) { return {static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))}; }

// The first wall from `from` along the flat unit `dir` within `reach`: upright, and a building's,
// standing as near WALL_ABOVE higher (a parked car or a bollard is no wall).
struct Wall {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // outward, flat
    double distance = 0.0;
};

constexpr float WALL_ABOVE = 3.0f;  // m

// Casts one ray and keeps the hit only if the surface is close to upright. `dir` must be a unit
// vector, because callers turn the hit fraction back into metres by multiplying it by `reach`.
std::optional<engine::physics::RayHit> flat_ray(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self,
                                                glm::vec3 from, glm::vec3 dir, double reach) {
    engine::physics::RayQuery q;
    q.from = from;
    q.to = from + dir * static_cast<float>(reach);
    q.filter.mask = engine::physics::layer_bit(1);
    // The filter refers to the local parameter `self`, which lives until the cast is done. Without
    // it the ray could stop on the player's own body.
    q.filter.exclude = {&self, 1};
    auto hit = world.cast_ray(q);
    // A normal with |y| above 0.3 belongs to a surface leaning more than about 17 degrees from the
    // vertical, such as ground or a ramp. Only the first hit is looked at, so a wall behind such a
    // surface is not found.
    if (!hit || std::abs(hit->normal.y) > 0.3f) return std::nullopt;
    return hit;
}

std::optional<Wall> wall_along(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self, glm::vec3 from,
                               glm::vec3 dir, double reach) {
    const auto hit = flat_ray(world, self, from, dir, reach);
    if (!hit) return std::nullopt;
    // The fraction is a share of the ray: 0.25 of a 12 m reach is 3 m.
    const double d = static_cast<double>(hit->fraction) * reach;
    const auto high = flat_ray(world, self, from + glm::vec3(0.0f, WALL_ABOVE, 0.0f), dir, reach);
    // The higher ray must meet something at nearly the same distance. With the lower hit at 3.0 m,
    // a higher one at 3.4 m passes, while one at 3.6 m or a miss rejects the wall.
    if (!high || std::abs(static_cast<double>(high->fraction) * reach - d) > 0.5) return std::nullopt;
    // The tilt test in flat_ray leaves the normal a clear horizontal part, so flattening it cannot
    // give a zero vector to normalize.
    return Wall{hit->point, glm::normalize(glm::vec3(hit->normal.x, 0.0f, hit->normal.z)), d};
}

// m clear of anything along the flat unit `dir`, up to `reach`.
double free_along(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self, glm::vec3 from, glm::vec3 dir,
                  double reach) {
    engine::physics::RayQuery q;
    q.from = from;
    q.to = from + dir * static_cast<float>(reach);
    q.filter.mask = engine::physics::layer_bit(1);
    q.filter.exclude = {&self, 1};
    const auto hit = world.cast_ray(q);
    return hit ? static_cast<double>(hit->fraction) * reach : reach;
}

// The nearest wall around `at` (feet).
std::optional<Wall> nearest_wall(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self, glm::vec3 at) {
    const glm::vec3 from = at + glm::vec3(0.0f, static_cast<float>(S::CHEST), 0.0f);
    std::optional<Wall> best;
    // Sixteen rays stand 22.5 degrees apart, which leaves about 4.7 m between neighbours at 12 m.
    // The distance compared is the one along the ray, not the perpendicular one, and on a tie the
    // earlier direction stays.
    for (int i = 0; i < 16; ++i) {
        const std::optional<Wall> w = wall_along(world, self, from, flat_dir(2.0 * PI * i / 16.0), S::WALL_SEARCH);
        if (w && (!best || w->distance < best->distance)) best = w;
    }
    return best;
}

// The lane nearest `start` (feet): a walkable point at the start's level with walls on both
// sides closer together than LANE_WIDTH and LANE_FREE clear both ways along. `across` points to
// one wall; the other lies `back` m the other way.
struct Lane {
    glm::vec3 at{0.0f};
    glm::vec3 across{0.0f};
    double width = 0.0;
    double back = 0.0;
};

std::optional<Lane> nearest_lane(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self, glm::vec3 start) {
    std::optional<Lane> best;
    double best_d = 0.0;
    // 60 / 1.5 gives 40 steps each way, a grid of 81 by 81 points that the distance test below
    // trims to a disc.
    const int n = static_cast<int>(S::LANE_SEARCH / S::LANE_STEP);
    for (int ix = -n; ix <= n; ++ix) {
        for (int iz = -n; iz <= n; ++iz) {
            glm::vec3 at = start + glm::vec3(static_cast<float>(ix * S::LANE_STEP), 0.0f, static_cast<float>(iz * S::LANE_STEP));
            const double d = glm::length(at - start);
            // `at` still has the start's height here, so `d` is a flat distance. Points no nearer
            // than the best lane are dropped before the costly ground and wall rays.
            if (d > S::LANE_SEARCH || (best && d >= best_d)) continue;
            const double ground = ScenarioLauncher::_drawn_ground(at + glm::vec3(0.0f, 3.0f, 0.0f));
            // A non-finite height means no usable ground. The 2 m limit keeps out points well
            // above or below the start, such as roofs.
            if (!std::isfinite(ground) || std::abs(ground - start.y) > 2.0) continue;
            at.y = static_cast<float>(ground);
            const glm::vec3 chest = at + glm::vec3(0.0f, static_cast<float>(S::CHEST), 0.0f);
            // Four axes 45 degrees apart cover the full circle, since each is tried in both
            // directions.
            for (int k = 0; k < 4; ++k) {
                const glm::vec3 across = flat_dir(PI * k / 4.0);
                // `across` turned a quarter-turn on the ground: (0, 0, 1) gives (1, 0, 0).
                const glm::vec3 along(across.z, 0.0f, -across.x);
                const std::optional<Wall> a = wall_along(world, self, chest, across, S::LANE_WIDTH);
                const std::optional<Wall> b = wall_along(world, self, chest, -across, S::LANE_WIDTH);
                // Each wall may be up to 7 m away, but the sum counts: 3 m and 3.5 m pass, 4 m and
                // 3.5 m do not.
                if (!a || !b || a->distance + b->distance > S::LANE_WIDTH) continue;
                if (free_along(world, self, chest, along, S::LANE_FREE) < S::LANE_FREE ||
                    free_along(world, self, chest, -along, S::LANE_FREE) < S::LANE_FREE)
                    continue;
                best = Lane{at, across, a->distance + b->distance, b->distance};
                best_d = d;
                // The first axis that fits settles this point, even if another would give a
                // narrower lane.
                break;
            }
        }
    }
    return best;
}

// Whether the camera sees the player now: its ray to the chest clear, the character shown.
bool camera_sees(const Player& p, std::string* what) {
    const engine::Camera3D* cam = p.camera();
    engine::physics::PhysicsWorld* world = physics();
    if (!cam || !world) return false;
    const glm::vec3 eye = cam->global_position();
    const glm::vec3 chest = p.global_position() + glm::vec3(0.0f, static_cast<float>(S::CHEST), 0.0f);
    const engine::physics::BodyHandle self = p.body_handle();
    engine::physics::RayQuery q;
    q.from = eye;
    q.to = chest;
    q.filter.mask = engine::physics::layer_bit(1);
    q.filter.exclude = {&self, 1};
    const auto hit = world->cast_ray(q);
    const engine::Node3D* model = p.character_model();
    const bool shown = model && model->is_visible_in_tree();
    if (what) {
        const double gap = glm::length(chest - eye);
        *what = engine::format("caméra à %.1f m", gap);
        if (hit) *what += engine::format(", un obstacle à %.2f m d'elle", static_cast<double>(hit->fraction) * gap);
        if (!shown) *what += ", personnage caché";
    }
    return !hit && shown;
}

// The player at `stand` facing `away` (yaw; he faces (-sin, -cos)), then turned a quarter-turn
// at a time as a mouse turns him; every frame after each turn the camera must see him.
engine::Task<void> four_turns(ScenarioLauncher& r, engine::ObjectRef<Player> player, glm::vec3 stand, double away, std::string where) {
    const char* views[] = {"mur derrière", "mur à droite", "mur devant", "mur à gauche"};
    if (!player) co_return r._fail("joueur disparu");
    player->place_at(glm::dvec3(stand), away);
    player->change_state("Idle");
    // The frame of the jump itself is not the game's: the camera rig catches up with it in that frame.
    co_await engine::next_frame();
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            double turned = 0.0;
            const double t0 = r._sim_time();
            while (turned < PI / 2.0) {
                co_await engine::next_frame();
                if (!player) co_return r._fail("joueur disparu");
                // Each step is the angle due at this simulated time less what is already turned,
                // so the speed does not depend on the frame rate. At 0.1 s of 0.4 the angle due is
                // PI/8; the cap stops the sum at a quarter-turn after a long frame.
                const double step = std::min(PI / 2.0, (r._sim_time() - t0) / S::TURN_TIME * PI / 2.0) - turned;
                player->turn(static_cast<float>(step));
                turned += step;
            }
        }
        int frames = 0, lost = 0;
        std::string first_lost, now;
        const double t0 = r._sim_time();
        while (r._sim_time() - t0 < S::SETTLE) {
            co_await engine::next_frame();
            if (!player) co_return r._fail("joueur disparu");
            ++frames;
            if (!camera_sees(*player.get(), &now)) {
                // Keeps the description of the first lost frame, since `now` is overwritten on the
                // next one.
                if (lost++ == 0) first_lost = now;
            }
        }
        co_await r._capture(engine::format("camera_murs_%s_%d", where.c_str(), k));
        if (!player) co_return r._fail("joueur disparu");
        (void)camera_sees(*player.get(), &now);
        // Requiring at least one frame keeps an empty watch from passing. `now` was refreshed
        // after the capture, so the label ends with the view at that moment.
        r._check(frames > 0 && lost == 0, engine::format("%s, %s : la caméra voit le joueur à chaque image (%d sur %d perdues%s ; %s)", where.c_str(),
                                                         views[k], lost, frames, lost ? (", " + first_lost).c_str() : "", now.c_str()));
    }
}

}  // namespace

engine::Task<void> CameraWallsScenario::run(ScenarioLauncher& r) {
    engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    co_await r._wait_sim(0.5);
    engine::physics::PhysicsWorld* world = physics();
    if (!player || !world) co_return r._fail("joueur ou monde physique introuvable");
    const glm::vec3 feet0 = player->global_position();
    const engine::physics::BodyHandle self = player->body_handle();
    const std::optional<Wall> wall = nearest_wall(*world, self, feet0);
    const std::optional<Lane> lane = nearest_lane(*world, self, feet0);
    r._check(wall.has_value(), engine::format("un mur à moins de %.0f m du départ", WALL_SEARCH));
    r._check(lane.has_value(), engine::format("une ruelle à moins de %.0f m du départ", LANE_SEARCH));
    if (wall) {
        // The hit point lies at chest height, so its y is replaced below by the start's level plus
        // 5 cm.
        glm::vec3 stand = wall->point + wall->normal * static_cast<float>(FROM_WALL);
        stand.y = feet0.y + 0.05f;
        engine::log::report(engine::format("Scenario: mur à %.1f m, le joueur se tient en (%.1f, %.1f), à %.1f m du mur", wall->distance,
                                           stand.x, stand.z, FROM_WALL));
        // With facing (-sin, -cos), this yaw makes him look along the outward normal, which puts
        // the wall at his back for the first view.
        co_await four_turns(r, player, stand, std::atan2(-wall->normal.x, -wall->normal.z), "mur");
    }
    if (lane) {
        // Across the lane, FROM_WALL from one wall, facing the other.
        glm::vec3 stand = lane->at - lane->across * static_cast<float>(lane->back - FROM_WALL);
        stand.y = lane->at.y + 0.05f;
        engine::log::report(engine::format("Scenario: ruelle de %.1f m en (%.1f, %.1f), le joueur se tient à %.1f m d'un mur", lane->width,
                                           lane->at.x, lane->at.z, FROM_WALL));
        co_await four_turns(r, player, stand, std::atan2(-lane->across.x, -lane->across.z), "ruelle");
    }
}

}  // namespace game
