/*
 * Turns the bytes of a tile file into TileData in three stages: read_tile_file loads the bytes,
 * decode_tile_file checks the three-byte header and decompresses the rest, and decode_tile_body
 * reads the fields in their stored order. One BodyReader passes through all the list readers,
 * carrying the read position, the string table and the copy budget. The list readers do not report
 * errors themselves: they mark the ByteReader as failed and carry on, and decode_tile_body checks
 * that mark once at the end, so a partly filled tile is never returned.
 */
#include "engine/map/tile_reader.h"

#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"
#include "engine/map/byte_stream.h"

namespace engine::map {

std::string tile_file_name(int zoom, int x, int y) {
    return engine::format("tile_%d_%d_%d.twm", zoom, x, y);
}

// Without a default case, compilers can warn when a new RoadKind has no tag here. The return after
// the switch serves values outside the enumerators, which read_roads can produce because it casts
// a raw byte.
const char* highway_tag(RoadKind kind) {
    switch (kind) {
        case RoadKind::trunk: return "trunk";
        case RoadKind::primary: return "primary";
        case RoadKind::secondary: return "secondary";
        case RoadKind::tertiary: return "tertiary";
        case RoadKind::residential: return "residential";
        case RoadKind::living_street: return "living_street";
        case RoadKind::service: return "service";
        case RoadKind::pedestrian: return "pedestrian";
        case RoadKind::footway: return "footway";
        case RoadKind::cycleway: return "cycleway";
        case RoadKind::path: return "path";
        case RoadKind::steps: return "steps";
        case RoadKind::unclassified: return "unclassified";
    }
    return "unclassified";
}

namespace {

constexpr float CM = 0.01F;

// Decoding state: the byte reader and the string table of the body.
struct BodyReader {
    ByteReader in;
    std::vector<std::string> strings;
    std::size_t text_budget = 0;  // bytes the features may still copy from `strings`

    // Features refer to strings by index, so a small body could name one long string many times.
    // Each copy is charged to the budget: with 10 bytes left, a 6-byte string is copied once and
    // the second reference fails the tile.
    std::string string_ref() {
        const std::uint64_t i = in.varuint();
        if (i >= strings.size() || strings[i].size() > text_budget) {
            in.fail();
            return {};
        }
        text_budget -= strings[i].size();
        return strings[i];
    }

    // A centimetre value within the format's range, in metres; the tile is refused beyond it.
    float checked_cm(std::int64_t cm) {
        if (cm < -TILE_MAX_CM || cm > TILE_MAX_CM) {
            in.fail();
            return 0.0F;
        }
        return static_cast<float>(cm) * CM;
    }
    // The next coordinate: `at` (centimetres, updated) moved by the delta read.
    float step(std::int64_t& at) {
        // Deltas of 150 and then -50 from zero give 1.5 m and then 1.0 m. The sum is kept in whole
        // centimetres, so rounding does not build up along a line.
        const std::int64_t delta = in.varint();
        // Both ends lie within the range, so a larger delta is damage (and would overflow).
        if (delta < -2 * TILE_MAX_CM || delta > 2 * TILE_MAX_CM) {
            in.fail();
            return 0.0F;
        }
        at += delta;
        return checked_cm(at);
    }

    TileRing ring() {
        TileRing pts(in.count(2));
        // Both coordinates restart from zero for each ring, so a ring's first point is stored as
        // its full position and the rings of one feature do not depend on each other.
        std::int64_t x = 0;
        std::int64_t z = 0;
        for (TilePoint& p : pts) {
            p.x = step(x);
            p.z = step(z);
        }
        return pts;
    }

    std::vector<TileRing> rings() {
        std::vector<TileRing> out(in.count(1));
        for (TileRing& r : out) r = ring();
        return out;
    }

    float cm() {
        const std::uint64_t v = in.varuint();
        // Compared while still unsigned: a huge value cast first could turn negative and be
        // reported as something else than too large.
        if (v > static_cast<std::uint64_t>(TILE_MAX_CM)) {
            in.fail();
            return 0.0F;
        }
        return checked_cm(static_cast<std::int64_t>(v));
    }
    float signed_cm() { return checked_cm(in.varint()); }
};

void read_buildings(BodyReader& r, std::vector<TileBuilding>& out) {
    out.resize(r.in.count(8));
    for (TileBuilding& b : out) {
        b.id = r.in.varuint();
        b.kind = static_cast<BuildingKind>(r.in.u8());
        b.levels = r.in.u8();
        b.roof_shape = static_cast<RoofShape>(r.in.u8());
        b.height = r.cm();
        b.roof_height = r.cm();
        b.min_height = r.cm();
        b.name = r.string_ref();
        b.rings = r.rings();
    }
}

// The fields have no tags or lengths, so the order of the reads is the format itself. Swapping two
// lines here, or in any of the other list readers, would shift everything read after them.
void read_areas(BodyReader& r, std::vector<TileArea>& out) {
    out.resize(r.in.count(4));
    for (TileArea& a : out) {
        a.id = r.in.varuint();
        a.kind = static_cast<AreaKind>(r.in.u8());
        a.name = r.string_ref();
        a.rings = r.rings();
    }
}

void read_roads(BodyReader& r, std::vector<TileRoad>& out) {
    out.resize(r.in.count(10));
    for (TileRoad& w : out) {
        w.id = r.in.varuint();
        w.kind = static_cast<RoadKind>(r.in.u8());
        w.width = r.cm();
        w.lanes = r.in.u8();
        w.oneway = static_cast<std::int8_t>(r.in.varint());
        w.layer = static_cast<std::int8_t>(r.in.varint());
        w.flags = r.in.u8();
        w.maxspeed = r.in.u8();
        w.name = r.string_ref();
        w.surface = r.string_ref();
        w.points = r.ring();
    }
}

void read_water(BodyReader& r, std::vector<TileWater>& out) {
    out.resize(r.in.count(5));
    for (TileWater& w : out) {
        w.body = r.string_ref();
        w.kind = r.string_ref();
        // The level may lie below zero, so it is read signed; the depth is a plain size and is
        // read unsigned.
        w.level = r.signed_cm();
        w.depth = r.cm();
        w.ring = r.ring();
    }
}

void read_trees(BodyReader& r, std::vector<TileTree>& out) {
    out.resize(r.in.count(5));
    // Unlike in a ring, the position runs on through the whole list: each tree is stored as an
    // offset from the one before it, so none can be skipped or read alone.
    std::int64_t x = 0;
    std::int64_t z = 0;
    for (TileTree& t : out) {
        t.pos.x = r.step(x);
        t.pos.z = r.step(z);
        t.species = r.in.u8();
        t.height = r.cm();
        t.crown_radius = r.cm();
    }
}

void read_pitches(BodyReader& r, std::vector<TilePitch>& out) {
    out.resize(r.in.count(6));
    for (TilePitch& p : out) {
        p.id = r.in.varuint();
        p.sport = r.string_ref();
        p.flags = r.in.u8();
        p.name = r.string_ref();
        p.surface = r.string_ref();
        p.points = r.ring();
    }
}

void read_furniture(BodyReader& r, std::vector<TileFurniture>& out) {
    out.resize(r.in.count(5));
    // Starts again from zero, independent of where the list of trees ended.
    std::int64_t x = 0;
    std::int64_t z = 0;
    for (TileFurniture& f : out) {
        f.id = r.in.varuint();
        const std::uint8_t kind = r.in.u8();
        // A kind this reader does not know is damage, as a code past the table would be read
        // as some other furniture.
        if (kind >= FURNITURE_KIND_COUNT) r.in.fail();
        f.kind = static_cast<FurnitureKind>(kind);
        f.pos.x = r.step(x);
        f.pos.z = r.step(z);
        const std::uint64_t tenths = r.in.varuint();
        // Headings are stored in tenths of a degree, from 0 to 3599: 905 becomes 90.5, while a
        // full turn of 3600 is refused because it would repeat 0.
        if (tenths >= 3600) r.in.fail();
        f.heading = static_cast<float>(tenths) / 10.0F;
    }
}

}  // namespace

std::optional<TileData> decode_tile_body(std::string_view body, std::string_view what, std::uint8_t version) {
    // The budget is derived from the size of the body, so the text copied into features stays in
    // proportion to the input.
    BodyReader r{ByteReader(body), {}, tile_text_budget(body.size())};
    TileData tile;
    tile.zoom = static_cast<int>(r.in.varuint());
    tile.x = static_cast<int>(r.in.varint());
    tile.y = static_cast<int>(r.in.varint());
    tile.tile_size = r.in.f32();
    // The table has to be filled before any list is read, since string_ref checks its indexes
    // against it.
    r.strings.resize(r.in.count(1));
    for (std::string& s : r.strings) s = r.in.text();
    read_buildings(r, tile.buildings);
    read_areas(r, tile.areas);
    read_roads(r, tile.roads);
    read_water(r, tile.water);
    read_trees(r, tile.trees);
    read_pitches(r, tile.pitches);
    // Bodies of version 1 end after the pitches; their furniture list stays empty.
    if (version >= 2) read_furniture(r, tile.furniture);
    // Bytes left over count as damage too, as they show that the reads and the layout disagree.
    if (!r.in.ok() || r.in.remaining() != 0) {
        engine::log::warning("TileReader", engine::format("%.*s : contenu de tuile endommagé",
                                                          static_cast<int>(what.size()), what.data()));
        return std::nullopt;
    }
    return tile;
}

std::optional<TileData> decode_tile_file(std::string_view file_bytes, std::string_view what) {
    const auto name = [&] { return std::string(what); };
    // A file of exactly three bytes passes: its compressed part is then empty and goes to the
    // decompressor as such.
    if (file_bytes.size() < 3) {
        engine::log::warning("TileReader", name() + " : fichier de tuile trop court");
        return std::nullopt;
    }
    // Low byte first: bytes 0x34 0x12 give 0x1234. The casts to unsigned char keep bytes from 0x80
    // up from being sign-extended where char is signed.
    const auto id = static_cast<std::uint16_t>(static_cast<unsigned char>(file_bytes[0]) |
                                               (static_cast<unsigned char>(file_bytes[1]) << 8U));
    const auto version = static_cast<std::uint8_t>(file_bytes[2]);
    if (id != TILE_FILE_ID || version < TILE_FILE_OLDEST_VERSION || version > TILE_FILE_VERSION) {
        engine::log::warning("TileReader", engine::format("%s : identifiant %u ou version %u inconnus",
                                                          name().c_str(), id, version));
        return std::nullopt;
    }
    // The size limit is handed to the decompressor, as a small file can expand to a very large
    // body.
    const std::optional<std::string> body =
        engine::io::zstd_decompress(file_bytes.substr(3), "TileReader", what, TILE_MAX_BODY_BYTES);
    if (!body) return std::nullopt;
    return decode_tile_body(*body, what, version);
}

std::optional<TileData> read_tile_file(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = engine::io::read_file(path);
    if (!bytes) return std::nullopt;
    return decode_tile_file(*bytes, path.string());
}

}  // namespace engine::map
