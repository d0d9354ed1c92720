/*
 * Plays two deaths and puts each arrival through the same checks: a drowning at the wheel, then a
 * death requested straight from the respawn service while the content kind is "enfant". The
 * entrance to expect is worked out before each death, from the place where it happens, and handed
 * by value to the arrival checks. Everything runs as coroutines that give control back at each
 * wait, so the player, car, menu and respawn service are held in references that are tested again
 * before later use. Checks whose result is tested end the run on failure; the others let it go on.
 */
#include "src/player/scenarios/urgences_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/player.h"
#include "src/player/player_respawn.h"
#include "src/profiles/content_policy.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "src/ui/death_screen.h"
#include "src/ui/pause_menu.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

std::string point_text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

// The cast gives null both for an id without an object and for an object that is not a node, so
// callers must accept null.
const engine::Node* node_of(std::uint64_t id) { return dynamic_cast<const engine::Node*>(engine::Object::from_id(id)); }

std::string name_of(const engine::Node* n) { return n ? n->name() : std::string("?"); }

// The node's names from the root down, "/Main/Nantes/...".
std::string path_of(const engine::Node* n) {
    std::string path;
    // Each parent is put in front of what is already built, which leaves the root first; a null
    // node skips the loop and yields "?".
    for (; n; n = n->parent()) path = "/" + n->name() + path;
    return path.empty() ? "?" : path;
}

std::string underscored(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// Does nothing when the tree holds no ContentPolicy.
void set_kind(engine::SceneTree& tree, std::string_view kind) {
    if (ContentPolicy* policy = ContentPolicy::find(tree)) policy->set_kind(kind);
}

// What stands at the arrival: under the player, and around the entrance.
void print_diagnostics(const std::string& label, const Player& p, const PublicPlace& expected) {
    const engine::physics::PhysicsWorld* world = p.physics_world();
    if (!world) return;
    engine::physics::BodyHandle self[1] = {p.body() ? p.body()->handle() : engine::physics::BodyHandle{}};
    // The array always has one element, but the span is empty when the player has no body, so the
    // default handle never reaches a filter. Both queries view this local array.
    const std::span<const engine::physics::BodyHandle> exclude(self, p.body() ? 1 : 0);
    const glm::vec3 at = p.global_position();
    const float ground = static_cast<float>(ScenarioLauncher::_drawn_ground(at));
    engine::physics::RayQuery ray;
    // The ray is centred on the drawn ground, not on the player: with ground at 5.2 it runs from
    // 8.2 down to 2.2, so it shows whether something solid lies near the visible surface.
    ray.from = {at.x, ground + 3.0f, at.z};
    ray.to = {at.x, ground - 3.0f, at.z};
    ray.filter.exclude = exclude;
    const std::optional<engine::physics::RayHit> hit = world->cast_ray(ray);
    const glm::vec3 door(static_cast<float>(expected.access_xz.x), 0.0f, static_cast<float>(expected.access_xz.y));
    engine::physics::OverlapQuery q;
    q.shape = engine::physics::QueryShape::sphere(PlayerRespawn::CLEAR_RADIUS);
    // The entrance carries no height, so its y comes from the drawn ground, with the sphere's
    // centre 1 m above it.
    q.pose.position = {door.x, static_cast<float>(ScenarioLauncher::_drawn_ground(door + glm::vec3(0, 50, 0))) + 1.0f, door.z};
    q.filter.exclude = exclude;
    std::array<engine::physics::OverlapHit, 8> hits;
    const int n = world->overlap(q, hits);
    std::string shapes;
    for (int i = 0; i < n; ++i) {
        const engine::Node* body = node_of(hits[static_cast<size_t>(i)].user_data);
        // Each entry reads body/parent, separated by spaces; a hit that leads to no node gives
        // "?/?".
        shapes += (shapes.empty() ? "" : " ") + name_of(body) + "/" + name_of(body ? body->parent() : nullptr);
    }
    engine::log::report(engine::format("Scenario: urgences %s : formes à l'arrivée %s", label.c_str(),
                                       shapes.empty() ? "aucune" : shapes.c_str()));
    std::string under = "rien";
    if (hit) {
        const engine::Node* body = node_of(hit->user_data);
        under = "[" + name_of(body) + ", " + point_text(hit->point) + ", " + path_of(body) + "]";
    }
    engine::log::report(engine::format("Scenario: urgences %s : sous l'arrivée %s", label.c_str(), under.c_str()));
}

}  // namespace

engine::Task<void> UrgencesScenario::respawn_checks(ScenarioLauncher& r, std::string label, PublicPlace expected) {
    // Gives the player simulated time to settle before floor contact and velocity are read; the
    // player is looked up only afterwards.
    co_await r._wait_sim(1.5);
    const engine::ObjectRef<Player> p(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!p) co_return r._fail("joueur introuvable");
    const glm::vec3 at = p->global_position();
    // Horizontal distance only; height is judged separately against the drawn ground.
    const double off = glm::length(glm::dvec2(at.x, at.z) - expected.access_xz);
    const double ground = ScenarioLauncher::_drawn_ground(at);
    const glm::vec3 v = p->velocity();
    engine::log::report(engine::format("Scenario: urgences %s : %s à %.1f m du trottoir de %s, sol dessiné %.2f, au sol %s, vitesse %s",
                                       label.c_str(), point_text(at).c_str(), off, expected.nom.c_str(), ground,
                                       p->is_on_floor() ? "oui" : "non", point_text(v).c_str()));
    r._progress("réapparition " + label);
    // Logged ahead of the checks, so the surroundings are on record whichever of them fails.
    print_diagnostics(label, *p.get(), expected);
    r._check(off < ENTRANCE_REACH,
             engine::format("%s : devant l'entrée des urgences (%s, à %.1f m)", label.c_str(), expected.nom.c_str(), off));
    const WaterZones* zones = WaterZones::find(*r.tree());
    // Without a WaterZones service the player counts as dry.
    const bool wet = zones && zones->map().is_in_water(glm::dvec3(at));
    r._check(!wet, engine::format("%s : hors de l'eau", label.c_str()));
    // Up to half a metre below the drawn ground is tolerated: with ground at 5.0, a height of 4.6
    // passes and 4.4 fails.
    r._check(at.y - ground > -0.5, engine::format("%s : au-dessus du sol", label.c_str()));
    r._check(p->is_on_floor(), engine::format("%s : debout, posé", label.c_str()));
    const glm::vec3 f = p->forward();
    // A body facing straight up or down has no horizontal heading, and normalizing a zero vector
    // would give NaN. The zero vector used instead yields a cosine of 0, which fails the check.
    const glm::dvec2 flat = glm::length(glm::vec2(f.x, f.z)) > 1e-4f ? glm::normalize(glm::dvec2(f.x, f.z)) : glm::dvec2(0.0);
    // The entrance normal's second component runs opposite to world z, hence the minus. A normal
    // of (0, 1) becomes (0, -1), and a heading of (0.6, -0.8) then scores 0.8, above the 0.7
    // required.
    const double facing = glm::dot(flat, glm::dvec2(expected.nx, -expected.ny));
    r._check(facing > FACING, engine::format("%s : tourné vers la rue", label.c_str()));
    co_await r._capture("urgences_" + underscored(label));
}

engine::Task<void> UrgencesScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    // The car is made only when there is a player; the raw pointer goes into a reference at once
    // because the car may disappear during the waits below.
    VehicleBase* made = player ? co_await VoitureEssai::citadine(tree) : nullptr;
    const engine::ObjectRef<VehicleBase> car(made);
    const engine::ObjectRef<PlayerRespawn> respawn = tree.service<PlayerRespawn>(PlayerRespawn::NODE_NAME);
    if (!r._check(player && car && respawn, "joueur, citadine et PlayerRespawn")) co_return;
    set_kind(tree, "tout_public");

    // At the wheel.
    if (!co_await VoitureEssai::monter(r, player, car)) co_return;

    const glm::dvec2 loire = TerrainManager::gps_to_world(LOIRE.x, LOIRE.y);
    // Computed from the drowning point before the car is moved there. Without a registered
    // entrance there is nothing to compare with, so the run stops here.
    std::optional<PublicPlace> expected = PublicPlaces::respawn_point(glm::dvec3(loire.x, 0.0, loire.y));
    if (!r._check(expected.has_value(), "urgences dans le registre")) co_return;

    // Into the Loire: the sinking car drowns its driver.
    // Shared: the connection may outlive this scenario when the death never comes.
    const auto died = std::make_shared<bool>(false);
    // Connected before the car is dropped, so the death cannot come before the listener.
    respawn->died.connect_one_shot(&r, [died](const std::string&) { *died = true; });
    if (!car) co_return r._fail("citadine disparue");
    car->place_at(glm::dvec3(loire.x, LOIRE_LEVEL + 1.0, loire.y), car->global_transform().yaw());
    // The wait reads the flag through a plain pointer: g++ 12 destroys a lambda written inside
    // a co_await expression twice, which would drop one reference too many from `died`.
    const bool* dead = died.get();
    co_await r._wait_until([dead] { return *dead; }, 30.0);
    if (!r._check(*died, "noyade : le joueur meurt")) co_return;
    // Looks the screen up on every call, so a screen that does not exist counts as not shown.
    const auto screen_shown = [&tree] {
        const auto screen = tree.service<DeathScreen>(DeathScreen::NODE_NAME);
        return screen && screen->is_visible();
    };
    // The screen may come a little after the death signal. The wait's own outcome is not used; the
    // check below reads the screen again.
    co_await r._wait_until(screen_shown, 3.0);
    r._check(screen_shown(), "écran de mort affiché");
    r._progress("noyade");
    // A vanished service also ends the wait, so the next check tests for both its presence and its
    // being idle.
    co_await r._wait_until([respawn] { return !respawn || !respawn->busy(); }, 60.0);
    if (!r._check(respawn && !respawn->busy(), "réapparition terminée")) co_return;
    co_await respawn_checks(r, "noyade", *expected);
    r._check(!screen_shown(), "écran de mort retiré");
    r._check(player && !player->is_driving(), "à pied après la réapparition");

    // The children's audience, from Pirmil: a soft respawn.
    set_kind(tree, "enfant");
    const engine::ObjectRef<PauseMenu> menu = tree.service<PauseMenu>(PauseMenu::NODE_NAME);
    if (!r._check(menu && player, "menu de pause présent")) co_return;
    menu->teleport_to(engine::io::Json{{"id", "pirmil"}, {"name", "Pirmil"}, {"lon", PIRMIL.x}, {"lat", PIRMIL.y}, {"height", 1.2}});
    // The landing has to be over before the position is read, since the expected entrance is
    // derived from where the player really stands.
    co_await r._wait_until([menu] { return !menu || !menu->landing(); }, 35.0);
    co_await r._wait_sim(1.0);
    if (!player || !respawn) co_return r._fail("joueur introuvable");
    expected = PublicPlaces::respawn_point(player->world_origin());
    if (!r._check(expected.has_value(), "urgences dans le registre depuis Pirmil")) co_return;
    // Started without being awaited, so that the loop below can watch the screen while the respawn
    // is running.
    r.start(respawn->player_died("test", ""));
    bool shown = false;
    co_await r._wait_until([&] {
        // Latches: a screen seen at a single poll is remembered even if it is gone by the end of
        // the respawn.
        shown = shown || screen_shown();
        return !respawn || !respawn->busy();
    }, 60.0);
    r._check(!shown, "Roviz Ozuzoro : pas d'écran de mort (réapparition douce)");
    co_await respawn_checks(r, "Roviz Ozuzoro depuis Pirmil", *expected);
    set_kind(tree, "tout_public");
}

}  // namespace game
