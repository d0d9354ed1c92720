#pragma once
// The façade material's wall textures, one pair per size of 512, 1024 and 2048 pixels, written
// as assets/textures/walls/walls_detail_<size>.png (grey: the grain of stone and render about
// mid grey) and walls_normal_<size>.png (the same grain's relief as a tangent-space normal map,
// x right, y up). Each tiles seamlessly over 4 m of wall; every size draws the same pattern.

#include <array>
#include <filesystem>

#include "engine/io/image.h"

namespace citygen {

inline constexpr std::array<int, 3> WALL_TEXTURE_SIZES = {512, 1024, 2048};

[[nodiscard]] engine::io::Image wall_detail(int size);
[[nodiscard]] engine::io::Image wall_normal(int size);
[[nodiscard]] bool write_wall_textures(const std::filesystem::path& dir);

}  // namespace citygen
