/*
 * Builds, on the first request for either mesh, one merged near mesh and one merged far mesh, and
 * keeps them in a single static state behind a mutex. A walk over the impostor slots tags each
 * species' vertices with its slot and notes the materials they came with; these then supply the
 * slot-by-slot parameters of two shared materials. The season is written as a separate step after
 * the making, and can be rewritten at will. clear() empties the state, so the next request builds
 * everything again.
 */
#include "src/decor/tree_sets.h"

#include <array>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/made_once.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_shaders.h"

namespace game {
namespace {

struct State {
    std::mutex lock;
    bool made = false;
    std::shared_ptr<engine::Mesh> near;
    std::shared_ptr<engine::Mesh> far;
    std::shared_ptr<engine::Material> leaves;  // the near level's, bark included
    std::shared_ptr<engine::Material> far_material;
};

State& state() {
    static State s;
    return s;
}

// The arrays of several species laid end to end, each vertex tagged with its species' slot.
struct Gathered {
    engine::render::SurfaceArrays arrays;
    // Set once some species really brings the array. Sizes can't tell, since put() pads the
    // missing ones.
    bool normals = false, colors = false, uvs = false, uv2s = false;

    // Appends n entries whatever the source holds, so that each attribute stays as long as the
    // positions. With 100 vertices that have uvs, then 50 that have none, uvs ends at 150 entries,
    // the last 50 holding the fill.
    template <typename T>
    static void put(std::vector<T>& into, const std::vector<T>& from, size_t base, size_t n, T fill, bool& had) {
        into.resize(base, fill);
        if (from.size() == n) {
            into.insert(into.end(), from.begin(), from.end());
            had = true;
        } else {
            into.resize(base + n, fill);
        }
    }

    void add(const engine::render::SurfaceArrays& from, int slot) {
        engine::render::SurfaceArrays& a = arrays;
        const size_t base = a.positions.size();
        const size_t n = from.positions.size();
        a.positions.insert(a.positions.end(), from.positions.begin(), from.positions.end());
        put(a.normals, from.normals, base, n, glm::vec3(0.0F, 1.0F, 0.0F), normals);
        put(a.colors, from.colors, base, n, glm::vec4(1.0F), colors);
        put(a.uvs, from.uvs, base, n, glm::vec2(0.0F), uvs);
        put(a.uv2s, from.uv2s, base, n, glm::vec2(0.0F), uv2s);
        // resize gives the value to the new entries only; those of earlier species keep their own
        // slot.
        a.custom.resize(base + n, glm::vec4(static_cast<float>(slot), 0.0F, 0.0F, 0.0F));
        const auto first = static_cast<uint32_t>(base);
        // The gathered surface is indexed throughout, so a species without indices gets one per
        // vertex, in order. Indices are shifted by the vertices already there: after 100 vertices,
        // a species' index 5 becomes 105.
        if (from.indices.empty()) {
            for (uint32_t i = 0; i < n; ++i) a.indices.push_back(first + i);
        } else {
            for (const uint32_t i : from.indices) a.indices.push_back(first + i);
        }
    }

    // The arrays, without those no species had.
    engine::render::SurfaceArrays finish() {
        if (!normals) arrays.normals.clear();
        if (!colors) arrays.colors.clear();
        if (!uvs) arrays.uvs.clear();
        if (!uv2s) arrays.uv2s.clear();
        // Moves the arrays out, so test for emptiness before this call and add nothing after it.
        return std::move(arrays);
    }
};

// A surface whose arrays stay readable (tests, the fixtures that check the gathering).
void add_kept(engine::Mesh& mesh, engine::render::SurfaceArrays arrays, engine::render::MaterialId material) {
    auto kept = std::make_shared<const engine::render::SurfaceArrays>(std::move(arrays));
    // The digest is taken from the kept copy, as the parameter has been moved from.
    mesh.add_kept_surface(kept, material, engine::digest_of(*kept));
}

// Judges the whole surface by its first vertex; one without colours counts as bark.
bool is_leaf_surface(const engine::render::SurfaceArrays& a) { return !a.colors.empty() && a.colors.front().r > 0.5F; }

// The slot's species' material of one level, in the order the slots are filled.
using SlotMaterials = std::array<engine::render::MaterialId, TreeImpostors::SLOTS>;

// Where a shared material takes each slot's values from: the slot species' own material of a
// level, and the values it holds.
struct SlotSources {
    SlotMaterials materials{};
    std::span<const TreeShaders::SlotValue> values;
};

// A copy of the broadleaf's material of the first sources on the gathered shader, holding every
// slot's values.
std::shared_ptr<engine::Material> shared_material(std::string_view path, std::initializer_list<SlotSources> sources) {
    engine::render::RenderServer* r = engine::World3D::current().render;
    const engine::render::MaterialId base =
        sources.begin()->materials[static_cast<size_t>(TreeModels::index_of(TreeImpostors::BASE_SPECIES))];
    // Without a renderer or a broadleaf material there is nothing to copy, and the caller then
    // leaves that level's mesh null.
    if (r == nullptr || !base.is_valid()) return nullptr;
    std::shared_ptr<engine::Material> m =
        engine::Material::copy_with_shader(base, TreeShaders::shader(std::string(path) + std::string(TreeShaders::GATHERED)));
    if (!m) return nullptr;
    for (const SlotSources& from : sources)
        for (int i = 0; i < TreeImpostors::SLOTS; ++i) {
            const engine::render::MaterialId source = from.materials[static_cast<size_t>(i)];
            if (!source.is_valid()) continue;
            // A parameter the source lacks is passed over. For slot 3, "leaf_color" goes into
            // "leaf_colors_3".
            for (const TreeShaders::SlotValue& v : from.values)
                if (const engine::render::ShaderValue* value = r->material_get_param(source, v.value))
                    m->set_param(TreeImpostors::entry(v.array, i), *value);
        }
    return m;
}

// Made under the lock.
void make(State& s) {
    Gathered near, far;
    SlotMaterials bark_of{}, leaves_of{}, far_of{};
    for (int slot = 0; slot < TreeImpostors::SLOTS; ++slot) {
        const int species = TreeImpostors::species_of_slot(slot);
        // Repeated slots still get their materials, so their parameters are filled, but their
        // geometry is not added a second time.
        const bool own = TreeImpostors::slot(species) == slot;  // slots past the table repeat the last species
        const auto i = static_cast<size_t>(slot);
        if (const std::shared_ptr<engine::Mesh> m = TreeModels::near_mesh(species)) {
            for (int k = 0; k < m->surface_count(); ++k) {
                const std::shared_ptr<const engine::render::SurfaceArrays>& a = m->kept_arrays(k);
                // Without readable arrays a surface can't be told as leaf or bark, so it gives
                // neither material nor geometry.
                if (!a) continue;
                (is_leaf_surface(*a) ? leaves_of : bark_of)[i] = m->surface_material(k);
                if (own) near.add(*a, slot);
            }
        }
        if (const std::shared_ptr<engine::Mesh> m = TreeModels::far_mesh(species); m && m->surface_count() > 0) {
            far_of[i] = m->surface_material(0);
            if (own && m->kept_arrays(0)) far.add(*m->kept_arrays(0), slot);
        }
    }
    // The leaf sources stand first because the copy starts from the first entry's material. Both
    // materials come before the meshes, whose surfaces need their ids.
    s.leaves = shared_material(TreeModels::leaf_shader_path(),
                               {{leaves_of, TreeShaders::leaf_values()}, {bark_of, TreeShaders::bark_values()}});
    s.far_material = shared_material(TreeShaders::FAR, {{far_of, TreeShaders::leaf_values()}});
    if (s.leaves && !near.arrays.positions.empty()) {
        s.near = std::make_shared<engine::Mesh>();
        add_kept(*s.near, near.finish(), s.leaves->id());
    }
    if (s.far_material && !far.arrays.positions.empty()) {
        s.far = std::make_shared<engine::Mesh>();
        add_kept(*s.far, far.finish(), s.far_material->id());
    }
}

void ensure_made() {
    State& s = state();
    // The species meshes first, outside this lock: their load takes the models' own lock.
    (void)TreeModels::near_mesh(TreeImpostors::BASE_SPECIES);
    // apply_season() takes the same non-recursive mutex, so it is handed over apart from make(),
    // which runs with the lock held.
    make_once(s.lock, s.made, [&s] { make(s); }, [] { TreeSets::apply_season(); });
}

}  // namespace

std::shared_ptr<engine::Mesh> TreeSets::near_mesh() {
    ensure_made();
    // Locked again to copy the pointer against a concurrent clear(); the caller's copy keeps the
    // mesh alive afterwards.
    const std::scoped_lock guard(state().lock);
    return state().near;
}

std::shared_ptr<engine::Mesh> TreeSets::far_mesh() {
    ensure_made();
    const std::scoped_lock guard(state().lock);
    return state().far;
}

// Copies the pointers under the lock and writes once it is released. It must not call
// ensure_made(), which itself leads here.
void TreeSets::apply_season() {
    std::shared_ptr<engine::Material> leaves, far;
    {
        const std::scoped_lock guard(state().lock);
        leaves = state().leaves;
        far = state().far_material;
    }
    if (leaves) (void)TreeImpostors::write_season(*leaves);
    if (far) (void)TreeImpostors::write_season(*far);
}

void TreeSets::set_leaf_param(std::string_view name, const engine::render::ShaderValue& value) {
    std::shared_ptr<engine::Material> leaves;
    {
        const std::scoped_lock guard(state().lock);
        leaves = state().leaves;
    }
    // Before the material exists the value is dropped, not stored for later.
    if (leaves) leaves->set_param(name, value);
}

void TreeSets::clear() {
    State& s = state();
    const std::scoped_lock guard(s.lock);
    // Lets the next request run make() again.
    s.made = false;
    s.near.reset();
    s.far.reset();
    s.leaves.reset();
    s.far_material.reset();
}

}  // namespace game
