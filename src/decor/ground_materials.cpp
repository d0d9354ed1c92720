/*
 * Turns a quality preset into global shader parameters and builds the shared ground material. Each
 * setter records its request in one State, asks for the textures it needs and sets its parameters
 * from the slots already filled. A worker reads the PNG, then handed_over() makes the texture on
 * the main thread and runs the same setter again with the recorded values, so setters must bear
 * repeating. Handles belong to one renderer: follow_renderer() runs before the slots are used, and
 * the generation number rejects results of reads begun before a reset.
 */
#include "src/decor/ground_materials.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>

#include "engine/core/format.h"
#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/ground_shader.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

// The columns follow GroundSettings: preset, resolution, detail distance, normal distance, relief.
// Index 2 is the fallback of row() and the initial State::current, so reordering the table changes
// the defaults.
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
// A preset without an entry gets 0 from wear_for(), as "mobile" and "tres_bas" do.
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
        // isspace() and tolower() are undefined for negative values, which a plain char may hold
        // for bytes above 0x7F.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // In UTF-8 "è" is the bytes C3 A8 and "È" is C3 88. Both become one "e" and the second
        // byte is skipped, so "Très bas" gives "tres_bas".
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

// Looked up at each call because the renderer can be replaced or be null; callers test the result.
engine::render::RenderServer* server() { return engine::World3D::current().render; }

void set_parameter(std::string_view name, const engine::render::ShaderValue& value) {
    if (engine::render::RenderServer* rs = server()) rs->global_shader_parameter_set(name, value);
}

// One texture read once for the run: asked, then handed over (valid or, for a missing or broken
// file, not).
struct Slot {
    // Stays set when the file is missing, so a failed read is not tried again until the slots are
    // emptied.
    bool asked = false;
    // Set at the hand-over, with or without a texture; present() tells the two apart.
    bool ready = false;
    engine::render::TextureId texture;
    [[nodiscard]] bool present() const { return ready && texture.is_valid(); }
};

// Selects the slot, the file, the pixel format and the setter to run again at the hand-over.
enum class Kind { detail, normal, leaves, wear };

// Used on the main thread only: the worker's closure carries copies of what it needs instead of
// reading this.
struct State {
    engine::render::RenderServer* server = nullptr;  // the renderer the handles below belong to
    GroundSettings current = ROWS[2];
    bool on = true;             // the last configure's switch
    bool leaves = false;        // the last set_leaves
    double wear = 0.0;          // the last set_wear
    std::map<int, Slot> detail; // by resolution
    std::map<int, Slot> normal;
    Slot leaf_tiles;
    Slot wear_map;
    engine::render::ShaderId shader;
    std::shared_ptr<engine::Material> material;
    uint64_t generation = 0;    // a read begun before the last clear() is dropped
    std::map<std::string, engine::render::ShaderValue, std::less<>> globals;
};

State& state() {
    static State s;
    return s;
}

// Textures and materials of a renderer since replaced are forgotten.
void follow_renderer() {
    State& s = state();
    if (s.server == server()) return;
    // The handles are dropped without being freed, since they mean nothing to the new renderer.
    // Empty slots count as not asked, so the next setter reads the files again.
    s.detail.clear();
    s.normal.clear();
    s.leaf_tiles = {};
    s.wear_map = {};
    s.material.reset();
    s.shader = {};
    s.server = server();
    // Reads under way for the former renderer are now refused by handed_over().
    ++s.generation;
}

// A texture file of the data folder, read off the main thread; nothing when it cannot be.
std::optional<engine::render::TextureData> read_texture(const std::string& relative, Kind kind) {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(relative);
    // With an error code, exists() reports a failure as false instead of throwing on the worker.
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) return std::nullopt;
    const bool grey = kind == Kind::wear;
    std::optional<engine::io::Image> image = engine::io::read_png(*path, "GroundMaterials", grey ? 1 : 4);
    if (!image || !image->is_valid()) return std::nullopt;
    engine::render::TextureData data;
    data.width = image->width;
    data.height = image->height;
    data.format = grey ? engine::render::TextureFormat::r8 : engine::render::TextureFormat::rgba8;
    data.pixels = std::move(image->bytes);
    // Detail and leaves are colours. Normals and wear are plain numbers that must arrive as
    // stored: decoded as sRGB, a neutral 0.5 would become about 0.21.
    data.srgb = kind == Kind::detail || kind == Kind::leaves;
    return data;
}

// For detail and normal, a resolution not seen before gets an empty slot here; leaves and wear
// ignore `res`.
Slot& slot_of(Kind kind, int res) {
    State& s = state();
    switch (kind) {
        case Kind::detail: return s.detail[res];
        case Kind::normal: return s.normal[res];
        case Kind::leaves: return s.leaf_tiles;
        case Kind::wear: return s.wear_map;
    }
    return s.wear_map;
}

void handed_over(Kind kind, int res, uint64_t generation, const std::shared_ptr<std::optional<engine::render::TextureData>>& data);

// Asks for a texture once; it is handed over on the main thread when read.
void ask(Kind kind, int res) {
    Slot& slot = slot_of(kind, res);
    if (slot.asked) return;
    // Set before the read is submitted. The setter that handed_over() runs calls ask() again, and
    // without this flag each hand-over would start another read.
    slot.asked = true;
    std::string relative;
    switch (kind) {
        case Kind::detail: relative = engine::format(GroundMaterials::DETAIL_TEXTURE, res); break;
        case Kind::normal: relative = engine::format(GroundMaterials::NORMAL_TEXTURE, res); break;
        case Kind::leaves: relative = GroundMaterials::LEAF_TEXTURE; break;
        case Kind::wear: relative = GroundMaterials::WEAR_TEXTURE; break;
    }
    // Taken now, on the main thread, so that the hand-over can tell whether the slots were reset
    // in between.
    const uint64_t generation = state().generation;
    (void)engine::jobs::WorkerPool::shared().submit("GroundMaterials textures", [kind, res, generation, relative] {
        // The shared pointer lets the closure posted to the main thread carry the pixels without
        // copying them.
        auto data = std::make_shared<std::optional<engine::render::TextureData>>(read_texture(relative, kind));
        engine::jobs::post_to_main([kind, res, generation, data] { handed_over(kind, res, generation, data); });
    });
}

void handed_over(Kind kind, int res, uint64_t generation, const std::shared_ptr<std::optional<engine::render::TextureData>>& data) {
    State& s = state();
    engine::render::RenderServer* rs = server();
    // The generation catches a reset already made; comparing renderers catches a replacement that
    // no setter has noticed yet, which the next follow_renderer() will deal with.
    if (generation != s.generation || !rs || rs != s.server) return;
    Slot& slot = slot_of(kind, res);
    slot.ready = true;
    if (*data) slot.texture = rs->texture_create(**data);
    // What was last asked for is set again, now with this texture.
    switch (kind) {
        case Kind::detail:
        // configure() works from the current resolution, not from `res`: a 1024 texture arriving
        // after a switch to 512 waits in its slot. The argument is State's own member, which
        // configure() harmlessly assigns to itself.
        case Kind::normal: GroundMaterials::configure(s.current, s.on); break;
        case Kind::leaves: GroundMaterials::set_leaves(s.leaves); break;
        case Kind::wear: GroundMaterials::set_wear(s.wear); break;
    }
}

}  // namespace

void GroundMaterials::apply(std::string_view preset, std::string_view rendering_method) {
    configure(settings_for(preset, rendering_method));
    set_leaves(leaves_for(preset, rendering_method));
    set_wear(wear_for(preset, rendering_method));
}

GroundSettings GroundMaterials::settings_for(std::string_view preset, std::string_view rendering_method) {
    // Tested first, so it overrides even "ultra": the row returned has resolution 0 and
    // configure() then asks for no texture.
    if (compatibility(rendering_method)) return row("tres_bas");
    for (const GroundSettings& r : ROWS) {
        if (r.preset == preset) return r;
    }
    // Reached only by names without an exact row. "Très bas" is caught by its "tres" prefix, while
    // an unknown name ends at "moyen".
    const std::string name = normalised(preset);
    if (name.starts_with("tres") || name.starts_with("minimal")) return row("tres_bas");
    return row("moyen");
}

void GroundMaterials::configure(const GroundSettings& settings, bool on) {
    // Must come before any slot is looked up, as it may empty them all.
    follow_renderer();
    State& s = state();
    s.current = settings;
    s.on = on;
    const Slot* detail = nullptr;
    const Slot* normal = nullptr;
    if (settings.res > 0 && server()) {
        ask(Kind::detail, settings.res);
        // Asking for the normal texture next may add map entries, but std::map keeps the addresses
        // of its elements, so this pointer holds.
        detail = &s.detail[settings.res];
        // "bas" has a normal distance of 0, so its normal file is never read.
        if (settings.normal_distance > 0.0) {
            ask(Kind::normal, settings.res);
            normal = &s.normal[settings.res];
        }
    }
    // An absent texture leaves its parameter as it was and its distance at 0; the relief is
    // passed unchanged.
    if (detail && detail->present()) set_parameter("ground_pbr", detail->texture);
    if (normal && normal->present()) set_parameter("ground_pbr_normal", normal->texture);
    const bool live = on && detail && detail->present();
    // Normals need the detail texture too, because the shader bends them inside its detail branch.
    // For "moyen" the range is (0, 0, 1) at first, (70, 0, 1) with detail alone and (70, 30, 1)
    // with both.
    const bool with_normal = live && normal && normal->present();
    set_parameter("ground_pbr_range",
                  glm::vec3(live ? static_cast<float>(settings.detail_distance) : 0.0F,
                            with_normal ? static_cast<float>(settings.normal_distance) : 0.0F,
                            static_cast<float>(settings.relief)));
}

bool GroundMaterials::leaves_for(std::string_view preset, std::string_view rendering_method) {
    return !compatibility(rendering_method) &&
           std::find(LEAF_PRESETS.begin(), LEAF_PRESETS.end(), preset) != LEAF_PRESETS.end();
}

void GroundMaterials::set_leaves(bool on) {
    follow_renderer();
    State& s = state();
    // Recorded before asking: if leaves are switched off during the read, the hand-over repeats
    // "off" and the look stays 0.
    s.leaves = on;
    if (on && server()) ask(Kind::leaves, 0);
    if (on && s.leaf_tiles.present()) set_parameter("leaf_tiles", s.leaf_tiles.texture);
    set_parameter("leaf_look", on && s.leaf_tiles.present() ? 1.0F : 0.0F);
}

double GroundMaterials::wear_for(std::string_view preset, std::string_view rendering_method) {
    if (compatibility(rendering_method)) return 0.0;
    for (const Wear& w : WEAR) {
        if (w.preset == preset) return w.level;
    }
    return 0.0;
}

void GroundMaterials::set_wear(double level) {
    follow_renderer();
    State& s = state();
    s.wear = level;
    // A level of 0 starts no read, so presets without wear never load the map.
    if (level > 0.0 && server()) ask(Kind::wear, 0);
    // The map is bound once it is read, and stays bound whatever the level.
    if (s.wear_map.present()) set_parameter("road_wear_map", s.wear_map.texture);
    // For "bas" this is 0 until the map arrives, then 0.5.
    set_parameter("road_wear", s.wear_map.present() ? static_cast<float>(level) : 0.0F);
}

void GroundMaterials::set_global(std::string_view name, const engine::render::ShaderValue& value) {
    set_parameter(name, value);
    // Recorded even without a renderer, when set_parameter() drops the value. The parameters set
    // by configure(), set_leaves() and set_wear() bypass this record.
    state().globals.insert_or_assign(std::string(name), value);
}

std::map<std::string, engine::render::ShaderValue, std::less<>>& GroundMaterials::globals() {
    return state().globals;
}

GroundSettings GroundMaterials::current() { return state().current; }

std::shared_ptr<engine::Material> GroundMaterials::material(std::string_view layer) {
    if (layer != "Roads" && layer != "Pedestrians" && layer != "GrassAreas") return nullptr;
    follow_renderer();
    engine::render::RenderServer* rs = server();
    if (!rs) return nullptr;
    State& s = state();
    // Made at the first request and shared by the three layers; a renderer change or clear()
    // empties it, and the next request builds a new one.
    if (!s.material) {
        s.shader = rs->shader_create(GroundShader::code());
        s.material = std::make_shared<engine::Material>(s.shader);
    }
    return s.material;
}

void GroundMaterials::clear() {
    State& s = state();
    engine::render::RenderServer* rs = server();
    // Handles of a renderer since replaced have nothing left to free.
    if (s.server && s.server == rs) {
        for (auto* slots : {&s.detail, &s.normal}) {
            for (const auto& entry : *slots) {
                if (entry.second.texture.is_valid()) rs->free(entry.second.texture);
            }
        }
        for (const Slot* slot : {&s.leaf_tiles, &s.wear_map}) {
            if (slot->texture.is_valid()) rs->free(slot->texture);
        }
    }
    // State lets go of the material before the shader it was built on is freed.
    s.material.reset();
    if (s.server && s.server == rs && s.shader.is_valid()) rs->free(s.shader);
    s.shader = {};
    s.detail.clear();
    s.normal.clear();
    s.leaf_tiles = {};
    s.wear_map = {};
    // With no renderer recorded, the next setter's follow_renderer() adopts the current one.
    s.server = nullptr;
    // Once that renderer is adopted again, only this number tells a late read from a new one.
    ++s.generation;
    s.current = ROWS[2];
    s.on = true;
    s.leaves = false;
    s.wear = 0.0;
    s.globals.clear();
}

}  // namespace game
