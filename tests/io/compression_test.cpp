#include "engine/io/compression.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

using CompressionTest = IoTest;

struct Codec {
    const char* name;
    std::function<std::string(std::string_view)> compress;
    std::function<std::optional<std::string>(std::string_view)> decompress;
};

std::vector<Codec> codecs() {
    return {
        {"gzip", [](std::string_view b) { return gzip_compress(b); },
         [](std::string_view b) { return gzip_decompress(b); }},
        {"zstd", [](std::string_view b) { return zstd_compress(b); },
         [](std::string_view b) { return zstd_decompress(b); }},
    };
}

// Several times the internal chunk, with some structure so that it compresses.
std::string payload() {
    std::string s;
    for (int i = 0; i < 40000; ++i) s += "TVTC1|tuile " + std::to_string(i * 31 % 977) + "\n";
    return s;
}

TEST_F(CompressionTest, RoundTripsEmptySmallAndLarge) {
    for (const Codec& codec : codecs()) {
        for (const std::string& input : {std::string(), std::string("é"), payload()}) {
            const std::string packed = codec.compress(input);
            ASSERT_FALSE(packed.empty()) << codec.name;
            EXPECT_EQ(codec.decompress(packed), input) << codec.name << " " << input.size();
        }
        // Concatenated members or frames read as one stream.
        EXPECT_EQ(codec.decompress(codec.compress("Nan") + codec.compress("tes")), "Nantes") << codec.name;
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CompressionTest, TruncatedOrCorruptStreamsAreRefused) {
    const std::string input = payload();
    for (const Codec& codec : codecs()) {
        const std::string packed = codec.compress(input);
        std::string flipped = packed;
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
        const std::string damaged[] = {
            packed.substr(0, packed.size() / 2),
            packed.substr(0, packed.size() - 1),
            packed.substr(0, 5),
            flipped,
            std::string(),
            std::string("not compressed at all"),
            packed + "trailing",
        };
        for (const std::string& bytes : damaged) {
            warnings.clear();
            EXPECT_EQ(codec.decompress(bytes), std::nullopt) << codec.name << " " << bytes.size();
            EXPECT_EQ(warnings.size(), 1U) << codec.name << " " << bytes.size();
        }
    }
}

TEST_F(CompressionTest, FilesRoundTripAndDamagedFilesWarn) {
    const std::string input = payload();
    ASSERT_TRUE(write_zstd_file(dir / "tile_1_2_abcdef01.bin", input, "TileCache"));
    ASSERT_TRUE(write_gzip_file(dir / "roofs.json.gz", input, "LidarRoofs"));
    EXPECT_EQ(read_zstd_file(dir / "tile_1_2_abcdef01.bin", "TileCache"), input);
    EXPECT_EQ(read_gzip_file(dir / "roofs.json.gz", "LidarRoofs"), input);
    EXPECT_EQ(read_zstd_file(dir / "absent.bin", "TileCache"), std::nullopt);
    EXPECT_TRUE(warnings.empty());

    const std::string packed = contents(dir / "tile_1_2_abcdef01.bin");
    ASSERT_TRUE(write_file_atomic(dir / "cut.bin", packed.substr(0, packed.size() - 3), "Test"));
    EXPECT_EQ(read_zstd_file(dir / "cut.bin", "TileCache"), std::nullopt);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].rfind("TileCache : " + (dir / "cut.bin").string() + " endommagé", 0), 0U);
}

TEST_F(CompressionTest, AFailedCompressionWritesNothing) {
    const auto path = dir / "roofs.json.gz";
    ASSERT_TRUE(write_gzip_file(path, "ancien", "LidarRoofs"));
    warnings.clear();
    // zlib refuses a level above 9.
    EXPECT_FALSE(write_gzip_file(path, "nouveau", "LidarRoofs", 42));
    EXPECT_EQ(read_gzip_file(path, "LidarRoofs"), "ancien");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].rfind("LidarRoofs : écriture impossible (" + path.string(), 0), 0U);
}

}  // namespace
}  // namespace engine::io
