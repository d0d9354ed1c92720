#include "src/decor/tree_shaders.h"

#include <array>
#include <initializer_list>
#include <map>
#include <mutex>
#include <regex>
#include <span>
#include <string>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"

namespace game {
namespace {

// A hash of a point in [0, 1), the same on every frame: which leaves fall, in what order.
constexpr const char* HASH = R"(
float tree_hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
vec3 tree_linear(vec3 c) { return pow(c, vec3(2.2)); }
)";

// The level's share of a pixel at its distance from the eye (as the renderer measures the
// levels' reach): in from lod_start and out toward lod_end over lod_band, dithered so that two
// levels cross-fade without blending.
constexpr const char* LOD = R"(
uniform float lod_start; uniform float lod_end; uniform float lod_band;
float tree_lod_keep(vec3 world) {
    float d = length(world - u_camera_time.xyz);
    float half_band = max(lod_band, 0.001) * 0.5;
    float fade_in = lod_start <= 0.0 ? 1.0 : smoothstep(lod_start - half_band, lod_start + half_band, d);
    float fade_out = 1.0 - smoothstep(lod_end - half_band, lod_end + half_band, d);
    float dither = fract(sin(dot(floor(world * 4.0), vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    return dither < fade_in * fade_out ? 1.0 : 0.0;
}
)";

// The season's colour of a crown: summer leaf to autumn, fresh spring green, blossom.
constexpr const char* CROWN = R"(
vec3 crown_color(vec3 leaf, vec3 autumn, vec3 fresh, vec3 bloom, float turn, float fresh_share, float bloom_share) {
    vec3 c = mix(leaf, autumn, clamp(turn, 0.0, 1.0));
    c = mix(c, fresh, clamp(fresh_share, 0.0, 1.0) * 0.6);
    return mix(c, bloom, clamp(bloom_share, 0.0, 1.0) * 0.5);
}
)";

constexpr const char* LEAF_UNIFORMS = R"(
uniform vec3 leaf_color; uniform vec3 autumn_color; uniform vec3 fresh_color; uniform vec3 blossom_color;
uniform vec3 bark_color; uniform float season_turn; uniform float season_bare; uniform float season_fresh;
uniform float blossom; uniform float roughness; uniform float thin_share; uniform float wind_amount;
uniform int clump_fall;
uniform sampler2D leaf_texture; uniform int leaf_atlas_on;
)";

// The leaf atlas: a near leaf's first coordinates are its kind's cell corner, the second ones its
// place in that cell, repeating; an impostor card's its crown's place in its species' cell. Red
// above 0.5 is leaf, below bark; alpha the outline; the shades average about 0.8.
constexpr const char* ATLAS = R"(
vec4 tree_leaf_texel(vec2 corner, vec2 place, vec2 place_dx, vec2 place_dy) {
    if (leaf_atlas_on == 0) return vec4(1.0);
    vec2 at = corner + ATLAS_INSET + fract(place) * (ATLAS_CELL - 2.0 * ATLAS_INSET);
    return textureGrad(leaf_texture, at, place_dx * ATLAS_CELL, place_dy * ATLAS_CELL);
}
vec4 tree_card_texel(vec2 uv) { return leaf_atlas_on == 0 ? vec4(1.0) : texture(leaf_texture, uv); }
float tree_leaf_shade(vec4 texel) { return leaf_atlas_on == 0 ? 1.0 : texel.r / 0.8; }
)";

std::string atlas_constants() {
    const float cell = 1.0F / static_cast<float>(TreeModels::ATLAS_GRID);
    return "const float ATLAS_CELL = " + std::to_string(cell) + ";\nconst float ATLAS_INSET = 0.004;\n";
}

// Leaves: a leaf (or, with clump fall, a whole clump) goes once its hash is past the share kept.
// In the sun's shadow pass the leaves cast from 6 model metres deeper, away from the sun (the
// same place in the shadow map, about a crown's depth): a crown shades the ground, the trunk and
// the crowns behind it, not its own leaves, which its clumps would darken all over.
constexpr const char* LEAF_VERTEX = R"(
    float sway = sin(TIME * 1.3 + MODEL_MATRIX[3].x * 0.21 + MODEL_MATRIX[3].z * 0.17);
    VERTEX.x += sway * 0.04 * wind_amount * max(VERTEX.y - 2.0, 0.0) / 10.0;
#ifdef DEPTH_ONLY
    VERTEX -= normalize(inverse(mat3(MODEL_MATRIX)) * u_sun_direction.xyz) * 6.0;
#endif
)";
constexpr const char* LEAF_FRAGMENT = R"(
    float cell = clump_fall != 0 ? 1.2 : 0.35;
    float h = tree_hash(floor(WORLD_POSITION / cell));
    float keep = (1.0 - clamp(season_bare, 0.0, 1.0)) * (1.0 - clamp(thin_share, 0.0, 1.0));
    vec4 texel = tree_leaf_texel(UV, UV2, dFdx(UV2), dFdy(UV2));
    ALPHA = h < keep && texel.a > 0.5 ? tree_lod_keep(WORLD_POSITION) : 0.0;
    vec3 c = crown_color(leaf_color, autumn_color, fresh_color, blossom_color, season_turn, season_fresh, blossom);
    ALBEDO = tree_linear(c * (0.82 + 0.36 * tree_hash(floor(WORLD_POSITION * 3.0))) * tree_leaf_shade(texel));
    ROUGHNESS = roughness;
)";

engine::render::ShaderCode leaves(bool covering) {
    engine::render::ShaderCode c;
    c.declarations = std::string(LEAF_UNIFORMS) + atlas_constants() + ATLAS + HASH + LOD + CROWN;
    c.vertex = LEAF_VERTEX;
    c.fragment = LEAF_FRAGMENT;
    c.transparency = engine::render::Transparency::alpha_scissor;
    c.cull = covering ? engine::render::CullMode::disabled : engine::render::CullMode::back;
    return c;
}

constexpr const char* BARK_UNIFORMS = R"(
uniform vec3 bark_a; uniform vec3 bark_b; uniform vec3 bark_c; uniform float mottle;
)";
constexpr const char* BARK_FRAGMENT = R"(
    ALPHA = tree_lod_keep(WORLD_POSITION);
    float grain = tree_hash(floor(WORLD_POSITION * vec3(6.0, 1.5, 6.0)));
    vec3 col = mix(bark_a, bark_b, grain * 0.6);
    float patch = tree_hash(floor(WORLD_POSITION * 2.0));
    col = mix(col, bark_c, step(0.55, patch) * mottle);
    ALBEDO = tree_linear(col);
    ROUGHNESS = 0.9;
)";

engine::render::ShaderCode bark() {
    engine::render::ShaderCode c;
    c.declarations = std::string(BARK_UNIFORMS) + HASH + LOD;
    c.fragment = BARK_FRAGMENT;
    c.transparency = engine::render::Transparency::alpha_scissor;
    return c;
}

// The near level in one surface: leaves where the vertex colour is red (as the model file
// marks its leaf surfaces), bark elsewhere, each shaded as its own level's surface.
engine::render::ShaderCode near_level(bool covering) {
    engine::render::ShaderCode c = leaves(covering);
    c.declarations += BARK_UNIFORMS;
    c.vertex = std::string("    if (COLOR.r > 0.5) {\n") + LEAF_VERTEX + "    }\n";
    c.fragment = std::string("    if (COLOR.r > 0.5) {\n") + LEAF_FRAGMENT + "    } else {\n" + BARK_FRAGMENT + "    }\n";
    return c;
}

// Far crowns: one surface, leaves where the vertex colour is red, thinning toward the bark.
engine::render::ShaderCode far() {
    engine::render::ShaderCode c;
    c.declarations = std::string(LEAF_UNIFORMS) + "uniform vec3 leaf_texture_mean;\n" + HASH + LOD + CROWN;
    c.fragment = R"(
    vec3 c = crown_color(leaf_color, autumn_color, fresh_color, blossom_color, season_turn, season_fresh, blossom);
    float leafy = COLOR.r > 0.5 ? 1.0 : 0.0;
    float h = tree_hash(floor(WORLD_POSITION / 1.5));
    ALPHA = leafy > 0.5 && h >= 1.0 - clamp(season_bare, 0.0, 1.0) * 0.85 ? 0.0 : tree_lod_keep(WORLD_POSITION);
    ALBEDO = tree_linear(mix(bark_color, c, leafy));
    ROUGHNESS = 0.85;
)";
    c.transparency = engine::render::Transparency::alpha_scissor;
    return c;
}

using SlotValue = TreeShaders::SlotValue;

constexpr std::array<SlotValue, 4> BARK_VALUES = {{{"bark_a", "bark_as", "vec3"},
                                                   {"bark_b", "bark_bs", "vec3"},
                                                   {"bark_c", "bark_cs", "vec3"},
                                                   {"mottle", "mottles", "float"}}};
constexpr std::array<SlotValue, 9> LEAF_VALUES = {{{"leaf_color", "leaf_colors", "vec3"},
                                                   {"autumn_color", "autumn_colors", "vec3"},
                                                   {"fresh_color", "fresh_colors", "vec3"},
                                                   {"blossom_color", "blossom_colors", "vec3"},
                                                   {"bark_color", "bark_colors", "vec3"},
                                                   {"roughness", "roughnesses", "float"},
                                                   {"season_bare", "season_bares", "float"},
                                                   {"season_fresh", "season_freshes", "float"},
                                                   {"blossom", "blossoms", "float"}}};

constexpr const char* SLOT_OF_INSTANCE = "int tree_slot = int(INSTANCE_CUSTOM.x + 0.5);\n";

// A level's code for the mesh of every species: the species values become picks by the
// instance's slot, and the vertices of the other species fold onto one point (no triangle left).
engine::render::ShaderCode gathered(engine::render::ShaderCode c, std::initializer_list<std::span<const SlotValue>> sets) {
    for (const std::span<const SlotValue> values : sets)
        for (const SlotValue& v : values) {
            const std::string declared = "uniform " + std::string(v.type) + " " + std::string(v.value) + ";";
            if (const size_t at = c.declarations.find(declared); at != std::string::npos) c.declarations.erase(at, declared.size());
            c.declarations += TreeImpostors::picker(v.type, v.array);
            c.fragment = std::regex_replace(c.fragment, std::regex("\\b" + std::string(v.value) + "\\b"),
                                            "pick_" + std::string(v.array) + "(tree_slot)");
        }
    c.vertex = SLOT_OF_INSTANCE + c.vertex + "    if (int(CUSTOM0.x + 0.5) != tree_slot) VERTEX = vec3(0.0);\n";
    c.fragment = SLOT_OF_INSTANCE + c.fragment;
    return c;
}

struct Made {
    engine::render::RenderServer* server = nullptr;
    std::map<std::string, engine::render::ShaderId, std::less<>> shaders;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

Made& made() {
    static Made m;
    return m;
}

}  // namespace

std::span<const TreeShaders::SlotValue> TreeShaders::bark_values() { return BARK_VALUES; }
std::span<const TreeShaders::SlotValue> TreeShaders::leaf_values() { return LEAF_VALUES; }

engine::render::ShaderCode TreeShaders::code(std::string_view path) {
    if (path.ends_with(GATHERED)) {
        const std::string_view base = path.substr(0, path.size() - GATHERED.size());
        if (base == FAR) return gathered(far(), {LEAF_VALUES});
        return gathered(near_level(base == LEAVES_COVERING), {LEAF_VALUES, BARK_VALUES});
    }
    if (path == BARK) return bark();
    if (path == FAR) return far();
    if (path == LEAVES_COVERING) return leaves(true);
    if (path == IMPOSTOR || path == IMPOSTOR_COVERING) {
        engine::render::ShaderCode c = TreeImpostors::shader_code(path == IMPOSTOR_COVERING);
        c.declarations = "uniform sampler2D leaf_texture; uniform int leaf_atlas_on;\n" + atlas_constants() + ATLAS + LOD +
                         c.declarations;
        return c;
    }
    return leaves(false);
}

engine::render::ShaderId TreeShaders::shader(std::string_view path) {
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (server == nullptr) return {};
    const std::scoped_lock guard(lock());
    Made& m = made();
    if (m.server != server) {
        m.shaders.clear();
        m.server = server;
    }
    if (const auto it = m.shaders.find(path); it != m.shaders.end()) return it->second;
    const engine::render::ShaderId id = server->shader_create(code(path));
    m.shaders.emplace(std::string(path), id);
    return id;
}

std::string_view TreeShaders::path_of(engine::render::ShaderId shader) {
    const std::scoped_lock guard(lock());
    for (const auto& [path, id] : made().shaders)
        if (id == shader) return path;
    return "";
}

void TreeShaders::clear() {
    const std::scoped_lock guard(lock());
    made().shaders.clear();
    made().server = nullptr;
}

}  // namespace game
