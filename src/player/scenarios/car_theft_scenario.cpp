/*
 * Plays a whole car theft with the same inputs a player would use and checks each stage through
 * the launcher. The outer task turns traffic off, clears pedestrians and awaits the inner one, so
 * an early exit from the sequence still comes back to the line that restores traffic. The inner
 * task picks a parked car, stands the player at its door, then steals, drives, stops, leaves and
 * re-enters it. Each stage builds on the one before: losing the player or the car ends the
 * sequence, while many other failed checks are recorded and it goes on. Objects that may vanish
 * during a wait are held by reference handles and tested again afterwards.
 */
#include "src/player/scenarios/car_theft_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/camera_proximity.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/vehicle_entry.h"
#include "src/traffic/traffic_cars.h"
#include "src/ui/speedometer.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using engine::input::Input;

const char* yes_no(bool b) { return b ? "oui" : "non"; }

// Finds the child by name and gives null when it is absent or of another type. Callers look it up
// afresh after a wait instead of keeping the pointer.
const CarBodyState* body_state(const VehicleBase& car) {
    return dynamic_cast<const CarBodyState*>(car.find_child(CarBodyState::NODE_NAME));
}

// Compares the addresses of live vehicles in the layer's promoted list, so a car merely standing
// at the same place does not count.
bool is_promoted(const VehicleBase* car) {
    ParkedCars* layer = ParkedCars::current();
    if (!layer || !car) return false;
    const std::vector<PromotedCar>& list = layer->promoted();
    return std::any_of(list.begin(), list.end(), [car](const PromotedCar& e) { return e.vehicle.get() == car; });
}

// Serves both as the condition waited on and as the check after it, so a timeout is told apart
// from success.
bool layer_holds_cars() {
    const ParkedCars* layer = ParkedCars::current();
    return layer && layer->is_inside_tree() && layer->car_count() > 0;
}

// Driving is not enough: the vehicle must be this very car, and both references must still be
// alive.
bool drives(const engine::ObjectRef<Player>& player, const engine::ObjectRef<VehicleBase>& car) {
    return player && car && player->is_driving() && player->current_vehicle() == car.get();
}

// The yaw of a body whose front (-z) looks along the ground direction `d`.
double yaw_facing(glm::vec3 d) { return std::atan2(-d.x, -d.z); }

// Why the player is not in the picture, or "" when he is: his model drawn, the camera far
// enough from the pivot for it to be, and nothing on the way from the camera to his chest.
std::string out_of_view(const Player& player) {
    const engine::Camera3D* cam = player.camera();
    const engine::Node3D* pivot = player.camera_pivot();
    const engine::Node3D* model = player.character_model();
    if (!cam || !pivot || !model) return "sans caméra ou sans modèle";
    if (engine::Camera3D::current() != cam) return "une autre caméra est active";
    const glm::vec3 eye = cam->global_position();
    const glm::vec3 chest = pivot->global_position();
    const float distance = glm::distance(eye, chest);
    if (!model->is_visible_in_tree()) return engine::format("modèle caché, caméra à %.2f m", distance);
    // Too short a distance is reported even while the model is still drawn.
    if (distance < CameraProximity::HIDE_UNDER) return engine::format("caméra à %.2f m du joueur", distance);
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    const engine::physics::CharacterBody* body = player.body();
    // Without a physics world or a body the ray cannot be cast, and the player then counts as in
    // view.
    if (!world || !body) return "";
    // His own body is left out so that it cannot count as the obstacle.
    const engine::physics::BodyHandle own[] = {body->handle()};
    const auto hit = world->cast_ray({eye, chest, {engine::physics::layer_bit(1), own}});
    return hit ? engine::format("un obstacle à %.2f m de la caméra la sépare du joueur", glm::distance(eye, hit->point)) : "";
}

std::string vec_text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

// Every vehicle within `radius` of the car, with its distance to the player.
std::string vehicles_near(const VehicleBase& car, glm::vec3 player, float radius) {
    std::string out;
    car.tree()->for_each_in_group<VehicleBase>(DrivableCar::GROUP, [&](VehicleBase& v) {
        if (glm::distance(v.global_position(), car.global_position()) > radius) return;
        if (!out.empty()) out += ", ";
        out += engine::format("%s à %.1f m%s", v.name().c_str(), glm::distance(v.global_position(), player),
                              v.is_flipped() ? " renversée" : "");
    });
    return out.empty() ? "rien" : out;
}

}  // namespace

engine::Task<void> CarTheftScenario::run(ScenarioLauncher& r) {
    // The chosen car's road is kept free of traffic for the drive.
    TrafficCars* traffic = TrafficCars::instance();
    // Remembered so that traffic which was already off before the scenario is not switched on by
    // it.
    const bool traffic_on = traffic && traffic->enabled();
    if (traffic) traffic->set_enabled(false);
    // And of pedestrians: one walking into the car's way holds it against its body.
    r._clear_pedestrians();
    co_await steps(r);
    // The instance is fetched again because the earlier pointer may no longer be valid after so
    // long a wait.
    if (TrafficCars* t = TrafficCars::instance(); t && traffic_on) t->set_enabled(true);
}

engine::Task<void> CarTheftScenario::steps(ScenarioLauncher& r) {
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!r._check(player && player->theft(), "joueur présent")) co_return;
    co_await r._wait_until(layer_holds_cars, LAYER_WAIT);
    // The wait also ends on its time limit, so the condition has to be tested again here.
    if (!r._check(layer_holds_cars(), "voitures garées chargées")) co_return;
    co_await engine::physics_frame();
    engine::ObjectRef<ParkedCars> layer(ParkedCars::current());
    if (!player || !layer) co_return r._fail("joueur ou voitures garées disparus");

    // The nearest car with room ahead and at its door.
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    // This array must outlive `free`, which captures it by reference. Both are locals of the
    // coroutine and last until it ends.
    const std::array<engine::physics::BodyHandle, 1> skip{player->body() ? player->body()->handle() : engine::physics::BodyHandle{}};
    const RayFree free = [world, &skip](glm::vec3 from, glm::vec3 to) {
        if (!world) return true;
        engine::physics::RayQuery q{from, to, {}};
        q.filter.mask = 1;
        q.filter.exclude = skip;
        return !world->cast_ray(q).has_value();
    };
    const glm::vec3 start = player->global_position();
    // The query reaches 165 m, past the 150 m allowed for a candidate, so that a car standing up
    // to 15 m in front of a distant candidate is in the list as well.
    const std::vector<ParkedCar> around = layer->cars_near(start, SEARCH + FRONT_LENGTH);
    const std::optional<ParkedCar> chosen = choose(around, start, free);
    if (!r._check(chosen.has_value(), engine::format("voiture garée dégagée devant elle à moins de %d m", static_cast<int>(SEARCH)))) {
        co_return;
    }
    const engine::Transform3D frame = frame_of(*chosen);
    // The window's state is read before the theft and decides two later expectations: which hint
    // is shown, and whether the glass ends up open or broken.
    const bool open = ParkedCars::window_open(*chosen);
    // The clamp keeps an unexpected model number inside the range 0 to 5 used to index the table.
    const char* model = ParkedCars::MODELS[static_cast<size_t>(std::clamp(chosen->model, 0, 5))];
    const glm::vec3 colour(chosen->color);
    engine::log::report(engine::format("Scenario: vol de %s à %s, vitre %s", model, vec_text(frame.origin).c_str(),
                                       open ? "baissée" : "fermée"));

    // Beside its left front door, facing it.
    const glm::vec3 door = frame.xform({1.8f, 0.2f, 0.3f});
    player->place_at(glm::dvec3(door), yaw_facing(frame.origin - door));
    co_await r._wait_sim(APPROACH_WAIT);
    if (!player || !layer) co_return r._fail("joueur ou voitures garées disparus");
    const std::string expected(open ? CarTheft::HINT_OPEN : CarTheft::HINT_BREAK);
    const std::string shown = player->theft()->hint_text();
    r._check(shown == expected, engine::format("indication « %s » (attendue : « %s »)", shown.c_str(), expected.c_str()));

    co_await r._capture("vol_1_approche");
    if (!player || !layer) co_return r._fail("joueur ou voitures garées disparus");
    // Taken before the key press, since the theft is expected to remove the record from the layer.
    const int count_before = layer->car_count();
    r._press_interact();
    // The condition also holds once the player is gone, so the wait does not run to its limit for
    // nothing. The reference is captured by value and notices his removal.
    co_await r._wait_until([player] { return !player || player->theft()->active() || player->is_driving(); }, THEFT_WAIT);
    const engine::ObjectRef<VehicleBase> car(player ? player->theft()->vehicle() : nullptr);
    if (!r._check(car.alive(), "la voiture garée devient un véhicule")) co_return;
    if (!layer) co_return r._fail("voitures garées disparues");

    // Both halves of the handover are tested: no parked record remains within 0.5 m of the old
    // place, and the vehicle is in the promoted list.
    r._check(!layer->nearest(frame.origin, 0.5f) && is_promoted(car.get()),
             engine::format("elle quitte les voitures garées (%d -> %d, %d promues)", count_before, layer->car_count(),
                            static_cast<int>(layer->promoted().size())));
    r._check(glm::distance(car->global_position(), frame.origin) < 0.2f, "à sa place");
    r._check(car->name().rfind("VoitureVolee", 0) == 0 && car->get_node("Model/Body") != nullptr, "véhicule assemblé");
    const CarBodyState* state = body_state(*car.get());
    // Colours are compared as a distance under 0.001, which tolerates float rounding. A missing
    // state or paint fails the check.
    const bool same_tint = state && state->paint() && glm::distance(state->paint()->color, colour) < 1e-3f;
    r._check(same_tint, "même teinte");

    co_await r._wait_sim(0.55);
    co_await r._capture("vol_2_vitre");
    co_await r._wait_until([player, car] { return !player || !car || drives(player, car); }, WHEEL_WAIT);
    if (!r._check(drives(player, car), "le joueur est au volant")) co_return;
    state = body_state(*car.get());
    // A missing state reads as CLOSED, which matches neither expected result, so the check below
    // fails.
    const Glass glass = state ? state->window() : Glass::CLOSED;
    r._check(glass == (open ? Glass::OPEN : Glass::BROKEN), engine::format("vitre %s", open ? "baissée, pas cassée" : "brisée"));
    co_await r._wait_sim(0.4);
    if (!car) co_return r._fail("voiture volée disparue");
    state = body_state(*car.get());
    // The comparison with zero is exact: a door still slightly open after the 0.4 s wait fails.
    r._check(state && state->door_amount() == 0.0, "porte refermée");

    // Off down the free road, then a handbrake stop.
    const glm::vec3 from = car->global_position();
    // An action stays pressed until it is released, so each exit from here to the release below
    // has to let go of the throttle first.
    Input::action_press("accelerate", 1.0f);
    const std::vector<double> recent = co_await r._drive_sampling(car, DRIVE);
    if (!car) {
        Input::action_release("accelerate");
        co_return r._fail("voiture volée disparue");
    }
    r._check_speedometer(*car.get(), recent);
    co_await r._capture("vol_3_en_route");
    Input::action_release("accelerate");
    if (!car) co_return r._fail("voiture volée disparue");
    const glm::vec3 to = car->global_position();
    // Only the ground plane counts, so a car that drops without moving forward has not driven.
    const float driven = std::hypot(to.x - from.x, to.z - from.z);
    r._check(driven > MIN_DRIVEN, engine::format("la voiture volée roule (%.1f m)", driven));
    // An up axis with y above 0.9 means a lean of less than about 26 degrees.
    r._check(glm::normalize(car->global_transform().basis[1]).y > 0.9f, "sur ses roues");

    Input::action_press("handbrake", 1.0f);
    // The wait aims for 0.05 m/s while the check after it accepts anything under 0.1, so a car
    // still creeping at 0.07 when time runs out passes.
    co_await r._wait_until([car] { return !car || car->speed() < STILL_SPEED; }, STOP_WAIT);
    if (!car) {
        Input::action_release("handbrake");
        co_return r._fail("voiture volée disparue");
    }
    if (!r._check(car->speed() < STOPPED_SPEED,
                  engine::format("voiture arrêtée avant de descendre (%s)", state_text(*car.get()).c_str()))) {
        Input::action_release("handbrake");
        co_return;
    }

    // The handbrake is still held here and stays so until the watch on the camera is over.
    r._press_interact();
    // Once he has stepped out, and for a while, the camera shows the player beside the car.
    co_await r._wait_until([player] { return !player || (!player->is_driving() && !player->entry()->active()); }, 2.0);
    std::string hidden;
    double hidden_at = -1.0;
    // Time is counted as 1/60 s per physics step, so 3 s is about 180 steps. Once a reason is
    // recorded the loop keeps stepping without testing, which preserves the first reason and its
    // time.
    for (double t = 0.0; t < VIEW_WATCH && player; t += 1.0 / 60.0) {
        co_await engine::physics_frame();
        if (!player || player->is_driving() || !hidden.empty()) continue;
        hidden = out_of_view(*player.get());
        hidden_at = t;
    }
    Input::action_release("handbrake");
    if (!r._check(player && !player->is_driving(), "le joueur descend")) co_return;
    r._check(hidden.empty(), hidden.empty() ? engine::format("le joueur reste en vue %.0f s après être descendu", VIEW_WATCH)
                                            : engine::format("le joueur reste en vue après être descendu (à %.2f s : %s)",
                                                             hidden_at, hidden.c_str()));
    const auto* meter = r.tree()->first_in_group<Speedometer>(Speedometer::GROUP);
    // Having no speedometer at all also passes.
    r._check(!meter || !meter->visible(), "compteur de vitesse masqué à pied");

    // The car stays where it was left while the player walks off.
    if (!car) co_return r._fail("voiture volée disparue");
    // The handbrake action was released earlier, so from here the car has to hold still without
    // it. The two one-second waits make up the 2 s named in the label.
    const glm::vec3 left_at = car->global_position();
    Input::action_press("move_forward");
    co_await r._wait_sim(1.0);
    Input::action_release("move_forward");
    co_await r._wait_sim(1.0);
    if (!car || !player) co_return r._fail("voiture volée ou joueur disparus");
    const float drift = glm::distance(car->global_position(), left_at);
    r._check(drift < STAY_PUT, engine::format("la voiture reste là où il l'a laissée (%.2f m en 2 s, %.2f m/s, pente %.1f %%, contacts %s)",
                                              drift, car->speed(), slope_percent(*car.get()), contacts_text(*car.get()).c_str()));
    r._check(is_promoted(car.get()), "toujours un véhicule (promue)");

    // Back in through the door, as any free car.
    player->place_at(glm::dvec3(car->get_exit_position() + glm::vec3(0.0f, 0.3f, 0.0f)), player->world_yaw());
    co_await r._wait_sim(0.3);
    r._press_interact();
    co_await r._wait_until([player, car] { return !player || !car || drives(player, car); }, BOARD_WAIT);
    if (!car || !player) co_return r._fail("voiture volée ou joueur disparus");
    const engine::Node3D* current = player->current_vehicle();
    const bool stealing = player->theft()->active();
    // The phase is -1 when the player has no entry object. These values are only gathered to
    // explain a failure in the label.
    const int phase = player->entry() ? static_cast<int>(player->entry()->phase()) : -1;
    const glm::vec3 me = player->global_position();
    // Being at the wheel is not enough: a theft in progress would mean the car was treated as a
    // parked one again.
    r._check(drives(player, car) && !stealing,
             engine::format("on remonte dans la voiture volée sans rien casser (au volant : %s, de %s ; vol en cours : %s ; "
                            "montée : phase %d ; joueur à %.1f m ; voiture à %.1f m/s ; alentour : %s)",
                            yes_no(player->is_driving()), current ? current->name().c_str() : "aucune", yes_no(stealing), phase,
                            glm::distance(me, car->global_position()), car->speed(),
                            vehicles_near(*car.get(), me, AROUND_BOARD).c_str()));
    // Presses the key that got him out of the car before, and gives it 0.3 s to act. No check
    // follows.
    r._press_interact();
    co_await r._wait_sim(0.3);
}

}  // namespace game
