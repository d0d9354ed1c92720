#pragma once
// Writes the quay ladder model into a data folder: a glTF binary scene whose nodes "LOD0",
// "LOD1" and "LOD2" hold the ladder at three levels of detail, authored in the ladder frame
// (origin on the shore line at the quay top, +z toward the water, +y up). The file is read
// back and checked before it counts as written.

#include <filesystem>

namespace citygen {

inline constexpr const char* LADDER_MODEL = "assets/models/furniture/echelle_quai/echelle_quai.glb";

// The ladder's measures, metres, in the ladder frame; the game places and climbs it by them.
struct LadderShape {
    double half_width = 0.2;     // rails at x = ±half_width
    double rung_step = 0.3;      // rung i at y = -rung_step × (i + 0.5)
    double off_wall = 0.18;      // rails at z = off_wall
    double length_below = 7.2;   // rails reach y = -length_below
    double cross_height = 1.0;   // the hand rails rise this high above the quay top
    double cross_back = 0.45;    // and come down this far back over the quay (z = -cross_back)
};

[[nodiscard]] bool write_ladder_model(const std::filesystem::path& data_dir);

}  // namespace citygen
