/*
 * Sets up the ferry service in a coroutine, then runs it at two rates: step moves the boats on
 * each physics tick, while slow_step catches up with the clock, timetable, passengers and pontoon
 * heights. The hour, day and night factor from read_clock are shared by both parts, and boat
 * creation already needs the hour and day, so the clock is read before the data is loaded. Boats
 * call back into the network through the functions set in spawn_boats, for the water level, the
 * free distance ahead and the route back. Until ready_all is set, physics ticks do nothing.
 */
#include "src/navibus/ferry_network.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/navibus/ferry_json.h"
#include "src/navibus/ferry_lookout.h"
#include "src/navibus/ferry_mesher.h"
#include "src/navibus/ferry_view.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view STAGE = "navibus";
// The phase is this step times the boat's index, so boats get 0, 1.3, 2.6 rad and so on, and do
// not bob in unison.
constexpr double FLOAT_PHASE_STEP = 1.3;  // rad between the boats' float phases

// "weekday", "saturday" or "sunday" of a date (taken at noon).
std::string_view day_of(const GameDate& d) {
    using namespace std::chrono;
    const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)}, std::chrono::day{static_cast<unsigned>(d.day)}};
    // A date that does not exist, such as a thirty-first day in a thirty-day month, takes the key
    // for neither Saturday nor Sunday. This test must precede the conversion to sys_days, whose
    // result is unspecified for an invalid month.
    if (!ymd.ok()) return FerryTimetable::day_key(false, false);
    const weekday wd{sys_days{ymd}};
    return FerryTimetable::day_key(wd == Sunday, wd == Saturday);
}

}  // namespace

FerryNetwork::FerryNetwork() : engine::Node3D(NODE_NAME), timetable(std::make_shared<FerryTimetable>()) {
    add_to_group(GROUP);
    obstacles_.reserve(64);
}

FerryNetwork::~FerryNetwork() = default;

bool FerryNetwork::disabled_by_args(std::span<const std::string> args) {
    return std::find(args.begin(), args.end(), OFF_FLAG) != args.end();
}

std::optional<Json> FerryNetwork::read_lines_file() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(DATA_PATH);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is treated like an
    // absent file.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        engine::log::warning_line(engine::format("FerryNetwork: %s absent (tools/navibus/extract_navibus.py)", DATA_PATH));
        return std::nullopt;
    }
    std::optional<Json> doc = engine::io::read_json(*path, NODE_NAME);
    if (!doc || !doc->is_object()) {
        // Half a file is no network: it is left as if it were missing.
        engine::log::warning_line(engine::format("FerryNetwork: %s illisible, aucun bateau", DATA_PATH));
        return std::nullopt;
    }
    return doc;
}

void FerryNetwork::_ready() {
    set_physics_process(true);
    // Without auto_setup nothing is loaded and ready_all stays false, so the caller has to call
    // load_data and step itself or set the flag.
    if (!auto_setup) return;
    if (disabled_by_args(engine::os::UserArgs::current().all())) {
        // Set up counts as finished here although nothing was built, so code waiting on ready_all
        // does not wait for ever.
        ready_all = true;
        return;
    }
    start(set_up());
}

engine::Task<void> FerryNetwork::set_up() {
    co_await engine::next_frame();
    // The file is read before waiting for the world, so a missing one ends set up at once.
    const std::optional<Json> data = read_lines_file();
    if (!data) {
        ready_all = true;
        co_return;
    }
    while (StartupProfile::mark_ms("monde posé") < 0) co_await engine::next_frame();
    const int64_t t0 = StartupProfile::begin();
    // load_data ends in spawn_boats, which works out first departures from hour, day and
    // first_wait. All three must have their final values before that call.
    read_clock();
    if (held_by_args(engine::os::UserArgs::current().all())) first_wait = FerryCycle::HELD_WAIT;
    load_data(*data);
    StartupProfile::end(STAGE, t0);
    ready_all = true;
    engine::log::info(engine::format("FerryNetwork: %d trajets, %d pontons, %d bateaux", static_cast<int>(routes.size()),
                                     static_cast<int>(pontoons.size()), static_cast<int>(boats.size())));
}

void FerryNetwork::_exit_tree() {
    // forget_one is called once for each boat that still has people seated, and the lists are
    // dropped afterwards. Clearing the map first would lose track of which boats had any.
    for (auto& [boat, list] : passengers_) {
        if (!list.empty()) BusPassengers::forget_one();
    }
    passengers_.clear();
    FerryMesher::clear_caches();
    FerryView::clear_caches();
    engine::Node3D::_exit_tree();
}

void FerryNetwork::load_data(const Json& data, const FerryRoute::GpsToWorld& to_world) {
    // Kept first because each route is built from its record together with these stops. A record
    // that yields no route is skipped, and so is a pontoon plan marked skipped.
    stops_data_ = ferry_json::object(data, "stops");
    for (const Json& record : ferry_json::list(data, "routes")) {
        if (std::shared_ptr<FerryRoute> route = FerryRoute::from_dict(record, stops_data_, to_world)) {
            routes.push_back(std::move(route));
        }
    }
    for (auto it = stops_data_.begin(); it != stops_data_.end(); ++it) {
        FerryPontoonPlan plan = FerryPontoonPlan::from_dict(it.key(), *it, to_world);
        if (plan.skipped) continue;
        // Both heights are taken before setup, because the plan is moved into the pontoon there
        // and must not be read afterwards.
        const double level = water_level({plan.center.x, 0.0, plan.center.y});
        const double quay = quay_height(plan);
        auto* pontoon = emplace_child<FerryPontoon>();
        pontoon->setup(std::move(plan), level, quay);
        pontoons[it.key()] = pontoon;
    }
    spawn_boats();
}

// The level_at function wins if set, then the water zones of the scene tree. Outside a tree, or
// without zones, the constant river level is used, so there is always an answer.
double FerryNetwork::water_level(glm::dvec3 at) const {
    if (level_at) return level_at(at);
    const engine::SceneTree* t = tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    return zones ? zones->map().water_level_at(at) : WaterMap::LOIRE_LEVEL;
}

// Only the first landing counts. A plan without landings gets the water level plus the freeboard,
// before quay_at is even consulted. Otherwise quay_at wins, then the loaded surface, then the
// terrain height as the last resort.
double FerryNetwork::quay_height(const FerryPontoonPlan& plan) const {
    if (plan.landings.empty()) return water_level({plan.center.x, 0.0, plan.center.y}) + FerryPontoonPlan::FREEBOARD;
    const glm::dvec2 landing = plan.landings.front();
    if (quay_at) return quay_at(landing);
    if (SurfaceHeight::is_loaded(landing)) return SurfaceHeight::at(landing);
    return TerrainManager::get_height_at({landing.x, 0.0, landing.y});
}

// Returns how many minutes later this route leaves than the earliest route of the same ref. With
// waits of 12 and 5 minutes the first route gets 7 and the other 0, so one boat starts without
// delay and the spacing is kept. A negative wait means no departure and gives 0. The result cannot
// be negative, since the minimum starts from this route's own wait.
double FerryNetwork::departure_offset(const FerryRoute& route) const {
    const double mine = timetable->next_departure_wait(route.ref, route.stop_names(), hour, day);
    if (mine < 0.0) return 0.0;
    double first = mine;
    for (const RoutePtr& other : routes) {
        if (other->ref != route.ref) continue;
        const double w = timetable->next_departure_wait(other->ref, other->stop_names(), hour, day);
        if (w >= 0.0) first = std::min(first, w);
    }
    return mine - first;
}

void FerryNetwork::spawn_boats() {
    for (const RoutePtr& route : routes) {
        auto* boat = emplace_child<FerryVehicle>(engine::format("Bateau %s %d", route->ref.c_str(), route->direction));
        boat->level_at = [this](glm::dvec3 at) { return water_level(at); };
        boat->lookout = [this](const FerryVehicle& b) { return free_distance_ahead(b); };
        boat->cycle.timetable = timetable;
        boat->cycle.pair_of = [this](const RoutePtr& r) { return pair_of(r); };
        boat->cycle.wait_scale = wait_scale;
        boat->floating.phase = FLOAT_PHASE_STEP * static_cast<double>(boats.size());
        boats.push_back(boat);
        // The cycle needs the clock before start_on, as apply_schedule passes it on only once all
        // the boats exist.
        boat->cycle.hour = hour;
        boat->cycle.day = day;
        // The offset turns from minutes into seconds and is scaled, while first_wait is added as
        // it is: an offset of 7 at a scale of 1 adds 420 s.
        boat->start_on(route, first_wait + departure_offset(*route) * 60.0 * wait_scale);
    }
    apply_schedule();
}

FerryNetwork::RoutePtr FerryNetwork::pair_of(const RoutePtr& route) const {
    if (!route) return route;
    // Returning the route itself when it has no opposite means a caller gets null only if it
    // passed null.
    for (const RoutePtr& other : routes) {
        if (other != route && other->ref == route->ref && other->direction != route->direction) return other;
    }
    return route;
}

void FerryNetwork::_physics_process(double delta) {
    if (!ready_all) return;
    step(delta);
}

void FerryNetwork::step(double delta) {
    for (FerryVehicle* boat : boats) boat->advance(delta);
    accumulated_ += delta;
    // The small tolerance keeps rounding in the summed deltas from putting the slow step off by a
    // tick. The whole gathered time is handed on, so rates in slow_step stay right even after a
    // long frame.
    if (accumulated_ + 1e-9 >= SLOW_STEP) {
        const double elapsed = accumulated_;
        accumulated_ = 0.0;
        slow_step(elapsed);
    }
}

// Whatever cannot be read keeps its last value: with no tree or clock, hour and day stay at their
// defaults or at what the owner set, and night_ changes only when a sun elevation is given.
void FerryNetwork::read_clock() {
    const engine::SceneTree* t = tree();
    if (!t) return;
    const WorldClock* clock = t->first_in_group<WorldClock>(WorldClock::GROUP);
    if (!clock) return;
    hour = clock->current_time();
    const std::string_view key = day_of(clock->date());
    if (day != key) day.assign(key);
    if (const std::optional<double> sun = clock->sun_elevation()) night_ = night_of(*sun);
}

double FerryNetwork::night_of(double sun_elevation) {
    // At 2° the result is 0, at -2° it is (2 + 2) / 8 = 0.5, and from -6° down it is 1.
    return std::clamp((NIGHT_FROM - sun_elevation) / NIGHT_SPAN, 0.0, 1.0);
}

void FerryNetwork::apply_schedule() {
    for (FerryVehicle* boat : boats) {
        boat->cycle.hour = hour;
        if (boat->cycle.day != day) boat->cycle.day = day;
    }
    // These are views into the ref strings of the routes, not copies, so they are rebuilt on each
    // call and must not be used once a route is gone.
    refs_.clear();
    for (const FerryVehicle* boat : boats) {
        const RoutePtr& r = boat->cycle.route();
        if (r && std::find(refs_.begin(), refs_.end(), std::string_view(r->ref)) == refs_.end()) refs_.push_back(r->ref);
    }
    for (const std::string_view ref : refs_) {
        fleet_.clear();
        for (FerryVehicle* boat : boats) {
            if (boat->cycle.route() && boat->cycle.route()->ref == ref) fleet_.push_back(boat);
        }
        // Cannot be null or empty: the ref came from a boat with a route, and only boats with a
        // route enter fleet_.
        const FerryRoute& lead = *fleet_.front()->cycle.route();
        const int wanted = timetable->boats_needed(lead.ref, lead.stop_names(), hour, day);
        active_.clear();
        for (FerryVehicle* boat : fleet_) {
            if (boat->cycle.enabled) active_.push_back(boat);
        }
        // Boats already enabled are kept and idle ones added in fleet order until the number is
        // reached, so an unchanged timetable changes nothing.
        for (FerryVehicle* boat : fleet_) {
            if (static_cast<int>(active_.size()) >= wanted) break;
            if (boat->cycle.enabled) continue;
            boat->cycle.enabled = true;
            active_.push_back(boat);
        }
        // Surplus boats are switched off from the back. A negative number wanted is taken as 0,
        // which stops the loop once active_ is empty, before back() could be called on it.
        while (static_cast<int>(active_.size()) > std::max(wanted, 0)) {
            active_.back()->cycle.enabled = false;
            active_.pop_back();
        }
        // A relay needs a boat to spare, so it is tried only when some of the fleet, but not all
        // of it, is wanted.
        if (wanted > 0 && wanted < static_cast<int>(fleet_.size())) relay(fleet_);
    }
}

// Looks for a boat close to its terminus and a laid-up one whose route starts at that same stop,
// then swaps their enabled flags. On a 1000 m route the arriving boat qualifies from 740 m on. One
// swap at most is made per call.
void FerryNetwork::relay(std::span<FerryVehicle* const> fleet) {
    for (FerryVehicle* arriving : fleet) {
        const FerryCycle& c = arriving->cycle;
        if (!c.enabled || c.phase() != FerryPhase::UNDERWAY || !c.route() || c.route()->stops.empty()) continue;
        if (c.route()->length() - c.motion.distance > RELAY_DISTANCE) continue;
        const std::string& terminus = c.route()->stops.back().name;
        for (FerryVehicle* spare : fleet) {
            const FerryCycle& s = spare->cycle;
            if (spare == arriving || s.phase() != FerryPhase::LAID_UP || !s.route() || s.route()->stops.empty()) continue;
            if (s.route()->stops.front().name != terminus) continue;
            spare->cycle.relay_wait = RELAY_WAIT;
            spare->cycle.enabled = true;
            arriving->cycle.enabled = false;
            return;
        }
    }
}

void FerryNetwork::slow_step(double elapsed) {
    read_clock();
    apply_schedule();
    const engine::Camera3D* camera = is_inside_tree() ? engine::Camera3D::current() : nullptr;
    for (FerryVehicle* boat : boats) {
        const glm::vec3 cam = camera ? camera->global_position() : glm::vec3(0.0f);
        // Without a camera the distance is infinite and nobody is wanted aboard.
        const double away = camera ? static_cast<double>(glm::length(cam - boat->hull_position())) : INF;
        boat->refresh_view(night_, boat->cycle.motion.speed, FerryRoute::CRUISE_SPEED, away);
        BusPassengers::List& list = passengers_[boat];
        const bool aboard = camera && boat->distance_to_body(cam) < PEOPLE_ABOARD;
        const PeopledVehicle peopled{boat, boat, boat->cycle.route() ? std::string_view(boat->cycle.route()->line->relation)
                                                                     : std::string_view()};
        const bool want = aboard || (camera && BusPassengers::wanted(peopled, away * away, !list.empty()));
        // A list that still holds people is updated even when they are no longer wanted, so that
        // update is told and its result replaces the list. Boats without people and without need
        // skip the call.
        if (want || !list.empty()) list = BusPassengers::update(peopled, want, list);
    }
    for (auto& [name, pontoon] : pontoons) {
        const FerryPontoonPlan& plan = pontoon->plan();
        const double target = water_level({plan.center.x, 0.0, plan.center.y});
        // A pontoon with no level yet goes straight to the target. Later moves are capped at 0.25
        // m/s, thus 0.125 m in a half-second step, and a 1 m rise takes about 4 s.
        const double now = pontoon->level().value_or(target);
        const double move = std::clamp(target - now, -LEVEL_RATE * elapsed, LEVEL_RATE * elapsed);
        pontoon->set_level(now + move);
        pontoon->set_quay(quay_height(plan));
    }
}

// Order in boats decides who gives way: a boat sees all those before it, but those after it only
// when docked or laid up. Two moving boats therefore never both wait for each other. Boats without
// a route are left out, and infinity means nothing to avoid.
double FerryNetwork::free_distance_ahead(const FerryVehicle& boat) const {
    const RoutePtr& route = boat.cycle.route();
    if (!route) return INF;
    obstacles_.clear();
    for (const glm::vec3& s : swimmers) obstacles_.push_back(FerryLookout::swimmer(glm::dvec3(s)));
    bool earlier = true;
    for (const FerryVehicle* other : boats) {
        if (other == &boat) {
            earlier = false;
            continue;
        }
        if (!other->cycle.route()) continue;
        const bool docked = other->cycle.motion.state == TramMotionState::DWELLING;
        const bool laid_up = other->cycle.phase() == FerryPhase::LAID_UP;
        if (!earlier && !docked && !laid_up) continue;
        const glm::vec3 p = other->hull_position();
        FerryLookout::hull({p.x, p.z}, other->heading(), other->length() / 2.0, other->width() / 2.0, obstacles_);
    }
    if (obstacles_.empty()) return INF;
    return FerryLookout::free_distance(*route->line, boat.cycle.motion.distance, obstacles_, boat.length() / 2.0,
                                       boat.width() / 2.0);
}

FerryVehicle* FerryNetwork::boat_at(std::string_view stop) const {
    for (FerryVehicle* boat : boats) {
        if (boat->cycle.motion.state != TramMotionState::DWELLING) continue;
        const FerryStop* here = boat->cycle.stop_here();
        if (here && here->name == stop) return boat;
    }
    return nullptr;
}

FerryPontoon* FerryNetwork::pontoon(std::string_view stop) const {
    const auto it = pontoons.find(stop);
    return it == pontoons.end() ? nullptr : it->second;
}

void FerryNetwork::set_enabled(bool on) {
    set_visible(on);
    set_process_mode(on ? engine::ProcessMode::inherit : engine::ProcessMode::disabled);
}

// The points are copied and replace the former set, so the caller's buffer may go away after the
// call. An empty span clears them.
void FerryNetwork::set_swimmers(std::span<const glm::vec3> points) { swimmers.assign(points.begin(), points.end()); }

}  // namespace game
