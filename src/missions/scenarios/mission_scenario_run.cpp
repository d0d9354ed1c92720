// The mission scenarios in the running game: one catalogue mission played to its success by the
// autopilot ("mission:<id>"), and the profile screen on a profiles file of its own ("qui_joue").

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/jeu/mission_givers.h"
#include "src/missions/jeu/mission_service.h"
#include "src/missions/moteur/mission_objective.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "src/missions/scenarios/game_autopilot_port.h"
#include "src/missions/scenarios/mission_autopilot.h"
#include "src/missions/scenarios/mission_scenario.h"
#include "src/player/player.h"
#include "src/police/contracts/adult_systems.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/ui/contracts/autosave_requests.h"
#include "src/rides/ride_beacon.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/minimap.h"
#include "src/ui/mission_hud.h"
#include "src/ui/missions_app.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"
#include "src/ui/profile_screen.h"
#include "src/world/mission_lieux.h"

namespace game::missions {

namespace {

using S = MissionScenario;
namespace in = engine::input;

constexpr double GIVER_AREA = 150.0;   // m built around the giver
constexpr double GIVER_EAST = 6.0;     // m east of the giver's place the player stands
constexpr double TALK_EAST = 1.6;      // m east of the giver when talking
constexpr double MARKER_WAIT = 2.0;    // s for the minimap target
// Upper bound on Left presses, so a home screen that lacks the missions entry cannot loop forever.
constexpr int PHONE_LEFT_TRIES = 4;

// Gives null when the tree has no root, when no node has the name, or when the node found is of
// another type, so callers test one pointer for all three cases.
template <class T>
T* named(const engine::SceneTree& tree, std::string_view name) {
    engine::Node* root = tree.root();
    return root ? dynamic_cast<T*>(root->find_child(name, true)) : nullptr;
}

// The switch has no default, so a value outside the listed states falls through to the "?" below.
const char* state_name(MissionRun::State state) {
    switch (state) {
        case MissionRun::State::PROPOSED: return "PROPOSED";
        case MissionRun::State::RUNNING: return "RUNNING";
        case MissionRun::State::SUCCEEDED: return "SUCCEEDED";
        case MissionRun::State::FAILED: return "FAILED";
        case MissionRun::State::ABANDONED: return "ABANDONED";
    }
    return "?";
}

bool has_marker(const Minimap* minimap, std::string_view id) {
    return minimap && minimap->get_markers().find(id) != minimap->get_markers().end();
}

int count_kind(const Minimap* minimap, std::string_view kind) {
    int n = 0;
    if (!minimap) return 0;
    for (const auto& entry : minimap->get_markers()) {
        if (entry.second.kind == kind) ++n;
    }
    return n;
}

// Asks the service for its offers on every call, so the same question before and after a reset, a
// win or a reload reflects the state at that moment.
bool proposed(MissionService& service, std::string_view id) {
    for (const Json& offer : service.proposals()) {
        if (text_of(offer, "id") == id) return true;
    }
    return false;
}

bool beacon_on(const MissionService& service) {
    const RideBeacon* beacon = service.beacon();
    return beacon && beacon->active();
}

// Matches any part of a row's text, so a title is found even when the row adds a mark, a date or
// an amount around it.
bool has_row(const PhoneListRows& rows, std::string_view text) {
    for (const PhoneListRow& row : rows) {
        if (row.text.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string row_texts(const PhoneListRows& rows) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const PhoneListRow& row : rows) texts.push_back(row.text);
    return engine::join(texts, " | ");
}

std::string proposed_ids(MissionService& service) {
    std::vector<std::string> ids;
    for (const Json& offer : service.proposals()) ids.push_back(text_of(offer, "id"));
    return engine::join(ids, ", ");
}

// Clears the file with its temporary and backup companions. The results are ignored because any of
// the three may not exist, which is normal before a first write.
void remove_save_files(const std::filesystem::path& path) {
    for (const char* suffix : {"", ".tmp", ".bak"}) (void)engine::io::remove_file(path.string() + suffix);
}

void remove_with_tmp(const std::filesystem::path& path) {
    (void)engine::io::remove_file(path);
    (void)engine::io::remove_file(path.string() + ".tmp");
}

}  // namespace

// Sends the press and then the release at once, in the same call. Callers await a frame before
// they look at the effect on screens.
void MissionScenario::_key(in::Scancode position, in::KeyCode code) {
    for (const bool down : {true, false}) in::Input::dispatch(in::InputEvent::key(code, position, down));
}

engine::Task<void> MissionScenario::_shot(ScenarioLauncher& r, std::string step) {
    // Tested before the pause, so a headless run loses no time here as well as taking no picture.
    if (engine::os::Machine::is_headless()) co_return;
    // The profile screen pauses the game: the pause counts on while it is paused.
    if (r.tree()->is_paused()) {
        co_await engine::seconds(SHOT_PAUSE, {.during_pause = true});
    } else {
        co_await r._wait_sim(SHOT_PAUSE);
    }
    co_await r._capture(std::move(step));
}

// Wraps _run_mission with the profile work. For a mission open to adults only, played under
// another profile, it first checks that the mission is neither offered, posted on the map nor
// startable, then switches to the adult profile, plays, and puts the former kind back. Other
// missions go straight to the play.
engine::Task<void> MissionScenario::run(ScenarioLauncher& r, std::string id) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<MissionService> service(tree.first_in_group<MissionService>(MissionService::GROUP));
    const Json def = MissionLibrary::shared().get_def(id);
    ContentPolicy* policy = ContentPolicy::find(tree);
    const std::string kind_before = policy ? policy->kind() : std::string();
    const Json* publics = find_key(def, "publics");
    // The list must hold "adulte" and nothing else: a mission for both "enfant" and "adulte" is
    // not adult-only and skips the refusal checks.
    const bool adult_only = publics && publics->is_array() && publics->size() == 1 && (*publics)[0] == "adulte";
    if (service && service->world()) service->world()->set_wanted(0);
    bool switched = false;
    if (adult_only && service && policy && kind_before != "adulte") {
        service->reset();
        // The needed missions are granted first, so that the refusal tested below comes from the
        // profile and not from a missing prerequisite.
        _grant_prerequisites(service->progress(), MissionLibrary::shared(), def);
        auto* givers = dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME));
        if (givers) givers->mark_dirty();
        co_await r._wait_sim(0.6);
        if (!service) co_return r._fail("missions disparues");
        const char* k = kind_before.c_str();
        r._check(!proposed(*service.get(), id), engine::format("profil %s : %s n'est pas proposée", k, id.c_str()));
        // Both lists are searched: the givers that are wanted and the entries already held. Either
        // one naming the mission fails the check.
        bool giver_seen = false;
        if (givers) {
            for (const Json& w : givers->wanted()) giver_seen = giver_seen || text_of(w, "id") == id;
            for (const MissionGivers::Entry& e : givers->entries()) giver_seen = giver_seen || e.id == id;
        }
        r._check(!giver_seen, engine::format("profil %s : aucun donneur de %s sur la carte", k, id.c_str()));
        // The start is really attempted and must return false; only then is the reason asked,
        // which must be the profile.
        const bool refused = !service->start(id) && service->availability(id) == "profil";
        r._check(refused, engine::format("profil %s : lancement de %s refusé", k, id.c_str()));
        // The adult systems group must have a node while the health and hostile groups are empty.
        // Empty groups alone would prove nothing if the node behind them were absent.
        const bool calm = tree.first_in_group<engine::Node>(game::ADULT_SYSTEMS_GROUP) != nullptr &&
                          tree.group_size("player_health") == 0 && tree.group_size("hostiles") == 0;
        r._check(calm, engine::format("profil %s : ni santé ni PNJ hostiles dans la scène", k));
        policy->set_kind("adulte");
        switched = true;
        co_await engine::next_frame();
    }
    co_await _run_mission(r, id);
    // Reached whichever way _run_mission returned, including after a failed check, so the wanted
    // level and the profile are restored in those cases too.
    if (adult_only && service) {
        if (service->world()) service->world()->set_wanted(0);
        if (switched) {
            // A mission still running is abandoned while the adult profile is in force, before the
            // former kind returns.
            if (service->current()) service->abandon();
            // The policy is looked up again rather than reusing the pointer taken before the long
            // play.
            if (ContentPolicy* p = ContentPolicy::find(tree)) p->set_kind(kind_before);
        }
    }
}

// Plays one mission from a fresh state. It resets missions and money, grants the prerequisites,
// freezes the clock, starts the mission by its giver or by the phone, then lets the autopilot play
// step after step. At the end it compares the outcome with the wallet, the history, the guidance
// and the save. After waits the object references are tested again, because nodes may have left
// the scene meanwhile.
engine::Task<void> MissionScenario::_run_mission(ScenarioLauncher& r, std::string id) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<MissionService> service(tree.first_in_group<MissionService>(MissionService::GROUP));
    const engine::ObjectRef<MissionHud> hud(named<MissionHud>(tree, MissionHud::NODE_NAME));
    const engine::ObjectRef<MissionsApp> app(named<MissionsApp>(tree, MissionsApp::NODE_NAME));
    const engine::ObjectRef<PhoneApp> phone(named<PhoneApp>(tree, PhoneApp::NODE_NAME));
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    if (!r._check(player && service && hud && app && phone && minimap,
                  "joueur, missions, affichage, appli Missions, téléphone, minicarte")) {
        co_return;
    }
    MissionLibrary& library = MissionLibrary::shared();
    const Json def = library.get_def(id);
    if (!r._check(def.is_object() && !def.empty(), engine::format("mission %s au catalogue", id.c_str()))) co_return;
    const std::vector<std::string> problems = library.validate(def);
    r._check(problems.empty(), engine::format("format valide %s", engine::join(problems, "; ").c_str()));
    const ContentPolicy* policy = ContentPolicy::find(tree);
    r._check(policy && policy->mission_allowed(def),
             engine::format("permise au profil %s", policy ? policy->kind().c_str() : "?"));

    // The resets come before the grants and before the balance is read: the history entries must
    // land in the new progress, and the reward is measured from the reset wallet.
    service->reset();
    Wallet* wallet = Wallet::find(tree);
    if (wallet) wallet->reset();
    _grant_prerequisites(service->progress(), library, def);
    if (WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) {
        clock->freeze();
        const std::vector<std::string> args = engine::os::UserArgs::current().all();
        // The arguments are kept in a local vector because hour_option takes a view of them. A
        // valid command line hour wins over the definition's.
        clock->set_time(hour(def, hour_option(args)));
    }
    // The standard test car, made now: the autopilot takes it when a step needs a car.
    (void)co_await VoitureEssai::citadine(tree);
    if (!service || !player) co_return r._fail("missions ou joueur disparu");
    // Starting balance for the reward check at the end; 0 stands in when there is no wallet, and
    // that check then fails on the missing wallet itself.
    const int64_t before = wallet ? wallet->cents() : 0;

    const Json* giver = find_key(def, "donneur");
    // Only a giver of type "pnj" is met in the street. A mission with another type of giver, or
    // with none, starts from the phone.
    if (giver && text_of(*giver, "type") == "pnj") {
        co_await _start_by_giver(r, *service.get(), id, def);
    } else {
        co_await _start_by_phone(r, *service.get(), id);
    }
    if (!service) co_return r._fail("missions disparues");
    // A raw pointer, so the loop compares it with the service's current run before reading through
    // it. Once the two differ, the mission has ended or been replaced.
    MissionRun* run = service->current();
    if (!r._check(run && run->id == id, engine::format("mission %s en cours", id.c_str()))) co_return;
    r._check(service->objective_progress.connection_count() > 0, "affichage relié au service");
    co_await r._wait_sim(0.6);
    co_await _shot(r, engine::format("mission_%s_0_depart", id.c_str()));

    GameAutopilotPort port(r);
    int played = 0;
    // MAX_STEPS bounds the rounds, so a mission that keeps returning to earlier steps still ends,
    // and is then reported as not won.
    while (service && service->current() == run && run->is_active() && played < MAX_STEPS) {
        ++played;
        // Taken before the play, since a step counts as passed when the run's index differs from
        // this value or the run is no longer current.
        const int index = run->step_index;
        const std::string step_id = run->step_id();
        r._progress(engine::format("mission %s : étape %s", id.c_str(), step_id.c_str()));
        co_await r._wait_sim(0.3);
        if (!service || service->current() != run) break;
        // A step without a guide has nothing to point at, so the text, marker and beacon checks
        // are left out for it.
        if (run->objective && !run->objective->guide().empty()) {
            const bool shown = (hud && !hud->objective_text().empty()) || !service->progress_text().empty();
            r._check(shown, engine::format("objectif affiché (%s)", service->progress_text().c_str()));
            const Minimap* mm = minimap.get();
            // The reference is tested before the raw pointer is used, so a minimap that leaves the
            // scene during the wait gives false instead of a read through a stale pointer.
            const auto marked = [mm, minimap] { return minimap && has_marker(mm, MissionService::MARKER); };
            co_await r._wait_until(marked, MARKER_WAIT);
            if (!service || service->current() != run) break;
            // The marker is looked up again here rather than trusting the wait, whose result is
            // dropped: after a timeout this check is what fails.
            r._check(marked() && beacon_on(*service.get()),
                     engine::format("%s : repère sur la minicarte et balise", step_id.c_str()));
            const Json full = run->objective->full_guide();
            const Json* targets = find_key(full, "cibles");
            // A single target is already covered by the marker check. With several, for example 3,
            // the minimap must hold exactly 3 markers of the target kind.
            if (targets && targets->is_array() && targets->size() > 1) {
                const int n = static_cast<int>(targets->size());
                r._check(count_kind(minimap.get(), MinimapTargets::KIND) == n,
                         engine::format("%s : %d cibles sur la minicarte", step_id.c_str(), n));
                co_await _shot(r, engine::format("mission_%s_%d_%s_cibles", id.c_str(), played, step_id.c_str()));
            }
        }
        // The waits and the screenshot above may have let the mission end, and the autopilot below
        // receives the run by reference, so it must still be the current one.
        if (!service || service->current() != run) break;
        co_await MissionAutopilot::drive(port, *service.get(), *run);
        MissionService* svc = service.get();
        // The tests run from the widest to the narrowest: service gone, run replaced, index
        // changed. The run is read last, once it is known to be current. The last step has no next
        // index, so there it is the change of current run that ends the wait.
        const auto moved_on = [svc, service, run, index] {
            return !service || svc->current() != run || run->step_index != index;
        };
        co_await r._wait_until(moved_on, STEP_TIMEOUT);
        if (!service) co_return r._fail("missions disparues");
        if (!r._check(moved_on(), engine::format("étape %s franchie (%s)", step_id.c_str(),
                                                 service->progress_text().c_str()))) {
            // The run is abandoned so that a stuck mission does not stay active for whatever the
            // runner plays next.
            co_return service->abandon();
        }
        co_await _shot(r, engine::format("mission_%s_%d_%s", id.c_str(), played, step_id.c_str()));
    }
    if (!service) co_return r._fail("missions disparues");
    // The run ended, or it still runs after MAX_STEPS; either way `last()` or `current()` holds it.
    const MissionRun* ended = service->current() == run ? run : service->last();
    if (!ended) co_return r._fail("mission introuvable à la fin");
    // Both are required: the SUCCEEDED state and a true "ok" in the result, which counts as false
    // when the key is absent.
    const bool won = ended->state == MissionRun::State::SUCCEEDED && ended->result.value("ok", false);
    if (!r._check(won, engine::format("mission réussie (%s)", state_name(ended->state)))) {
        if (service->current()) service->abandon();
        co_return;
    }
    const int64_t total = ended->result.value("total", int64_t{0});
    // What the player paid less what was advanced. Cab fares are stored as negative advances, so
    // subtracting them adds to the spending: with "paye" 300 and an advance of -850, spent is 300
    // + 850 = 1150.
    const int64_t spent = whole_of(ended->facts, "paye", 0) - whole_of(ended->facts, MissionAutopilot::ADVANCE_FACT, 0);
    const Json* reward = find_key(def, "recompense");
    const int64_t base = reward ? whole_of(*reward, "euros", 0) : 0;
    const int64_t now = wallet ? Wallet::find(tree)->cents() : 0;
    // The wallet must match to the cent: starting from 0 with a total of 2500 and 1150 spent, it
    // must hold 1350. The total may exceed the base reward because of bonuses but may not be below
    // it.
    r._check(wallet && now == before + total - spent && total >= base,
             engine::format("récompense versée : %s (%s + bonus)", Wallet::format(total).c_str(),
                            Wallet::format(base).c_str()));
    r._check(service->progress().wins(id) >= 1, "historique : réussie");
    r._check(hud && hud->result_visible(), "écran de réussite");
    // Guidance shows in three places, and all three must be cleared: the minimap marker, the route
    // and the beacon.
    const bool unguided = !has_marker(minimap.get(), MissionService::MARKER) && service->route().empty() &&
                          !beacon_on(*service.get());
    r._check(unguided, "guidage retiré");
    const Json save = service->to_save();
    const Json* running = find_key(save, "en_cours");
    const Json* history = find_key(save, "historique");
    // The running mission may be absent from the save or present as null; both mean that none is
    // in progress.
    r._check((!running || running->is_null()) && history && history->contains(id),
             "sauvegarde : historique, plus de mission en cours");
    co_await _shot(r, engine::format("mission_%s_fin", id.c_str()));
    co_await r._wait_sim(1.0);
    if (!service) co_return r._fail("missions disparues");
    // Clients left in the crowd are only counted for the final report; their number fails no
    // check.
    int clients = 0;
    tree.for_each_in_group("npc", [&clients](engine::Node& n) {
        if (n.has_meta("ride_client")) ++clients;
    });
    int handlers = 0;
    for (const auto& child : service->get_children()) {
        // Children already queued for deletion are left out, since they stay in the list until
        // they are really freed. One live handler is tolerated by the check below.
        if (child && child->name().starts_with("RidePassenger") && !child->is_queued_for_deletion()) ++handlers;
    }
    r._check(handlers <= 1, "passager rendu à la foule");
    engine::log::report(engine::format("Scenario: mission %s réussie en %.0f s de jeu, %s, note %d, %d client(s) encore posé(s)",
                                       id.c_str(), ended->elapsed, Wallet::format(total).c_str(),
                                       static_cast<int>(ended->result.value("note", int64_t{0})), clients));
}

// Starts the mission as a player on foot would: waits for the area around the giver, stands nearby
// until the giver is posted, moves within talking distance and presses the interact key. It
// returns early when the place cannot be resolved or no giver appears, and its caller then finds
// no current run and stops.
engine::Task<void> MissionScenario::_start_by_giver(ScenarioLauncher& r, MissionService& svc, std::string id, Json def) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<MissionService> service(&svc);
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    const Json* giver = find_key(def, "donneur");
    const std::string role = giver ? text_of(*giver, "acteur") : std::string();
    const Json* aliases = find_key(def, "lieux");
    // The definition's own "lieux" go along with the place name; an empty object stands in when
    // the mission defines none.
    const Json place = MissionLieux::resolve(giver ? text_of(*giver, "lieu") : std::string(),
                                             aliases ? *aliases : Json::object(), &tree);
    glm::dvec2 xz{0.0};
    if (!r._check(step_rules::place_xz(place, xz), engine::format("lieu du donneur de %s", id.c_str()))) co_return;
    const bool built = co_await r._wait_area(xz, GIVER_AREA, engine::format("donneur de %s", id.c_str()));
    (void)built;
    if (!service || !player) co_return r._fail("missions ou joueur disparu");
    GameAutopilotPort port(r);
    // The player leaves any vehicle first, because the placements that follow are meant for
    // someone on foot.
    if (port.is_driving()) port.exit_vehicle();
    // The offset is on the first coordinate alone: a giver at (100, 40) puts the player at (106,
    // 40), near enough for the giver to be posted but not yet in talking position.
    port.place_player(xz + glm::dvec2(GIVER_EAST, 0.0));
    const engine::ObjectRef<MissionGivers> givers(dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME)));
    if (givers) givers->mark_dirty();
    MissionGivers* g = givers.get();
    const std::string wanted_id = id;
    // An entry is not enough: it must also hold an actual person. The captures are copies, and the
    // reference is tested before the raw pointer it protects.
    const auto standing = [g, givers, wanted_id]() {
        if (!givers) return false;
        for (const MissionGivers::Entry& e : g->entries()) {
            if (e.id == wanted_id && e.npc) return true;
        }
        return false;
    };
    co_await r._wait_until(standing, GIVER_TIMEOUT);
    if (!r._check(standing(), engine::format("donneur %s posé près du joueur", role.c_str()))) co_return;
    // Cannot stay null: the check just above found a matching entry with a person, and nothing is
    // awaited between the two.
    const MissionGivers::Entry* entry = nullptr;
    for (const MissionGivers::Entry& e : givers->entries()) {
        if (e.id == id && e.npc) entry = &e;
    }
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    r._check(has_marker(minimap.get(), std::string(MissionGivers::MARKER_PREFIX) + id), "donneur sur la minicarte");
    // Person, name and role are copied out because the entry points into the givers' own list,
    // which may change during the waits below.
    const NodeRef person = entry->npc;
    const std::string name = entry->nom;
    const std::string entry_role = entry->role;
    glm::dvec2 at{0.0};
    if (engine::Node3D* body = person.get()->as_node3d()) at = {body->global_position().x, body->global_position().z};
    // Uses the person's actual position rather than the place's coordinates, since the giver may
    // not stand exactly on the point.
    port.place_player(at + glm::dvec2(TALK_EAST, 0.0));
    co_await port.wait_ticks(1);
    co_await r._wait_sim(0.4);
    if (!service || !player) co_return r._fail("missions ou joueur disparu");
    // The hint must carry this giver's name, which shows that the interact key will address the
    // right person before it is pressed.
    r._check(service->talk_hint(service->player_xz()) == name, engine::format("« E : parler à %s »", name.c_str()));
    co_await _shot(r, engine::format("mission_%s_donneur", id.c_str()));
    port.press_interact();
    co_await engine::next_frame();
    if (!service) co_return r._fail("missions disparues");
    const MissionRun* run = service->current();
    // The mission must record that it began with a person, and the very node that stood in the
    // street must now play the giver's role, not a second copy of it.
    r._check(run && run->via == "pnj" && person && run->actor(entry_role) == person,
             engine::format("E : la mission commence, le donneur devient %s", name.c_str()));
}

// Starts the mission with key events alone once the screens are put away: Tab, Left until the
// missions entry is chosen, Enter, Down to the mission's row, Enter. A frame is awaited after the
// presses so that the screens can react before the next key or check.
engine::Task<void> MissionScenario::_start_by_phone(ScenarioLauncher& r, MissionService& svc, std::string id) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<MissionService> service(&svc);
    const engine::ObjectRef<MissionsApp> app(named<MissionsApp>(tree, MissionsApp::NODE_NAME));
    const engine::ObjectRef<PhoneApp> phone(named<PhoneApp>(tree, PhoneApp::NODE_NAME));
    const engine::ObjectRef<PhoneHome> home(named<PhoneHome>(tree, PhoneHome::NODE_NAME));
    const engine::ObjectRef<MissionHud> hud(named<MissionHud>(tree, MissionHud::NODE_NAME));
    GameAutopilotPort port(r);
    if (port.is_driving()) port.exit_vehicle();
    // What an earlier mission left on screen goes first, as a player would put it away: the
    // result card (which takes Enter) and any phone screen (which Tab would close).
    if (hud && hud->result_visible()) {
        _key(in::SCANCODE_BACKSPACE, in::KEY_BACKSPACE);
        co_await engine::next_frame();
    }
    if (app && app->is_open) app->close();
    if (phone && phone->is_open) phone->close();
    if (home && home->is_open) home->close();
    co_await engine::next_frame();
    _key(in::SCANCODE_TAB, in::KEY_TAB);
    co_await engine::next_frame();
    if (!app || !phone || !service) co_return r._fail("appli Missions, téléphone ou missions disparu");
    // The home screen is optional. Without it, Tab is expected to lead straight to the missions
    // app, and the shared check further down covers both ways.
    if (home) {
        r._check(home->is_open && !app->is_open && !phone->is_open, "Tab à pied : écran d'accueil du téléphone");
        // The selection is read again before each press, so the loop stops on the missions entry,
        // even with no press at all if it is already chosen. The home reference is tested each
        // round because a frame passes between them.
        for (int i = 0; i < PHONE_LEFT_TRIES && home && home->selected_id() != "missions"; ++i) {
            _key(in::SCANCODE_LEFT, in::KEY_LEFT);
            co_await engine::next_frame();
        }
        if (!home || !app) co_return r._fail("écran d'accueil disparu");
        r._check(home->selected_id() == "missions", "accueil : Missions choisie");
        _key(in::SCANCODE_ENTER, in::KEY_ENTER);
        co_await engine::next_frame();
        if (!app || !phone) co_return r._fail("appli Missions disparue");
    }
    r._check(app->is_open && !phone->is_open, "appli Missions ouverte à pied");
    (void)app->content();
    // Stays at -1 when the mission is not listed, which fails the check below before any key is
    // sent.
    int index = -1;
    for (size_t i = 0; i < app->items.size(); ++i) {
        if (app->items[i].id == id) index = static_cast<int>(i);
    }
    if (!r._check(index >= 0, engine::format("%s proposée dans l'appli", id.c_str()))) co_return;
    // One press per row above the wanted one, counting from the first row: index 0 needs none,
    // index 3 needs three.
    for (int i = 0; i < index; ++i) {
        _key(in::SCANCODE_DOWN, in::KEY_DOWN);
        co_await engine::next_frame();
    }
    co_await r._wait_sim(0.6);
    co_await _shot(r, engine::format("mission_%s_appli", id.c_str()));
    _key(in::SCANCODE_ENTER, in::KEY_ENTER);
    co_await engine::next_frame();
    if (!app || !service) co_return r._fail("appli Missions ou missions disparu");
    const MissionRun* run = service->current();
    // A start from the phone is recorded as such, which tells it apart from a meeting in the
    // street, and the app must have closed by itself.
    r._check(run && run->via == "telephone" && !app->is_open, "Entrée : mission lancée, appli refermée");
}

// Plays the first mission for real, saves, clears the memory, reloads, then checks the result from
// every side: money, history, offers, street giver, phone lists. From the moment the save file may
// exist, the early exits remove it before returning.
engine::Task<void> MissionScenario::run_progression(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<MissionService> service(tree.first_in_group<MissionService>(MissionService::GROUP));
    const engine::ObjectRef<MissionsApp> app(named<MissionsApp>(tree, MissionsApp::NODE_NAME));
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (!r._check(service && app && minimap && player, "missions, appli, minicarte, joueur")) co_return;
    const std::string first = "M01";
    const std::string sequel = "M07";
    const std::string first_title = "Premier jour à Nantes";
    const std::string sequel_title = "La touriste des Machines";
    service->reset();
    r._check(proposed(*service.get(), first) && !proposed(*service.get(), sequel),
             engine::format("au départ : M01 proposée, sa suite M07 pas encore (%s)", proposed_ids(*service.get()).c_str()));
    r._check(tree.first_in_group<engine::Node>(AutosaveRequests::GROUP) != nullptr,
             "sauvegarde à la réussite : le menu écoute");

    // This goes through the whole play, including its reset of missions and money, so the win
    // count checked next must be exactly one.
    co_await run(r, first);
    if (!service || !player) co_return r._fail("missions ou joueur disparu");
    if (!r._check(service->progress().wins(first) == 1, "M01 réussie une fois")) co_return;
    Wallet* wallet = Wallet::find(tree);
    const int64_t paid = wallet ? wallet->cents() : -1;
    const MissionRun* last = service->last();
    // A missing run or a missing key both give an empty list, so the check below fails with a
    // readable message instead of the read going wrong.
    const Json unlocked = last ? last->result.value("debloque", Json::array()) : Json::array();
    bool announced = false;
    for (const Json& t : unlocked) announced = announced || (t.is_string() && t.get<std::string>() == sequel_title);
    r._check(announced, engine::format("écran de réussite : la suite annoncée (%s)", unlocked.dump().c_str()));

    const std::filesystem::path path = engine::os::Folders::user_dir() / PROGRESSION_FILE;
    // Files from an earlier session go first, so that what is read back can only come from the
    // write just below.
    remove_save_files(path);
    SnapshotSources sources;
    sources.player = player.get();
    sources.cycle = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    const bool written = SaveGame::write(SaveGame::snapshot(tree, sources), path);
    r._check(written, "sauvegarde écrite");

    // Stands for a restart of the game. Money and missions are cleared after the write, and the
    // check below makes sure the balance really changed; otherwise the later comparison would pass
    // without the file being used.
    service->reset();
    if (wallet) wallet->reset();
    r._check(proposed(*service.get(), first) && wallet && wallet->cents() != paid, "jeu relancé : rien en mémoire");
    const Json data = SaveGame::read(path);
    if (!r._check(data.is_object() && !data.empty(), "sauvegarde relue")) {
        remove_save_files(path);
        co_return;
    }
    // Money and missions are restored by separate calls, and both are needed for the checks that
    // follow: the balance from the first, the history and offers from the second.
    SaveGame::restore_money(tree, data, wallet, tree.first_in_group<SaveSection>(DriverMode::GROUP));
    SaveGame::restore_missions(data, service.get());
    co_await engine::next_frame();
    if (!service || !app || !player) {
        remove_save_files(path);
        co_return r._fail("missions, appli ou joueur disparu");
    }
    wallet = Wallet::find(tree);
    const int64_t balance = wallet ? wallet->cents() : -1;
    // The balance must equal the one noted right after the win, so a reward paid again while
    // loading would show as a difference.
    r._check(balance == paid, engine::format("argent relu : %s", Wallet::format(balance).c_str()));
    r._check(!service->current() && service->progress().wins(first) == 1, "historique relu, aucune mission en cours");
    r._check(!proposed(*service.get(), first),
             engine::format("M01 terminée : plus proposée (%s)", proposed_ids(*service.get()).c_str()));
    r._check(proposed(*service.get(), sequel), "la suite M07 est proposée");
    // A finished mission must refuse to start. The balance is read again just after, to show that
    // the attempt itself paid nothing.
    r._check(!service->start(first), "M01 ne se relance pas");
    r._check(Wallet::find(tree) && Wallet::find(tree)->cents() == paid, "aucune récompense versée deux fois");

    const Json bar = MissionLieux::resolve("tp:zazou", Json::object(), &tree);
    glm::dvec2 bar_xz{0.0};
    // The player is brought close to the place first, as for a real start, so that a giver still
    // wanted would have its chance to be posted. Without this, its absence could be due to
    // distance alone.
    if (step_rules::place_xz(bar, bar_xz)) {
        const bool built = co_await r._wait_area(bar_xz, GIVER_AREA, "Zazou");
        (void)built;
        if (!service || !app) {
            remove_save_files(path);
            co_return r._fail("missions ou appli disparue");
        }
        GameAutopilotPort port(r);
        if (port.is_driving()) port.exit_vehicle();
        port.place_player(bar_xz + glm::dvec2(GIVER_EAST, 0.0));
    }
    auto* givers = dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME));
    if (givers) givers->mark_dirty();
    co_await r._wait_sim(1.5);
    if (!service || !app) {
        remove_save_files(path);
        co_return r._fail("missions ou appli disparue");
    }
    // Starts from the marker's absence and is then narrowed by the entries: one entry for the
    // first mission is enough to make it false.
    bool lou_left = !has_marker(minimap.get(), std::string(MissionGivers::MARKER_PREFIX) + first);
    // Looked up again because the simulation ran since the previous lookup.
    givers = dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME));
    if (givers) {
        for (const MissionGivers::Entry& e : givers->entries()) lou_left = lou_left && e.id != first;
    }
    r._check(lou_left, "Lou n'attend plus : ni PNJ ni repère sur la minicarte");

    app->open();
    const PhoneListRows todo = app->content();
    // Both halves count: the finished mission must have left the list of things to do, and its
    // sequel must have entered it.
    r._check(!has_row(todo, first_title) && has_row(todo, sequel_title), "appli, « À faire » : M07 sans M01");
    if (!engine::os::Machine::is_headless()) {
        // The phone is drawn over the world: the shot with the world running shows it.
        co_await r._wait_sim(SHOT_PAUSE);
        (void)co_await r._capture_live("missions_progression_1_a_faire");
    }
    if (!app || !service) {
        remove_save_files(path);
        co_return r._fail("appli ou missions disparue");
    }
    app->next_tab();
    const PhoneListRows done = app->content();
    // The check mark is searched together with the title, so the row must show the mission as done
    // and not merely name it. The amount is looked for over all rows.
    r._check(has_row(done, "✓ " + first_title) && has_row(done, "+20,00"),
             engine::format("appli, « Terminées » : M01, sa date et sa récompense (%s)", row_texts(done).c_str()));
    if (!engine::os::Machine::is_headless()) {
        // The phone is drawn over the world: the shot with the world running shows it.
        co_await r._wait_sim(SHOT_PAUSE);
        (void)co_await r._capture_live("missions_progression_2_terminees");
    }
    if (!app || !service) {
        remove_save_files(path);
        co_return r._fail("appli ou missions disparue");
    }
    app->next_tab();
    app->close();

    r._check(service->start(sequel), "M07 se lance");
    service->abandon();
    // Giving up is not a win: the sequel must remain on offer, unlike the finished first mission.
    r._check(proposed(*service.get(), sequel), "M07 abandonnée : toujours proposée");
    // An empty save stands for another player. The first mission must be offered again and the
    // sequel withdrawn, which shows that nothing of the previous progress remains.
    service->from_save(Json::object());
    r._check(proposed(*service.get(), first) && !proposed(*service.get(), sequel), "autre joueur : sa progression à lui");
    service->reset();
    remove_save_files(path);
}

// Runs the profile screen on files of its own: the screen's two paths and the active profile are
// noted, replaced for the test, and put back at the end. Between the two it creates a child and an
// adult profile, then chooses the adult one with a wrong and a right code.
engine::Task<void> MissionScenario::run_profiles(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<ProfileScreen> screen = tree.service<ProfileScreen>(ProfileScreen::NODE_NAME);
    if (!r._check(static_cast<bool>(screen), "écran « Qui joue ? » dans la scène")) co_return;
    const std::filesystem::path path = engine::os::Folders::user_dir() / PROFILES_FILE;
    // A profiles file left from an earlier run would make this something other than a first
    // launch, so it goes before the screen is opened.
    remove_with_tmp(path);
    const std::filesystem::path profiles_before = screen->profiles_path;
    const std::string legacy_before = screen->legacy_path;
    screen->profiles_path = path;
    screen->legacy_path = NO_SAVE_FILE;
    ContentPolicy* policy = ContentPolicy::find(tree);
    // A copy of the whole profile, not just its kind, because the creations below replace the
    // active one.
    const Json profile_before = policy ? policy->profile() : Json::object();

    screen->open_choice();
    co_await engine::next_frame();
    if (!screen) co_return r._fail("écran disparu");
    r._check(screen->is_open() && tree.is_paused() && ProfileScreen::active(),
             "premier lancement : « Qui joue ? », jeu en pause");
    co_await _shot(r, "qui_joue_1_creation");
    if (!screen) co_return r._fail("écran disparu");
    // As with the cab orders, an empty string means success and any other text is the reason for
    // the refusal.
    const std::string child = screen->try_create("Léa", "enfant");
    r._check(child.empty() && policy && policy->kind() == "enfant", "Léa, Roviz Ozuzoro");
    screen->open_choice();
    // The code is passed twice, as a choice and its confirmation. The screen was reopened just
    // before, since the previous creation ended the choice.
    const std::string adult = screen->try_create("Papa", "adulte", PARENT_CODE, PARENT_CODE);
    r._check(adult.empty(), "Papa, Adulte, code parental choisi");
    screen->open_choice();
    co_await engine::next_frame();
    co_await engine::next_frame();
    co_await _shot(r, "qui_joue_2_liste");
    if (!screen) co_return r._fail("écran disparu");
    // The id is found through the profile's type, because creation returns no id. It stays empty
    // if no adult profile was stored, and the choice with the right code then fails its check.
    std::string papa;
    const Json& data = screen->data();
    if (const Json* list = find_key(data, "profils"); list && list->is_array()) {
        for (const Json& p : *list) {
            if (text_of(p, "type") == "adulte") papa = text_of(p, "id");
        }
    }
    screen->_on_profile(papa);
    co_await engine::next_frame();
    co_await _shot(r, "qui_joue_3_code");
    if (!screen) co_return r._fail("écran disparu");
    // The wrong code is tried first, while the screen is still open; the next call with the right
    // one also shows that a refusal does not block a later success.
    r._check(!screen->try_choose(papa, "0000").empty(), "code faux : refusé");
    const std::string chosen = screen->try_choose(papa, PARENT_CODE);
    r._check(chosen.empty() && policy && policy->kind() == "adulte", "code juste : Papa joue");
    // Closing the screen must also lift the pause that opening it set.
    r._check(!screen->is_open() && !tree.is_paused(), "écran refermé, jeu repris");

    // The profile is restored first, then the two paths, and the test's own file is removed last,
    // once the screen no longer points at it.
    if (policy) policy->set_profile(profile_before);
    screen->profiles_path = profiles_before;
    screen->legacy_path = legacy_before;
    remove_with_tmp(path);
}

}  // namespace game::missions
