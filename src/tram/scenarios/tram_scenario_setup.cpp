/*
 * Brings two trams, one on each direction of line REF, to a halt at the same stop and keeps them
 * there, and works out the camera pose that shows a tram's front. The steps of stage() depend on
 * their order: the two lines give the stop, the stop gives the area to wait for, and only then are
 * the trams parked, started short of the stop and awaited. A failed step returns early with
 * `ready` still false, so a caller tests `ready` before using the stage. After a success the doors
 * and the player stay held until release().
 */
#include "src/tram/scenarios/tram_scenario_setup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"
#include "src/tram/scenarios/tram_girouette_scenario.h"

namespace game {

namespace {

// A name may occur more than once on a line: the first in list order wins. The pointer leads into
// line.stops and holds only while that list is unchanged.
const TramStop* first_stop(const TramLine& line, const std::string& name) {
    for (const TramStop& s : line.stops) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// The stop's first occurrence on the line is far from its ends and from its junctions.
bool quiet_on(const TramLine& line, const std::string& name, const TramTraffic& traffic) {
    const TramStop* stop = first_stop(line, name);
    if (!stop) return false;
    const double d = stop->distance;
    // On a 5000 m line this keeps stops from 200 m to 4950 m, both bounds included.
    if (d < TramScenarioSetup::START_CLEAR || d > line.length() - TramScenarioSetup::END_CLEAR) return false;
    const int li = traffic.index_of(&line);
    // A line the traffic does not know, or holds no clusters for, counts as free of junctions.
    if (li < 0 || li >= static_cast<int>(traffic.clusters_by_line.size())) return true;
    for (const auto& [cluster, span] : traffic.clusters_by_line[static_cast<size_t>(li)]) {
        // A junction span from 1000 to 1040 m rules out stops strictly between 910 and 1130 m.
        if (d > span.first - TramScenarioSetup::JUNCTION_CLEAR && d < span.second + TramScenarioSetup::JUNCTION_CLEAR) return false;
    }
    return true;
}

std::string blocker_name(const TramVehicle& t) {
    const engine::ObjectRef<engine::Node> b = t.blocker();
    return b ? b->name() : std::string("rien");
}

// From `from` m before the stop back by steps while junction traffic refuses the head, then
// started there, accepted or not, its doors held.
void bring_to(TramNetwork& network, TramVehicle& tram, const std::shared_ptr<TramLine>& line, double stop) {
    double head = stop - TramScenarioSetup::APPROACH;
    // Heads are tried 50, 58, 66 m and so on before the stop, up to 146 m; if all are refused, the
    // one at 154 m is used untested. A stop at least START_CLEAR (200 m) along the line keeps even
    // that head on it.
    while (head > stop - TramScenarioSetup::APPROACH_FAR && !network.traffic().can_place(*line, head, network.guided(), &tram)) {
        head -= TramScenarioSetup::APPROACH_STEP;
    }
    tram.start_on(line, head);
    tram.set_hold_doors(true);
}

}  // namespace

std::optional<std::string> TramScenarioSetup::quiet_stop(const TramLine& a, const TramLine& b, const TramTraffic& traffic) {
    for (const TramStop& s : a.stops) {
        // Both lines are searched by name, so a repeated name is judged by its first occurrence,
        // the same one stage() measures its distances from.
        if (quiet_on(a, s.name, traffic) && quiet_on(b, s.name, traffic)) return s.name;
    }
    return std::nullopt;
}

void TramScenarioSetup::set_hour(ScenarioLauncher& r, double hour) {
    if (auto* clock = r.tree()->first_in_group<WorldClock>(WorldClock::GROUP)) clock->set_time(hour);
}

// The tram must be on a line. Near the end, the part of `ahead` that the track cannot give is
// added in a straight line: with the head at 990 m of 1000 and `ahead` 20, the eye stands 10 m
// past the end.
engine::Transform3D TramScenarioSetup::front_view(const TramVehicle& tram, double ahead) {
    const TramLine& line = *tram.guided_line();
    const double head_at = tram.head_distance();
    const glm::dvec3 head = line.position_at(head_at);
    // Over the track itself: on a curve the tangent would leave it, into the other direction's tram.
    const double along = std::min(head_at + ahead, line.length());
    glm::dvec3 dir = line.direction_at(along);
    dir.y = 0.0;
    // Normalizing a zero vector would give NaN, so a direction without a horizontal part is
    // replaced by +x.
    dir = glm::length(dir) > 1e-9 ? glm::normalize(dir) : glm::dvec3(1.0, 0.0, 0.0);
    const glm::dvec3 ground = line.position_at(along) + dir * (head_at + ahead - along);
    const glm::vec3 eye(ground + glm::dvec3(0.0, TramGirouetteScenario::EYE, 0.0));
    const glm::vec3 target(head + glm::dvec3(0.0, TramGirouetteScenario::SIGN_LOOK, 0.0));
    return engine::Transform3D::looking_at(eye, target);
}

engine::Task<TramSignStage> TramScenarioSetup::stage(ScenarioLauncher& r) {
    TramSignStage s;
    s.network = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    if (!r._check(static_cast<bool>(s.network), "réseau de tram")) co_return s;
    for (const std::shared_ptr<TramLine>& line : s.network->lines) {
        if (line->ref != REF) continue;
        if (!s.first) {
            s.first = line;
        } else if (!s.second) {
            s.second = line;
        } else {
            s.second.reset();
            break;
        }
    }
    int count = 0;
    // Counted over the whole list, since the loop above stops at the third match.
    for (const std::shared_ptr<TramLine>& line : s.network->lines) count += line->ref == REF ? 1 : 0;
    if (!r._check(count == 2 && s.first && s.second, engine::format("ligne %s : deux sens", REF))) co_return s;

    const std::optional<std::string> stop = quiet_stop(*s.first, *s.second, s.network->traffic());
    if (!r._check(stop.has_value(), engine::format("arrêt commun aux deux sens, loin des carrefours : %s",
                                                   stop ? stop->c_str() : ""))) {
        co_return s;
    }
    s.stop = *stop;
    const double d1 = first_stop(*s.first, s.stop)->distance;
    const double d2 = first_stop(*s.second, s.stop)->distance;
    const glm::dvec3 point = s.first->position_at(d1);
    if (!co_await r._wait_area({point.x, point.z}, AREA, "arrêt " + s.stop)) co_return s;
    // Frames pass during the wait, so the reference is tested again before use.
    if (!s.network) co_return s;
    set_hour(r, DAY_HOUR);

    s.network->park_all();
    co_await engine::physics_frame();
    if (!s.network || s.network->trams.size() < 2) {
        r._fail("moins de deux rames");
        co_return s;
    }
    s.a = engine::ObjectRef<TramVehicle>(s.network->trams[0]);
    s.b = engine::ObjectRef<TramVehicle>(s.network->trams[1]);
    bring_to(*s.network.get(), *s.a.get(), s.first, d1);
    // The first tram is already on its line when a head is sought for the second.
    bring_to(*s.network.get(), *s.b.get(), s.second, d2);

    s.player = engine::ObjectRef<Player>(r.tree()->first_in_group<Player>(Player::GROUP));
    if (s.player) {
        // Disabled before it is lifted, so that its own processing does not move it from there.
        s.player->set_process_mode(engine::ProcessMode::disabled);
        s.player->set_global_position(glm::vec3(point + glm::dvec3(0.0, PLAYER_LIFT, 0.0)));
    }
    const engine::ObjectRef<TramVehicle> a = s.a;
    const engine::ObjectRef<TramVehicle> b = s.b;
    // The lambda holds its own references and tests them at each call: a tram that vanishes makes
    // it false, and the failure branch below tells that case from a mere delay.
    const auto both_at_stop = [a, b] { return a && b && a->is_stopped_at_platform() && b->is_stopped_at_platform(); };
    if (!co_await r._wait_until(both_at_stop, DWELL_WAIT)) {
        if (a && b) {
            r._fail(engine::format("rames pas à quai à %s : %s %s (%.0f m, retenue par %s) ; %s %s (%.0f m, retenue par %s)",
                                   s.stop.c_str(), a->headsign().destination.c_str(), a->motion_state_name().data(),
                                   a->head_distance(), blocker_name(*a.get()).c_str(), b->headsign().destination.c_str(),
                                   b->motion_state_name().data(), b->head_distance(), blocker_name(*b.get()).c_str()));
        } else {
            r._fail("rames disparues");
        }
        // From bring_to() on there is something to undo, which the earlier returns did not have.
        release(s);
        co_return s;
    }
    s.ready = true;
    co_return s;
}

// Each reference is tested on its own, so a stage that lost a tram or has no player can still be
// released, and a second call does no more than the first.
void TramScenarioSetup::release(TramSignStage& s) {
    if (s.player) s.player->set_process_mode(engine::ProcessMode::inherit);
    if (s.a) s.a->set_hold_doors(false);
    if (s.b) s.b->set_hold_doors(false);
}

}  // namespace game
