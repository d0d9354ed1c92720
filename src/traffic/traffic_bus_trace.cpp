/*
 * Logs what happens when guided buses get too close, for later diagnosis. after_tick finds the bus
 * network and hands it to trace with the time since launch. trace then reports changes in the
 * intrusion count and in the holders of each junction cluster, and last looks for two running
 * buses whose bodies overlap. The last seen count and holder names are kept between calls, so an
 * unchanged state is not logged again. Overlaps have no such memory.
 */
#include "src/traffic/traffic_bus_trace.h"

#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/bus/contracts/guided_bus_network.h"
#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

// Distances and overlaps are judged in plan, so height plays no part.
[[nodiscard]] glm::vec2 ground(glm::vec3 p) { return {p.x, p.z}; }

// A string_view need not end in a null character, which %s relies on, hence the copy. The
// temporary lives until the end of the full log call, so its c_str() stays valid there.
[[nodiscard]] std::string text(std::string_view s) { return std::string(s); }

[[nodiscard]] std::string point_text(glm::vec3 p) {
    return engine::format("(%.1f, %.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
}

[[nodiscard]] std::string names_text(const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : ", ") + names[i];
    return out + "]";
}

[[nodiscard]] bool running(const GuidedBus& b) { return !b.parked() && b.section_count() > 0; }

// Half the extent of a rectangle along a unit axis.
[[nodiscard]] float reach_along(const Footprint& r, glm::vec2 axis) {
    const glm::vec2 side(-r.forward.y, r.forward.x);
    // For half extents 6 and 1.25 m, an axis along forward gives 6, one across it 1.25, and one at
    // 45° about 4.24 + 0.88 = 5.13.
    return r.half_length * std::fabs(glm::dot(r.forward, axis)) + r.half_width * std::fabs(glm::dot(side, axis));
}

}  // namespace

// Separating axis test: two rectangles are apart exactly when their projections are apart on one
// of their four side directions. The forward vectors must have unit length. Rectangles that just
// touch count as intersecting, since the comparison is strict.
bool TrafficBusTrace::intersects(const Footprint& a, const Footprint& b) {
    const glm::vec2 d = b.centre - a.centre;
    for (const glm::vec2 axis : {a.forward, glm::vec2(-a.forward.y, a.forward.x), b.forward, glm::vec2(-b.forward.y, b.forward.x)}) {
        if (std::fabs(glm::dot(d, axis)) > reach_along(a, axis) + reach_along(b, axis)) return false;
    }
    return true;
}

// Compares every section of one bus with every section of the other, since an articulated bus is
// not a single rectangle. `shrink` goes to body_rect for both.
bool TrafficBusTrace::bodies_overlap(const GuidedBus& a, const GuidedBus& b, float shrink) {
    for (int i = 0; i < a.section_count(); ++i) {
        const Footprint ra = a.body_rect(i, shrink);
        for (int k = 0; k < b.section_count(); ++k) {
            if (intersects(ra, b.body_rect(k, shrink))) return true;
        }
    }
    return false;
}

void TrafficBusTrace::after_tick(const engine::SceneTree* tree, const TrafficSim& sim) {
    // trace tests done() too, as it can be called on its own; testing it here saves the network
    // lookup once tracing has ended.
    if (done() || !tree) return;
    const auto* network = dynamic_cast<const GuidedBusNetwork*>(tree->registered(GuidedNetwork::BUS_NODE));
    if (!network) return;
    trace(*network, sim, static_cast<double>(engine::os::Clock::usec_since_launch()) / 1e6);
}

void TrafficBusTrace::trace(const GuidedBusNetwork& network, const TrafficSim& sim, double now) {
    if (done()) return;
    if (const GuidedJunctions* j = network.junctions()) {
        if (j->intrusions() != last_intrusions_) {
            engine::log::report(engine::format("TRACEBUS intrusions %d -> %d à %.2f s", last_intrusions_, j->intrusions(), now));
            last_intrusions_ = j->intrusions();
        }
        trace_holders(network, *j, now);
    }
    trace_overlap(network, sim, now);
}

// Compares names position by position, so the same holders in another order count as a change.
// holders_ must already have an entry for `c`.
bool TrafficBusTrace::same_holders(const GuidedJunctions& junctions, int c) const {
    const std::vector<std::string>& seen = holders_[static_cast<size_t>(c)];
    const int n = junctions.holder_count(c);
    if (n != static_cast<int>(seen.size())) return false;
    for (int k = 0; k < n; ++k) {
        if (junctions.holder(c, k).vehicle_name() != seen[static_cast<size_t>(k)]) return false;
    }
    return true;
}

void TrafficBusTrace::trace_holders(const GuidedBusNetwork& network, const GuidedJunctions& junctions, double now) {
    const int clusters = junctions.cluster_count();
    // Grows only, so the names remembered for existing clusters survive, and same_holders can
    // index each cluster below.
    if (static_cast<int>(holders_.size()) < clusters) holders_.resize(static_cast<size_t>(clusters));
    for (int c = 0; c < clusters; ++c) {
        if (same_holders(junctions, c)) continue;
        std::vector<std::string> names;
        for (int k = 0; k < junctions.holder_count(c); ++k) names.push_back(text(junctions.holder(c, k).vehicle_name()));
        std::vector<std::string>& seen = holders_[static_cast<size_t>(c)];
        // Only changes with two or more holders before or after are logged: [A] to [B] is silent,
        // while [A] to [A, B] and [A, B] to [B] are both reported.
        if (seen.size() >= 2 || names.size() >= 2) {
            engine::log::report(engine::format("TRACEBUS carrefour %d titulaires %s -> %s à %.2f s", c, names_text(seen).c_str(),
                                               names_text(names).c_str(), now));
            for (int k = 0; k < junctions.holder_count(c); ++k) {
                const GuidedVehicle& v = junctions.holder(c, k);
                const std::optional<glm::vec2> span = junctions.span_on(c, v);
                const std::string zone = span ? engine::format("(%.1f, %.1f)", static_cast<double>(span->x), static_cast<double>(span->y)) : "-";
                engine::log::report(engine::format("TRACEBUS   %s tête %.1f queue %.1f zone %s v %.2f état %s libre %.1f",
                                                   text(v.vehicle_name()).c_str(), v.head_distance(), v.tail_distance(), zone.c_str(),
                                                   v.speed(), text(v.motion_state_name()).c_str(),
                                                   static_cast<double>(network.free_distance_ahead(v))));
            }
        }
        // Stored even when nothing was logged, or the next call would compare against outdated
        // holders. It comes last because the report above still needs the old names.
        seen = std::move(names);
    }
}

void TrafficBusTrace::trace_overlap(const GuidedBusNetwork& network, const TrafficSim& sim, double now) {
    const int n = network.bus_count();
    for (int i = 0; i < n; ++i) {
        const GuidedBus& a = network.bus(i);
        if (!running(a)) continue;
        // Starting at i + 1 visits each pair once and never sets a bus against itself.
        for (int k = i + 1; k < n; ++k) {
            const GuidedBus& b = network.bus(k);
            if (!running(b)) continue;
            // A cheap distance test between the first sections spares most far pairs the section
            // by section comparison.
            if (glm::distance(ground(a.section_position(0)), ground(b.section_position(0))) > PAIR_REACH) continue;
            if (!bodies_overlap(a, b, SHRINK)) continue;
            ++overlaps_;
            engine::log::report(engine::format("TRACEBUS recouvrement %d à %.2f s (horloge des voitures %.2f s)", overlaps_, now, sim.time()));
            report_bus(network, sim, a);
            report_bus(network, sim, b);
            // One overlap at most is reported per call. One that lasts is counted and logged again
            // on the next call, as long as done() is false.
            return;
        }
    }
}

void TrafficBusTrace::report_bus(const GuidedBusNetwork& network, const TrafficSim& sim, const GuidedBus& bus) const {
    const GuidedJunctions* j = network.junctions();
    // Without junctions no signal limits the bus, so the distance is logged as infinite.
    const float signals = j ? j->free_distance(bus) : TrafficSim::INF;
    const glm::vec3 front = bus.section_position(0);
    engine::log::report(engine::format(
        "TRACEBUS bus %s ligne %s %s tête %.1f queue %.1f v %.2f état %s libre devant %.1f (bus/signaux %.1f) avant %s",
        text(bus.vehicle_name()).c_str(), text(bus.line_ref()).c_str(), text(bus.line_direction()).c_str(), bus.head_distance(),
        bus.tail_distance(), bus.speed(), text(bus.motion_state_name()).c_str(), static_cast<double>(network.free_distance_ahead(bus)),
        static_cast<double>(signals), point_text(front).c_str()));
    engine::log::report("TRACEBUS   " + network.wait_reason(bus));
    for (const int slot : sim.cars()) {
        const TrafficCar& car = sim.slot(slot);
        // Only posed cars near the front of the bus are listed, measured from its first section
        // and not from its whole length.
        if (!car.pose_valid || glm::distance(ground(car.pos), ground(front)) > CAR_REACH) continue;
        // A car on a move has its leader looked up along that move, any other car along its
        // current edge.
        const float lead = car.on_move ? sim._leader_on_move(car).gap : sim._leader_on_edge(car, car.edge).gap;
        engine::log::report(engine::format("TRACEBUS   voiture %s v %.2f acc %.2f freine %s en %s ; voiture devant à %.1f m",
                                           sim.describe(car).c_str(), static_cast<double>(car.v), static_cast<double>(car.acc),
                                           car.braking ? "true" : "false", point_text(car.pos).c_str(), static_cast<double>(lead)));
    }
}

}  // namespace game
