/*
 * Draws the rain around the camera: a main emitter of drops and, as the quality level asks, a far
 * and a near layer, a veil, a height map of the physics world and splashes. The constructor builds
 * these in order, because the layers start from fall_ and the drop material. The setters store
 * intensity, brightness and the raining state, then push them to whichever parts exist. While it
 * rains, step moves the parts with the camera, led by its smoothed speed, and keeps a collision
 * box on the current vehicle. warm_up_ and sheltered_ hold back what the raining state would show.
 */
#include "src/temps/rain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/audio/rain_sound.h"
#include "src/services/graphics_quality.h"
#include "src/systems/rain_cover.h"
#include "src/temps/rain_layer.h"
#include "src/temps/rain_shaders.h"
#include "src/temps/shelters.h"
#include "src/temps/wind.h"

namespace game {
namespace {

using engine::render::Aabb;

// Looked up at each call and null when the world has no renderer, so callers test it.
engine::render::RenderServer* rs() { return engine::World3D::current().render; }

glm::vec3 to_float(glm::dvec3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

glm::dvec3 horizontal(glm::dvec3 v) { return {v.x, 0.0, v.z}; }

// Caps the length and keeps the direction: (30, 0, 0) with a limit of 10 becomes (10, 0, 0), and a
// shorter vector comes back unchanged.
glm::dvec3 shortened(glm::dvec3 v, double most) {
    const double len = glm::length(v);
    return len > most && len > 0.0 ? v * (most / len) : v;
}

// The tolerance is relative to the length of `a`, but absolute (1e-5) for vectors shorter than 1.
bool near_equal(glm::dvec3 a, glm::dvec3 b) { return glm::length(a - b) <= 1e-5 * std::max(1.0, glm::length(a)); }

std::shared_ptr<engine::Mesh> mesh_of(const engine::render::SurfaceArrays& arrays, engine::render::MaterialId material) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(arrays, material);
    return mesh;
}

// A quad of `w` × `h` with its corners from `corner(u, v)`.
template <class F>
engine::render::SurfaceArrays quad(F corner, glm::vec3 normal) {
    engine::render::SurfaceArrays a;
    for (int v = 0; v < 2; ++v) {
        for (int u = 0; u < 2; ++u) {
            a.positions.push_back(corner(static_cast<float>(u), static_cast<float>(v)));
            a.normals.push_back(normal);
            a.uvs.emplace_back(static_cast<float>(u), static_cast<float>(v));
            a.uv2s.emplace_back(0.0f, 0.0f);
        }
    }
    // Corners are stored as 0 = (0, 0), 1 = (1, 0), 2 = (0, 1), 3 = (1, 1). The two triangles
    // share the edge 1-2 and wind the same way.
    a.indices = {0, 1, 2, 1, 3, 2};
    return a;
}

// The open cylinder of the veil: 48 segments round, one ring of height, centred on the eye.
engine::render::SurfaceArrays veil_cylinder() {
    constexpr int SEGMENTS = 48;
    engine::render::SurfaceArrays a;
    const auto r = static_cast<float>(Rain::VEIL_RADIUS);
    const auto half = static_cast<float>(Rain::VEIL_HEIGHT / 2.0);
    // One column more than there are segments: the last repeats the first position with u = 1
    // instead of 0, so that the texture closes at the seam instead of running backwards across the
    // last segment.
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float t = static_cast<float>(i) / SEGMENTS;
        const float angle = t * 2.0f * std::numbers::pi_v<float>;
        const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
        for (int k = 0; k < 2; ++k) {
            a.positions.push_back(out * r + glm::vec3(0.0f, k == 0 ? -half : half, 0.0f));
            // Normals point inward, towards the eye in the middle.
            a.normals.push_back(-out);
            a.uvs.emplace_back(t, static_cast<float>(k));
        }
    }
    for (uint32_t i = 0; i < SEGMENTS; ++i) {
        // Each column holds a bottom and a top vertex, so b and b + 1 are this column's and b + 2
        // and b + 3 the next one's.
        const uint32_t b = i * 2;
        a.indices.insert(a.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    return a;
}

// The shape's bounds in its own frame. A hull without points or a triangle shape without a mesh
// leaves the box as it was built, which the caller tests with is_empty().
Aabb shape_box(const engine::physics::Shape& shape) {
    using engine::physics::ShapeKind;
    Aabb box;
    switch (shape.kind) {
        case ShapeKind::box: box = {-shape.half_extents, shape.half_extents}; break;
        case ShapeKind::sphere: box = {glm::vec3(-shape.radius), glm::vec3(shape.radius)}; break;
        case ShapeKind::capsule: {
            // The height counts the round caps, so half of it reaches the tip, but never less than
            // the radius: height 1 and radius 0.3 give 0.5, height 0.4 gives 0.3.
            const glm::vec3 e(shape.radius, std::max(shape.height * 0.5f, shape.radius), shape.radius);
            box = {-e, e};
            break;
        }
        case ShapeKind::convex_hull:
            for (const glm::vec3& p : shape.points) box.expand(p);
            break;
        case ShapeKind::triangle_mesh:
            if (shape.mesh) {
                for (const glm::vec3& p : shape.mesh->vertices) box.expand(p);
            }
            break;
    }
    return box;
}

// `n`'s transform relative to `root` (one of its ancestors).
engine::Transform3D relative_to(const engine::Node3D& root, const engine::Node3D& n) {
    return root.global_transform().inverse() * n.global_transform();
}

// Depth first, a parent before its children; `n` itself is not visited.
template <class F>
void each_descendant(const engine::Node& n, F&& fn) {
    for (const auto& c : n.get_children()) {
        fn(*c);
        each_descendant(*c, fn);
    }
}

}  // namespace

// One unit wide and high, centred on the origin and facing +z. The drop's own width and streak
// reach the material as parameters in apply_style.
std::shared_ptr<engine::Mesh> Rain::drop_quad(engine::render::MaterialId material) {
    return mesh_of(quad([](float u, float v) { return glm::vec3(u - 0.5f, v - 0.5f, 0.0f); }, {0, 0, 1}), material);
}

// The result is not normalised: y stays -1, so the horizontal part is the drift per metre of fall.
// Strengths of 1 and below count as calm, and from WIND_STRONG up the tilt no longer grows.
glm::dvec3 Rain::wind_direction(double strength, glm::dvec2 direction) {
    glm::dvec2 d = direction;
    // A zero direction would make the drops fall straight down and lose even the calm tilt.
    if (d.x == 0.0 && d.y == 0.0) d = Wind::direction_for(0.0);
    const double k = std::clamp((std::max(strength, 1.0) - 1.0) / (WIND_STRONG - 1.0), 0.0, 1.0);
    const double tilt = TILT_CALM + (TILT_STRONG - TILT_CALM) * k;
    return {d.x * tilt, -1.0, d.y * tilt};
}

// Places the emission volume ahead of the eye and above it, moved further by the camera's speed,
// so that drops have time to fall into view by the time the camera arrives. Only horizontal motion
// and view direction count.
glm::dvec3 Rain::volume_center(glm::dvec3 camera, glm::dvec3 view, glm::dvec3 velocity) {
    glm::dvec3 f = horizontal(view);
    const double len2 = glm::dot(f, f);
    // Looking straight up or down leaves no horizontal direction, and normalising it would divide
    // by almost zero; the volume then gets no forward offset.
    f = len2 > 0.000001 ? f / std::sqrt(len2) : glm::dvec3(0.0);
    const glm::dvec3 lead = shortened(horizontal(velocity) * LEAD_S, LEAD_MAX);
    return camera + AHEAD * f + lead + glm::dvec3(0.0, EMIT_CENTER, 0.0);
}

// Takes the emission height back off and rounds to whole steps, so the field stands still while
// the camera moves within one. With a step of 4 m, x = 9 gives 8 and x = 11 gives 12.
glm::dvec3 Rain::heightfield_center(glm::dvec3 c) {
    const auto snap = [](double v) { return std::round(v / HF_STEP) * HF_STEP; };
    return {snap(c.x), snap(c.y - EMIT_CENTER), snap(c.z)};
}

// The vehicle's bounds in its own frame. One walk gathers both the collision shapes and the
// visible meshes; the meshes count only when no usable shape was found.
Aabb Rain::vehicle_aabb(const engine::Node3D& vehicle) {
    Aabb shapes;
    Aabb meshes;
    each_descendant(vehicle, [&](const engine::Node& n) {
        if (const auto* shape = dynamic_cast<const engine::CollisionShape3D*>(&n)) {
            // Only enabled shapes directly under a static body count, which leaves out shapes
            // owned by other kinds of node.
            if (shape->is_disabled() || !dynamic_cast<const engine::StaticBody3D*>(shape->parent())) return;
            const Aabb local = shape_box(shape->shape());
            if (!local.is_empty()) shapes.merge(engine::render::transform_aabb(relative_to(vehicle, *shape).to_mat4(), local));
            return;
        }
        if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(&n)) {
            engine::render::RenderServer* server = rs();
            // Mesh bounds come from the renderer, so without one the mesh fallback finds nothing.
            if (!mi->mesh() || !mi->is_visible_in_tree() || !server) return;
            const Aabb local = server->mesh_get_aabb(mi->mesh()->id());
            if (!local.is_empty()) meshes.merge(engine::render::transform_aabb(relative_to(vehicle, *mi).to_mat4(), local));
        }
    });
    if (!shapes.is_empty()) return shapes;
    return meshes;
}

// The base starts with default settings because fall_ is filled in step by step here. It must be
// complete before set_settings sends it, and the shaders must exist before the drop material,
// which in turn must exist before the layers are built from it.
Rain::Rain(std::string_view preset, std::string_view rendering_method)
    : engine::Particles3D(NODE_NAME, engine::render::ParticlesSettings{}) {
    // 1. The level and the drop count.
    level_ = &RainLevels::level(preset);
    // An unknown preset takes the drop count of the default row.
    const std::string_view row = GraphicsQuality::is_preset(preset) ? preset : GraphicsQuality::DEFAULT;
    drops_ = static_cast<int>(GraphicsQuality::number(row, "rain_drops"));
    const std::string_view method = rendering_method.empty() ? GraphicsQuality::rendering_method() : rendering_method;
    compatibility_ = method == GraphicsQuality::COMPATIBILITY_METHOD;
    set_process(true);

    // 2.–4. The main emitter: world-space drops along their velocity, started full.
    fall_.amount = static_cast<uint32_t>(std::max(drops_, 0));
    fall_.lifetime = static_cast<float>(LIFETIME);
    fall_.one_shot = false;
    fall_.explosiveness = 0.0f;
    fall_.preprocess = static_cast<float>(LIFETIME);
    fall_.emission_box = glm::vec3(static_cast<float>(AREA / 2.0), static_cast<float>(EMIT_HALF), static_cast<float>(AREA / 2.0));
    fall_.spread = static_cast<float>(SPREAD_DEG);
    fall_.gravity = glm::vec3(0.0f);
    fall_.fade_out = false;
    fall_.align_to_velocity = true;
    fall_.collide = true;  // the vehicle box, whatever the level
    // No drops until set_intensity gives a ratio.
    fall_.amount_ratio = 0.0f;
    fall_.seed = 0x7261696eULL;
    const glm::dvec3 dir = wind_direction(Wind::strength(), Wind::direction());
    fall_.direction = to_float(dir);
    sent_direction_ = dir;
    set_cast_shadows(engine::render::ShadowCasting::off);
    // Drops stay in the world while the emitter moves, so the visibility box must hold the drops
    // left behind: the largest lead, the sideways drift of the fastest drop over its lifetime and
    // a 2 m margin. Too small a box would let the rain be culled while drops are still in view.
    const double lag = LEAD_MAX + MAX_SPEED * LIFETIME * TILT_STRONG + 2.0;
    const double fall = MAX_SPEED * LIFETIME;
    const auto wide = static_cast<float>(AREA / 2.0 + lag);
    set_visibility_box({{-wide, static_cast<float>(-(EMIT_HALF + fall + 1.0)), -wide},
                        {wide, static_cast<float>(EMIT_HALF + 1.0), wide}});

    // 5. The drop quad and its material; the effect's shaders live as long as it does.
    if (engine::render::RenderServer* server = rs()) {
        // Remembered so that the destructor can tell whether the shader ids still belong to the
        // current renderer.
        server_ = server;
        shaders_.drop = server->shader_create(RainShaders::drop());
        shaders_.drop_refract = server->shader_create(RainShaders::drop_refract());
        shaders_.splash = server->shader_create(RainShaders::splash());
        shaders_.veil = server->shader_create(RainShaders::veil());
    }
    // Refraction needs both the global switch and the level.
    const bool refract = refraction_allowed && level_->refract;
    drop_material_ = std::make_shared<engine::Material>(drop_shader(refract));
    drop_material_->set_param("min_px", 1.0f);
    drop_mesh_ = drop_quad(drop_material_->id());
    // The mesh was built from the material's id alone, so the material is also held here for as
    // long as it is drawn.
    drawn_material_ = drop_material_;
    set_mesh(drop_mesh_);

    // 11 (first half): the height map sets the collision size the main emitter is built with.
    if (level_->heightfield > 0) fall_.collision_size = static_cast<float>(COLLISION_SIZE);
    set_settings(fall_);
    // Dry and hidden at first; set_raining, through apply_active, turns it on.
    set_emitting(false);
    set_visible(false);

    // 6. The style of steady rain until the clock says otherwise.
    apply_style(drop_style(1.0));
    // 7.–11.
    if (level_->veil) add_veil();
    if (level_->far > 0) build_layer(true, level_->far);
    sound_ = engine::ObjectRef<RainSound>(emplace_child<RainSound>());
    if (level_->near > 0) build_layer(false, level_->near);
    if (level_->heightfield > 0) {
        build_heightfield(level_->heightfield);
        // Splashes are built only along with the height map, and never for the compatibility
        // method.
        if (level_->splashes > 0 && !compatibility_) build_splashes(level_->splashes);
    }
    // Comes last so that every material made above gets its colour, whichever parts the level has.
    refresh_colours();
}

Rain::~Rain() {
    // The box is a child of the vehicle, not of the rain, so it would outlive this node.
    remove_vehicle_box();
    // The materials made with these go with the effect and its layers; nothing draws in between.
    if (server_ && server_ == rs()) {
        for (const engine::render::ShaderId id : {shaders_.drop, shaders_.drop_refract, shaders_.splash, shaders_.veil}) {
            server_->free(id);
        }
    }
}

// Sets up one extra layer from the main emitter's settings and drop material, then gives it its
// own streak, opacity, width and height. fall_ and drop_material_ must therefore be ready
// beforehand.
void Rain::build_layer(bool far_layer, int count) {
    auto layer = std::make_unique<RainLayer>();
    if (far_layer) {
        layer->setup("RainFar", count, glm::vec3(55.0f, 19.0f, 55.0f), 8.0, fall_, *drop_material_);
        layer->streak_scale = 1.5;
        layer->opacity_scale = 0.8;
        layer->fixed_width = 0.12;
        layer->center_height = (FAR_TOP - FAR_BOTTOM) / 2.0;
        if (layer->drop) layer->drop->set_param("near_cut", static_cast<float>(FAR_NEAR));
    } else {
        const auto b = static_cast<float>(NEAR_BOX);
        layer->setup("RainNear", count, glm::vec3(b), 2.0, fall_, *drop_material_);
        layer->streak_scale = 1.4;
        layer->opacity_scale = 0.4;
        layer->fixed_width = 0.03;
        layer->center_height = 0.8;
        if (layer->drop) layer->drop->set_param("near_fade_range", glm::vec2(0.15f, 0.45f));
    }
    // Top level, so that the layer does not inherit the main emitter's position: step places it
    // from the camera with a different lead.
    layer->set_as_top_level(true);
    // The constructor styled the main emitter before this layer existed, so the layer gets the
    // same style and drop ratio here.
    layer->apply_style(drop_style(1.0));
    layer->set_amount_ratio(fall_.amount_ratio);
    // The tree owns the layer from here on; the member is only a reference, tested before each
    // use.
    RainLayer* added = add(std::move(layer));
    (far_layer ? far_ : near_) = engine::ObjectRef<RainLayer>(added);
}

// Lets the drops stop on what stands above the ground. The field calls the probe for its columns,
// and step moves it in whole steps.
void Rain::build_heightfield(int resolution) {
    const auto size = static_cast<float>(HF_SIZE);
    auto field = std::make_unique<engine::ParticlesCollisionHeightField3D>("RainShelters", glm::vec3(size), resolution);
    // The highest thing seen from above: the first hit of a ray cast straight down.
    field->set_probe([](float x, float z, float top, float bottom) {
        const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
        // The world is looked up at each probe. Without one, as after a ray that hits nothing, the
        // height returned lies 1 m under the probed range, so no surface is reported inside it.
        if (!world) return bottom - 1.0f;
        engine::physics::RayQuery q;
        q.from = {x, top, z};
        q.to = {x, bottom, z};
        const auto hit = world->cast_ray(q);
        return hit ? hit->point.y : bottom - 1.0f;
    });
    // A ray a metre: a 4 m step then casts only the 4 new rows or columns of rays.
    field->set_probe_spacing(static_cast<float>(HF_PROBE_SPACING));
    field->set_probes_per_frame(HF_PROBES_PER_FRAME);
    field->set_as_top_level(true);
    heightfield_ = engine::ObjectRef<engine::ParticlesCollisionHeightField3D>(add(std::move(field)));
}

// Splashes are flat quads that stay where a drop leaves them: speed and gravity are both zero, and
// they only change scale and fade over their lifetime.
void Rain::build_splashes(int count) {
    splash_material_ = std::make_shared<engine::Material>(shaders_.splash);
    const auto h = static_cast<float>(SPLASH_SIZE / 2.0);
    // The quad lies in the ground plane, SPLASH_SIZE wide, and is lifted by 0.02 so that it does
    // not share the plane of the surface it lands on.
    splash_mesh_ = mesh_of(quad([h](float u, float v) { return glm::vec3((u - 0.5f) * 2.0f * h, 0.02f, (v - 0.5f) * 2.0f * h); },
                                {0, 1, 0}),
                           splash_material_->id());
    engine::render::ParticlesSettings s;
    s.amount = static_cast<uint32_t>(count);
    s.lifetime = static_cast<float>(SPLASH_LIFETIME);
    s.one_shot = false;
    s.velocity_min = s.velocity_max = 0.0f;
    s.gravity = glm::vec3(0.0f);
    s.scale_min = 0.6f;
    s.scale_max = 1.3f;
    s.scale_start = 0.5f;
    s.fade_out = true;
    s.seed = 0x73706c61ULL;
    auto splash = std::make_unique<engine::Particles3D>("RainSplash", s, splash_mesh_);
    splash->set_cast_shadows(engine::render::ShadowCasting::off);
    splash->set_as_top_level(true);
    // Hidden until apply_active shows it along with the rain.
    splash->set_visible(false);
    splash_ = engine::ObjectRef<engine::Particles3D>(add(std::move(splash)));
    // The drops leave their splashes through the sub-emitter (set again on entering the tree).
    set_sub_emitter(splash_.get());
}

void Rain::add_veil() {
    // A second call builds nothing and only refreshes the colours.
    if (veil_) {
        refresh_colours();
        return;
    }
    veil_material_ = std::make_shared<engine::Material>(shaders_.veil);
    veil_material_->set_param("height", static_cast<float>(VEIL_HEIGHT));
    veil_mesh_ = mesh_of(veil_cylinder(), veil_material_->id());
    auto veil = std::make_unique<engine::MeshInstance3D>("RainVeil", veil_mesh_);
    veil->set_cast_shadows(engine::render::ShadowCasting::off);
    // Top level because it is centred on the eye, while this node sits ahead of it and above.
    veil->set_as_top_level(true);
    veil_ = engine::ObjectRef<engine::MeshInstance3D>(add(std::move(veil)));
    refresh_colours();
}

// Sends fall speed and drop look to the main emitter, then the same style to the layers that
// exist. fall_ is the master copy of the emitter's settings, so changes go there first and retune
// sends the whole.
void Rain::apply_style(const DropStyle& style) {
    // Drops differ by 15 % either way: a style speed of 10 gives 8.5 to 11.5.
    fall_.velocity_min = static_cast<float>(0.85 * style.speed);
    fall_.velocity_max = static_cast<float>(1.15 * style.speed);
    retune(fall_);
    if (drop_material_) {
        drop_material_->set_param("streak", static_cast<float>(style.streak));
        drop_material_->set_param("drop_width", static_cast<float>(style.width));
        drop_material_->set_param("opacity", static_cast<float>(style.opacity));
    }
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (layer) layer->apply_style(style);
    }
}

void Rain::refresh_direction() {
    const glm::dvec3 dir = wind_direction(Wind::strength(), Wind::direction());
    // Compared with the last direction sent, not the last one computed, so a slow turn of the wind
    // adds up until it passes the tolerance instead of being missed.
    if (near_equal(dir, sent_direction_)) return;
    sent_direction_ = dir;
    fall_.direction = to_float(dir);
    retune(fall_);
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (!layer) continue;
        // Each layer has settings of its own, so the direction is written there as well and sent
        // separately.
        layer->fall.direction = fall_.direction;
        layer->send_fall();
    }
}

// Parts that are missing or not built yet are skipped, so the constructor can call this through
// add_veil before the rest exists.
void Rain::refresh_colours() {
    const glm::vec3 c = to_float(DROP_COLOR * brightness_);
    if (drop_material_) drop_material_->set_param("sky_light", c);
    if (splash_material_) splash_material_->set_param("sky_light", c);
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (layer && layer->drop) layer->drop->set_param("sky_light", c);
    }
    if (veil_material_) {
        const glm::dvec3 dir = wind_direction(Wind::strength(), Wind::direction());
        veil_material_->set_param("color", c);
        // The veil keeps thickening past the full drop count: an intensity of 1.3 counts as 1.3,
        // while 2 is held at 1.6.
        veil_material_->set_param("intensity", static_cast<float>(VEIL_ALPHA * std::clamp(intensity_, 0.0, 1.6)));
        // With y at -1, the horizontal length is the tangent of the rain's slant.
        veil_material_->set_param("tilt", static_cast<float>(std::hypot(dir.x, dir.z)));
    }
}

// NaN, infinite and negative values become 0. There is no upper bound: at 1.4 the drop ratio is
// held at 1, while the style still receives 1.4.
void Rain::set_intensity(double k) {
    intensity_ = std::max(std::isfinite(k) ? k : 0.0, 0.0);
    // During the warm-up the frames must stay empty, so the ratio is only stored in intensity_;
    // step sends it when the countdown ends.
    if (warm_up_ == 0) {
        const auto ratio = static_cast<float>(std::clamp(intensity_, 0.0, 1.0));
        fall_.amount_ratio = ratio;
        set_amount_ratio(ratio);
        for (RainLayer* layer : {far_.get(), near_.get()}) {
            if (layer) layer->set_amount_ratio(ratio);
        }
    }
    apply_style(drop_style(intensity_));
    refresh_direction();
    refresh_colours();
}

void Rain::set_brightness(double b) {
    // A value that is not finite counts as full brightness.
    brightness_ = std::clamp(std::isfinite(b) ? b : 1.0, MIN_BRIGHTNESS, 1.0);
    refresh_colours();
}

void Rain::set_raining(bool on) {
    raining_ = on;
    apply_active();
}

// Brings visibility, emission and sound in line with raining_ and sheltered_. set_raining calls
// it, and so does step when the shelter state changes or the warm-up ends.
void Rain::apply_active() {
    // The warm-up needs the emitter visible and emitting even when dry; step calls again once it
    // is over.
    if (warm_up_ > 0) return;
    const bool on = raining_ && !sheltered_;
    if (RainSound* s = sound_.get()) s->intensity = raining_ ? intensity_ : 0.0;
    set_visible(on);
    // Emission depends on the rain alone: under a shelter the drops are hidden but keep falling,
    // so the volume is already full when the camera comes out.
    set_emitting(raining_);
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (layer) layer->set_emitting(raining_);
    }
    if (engine::Particles3D* s = splash_.get()) s->set_visible(on);
    // step returns early when it is dry and would no longer update the box, so it is taken off the
    // vehicle here.
    if (!raining_) remove_vehicle_box();
}

// Under a shelter the rain counts as falling although hidden. Otherwise a hidden parent is enough
// to make this false, and the warm-up never counts.
bool Rain::falling() const {
    if (!raining_ || !emitting() || warm_up_ > 0) return false;
    return sheltered_ || is_visible_in_tree();
}

void Rain::_enter_tree() {
    engine::Particles3D::_enter_tree();
    // On the compatibility renderer a dry start draws three frames of empty rain, so that the
    // first shower shows no hitch.
    if (compatibility_ && !raining_) {
        // While this is above 0, set_intensity and apply_active hold back. step counts it down,
        // then restores the real ratio and state.
        warm_up_ = WARM_UP_FRAMES;
        set_amount_ratio(0.0f);
        set_visible(true);
        set_emitting(true);
    }
}

void Rain::_ready() {
    // The splash emitter has its renderer's emitter only now.
    if (splash_) set_sub_emitter(splash_.get());
}

void Rain::_exit_tree() {
    // Done before the base class leaves the tree, since the box hangs on the vehicle and would go
    // on stopping drops there.
    remove_vehicle_box();
    engine::Particles3D::_exit_tree();
}

// Replaces what is drawn, not drop_material_, which still receives the style, colour and pixel
// angle. The material is kept because the mesh may refer to it by id only.
void Rain::set_drop_mesh(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material) {
    drop_mesh_ = std::move(mesh);
    drawn_material_ = std::move(material);
    set_mesh(drop_mesh_);
}

engine::render::ShaderId Rain::drop_shader(bool refract) const { return refract ? shaders_.drop_refract : shaders_.drop; }

void Rain::set_aligned_to_velocity(bool on) {
    fall_.align_to_velocity = on;
    retune(fall_);
}

// Resends only when the value changes, since step calls this on every frame of visible rain.
void Rain::send_pixel_angle(double angle) {
    if (std::abs(angle - pixel_angle_) <= 0.000001) return;
    pixel_angle_ = angle;
    const auto a = static_cast<float>(angle);
    if (drop_material_) drop_material_->set_param("pixel_angle", a);
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (layer && layer->drop) layer->drop->set_param("pixel_angle", a);
    }
}

// The order matters: the warm-up is counted even when dry, the camera's speed is tracked even
// under a shelter, and the parts move only when the rain is in the open.
void Rain::step(double delta) {
    // The first test stops the count at 0, so this block runs once, on the frame that brings it
    // from 1 to 0.
    if (warm_up_ > 0 && --warm_up_ == 0) {
        const auto ratio = static_cast<float>(std::clamp(intensity_, 0.0, 1.0));
        fall_.amount_ratio = ratio;
        set_amount_ratio(ratio);
        for (RainLayer* layer : {far_.get(), near_.get()}) {
            if (layer) layer->set_amount_ratio(ratio);
        }
        apply_active();
    }
    if (!raining_) return;
    engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    const engine::Transform3D& eye = camera->global_transform();
    const glm::dvec3 p(eye.origin);
    // The first frame has no earlier position, and a zero delta would divide by zero.
    if (last_camera_ && delta > 0.0) {
        const glm::dvec3 v = (p - *last_camera_) / delta;
        // A jump, such as a teleport, would throw the volume far ahead, so the speed restarts from
        // zero. Otherwise it closes a share of the gap: 0.3 at a delta of 0.1, and at most all of
        // it, so a long frame cannot overshoot.
        if (glm::length(v) > JUMP_SPEED) velocity_ = glm::dvec3(0.0);
        else velocity_ += (v - velocity_) * std::min(3.0 * delta, 1.0);
    }
    last_camera_ = p;

    const bool now_sheltered = Shelters::covers(p);
    if (RainSound* s = sound_.get()) {
        // A shelter wins over a vehicle: in a car under a roof the place is SHELTERED.
        s->place = now_sheltered                 ? RainSoundRules::Place::SHELTERED
                   : RainCover::current_vehicle() ? RainSoundRules::Place::VEHICLE
                                                  : RainSoundRules::Place::OUTSIDE;
    }
    // Applied on a change only, not on every frame.
    if (now_sheltered != sheltered_) {
        sheltered_ = now_sheltered;
        apply_active();
    }
    // The hidden parts stay where they were; the next frame in the open moves them.
    if (sheltered_) return;

    // The camera looks along its negative z axis.
    const glm::dvec3 view = -glm::dvec3(eye.basis[2]);
    const glm::dvec3 center = volume_center(p, view, velocity_);
    set_global_position(to_float(center));

    if (engine::render::RenderServer* server = rs()) {
        const engine::render::ViewportId view = server->main_viewport();
        // Pixels really rendered, after the render scale. At least 1, because the height divides
        // below.
        const double h = std::max(static_cast<double>(server->viewport_get_size(view).y) * server->viewport_get_render_scale(view), 1.0);
        const double fov = glm::radians(static_cast<double>(camera->settings().fov));
        // The height of one pixel at distance 1: a field of view of 90 degrees over 1000 pixels
        // gives 2 * 1 / 1000 = 0.002.
        send_pixel_angle(2.0 * std::tan(fov / 2.0) / h);
    }
    if (engine::MeshInstance3D* v = veil_.get()) v->set_global_position(to_float(p));
    // Here the speed is capped before it becomes a distance, whereas volume_center caps the
    // distance itself.
    const glm::dvec3 lead = shortened(horizontal(velocity_), LAYER_LEAD_SPEED) * LEAD_S;
    for (RainLayer* layer : {far_.get(), near_.get()}) {
        if (layer) layer->set_global_position(to_float(p + lead + glm::dvec3(0.0, layer->center_height, 0.0)));
    }
    if (engine::ParticlesCollisionHeightField3D* field = heightfield_.get()) {
        const glm::vec3 at = to_float(heightfield_center(center));
        // The centre moves in whole steps, so between two steps the field is not touched.
        if (glm::length(at - field->global_position()) > 1e-3f) field->set_global_position(at);
    }
    update_vehicle_box();
}

void Rain::update_vehicle_box() {
    engine::Node3D* v = RainCover::current_vehicle();
    // Nothing to do while the vehicle is the same, including none at all.
    if (v == box_vehicle_.get()) return;
    remove_vehicle_box();
    // Stored before the early returns, so a vehicle without usable bounds is remembered and not
    // measured again on each frame.
    box_vehicle_ = engine::ObjectRef<engine::Node3D>(v);
    if (!v) return;
    const Aabb b = vehicle_aabb(*v);
    if (b.is_empty() || glm::length(b.max - b.min) <= 0.0f) return;
    auto box = std::make_unique<engine::ParticlesCollisionBox3D>("RainVehicleBox", b.extent());
    // In the vehicle's own frame, as are the bounds; as its child the box then follows it.
    box->set_position(b.center());
    vehicle_box_ = engine::ObjectRef<engine::ParticlesCollisionBox3D>(v->add(std::move(box)));
}

void Rain::remove_vehicle_box() {
    // Gone at the end of this frame; the drops stop on it no longer from the next one.
    if (engine::ParticlesCollisionBox3D* box = vehicle_box_.get()) box->queue_free();
    vehicle_box_ = {};
    // Forgetting the vehicle as well makes the next update build a new box, even for the same one.
    box_vehicle_ = {};
}

}  // namespace game
