#pragma once
// Stand-in models of the city's landmarks, as glTF binary scenes under
// "assets/models/landmarks/": a simple massing of each monument, church, data place, the mall and
// the water mirror, in the landmark frame (origin at the plan origin on the base, x east, y up,
// z south), at their real size.
// - Every model holds "<id>_lod0" (near) and "<id>_lod1" (far, one block) nodes, one mesh per
//   material; the materials carry the names the landmark rows light and tweak ("pierre",
//   "tuffeau", "grue_peinture_jaune", "lantern", "roof"...).
// - The mall holds its car park as "CentreBeaulieu_parking_sol", "_piliers" and "_plafond" and its
//   gallery slab "CentreBeaulieu_galerie" from MALL_SLAB_BOTTOM to MALL_SLAB_TOP.
// - The water mirror holds its slab (material "miroir_dalle") and one nozzle (material
//   "miroir_buse") at each point of MIRROR_JETS, the jets of data/landmarks/miroir_eau_sol.json.
// Each file is read back and checked before it counts as written.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace citygen {

inline constexpr const char* LANDMARK_MODEL_DIR = "assets/models/landmarks";

inline constexpr float MALL_SLAB_BOTTOM = 4.6f;  // m above the base: the car park lies below
inline constexpr float MALL_SLAB_TOP = 4.8f;     // m: the gallery floor
inline constexpr float MALL_ROOF = 13.5f;        // m: the rain shelter's top
// m east of the origin: the slab's opening over the escalator ends where its incline has reached
// the gallery floor (10.44 m), so walkers carried up meet no slab edge above the treads.
inline constexpr float MALL_WELL_END = 10.5f;

// The mirror's nozzles, plan metres east and north of its origin.
inline constexpr std::array<std::array<float, 2>, 10> MIRROR_JETS = {{
    {-10, -10}, {2, -10}, {14, -10}, {26, -10}, {38, -10}, {-10, -1}, {2, -1}, {14, -1}, {26, -1}, {38, -1}}};

// The model files written, relative to the data folder, in the order they are written.
[[nodiscard]] std::vector<std::string_view> landmark_model_files();

[[nodiscard]] bool write_landmark_models(const std::filesystem::path& data_dir);

}  // namespace citygen
