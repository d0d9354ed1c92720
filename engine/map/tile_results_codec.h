#pragma once
// The computed results of one tile (its meshed layers and its colliders) as a value tree of
// packed arrays, so that a later run reads them back instead of meshing the tile again.
// Hook results are not part of it: the hooks keep their own caches.

#include <optional>
#include <string_view>

#include "engine/io/json_file.h"
#include "engine/map/tile_mesher.h"

namespace engine::map {

[[nodiscard]] io::Json encode_tile_results(const TileBuild& build);
// One surface's arrays as packed values, and back (false for anything else, or indices past
// the vertices).
[[nodiscard]] io::Json encode_surface_arrays(const render::SurfaceArrays& arrays);
[[nodiscard]] bool decode_surface_arrays(const io::Json& value, render::SurfaceArrays& arrays);
// Fills `build`'s layers and colliders (digests recomputed, collision trees prepared); false,
// with `build` untouched, when the value is not a whole set of results.
[[nodiscard]] bool decode_tile_results(const io::Json& value, TileBuild& build);
// The arrays of the layer named `name` in a tile's results (false, `arrays` untouched, when the
// value holds no such readable layer).
[[nodiscard]] bool decode_tile_layer(const io::Json& value, std::string_view name, render::SurfaceArrays& arrays);

}  // namespace engine::map
