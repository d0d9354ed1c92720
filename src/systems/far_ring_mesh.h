#pragma once
// FarRingMesh: the far ring's entries in the tile cache. While a tile is finished in the map
// window its solid layers and its water are merged, flat-coloured, into one entry of the layer
// "lointain"; beyond the window the far ring builds its meshes back from those entries.
//
// Static service; clear() puts its switch and counter back (tests).

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "engine/render/render_handles.h"
#include "engine/render/mesh_arrays.h"
#include "src/systems/tile_chunks.h"

namespace engine {
class Mesh;
}
namespace engine::map {
class TileNode;
}

namespace game {

// The vertices, normals and colours of merged items (colours empty when merged without).
struct MergedArrays {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colours;
};

class FarRingMesh {
public:
    // The tile layers merged into the solid surface.
    static constexpr std::array<std::string_view, 5> LAYERS{"Buildings", "Ground", "GrassAreas", "Bed", "QuayWalls"};
    static constexpr std::string_view WATER = "Water";  // merged into the water surface
    static constexpr const char* CACHE = "lointain";
    static constexpr int VERSION = 1;
    static constexpr const char* ARG_OFF = "--no-far-ring";
    static constexpr glm::vec4 GREY{0.6f, 0.58f, 0.55f, 1.0f};  // a layer without its own colour

    // No entries written, no far ring asked for ("--no-far-ring").
    [[nodiscard]] static bool off();
    // Entries written since the start.
    [[nodiscard]] static int stored();

    // The entry key for a tile results key; "" for an empty one.
    [[nodiscard]] static std::string key(std::string_view results_key);
    // Main thread: puts the tile's ring items, key and cell into the inputs (nothing for a tile
    // without key, or with the far ring or the cache off).
    static void add_inputs(engine::map::TileNode& tile, FarInputs& inputs);
    // Any thread: stores the inputs' ring entry when they hold one and the cache does not hold
    // it yet under that key.
    static void store(const FarInputs& inputs);
    // The entry of the items: {"v", "n", "c"} for the solid layers, {"w"} for the water.
    [[nodiscard]] static engine::io::Json data(const std::vector<FarItem>& items);
    // The mesh of an entry (main thread): surface 0 solid, surface 1 water when there is some.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> build(const engine::io::Json& entry, engine::render::MaterialId water_material);
    // The solid and water arrays of an entry, on any thread; false for an entry without "v".
    [[nodiscard]] static bool arrays_of(const engine::io::Json& entry, engine::render::SurfaceArrays& solid,
                                        engine::render::SurfaceArrays& water);
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh_of(engine::render::SurfaceArrays solid,
                                                               engine::render::SurfaceArrays water,
                                                               engine::render::MaterialId water_material);
    // The items' triangles in tile space; every vertex flat-coloured by its layer when
    // `with_colours` (a layer without a colour keeps its own vertex colours, else grey).
    [[nodiscard]] static MergedArrays merged_arrays(const std::vector<FarItem>& items, bool with_colours);

    static void clear();
};

}  // namespace game
