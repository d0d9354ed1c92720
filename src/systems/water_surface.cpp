#include "src/systems/water_surface.h"

#include <algorithm>

#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::render::MaterialId;
using engine::render::RenderServer;
using engine::render::ShaderCode;
using engine::render::ShaderId;

struct State {
    RenderServer* server = nullptr;  // the renderer the ids below belong to
    ShaderId shader;  // carries the current or the previous look
    MaterialId material;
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

// The game's water: a deep, slightly see-through green-brown, darker at night, with small waves
// of light unless the preset asks for the light or minimal look.
ShaderCode current_code() {
    ShaderCode code;
    code.declarations = "uniform float light; uniform float minimal; uniform float night; uniform float water_rain;\n";
    code.fragment =
        "vec3 deep = vec3(0.16, 0.19, 0.14);\n"
        "float waves = minimal > 0.5 ? 0.0 : sin(WORLD_POSITION.x * 0.7 + TIME * 1.3) * sin(WORLD_POSITION.z * 0.9 - TIME);\n"
        "float grain = light > 0.5 ? 0.0 : 0.03 * waves;\n"
        "ALBEDO = deep * (1.0 - 0.6 * night) + vec3(grain);\n"
        "ROUGHNESS = 0.08 + 0.3 * water_rain;\n"
        "METALLIC = 0.0;\n"
        "ALPHA = 0.92;\n";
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
    if (s.server != server || !s.material.is_valid()) {
        const bool legacy = s.legacy;
        s = State{};
        s.server = server;
        s.legacy = legacy;
        s.shader = server->shader_create(legacy ? previous_code() : current_code());
        s.material = server->material_create_custom(s.shader);
    }
    return &s;
}

}  // namespace

bool WaterSurface::is_light(std::string_view preset) { return listed(LIGHT_PRESETS, preset); }

bool WaterSurface::is_minimal(std::string_view preset, std::string_view method) {
    if (method.empty()) method = FORWARD_METHOD;  // our renderer draws forward on every machine
    return listed(MINIMAL_PRESETS, preset) || method == COMPATIBILITY_METHOD;
}

bool WaterSurface::wake_enabled(std::string_view preset) { return !listed(NO_WAKE_PRESETS, preset); }

void WaterSurface::apply(std::string_view preset) {
    if (State* s = ready()) {
        s->server->material_set_param(s->material, "light", is_light(preset) ? 1.0f : 0.0f);
        s->server->material_set_param(s->material, "minimal", is_minimal(preset) ? 1.0f : 0.0f);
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

MaterialId WaterSurface::material() {
    const State* s = ready();
    return s ? s->material : MaterialId{};
}

void WaterSurface::clear() { state() = State{}; }

}  // namespace game
