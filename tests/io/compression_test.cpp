/*
 * Checks gzip and zstd packing in memory, under a size limit and through files. The first two
 * tests walk one table of codecs, so the same inputs go through gzip, zstd with a stored size and
 * zstd without one. A failure has to come back as nullopt or false together with a line in the
 * fixture's warnings. That list grows for the whole length of a test, so the loops that count
 * warnings clear it first.
 */
#include "engine/io/compression.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <functional>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"
#include "tests/support/reproducers.h"

namespace engine::io {
namespace {

using CompressionTest = IoTest;

// Hides the differences between formats behind one-argument calls. The decompressors also take an
// owner, a name and a limit by default, which a std::function of this shape can't supply; hence
// the lambdas in codecs(). The name serves only to label a failed check.
struct Codec {
    const char* name;
    std::function<std::string(std::string_view)> compress;
    std::function<std::optional<std::string>(std::string_view)> decompress;
};

// A zstd frame that does not give its decoded size, as a streaming writer makes them (with a
// checksum, so that a flipped byte shows): read by streaming rather than in one go.
std::string zstd_compress_unsized(std::string_view bytes) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // ZSTD_compress2 sees the whole input and records its size by default, so the size has to be
    // switched off explicitly.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    // The bound is the worst case for this input length, so one call is enough; the unused tail is
    // cut off below.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t n = ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size());
    ZSTD_freeCCtx(context);
    // On failure n is an error code, not a length. The empty string returned instead trips the
    // check for empty output in the round-trip test.
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

// The two zstd entries share one decompressor, so they differ only in how the frame was made.
std::vector<Codec> codecs() {
    return {
        {"gzip", [](std::string_view b) { return gzip_compress(b); },
         [](std::string_view b) { return gzip_decompress(b); }},
        {"zstd", [](std::string_view b) { return zstd_compress(b); },
         [](std::string_view b) { return zstd_decompress(b); }},
        {"zstd sans taille", zstd_compress_unsized, [](std::string_view b) { return zstd_decompress(b); }},
    };
}

// Several times the internal chunk, with some structure so that it compresses.
std::string payload() {
    std::string s;
    // The number is (i * 31) % 977: 0, 31, 62 and so on, then 15 at i = 32. It repeats every 977
    // lines. Each line takes 14 to 16 bytes, so the whole comes to between 560,000 and 640,000
    // bytes.
    for (int i = 0; i < 40000; ++i) s += "TVTC1|tuile " + std::to_string(i * 31 % 977) + "\n";
    return s;
}

TEST_F(CompressionTest, RoundTripsEmptySmallAndLarge) {
    for (const Codec& codec : codecs()) {
        // Empty input is a real case: it must pack to at least one byte and unpack to an empty
        // string, not to nullopt.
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
        // XOR with a non-zero mask changes the byte whatever its value, so the stream is sure to
        // differ from the good one.
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
        // The cuts fall in the middle, one byte before the end and after five bytes, less than
        // gzip's ten-byte header. Zero bytes are refused too, unlike a packed empty string. Text
        // after a complete stream is damage, whereas a second complete stream there is accepted.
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
            // Exactly one: a failure may be neither silent nor reported twice.
            EXPECT_EQ(warnings.size(), 1U) << codec.name << " " << bytes.size();
        }
    }
}

// The limit is inclusive: output of exactly that many bytes passes, and one byte more is refused.
TEST_F(CompressionTest, OutputIsCappedAtTheCallersLimit) {
    const std::string input = payload();
    using Unpack = std::optional<std::string> (*)(std::string_view, std::string_view, std::string_view, std::size_t);
    // Plain function pointers, which carry no default arguments, so the owner, name and limit are
    // passed in full here.
    const struct {
        const char* name;
        std::string packed;
        Unpack unpack;
    } codecs[] = {
        {"gzip", gzip_compress(input), gzip_decompress},
        {"zstd", zstd_compress(input), zstd_decompress},
        {"zstd sans taille", zstd_compress_unsized(input), zstd_decompress},
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        EXPECT_EQ(c.unpack(c.packed, "TileCache", "t", input.size()), input);
        EXPECT_EQ(c.unpack(c.packed, "TileCache", "t", input.size() - 1), std::nullopt);
        // The full text is compared, to tell a refusal for size from one for corrupt data. It is
        // also the only line, so the unpacking at the exact limit logged nothing.
        EXPECT_EQ(warnings, std::vector<std::string>{"TileCache : t endommagé (trop grand)"});
    }
}

TEST_F(CompressionTest, ReproducerBombsAreRefused) {
    // 32 KB of zstd reaching 1 GiB, under the default cap.
    EXPECT_EQ(zstd_decompress(test_support::reproducer("io/reproducers/zstd_bomb_1gib.zst")), std::nullopt);
    // 8 KB of gzip reaching 8 MiB, under caps just below and at its size.
    const std::string gzip = test_support::reproducer("io/reproducers/gzip_zeros_8mib.gz");
    // The cap is 8,388,607 bytes, one short of the decoded size.
    EXPECT_EQ(gzip_decompress(gzip, "Compression", "g", (std::size_t{8} << 20) - 1), std::nullopt);
    // One warning from each refusal above; the list isn't cleared between them.
    EXPECT_EQ(warnings.size(), 2U);
    const std::optional<std::string> zeros = gzip_decompress(gzip, "Compression", "g", std::size_t{8} << 20);
    ASSERT_TRUE(zeros.has_value()) << warnings.back();
    EXPECT_EQ(zeros->size(), std::size_t{8} << 20);
    EXPECT_EQ(zeros->find_first_not_of('\0'), std::string::npos);
}

TEST_F(CompressionTest, FilesRoundTripAndDamagedFilesWarn) {
    const std::string input = payload();
    ASSERT_TRUE(write_zstd_file(dir / "tile_1_2_abcdef01.bin", input, "TileCache"));
    ASSERT_TRUE(write_gzip_file(dir / "roofs.json.gz", input, "LidarRoofs"));
    EXPECT_EQ(read_zstd_file(dir / "tile_1_2_abcdef01.bin", "TileCache"), input);
    EXPECT_EQ(read_gzip_file(dir / "roofs.json.gz", "LidarRoofs"), input);
    // A missing file gives nullopt without a warning, unlike a damaged one.
    EXPECT_EQ(read_zstd_file(dir / "absent.bin", "TileCache"), std::nullopt);
    EXPECT_TRUE(warnings.empty());

    const std::string packed = contents(dir / "tile_1_2_abcdef01.bin");
    ASSERT_TRUE(write_file_atomic(dir / "cut.bin", packed.substr(0, packed.size() - 3), "Test"));
    EXPECT_EQ(read_zstd_file(dir / "cut.bin", "TileCache"), std::nullopt);
    ASSERT_EQ(warnings.size(), 1U);
    // rfind with position 0 tests for a prefix, so the end of the message stays free to change.
    EXPECT_EQ(warnings[0].rfind("TileCache : " + (dir / "cut.bin").string() + " endommagé", 0), 0U);
}

TEST_F(CompressionTest, AFailedCompressionWritesNothing) {
    const auto path = dir / "roofs.json.gz";
    // An older file must exist first: the failed write below has to leave it readable, neither
    // emptied nor half replaced.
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
