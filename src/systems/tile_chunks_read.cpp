// The arrays tile finishing works from. A layer mesh of a tile whose results the tile cache
// holds keeps no copy of its arrays once the renderer has them: the finishing reads the layer
// back from the tile's results entry (held compressed in memory while the game loads, a file
// afterwards) just before it merges or cuts it, on the thread that does the work.
#include <map>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/map/tile_results_codec.h"
#include "engine/scene3d/mesh.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tile_chunks.h"

namespace game {

using engine::render::SurfaceArrays;

const std::shared_ptr<const SurfaceArrays>& FarItem::arrays(int i) const {
    static const std::shared_ptr<const SurfaceArrays> none;
    if (i >= 0 && i < static_cast<int>(read_back.size()) && read_back[static_cast<size_t>(i)]) {
        return read_back[static_cast<size_t>(i)];
    }
    return mesh ? mesh->kept_arrays(i) : none;
}

LayerSource TileChunks::layer_source(const engine::map::TileNode& tile) {
    LayerSource s;
    s.tile = {tile.tile_x(), tile.tile_y()};
    if (tile.layers_held()) s.key = tile.results_key();
    return s;
}

std::vector<std::shared_ptr<const SurfaceArrays>> TileChunks::layer_arrays(const engine::Mesh& mesh, std::string_view layer,
                                                                          const LayerSource& source,
                                                                          const engine::io::Json* results) {
    std::vector<std::shared_ptr<const SurfaceArrays>> out;
    bool kept = mesh.surface_count() > 0;
    for (int s = 0; s < mesh.surface_count(); ++s) kept = kept && mesh.kept_arrays(s);
    if (kept) {
        for (int s = 0; s < mesh.surface_count(); ++s) out.push_back(mesh.kept_arrays(s));
        return out;
    }
    // Only the map's own layers are in the tile's results, one surface each; the hooks' layers
    // that keep no arrays stay whole.
    if (source.key.empty() || !engine::map::MapStreamer::is_map_layer(layer) || mesh.surface_count() != 1) return out;
    std::optional<engine::io::Json> fetched;
    if (!results) {
        fetched = TileCache::fetch(TileCache::RESULTS_LAYER, source.tile.x, source.tile.y, source.key);
        if (fetched) results = &*fetched;
    }
    auto arrays = std::make_shared<SurfaceArrays>();
    const engine::SurfaceDigest& sizes = mesh.digests().front();
    if (!results || !engine::map::decode_tile_layer(*results, layer, *arrays) ||
        arrays->positions.size() != sizes.vertex_count || arrays->indices.size() != sizes.index_count) {
        engine::log::warning("TileChunks", engine::format("couche %s de la tuile %d,%d illisible dans le cache, laissée entière",
                                                          std::string(layer).c_str(), source.tile.x, source.tile.y));
        return out;
    }
    out.push_back(std::move(arrays));
    return out;
}

void TileChunks::read_back(FarInputs& in) {
    if (in.source.key.empty()) return;
    std::optional<engine::io::Json> results;
    bool fetched = false;
    // A layer goes to several far meshes: it is read back once.
    std::map<std::string, std::vector<std::shared_ptr<const SurfaceArrays>>, std::less<>> read;
    for (std::vector<FarItem>* list : {&in.far, &in.ground, &in.casters, &in.ring}) {
        for (FarItem& item : *list) {
            if (!item.mesh || item.mesh->surface_count() != 1 || item.mesh->kept_arrays(0) || !item.read_back.empty() ||
                !engine::map::MapStreamer::is_map_layer(item.layer)) {
                continue;
            }
            if (const auto it = read.find(item.layer); it != read.end()) {
                item.read_back = it->second;
                continue;
            }
            if (!fetched) {
                results = TileCache::fetch(TileCache::RESULTS_LAYER, in.source.tile.x, in.source.tile.y, in.source.key);
                fetched = true;
            }
            if (!results) return;  // layer_arrays would find nothing either: the items merge nothing
            item.read_back = layer_arrays(*item.mesh, item.layer, in.source, &*results);
            read.emplace(item.layer, item.read_back);
        }
    }
}

CellArrays TileChunks::cut_of(const engine::Mesh& mesh, glm::vec3 p, std::string_view layer, const LayerSource& source) {
    const std::vector<std::shared_ptr<const SurfaceArrays>> arrays = layer_arrays(mesh, layer, source);
    if (arrays.empty()) return {};  // arrays gone: the mesh stays whole
    std::vector<const SurfaceArrays*> surfaces;
    for (const auto& a : arrays) surfaces.push_back(a.get());
    const double side = engine::map::MapStreamer::tile_size() / CELLS;
    return split_surfaces(surfaces, side, {p.x, p.z}, CELLS);
}

}  // namespace game
