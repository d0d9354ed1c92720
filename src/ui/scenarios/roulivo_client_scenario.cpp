/*
 * Plays a cab order from start to receipt by calling the phone, the map and the fake service
 * directly, and checks after each step both the order's state and the text on the phone. The order
 * goes through CHOOSING, QUOTED, WAITING, ARRIVED and PAID, and each step needs the one before, so
 * a failed transition ends the run. A first picture without the phone is the reference against
 * which later ones are compared at the end. Nodes are held through ObjectRef and tested again
 * after waits, since the scene can lose them while the coroutine is suspended.
 */
#include "src/ui/scenarios/roulivo_client_scenario.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/render/image.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/city_map.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_demo.h"
#include "src/ui/scenarios/fake_cab_service.h"

namespace game {
namespace {

using State = CabOrder::State;

// Whatever way the scenario ends, the phone closes and the fake service goes with it.
struct EndOrder {
    // References rather than raw pointers: any of the three may already be gone when the
    // destructor runs.
    engine::ObjectRef<PhoneApp> app;
    engine::ObjectRef<CityMap> map;
    engine::ObjectRef<FakeCabService> cab;
    // Runs at whichever co_return ends the scenario. The map is closed before the phone, and the
    // service is freed last, once neither is open on it.
    ~EndOrder() {
        if (map && map->is_open()) map->close();
        if (app) app->close();
        if (cab) cab->queue_free();
    }
};

// Whether a text of the picture the layer replays starts with `prefix`.
bool shows(const PhonePicture& picture, std::string_view prefix) {
    // rfind limited to position 0 is a "starts with" test: "En route" matches a text that goes on
    // after it, but not one that has it further along.
    return std::any_of(picture.texts.begin(), picture.texts.end(),
                       [prefix](const PhonePicture::Text& t) { return t.text.rfind(prefix, 0) == 0; });
}

void check_area(ScenarioLauncher& r, const engine::render::Image& a, const engine::render::Image& b,
                const engine::ui::Rect& rect, const char* what) {
    // Without a drawn picture there is nothing to judge, and no check is recorded.
    if (a.is_empty() || b.is_empty()) return;
    const PhoneDemo::Changed c = PhoneDemo::changed(a, b, rect);
    // Both limits are needed: 42 % inside with 1 % outside passes, while 42 % with 8 % fails,
    // because something other than the area changed too.
    r._check(c.inside >= RoulivoClientScenario::INSIDE_CHANGED && c.outside <= RoulivoClientScenario::OUTSIDE_CHANGED,
             engine::format("%s : %.0f %% changé dedans, %.1f %% dehors", what, c.inside * 100.0, c.outside * 100.0));
}

}  // namespace

engine::Task<void> RoulivoClientScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    PlayerCharacter* player_found = tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    // The player is found by its contract type; the cast to Node3D gives a reference that shows
    // whether the node survived a wait.
    const engine::ObjectRef<engine::Node3D> player_node(dynamic_cast<engine::Node3D*>(player_found));
    const engine::ObjectRef<PhoneApp> app(tree.first_in_group<PhoneApp>(PhoneApp::GROUP));
    const engine::ObjectRef<CityMap> map(tree.first_in_group<CityMap>(CityMap::GROUP));
    if (!r._check(player_found && player_node && app && map, "joueur, téléphone et carte de la ville")) co_return;
    // With a second service in the group, the phone could bind to that one, and the states read
    // from the fake would mean nothing.
    if (!r._check(!tree.first_in_group<CabService>(CabService::GROUP), "aucun autre service de taxi")) co_return;
    // Looked up anew at each use, so no raw player pointer is kept across a wait.
    const auto player = [&tree]() { return tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP); };

    if (WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) {
        // The pictures compared are taken at different moments: moving light or changing weather
        // would count as change outside the phone.
        clock->set_time_speed(0.0);
        clock->set_time(15.0);
        clock->set_weather("clear");
    }
    // Before the position is read and the phone opened: the start screen expected below is the one
    // shown on foot.
    if (player()->is_driving()) player()->exit_vehicle();
    const glm::dvec3 at = player()->world_origin();
    const bool built = co_await r._wait_area({at.x, at.z}, AREA_M, "abords du joueur");
    if (!built || !app || !map || !player_node) co_return r._fail("abords non construits, ou nœud disparu");
    // Tops the wallet up and never takes from it: if START_CENTS were 5000, a wallet of 1200 would
    // get 3800 and one of 6000 nothing.
    if (Wallet* wallet = Wallet::find(tree); wallet && wallet->cents() < Wallet::START_CENTS) {
        wallet->add(Wallet::START_CENTS - wallet->cents(), "scenario");
    }

    auto* cab_node = tree.root()->emplace_child<FakeCabService>();
    const engine::ObjectRef<FakeCabService> cab(cab_node);
    // Made as soon as the service exists, so that every exit from here on cleans up. It must stay
    // a named local: a temporary would close and free everything at once.
    const EndOrder end_order{app, map, cab};
    // Gives the phone time to find the new service, which the check on cab_ui confirms.
    co_await r._wait_sim(0.5);
    if (!app || !cab || !map) co_return r._fail("téléphone, carte ou service disparu");
    if (!r._check(app->cab_ui.available(), "le téléphone s'est lié au service de taxi")) co_return;
    // The reference picture, so it has to be taken before the phone opens.
    const engine::render::Image none = co_await r._capture_live(SHOT_NONE);

    // The ride app's start screen, on foot: ordering a cab comes first.
    if (!app) co_return r._fail("téléphone disparu");
    app->open();
    co_await r._wait_sim(SETTLE_S);
    if (!app || !cab || !map) co_return r._fail("téléphone, carte ou service disparu");
    r._check(app->screen() == PhoneApp::Screen::OFFLINE && app->start_ui.chosen() == PhoneAppStart::ORDER_ROW,
             "écran d'accueil, « Commander une course » choisi");
    r._check(shows(app->phone_picture(), "Commander une course"), "la ligne « Commander une course » à l'écran");
    const engine::render::Image home = co_await r._capture_live(SHOT_HOME);

    // The city map with its place list; the first place is chosen as the map would send it.
    if (!app || !cab || !map) co_return r._fail("téléphone, carte ou service disparu");
    // The map and the order are checked straight after, without a wait: accepting the row has to
    // open both within the call.
    app->start_ui.accept();
    if (!r._check(map->is_open() && cab->order.state == State::CHOOSING, "carte ouverte, commande en cours de choix")) co_return;
    if (!r._check(!map->places().empty(), engine::format("%zu lieux dans la liste de la carte", map->places().size()))) co_return;
    // A copy, after the check that the list isn't empty: its label is still needed once the signal
    // has been handled.
    const CityMapItem place = map->places().front();
    map->point_chosen.emit(place.xz, place.record);
    if (!r._check(cab->order.state == State::QUOTED, engine::format("devis pour « %s »", place.label.c_str()))) co_return;
    r._check(!map->info().empty() && map->info().front() == place.label, "le devis nomme la destination");
    // Only the start of the label is fixed; what follows the dot is left free.
    r._check(map->confirm_label().rfind("Commander · ", 0) == 0, "bouton « " + map->confirm_label() + " »");
    co_await r._wait_sim(SETTLE_S);
    const engine::render::Image city = co_await r._capture_live(SHOT_MAP);

    // Confirmed: the map closes on the phone, which follows the car.
    if (!app || !cab || !map) co_return r._fail("téléphone, carte ou service disparu");
    // One signal has three effects to check: the order is placed, the map closes, and the phone is
    // open.
    map->confirmed.emit();
    if (!r._check(cab->order.state == State::WAITING && !map->is_open() && app->is_open,
                  "commande passée, carte fermée, téléphone ouvert"))
        co_return;
    co_await r._wait_sim(SETTLE_S);
    if (!app || !cab) co_return r._fail("téléphone ou service disparu");
    r._check(shows(app->phone_picture(), "Ta voiture arrive"), "« Ta voiture arrive » à l'écran");
    const engine::render::Image waiting = co_await r._capture_live(SHOT_WAIT);

    const engine::ObjectRef<FakeCabService> watch = cab;
    // The lambda holds its own reference and tests it on each call: if the service vanishes, the
    // condition just stays false until the time is up, and the test of the references then names
    // the cause.
    const bool arrived = co_await r._wait_until([watch] { return watch && watch->order.state == State::ARRIVED; }, ARRIVAL_WAIT_S);
    if (!app || !cab) co_return r._fail("téléphone ou service disparu");
    if (!r._check(arrived, "la voiture est arrivée")) co_return;
    co_await r._wait_sim(SETTLE_S);
    if (!app || !cab) co_return r._fail("téléphone ou service disparu");
    r._check(shows(app->phone_picture(), "Ta voiture est là"), "« Ta voiture est là » à l'écran");
    // Boarding is asked of the service directly, so the player needn't walk to the car.
    if (!r._check(cab->try_board(*player()), "le joueur monte")) co_return;
    co_await r._wait_sim(SETTLE_S);
    if (!app || !cab) co_return r._fail("téléphone ou service disparu");
    r._check(shows(app->phone_picture(), "En route"), "« En route » à l'écran");

    // Enter skips the trip; the receipt follows.
    app->cab_ui.accept();
    // The pointer may be null and belongs to the phone's cab screen, so it is read at once and not
    // used after the next wait.
    const CabOrder* receipt = app->cab_ui.receipt();
    if (!r._check(receipt && receipt->state == State::PAID, "trajet passé, reçu payé")) co_return;
    co_await r._wait_sim(SETTLE_S);
    // From here on the service is no longer used, so only the phone is tested.
    if (!app) co_return r._fail("téléphone disparu");
    r._check(shows(app->phone_picture(), "Course terminée"), "reçu « Course terminée » à l'écran");
    const engine::render::Image paid = co_await r._capture_live(SHOT_RECEIPT);

    if (!app) co_return r._fail("téléphone disparu");
    app->close();
    co_await r._wait_sim(SETTLE_S);
    if (!app) co_return r._fail("téléphone disparu");
    // The band appears only with the phone closed. Its text goes on after the title, hence the
    // separator in the prefix, which the phone's own screen isn't asked for.
    r._check(app->band_wanted() && shows(app->band_picture(), "Course terminée · "), "le reçu sur le bandeau");
    const engine::render::Image band = co_await r._capture_live(SHOT_BAND);

    if (!app) co_return r._fail("téléphone disparu");
    // The rectangles are read once, at the end, and applied to pictures taken earlier, so the
    // layout must not have changed during the run.
    const PhoneApp::Rects rects = app->layout_rects();
    check_area(r, none, home, rects.phone, "accueil dans le téléphone");
    check_area(r, none, waiting, rects.phone, "attente dans le téléphone");
    check_area(r, none, band, rects.band, "reçu sur le bandeau");
    if (!none.is_empty() && !city.is_empty()) {
        // The map covers the whole frame, so an empty rectangle is passed and only the outside
        // share is read.
        const PhoneDemo::Changed c = PhoneDemo::changed(none, city, {});
        r._check(c.outside >= MAP_CHANGED, engine::format("carte sur l'image : %.0f %% changé", c.outside * 100.0));
    }
    (void)paid;
}

}  // namespace game
