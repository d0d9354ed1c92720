#include "src/decor/escalator.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::io::Json;

constexpr glm::vec3 UP{0.0F, 1.0F, 0.0F};

// A tread: a static body whose surface moves at `velocity` (node frame), turned into the world
// frame each time the body is made.
class Tread : public engine::StaticBody3D {
public:
    Tread(std::string name, glm::vec3 velocity) : engine::StaticBody3D(std::move(name)), velocity_(velocity) {}

protected:
    void _enter_tree() override {
        engine::StaticBody3D::_enter_tree();
        push();
    }
    void _ready() override {
        engine::StaticBody3D::_ready();
        push();
    }

private:
    void push() {
        engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
        if (!world || body().is_null()) return;
        world->set_surface_velocity(body(), global_transform().basis * velocity_);
    }
    glm::vec3 velocity_;
};

// The frame of a segment p → q: z along it, x = up × z, y = z × x; centred at the midpoint
// raised by `offset` along y and moved by `side` along x.
engine::Transform3D segment_frame(glm::vec3 p, glm::vec3 q, double offset, double side = 0.0) {
    const glm::vec3 z = glm::normalize(q - p);
    const glm::vec3 x = glm::normalize(glm::cross(UP, z));
    const glm::vec3 y = glm::normalize(glm::cross(z, x));
    engine::Transform3D t;
    t.basis = glm::mat3(x, y, z);
    t.origin = (p + q) * 0.5F + y * static_cast<float>(offset) + x * static_cast<float>(side);
    return t;
}

glm::vec2 plan_xy(const Json& d, const char* key) {
    const auto it = d.find(key);
    if (it == d.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) return glm::vec2(0.0F);
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

}  // namespace

Escalator::Escalator() : engine::Node3D("Escalator") {}

glm::vec3 Escalator::local_point(glm::vec2 xy, double z) { return {xy.x, static_cast<float>(z), -xy.y}; }

Escalator& Escalator::setup(const Json& d) {
    data = d;
    set_name("Escalator_" + d.value("id", std::string("escalator")));
    flat = d.value("flat", FLAT);
    speed = d.value("speed", SPEED);
    sens = d.value("sens", 1) < 0 ? -1 : 1;
    body = d.value("body", BODY);
    width = d.value("width", WIDTH);
    foot = local_point(plan_xy(d, "foot"), d.value("z_foot", 0.0));
    top = local_point(plan_xy(d, "top"), d.value("z_top", 0.0));
    const glm::vec3 flat_run(top.x - foot.x, 0.0F, top.z - foot.z);
    if (glm::length(flat_run) > 1e-4F) along = glm::normalize(flat_run);
    a = foot + along * static_cast<float>(flat);
    b = top - along * static_cast<float>(flat);
    b.y = top.y;
    a.y = foot.y;
    if (glm::length(b - a) > 1e-4F) slope = glm::normalize(b - a);

    const float v = static_cast<float>(speed * sens);
    struct Segment {
        const char* name;
        glm::vec3 p, q, velocity;
    };
    const Segment segments[] = {{"Pied", foot, a, along * v}, {"Pente", a, b, slope * v}, {"Haut", b, top, along * v}};
    auto cheeks = std::make_unique<engine::StaticBody3D>("Joues");
    int cheek = 0;
    for (const Segment& s : segments) {
        const float length = glm::length(s.q - s.p);
        if (length < 1e-4F) continue;
        auto tread = std::make_unique<Tread>(s.name, s.velocity);
        const glm::vec3 half(static_cast<float>(body) * 0.5F, static_cast<float>(THICKNESS) * 0.5F, (length + 0.02F) * 0.5F);
        tread->emplace_child<engine::CollisionShape3D>("Marche", engine::physics::Shape::box(half))
            ->set_transform(segment_frame(s.p, s.q, -THICKNESS / 2.0 + LIFT));
        add(std::move(tread));
        for (const double side : {-1.0, 1.0}) {
            const glm::vec3 cheek_half(0.05F, static_cast<float>(RAIL_HEIGHT + THICKNESS) * 0.5F, (length + 0.02F) * 0.5F);
            cheeks->emplace_child<engine::CollisionShape3D>("Joue" + std::to_string(cheek++), engine::physics::Shape::box(cheek_half))
                ->set_transform(segment_frame(s.p, s.q, (RAIL_HEIGHT - THICKNESS) / 2.0, side * (width / 2.0 + 0.05)));
        }
    }
    add(std::move(cheeks));
    return *this;
}

double Escalator::surface_height(glm::vec3 p) const {
    const glm::vec3 flat_run(top.x - foot.x, 0.0F, top.z - foot.z);
    const double total = glm::length(flat_run);
    const double t = glm::dot(glm::vec3(p.x - foot.x, 0.0F, p.z - foot.z), along);
    if (t < 0.0 || t > total) return std::numeric_limits<double>::quiet_NaN();
    if (t <= flat) return foot.y;
    if (t >= total - flat) return top.y;
    return foot.y + (top.y - foot.y) * (t - flat) / std::max(total - 2.0 * flat, 1e-6);
}

}  // namespace game
