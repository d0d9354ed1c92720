/*
 * Moves a kinematic box along a polyline of ground points, one physics tick at a time. Each tick
 * runs `advance`, which rescans the corridor when due, picks a target speed, eases the speed
 * toward it and walks the path by the resulting distance. `place` leaves the path alone, while
 * `set_path` skips points by their distance from where the car stands, so the car is placed first
 * and given its path second. Ground points hold world x and z, the latter in the vector's y.
 */
#include "src/vehicles/scripted_car.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/surface_height.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/data_fields.h"

namespace game {

namespace {

constexpr std::string_view LOG = "ScriptedCar";

// A measure of the preset: the default, silently, when the key is absent; the default with a
// warning when it is not a finite number within the range the car presets allow.
double measure(const engine::io::Json& preset, const char* key, double fallback, double lo, double hi, std::string_view file) {
    if (!preset.contains(key)) return fallback;
    return required_number_in(preset, key, fallback, lo, hi, DataFieldContext{LOG, file, "", file.empty()});
}

}  // namespace

ScriptedCarSize ScriptedCarSize::from_preset(const engine::io::Json* preset, std::string_view file) {
    ScriptedCarSize s;
    if (!preset || !preset->is_object()) return s;
    s.length = measure(*preset, "length", s.length, 1.0, 30.0, file);
    s.width = measure(*preset, "width", s.width, 0.5, 10.0, file);
    s.height = measure(*preset, "height", s.height, 0.8, 10.0, file);
    s.clearance = measure(*preset, "clearance", s.clearance, 0.0, 2.0, file);
    return s;
}

ScriptedCar::ScriptedCar(std::string kind, ScriptedCarSize size)
    : engine::StaticBody3D(engine::format("Scriptee_%s", kind.c_str()), {.kinematic = true}), kind_(std::move(kind)) {
    // Half the full length, 2.2 m by default, while the collider below is 0.1 m shorter and
    // reaches only 2.15 m.
    half_length_ = size.length / 2.0;
    // The box runs from 0.1 m above the clearance up to the car's full height.
    const double box_h = std::max(size.height - size.clearance - 0.1, 0.1);
    // The 0.1 floors keep every side positive: a height of 0.8 with a clearance of 2.0 passes both
    // range checks, yet would give a negative box height.
    const glm::vec3 half(static_cast<float>(std::max(size.width - 0.05, 0.1) / 2.0), static_cast<float>(box_h / 2.0),
                         static_cast<float>(std::max(size.length - 0.1, 0.1) / 2.0));
    auto* box = emplace_child<engine::CollisionShape3D>("Collider", engine::physics::Shape::box(half));
    // The box is centred on its node, so it is raised by half its height: by default 0.14 + 0.1 +
    // 0.605 = 0.845 m, which puts the top at 1.45 m.
    box->set_position({0.0f, static_cast<float>(size.clearance + 0.1 + box_h / 2.0), 0.0f});
    add_to_group(DrivableCar::GROUP);
    add_to_group(GROUP);
    set_physics_process(true);
}

std::unique_ptr<ScriptedCar> ScriptedCar::create(std::string_view car_kind) {
    const std::string kind(car_kind);
    // The kind comes from mission data: it must stay one file of the vehicles folder.
    if (!is_safe_name(kind)) {
        engine::log::warning(LOG, "nom de voiture refusé « " + kind + " » : mesures par défaut");
        // No preset is read here, and `kind()` then answers "berline", not the refused name.
        return std::make_unique<ScriptedCar>("berline");
    }
    const std::string file = engine::format(PRESET_PATH, kind.c_str());
    std::optional<engine::io::Json> preset;
    if (const auto path = engine::os::Folders::data_path(file)) preset = engine::io::read_json(*path, LOG, false);
    return std::make_unique<ScriptedCar>(kind, ScriptedCarSize::from_preset(preset ? &*preset : nullptr, file));
}

glm::dvec2 ScriptedCar::xz() const {
    const glm::vec3 p = global_position();
    return {p.x, p.z};
}

double ScriptedCar::yaw() const { return global_transform().yaw(); }

double ScriptedCar::remaining() const {
    if (done_ || path_.empty()) return 0.0;
    double left = glm::length(path_[static_cast<size_t>(next_)] - xz());
    for (size_t i = static_cast<size_t>(next_) + 1; i < path_.size(); ++i) left += glm::length(path_[i] - path_[i - 1]);
    return left;
}

bool ScriptedCar::sees(glm::vec3 at) const {
    if (sight_range <= 0.0) return false;
    const glm::vec3 from = global_position() + glm::vec3(0.0f, static_cast<float>(EYE), 0.0f);
    const glm::vec3 to = at + glm::vec3(0.0f, static_cast<float>(TARGET_EYE), 0.0f);
    if (glm::length(to - from) > sight_range) return false;
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!world) return true;
    const std::array<engine::physics::BodyHandle, 1> self{body()};
    engine::physics::RayQuery q{from, to, {}};
    q.filter.mask = engine::physics::layer_bit(1);
    q.filter.exclude = self;
    // Any hit on layer 1 between the two eye points blocks the view; the car's own body is
    // excluded because the ray starts above its origin.
    return !world->cast_ray(q).has_value();
}

void ScriptedCar::place(glm::dvec2 at, std::optional<glm::dvec2> toward) {
    double facing = yaw();
    // A target that is not finite or nearly on the spot gives no usable direction, so the present
    // heading stays.
    if (toward && std::isfinite(toward->x) && std::isfinite(toward->y) && glm::length(*toward - at) > 0.1) {
        const glm::dvec2 d = *toward - at;
        facing = std::atan2(d.x, d.y);
    }
    set_ground(at, facing);
    speed_ = 0.0;
}

void ScriptedCar::set_path(std::vector<glm::dvec2> points) {
    path_ = std::move(points);
    next_ = 0;
    // An empty path counts as done at once, without emitting `arrived`; this also keeps
    // `move_along` from indexing an empty vector.
    done_ = path_.empty();
    const glm::dvec2 here = xz();
    // The last point is never skipped, so even a path that ends beside the car is driven and emits
    // `arrived`.
    while (next_ + 1 < static_cast<int>(path_.size()) && glm::length(path_[static_cast<size_t>(next_)] - here) < ARRIVE) {
        ++next_;
    }
}

void ScriptedCar::_physics_process(double delta) { advance(delta); }

void ScriptedCar::advance(double delta) {
    scan_timer_ -= delta;
    if (scan_timer_ <= 0.0) {
        scan_timer_ = SCAN_PERIOD;
        // The result holds until the next scan, while the blocked time below grows every tick. The
        // tree check comes first because the scan walks the tree's groups.
        blocked_ = is_inside_tree() && scan_corridor();
    }
    blocked_time_ = blocked_ ? blocked_time_ + delta : 0.0;
    const double target = target_speed(remaining());
    // The speed moves toward the target by at most one tick's acceleration or braking and stops
    // exactly on it, so it does not oscillate around the cruise.
    speed_ = target > speed_ ? std::min(target, speed_ + accel_ * delta) : std::max(target, speed_ - decel_ * delta);
    speed_ = std::max(speed_, 0.0);
    if (done_ || speed_ <= 0.0) return;
    move_along(speed_ * delta, delta);
}

double ScriptedCar::target_speed(double left) const {
    if (done_) return 0.0;
    double target = hold || blocked_ ? 0.0 : cruise;
    // A corridor that stays occupied is crept into.
    if (blocked_ && !hold && blocked_time_ > PATIENCE) target = CRAWL;
    // Braking starts at the stopping distance plus the margin: at 11 m/s that is 121 / 14 + 1,
    // about 9.6 m before the end.
    if (left < speed_ * speed_ / (2.0 * decel_) + END_MARGIN) {
        // With 4 m left the aim is sqrt(14 * 3.5) = 7 m/s. The creep floor carries the car over
        // the last half metre, where the root falls to 0; the outer min still lets a hold or a
        // block stop it.
        target = std::min(target, std::max(std::sqrt(2.0 * decel_ * std::max(left - END_SHORT, 0.0)), END_CREEP));
    }
    return target;
}

void ScriptedCar::move_along(double step, double delta) {
    glm::dvec2 pos = xz();
    double facing = yaw();
    while (step > 0.0) {
        const glm::dvec2 aim = path_[static_cast<size_t>(next_)];
        const double to_aim = glm::length(aim - pos);
        // One step can pass several points: with 0.18 m to go and a point 0.05 m away, 0.13 m
        // remains for the next leg. Duplicate points are consumed here too, so the division below
        // never sees a zero length.
        if (to_aim <= step) {
            pos = aim;
            step -= to_aim;
            travelled_ += to_aim;
            if (next_ + 1 >= static_cast<int>(path_.size())) {
                // State and position are final before the signal goes out, and the return follows
                // it directly, so a handler may set a new path without it being overwritten.
                done_ = true;
                speed_ = 0.0;
                set_ground(pos, facing);
                arrived.emit();
                return;
            }
            ++next_;
            continue;
        }
        const glm::dvec2 dir = (aim - pos) / to_aim;
        pos += dir * step;
        travelled_ += step;
        step = 0.0;
        const double wanted = std::atan2(dir.x, dir.y);
        // At 60 ticks per second a tenth of the heading error is turned per tick; the cap at 1
        // prevents overshoot when a tick exceeds 1/6 s.
        facing += car_math::wrap_angle(wanted - facing) * std::min(1.0, TURN_RATE * delta);
    }
    set_ground(pos, facing);
}

void ScriptedCar::set_ground(glm::dvec2 p, double facing) {
    double y = global_position().y;
    // Where the surface is not loaded the car keeps its last height.
    if (SurfaceHeight::is_loaded(p)) y = SurfaceHeight::at(p);
    set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(facing)),
                          glm::vec3(static_cast<float>(p.x), static_cast<float>(y), static_cast<float>(p.y))});
}

bool ScriptedCar::scan_corridor() const {
    // A car at rest starts rolling and scans once it moves.
    if (speed_ < SCAN_MIN_SPEED && !blocked_) return false;
    const double a = yaw();
    const glm::dvec2 fwd(std::sin(a), std::cos(a));
    const glm::dvec2 here = xz();
    bool found = false;
    const auto test = [&](engine::Node3D& n) {
        if (found || !n.is_visible_in_tree()) return;
        if (const auto* driver = dynamic_cast<const PlayerCharacter*>(&n); driver && driver->is_driving()) return;
        const glm::vec3 p = n.global_position();
        const glm::dvec2 off = glm::dvec2(p.x, p.z) - here;
        const double along = glm::dot(off, fwd);
        const double side = std::abs(off.x * fwd.y - off.y * fwd.x);
        // Only the node's origin counts, and height is ignored. By default the corridor runs from
        // 1.7 m to 11.2 m ahead of the car's centre, starting half a metre behind the nose.
        found = along > half_length_ - 0.5 && along < half_length_ + AHEAD && side < CORRIDOR;
    };
    tree()->for_each_in_group<engine::Node3D>("npc", test);
    tree()->for_each_in_group<engine::Node3D>(PlayerCharacter::GROUP, test);
    return found;
}

}  // namespace game
