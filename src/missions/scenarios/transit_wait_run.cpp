// The scenario "attente_transport" in the running game: real trams, no shortcut.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/jeu/mission_service.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/objectives/obj_transit.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "src/missions/scenarios/transit_wait_scenario.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/tram_line.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game::missions {
namespace {

using S = TransitWaitScenario;

constexpr double READY_WAIT = 120.0;   // s for the tram network
constexpr double GUIDE_REACH = 15.0;   // m from the quay point
constexpr double QUAY_AREA = 150.0;    // m built around the quay
constexpr double CLOCK_HOUR = 15.0;

// Copies the network's live trams into plain records so that _report can work without the scene.
// Null entries are skipped. The waiting count is the size of the network's whole waiting list, not
// just this route's share.
std::string report(const TramNetwork& network, const TramLine& route, double at) {
    std::vector<TramReport> trams;
    trams.reserve(network.trams.size());
    for (const TramVehicle* t : network.trams) {
        if (!t) continue;
        trams.push_back({t->guided_line().get(), std::string(t->vehicle_name()), t->head_distance(),
                         std::string(t->motion_state_name()), t->speed(), t->parked()});
    }
    return S::_report(trams, route, at, static_cast<int>(network.waiting.size()));
}

// The yaw that turns the player's front (its local -z) toward the level direction `dir`.
double facing(glm::dvec2 dir) { return std::atan2(-dir.x, -dir.y); }

// The running objective when it is still the transit step of `run`.
ObjTransit* transit_of(const MissionService& service, const MissionRun* run) {
    // Comparing the pointer with the remembered run rejects a mission that has since been
    // replaced. The cast then gives null when the current step has another kind of objective, so
    // callers must test the result.
    MissionRun* now = service.current();
    if (!now || now != run) return nullptr;
    return dynamic_cast<ObjTransit*>(now->objective.get());
}

}  // namespace

// Gathers every mission whose "test" entry names an "attente_transport" step, then plays them one
// at a time. Each run is awaited before the next starts, since they all share one player and one
// mission service.
engine::Task<void> TransitWaitScenario::run(ScenarioLauncher& runner) {
    std::vector<std::pair<std::string, std::string>> steps;
    const Json all = MissionLibrary::shared().all();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const Json* test = find_key(it.value(), "test");
        const std::string step = test ? text_of(*test, "attente_transport") : std::string();
        if (!step.empty()) steps.emplace_back(it.key(), step);
    }
    // An empty list is a failure, so the scenario cannot pass without having tested a mission.
    if (!runner._check(!steps.empty(), "missions avec une attente de transport à vérifier")) co_return;
    for (const auto& mission_step : steps) co_await _run_one(runner, mission_step.first, mission_step.second);
}

// Plays one mission step from the quay to the stop where the player gets off. The strings are
// taken by value so that the coroutine frame owns them across suspensions. The scene objects are
// held through ObjectRef and tested again after waits, because they may disappear while the
// coroutine sleeps.
engine::Task<void> TransitWaitScenario::_run_one(ScenarioLauncher& r, std::string mission, std::string step_id) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TramNetwork> network = tree.service<TramNetwork>(TramNetwork::NODE_NAME);
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<MissionService> service(tree.first_in_group<MissionService>(MissionService::GROUP));
    if (!r._check(network && player && service, "réseau de tram, joueur, missions")) co_return;
    // A vanished network also ends the wait, rather than using up the 120 s; the test after it
    // reports the loss.
    const auto ready = [network] { return !network || network->ready_all(); };
    co_await r._wait_until(ready, READY_WAIT);
    if (!network || !player || !service) co_return r._fail("réseau de tram, joueur ou missions disparu");

    const Json def = MissionLibrary::shared().get_def(mission);
    // Stays at -1 when no step has the id, which the check below turns into a failure. The service
    // is started by position, so the id has to be turned into an index first.
    int index = -1;
    if (const Json* etapes = find_key(def, "etapes"); etapes && etapes->is_array()) {
        for (size_t i = 0; i < etapes->size(); ++i) {
            if (text_of((*etapes)[i], "id") == step_id) index = static_cast<int>(i);
        }
    }
    if (!r._check(index >= 0, engine::format("étape %s de %s", step_id.c_str(), mission.c_str()))) co_return;

    // The hour is set and frozen before the mission starts, so each run begins from the same time
    // of day. A scene without a clock is accepted.
    if (WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) {
        clock->set_time(CLOCK_HOUR);
        clock->freeze();
    }
    service->reset();
    const bool started = service->start(mission, Json{{"etape", index}});
    MissionRun* run = service->current();
    if (!r._check(started && run && run->id == mission, engine::format("%s lancée", mission.c_str()))) co_return;
    // Gives the service one frame, then reads the current run again, since the pointer taken
    // before the suspension may no longer be the running one.
    co_await engine::next_frame();
    if (!service) co_return r._fail("missions disparues");
    run = service->current();
    const std::string actual = run ? run->step_id() : std::string();
    if (!r._check(run && actual == step_id,
                  engine::format("%s reprise à l'étape %s (%s)", mission.c_str(), step_id.c_str(), actual.c_str()))) {
        // The mission is already running here, so leaving early also has to abandon it.
        co_return service->abandon();
    }
    ObjTransit* objective = transit_of(*service.get(), run);
    glm::dvec2 board_xz{0.0}, alight_xz{0.0};
    // The null test on the objective comes first and guards the reads after it. Both stops need a
    // position and a name, because the names are what _route matches against the line's stops.
    const bool stops = objective && step_rules::place_xz(objective->board, board_xz) &&
                       step_rules::place_xz(objective->alight, alight_xz) && !text_of(objective->board, "nom").empty() &&
                       !text_of(objective->alight, "nom").empty();
    if (!r._check(stops, "arrêts de montée et de descente")) co_return service->abandon();
    const std::string board = text_of(objective->board, "nom");
    const std::string alight = text_of(objective->alight, "nom");
    // A copy, so the filter below and its error message do not depend on the run's own data.
    const Json step = run->step;
    // Presents a line to the objective's own rule as a tram ride with that line's ref, so route
    // choice and mission agree on which lines count.
    const auto accepts = [&step](const TramLine& line) {
        return ObjTransit::accepts(Json{{"reseau", "tram"}, {"ligne", line.ref}}, step);
    };
    const TramLine* route = _route(network->lines, accepts, board, alight);
    if (!r._check(route != nullptr, engine::format("un trajet de la ligne %s va de %s à %s", text_of(step, "ligne").c_str(),
                                                   board.c_str(), alight.c_str()))) {
        co_return service->abandon();
    }
    // The route stays alive with the network, which the scenario checks before each use.
    const TramStop* from = ScenarioLauncher::_stop(*route, board);
    // _route returns a line only if it holds both names, in travel order, so both lookups concern
    // stops known to be on it.
    const TramStop* to = ScenarioLauncher::_stop(*route, alight);
    const double board_at = from->distance;
    const double alight_at = to->distance;
    const glm::dvec3 quay = route->position_at(board_at);
    const glm::dvec3 dir = route->direction_at(board_at);

    glm::dvec2 guide_xz{0.0};
    const bool guided = step_rules::place_xz(objective->guide(), guide_xz);
    // Without a guide point the distance is infinite, so the check below fails instead of
    // comparing against the origin. That check does not stop the run; the ride is still tried.
    const double off = guided ? glm::length(guide_xz - glm::dvec2(quay.x, quay.z)) : INFINITY;
    r._check(off <= GUIDE_REACH, engine::format("le guidage mène au quai du bon sens (%s, %.0f m du quai vers %s)",
                                                route->name.c_str(), off, alight.c_str()));

    const bool built = co_await r._wait_area({quay.x, quay.z}, QUAY_AREA, "quai " + board);
    if (!built || !network || !player || !service) {
        if (service) service->abandon();
        co_return;
    }
    // Swapping the components and negating one gives a level vector perpendicular to the track,
    // scaled by 3. Facing -side then turns the player back toward the quay point.
    const glm::dvec2 side = glm::dvec2(dir.z, -dir.x) * 3.0;
    const glm::dvec2 wait_xz = glm::dvec2(quay.x, quay.z) + side;
    const double ground = ScenarioLauncher::_drawn_ground(glm::vec3(wait_xz.x, quay.y + 3.0, wait_xz.y));
    player->place_at({wait_xz.x, ground + 0.5, wait_xz.y}, facing(-side));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.5);
    co_await r._capture("attente_transport_1_quai");

    // By whole seconds of game time, for a tram dwelling on this very route at the boarding stop.
    const uint64_t ticks_start = r.tree()->physics_tick_count();
    engine::ObjectRef<TramVehicle> tram;
    int waited = 0;
    int next_mark = 1;
    // Sleeps before looking, so waited counts full seconds of simulation. A lost network or
    // service breaks out at once and is reported after the loop.
    while (!tram && waited < static_cast<int>(MAX_WAIT)) {
        co_await r._wait_sim(1.0);
        if (!network || !service) break;
        ++waited;
        r._progress(engine::format("%s : attente d'une rame à %s, %d s", mission.c_str(), board.c_str(), waited));
        // The route is compared by pointer, because another line can carry the same ref. The tram
        // must also be unparked, stopped at a platform and have its head within AT_STOP of the
        // boarding distance.
        for (TramVehicle* t : network->trams) {
            if (t && !t->parked() && t->guided_line().get() == route && t->is_stopped_at_platform() &&
                std::abs(t->head_distance() - board_at) < AT_STOP) {
                tram = engine::ObjectRef<TramVehicle>(t);
                break;
            }
        }
        if (!tram && waited >= next_mark) {
            engine::log::report(mission + " : " + engine::format("%d s d'attente ; %s", waited,
                                                                  report(*network.get(), *route, board_at).c_str()));
            // Progress is logged at 1 s, then at 60, 120, 180 and so on: the first mark jumps to
            // 60 and later ones add 60.
            next_mark = next_mark == 1 ? 60 : next_mark + 60;
        }
    }
    if (!network || !player || !service) co_return r._fail("réseau de tram, joueur ou missions disparu");
    const std::string state = report(*network.get(), *route, board_at);
    if (!r._check(bool(tram), engine::format("une rame de %s arrive à %s en %d s (au plus %d ; %s)", route->name.c_str(),
                                             board.c_str(), waited, static_cast<int>(MAX_WAIT), state.c_str()))) {
        co_return service->abandon();
    }
    // The cast matches %llu, as uint64_t is not the same type on every platform.
    const auto ticks = static_cast<unsigned long long>(r.tree()->physics_tick_count() - ticks_start);
    engine::log::report(mission + " : " + engine::format("rame à quai après %d s (%llu pas de physique)", waited, ticks));

    // The door seen from the platform, then the step in.
    const glm::dvec3 door(tram->exit_position());
    // The head distance less half the body length is the middle of the tram: a head at 200 m with
    // a 30 m body gives 185 m. The vector from there to the door points out of the tram.
    const glm::dvec3 middle = route->position_at(tram->head_distance() - tram->body_length() / 2.0);
    glm::dvec2 away(door.x - middle.x, door.z - middle.z);
    // Normalizing a vector of almost no length would give NaN, so the track's perpendicular is
    // used instead.
    away = glm::length(away) > 1e-6 ? glm::normalize(away) : glm::dvec2(dir.z, -dir.x);
    player->place_at({door.x + away.x * 6.0, door.y + 0.3, door.z + away.y * 6.0}, facing(-away));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.6);
    co_await r._capture("attente_transport_2_rame_a_quai");
    if (!player || !tram || !service) co_return r._fail("joueur, rame ou missions disparu");
    // The first position, 6 m out, serves the picture; this one puts the player at the door before
    // interact is pressed.
    player->place_at({door.x, door.y + 0.3, door.z}, facing(-away));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.4);
    r._press_interact();
    // Kept only to compare addresses, never dereferenced, so it stays usable even if the tram goes
    // away.
    const engine::Node* ridden = tram.get();
    const auto aboard = [player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; };
    co_await r._wait_until(aboard, 12.0);
    if (!r._check(player && tram && player->riding_tram() == tram.get(), "le joueur monte dans la rame")) {
        if (service) service->abandon();
        co_return;
    }
    MissionService* svc = service.get();
    // Also ends when the objective is no longer current. The objective is therefore fetched again
    // below, where a missing one fails the check.
    const auto rode = [svc, run, service] {
        const ObjTransit* o = service ? transit_of(*svc, run) : nullptr;
        return !o || o->rode;
    };
    co_await r._wait_until(rode, 3.0);
    const ObjTransit* riding = service ? transit_of(*service.get(), run) : nullptr;
    r._check(riding && riding->rode, "l'étape voit le joueur à bord de la bonne ligne");

    // True as well when the tram is gone, so the null test must come before the check that calls
    // this again and reads the head distance.
    const auto arrived = [tram, alight_at] {
        return !tram || (tram->is_stopped_at_platform() && std::abs(tram->head_distance() - alight_at) < 1.0);
    };
    co_await r._wait_until(arrived, 300.0);
    if (!tram || !player || !service) co_return r._fail("rame, joueur ou missions disparu");
    if (!r._check(arrived(), engine::format("la rame s'arrête à %s (tête à %.0f m, arrêt à %.0f m)", alight.c_str(),
                                            tram->head_distance(), alight_at))) {
        co_return service->abandon();
    }
    // Remembered before getting off, so that a later change shows the step was passed.
    const int step_index = run->step_index;
    r._press_interact();
    const auto off_tram = [player] { return !player || !player->riding_tram(); };
    const bool left = co_await r._wait_until(off_tram, 10.0);
    r._check(left && player, "le joueur descend");
    // The order matters: run is read only while the service still holds it as current. A mission
    // that ended or was replaced counts as passed.
    const auto passed = [svc, run, step_index, service] {
        return !service || svc->current() != run || run->step_index != step_index;
    };
    co_await r._wait_until(passed, 6.0);
    if (!service) co_return r._fail("missions disparues");
    r._check(passed(), engine::format("étape %s franchie à %s (%s)", step_id.c_str(), alight.c_str(),
                                      service->progress_text().c_str()));
    co_await r._wait_sim(1.0);
    co_await r._capture("attente_transport_3_descente");
    if (service) service->abandon();
}

}  // namespace game::missions
