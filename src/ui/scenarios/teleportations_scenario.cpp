/*
 * Sends a body through the pause menu to the table's destinations, first the player on foot, then
 * the test car to the rows with a car point, and judges each landing. One visit starts the jump,
 * watches the menu until the landing ends, then samples the body's position and compares the
 * extremes with the limits. The visits run one after another and share a single flag, so the
 * arrival card is captured at most once. A failed check does not stop the tour, but a vanished
 * body or menu does at the next test in run().
 */
#include "src/ui/scenarios/teleportations_scenario.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/player.h"
#include "src/world/teleport_locations_data.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "src/ui/jump_landing.h"
#include "src/ui/pause_menu.h"
#include "src/ui/teleport_fade.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using engine::io::Json;

// A key that holds text or null gives NAN just as an absent one does.
double number(const Json& d, const char* key) { return d.contains(key) && d[key].is_number() ? d[key].get<double>() : NAN; }

}  // namespace

engine::Task<void> TeleportationsScenario::visit(ScenarioLauncher& r, PauseMenu& menu_node, engine::Node3D& body_node,
                                                 Json loc, bool car, bool& card_shot) {
    // The plain references could dangle once a wait has passed, so both nodes are held by
    // references that can be tested.
    const engine::ObjectRef<PauseMenu> menu(&menu_node);
    const engine::ObjectRef<engine::Node3D> body(&body_node);
    const std::string name = loc.value("name", std::string("?"));
    const std::string label = (car ? "en voiture " : "à pied ") + name;
    const glm::dvec2 point = car ? TerrainManager::gps_to_world(number(loc, "car_lon"), number(loc, "car_lat"))
                                 : TerrainManager::gps_to_world(number(loc, "lon"), number(loc, "lat"));
    menu->teleport_to(loc);
    // Read right after the jump starts; it decides below whether a card is expected or forbidden.
    const bool unbuilt = JumpLanding::building();
    bool card_seen = false;
    bool poster_seen = false;
    // Watched each frame until the landing ends.
    co_await r._wait_until([&] {
        if (!menu) return true;
        if (menu->fade().card()) {
            card_seen = true;
            poster_seen = poster_seen || menu->fade().card_has_poster();
        }
        return !menu->landing();
    }, 35.0);
    if (!menu || !body) co_return r._fail("menu ou corps disparu");
    r._check(menu->last_landing_ok(), label + " : sol trouvé avant 30 s");
    // Once the card has been captured, later unbuilt arrivals skip this check. If the card is
    // already gone here, the flag stays false and the next such arrival tries again.
    if (unbuilt && !card_shot) {
        r._check(card_seen && poster_seen, label + " : carte d'arrivée avec une affiche");
        if (menu->fade().card()) {
            co_await r._capture("teleportations_0_arrivee");
            card_shot = true;
        }
    } else if (!unbuilt) {
        r._check(!card_seen, label + " : pas de carte sur un quartier construit");
    }
    co_await r._wait_sim(1.0);
    double lowest = 1e9, highest = -1e9, far = 0.0, last_y = 0.0;
    bool wet = false;
    // Twelve samples 0.25 s apart cover 3 s.
    for (int i = 0; i < 12 && body; ++i) {
        const glm::vec3 at = body->global_position();
        far = std::max(far, glm::length(glm::dvec2(at.x, at.z) - point));
        // Height over the ground, negative beneath it: a body at 10.0 over ground at 10.2 gives
        // -0.2, within the 0.5 allowed.
        lowest = std::min(lowest, at.y - ScenarioLauncher::_drawn_ground(at));
        highest = std::max(highest, static_cast<double>(at.y));
        // The last sample serves as the height at rest. Heights of 5.4, 5.1 and 5.0 give 0.4 over
        // rest, which fails the limit of 0.3.
        last_y = at.y;
        const WaterZones* zones = WaterZones::find(*r.tree());
        wet = wet || (zones && zones->map().is_in_water(glm::dvec3(at)));
        co_await r._wait_sim(0.25);
    }
    if (!body) co_return r._fail(label + " : corps disparu");
    engine::log::report(engine::format("Scenario: teleportations %s : à %.2f m, %.2f m au plus sous le sol, %.2f m au plus "
                                       "au-dessus du repos",
                                       label.c_str(), far, -lowest, highest - last_y));
    r._check(far < REACH, engine::format("%s : à moins de %.0f m du point", label.c_str(), REACH));
    r._check(lowest > -BELOW, label + " : jamais sous le sol");
    r._check(highest - last_y < ABOVE_REST, label + " : jamais flottant au-dessus du repos");
    r._check(!wet, label + " : hors de l'eau");
    if (car) {
        // The vertical part of the car's up axis is the cosine of its tilt, so 0.9 allows about 26
        // degrees.
        const glm::vec3 up = body->global_transform().basis * glm::vec3(0.0f, 1.0f, 0.0f);
        r._check(up.y > UPRIGHT, label + " : voiture sur ses roues");
    }
    r._progress(label);
}

engine::Task<void> TeleportationsScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<PauseMenu> menu = tree.service<PauseMenu>(PauseMenu::NODE_NAME);
    if (!r._check(player && menu, "joueur et menu de pause")) co_return;
    bool card_shot = false;
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) {
        if (!player || !menu) co_return r._fail("joueur ou menu disparu");
        co_await visit(r, *menu.get(), *player.get(), TeleportLocationsData::to_record(row), false, card_shot);
    }
    // At the wheel of the test car, to the destinations with a car point.
    VehicleBase* made = co_await VoitureEssai::citadine(tree);
    const engine::ObjectRef<VehicleBase> car(made);
    if (!r._check(car && player, "voiture d'essai")) co_return;
    if (!co_await VoitureEssai::monter(r, player, car)) co_return;
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) {
        if (!row.car) continue;
        if (!car || !menu) co_return r._fail("voiture ou menu disparu");
        // The car is the body measured here, not the player in it.
        co_await visit(r, *menu.get(), *car.get(), TeleportLocationsData::to_record(row), true, card_shot);
    }
}

}  // namespace game
