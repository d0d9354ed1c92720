/*
 * Sends generated pixels through the PNG writer and reader, and checks the JPEG writer by its
 * first bytes. PNG is lossless, so pixels are compared byte for byte. Refused images give an empty
 * result, and a refused write leaves no file.
 */
#include "engine/io/image.h"

#include <gtest/gtest.h>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

using ImageTest = IoTest;

// Fills the buffer with (i * 13) % 251, for example 9 at i = 20. The pattern repeats only every
// 251 bytes, so shifted rows or swapped channels don't match by accident.
Image gradient(int width, int height, int channels) {
    Image image{width, height, channels, {}};
    image.bytes.resize(static_cast<std::size_t>(width * height * channels));
    for (std::size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<std::uint8_t>(i * 13 % 251);
    return image;
}

TEST_F(ImageTest, PngWriteThenReadGivesTheSamePixels) {
    for (const int channels : {1, 2, 3, 4}) {
        // Odd sizes catch row-stride mistakes.
        const Image image = gradient(7, 5, channels);
        const std::filesystem::path path = dir / ("vue_" + std::to_string(channels) + ".png");
        ASSERT_TRUE(write_png(path, image, "CaptureDirector"));
        const std::optional<Image> back = read_png(path, "CaptureDirector");
        ASSERT_TRUE(back) << channels;
        EXPECT_EQ(back->width, 7);
        EXPECT_EQ(back->height, 5);
        EXPECT_EQ(back->channels, channels);
        EXPECT_EQ(back->bytes, image.bytes) << channels;
    }
    // Asks for four channels from a three-channel file. Byte 3 is the first pixel's alpha, which
    // has to be filled in as opaque.
    const std::optional<Image> rgba = read_png(dir / "vue_3.png", "CaptureDirector", 4);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->channels, 4);
    EXPECT_EQ(rgba->bytes[3], 255);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ImageTest, JpegIsWrittenAndBadImagesAreRefused) {
    ASSERT_TRUE(write_jpeg(dir / "0000001.jpg", gradient(16, 9, 3), "FilmFrames"));
    const std::string jpeg = contents(dir / "0000001.jpg");
    ASSERT_GE(jpeg.size(), 4U);
    // ff d8 is the marker that opens each JPEG stream.
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");

    Image short_bytes = gradient(4, 4, 3);
    // 47 bytes remain where 4 * 4 * 3 = 48 are needed; an encoder that trusted the dimensions
    // would read past the end.
    short_bytes.bytes.pop_back();
    EXPECT_FALSE(write_png(dir / "bad.png", short_bytes, "CaptureDirector"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
    EXPECT_FALSE(encode_png(Image{0, 4, 3, {}}));
    EXPECT_FALSE(encode_jpeg(gradient(2, 2, 6)));  // six channels

    const std::string png = *encode_png(gradient(8, 8, 3));
    // Drops what the refusals above may have logged, so that the count below covers just the three
    // failed reads.
    warnings.clear();
    EXPECT_FALSE(decode_png(png.substr(0, png.size() / 2), "Minimap", "coupe.png"));
    EXPECT_FALSE(decode_png(jpeg, "Minimap", "0000001.jpg"));  // not a PNG, even if stb reads it
    EXPECT_FALSE(read_png(dir / "absent.png", "Minimap"));
    EXPECT_EQ(warnings.size(), 3U);
}

}  // namespace
}  // namespace engine::io
