#include "src/decor/ground_materials.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

constexpr std::array<GroundSettings, 6> ROWS = {{
    {"ultra", 1024, 160.0, 90.0, 1.0},
    {"eleve", 1024, 120.0, 60.0, 1.0},
    {"moyen", 1024, 70.0, 30.0, 1.0},
    {"bas", 512, 35.0, 0.0, 0.0},
    {"mobile", 512, 25.0, 0.0, 0.0},
    {"tres_bas", 0, 0.0, 0.0, 0.0},
}};
constexpr std::array<std::string_view, 3> LEAF_PRESETS = {"moyen", "eleve", "ultra"};

struct Wear {
    std::string_view preset;
    double level;
};
constexpr std::array<Wear, 4> WEAR = {{{"ultra", 1.0}, {"eleve", 1.0}, {"moyen", 1.0}, {"bas", 0.5}}};

const GroundSettings& row(std::string_view preset) {
    for (const GroundSettings& r : ROWS) {
        if (r.preset == preset) return r;
    }
    return ROWS[2];
}

bool compatibility(std::string_view method) { return method == GraphicsQuality::COMPATIBILITY_METHOD; }

// Lower-case, "è" as "e", blanks as "_".
std::string normalised(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if ((c == 0xC3) && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) == 0xA8 ||
                                                  static_cast<unsigned char>(name[i + 1]) == 0x88)) {
            out.push_back('e');
            ++i;
        } else if (std::isspace(c) != 0) {
            out.push_back('_');
        } else {
            out.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    return out;
}

engine::render::RenderServer* server() { return engine::World3D::current().render; }

void set_parameter(std::string_view name, const engine::render::ShaderValue& value) {
    if (engine::render::RenderServer* rs = server()) rs->global_shader_parameter_set(name, value);
}

// The ground textures load with the street dressing's assets, which the data does not ship
// yet: each stays absent, and what depends on it stays off.
struct State {
    GroundSettings current = ROWS[2];
    bool detail_texture = false;
    bool normal_texture = false;
    bool leaf_tiles = false;
    bool wear_map = false;
    std::map<std::string, engine::render::ShaderValue, std::less<>> globals;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void GroundMaterials::apply(std::string_view preset, std::string_view rendering_method) {
    configure(settings_for(preset, rendering_method));
    set_leaves(leaves_for(preset, rendering_method));
    set_wear(wear_for(preset, rendering_method));
}

GroundSettings GroundMaterials::settings_for(std::string_view preset, std::string_view rendering_method) {
    if (compatibility(rendering_method)) return row("tres_bas");
    for (const GroundSettings& r : ROWS) {
        if (r.preset == preset) return r;
    }
    const std::string name = normalised(preset);
    if (name.starts_with("tres") || name.starts_with("minimal")) return row("tres_bas");
    return row("moyen");
}

void GroundMaterials::configure(const GroundSettings& settings, bool on) {
    State& s = state();
    s.current = settings;
    // A missing texture leaves its parameter as it was and its distance at 0; the relief is
    // passed unchanged.
    const bool live = on && s.detail_texture && settings.res > 0;
    const bool normal = live && s.normal_texture && settings.normal_distance > 0.0;
    set_parameter("ground_pbr_range",
                  glm::vec3(live ? static_cast<float>(settings.detail_distance) : 0.0F,
                            normal ? static_cast<float>(settings.normal_distance) : 0.0F,
                            static_cast<float>(settings.relief)));
}

bool GroundMaterials::leaves_for(std::string_view preset, std::string_view rendering_method) {
    return !compatibility(rendering_method) &&
           std::find(LEAF_PRESETS.begin(), LEAF_PRESETS.end(), preset) != LEAF_PRESETS.end();
}

void GroundMaterials::set_leaves(bool on) {
    set_parameter("leaf_look", on && state().leaf_tiles ? 1.0F : 0.0F);
}

double GroundMaterials::wear_for(std::string_view preset, std::string_view rendering_method) {
    if (compatibility(rendering_method)) return 0.0;
    for (const Wear& w : WEAR) {
        if (w.preset == preset) return w.level;
    }
    return 0.0;
}

void GroundMaterials::set_wear(double level) {
    set_parameter("road_wear", state().wear_map ? static_cast<float>(level) : 0.0F);
}

void GroundMaterials::set_global(std::string_view name, const engine::render::ShaderValue& value) {
    set_parameter(name, value);
    state().globals.insert_or_assign(std::string(name), value);
}

std::map<std::string, engine::render::ShaderValue, std::less<>>& GroundMaterials::globals() {
    return state().globals;
}

GroundSettings GroundMaterials::current() { return state().current; }

void GroundMaterials::clear() {
    state().current = ROWS[2];
    state().globals.clear();
}

}  // namespace game
