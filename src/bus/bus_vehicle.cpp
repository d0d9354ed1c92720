/*
 * Runs a bus along its route: physics ticks gather time, and `advance` spends it in steps that
 * grow longer with distance from the camera. A step probes for obstacles, sets the cruise speed,
 * updates the motion, moves the doors, lays the sections and then emits signals.
 * `motion.distance`, the head's place on the route, drives both the speed limit and the layout.
 * Nothing moves until `start_on` has supplied a route.
 */
#include "src/bus/bus_vehicle.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/bus/bus_profile.h"
#include "src/services/instance_params.h"
#include "src/tram/vehicle_interior.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

}  // namespace

BusVehicle::BusVehicle(std::string_view kind, std::string name)
    : engine::Node3D(std::move(name)), motion(TramMotionSettings::bus()), kind_(&bus_kind(kind)) {
    for (const BusSection& s : kind_->sections) total_length_ += s.length;
    // The front faces -Z, so a 12 m first section puts the seat at z = -6 + 4 = -2. The kind must
    // have at least one section.
    seat_offset_ = {0.0f, 0.0f, -kind_->sections[0].length / 2.0f + SEAT_BEHIND_FRONT};
    motion.settings.cruise_speed = SPEED_STREET;
    add_to_group(GROUP);
    add_to_group(RidableVehicle::GROUP);
}

double BusVehicle::length_of(std::string_view kind) {
    double sum = 0.0;
    for (const BusSection& s : bus_kind(kind).sections) sum += s.length;
    return sum;
}

void BusVehicle::_ready() {
    build_parts();
    set_physics_process(!parked_);
}

void BusVehicle::set_stepping(bool on) {
    if (engine::SceneTree* t = tree()) {
        // In the tree the switch is deferred, so a tick may still arrive after `park`;
        // `_physics_process` therefore tests `parked_` itself.
        t->call_deferred(this, [this, on] { set_physics_process(on); });
    } else {
        set_physics_process(on);
    }
}

void BusVehicle::set_collision(bool on) {
    // Recorded at once although the shapes may change later, so the comparison in
    // `_physics_process` does not queue the same change again every tick.
    collisions_on_ = on;
    const auto apply = [this, on] {
        for (engine::StaticBody3D* part : parts_) {
            for (engine::CollisionShape3D* shape : part->shapes()) {
                if (shape) shape->set_disabled(!on);
            }
        }
    };
    if (engine::SceneTree* t = tree()) t->call_deferred(this, apply);
    else apply();
}

void BusVehicle::park() {
    parked_ = true;
    set_visible(false);
    door_open_ = 0.0;
    // Sent here because a parked bus takes no more steps, and so no `place` call would pass the
    // closed doors on.
    update_doors_param();
    set_stepping(false);
    set_collision(false);
    set_screens(false);
    set_passengers(false);
}

void BusVehicle::start_on(std::shared_ptr<BusRoute> route, double head) {
    if (parked_) {
        parked_ = false;
        set_visible(true);
        // Collisions stay off here; the next processed tick turns them on if the camera is near
        // enough.
        set_stepping(true);
    }
    line_ = std::move(route);
    pending_ = 0.0;
    door_open_ = 0.0;
    if (line_) motion.setup(line_->stops, line_->length(), head);
    // Taking the starting state as already seen keeps the first step from signalling it as a
    // change.
    seen_state_ = motion.state;
    if (parts_.empty()) build_parts();
    code_ = sign_code(line_ ? std::string_view(line_->ref) : std::string_view());
    show_code();
    place();
}

double BusVehicle::curve_speed(double distance) const { return line_ ? line_->curve_speed_at(distance) : SPEED_STREET; }

double BusVehicle::speed_limit() const {
    if (!line_) return SPEED_STREET;
    const double head = motion.distance;
    double limit = line_->is_reserved(head) ? SPEED_RESERVED : SPEED_STREET;
    const double brake = 2.0 * motion.settings.deceleration * BRAKE_SHARE;
    for (double s = 0.0; s <= CURVE_LOOK + 1e-9; s += CURVE_LOOK_STEP) {
        const double v = line_->curve_speed_at(head + s);
        // The speed from which braking over s metres still reaches v, from v² + 2as with a reduced
        // deceleration. At 1 m/s², a 4 m/s curve 20 m ahead allows sqrt(16 + 1.6 * 20) = 6.9 m/s
        // now.
        limit = std::min(limit, std::sqrt(v * v + brake * s));
    }
    return std::max(limit, CURVE_MIN_SPEED);
}

void BusVehicle::advance(double delta) {
    if (!line_) return;
    const bool profiling = BusProfile::enabled();
    Clock::time_point t0 = profiling ? Clock::now() : Clock::time_point{};
    const double free = obstacle_probe ? obstacle_probe(*this) : INF;
    const double probe_us = profiling ? micros_since(t0) : 0.0;
    if (profiling) t0 = Clock::now();

    motion.settings.cruise_speed = speed_limit();
    // The distance test comes first, so `is_ridden` is asked only near the end of the route.
    const bool ridden = motion.distance >= line_->length() - TERMINUS_REACH && is_ridden();
    motion.settings.terminus_dwell = ridden;
    if (hold_doors_ && motion.state == TramMotionState::DWELLING) {
        // Leaves more than DOOR_TIME even once this step is taken off: with a 0.25 s step, 1.25 s
        // becomes 1.0 s, still above 0.9, so the doors do not start to close.
        motion.dwell_left = std::max(motion.dwell_left, DOOR_TIME + delta + 0.1);
    }
    motion.update(delta, free);
    // Done before the state comparison below, so `finished` is not emitted while the bus is
    // ridden.
    if (ridden && motion.state == TramMotionState::FINISHED) {
        // A ridden bus never finishes: it waits at the terminus, its doors cycling.
        motion.state = TramMotionState::DWELLING;
        motion.dwell_left = motion.settings.dwell_time;
    }
    // Closing starts when DOOR_TIME of the dwell is left, which gives fully open doors just time
    // to shut before departure. `doors_opening` repeats this condition and must change with it.
    const bool opening = motion.state == TramMotionState::DWELLING && motion.dwell_left > DOOR_TIME;
    const double step = delta / DOOR_TIME;
    door_open_ = opening ? door_open_ + step : door_open_ - step;
    // Ticks that sum to the door time open the doors fully, whatever their sum rounds to.
    constexpr double SLACK = 1e-9;
    door_open_ = door_open_ > 1.0 - SLACK ? 1.0 : (door_open_ < SLACK ? 0.0 : door_open_);
    const double speed_us = profiling ? micros_since(t0) : 0.0;
    if (profiling) t0 = Clock::now();

    place();
    if (profiling) BusProfile::add(probe_us, speed_us, micros_since(t0));

    // Signals go out after `place`, so listeners find the sections at their new positions.
    if (motion.state != seen_state_) {
        seen_state_ = motion.state;
        if (motion.state == TramMotionState::DWELLING) {
            std::string_view name;
            for (const TramStop& s : line_->stops) {
                // Takes the first stop not more than STOP_MARGIN behind the head, which relies on
                // stops sorted by distance. The name stays empty if there is none.
                if (s.distance > motion.distance - TramMotion::STOP_MARGIN) {
                    name = s.name;
                    break;
                }
            }
            arrived_at_stop.emit(name);
        } else if (motion.state == TramMotionState::FINISHED) {
            finished.emit();
        }
    }
}

engine::Transform3D BusVehicle::section_frame(glm::dvec3 centre, glm::dvec3 forward) const {
    const glm::vec3 f(forward);
    // Horizontal and square to forward, so a section pitches with the road but never rolls.
    // Forward (0, 0, -1) gives right (1, 0, 0) and up (0, 1, 0). Forward must have unit length,
    // since up is not normalised.
    glm::vec3 right(-f.z, 0.0f, f.x);
    const float across = glm::length(right);
    right = across > 1e-6f ? right / across : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::cross(right, f);
    engine::Transform3D t;
    t.basis = glm::mat3(right, up, -f);
    t.origin = glm::vec3(centre);
    return t;
}

void BusVehicle::place() {
    if (!line_ || parts_.empty()) return;
    double cursor = motion.distance;
    bool has_joint = false;
    glm::dvec3 joint(0.0);
    const size_t n = std::min(parts_.size(), kind_->sections.size());
    for (size_t i = 0; i < n; ++i) {
        const BusSection& s = kind_->sections[i];
        const auto on_route = [&](double d) {
            glm::dvec3 p = line_->position_at(d);
            p.y = line_->height_at(d);
            return p;
        };
        // Guides are measured back from the section's own front. A trailing section with a front
        // guide of 0 hangs on the previous section's rear end instead of the route, so no gap
        // opens between them in a curve.
        const glm::dvec3 front = s.front_guide == 0.0f && has_joint ? joint : on_route(cursor - s.front_guide);
        const glm::dvec3 rear = on_route(cursor - s.rear_guide);
        glm::dvec3 forward = front - rear;
        const double len = glm::length(forward);
        // Guides less than 1 mm apart give no usable direction, and dividing by their distance
        // could yield NaN.
        forward = len < 1e-3 ? line_->direction_at(cursor) : forward / len;
        // With a 12 m section guided 3 m behind its front, the centre lies 3 - 6 = -3, that is 3 m
        // behind the guide.
        const glm::dvec3 centre = front + forward * (static_cast<double>(s.front_guide) - s.length / 2.0);
        parts_[i]->set_transform(section_frame(centre, forward));
        joint = centre - forward * (s.length / 2.0);
        has_joint = true;
        cursor -= s.length;
    }
    update_doors_param();
}

void BusVehicle::set_door_open(double open) {
    door_open_ = std::clamp(open, 0.0, 1.0);
    update_doors_param();
}

glm::vec3 BusVehicle::door_leaf_offset(double open, float dir) {
    // The leaf moves fully out in the first third of the opening and slides only after that, so
    // the two movements never overlap. At 0.5 it is 0.12 m out and 0.62 * 0.25 = 0.155 m along.
    const float out = DOOR_OUT * static_cast<float>(std::min(3.0 * open, 1.0));
    const float along = dir * DOOR_SLIDE * static_cast<float>(std::clamp(1.5 * open - 0.5, 0.0, 1.0));
    return {out, 0.0f, along};
}

bool BusVehicle::doors_opening() const {
    return motion.state == TramMotionState::DWELLING && motion.dwell_left > DOOR_TIME;
}

// The exact comparison with 1 works because `advance` snaps nearly open doors to 1.
bool BusVehicle::doors_open() const { return motion.state == TramMotionState::DWELLING && door_open_ >= 1.0; }

glm::ivec4 BusVehicle::sign_code(std::string_view text) {
    glm::ivec4 code(-1, -1, -1, 0);
    for (const char c : text) {
        if (code.w >= 3) break;
        // Characters without a glyph are skipped and take no place: "n-12" gives (12, 1, 2, 3).
        // The unsigned cast is needed because toupper is undefined for negative char values.
        const size_t at = GLYPHS.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (at == std::string_view::npos) continue;
        code[code.w] = static_cast<int>(at);
        ++code.w;
    }
    return code;
}

double BusVehicle::camera_distance2() const {
    const engine::Camera3D* camera = engine::Camera3D::current();
    // Zero counts as nearest, so without a camera the bus steps on every tick with shadows on.
    if (!camera || parts_.empty()) return 0.0;
    const glm::vec3 d = camera->global_position() - parts_.front()->global_position();
    return glm::dot(d, d);
}

void BusVehicle::_physics_process(double delta) {
    if (!line_ || parked_) return;
    pending_ += delta;
    const double d2 = camera_distance2();
    set_shadows(d2 <= SHADOW_DISTANCE * SHADOW_DISTANCE);
    const bool collide = d2 <= COLLISION_DISTANCE * COLLISION_DISTANCE && !BusProfile::no_collision();
    if (collide != collisions_on_) set_collision(collide);
    check_timer_ -= delta;
    if (check_timer_ <= 0.0) {
        check_timer_ += SCREEN_PERIOD;
        // After a tick longer than the period the timer restarts in full instead of running
        // several checks to catch up.
        if (check_timer_ <= 0.0) check_timer_ = SCREEN_PERIOD;
        periodic_check(d2);
    }
    // A whole coarse step of ticks counts, whatever their sum rounds to.
    constexpr double SLACK = 1e-9;
    // At 60 ticks a second, a bus beyond 300 m moves every 15th tick and one beyond 80 m every
    // 2nd. Skipped ticks stay in `pending_`, so no time is lost.
    if (pending_ < FAR_STEP - SLACK && d2 > FAR_DISTANCE * FAR_DISTANCE) return;
    if (pending_ < MID_STEP - SLACK && d2 > MID_DISTANCE * MID_DISTANCE) return;
    const double step = pending_;
    pending_ = 0.0;
    advance(step);
}

std::string_view BusVehicle::line_ref() const { return line_ ? std::string_view(line_->ref) : std::string_view(); }
std::string_view BusVehicle::line_name() const { return line_ ? std::string_view(line_->name) : std::string_view(); }
std::string_view BusVehicle::line_direction() const {
    return line_ ? std::string_view(line_->direction) : std::string_view();
}

void BusVehicle::show_code() {
    const glm::vec4 code(code_);
    for (const Levels& l : levels_) {
        if (l.lod[0]) InstanceParams::set_param(*l.lod[0], "code", code);
    }
}

void BusVehicle::update_doors_param() {
    // `shown_door_` starts at -1, which no opening equals, so the first call with levels present
    // always sends. Without levels nothing is recorded, and the value still goes out later.
    if (levels_.empty() || door_open_ == shown_door_) return;
    shown_door_ = door_open_;
    for (const Levels& l : levels_) {
        if (l.lod[0]) InstanceParams::set_param(*l.lod[0], "door_open", static_cast<float>(door_open_));
    }
}

}  // namespace game
