#include "src/traffic/traffic_cars.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/services/settings_manager.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_view.h"
#include "src/traffic/traffic_body.h"
#include "src/train/contracts/level_crossing_entry.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/contracts/priority_network.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

namespace {

engine::ObjectRef<TrafficCars>& live() {
    static engine::ObjectRef<TrafficCars> ref;
    return ref;
}

}  // namespace

TrafficCars::TrafficCars() : Node3D(NODE_NAME) {
    register_as(NODE_NAME);
    for (int i = 0; i < TrafficBody::MODEL_COUNT; ++i) sizes_[i] = CarLook::box_size(ParkedCars::MODELS[i]);
    spawn_tests_.hidden = [this](glm::vec3 p) { return is_hidden_from(tick_view_, ranges_.far, p); };
    spawn_tests_.loaded = [](glm::vec2 p) { return SurfaceHeight::is_loaded(glm::dvec2(p)); };
    spawn_tests_.occupied = [this](glm::vec2 p) {
        engine::SceneTree* t = tree();
        return t && real_car_near(*t, p, TrafficSim::SPAWN_CAR_CLEAR);
    };
}

bool TrafficCars::real_car_near(engine::SceneTree& tree, glm::vec2 p, float reach) {
    bool near = false;
    tree.for_each_in_group<engine::Node3D>(DrivableCar::GROUP, [&](const engine::Node3D& n) {
        if (near || dynamic_cast<const TrafficBody*>(&n)) return;
        const glm::vec3 at = n.global_transform().origin;
        near = std::hypot(at.x - p.x, at.z - p.y) < reach;
    });
    return near;
}

TrafficCars::~TrafficCars() {
    if (worker_.valid()) worker_.wait();
}

TrafficCars* TrafficCars::instance() {
    TrafficCars* t = live().get();
    return t && t->is_inside_tree() ? t : nullptr;
}

TrafficCars::Ranges TrafficCars::ranges_of(const std::string& preset) {
    for (const PresetRanges& r : RANGES) {
        if (preset == r.preset) return r.ranges;
    }
    return RANGES[3].ranges;
}

int TrafficCars::weekday_of(int year, int month, int day) {
    // Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil calendar).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    // 1970-01-01 was a Thursday: Sunday 0 there is 4; Monday 0 is Sunday 0 plus 6.
    const int sunday0 = static_cast<int>(((days % 7) + 7 + 4) % 7);
    return (sunday0 + 6) % 7;
}

// --- lifecycle

void TrafficCars::_enter_tree() {
    Node3D::_enter_tree();
    live() = engine::ObjectRef<TrafficCars>(this);
}

void TrafficCars::_ready() {
    add_to_group(GROUP);
    add_to_group("graphics_quality");
    const SettingsManager* settings = SettingsManager::instance();
    apply_quality(settings ? settings->graphics_quality : std::string("moyen"));
    options_ = TrafficOptions::parse(engine::os::UserArgs::current());
    for (const std::string& w : options_.warnings) engine::log::warning_line(w);
    set_process(true);
    set_physics_process(true);
    if (options_.switched_off()) {
        ready_all_ = true;
        return;
    }
    if (sim_) return;  // given one already
    start(set_up());
}

void TrafficCars::_exit_tree() {
    if (worker_.valid()) worker_.wait();
    if (graph_) graph_->release();
    if (live().get() == this) live() = {};
    Node3D::_exit_tree();
}

void TrafficCars::apply_quality(const std::string& preset) {
    bool known = false;
    for (const PresetRanges& r : RANGES) known = known || preset == r.preset;
    quality_ = known ? preset : std::string("moyen");
    ranges_ = ranges_of(quality_);
    if (sim_) sim_->set_preset(quality_);
}

// --- set-up

engine::Task<void> TrafficCars::set_up() {
    co_await engine::next_frame();
    // The road graph is read on a worker while the tiles are built, as soon as the terrain gives
    // the underpasses their floors (or once the world stands without it); the crossings of the
    // tram, bus and train networks are joined to it once the world stands and they are ready.
    while (!TerrainManager::is_loaded() && StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    auto result = std::make_shared<BuildResult>();
    building_ = result;
    worker_ = engine::jobs::WorkerPool::shared().submit(WORKER, [result] {
        const int64_t start = engine::os::Clock::now_usec();
        result->graph = RoadGraph::load_default();
        result->ms = static_cast<double>(engine::os::Clock::now_usec() - start) / 1000.0;
    });
    while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    engine::SceneTree* t = tree();
    double waited = 0.0;
    const auto networks_ready = [t] {
        for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE, GuidedNetwork::TRAIN_NODE}) {
            if (auto* n = t->service<GuidedNetwork>(name).get(); n && !n->ready_all()) return false;
        }
        return true;
    };
    while (waited < NETWORK_WAIT && !networks_ready()) {
        co_await engine::next_frame();
        waited += t->process_delta();
    }
    while (!worker_.is_done()) co_await engine::next_frame();
    worker_.wait();
    // The level crossings of a train network ready by now become gates: the graph holds the
    // entries themselves, so each closing reaches the cars at once. Later, none.
    std::vector<std::shared_ptr<const LevelCrossingEntry>> gates;
    if (auto* trains = t->service<GuidedNetwork>(GuidedNetwork::TRAIN_NODE).get(); trains && trains->ready_all()) {
        if (const auto* railway = dynamic_cast<const TrainCrossings*>(trains)) {
            gates.assign(railway->level_crossings().begin(), railway->level_crossings().end());
        }
    }
    // The tram lines, then the bus routes, of the networks ready by now: their vehicles have
    // priority where the lines cross the roads. Later, none.
    for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE}) {
        GuidedNetwork* network = t->service<GuidedNetwork>(name).get();
        if (auto* priority = dynamic_cast<PriorityNetwork*>(network); priority && network->ready_all()) result->priority.add(*priority);
    }
    worker_ = engine::jobs::WorkerPool::shared().submit(WORKER, [result, gates = std::move(gates)] {
        if (!result->graph) return;  // the read was dropped with the pool
        const int64_t start = engine::os::Clock::now_usec();
        result->priority.attach(*result->graph);
        result->graph->attach_level_crossings(gates);
        result->gates = static_cast<int>(gates.size());
        result->sim = std::make_unique<TrafficRoutedSim>(result->graph);
        result->ms += static_cast<double>(engine::os::Clock::now_usec() - start) / 1000.0;
    });
    while (!worker_.is_done()) co_await engine::next_frame();
    worker_.wait();
    worker_ = {};
    building_.reset();
    if (!result->sim) {
        engine::log::warning("TrafficCars", "graphe routier non construit ; pas de circulation");
        ready_all_ = true;
        co_return;
    }
    finish_set_up(std::move(*result));
}

void TrafficCars::adopt_sim(std::shared_ptr<RoadGraph> graph, std::unique_ptr<TrafficRoutedSim> sim, double setup_ms) {
    BuildResult r;
    r.graph = std::move(graph);
    r.sim = std::move(sim);
    r.ms = setup_ms;
    finish_set_up(std::move(r));
}

void TrafficCars::finish_set_up(BuildResult result) {
    graph_ = std::move(result.graph);
    sim_ = std::move(result.sim);
    setup_ms_ = result.ms;
    gates_ = result.gates;
    priority_ = std::move(result.priority);
    // The trams slow down at the road crossings, and the cars give way to them there.
    priority_.install(*sim_);
    sim_->set_preset(quality_);
    bodies_ = std::make_unique<TrafficBodies>(*this, sizes_);
    // Before the seed: the warming draws must not change what the seed gives.
    warm_pools();
    sim_->set_height_source([this](glm::vec2 p, bool bridge) { return heights_.at(p, bridge); },
                            [](glm::vec2 p) { return SurfaceHeight::is_loaded(glm::dvec2(p)); });
    if (options_.seed >= 0) {
        sim_->rng().seed(static_cast<uint64_t>(options_.seed));
    } else {
        sim_->rng().seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    drawing_.build(TrafficSim::BUDGET.back() + TRIM_TOLERANCE + POOL_MARGIN);
    if (!engine::os::Machine::is_headless() && !audio_) {
        auto* sound = add(std::make_unique<TrafficAudio>());
        sound->setup(TrafficAudio::voices_for(quality_), ranges_.sound);
        audio_ = engine::ObjectRef<TrafficAudio>(sound);
    }
    _update_clock();
    frozen_ = options_.frozen();
    ready_all_ = true;
    StartupProfile::mark(MILESTONE);
    engine::log::info(engine::format("TrafficCars: %d arêtes, %d carrefours à feux, %d croisements tram/bus, %d passages à niveau, "
                                     "%d croisements sans nœud, graphe %.0f ms, budget %d (%s, %.1f h)",
                                     graph_->edge_count(), static_cast<int>(sim_->signals().controllers().size()), priority_.crossings(), gates_,
                                     graph_->road_crossings(), setup_ms_, budget(), quality_.c_str(), static_cast<double>(hour_)));
}

// The simulation's car store and the body pool grown once to the largest fleet any preset
// asks, so that the ticks that follow allocate nothing as cars come and go.
void TrafficCars::warm_pools() {
    const int n = TrafficSim::BUDGET.back() + TRIM_TOLERANCE + POOL_MARGIN;
    if (bodies_ && is_inside_tree()) bodies_->reserve(n);
    sim_->reserve_fleet(n);
    // Every tram section's three points may stand in the way at once.
    const size_t obstacles = OBSTACLE_RESERVE + 3 * static_cast<size_t>(priority_.tram_section_count());
    obstacles_.reserve(obstacles);
    sim_->reserve_obstacles(obstacles);
}

// --- queries

int TrafficCars::budget() const { return TrafficSim::budget(quality_, hour_, weekday_); }

int TrafficCars::active_count() const { return sim_ ? static_cast<int>(sim_->cars().size()) : 0; }

bool TrafficCars::is_hidden_from(const CameraView* view, float far, glm::vec3 p) {
    if (!view) return true;
    if (glm::distance(p, view->position()) > far) return true;
    return view->outside(p) > HIDDEN_MARGIN;
}

bool TrafficCars::is_hidden(glm::vec3 p) const {
    const engine::Camera3D* cam = engine::Camera3D::current();
    if (!cam) return true;
    const CameraView view = CameraView::of(*cam);
    return is_hidden_from(&view, ranges_.far, p);
}

int TrafficCars::count_in_view(const engine::Camera3D* cam) const {
    if (!cam || !sim_ || !is_visible_in_tree()) return 0;
    const CameraView view = CameraView::of(*cam);
    int n = 0;
    for (const int slot : sim_->cars()) {
        const TrafficCar& car = sim_->slot(slot);
        if (!car.pose_valid || glm::distance(car.pos, view.position()) > ranges_.far) continue;
        if (view.contains(car.pos + glm::vec3(0.0F, SIGHT_LIFT, 0.0F))) ++n;
    }
    return n;
}

glm::vec3 TrafficCars::box_size(int model) const {
    if (model < 0 || model >= TrafficBody::MODEL_COUNT) return {1.8F, 1.5F, 4.4F};
    return sizes_[model];
}

const TrafficCar* TrafficCars::car_of_body(const engine::Node* body) const {
    return sim_ ? TrafficBodies::car_of(*sim_, body) : nullptr;
}

bool TrafficCars::mark_in_way(const engine::Node* body) {
    const TrafficCar* car = car_of_body(body);
    if (!car) return false;
    // Counted as standing across the road for a while, so it clears itself or is removed.
    sim_->flag_in_way(sim_->slot(car->slot));
    return true;
}

void TrafficCars::set_enabled(bool on) {
    enabled_ = on;
    if (!on && audio_) audio_->stop_all();
    set_visible(on);
    drawing_.set_shown(on);
    if (bodies_) bodies_->set_shown(on);
}

void TrafficCars::_update_clock() {
    if (forced_hour_ >= 0.0) {
        hour_ = static_cast<float>(forced_hour_);
        weekday_ = 1;
    } else if (const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr) {
        hour_ = static_cast<float>(clock->current_time());
        const GameDate d = clock->date();
        weekday_ = weekday_of(d.year, d.month, d.day);
    }
    if (sim_) sim_->set_clock(hour_, weekday_);
}

void TrafficCars::_release_removed() {
    if (sim_ && bodies_) bodies_->release_removed(*sim_);
}

PriorityWait TrafficCars::priority_wait(const GuidedVehicle& tram) const {
    if (!sim_ || !enabled_) return {};
    const TrafficSim::StretchWait wait = sim_->stretch_wait(tram);
    if (wait.slot < 0) return {};
    TrafficBody* body = bodies_ ? bodies_->body_of(sim_->slot(wait.slot).id) : nullptr;
    // Without a body (a car out of the near range) the tram names the traffic itself; it is
    // read, never changed, through the pointer.
    engine::Node* named = body ? static_cast<engine::Node*>(body) : const_cast<TrafficCars*>(this);
    return {wait.distance, named};
}

}  // namespace game
