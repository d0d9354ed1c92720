#pragma once
// The ground materials' textures, under assets/textures/ground/:
// - ground_detail_<res>.png: the layered detail texture, its eight layers (the ground surface
//   layers in the game's order: "enrobe", "enrobe_fin", "paves_beton", "paves_granit", "dalles",
//   "beton_desactive", "stabilise", "pelouse") stacked top to bottom, each res × res RGB and
//   tiling over one texture repeat of its surface;
// - ground_normal_<res>.png: their reliefs as tangent-space normal maps (x right, y up), stacked
//   the same way; for res 512 and 1024, the smaller the larger one halved;
// - feuilles_sol.png: fallen-leaf tiles, 512 × 512 RGBA, leaves on a clear ground, tiling;
// - usure_sol.png: the road-wear map, 512 × 512 grey, mid grey for no wear, darker tyre bands
//   along v and stains, lighter scuffs, tiling.
// PNG rather than webp: Debian's image libraries here read no webp.

#include <array>
#include <filesystem>

#include "engine/io/image.h"

namespace citygen {

inline constexpr std::array<int, 2> GROUND_TEXTURE_SIZES = {512, 1024};
inline constexpr int GROUND_LAYER_COUNT = 8;
inline constexpr int LEAF_TILES_SIZE = 512;
inline constexpr int WEAR_MAP_SIZE = 512;

// The detail and normal textures of one size, layers stacked (size × 8·size).
[[nodiscard]] engine::io::Image ground_detail(int size);
[[nodiscard]] engine::io::Image ground_normal(int size);
[[nodiscard]] engine::io::Image leaf_tiles();
[[nodiscard]] engine::io::Image wear_map();
[[nodiscard]] bool write_ground_textures(const std::filesystem::path& dir);

}  // namespace citygen
