#include "src/vehicles/scenarios/kerbside_scenario.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/scenarios/roundabout_crossing.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using S = KerbsideScenario;
constexpr double KMH = 3.6;
constexpr double DEG = 3.14159265358979323846 / 180.0;

glm::dvec2 ground(glm::vec3 p) { return {p.x, p.z}; }

glm::dvec2 forward_of(const glm::mat4& xform) {
    const glm::dvec2 f(xform[2].x, xform[2].z);
    return glm::length(f) > 1e-6 ? glm::normalize(f) : glm::dvec2(0.0, 1.0);
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "rien" : out;
}

// A parked car with another on the place in front of it, and the side of the road (a unit
// vector across the car, towards the carriageway).
struct Pick {
    ParkedCar car;
    glm::dvec2 road_side{0.0};
};

std::optional<Pick> pick_place(ScenarioLauncher& r, const ParkedCars& layer, glm::vec3 around, KerbProbes& probes) {
    std::vector<ParkedCar> near = layer.cars_near(around, S::SEARCH);
    std::sort(near.begin(), near.end(), [around](const ParkedCar& a, const ParkedCar& b) {
        return glm::distance(glm::vec3(a.xform[3]), around) < glm::distance(glm::vec3(b.xform[3]), around);
    });
    for (const ParkedCar& c : near) {
        const glm::dvec2 at = ground(glm::vec3(c.xform[3]));
        const glm::dvec2 f = forward_of(c.xform);
        const glm::dvec2 across(f.y, -f.x);
        const bool plus = probes.on_road(r, at + across * S::ROAD_PROBE);
        const bool minus = probes.on_road(r, at - across * S::ROAD_PROBE);
        if (plus == minus) continue;
        const glm::vec3 ahead(static_cast<float>(at.x + f.x * S::PLACE_STEP), c.xform[3].y,
                              static_cast<float>(at.y + f.y * S::PLACE_STEP));
        if (!layer.nearest(ahead, static_cast<float>(S::SAME_PLACE))) continue;
        return Pick{c, plus ? across : -across};
    }
    return std::nullopt;
}

struct Run {
    double still_max = 0.0;         // s, longest stand-still with the accelerator down
    std::string still_against;      // what the car touched then
    glm::dvec2 end{0.0};
};

// How the car's body moves up and down once it has settled on its wheels after being put down
// (its suspension takes a second to find its height): what a kerb under the wheels gives.
struct KerbFeel {
    double from = 0.0;              // s into the drive when the watch starts
    bool on = false;
    double start_y = 0.0;           // m, the car's height then
    double lift_max = 0.0;          // m/s, fastest motion along the car's up axis since
    double rise = 0.0;              // m, highest the car's origin rose above start_y
    int bumps = 0;                  // "bosse" jolts since
};

// Holds `kmh` with the wheel at `steer` (positive: left) for up to `seconds`, until `done`.
engine::Task<Run> drive(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car, double kmh, double steer, double seconds,
                        std::function<bool(const VehicleBase&)> done, std::shared_ptr<KerbFeel> feel = nullptr) {
    using engine::input::Input;
    Run run;
    double still = 0.0;
    bool moving = false;
    const double tick = 1.0 / 60.0;
    for (double t = 0.0; t < seconds && car; t += tick) {
        if (feel && t >= feel->from) {
            const double y = car->global_position().y;
            if (!feel->on) feel->start_y = y;
            feel->on = true;
            const glm::vec3 up = glm::normalize(car->global_transform().basis[1]);
            feel->lift_max = std::max(feel->lift_max, std::abs(static_cast<double>(glm::dot(car->linear_velocity(), up))));
            feel->rise = std::max(feel->rise, y - feel->start_y);
        }
        if (done && done(*car.get())) break;
        const double speed = car->speed();
        const double pedal = std::clamp((kmh / KMH - speed) * 0.8 + 0.2, 0.0, 1.0);
        if (pedal > 0.0) Input::action_press(RouteDriver::ACCELERATE, static_cast<float>(pedal));
        else Input::action_release(RouteDriver::ACCELERATE);
        if (steer > 0.0) Input::action_press(RouteDriver::STEER_LEFT, static_cast<float>(steer));
        if (steer < 0.0) Input::action_press(RouteDriver::STEER_RIGHT, static_cast<float>(-steer));
        // Standing at the start is no stop: only once the car has moved.
        moving = moving || speed >= S::STILL_SPEED;
        still = moving && pedal > 0.0 && speed < S::STILL_SPEED ? still + tick : 0.0;
        if (still > run.still_max) {
            run.still_max = still;
            run.still_against = joined(RoundaboutCrossing::touched(*car.get()));
        }
        if (std::fmod(t, 2.0) < tick) r._progress(S::NAME);
        co_await engine::physics_frame();
    }
    RouteDriver::release();
    if (car) run.end = ground(car->global_position());
    co_return run;
}

}  // namespace

engine::Task<void> KerbsideScenario::run(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    const engine::ObjectRef<Player> player(tree->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    DriveScenarioSetup::traffic_off(*tree);
    // The street population too: it is drawn anew at each launch and paced by the frames, so
    // whether a pedestrian walks along the kerb or across the car's way out is chance, and one
    // there holds the car against its body. The world reset after the scenario starts both again.
    r._clear_pedestrians();
    const glm::vec3 around = player->global_position();
    // The place is the nearest fitting one once every tile around has its parked cars: picked
    // from the first tiles in, it would change with how the streaming fell over the frames.
    if (!co_await r._wait_area({around.x, around.z}, SEARCH, "voitures garées autour du joueur")) co_return;
    co_await r._wait_until([around] {
        const ParkedCars* layer = ParkedCars::current();
        return layer && !layer->cars_near(around, SEARCH).empty();
    }, 20.0);
    ParkedCars* layer = ParkedCars::current();
    if (!layer) co_return r._fail("pas de voitures garées");
    KerbProbes probes;
    const std::optional<Pick> pick = pick_place(r, *layer, around, probes);
    if (!r._check(pick.has_value(), "voiture garée au bord d'une chaussée, une autre devant elle")) co_return;
    const glm::dvec2 place = ground(glm::vec3(pick->car.xform[3]));
    const glm::dvec2 along = forward_of(pick->car.xform);
    const glm::dvec2 road = pick->road_side;
    engine::log::report(engine::format("Scenario: sortie de place en (%.1f, %.1f), chaussée vers (%.2f, %.2f)", place.x, place.y, road.x, road.y));
    engine::ObjectRef<VehicleBase> car(layer->promote(pick->car));
    if (!car) co_return r._fail("voiture garée non transformée en voiture");
    auto* pilot = r.emplace_child<engine::Node3D>("Pilote");
    car->set_driver(pilot);
    co_await r._wait_sim(1.0);
    if (!car) co_return r._fail("voiture disparue");

    // 1. Out of the place: the road is to the car's left when `road` lies on its +x side.
    const glm::vec3 left3 = car->global_transform().basis[0];
    const double steer = glm::dot(glm::dvec2(left3.x, left3.z), road) > 0.0 ? 1.0 : -1.0;
    const auto out_of_place = [place, road](const VehicleBase& c) {
        return glm::dot(ground(c.global_position()) - place, road) > LEFT_PLACE;
    };
    const Run pull = co_await drive(r, car, PULL_KMH, steer, PULL_TIME, out_of_place);
    if (!car) co_return r._fail("voiture disparue");
    const double out = glm::dot(pull.end - place, road);
    engine::log::report(engine::format("Scenario: sortie de place : %.1f m vers la chaussée, %.1f m le long, arrêt le plus long %.2f s (contre %s)",
                                       out, glm::dot(pull.end - place, along), pull.still_max, pull.still_against.c_str()));
    r._check(pull.still_max <= MAX_STILL, engine::format("sortie de place : jamais arrêtée pied au plancher (%.2f s au plus, contre %s)",
                                                         pull.still_max, pull.still_against.c_str()));
    r._check(out > LEFT_PLACE, engine::format("sortie de place : la voiture quitte sa place (%.1f m vers la chaussée)", out));

    // 2. Into the kerb at an angle, on a stretch freed of parked cars. The kerb lies across the
    // place, where the carriageway ends on the side away from the road (a car may stand wholly
    // inside the carriageway or astride its kerb).
    std::optional<glm::dvec2> found;
    for (double d = -KERB_SEEK; d <= KERB_SEEK && !found; d += KERB_SEEK_STEP) {
        if (!probes.on_road(r, place - road * d)) found = place - road * (d - 0.5 * KERB_SEEK_STEP);
    }
    if (!r._check(found.has_value(), "bordure trouvée au travers de la place")) co_return;
    const glm::dvec2 kerb = *found;
    const glm::vec3 kerb3(static_cast<float>(kerb.x), pick->car.xform[3].y, static_cast<float>(kerb.y));
    for (const ParkedCar& c : layer->cars_near(kerb3, static_cast<float>(KERB_CLEAR))) layer->_remove_car(c);
    const glm::dvec2 heading = along * std::cos(KERB_ANGLE * DEG) - road * std::sin(KERB_ANGLE * DEG);
    DriveScenarioSetup::put_down(*car.get(), kerb - heading * KERB_RUN_IN, heading, 0.3);
    co_await r._wait_sim(1.0);
    if (!car) co_return r._fail("voiture disparue");
    const glm::dvec2 start = ground(car->global_position());
    // The kerb is felt: the wheels ride up its step, a bump for the jolt detector.
    auto feel = std::make_shared<KerbFeel>();
    feel->from = KERB_SETTLE;
    if (CarJolts* jolts = car->handling() ? car->handling()->jolts() : nullptr) {
        jolts->jolt.connect(pilot, [feel](std::string_view kind, double) { feel->bumps += feel->on && kind == "bosse" ? 1 : 0; });
    }
    const Run hit = co_await drive(r, car, KERB_KMH, 0.0, KERB_TIME, {}, feel);
    if (!car) co_return r._fail("voiture disparue");
    engine::log::report(engine::format("Scenario: bordure à 30° : vitesse verticale la plus forte %.2f m/s, montée de %.2f m, %d bosse(s)",
                                       feel->lift_max, feel->rise, feel->bumps));
    r._check(feel->lift_max >= KERB_LIFT && feel->bumps >= 1,
             engine::format("bordure à 30° : la voiture sent la bordure (%.2f m/s le long de son axe vertical, %d bosse(s))",
                            feel->lift_max, feel->bumps));
    r._check(feel->rise >= KERB_RISE, engine::format("bordure à 30° : la voiture monte sur le trottoir (%.2f m)", feel->rise));
    const double across = glm::dot(hit.end - kerb, -road);
    engine::log::report(engine::format("Scenario: bordure à 30° : %.1f m au-delà de la bordure, %.1f m parcourus, arrêt le plus long %.2f s (contre %s)",
                                       across, glm::length(hit.end - start), hit.still_max, hit.still_against.c_str()));
    r._check(hit.still_max <= MAX_STILL, engine::format("bordure à 30° : jamais arrêtée pied au plancher (%.2f s au plus, contre %s)",
                                                        hit.still_max, hit.still_against.c_str()));
    r._check(glm::length(hit.end - start) > KERB_RUN_IN * 1.5,
             engine::format("bordure à 30° : la voiture la monte ou la longe (%.1f m parcourus)", glm::length(hit.end - start)));
    car->set_driver(nullptr);
    pilot->queue_free();
}

}  // namespace game
