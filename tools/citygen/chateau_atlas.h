#pragma once
// The château's own material, the one its landmark row names as its override: a colour atlas
// assets/models/landmarks/chateau_ducs/chateau_atlas.png of three bands, top to bottom the
// tuffeau, the granite and the slate, and its description chateau_atlas.json beside it (the
// texture, roughness, metallic). The château model's vertices take their atlas coordinates from
// `chateau_atlas_uv`: u runs along the walls and repeats, v spans its material's band from the
// top of the model (CHATEAU_ATLAS_HEIGHT up) down to its base.

#include <filesystem>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/image.h"

namespace citygen {

inline constexpr const char* CHATEAU_MATERIAL = "assets/models/landmarks/chateau_ducs/chateau_atlas";
inline constexpr float CHATEAU_ATLAS_HEIGHT = 32.0f;  // m that a band spans
inline constexpr float CHATEAU_ATLAS_WIDTH = 19.2f;   // m along a wall before u repeats

// The band of a material name: 0 tuffeau, 1 granite, 2 slate ("ardoise"); other names granite.
[[nodiscard]] int chateau_band(std::string_view material);
[[nodiscard]] glm::vec2 chateau_atlas_uv(int band, glm::vec3 p);
[[nodiscard]] engine::io::Image chateau_atlas();
[[nodiscard]] bool write_chateau_material(const std::filesystem::path& data_dir);

}  // namespace citygen
