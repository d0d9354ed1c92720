/*
 * Turns an escalator's plan record into a three-part path, foot to a, a to b and b to top, and
 * derives from it the colliders, the merged visual meshes and the walkable height. setup must run
 * first, because it fills the points, directions and sizes that build_visual and surface_height
 * read. Riders are carried by the surface velocity given to the physics bodies, while the visible
 * steps only scroll in their shader. The looks are built apart from the colliders, so several
 * escalators can share one set of meshes.
 */
#include "src/decor/escalator.h"

#include <algorithm>
#include <array>
#include <string>

#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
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
    // Entering the tree and becoming ready both call push, which does nothing while there is no
    // physics world or no body. Whichever call finds the body sets the speed, and setting it twice
    // gives the same value.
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
        // Only the basis is applied: a velocity is a direction and must not pick up the node's
        // position. The result is fixed at this moment, so the world direction follows a later
        // turn of the node only when push runs again.
        world->set_surface_velocity(body(), global_transform().basis * velocity_);
    }
    glm::vec3 velocity_;
};

// The frame of a segment p → q: z along it, x = up × z, y = z × x; centred at the midpoint
// raised by `offset` along y and moved by `side` along x.
engine::Transform3D segment_frame(glm::vec3 p, glm::vec3 q, double offset, double side = 0.0) {
    // p and q must differ and must not lie one above the other, or a zero vector is normalised
    // here or on the next line.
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
    // A missing key, a short or non-array value and a non-number all give the plan origin instead
    // of an error.
    if (it == d.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) return glm::vec2(0.0F);
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// Triangles with flat normals, each vertex carrying its quad's colour and UVs.
struct Builder {
    engine::render::SurfaceArrays arrays;

    // The normal is on the side from which corners 0, 1, 2, 3 run clockwise. `both` adds the same
    // two triangles reversed, with opposite normals, making 12 vertices instead of 6.
    void quad(const std::array<glm::vec3, 4>& p, glm::vec4 colour, const std::array<glm::vec2, 4>& uv = {}, glm::vec2 uv2 = {},
              bool both = false) {
        triangle(p, {0, 2, 1}, colour, uv, uv2);
        triangle(p, {0, 3, 2}, colour, uv, uv2);
        if (both) {
            triangle(p, {0, 1, 2}, colour, uv, uv2);
            triangle(p, {0, 2, 3}, colour, uv, uv2);
        }
    }
    void triangle(const std::array<glm::vec3, 4>& p, std::array<int, 3> k, glm::vec4 colour, const std::array<glm::vec2, 4>& uv, glm::vec2 uv2) {
        const glm::vec3 c = glm::cross(p[k[1]] - p[k[0]], p[k[2]] - p[k[0]]);
        // A collapsed triangle has no direction to normalise, so it takes UP rather than NaN.
        const glm::vec3 n = glm::length(c) > 1e-9F ? glm::normalize(c) : UP;
        for (const int i : k) {
            arrays.positions.push_back(p[i]);
            arrays.normals.push_back(n);
            arrays.colors.push_back(colour);
            arrays.uvs.push_back(uv[i]);
            arrays.uv2s.push_back(uv2);
        }
    }
};

constexpr glm::vec4 WHITE{1.0F};
constexpr glm::vec4 GREY{0.55F, 0.57F, 0.6F, 1.0F};
constexpr glm::vec4 BLACK{0.04F, 0.04F, 0.05F, 1.0F};

void add_pieces(const Escalator& e, Builder& steps, Builder& shell, Builder& glass) {
    const float w = static_cast<float>(e.width);
    const float bw = static_cast<float>(e.body);
    const glm::vec3 side = glm::normalize(glm::cross(UP, e.along));
    const auto up = [](float h) { return UP * h; };
    const glm::vec3 path[] = {e.foot, e.a, e.b, e.top};
    // Metres travelled since the foot, used as UV.y. Carrying it over from segment to segment
    // keeps the step pattern unbroken at the joints: after a 1.2 m landing the incline starts at
    // 1.2, exactly three 0.4 m steps in.
    float d = 0.0F;
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 p = path[k];
        const glm::vec3 q = path[k + 1];
        const float length = glm::length(q - p);
        if (length < 1e-4F) continue;
        // On the landings this puts the drawn steps 5 mm above the top face of the tread collider.
        const float lift = static_cast<float>(Escalator::LIFT) + 0.005F;
        steps.quad({p - side * (w / 2) + up(lift), p + side * (w / 2) + up(lift), q + side * (w / 2) + up(lift), q - side * (w / 2) + up(lift)},
                   WHITE, {glm::vec2(0, d), glm::vec2(1, d), glm::vec2(1, d + length), glm::vec2(0, d + length)},
                   glm::vec2(static_cast<float>(e.sens), 0.0F));
        // With the default sizes the step edge i is 0.5 m from the centre line, the body edge o
        // 0.8 m, the glass 0.58 m and the handrail spans 0.53 to 0.63 m.
        for (const float s : {-1.0F, 1.0F}) {
            const glm::vec3 o = side * s * (bw / 2);
            const glm::vec3 i = side * s * (w / 2);
            shell.quad({p + o + up(-0.9F), q + o + up(-0.9F), q + o + up(0.15F), p + o + up(0.15F)}, GREY, {}, {}, true);
            shell.quad({p + i + up(0.15F), q + i + up(0.15F), q + o + up(0.15F), p + o + up(0.15F)}, GREY, {}, {}, true);
            const glm::vec3 g = side * s * (w / 2 + 0.08F);
            glass.quad({p + g + up(0.15F), q + g + up(0.15F), q + g + up(0.95F), p + g + up(0.95F)}, glm::vec4(1.0F), {}, {}, true);
            const glm::vec3 in = g - side * 0.05F;
            const glm::vec3 out = g + side * 0.05F;
            shell.quad({p + in + up(1.03F), q + in + up(1.03F), q + out + up(1.03F), p + out + up(1.03F)}, BLACK, {}, {}, true);
            shell.quad({p + in + up(0.95F), q + in + up(0.95F), q + in + up(1.03F), p + in + up(1.03F)}, BLACK, {}, {}, true);
            shell.quad({p + out + up(0.95F), q + out + up(0.95F), q + out + up(1.03F), p + out + up(1.03F)}, BLACK, {}, {}, true);
        }
        shell.quad({p - side * (bw / 2) + up(-0.9F), q - side * (bw / 2) + up(-0.9F), q + side * (bw / 2) + up(-0.9F),
                    p + side * (bw / 2) + up(-0.9F)},
                   GREY, {}, {}, true);
        d += length;
    }
}

// The steps shader of the current renderer, made once per renderer.
engine::render::ShaderId steps_shader(engine::render::RenderServer& rs) {
    static engine::render::RenderServer* made_on = nullptr;
    static engine::render::ShaderId shader;
    // A shader id belongs to the renderer that made it, so a different renderer gets a new one.
    // Only the latest renderer is remembered.
    if (made_on != &rs) {
        shader = rs.shader_create(Escalator::steps_shader_code());
        made_on = &rs;
    }
    return shader;
}

}  // namespace

// UV.y is in metres, so subtracting TIME moves the pattern towards the top when UV2.x is 1 and
// towards the foot when it is -1. The bright nose is the last 7 % of each step, about 3 cm.
engine::render::ShaderCode Escalator::steps_shader_code() {
    engine::render::ShaderCode code;
    // 0.4 m steps, their grooved treads dark and their noses bright, moving at the treads' default
    // speed in the direction of UV2.x.
    code.fragment = R"(
float along = UV.y - TIME * 0.6 * UV2.x;
float f = fract(along / 0.4);
float groove = 0.5 + 0.5 * sin(UV.x * 180.0);
vec3 tread = mix(vec3(0.18, 0.19, 0.2), vec3(0.32, 0.33, 0.35), groove);
vec3 nose = vec3(0.85, 0.72, 0.2);
ALBEDO = COLOR.rgb * mix(tread, nose, step(0.93, f));
METALLIC = 0.6;
ROUGHNESS = 0.45;
ALPHA = 1.0;
)";
    return code;
}

std::unique_ptr<engine::Node3D> Escalator::build_visual(std::span<const Escalator* const> items) {
    if (items.empty()) return nullptr;
    Builder steps;
    Builder shell;
    Builder glass;
    for (const Escalator* e : items) {
        // Points go in untransformed, so the escalators' own node transforms have no effect on the
        // merged meshes.
        if (e) add_pieces(*e, steps, shell, glass);
    }
    auto node = std::make_unique<engine::Node3D>("EscalatorsRendu");
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Without a renderer the caller still gets a node, only without meshes; null is kept for an
    // empty list.
    if (!rs) return node;
    engine::render::StandardMaterial body;
    body.use_vertex_color = true;
    body.metallic = 0.5F;
    body.roughness = 0.4F;
    body.cull = engine::render::CullMode::disabled;
    engine::render::StandardMaterial pane;
    pane.albedo_color = glm::vec4(0.7F, 0.82F, 0.86F, 0.25F);
    pane.roughness = 0.05F;
    pane.cull = engine::render::CullMode::disabled;
    pane.transparency = engine::render::Transparency::alpha_blend;
    const std::shared_ptr<engine::Material> materials[] = {std::make_shared<engine::Material>(steps_shader(*rs)),
                                                           std::make_shared<engine::Material>(body), std::make_shared<engine::Material>(pane)};
    const char* names[] = {"Marches", "Caisson", "Verre"};
    // The names, materials and builders are matched by index, so the three arrays must keep the
    // same order.
    Builder* builders[] = {&steps, &shell, &glass};
    for (int k = 0; k < 3; ++k) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(builders[k]->arrays, materials[k]->id());
        auto* mi = node->emplace_child<engine::MeshInstance3D>(names[k], std::move(mesh));
        mi->set_material_override(materials[k]);
        mi->set_cast_shadows(engine::render::ShadowCasting::off);
        engine::render::VisibilityRange range;
        range.end = static_cast<float>(VISIBLE_RANGE);
        mi->set_visibility_range(range);
    }
    return node;
}

Escalator::Escalator() : engine::Node3D("Escalator") {}

glm::vec3 Escalator::local_point(glm::vec2 xy, double z) { return {xy.x, static_cast<float>(z), -xy.y}; }

Escalator& Escalator::setup(const Json& d) {
    data = d;
    set_name("Escalator_" + d.value("id", std::string("escalator")));
    flat = d.value("flat", FLAT);
    speed = d.value("speed", SPEED);
    // Only the sign counts: any negative number runs from top to foot, and zero runs upwards.
    sens = d.value("sens", 1) < 0 ? -1 : 1;
    body = d.value("body", BODY);
    width = d.value("width", WIDTH);
    foot = local_point(plan_xy(d, "foot"), d.value("z_foot", 0.0));
    top = local_point(plan_xy(d, "top"), d.value("z_top", 0.0));
    const glm::vec3 flat_run(top.x - foot.x, 0.0F, top.z - foot.z);
    // When foot and top share a plan position there is no heading to take, and along keeps its
    // earlier value. It is always level, so a and b stay at the heights of their landings.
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
    // Example: foot at the origin, top at plan (0, 10) and 4 m up give a = (0, 0, -1.2), b = (0,
    // 4, -8.8) and a slope of about (0, 0.47, -0.88), so at 0.6 m/s a rider rises about 0.28 m/s.
    const Segment segments[] = {{"Pied", foot, a, along * v}, {"Pente", a, b, slope * v}, {"Haut", b, top, along * v}};
    auto cheeks = std::make_unique<engine::StaticBody3D>("Joues");
    int cheek = 0;
    for (const Segment& s : segments) {
        const float length = glm::length(s.q - s.p);
        // A zero landing length gives an empty segment, which has no frame; it gets neither tread
        // nor cheeks.
        if (length < 1e-4F) continue;
        auto tread = std::make_unique<Tread>(s.name, s.velocity);
        // The extra 2 cm makes neighbouring boxes overlap at the joints, leaving no gap to catch a
        // foot.
        const glm::vec3 half(static_cast<float>(body) * 0.5F, static_cast<float>(THICKNESS) * 0.5F, (length + 0.02F) * 0.5F);
        // The centre sits at -0.15 + 0.03 = -0.12 m, which brings the top face to LIFT above the
        // path.
        tread->emplace_child<engine::CollisionShape3D>("Marche", engine::physics::Shape::box(half))
            ->set_transform(segment_frame(s.p, s.q, -THICKNESS / 2.0 + LIFT));
        add(std::move(tread));
        for (const double side : {-1.0, 1.0}) {
            const glm::vec3 cheek_half(0.05F, static_cast<float>(RAIL_HEIGHT + THICKNESS) * 0.5F, (length + 0.02F) * 0.5F);
            // The cheek reaches from 0.3 m below the path to 1 m above it. Its centre is half its
            // own thickness beyond the step edge, so the inner face lies exactly on that edge.
            cheeks->emplace_child<engine::CollisionShape3D>("Joue" + std::to_string(cheek++), engine::physics::Shape::box(cheek_half))
                ->set_transform(segment_frame(s.p, s.q, (RAIL_HEIGHT - THICKNESS) / 2.0, side * (width / 2.0 + 0.05)));
        }
    }
    add(std::move(cheeks));
    return *this;
}

// Gives the height of the path itself, without LIFT. Callers must test for NaN explicitly, since
// ordinary comparisons with it are false.
double Escalator::surface_height(glm::vec3 p) const {
    const glm::vec3 flat_run(top.x - foot.x, 0.0F, top.z - foot.z);
    const double total = glm::length(flat_run);
    const double t = glm::dot(glm::vec3(p.x - foot.x, 0.0F, p.z - foot.z), along);
    if (t < 0.0 || t > total) return std::numeric_limits<double>::quiet_NaN();
    if (t <= flat) return foot.y;
    if (t >= total - flat) return top.y;
    // Reached only between the landings. With a 10 m run, 1.2 m landings and a 4 m rise, t = 5
    // gives 4 × 3.8 / 7.6 = 2 m above the foot.
    return foot.y + (top.y - foot.y) * (t - flat) / std::max(total - 2.0 * flat, 1e-6);
}

}  // namespace game
