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

// The features' bytes, their strings, and whether every value fit the format's range.
struct BodyWriter {
    ByteWriter out;
    StringTable strings;
    bool in_range = true;
    std::size_t text_bytes = 0;  // bytes of text the features take from the table

    // Centimetres of a value in metres; a non-finite or out-of-range value spoils the body.
    std::int64_t to_cm(float metres) {
        const double cm = std::round(static_cast<double>(metres) * 100.0);
        if (!(std::fabs(cm) <= static_cast<double>(TILE_MAX_CM))) {
            in_range = false;
            return 0;
        }
        return static_cast<std::int64_t>(cm);
    }
    // Heights and widths are never below zero.
    void ucm(float metres) {
        const std::int64_t v = to_cm(metres);
        out.varuint(v < 0 ? 0U : static_cast<std::uint64_t>(v));
    }
    void signed_cm(float metres) { out.varint(to_cm(metres)); }
    void str(const std::string& s) {
        out.varuint(strings.index_of(s));
        text_bytes += s.size();
    }
    // One coordinate as its difference from the previous one (`at`, updated).
    void step(std::int64_t& at, float metres) {
        const std::int64_t next = to_cm(metres);
        out.varint(next - at);
        at = next;
    }
    void ring(const TileRing& ring) {
        out.varuint(ring.size());
        std::int64_t x = 0;
        std::int64_t z = 0;
        for (const TilePoint& p : ring) {
            step(x, p.x);
            step(z, p.z);
        }
    }
    void rings(const std::vector<TileRing>& list) {
        out.varuint(list.size());
        for (const TileRing& r : list) ring(r);
    }
};

void write_features(BodyWriter& w, const TileData& tile) {
    w.out.varuint(tile.buildings.size());
    for (const TileBuilding& b : tile.buildings) {
        w.out.varuint(b.id);
        w.out.u8(static_cast<std::uint8_t>(b.kind));
        w.out.u8(b.levels);
        w.out.u8(static_cast<std::uint8_t>(b.roof_shape));
        w.ucm(b.height);
        w.ucm(b.roof_height);
        w.ucm(b.min_height);
        w.str(b.name);
        w.rings(b.rings);
    }
    w.out.varuint(tile.areas.size());
    for (const TileArea& a : tile.areas) {
        w.out.varuint(a.id);
        w.out.u8(static_cast<std::uint8_t>(a.kind));
        w.str(a.name);
        w.rings(a.rings);
    }
    w.out.varuint(tile.roads.size());
    for (const TileRoad& r : tile.roads) {
        w.out.varuint(r.id);
        w.out.u8(static_cast<std::uint8_t>(r.kind));
        w.ucm(r.width);
        w.out.u8(r.lanes);
        w.out.varint(r.oneway);
        w.out.varint(r.layer);
        w.out.u8(r.flags);
        w.out.u8(r.maxspeed);
        w.str(r.name);
        w.str(r.surface);
        w.ring(r.points);
    }
}

void write_nature(BodyWriter& w, const TileData& tile) {
    w.out.varuint(tile.water.size());
    for (const TileWater& water : tile.water) {
        w.str(water.body);
        w.str(water.kind);
        w.signed_cm(water.level);
        w.ucm(water.depth);
        w.ring(water.ring);
    }
    w.out.varuint(tile.trees.size());
    std::int64_t x = 0;
    std::int64_t z = 0;
    for (const TileTree& t : tile.trees) {
        w.step(x, t.pos.x);
        w.step(z, t.pos.z);
        w.out.u8(t.species);
        w.ucm(t.height);
        w.ucm(t.crown_radius);
    }
    w.out.varuint(tile.pitches.size());
    for (const TilePitch& p : tile.pitches) {
        w.out.varuint(p.id);
        w.str(p.sport);
        w.out.u8(p.flags);
        w.str(p.name);
        w.str(p.surface);
        w.ring(p.points);
    }
    w.out.varuint(tile.furniture.size());
    std::int64_t fx = 0;
    std::int64_t fz = 0;
    for (const TileFurniture& f : tile.furniture) {
        w.out.varuint(f.id);
        w.out.u8(static_cast<std::uint8_t>(f.kind));
        w.step(fx, f.pos.x);
        w.step(fz, f.pos.z);
        // Tenths of a degree in [0, 3600): a heading of 359.96° rounds to 0.
        double heading = std::fmod(static_cast<double>(f.heading), 360.0);
        if (!std::isfinite(heading)) {
            w.in_range = false;
            heading = 0.0;
        }
        if (heading < 0.0) heading += 360.0;
        w.out.varuint(static_cast<std::uint64_t>(std::llround(heading * 10.0)) % 3600U);
        if (static_cast<std::uint8_t>(f.kind) >= FURNITURE_KIND_COUNT) w.in_range = false;
    }
}

}  // namespace

std::string encode_tile_body(const TileData& tile) {
    // Features are written first so that the string table knows every text; the table then
    // goes in front of them.
    BodyWriter features;
    write_features(features, tile);
    write_nature(features, tile);
    if (!features.in_range) return {};

    ByteWriter out;
    out.varuint(static_cast<std::uint64_t>(tile.zoom));
    out.varint(tile.x);
    out.varint(tile.y);
    out.f32(tile.tile_size);
    features.strings.write(out);
    std::string body = out.take();
    body += features.out.data();
    if (features.text_bytes > tile_text_budget(body.size())) return {};
    return body;
}

std::string encode_tile_file(const TileData& tile) {
    const std::string plain = encode_tile_body(tile);
    // A body the reader would refuse is not written either.
    if (plain.empty() || plain.size() > TILE_MAX_BODY_BYTES) return {};
    const std::string body = engine::io::zstd_compress(plain, BODY_LEVEL);
    if (body.empty()) return {};
    std::string file;
    file.push_back(static_cast<char>(TILE_FILE_ID & 0xFFU));
    file.push_back(static_cast<char>(TILE_FILE_ID >> 8U));
    file.push_back(static_cast<char>(TILE_FILE_VERSION));
    file += body;
    return file;
}

}  // namespace engine::map
