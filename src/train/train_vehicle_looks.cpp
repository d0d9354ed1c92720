// How a train is drawn: its shared body, glass and tunnel glass, its levels of detail with their
// shadow proxies, its shadows near the camera and the tunnel glass the rider looks through.

#include <algorithm>
#include <functional>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/instance_params.h"
#include "src/systems/furniture_quality.h"
#include "src/train/train_vehicle.h"

namespace game {

namespace {

using engine::MeshInstance3D;
using engine::render::ShadowCasting;

// Surface names are matched letter for letter in _build_parts; a surface with any other name gets
// no override there.
constexpr std::string_view BODY_SURFACE = "train_body";
constexpr std::string_view GLASS_SURFACE = "train_glass";

// The body: each vertex's livery tone (sRGB vertex colour) and the part it names in its first
// texture coordinate's u: paint, window band, door, roof, skirt and bogies, cab front, stripe.
// The front of a leading cab carries a yellow warning face; a faint glow of the lit windows'
// spill at night.
engine::render::ShaderCode body_code() {
    engine::render::ShaderCode c;
    c.declarations = R"(
uniform float night;
uniform float lead;
uniform float tunnel;
)";
    // The part number is interpolated over a triangle, so it is rounded before the equality tests:
    // u = 4.9 gives floor(5.4) = 5, the cab front, yellow where `lead` is above 0.5. The glow
    // falls to zero when `night` is 0 or `tunnel` is 1.
    c.fragment = R"(
float part = floor(UV.x + 0.5);
vec3 base = srgb_to_linear(COLOR.rgb);
if (lead > 0.5 && part == 5.0) base = srgb_to_linear(vec3(0.93, 0.74, 0.08));
ALBEDO = base;
ROUGHNESS = part == 1.0 ? 0.3 : part == 3.0 ? 0.6 : part == 4.0 ? 0.8 : 0.42;
METALLIC = part == 4.0 ? 0.0 : 0.12;
EMISSION = base * 0.05 * night * (1.0 - tunnel);
)";
    return c;
}

// The windows of a ridden section underground: the dark tunnel wall, its lamps going by every
// 25 m as the train travels.
engine::render::ShaderCode tunnel_glass_code() {
    engine::render::ShaderCode c;
    c.declarations = R"(
uniform float travelled;
uniform float tunnel;
)";
    c.vertex = "UV2 = vec2(VERTEX.z, VERTEX.y);\n";
    // `s` is the place within one 25 m lamp spacing. With 47.5 m travelled and a vertex at z = 3,
    // 50.5 / 25 = 2.02 gives s = 0.02, inside the fully lit stretch from 0.01 to 0.03 (0.25 to
    // 0.75 m); from 0.05 on the wall is dark.
    c.fragment = R"(
float s = fract((travelled + UV2.x) / 25.0);
float lamp = smoothstep(0.0, 0.01, s) * (1.0 - smoothstep(0.03, 0.05, s));
ALBEDO = vec3(0.05, 0.05, 0.055);
ROUGHNESS = 0.9;
METALLIC = 0.0;
EMISSION = vec3(1.0, 0.85, 0.6) * lamp * 2.0 * tunnel;
)";
    return c;
}

// One set for all trains, tied to the renderer in `made_on`. Without a renderer `body` and
// `tunnel_glass` stay null, so code that uses them has to test them first.
struct Materials {
    engine::render::RenderServer* made_on = nullptr;
    std::shared_ptr<engine::Material> body, glass, tunnel_glass;
};

Materials& materials() {
    static Materials m;
    return m;
}

// Made for the current renderer; the standard ones even without any.
Materials& current_materials() {
    Materials& m = materials();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // The glass is made with or without a renderer, so it tells whether the set exists at all. A
    // change of renderer remakes the whole set, since the shaders were created by the former one.
    if (m.glass && m.made_on == rs) return m;
    m = Materials{};
    m.made_on = rs;
    engine::render::StandardMaterial glass;
    glass.albedo_color = {0.08f, 0.11f, 0.12f, 0.42f};
    glass.transparency = engine::render::Transparency::alpha_blend;
    glass.cull = engine::render::CullMode::disabled;
    glass.roughness = 0.05f;
    glass.metallic = 0.0f;
    m.glass = std::make_shared<engine::Material>(glass);
    if (rs) {
        m.body = std::make_shared<engine::Material>(rs->shader_create(body_code()));
        m.tunnel_glass = std::make_shared<engine::Material>(rs->shader_create(tunnel_glass_code()));
        TramVehicle::register_night_shader(m.body);
    }
    return m;
}

void for_each_mesh(engine::Node& n, const std::function<void(MeshInstance3D&)>& fn) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(&n)) fn(*m);
    for (const auto& c : n.get_children()) for_each_mesh(*c, fn);
}

// The last "_"-separated part of a node's name.
std::string_view level_of(std::string_view name) {
    // "cab_front_lod1" gives "lod1". A name without "_" gives an empty level, which _apply_ranges
    // shows from 0 to the full visible range.
    const size_t cut = name.rfind('_');
    return cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1);
}

bool ends_with(std::string_view s, std::string_view end) {
    // The sizes are compared first because the unsigned subtraction would wrap round for a name
    // shorter than the ending.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::shared_ptr<engine::Material> TrainVehicle::body_material() { return current_materials().body; }
std::shared_ptr<engine::Material> TrainVehicle::glass_material() { return current_materials().glass; }
std::shared_ptr<engine::Material> TrainVehicle::tunnel_glass_material() { return current_materials().tunnel_glass; }
void TrainVehicle::clear_materials() { materials() = Materials{}; }

void TrainVehicle::_build_parts() {
    // A second call must not build the sections twice or add to what the first one set.
    if (part_count() > 0) return;
    TramVehicle::_build_parts();
    const Materials& shared = current_materials();
    for (int i = 0; i < part_count(); ++i) {
        engine::Node3D* part = part_node(i);
        if (!part) continue;
        // Every section that is not reversed gets 1, not just the first; the shader shows it only
        // on vertices marked as cab front.
        const float lead = body().layout[static_cast<size_t>(i)].reversed ? 0.0f : 1.0f;
        for_each_mesh(*part, [&](MeshInstance3D& m) {
            const std::shared_ptr<engine::Mesh>& mesh = m.mesh();
            for (int s = 0; mesh && s < mesh->surface_count(); ++s) {
                const std::string& name = mesh->surface_name(s);
                if (name == BODY_SURFACE && shared.body) m.set_surface_override_material(s, shared.body);
                if (name == GLASS_SURFACE) m.set_surface_override_material(s, shared.glass);
            }
            InstanceParams::set_param(m, "lead", lead);
        });
    }
    // Needs the sections in place, as it walks their meshes by name and may add shadow proxies to
    // them.
    _apply_ranges();
    // The seat: the seat section's "_seat" node, on its floor.
    if (const engine::Node3D* seat_section = part_node(seat_part())) {
        // Depth first: a child is tested before its own children, and the first match ends the
        // search. It is a std::function because the lambda calls itself.
        std::function<const engine::Node3D*(const engine::Node&)> find_seat = [&](const engine::Node& n) -> const engine::Node3D* {
            for (const auto& c : n.get_children()) {
                const auto* c3 = dynamic_cast<const engine::Node3D*>(c.get());
                if (c3 && ends_with(c3->name(), "_seat")) return c3;
                if (const engine::Node3D* found = find_seat(*c)) return found;
            }
            return nullptr;
        };
        if (const engine::Node3D* seat = find_seat(*seat_section)) {
            glm::vec3 offset = seat->position();
            offset.y = 0.0f;
            set_seat_offset(offset);
        }
    }
}

void TrainVehicle::_apply_ranges() {
    const auto s = static_cast<float>(FurnitureQuality::range_scale());
    const bool interior = has_interior(kind_);
    // An interior kind with windows switched off has no near model: `near` is 0, so "lod0" gets an
    // empty range and "lod1" starts at the camera. Kinds without an interior ignore the switch.
    const float near = interior && !windows_on ? 0.0f : LOD0_RANGE * s;
    casters_.clear();
    proxies_.clear();
    for (int i = 0; i < part_count(); ++i) {
        engine::Node3D* part = part_node(i);
        if (!part) continue;
        if (interior) {
            // A shadow proxy beside the last middle model, unless the model has its own.
            bool own = false;
            MeshInstance3D* last_lod1 = nullptr;
            for_each_mesh(*part, [&](MeshInstance3D& m) {
                if (ends_with(m.name(), "_shadow")) own = true;
                if (ends_with(m.name(), "_lod1")) last_lod1 = &m;
            });
            // The proxy is added after the walk is over, since adding a child during it would
            // change the list being iterated. "body_lod1" becomes "body_shadow", so a later call
            // finds it through `own` and adds no second one.
            if (!own && last_lod1 && last_lod1->parent()) {
                std::string name = last_lod1->name();
                name.replace(name.size() - 4, 4, "shadow");
                auto proxy = std::make_unique<MeshInstance3D>(name, last_lod1->mesh());
                proxy->set_transform(last_lod1->transform());
                last_lod1->parent()->add(std::move(proxy));
            }
        }
        for_each_mesh(*part, [&](MeshInstance3D& m) {
            const std::string_view level = level_of(m.name());
            // At scale 1 with a near model the levels join without a gap: "lod0" 0 to 50 m, "lod1"
            // 50 to 320 m, "lod2" 320 to 1600 m. Other names keep the full range.
            float from = 0.0f, to = TRAIN_VISIBLE_RANGE * s;
            if (level == "lod0") {
                to = near;
            } else if (level == "lod1") {
                from = near;
                to = LOD1_RANGE * s;
            } else if (level == "lod2") {
                from = LOD1_RANGE * s;
            } else if (level == "shadow") {
                to = near;
            }
            const bool empty = to <= from;
            m.set_visible(!empty);
            m.set_visibility_range({from, empty ? 0.0f : to, 0.0f, 0.0f});
            // Reset on every mesh, because one that cast shadows before the windows were switched
            // may belong to neither list now.
            m.set_cast_shadows(ShadowCasting::off);
            if (empty) return;
            // Proxies cast for the near range. Real models cast only where they are listed: "lod1"
            // when there is no near model, "lod0" for kinds without an interior. An interior kind
            // with windows on thus casts through its proxies alone.
            if (level == "shadow") {
                proxies_.push_back(&m);
            } else if (near == 0.0f ? level == "lod1" : (!interior && level == "lod0")) {
                casters_.push_back(&m);
            }
        });
    }
    // Applied directly, because _update_shadows acts only on a change of state and would leave the
    // rebuilt lists switched off.
    train_shadows_on_ = !camera_farther_than(SHADOW_DISTANCE);
    apply_shadow_state(train_shadows_on_);
}

void TrainVehicle::apply_shadow_state(bool on) {
    for (MeshInstance3D* m : casters_) m->set_cast_shadows(on ? ShadowCasting::on : ShadowCasting::off);
    for (MeshInstance3D* m : proxies_) m->set_cast_shadows(on ? ShadowCasting::shadows_only : ShadowCasting::off);
}

void TrainVehicle::_update_shadows() {
    const bool wanted = !camera_farther_than(SHADOW_DISTANCE);
    if (wanted == train_shadows_on_) return;
    train_shadows_on_ = wanted;
    apply_shadow_state(wanted);
}

void TrainVehicle::set_windows(engine::SceneTree* tree, bool on) {
    // Stored even without a tree: trains built later read it in _apply_ranges.
    windows_on = on;
    if (!tree) return;
    tree->for_each_in_group<TrainVehicle>(GROUP, [](TrainVehicle& t) { t._apply_ranges(); });
}

void TrainVehicle::_set_tunnel_view(int part, bool on) {
    if (part < 0 || part >= part_count()) return;
    // Nothing to do when this section already shows the tunnel, or when the view is off and stays
    // off, whatever the section.
    if (tunnel_view_on_ == on && (tunnel_view_part_ == part || !on)) return;
    const Materials& shared = current_materials();
    const auto dress = [&](int i, bool tunnel) {
        engine::Node3D* node = part_node(i);
        if (!node) return;
        for_each_mesh(*node, [&](MeshInstance3D& m) {
            InstanceParams::set_param(m, "tunnel", tunnel ? 1.0f : 0.0f);
            for (int s = 0; s < m.surface_count(); ++s) {
                const std::shared_ptr<engine::Material> worn = m.surface_override_material(s);
                // Only surfaces wearing one of the two shared glasses are swapped, so the body and
                // a model's own materials stay. Without a tunnel glass the normal one remains.
                if (!worn || (worn != shared.glass && worn != shared.tunnel_glass)) continue;
                const std::shared_ptr<engine::Material>& want = tunnel && shared.tunnel_glass ? shared.tunnel_glass : shared.glass;
                if (worn != want) m.set_surface_override_material(s, want);
            }
            if (tunnel) tunnel_meshes_.push_back(&m);
        });
    };
    // The former section gets its normal glass back before the new one is dressed, so at most one
    // section shows the tunnel.
    if (tunnel_view_on_ && tunnel_view_part_ != part) dress(tunnel_view_part_, false);
    tunnel_meshes_.clear();
    dress(part, on);
    tunnel_view_on_ = on;
    tunnel_view_part_ = part;
}

}  // namespace game
