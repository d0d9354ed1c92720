/*
 * Gives every signalled entry edge a controller and a phase, then answers light queries from those
 * two maps and the clock alone. build must run before the queries: it joins nearby junctions into
 * groups, gives each group a cycle offset hashed from its centre, and has set_phases split its
 * entries in two. light shifts the time by the offset and leaves the timetable to light_at, while
 * time_to_change samples light forward.
 */
#include "src/traffic/traffic_signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include <glm/geometric.hpp>

namespace game {
namespace {

bool signalled(const RoadGraph& g, int e) { return g.e_control(e) == EdgeControl::SIGNAL; }

// A fixed hash of the rounded centre (64-bit FNV-1a over its two whole metres).
uint64_t centre_hash(glm::vec2 c) {
    const auto x = static_cast<int32_t>(std::lround(c.x));
    const auto z = static_cast<int32_t>(std::lround(c.y));
    uint64_t h = 1469598103934665603ULL;
    // Bytes are taken lowest first by shifting, so the offsets do not depend on the machine's byte
    // order.
    for (int32_t v : {x, z}) {
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) {
            h ^= (u >> (8 * k)) & 0xFFU;
            h *= 1099511628211ULL;
        }
    }
    return h;
}

int root(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i];
    return i;
}

}  // namespace

void TrafficSignals::build(RoadGraph& graph) {
    controllers_.clear();
    phase_of_.clear();
    controller_of_.clear();
    std::vector<int> junctions;
    for (int n = 0; n < graph.node_count(); ++n) {
        const auto in = graph.node_in(n);
        if (std::any_of(in.begin(), in.end(), [&](int e) { return signalled(graph, e); })) junctions.push_back(n);
    }
    std::vector<int> parent(junctions.size());
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
    for (size_t i = 0; i < junctions.size(); ++i) {
        for (size_t j = i + 1; j < junctions.size(); ++j) {
            // Closeness chains: with junctions at 0, 25 and 50 m in a line, the outer two share a
            // controller through the middle one. Exactly 30 m apart does not join.
            if (glm::length(graph.node_position(junctions[i]) - graph.node_position(junctions[j])) >= GROUP_DISTANCE) continue;
            const int ri = root(parent, static_cast<int>(i));
            const int rj = root(parent, static_cast<int>(j));
            if (ri != rj) parent[rj] = ri;
        }
    }
    // Groups in the order of their lowest junction id: junctions are already in id order.
    std::map<int, int> controller_of_root;
    for (size_t i = 0; i < junctions.size(); ++i) {
        const int r = root(parent, static_cast<int>(i));
        // The next free controller index is stored only when the root is new; later junctions of
        // the group find the first one's index.
        auto [it, fresh] = controller_of_root.try_emplace(r, static_cast<int>(controllers_.size()));
        if (fresh) controllers_.emplace_back();
        controllers_[it->second].nodes.push_back(junctions[i]);
    }
    for (size_t c = 0; c < controllers_.size(); ++c) {
        Controller& ctl = controllers_[c];
        glm::vec2 sum(0.0F);
        for (int n : ctl.nodes) {
            sum += graph.node_position(n);
            graph.set_controller(n, static_cast<int>(c));
        }
        ctl.center = sum / static_cast<float>(ctl.nodes.size());
        // A hash ending in 250 gives 0.25 of 56 s, so 14 s. The share stays below 1, which keeps
        // the offset under CYCLE.
        ctl.offset = static_cast<double>(centre_hash(ctl.center) % 1000U) / 1000.0 * CYCLE;
        set_phases(graph, static_cast<int>(c));
    }
}

void TrafficSignals::set_phases(const RoadGraph& graph, int controller) {
    std::vector<int> entries;
    for (int n : controllers_[controller].nodes) {
        for (int e : graph.node_in(n)) {
            if (signalled(graph, e)) entries.push_back(e);
        }
    }
    // Highest rank first, lowest id on a tie, so the reference entry does not depend on the order
    // of the nodes' lists.
    std::sort(entries.begin(), entries.end(), [&](int a, int b) {
        if (graph.e_rank(a) != graph.e_rank(b)) return graph.e_rank(a) > graph.e_rank(b);
        return a < b;
    });
    auto end_dir = [&](int e) { return graph.e_direction(e, graph.e_length(e) - 0.01F); };
    // There is at least one entry, because build lists a junction only if a signalled edge comes
    // into it.
    const glm::vec2 reference = end_dir(entries.front());
    for (int e : entries) {
        // The limit is the cosine of 45 degrees. The absolute value puts facing approaches in one
        // phase: 180 degrees gives 1 and phase 0, while a right angle gives 0 and phase 1.
        phase_of_[e] = std::abs(glm::dot(end_dir(e), reference)) > 0.7071F ? 0 : 1;
        controller_of_[e] = controller;
    }
}

TrafficSignals::Light TrafficSignals::light_at(int phase, double t) {
    // Phase 1 starts at 26 + 3 + 2 = 31 s, is green to 51 and amber to 54, then both phases are
    // red until 56. Before 31 s its local time is negative, which falls through to red.
    const double start = phase == 0 ? 0.0 : GREEN_0 + AMBER + ALL_RED;
    const double green = phase == 0 ? GREEN_0 : GREEN_1;
    const double local = t - start;
    if (local >= 0.0 && local < green) return Light::GREEN;
    if (local >= green && local < green + AMBER) return Light::AMBER;
    return Light::RED;
}

TrafficSignals::Light TrafficSignals::light(int edge_id, double time) const {
    const auto c = controller_of_.find(edge_id);
    if (c == controller_of_.end()) return Light::GREEN;
    double t = std::fmod(time + controllers_[c->second].offset, CYCLE);
    // fmod keeps the sign of the time: -5 s becomes 51 s, within the range light_at expects.
    if (t < 0.0) t += CYCLE;
    return light_at(phase_of_.at(edge_id), t);
}

double TrafficSignals::time_to_change(int edge_id, double time) const {
    if (!controller_of_.contains(edge_id)) return CYCLE;
    const Light now = light(edge_id, time);
    // Returns the first sample showing another light, so up to 0.5 s late: 0.2 s before the end of
    // green it gives 0.5.
    double t = 0.0;
    while (t < CYCLE && light(edge_id, time + t) == now) t += 0.5;
    return t;
}

int TrafficSignals::phase_of(int edge_id) const {
    const auto it = phase_of_.find(edge_id);
    return it == phase_of_.end() ? -1 : it->second;
}

int TrafficSignals::controller_of(int edge_id) const {
    const auto it = controller_of_.find(edge_id);
    return it == controller_of_.end() ? -1 : it->second;
}

}  // namespace game
