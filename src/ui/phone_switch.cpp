/*
 * Settles what a press of the phone key does by going down a fixed list of cases and stopping at
 * the first that applies. `toggle()` tests the open screens before it considers opening one, so a
 * press that finds a screen open only closes it. Nothing is stored here: the state is read from
 * the apps and the scene tree at each call.
 */
#include "src/ui/phone_switch.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/rides/contracts/cab_service.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_apps.h"
#include "src/ui/speedometer.h"

namespace game {
namespace {

// Null when the app has no parent, when no node has that name, or when the node is not a phone
// app.
PhoneAppContract* sibling_app(const PhoneApp& app, std::string_view name) {
    return app.parent() ? dynamic_cast<PhoneAppContract*>(app.parent()->find_child(name)) : nullptr;
}

}  // namespace

bool PhoneSwitch::client_available(const engine::SceneTree& tree) {
    const CabService* cab = tree.first_in_group<CabService>(CabService::GROUP);
    const PlayerCharacter* player = tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    if (!cab || !player || player->riding_tram() != nullptr) return false;
    // The null test matters: without it, a missing current vehicle would equal a missing cab car
    // and pass.
    return !player->is_driving() || (player->current_vehicle() != nullptr && player->current_vehicle() == cab->cab());
}

std::string PhoneSwitch::badge(bool active, int offers) {
    if (active) return "Course";
    return offers > 0 ? std::to_string(offers) : std::string();
}

PhoneAppContract* PhoneSwitch::open_screen(const PhoneApp& app) {
    for (const PhoneAppEntry& entry : PhoneApps::load_table()) {
        if (!entry.has_noeud) continue;
        PhoneAppContract* other = sibling_app(app, entry.noeud);
        // The calling app is left out because `toggle()` tests it by itself, after the others.
        if (other && other != &app && other->is_open) return other;
    }
    return nullptr;
}

PhoneAppContract* PhoneSwitch::home_of(const PhoneApp& app) { return sibling_app(app, HOME_NODE); }

PhoneAppContract* PhoneSwitch::missions_of(const PhoneApp& app) { return sibling_app(app, MISSIONS_NODE); }

void PhoneSwitch::toggle(PhoneApp& app) {
    const engine::SceneTree* tree = app.tree();
    // While the cab map is open the press neither opens nor closes a screen.
    if (!tree || app.cab_ui.map_open()) return;
    PhoneAppContract* home = home_of(app);
    PhoneAppContract* missions = missions_of(app);
    if (home && home->is_open) return home->close();
    if (missions && missions->is_open) return missions->close();
    if (PhoneAppContract* other = open_screen(app)) return other->close();
    if (app.is_open) return app.close();
    if (Speedometer::driven_vehicle(*tree) != nullptr) return app.open();
    if (home) return home->open();
    const bool can_open = PhoneApp::can_open(*tree);
    if (app.cab_ui.active() && can_open) return app.open();
    if (missions) return missions->open();
    if (can_open) return app.open();
    app.show_notice(engine::format("%s : disponible au volant", PhoneApp::APP_NAME));
}

}  // namespace game
