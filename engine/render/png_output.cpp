/*
 * Checks a read-back image and copies it into the io layer's four-channel form for writing.
 */
#include "engine/render/png_output.h"

#include "engine/core/log.h"
#include "engine/io/image.h"

namespace engine::render {

bool save_png(const Image& image, const std::filesystem::path& path) {
    // A 2 by 3 image must hold exactly 2 * 3 * 4 = 24 values.
    if (image.is_empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        log::warning("RenderServer", "image vide, capture non écrite");
        return false;
    }
    io::Image out;
    out.width = image.width;
    out.height = image.height;
    out.channels = 4;
    out.bytes = image.rgba;
    return io::write_png(path, out, "RenderServer");
}

}  // namespace engine::render
