/*
 * Runs one linear coroutine that waits for the test car to settle, records its start position and
 * ground height, has the player board, then holds the accelerate action while sampling speeds.
 * Those samples feed the speedometer check, and the start position feeds the distance check after
 * release. The car is held through an ObjectRef and tested again after waits, because it can
 * vanish while the coroutine is suspended.
 */
#include "src/vehicles/scenarios/drive_car_scenario.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/player.h"
#include "src/vehicles/vehicle_audio.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace

engine::Task<void> DriveCarScenario::run(ScenarioLauncher& r) {
    using engine::input::Input;
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<VehicleBase> car(co_await VoitureEssai::citadine(*r.tree()));
    if (!player || !car) co_return r._fail("joueur ou citadine introuvable");
    // The start height is meaningful once the car has stopped dropping, so this asks for both
    // near-zero speed and wheels on the ground.
    co_await r._wait_until([car] { return car && car->speed() < 0.1 && car->_wheels_on_ground(); }, 6.0);
    co_await r._wait_sim(0.5);
    if (!car) co_return r._fail("joueur ou citadine introuvable");
    const glm::vec3 start = car->global_position();
    const double ground = ScenarioLauncher::_drawn_ground(start);
    const auto* wheel = dynamic_cast<const engine::Node3D*>(car->find_child("Wheel_FL", true));
    // Without a wheel node of that name, the body's own height stands in.
    const double wheel_y = wheel ? wheel->global_position().y : start.y;
    r._check(std::abs(start.y - ground) < 0.3, engine::format("caisse posée au sol (écart %.2f m)", start.y - ground));
    co_await r._capture("1_voitures_garees");
    if (!co_await VoitureEssai::monter(r, player, car)) co_return;

    Input::action_press("accelerate", 1.0f);
    const std::vector<double> recent = co_await r._drive_sampling(car, DRIVE);
    if (!car) {
        Input::action_release("accelerate");
        co_return r._fail("citadine disparue");
    }
    r._check_speedometer(*car.get(), recent);
    co_await r._capture("2_en_route");
    if (!car) co_return r._fail("citadine disparue");
    const VehicleAudio* audio = car->audio();
    if (r._check(audio != nullptr, "sons de la voiture")) {
        const std::vector<std::string> layers = audio->playing_layers();
        bool engine_layer = false;
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test.
        for (const std::string& l : layers) engine_layer = engine_layer || l.rfind("engine_", 0) == 0;
        r._check(audio->engine_on() && engine_layer,
                 engine::format("moteur entendu (%d tr/min, rapport %d, %s)", static_cast<int>(audio->rpm()),
                                audio->gear() + 1, joined(layers).c_str()));
        r._check(audio->rpm() > EngineSound::IDLE_RPM + 300.0, "le régime monte en accélérant");
    }
    Input::action_release("accelerate");
    const glm::vec3 end = car->global_position();
    // Height is left out, so a drop or a bounce does not count as distance driven.
    const float moved = std::hypot(end.x - start.x, end.z - start.z);
    r._check(moved > MIN_DISTANCE, engine::format("la voiture avance (%.1f m)", moved));
    // The up axis keeps a vertical part above 0.9 while the car leans less than about 26 degrees.
    r._check(glm::normalize(car->global_transform().basis[1]).y > 0.9f, "la voiture reste sur ses roues");
    r._check(wheel_y > ground, "roues au-dessus du sol");
}

}  // namespace game
