#pragma once
// The ten tree species of the demo city as one glTF binary scene, "<name>_lod<level>": level 0
// the near tree (a bark surface, trunk and limbs, and a leaf surface of crown clumps), level 1
// the far tree (one surface), level 2 the impostor card (two crossed cards, one surface). Every
// species is 10 m high, its crown shaped by the species' share of that height. The vertex
// colours tell the surfaces apart: leaves have their red channel above 0.5, bark below. The file
// is read back and checked before it counts as written.
//
// The leaf atlas (LEAF_ATLAS, RGBA, ATLAS_GRID × ATLAS_GRID cells): cell i holds the crown of the
// species at position i, as its impostor cards show it (red above 0.5 leaves, below bark, alpha
// the outline); cells LEAF_CELL + k the tiling leaves of leaf kind k (0 broad leaves, 1 needles,
// 2 large glossy leaves). The impostor cards' texture coordinates cover their species' cell; the
// near leaves' first coordinates give the corner of their kind's cell and the second ones their
// place in it, repeating every LEAF_REPEAT m of crown.

#include <array>
#include <filesystem>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/io/image.h"

namespace citygen {

inline constexpr const char* TREE_MODEL = "assets/models/furniture/trees.glb";
inline constexpr int TREE_LEVELS = 3;
inline constexpr const char* LEAF_ATLAS = "assets/models/furniture/leaf_atlas.png";
inline constexpr int ATLAS_SIZE = 512;  // pixels
inline constexpr int ATLAS_GRID = 4;    // cells a side
inline constexpr int LEAF_CELL = 12;    // the first leaf kind's cell
inline constexpr int LEAF_KINDS = 3;
inline constexpr float LEAF_REPEAT = 1.2f;  // m

// A species' shape, as shares of the 10 m model height.
struct TreeShape {
    std::string_view name;
    float rh;       // crown radius
    float trunk_r;  // trunk radius
    float trunk;    // clear trunk height
    float center;   // height of the crown's centre
    float rv;       // crown's vertical radius
    int clumps;     // leaf clumps of the near crown (0: a conifer's tiers)
    int limbs;
    int tex;        // leaf kind
};

inline constexpr std::array<TreeShape, 10> TREE_SPECIES = {{
    {"platane", 0.33f, 0.021f, 0.30f, 0.64f, 0.34f, 46, 5, 0},
    {"tilleul", 0.30f, 0.018f, 0.25f, 0.60f, 0.40f, 48, 5, 0},
    {"magnolia", 0.30f, 0.017f, 0.16f, 0.55f, 0.44f, 52, 4, 2},
    {"erable", 0.30f, 0.016f, 0.30f, 0.62f, 0.34f, 42, 5, 0},
    {"chene", 0.32f, 0.019f, 0.36f, 0.64f, 0.34f, 46, 6, 0},
    {"marronnier", 0.34f, 0.019f, 0.28f, 0.60f, 0.38f, 48, 5, 2},
    {"conifere", 0.30f, 0.019f, 0.14f, 0.55f, 0.45f, 0, 0, 1},
    {"feuillu", 0.30f, 0.017f, 0.28f, 0.60f, 0.36f, 42, 5, 0},
    {"liquidambar", 0.27f, 0.016f, 0.24f, 0.58f, 0.42f, 44, 5, 0},
    {"ginkgo", 0.22f, 0.016f, 0.28f, 0.60f, 0.40f, 38, 4, 0},
}};

// The top-left corner of an atlas cell, in texture coordinates (v down the image).
[[nodiscard]] glm::vec2 atlas_cell(int cell);
[[nodiscard]] engine::io::Image leaf_atlas();
// The model file and the leaf atlas.
[[nodiscard]] bool write_tree_models(const std::filesystem::path& data_dir);

}  // namespace citygen
