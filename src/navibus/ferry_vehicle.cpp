/*
 * Runs one ferry boat on its route. A tick in advance() steps the cycle, swings the boarding gate,
 * then has place() turn the distance sailed into a floating pose for the hull, and last reports an
 * arrival. start_on() may come before or after the node is ready, since either path builds the
 * hull. Part 0 is that hull, and the seat, exit and distance queries work from its transform.
 * Boats share one cached layout section, from which each copies its sizes when constructed.
 */
#include "src/navibus/ferry_vehicle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/navibus/ferry_json.h"
#include "src/systems/water_zones.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view CLASS = "FerryVehicle";

Json& plan_cache() {
    static Json plan = Json::object();
    return plan;
}

}  // namespace

const Json& FerryVehicle::plan_data() {
    Json& plan = plan_cache();
    // Emptiness doubles as the mark for "not read yet", so a section that is present but empty is
    // read again as well.
    if (!plan.empty()) return plan;
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(LAYOUT_PATH);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return plan;
    const std::optional<Json> doc = engine::io::read_json(*path, CLASS);
    if (doc) plan = ferry_json::object(*doc, SECTION);
    return plan;
}

// Boats already constructed keep the width, length and floor they copied, and any interior they
// have made.
void FerryVehicle::clear_plan() { plan_cache() = Json::object(); }

FerryVehicle::FerryVehicle(std::string name) : engine::Node3D(std::move(name)) {
    add_to_group(RidableVehicle::GROUP);
    cycle.route_changed.connect(this, [this](const FerryCycle::RoutePtr& r) { on_route_changed(r); });
    const Json& plan = plan_data();
    width_ = static_cast<float>(ferry_json::number(plan, "width", WIDTH));
    length_ = static_cast<float>(ferry_json::number(plan, "length", LENGTH));
    floor_height_ = static_cast<float>(ferry_json::number(plan, "floor", DECK));
    // Room for stop names of up to 64 characters, so that assigning one in advance() need not
    // allocate.
    last_stop_.reserve(64);
}

void FerryVehicle::_ready() { build_hull(); }

void FerryVehicle::build_hull() {
    // Both _ready() and start_on() come here, and whichever is second must not add another hull.
    if (hull_) return;
    engine::StaticBodySettings settings;
    settings.kinematic = true;
    hull_ = emplace_child<engine::StaticBody3D>(HULL_NAME, settings);
    // From -0.8 to 2.1 m the box is 2.9 m high and centred at y = 0.65, which leaves the hull's
    // origin on the water line. It is 1 m shorter than the boat: 9.5 m of half length for a 20 m
    // boat.
    const float height = BODY_TOP - BODY_BOTTOM;
    auto* box = hull_->emplace_child<engine::CollisionShape3D>(
        "Coque", engine::physics::Shape::box({width_ / 2.0f, height / 2.0f, (length_ - 1.0f) / 2.0f}));
    box->set_position({0.0f, (BODY_TOP + BODY_BOTTOM) / 2.0f, 0.0f});
    hull_->rebuild();
    view_ = hull_->emplace_child<FerryView>();
    view_->setup(*this);
    // on_route_changed() skips the view while there is none, so a route set earlier gets its label
    // here.
    if (cycle.route()) view_->set_line_label(cycle.route()->ref);
}

void FerryVehicle::on_route_changed(const FerryCycle::RoutePtr& route) {
    if (!route) return;
    std::string label = route->service + " " + route->ref;
    // An empty service would leave a leading space: " N1" becomes "N1". A label of spaces alone
    // becomes empty.
    const size_t first = label.find_first_not_of(' ');
    const size_t last = label.find_last_not_of(' ');
    line_label_ = first == std::string::npos ? std::string() : label.substr(first, last - first + 1);
    if (view_) view_->set_line_label(route->ref);
}

void FerryVehicle::refresh_view(double night, double speed, double cruise, double camera_distance) {
    if (view_) view_->refresh(night, speed, cruise, camera_distance);
}

void FerryVehicle::start_on(FerryCycle::RoutePtr route, double wait) {
    // The hull must exist before place(), which does nothing without one. The float forgets its
    // old level first, so that the boat takes the water level of the new dock at once.
    build_hull();
    cycle.dock_at_start(std::move(route), wait);
    door_open_ = 0.0;
    floating.forget_level();
    place(0.0);
}

void FerryVehicle::advance(double delta) {
    if (!cycle.route()) return;
    cycle.occupied = rider_part_ >= 0;
    TramMotion& motion = cycle.motion;
    // Never leave while a rider is stepping in or out.
    if (hold_doors_ && motion.state == TramMotionState::DWELLING) {
        // With delta taken off by the tick, 0.1 s more than DOOR_TIME still remains, so the gate
        // stays in its opening phase below.
        motion.dwell_left = std::max(motion.dwell_left, DOOR_TIME + delta + 0.1);
    }
    cycle.update(delta, lookout ? lookout(*this) : FerryCycle::INF);
    // The gate starts to close when DOOR_TIME is left, so a full swing ends as the dwell does. A
    // tick of a tenth of DOOR_TIME moves it by 0.1.
    const bool opening = motion.state == TramMotionState::DWELLING && motion.dwell_left > DOOR_TIME;
    const double swing = delta / DOOR_TIME;
    door_open_ = std::clamp(door_open_ + (opening ? swing : -swing), 0.0, 1.0);
    place(delta);
    const FerryStop* here = motion.state == TramMotionState::DWELLING ? cycle.stop_here() : nullptr;
    if (!here || here->name.empty()) {
        // Forgetting the name once under way lets the same stop be announced again at the next
        // call there, while a long dwell announces it once.
        last_stop_.clear();
        return;
    }
    if (here->name != last_stop_) {
        last_stop_ = here->name;
        arrived_at_stop.emit(here->name);
    }
}

// A level_at given by the owner wins over the water zones; the fixed Loire level serves a boat
// outside a tree or a tree without zones.
double FerryVehicle::water_level(glm::dvec3 at) const {
    if (level_at) return level_at(at);
    const engine::SceneTree* t = tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    return zones ? zones->map().water_level_at(at) : WaterMap::LOIRE_LEVEL;
}

void FerryVehicle::place(double delta) {
    const FerryCycle::RoutePtr& route = cycle.route();
    if (!route || !hull_) return;
    const TramMotion& motion = cycle.motion;
    const glm::dvec3 at = route->line->position_at(motion.distance);
    const glm::dvec3 dir = route->line->direction_at(motion.distance);
    floating.step(delta, water_level(glm::dvec3(at.x, 0.0, at.z)));
    // Curvature (1/m) times speed (m/s) gives rad/s: 0.01 at 5 m/s is 0.05.
    const double turn_rate = route->curvature_at(motion.distance) * motion.speed;
    hull_->set_transform(
        floating.pose({at.x, at.z}, dir, motion.speed, turn_rate, FerryRoute::CRUISE_SPEED));
}

glm::vec3 FerryVehicle::hull_position() const { return hull_ ? hull_->global_position() : glm::vec3(0.0f); }

glm::dvec3 FerryVehicle::heading() const {
    const FerryCycle::RoutePtr& route = cycle.route();
    return route ? route->line->direction_at(cycle.motion.distance) : glm::dvec3(0.0, 0.0, -1.0);
}

engine::Transform3D FerryVehicle::part_transform(int i) const {
    return i == 0 && hull_ ? hull_->global_transform() : engine::Transform3D{};
}

engine::Node3D* FerryVehicle::part_node(int i) const { return i == 0 ? hull_ : nullptr; }

engine::physics::BodyHandle FerryVehicle::part_body(int i) const {
    return i == 0 && hull_ ? hull_->body() : engine::physics::BodyHandle{};
}

const VehicleInterior* FerryVehicle::interior(int i) const {
    if (i != 0) return nullptr;
    // Made on the first request and then kept, hence the mutable member in a const method.
    if (!room_) room_ = VehicleInterior::from_dict(plan_data(), LAYOUT_PATH);
    return &*room_;
}

int FerryVehicle::platform_side(int /*i*/) const {
    const FerryStop* here = cycle.stop_here();
    return here ? here->side : 1;
}

float FerryVehicle::distance_to_body(glm::vec3 pos) const {
    // Measured in the hull's own axes, ignoring height. For a 5.2 by 20 m boat, a point at local x
    // 5.6, z 14 is 3 m out sideways and 4 m out lengthways, so 5 m away.
    const glm::vec3 local = part_transform(0).inverse().xform(pos);
    const float dx = std::max(std::abs(local.x) - width_ / 2.0f, 0.0f);
    const float dz = std::max(std::abs(local.z) - length_ / 2.0f, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

engine::Transform3D FerryVehicle::seat_transform() const {
    engine::Transform3D t = part_transform(0);
    // The offset goes through the basis, so the deck point follows the hull's tilt.
    t.origin += t.basis * glm::vec3(0.0f, floor_height_, 0.0f);
    return t;
}

glm::vec3 FerryVehicle::exit_position() const {
    const VehicleInterior* room = interior(0);
    const float gate_z = room && !room->doors.empty() ? room->doors.front().z : 0.0f;
    // A forced side wins over the pontoon's. On side 1 of a 5.2 m wide boat, x is 2.6 + 1.2 = 3.8
    // m, level with the first door, or amidships without doors.
    const int side = exit_side_ != 0 ? exit_side_ : platform_side(0);
    return part_transform(0).xform({static_cast<float>(side) * (width_ / 2.0f + EXIT_OUT), floor_height_, gate_z});
}

bool FerryVehicle::can_dive_from() const { return cycle.motion.state != TramMotionState::DWELLING; }

std::string_view FerryVehicle::line_ref() const {
    // The view points into the route's own text, so don't keep it past a change of route.
    return cycle.route() ? std::string_view(cycle.route()->ref) : std::string_view();
}

std::string_view FerryVehicle::line_name() const {
    return cycle.route() ? std::string_view(cycle.route()->line->name) : std::string_view();
}

const TramLine* FerryVehicle::ride_line() const {
    return cycle.route() ? cycle.route()->line.get() : nullptr;
}

}  // namespace game
