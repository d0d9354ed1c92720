/*
 * Builds one card of unit half width from the broadleaf card, and one material whose per-slot
 * parameters give it back each species' size, colours and atlas place. The first call to mesh or
 * material makes both under a lock; the season is written by a separate step that can be repeated
 * later. The generated shader reads the slot from the instance data and picks its values by it.
 * Parameter names on both sides come from entry, so an array renamed in the C++ writes must be
 * renamed in shader_code too.
 */
#include "src/decor/tree_impostors.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <optional>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/made_once.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_shaders.h"

namespace game {
namespace {

// The lock guards the flag and both pointers. The material is held here because the mesh's surface
// refers to it only by id.
struct State {
    std::mutex lock;
    bool made = false;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material;
};

State& state() {
    static State s;
    return s;
}

// The kept arrays of a species' impostor card, null without one.
std::shared_ptr<const engine::render::SurfaceArrays> card(int species) {
    const std::shared_ptr<engine::Mesh> m = TreeModels::impostor_mesh(species);
    if (!m || m->surface_count() == 0) return nullptr;
    return m->kept_arrays(0);
}

glm::vec2 min_uv(const engine::render::SurfaceArrays& a) {
    if (a.uvs.empty()) return glm::vec2(0.0F);
    // The lowest u and the lowest v are taken separately, giving the corner of the card's box in
    // the atlas even if no vertex lies there.
    glm::vec2 lo(std::numeric_limits<float>::max());
    for (const glm::vec2& uv : a.uvs) lo = glm::min(lo, uv);
    return lo;
}

const engine::render::ShaderValue* param(engine::render::RenderServer& r, engine::render::MaterialId m, std::string_view name) {
    return r.material_get_param(m, name);
}

// The per-slot colours and card sizes, from each slot species' impostor material.
void fill_slots(engine::Material& shared) {
    engine::render::RenderServer* r = engine::World3D::current().render;
    if (r == nullptr) return;
    // Each pair holds the array name in the shared material, then the parameter name in a species'
    // own material.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> COPIED = {{{"leaf_colors", "leaf_color"},
                                                                                      {"autumn_colors", "autumn_color"},
                                                                                      {"bark_colors", "bark_color"},
                                                                                      {"fresh_colors", "fresh_color"},
                                                                                      {"blossom_colors", "blossom_color"},
                                                                                      {"roughnesses", "roughness"}}};
    // Slots past the end of the species table are filled too, with the last species' values, so
    // the uniforms of these slots are not left out.
    for (int i = 0; i < TreeImpostors::SLOTS; ++i) {
        const int species = TreeImpostors::species_of_slot(i);
        const std::shared_ptr<engine::Mesh> m = TreeModels::impostor_mesh(species);
        if (m && m->surface_count() > 0) {
            for (const auto& [array, name] : COPIED)
                if (const engine::render::ShaderValue* v = param(*r, m->surface_material(0), name))
                    shared.set_param(TreeImpostors::entry(array, i), *v);
        }
        // A species without a card gets half width 0 here, which collapses its instances to a line
        // in the vertex code, so they draw nothing.
        shared.set_param(TreeImpostors::entry("half_widths", i), static_cast<float>(TreeImpostors::half_width(species)));
        shared.set_param(TreeImpostors::entry("uv_offsets", i), glm::vec2(TreeImpostors::uv_offset(species)));
    }
}

// Made under the lock.
void make(State& s) {
    const std::shared_ptr<engine::Mesh> base = TreeModels::impostor_mesh(TreeImpostors::BASE_SPECIES);
    const auto arrays = card(TreeImpostors::BASE_SPECIES);
    if (!base || !arrays) return;
    const float half = static_cast<float>(TreeImpostors::half_width(TreeImpostors::BASE_SPECIES));
    // A copy, since the positions are rescaled below and the broadleaf's own mesh must keep its
    // size.
    engine::render::SurfaceArrays unit = *arrays;
    if (half > 0.0F)
        for (glm::vec3& p : unit.positions) {
            // With a half width of 2.5, a corner at x = 2.5 becomes 1; the shader then multiplies
            // by the slot's half width, so a species of 3 gets its corner at 3. Heights are left
            // as they are.
            p.x /= half;
            p.z /= half;
        }
    // The covering choice is fixed when the material is made; a later change shows only after
    // clear and a new make.
    const engine::render::ShaderId shader =
        TreeShaders::shader(TreeModels::covering() ? TreeShaders::IMPOSTOR_COVERING : TreeShaders::IMPOSTOR);
    s.material = engine::Material::copy_with_shader(base->surface_material(0), shader);
    if (!s.material) return;
    s.mesh = std::make_shared<engine::Mesh>();
    s.mesh->add_surface(unit, s.material->id());
    fill_slots(*s.material);
}

void ensure_made() {
    State& s = state();
    // The species meshes first, outside this lock: their load takes the models' own lock.
    (void)TreeModels::impostor_mesh(TreeImpostors::BASE_SPECIES);
    // apply_season takes the state's lock itself, so it is handed over apart from make, which runs
    // with that lock held.
    make_once(s.lock, s.made, [&s] { make(s); }, [] { TreeImpostors::apply_season(); });
}

}  // namespace

// An unknown key is drawn as the first species in the table rather than refused.
int TreeImpostors::slot(int species) {
    for (size_t i = 0; i < TreeModels::SPECIES.size(); ++i)
        if (TreeModels::SPECIES[i].key == species) return static_cast<int>(i);
    return 0;
}

int TreeImpostors::species_of_slot(int s) {
    const int at = std::clamp(s, 0, static_cast<int>(TreeModels::SPECIES.size()) - 1);
    return TreeModels::SPECIES[static_cast<size_t>(at)].key;
}

std::shared_ptr<engine::Mesh> TreeImpostors::mesh() {
    ensure_made();
    // The pointer is copied under the lock, so a clear on another thread cannot release the mesh
    // midway, and the caller's copy keeps it alive afterwards.
    const std::scoped_lock guard(state().lock);
    return state().mesh;
}

std::shared_ptr<engine::Material> TreeImpostors::material() {
    ensure_made();
    const std::scoped_lock guard(state().lock);
    return state().material;
}

double TreeImpostors::half_width(int species) {
    const auto a = card(species);
    if (!a || a->positions.empty()) return 0.0;
    float lo = std::numeric_limits<float>::max();
    // lowest() is the most negative float; min() would be the smallest positive one and give a
    // wrong width for a card wholly at negative x.
    float hi = std::numeric_limits<float>::lowest();
    for (const glm::vec3& p : a->positions) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    return 0.5 * static_cast<double>(hi - lo);
}

glm::dvec2 TreeImpostors::uv_offset(int species) {
    const auto a = card(species);
    const auto b = card(BASE_SPECIES);
    if (!a || !b) return glm::dvec2(0.0);
    // Added to the shared card's coordinates, this shift lands on the species' card: corners at
    // (0.50, 0.25) and (0.25, 0.00) give (0.25, 0.25). It moves without scaling, so it relies on
    // cards of equal size in the atlas.
    return glm::dvec2(min_uv(*a) - min_uv(*b));
}

void TreeImpostors::apply_season() {
    std::shared_ptr<engine::Material> m;
    {
        const std::scoped_lock guard(state().lock);
        // The lock is held only for this copy, and the parameters are written after its release.
        m = state().material;
    }
    if (m) (void)write_season(*m);
}

bool TreeImpostors::write_season(engine::Material& m) {
    // All slots are read before the first write, so one unknown season leaves the material as it
    // was instead of half updated.
    std::array<TreeSeasonValues, SLOTS> values{};
    for (int i = 0; i < SLOTS; ++i) {
        const std::optional<TreeSeasonValues> v = TreeModels::season_values(species_of_slot(i));
        if (!v) return false;
        values[static_cast<size_t>(i)] = *v;
    }
    // The turn is one value for the whole material, taken from slot 0; the other season values are
    // per slot.
    m.set_param("season_turn", static_cast<float>(values[0].turn));
    for (int i = 0; i < SLOTS; ++i) {
        const TreeSeasonValues& v = values[static_cast<size_t>(i)];
        m.set_param(entry("season_bares", i), static_cast<float>(v.bare));
        m.set_param(entry("season_freshes", i), static_cast<float>(v.fresh));
        m.set_param(entry("blossoms", i), static_cast<float>(v.blossom));
    }
    return true;
}

std::string TreeImpostors::picker(std::string_view type, std::string_view array) {
    std::string decl;
    for (int i = 0; i < SLOTS; ++i) decl += "uniform " + std::string(type) + " " + entry(array, i) + ";\n";
    decl += std::string(type) + " pick_" + std::string(array) + "(int s) {\n";
    // Tests slots 0 to 14; the final return serves slot 15 and any number out of range, so each
    // path returns a value.
    for (int i = 0; i < SLOTS - 1; ++i) decl += "    if (s == " + std::to_string(i) + ") return " + entry(array, i) + ";\n";
    decl += "    return " + entry(array, SLOTS - 1) + ";\n}\n";
    return decl;
}

std::string TreeImpostors::entry(std::string_view array, int s) { return std::string(array) + "_" + std::to_string(s); }

engine::render::ShaderCode TreeImpostors::shader_code(bool covering) {
    engine::render::ShaderCode c;
    c.declarations = R"(
uniform float season_turn;
float tree_hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
)";
    for (const char* a : {"leaf_colors", "autumn_colors", "bark_colors", "fresh_colors", "blossom_colors"})
        c.declarations += picker("vec3", a);
    for (const char* a : {"roughnesses", "half_widths", "season_bares", "season_freshes", "blossoms"})
        c.declarations += picker("float", a);
    c.declarations += picker("vec2", "uv_offsets");
    // The slot travels as a float, so 0.5 is added before the cut to an integer: 2.9999 still
    // gives 3.
    c.vertex = R"(
    int s = int(INSTANCE_CUSTOM.x + 0.5);
    VERTEX.xz *= pick_half_widths(s);
    UV += pick_uv_offsets(s);
)";
    // Leaves thin out in clumps, as the hash is constant within 1.5 m cubes of world space. At
    // bare 1 and THINNING 0.7, leaf texels with a hash of 0.3 or more vanish, about 70 % of them;
    // at bare 0 none do, since the hash stays below 1. Bark is not thinned.
    c.fragment = R"(
    int s = int(INSTANCE_CUSTOM.x + 0.5);
    vec3 c = mix(pick_leaf_colors(s), pick_autumn_colors(s), clamp(season_turn, 0.0, 1.0));
    c = mix(c, pick_fresh_colors(s), clamp(pick_season_freshes(s), 0.0, 1.0) * 0.6);
    c = mix(c, pick_blossom_colors(s), clamp(pick_blossoms(s), 0.0, 1.0) * 0.5);
    vec4 texel = tree_card_texel(UV);
    float leafy = COLOR.r > 0.5 && texel.r > 0.5 ? 1.0 : 0.0;
    float h = tree_hash(floor(WORLD_POSITION / 1.5));
    float bare = clamp(pick_season_bares(s), 0.0, 1.0);
    vec3 col = mix(pick_bark_colors(s), c * tree_leaf_shade(texel), leafy);
    ALPHA = texel.a < 0.5 || (leafy > 0.5 && h >= 1.0 - bare * THINNING) ? 0.0 : tree_lod_keep(WORLD_POSITION);
    ALBEDO = pow(col, vec3(2.2));
    ROUGHNESS = pick_roughnesses(s);
)";
    // The covering cards keep more of a bare crown, so that far streets stay dressed.
    c.declarations += covering ? "const float THINNING = 0.7;\n" : "const float THINNING = 0.85;\n";
    // The fragment code marks dropped pixels with alpha 0, so they are cut out rather than blended
    // and the cards need no sorting.
    c.transparency = engine::render::Transparency::alpha_scissor;
    c.cull = engine::render::CullMode::disabled;  // crossed cards are seen from both sides
    return c;
}

void TreeImpostors::clear() {
    State& s = state();
    const std::scoped_lock guard(s.lock);
    s.made = false;
    s.mesh.reset();
    s.material.reset();
}

}  // namespace game
