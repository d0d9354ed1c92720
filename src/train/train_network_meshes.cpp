// What the network lays in the world once set up: the track meshes in 400 m chunks (cut on the
// worker, made a few chunks a frame), the platforms' collision, the masts as one instanced mesh
// per cell, the barriers of every level crossing and the announcement label.

#include <cmath>
#include <map>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/ribbon_mesher.h"
#include "src/train/level_crossing.h"
#include "src/train/train_announcement_label.h"
#include "src/train/train_network.h"
#include "src/ui/contracts/loading_view.h"

namespace game {

namespace {

// These three arrays and TrainComputation::cells share one index: 0 for ballast and embankment
// sides, 1 for rails and wires, 2 for platforms. cut_cells() fills the cells in this order, so a
// change here has to be made there too.
constexpr std::array<const char*, 3> MESH_NAMES = {"Ballast", "Rails", "Platforms"};
constexpr std::array<const char*, 3> MESH_MATERIALS = {"ballast", "rail", "platform"};
constexpr std::array<double, 3> MESH_RANGES = {TrainNetwork::BALLAST_RANGE, TrainNetwork::RAIL_RANGE, TrainNetwork::BALLAST_RANGE};

// One map for the whole program, created at the first call. std::less<> lets material() search
// with a string_view without building a string. Nothing here locks the map, so its users have to
// stay on one thread.
std::map<std::string, std::shared_ptr<engine::Material>, std::less<>>& materials() {
    static std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> m;
    return m;
}

// A key that matches no branch gives the default StandardMaterial, without an error.
engine::render::StandardMaterial look(std::string_view key) {
    engine::render::StandardMaterial m;
    if (key == "ballast") {
        // Grey stone, darkened by the embankments' own colour.
        m.albedo_color = {0.46f, 0.43f, 0.4f, 1.0f};
        m.use_vertex_color = true;
        m.roughness = 0.95f;
    } else if (key == "rail") {
        m.albedo_color = {0.36f, 0.33f, 0.31f, 1.0f};
        m.metallic = 0.6f;
        m.roughness = 0.45f;
        // Both sides are drawn. The overhead wires use this material too, as cut_cells() joins
        // them to the rails.
        m.cull = engine::render::CullMode::disabled;
    } else if (key == "mast") {
        m.albedo_color = {0.45f, 0.47f, 0.46f, 1.0f};
        m.metallic = 0.5f;
        m.roughness = 0.6f;
    } else if (key == "platform") {
        m.albedo_color = {0.55f, 0.54f, 0.51f, 1.0f};
        m.roughness = 0.9f;
    }
    return m;
}

// Appends b to a; `uv` replaces b's texture coordinates when given.
void append(MeshArrays& a, const MeshArrays& b, const glm::vec2* uv = nullptr) {
    // The vertices have to go in first, because the colour test below counts on a.vertices already
    // holding b's. With 4 coloured vertices in a and 3 in b, 4 + 3 equals the new size 7, so the
    // colours are copied.
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
    if (uv) {
        // The one coordinate is repeated for each vertex of b, which keeps the uv list as long as
        // the vertex list.
        a.uvs.insert(a.uvs.end(), b.vertices.size(), *uv);
    } else {
        a.uvs.insert(a.uvs.end(), b.uvs.begin(), b.uvs.end());
    }
    // Colours only where both sides have one per vertex.
    if (a.colors.size() + b.vertices.size() == a.vertices.size() && b.colors.size() == b.vertices.size()) {
        a.colors.insert(a.colors.end(), b.colors.begin(), b.colors.end());
    } else if (!a.colors.empty() && b.colors.size() != b.vertices.size()) {
        // b lacks a full set of colours while a has some: white fills b's share, so that a's list
        // does not fall behind its vertices.
        a.colors.insert(a.colors.end(), b.vertices.size(), glm::vec4(1.0f));
    }
}

}  // namespace

// Made at the first request for a key and shared from then on, so the chunks of one kind refer to
// the same material id.
std::shared_ptr<engine::Material> TrainNetwork::material(std::string_view key) {
    auto& m = materials();
    if (const auto it = m.find(key); it != m.end()) return it->second;
    auto made = std::make_shared<engine::Material>(look(key));
    m.emplace(std::string(key), made);
    return made;
}

// Lets go of the map's own references only; a shared_ptr held elsewhere keeps its material alive,
// and the next request makes a new one.
void TrainNetwork::clear_materials() { materials().clear(); }

// Called at the end of compute(), so it works on plain arrays and creates no node. Parts drawn
// with the same material are joined before the split into TRACK_CELL squares, which spares a
// separate set of chunks for sides and wires.
void TrainNetwork::cut_cells(TrainComputation& out, const TrackMeshArrays& arrays) {
    MeshArrays ballast = arrays.ballast;
    const glm::vec2 side_uv(0.5f, 0.0f);
    append(ballast, arrays.sides, &side_uv);
    MeshArrays rails = arrays.rails;
    append(rails, arrays.wires);
    const std::array<const MeshArrays*, 2> single = {&ballast, &rails};
    for (size_t k = 0; k < single.size(); ++k) {
        // Fewer than 3 vertices make no triangle. The kind's cells then stay empty, and
        // _build_meshes() skips it.
        if (single[k]->vertices.size() < 3) continue;
        const engine::render::SurfaceArrays surface = RibbonMesher::to_surface(*single[k]);
        out.cells[k] = TileChunks::split_surfaces({&surface}, TRACK_CELL, {0.0, 0.0}, 0);
    }
    std::vector<engine::render::SurfaceArrays> platforms;
    for (const MeshArrays* part : {&arrays.platforms, &arrays.platform_sides}) {
        if (part->vertices.size() >= 3) platforms.push_back(RibbonMesher::to_surface(*part));
    }
    // The pointers are taken only once `platforms` has stopped growing, since a push_back() could
    // move its elements and leave earlier pointers dangling.
    std::vector<const engine::render::SurfaceArrays*> surfaces;
    for (const auto& s : platforms) surfaces.push_back(&s);
    if (!surfaces.empty()) out.cells[2] = TileChunks::split_surfaces(surfaces, TRACK_CELL, {0.0, 0.0}, 0);
    out.masts = arrays.masts;
    out.platform_faces = arrays.platform_faces;
}

// Runs as a coroutine over several frames: the chunks kind by kind, then the platform collision,
// and the masts one frame later. The shared pointer is taken by value so that the computed data
// outlives each pause.
engine::Task<void> TrainNetwork::_build_meshes(std::shared_ptr<TrainComputation> computed) {
    const double scale = FurnitureQuality::range_scale();
    // Counts across the three kinds, so starting a new kind does not start a new allowance within
    // the same frame.
    int made = 0;  // this frame
    for (size_t k = 0; k < MESH_NAMES.size(); ++k) {
        if (computed->cells[k].empty()) continue;
        auto* holder = emplace_child<engine::Node3D>(std::string("Chunks") + MESH_NAMES[k]);
        const std::shared_ptr<engine::Material> mat = material(MESH_MATERIALS[k]);
        engine::render::VisibilityRange visible;
        visible.end = static_cast<float>(MESH_RANGES[k] * scale);
        for (auto& [c, mesh] : TileChunks::meshes_from_arrays(computed->cells[k], {mat->id()})) {
            auto* chunk = holder->emplace_child<engine::MeshInstance3D>(engine::format("%s_%d_%d", MESH_NAMES[k], c.x, c.y), mesh);
            chunk->set_material_override(mat);
            chunk->set_cast_shadows(engine::render::ShadowCasting::off);
            chunk->set_visibility_range(visible);
            // The allowance is asked for again after each chunk, so the pace changes as soon as
            // the loading view covers or uncovers the world.
            if (++made >= chunks_per_frame()) {
                made = 0;
                co_await engine::next_frame();
            }
        }
        // Empties the cut arrays of this kind, which are not needed once its chunks exist.
        computed->cells[k].clear();
    }
    _build_platform_collision(computed->platform_faces);
    co_await engine::next_frame();
    _build_masts(computed->masts, CATENARY_RANGE * scale);
}

// Without a tree, without a loading view, or with one that leaves the world visible, the ordinary
// allowance applies.
int TrainNetwork::chunks_per_frame() const {
    const engine::SceneTree* t = tree();
    const LoadingView* loading = t ? t->service<LoadingView>(LoadingView::NODE_NAME).get() : nullptr;
    return loading && loading->hides_world() ? CHUNKS_PER_HIDDEN_FRAME : CHUNKS_PER_FRAME;
}

void TrainNetwork::_build_platform_collision(std::span<const glm::vec3> faces) {
    // The faces are a flat list with three points per triangle. An incomplete triangle at the end
    // is left out: 8 points give 6, so two triangles.
    const size_t whole = faces.size() - faces.size() % 3;
    if (whole == 0) return;
    auto mesh = std::make_shared<engine::physics::TriangleMesh>();
    mesh->vertices.assign(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(whole));
    mesh->indices.resize(whole);
    // Triangles share no vertices in this list, so each index is simply its own position.
    for (size_t i = 0; i < whole; ++i) mesh->indices[i] = static_cast<uint32_t>(i);
    // The body takes the shapes it holds when it enters the scene: the shape goes in first.
    auto body = std::make_unique<engine::StaticBody3D>("PlatformCollision");
    body->emplace_child<engine::CollisionShape3D>("Collision", engine::physics::Shape::triangle_mesh(std::move(mesh)));
    add(std::move(body));
}

void TrainNetwork::_build_masts(std::span<const engine::Transform3D> transforms, double range) {
    if (transforms.empty()) return;
    const std::shared_ptr<engine::Material> mat = material("mast");
    const std::shared_ptr<engine::Mesh> mesh = TrainTracks::mast_mesh(mat->id());
    // Each square of TRACK_CELL becomes one instanced group with its own visibility range.
    std::map<std::pair<int, int>, std::vector<LadderInstance>> cells;
    for (const engine::Transform3D& t : transforms) {
        // floor() rather than a plain cast: x = -10 belongs to cell -1, while a cast would put it
        // in cell 0 together with x = 10 and make that cell twice as wide.
        const auto cell = std::make_pair(static_cast<int>(std::floor(t.origin.x / TRACK_CELL)),
                                         static_cast<int>(std::floor(t.origin.z / TRACK_CELL)));
        cells[cell].push_back({t.to_mat4(), glm::vec4(0.0f)});
    }
    auto* holder = emplace_child<engine::Node3D>("Masts");
    for (auto& [cell, instances] : cells) {
        LadderGroupSettings s;
        s.mesh = mesh;
        s.material = mat->id();
        s.range.end = static_cast<float>(range);
        s.shadows = engine::render::ShadowCasting::off;
        holder->emplace_child<QuayLadderGroup>(engine::format("Masts_%d_%d", cell.first, cell.second), s, std::move(instances));
    }
}

// crossing_nodes_[i] has to match crossings[i], since update_crossings() pairs them by position.
void TrainNetwork::_build_crossings() {
    crossing_nodes_.clear();
    for (size_t i = 0; i < crossings.size(); ++i) {
        LevelCrossingEntry& entry = *crossings[i];
        auto* node = emplace_child<LevelCrossing>(engine::format("LevelCrossing_%d", static_cast<int>(i)));
        node->setup(entry.pos, entry.y, entry.dir);
        entry.node = engine::ObjectRef<engine::Node>(node);
        crossing_nodes_.push_back(node);
    }
}

void TrainNetwork::_build_label() { _build_label(engine::os::Machine::is_headless()); }

void TrainNetwork::_build_label(bool headless) {
    // A headless run has no label, and a second call keeps the first one. step() and on_arrival()
    // therefore test label_ before using it.
    if (headless || label_) return;
    label_ = emplace_child<TrainAnnouncementLabel>();
}

}  // namespace game
