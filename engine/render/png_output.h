#pragma once
// Writing a read-back image as a PNG file, atomically (through engine/io).

#include <filesystem>

#include "engine/render/image.h"

namespace engine::render {

// False, with a warning, when the image is empty or the file cannot be written.
[[nodiscard]] bool save_png(const Image& image, const std::filesystem::path& path);

}  // namespace engine::render
