/*
 * Makes each car material on first request and keeps the common ones in one static store.
 * Materials are told apart by pointer: `surface` and `body` compare the one they are given with
 * the stored ones to tell traffic, parked and real cars apart, so callers must pass the very
 * pointer that `parked`, `traffic` or `driven` gave out. Real cars' paints are held weakly and
 * stay known while their owner keeps them. The see-through and night settings are pushed to the
 * materials that exist and stored for those made later.
 */
#include "src/vehicles/car_look.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/vehicles/car_body_shader.h"
#include "src/vehicles/car_presets.h"

namespace game {

namespace {

using engine::Material;
using engine::render::StandardMaterial;

// The parts of a car model drawn in their own colour: neither the body colour each instance
// brings nor a driven car's paint reaches them.
struct PartLook {
    // Compared exactly with the model's surface name; a name found in no entry is drawn with the
    // car's paint.
    const char* surface;
    glm::vec4 albedo;  // sRGB
    float roughness, metallic;
    glm::vec3 night_glow;  // emission of the traffic's part with its lamps fully lit
};
// An entry's position is also its slot in both part arrays of `Shared`, so the arrays follow this
// table's size and order. Parts with an empty glow stay dark whatever the night value.
constexpr std::array<PartLook, 5> PARTS = {{
    {"light", {1.0f, 0.97f, 0.88f, 1.0f}, 0.2f, 0.1f, {1.0f, 0.9f, 0.7f}},
    {"tail", {0.75f, 0.05f, 0.04f, 1.0f}, 0.3f, 0.1f, {0.8f, 0.04f, 0.02f}},
    {"glass", {0.12f, 0.15f, 0.19f, 1.0f}, 0.08f, 0.3f, {}},
    {"tyre", {0.05f, 0.05f, 0.055f, 1.0f}, 0.9f, 0.0f, {}},
    {"trim", {0.13f, 0.13f, 0.14f, 1.0f}, 0.6f, 0.0f, {}},
}};
using PartMaterials = std::array<std::shared_ptr<engine::Material>, PARTS.size()>;

// Null pointers here mean "not made yet". Code that updates these materials has to skip the null
// ones, which take the current settings when they are made.
struct Shared {
    std::shared_ptr<Material> parked_far, parked_near, traffic_far, traffic_near, wheel;
    PartMaterials parts, traffic_parts;
    std::shared_ptr<Material> glass, parked_glass;
    std::shared_ptr<Material> body;  // the body of a car whose paint is none of these
    // The renderer that `body_shader` was made on; the id is made anew when the current renderer
    // differs.
    engine::render::RenderServer* shader_server = nullptr;
    engine::render::ShaderId body_shader;
    // Weak, so that this list does not keep the paint of a removed car alive.
    std::vector<std::weak_ptr<CarPaint>> live;
    bool see_through = true;
    float traffic_lights = 0.0f;
};

Shared& shared() {
    static Shared s;
    return s;
}

StandardMaterial glass_settings(Glass state) {
    StandardMaterial m;
    m.transparency = engine::render::Transparency::alpha_blend;
    m.albedo_color = state == Glass::BROKEN ? glm::vec4(0.85f, 0.9f, 0.92f, 0.3f) : glm::vec4(0.35f, 0.42f, 0.48f, 0.12f);
    m.roughness = state == Glass::BROKEN ? 0.6f : 0.05f;
    m.metallic = 0.3f;
    m.cull = engine::render::CullMode::disabled;
    return m;
}

std::shared_ptr<Material> make(const StandardMaterial& m) { return std::make_shared<Material>(m); }

StandardMaterial part_settings(const PartLook& part, float night) {
    StandardMaterial m;
    m.albedo_color = part.albedo;
    m.roughness = part.roughness;
    m.metallic = part.metallic;
    // Scales linearly: at night 0.5 the tail lamp's red emission is 0.8 * 0.5 = 0.4.
    m.emission = part.night_glow * night;
    return m;
}

// The paint's vertex colours (white, dark where the far levels draw windows in the paint) times
// the body colour.
StandardMaterial paint_settings(glm::vec3 color) {
    StandardMaterial m;
    m.albedo_color = glm::vec4(color, 1.0f);
    m.roughness = 0.35f;
    m.metallic = 0.4f;
    m.use_vertex_color = true;
    m.vertex_color_is_srgb = true;
    return m;
}

// Turning the pass off and having no glass both come down to the same thing: an empty id replaces
// the next pass. A base that is not made yet, or a run without a renderer, is left alone.
void attach(const std::shared_ptr<Material>& base, const std::shared_ptr<Material>& glass, bool on) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !base) return;
    rs->material_set_next_pass(base->id(), on && glass ? glass->id() : engine::render::MaterialId{});
}

// Sets the glass pass from the global switch and this car's window together, so it has to run
// again whenever either changes or the body material is made. The body may still be null here,
// which `attach` skips.
void apply_paint(const CarPaint& p) {
    // An open window has no glass to draw.
    const bool on = shared().see_through && p.window != Glass::OPEN;
    attach(p.paint, p.glass, on);
    attach(p.body, p.glass, on);
}

const std::shared_ptr<Material>& glass_of(bool parked) {
    Shared& s = shared();
    // A reference to the stored slot, so that the glass made below is kept and `set_see_through`
    // can find it later.
    auto& g = parked ? s.parked_glass : s.glass;
    if (!g) g = make(glass_settings(Glass::CLOSED));
    return g;
}

// A new material of the car body shader of the current renderer (made once per renderer).
std::shared_ptr<Material> body_material() {
    Shared& s = shared();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (s.shader_server != rs) {
        s.shader_server = rs;
        s.body_shader = rs ? rs->shader_create(CarBodyShader::code()) : engine::render::ShaderId{};
    }
    return std::make_shared<Material>(s.body_shader);
}

// The body shared by many instanced cars: each instance brings its own paint (sRGB) in its
// custom colour; the traffic's also light their lamps at night and their brake lamps from the
// custom alpha.
std::shared_ptr<Material> instanced_body(bool traffic) {
    auto m = body_material();
    m->set_param("lights_on", traffic ? shared().traffic_lights : 0.0f);
    m->set_param("brake_lamps", traffic ? 1.0f : 0.0f);
    return m;
}

// `far` and `near` are slots of `Shared`, filled in place. The far one is made even when the near
// one is wanted, and it never gets a glass pass. A near one made while see-through is off starts
// without glass and receives it when the switch comes back on.
std::shared_ptr<Material> variant(std::shared_ptr<Material>& far, std::shared_ptr<Material>& near, bool want_near, bool parked) {
    if (!far) far = instanced_body(!parked);
    if (!want_near) return far;
    if (!near) {
        near = instanced_body(!parked);
        attach(near, glass_of(parked), shared().see_through);
    }
    return near;
}

// The body material of one real car's levels: its paint colour, its window's glass pass.
std::shared_ptr<Material> body_of(CarPaint& p) {
    // Made once per paint. `p.body` has to be set before `apply_paint`, which would otherwise find
    // no body to put the glass on.
    if (!p.body) {
        p.body = body_material();
        p.body->set_param("paint_color", glm::vec4(p.color, 1.0f));
        apply_paint(p);
    }
    return p.body;
}

}  // namespace

std::shared_ptr<Material> CarLook::parked(bool near) {
    Shared& s = shared();
    return variant(s.parked_far, s.parked_near, near, true);
}

std::shared_ptr<Material> CarLook::traffic(bool near) {
    Shared& s = shared();
    return variant(s.traffic_far, s.traffic_near, near, false);
}

std::shared_ptr<Material> CarLook::wheel() {
    Shared& s = shared();
    if (!s.wheel) {
        StandardMaterial m;
        m.albedo_color = {0.08f, 0.08f, 0.09f, 1.0f};
        m.roughness = 0.9f;
        s.wheel = make(m);
    }
    return s.wheel;
}

std::shared_ptr<Material> CarLook::surface(std::string_view name, const std::shared_ptr<Material>& paint) {
    // Handled ahead of the table, since this surface needs a material of the body shader, not the
    // standard paint.
    if (name == BODY_MATERIAL) return body(paint);
    const auto* part = std::find_if(PARTS.begin(), PARTS.end(), [name](const PartLook& p) { return name == p.surface; });
    if (part == PARTS.end()) return paint;
    Shared& s = shared();
    // Only the two traffic materials lead to the glowing parts; a null paint, a parked car and a
    // real car all use the plain set.
    const bool traffic = paint && (paint == s.traffic_near || paint == s.traffic_far);
    // The part's position in the table picks its slot, so one material serves all the cars of that
    // set.
    std::shared_ptr<Material>& m = (traffic ? s.traffic_parts : s.parts)[static_cast<size_t>(part - PARTS.begin())];
    if (!m) m = make(part_settings(*part, traffic ? s.traffic_lights : 0.0f));
    return m;
}

std::shared_ptr<Material> CarLook::body(const std::shared_ptr<Material>& paint) {
    Shared& s = shared();
    // These four are already body-shader materials that take their colour from the instance, so
    // they are returned unchanged.
    if (paint && (paint == s.parked_far || paint == s.parked_near || paint == s.traffic_far || paint == s.traffic_near)) return paint;
    for (const auto& w : s.live) {
        const auto p = w.lock();
        // The caller holds the standard paint, not the `CarPaint`, so the owner is found by
        // comparing pointers over the live paints.
        if (p && paint && p->paint == paint) return body_of(*p);
    }
    if (!s.body) {
        s.body = body_material();
        s.body->set_param("paint_color", glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    }
    return s.body;
}

bool CarLook::own_body(const std::shared_ptr<Material>& material) {
    if (!material) return false;
    for (const auto& w : shared().live) {
        const auto p = w.lock();
        // A car whose body has not been drawn yet has a null body and cannot match, as null was
        // refused above.
        if (p && p->body == material) return true;
    }
    return false;
}

std::shared_ptr<CarPaint> CarLook::driven(glm::vec3 color, bool with_driver) {
    Shared& s = shared();
    // Entries of cars that are gone are dropped whenever a new car is made, which keeps the list
    // from growing over a long run.
    std::erase_if(s.live, [](const std::weak_ptr<CarPaint>& w) { return w.expired(); });
    auto p = std::make_shared<CarPaint>();
    p->color = color;
    p->driver = with_driver;
    p->paint = make(paint_settings(color));
    p->glass = make(glass_settings(Glass::CLOSED));
    apply_paint(*p);
    // Only a weak reference is kept: the caller must hold the returned pointer for as long as the
    // car exists, or the paint is forgotten.
    s.live.push_back(p);
    return p;
}

void CarLook::set_window(CarPaint& paint, Glass state) {
    paint.window = state;
    // The glass material is edited in place, so passes that already point to it show the new look.
    // An open window gets the closed settings, which do not show because `apply_paint` then
    // detaches the glass.
    if (paint.glass) paint.glass->set(glass_settings(state));
    apply_paint(paint);
}

void CarLook::set_see_through(bool on) {
    Shared& s = shared();
    // Stored first because `apply_paint` reads it in the loop below.
    s.see_through = on;
    attach(s.parked_near, s.parked_glass, on);
    attach(s.traffic_near, s.glass, on);
    for (const auto& w : s.live) {
        if (const auto p = w.lock()) apply_paint(*p);
    }
}

bool CarLook::see_through() { return shared().see_through; }

int CarLook::live_paints() {
    int n = 0;
    for (const auto& w : shared().live) n += w.expired() ? 0 : 1;
    return n;
}

void CarLook::set_traffic_lights(float night) {
    Shared& s = shared();
    s.traffic_lights = std::clamp(night, 0.0f, 1.0f);
    // Lit lamps glow on the traffic's head and tail lamps.
    for (const auto& m : {s.traffic_far, s.traffic_near}) {
        if (m) m->set_param("lights_on", s.traffic_lights);
    }
    // All the traffic parts are rewritten from the table, with the clamped value; those not made
    // yet read the stored value in `surface`.
    for (size_t i = 0; i < PARTS.size(); ++i) {
        if (s.traffic_parts[i]) s.traffic_parts[i]->set(part_settings(PARTS[i], s.traffic_lights));
    }
}

float CarLook::traffic_lights() { return shared().traffic_lights; }

glm::vec3 CarLook::box_size(std::string_view model) { return CarPresets::parked(model).box; }

// Also puts see-through back on and the traffic lamps out, and empties the live list: a paint
// still held by a car is no longer recognised, and `body` gives it the grey material.
void CarLook::clear() { shared() = Shared{}; }

}  // namespace game
