/*
 * Finds a standing place beside a vehicle by casting rays and testing a person-sized capsule. find
 * gathers the vehicle's bodies, their joint box and the ray start height into a SearchContext,
 * which the helpers then share. It tries the preferred point, then the ring under strict rules,
 * then the ring under loose ones, and ends on the roof. evaluate turns a ground-plane point into a
 * spot with a cost, and pass keeps the cheapest. The context must be filled in order: excluded
 * bodies and box before the ray height.
 */
#include "src/player/exit_finder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/audio/ground_surface.h"
#include "src/systems/water_zones.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr float PI = 3.14159265358979f;

// What one search needs, gathered once per call.
struct SearchContext {
    const engine::physics::PhysicsWorld* world = nullptr;
    const engine::SceneTree* tree = nullptr;
    std::vector<engine::physics::BodyHandle> exclude;
    ExitBox box;
    glm::vec3 preferred{0.0f};
    const std::function<bool(glm::vec3)>* on_road = nullptr;
    float start = 0.0f;  // m, height the downward rays start from
    glm::vec3 eye{0.0f};
};

// The limits begin inverted, so the first box added replaces both; while any is false they mean
// nothing.
struct Grow {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};
    bool any = false;
    void add(const ExitBox& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
        any = true;
    }
};

// Moves all eight corners and boxes them again, as a rotated box needs a larger axis-aligned one:
// 2 x 4 m turned by 45 degrees becomes about 4.24 x 4.24 m. The bits of i choose min or max on x,
// y and z.
ExitBox carried(const ExitBox& local, const engine::Transform3D& t) {
    Grow g;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                          (i & 4) ? local.max.z : local.min.z);
        const glm::vec3 w = t.xform(c);
        g.add({w, w});
    }
    return {g.min, g.max};
}

std::optional<engine::physics::RayHit> ray(const SearchContext& c, glm::vec3 from, glm::vec3 to,
                                           std::span<const engine::physics::BodyHandle> exclude) {
    if (glm::length(to - from) < 1e-5f) return std::nullopt;
    engine::physics::RayQuery q;
    q.from = from;
    q.to = to;
    q.filter.mask = ExitFinder::MASK;
    q.filter.exclude = exclude;
    return c.world->cast_ray(q);
}

bool is_car_body(const engine::physics::RayHit& hit) {
    return dynamic_cast<VehicleBase*>(engine::Object::from_id(hit.user_data)) != nullptr;
}

bool on_road(const SearchContext& c, glm::vec3 ground) {
    if (c.on_road && *c.on_road) return (*c.on_road)(ground);
    return c.tree && GroundSurface::at(*c.tree, ground) == GroundSurface::ASPHALT;
}

// Where a ray from above the box may start: under a ceiling, never too low in the box.
void start_height(SearchContext& c) {
    const glm::vec3 centre = c.box.center();
    c.start = c.box.max.y + ExitFinder::ABOVE;
    // Starts just inside the box top so that a ceiling close above it is still met; the vehicle's
    // own bodies are excluded, or they could stop the ray.
    const auto up = ray(c, {centre.x, c.box.max.y - 0.05f, centre.z},
                        {centre.x, c.box.max.y + ExitFinder::CEILING_REACH, centre.z}, c.exclude);
    if (up) c.start = std::min(c.start, up->point.y - 0.1f);
    // Applied last, so it wins over the ceiling. With a box from 0 to 1.5 m the start is 2.5 m, or
    // 2.1 m under a ceiling at 2.2 m, and never below 0.4 m.
    c.start = std::max(c.start, c.box.min.y + 0.4f);
    c.eye = {centre.x, c.start, centre.z};
}

std::optional<ExitSpot> evaluate(const SearchContext& c, glm::vec2 p, bool strict) {
    const glm::vec3 from(p.x, c.start, p.y);
    const bool blocked = ray(c, c.eye, from, c.exclude).has_value();
    if (strict && blocked) return std::nullopt;
    const float low = c.box.min.y;
    // Cost is the horizontal distance in metres from the preferred point, with penalties added: 2
    // m away, 0.5 m lower and on a road is 2 + 0.75 + 2.5 = 5.25.
    double cost = glm::length(p - glm::vec2(c.preferred.x, c.preferred.z));
    // Water is tested before the downward ray, which could otherwise report the bed beneath it.
    // The penalty of 8 makes a dry spot 3 m away beat water 1 m away (3 against 9).
    if (const WaterZones* water = c.tree ? WaterZones::find(*c.tree) : nullptr) {
        const glm::dvec3 probe(p.x, low, p.y);
        if (water->map().is_in_water(probe, 0.3)) {
            const glm::vec3 spot(p.x, static_cast<float>(water->map().water_level_at(probe)) - ExitFinder::SWIM_DEPTH, p.y);
            if (!ExitFinder::_capsule_free(*c.world, spot)) return std::nullopt;
            return ExitSpot{spot, ExitKind::water, cost + ExitFinder::WATER_COST, false};
        }
    }
    const float drop = strict ? ExitFinder::MAX_DROP : ExitFinder::LOOSE_DROP;
    const auto down = ray(c, from, {p.x, low - drop, p.y}, c.exclude);
    if (!down) return std::nullopt;
    const glm::vec3 ground = down->point;
    // A normal of 0.7 allows slopes up to about 45 degrees. The loose search drops these three
    // limits and accepts any surface the capsule fits on.
    if (strict && (down->normal.y < ExitFinder::MIN_FLOOR_NORMAL || ground.y > low + ExitFinder::MAX_RISE ||
                   is_car_body(*down))) {
        return std::nullopt;
    }
    if (blocked) cost += ExitFinder::HIDDEN_COST;
    if (!ExitFinder::_capsule_free(*c.world, ground)) return std::nullopt;
    cost += std::abs(ground.y - low) * ExitFinder::LEVEL_COST;
    bool hidden = blocked;
    const glm::vec3 centre = c.box.center();
    // A second look at 1 m above the ground can catch obstacles that the ray at start height
    // missed. A loose spot cut off on both lines pays the penalty twice.
    if (ray(c, {centre.x, ground.y + 1.0f, centre.z}, ground + glm::vec3(0.0f, 1.0f, 0.0f), c.exclude)) {
        cost += ExitFinder::HIDDEN_COST;
        hidden = true;
    }
    if (on_road(c, ground)) cost += ExitFinder::ROAD_COST;
    return ExitSpot{ground, ExitKind::around, cost, hidden};
}

std::optional<ExitSpot> pass(const SearchContext& c, const std::array<glm::vec2, ExitFinder::CANDIDATES>& ring,
                             bool strict, std::optional<ExitSpot> best) {
    for (const glm::vec2& p : ring) {
        const auto spot = evaluate(c, p, strict);
        // Strictly cheaper only, so on a tie the earlier candidate stays, and with it the nearer
        // ring or the preferred point passed in.
        if (spot && (!best || spot->cost < best->cost)) best = spot;
    }
    return best;
}

ExitSpot on_roof(const SearchContext& c) {
    const glm::vec3 centre = c.box.center();
    float y = c.box.max.y;
    // Nothing is excluded here, since the vehicle's own body is the surface sought.
    if (const auto hit = ray(c, {centre.x, c.box.max.y + ExitFinder::CEILING_REACH, centre.z},
                             {centre.x, c.box.min.y, centre.z}, {})) {
        y = hit->point.y;
    }
    // Climbs in 0.25 m steps, up to 9.75 m above the roof. If all are blocked the first height is
    // returned, so the search ends with a position in every case.
    for (int i = 0; i < ExitFinder::ROOF_STEPS; ++i) {
        const glm::vec3 feet(centre.x, y + ExitFinder::ROOF_STEP * static_cast<float>(i), centre.z);
        if (ExitFinder::_capsule_free(*c.world, feet)) return {feet, ExitKind::top, INF, false};
    }
    return {{centre.x, y, centre.z}, ExitKind::top, INF, false};
}

}  // namespace

std::string_view exit_kind_name(ExitKind kind) {
    switch (kind) {
        case ExitKind::none: return "none";
        case ExitKind::preferred: return "preferred";
        case ExitKind::around: return "around";
        case ExitKind::water: return "water";
        case ExitKind::nearest: return "nearest";
        case ExitKind::top: return "top";
    }
    return "none";
}

engine::physics::BodyHandle ExitFinder::body_of(const engine::Node3D& node) {
    if (const auto* car = dynamic_cast<const VehicleBase*>(&node)) return car->body();
    if (const auto* body = dynamic_cast<const engine::StaticBody3D*>(&node)) return body->body();
    return {};
}

ExitBox ExitFinder::shape_aabb(const engine::physics::Shape& shape) {
    using engine::physics::ShapeKind;
    switch (shape.kind) {
        case ShapeKind::box: return {-shape.half_extents, shape.half_extents};
        case ShapeKind::capsule: {
            const glm::vec3 h(shape.radius, shape.height * 0.5f, shape.radius);
            return {-h, h};
        }
        case ShapeKind::sphere: return {glm::vec3(-shape.radius), glm::vec3(shape.radius)};
        case ShapeKind::convex_hull:
        case ShapeKind::triangle_mesh: {
            const std::vector<glm::vec3>* points = shape.kind == ShapeKind::convex_hull ? &shape.points
                                                   : shape.mesh                       ? &shape.mesh->vertices
                                                                                      : nullptr;
            if (points && !points->empty()) {
                Grow g;
                for (const glm::vec3& p : *points) g.add({p, p});
                return {g.min, g.max};
            }
            break;
        }
    }
    // Reached for other shape kinds and for hulls or meshes without points, which get a 2 m cube.
    return {glm::vec3(-1.0f), glm::vec3(1.0f)};
}

ExitBox ExitFinder::world_bounds(std::span<const engine::Node3D* const> bodies, glm::vec3 at) {
    Grow g;
    for (const engine::Node3D* node : bodies) {
        if (!node) continue;
        // A car's shapes live in its physics body, placed in the car's frame.
        if (const auto* car = dynamic_cast<const VehicleBase*>(node)) {
            for (const engine::physics::ShapePart& part : car->body_settings().body.shapes) {
                const engine::Transform3D local{glm::mat3_cast(part.local.rotation), part.local.position};
                g.add(carried(shape_aabb(part.shape), car->global_transform() * local));
            }
            continue;
        }
        // Only direct children are looked at; a collision shape nested deeper adds nothing.
        for (const auto& child : node->get_children()) {
            if (const auto* cs = dynamic_cast<const engine::CollisionShape3D*>(child.get())) {
                g.add(carried(shape_aabb(cs->shape()), cs->global_transform()));
            }
        }
    }
    if (!g.any) return {at - glm::vec3(1.0f, 0.0f, 1.0f), at + glm::vec3(1.0f, 1.5f, 1.0f)};
    return {g.min, g.max};
}

std::array<glm::vec2, ExitFinder::CANDIDATES> ExitFinder::candidates(const ExitBox& box) {
    std::array<glm::vec2, CANDIDATES> out{};
    const glm::vec2 c(box.center().x, box.center().z);
    const glm::vec2 half(box.size().x * 0.5f, box.size().z * 0.5f);
    size_t i = 0;
    for (const float d : DISTANCES) {
        for (int k = 0; k < DIRECTIONS; ++k) {
            const float a = 2.0f * PI * static_cast<float>(k) / static_cast<float>(DIRECTIONS);
            const glm::vec2 dir(std::cos(a), std::sin(a));
            // An almost zero component would make the quotient explode, so that axis is left out
            // of the minimum.
            const float ex = std::abs(dir.x) < 1e-4f ? 1e30f : half.x / std::abs(dir.x);
            const float ez = std::abs(dir.y) < 1e-4f ? 1e30f : half.y / std::abs(dir.y);
            // The nearer of the two edge distances is where the direction leaves the box. For a
            // box 2 m wide on x, direction 0 at the first distance lies 1 + 0.35 + 0.6 = 1.95 m
            // from the centre.
            out[i++] = c + dir * (std::min(ex, ez) + RADIUS + d);
        }
    }
    return out;
}

// The search above passes no exclusions, so the vehicle's own body counts as an obstacle and a
// spot inside it fails. The capsule is slightly slimmer than the person and is centred 0.92 m
// above the feet, which keeps it off the floor it stands on.
bool ExitFinder::_capsule_free(const engine::physics::PhysicsWorld& world, glm::vec3 feet,
                               std::span<const engine::physics::BodyHandle> exclude) {
    engine::physics::OverlapQuery q;
    q.shape = engine::physics::QueryShape::capsule(RADIUS - 0.02f, HEIGHT - 0.05f);
    q.pose.position = feet + glm::vec3(0.0f, HEIGHT * 0.5f + MARGIN + 0.03f, 0.0f);
    q.filter.mask = MASK;
    q.filter.exclude = exclude;
    std::array<engine::physics::OverlapHit, 1> hit;
    return world.overlap(q, hit) == 0;
}

ExitSpot ExitFinder::find(const engine::Node3D* vehicle, glm::vec3 preferred, const ExitOptions& options) {
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!vehicle || !vehicle->is_inside_tree() || !world) return {preferred, ExitKind::none, 0.0, false};
    SearchContext c;
    c.world = world;
    c.tree = vehicle->tree();
    c.preferred = preferred;
    c.on_road = &options.on_road;
    std::vector<const engine::Node3D*> bodies;
    bodies.reserve(options.bodies.size() + 1);
    for (const engine::Node3D* b : options.bodies) bodies.push_back(b);
    if (bodies.empty()) bodies.push_back(vehicle);
    for (const engine::Node3D* b : bodies) {
        if (!b) continue;
        if (const engine::physics::BodyHandle h = body_of(*b); !h.is_null()) c.exclude.push_back(h);
    }
    c.exclude.insert(c.exclude.end(), options.exclude.begin(), options.exclude.end());
    c.box = world_bounds(bodies, vehicle->global_position());
    start_height(c);

    std::optional<ExitSpot> best = evaluate(c, {preferred.x, preferred.z}, true);
    // A preferred point in water or out of sight isn't taken at once; it goes into the ring search
    // as the cost to beat.
    if (best && best->kind != ExitKind::water && !best->hidden) {
        best->kind = ExitKind::preferred;
        return *best;
    }
    const auto ring = candidates(c.box);
    best = pass(c, ring, true, best);
    if (best) return *best;
    best = pass(c, ring, false, std::nullopt);
    if (best) {
        best->kind = ExitKind::nearest;
        return *best;
    }
    return on_roof(c);
}

}  // namespace game
