/*
 * Builds a boat's visible parts once and then only switches or tunes them. setup() takes meshes
 * from a model shared by the boats, then adds the lamp, wake and stern label, sized from the boat.
 * After that set_line_label() changes the text, and refresh() changes visibility, lamp energy and
 * wake opacity. The node pointers stay null for parts that were not built, so later calls test
 * them first. The model and the light and wake materials live in one cache for the whole process.
 */
#include "src/navibus/ferry_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "engine/assets/model_loader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_under.h"
#include "engine/scene3d/world3d.h"
#include "src/navibus/ferry_font.h"
#include "src/navibus/ferry_json.h"
#include "src/navibus/ferry_vehicle.h"
#include "src/services/instance_params.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/water_surface.h"

namespace game {

namespace {

constexpr double WAKE_FROM_SPEED = 0.4;   // m/s below which there is no wake
constexpr double MIN_SPEED_SPAN = 0.1;    // m/s
constexpr float WAKE_HULL = 0.8f;         // of the hull's half width where the wake leaves
constexpr float WAKE_LIFT = 0.06f;        // m above the water line
constexpr float STERN_IN = 0.6f;          // m in from the stern where the wake leaves
constexpr glm::vec3 WAKE_TINT{0.93f, 0.95f, 0.94f};
constexpr glm::vec3 SALOON_COLOUR{1.0f, 0.93f, 0.8f};
constexpr glm::vec3 SALOON_AT{0.0f, 2.9f, 0.0f};
constexpr int LABEL_FONT = 96;            // px
constexpr float LABEL_PIXEL = 0.0045f;    // m per pixel
constexpr float LABEL_LIFT = 0.42f;       // m above the water line
constexpr float LABEL_IN = 0.02f;         // m in from the stern
constexpr glm::vec4 LABEL_COLOUR{0.1f, 0.13f, 0.19f, 1.0f};
constexpr const char* NO_MATERIAL = "feu";
// Must match the instance uniform declared in the wake shader, since refresh() sets the opacity by
// this name.
constexpr std::string_view WAKE_PARAM = "wake_alpha";

struct Shared {
    // Kept apart from `model` so that a failed load is remembered too: the file is not tried again
    // until clear_caches() resets this flag.
    bool tried = false;
    std::shared_ptr<engine::assets::ModelScene> model;
    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> lights;  // by base material name
    std::shared_ptr<engine::Material> wake;
};

Shared& shared() {
    static Shared s;
    return s;
}

engine::render::VisibilityRange range(float begin, float end) { return {begin, end, 0.0f, 0.0f}; }

// The glowing twin of a light surface's material, one per base material.
std::shared_ptr<engine::Material> light_material(const engine::Mesh& mesh, int surface) {
    // The name alone is the key, so surfaces whose materials have the same name share the twin
    // made from the first one's colour. Unnamed ones share a single entry.
    std::string key = mesh.surface_name(surface);
    if (key.empty()) key = NO_MATERIAL;
    Shared& s = shared();
    if (const auto it = s.lights.find(key); it != s.lights.end()) return it->second;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Without a render server or a standard base material the twin is plain white.
    const engine::render::StandardMaterial* base = rs ? rs->material_get_standard(mesh.surface_material(surface)) : nullptr;
    engine::render::StandardMaterial lit;
    lit.albedo_color = base ? base->albedo_color : glm::vec4(1.0f);
    // The glow takes the base colour, so a red lamp shines red.
    lit.emission = glm::vec3(lit.albedo_color);
    lit.emission_energy = FerryView::LIGHT_ENERGY;
    auto m = std::make_shared<engine::Material>(lit);
    s.lights.emplace(std::move(key), m);
    return m;
}

// Unshaded and blended, white faded by the vertex alpha, each boat's opacity on top.
std::shared_ptr<engine::Material> wake_material() {
    Shared& s = shared();
    if (s.wake) return s.wake;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (rs) {
        // Opacity is a per-instance value, so one material can serve boats sailing at different
        // speeds.
        engine::render::ShaderCode code;
        code.declarations = "instance uniform float wake_alpha;\n";
        // The tint is written into the shader text with two decimals; a finer value in WAKE_TINT
        // would be rounded.
        code.fragment = engine::format(R"(
ALBEDO = COLOR.rgb * vec3(%.2f, %.2f, %.2f);
ALPHA = COLOR.a * wake_alpha;
)", WAKE_TINT.x, WAKE_TINT.y, WAKE_TINT.z);
        code.transparency = engine::render::Transparency::alpha_blend;
        code.cull = engine::render::CullMode::disabled;
        code.unshaded = true;
        s.wake = std::make_shared<engine::Material>(rs->shader_create(code));
    } else {
        // Without a render server there is no shader to create, so a standard material carries the
        // same tint, blending and culling, without the per-boat opacity.
        engine::render::StandardMaterial m;
        m.use_vertex_color = true;
        m.albedo_color = glm::vec4(WAKE_TINT, 1.0f);
        m.transparency = engine::render::Transparency::alpha_blend;
        m.cull = engine::render::CullMode::disabled;
        m.unshaded = true;
        s.wake = std::make_shared<engine::Material>(m);
    }
    return s.wake;
}

}  // namespace

FerryView::FerryView() : engine::Node3D("FerryView") {}

std::shared_ptr<engine::assets::ModelScene> FerryView::model() {
    Shared& s = shared();
    if (!s.tried) {
        s.tried = true;
        s.model = engine::assets::ModelLoader::load_now(MODEL_PATH);
    }
    return s.model;
}

void FerryView::clear_caches() { shared() = Shared{}; }

double FerryView::wake_strength(double speed, double cruise) {
    // With a cruise speed of 4.4 m/s, 2.4 m/s gives 2.0 / 4.0 = 0.5. The minimum span keeps the
    // divisor above zero when the cruise speed is near or below the wake's starting speed.
    return std::clamp((speed - WAKE_FROM_SPEED) / std::max(cruise - WAKE_FROM_SPEED, MIN_SPEED_SPAN), 0.0, 1.0);
}

// Meant to run once per view, as build_hull() does, because each call adds new children.
void FerryView::setup(const FerryVehicle& boat) {
    const std::shared_ptr<engine::assets::ModelScene> scene = model();
    // Leaving here also skips the lamp, wake and label, so built() stays false and refresh()
    // returns at once.
    if (!scene) {
        engine::log::warning_line(engine::format("FerryView: %s absent (tools/blender/navibus.py)", MODEL_PATH));
        return;
    }
    // A scratch copy, searched for its meshes and destroyed when setup() returns; the nodes made
    // below are the view's own.
    const std::unique_ptr<engine::Node3D> copy = scene->instantiate();
    const float s = static_cast<float>(FurnitureQuality::range_scale());
    // Each band starts where the one before ends, so one level shows at a time. At a scale of 0.5
    // they are 0 to 35, 35 to 130 and 130 to 800 m.
    const std::array<engine::render::VisibilityRange, 3> ranges = {
        range(0.0f, LOD1_FROM * s), range(LOD1_FROM * s, LOD2_FROM * s), range(LOD2_FROM * s, VISIBLE_RANGE * s)};
    for (int k = 0; k < 3; ++k) {
        const std::string name = engine::format("Navibus_lod%d", k);
        const engine::MeshInstance3D* source = copy ? engine::mesh_under(copy->find_child(name, true)) : nullptr;
        // A level missing from the model is skipped and leaves its band of distances empty; the
        // others still work.
        if (!source || !source->mesh()) continue;
        auto* level = emplace_child<engine::MeshInstance3D>(name, source->mesh());
        level->set_visibility_range(ranges[static_cast<size_t>(k)]);
        if (k > 0) level->set_cast_shadows(engine::render::ShadowCasting::off);
        levels_[static_cast<size_t>(k)] = level;
    }
    if (const engine::MeshInstance3D* source = copy ? engine::mesh_under(copy->find_child("Navibus_lights", true)) : nullptr;
        source && source->mesh()) {
        lights_ = emplace_child<engine::MeshInstance3D>("Navibus_lights", source->mesh());
        lights_->set_visibility_range(range(0.0f, LIGHTS_RANGE * s));
        lights_->set_cast_shadows(engine::render::ShadowCasting::off);
        for (int i = 0; i < source->mesh()->surface_count(); ++i) {
            // Overriding on the node leaves the mesh, shared with the other boats, as it was
            // loaded.
            lights_->set_surface_override_material(i, light_material(*source->mesh(), i));
        }
        // Dark until the first refresh(). applied_night_ starts at -1, so a first night factor of
        // 0 or more always passes the step test there.
        lights_->set_visible(false);
    }
    glm::vec3 saloon = SALOON_AT;
    const engine::io::Json& at = ferry_json::list(ferry_json::object(FerryVehicle::plan_data(), "lights"), "saloon");
    // A list with fewer than three entries leaves the lamp at SALOON_AT; otherwise each coordinate
    // has its own fallback.
    if (at.size() >= 3) {
        saloon = {static_cast<float>(ferry_json::number(at[0], SALOON_AT.x)), static_cast<float>(ferry_json::number(at[1], SALOON_AT.y)),
                  static_cast<float>(ferry_json::number(at[2], SALOON_AT.z))};
    }
    engine::render::LightSettings lamp;
    lamp.color = SALOON_COLOUR;
    lamp.range = SALOON_RANGE;
    lamp.energy = 0.0f;
    lamp.visible = false;
    lamp_ = emplace_child<engine::Light3D>("Salon", engine::render::LightType::omni, lamp);
    lamp_->set_position(saloon);
    // The stern lies towards +z: a 20 m boat has its wake start at z = 10 - 0.6 = 9.4. With wakes
    // disabled, wake_ stays null.
    if (WaterSurface::wake_enabled(FurnitureQuality::preset())) build_wake(boat.width() / 2.0f, boat.length() / 2.0f - STERN_IN, s);
    build_label(boat.length(), s);
}

void FerryView::build_wake(float half_width, float stern, float scale) {
    engine::render::SurfaceArrays a;
    const auto corner = [&](float t, float side) {
        // t runs from 0 at the stern to 1 at the far end, and side is -1 or 1. For a half width of
        // 2.6 m the wake starts 2.08 m out each side; at t = 0.5 it is 4.29 m out with an alpha of
        // 0.25.
        const float spread = WAKE_HULL * half_width + (WAKE_SPREAD - WAKE_HULL * half_width) * t;
        a.positions.emplace_back(side * spread, WAKE_LIFT, stern + WAKE_LENGTH * t);
        a.colors.emplace_back(1.0f, 1.0f, 1.0f, (1.0f - t) * (1.0f - t));
        a.uvs.emplace_back(side / 2.0f + 0.5f, t);
        a.normals.emplace_back(0.0f, 1.0f, 0.0f);
    };
    // Several rows are needed because alpha is interpolated in a straight line between vertices: a
    // single quad would show 0.5 at the middle instead of 0.25.
    for (int i = 0; i < WAKE_ROWS; ++i) {
        const float t0 = static_cast<float>(i) / WAKE_ROWS;
        const float t1 = static_cast<float>(i + 1) / WAKE_ROWS;
        // Read before the corners are added, as the indices count from it. The corners go round
        // the quad, so the two triangles share the diagonal from the first to the third.
        const auto base = static_cast<uint32_t>(a.positions.size());
        corner(t0, -1.0f);
        corner(t0, 1.0f);
        corner(t1, 1.0f);
        corner(t1, -1.0f);
        a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a, wake_material()->id());
    wake_ = emplace_child<engine::MeshInstance3D>(WAKE_NAME, mesh);
    wake_->set_cast_shadows(engine::render::ShadowCasting::off);
    wake_->set_visibility_range(range(0.0f, WAKE_RANGE * scale));
    wake_->set_visible(false);
}

void FerryView::build_label(float length, float scale) {
    const engine::Label3DSettings settings{LABEL_FONT, LABEL_PIXEL, LABEL_COLOUR, 0.5f};
    label_ = emplace_child<engine::Label3D>("Poupe", ferry_font(), settings);
    label_->set_position({0.0f, LABEL_LIFT, length / 2.0f - LABEL_IN});
    label_->set_visibility_range(range(0.0f, LOD1_FROM * scale));
    // Its twin faces the other way, so that the name reads from inside the wake's side too.
    label_back_ = emplace_child<engine::Label3D>("Poupe (envers)", ferry_font(), settings);
    engine::Transform3D back;
    // Half a turn about the vertical axis, at the same position as the first label.
    back.basis = engine::Transform3D::yaw_basis(static_cast<float>(std::numbers::pi));
    back.origin = label_->position();
    label_back_->set_transform(back);
    label_back_->set_visibility_range(range(0.0f, LOD1_FROM * scale));
}

void FerryView::set_line_label(std::string_view text) {
    // Text given before setup() has no label to land on and is lost, which is why build_hull()
    // sets it again afterwards.
    if (label_) label_->set_text(text);
    if (label_back_) label_back_->set_text(text);
}

void FerryView::refresh(double night, double speed, double cruise, double camera_distance) {
    if (!built()) return;
    // Compared with the last applied value, not the last one seen, so slow changes add up: after
    // 0.14, a factor of 0.155 is ignored but 0.165 is applied and turns the lights on.
    if (std::abs(night - applied_night_) > NIGHT_STEP) {
        applied_night_ = night;
        if (lights_) lights_->set_visible(night > NIGHT_ON);
    }
    if (lamp_) {
        engine::render::LightSettings lamp = lamp_->settings();
        const bool on = night > NIGHT_ON && camera_distance < SALOON_NEAR;
        const float energy = SALOON_ENERGY * static_cast<float>(night);
        // The settings are sent again only when something changed. The energy follows the night
        // factor without the step above: 0.5 gives 0.8.
        if (lamp.visible != on || lamp.energy != energy) {
            lamp.visible = on;
            lamp.energy = energy;
            lamp_->set_settings(lamp);
        }
    }
    if (wake_) {
        const double strength = wake_strength(speed, cruise);
        const bool shown = strength > WAKE_SHOWN;
        const float opacity = WAKE_ALPHA * static_cast<float>(strength);
        // Half strength gives 0.16. Zero is the starting value, so a boat that has not moved sends
        // nothing, and its wake is hidden anyway.
        if (wake_opacity_ != opacity) {
            wake_opacity_ = opacity;
            InstanceParams::set_param(*wake_, WAKE_PARAM, engine::render::ShaderValue(opacity));
        }
        // Shown after the opacity is set, so a wake that reappears does not come back with an old
        // value.
        if (wake_->is_visible() != shown) wake_->set_visible(shown);
    }
}

}  // namespace game
