/*
 * Builds a sample tile, passes it through the writer and back through the reader, and compares the
 * result field by field. encode_tile_body and decode_tile_body work on the bare body, while the
 * file functions add two letters, a version byte and zstd compression, so damage can be aimed at
 * either level. Some bodies are patched or written at offsets counted by hand, which ties those
 * tests to the byte widths of the values used. Tests that expect a refusal from the reader install
 * a log sink and clear it again before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "engine/map/map_coords.h"
#include "engine/map/tile_format.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"

namespace engine::map {
namespace {

// One of everything, with negative and fractional coordinates and non-ASCII names.
TileData sample_tile() {
    TileData t;
    t.x = 32485;
    t.y = 22993;
    t.tile_size = static_cast<float>(TILE_SIZE);
    TileBuilding b;
    b.id = 100000123;
    b.kind = BuildingKind::commercial;
    b.levels = 6;
    b.roof_shape = RoofShape::mansard;
    b.height = 20.7F;
    b.roof_height = 3.0F;
    b.min_height = 0.0F;
    b.name = "Château des ducs";
    b.rings = {{{-12.34F, 5.0F}, {10.0F, 5.0F}, {10.0F, 25.5F}, {-12.34F, 25.5F}}, {{0.0F, 10.0F}, {4.0F, 10.0F}, {4.0F, 14.0F}}};
    t.buildings.push_back(b);
    t.areas.push_back({810000001, AreaKind::pedestrian, "Place du Commerce", {{{1.0F, 1.0F}, {50.0F, 1.0F}, {50.0F, 30.0F}}}});
    TileRoad r;
    r.id = 700000001;
    r.kind = RoadKind::primary;
    r.width = 22.0F;
    r.lanes = 4;
    // Negative, so the round trip fails if the field loses its sign on the way.
    r.oneway = -1;
    r.layer = 1;
    r.flags = ROAD_BRIDGE | ROAD_LIT;
    r.maxspeed = 50;
    r.name = "Pont Anne-de-Bretagne";
    r.surface = "asphalt";
    r.points = {{0.0F, 0.0F}, {415.37F, 200.0F}};
    t.roads.push_back(r);
    t.water.push_back({"relation/1170891", "river", 3.0F, 8.0F, {{0.0F, 300.0F}, {415.0F, 300.0F}, {415.0F, 415.0F}}});
    t.trees.push_back({{5.5F, 6.25F}, 0, 14.0F, 4.2F});
    t.trees.push_back({{3.0F, 400.0F}, 10, 9.0F, 2.5F});
    t.pitches.push_back({900300001, "skateboard", PITCH_LIT | PITCH_BOWL, "Skatepark", "concrete", {{1.0F, 1.0F}, {41.0F, 1.0F}, {41.0F, 23.0F}}});
    // Ids above 2147483647 would turn negative in a signed 32-bit field.
    t.furniture.push_back({4000000001, FurnitureKind::bench, {12.5F, 30.25F}, 271.3F});
    t.furniture.push_back({4000000002, FurnitureKind::bus_stop, {-0.5F, 415.0F}, 359.96F});
    return t;
}

void expect_ring_near(const TileRing& a, const TileRing& b) {
    // A failed ASSERT leaves only this helper, before the loop could index past the shorter ring;
    // the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Coordinates are stored in whole centimetres, so rounding moves a value by up to 0.005 m;
        // the extra 0.001 absorbs float error.
        EXPECT_NEAR(a[i].x, b[i].x, 0.006F);
        EXPECT_NEAR(a[i].z, b[i].z, 0.006F);
    }
}

TEST(TileFormat, RoundTripKeepsEveryField) {
    const TileData in = sample_tile();
    const std::optional<TileData> out = decode_tile_file(encode_tile_file(in));
    ASSERT_TRUE(out.has_value());
    // sample_tile sets no zoom, so this 16 does not come from the test's own input.
    EXPECT_EQ(out->zoom, 16);
    EXPECT_EQ(out->x, in.x);
    EXPECT_EQ(out->y, in.y);
    // The tile size is stored as a four-byte float, not in centimetres, so it gets no rounding
    // allowance.
    EXPECT_FLOAT_EQ(out->tile_size, in.tile_size);

    ASSERT_EQ(out->buildings.size(), 1U);
    const TileBuilding& b = out->buildings[0];
    EXPECT_EQ(b.id, 100000123U);
    EXPECT_EQ(b.kind, BuildingKind::commercial);
    EXPECT_EQ(b.levels, 6);
    EXPECT_EQ(b.roof_shape, RoofShape::mansard);
    EXPECT_NEAR(b.height, 20.7F, 0.006F);
    EXPECT_NEAR(b.roof_height, 3.0F, 0.006F);
    EXPECT_EQ(b.name, "Château des ducs");
    ASSERT_EQ(b.rings.size(), 2U);
    expect_ring_near(b.rings[0], in.buildings[0].rings[0]);
    expect_ring_near(b.rings[1], in.buildings[0].rings[1]);

    ASSERT_EQ(out->areas.size(), 1U);
    EXPECT_EQ(out->areas[0].kind, AreaKind::pedestrian);
    EXPECT_EQ(out->areas[0].name, "Place du Commerce");

    ASSERT_EQ(out->roads.size(), 1U);
    const TileRoad& r = out->roads[0];
    EXPECT_EQ(r.kind, RoadKind::primary);
    EXPECT_NEAR(r.width, 22.0F, 0.006F);
    EXPECT_EQ(r.lanes, 4);
    EXPECT_EQ(r.oneway, -1);
    EXPECT_EQ(r.layer, 1);
    EXPECT_EQ(r.flags, ROAD_BRIDGE | ROAD_LIT);
    EXPECT_EQ(r.maxspeed, 50);
    EXPECT_EQ(r.name, "Pont Anne-de-Bretagne");
    EXPECT_EQ(r.surface, "asphalt");
    expect_ring_near(r.points, in.roads[0].points);
    EXPECT_STREQ(highway_tag(r.kind), "primary");

    ASSERT_EQ(out->water.size(), 1U);
    EXPECT_EQ(out->water[0].body, "relation/1170891");
    EXPECT_NEAR(out->water[0].level, 3.0F, 0.006F);
    ASSERT_EQ(out->trees.size(), 2U);
    EXPECT_NEAR(out->trees[1].pos.z, 400.0F, 0.006F);
    EXPECT_EQ(out->trees[1].species, 10);
    ASSERT_EQ(out->pitches.size(), 1U);
    EXPECT_EQ(out->pitches[0].sport, "skateboard");
    EXPECT_EQ(out->pitches[0].flags, PITCH_LIT | PITCH_BOWL);
    ASSERT_EQ(out->furniture.size(), 2U);
    EXPECT_EQ(out->furniture[0].id, 4000000001U);
    EXPECT_EQ(out->furniture[0].kind, FurnitureKind::bench);
    EXPECT_NEAR(out->furniture[0].pos.x, 12.5F, 0.006F);
    EXPECT_NEAR(out->furniture[0].pos.z, 30.25F, 0.006F);
    // Headings are stored in tenths of a degree: rounding costs up to 0.05, plus a little float
    // error.
    EXPECT_NEAR(out->furniture[0].heading, 271.3F, 0.051F);
    EXPECT_EQ(out->furniture[1].kind, FurnitureKind::bus_stop);
    EXPECT_NEAR(out->furniture[1].pos.x, -0.5F, 0.006F);
    // 359.96° is 3599.6 tenths, which rounds to 3600. That must be written as 0, because the
    // reader refuses 3600.
    EXPECT_FLOAT_EQ(out->furniture[1].heading, 0.0F) << "a heading a hair under 360° is north";
}

// The files of the first version, written before the furniture section, are still read: the
// same tile without furniture.
TEST(TileFormat, FirstVersionTilesAreReadWithoutFurniture) {
    TileData in = sample_tile();
    in.furniture.clear();
    std::string file = encode_tile_file(in);
    ASSERT_GE(file.size(), 3U);
    // A first-version body is the same body without the furniture count at its end.
    std::string body = encode_tile_body(in);
    // An empty section is just its count, and a count of 0 is a single zero byte, so dropping one
    // byte removes the whole furniture section.
    ASSERT_EQ(body.back(), '\0');
    body.pop_back();
    // The letters and the version byte stand in front of the compressed data, uncompressed.
    const std::string old_file = std::string("BT\x01", 3) + engine::io::zstd_compress(body, 3);
    const std::optional<TileData> out = decode_tile_file(old_file);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->furniture.empty());
    EXPECT_EQ(out->buildings.size(), 1U);
    EXPECT_EQ(out->pitches.size(), 1U);
    // The same body under the current version lacks its last section.
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    EXPECT_FALSE(decode_tile_body(body).has_value());
    engine::log::clear_sink();
}

TEST(TileFormat, FurnitureOfAnUnknownKindOrHeadingIsDamage) {
    TileData in = sample_tile();
    // Only the bench is left, so its record is the last thing in the body and can be addressed
    // from the end.
    in.furniture.resize(1);
    const std::string body = encode_tile_body(in);
    // The furniture record ends the body: id (5 bytes), kind, dx, dz (two bytes each), heading
    // (two bytes).
    const size_t kind_at = body.size() - 7;
    // Kind, dx, dz and heading take 1 + 2 + 2 + 2 = 7 bytes, since 1250 cm, 3025 cm and 2713
    // tenths each need two. If a width changes, the test stops here instead of patching some other
    // byte.
    ASSERT_EQ(static_cast<unsigned char>(body[kind_at]), static_cast<unsigned char>(FurnitureKind::bench));
    std::string unknown_kind = body;
    unknown_kind[kind_at] = static_cast<char>(FURNITURE_KIND_COUNT);
    std::string wide_heading = body;
    // Low seven bits first: 0x10 + 0x1c * 128 = 16 + 3584 = 3600, one past the largest heading of
    // 3599. It takes two bytes like the value it replaces, so the rest of the body keeps its
    // place.
    wide_heading[body.size() - 2] = '\x90';  // 3600 tenths: 0x90 0x1c
    wide_heading[body.size() - 1] = '\x1c';
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    // The unpatched body must be read, or the two refusals below would prove nothing about the
    // patched bytes.
    EXPECT_TRUE(decode_tile_body(body).has_value());
    EXPECT_FALSE(decode_tile_body(unknown_kind).has_value());
    EXPECT_FALSE(decode_tile_body(wide_heading).has_value());
    engine::log::clear_sink();
    // Nor does the writer write one.
    in.furniture[0].kind = static_cast<FurnitureKind>(FURNITURE_KIND_COUNT);
    // An empty string is how the writer reports a refusal.
    EXPECT_TRUE(encode_tile_file(in).empty());
}

TEST(TileFormat, SameTileGivesSameBytes) {
    // Each call gets its own freshly built tile, so the bytes may depend on the content alone, not
    // on addresses or earlier calls.
    EXPECT_EQ(encode_tile_file(sample_tile()), encode_tile_file(sample_tile()));
}

// Damaged files: no data and a warning, never a crash or a huge allocation.
TEST(TileFormat, RefusesDamagedFiles) {
    const std::string good = encode_tile_file(sample_tile());
    const std::string body = encode_tile_body(sample_tile());
    std::string wrong_id = good;
    wrong_id[0] = 'X';
    std::string wrong_version = good;
    // Byte 2 holds the version; a file from a newer version is refused, not read as if it were the
    // current one.
    wrong_version[2] = static_cast<char>(TILE_FILE_VERSION + 1);
    // The 11 header bytes (zoom, x and y as 1, 3 and 3 bytes, the size as 4), then a string
    // count that no data could hold.
    std::string huge_count = body.substr(0, 11);
    // Five varint bytes giving 4294967295: four times seven set bits, then 0x0f shifted left by
    // 28.
    huge_count += std::string("\xff\xff\xff\xff\x0f", 5);
    std::string bad_string = body;
    const struct {
        const char* what;
        std::string bytes;
        // Chooses the decoder: true runs the file checks and decompression first, false hands the
        // bytes straight to the body parser so the damage reaches it.
        bool whole_file;
    } cases[] = {
        {"trop court", good.substr(0, 2), true},
        {"identifiant", wrong_id, true},
        {"version", wrong_version, true},
        {"zstd tronqué", good.substr(0, good.size() / 2), true},
        {"corps tronqué", body.substr(0, body.size() - 3), false},
        {"octets en trop", body + std::string(1, '\0'), false},
        {"nombre démesuré", huge_count, false},
        {"vide", std::string(), false},
    };
    int warnings = 0;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view) { ++warnings; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = warnings;
        const auto out = c.whole_file ? decode_tile_file(c.bytes) : decode_tile_body(c.bytes);
        EXPECT_FALSE(out.has_value());
        // Compared with the count before this case, so a warning from an earlier case cannot stand
        // in for a missing one.
        EXPECT_GT(warnings, before);
    }
    // The sink refers to the local counter and must be gone before the counter is.
    engine::log::clear_sink();
}

TEST(TileFormat, ReferenceToAMissingStringIsDamage) {
    // A body whose only building names string 9 of a table of one.
    std::string body;
    body += '\x10';                       // zoom 16
    body += '\x00';                       // x 0
    body += '\x00';                       // y 0
    body += std::string(4, '\0');         // tile size
    body += '\x01';                       // one string ...
    body += '\x00';                       // ... the empty one
    body += '\x01';                       // one building
    // The length is given because the literal holds zero bytes; without it the string would end
    // after four. The eighth byte, 0x09, is the name's index in the string table.
    body += std::string("\x01\x02\x03\x01\x00\x00\x00\x09\x00", 9);
    body += std::string(6, '\0');         // no areas, roads, water, trees, pitches, furniture
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    EXPECT_FALSE(decode_tile_body(body).has_value());
    // Counting back from the end: six section counts, the building's last byte, then the name
    // index. Changing that byte alone makes the body readable, which shows the index was the only
    // reason for the refusal.
    body[body.size() - 8] = '\x00';       // the name now points at ""
    const auto ok = decode_tile_body(body);
    // Cleared before the ASSERT, which would otherwise return from the test with the silent sink
    // still installed.
    engine::log::clear_sink();
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->buildings.size(), 1U);
}

}  // namespace
}  // namespace engine::map
