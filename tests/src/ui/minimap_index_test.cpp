/*
 * Checks how the minimap's two files are read: the index image, which holds one byte per texel,
 * and the JSON placement that says where it lies. Images are encoded to PNG here and decoded back,
 * so no binary fixture is needed. The two readers fail differently: read_index returns nothing,
 * while read_placement falls back on default values. Both leave one warning that names the file.
 */
#include "src/ui/minimap_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/io/image.h"
#include "tests/support/log_lines.h"

namespace game {
namespace {

// A 4 × 2 index: each class alone, then mixed texels of each coverage step.
engine::io::Image fixture_index() {
    // The low three bits hold one class, the next three the other and the top two the coverage
    // step: 209 is 0b11'010'001, classes 1 and 2 at step 3.
    return {4, 2, 1, {0, 0b001'001, 0b011'011, 0b100'100, 0b00'000'001, 0b01'000'001, 0b10'100'101, 209}};
}

std::string png_of(const engine::io::Image& image) {
    const std::optional<std::string> bytes = engine::io::encode_png(image);
    // ASSERT_TRUE needs a function returning void, so a failed encoding is recorded here and the
    // caller goes on.
    EXPECT_TRUE(bytes);
    return bytes.value_or("");
}

TEST(MinimapIndexTest, TheIndexIsReadTexelForTexel) {
    const engine::io::Image index = fixture_index();
    const std::optional<engine::io::Image> read = MinimapIndex::decode_index(png_of(index));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 4);
    EXPECT_EQ(read->height, 2);
    EXPECT_EQ(read->bytes, index.bytes);

}

TEST(MinimapIndexTest, TheValueRidesInTheFirstChannelOfAColourImage) {
    // The other channels differ from the first, so a grey mix of the three or a wrong channel
    // would not give 209 and 33.
    const engine::io::Image rgb{2, 1, 3, {209, 7, 7, 33, 200, 100}};
    const std::optional<engine::io::Image> read = MinimapIndex::decode_index(png_of(rgb));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->channels, 1);
    EXPECT_EQ(read->bytes, (std::vector<uint8_t>{209, 33}));
}

TEST(MinimapIndexTest, BrokenOrOversizedImagesAreRefusedWithOneWarning) {
    const std::filesystem::path dir = test_support::scratch_dir("minimap_index");
    const std::string good = png_of(fixture_index());
    // A sound PNG, one row high, that can be refused for nothing but its width of one texel over
    // the limit.
    const engine::io::Image wide{MinimapIndex::MAX_SIDE + 1, 1, 1, std::vector<uint8_t>(MinimapIndex::MAX_SIDE + 1, 0)};
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"truncated.png", good.substr(0, good.size() / 2)}, Case{"wide.png", png_of(wide)},
                          Case{"text.png", "pas une image"}}) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before read_index opens the file.
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        test_support::LogLines log;
        EXPECT_FALSE(MinimapIndex::read_index(dir / c.name)) << c.name;
        EXPECT_EQ(log.count("Minimap : " + (dir / c.name).string() + " illisible"), 1) << c.name;
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
    }
    test_support::LogLines log;
    EXPECT_FALSE(MinimapIndex::read_index(dir / "absent.png"));
    EXPECT_EQ(log.count("Minimap : " + (dir / "absent.png").string() + " illisible"), 1);
}

TEST(MinimapIndexTest, ThePlacementKeepsItsDefaultsWhereTheFileFallsShort) {
    struct Case {
        const char* json;
        glm::ivec2 tile_min;
        double px_per_tile;
    };
    // The two fields fall back separately: a tile_min with one number becomes (0, 0) while 64.5
    // beside it is kept, and a negative px_per_tile becomes 256.
    for (const Case& c : {Case{R"({"tile_min": [33010, 23020], "px_per_tile": 128})", {33010, 23020}, 128},
                          Case{R"({"tile_min": [33010], "px_per_tile": 64.5})", {0, 0}, 64.5},
                          Case{R"({"tile_min": ["a", 2], "px_per_tile": -3})", {0, 0}, 256},
                          Case{R"({})", {0, 0}, 256}}) {
        const auto parsed = engine::io::try_parse_json(c.json);
        ASSERT_TRUE(parsed.value) << c.json;
        const std::optional<MinimapPlacement> p = MinimapIndex::parse_placement(*parsed.value);
        ASSERT_TRUE(p) << c.json;
        EXPECT_EQ(p->tile_min, c.tile_min) << c.json;
        EXPECT_DOUBLE_EQ(p->px_per_tile, c.px_per_tile) << c.json;
    }
    // An empty object still gives a placement full of defaults, but a root that is no object gives
    // none.
    EXPECT_FALSE(MinimapIndex::parse_placement(engine::io::Json::array({1, 2})));

    const std::filesystem::path dir = test_support::scratch_dir("minimap_placement");
    std::ofstream(dir / "good.json") << R"({"tile_min": [5, 6], "px_per_tile": 512})";
    std::ofstream(dir / "list.json") << "[1, 2]";
    std::ofstream(dir / "cut.json") << R"({"tile_min": [5, )";
    test_support::LogLines log;
    EXPECT_EQ(MinimapIndex::read_placement(dir / "good.json").tile_min, glm::ivec2(5, 6));
    EXPECT_TRUE(log.lines.empty());
    // One log serves all three files, since each warning is counted by the path it contains.
    for (const char* name : {"list.json", "cut.json", "absent.json"}) {
        const MinimapPlacement p = MinimapIndex::read_placement(dir / name);
        EXPECT_EQ(p.tile_min, glm::ivec2(0, 0)) << name;
        EXPECT_DOUBLE_EQ(p.px_per_tile, 256.0) << name;
        EXPECT_EQ(log.count("Minimap : " + (dir / name).string() + " illisible"), 1) << name;
    }
}

}  // namespace
}  // namespace game
