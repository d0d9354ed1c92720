#include "src/decor/wall_materials.h"

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/jobs/jobs.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/facade_shaders.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

constexpr std::array<WallSettings, 6> ROWS = {{
    {"ultra", "complet", 2048, 220.0, 160.0, 30.0},
    {"eleve", "complet", 2048, 180.0, 120.0, 20.0},
    {"moyen", "complet", 1024, 120.0, 70.0, 0.0},
    {"bas", "allege", 512, 60.0, std::nullopt, std::nullopt},
    {"mobile", "allege", 512, 40.0, std::nullopt, std::nullopt},
    {"tres_bas", "minimal", 0, std::nullopt, std::nullopt, std::nullopt},
}};

const WallSettings& row(std::string_view preset) {
    for (const WallSettings& r : ROWS) {
        if (r.preset == preset) return r;
    }
    return ROWS[2];
}

// Lower-case, "è" (or "È") as "e", blanks as "_".
std::string normalised(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (c == 0xC3 && (next == 0xA8 || next == 0x88)) {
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

// The names of a shader's uniforms, from its declarations ("uniform <type> <name>;").
std::vector<std::string> uniform_names(const std::string& declarations) {
    std::vector<std::string> names;
    constexpr std::string_view KEY = "uniform";
    for (size_t at = declarations.find(KEY); at != std::string::npos; at = declarations.find(KEY, at + 1)) {
        const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(declarations[at - 1])) != 0;
        size_t i = at + KEY.size();
        if (!starts || i >= declarations.size() || std::isspace(static_cast<unsigned char>(declarations[i])) == 0) continue;
        // Skip the type, then read the name.
        for (int word = 0; word < 2; ++word) {
            while (i < declarations.size() && std::isspace(static_cast<unsigned char>(declarations[i])) != 0) ++i;
            const size_t begin = i;
            while (i < declarations.size() &&
                   (std::isalnum(static_cast<unsigned char>(declarations[i])) != 0 || declarations[i] == '_')) {
                ++i;
            }
            if (word == 1 && i > begin) names.emplace_back(declarations.substr(begin, i - begin));
        }
    }
    return names;
}

bool same_code(const engine::render::ShaderCode& a, const engine::render::ShaderCode& b) {
    return a.declarations == b.declarations && a.vertex == b.vertex && a.fragment == b.fragment;
}

// A size's pair of textures: read on a worker the first time a material asks for that size, and
// handed to the materials configured with it once read (drawn without them until then).
struct Textures {
    engine::render::TextureId detail;
    engine::render::TextureId normal;
    bool asked = false;
    bool ready = false;
};

// The textures a material was last given the size of.
struct Configured {
    engine::render::MaterialId material;
    int size = 0;
    bool normal = false;  // the variant draws the normal texture
};

struct State {
    engine::render::RenderServer* server = nullptr;  // the renderer the handles below belong to
    engine::render::ShaderId shader;                 // the shared material's own
    std::shared_ptr<engine::Material> material;
    std::map<int, Textures> textures;                 // by size
    std::vector<Configured> configured;
    uint64_t generation = 0;                          // a read begun before the last clear() is dropped
};

State& state() {
    static State s;
    return s;
}

// One texture file of the data folder, read off the main thread; nothing, with a warning, when
// it cannot be. The detail is one grey channel (which the renderer reads as alpha), the normal
// map three (uploaded with a fourth).
std::optional<engine::render::TextureData> read_texture(const char* pattern, int size, bool grey) {
    const std::string relative = engine::format(pattern, size);
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) {
        engine::log::warning("WallMaterials", engine::format("texture introuvable (%s)", relative.c_str()));
        return std::nullopt;
    }
    std::optional<engine::io::Image> image = engine::io::read_png(*path, "WallMaterials", grey ? 1 : 4);
    if (!image || !image->is_valid()) return std::nullopt;
    engine::render::TextureData data;
    data.width = image->width;
    data.height = image->height;
    data.format = grey ? engine::render::TextureFormat::r8 : engine::render::TextureFormat::rgba8;
    data.pixels = std::move(image->bytes);
    data.srgb = false;
    return data;
}

// Gives a material the textures of its size, as far as they are read.
void bind_textures(engine::render::RenderServer& server, const Configured& c) {
    const Textures& t = state().textures[c.size];
    server.material_set_param(c.material, "wall_detail", t.detail);
    server.material_set_param(c.material, "wall_detail_on", t.detail.is_valid() ? 1.0F : 0.0F);
    if (c.normal) {
        server.material_set_param(c.material, "wall_normal", t.normal);
        server.material_set_param(c.material, "wall_normal_on", t.normal.is_valid() ? 1.0F : 0.0F);
    }
}

struct Read {
    std::optional<engine::render::TextureData> detail;
    std::optional<engine::render::TextureData> normal;
};

// On the main thread, once a size's files are read.
void textures_read(uint64_t generation, int size, const std::shared_ptr<Read>& read) {
    State& s = state();
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (generation != s.generation || !server || server != s.server) return;
    Textures& t = s.textures[size];
    if (read->detail) t.detail = server->texture_create(*read->detail);
    if (read->normal) t.normal = server->texture_create(*read->normal);
    t.ready = true;
    for (const Configured& c : s.configured) {
        if (c.size == size) bind_textures(*server, c);
    }
}

void ask_textures(int size) {
    State& s = state();
    Textures& t = s.textures[size];
    if (t.asked) return;
    t.asked = true;
    const uint64_t generation = s.generation;
    (void)engine::jobs::WorkerPool::shared().submit("WallMaterials textures", [generation, size] {
        auto read = std::make_shared<Read>();
        read->detail = read_texture(WallMaterials::DETAIL_TEXTURE, size, true);
        read->normal = read_texture(WallMaterials::NORMAL_TEXTURE, size, false);
        engine::jobs::post_to_main([generation, size, read] { textures_read(generation, size, read); });
    });
}

float as_float(const std::optional<double>& v) { return static_cast<float>(v.value_or(0.0)); }

}  // namespace

WallSettings WallMaterials::settings_for(std::string_view preset, std::string_view rendering_method) {
    if (rendering_method == GraphicsQuality::COMPATIBILITY_METHOD) return row("tres_bas");
    for (const WallSettings& r : ROWS) {
        if (r.preset == preset) return r;
    }
    const std::string name = normalised(preset);
    if (name.starts_with("tres") || name.starts_with("minimal")) return row("tres_bas");
    return row("moyen");
}

std::shared_ptr<engine::Material> WallMaterials::apply(std::string_view preset,
                                                       std::optional<std::string_view> rendering_method) {
    std::shared_ptr<engine::Material> shared = material();
    if (!shared) return nullptr;
    configure(*shared, settings_for(preset, rendering_method.value_or(GraphicsQuality::rendering_method())));
    return shared;
}

void WallMaterials::configure(engine::Material& material, const WallSettings& settings) {
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (!server) return;
    // Textures and materials of a renderer since replaced are forgotten.
    if (state().server != server) clear();
    const engine::render::MaterialId id = material.id();
    const engine::render::ShaderCode& code = shader_code(settings.variant);
    const engine::render::ShaderCode* now = server->material_get_shader_code(id);
    const engine::render::ShaderId shader = material.shader();
    if (shader.is_valid() && (!now || !same_code(*now, code))) {
        // Whatever the current shader's parameters hold (set by others too) is set again after.
        std::vector<std::pair<std::string, engine::render::ShaderValue>> kept;
        if (now) {
            for (const std::string& name : uniform_names(now->declarations)) {
                if (const engine::render::ShaderValue* value = server->material_get_param(id, name)) {
                    kept.emplace_back(name, *value);
                }
            }
        }
        server->shader_set_code(shader, code);
        for (const auto& [name, value] : kept) material.set_param(name, value);
    }
    const int size = settings.texture_size;
    const bool complet = settings.variant == "complet";
    if (size > 0) material.set_param("material_distance", as_float(settings.material_distance));
    if (complet) {
        material.set_param("normal_distance", as_float(settings.normal_distance));
        material.set_param("parallax_distance", as_float(settings.parallax_distance));
    } else {
        material.set_param("wall_normal", engine::render::TextureId{});
        material.set_param("wall_normal_on", 0.0F);
    }
    if (size <= 0) {
        material.set_param("wall_detail", engine::render::TextureId{});
        material.set_param("wall_detail_on", 0.0F);
    }
    // The textures of the size now when they are read, else once they are.
    State& s = state();
    s.server = server;
    std::erase_if(s.configured, [id](const Configured& c) { return c.material == id; });
    if (size <= 0) return;
    const Configured c{id, size, complet};
    s.configured.push_back(c);
    ask_textures(size);
    bind_textures(*server, c);
}

std::shared_ptr<engine::Material> WallMaterials::material() {
    engine::render::RenderServer* server = engine::World3D::current().render;
    State& s = state();
    if (s.server != server) clear();
    if (!server) return nullptr;
    if (!s.material) {
        s.server = server;
        s.shader = server->shader_create(shader_code("complet"));
        s.material = std::make_shared<engine::Material>(s.shader);
        // Lit signs and street-level grime until the performance toggles say otherwise; the
        // shop fronts follow "shop_lights" once the day's cycle sets it.
        s.material->set_param("sign_light", 1.0F);
        s.material->set_param("wear", 1.0F);
        s.material->set_param("shop_light", 0.0F);
    }
    return s.material;
}

const engine::render::ShaderCode& WallMaterials::shader_code(std::string_view variant) {
    static const engine::render::ShaderCode COMPLET = FacadeShaders::complet();
    static const engine::render::ShaderCode ALLEGE = FacadeShaders::allege();
    static const engine::render::ShaderCode MINIMAL = FacadeShaders::minimal();
    if (variant == "allege") return ALLEGE;
    if (variant == "minimal") return MINIMAL;
    return COMPLET;
}

void WallMaterials::clear() {
    State& s = state();
    engine::render::RenderServer* server = engine::World3D::current().render;
    // Handles of a renderer since replaced have nothing left to free.
    const bool live = s.server && s.server == server;
    s.material.reset();
    if (live) {
        if (s.shader.is_valid()) server->free(s.shader);
        for (const auto& [size, t] : s.textures) {
            if (t.detail.is_valid()) server->free(t.detail);
            if (t.normal.is_valid()) server->free(t.normal);
        }
    }
    s.shader = {};
    s.textures.clear();
    s.configured.clear();
    s.server = nullptr;
    ++s.generation;
}

}  // namespace game
