#pragma once
// Images in memory, PNG reading, PNG and JPEG writing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::io {

struct Image {
    int width = 0;                    // pixels
    int height = 0;                   // pixels
    int channels = 0;                 // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> bytes;  // rows top to bottom, 8 bits per channel

    // Whether the sizes are positive and `bytes` holds exactly width*height*channels.
    [[nodiscard]] bool is_valid() const;
};

// Decodes PNG bytes, keeping the file's channel count unless `want_channels` (1-4) is given.
// nullopt with a warning for anything that is not a readable PNG.
[[nodiscard]] std::optional<Image> decode_png(std::string_view bytes, std::string_view warn_as,
                                              std::string_view what, int want_channels = 0);
// The same, silent: for callers that word their own warning.
[[nodiscard]] std::optional<Image> try_decode_png(std::string_view bytes, int want_channels = 0);
[[nodiscard]] std::optional<Image> read_png(const std::filesystem::path& path,
                                            std::string_view warn_as, int want_channels = 0);

// Encodes an image; nullopt for an invalid image.
[[nodiscard]] std::optional<std::string> encode_png(const Image& image);
// JPEG quality 1 to 100; alpha is dropped.
[[nodiscard]] std::optional<std::string> encode_jpeg(const Image& image, int quality = 90);
// Atomic file writes of the above; false with a warning on failure.
[[nodiscard]] bool write_png(const std::filesystem::path& path, const Image& image,
                             std::string_view warn_as);
[[nodiscard]] bool write_jpeg(const std::filesystem::path& path, const Image& image,
                              std::string_view warn_as, int quality = 90);

}  // namespace engine::io
