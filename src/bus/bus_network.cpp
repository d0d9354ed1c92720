/*
 * Brings the bus traffic up and tracks the vehicles that share its junctions. A coroutine started
 * from _ready waits for the trams, reads the routes, has a worker analyse them with the tram
 * lines, then installs the result and spawns the buses on the main thread. Routes come first in
 * the line numbering and tram lines follow, an offset that the priority set and the tram views
 * both rely on. The vehicle list is a cache that _vehicles rebuilds after routes or trams are
 * replaced.
 */
#include "src/bus/bus_network.h"

#include <algorithm>
#include <chrono>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_sound.h"
#include "src/bus/bus_tram_view.h"
#include "src/bus/bus_vehicle.h"
#include "src/socle/startup_profile.h"
#include "src/systems/data_rows.h"
#include "src/systems/tile_cache.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

constexpr std::size_t MAX_FILE_BYTES = 64u << 20;

bool capture_asked(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--capture" || a.rfind("--capture=", 0) == 0; });
}

bool has(std::span<const std::string> args, std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

}  // namespace

// The empty traffic object keeps traffic_ usable before an analysis is applied; the fixed seed
// makes the random draws repeatable.
BusNetwork::BusNetwork() : Node3D(NODE_NAME), traffic_(std::make_unique<TramTraffic>()), guard_(*this) {
    register_as(NODE_NAME);
    rng_.seed(0xb05);
}

BusNetwork::~BusNetwork() = default;

// A capture run has no buses unless CAPTURE_BUSES_ARG asks for them, and then frozen_by_args has
// them held still; OFF_ARG wins in either case.
bool BusNetwork::disabled_by_args(std::span<const std::string> args) {
    return has(args, OFF_ARG) || (capture_asked(args) && !has(args, CAPTURE_BUSES_ARG));
}

bool BusNetwork::frozen_by_args(std::span<const std::string> args) { return capture_asked(args) && has(args, CAPTURE_BUSES_ARG); }

void BusNetwork::_ready() {
    add_to_group(CaptureViewpointListener::GROUP);
    set_physics_process(true);
    if (!auto_setup) return;
    if (disabled_by_args(engine::os::UserArgs::current().all())) {
        // Ready with no buses: set-up is finished for this run and its coroutine is never started.
        ready_ = true;
        return;
    }
    start(set_up());
}

void BusNetwork::_exit_tree() {
    // The analysis holds the routes and the controller it will hand back: nothing of them may be
    // freed, and no route's lane unregistered off the main thread, before it is done.
    if (worker_.valid()) worker_.wait();
    BusVehicle::clear_shared();
    BusPassengers::reset();
    BusSound::clear();
    Node3D::_exit_tree();
}

engine::Task<void> BusNetwork::set_up() {
    co_await engine::next_frame();
    while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    auto* trams = parent() ? dynamic_cast<TramNetwork*>(parent()->find_child(TramNetwork::NODE_NAME)) : nullptr;
    if (trams) {
        co_await wait_for_trams(trams);
        // Looked up again because the tram network may have left the tree during the frames spent
        // waiting.
        trams = parent() ? dynamic_cast<TramNetwork*>(parent()->find_child(TramNetwork::NODE_NAME)) : nullptr;
        if (trams && !trams->ready_all()) {
            engine::log::warning(CLASS, "réseau de tram pas prêt après 60 s, analyse sans les trams");
            trams = nullptr;
        }
    }

    // Shared with the worker's lambda, so the job outlives this coroutine should it be dropped
    // while the analysis runs.
    auto job = std::make_shared<BusAnalysis>();
    int64_t t0 = StartupProfile::begin();
    const DataFile file = read_data_file(BusRoute::FILE, MAX_FILE_BYTES);
    if (file.value) {
        job->routes = build_routes(*file.value);
    } else {
        engine::log::warning(CLASS, engine::format("%s illisible (%s), aucun bus", std::string(BusRoute::FILE).c_str(), file.error.c_str()));
    }
    StartupProfile::end(STAGE_ROUTES, t0);
    if (trams) job->tram_lines = trams->lines;

    // Settled here, read by the worker.
    TramLine::prepare_decks();
    TileCache::warm_code();
    const bool cache = !TileCache::disabled();
    worker_ = engine::jobs::WorkerPool::shared().submit(WORKER, [job, cache] { analyse(*job, cache); });
    while (!worker_.is_done()) co_await engine::next_frame();
    worker_.wait();
    worker_ = {};
    // Only once the worker is done, since apply moves the routes and traffic out of the job. The
    // tram link comes after it, because new tram views take the route count as their offset.
    apply(*job);
    StartupProfile::add(engine::format("%s%s", StartupProfile::WORKER_PREFIX.data(), WORKER), static_cast<int64_t>(analyze_ms * 1000.0));
    set_tram_network(trams);
    finish_set_up();
}

// The reference is followed anew each frame, so a tram network freed meanwhile ends the wait
// instead of leaving a dangling pointer. Time is summed from frame deltas, and none is added while
// this node is outside the tree.
engine::Task<void> BusNetwork::wait_for_trams(TramNetwork* trams) {
    engine::ObjectRef<engine::Node> ref(trams);
    double waited = 0.0;
    while (waited < TRAM_WAIT) {
        auto* t = dynamic_cast<TramNetwork*>(ref.get());
        if (!t || t->ready_all()) co_return;
        co_await engine::next_frame();
        if (engine::SceneTree* tr = tree()) waited += tr->process_delta();
    }
}

void BusNetwork::finish_set_up() {
    frozen_ = frozen_by_args(engine::os::UserArgs::current().all());
    const int64_t t0 = StartupProfile::begin();
    read_clock();
    spawn_buses();
    StartupProfile::end(STAGE_BUSES, t0);
    if (frozen_) _freeze_all();
    setup_voices();
    ready_ = true;
    StartupProfile::mark(MILESTONE);
    engine::log::info(engine::format("BusNetwork: %d trajets, %d bus, %d carrefours, analyse %.0f ms", static_cast<int>(routes.size()),
                                     active_count(), traffic_->cluster_count(), analyze_ms));
}

// --- routes and the analysis

std::vector<std::shared_ptr<BusRoute>> BusNetwork::build_routes(const engine::io::Json& data) {
    std::vector<std::shared_ptr<BusRoute>> kept;
    for (std::shared_ptr<BusRoute>& route : BusRoute::routes_of(data)) {
        if (route->length() > MIN_ROUTE) kept.push_back(std::move(route));
    }
    return kept;
}

// Works on the job and constants alone, never on the network's members, which is what lets set_up
// run it on a worker while frames go on.
void BusNetwork::analyse(BusAnalysis& job, bool use_cache) {
    const auto t0 = std::chrono::steady_clock::now();
    auto traffic = std::make_unique<TramTraffic>();
    traffic->conflict_distance = CONFLICT_DISTANCE;
    // One length serves every line, so it is that of the longest kind: the busway's sections add
    // up to 24.4 m, against 18 m and 12 m.
    traffic->vehicle_length = BusVehicle::length_of("busway");
    traffic->step = ANALYSIS_STEP;
    traffic->zone_pad = ZONE_PAD;
    traffic->parallel_clearance = PARALLEL_CLEARANCE;
    traffic->curve_clearance = CONFLICT_DISTANCE;
    // A bus junction chains the zones of many lines over hundreds of metres: buses that have no
    // zone of it left to meet in go through together.
    traffic->shared_holding = true;
    traffic->cache_name = use_cache ? CACHE_NAME : "";
    std::vector<std::shared_ptr<const TramLine>> lines;
    lines.reserve(job.routes.size() + job.tram_lines.size());
    for (const auto& r : job.routes) lines.push_back(r);
    for (const auto& t : job.tram_lines) lines.push_back(t);
    traffic->priority.clear();
    for (size_t k = 0; k < job.tram_lines.size(); ++k) traffic->priority.insert(static_cast<int>(job.routes.size() + k));
    traffic->analyze(std::move(lines));
    job.traffic = std::move(traffic);
    job.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Everything indexed by route is resized together here. Existing tram views get the new route
// count, because their line numbers start after the routes. Clearing vehicles_ forces a rebuild,
// which also reserves room in the new junction clusters.
void BusNetwork::apply(BusAnalysis& job) {
    routes = std::move(job.routes);
    traffic_ = job.traffic ? std::move(job.traffic) : std::make_unique<TramTraffic>();
    analyze_ms = job.ms;
    guard_lines_.assign(routes.begin(), routes.end());
    wanted.assign(routes.size(), 0);
    active_.assign(routes.size(), 0);
    used_.reserve(routes.size());
    for (auto& view : tram_views_) view->set_offset(static_cast<int>(routes.size()));
    vehicles_.clear();
}

// Blocks the caller for the whole analysis and skips the cache; it neither spawns buses nor sets
// ready_.
void BusNetwork::set_routes(std::vector<std::shared_ptr<BusRoute>> list, std::vector<std::shared_ptr<TramLine>> tram_lines) {
    BusAnalysis job;
    job.routes = std::move(list);
    job.tram_lines = std::move(tram_lines);
    analyse(job, false);
    apply(job);
}

void BusNetwork::load_routes(const engine::io::Json& data, std::vector<std::shared_ptr<TramLine>> tram_lines) {
    set_routes(build_routes(data), std::move(tram_lines));
}

void BusNetwork::set_tram_network(TramNetwork* network) {
    tram_network_ = engine::ObjectRef<engine::Node>(network);
    tram_views_.clear();
    vehicles_.clear();
}

std::span<TramVehicle* const> BusNetwork::trams() const {
    const auto* network = dynamic_cast<const TramNetwork*>(tram_network_.get());
    return network ? std::span<TramVehicle* const>(network->trams) : std::span<TramVehicle* const>();
}

// Buses come first and trams after: with 20 buses and 6 trams, entry 22 is tram 2. Only the total
// is compared, so a change that leaves it equal must clear vehicles_ to be seen.
std::span<const GuidedVehicle* const> BusNetwork::_vehicles() {
    const std::span<TramVehicle* const> t = trams();
    if (vehicles_.size() != buses.size() + t.size()) {
        // New trams are seen as the bus network's lines; the views of earlier ones stay where
        // the junction traffic may hold them.
        for (size_t k = tram_views_.size(); k < t.size(); ++k) {
            tram_views_.push_back(std::make_unique<BusTramView>(*t[k], static_cast<int>(routes.size())));
        }
        vehicles_.assign(buses.begin(), buses.end());
        for (size_t k = 0; k < t.size(); ++k) vehicles_.push_back(tram_views_[k].get());
        // Any bus may come to hold or ask for a junction: room for them all, so that the
        // junction updates never allocate.
        for (JunctionCluster& c : traffic_->clusters) {
            c.holders.reserve(vehicles_.size());
            c.requests.reserve(vehicles_.size());
        }
    }
    return vehicles_;
}

// Gives the first other route with the same ref, or the route itself when there is none; an index
// out of range comes back unchanged.
int BusNetwork::pair_of(int route) const {
    if (route < 0 || route >= static_cast<int>(routes.size())) return route;
    for (size_t i = 0; i < routes.size(); ++i) {
        if (static_cast<int>(i) != route && routes[i]->ref == routes[static_cast<size_t>(route)]->ref) return static_cast<int>(i);
    }
    return route;
}

int BusNetwork::route_index(const TramLine* line) const {
    for (size_t i = 0; i < routes.size(); ++i) {
        if (routes[i].get() == line) return static_cast<int>(i);
    }
    return -1;
}

int BusNetwork::index_of(const BusVehicle& bus) const {
    for (size_t i = 0; i < buses.size(); ++i) {
        if (buses[i] == &bus) return static_cast<int>(i);
    }
    return -1;
}

// Null for a tram's view, which is how callers tell a bus from a tram among the guided vehicles.
BusVehicle* BusNetwork::bus_of(const GuidedVehicle& v) const {
    for (BusVehicle* b : buses) {
        if (static_cast<const GuidedVehicle*>(b) == &v) return b;
    }
    return nullptr;
}

// There is no range check: i must be a valid index into buses, unlike in priority_vehicle, which
// answers null.
const GuidedBus& BusNetwork::bus(int i) const { return *buses[static_cast<size_t>(i)]; }

const GuidedVehicle* BusNetwork::priority_vehicle(int i) const {
    return i >= 0 && i < static_cast<int>(buses.size()) ? buses[static_cast<size_t>(i)] : nullptr;
}

PriorityWait BusNetwork::priority_wait(const GuidedVehicle& tram) const {
    if (!traffic_) return {};
    for (const auto& view : tram_views_) {
        if (&view->tram() != &tram) continue;
        const auto [distance, bus] = traffic_->priority_wait_ahead(*view);
        // When the vehicle found is not one of the buses, bus_of gives null and the result is an
        // empty wait, as for a tram without a view.
        BusVehicle* body = bus ? bus_of(*bus) : nullptr;
        return body ? PriorityWait{distance, body} : PriorityWait{};
    }
    return {};
}

void BusNetwork::guard_park(const GuidedVehicle& vehicle) {
    if (BusVehicle* b = bus_of(vehicle)) park_bus(*b);
}

void BusNetwork::park_all() {
    for (BusVehicle* b : buses) park_bus(*b);
}

}  // namespace game
