// The walkable surface index of a tile in the tile cache: on-demand indexes (unloaded mode) are
// read back from it instead of being rebuilt from the prepared tile file every run.
#include <cmath>

#include "engine/core/format.h"
#include "engine/io/hashing.h"
#include "engine/map/packed_values.h"
#include "src/systems/surface_height_internal.h"
#include "src/systems/tile_cache.h"

namespace game::surface_detail {

namespace {

using engine::io::Json;

// Narrows tile-local points to float for packing. Local coordinates are small enough for this: 400
// m from the origin, neighbouring floats are about 0.03 mm apart.
std::vector<glm::vec2> as_floats(const engine::geom::Ring& ring) {
    std::vector<glm::vec2> out;
    out.reserve(ring.size());
    for (const glm::dvec2 p : ring) out.emplace_back(p);
    return out;
}

// Guards the fixed-position reads of a drape's `rect`, which index r[0] to r[3] unchecked.
bool number_list(const Json& v, size_t count) {
    if (!v.is_array() || v.size() != count) return false;
    for (const Json& x : v) {
        if (!x.is_number()) return false;
    }
    return true;
}

}  // namespace

// The hashes of the code, the data, the terrain and the tile file are part of the key, so a change
// in one of them misses the old entry instead of reading a stale index. The origin is in it
// because the index holds tile-local points with absolute heights: the same file placed elsewhere
// stands on other ground.
std::string index_cache_key(glm::ivec2 key) {
    if (TileCache::disabled()) return {};
    const std::optional<std::string> twm = engine::io::md5_file_hex(prepared_tile_file(key));
    if (!twm) return {};
    const glm::dvec2 origin = SurfaceHeight::tile_origin(key);
    return engine::format("index v%d|code=%s|data=%s|%s|twm=%s|origine=%.3f,%.3f|rues=%s", SurfaceHeight::INDEX_VERSION,
                          TileCache::code_hash().c_str(), TileCache::data_hash().c_str(), TileCache::terrain_hash().c_str(),
                          twm->c_str(), origin.x, origin.y, "false");
}

// The origin is left out; `index_of_value` takes it from its caller. The field names and the order
// of `rect` (min x, min y, max x, max y) must match what that function reads, and a change of
// layout needs a new `INDEX_VERSION` to keep old entries from being read.
Json index_value(const SurfaceTileIndex& index) {
    Json drapes = Json::array();
    for (const SurfaceDrape& d : index.drapes) {
        drapes.push_back({{"poly", engine::map::pack(as_floats(d.poly))},
                          {"rect", {d.rect.min.x, d.rect.min.y, d.rect.max.x, d.rect.max.y}},
                          {"offset", d.offset}});
    }
    return {{"n", index.n},
            {"tris", engine::map::pack(index.tris)},
            {"starts", engine::map::pack(index.starts)},
            {"items", engine::map::pack(index.items)},
            {"drapes", std::move(drapes)}};
}

std::optional<SurfaceTileIndex> index_of_value(const Json& value, glm::dvec2 origin) {
    if (!value.is_object() || !value.contains("tris") || !value.contains("starts") || !value.contains("items") ||
        !value.contains("drapes") || !value.contains("n") || !value["n"].is_number_integer() || !value["drapes"].is_array()) {
        return std::nullopt;
    }
    SurfaceTileIndex index;
    index.origin = origin;
    index.n = value["n"].get<int>();
    // Bounds `n` before it is squared: 4096 gives 16,777,216 cells.
    if (index.n < 1 || index.n > 4096) return std::nullopt;
    if (!engine::map::unpack(value["tris"], index.tris) || !engine::map::unpack(value["starts"], index.starts) ||
        !engine::map::unpack(value["items"], index.items)) {
        return std::nullopt;
    }
    // The grid must hold together: a query reads items[starts[k]] .. and tris[item + 2].
    const size_t cells = static_cast<size_t>(index.n) * static_cast<size_t>(index.n);
    // The size test on `starts` comes before `back()`, which needs a non-empty vector; with `n` at
    // least 1 it holds two entries or more.
    if (index.tris.size() % 3 != 0 || index.starts.size() != cells + 1 || index.starts.back() != index.items.size()) {
        return std::nullopt;
    }
    for (size_t k = 0; k < cells; ++k) {
        if (index.starts[k] > index.starts[k + 1]) return std::nullopt;
    }
    for (const uint32_t item : index.items) {
        // With two triangles `tris` holds 6 points, so 0 and 3 pass, 1 is refused as the middle of
        // a triangle and 6 as past the end.
        if (item % 3 != 0 || static_cast<size_t>(item) + 2 >= index.tris.size()) return std::nullopt;
    }
    for (const Json& d : value["drapes"]) {
        std::vector<glm::vec2> poly;
        if (!d.is_object() || !d.contains("poly") || !engine::map::unpack(d["poly"], poly) || !d.contains("rect") ||
            !number_list(d["rect"], 4) || !d.contains("offset") || !d["offset"].is_number()) {
            return std::nullopt;
        }
        SurfaceDrape drape;
        for (const glm::vec2 p : poly) drape.poly.emplace_back(p);
        const Json& r = d["rect"];
        drape.rect.min = {r[0].get<double>(), r[1].get<double>()};
        drape.rect.max = {r[2].get<double>(), r[3].get<double>()};
        drape.offset = d["offset"].get<double>();
        index.drapes.push_back(std::move(drape));
    }
    return index;
}

std::optional<SurfaceTileIndex> cached_index(glm::ivec2 key, const std::string& cache_key) {
    if (cache_key.empty()) return std::nullopt;
    const std::optional<Json> value = TileCache::fetch(SurfaceHeight::INDEX_LAYER, key.x, key.y, cache_key);
    if (!value) return std::nullopt;
    // A value that fails the shape checks comes back as nullopt, just like a miss, so the caller
    // has one case to handle.
    return index_of_value(*value, SurfaceHeight::tile_origin(key));
}

void store_index(glm::ivec2 key, const std::string& cache_key, const SurfaceTileIndex& index) {
    if (cache_key.empty()) return;
    TileCache::store(SurfaceHeight::INDEX_LAYER, key.x, key.y, cache_key, index_value(index));
}

}  // namespace game::surface_detail
