// The buses in and out of service: the counts from the clock, the first placement, the queue of
// parked buses released at a route's start out of sight, and the end of a trip.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/sun_position.h"
#include "src/traffic/traffic_view.h"

namespace game {

// --- the clock and the counts

void BusNetwork::read_clock() {
    engine::SceneTree* t = tree();
    const auto* clock = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    // Without a tree or a clock, hour and sunday keep the values they had, at first 15.0 and a
    // weekday.
    if (!clock) return;
    hour = clock->current_time();
    const GameDate d = clock->date();
    sunday = SunPosition::weekday(d.year, d.month, d.day) == 0;
}

// Reads the whole schedule once into a flat table indexed by (route * bands + band) * 2, plus 1
// for Sunday. The second route's first band on a Sunday thus sits at BANDS.size() * 2 + 1.
// refresh_counts must use the same formula.
void BusNetwork::read_headways() {
    route_lines_.clear();
    for (const auto& r : routes) route_lines_.push_back(r.get());
    headways_.assign(routes.size() * BusSchedule::BANDS.size() * 2, 0.0);
    for (size_t r = 0; r < routes.size(); ++r) {
        for (size_t b = 0; b < BusSchedule::BANDS.size(); ++b) {
            for (const bool on_sunday : {false, true}) {
                headways_[(r * BusSchedule::BANDS.size() + b) * 2 + (on_sunday ? 1 : 0)] =
                    schedule.headway_minutes(routes[r]->ref, BusSchedule::BAND_HOURS[b], on_sunday);
            }
        }
    }
    minutes_now_.assign(routes.size(), 0.0);
    wanted.reserve(routes.size());
}

void BusNetwork::refresh_counts() {
    // The headways of the schedule's table were read per band at set-up: a refresh allocates nothing.
    if (route_lines_.size() != routes.size() || headways_.size() != routes.size() * BusSchedule::BANDS.size() * 2) read_headways();
    const std::string_view band = BusSchedule::band(hour);
    const auto b = static_cast<size_t>(std::find(BusSchedule::BANDS.begin(), BusSchedule::BANDS.end(), band) - BusSchedule::BANDS.begin());
    for (size_t r = 0; r < routes.size(); ++r) {
        // A band name missing from BANDS leaves b equal to BANDS.size(), and the route gets a
        // headway of 0 instead of a read past its rows.
        minutes_now_[r] = b < BusSchedule::BANDS.size() ? headways_[(r * BusSchedule::BANDS.size() + b) * 2 + (sunday ? 1 : 0)] : 0.0;
    }
    BusSchedule::counts_for(route_lines_, minutes_now_, BusSchedule::max_buses(), wanted);
}

int BusNetwork::active_on(int route) const {
    int n = 0;
    for (const BusVehicle* b : buses) n += (!b->parked() && b->line() == route) ? 1 : 0;
    return n;
}

int BusNetwork::active_count() const {
    return static_cast<int>(std::count_if(buses.begin(), buses.end(), [](const BusVehicle* b) { return !b->parked(); }));
}

// --- the first buses

void BusNetwork::spawn_buses() {
    // The headways and counts come first, since the loop below indexes wanted by route.
    read_headways();
    refresh_counts();
    for (size_t ri = 0; ri < routes.size(); ++ri) {
        const int n = wanted[ri];
        if (n <= 0) continue;
        const BusRoute& route = *routes[ri];
        const double len = BusVehicle::length_of(route.vehicle);
        const double spacing = route.length() / n;
        const double phase = placement_phase(static_cast<int>(ri));
        for (int i = 0; i < n; ++i) {
            BusVehicle* bus = _new_bus(static_cast<int>(ri));
            // The first heads are spread evenly, shifted by the route's phase. With a 900 m route,
            // 3 buses of 12 m and a phase of 1/3, the spacing is 300 m and the heads want 117, 417
            // and 717 m.
            const double want = len + PLACE_GAP + (i + phase) * spacing;
            double head = std::min(want, route.length() - TramTraffic::PLACE_FRONT - 1.0);
            bool placed = false;
            // A refused head backs off in 8 m steps, but by less than one spacing, so it does not
            // fall back to the place the bus before it asked for. Keeping head above len keeps the
            // tail on the route. When the cap at the route's end already took a full spacing, no
            // place is tried.
            while (head > want - spacing && head > len) {
                if (traffic_->can_place(route, head, _vehicles(), bus)) {
                    start_bus(*bus, static_cast<int>(ri), head);
                    placed = true;
                    break;
                }
                head -= PLACE_STEP;
            }
            if (!placed) _park(*bus, static_cast<int>(ri));
        }
    }
    traffic_->refresh(_vehicles());
}

// --- buses

BusVehicle* BusNetwork::_new_bus(int route) {
    // An index outside routes still gives a bus, of kind "standard" and with no ref or direction
    // in its name.
    const BusRoute* r = route >= 0 && route < static_cast<int>(routes.size()) ? routes[static_cast<size_t>(route)].get() : nullptr;
    const std::string name = engine::format("Bus_%s_%s_%d", r ? r->ref.c_str() : "", r ? r->direction.c_str() : "",
                                            static_cast<int>(buses.size()));
    auto* bus = emplace_child<BusVehicle>(r ? std::string_view(r->vehicle) : std::string_view("standard"), name);
    bus->obstacle_probe = [this](BusVehicle& b) { return free_distance_ahead(b); };
    bus->finished.connect(this, [this, bus] { _on_bus_finished(*bus); });
    bus->arrived_at_stop.connect(this, [this, bus](std::string_view stop) { _on_bus_arrived(stop, *bus); });
    bus->set_line_index(route);
    // The new bus is parked but not queued: the caller must start it or put it in waiting, or it
    // never enters service.
    bus->park();
    // held_ and ended_ are read by the bus's index in buses, so these lists must grow together and
    // keep the same order.
    buses.push_back(bus);
    guided_buses_.push_back(bus);
    held_.push_back(0.0);
    ended_.push_back(0.0);
    // Every bus may wait at once: the passes never grow these lists afterwards.
    waiting.reserve(buses.size() + routes.size());
    queue_copy_.reserve(waiting.capacity());
    return bus;
}

void BusNetwork::start_bus(BusVehicle& bus, int route, double head) {
    bus.set_line_index(route);
    bus.start_on(routes[static_cast<size_t>(route)], head);
    // A reused bus must not carry the hold time of its last trip into the next one.
    if (const int i = index_of(bus); i >= 0) held_[static_cast<size_t>(i)] = 0.0;
}

// Does not look for the bus in waiting, so the caller must make sure it is not queued already; a
// second entry would count twice in the top-up.
void BusNetwork::_park(BusVehicle& bus, int next_route) {
    bus.park();
    traffic_->forget(bus);
    waiting.push_back({&bus, next_route});
}

void BusNetwork::park_bus(BusVehicle& bus) {
    // The bus queues for the route it was on, whereas one that ends its trip queues for the
    // opposite direction.
    if (!bus.parked()) _park(bus, route_index(bus.route().get()));
}

bool BusNetwork::queued(const BusVehicle& bus) const {
    return std::any_of(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.bus == &bus; });
}

void BusNetwork::_on_bus_finished(BusVehicle& bus) {
    if (bus.parked()) return;
    const glm::dvec3 at(bus.part_count() > 0 ? bus.part_transform(0).origin : bus.global_position());
    // In sight it stands a layover at the end of its route, not for as long as someone watches:
    // it stands in the carriageway, and the cars go round it. A bus the player rides waits for
    // the player to get off.
    const int i = index_of(bus);
    const bool stood = i >= 0 && static_cast<size_t>(i) < ended_.size() && ended_[static_cast<size_t>(i)] >= END_STAND &&
                       bus.rider_part() < 0;
    if (stood || _is_hidden(at)) _park(bus, pair_of(route_index(bus.route().get())));
}

// Asks again for the buses that _on_bus_finished left standing, until the layover is over or the
// camera no longer sees them. Parking one changes waiting, not buses, so the loop stays valid.
void BusNetwork::_retry_finished() {
    for (BusVehicle* b : buses) {
        if (!b->parked() && b->motion.state == TramMotionState::FINISHED) _on_bus_finished(*b);
    }
}

// Works on the used_ and active_ that _release_waiting fills, so it only makes sense within that
// pass. The first match in file order wins, and the kind must be equal because a bus keeps the
// kind it was made with.
int BusNetwork::_route_lacking(std::string_view kind) const {
    for (size_t r = 0; r < routes.size(); ++r) {
        if (bus_kind(routes[r]->vehicle).name != kind) continue;
        if (std::find(used_.begin(), used_.end(), static_cast<int>(r)) != used_.end()) continue;
        if (active_[r] < wanted[r]) return static_cast<int>(r);
    }
    return -1;
}

void BusNetwork::_release_waiting() {
    const int n = static_cast<int>(routes.size());
    active_.assign(routes.size(), 0);
    for (const BusVehicle* b : buses) {
        if (!b->parked() && b->line() >= 0 && b->line() < n) ++active_[static_cast<size_t>(b->line())];
    }
    used_.clear();
    // The pass walks a copy, oldest first, while waiting is rebuilt from the buses that do not
    // start.
    queue_copy_.assign(waiting.begin(), waiting.end());
    waiting.clear();
    for (Waiting w : queue_copy_) {
        if (!w.bus->parked()) continue;  // started by someone else
        const bool known = w.route >= 0 && w.route < n;
        const bool tried = known && std::find(used_.begin(), used_.end(), w.route) != used_.end();
        // Each route gets one try per pass. If two buses queue for a route lacking two, the second
        // is turned to another lacking route of its kind, or keeps its place in the queue.
        if (!known || tried || active_[static_cast<size_t>(w.route)] >= wanted[static_cast<size_t>(w.route)]) {
            const int other = _route_lacking(w.bus->kind());
            if (other < 0) {
                waiting.push_back(w);
                continue;
            }
            w.route = other;
        }
        // Marked before the outcome is known, so a refused start also uses up the route's try.
        used_.push_back(w.route);
        const BusRoute& route = *routes[static_cast<size_t>(w.route)];
        // A 12 m bus gets its head at 13 m, which leaves its tail 1 m past the start.
        const double head = w.bus->total_length() + HEAD_MARGIN;
        if (traffic_->can_place(route, head, _vehicles(), w.bus) && _is_hidden(route.position_at(head))) {
            start_bus(*w.bus, w.route, head);
            // Keeps the count current for the buses after this one, so a route is not filled
            // beyond wanted.
            ++active_[static_cast<size_t>(w.route)];
        } else {
            waiting.push_back(w);
        }
    }
    // Top up: new buses enter service only through the queue.
    for (int r = 0; r < n; ++r) {
        // Queued buses count as well, or each pass would make more while the start stays in sight.
        // With 4 wanted, 2 running and 1 queued, one bus is made. A surplus is not called back
        // here: those buses finish their trips and then wait.
        int have = active_[static_cast<size_t>(r)];
        for (const Waiting& w : waiting) have += w.route == r ? 1 : 0;
        for (int k = have; k < wanted[static_cast<size_t>(r)]; ++k) {
            BusVehicle* bus = _new_bus(r);
            // Queued after the loop above, so a new bus gets its first try in the next pass.
            waiting.push_back({bus, r});
        }
    }
}

// --- sight

bool BusNetwork::hidden_from(const engine::Camera3D* camera, glm::dvec3 p) {
    if (!camera) return true;
    const CameraView view = CameraView::of(*camera);
    const glm::vec3 at(p);
    // The distance is taken to the point itself; the lift serves only the view test below.
    if (glm::distance(at, view.position()) > HIDDEN_DISTANCE) return true;
    return !view.contains(at + glm::vec3(0.0f, static_cast<float>(HIDDEN_LIFT), 0.0f));
}

// Outside the tree no camera is looked up, and every point counts as hidden.
bool BusNetwork::_is_hidden(glm::dvec3 p) const { return hidden_from(is_inside_tree() ? engine::Camera3D::current() : nullptr, p); }

void BusNetwork::_freeze_all() {
    // The flag also keeps passers-by from boarding and alighting, as _on_bus_arrived returns on
    // it.
    frozen_ = true;
    const auto stop = [this] {
        for (BusVehicle* b : buses) b->set_physics_process(false);
    };
    stop();
    // After the starts of this frame, which switch their bus on at its end.
    if (engine::SceneTree* t = tree()) t->call_deferred(this, stop);
}

}  // namespace game
