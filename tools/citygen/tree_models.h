#pragma once
// The ten tree species of the demo city as one glTF binary scene, "<name>_lod<level>": level 0
// the near tree (a bark surface, trunk and limbs, and a leaf surface of crown clumps), level 1
// the far tree (one surface), level 2 the impostor card (two crossed cards, one surface). Every
// species is 10 m high, its crown shaped by the species' share of that height. The vertex
// colours tell the surfaces apart: leaves have their red channel above 0.5, bark below. The file
// is read back and checked before it counts as written.

#include <array>
#include <filesystem>
#include <string_view>

namespace citygen {

inline constexpr const char* TREE_MODEL = "assets/models/furniture/trees.glb";
inline constexpr int TREE_LEVELS = 3;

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
};

inline constexpr std::array<TreeShape, 10> TREE_SPECIES = {{
    {"platane", 0.33f, 0.021f, 0.30f, 0.64f, 0.34f, 46, 5},
    {"tilleul", 0.30f, 0.018f, 0.25f, 0.60f, 0.40f, 48, 5},
    {"magnolia", 0.30f, 0.017f, 0.16f, 0.55f, 0.44f, 52, 4},
    {"erable", 0.30f, 0.016f, 0.30f, 0.62f, 0.34f, 42, 5},
    {"chene", 0.32f, 0.019f, 0.36f, 0.64f, 0.34f, 46, 6},
    {"marronnier", 0.34f, 0.019f, 0.28f, 0.60f, 0.38f, 48, 5},
    {"conifere", 0.30f, 0.019f, 0.14f, 0.55f, 0.45f, 0, 0},
    {"feuillu", 0.30f, 0.017f, 0.28f, 0.60f, 0.36f, 42, 5},
    {"liquidambar", 0.27f, 0.016f, 0.24f, 0.58f, 0.42f, 44, 5},
    {"ginkgo", 0.22f, 0.016f, 0.28f, 0.60f, 0.40f, 38, 4},
}};

[[nodiscard]] bool write_tree_models(const std::filesystem::path& data_dir);

}  // namespace citygen
