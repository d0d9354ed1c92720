/*
 * Makes the materials of the sports pitches by name and hands out the same one on each request.
 * get_material looks in a cache guarded by a lock and calls make on a miss, which chooses between
 * the slab shader, the skate shader and a standard material. Shaders and the atlas texture are
 * created on first need and belong to one render server; when the server changes, all of them are
 * dropped with the cache. The season's tint reaches the grass both ways: stored for a material
 * made later, and written into one already cached.
 */
#include "src/decor/pitch_materials.h"

#include <charconv>
#include <map>
#include <mutex>

#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/temps/season.h"

namespace game {
namespace {

// "slab_" followed by a number names a row of SURFACES.
constexpr std::string_view SLAB = "slab_";

// Everything the functions share. The lock covers every field, and the handles are valid only for
// `server`.
struct State {
    std::mutex lock;
    glm::dvec3 factor{1.0};
    bool following = false;
    engine::render::RenderServer* server = nullptr;
    engine::render::ShaderId surface;
    engine::render::ShaderId skate;
    engine::render::TextureId atlas;
    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> cache;
};

// Created at the first call, which the language makes safe between threads.
State& state() {
    static State s;
    return s;
}

constexpr const char* NOISE = R"(
float pitch_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float pitch_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(pitch_hash(i), pitch_hash(i + vec2(1.0, 0.0)), u.x),
               mix(pitch_hash(i + vec2(0.0, 1.0)), pitch_hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
)";

// Colour patches at the row's scale, a fine grain, and joints where the surface is laid in slabs;
// the rows' colours are sRGB.
constexpr const char* SURFACE_DECLARATIONS = R"(
uniform vec3 base_color;
uniform vec3 alt_color;
uniform float patch_scale;
uniform float grain;
uniform float rough;
uniform float joint_spacing;
uniform vec3 joint_color;
)";
constexpr const char* SURFACE_FRAGMENT = R"(
    vec2 p = WORLD_POSITION.xz;
    float patches = pitch_noise(p / max(patch_scale, 0.1));
    vec3 c = mix(base_color, alt_color, patches);
    c *= 1.0 + grain * (pitch_hash(floor(p * 25.0)) * 2.0 - 1.0);
    if (joint_spacing > 0.0) {
        vec2 f = fract(p / joint_spacing);
        vec2 d = min(f, 1.0 - f) * joint_spacing;
        c = mix(c, joint_color, 1.0 - smoothstep(0.006, 0.014, min(d.x, d.y)));
    }
    ALBEDO = srgb_to_linear(c);
    ROUGHNESS = rough;
)";

// Trowelled concrete; on the modules, the paint of the graffiti atlas where it has any.
constexpr const char* SKATE_DECLARATIONS = R"(
uniform sampler2D atlas;
uniform float use_paint;
)";
// Adding the height to both coordinates makes the pattern vary up vertical faces too, which x and
// z alone would leave in streaks.
constexpr const char* SKATE_FRAGMENT = R"(
    vec2 p = WORLD_POSITION.xz + vec2(WORLD_POSITION.y);
    vec3 c = mix(vec3(0.62, 0.61, 0.58), vec3(0.55, 0.54, 0.52), pitch_noise(p * 0.4));
    c *= 1.0 + 0.05 * (pitch_hash(floor(p * 30.0)) * 2.0 - 1.0);
    if (use_paint > 0.5) {
        vec4 paint = texture(atlas, UV * 0.125);
        c = mix(c, paint.rgb, paint.a);
    }
    ALBEDO = srgb_to_linear(c);
    ROUGHNESS = 0.8;
)";

engine::render::StandardMaterial lit(glm::vec3 colour, float roughness) {
    engine::render::StandardMaterial m;
    m.albedo_color = glm::vec4(colour, 1.0F);
    m.roughness = roughness;
    return m;
}

glm::vec3 tinted(glm::vec3 colour, glm::dvec3 factor) { return colour * glm::vec3(factor); }

// The equipment's paint and metal cells; none when the file is missing or unreadable, and the
// material keeps its plain colour. Caller holds the lock.
engine::render::TextureId atlas_texture(State& s) {
    // A failed read leaves the handle invalid, but the material made from it stays in the cache
    // with its plain colour until the cache is emptied.
    if (s.atlas.is_valid()) return s.atlas;
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(PitchMaterials::ATLAS);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return {};
    std::optional<engine::io::Image> image = engine::io::read_png(*path, "PitchMaterials", 4);
    if (!image || !image->is_valid()) return {};
    engine::render::TextureData data;
    data.width = image->width;
    data.height = image->height;
    data.pixels = std::move(image->bytes);
    data.repeat = false;
    s.atlas = s.server->texture_create(data);
    return s.atlas;
}

// Caller holds the lock.
std::shared_ptr<engine::Material> make(State& s, std::string_view name) {
    if (name.substr(0, SLAB.size()) == SLAB) {
        int number = 0;
        const std::string_view digits = name.substr(SLAB.size());
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole suffix must be a number within the table. "slab_", "slab_3x", "slab_-1" and a
        // number past the last row all fall back to row 0.
        if (parsed.ec != std::errc{} || parsed.ptr != digits.data() + digits.size() || number < 0 ||
            number >= static_cast<int>(PitchMaterials::SURFACES.size())) {
            number = 0;
        }
        const PitchSurface& row = PitchMaterials::SURFACES[static_cast<std::size_t>(number)];
        if (!s.surface.is_valid()) s.surface = s.server->shader_create(PitchMaterials::surface_shader());
        auto m = std::make_shared<engine::Material>(s.surface);
        // Only the grass row takes the season's factor; the other rows keep their table colours.
        const glm::dvec3 tint = number == PitchMaterials::GRASS ? s.factor : glm::dvec3(1.0);
        m->set_param("base_color", tinted(row.base_color, tint));
        m->set_param("alt_color", tinted(row.alt_color, tint));
        m->set_param("patch_scale", row.patch_scale);
        m->set_param("grain", row.grain);
        m->set_param("rough", row.rough);
        m->set_param("joint_spacing", row.joint_spacing);
        m->set_param("joint_color", row.base_color * 0.6F);
        return m;
    }
    if (name == "skate" || name == "skate_slab") {
        if (!s.skate.is_valid()) s.skate = s.server->shader_create(PitchMaterials::skate_shader());
        auto m = std::make_shared<engine::Material>(s.skate);
        // Both skate names share the shader, and this switch alone tells the painted modules from
        // the bare slab.
        m->set_param("use_paint", name == "skate" ? 1.0F : 0.0F);
        return m;
    }
    engine::render::StandardMaterial look = PitchMaterials::standard_look(name);
    if (name == "pitch_atlas") {
        look.albedo_texture = atlas_texture(s);
        // White replaces the mean grey only once the texture is there, so the grey is not mixed
        // into it.
        if (look.albedo_texture.is_valid()) look.albedo_color = glm::vec4(1.0F);
    }
    return std::make_shared<engine::Material>(look);
}

}  // namespace

// Accepts the spelling with a space as well as the table's own name. An unknown surface gives row
// 0, the same fallback as in make.
int PitchMaterials::surface_of(std::string_view map_surface) {
    if (map_surface == "artificial turf") map_surface = "artificial_turf";
    for (std::size_t i = 0; i < SURFACES.size(); ++i) {
        if (SURFACES[i].name == map_surface) return static_cast<int>(i);
    }
    return 0;
}

// Depends on the name alone and needs neither the lock nor a server. A name it does not know ends
// in magenta, which is easy to spot in the scene.
engine::render::StandardMaterial PitchMaterials::standard_look(std::string_view name) {
    if (name == "line") return lit({0.88F, 0.88F, 0.86F}, 0.85F);
    if (name == "line2") return lit({0.85F, 0.72F, 0.15F}, 0.85F);
    if (name == "line_orange") return lit({0.8F, 0.36F, 0.2F}, 0.85F);
    if (name == "pitch_atlas") {
        // The atlas's mean colour, kept where the texture cannot be read.
        engine::render::StandardMaterial m = lit({0.6F, 0.6F, 0.6F}, 0.55F);
        m.metallic = 0.25F;
        return m;
    }
    if (name == "pitch_lamp") {
        engine::render::StandardMaterial m = lit({0.95F, 0.93F, 0.85F}, 0.6F);
        m.emission = {1.0F, 0.95F, 0.85F};
        m.emission_energy = 2.0F;
        return m;
    }
    if (name == "pitch_net" || name == "pitch_net_dark") {
        engine::render::StandardMaterial m = name == "pitch_net" ? lit({0.92F, 0.92F, 0.92F}, 0.9F)
                                                                 : lit({0.06F, 0.07F, 0.06F}, 0.9F);
        // A net is a see-through sheet looked at from both sides, hence the blending and the
        // disabled culling. The dark net is the more opaque of the two.
        m.albedo_color.a = name == "pitch_net" ? 0.35F : 0.7F;
        m.transparency = engine::render::Transparency::alpha_blend;
        m.cull = engine::render::CullMode::disabled;
        return m;
    }
    return lit({1.0F, 0.0F, 1.0F}, 0.6F);
}

engine::render::ShaderCode PitchMaterials::surface_shader() {
    engine::render::ShaderCode c;
    // The fragment code calls the noise functions, so they have to be part of the declarations.
    c.declarations = std::string(SURFACE_DECLARATIONS) + NOISE;
    c.fragment = SURFACE_FRAGMENT;
    return c;
}

engine::render::ShaderCode PitchMaterials::skate_shader() {
    engine::render::ShaderCode c;
    c.declarations = std::string(SKATE_DECLARATIONS) + NOISE;
    c.fragment = SKATE_FRAGMENT;
    return c;
}

std::shared_ptr<engine::Material> PitchMaterials::get_material(std::string_view name) {
    engine::render::RenderServer* server = engine::World3D::current().render;
    State& s = state();
    std::lock_guard guard(s.lock);
    // Handles from another server mean nothing to this one, so they are forgotten together with
    // the materials built on them. This comes before the null test, so losing the server empties
    // the cache as well.
    if (s.server != server) {
        s.cache.clear();
        s.surface = {};
        s.skate = {};
        s.atlas = {};
        s.server = server;
    }
    if (!server) return nullptr;
    // The map's transparent comparison finds a string_view without building a string.
    const auto it = s.cache.find(name);
    if (it != s.cache.end()) return it->second;
    std::shared_ptr<engine::Material> m = make(s, name);
    s.cache.emplace(std::string(name), m);
    return m;
}

void PitchMaterials::apply_grass_tint(glm::dvec3 k) {
    State& s = state();
    std::shared_ptr<engine::Material> grass;
    glm::dvec3 factor;
    {
        std::lock_guard guard(s.lock);
        // Half of the season's tint is applied: k = (0.8, 1.0, 0.6) gives (0.9, 1.0, 0.8), and k =
        // 1 changes nothing. The factor is stored even when no grass exists yet, because make
        // reads it.
        s.factor = (glm::dvec3(1.0) + k) * 0.5;
        factor = s.factor;
        const auto it = s.cache.find(std::string(SLAB) + std::to_string(GRASS));
        // The shared pointer keeps the material alive after the lock is released, even if clear
        // runs meanwhile.
        if (it != s.cache.end()) grass = it->second;
    }
    if (!grass) return;
    const PitchSurface& row = SURFACES[GRASS];
    // Starts from the table's colours each time, so successive tints do not pile up.
    grass->set_param("base_color", tinted(row.base_color, factor));
    grass->set_param("alt_color", tinted(row.alt_color, factor));
}

glm::dvec3 PitchMaterials::grass_factor() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.factor;
}

void PitchMaterials::follow_season() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (s.following) return;
        // Raised under the lock, so that two callers cannot both connect. The connection is made
        // after the lock is released, since the handler takes the same lock.
        s.following = true;
    }
    Season::changed().connect([](const SeasonChange& change) { apply_grass_tint(change.grass_tint); });
}

void PitchMaterials::clear() {
    State& s = state();
    std::lock_guard guard(s.lock);
    // `following` is left as it is: the connection to the season outlives a clear, and a second
    // one would apply each change twice. Materials still held by callers live on through their
    // shared pointers.
    s.factor = glm::dvec3(1.0);
    s.cache.clear();
    s.surface = {};
    s.skate = {};
    s.atlas = {};
    s.server = nullptr;
}

}  // namespace game
