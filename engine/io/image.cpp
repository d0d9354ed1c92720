/*
 * Turns PNG bytes into pixel buffers and pixel buffers back into PNG or JPEG bytes, with stb doing
 * the codec work. Both decoding entry points share decode(), which hands back a reason instead of
 * logging; decode_png() turns that reason into a warning and try_decode_png() drops it. Encoders
 * check is_valid() first, because stb trusts the sizes it is given and would read past a short
 * buffer. The file writers encode fully in memory, then pass the bytes to write_file_atomic().
 */
#include "engine/io/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <memory>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"

namespace fs = std::filesystem;

namespace engine::io {
namespace {

// No NUL byte sits inside the literal, so the view's length covers the whole signature.
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// stb may hand over its output in several pieces, so each call appends to the string behind
// `context`.
void append_to_string(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

std::optional<Image> refuse(std::string_view warn_as, std::string_view what, std::string_view reason) {
    log::warning(warn_as, std::string(what) + " : image illisible (" + std::string(reason) + ")");
    return std::nullopt;
}

}  // namespace

bool Image::is_valid() const {
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) return false;
    // The writers take a row stride as an int.
    if (width > INT_MAX / channels) return false;
    // Computed in 64 bits: width * channels fits an int by now and so does height, so the product
    // cannot wrap. A 2 x 2 RGB image must hold exactly 12 bytes.
    const auto expected = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                          static_cast<std::uint64_t>(channels);
    return bytes.size() == expected;
}

namespace {

// The image, or why it could not be read.
std::optional<Image> decode(std::string_view bytes, int want_channels, const char** reason) {
    // stb_image recognises other formats as well; this test keeps them out before it sees the
    // data.
    if (!bytes.starts_with(PNG_SIGNATURE)) {
        *reason = "pas un PNG";
        return std::nullopt;
    }
    // stb takes the length as an int, so a longer input would be truncated by the cast below.
    if (bytes.size() > INT_MAX) {
        *reason = "trop grand";
        return std::nullopt;
    }
    // An out-of-range request falls back to 0, which tells stb to keep the file's own channels.
    if (want_channels < 0 || want_channels > 4) want_channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int file_channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, size, &width, &height, &file_channels, want_channels));
    if (!pixels) {
        *reason = stbi_failure_reason();
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    // stb reports the file's channel count even when it converts. An RGB file read with
    // want_channels 4 gives file_channels 3 but four bytes per pixel, so the request must win or
    // the copy below would be short.
    image.channels = want_channels != 0 ? want_channels : file_channels;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(image.channels);
    image.bytes.assign(pixels.get(), pixels.get() + count);
    return image;
}

}  // namespace

std::optional<Image> decode_png(std::string_view bytes, std::string_view warn_as, std::string_view what,
                                int want_channels) {
    const char* reason = "";
    std::optional<Image> image = decode(bytes, want_channels, &reason);
    // stb's failure reason is a plain pointer; a null one must not reach the string_view
    // parameter.
    if (!image) return refuse(warn_as, what, reason ? reason : "");
    return image;
}

std::optional<Image> try_decode_png(std::string_view bytes, int want_channels) {
    const char* reason = "";
    return decode(bytes, want_channels, &reason);
}

std::optional<Image> read_png(const fs::path& path, std::string_view warn_as, int want_channels) {
    std::optional<std::string> bytes = read_file(path, warn_as);
    if (!bytes) return std::nullopt;
    return decode_png(*bytes, warn_as, path.string(), want_channels);
}

std::optional<std::string> encode_png(const Image& image) {
    if (!image.is_valid()) return std::nullopt;
    std::string out;
    // The row stride is the last argument; is_valid() has already ruled out its overflow.
    const int ok = stbi_write_png_to_func(append_to_string, &out, image.width, image.height,
                                          image.channels, image.bytes.data(),
                                          image.width * image.channels);
    if (ok == 0) return std::nullopt;
    return out;
}

std::optional<std::string> encode_jpeg(const Image& image, int quality) {
    if (!image.is_valid()) return std::nullopt;
    std::string out;
    const int ok = stbi_write_jpg_to_func(append_to_string, &out, image.width, image.height,
                                          image.channels, image.bytes.data(), quality);
    if (ok == 0) return std::nullopt;
    return out;
}

bool write_png(const fs::path& path, const Image& image, std::string_view warn_as) {
    std::optional<std::string> bytes = encode_png(image);
    // Encoding comes before any file access, so a failure here leaves an existing file at `path`
    // as it was.
    if (!bytes) {
        log::warning(warn_as, "image invalide, non écrite (" + path.string() + ")");
        return false;
    }
    return write_file_atomic(path, *bytes, warn_as);
}

bool write_jpeg(const fs::path& path, const Image& image, std::string_view warn_as, int quality) {
    std::optional<std::string> bytes = encode_jpeg(image, quality);
    if (!bytes) {
        log::warning(warn_as, "image invalide, non écrite (" + path.string() + ")");
        return false;
    }
    return write_file_atomic(path, *bytes, warn_as);
}

}  // namespace engine::io
