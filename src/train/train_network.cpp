/*
 * Brings the railway up in a coroutine, then keeps its trains in circulation. Set-up waits for the
 * world, lets a worker fill a record, moves that record into the node and only then places trains.
 * From there a train goes round a loop: _dispatch puts a parked one in `waiting`, _release_waiting
 * starts it once its entry is free and unseen, and at the end of its run it is parked when out of
 * sight, free for another departure. `trains`, `guided_` and `state_` grow together and share one
 * index, as do `routes` and `route_info`.
 */
#include "src/train/train_network.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/tile_cache.h"
#include "src/train/level_crossing.h"
#include "src/train/train_vehicle.h"
#include "src/tram/tram_network.h"
#include "src/traffic/traffic_view.h"

namespace game {

namespace {

constexpr double HEAD_MARGIN = 1.0;    // m the tail of a train entering service stands past the route's start
constexpr double SPAWN_GAP = 5.0;      // m past the body where the first initial head may stand
constexpr double END_MARGIN = 1.0;     // m short of the end that still counts as the whole route

// Matches the bare flag or the flag with a value; a longer word that merely begins the same, such
// as "--captured", does not count.
bool capture_run(const engine::os::UserArgs& args) {
    for (const std::string& a : args.all()) {
        if (a == "--capture" || a.rfind("--capture=", 0) == 0) return true;
    }
    return false;
}

}  // namespace

// The junction traffic exists from construction, so traffic() and guard_traffic() have an object
// to return before set-up ends; apply swaps it for another and never leaves it null.
TrainNetwork::TrainNetwork() : Node3D(NODE_NAME), traffic_(make_traffic()), guard_(*this) {
    register_as(NODE_NAME);
    add_to_group(GROUP);
}

TrainNetwork::~TrainNetwork() = default;

void TrainNetwork::_ready() {
    // A fixed seed repeats the same sequence of draws on each run, for the first departures and
    // the initial places alike.
    rng_.seed(SEED);
    set_physics_process(true);
    if (!auto_setup) return;
    // With trains switched off the node still reports ready, with no routes, so that code waiting
    // on ready_all() can go on.
    if (disabled_by_args(engine::os::UserArgs::current().all())) {
        ready_ = true;
        return;
    }
    start(set_up());
}

void TrainNetwork::_exit_tree() {
    // The worker reads nothing of this node, but its record must not outlive the wait.
    if (worker_.valid()) worker_.wait();
    worker_ = {};
    TrainSound::clear();
    LevelCrossing::clear();
    Node3D::_exit_tree();
}

// Runs in slices on the main thread, giving the frame back at each co_await. The order matters:
// apply fills the lists that the crossings, the meshes and the trains read, and ready_ is set
// last.
engine::Task<void> TrainNetwork::set_up() {
    co_await engine::next_frame();
    TramLine::prepare_decks();
    engine::Node* map = parent() ? parent()->find_child(MapNode::NAME) : nullptr;
    const GpsRect area = TramNetwork::map_area(dynamic_cast<const engine::map::MapStreamer*>(map));
    while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    TileCache::warm_code();
    // Shared with the task, which captures it and the area by value: the record stays alive until
    // the task ends even if this coroutine is dropped at a co_await.
    auto computed = std::make_shared<TrainComputation>();
    computed->cache = !TileCache::disabled();
    worker_ = engine::jobs::WorkerPool::shared().submit(WORKER, [computed, area] { compute(*computed, area); }, 1);
    while (!worker_.is_done()) co_await engine::next_frame();
    worker_.wait();
    worker_ = {};

    const int64_t t0 = StartupProfile::begin();
    // Moves out the tracks, routes and tables but leaves the mesh cells, masts and platform faces
    // in the record, which _build_meshes receives below.
    apply(*computed);
    StartupProfile::add(engine::format("%s%s", StartupProfile::WORKER_PREFIX.data(), WORKER_LABEL), computed->usec);
    _build_crossings();
    StartupProfile::end(STAGE_TRACKS, t0);
    co_await _build_meshes(computed);

    capture_ = capture_run(engine::os::UserArgs::current());
    // A capture run keeps the tracks and crossings but gets no trains, and its physics step is
    // off.
    if (capture_) {
        set_physics_process(false);
    } else {
        // The hour must be read first, since spawn_initial picks each service's interval by it.
        _update_clock();
        spawn_initial();
    }
    sound_ = emplace_child<TrainSound>();
    _build_label();

    ready_ = true;
    StartupProfile::mark(MILESTONE);
    engine::log::info(engine::format("TrainNetwork: %d voies, %d trajets, %d trains, %d passages à niveau, %d carrefours",
                                     static_cast<int>(tracks.size()), static_cast<int>(routes.size()), active_count(),
                                     static_cast<int>(crossings.size()), traffic_->cluster_count()));
}

// Takes the worker's lists by move, so the record's own copies are spent afterwards. It then pads
// `route_info` to the length of `routes`, which lets the rest of the code index both with one
// route number.
void TrainNetwork::apply(TrainComputation& computed) {
    tracks = std::move(computed.tracks);
    routes = std::move(computed.routes);
    route_info = std::move(computed.route_info);
    services = std::move(computed.services);
    stations = std::move(computed.stations);
    crossings = std::move(computed.crossings);
    traffic_ = computed.traffic ? std::move(computed.traffic) : make_traffic();
    for (size_t r = 0; r < routes.size(); ++r) {
        if (r >= route_info.size()) route_info.emplace_back();
        RouteInfo& info = route_info[r];
        // The stops a stopping train serves before an open end, kept for its motion.
        info.stops_to_end.clear();
        for (const TramStop& s : routes[r]->stops) {
            // A stop within a metre of the end is left to the end itself: with the end at 5000 m,
            // a stop at 4998 m is kept and one at 4999.5 m is not.
            if (s.distance < info.end - END_MARGIN) info.stops_to_end.push_back(s);
        }
    }
}

// --- lookups

int TrainNetwork::route_index(const TramLine* line) const {
    // Compares addresses, not contents, so only a line held in `routes` is found.
    for (size_t i = 0; i < routes.size(); ++i) {
        if (routes[i].get() == line) return static_cast<int>(i);
    }
    return -1;
}

const RouteInfo* TrainNetwork::info_of(const TramLine& line) const {
    const int r = route_index(&line);
    return r >= 0 && r < static_cast<int>(route_info.size()) ? &route_info[static_cast<size_t>(r)] : nullptr;
}

const std::map<int, double>* TrainNetwork::crossings_of(const TramLine& line) const {
    const RouteInfo* info = info_of(line);
    return info ? &info->crossings : nullptr;
}

int TrainNetwork::index_of(const TrainVehicle& train) const {
    for (size_t i = 0; i < trains.size(); ++i) {
        if (trains[i] == &train) return static_cast<int>(i);
    }
    return -1;
}

const TrainService* TrainNetwork::service_of(const TrainVehicle& train) const {
    const int i = index_of(train);
    // An unknown train and a train without a service both come out as -1, hence as null below.
    const int s = i >= 0 ? state_[static_cast<size_t>(i)].service : -1;
    return s >= 0 && s < static_cast<int>(services.size()) ? &services[static_cast<size_t>(s)] : nullptr;
}

double TrainNetwork::next_departure(std::string_view key) const {
    for (const Departure& d : departures) {
        if (d.key == key) return d.next;
    }
    return std::numeric_limits<double>::infinity();
}

LevelCrossing* TrainNetwork::crossing_node(int index) const {
    return index >= 0 && index < static_cast<int>(crossing_nodes_.size()) ? crossing_nodes_[static_cast<size_t>(index)] : nullptr;
}

// --- the clock and the initial trains

void TrainNetwork::_update_clock() {
    // Without a tree or a clock the hour keeps its last value, 15 at the start.
    engine::SceneTree* t = tree();
    if (!t) return;
    if (const auto* clock = t->first_in_group<WorldClock>("day_night")) hour = clock->current_time();
}

// Makes one departure timer for each pair of route and service, and may also put a train part-way
// along the route, so that the line does not start empty.
void TrainNetwork::spawn_initial() {
    departures.clear();
    for (size_t r = 0; r < routes.size(); ++r) {
        const TramLine& route = *routes[r];
        const RouteInfo& info = route_info[r];
        for (const int si : info.services) {
            const TrainService& service = services[static_cast<size_t>(si)];
            Departure dep{static_cast<int>(r), si, _key(route, service), 0.0};
            const double every = interval(service, hour);
            // An infinite interval means no trains in this band; the timer is kept all the same,
            // so that the service is looked at again in one to ten minutes.
            if (!std::isfinite(every)) {
                dep.next = rng_.range(60.0, 600.0);
                departures.push_back(std::move(dep));
                continue;
            }
            // The first departure falls anywhere from a tenth of the interval to the whole: 360 to
            // 3600 s for an hourly service.
            dep.next = rng_.range(0.1, 1.0) * every;
            departures.push_back(std::move(dep));
            // The chance of a train already under way is the share of the interval that a run
            // fills: a 900 s run every 3600 s gives one in four, and a run longer than the
            // interval makes it certain.
            if (rng_.next_double() > std::min(run_time(route, service.kind()) / every, 1.0)) continue;
            TrainVehicle* train = _new_train(service.kind(), si);
            const double body = train->body_length();
            const double lo = body + SPAWN_GAP;
            // The floor of body + 6 keeps the range upright on a short route, as `lo` is body + 5.
            const double hi = std::max(body + 6.0, info.end - TramTraffic::PLACE_FRONT - 1.0);
            bool placed = false;
            for (int k = 0; k < PLACE_TRIES && !placed; ++k) {
                const double head = rng_.range(lo, hi);
                train->set_line_index(static_cast<int>(r));
                if (traffic_->can_place(route, head, guided_, train)) {
                    _start(*train, static_cast<int>(r), head);
                    placed = true;
                }
            }
            // With no free place found in its tries, the train queues to enter at the route's
            // start instead.
            if (!placed) _park(*train, static_cast<int>(r));
        }
    }
    // Every train may wait at once; the passes then never grow these lists.
    waiting.reserve(trains.size() + departures.size());
    queue_copy_.reserve(waiting.capacity());
    tried_.reserve(routes.size());
    traffic_->refresh(guided_);
}

// --- trains

TrainVehicle* TrainNetwork::_new_train(std::string_view kind, int service) {
    // Makes a parked train as a child node and wires its callbacks to this network. It is not
    // queued here: the caller starts it, parks it into the queue or adds it to `waiting`.
    const std::string_view k = TrainVehicle::kind_of(kind);
    auto* train = emplace_child<TrainVehicle>(k, engine::format("Train_%.*s_%d", static_cast<int>(k.size()), k.data(), made_++));
    train->obstacle_probe = [this](TramVehicle& t) { return free_distance_ahead(static_cast<TrainVehicle&>(t)); };
    train->finished.connect(this, [this, train] { on_finished(*train); });
    train->arrived_at_stop.connect(this, [this, train](std::string_view stop) { on_arrival(*train, stop); });
    train->park();
    // These three lists must be extended together and in the same order, because index_of searches
    // `trains` and its result indexes `state_`.
    trains.push_back(train);
    guided_.push_back(train);
    state_.push_back({service, 0.0});
    if (service >= 0 && service < static_cast<int>(services.size())) train->stops = services[static_cast<size_t>(service)].stops && k != "fret";
    return train;
}

// Puts a train on a route with its head at `head` metres; a route out of range leaves the train as
// it was.
void TrainNetwork::_start(TrainVehicle& train, int route, double head) {
    if (route < 0 || route >= static_cast<int>(routes.size())) return;
    const std::shared_ptr<TramLine>& line = routes[static_cast<size_t>(route)];
    const RouteInfo& info = route_info[static_cast<size_t>(route)];
    const int i = index_of(train);
    const TrainService* service = service_of(train);
    // Freight never stops, whatever its service says; a passenger train without a service does.
    train.stops = train.kind() != "fret" && (!service || service->stops);
    train.tunnels = info.tunnels;
    train.set_line_index(route);
    // A train put at its origin stands with its head at the origin's stop when that lies a little
    // ahead: started short of it, it would creep up to the stop and call at its origin again.
    if (!info.origin.empty() && train.kind() != "fret") {
        for (const TramStop& stop : line->stops) {
            if (stop.name != info.origin) continue;
            // With a 72 m body and the head at 73 m, a stop at 90 m draws the head forward to 90,
            // while one at 110 m, beyond 72 + 30, leaves it at 73.
            if (stop.distance > head && stop.distance < train.body_length() + ORIGIN_REACH) head = stop.distance;
            break;
        }
    }
    train.start_on(line, head);
    // Only a route cut short needs an explicit end; a train that does not stop gets an empty list
    // of stops with it.
    if (info.end < line->length() - END_MARGIN) {
        train.run_to(train.stops ? std::span<const TramStop>(info.stops_to_end) : std::span<const TramStop>(), info.end);
    }
    // Only a train near the route's start waits at its origin, so an initial train placed far
    // along runs on at once.
    if (!info.origin.empty() && head < train.body_length() + ORIGIN_REACH && train.kind() != "fret") train.hold(ORIGIN_DWELL);
    if (i >= 0) state_[static_cast<size_t>(i)].held = 0.0;
}

// Takes the train off the line and out of the junction traffic, then queues it for `route`.
// try_park_finished does the same without the queueing, which leaves the train free for any
// service of its kind.
void TrainNetwork::_park(TrainVehicle& train, int route) {
    train.park();
    traffic_->forget(train);
    waiting.push_back({&train, route});
}

void TrainNetwork::park_train(TrainVehicle& train) {
    // The check keeps a parked train from being queued twice.
    if (!train.parked()) _park(train, train.line());
}

void TrainNetwork::guard_park(const GuidedVehicle& vehicle) {
    // The guard hands back a const vehicle, so the train that may be changed is found by its
    // address.
    for (TrainVehicle* train : trains) {
        if (static_cast<const GuidedVehicle*>(train) == &vehicle) park_train(*train);
    }
}

void TrainNetwork::park_all() {
    for (TrainVehicle* train : trains) park_train(*train);
}

bool TrainNetwork::hidden(glm::dvec3 p) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return true;
    const CameraView view = CameraView::of(*camera);
    const glm::vec3 at(p + glm::dvec3(0.0, HIDDEN_LIFT, 0.0));
    // Distance alone is enough: a far point counts as hidden even in the middle of the picture.
    if (glm::distance(at, view.position()) > HIDDEN_DISTANCE) return true;
    return view.outside(at) > 0.0f;
}

bool TrainNetwork::try_park_finished(TrainVehicle& train) {
    bool out_of_sight = true;
    if (train.part_count() == 0) {
        out_of_sight = hidden(glm::dvec3(train.global_position()));
    } else {
        // Tests the first and last parts, 0 and 6 for a train of seven; with one part the same
        // point is tested twice.
        for (const int k : {0, train.part_count() - 1}) out_of_sight = out_of_sight && hidden(glm::dvec3(train.part_transform(k).origin));
    }
    if (!out_of_sight) return false;
    train.park();
    traffic_->forget(train);
    return true;
}

// The result can be ignored: a train still in sight stays finished on the line, and
// _retry_finished tries it again.
void TrainNetwork::on_finished(TrainVehicle& train) { try_park_finished(train); }

void TrainNetwork::_retry_finished() {
    for (TrainVehicle* train : trains) {
        if (!train->parked() && train->motion.state == TramMotionState::FINISHED) try_park_finished(*train);
    }
}

// --- departures and the queue

bool TrainNetwork::queued(int route, int service) const {
    for (const Waiting& w : waiting) {
        if (w.route != route) continue;
        const int i = index_of(*w.train);
        if (i >= 0 && state_[static_cast<size_t>(i)].service == service) return true;
    }
    return false;
}

// Counts the timers down by `elapsed` seconds and queues a train for each one due; starting it is
// left to _release_waiting.
void TrainNetwork::_dispatch(double elapsed) {
    for (Departure& dep : departures) {
        dep.next -= elapsed;
        if (dep.next > 0.0) continue;
        const TrainService& service = services[static_cast<size_t>(dep.service)];
        const double every = interval(service, hour);
        // The timer restarts before the queue is checked, so a departure that falls due while the
        // previous one still waits is dropped and does not pile up.
        dep.next = std::isfinite(every) ? every : RETRY;
        if (!std::isfinite(every) || queued(dep.route, dep.service)) continue;
        const std::string_view kind = service.kind();
        TrainVehicle* train = nullptr;
        for (TrainVehicle* t : trains) {
            if (!t->parked() || t->kind() != kind) continue;
            // A parked train may already be promised to a route through the queue, so being parked
            // is not enough to take it.
            const bool in_queue = std::any_of(waiting.begin(), waiting.end(), [t](const Waiting& w) { return w.train == t; });
            if (!in_queue) {
                train = t;
                break;
            }
        }
        if (!train) train = _new_train(kind, dep.service);
        state_[static_cast<size_t>(index_of(*train))].service = dep.service;
        waiting.push_back({train, dep.route});
    }
}

// Rebuilds `waiting` from a copy, since entries that cannot start are pushed back during the loop;
// going through the copy in order keeps the oldest first.
void TrainNetwork::_release_waiting() {
    tried_.clear();
    queue_copy_.assign(waiting.begin(), waiting.end());
    waiting.clear();
    for (const Waiting& w : queue_copy_) {
        // A train no longer parked has started by another way, and its entry is dropped.
        if (!w.train->parked()) continue;
        // Each route gets one try per pass, for its oldest train, so a later one cannot overtake
        // it; an entry with an invalid route just stays queued.
        if (std::find(tried_.begin(), tried_.end(), w.route) != tried_.end() || w.route < 0 ||
            w.route >= static_cast<int>(routes.size())) {
            waiting.push_back(w);
            continue;
        }
        tried_.push_back(w.route);
        const TramLine& route = *routes[static_cast<size_t>(w.route)];
        // A 72 m train enters with its head at 73 m, which leaves its tail 1 m inside the route.
        const double head = w.train->body_length() + HEAD_MARGIN;
        w.train->set_line_index(w.route);
        // Both the head's place and the route's start must be out of sight, or the train would
        // appear before the player's eyes.
        if (traffic_->can_place(route, head, guided_, w.train) && hidden(route.position_at(head)) && hidden(route.position_at(0.0))) {
            _start(*w.train, w.route, head);
        } else {
            waiting.push_back(w);
        }
    }
}

}  // namespace game
