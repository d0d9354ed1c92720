/*
 * Loads the species' meshes from the model file on the first mesh request, gives their surfaces
 * materials fitted to each level's distances, and afterwards pushes the season into those
 * materials. One State holds everything: its lock covers the mesh table and the leaf atlas, while
 * the season and the distance overrides are read without it. A season change is stored first, then
 * written to the loaded materials, the impostors and the gathered sets. Materials read the
 * distances and the leaf shader once, when they are made, so overrides must be set before the
 * first mesh request or followed by clear_meshes.
 */
#include "src/decor/tree_models.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/assets/model_reader.h"
#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_sets.h"
#include "src/decor/tree_shaders.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/season.h"
#include "src/temps/tree_kinds.h"

namespace game {
namespace {

// Both values lie outside the 0 to 1 of a real season, so equality with it means that no season
// has been applied yet.
constexpr TreeSeason NONE{-1.0, -1.0};
// 11 November in a common year. day_of_year returns it for text it cannot read, so callers get a
// usable day rather than an error.
constexpr int MALFORMED_DAY = 315;

glm::dvec3 rgb(int r, int g, int b) { return glm::dvec3(r, g, b); }

enum class Level { bark, leaf, far, impostor };

// One "<species>_lod<n>" node of the model file. The materials and levels run parallel to the
// mesh's surfaces, and a surface without a material still holds a null entry.
struct LoadedMesh {
    std::string name;
    int species = tree_species::BROADLEAF;
    std::shared_ptr<engine::Mesh> mesh;
    // One per surface, with the level it was made for.
    std::vector<std::shared_ptr<engine::Material>> materials;
    std::vector<Level> levels;
};

struct State {
    TreeSeason last = NONE;
    // Negative means the season came without a day; the per-species calendar, fresh green and
    // blossom then have nothing to work from.
    double day = -1.0;
    bool following = false;
    // Distances and shader given in place of the profile's (tests).
    std::optional<double> near;
    std::optional<double> mid;
    std::optional<bool> covering;
    // The meshes, made once under the lock and only read afterwards.
    std::mutex lock;
    // Set even when the model file could not be read, so a failed load is not tried again until
    // clear_meshes.
    bool loaded = false;
    std::vector<LoadedMesh> meshes;
    // The leaf atlas, read with the meshes; invalid without the file.
    engine::render::TextureId atlas;
    // The server that made the atlas, compared in clear_meshes so that the texture is not freed on
    // another one.
    engine::render::RenderServer* atlas_server = nullptr;
};

// A function-local static is initialised once even if several threads arrive first, so a worker
// may be the first caller.
State& state() {
    static State s;
    return s;
}

engine::render::RenderServer* server() { return engine::World3D::current().render; }

// 8-bit channels to the 0 to 1 range, so 96, 112, 44 becomes about 0.38, 0.44, 0.17.
glm::vec3 unit(glm::dvec3 c8) { return glm::vec3(c8 / 255.0); }

void set(engine::Material& m, std::string_view name, const engine::render::ShaderValue& v) { m.set_param(name, v); }

// Leaves the material as it is while the season is unknown. Used both when a material is made and
// on each season change.
void set_season(engine::Material& m, int species) {
    const std::optional<TreeSeasonValues> v = TreeModels::season_values(species);
    if (!v) return;
    set(m, "season_turn", static_cast<float>(v->turn));
    set(m, "season_bare", static_cast<float>(v->bare));
    set(m, "season_fresh", static_cast<float>(v->fresh));
    set(m, "blossom", static_cast<float>(v->blossom));
}

// The end of one level must equal the start of the next, since the shaders cross-fade over
// lod_band around that shared distance.
void set_levels(engine::Material& m, double from, double to, bool shadow_level) {
    set(m, "lod_start", static_cast<float>(from));
    set(m, "lod_end", static_cast<float>(to));
    set(m, "lod_band", static_cast<float>(TreeModels::LOD_BAND));
    set(m, "shadow_level", shadow_level ? 1 : 0);
}

void set_leaf_colours(engine::Material& m, const TreeSpecies& sp) {
    set(m, "leaf_color", unit(sp.leaf));
    set(m, "autumn_color", unit(sp.autumn));
    set(m, "fresh_color", glm::vec3(TreeModels::fresh_color(sp.key)));
    set(m, "blossom_color", glm::vec3(Season::blossom_color(sp.key)));
    set(m, "bark_color", unit(sp.bark_a));
}

// The levels chain without a gap: with near 70 and mid 250, bark and leaves cover 0 to 70 m, the
// far mesh 70 to 250 m and the impostor everything from 250 m. The distances are copied into the
// material, so a later change of profile does not reach it.
std::shared_ptr<engine::Material> make_material(Level level, const TreeSpecies& sp, engine::render::TextureId atlas) {
    const double near = TreeModels::lod_near();
    const double mid = TreeModels::lod_mid();
    const bool thin = engine::os::UserArgs::current().has_flag("--feuilles-eclaircies");
    std::shared_ptr<engine::Material> m;
    switch (level) {
    case Level::bark:
        m = std::make_shared<engine::Material>(TreeShaders::shader(TreeShaders::BARK));
        set(*m, "bark_a", unit(sp.bark_a));
        set(*m, "bark_b", unit(sp.bark_b));
        set(*m, "bark_c", unit(sp.bark_c));
        set(*m, "mottle", static_cast<float>(sp.mottle));
        set_levels(*m, 0.0, near, false);
        break;
    case Level::leaf:
    // Near leaves and impostors share one shader; the impostor differs by having no wind, no clump
    // fall and its own distances.
    case Level::impostor:
        m = std::make_shared<engine::Material>(TreeShaders::shader(TreeModels::leaf_shader_path()));
        set_leaf_colours(*m, sp);
        set(*m, "roughness", sp.key == tree_species::MAGNOLIA ? 0.6F : 0.8F);
        set(*m, "clump_fall", level == Level::leaf ? 1 : 0);
        if (thin) set(*m, "thin_share", 0.5F);
        if (atlas.is_valid()) {
            set(*m, "leaf_texture", atlas);
            set(*m, "leaf_atlas_on", 1);
        }
        if (level == Level::impostor) {
            set(*m, "wind_amount", 0.0F);
            set_levels(*m, mid, TreeModels::IMPOSTOR_END, false);
        } else {
            set(*m, "wind_amount", 1.0F);
            set_levels(*m, 0.0, near, false);
        }
        break;
    case Level::far:
        m = std::make_shared<engine::Material>(TreeShaders::shader(TreeShaders::FAR));
        set_leaf_colours(*m, sp);
        if (TreeModels::before()) set(*m, "leaf_texture_mean", glm::vec3(1.0F));
        set_levels(*m, near, mid, true);
        break;
    }
    // Needed for materials made after a season was applied: apply_season returns early on an
    // unchanged season and would not bring them up to date.
    set_season(*m, sp.key);
    return m;
}

// The species key of a mesh name "<species name>_lod<n>", -1 when the name is no species'.
int species_named(std::string_view base) {
    for (const TreeSpecies& sp : TreeModels::SPECIES)
        if (sp.name == base) return sp.key;
    return -1;
}

// The first vertex decides for the whole surface, so a surface must be entirely leaf or entirely
// wood. One without vertex colours counts as bark.
bool is_leaf_surface(const engine::render::SurfaceArrays& arrays) {
    return !arrays.colors.empty() && arrays.colors.front().r > 0.5F;
}

// The leaf atlas as a texture; invalid without a renderer or a readable file (the leaves then
// keep their plain colours). Called under the lock.
engine::render::TextureId read_atlas() {
    engine::render::RenderServer* r = server();
    if (r == nullptr) return {};
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(TreeModels::ATLAS_PATH);
    std::error_code ec;
    // The error_code overload reports a file system error as "not there" instead of throwing on
    // what may be a worker thread.
    if (!path || !std::filesystem::exists(*path, ec)) return {};
    std::optional<engine::io::Image> image = engine::io::read_png(*path, "TreeModels", 4);
    if (!image || !image->is_valid()) return {};
    engine::render::TextureData data;
    data.width = image->width;
    data.height = image->height;
    data.pixels = std::move(image->bytes);
    data.srgb = false;    // shades the shaders tint, not colours
    data.repeat = false;  // cells of an atlas
    return r->texture_create(data);
}

// Reads the model file into the mesh table. Called once, under the lock.
void load_meshes(State& s) {
    // Read before the nodes, because make_material binds the atlas while the leaf materials are
    // being made.
    s.atlas = read_atlas();
    s.atlas_server = server();
    const engine::assets::ModelReadResult read = engine::assets::ModelReader::read(TreeModels::MODELS_PATH);
    // The table stays empty, and each mesh request then returns null.
    if (!read) return;
    const engine::assets::ModelData& model = *read.model;
    for (const engine::assets::ModelNode& node : model.nodes) {
        if (node.mesh < 0 || node.mesh >= static_cast<int>(model.meshes.size())) continue;
        const std::string_view name = node.name;
        const size_t at = name.find("_lod");
        // The name must hold "_lod" exactly once: "chene_lod0" splits into "chene" and "0", while
        // a name with a second "_lod" is skipped.
        if (at == std::string_view::npos || name.find("_lod", at + 1) != std::string_view::npos) continue;
        const int key = species_named(name.substr(0, at));
        const std::string_view digits = name.substr(at + 4);
        // The empty test is needed because all_of is true for an empty range, and stoi would then
        // throw.
        if (key < 0 || digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int level = std::stoi(std::string(digits));
        const TreeSpecies& sp = TreeModels::species(key);
        LoadedMesh loaded;
        loaded.name = std::string(name);
        loaded.species = key;
        loaded.mesh = std::make_shared<engine::Mesh>();
        const engine::assets::ModelMesh& mesh = model.meshes[static_cast<size_t>(node.mesh)];
        glm::mat4 to_root = node.transform.to_mat4();
        // Climbs to the root, multiplying each parent on the left, so a vertex goes through its
        // own node's transform first and the root's last.
        for (int up = node.parent; up >= 0 && up < static_cast<int>(model.nodes.size()); up = model.nodes[static_cast<size_t>(up)].parent)
            to_root = model.nodes[static_cast<size_t>(up)].transform.to_mat4() * to_root;
        for (size_t i = 0; i < mesh.surfaces.size(); ++i) {
            // A copy, since several nodes may point to the same model mesh, each with its own
            // transform to bake in.
            engine::render::SurfaceArrays arrays = mesh.surfaces[i].arrays;
            for (glm::vec3& p : arrays.positions) p = glm::vec3(to_root * glm::vec4(p, 1.0F));
            std::shared_ptr<engine::Material> material;
            Level lv = Level::bark;
            if (level == 0) {
                // At the near level each surface gets its own material, leaf or bark by its vertex
                // colour.
                lv = is_leaf_surface(arrays) ? Level::leaf : Level::bark;
                material = make_material(lv, sp, s.atlas);
            } else if ((level == 1 || level == 2) && i == 0) {
                // The far and impostor levels give a material to their first surface alone.
                // Further surfaces, and levels from 3 up, keep a null material and the bark tag.
                lv = level == 1 ? Level::far : Level::impostor;
                material = make_material(lv, sp, s.atlas);
            }
            // The arrays are moved from here on, so the leaf test above has to come first.
            auto kept = std::make_shared<const engine::render::SurfaceArrays>(std::move(arrays));
            loaded.mesh->add_kept_surface(kept, material ? material->id() : engine::render::MaterialId{},
                                          engine::digest_of(*kept));
            // Pushed even when null, so that index i means the same surface here, in the levels
            // and in the mesh; surface_param and each_near_leaf_material count on it.
            loaded.materials.push_back(material);
            loaded.levels.push_back(lv);
        }
        s.meshes.push_back(std::move(loaded));
    }
}

// Loads on the first call. The mutex is not recursive, so nothing reached from load_meshes may ask
// for a mesh. The reference outlives the guard, so clear_meshes must not run while a caller still
// walks the table.
const std::vector<LoadedMesh>& meshes() {
    State& s = state();
    const std::scoped_lock guard(s.lock);
    if (!s.loaded) {
        s.loaded = true;
        load_meshes(s);
    }
    return s.meshes;
}

// The loaded meshes without loading them.
const std::vector<LoadedMesh>* loaded_meshes() {
    State& s = state();
    const std::scoped_lock guard(s.lock);
    // Null before the first load, which keeps a season change from reading the model file;
    // materials made later pick the season up in make_material.
    return s.loaded ? &s.meshes : nullptr;
}

// An unknown species resolves to broadleaf, so level 1 of an unlisted key asks for "feuillu_lod1".
std::shared_ptr<engine::Mesh> level_mesh(int species, int level) {
    const TreeSpecies& sp = TreeModels::species(species);
    std::string name(sp.name);
    name += "_lod" + std::to_string(level);
    return TreeModels::mesh_named(name);
}

}  // namespace

// The row order is the impostor slot order, and index_of falls back on the broadleaf row by its
// position, so rows cannot be moved or inserted without changing both. The names must match the
// node names of the model file, before "_lod".
const std::array<TreeSpecies, 10> TreeModels::SPECIES = {{
    {tree_species::PLANE, "platane", 0.33, 0.021, rgb(96, 112, 44), rgb(158, 146, 78), rgb(150, 145, 118),
     rgb(96, 92, 72), rgb(196, 188, 150), 1.0},
    {tree_species::LIME, "tilleul", 0.3, 0.018, rgb(92, 116, 42), rgb(172, 160, 82), rgb(104, 98, 88),
     rgb(70, 64, 58), rgb(104, 98, 88), 0.0},
    {tree_species::MAGNOLIA, "magnolia", 0.3, 0.017, rgb(34, 56, 28), rgb(60, 70, 30), rgb(92, 92, 86),
     rgb(66, 66, 60), rgb(92, 92, 86), 0.0},
    {tree_species::MAPLE, "erable", 0.3, 0.016, rgb(88, 118, 46), rgb(186, 128, 62), rgb(96, 92, 84),
     rgb(62, 58, 52), rgb(96, 92, 84), 0.0},
    {tree_species::OAK, "chene", 0.32, 0.019, rgb(70, 92, 36), rgb(138, 108, 60), rgb(108, 100, 88),
     rgb(66, 60, 52), rgb(108, 100, 88), 0.0},
    {tree_species::HORSE_CHESTNUT, "marronnier", 0.34, 0.019, rgb(64, 92, 36), rgb(136, 98, 56),
     rgb(104, 92, 80), rgb(70, 62, 52), rgb(104, 92, 80), 0.0},
    {tree_species::CONIFER, "conifere", 0.3, 0.019, rgb(42, 60, 48), rgb(42, 60, 48), rgb(86, 64, 52),
     rgb(56, 42, 34), rgb(86, 64, 52), 0.0},
    {tree_species::BROADLEAF, "feuillu", 0.3, 0.017, rgb(84, 110, 44), rgb(156, 138, 72), rgb(88, 82, 72),
     rgb(56, 52, 46), rgb(88, 82, 72), 0.0},
    {tree_species::LIQUIDAMBAR, "liquidambar", 0.27, 0.016, rgb(70, 100, 40), rgb(196, 96, 47),
     rgb(96, 88, 78), rgb(60, 54, 48), rgb(96, 88, 78), 0.0},
    {tree_species::GINKGO, "ginkgo", 0.22, 0.016, rgb(96, 124, 50), rgb(228, 209, 51), rgb(110, 102, 92),
     rgb(70, 64, 58), rgb(110, 102, 92), 0.0},
}};

int TreeModels::index_of(int species) {
    for (size_t i = 0; i < SPECIES.size(); ++i)
        if (SPECIES[i].key == species) return static_cast<int>(i);
    // The position of the broadleaf row, counted from 0; it keeps the result a valid index for any
    // key.
    return 7;
}

const TreeSpecies& TreeModels::species(int key) { return SPECIES[static_cast<size_t>(index_of(key))]; }

// Bits above the mask are ignored: 265 & 0xFF is 9, so variants 265 and 9 give the same species.
int TreeModels::species_of(int variant) {
    const int bits = variant & MODEL_MASK;
    for (const TreeSpecies& sp : SPECIES)
        if (sp.key == bits) return bits;
    return tree_species::BROADLEAF;
}

// For a broadleaf 15 m high with a 12 m crown, s is 1.5, the model's crown would be 2 x 0.3 x 15 =
// 9 m, and w is 12 / 9 = 1.33: the tree is scaled by 2.0 across and 1.5 upward. The crown factor
// can also narrow, down to 0.7, as a 6 m crown would.
glm::dmat3 TreeModels::instance_basis(int species_key, double height, double crown, double angle) {
    const double s = std::clamp(height / REF_HEIGHT, 0.25, 3.5);
    double w = 1.0;
    // Both tests matter: a crown of 0 means unknown and keeps the model's proportions, and a
    // height of 0 would divide by zero.
    if (crown > 0.0 && height > 0.0) w = std::clamp(crown / (2.0 * species(species_key).rh * height), 0.7, 1.4);
    const double c = std::cos(angle);
    const double n = std::sin(angle);
    // Columns: the turned x axis, the vertical, the turned z axis.
    const glm::dvec3 x{c, 0.0, -n};
    const glm::dvec3 z{n, 0.0, c};
    return glm::dmat3(x * (s * w), glm::dvec3(0.0, s, 0.0), z * (s * w));
}

// Uses the same height clamp as instance_basis, so the radius follows the drawn trunk, then adds a
// quarter; the crown widening is not counted. A 15 m broadleaf gives 0.017 x 10 x 1.5 x 1.25 =
// 0.32 m.
double TreeModels::trunk_radius(int species_key, double height) {
    return species(species_key).trunk_r * REF_HEIGHT * std::clamp(height / REF_HEIGHT, 0.25, 3.5) * 1.25;
}

std::shared_ptr<engine::Mesh> TreeModels::mesh_named(std::string_view name) {
    for (const LoadedMesh& m : meshes())
        if (m.name == name) return m.mesh;
    return nullptr;
}

std::shared_ptr<engine::Mesh> TreeModels::near_mesh(int species) { return level_mesh(species, 0); }
std::shared_ptr<engine::Mesh> TreeModels::far_mesh(int species) { return level_mesh(species, 1); }
std::shared_ptr<engine::Mesh> TreeModels::impostor_mesh(int species) { return level_mesh(species, 2); }

double TreeModels::lod_near() { return state().near.value_or(FurnitureQuality::profile().tree_near); }
double TreeModels::lod_mid() { return state().mid.value_or(FurnitureQuality::profile().tree_mid); }

// Does not touch materials already made; they keep the distances and the shader they were created
// with.
void TreeModels::set_lod_distances(double near, double mid, bool covering_shader) {
    State& s = state();
    s.near = near;
    s.mid = mid;
    s.covering = covering_shader;
}

void TreeModels::clear_lod_distances() {
    State& s = state();
    s.near.reset();
    s.mid.reset();
    s.covering.reset();
}

bool TreeModels::covering() {
    if (const std::optional<bool> c = state().covering) return *c;
    const std::string preset = FurnitureQuality::preset();
    return preset == "eleve" || preset == "ultra";
}

std::string_view TreeModels::leaf_shader_path() {
    return covering() ? TreeShaders::LEAVES_COVERING : TreeShaders::LEAVES;
}

// The bareness is that of the common tree; season_values replaces it with the species' own when a
// day is known.
TreeSeason TreeModels::season_for_day(double day) {
    return {Season::leaf_turn(day), Season::leaf_bare(tree_species::COMMON, day)};
}

void TreeModels::apply_season(TreeSeason season, double day) {
    State& s = state();
    // The day counts as well as the season, because fresh green, blossom and each species'
    // bareness depend on it even when turn and bare stay equal.
    if (season == s.last && day == s.day) return;
    // Stored before any material is written, since set_season reads the values back through
    // season_values.
    s.last = season;
    s.day = day;
    // Without a day the litter is estimated from the season: turn 1 and bare 0.5 give max(0.6,
    // 0.4) = 0.6, and bare 0.9 gives 1.08, clamped to 1.
    const double litter = day >= 0.0 ? Season::litter(day)
                                     : std::clamp(std::max(1.2 * season.bare, 0.4 * season.turn), 0.0, 1.0);
    if (engine::render::RenderServer* r = server()) r->global_shader_parameter_set("fallen_leaves", static_cast<float>(litter));
    const std::vector<LoadedMesh>* loaded = loaded_meshes();
    if (loaded == nullptr) return;
    for (const LoadedMesh& m : *loaded)
        for (const std::shared_ptr<engine::Material>& material : m.materials)
            if (material) set_season(*material, m.species);
    TreeImpostors::apply_season();
    TreeSets::apply_season();
}

TreeSeason TreeModels::last_season() { return state().last; }
double TreeModels::last_day() { return state().day; }

// The evergreen test comes first, so an evergreen stays in leaf even when `common` says bare.
double TreeModels::species_bare(int species, double day, double common) {
    if (!seasonal(species)) return 0.0;
    if (day < 0.0) return common;
    return Season::leaf_bare(species, day);
}

bool TreeModels::seasonal(int species) { return !tree_species::evergreen(species); }

// The turn is shared by all species, while bareness and blossom follow the species. Fresh green
// and blossom are 0 without a day, and fresh green is also 0 for an evergreen.
std::optional<TreeSeasonValues> TreeModels::season_values(int species) {
    const State& s = state();
    if (s.last == NONE) return std::nullopt;
    TreeSeasonValues v;
    v.turn = s.last.turn;
    v.bare = species_bare(species, s.day, s.last.bare);
    v.fresh = s.day >= 0.0 && seasonal(species) ? Season::leaf_fresh(s.day) : 0.0;
    v.blossom = s.day >= 0.0 ? Season::blossom(species, s.day) : 0.0;
    return v;
}

namespace {

// Does nothing before the meshes are loaded, and the setting is not remembered for materials made
// later.
template <class Fn>
void each_near_leaf_material(Fn&& fn) {
    const std::vector<LoadedMesh>* loaded = loaded_meshes();
    if (loaded == nullptr) return;
    for (const LoadedMesh& m : *loaded) {
        if (!m.name.ends_with("_lod0")) continue;
        for (size_t i = 0; i < m.materials.size(); ++i)
            if (m.materials[i] && m.levels[i] == Level::leaf) fn(*m.materials[i]);
    }
}

}  // namespace

// Written to the gathered sets as well, because tiles draw their trees with those rather than with
// the per-species meshes.
void TreeModels::set_clump_fall(bool on) {
    each_near_leaf_material([on](engine::Material& m) { m.set_param("clump_fall", on ? 1 : 0); });
    TreeSets::set_leaf_param("clump_fall", on ? 1 : 0);
}

void TreeModels::set_leaf_thinning(float share) {
    each_near_leaf_material([share](engine::Material& m) { m.set_param("thin_share", share); });
    TreeSets::set_leaf_param("thin_share", share);
}

void TreeModels::follow_season() {
    State& s = state();
    // A second connection would run apply_season twice per change. Neither clear nor clear_meshes
    // resets the flag, as the connection itself remains.
    if (s.following) return;
    s.following = true;
    Season::changed().connect(
        [](const SeasonChange& change) { apply_season(TreeSeason{change.turn, change.bare}, change.day); });
}

// 2024-03-01 gives 61: 60 days separate it from 1 January, and the count starts at 1. Parts after
// the third are ignored.
int TreeModels::day_of_year(std::string_view date) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t at = date.find('-', from);
        parts.push_back(date.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    if (parts.size() < 3) return MALFORMED_DAY;
    const auto number = [](std::string_view text, int& out) {
        if (text.empty()) return false;
        int v = 0;
        for (char c : text) {
            // The bound is tested before multiplying, so v never passes 1000009 and cannot
            // overflow; a longer number is refused.
            if (c < '0' || c > '9' || v > 100000) return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    // The day is taken from the first two characters of its part, so "2024-03-01T08:00" still
    // reads as the 1st.
    if (!number(parts[0], year) || !number(parts[1], month) || !number(parts[2].substr(0, 2), day))
        return MALFORMED_DAY;
    // Civil days from 1970-01-01 (proleptic Gregorian), so a month or a day past its end rolls
    // over as the calendar does.
    const auto days_from_civil = [](long y, long m, long d) {
        // Years are counted from March, which puts the leap day at the very end of a year; January
        // and February therefore belong to the year before.
        y -= m <= 2 ? 1 : 0;
        const long era = (y >= 0 ? y : y - 399) / 400;
        const long yoe = y - era * 400;
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    // The month is checked because the formula needs 1 to 12. The day is left to roll over:
    // 2023-02-30 gives 61, the same as 2 March.
    if (month < 1 || month > 12) return MALFORMED_DAY;
    return static_cast<int>(days_from_civil(year, month, day) - days_from_civil(year, 1, 1)) + 1;
}

// The three sources all pass through day_of_year, so they count days alike. A "--date=" that
// cannot be read gives the malformed day, not the system date.
int TreeModels::game_day_of_year(const WorldClock* cycle) {
    char text[48];
    if (cycle != nullptr) {
        const GameDate d = cycle->date();
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d", d.year, d.month, d.day);
        return day_of_year(text);
    }
    if (const auto arg = engine::os::UserArgs::current().value_of("--date=")) return day_of_year(*arg);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return day_of_year(text);
}

// Red rises more than green and blue drops, which pulls the leaf toward yellow: broadleaf goes
// from 0.33, 0.43, 0.17 to 0.49, 0.60, 0.15. Red and green are capped at 1.
glm::dvec3 TreeModels::fresh_color(int species_key) {
    const glm::dvec3 c = species(species_key).leaf / 255.0;
    return {std::min(1.5 * c.r, 1.0), std::min(1.38 * c.g, 1.0), 0.85 * c.b};
}

bool TreeModels::before() {
    static const bool on = engine::os::UserArgs::current().has_flag("--vegetation-avant");
    return on;
}

// Never triggers a load. Null also stands for an unknown mesh, a surface out of range or a surface
// without a material.
const engine::render::ShaderValue* TreeModels::surface_param(std::string_view mesh, int surface, std::string_view name) {
    engine::render::RenderServer* r = server();
    const std::vector<LoadedMesh>* loaded = loaded_meshes();
    if (r == nullptr || loaded == nullptr) return nullptr;
    for (const LoadedMesh& m : *loaded) {
        if (m.name != mesh || surface < 0 || surface >= static_cast<int>(m.materials.size())) continue;
        const auto& material = m.materials[static_cast<size_t>(surface)];
        return material ? r->material_get_param(material->id(), name) : nullptr;
    }
    return nullptr;
}

// The materials keep their last values; the next apply_season goes through even if it repeats the
// season that was forgotten.
void TreeModels::clear() {
    State& s = state();
    s.last = NONE;
    s.day = -1.0;
}

void TreeModels::clear_meshes() {
    // Done before the lock is taken, because a call from there back into the mesh table would
    // block on a mutex this thread already held.
    TreeImpostors::clear();
    TreeSets::clear();
    State& s = state();
    const std::scoped_lock guard(s.lock);
    s.meshes.clear();
    s.loaded = false;
    // The id means something to the server that created it alone, so after a change of renderer it
    // is dropped without being freed.
    if (s.atlas.is_valid() && s.atlas_server != nullptr && s.atlas_server == server()) s.atlas_server->free(s.atlas);
    s.atlas = {};
    s.atlas_server = nullptr;
}

}  // namespace game
