// GameMissionWorld: the police, the fights, the home, the driver mode and the autosaves.
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.h"
#include "src/home/contracts/home_service.h"
#include "src/missions/jeu/game_mission_world.h"
#include "src/player/contracts/player_character.h"
#include "src/police/contracts/adult_systems.h"
#include "src/police/contracts/wanted_system.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/ui/contracts/autosave_requests.h"

namespace game::missions {
namespace {

// Handed over by fight() as the options of make_hostile(); being a JSON object, it passes that
// method's form test and reaches the fight system unchanged.
const Json FIGHT_OPTIONS = {{"provoque", true}, {"resistance", 1}};

// Gives null without a tree or without the service, so each caller tests the result: the readers
// fall back to 0 or false and the writers do nothing.
WantedSystem* wanted_in(engine::SceneTree* tree) {
    return tree ? tree->service<WantedSystem>(WantedSystem::NODE_NAME).get() : nullptr;
}

}  // namespace

// The lookup is made afresh on each call and nothing is kept, so a caller must test the pointer
// every time. One group name serves CrimeWatch, PlayerHealth and Hostiles, and T tells which is
// wanted. The template's body is in this source file, so only calls made here can instantiate it
// implicitly.
template <class T>
T* GameMissionWorld::adult_system() const {
    engine::SceneTree* t = tree();
    return t ? t->first_in_group<T>(ADULT_SYSTEMS_GROUP) : nullptr;
}

int GameMissionWorld::wanted_level() const {
    const WantedSystem* w = wanted_in(tree());
    return w ? w->level() : 0;
}

void GameMissionWorld::set_wanted(int level) {
    if (WantedSystem* w = wanted_in(tree())) w->set_level(level);
}

bool GameMissionWorld::police_sees_player() const {
    const WantedSystem* w = wanted_in(tree());
    return w && w->player_in_sight();
}

int GameMissionWorld::arrests() const {
    const WantedSystem* w = wanted_in(tree());
    return w ? w->arrests() : 0;
}

void GameMissionWorld::report_crime(std::string_view kind) {
    if (WantedSystem* w = wanted_in(tree())) w->report_crime(kind);
}

// The second component of xz is the world's z. The height comes from the player, or is 0 without
// one: (10, 20) with the player at height 3 asks about the point (10, 3, 20).
int GameMissionWorld::witnesses(glm::dvec2 xz, double radius) const {
    const CrimeWatch* watch = adult_system<CrimeWatch>();
    if (!watch) return 0;
    const PlayerCharacter* p = player();
    const double y = p ? p->world_origin().y : 0.0;
    return watch->witnesses({xz.x, y, xz.y}, radius);
}

int GameMissionWorld::crashes() const {
    const PlayerHealth* h = adult_system<PlayerHealth>();
    return h ? h->crash_count() : 0;
}

// Without a health system the player counts as unhurt, so a test for low health does not come true
// by default.
double GameMissionWorld::player_health() const {
    const PlayerHealth* h = adult_system<PlayerHealth>();
    return h ? h->ratio() : 1.0;
}

// Returns false when the system is absent or the person no longer exists. Options that are not an
// object are replaced by an empty one, so add() can rely on the form.
bool GameMissionWorld::make_hostile(NodeRef person, const Json& opts) {
    Hostiles* hostiles = adult_system<Hostiles>();
    engine::Node* n = person.get();
    return hostiles && n && hostiles->add(*n, opts.is_object() ? opts : Json::object());
}

bool GameMissionWorld::fight(NodeRef person) { return make_hostile(person, FIGHT_OPTIONS); }

// Anything that leaves nobody to fight counts as won: no fight system, a person who is gone, or an
// empty state. A step waiting on this therefore cannot wait for ever on a vanished opponent, but
// true does not prove that a fight took place.
bool GameMissionWorld::fight_won(NodeRef person) const {
    const Hostiles* hostiles = adult_system<Hostiles>();
    if (!hostiles) return true;
    const engine::Node* n = person.get();
    if (!n) return true;
    const std::string state = hostiles->state(*n);
    return state.empty() || state == "hors_combat";
}

// An empty string also covers a missing system or person, so it cannot be used to tell those cases
// apart.
std::string GameMissionWorld::hostile_state(NodeRef person) const {
    const Hostiles* hostiles = adult_system<Hostiles>();
    const engine::Node* n = person.get();
    return hostiles && n ? hostiles->state(*n) : "";
}

int GameMissionWorld::actor_hits(NodeRef person) const {
    const Hostiles* hostiles = adult_system<Hostiles>();
    const engine::Node* n = person.get();
    return hostiles && n ? hostiles->hits(*n) : 0;
}

void GameMissionWorld::calm_actor(NodeRef person) {
    Hostiles* hostiles = adult_system<Hostiles>();
    if (engine::Node* n = person.get(); hostiles && n) hostiles->remove(*n);
}

int64_t GameMissionWorld::home_count(std::string_view what, std::string_view id) const {
    engine::SceneTree* t = tree();
    const HomeService* home = t ? t->first_in_group<HomeService>(HomeService::GROUP) : nullptr;
    return home ? whole_from(home->count(what, id)) : 0;
}

Json GameMissionWorld::home_place(std::string_view which) const {
    engine::SceneTree* t = tree();
    const HomeService* home = t ? t->first_in_group<HomeService>(HomeService::GROUP) : nullptr;
    const std::optional<glm::dvec3> p = home ? home->place(which) : std::nullopt;
    // An empty object is the answer for no place, and a NaN or infinite coordinate gets the same
    // answer instead of entering the JSON.
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) return Json::object();
    std::string nom;
    // A value in p implies that home was found, so the shop's name can be read without another
    // test. A place of any other kind is still returned, with an empty name.
    if (which == "porte") nom = "Chez moi";
    else if (which == "magasin") nom = home->shop_name();
    else if (which == "retrait") nom = "Retrait des meubles";
    // For "porte" at (12, 0, -30), the reference is "logement:porte", the name "Chez moi", and the
    // ground pair is made from 12 and -30.
    return {{"ref", "logement:" + std::string(which)}, {"nom", nom}, {"xz", xz_json({p->x, p->z})},
            {"position", point_json(*p)}, {"yaw", 0.0}};
}

std::string GameMissionWorld::busy() const {
    engine::SceneTree* t = tree();
    const DriverMode* rides = t ? t->first_in_group<DriverMode>(DriverMode::GROUP) : nullptr;
    return rides && rides->has_current_ride() ? "course" : "";
}

// Locking first takes the driver offline. Unlocking only lifts the lock: nothing here puts the
// driver back online.
void GameMissionWorld::lock_activities(bool on) {
    engine::SceneTree* t = tree();
    DriverMode* rides = t ? t->first_in_group<DriverMode>(DriverMode::GROUP) : nullptr;
    if (!rides) return;
    if (on) rides->go_offline();
    rides->set_locked(on);
}

void GameMissionWorld::request_save(std::string_view reason) {
    if (engine::SceneTree* t = tree()) {
        // The lambda copies the view, not the characters behind it, so a receiver that needs the
        // reason after the call must make its own string.
        t->for_each_in_group<AutosaveRequests>(AutosaveRequests::GROUP, [reason](AutosaveRequests& s) { s.autosave(reason); });
    }
}

}  // namespace game::missions
