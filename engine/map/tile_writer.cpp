#include "engine/map/tile_writer.h"

#include <cmath>
#include <map>
#include <string_view>

#include "engine/io/compression.h"
#include "engine/map/byte_stream.h"
#include "engine/map/tile_format.h"

namespace engine::map {

namespace {

// zstd level of the body: the files are written once and read often.
constexpr int BODY_LEVEL = 12;

std::int64_t to_cm(float metres) { return std::llround(static_cast<double>(metres) * 100.0); }
std::uint64_t to_ucm(float metres) {
    const std::int64_t v = to_cm(metres);
    return v < 0 ? 0U : static_cast<std::uint64_t>(v);
}

// String table in first-use order; index 0 is always "".
class StringTable {
public:
    StringTable() { index_of(""); }
    std::uint64_t index_of(const std::string& s) {
        const auto [it, added] = ids_.try_emplace(s, order_.size());
        if (added) order_.push_back(s);
        return it->second;
    }
    void write(ByteWriter& out) const {
        out.varuint(order_.size());
        for (const std::string& s : order_) out.text(s);
    }

private:
    std::map<std::string, std::uint64_t> ids_;
    std::vector<std::string> order_;
};

void write_ring(ByteWriter& out, const TileRing& ring) {
    out.varuint(ring.size());
    std::int64_t x = 0;
    std::int64_t z = 0;
    for (const TilePoint& p : ring) {
        const std::int64_t nx = to_cm(p.x);
        const std::int64_t nz = to_cm(p.z);
        out.varint(nx - x);
        out.varint(nz - z);
        x = nx;
        z = nz;
    }
}

void write_rings(ByteWriter& out, const std::vector<TileRing>& rings) {
    out.varuint(rings.size());
    for (const TileRing& r : rings) write_ring(out, r);
}

void write_features(ByteWriter& out, StringTable& st, const TileData& tile) {
    out.varuint(tile.buildings.size());
    for (const TileBuilding& b : tile.buildings) {
        out.varuint(b.id);
        out.u8(static_cast<std::uint8_t>(b.kind));
        out.u8(b.levels);
        out.u8(static_cast<std::uint8_t>(b.roof_shape));
        out.varuint(to_ucm(b.height));
        out.varuint(to_ucm(b.roof_height));
        out.varuint(to_ucm(b.min_height));
        out.varuint(st.index_of(b.name));
        write_rings(out, b.rings);
    }
    out.varuint(tile.areas.size());
    for (const TileArea& a : tile.areas) {
        out.varuint(a.id);
        out.u8(static_cast<std::uint8_t>(a.kind));
        out.varuint(st.index_of(a.name));
        write_rings(out, a.rings);
    }
    out.varuint(tile.roads.size());
    for (const TileRoad& w : tile.roads) {
        out.varuint(w.id);
        out.u8(static_cast<std::uint8_t>(w.kind));
        out.varuint(to_ucm(w.width));
        out.u8(w.lanes);
        out.varint(w.oneway);
        out.varint(w.layer);
        out.u8(w.flags);
        out.u8(w.maxspeed);
        out.varuint(st.index_of(w.name));
        out.varuint(st.index_of(w.surface));
        write_ring(out, w.points);
    }
}

void write_nature(ByteWriter& out, StringTable& st, const TileData& tile) {
    out.varuint(tile.water.size());
    for (const TileWater& w : tile.water) {
        out.varuint(st.index_of(w.body));
        out.varuint(st.index_of(w.kind));
        out.varint(to_cm(w.level));
        out.varuint(to_ucm(w.depth));
        write_ring(out, w.ring);
    }
    out.varuint(tile.trees.size());
    std::int64_t x = 0;
    std::int64_t z = 0;
    for (const TileTree& t : tile.trees) {
        const std::int64_t nx = to_cm(t.pos.x);
        const std::int64_t nz = to_cm(t.pos.z);
        out.varint(nx - x);
        out.varint(nz - z);
        x = nx;
        z = nz;
        out.u8(t.species);
        out.varuint(to_ucm(t.height));
        out.varuint(to_ucm(t.crown_radius));
    }
    out.varuint(tile.pitches.size());
    for (const TilePitch& p : tile.pitches) {
        out.varuint(p.id);
        out.varuint(st.index_of(p.sport));
        out.u8(p.flags);
        out.varuint(st.index_of(p.name));
        out.varuint(st.index_of(p.surface));
        write_ring(out, p.points);
    }
}

}  // namespace

std::string encode_tile_body(const TileData& tile) {
    // Features are written first so that the string table knows every text; the table then
    // goes in front of them.
    StringTable strings;
    ByteWriter features;
    write_features(features, strings, tile);
    write_nature(features, strings, tile);

    ByteWriter out;
    out.varuint(static_cast<std::uint64_t>(tile.zoom));
    out.varint(tile.x);
    out.varint(tile.y);
    out.f32(tile.tile_size);
    strings.write(out);
    std::string body = out.take();
    body += features.data();
    return body;
}

std::string encode_tile_file(const TileData& tile) {
    const std::string body = engine::io::zstd_compress(encode_tile_body(tile), BODY_LEVEL);
    if (body.empty()) return {};
    std::string file;
    file.push_back(static_cast<char>(TILE_FILE_ID & 0xFFU));
    file.push_back(static_cast<char>(TILE_FILE_ID >> 8U));
    file.push_back(static_cast<char>(TILE_FILE_VERSION));
    file += body;
    return file;
}

}  // namespace engine::map
