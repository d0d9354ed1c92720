// The running network: the step of every physics tick, the obstacle grid and the buses' probe,
// the held times and what holds a bus, the night of the bus bodies, switching the network off,
// and the "--bus-prof" measures.

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_profile.h"
#include "src/bus/bus_step_aside.h"
#include "src/bus/bus_vehicle.h"
#include "src/systems/contracts/world_clock.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_view.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// Packs a grid cell into one integer, cx in the high 32 bits and cz in the low 32. Flooring,
// rather than truncating, keeps -0.5 and 0.5 in different cells. The uint32_t cast stops a
// negative cz from spreading its sign bits over cx: cx = 1, cz = -1 gives 0x1FFFFFFFF.
int64_t cell_key(double x, double z) {
    const auto cx = static_cast<int64_t>(std::floor(x / BusNetwork::OBSTACLE_CELL));
    const auto cz = static_cast<int64_t>(std::floor(z / BusNetwork::OBSTACLE_CELL));
    return (cx << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(cz));
}

std::string vec_text(glm::vec3 p) { return engine::format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

}  // namespace

// Decides whether the network steps at all. Frozen or parked buses still stand in the scene, so
// both early exits keep their night lighting up to date.
void BusNetwork::_physics_process(double delta) {
    if (!ready_ || routes.empty()) return;
    if (frozen_) {
        update_night();
        return;
    }
    // The buses are road traffic: while the cars are switched off (a drive kept clear), the
    // buses are parked too, and come back out of sight with the cars.
    const TrafficCars* cars = TrafficCars::instance();
    // With no TrafficCars in the scene the cars count as switched on, and the buses run.
    if (cars && !cars->enabled()) {
        // The flag makes the parking happen once, on the step where the cars go off, and not on
        // every step of the pause.
        if (!off_with_cars_) park_all();
        off_with_cars_ = true;
        update_night();
        return;
    }
    off_with_cars_ = false;
    step(delta);
}

// Runs the network at three rates: the schedule every SCHEDULE_PERIOD, signals and obstacles every
// SIGNAL_STEP, the rest on every call. It does not move the buses; they read what it leaves behind
// through free_distance_ahead.
void BusNetwork::step(double delta) {
    const bool measuring = BusProfile::enabled();
    const Clock::time_point t0 = measuring ? Clock::now() : Clock::time_point{};
    schedule_timer_ += delta;
    if (schedule_timer_ >= SCHEDULE_PERIOD) {
        // Zeroed rather than reduced by the period, so a long delta causes one refresh and no
        // burst of catching up.
        schedule_timer_ = 0.0;
        read_clock();
        refresh_counts();
        _retry_finished();
    }
    double release_us = 0.0, signals_us = 0.0, grid_us = 0.0;
    signal_timer_ += delta;
    if (signal_timer_ >= SIGNAL_STEP) {
        Clock::time_point t = measuring ? Clock::now() : Clock::time_point{};
        // Releasing comes before the signals and the grid, so both work from the state it leaves.
        _release_waiting();
        if (measuring) release_us = micros_since(t), t = Clock::now();
        // The signals receive the whole time since their last update, not this step's delta, so
        // the timer may be zeroed only after the call.
        traffic_->update(signal_timer_, _vehicles());
        signal_timer_ = 0.0;
        if (measuring) signals_us = micros_since(t), t = Clock::now();
        // Positions are copied into the grid here, so probes made before the next rebuild see them
        // as they were at this moment.
        rebuild_obstacles();
        if (measuring) grid_us = micros_since(t);
    }
    follow_boarders();
    update_holds(delta);
    guard_.update(delta);
    update_night();
    update_voices(delta);
    if (measuring) profile_step(micros_since(t0), release_us, signals_us, grid_us);
}

// One step with the buses' movement included. It skips the ready, frozen and cars-off tests of
// _physics_process, so the caller answers for those. The buses advance after the network step and
// so use its fresh signals and grid.
void BusNetwork::simulate_step(double delta) {
    step(delta);
    for (BusVehicle* b : buses) {
        if (!b->parked()) b->advance(delta);
    }
}

// Adds up the costs of PROFILE_STEPS steps, then logs their averages per physics step. A phase
// that costs 100 µs but runs on one step in five shows as 20. The total also covers holds, night
// and voices, so the three named phases do not add up to it.
void BusNetwork::profile_step(double total_us, double release_us, double signals_us, double grid_us) {
    profile_.total += total_us;
    profile_.release += release_us;
    profile_.signals += signals_us;
    profile_.grid += grid_us;
    if (++profile_.steps < PROFILE_STEPS) return;
    const double n = profile_.steps;
    const BusStepCounters& c = BusProfile::counters();
    engine::log::info(engine::format(
        "BUSPROF par pas (µs) : réseau %.0f (attente %.0f, signaux %.0f, obstacles %.0f) ; bus %d pas/pas, approche %.0f, vitesse %.0f, "
        "pose %.0f ; %d en circulation",
        profile_.total / n, profile_.release / n, profile_.signals / n, profile_.grid / n, static_cast<int>(static_cast<double>(c.advances) / n),
        c.probe / n, c.speed / n, c.place / n, active_count()));
    // Sums and counters restart together, or the next report would divide them by a step count
    // that fits only one of them.
    profile_ = {};
    BusProfile::zero_counters();
    BusProfile::report_written();
}

// --- obstacles

void BusNetwork::rebuild_obstacles() {
    // Room for a crowded street, the trams' sections and the traffic: the rebuilds never grow it.
    if (obstacles_.capacity() < OBSTACLE_ROOM) obstacles_.reserve(OBSTACLE_ROOM);
    // Clearing keeps the reserved memory. It comes before the tree test, so outside the tree the
    // grid is empty and probe falls back on the signals' distance alone.
    obstacles_.clear();
    engine::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    if (!t) return;
    const auto add = [this](glm::dvec3 p, double clearance, engine::Node* node) {
        obstacles_.push_back({cell_key(p.x, p.z), p, clearance, engine::ObjectRef<engine::Node>(node)});
    };
    // The player counts even when hidden, unlike the vehicles and pedestrians below.
    t->for_each_in_group<engine::Node3D>("player", [&](engine::Node3D& n) { add(glm::dvec3(n.global_position()), BusVehicle::CLEARANCE, &n); });
    for (const char* group : {"vehicles", "npc"}) {
        t->for_each_in_group<engine::Node3D>(group, [&](engine::Node3D& n) {
            if (n.is_visible_in_tree()) add(glm::dvec3(n.global_position()), BusVehicle::NPC_CLEARANCE, &n);
        });
    }
    for (const TramVehicle* tram : trams()) {
        if (tram->parked()) continue;
        for (int i = 0; i < tram->part_count(); ++i) {
            // A section is entered as three points, since its centre alone would leave the ends
            // out of the grid: one 12 m long gives points 6 m ahead of its origin, on it and 6 m
            // behind. They carry no node, so a tram shortens the free distance without being named
            // as blocker.
            const engine::Transform3D tr = tram->part_transform(i);
            const glm::dvec3 centre(tr.origin);
            const glm::dvec3 half = glm::dvec3(-tr.basis[2]) * (0.5 * tram->part_length(i));
            for (const glm::dvec3& p : {centre + half, centre, centre - half}) add(p, BusVehicle::CLEARANCE, nullptr);
        }
    }
    // probe finds a cell by binary search, which needs this order; both comparisons must keep
    // using the cell alone.
    std::sort(obstacles_.begin(), obstacles_.end(), [](const BusObstacle& a, const BusObstacle& b) { return a.cell < b.cell; });
}

// Free distance ahead of a bus and the node that limits it. It starts from the signals' distance
// and lets the obstacles near the route shorten it. With `ask` false it sends no requests to step
// aside, so reports and const callers can use it freely. The blocker is null when signals, a tram
// or nothing sets the limit.
std::pair<double, engine::Node*> BusNetwork::probe(const BusVehicle& bus, bool ask) const {
    double free = traffic_->free_distance(bus);
    engine::Node* blocker = nullptr;
    const BusRoute* route = bus.route().get();
    if (obstacles_.empty() || !route) return {free, blocker};
    // Each cell is visited once per probe: three points, nine cells each at most.
    std::array<int64_t, 27> visited{};
    size_t seen = 0;
    const double head = bus.head_distance();
    // The array holds 27 keys, so this loop may give at most three values of s. Changing LOOKAHEAD
    // or PROBE_STEP means checking that size again.
    for (double s = 0.0; s <= BusVehicle::LOOKAHEAD; s += PROBE_STEP) {
        // Points are taken along the route, not along the bus's heading, so the search follows
        // bends.
        const glm::dvec3 p = route->position_at(head + s);
        // The surrounding cells are searched too, because an obstacle just across a cell border
        // can still be in the way.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const int64_t key = cell_key(p.x + dx * OBSTACLE_CELL, p.z + dz * OBSTACLE_CELL);
                // Neighbouring points share cells; without this skip the same obstacle would be
                // measured, and asked to step aside, more than once.
                if (std::find(visited.begin(), visited.begin() + static_cast<std::ptrdiff_t>(seen), key) !=
                    visited.begin() + static_cast<std::ptrdiff_t>(seen)) {
                    continue;
                }
                visited[seen++] = key;
                // The comparison reads only the cell, so the other fields of this search value can
                // stay empty.
                const auto range = std::equal_range(obstacles_.begin(), obstacles_.end(), BusObstacle{key, {}, 0.0, {}},
                                                    [](const BusObstacle& a, const BusObstacle& b) { return a.cell < b.cell; });
                for (auto it = range.first; it != range.second; ++it) {
                    const double d = bus.free_distance_to(it->position, it->clearance);
                    engine::Node* node = it->node.get();
                    if (ask) BusStepAside::ask(node, bus, d);
                    // An infinite distance means the obstacle does not limit the bus. On a tie the
                    // obstacle wins over the signals: with both at 12.0 m the node is still
                    // reported as blocker.
                    if (std::isfinite(d) && d <= free) {
                        free = d;
                        blocker = node;
                    }
                }
            }
        }
    }
    // This waits for the end of the search, when the nearest obstacle is known.
    if (ask) BusStepAside::ask_blocker(blocker, bus, free, guard_.held_time(bus));
    return {free, blocker};
}

// The form for a bus about to move: it asks obstacles to step aside and records the blocker on the
// bus, where wait_reason later reads it for a priority vehicle.
double BusNetwork::free_distance_ahead(BusVehicle& bus) {
    const auto [free, blocker] = probe(bus, true);
    bus.set_blocker(engine::ObjectRef<engine::Node>(blocker));
    return free;
}

// The read-only form: nobody is asked to move and no blocker is recorded. A vehicle that is not
// one of the network's buses gets the signals' distance only.
float BusNetwork::free_distance_ahead(const GuidedVehicle& v) const {
    if (const BusVehicle* b = bus_of(v)) return static_cast<float>(probe(*b, false).first);
    return traffic_->free_distance(v);
}

// --- holds

void BusNetwork::update_holds(double delta) {
    // held_ runs parallel to `buses` and must be at least as long; ended_ may be shorter, and
    // buses beyond its end are not timed there.
    for (size_t i = 0; i < buses.size(); ++i) {
        const BusVehicle& b = *buses[i];
        const TramMotionState s = b.motion.state;
        // Standing at a stop or at the end of the route is not being held. The speed must be
        // exactly zero, so the slightest creep restarts the count.
        const bool held = !b.parked() && b.motion.speed == 0.0 && s != TramMotionState::DWELLING && s != TramMotionState::FINISHED;
        double& h = held_[i];
        h = held ? h + delta : 0.0;
        if (i < ended_.size()) ended_[i] = !b.parked() && s == TramMotionState::FINISHED ? ended_[i] + delta : 0.0;
        if (h <= max_wait) continue;
        // Building the text is costly, so it is renewed only when the record enters a new
        // WAIT_REPORT period. With a period of 30 s, passing from 29.9 to 30.1 renews it and going
        // on to 30.2 does not, so max_wait_info can be older than max_wait.
        const bool new_period = std::floor(h / WAIT_REPORT) != std::floor(max_wait / WAIT_REPORT);
        max_wait = h;
        if (new_period || max_wait_info.empty()) max_wait_info = wait_reason(b);
    }
}

// A bus that is not in the network has been held for 0 s.
double BusNetwork::held_time(const BusVehicle& bus) const {
    const int i = index_of(bus);
    return i >= 0 ? held_[static_cast<size_t>(i)] : 0.0;
}

// Describes in one line of French why a vehicle stands: its place, the free distances, the
// blocker, then each junction close ahead with its holders, requests and priorities. It changes
// nothing, so it can be called at any moment.
std::string BusNetwork::wait_reason(const GuidedVehicle& v) const {
    const BusVehicle* bus = bus_of(v);
    const glm::vec3 at = v.part_count() > 0 ? v.part_transform(0).origin : glm::vec3(0.0f);
    std::string text = engine::format("%.*s à %.0f m (%s)", static_cast<int>(v.vehicle_name().size()), v.vehicle_name().data(),
                                      v.head_distance(), vec_text(at).c_str());
    const auto [total, blocker] = bus ? probe(*bus, false) : std::pair<double, engine::Node*>(traffic_->free_distance(v), nullptr);
    // The total starts from the signals' distance, so a smaller total means an obstacle of the
    // grid is the limit.
    text += engine::format(", libre devant : bus %.1f m, signaux %.1f m, total %.1f m", traffic_->free_to_trams(v),
                           static_cast<double>(traffic_->free_distance(v)), total);
    if (blocker != nullptr) {
        const auto* node = dynamic_cast<const engine::Node3D*>(blocker);
        text += engine::format(" (obstacle %s%s à %s)", blocker->name().c_str(),
                               blocker->parent() ? (" sous " + blocker->parent()->name()).c_str() : "",
                               node ? vec_text(node->global_position()).c_str() : "?");
    }
    const int line = v.line();
    if (line < 0 || line >= static_cast<int>(traffic_->clusters_by_line.size())) return text;
    for (const auto& [c, span] : traffic_->clusters_by_line[static_cast<size_t>(line)]) {
        // Keeps junctions between the tail and REASON_REACH ahead of the front. With the tail at
        // 88 m, the front at 100 m and a reach of 50 m, a span ending at 88 is dropped and one
        // starting at 150 is kept.
        if (span.second <= v.tail_distance() || span.first > v.head_distance() + REASON_REACH) continue;
        const JunctionCluster& cluster = traffic_->clusters[static_cast<size_t>(c)];
        std::string refs, holders, requests;
        for (const auto& [li, s] : cluster.spans) {
            const auto& l = traffic_->lines[static_cast<size_t>(li)];
            // The star marks a line that has priority.
            refs += (refs.empty() ? "" : ",") + (l ? l->ref : std::string()) + (traffic_->priority.count(li) ? "*" : "");
        }
        for (const GuidedVehicle* h : cluster.holders) {
            holders += engine::format("%s\"%.*s à %.0f m\"", holders.empty() ? "" : ", ", static_cast<int>(h->vehicle_name().size()),
                                      h->vehicle_name().data(), h->head_distance());
        }
        for (const auto& [r, when] : cluster.requests) {
            requests += engine::format("%s\"%.*s\"", requests.empty() ? "" : ", ", static_cast<int>(r->vehicle_name().size()),
                                       r->vehicle_name().data());
        }
        std::string yields;
        for (const PriorityCrossing& x : cluster.yields) {
            // Only crossings where this vehicle's own line gives way are listed, and the index
            // test protects the lookup of the priority line.
            if (x.line != line || x.priority < 0 || static_cast<size_t>(x.priority) >= traffic_->lines.size()) continue;
            const auto& l = traffic_->lines[static_cast<size_t>(x.priority)];
            yields += engine::format("%s%s* [%.0f, %.0f] à [%.0f, %.0f]", yields.empty() ? "" : ", ", l ? l->ref.c_str() : "",
                                     x.at.first, x.at.second, x.span.first, x.span.second);
        }
        text += engine::format(" ; carrefour [%.0f, %.0f] (%s) tenu par [%s], demandes [%s], priorités [%s]", span.first, span.second,
                               refs.c_str(), holders.c_str(), requests.c_str(), yields.c_str());
        if (const GuidedVehicle* coming = traffic_->priority_coming(c, v)) {
            const engine::Node* held_by = coming->blocker().get();
            // The signal is measured from the vehicle's front; adding the head distance turns it
            // into a position along the line. Infinity means no signal ahead.
            const double signal = coming->signal_ahead();
            text += engine::format(", prioritaire attendu %.*s à %.0f m (%.*s, %.1f m/s, arrêté par %s, %s)",
                                   static_cast<int>(coming->vehicle_name().size()), coming->vehicle_name().data(),
                                   coming->head_distance(), static_cast<int>(coming->motion_state_name().size()),
                                   coming->motion_state_name().data(), coming->speed(),
                                   held_by ? (held_by->name() + (held_by->parent() ? " sous " + held_by->parent()->name() : "")).c_str() : "-",
                                   std::isfinite(signal) ? engine::format("signal à %.0f m", coming->head_distance() + signal).c_str()
                                                         : "voie ouverte");
        }
    }
    return text;
}

// --- night

double BusNetwork::night_level(double sun_elevation) { return std::clamp((2.0 - sun_elevation) / 8.0, 0.0, 1.0); }

void BusNetwork::update_night() {
    const int64_t now = engine::os::Clock::now_usec();
    // Timed on the engine's clock because the frozen and parked paths call this without a delta.
    // The flag lets the first call through whatever the stored time is.
    if (night_checked_ && now - night_checked_usec_ < static_cast<int64_t>(NIGHT_PERIOD * 1e6)) return;
    night_checked_ = true;
    night_checked_usec_ = now;
    engine::SceneTree* t = tree();
    const auto* clock = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    const std::optional<double> elevation = clock ? clock->sun_elevation() : std::nullopt;
    // Without a clock or an elevation it is day. Otherwise the level rises from 0 at an elevation
    // of 2 to 1 at -6; -2 gives (2 + 2) / 8 = 0.5.
    const double level = elevation ? night_level(*elevation) : 0.0;
    // night_ keeps the last level applied, so slow changes add up: from 0.500, 0.506 is ignored
    // but 0.512 is applied.
    if (std::abs(level - night_) <= 0.01) return;
    night_ = level;
    BusVehicle::set_night(level);
}

// --- switching and counting

void BusNetwork::set_enabled(bool on) {
    enabled_ = on;
    set_visible(on);
    set_process_mode(on ? engine::ProcessMode::inherit : engine::ProcessMode::disabled);
    // Switching off silences the voices here, since the disabled network no longer runs
    // update_voices. Switching on only clears their buses, so the next handing out starts the
    // sounds again.
    release_voices(!on);
}

// Counts buses, not sections: one section origin in range and in view is enough, and the search of
// that bus ends there.
int BusNetwork::count_in_view(const engine::Camera3D* camera) const {
    if (!camera || !is_visible_in_tree()) return 0;
    const CameraView view = CameraView::of(*camera);
    int n = 0;
    for (const BusVehicle* b : buses) {
        if (b->parked() || !b->is_visible_in_tree()) continue;
        for (int i = 0; i < b->part_count(); ++i) {
            const glm::vec3 p = b->part_transform(i).origin;
            if (glm::distance(p, view.position()) <= VIEW_RANGE && view.contains(p)) {
                ++n;
                break;
            }
        }
    }
    return n;
}

}  // namespace game
