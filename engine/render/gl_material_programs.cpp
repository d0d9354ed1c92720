/*
 * Turns a material and the light around it into GL programs, building each variant the first time
 * it is needed. entry_for keeps one resolved entry per material slot and calls resolve again when
 * a version, a generation or the frame's shading differs; program then fills in the lit and
 * skinned variants on demand. Both end in standard_program or custom_program, which look in
 * programs_ by a 64-bit key before compiling. programs_ owns the programs, and entries hold plain
 * pointers into it. A variant that fails to build falls back to a simpler program.
 */
#include "engine/render/gl_material_programs.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/format.h"
#include "engine/render/frame_planner.h"
#include "engine/render/gl_shader_sources.h"

namespace engine::render {
namespace {

// These bits serve twice: defines() turns them into #define lines, and standard_program uses them
// as its cache key. They have to stay below SHADING_SHIFT.
constexpr uint32_t USE_TEXTURE = 1u << 0;
constexpr uint32_t USE_VERTEX_COLOR = 1u << 1;
constexpr uint32_t VERTEX_COLOR_SRGB = 1u << 2;
constexpr uint32_t UNSHADED = 1u << 3;
constexpr uint32_t ALPHA_SCISSOR = 1u << 4;
constexpr uint32_t ALPHA_BLEND = 1u << 5;
constexpr uint32_t BACKLIGHT = 1u << 6;
// What the fragment stage reads, hence which interpolants the program carries.
constexpr uint32_t V_WORLD = 1u << 8;
// The V_ bits are worked out from the others after the key is made, so they are not part of it.
constexpr uint32_t V_NORMAL = 1u << 9;
constexpr uint32_t V_COLOR = 1u << 10;
constexpr uint32_t V_UV = 1u << 11;
constexpr uint32_t V_UV2 = 1u << 12;
constexpr uint32_t V_CUSTOM = 1u << 13;
constexpr uint32_t SKINNED = 1u << 14;
constexpr uint32_t V_CUSTOM0 = 1u << 15;
// The shading a colour program is built for sits above the variant bits.
constexpr int SHADING_SHIFT = 16;
// The top bits keep the key families apart. A custom key holds the shader's index in its low 32
// bits and the shading from bit 40; a standard key holds its variant bits there, so without this
// bit the two could collide.
constexpr uint64_t CUSTOM_KEY = 1ull << 63;
constexpr uint64_t SKINNED_KEY = 1ull << 61;
constexpr uint64_t DEPTH_KEY = 1ull << 62;

// The #version line has to come first in a GLSL source, so this text heads both stages. A new
// variant bit needs a row in the table to reach the shaders.
std::string defines(uint32_t bits, bool depth) {
    std::string out = "#version 330 core\n";
    const struct {
        uint32_t bit;
        const char* name;
    } table[] = {{USE_TEXTURE, "USE_TEXTURE"},   {USE_VERTEX_COLOR, "USE_VERTEX_COLOR"},
                 {VERTEX_COLOR_SRGB, "VERTEX_COLOR_SRGB"}, {UNSHADED, "UNSHADED"},
                 {ALPHA_SCISSOR, "ALPHA_SCISSOR"}, {ALPHA_BLEND, "ALPHA_BLEND"}, {BACKLIGHT, "BACKLIGHT"},
                 {V_WORLD, "V_WORLD"}, {V_NORMAL, "V_NORMAL"}, {V_COLOR, "V_COLOR"},
                 {V_UV, "V_UV"}, {V_UV2, "V_UV2"}, {V_CUSTOM, "V_CUSTOM"}, {V_CUSTOM0, "V_CUSTOM0"},
                 {SKINNED, "SKINNED"},
                 {shading::SUN << SHADING_SHIFT, "SHADE_SUN"}, {shading::FOG << SHADING_SHIFT, "SHADE_FOG"},
                 {shading::SHADOWS << SHADING_SHIFT, "SHADE_SHADOWS"},
                 {shading::SHADOW_CASCADES << SHADING_SHIFT, "SHADE_CASCADES"},
                 {shading::SOFT_SHADOWS << SHADING_SHIFT, "SHADE_SOFT_SHADOWS"},
                 {shading::LIGHTS << SHADING_SHIFT, "SHADE_LIGHTS"}};
    for (const auto& entry : table) {
        if (bits & entry.bit) out += std::string("#define ") + entry.name + "\n";
    }
    if (depth) out += "#define DEPTH_ONLY\n";
    return out;
}

// The declarations with "instance uniform" read as "uniform": every uniform takes the drawn
// instance's own value first (where the renderer draws them), so the two mean the same in GLSL.
std::string plain_declarations(std::string text) {
    constexpr std::string_view INSTANCE = "instance uniform";
    for (size_t at = text.find(INSTANCE); at != std::string::npos; at = text.find(INSTANCE, at)) {
        // Erases the 9 characters of "instance " and leaves "uniform" at `at`, so the next search
        // goes on from there: "instance uniform float x;" becomes "uniform float x;". The match is
        // on the exact text, with one space.
        text.erase(at, INSTANCE.size() - std::string_view("uniform").size());
    }
    return text;
}

// Both stages get the same defines and declarations, so that their uniforms and interpolants agree
// at link time. The vertex and fragment code is pasted between the BEGIN and END pieces.
GLuint build_scene(uint32_t bits, bool depth, const std::string& source_declarations, const std::string& vertex,
                   const std::string& fragment, std::string_view label) {
    const std::string declarations = plain_declarations(source_declarations);
    const std::string head = defines(bits, depth) + glsl::FRAME_BLOCK;
    const std::string vs = head + glsl::SCENE_VERTEX_HEAD + declarations + glsl::SCENE_VERTEX_MAIN_BEGIN + vertex +
                           glsl::SCENE_VERTEX_MAIN_END;
    const std::string fs = head + glsl::SCENE_FRAGMENT_HEAD + declarations + glsl::SCENE_FRAGMENT_MAIN_BEGIN +
                           fragment + glsl::SCENE_FRAGMENT_MAIN_END;
    return build_program(vs, fs, label);
}

// The cast matters: isalnum is undefined for a negative char, which a byte outside ASCII can be.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The interpolants a custom shader's fragment stage can read, from the names it writes.
uint32_t custom_varyings(const ShaderCode& code) {
    // Compares whole words, so UV2 does not also count as UV, nor MY_NORMAL as NORMAL. Comments
    // are scanned too; a name found there costs an interpolant that goes unread.
    uint32_t bits = V_WORLD;
    for (const std::string* text : {&code.declarations, &code.fragment}) {
        size_t i = 0;
        while (i < text->size()) {
            if (!is_word_char((*text)[i])) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < text->size() && is_word_char((*text)[j])) ++j;
            const std::string_view word(text->data() + i, j - i);
            if (word == "NORMAL") bits |= V_NORMAL;
            else if (word == "COLOR") bits |= V_COLOR;
            else if (word == "UV") bits |= V_UV;
            else if (word == "UV2") bits |= V_UV2;
            else if (word == "INSTANCE_CUSTOM") bits |= V_CUSTOM;
            else if (word == "CUSTOM0") bits |= V_CUSTOM0;
            i = j;
        }
    }
    // Lighting needs the normal even when the shader never names it.
    if (!code.unshaded) bits |= V_NORMAL;
    return bits;
}

// True for an empty string as well.
bool only_blanks(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// An opaque material sets neither transparency bit.
uint32_t mode_bits(Transparency transparency, bool unshaded) {
    uint32_t bits = unshaded ? UNSHADED : 0;
    if (transparency == Transparency::alpha_scissor) bits |= ALPHA_SCISSOR;
    if (transparency == Transparency::alpha_blend) bits |= ALPHA_BLEND;
    return bits;
}

uint32_t standard_bits(const SceneState& state, const StandardMaterial& s) {
    uint32_t bits = mode_bits(s.transparency, s.unshaded);
    if (state.textures.get(s.albedo_texture)) bits |= USE_TEXTURE;
    // The sRGB bit is set only along with vertex colours; alone it would make a second key for the
    // same result.
    if (s.use_vertex_color) bits |= USE_VERTEX_COLOR | (s.vertex_color_is_srgb ? VERTEX_COLOR_SRGB : 0);
    if (s.backlight_enabled && !s.unshaded) bits |= BACKLIGHT;
    return bits;
}

// What of the shading a program uses: none in depth passes; an unshaded surface still takes
// the fog, which the sun tints.
uint32_t used_shading(uint32_t shading, bool depth, bool unshaded) {
    // Dropping what a program does not use lets more draws share it: an unshaded surface asked for
    // with SUN, FOG, SHADOWS and LIGHTS (23) is built for SUN and FOG (3).
    if (depth) return 0;
    return unshaded ? shading & (shading::SUN | shading::FOG) : shading;
}

}  // namespace

GlMaterialPrograms::GlMaterialPrograms() {
    // The default pair is built at once, so valid() can answer before a material is asked for. It
    // compiles shaders, so a GL context has to be current.
    default_.color = standard_program(0, false);
    default_.depth = standard_program(0, true);
}

GlMaterialPrograms::~GlMaterialPrograms() {
    for (auto& [key, program] : programs_) {
        if (program->id) glDeleteProgram(program->id);
    }
}

// Stores a failed build too, with id 0, so the same key is not compiled again on each draw. The
// map holds unique_ptrs, so the returned pointer survives rehashing and lasts until shader_freed
// or the destructor removes the program.
const GlSceneProgram* GlMaterialPrograms::store(uint64_t key, GLuint id, bool positions_only) {
    auto program = std::make_unique<GlSceneProgram>();
    program->id = id;
    program->positions_only = positions_only;
    if (id) introspect_scene_program(*program);
    const GlSceneProgram* out = program.get();
    programs_[key] = std::move(program);
    return out;
}

const GlSceneProgram* GlMaterialPrograms::standard_program(uint32_t bits, bool depth, uint32_t shading) {
    shading = used_shading(shading, depth, bits & UNSHADED);
    // Depth passes only care about what moves vertices and what can drop pixels.
    if (depth) {
        // Many materials thus share one depth program: texture with alpha blend (33) becomes 0,
        // the default's, while texture with alpha scissor (17) stays 17 because the texture
        // decides which pixels drop.
        bits = ((bits & ALPHA_SCISSOR) ? (bits & (USE_TEXTURE | USE_VERTEX_COLOR | ALPHA_SCISSOR)) : 0) | (bits & SKINNED);
    }
    bits |= shading << SHADING_SHIFT;
    // Taken after the reductions above, so requests that come to the same program find the same
    // key.
    const uint64_t key = bits | (depth ? DEPTH_KEY : 0);
    if (const auto it = programs_.find(key); it != programs_.end()) return it->second.get();
    uint32_t varyings = (bits & USE_TEXTURE ? V_UV : 0) | (bits & USE_VERTEX_COLOR ? V_COLOR : 0);
    if (!depth) varyings |= V_WORLD | (bits & UNSHADED ? 0 : V_NORMAL);
    const GLuint id = build_scene(bits | varyings, depth, glsl::STANDARD_DECLARATIONS, "", glsl::STANDARD_FRAGMENT,
                                  "standard");
    // Without alpha scissor a depth program has no texture or colour bit left, so it asks for no
    // interpolant.
    return store(key, id, depth && !(bits & ALPHA_SCISSOR));
}

const GlSceneProgram* GlMaterialPrograms::custom_program(ShaderId shader, const ShaderCode& code, bool depth,
                                                         bool skinned, uint32_t shading) {
    shading = used_shading(shading, depth, code.unshaded);
    // The shading's six bits land in 40 to 45, clear of the index and the flags. The index goes in
    // without its generation, so a shader's programs must be dropped through shader_freed before
    // another shader takes that index.
    const uint64_t key = CUSTOM_KEY | (depth ? DEPTH_KEY : 0) | (skinned ? SKINNED_KEY : 0) |
                         (static_cast<uint64_t>(shading) << 40) | shader.index;
    if (const auto it = programs_.find(key); it != programs_.end()) return it->second.get();
    const uint32_t bits = mode_bits(code.transparency, code.unshaded) | (skinned ? SKINNED : 0) | shading << SHADING_SHIFT;
    // A depth pass runs the fragment stage only to drop pixels.
    const bool runs_fragment = !depth || (bits & ALPHA_SCISSOR);
    // Nothing is lit in a depth pass, so the normal that custom_varyings adds for lit shaders is
    // taken out again.
    const uint32_t varyings = runs_fragment ? custom_varyings(code) & ~(depth ? V_NORMAL : 0u) : 0u;
    const GLuint id = build_scene(bits | varyings, depth, code.declarations, code.vertex, code.fragment,
                                  format("%u", shader.index));
    // Vertex code may read attributes other than the position, so it has to be blank for this
    // flag.
    return store(key, id, depth && !runs_fragment && only_blanks(code.vertex));
}

void GlMaterialPrograms::shader_changed(ShaderId shader, const ShaderCode& code) {
    // Comes first: the key does not depend on the code, so the lookup would otherwise return the
    // program of the old source.
    shader_freed(shader);
    // Built now, for the shading frames have had, so that a faulty shader is reported when the
    // game hands it over.
    (void)custom_program(shader, code, false, false, recent_shading_);
}

// Removes the shader's variants in one sweep: depth, skinned and each shading share the low 32
// bits. CUSTOM_KEY is tested as well because a standard key can have the same low bits, such as
// USE_TEXTURE and shader index 1. Entries in cache_ are not touched here; entry_for resolves them
// again when the shader's version or generation differs.
void GlMaterialPrograms::shader_freed(ShaderId shader) {
    for (auto it = programs_.begin(); it != programs_.end();) {
        if ((it->first & CUSTOM_KEY) == 0 || (it->first & 0xffffffffu) != shader.index) {
            ++it;
            continue;
        }
        if (it->second->id) glDeleteProgram(it->second->id);
        it = programs_.erase(it);
    }
}

// Gives the colour and depth pair with the material's draw settings. The lit and skinned slots
// start null, so resolving again also discards those filled earlier.
MaterialPrograms GlMaterialPrograms::resolve(const SceneState& state, const MaterialRecord* material, uint32_t shading) {
    MaterialPrograms out;
    if (material && material->standard) {
        const StandardMaterial& s = material->standard_settings;
        const uint32_t bits = standard_bits(state, s);
        out.color = standard_program(bits, false, shading);
        out.depth = standard_program(bits, true);
        out.transparency = s.transparency;
        out.cull = s.cull;
        out.alpha_scissor = s.alpha_scissor_threshold;
        out.no_depth_test = s.no_depth_test;
    } else if (const ShaderRecord* shader = material ? state.shaders.get(material->shader) : nullptr) {
        out.color = custom_program(material->shader, shader->code, false, false, shading);
        out.depth = custom_program(material->shader, shader->code, true);
        out.transparency = shader->code.transparency;
        out.cull = shader->code.cull;
        out.alpha_scissor = shader->code.alpha_scissor_threshold;
        out.no_depth_test = shader->code.no_depth_test;
    }
    // Both programs have to work, or the default pair replaces both, along with default cull and
    // transparency. A null material comes this way too, as does one whose shader is gone;
    // `fallback` is set only when there was a material.
    if (!out.color || out.color->id == 0 || !out.depth || out.depth->id == 0) {
        out = MaterialPrograms{};
        out.color = standard_program(0, false, shading);
        out.depth = standard_program(0, true);
        out.fallback = material != nullptr;
    }
    // Set after the possible reset above, which would clear it; entry_for compares it to decide
    // whether the entry still fits.
    out.shading = shading;
    return out;
}

const MaterialPrograms& GlMaterialPrograms::for_material(const SceneState& state, uint32_t material, uint32_t shading) {
    // LIGHTS varies from draw to draw. If it stayed in, lit and unlit draws of one material would
    // make entry_for resolve again each time.
    return entry_for(state, material, shading & shading::FRAME);
}

const GlSceneProgram* GlMaterialPrograms::program(const SceneState& state, uint32_t material, bool depth, bool skinned,
                                                  uint32_t shading) {
    MaterialPrograms& programs = entry_for(state, material, shading & shading::FRAME);
    if (depth) {
        if (!skinned) return programs.depth;
        // Null means not asked for yet. A failed build stores the plain depth program here, so it
        // is not looked up again on each draw.
        if (!programs.depth_skinned) {
            // A skinned variant that does not build draws the surface unskinned, in its bind pose.
            const MaterialRecord* record = record_of(state, material, programs);
            const ShaderRecord* shader = record && !record->standard ? state.shaders.get(record->shader) : nullptr;
            // Default settings stand in when there is no record, so the skinned variant matches
            // the default pair that resolve chose.
            const StandardMaterial s = record && record->standard ? record->standard_settings : StandardMaterial{};
            const GlSceneProgram* p = shader ? custom_program(record->shader, shader->code, true, true)
                                             : standard_program(standard_bits(state, s) | SKINNED, true);
            programs.depth_skinned = p && p->id != 0 ? p : programs.depth;
        }
        return programs.depth_skinned;
    }
    const bool lit = (shading & shading::LIGHTS) != 0;
    if (!lit && !skinned) return programs.color;
    // A reference to the slot itself, so the assignment below fills the entry and later draws
    // return at once.
    const GlSceneProgram*& slot = skinned ? (lit ? programs.color_lit_skinned : programs.color_skinned) : programs.color_lit;
    // Goes no further than programs_, never through entry_for, which could resize cache_ and leave
    // `programs` and `slot` dangling.
    if (!slot) slot = color_variant(state, material, programs, programs.shading | (lit ? shading::LIGHTS : 0), skinned);
    return slot;
}

const GlSceneProgram* GlMaterialPrograms::color_variant(const SceneState& state, uint32_t material,
                                                        const MaterialPrograms& programs, uint32_t shading, bool skinned) {
    const MaterialRecord* record = record_of(state, material, programs);
    const ShaderRecord* shader = record && !record->standard ? state.shaders.get(record->shader) : nullptr;
    const GlSceneProgram* p = nullptr;
    if (shader) {
        p = custom_program(record->shader, shader->code, false, skinned, shading);
    } else {
        const StandardMaterial s = record && record->standard ? record->standard_settings : StandardMaterial{};
        p = standard_program(standard_bits(state, s) | (skinned ? SKINNED : 0), false, shading);
    }
    // With the colour program in the slot, a failed variant still draws, without the other lights
    // or the skinning it was meant to add.
    return p && p->id != 0 ? p : programs.color;
}

// Null stands for the default material. Testing `fallback` keeps the variants of a material that
// failed on the default too, instead of trying its own shader again.
const MaterialRecord* GlMaterialPrograms::record_of(const SceneState& state, uint32_t material,
                                                    const MaterialPrograms& programs) const {
    if (material == NO_INDEX || programs.fallback || !state.materials.alive(material)) return nullptr;
    return &state.materials.at(material);
}

// The returned reference points into cache_ or default_. A later call may resize cache_ or resolve
// the entry anew, so do not keep it across calls.
MaterialPrograms& GlMaterialPrograms::entry_for(const SceneState& state, uint32_t material, uint32_t shading) {
    recent_shading_ = shading;
    if (material == NO_INDEX || !state.materials.alive(material)) {
        // One default entry serves a single shading at a time. When the frame's shading changes
        // back, programs_ still has the earlier programs and nothing is compiled.
        if (default_.shading != shading) default_ = resolve(state, nullptr, shading);
        return default_;
    }
    // Slots are indexed by material: index 7 with 3 entries grows to 8, and the new ones start
    // unresolved.
    if (cache_.size() <= material) cache_.resize(material + 1);
    CacheEntry& entry = cache_[material];
    const MaterialRecord& record = state.materials.at(material);
    // A freed slot can be taken by another material, whose version may be the same number; the
    // generation tells them apart.
    const uint32_t generation = state.materials.id_at(material).generation;
    const ShaderRecord* shader = record.standard ? nullptr : state.shaders.get(record.shader);
    // 0 stands for a standard material or a shader that is gone, so an entry made from a shader
    // with another version is resolved again once that shader disappears.
    const uint32_t shader_version = shader ? shader->version : 0;
    if (!entry.resolved || entry.generation != generation || entry.version != record.version ||
        entry.shader_generation != record.shader.generation || entry.shader_version != shader_version ||
        entry.programs.shading != shading) {
        entry.programs = resolve(state, &record, shading);
        entry.resolved = true;
        entry.generation = generation;
        entry.version = record.version;
        entry.shader_generation = record.shader.generation;
        entry.shader_version = shader_version;
    }
    return entry.programs;
}

}  // namespace engine::render
