/*
 * Follows a GPS guidance from the phone to the shop's door. It finds the shop and a start point,
 * stands the player near the shop, checks the minimap's icon, opens the places app from the
 * phone's home, picks the shop, then checks the guide, marker and route before moving the player
 * to the arrival. Two minimap pictures, one before and one during the guidance, are compared to
 * prove that something is drawn. Node references are tested again after waits, and a vanished node
 * ends the run as a failure.
 */
#include "src/ui/scenarios/gps_lieux_scenario.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/render/image.h"
#include "src/essais/scenario_launcher.h"
#include "src/missions/contracts/mission_service.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/ui/gps_guide.h"
#include "src/ui/gps_places.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_home.h"
#include "src/ui/phone_places.h"
#include "src/ui/scenarios/minimap_scenario.h"

namespace game {
namespace {

// Whatever way the scenario ends, the guidance and the app it opened end with it: a failed run
// leaves no pin for the next scenario.
struct EndGuidance {
    // A reference rather than a pointer, since the app may be gone by the time the destructor
    // runs. It runs on every co_return after the declaration, early ones included.
    engine::ObjectRef<PhonePlaces> places;
    ~EndGuidance() {
        if (!places) return;
        if (places->guide) places->guide->stop();
        places->close();
    }
};

// Tells a usable point from one that was not found; both coordinates have to be finite.
bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// On foot and still, ABOVE_M over the walkable surface at `xz`.
void put_player(PlayerCharacter& player, glm::dvec2 xz) {
    // Where no surface height is known, the player is placed relative to height 0 instead of at a
    // non-finite one.
    const double ground = SurfaceHeight::at(xz);
    const double y = (std::isfinite(ground) ? ground : 0.0) + GpsLieuxScenario::ABOVE_M;
    player.place_at({xz.x, y, xz.y}, player.world_yaw());
}

}  // namespace

engine::Task<void> GpsLieuxScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    PlayerCharacter* player_found = tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    // The group yields the player's contract; the cast reaches the node behind it, which a
    // reference can follow across the waits.
    const engine::ObjectRef<engine::Node3D> player_node(dynamic_cast<engine::Node3D*>(player_found));
    // The game has no mission service yet: the stand-in that answers for it then, as for the
    // places app, and the mission places' own table for the start point.
    const MissionService* missions_found = tree.first_in_group<MissionService>(MissionService::GROUP);
    // Kept in the coroutine's own frame, so the reference bound to it below stays valid for the
    // whole run.
    const NoMissions no_missions;
    const MissionService& missions = missions_found ? *missions_found : no_missions;
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    const engine::ObjectRef<PhoneHome> home(tree.first_in_group<PhoneHome>(PhoneHome::GROUP));
    const engine::ObjectRef<PhonePlaces> places = tree.service<PhonePlaces>(PhonePlaces::NODE_NAME);
    if (!missions_found) engine::log::report("Scenario: gps_lieux : pas de service de missions, points lus dans leur table");
    if (!r._check(player_found && player_node && minimap && home && places,
                  "joueur, missions, minicarte, accueil du téléphone, appli Lieux"))
        co_return;
    const EndGuidance end_guidance{places};
    // Read again after each wait: a node may have gone meanwhile.
    const auto player = [&tree]() { return tree.first_in_group<PlayerCharacter>(PlayerCharacter::GROUP); };

    if (WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) {
        // Stops the clock in clear mid-afternoon weather, so the hour and the sky do not vary
        // between the pictures.
        clock->set_time_speed(0.0);
        clock->set_time(15.0);
        clock->set_weather("clear");
    }

    std::optional<GpsDestination> shop;
    for (const GpsDestination& d : places->destinations()) {
        // Copies the destination, so it no longer depends on the app's list, which is refreshed
        // later.
        if (d.id == SHOP_ID) shop = d;
    }
    glm::dvec2 start(GPS_NOWHERE);
    if (const std::optional<MissionPlace> p = missions.place(START_REF)) start = {p->position.x, p->position.z};
    // The mission service's position comes first; the table is read only when that gave no finite
    // point.
    if (!finite(start)) start = GpsPlaces::ref_xz(START_REF);
    if (!shop) engine::log::report(engine::format("Scenario: gps_lieux : « %s » absent des lieux du joueur", SHOP_ID));
    if (!finite(start)) engine::log::report(engine::format("Scenario: gps_lieux : point de départ « %s » introuvable", START_REF));
    if (!r._check(shop.has_value() && finite(start), "magasin dans la liste, départ connu")) co_return;

    // Leaves any vehicle first, because the placements below are for a player on foot.
    if (player()->is_driving()) player()->exit_vehicle();
    const bool built = co_await r._wait_area(start, AREA_M, "abords du magasin");
    if (!built || !player_node || !minimap || !home || !places) co_return r._fail("abords du magasin non construits, ou nœud disparu");

    const glm::dvec2 towards = start - shop->xz;
    const double len = glm::length(towards);
    // Unit direction from the shop towards the start: an offset of (30, 40) has length 50 and
    // gives (0.6, 0.8). When the two points coincide the division would have no valid result, so
    // +x is used.
    const glm::dvec2 dir = len > 1e-6 ? towards / len : glm::dvec2(1.0, 0.0);
    put_player(*player(), shop->xz + dir * APPROACH_M);
    minimap->set_forced_visible(true);
    co_await r._wait_sim(1.5);
    if (!player_node || !minimap || !home || !places) co_return r._fail("joueur, minicarte ou téléphone disparu");

    bool icon = false;
    for (const GpsMapIcon& i : GpsPlaces::map_icons(GpsPlaces::load_table())) icon = icon || i.nom == shop->nom;
    r._check(icon, engine::format("pastille « %s » sur la minicarte", shop->nom.c_str()));
    const glm::dvec3 at = player()->world_origin();
    // Measured from where the player stands after the wait, not from the requested spot, and
    // without the height. IN_DISK keeps the shop within a fraction of the radius.
    const double to_shop = glm::length(glm::dvec2(at.x, at.z) - shop->xz);
    r._check(to_shop < IN_DISK * minimap->radius_m(),
             engine::format("magasin dans le disque de la minicarte (%.0f m, rayon %.0f m)", to_shop, minimap->radius_m()));
    // Taken before any guidance exists, as the reference picture for the comparison further down.
    const engine::render::Image icon_shot = co_await MinimapScenario::live_shot(tree, SHOT_ICON);
    if (!minimap || !home || !places) co_return r._fail("minicarte ou téléphone disparu");

    home->open();
    // The tile is searched by id, so its position on the home screen does not matter; its index
    // then becomes the selection that activate opens.
    const auto tile = std::find_if(home->shown.begin(), home->shown.end(), [](const PhoneAppEntry& a) { return a.id == "lieux"; });
    if (!r._check(tile != home->shown.end(), "tuile « Lieux » sur l'accueil du téléphone")) co_return;
    home->selected = static_cast<size_t>(tile - home->shown.begin());
    home->activate();
    co_await r._wait_sim(0.5);
    if (!home || !places) co_return r._fail("téléphone disparu");
    if (!r._check(places->is_open, "appli Lieux ouverte depuis l'accueil")) co_return;

    (void)places->content();
    size_t row = 0;
    bool listed = false;
    for (size_t i = 0; i < places->items.size() && !listed; ++i) {
        const PhonePlaces::Item& item = places->items[i];
        // Rows can be of other kinds, so the kind is tested before the destination's id is
        // compared.
        if (item.kind == PhonePlaces::Item::Kind::dest && item.dest.id == shop->id) {
            row = i;
            listed = true;
        }
    }
    r._check(listed, "le magasin est dans la liste");
    places->selected = row;
    // The selection was set directly, so the app is refreshed before the picture is taken.
    places->_refresh();
    (void)co_await MinimapScenario::live_shot(tree, SHOT_LIST);
    if (!places || !minimap) co_return r._fail("appli Lieux ou minicarte disparue");
    places->activate();
    co_await r._wait_sim(1.0);
    if (!places || !minimap || !player_node) co_return r._fail("appli Lieux, minicarte ou joueur disparu");

    // The cast gives access to the concrete guide's state; with no guide, or one of another type,
    // the reference is empty and the check fails.
    const engine::ObjectRef<GpsGuide> guide(dynamic_cast<GpsGuide*>(places->guide));
    r._check(guide && guide->active() && guide->destination().id == SHOP_ID, "guidage vers le magasin");
    r._check(minimap->get_markers().contains(GpsGuide::MARKER), "repère de destination sur la minicarte");
    const int points = static_cast<int>(minimap->get_route().size());
    // A line needs at least two points.
    r._check(points >= 2, engine::format("itinéraire posé sur la minicarte (%d points)", points));
    const engine::render::Image route_shot = co_await MinimapScenario::live_shot(tree, SHOT_ROUTE);
    if (!places || !minimap || !player_node) co_return r._fail("appli Lieux, minicarte ou joueur disparu");
    // Only the app is closed, without a stop on the guide: the arrival below has to end the
    // guidance.
    places->close();

    // Drawn: the route and the pin change the minimap's disk from the icon's picture.
    if (!icon_shot.is_empty() && !route_shot.is_empty()) {
        // Compared within the minimap's disk, and only when both pictures exist. The share is a
        // fraction, so 0.034 is reported as 3.4 %.
        const MinimapScenario::Changed diff = MinimapScenario::changed(icon_shot, route_shot, minimap->disk());
        r._check(diff.inside > 0.0, engine::format("l'itinéraire change le disque de la minicarte (%.1f %% dedans)", diff.inside * 100.0));
    }

    put_player(*player(), shop->xz + glm::dvec2(3.0, 0.0));
    // A guide that disappears also ends the wait, instead of using it up; the check below then
    // demands that the guide still exists and is inactive, so a lost node does not pass for an
    // arrival.
    const bool ended = co_await r._wait_until([guide] { return !guide || !guide->active(); }, ARRIVAL_WAIT);
    if (!minimap) co_return r._fail("minicarte disparue");
    r._check(ended && guide && !guide->active(), "arrivé : guidage effacé");
    r._check(!minimap->get_markers().contains(GpsGuide::MARKER), "arrivé : repère retiré de la minicarte");
}

}  // namespace game
