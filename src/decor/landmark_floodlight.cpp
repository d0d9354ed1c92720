/*
 * Builds the night lighting of landmark surfaces and drives it by a level. At setup, pairs reads a
 * row's settings and has floodlight_materials replace the matching surfaces' materials by copies,
 * with an unlit pass made beside each copy. The returned pairs are the link to the later stage:
 * apply writes the energy into each pass and hooks it to its copy or unhooks it. level_moved lets
 * a caller skip changes too small to matter. Without a current renderer, setup returns no pairs
 * and apply does nothing.
 */
#include "src/decor/landmark_floodlight.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/node.h"
#include "src/decor/landmark_parts.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::io::Json;

// The floodlight shader of the current renderer, made once per renderer.
engine::render::ShaderId floodlight_shader(engine::render::RenderServer& rs) {
    static engine::render::RenderServer* made_on = nullptr;
    static engine::render::ShaderId shader;
    if (made_on != &rs) {
        shader = rs.shader_create(LandmarkFloodlight::shader_code());
        made_on = &rs;
    }
    return shader;
}

// The generation fills the upper 32 bits, so a reused index with a new generation gets another
// key: index 5 of generation 2 gives 8589934597.
uint64_t key_of(engine::render::MaterialId id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }

glm::vec3 rgb_of(const LandmarkRow& row, const char* key, glm::vec3 fallback) {
    return glm::vec3(LandmarkRegistry::color(row, key, glm::vec4(fallback, 1.0F)));
}

// Anything but an array gives an empty list, and entries that are not strings are passed over.
std::vector<std::string> names_of(const Json& list) {
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const Json& n : list) {
        if (n.is_string()) out.push_back(n.get<std::string>());
    }
    return out;
}

}  // namespace

engine::render::ShaderCode LandmarkFloodlight::shader_code() {
    engine::render::ShaderCode code;
    // A top_level of 0 or less counts as 1 in the fragment code. With a height of 20 and top_level
    // 0.5, the light is full up to 5.5 above base_y (0.5 * 0.55 * 20) and gone at 10. A relief of
    // 0 leaves all faces alike; at 1, a face whose normal has y = 1 gets no light while a wall
    // keeps all of it. The 0.01 floor on the height prevents a division by zero.
    code.declarations = R"(
uniform sampler2D albedo_texture;
uniform int has_texture;
uniform vec4 albedo_color;
uniform vec3 flood_color;
uniform float base_y;
uniform float height;
uniform float top_level;
uniform float relief;
uniform float energy;
)";
    // Light thrown up from the foot: full at the base, fading out towards `top_level` of the
    // height; `relief` darkens the faces turned away from the lamps below.
    code.fragment = R"(
vec3 base = albedo_color.rgb;
if (has_texture != 0) base *= texture(albedo_texture, UV).rgb;
float t = clamp((WORLD_POSITION.y - base_y) / max(height, 0.01), 0.0, 1.0);
float top = top_level > 0.0 ? top_level : 1.0;
float fade = 1.0 - smoothstep(top * 0.55, top, t);
float facing = clamp(1.0 - NORMAL.y, 0.0, 1.0);
float shade = mix(1.0, facing, clamp(relief, 0.0, 1.0));
ALBEDO = vec3(0.0);
EMISSION = base * flood_color * energy * fade * shade;
ALPHA = 1.0;
)";
    code.transparency = engine::render::Transparency::alpha_blend;
    code.unshaded = true;
    return code;
}

std::vector<FloodPair> LandmarkFloodlight::floodlight_materials(engine::Node& model, const std::vector<std::string>& names, double base_y,
                                                                double height) {
    std::vector<FloodPair> out;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || names.empty()) return out;
    // Holds indices rather than pointers, because out may move its elements as it grows.
    std::map<uint64_t, size_t> made;  // source material id -> index of its pair
    LandmarkParts::each_mesh(model, [&](engine::MeshInstance3D& mi) {
        const std::shared_ptr<engine::Mesh>& mesh = mi.mesh();
        if (!mesh) return;
        for (int s = 0; s < mesh->surface_count(); ++s) {
            // The names are compared with the mesh's surface names.
            if (std::find(names.begin(), names.end(), mesh->surface_name(s)) == names.end()) continue;
            // The source is the mesh's own material, not an override already set on the instance.
            // A surface matched by two calls therefore starts from the same source both times and
            // ends up with the copy of the last call.
            const engine::render::MaterialId source = mesh->surface_material(s);
            const engine::render::StandardMaterial* standard = rs->material_get_standard(source);
            if (!standard) continue;  // shader materials are never floodlit
            auto it = made.find(key_of(source));
            if (it == made.end()) {
                FloodPair pair;
                pair.copy = std::make_shared<engine::Material>(*standard);
                pair.pass = std::make_shared<engine::Material>(floodlight_shader(*rs));
                pair.pass->set_param("has_texture", standard->albedo_texture.is_valid() ? 1 : 0);
                if (standard->albedo_texture.is_valid()) pair.pass->set_param("albedo_texture", standard->albedo_texture);
                pair.pass->set_param("albedo_color", standard->albedo_color);
                pair.pass->set_param("flood_color", FLOOD_COLOR);
                pair.pass->set_param("base_y", static_cast<float>(base_y));
                pair.pass->set_param("height", static_cast<float>(height));
                // The pass stays dark until apply gives it an energy.
                pair.pass->set_param("energy", 0.0F);
                // The index is out.size() before the push, so this line must stay ahead of
                // push_back.
                it = made.emplace(key_of(source), out.size()).first;
                out.push_back(std::move(pair));
            }
            // The copy is set on the instance, so the mesh and its source material stay as they
            // were for other users.
            mi.set_surface_override_material(s, out[it->second].copy);
        }
    });
    return out;
}

std::vector<FloodPair> LandmarkFloodlight::pairs(engine::Node& model, const LandmarkRow& row, double base_y, double height) {
    std::vector<FloodPair> out;
    if (row.contains("floodlight")) {
        const double factor = LandmarkRegistry::number(row, "flood_energy").value_or(1.0);
        for (FloodPair& p : floodlight_materials(model, names_of(row["floodlight"]), base_y, height)) {
            p.factor = factor;
            // These settings are written only when the row has them; otherwise the pass keeps what
            // floodlight_materials gave it.
            if (const auto top = LandmarkRegistry::number(row, "flood_top")) p.pass->set_param("top_level", static_cast<float>(*top));
            if (const auto relief = LandmarkRegistry::number(row, "flood_relief")) p.pass->set_param("relief", static_cast<float>(*relief));
            if (row.contains("flood_color")) p.pass->set_param("flood_color", rgb_of(row, "flood_color", FLOOD_COLOR));
            out.push_back(std::move(p));
        }
    }
    if (const auto glows = row.find("night_glow"); glows != row.end() && glows->is_object()) {
        const glm::vec3 colour = rgb_of(row, "glow_color", GLOW_COLOR);
        // Each key is a surface name and its value the energy factor, 1 when it is not a number.
        // One call per key lets each glow have its own factor.
        for (auto g = glows->begin(); g != glows->end(); ++g) {
            const double factor = g->is_number() ? g->get<double>() : 1.0;
            for (FloodPair& p : floodlight_materials(model, {g.key()}, base_y, 1.0)) {
                p.factor = factor;
                p.pass->set_param("top_level", 1.0F);
                p.pass->set_param("flood_color", colour);
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

void LandmarkFloodlight::apply(const std::vector<FloodPair>& pairs, double level) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) return;
    for (const FloodPair& p : pairs) {
        // A level of 0.8 with a factor of 1.5 gives 0.5 * 0.8 * 1.5 = 0.6.
        p.pass->set_param("energy", static_cast<float>(FLOOD_ENERGY * level * p.factor));
        // At level 0 the empty id unhooks the pass from the copy.
        rs->material_set_next_pass(p.copy->id(), level > 0.0 ? p.pass->id() : engine::render::MaterialId{});
    }
}

bool LandmarkFloodlight::level_moved(double applied, double level) {
    // A negative value stands for no level applied yet, so the first level always goes through.
    if (applied < 0.0) return true;
    if (std::abs(level - applied) > LEVEL_STEP) return true;
    // The ends are taken however small the step: 0.995 to 1.0 is applied, while 0.5 to 0.505 is
    // not. Without this, a level sliding to 0 could leave the passes attached with a faint energy.
    return level != applied && (level == 0.0 || level == 1.0);
}

}  // namespace game
