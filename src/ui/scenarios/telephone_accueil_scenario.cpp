/*
 * Drives the phone with simulated key presses and checks after each which screen, home, places or
 * ride-hailing, is open. The run is one coroutine: it fixes the clock, waits for the ground about
 * the player, takes a picture without the phone, then goes through the on-foot path and the path
 * at the wheel. Every wait hands frames back to the game, during which nodes can vanish, so the
 * references are tested again before their next use. A failed check that later steps rest on ends
 * the run, while the others let it go on.
 */
#include "src/ui/scenarios/telephone_accueil_scenario.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/render/image.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/contracts/player_character.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/gps_guide.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_apps.h"
#include "src/ui/phone_home.h"
#include "src/ui/phone_places.h"
#include "src/ui/scenarios/minimap_scenario.h"
#include "src/vehicles/vehicle_base.h"

namespace game {
namespace {

namespace in = engine::input;

// A press and release of the key at `position`, through the game's input.
void press(in::Scancode position, in::KeyCode code) {
    // Both events go in without a frame between them, so the callers wait some game time before
    // they look at the result.
    in::Input::parse_input_event(in::InputEvent::key(code, position, true));
    in::Input::parse_input_event(in::InputEvent::key(code, position, false));
}

void press_tab() { press(in::SCANCODE_TAB, in::KEY_TAB); }
void press_enter() { press(in::SCANCODE_ENTER, in::KEY_ENTER); }

// The share of the pixels inside `rect` that differ between two pictures of one size.
double changed_inside(const engine::render::Image& a, const engine::render::Image& b, const engine::ui::Rect& rect) {
    // An empty first picture or a difference in size counts as no change, so that below one index
    // fits both pictures.
    if (a.is_empty() || a.width != b.width || a.height != b.height) return 0.0;
    // The rectangle is cut to the picture and its edges lose their fractions: x = -10.5 with a
    // width of 100 gives columns 0 to 88.
    const int x0 = std::max(0, static_cast<int>(rect.x));
    const int y0 = std::max(0, static_cast<int>(rect.y));
    const int x1 = std::min(a.width, static_cast<int>(rect.x + rect.width));
    const int y1 = std::min(a.height, static_cast<int>(rect.y + rect.height));
    long total = 0, changed = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Four values a pixel, row by row: in a picture 100 wide, x = 3 and y = 2 start at
            // (200 + 3) * 4 = 812.
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
            // One colour channel more than 24 apart is enough; a gap of exactly 24 still counts as
            // the same, and alpha is not compared.
            const bool differs = std::abs(a.rgba[i] - b.rgba[i]) > 24 || std::abs(a.rgba[i + 1] - b.rgba[i + 1]) > 24 ||
                                 std::abs(a.rgba[i + 2] - b.rgba[i + 2]) > 24;
            ++total;
            changed += differs ? 1 : 0;
        }
    }
    // A rectangle wholly outside the picture holds no pixels and gives 0 instead of dividing by
    // zero.
    return total > 0 ? static_cast<double>(changed) / static_cast<double>(total) : 0.0;
}

// Whatever way the scenario ends, the phone closes and the guidance it started ends.
struct ClosePhone {
    engine::ObjectRef<PhoneHome> home;
    engine::ObjectRef<PhonePlaces> places;
    engine::ObjectRef<PhoneApp> app;
    // Runs on each exit once the guard exists, also after a failed check. The nodes may be gone by
    // then, hence the test of each reference.
    ~ClosePhone() {
        if (home) home->close();
        if (places) {
            if (places->guide) places->guide->stop();
            places->close();
        }
        if (app) app->close();
    }
};

// Takes plain references, so the callers test the nodes with gone() first.
bool any_open(const PhoneHome& home, const PhonePlaces& places, const PhoneApp& app) {
    return home.is_open || places.is_open || app.is_open;
}

}  // namespace

engine::Task<void> TelephoneAccueilScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    // Looked up anew at each call instead of being kept, so a player removed during a wait gives
    // null here.
    const auto player = [&tree]() { return tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP); };
    const engine::ObjectRef<PhoneHome> home(tree.first_in_group<PhoneHome>(PhoneHome::GROUP));
    const engine::ObjectRef<PhonePlaces> places = tree.service<PhonePlaces>(PhonePlaces::NODE_NAME);
    const engine::ObjectRef<PhoneApp> app(tree.first_in_group<PhoneApp>(PhoneApp::GROUP));
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    if (!r._check(player() && home && places && app && minimap, "joueur, accueil du téléphone, appli Lieux, Roulivo, minicarte"))
        co_return;
    // Made only after the check above, so it starts with all three nodes present. It lives in the
    // coroutine's frame and therefore lasts across the waits.
    const ClosePhone end{home, places, app};
    const auto gone = [&] { return !player() || !home || !places || !app || !minimap; };

    // With the time stopped at 15 h and clear weather, the light does not drift between the two
    // pictures compared below.
    if (WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) {
        clock->set_time_speed(0.0);
        clock->set_time(15.0);
        clock->set_weather("clear");
    }
    // Tab opens another screen at the wheel, so the first half needs the player on foot. The
    // position is read after the exit, as the area to wait for is centred on it.
    if (player()->is_driving()) player()->exit_vehicle();
    const glm::dvec3 at = player()->world_origin();
    const bool built = co_await r._wait_area({at.x, at.z}, AREA_M, "abords du joueur");
    if (!built || gone()) co_return r._fail("abords du joueur non construits, ou nœud disparu");
    minimap->set_forced_visible(true);
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    // Tab also closes an open phone, so the first press opens it only from this state.
    r._check(!any_open(*home.get(), *places.get(), *app.get()), "téléphone fermé au départ");
    // Has to come before the first Tab: it is the picture the home screen is measured against.
    const engine::render::Image none = co_await MinimapScenario::live_shot(tree, SHOT_NONE);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");

    // On foot: the home screen, with the tiles of the table whose app stands beside it.
    press_tab();
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    if (!r._check(home->is_open && !app->is_open, "à pied, Tab ouvre l'accueil du téléphone")) co_return;
    // Built from the table independently of the home screen: an entry counts when it names a node
    // and a sibling of the home screen by that name is a phone app.
    std::vector<std::string> expected;
    for (const PhoneAppEntry& e : PhoneApps::load_table()) {
        if (e.has_noeud && dynamic_cast<PhoneAppContract*>(home->parent()->find_child(e.noeud))) expected.push_back(e.id);
    }
    std::vector<std::string> shown;
    std::string listed;
    for (const PhoneAppEntry& e : home->shown) {
        shown.push_back(e.id);
        listed += (listed.empty() ? "" : ", ") + e.id;
    }
    // The lists are compared element by element, so a tile out of the table's order fails too.
    const bool has_both = std::find(shown.begin(), shown.end(), "roulivo") != shown.end() &&
                          std::find(shown.begin(), shown.end(), "lieux") != shown.end();
    r._check(shown == expected && has_both, engine::format("tuiles de la table : %s", listed.c_str()));
    const engine::render::Image home_shot = co_await MinimapScenario::live_shot(tree, SHOT_HOME);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    // Without both pictures there is nothing to compare, and the pixel check is left out.
    if (!none.is_empty() && !home_shot.is_empty()) {
        const double share = changed_inside(none, home_shot, home->phone_rect());
        r._check(share > MIN_CHANGED, engine::format("l'accueil change le téléphone (%.0f %% de ses pixels)", share * 100.0));
    }

    // "Lieux", then the first place: the marker on the minimap.
    const auto tile = std::find(shown.begin(), shown.end(), "lieux");
    if (tile == shown.end()) co_return r._fail("pas de tuile « lieux »");
    // The tile is chosen by its index, for example 1 when "lieux" is second; only the Enter that
    // follows goes through the input.
    home->selected = static_cast<size_t>(tile - shown.begin());
    press_enter();
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    if (!r._check(places->is_open && !home->is_open, "Entrée sur « Lieux » ouvre l'appli Lieux")) co_return;
    // Ends the run on an empty list, since the next line indexes it.
    if (!r._check(!places->items.empty(), "des lieux dans la liste")) co_return;
    // Copied before Enter, so the message names the place selected when the key went down.
    const std::string place = places->items[places->selected].dest.nom;
    press_enter();
    co_await r._wait_sim(1.0);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    r._check(minimap->get_markers().contains(GpsGuide::MARKER),
             engine::format("« %s » : repère « %s » sur la minicarte", place.c_str(), GpsGuide::MARKER));
    // Compared as an optional, so a missing badge fails just as a different text does.
    r._check(places->home_badge() == std::optional<std::string>("GPS"), "la tuile Lieux porte « GPS »");
    (void)co_await MinimapScenario::live_shot(tree, SHOT_PLACES);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    press_tab();
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    r._check(!any_open(*home.get(), *places.get(), *app.get()), "Tab ferme le téléphone");
    // The half at the wheel starts without guidance left over from this one.
    if (places->guide) places->guide->stop();

    // At the wheel of the test car: the ride-hailing app straight away.
    const engine::ObjectRef<VehicleBase> car(co_await VoitureEssai::citadine(tree));
    if (!r._check(car && !gone(), "voiture d'essai")) co_return;
    // gone() is evaluated after the boarding has ended, so it covers the frames that took.
    if (!co_await VoitureEssai::monter(r, engine::ObjectRef<Player>(tree.first_in_group<Player>(Player::GROUP)), car) || gone()) {
        co_return;
    }
    press_tab();
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    r._check(app->is_open && !home->is_open, "au volant, Tab ouvre Roulivo");
    press_tab();
    co_await r._wait_sim(KEY_WAIT);
    if (gone()) co_return r._fail("téléphone ou joueur disparu");
    r._check(!any_open(*home.get(), *places.get(), *app.get()), "Tab referme Roulivo");
    player()->exit_vehicle();
    co_await r._wait_sim(KEY_WAIT);
}

}  // namespace game
