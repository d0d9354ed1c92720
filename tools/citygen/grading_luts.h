#pragma once
// The colour-grading tables of the demo city, one per ambiance, written as
// assets/textures/lut/<ambiance>.png: a 32 x 1024 strip of 32 tiles, tile b the blue level b,
// its rows the green levels and its columns the red ones (first row at the top).

#include <filesystem>
#include <string_view>

#include "engine/io/image.h"

namespace citygen {

// The look of an ambiance ("jour", "couvert", "crepuscule", "nuit"); any other name gives the
// neutral table.
[[nodiscard]] engine::io::Image grading_lut(std::string_view ambiance);
[[nodiscard]] bool write_grading_luts(const std::filesystem::path& dir);

}  // namespace citygen
