/*
 * Drives a vehicle of several rigid sections along a line by the distance of its head. start_on()
 * sets a line and a start distance; from then on each physics tick adds its time to a pending sum,
 * and advance() spends that sum on the motion, the doors, the placing of the sections and the
 * arrival events. Far from the camera the sum is spent in coarser steps. Everything about position
 * follows from motion.distance, the head's place on the line, and the layout's section lengths,
 * counted backwards from it.
 */
#include "src/tram/tram_vehicle.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/temps/day_night_cycle.h"
#include "src/tram/destination_sign.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

constexpr double STOP_BEHIND = 1.0;  // m behind the head where the stop just reached is looked for
constexpr double NIGHT_STEP = 0.02;  // change of street-light level that is worth an update
constexpr double CHORD_MIN = 0.001;  // m: closer ends take the line's direction

// A section at `centre` looking along the unit `forward` (its -z), the vertical up, turned half
// a turn when reversed.
engine::Transform3D section_transform(glm::dvec3 centre, glm::dvec3 forward, bool reversed) {
    const glm::vec3 back(-forward);
    // up x back, normalised: level, across the track.
    glm::vec3 right(back.z, 0.0f, -back.x);
    const float across = glm::length(right);
    // A forward that points straight up or down leaves no level part to normalise; the x axis
    // stands in, which avoids a division by zero.
    right = across > 1e-6f ? right / across : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::cross(back, right);
    engine::Transform3D t;
    // Negating both right and back is a half turn about up, so the basis stays a rotation and the
    // section is not mirrored.
    t.basis = reversed ? glm::mat3(-right, up, -back) : glm::mat3(right, up, back);
    t.origin = glm::vec3(centre);
    return t;
}

}  // namespace

TramBody TramVehicle::tram_body() {
    TramBody b;
    b.layout.assign(LAYOUT.begin(), LAYOUT.end());
    return b;
}

TramVehicle::TramVehicle(std::string name) : TramVehicle(std::move(name), tram_body(), TramMotionSettings::tram()) {}

TramVehicle::TramVehicle(std::string name, TramBody body, const TramMotionSettings& motion_settings)
    : Node3D(std::move(name)), motion(motion_settings), body_(std::move(body)) {
    add_to_group(GROUP);
    set_physics_process(true);
    // Both lists run parallel to the layout, not to parts_, so interior() can answer before any
    // part is built.
    rooms_.assign(body_.layout.size(), nullptr);
    rooms_known_.assign(body_.layout.size(), false);
}

TramVehicle::~TramVehicle() = default;

// Sums the fixed LAYOUT; body_length() sums the layout this vehicle was given, and the two differ
// for a vehicle constructed with another body.
double TramVehicle::total_length() {
    double sum = 0.0;
    for (const TramSection& s : LAYOUT) sum += s.length;
    return sum;
}

double TramVehicle::body_length() const {
    double sum = 0.0;
    for (const TramSection& s : body_.layout) sum += s.length;
    return sum;
}

void TramVehicle::_ready() {
    Node3D::_ready();
    _build_parts();
}

// Inside a tree the switch goes through a deferred call, so stepping may not have changed yet when
// this returns; outside a tree it changes at once.
void TramVehicle::set_stepping(bool on) {
    if (engine::SceneTree* t = tree()) {
        t->call_deferred(this, [this, on] { set_physics_process(on); });
    } else {
        set_physics_process(on);
    }
}

void TramVehicle::set_collision(bool on) {
    for (engine::StaticBody3D* part : parts_) {
        for (engine::CollisionShape3D* shape : part->shapes()) {
            if (shape) shape->set_disabled(!on);
        }
    }
}

void TramVehicle::set_part_collision(int i, bool on) {
    if (i < 0 || i >= part_count()) return;
    for (engine::CollisionShape3D* shape : parts_[static_cast<size_t>(i)]->shapes()) {
        if (shape) shape->set_disabled(!on);
    }
}

// The line and the motion state are left as they were; start_on() is what undoes the four changes
// made here.
void TramVehicle::park() {
    parked_ = true;
    set_visible(false);
    set_collision(false);
    set_stepping(false);
}

void TramVehicle::start_on(std::shared_ptr<TramLine> line, double head_distance) {
    if (parked_) {
        parked_ = false;
        set_visible(true);
        set_collision(true);
        set_stepping(true);
    }
    line_ = std::move(line);
    // Time saved up on the previous run must not move the vehicle on the new line.
    pending_ = 0.0;
    door_open_ = 0.0;
    show_doors(false);
    if (line_) motion.setup(line_->stops, line_->length(), head_distance);
    // Taking over the starting state keeps the first advance() from announcing it as a change.
    seen_state_ = motion.state;
    if (parts_.empty()) _build_parts();
    update_signs();
    place();
}

void TramVehicle::update_signs() {
    // A false result leaves the signs untouched.
    if (!headsign_.update(line_.get())) return;
    for (DestinationSign* sign : signs_) {
        if (sign) sign->show_route(headsign_.number, headsign_.colour, headsign_.destination);
    }
}

// Both ends of a section lie on the line and its centre midway between them, so in a curve the
// centre is off the track. With the head at 30 m and sections of 8 m and 6 m, the first spans 30
// to 22 and the second 22 to 16.
void TramVehicle::place() {
    if (!line_ || parts_.empty()) return;
    const size_t n = std::min(parts_.size(), body_.layout.size());
    double cursor = motion.distance;
    glm::dvec3 front = line_->position_at(cursor);
    for (size_t i = 0; i < n; ++i) {
        const TramSection& s = body_.layout[i];
        // The back of one section is the front of the next.
        const glm::dvec3 back = line_->position_at(cursor - s.length);
        glm::dvec3 forward = front - back;
        const double chord = glm::length(forward);
        // Ends that nearly coincide give no usable direction, and dividing by their distance could
        // yield invalid numbers.
        forward = chord < CHORD_MIN ? line_->direction_at(cursor) : forward / chord;
        parts_[i]->set_transform(section_transform((front + back) * 0.5, forward, s.reversed));
        cursor -= s.length;
        front = back;
    }
}

bool TramVehicle::camera_farther_than(double distance) const {
    // With no camera or no parts the answer is false, so the vehicle then steps on every tick.
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera || parts_.empty()) return false;
    const glm::vec3 d = camera->global_position() - parts_.front()->global_position();
    return glm::dot(d, d) > distance * distance;
}

void TramVehicle::_physics_process(double delta) {
    if (night_lights_on) {
        const double level = DayNightCycle::street_light_level();
        // With 0.50 applied, a level of 0.51 is passed over and 0.53 triggers an update.
        if (std::abs(level - applied_night()) > NIGHT_STEP) update_night_lights(level);
    }
    if (!line_) return;
    pending_ += delta;
    _update_shadows();
    // A whole coarse step of ticks counts, whatever their sum rounds to.
    if (pending_ < FAR_STEP - 1e-9 && camera_farther_than(FAR_DISTANCE)) return;
    // The whole sum is spent at once, so coarse stepping loses no time; a camera coming near
    // midway releases what has gathered on that tick.
    const double step = pending_;
    pending_ = 0.0;
    advance(step);
}

// Needs line_ to be set, which _physics_process() checks before calling.
void TramVehicle::advance(double delta) {
    const double free = obstacle_probe ? obstacle_probe(*this) : INF;
    // Where the line gives no finite limit, the cruise speed set earlier stays in force.
    if (const double limit = line_->speed_limit_at(motion.distance); std::isfinite(limit)) {
        motion.settings.cruise_speed = limit;
    }
    if (hold_doors_ && motion.state == TramMotionState::DWELLING) {
        // Keeps the dwell above DOOR_TIME even after this step's delta is taken off, so the test
        // for open doors below still holds.
        motion.dwell_left = std::max(motion.dwell_left, DOOR_TIME + delta + 0.1);
    }
    const double before = motion.distance;
    motion.update(delta, free);
    // The doors start to close once DOOR_TIME of the dwell is left, and a full travel takes
    // exactly that long, so they are shut as the dwell runs out. A step of a tenth of DOOR_TIME
    // moves door_open_ by 0.1; the shown doors switch at the halfway point.
    const bool opening = motion.state == TramMotionState::DWELLING && motion.dwell_left > DOOR_TIME;
    const double travel = delta / DOOR_TIME;
    door_open_ = opening ? std::min(1.0, door_open_ + travel) : std::max(0.0, door_open_ - travel);
    show_doors(door_open_ >= 0.5);
    // A tram standing still stays where it was laid.
    if (motion.distance != before) place();
    // Events come after place(), so a listener finds the sections at their new position, and one
    // state is announced once however long it lasts.
    if (motion.state == seen_state_) return;
    seen_state_ = motion.state;
    if (seen_state_ == TramMotionState::DWELLING) {
        // The head may rest on the stop or slightly past it: at 250.3 m, the search from 249.3
        // still finds a stop at 250.0.
        const TramStop* stop = line_->next_stop_after(motion.distance - STOP_BEHIND);
        arrived_at_stop.emit(stop ? std::string_view(stop->name) : std::string_view{});
    } else if (seen_state_ == TramMotionState::FINISHED) {
        finished.emit();
    }
}

void TramVehicle::update_night_lights(double level) {
    // Recording the level first is what makes the following ticks see no difference worth another
    // update.
    applied_night() = level;
    DestinationSign::set_night(static_cast<float>(level));
    apply_night_materials(level);
}

// --- sections

engine::Transform3D TramVehicle::part_transform(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)]->global_transform() : engine::Transform3D{};
}

float TramVehicle::part_length(int i) const {
    return i >= 0 && i < static_cast<int>(body_.layout.size()) ? body_.layout[static_cast<size_t>(i)].length : 0.0f;
}

engine::Node3D* TramVehicle::part_node(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)] : nullptr;
}

engine::physics::BodyHandle TramVehicle::part_body(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)]->body() : engine::physics::BodyHandle{};
}

const VehicleInterior* TramVehicle::interior(int i) const {
    if (i < 0 || i >= static_cast<int>(body_.layout.size())) return nullptr;
    const auto k = static_cast<size_t>(i);
    // The separate flag also remembers a null result, so a section without an interior is not
    // looked up again.
    if (!rooms_known_[k]) {
        rooms_[k] = VehicleInterior::for_section(body_.layout[k].model);
        rooms_known_[k] = true;
    }
    return rooms_[k];
}

// The view owns no text: it must not outlive the line it was read from.
std::string_view TramVehicle::line_ref() const { return line_ ? std::string_view(line_->ref) : std::string_view{}; }

std::string_view TramVehicle::line_name() const { return line_ ? std::string_view(line_->name) : std::string_view{}; }

}  // namespace game
