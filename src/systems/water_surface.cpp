#include "src/systems/water_surface.h"

#include <algorithm>

#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

using engine::render::MaterialId;
using engine::render::RenderServer;
using engine::render::ShaderCode;
using engine::render::ShaderId;

struct State {
    RenderServer* server = nullptr;  // the renderer the shader and material belong to
    ShaderId shader;  // carries the current or the previous look
    std::shared_ptr<engine::Material> material;
    bool legacy = false;
};

State& state() {
    static State s;
    return s;
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view preset) {
    return std::find(list.begin(), list.end(), preset) != list.end();
}

// The game's water: a deep blue-green (the map's old water colour, in linear light), darker at
// night, with small waves of light unless the preset asks for the light or minimal look. It
// blends in linear light, so only a little of the pale bed may show through or the river
// turns grey from above.
ShaderCode current_code() {
    ShaderCode code;
    code.declarations = "uniform float light; uniform float minimal; uniform float night; uniform float water_rain;\n";
    code.fragment =
        "vec3 deep = vec3(0.05, 0.13, 0.16);\n"
        "float waves = minimal > 0.5 ? 0.0 : sin(WORLD_POSITION.x * 0.7 + TIME * 1.3) * sin(WORLD_POSITION.z * 0.9 - TIME);\n"
        "float grain = light > 0.5 ? 0.0 : 0.015 * waves;\n"
        "ALBEDO = deep * (1.0 - 0.6 * night) + vec3(grain);\n"
        "ROUGHNESS = 0.08 + 0.3 * water_rain;\n"
        "METALLIC = 0.0;\n"
        "ALPHA = 0.96;\n";
    code.transparency = engine::render::Transparency::alpha_blend;
    return code;
}

// The previous look: a flat opaque colour.
ShaderCode previous_code() {
    ShaderCode code;
    code.declarations = "uniform float night;\n";
    code.fragment = "ALBEDO = vec3(0.2, 0.24, 0.2) * (1.0 - 0.6 * night);\nROUGHNESS = 0.2;\nMETALLIC = 0.0;\n";
    return code;
}

// The material on the installed renderer, remade when the renderer changed.
State* ready() {
    State& s = state();
    RenderServer* server = engine::World3D::current().render;
    if (!server) return nullptr;
    if (s.server != server || !s.material) {
        const bool legacy = s.legacy;
        s = State{};
        s.server = server;
        s.legacy = legacy;
        s.shader = server->shader_create(legacy ? previous_code() : current_code());
        s.material = std::make_shared<engine::Material>(s.shader);
    }
    return &s;
}

}  // namespace

bool WaterSurface::is_light(std::string_view preset) { return listed(LIGHT_PRESETS, preset); }

bool WaterSurface::is_minimal(std::string_view preset, std::string_view method) {
    if (method.empty()) method = GraphicsQuality::rendering_method();
    return listed(MINIMAL_PRESETS, preset) || method == GraphicsQuality::COMPATIBILITY_METHOD;
}

bool WaterSurface::wake_enabled(std::string_view preset) { return !listed(NO_WAKE_PRESETS, preset); }

void WaterSurface::apply(std::string_view preset) {
    if (State* s = ready()) {
        s->material->set_param("light", is_light(preset) ? 1.0f : 0.0f);
        s->material->set_param("minimal", is_minimal(preset) ? 1.0f : 0.0f);
    }
    if (engine::os::UserArgs::current().has_flag(LEGACY_ARG)) set_legacy(true);
}

void WaterSurface::set_legacy(bool on) {
    State* s = ready();
    if (!s) {
        state().legacy = on;
        return;
    }
    // Every water mesh holds the one material: swapping its shader's code changes them all.
    s->server->shader_set_code(s->shader, on ? previous_code() : current_code());
    s->legacy = on;
}

bool WaterSurface::legacy() { return state().legacy; }

std::shared_ptr<engine::Material> WaterSurface::material() {
    const State* s = ready();
    return s ? s->material : nullptr;
}

bool WaterSurface::draws_with(const engine::MeshInstance3D& node) {
    const State& s = state();
    if (!s.material) return false;
    if (node.material_override()) return node.material_override() == s.material;
    if (const std::shared_ptr<engine::Material> own = node.surface_override_material(0)) return own == s.material;
    return node.mesh() && node.mesh()->surface_count() > 0 && node.mesh()->surface_material(0) == s.material->id();
}

void WaterSurface::dress(engine::MeshInstance3D& node) {
    if (std::shared_ptr<engine::Material> shared = material()) node.set_material_override(std::move(shared));
    node.add_to_group(GROUP);
}

void WaterSurface::clear() { state() = State{}; }

}  // namespace game
