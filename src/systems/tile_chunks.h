#pragma once
// TileChunks: the finishing of every built map tile, spread over frames. `finish` gives a tile
// its TileDetail node, which prepares the tile's far meshes and cuts its near layers into
// 4 × 4 cells a little each frame. The service also holds what the world's builders share:
// the per-frame budget in microseconds (closed until "monde posé"), the one worker-task slot,
// and the distances and switches per quality preset.
//
// Static service: class-level state for the whole run; clear() puts it back (tests).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/io/json_file.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class SceneTree;
}  // namespace engine
namespace engine::map {
class MapStreamer;
class MapTileHooks;
class TileApplyBudget;
class TileNode;
}  // namespace engine::map

namespace game {

// Distances (m; an end of 0 means no end) and switches of one quality preset.
struct TileRanges {
    const char* preset = "moyen";
    float near = 450.0f;              // the far mesh shows from here, the near layers up to here
    float detail = 650.0f;            // end of the detail layers' chunks
    float far = 0.0f;                 // end of the far mesh and of the building shadow proxies
    float small_shadow = 80.0f;       // end of shadows-only copies of small chunks; 0: none
    float tree_shadow = 180.0f;       // end of uncut tree shadow proxies
    bool shadow_proxy = true;         // buildings cast shadows through a merged proxy
    float far_ground = 1200.0f;       // end of the far ground mesh; 0: none
    bool far_facades = true;          // building surfaces enter the far mesh whole
    int shadow_cells = 1;             // the shadow proxy is cut into this many parts a side
    float tree_shadow_cell = 0.0f;    // side of the tree shadow cells; 0: uncut
    float tree_shadow_reach = 0.0f;   // end of cut tree shadow proxies, before the half diagonal
    std::array<const char*, 3> whole{};  // layers never cut (null slots unused)
    bool far_water = false;           // the river bed and quay walls join the far mesh
    bool release = false;             // far tiles' cells may go back to the tile cache

    // End of a cut tree shadow proxy: its reach plus half its cell's diagonal (m).
    [[nodiscard]] double tree_shadow_cut_end() const { return tree_shadow_reach + tree_shadow_cell * 0.7071; }
    [[nodiscard]] bool is_whole(std::string_view layer) const;
};

// One piece of finishing work: a layer node to cut, and the node its cells hand over to.
struct TileWorkItem {
    engine::ObjectRef<engine::MeshInstance3D> target;
    engine::ObjectRef<engine::MeshInstance3D> far_partner;  // "TileFar", or the target itself
    bool detail = false;                                     // a detail layer (shorter end)
};

// The triangles of one source surface that fall in one cell.
struct CellPiece {
    int surface = 0;
    engine::render::SurfaceArrays arrays;
    engine::SurfaceDigest digest;  // of `arrays`, computed with the cut
};
// Cells in order of first appearance, each with its pieces in surface order.
using CellArrays = std::vector<std::pair<glm::ivec2, std::vector<CellPiece>>>;
using CellMeshes = std::vector<std::pair<glm::ivec2, std::shared_ptr<engine::Mesh>>>;

// One mesh to merge into a far mesh: its surfaces, moved by `transform` into tile space.
struct FarItem {
    std::shared_ptr<const engine::Mesh> mesh;
    glm::mat4 transform{1.0f};
    std::string layer;
    // The mesh's surfaces read back from the tile cache when the mesh keeps none.
    std::vector<std::shared_ptr<const engine::render::SurfaceArrays>> read_back{};

    // The arrays of surface `i`: read back, else the mesh's kept ones; null when neither.
    [[nodiscard]] const std::shared_ptr<const engine::render::SurfaceArrays>& arrays(int i) const;
};

// Where the arrays of a tile's own layers are read back from when their meshes keep none.
struct LayerSource {
    glm::ivec2 tile{0, 0};
    std::string key;  // the tile's results key; "" when the layers keep their arrays
};

// What the far meshes of a tile are made from, read on the main thread.
struct FarInputs {
    std::vector<FarItem> far;      // merged into "TileFar"
    std::vector<FarItem> ground;   // merged into "TileFarSol"
    std::vector<FarItem> casters;  // merged into the shadow proxies
    TileRanges r;
    LayerSource source;            // of the items' meshes that keep no arrays
    // The far ring's entry of the tile, when the cache lacks it (FarRingMesh).
    std::vector<FarItem> ring;
    std::string ring_key;          // "" for no entry to write
    glm::ivec2 ring_cell{0, 0};    // the tile's coordinates
};

// The far meshes' arrays, built from the inputs on any thread.
struct PreparedMeshes {
    std::shared_ptr<engine::render::SurfaceArrays> far;
    std::shared_ptr<engine::render::SurfaceArrays> ground;   // null without a far ground mesh
    std::shared_ptr<engine::render::SurfaceArrays> casters;  // null without casters
    engine::SurfaceDigest far_digest, ground_digest, casters_digest;
    CellArrays shadow_cells;                                 // the casters cut, when cut
    // Building surfaces that enter "TileFar" whole, with their own materials (far_facades).
    struct Facade {
        std::shared_ptr<const engine::render::SurfaceArrays> arrays;
        engine::render::MaterialId material;
        engine::SurfaceDigest digest;
    };
    std::vector<Facade> facades;
};

class TileChunks {
public:
    static constexpr int64_t FRAME_BUDGET_US = 5000;
    static constexpr int MAX_TASKS = 1;
    static constexpr int CELLS = 4;
    static constexpr const char* DETAIL_NAME = "TileDetail";
    static constexpr const char* FAR_NAME = "TileFar";
    static constexpr const char* FAR_GROUND_NAME = "TileFarSol";
    static constexpr const char* SHADOW_NAME = "TileShadow";
    static constexpr const char* ARG_NO_CHUNKS = "--no-tile-chunks";
    static constexpr const char* ARG_NO_RELEASE = "--no-far-release";
    static constexpr const char* ARG_NO_THREAD = "--no-tile-thread";
    static constexpr const char* TEXTURE_COLOURS = "landmarks/far_colours.json";
    // The start-up profile label every booking also goes to.
    static constexpr const char* PROFILE_LABEL = "affichage en blocs (budget par image)";

    // --- switches, read from the command line on first use
    [[nodiscard]] static bool disabled();
    // Far meshes and cell arrays are built on a worker task (not on a headless display, nor with
    // "--no-tile-thread").
    [[nodiscard]] static bool async_meshes();
    [[nodiscard]] static bool release_enabled();

    // --- the frame budget
    [[nodiscard]] static int64_t frame_budget_us();
    static void set_frame_budget_us(int64_t usec);
    // Whether one more piece of budgeted work may start this frame (never before "monde posé").
    [[nodiscard]] static bool has_budget();
    // Whether a piece expected to take `usec` µs may start now: the budget left this frame holds
    // it, or nothing was spent yet this frame (so that a long piece still gets a frame of its own).
    [[nodiscard]] static bool has_budget_for(int64_t usec);
    // Books `usec` µs of main-thread work, under the profile label and `label` when given.
    static void spend(int64_t usec, std::string_view label = {});
    // Closes the budget for the rest of the frame.
    static void skip_frame();
    // The frame counter the budget follows (the program's scene tree).
    static void set_frame_source(const engine::SceneTree* tree);
    // The map's per-frame tile standing, charged to the same budget.
    [[nodiscard]] static std::shared_ptr<engine::map::TileApplyBudget> map_budget();
    // The map's hooks that finish every tile that stands.
    [[nodiscard]] static std::shared_ptr<engine::map::MapTileHooks> map_hooks();

    // --- the shared worker-task slot
    [[nodiscard]] static bool task_slot_free();
    static void take_task_slot();
    static void free_task_slot();
    [[nodiscard]] static int running_tasks();

    // --- finishing
    static void finish(engine::map::TileNode& tile);
    // No task runs and more than 5 frames passed since the last spend.
    [[nodiscard]] static bool is_idle();
    [[nodiscard]] static bool all_prepared(const engine::map::MapStreamer& map);
    [[nodiscard]] static const TileRanges& ranges();
    [[nodiscard]] static const TileRanges& ranges_for(std::string_view preset);
    [[nodiscard]] static const std::shared_ptr<engine::Material>& far_material();

    // --- placement and cuts (main thread)
    [[nodiscard]] static FarInputs prepare_inputs(engine::map::TileNode& tile);
    // Any thread: reads back the items' arrays that their meshes do not keep, then merges them.
    static void prepare_meshes(FarInputs& inputs, PreparedMeshes& out);
    // Places the tile's far meshes (built now when `meshes` is null), hands its layers over to
    // them and returns its work list.
    [[nodiscard]] static std::vector<TileWorkItem> prepare(engine::map::TileNode& tile, const PreparedMeshes* meshes = nullptr);
    // Cuts one layer: from `parts` when given (cut on a worker or read back), else now. The
    // cells take `materials` when given, else the layer mesh's own.
    static void split_item(const TileWorkItem& item, const CellArrays* parts = nullptr,
                           const std::vector<engine::render::MaterialId>* materials = nullptr);
    // The cut of a layer node's mesh into the tile's cells (any thread, on a mesh kept alive);
    // the arrays come from layer_arrays.
    [[nodiscard]] static CellArrays cut_of(const engine::Mesh& mesh, glm::vec3 node_position, std::string_view layer = {},
                                           const LayerSource& source = {});
    // Reads back, from the tile's results entry, the arrays of the items whose meshes keep none.
    static void read_back(FarInputs& inputs);
    // Where the layers of `tile` are read back from (main thread).
    [[nodiscard]] static LayerSource layer_source(const engine::map::TileNode& tile);
    // The arrays of a layer mesh's surfaces: its kept ones, else the tile's layer `layer` read
    // back from the tile cache (from `results` when given, the tile's results already read),
    // checked against the mesh's sizes. Empty when neither is there. Any thread.
    [[nodiscard]] static std::vector<std::shared_ptr<const engine::render::SurfaceArrays>> layer_arrays(
        const engine::Mesh& mesh, std::string_view layer, const LayerSource& source,
        const engine::io::Json* results = nullptr);
    // Prepares the tile's detail node and runs all its work at once.
    static void split_now(engine::map::TileNode& tile);
    // Cuts a mesh node's kept arrays into squares of `cell` m beside it (no grid limit): a holder
    // "Chunks<name>" with one chunk per square, ending at `range_end` m; the node drops its mesh.
    // Nothing changes when the mesh gives no square.
    static void split_in_place(engine::MeshInstance3D& node, double cell, float range_end);

    // --- geometry (any thread)
    [[nodiscard]] static glm::ivec2 cell_of(double x, double z, double cell, int grid = CELLS);
    [[nodiscard]] static CellArrays split_arrays(const engine::Mesh& mesh, double cell, glm::dvec2 origin = {0, 0},
                                                 int grid = CELLS);
    [[nodiscard]] static CellArrays split_surfaces(const std::vector<const engine::render::SurfaceArrays*>& surfaces,
                                                   double cell, glm::dvec2 origin = {0, 0}, int grid = CELLS);
    // The cells of a layer as a value of the tile cache, and back (nullopt for anything else).
    [[nodiscard]] static engine::io::Json cells_value(const CellArrays& cells);
    [[nodiscard]] static std::optional<CellArrays> cells_of_value(const engine::io::Json& value);
    [[nodiscard]] static CellMeshes meshes_from_arrays(const CellArrays& parts,
                                                       const std::vector<engine::render::MaterialId>& materials);
    [[nodiscard]] static std::vector<engine::render::MaterialId> materials_of(const engine::Mesh& mesh);
    // The items' triangles merged into one vertex-coloured surface, in tile space.
    [[nodiscard]] static engine::render::SurfaceArrays far_arrays(const std::vector<FarItem>& items);
    // Colour of a layer in the far meshes where it has no vertex colours of its own; alpha 0
    // when the table gives none.
    [[nodiscard]] static glm::vec4 layer_colour(std::string_view layer);
    // The far colour of a texture from the demo city's table, alpha 0 when it is not listed.
    [[nodiscard]] static glm::vec4 texture_colour(std::string_view texture_path);

    // --- flattening (far versions of models)
    static constexpr float COARSE_SHARE = 0.35f;  // a coarse level holds at most this share of the indices
    // The colour a material gives a flattened vertex, cached per material: a standard material's
    // albedo colour, a shader material's first colour among its parameters "albedo",
    // "albedo_color", "base_color" and "color", else grey (0.7, 0.7, 0.7); alpha 1. Its first
    // computation reads the renderer (main thread); afterwards any thread reads the cache.
    [[nodiscard]] static glm::vec4 material_colour(engine::render::MaterialId material);
    // Every kept triangle surface of `mesh` in one surface: positions, normals (up where a surface
    // has none) and indices, each vertex coloured with material_colour of `override` (when valid)
    // or of its surface's material. Any thread once the colours are cached. `coarse` would take a
    // surface's first built-in level of at most COARSE_SHARE of its indices: meshes have no such
    // levels yet, so the full surface is taken.
    [[nodiscard]] static engine::render::SurfaceArrays flatten_arrays(const engine::Mesh& mesh,
                                                                      engine::render::MaterialId override = {},
                                                                      bool coarse = false);
    static void forget_material_colours();
    // A mesh of the one flattened surface (main thread), with far_material().
    [[nodiscard]] static std::shared_ptr<engine::Mesh> flatten(const engine::Mesh& mesh,
                                                               engine::render::MaterialId override = {},
                                                               bool coarse = false);

    // --- statistics
    [[nodiscard]] static int released_count();
    [[nodiscard]] static int reloaded_count();
    // Books layers released to the tile cache and read back from it.
    static void count_release(int released, int reloaded);
    [[nodiscard]] static const std::map<std::string, std::pair<int64_t, int64_t>, std::less<>>& stats();
    static void add_stat(std::string_view name, int64_t first, int64_t second);

    static void clear();
};

}  // namespace game
