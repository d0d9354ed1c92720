// Tiles at and beyond the limits of the format: the range of centimetre values, the bytes a
// body may decompress to, and the texts its features may take from the string table.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/map/byte_stream.h"
#include "engine/map/tile_format.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"
#include "tests/support/reproducers.h"

namespace engine::map {
namespace {

class TileLimits : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_sink([this](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    void TearDown() override { log::clear_sink(); }

    std::vector<std::string> warnings;
};

// A body holding only trees, given as (dx, dz, height) in centimetres.
std::string trees_body(const std::vector<std::array<std::int64_t, 3>>& trees) {
    ByteWriter w;
    w.varuint(16);
    w.varint(32485);
    w.varint(22993);
    w.f32(415.37F);
    w.varuint(1);
    w.text("");
    for (int i = 0; i < 4; ++i) w.varuint(0);  // no buildings, areas, roads, water
    w.varuint(trees.size());
    for (const auto& [dx, dz, height] : trees) {
        w.varint(dx);
        w.varint(dz);
        w.u8(0);
        w.varuint(static_cast<std::uint64_t>(height));
        w.varuint(0);
    }
    w.varuint(0);  // no pitches
    w.varuint(0);  // no furniture
    return w.take();
}

std::string tile_file(std::string_view compressed_body) {
    return std::string("BT", 2) + static_cast<char>(TILE_FILE_VERSION) + std::string(compressed_body);
}

TEST_F(TileLimits, ReproducerFilesAreRefusedWithAWarning) {
    const struct {
        const char* what;
        std::string bytes;
        const char* warning;
    } cases[] = {
        // A tree moved by -2 cm, then by -2^63 cm: the sum overflowed.
        {"tree deltas that overflow", test_support::reproducer("map/reproducers/tree_delta_overflow.twm"),
         "contenu de tuile endommagé"},
        // 92 bytes: one 1 MiB text named by 1,500 water pieces, about 3 GiB once copied.
        {"one text named over and over", test_support::reproducer("map/reproducers/shared_text_amplification.twm"),
         "contenu de tuile endommagé"},
        // 32 KB of zstd reaching 1 GiB: refused before any output (its window alone is too large).
        {"decompression bomb", tile_file(test_support::reproducer("io/reproducers/zstd_bomb_1gib.zst")),
         "endommagé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        EXPECT_FALSE(decode_tile_file(c.bytes, "repro").has_value());
        ASSERT_EQ(warnings.size(), 1U);
        EXPECT_NE(warnings[0].find("TileReader : repro"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST_F(TileLimits, ReaderAcceptsTheRangeAndRefusesOneCentimetreBeyond) {
    const std::int64_t max = TILE_MAX_CM;
    const struct {
        const char* what;
        std::vector<std::array<std::int64_t, 3>> trees;
        bool read;
    } cases[] = {
        {"east edge", {{max, -max, 0}}, true},
        {"west edge by two deltas", {{-max, 0, 0}, {0, max, 0}}, true},
        {"one past the east edge", {{max + 1, 0, 0}}, false},
        {"edge then one more", {{max, 0, 0}, {1, 0, 0}}, false},
        {"from edge to edge", {{max, 0, 0}, {-2 * max, 0, 0}}, true},
        {"a delta wider than the range", {{max, 0, 0}, {-2 * max - 1, 0, 0}}, false},
        {"largest delta of all", {{std::numeric_limits<std::int64_t>::max(), 0, 0}}, false},
        {"tallest tree", {{0, 0, max}}, true},
        {"one centimetre taller", {{0, 0, max + 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TileData> tile = decode_tile_body(trees_body(c.trees));
        EXPECT_EQ(tile.has_value(), c.read);
        // Whatever is read is written back as it was.
        if (tile) {
            EXPECT_EQ(encode_tile_body(*tile), trees_body(c.trees));
        }
    }
}

TEST_F(TileLimits, WriterRefusesValuesOutsideTheRange) {
    const float edge = static_cast<float>(TILE_MAX_CM) / 100.0F;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::function<void(TileData&)> change;
        bool written;
    } cases[] = {
        {"ring at the edge", [&](TileData& t) { t.areas[0].rings[0][1] = {edge, -edge}; }, true},
        {"ring beyond", [&](TileData& t) { t.areas[0].rings[0][1].x = std::nextafter(edge, inf); }, false},
        {"ring NaN", [&](TileData& t) { t.areas[0].rings[0][0].z = nan; }, false},
        {"road point infinite", [&](TileData& t) { t.roads[0].points[0].x = -inf; }, false},
        {"tree beyond", [&](TileData& t) { t.trees[0].pos.z = -2 * edge; }, false},
        {"building height beyond", [&](TileData& t) { t.buildings[0].height = 1e30F; }, false},
        {"water level NaN", [&](TileData& t) { t.water[0].level = nan; }, false},
        {"negative height taken as 0", [&](TileData& t) { t.buildings[0].height = -3.0F; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TileData t;
        t.buildings.push_back({1, BuildingKind::house, 2, RoofShape::flat, 6.0F, 0.0F, 0.0F, "", {{{0, 0}, {1, 0}, {1, 1}}}});
        t.areas.push_back({2, AreaKind::park, "Jardin", {{{0, 0}, {5, 0}, {5, 5}}}});
        t.roads.push_back({3, RoadKind::footway, 2.0F, 0, 0, 0, 0, 0, "", "", {{0, 0}, {9, 9}}});
        t.water.push_back({"relation/1", "river", 3.0F, 8.0F, {{0, 0}, {4, 0}, {4, 4}}});
        t.trees.push_back({{5.5F, 6.25F}, 0, 14.0F, 4.2F});
        c.change(t);
        EXPECT_EQ(!encode_tile_body(t).empty(), c.written);
        EXPECT_EQ(!encode_tile_file(t).empty(), c.written);
    }
}

TEST_F(TileLimits, TextsBeyondTheBudgetAreNeitherWrittenNorRead) {
    // Many water pieces of one body: short ids are fine, a 1,000-byte id named 2,000 times is
    // 2 MB of text from a body of 21 KB.
    for (const std::size_t id_length : {std::size_t{16}, std::size_t{1000}}) {
        SCOPED_TRACE(id_length);
        TileData t;
        for (int i = 0; i < 2000; ++i) t.water.push_back({std::string(id_length, 'r'), "river", 3.0F, 1.0F, {}});
        const bool within = id_length == 16;
        const std::string body = encode_tile_body(t);
        EXPECT_EQ(!body.empty(), within);
        if (within) {
            const std::optional<TileData> back = decode_tile_body(body);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->water.size(), 2000U);
        } else {
            // The same body written by hand is refused by the reader.
            ByteWriter w;
            w.varuint(16);
            w.varint(0);
            w.varint(0);
            w.f32(0.0F);
            w.varuint(3);
            w.text("");
            w.text(std::string(id_length, 'r'));
            w.text("river");
            for (int i = 0; i < 3; ++i) w.varuint(0);
            w.varuint(2000);
            for (int i = 0; i < 2000; ++i) {
                w.varuint(1);
                w.varuint(2);
                w.varint(300);
                w.varuint(100);
                w.varuint(0);
            }
            w.varuint(0);
            w.varuint(0);
            EXPECT_GT(2000 * id_length, tile_text_budget(w.data().size()));
            EXPECT_FALSE(decode_tile_body(w.data()).has_value());
        }
    }
}

TEST_F(TileLimits, BodiesBeyondTheDecompressedCapAreNeitherWrittenNorRead) {
    // Enough trees for a body just past the cap.
    TileData t;
    t.trees.assign(TILE_MAX_BODY_BYTES / 5 + 1, TileTree{{1.0F, 1.0F}, 0, 10.0F, 2.0F});
    ASSERT_GT(encode_tile_body(t).size(), TILE_MAX_BODY_BYTES);
    EXPECT_TRUE(encode_tile_file(t).empty());
    t.trees.resize(TILE_MAX_BODY_BYTES / 10);
    const std::string file = encode_tile_file(t);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(decode_tile_file(file).has_value());
}

}  // namespace
}  // namespace engine::map
