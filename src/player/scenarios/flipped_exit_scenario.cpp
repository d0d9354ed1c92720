/*
 * Turns a parked car onto its sides and its roof, and tests that a driver can get out, walk off,
 * right it and drive away. Control runs from run() through one_pose() for each entry of POSES,
 * then to a last boarding and a short drive. Each pose starts from the same resting placement and
 * the same box, both measured once before the car is touched. The car is held frozen while the
 * player moves around it and is released just before it is righted. Player and car are held by
 * ObjectRef and tested again after waits, since either may disappear while a coroutine is
 * suspended.
 */
#include "src/player/scenarios/flipped_exit_scenario.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_world.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/car_theft.h"
#include "src/player/exit_finder.h"
#include "src/player/player.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using engine::ObjectRef;

// The columns are the images of the x, y and z axes, so a positive angle carries +x toward +y. At
// PI / 2 the up axis (0, 1, 0) becomes (-1, 0, 0). Callers multiply it on the right of a basis,
// which makes the roll happen about the car's own z axis.
glm::mat3 roll_z(double a) {
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    return glm::mat3(glm::vec3(c, s, 0), glm::vec3(-s, c, 0), glm::vec3(0, 0, 1));
}

// Height component of the node's up axis: 1 upright, 0 on its side, -1 upside down. Normalizing
// keeps a scaled basis from changing the reading.
float up_y(const engine::Node3D& n) { return glm::normalize(n.global_transform().basis[1]).y; }

// Distance on the ground plane; a difference in height does not count.
float flat(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Pose names contain spaces, and the result goes into capture names: "flanc gauche" gives
// "flanc_gauche".
std::string file_part(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = c == ' ' ? '_' : c;
    return s;
}

// The car's box in its own frame: its collision shapes carried by their placement.
ExitBox own_box(const VehicleBase& car) {
    // The bounds start inverted, so the first corner sets both; if they are still inverted after
    // the loop, no shape was found.
    glm::vec3 lo(1e30f);
    glm::vec3 hi(-1e30f);
    for (const engine::physics::ShapePart& part : car.body_settings().body.shapes) {
        const ExitBox b = ExitFinder::shape_aabb(part.shape);
        const glm::mat3 r = glm::mat3_cast(part.local.rotation);
        // The three bits of i pick min or max on x, y and z: i = 5 gives max.x, min.y, max.z. All
        // eight corners are needed because, once a part is rotated, any of them may be the
        // outermost.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
            const glm::vec3 p = r * c + part.local.position;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // A body without shapes falls back on its world bounds, shifted to be relative to the car's
    // position. That box follows the world axes, so its width and height match the car's only
    // while the car stands square to them.
    if (lo.x > hi.x) {
        const engine::Node3D* self = &car;
        const ExitBox w = ExitFinder::world_bounds(std::span(&self, 1), car.global_position());
        return {w.min - car.global_position(), w.max - car.global_position()};
    }
    return {lo, hi};
}

// Speeds are cleared in both directions, so the car neither keeps drifting nor resumes an old
// motion when released. Without a world or a body it does nothing.
void freeze(VehicleBase& car, bool frozen) {
    engine::physics::PhysicsWorld* world = car.world();
    if (!world || car.body().is_null()) return;
    world->set_linear_velocity(car.body(), glm::vec3(0.0f));
    world->set_angular_velocity(car.body(), glm::vec3(0.0f));
    world->set_frozen(car.body(), frozen);
    // A sleeping body is not simulated, so a released car has to be woken or it could stay hanging
    // in its pose.
    if (!frozen) world->set_sleeping(car.body(), false);
}

// Holds each move key in turn until the player has walked WALK_MIN m; the best distance.
engine::Task<float> walk_a_little(ScenarioLauncher& r, ObjectRef<Player> player) {
    float best = 0.0f;
    // Four directions are tried because the car may block some of them. Each is measured from
    // where the previous one ended, so the result is the best single leg, not the sum.
    for (const char* action : {"move_forward", "move_back", "move_left", "move_right"}) {
        if (!player) break;
        const glm::vec3 from = player->global_position();
        engine::input::Input::action_press(action);
        co_await r._wait_sim(FlippedExitScenario::WALK_HOLD);
        // The key is released before the player is tested, so it does not stay pressed if he has
        // gone.
        engine::input::Input::action_release(action);
        if (!player) break;
        best = std::max(best, flat(player->global_position(), from));
        if (best > FlippedExitScenario::WALK_MIN) break;
    }
    co_return best;
}

// One pose: flip, drive, get out, walk, right the car. False when a guarding check failed.
engine::Task<void> one_pose(ScenarioLauncher& r, ObjectRef<Player> player, ObjectRef<VehicleBase> car,
                            engine::Transform3D home, ExitBox box, FlipPose pose) {
    // The text is passed on as a C string, which works because the names in POSES are
    // zero-terminated literals; a view into a longer string would print too much.
    const char* name = pose.name.data();
    const std::string file = file_part(pose.name);
    const glm::vec3 size = box.max - box.min;
    // The threshold of 2 rad separates the roof (3.14) from the sides (1.57). On its side the car
    // needs half its width under its origin, on its roof its full height: a box 1.8 m wide and 1.4
    // m high is lifted by 0.9 m or 1.4 m, plus 0.1 m of clearance.
    const float lift = std::abs(pose.roll) > 2.0 ? size.y : size.x * 0.5f;
    // Frozen before it is moved, so that physics cannot tip it out of the pose during the exit and
    // the walk.
    freeze(*car.get(), true);
    car->set_global_transform({home.basis * roll_z(pose.roll), home.origin + glm::vec3(0.0f, lift + 0.1f, 0.0f)});
    // The outcome of the wait is not used; the check below tests the same state again and reports
    // the figures if the time ran out.
    co_await r._wait_until([car] { return car && car->can_right(); }, 6.0);
    if (!car || !player) co_return r._fail("joueur ou citadine disparus");
    if (!r._check(car->is_flipped() && car->can_right(),
                  engine::format("%s : voiture renversée, à l'arrêt (verticale %.2f, %.1f m/s, %.1f s)", name, up_y(*car.get()),
                                 car->speed(), car->flipped_time()))) {
        co_return;
    }
    player->enter_vehicle(*car.get());
    co_await r._wait_sim(0.5);
    if (!car || !player) co_return r._fail("joueur ou citadine disparus");
    const std::string at_wheel = player->theft() ? player->theft()->current_hint() : std::string();
    r._check(at_wheel == CarTheft::HINT_FLIP,
             engine::format("%s : invite « %s » au volant", name, std::string(CarTheft::HINT_FLIP).c_str()));
    co_await r._capture("sortie_" + file + "_1_au_volant");
    r._press_interact();
    // Leaving the wheel is not enough: collision_wait() must also be back at zero before the
    // position is judged, or 4 s must have passed.
    co_await r._wait_until([player] { return player && !player->is_driving() && player->collision_wait() == 0; }, 4.0);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    if (!r._check(!player->is_driving(), engine::format("%s : le joueur sort", name))) co_return;

    co_await r._wait_until([player] { return player && player->is_on_floor(); }, 2.0);
    co_await r._wait_sim(0.3);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    const glm::vec3 p = player->global_position();
    const double ground = ScenarioLauncher::_drawn_ground(p + glm::vec3(0.0f, 1.0f, 0.0f));
    // Together with the next check this sets a band around the drawn ground: for ground at 4.00 m
    // the feet must be between 3.85 m and 4.50 m, which excludes standing on top of the car.
    r._check(p.y > ground - 0.15, engine::format("%s : jamais sous le sol (pieds à %.2f m, sol à %.2f m)", name, p.y, ground));
    r._check(p.y < ground + 0.5, engine::format("%s : posé sur le sol, pas sur la voiture (%.2f m au-dessus)", name, p.y - ground));
    r._check(player->is_on_floor(), engine::format("%s : sur le sol", name));
    // 0.999 allows a lean of about 2.5 degrees, so a player who kept the car's tilt fails.
    r._check(up_y(*player.get()) > 0.999f, engine::format("%s : debout", name));
    r._check(flat(p, car->global_position()) < FlippedExitScenario::NEAR_CAR,
             engine::format("%s : à côté de la voiture (%.1f m)", name, flat(p, car->global_position())));
    co_await r._capture("sortie_" + file + "_2_dehors");

    const float walked = co_await walk_a_little(r, player);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    r._check(walked > FlippedExitScenario::WALK_MIN, engine::format("%s : le joueur repart à pied (%.1f m)", name, walked));
    const glm::vec3 q = player->global_position();
    r._check(q.y > ScenarioLauncher::_drawn_ground(q + glm::vec3(0.0f, 1.0f, 0.0f)) - 0.15,
             engine::format("%s : toujours sur le sol après avoir marché", name));

    // The direction goes from the car to the spot where he got out, not to where the walk ended,
    // so he is put back on the side already found to be clear. If the two points coincide, +x is
    // used, since normalizing a zero vector gives no valid direction.
    const glm::vec3 c = car->global_position();
    glm::vec3 away(p.x - c.x, 0.0f, p.z - c.z);
    away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 stand = c + away * static_cast<float>(FlippedExitScenario::PROMPT_AT);
    player->place_at({stand.x, p.y + 0.1, stand.z}, player->world_yaw());
    co_await r._wait_sim(0.5);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    const std::string on_foot = player->theft() ? player->theft()->current_hint() : std::string();
    r._check(on_foot == CarTheft::HINT_RIGHT, engine::format("%s : invite « %s » à pied (« %s »)", name,
                                                             std::string(CarTheft::HINT_RIGHT).c_str(), on_foot.c_str()));

    // The hold ends only now, after the on-foot prompt has been read with the car still in its
    // pose.
    freeze(*car.get(), false);
    r._press_interact();
    // The speed limit keeps the car from being judged while it is still rolling over; 0.9 in the
    // check below then allows a tilt of about 26 degrees.
    co_await r._wait_until([car] { return car && !car->is_flipped() && car->speed() < 0.3; }, 4.0);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    const glm::vec3 after = car->global_position();
    const double below = ScenarioLauncher::_drawn_ground(after + glm::vec3(0.0f, 2.0f, 0.0f));
    r._check(!car->is_flipped() && up_y(*car.get()) > 0.9f,
             engine::format("%s : voiture remise sur ses roues (verticale %.2f, %.1f m/s, à %.1f m de sa place, %.1f m "
                            "au-dessus du sol)",
                            name, up_y(*car.get()), car->speed(), flat(after, home.origin), after.y - below));
    // The interact key also boards a car, so the press must have righted this one without putting
    // him at the wheel.
    r._check(!player->is_driving(), engine::format("%s : le joueur reste à pied", name));
    co_await r._capture("sortie_" + file + "_3_redressee");
    co_await r._wait_sim(0.5);
}

// With a display: a jump toward the car and the way in, each pictured.
engine::Task<void> jump_and_board(ScenarioLauncher& r, ObjectRef<Player> player) {
    using engine::input::Input;
    using engine::input::InputEvent;
    // The camera is swung about 126 degrees round the player and pitched slightly, for the
    // pictures. Its position is kept, and the rotation is reset once he is driving.
    if (engine::Node3D* pivot = player->camera_pivot()) {
        const float c = std::cos(0.1f);
        const float s = std::sin(0.1f);
        const glm::mat3 pitch(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
        pivot->set_transform({engine::Transform3D::yaw_basis(2.2f) * pitch, pivot->position()});
    }
    // Press and release are sent with no wait between them, which makes a tap rather than a held
    // key.
    Input::parse_input_event(InputEvent::action_event("jump", true, 1.0f));
    Input::parse_input_event(InputEvent::action_event("jump", false, 0.0f));
    co_await r._wait_sim(0.28);
    co_await r._capture("saut_en_vol");
    co_await r._wait_until([player] { return player && player->is_on_floor(); }, 2.0);
    co_await r._capture("saut_reception");
    co_await r._wait_sim(0.6);
    r._press_interact();
    co_await r._wait_sim(0.45);
    co_await r._capture("entree_voiture");
    co_await r._wait_until([player] { return player && player->is_driving(); }, 5.0);
    if (!player) co_return;
    if (engine::Node3D* pivot = player->camera_pivot()) pivot->set_transform({glm::mat3(1.0f), pivot->position()});
}

}  // namespace

engine::Task<void> FlippedExitScenario::run(ScenarioLauncher& r) {
    const ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    const ObjectRef<VehicleBase> car(co_await VoitureEssai::citadine(*r.tree()));
    if (!r._check(player && car, "joueur et citadine présents")) co_return;
    co_await r._wait_sim(1.0);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    // Read after a second of settling, while the car is still on its wheels. Later poses start
    // from here too, so displacement from one righting does not build up in the next.
    const engine::Transform3D home = car->global_transform();
    const ExitBox box = own_box(*car.get());
    for (const FlipPose& pose : POSES) {
        co_await one_pose(r, player, car, home, box, pose);
        // Only a missing player or car ends the series; a pose that stopped on a failed check
        // still lets the next one run.
        if (!player || !car) co_return;
    }
    // A pose that ended early may have left the car frozen, and the drive below needs it free.
    freeze(*car.get(), false);

    // The player is put 2.2 m from the car's origin along its own x axis, and 0.3 m higher so that
    // he drops onto the ground.
    const glm::vec3 side = glm::normalize(car->global_transform().basis[0]);
    const glm::vec3 at = car->global_position() + side * 2.2f + glm::vec3(0.0f, 0.3f, 0.0f);
    player->place_at(glm::dvec3(at), player->world_yaw());
    co_await r._wait_sim(0.5);
    if (!player) co_return r._fail("joueur disparu");
    // Without a display there is nothing to picture, so the key press alone is enough; both
    // branches meet at the wait for the wheel below.
    if (engine::os::Machine::is_headless()) {
        r._press_interact();
    } else {
        co_await jump_and_board(r, player);
    }
    co_await r._wait_until([player] { return player && player->is_driving(); }, 5.0);
    if (!player || !car) co_return r._fail("joueur ou citadine disparus");
    if (!r._check(player->is_driving(), "le joueur remonte au volant")) co_return;
    const glm::vec3 start = car->global_position();
    engine::input::Input::action_press("accelerate", 1.0f);
    co_await r._wait_sim(DRIVE_HOLD);
    engine::input::Input::action_release("accelerate");
    if (!car) co_return r._fail("citadine disparue");
    // Straight line from start to finish, so a car that spins on the spot does not pass.
    const float moved = flat(car->global_position(), start);
    r._check(moved > DRIVE_MIN, engine::format("la voiture redressée roule (%.1f m)", moved));
    r._check(up_y(*car.get()) > 0.9f, "sur ses roues");
}

}  // namespace game
