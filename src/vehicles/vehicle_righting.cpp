// VehicleBase: standing a flipped car back on its wheels on nearby free ground.
#include <array>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using engine::physics::Pose;
using engine::physics::ShapeKind;

// Starts inside out, so the first point added sets both corners.
struct Bounds {
    glm::vec3 lo{1e30f};
    glm::vec3 hi{-1e30f};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// The world box around the car's collision shapes in its current pose.
Bounds world_bounds(const engine::physics::VehicleSettings& build, const engine::Transform3D& t) {
    Bounds b;
    for (const auto& part : build.body.shapes) {
        const engine::Transform3D local{glm::mat3_cast(part.local.rotation), part.local.position};
        const engine::Transform3D to_world = t * local;
        if (part.shape.kind == ShapeKind::convex_hull) {
            for (const glm::vec3& p : part.shape.points) b.add(to_world.xform(p));
            continue;
        }
        const glm::vec3 h = part.shape.half_extents;
        // The three low bits of i pick the signs of a corner: i = 5 gives (+x, -y, +z).
        for (int i = 0; i < 8; ++i) {
            b.add(to_world.xform({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
        }
    }
    // Without shapes the box shrinks to the car's origin instead of staying inside out.
    if (build.body.shapes.empty()) b.add(t.origin);
    return b;
}

}  // namespace

// Keeps the car's heading and tries 17 places: where it lies, then eight around it at 1 m and
// eight at 2 m. The first with ground flat enough and room for every shape wins. If none has room,
// the first ground found is used; if there is no ground, the bottom of the car's current box.
Pose VehicleBase::righting_pose() const {
    const engine::Transform3D& t = global_transform();
    const glm::vec3 fwd = glm::normalize(t.basis[2]);
    const glm::vec3 up = glm::normalize(t.basis[1]);
    glm::vec3 heading(fwd.x, 0.0f, fwd.z);
    if (glm::length(heading) < 0.3f) {
        // On its nose or its tail: the roof or the floor shows which way the nose pointed.
        const glm::vec3 h = fwd.y > 0 ? -up : up;
        heading = {h.x, 0.0f, h.z};
    }
    // Forward is +z, hence x before z: a heading along +x gives a yaw of 90 degrees.
    const float yaw = glm::length(heading) > 1e-4f ? std::atan2(heading.x, heading.z) : 0.0f;
    const glm::mat3 basis = engine::Transform3D::yaw_basis(yaw);
    const Bounds b = world_bounds(build_, t);
    const glm::vec3 centre = (b.lo + b.hi) * 0.5f;
    Pose target{{centre.x, b.lo.y, centre.z}, glm::quat_cast(basis)};
    if (!world_) return target;

    const std::array<engine::physics::BodyHandle, 1> self{body()};
    bool found = false;
    for (int i = 0; i < 17; ++i) {
        glm::vec2 offset(0.0f);
        if (i > 0) {
            const float radius = i <= 8 ? 1.0f : 2.0f;
            // Steps of 45 degrees: i = 3 gives the offset (0, 1), and i = 9 starts the outer ring
            // at (2, 0).
            const float angle = static_cast<float>((i - 1) % 8) * 0.78539816f;
            offset = {std::cos(angle) * radius, std::sin(angle) * radius};
        }
        engine::physics::RayQuery ray;
        ray.from = {centre.x + offset.x, b.hi.y + 0.5f, centre.z + offset.y};
        ray.to = {ray.from.x, b.lo.y - 3.0f, ray.from.z};
        ray.filter.mask = WORLD_LAYER;
        ray.filter.exclude = self;
        const auto hit = world_->cast_ray(ray);
        // A normal with y under 0.6 means a slope steeper than about 53 degrees, too steep to
        // stand on.
        if (!hit || hit->normal.y < 0.6f) continue;
        const Pose spot{{ray.from.x, hit->point.y + FLIP_DROP, ray.from.z}, target.rotation};
        if (!found) {
            target = spot;
            found = true;
        }
        bool free = true;
        for (const auto& part : build_.body.shapes) {
            engine::physics::OverlapQuery q;
            if (part.shape.kind == ShapeKind::convex_hull) {
                q.shape = engine::physics::QueryShape::convex(part.shape.points);
            } else {
                q.shape = engine::physics::QueryShape::box(part.shape.half_extents);
            }
            q.pose = {spot.position + spot.rotation * part.local.position, spot.rotation * part.local.rotation};
            q.filter.mask = WORLD_LAYER;
            q.filter.exclude = self;
            // One hit is enough to refuse the spot, so there is room for just one.
            std::array<engine::physics::OverlapHit, 1> hits;
            if (world_->overlap(q, hits) > 0) {
                free = false;
                break;
            }
        }
        if (free) {
            target = spot;
            break;
        }
    }
    return target;
}

void VehicleBase::apply_pose(const Pose& pose) {
    syncing_ = true;
    set_global_transform({glm::mat3_cast(pose.rotation), pose.position});
    syncing_ = false;
    world_->set_pose(body(), pose);
    // Speeds are cleared so that the tumble does not go on after the move, and the body is woken
    // because a sleeping one would hang at the drop height.
    world_->set_linear_velocity(body(), glm::vec3(0.0f));
    world_->set_angular_velocity(body(), glm::vec3(0.0f));
    world_->set_sleeping(body(), false);
}

void VehicleBase::right_itself() {
    if (!vehicle_) return;
    const Pose pose = righting_pose();
    apply_pose(pose);
    // The flipped time starts again from zero, so the time spent on the roof does not count
    // against the righted car.
    flipped_time_ = 0.0;
    pending_righting_ = pose;
}

}  // namespace game
