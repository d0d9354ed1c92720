/*
 * Picks out the shared junction, sends trams toward it one by one and then samples them on every
 * physics frame, gathering counts that become checks once the loop is over. The helpers only
 * choose the cluster and a place for the player, while `run` does the driving. The network and the
 * trams are held through `ObjectRef` and tested again after waits, since they may have gone
 * meanwhile. Durations in the loop come from the traffic's own clock, so its limits are in network
 * seconds.
 */
#include "src/tram/scenarios/tram_commerce_scenario.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/tram/scenarios/tram_blocage_scenario.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

// Offsets in x and z, in m. The four diagonal spots, about 28.3 m out, are tried before the four
// at 30 m on the axes.
constexpr std::array<glm::dvec2, 8> PLAYER_OFFSETS = {{{20, 20}, {-20, 20}, {20, -20}, {-20, -20}, {30, 0}, {-30, 0}, {0, 30}, {0, -30}}};

// The last cluster whose lines include lines of refs "1", "2" and "3".
std::optional<int> commerce_cluster(const TramTraffic& traffic) {
    std::optional<int> found;
    for (size_t c = 0; c < traffic.clusters.size(); ++c) {
        std::set<std::string> refs;
        for (const auto& [li, span] : traffic.clusters[c].spans) refs.insert(traffic.lines[static_cast<size_t>(li)]->ref);
        // The set holds refs, not lines, so two lines with the same ref count once. There is no
        // break, so a later match replaces an earlier one.
        if (refs.count("1") && refs.count("2") && refs.count("3")) found = static_cast<int>(c);
    }
    return found;
}

// The first spot around the junction's middle at least PLAYER_CLEAR m from every line.
std::optional<glm::dvec3> player_spot(const TramNetwork& network, glm::dvec3 middle) {
    for (const glm::dvec2 o : PLAYER_OFFSETS) {
        // The plan point keeps the world's z in its `y`, here and in the lines below.
        const glm::dvec2 p(middle.x + o.x, middle.z + o.y);
        const bool clear = std::all_of(network.lines.begin(), network.lines.end(), [&](const auto& line) {
            return line->closest_between(p, 0.0, line->length()).second >= TramCommerceScenario::PLAYER_CLEAR;
        });
        // The ground there may lie a little above the tracks' middle: looked for from 3 m higher.
        if (clear) return glm::dvec3(p.x, ScenarioLauncher::_drawn_ground(glm::vec3(p.x, middle.y + 3.0, p.y)) + 0.5, p.y);
    }
    // With no clear spot the caller leaves the player where he stands.
    return std::nullopt;
}

// A tram sent toward the junction, with the junction's span in m along that tram's own line.
// `passed` is set once and stays set, so a tram is counted through a single time.
struct Started {
    engine::ObjectRef<TramVehicle> tram;
    TrafficSpan span;
    bool passed = false;
};

}  // namespace

engine::Task<void> TramCommerceScenario::run(ScenarioLauncher& r) {
    const engine::ObjectRef<TramNetwork> network = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    if (!network || network->lines.empty()) co_return r._fail("réseau de tram introuvable");
    const std::optional<int> found = commerce_cluster(network->traffic());
    if (!r._check(found.has_value(), "carrefour de Commerce détecté")) co_return;
    // Copied: the cluster is the traffic's, which a rebuilt network would replace.
    const TrafficSpans spans = network->traffic().clusters[static_cast<size_t>(*found)].spans;

    glm::dvec3 middle(0.0);
    // The middle is the mean of each line's mid-span point. A found cluster has three different
    // refs, hence at least three spans, so the division below is never by zero.
    for (const auto& [li, span] : spans) middle += network->traffic().lines[static_cast<size_t>(li)]->position_at((span.first + span.second) / 2.0);
    middle /= static_cast<double>(spans.size());
    if (!co_await r._wait_area({middle.x, middle.z}, AREA, "carrefour Commerce")) co_return;
    if (!network) co_return r._fail("réseau de tram disparu");

    // One tram per line of the junction, each placed where it fits, clear of the others.
    network->park_all();
    std::vector<Started> started;
    std::vector<int> used;
    size_t next = 0;
    for (const auto& entry : spans) {
        const int li = entry.first;
        const auto& span = entry.second;
        if (next >= network->trams.size() || li < 0 || li >= static_cast<int>(network->lines.size())) break;
        const std::shared_ptr<TramLine> line = network->lines[static_cast<size_t>(li)];
        // A span that starts at 400 m puts the head at 330 m, or at 272.5 m when the line shares a
        // run with one already used.
        double head = span.first - BEFORE_SPAN;
        const bool shares = std::any_of(used.begin(), used.end(), [&](int u) { return !network->traffic().shared_runs(li, u).empty(); });
        if (shares) head -= SHARED_BACK;
        const engine::ObjectRef<TramVehicle> tram(network->trams[next++]);
        if (!co_await TramBlocageScenario::place(r, network, tram, line, head)) co_return;
        if (!network || !tram) co_return r._fail("réseau de tram ou rame disparu");
        started.push_back({tram, span, false});
        used.push_back(li);
    }

    if (const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP)); player) {
        if (const std::optional<glm::dvec3> spot = player_spot(*network.get(), middle)) {
            player->place_at(*spot, player->global_transform().yaw());
            player->set_velocity(glm::vec3(0.0f));
        }
    }

    co_await engine::physics_frame();
    engine::SceneTree* tree = r.tree();
    // Must be put back to 1.0 afterwards: the loop ends by its condition or by `break`, and both
    // ways lead to the reset below it.
    tree->set_time_scale(SPEED);
    const double t0 = network ? network->traffic().time : 0.0;
    int overlap_ticks = 0;
    int inside_most = 0;
    int passed = 0;
    bool captured = false;
    while (network) {
        const double elapsed = network->traffic().time - t0;
        // With two trams through, the loop ends at 60 s; with only one, it goes on until a second
        // passes or 180 s are reached.
        if (elapsed >= RUN_LIMIT || (elapsed >= RUN_LEAST && passed >= PASSED_ENOUGH)) break;
        if (!TramTraffic::overlapping_pairs(network->guided()).empty()) ++overlap_ticks;
        int inside = 0;
        for (Started& s : started) {
            if (!s.tram || s.tram->parked()) continue;
            // The body from tail to head meets the span. For a span of 400 to 460 m, a tail at 430
            // is inside, a tail at exactly 460 is neither inside nor passed, and one at 460.1 has
            // passed.
            if (s.tram->tail_distance() < s.span.second && s.tram->head_distance() > s.span.first) ++inside;
            if (!s.passed && s.tram->tail_distance() > s.span.second) {
                s.passed = true;
                ++passed;
            }
        }
        inside_most = std::max(inside_most, inside);
        if (!captured && elapsed > CAPTURE_AFTER) {
            captured = true;
            // Started without being awaited, so the sampling misses no frame while the picture is
            // taken.
            r.start(r._capture("1_commerce"));
        }
        co_await engine::physics_frame();
    }
    tree->set_time_scale(1.0);
    if (!network) co_return r._fail("réseau de tram disparu");

    // Overlaps are looked for among all the guided trams, not just those started here.
    r._check(overlap_ticks == 0, engine::format("aucune caisse ne recouvre une autre (%d images)", overlap_ticks));
    r._check(inside_most <= 1, engine::format("jamais deux rames dans le carrefour (%d au plus)", inside_most));
    r._check(passed >= PASSED_ENOUGH,
             engine::format("les rames franchissent le carrefour (%d / %d)", passed, static_cast<int>(started.size())));
    r._check(network->traffic().intrusions() == 0, "aucune entrée dans un carrefour occupé");
}

}  // namespace game
