/*
 * Supplies the steps the train ride scenarios are built from: reading announcements, ticking off
 * window views, locating the seat car, clearing the railway and checking that the city runs. The
 * seat helpers all work from the train's `seat_part()`, so the box, the camera in its frame and
 * the centre refer to the same car. `RailwayHold` overwrites countdowns and stops traffic, the
 * very things `expect_city_running` measures, so that check has to finish before a hold is built.
 * Objects that may vanish during a ride are kept as object references and tested before use.
 */
#include "src/train/scenarios/train_ride_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tram_line.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"

namespace game {

namespace {

// Ends before the plural "s", so one search finds both "ligne 2" and "lignes 2, 3". The match is
// exact, dash and spaces included: announcements must keep this wording.
constexpr std::string_view CONNECTION = " — correspondance tram ligne";

// Strips spaces only. The result points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// For "X — correspondance tram lignes 2, 20" the text after the match is "s 2, 20"; the "s" goes,
// the space is required, and the comma split gives "2" and "20".
std::vector<std::string> announced_tram_lines(std::string_view announcement) {
    std::vector<std::string> lines;
    const size_t at = announcement.find(CONNECTION);
    if (at == std::string_view::npos) return lines;
    std::string_view list = announcement.substr(at + CONNECTION.size());
    if (!list.empty() && list.front() == 's') list.remove_prefix(1);
    if (list.empty() || list.front() != ' ') return lines;
    while (!list.empty()) {
        const size_t comma = std::min(list.find(','), list.size());
        const std::string_view ref = trimmed(list.substr(0, comma));
        if (!ref.empty()) lines.emplace_back(ref);
        // On the last item `comma` equals the list's size, so `comma + 1` would run past the end,
        // which `remove_prefix` does not allow. The cap empties the list instead and ends the
        // loop.
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return lines;
}

bool announces_connection(std::string_view announcement, std::string_view station, std::string_view line) {
    if (!announcement.starts_with(station)) return false;
    const std::vector<std::string> lines = announced_tram_lines(announcement);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// --- window views

WindowViews::WindowViews(std::vector<WindowView> views) {
    for (WindowView& v : views) {
        // Converted once here, so `passed` only compares world distances.
        const glm::dvec2 p = TerrainManager::gps_to_world(v.lon, v.lat);
        left_.push_back({std::move(v), p});
    }
}

// A view leaves `left_` as it is answered, so repeated calls during a ride give it once. One call
// may answer several, in the order they were supplied.
std::vector<WindowView> WindowViews::passed(glm::dvec2 car, double reach) {
    std::vector<WindowView> out;
    for (auto it = left_.begin(); it != left_.end();) {
        if (glm::length(it->point - car) <= reach) {
            out.push_back(it->view);
            it = left_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::string WindowViews::missed() const {
    std::string out = "[";
    for (const Left& l : left_) {
        // `out` already holds "[", so a size above 1 means an item precedes this one and a comma
        // is due.
        out += engine::format("%s[\"%s\", %.4f, %.4f]", out.size() > 1 ? ", " : "", l.view.name.c_str(), l.view.lon, l.view.lat);
    }
    return out + "]";
}

// --- the seat car

double wall_gap(glm::vec3 local, const SeatBox& box, bool along) {
    // Each axis gives its distance past its own limit and the largest wins, so the result is
    // negative only when every tested axis is inside. With a width of 3.0 the side limit is 1.25:
    // x = 1.0 gives -0.25, x = 1.5 gives 0.25.
    double gap = std::abs(local.x) - (box.width / 2.0 - 0.25);
    gap = std::max(gap, std::abs(static_cast<double>(local.y) - (box.floor_height + box.eye_height)) - 0.3);
    // Keeps 1 m clear of each end: a 20 m car allows z from -9 to 9.
    if (along) gap = std::max(gap, std::abs(local.z) - (box.car_length / 2.0 - 1.0));
    return gap;
}

SeatBox seat_box(const TrainVehicle& train) {
    // The order must follow `SeatBox`'s fields: all four are floats, so a swap would still
    // compile.
    return {train.width(), train.floor_height(), train.eye_height(), train.part_length(train.seat_part())};
}

glm::vec3 camera_in_seat_car(const TrainVehicle& train, glm::vec3 camera) {
    return train.part_transform(train.seat_part()).inverse().xform(camera);
}

double seat_distance(const TrainVehicle& train) {
    double ahead = 0.0;
    const int seat = train.seat_part();
    // Parts are counted from the head. With the head at 100 m, 20 m parts and seat part 1, the
    // centre is 100 - 20 - 10 = 70 m.
    for (int i = 0; i < seat; ++i) ahead += train.part_length(i);
    return train.head_distance() - ahead - train.part_length(seat) / 2.0;
}

glm::dvec2 seat_car_centre(const TrainVehicle& train) {
    const glm::vec3 c = train.part_transform(train.seat_part()).origin;
    return {c.x, c.z};
}

// --- the railway held for one train

RailwayHold::RailwayHold(engine::SceneTree& tree, TrainNetwork& network, double hold, bool quiet_roads)
    : network_(&network), tree_(&tree) {
    for (TrainVehicle* train : network.trains) {
        if (train->parked()) continue;
        train->park();
        network.traffic().forget(*train);
    }
    network.waiting.clear();
    // Saved before `put_off` overwrites `next`; the other way round, the hold itself would be
    // given back as the countdown.
    for (const TrainNetwork::Departure& d : network.departures) departures_.emplace_back(d.key, d.next);
    put_off(hold);
    if (!quiet_roads) return;
    if (RoadTraffic* traffic = tree.service<RoadTraffic>(RoadTraffic::NODE_NAME).get()) {
        traffic->set_enabled(false);
        roads_off_ = true;
    }
    for (engine::Node* node : tree.nodes_in_group("vehicles")) {
        auto* shown = dynamic_cast<engine::Node3D*>(node);
        // Vehicles already hidden are not recorded, so the destructor does not show something that
        // was hidden before the hold.
        if (!shown || !shown->is_visible()) continue;
        shown->set_visible(false);
        hidden_.emplace_back(shown);
    }
}

RailwayHold::~RailwayHold() {
    if (network_) {
        for (TrainNetwork::Departure& d : network_->departures) {
            // Matched by key rather than position, so the list may change during the hold; a
            // departure with no saved key keeps its current countdown.
            const auto saved = std::find_if(departures_.begin(), departures_.end(), [&d](const auto& s) { return s.first == d.key; });
            if (saved != departures_.end()) d.next = saved->second;
        }
    }
    for (const engine::ObjectRef<engine::Node3D>& node : hidden_) {
        if (node) node->set_visible(true);
    }
    roads_back();
}

void RailwayHold::put_off(double hold) {
    if (!network_) return;
    for (TrainNetwork::Departure& d : network_->departures) d.next = hold;
}

void RailwayHold::roads_back() {
    // The flag lets a scenario call this early and the destructor call it again without effect. It
    // also leaves the traffic alone when this hold never stopped it.
    if (!roads_off_ || !tree_) return;
    if (RoadTraffic* traffic = tree_->service<RoadTraffic>(RoadTraffic::NODE_NAME).get()) traffic->set_enabled(true);
    roads_off_ = false;
}

// --- the city running as a scenario starts

namespace {

using CarSeen = std::pair<int, glm::vec3>;  // car id, where it stood

std::vector<CarSeen> cars_now(const TrafficCars* cars) {
    std::vector<CarSeen> seen;
    const TrafficRoutedSim* sim = cars ? cars->sim() : nullptr;
    if (!sim) return seen;
    for (const int slot : sim->cars()) seen.emplace_back(sim->slot(slot).id, sim->slot(slot).pos);
    // `cars_moving` searches this list by binary search and relies on the order by id.
    std::sort(seen.begin(), seen.end(), [](const CarSeen& a, const CarSeen& b) { return a.first < b.first; });
    return seen;
}

// The cars on the roads now that were not there in `before` or have moved since.
int cars_moving(const TrafficCars* cars, const std::vector<CarSeen>& before) {
    constexpr float MOVED = 0.05f;  // m
    const TrafficRoutedSim* sim = cars ? cars->sim() : nullptr;
    if (!sim) return 0;
    int moving = 0;
    for (const int slot : sim->cars()) {
        const TrafficCar& car = sim->slot(slot);
        const auto at = std::lower_bound(before.begin(), before.end(), car.id, [](const CarSeen& s, int id) { return s.first < id; });
        // `lower_bound` may land on another car: with ids 3 and 7 saved, car 5 lands on 7 and
        // counts as new. The end test must come first, before `at` is dereferenced.
        if (at == before.end() || at->first != car.id || glm::distance(at->second, car.pos) > MOVED) ++moving;
    }
    return moving;
}

}  // namespace

int departures_on_timetable(const TrainNetwork& network) {
    int on_time = 0;
    for (const TrainNetwork::Departure& d : network.departures) {
        // A departure with an invalid service is not counted, so the total falls short and the
        // city check fails.
        if (d.service < 0 || d.service >= static_cast<int>(network.services.size())) continue;
        double longest = TrainNetwork::RETRY;
        for (const auto& [band, per_hour] : network.services[static_cast<size_t>(d.service)].per_hour) {
            // Rates of 4 and 1 an hour give 900 s and 3600 s, and 3600 is kept. A zero rate is
            // skipped, as it has no interval.
            if (per_hour > 0.0) longest = std::max(longest, 3600.0 / per_hour);
        }
        if (d.next <= longest) ++on_time;
    }
    return on_time;
}

engine::Task<void> expect_city_running(ScenarioLauncher& r, std::string scenario, double seconds) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TrainNetwork> net = tree.service<TrainNetwork>(TrainNetwork::NODE_NAME);
    const std::vector<CarSeen> before = cars_now(TrafficCars::instance());
    const auto trains_ok = [net] {
        return net && !net->departures.empty() && departures_on_timetable(*net.get()) == static_cast<int>(net->departures.size());
    };
    co_await r._wait_until([&before, trains_ok] { return cars_moving(TrafficCars::instance(), before) > 0 && trains_ok(); }, seconds);
    // Counted afresh after the wait, whose result is ignored: on a timeout the checks below fail
    // with the actual numbers.
    const int cars = cars_moving(TrafficCars::instance(), before);
    const int on_time = net ? departures_on_timetable(*net.get()) : 0;
    const int departures = net ? static_cast<int>(net->departures.size()) : 0;
    r._check(cars > 0, engine::format("%s : voitures en circulation (%d)", scenario.c_str(), cars));
    r._check(departures > 0 && on_time == departures,
             engine::format("%s : trains au départ (%d sur %d)", scenario.c_str(), on_time, departures));
}

// --- small steps

void face(Player& player, glm::vec3 target, float extra) {
    const glm::vec3 d = target - player.global_position();
    // A target straight above or below gives no heading, so the view stays as it was.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    // The view looks down its pivot's -z: a yaw turns it to the left.
    player.set_camera_yaw(std::atan2(-d.x, -d.z) + extra);
}

void set_clock(engine::SceneTree& tree, double hour, bool freeze) {
    WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    if (!clock) return;
    clock->set_time(hour);
    if (freeze) clock->freeze();
}

engine::Task<void> settle(double seconds) { co_await engine::seconds(seconds, {true, true}); }

bool has_stop(const TramLine& route, std::string_view name) {
    const auto named = [name](const TramStop& s) { return s.name == name; };
    return std::any_of(route.stops.begin(), route.stops.end(), named) ||
           std::any_of(route.terminal_stops.begin(), route.terminal_stops.end(), named);
}

}  // namespace game
