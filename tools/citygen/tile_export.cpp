/*
 * Cuts the city model into map tiles and writes them with an index, plus a separate table of
 * street attributes. For each tile, lines and surfaces are clipped to its square, while buildings,
 * pitches, trees and furniture go whole to the one tile that holds their centre or position. Tiles
 * are built and written in parallel from the unchanged model; stale files are then removed and the
 * index comes last, so a failure on the way leaves the index unwritten. The street table is
 * written by a call of its own and does not depend on the tiles.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "tools/citygen/city_export.h"
#include "tools/citygen/parallel.h"
#include "tools/citygen/map_format.h"

namespace citygen {

namespace {

// The far edge of tile x and the near edge of tile x + 1 come from the same product, so neighbours
// share exactly the same border value and the half-open tests below leave neither gap nor overlap.
Rect tile_rect(int x, int y) {
    return {x * TILE_SIZE_M, y * TILE_SIZE_M, (x + 1) * TILE_SIZE_M, (y + 1) * TILE_SIZE_M};
}

TileRing to_local(const Ring& ring, const Rect& t) {
    TileRing out;
    out.reserve(ring.size());
    // Subtract in double, then narrow. At tile x = 32485 the world coordinate is about 13.5
    // million metres, where neighbouring floats are a whole metre apart; relative to the tile
    // corner the precision is far below a millimetre.
    for (const Vec2& p : ring) out.push_back({static_cast<float>(p.x - t.min_x), static_cast<float>(p.z - t.min_z)});
    return out;
}

// The near edges count as inside and the far edges do not, so a centre on a shared border belongs
// to one tile.
bool centre_in(const Ring& ring, const Rect& t) {
    const Vec2 c = centroid(ring);
    return c.x >= t.min_x && c.x < t.max_x && c.z >= t.min_z && c.z < t.max_z;
}

void add_roads(const CityModel& city, const Rect& t, TileData& tile) {
    for (const Road& r : city.roads) {
        // A cheap box test before the clipping. The margin gives the box of a line parallel to an
        // axis some area.
        if (!bounds_of(r.line).grown(0.01).overlaps(t)) continue;
        for (const Polyline& piece : clip_polyline(r.line, t)) {
            // Drops slivers, such as those left where a road barely touches the border.
            if (polyline_length(piece) < 0.05) continue;
            // Each piece carries the full attributes and id of its road, so a road that crosses a
            // border appears in both tiles under one id.
            TileRoad out = r.info;
            out.points = to_local(piece, t);
            tile.roads.push_back(std::move(out));
        }
    }
}

void add_grounds(const CityModel& city, const Rect& t, TileData& tile) {
    for (const Area& a : city.areas) {
        // Rings are clipped one by one but stay together in a single area record; an area with no
        // ring left in the tile is not stored.
        TileArea out = a.info;
        for (const Ring& ring : a.rings) {
            const Ring c = clip_ring(ring, t);
            if (!c.empty()) out.rings.push_back(to_local(c, t));
        }
        if (!out.rings.empty()) tile.areas.push_back(std::move(out));
    }
    for (const WaterPiece& w : city.water) {
        const Ring c = clip_ring(w.ring, t);
        if (c.empty()) continue;
        // This index counts from 0, unlike the body ids of the water raster, which count from 1.
        const WaterBodyDef& body = city.bodies[w.body];
        tile.water.push_back({body.id, body.kind, static_cast<float>(body.level), static_cast<float>(body.depth), to_local(c, t)});
    }
}

}  // namespace

TileData make_tile(const CityModel& city, int x, int y) {
    const Rect t = tile_rect(x, y);
    TileData tile;
    tile.zoom = TILE_ZOOM;
    tile.x = x;
    tile.y = y;
    tile.tile_size = static_cast<float>(TILE_SIZE_M);
    const Rect near = t.grown(200.0);
    for (const Building& b : city.buildings) {
        // The first corner is a quick filter that spares the centroid of far buildings. It relies
        // on that corner lying within 200 m of the tile that holds the centre, and on every
        // building having a non-empty first ring.
        if (!near.contains(b.rings.front().front()) || !centre_in(b.rings.front(), t)) continue;
        TileBuilding out = b.info;
        // The outline is not clipped, so local coordinates may be negative or exceed the tile
        // size.
        for (const Ring& ring : b.rings) out.rings.push_back(to_local(ring, t));
        tile.buildings.push_back(std::move(out));
    }
    add_grounds(city, t, tile);
    add_roads(city, t, tile);
    for (const Tree& tr : city.trees) {
        if (tr.pos.x < t.min_x || tr.pos.x >= t.max_x || tr.pos.z < t.min_z || tr.pos.z >= t.max_z) continue;
        tile.trees.push_back({{static_cast<float>(tr.pos.x - t.min_x), static_cast<float>(tr.pos.z - t.min_z)},
                              tr.species, tr.height, tr.crown_radius});
    }
    for (const StreetItem& f : city.furniture) {
        if (f.pos.x < t.min_x || f.pos.x >= t.max_x || f.pos.z < t.min_z || f.pos.z >= t.max_z) continue;
        tile.furniture.push_back({f.id, f.kind, {static_cast<float>(f.pos.x - t.min_x), static_cast<float>(f.pos.z - t.min_z)},
                                  static_cast<float>(f.heading)});
    }
    for (const Pitch& p : city.pitches) {
        if (!centre_in(p.ring, t)) continue;
        TilePitch out = p.info;
        out.points = to_local(p.ring, t);
        tile.pitches.push_back(std::move(out));
    }
    return tile;
}

bool write_tiles(const CityModel& city, const std::filesystem::path& dir, int threads) {
    const std::filesystem::path twm = dir / "tiles3d" / "twm";
    std::vector<std::pair<int, int>> keys;
    // Both ends of the zone are included: min_x 10 and max_x 12 make three columns.
    for (int y = city.zone.min_y; y <= city.zone.max_y; ++y) {
        for (int x = city.zone.min_x; x <= city.zone.max_x; ++x) keys.emplace_back(x, y);
    }
    // One char per tile, not vector<bool>, whose packed bits would make threads working on
    // different tiles write to the same memory.
    std::vector<char> ok(keys.size(), 0);
    parallel_for(keys.size(), threads, [&](std::size_t i) {
        const auto [x, y] = keys[i];
        const std::string bytes = encode_tile_file(make_tile(city, x, y));
        // An empty result means that encoding failed. The flag stays 0 and the other tiles are
        // still processed.
        if (bytes.empty()) {
            engine::log::warning("CityGen", "tuile " + std::to_string(x) + "_" + std::to_string(y) + " : encodage impossible");
            return;
        }
        ok[i] = engine::io::write_file_atomic(twm / tile_file_name(TILE_ZOOM, x, y), bytes, "CityGen") ? 1 : 0;
    });
    // Stop before deleting anything if a tile is missing; the tiles already written stay in place.
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    // Tiles left from an earlier, larger zone would be read as part of this one.
    std::set<std::string> wanted;
    for (const auto& [x, y] : keys) wanted.insert(tile_file_name(TILE_ZOOM, x, y));
    // A folder that cannot be listed counts as empty, so nothing is removed and the export goes
    // on. Directories and files with other extensions are left alone.
    for (const engine::io::DirEntry& e : engine::io::list_dir(twm, "CityGen").value_or(std::vector<engine::io::DirEntry>{})) {
        if (!e.is_dir && e.name.ends_with(".twm") && !wanted.contains(e.name) &&
            !engine::io::remove_file(twm / e.name, "CityGen")) {
            return false;
        }
    }
    engine::io::Json index;
    index["zoom"] = TILE_ZOOM;
    index["tile_size_m"] = TILE_SIZE_M;
    index["tile_file_id"] = TILE_FILE_ID;
    index["tile_file_version"] = TILE_FILE_VERSION;
    index["folder"] = "twm";
    index["tiles"] = {{"min_x", city.zone.min_x}, {"min_y", city.zone.min_y}, {"max_x", city.zone.max_x}, {"max_y", city.zone.max_y}};
    return engine::io::write_json(dir / "tiles3d" / "index.json", index, "CityGen");
}

bool write_streets(const CityModel& city, const std::filesystem::path& dir) {
    // What the game's lanes need of a way, as the tiles draw it, one row a way: its id, its class
    // (an index in "classes"), carriageway width, lanes of both directions (0 for none given) and
    // one-way direction (1 along the points, -1 against them, 0 both ways). The pieces of one way
    // share its id and its attributes: the first piece speaks for the way.
    std::map<std::uint64_t, const TileRoad*> ways;
    // try_emplace ignores later pieces of a known id, and the map orders the rows by id whatever
    // the order of the roads. The pointers lead into city.roads, which must not change until the
    // rows are built.
    for (const Road& r : city.roads) ways.try_emplace(r.info.id, &r.info);
    engine::io::Json classes = engine::io::Json::array();
    std::map<std::string, int> class_index;
    engine::io::Json rows = engine::io::Json::array();
    for (const auto& [id, road] : ways) {
        // The size before the push is the index of the new class: the first tag gets 0, the next
        // new one 1. A known tag keeps its index.
        const auto [it, fresh] = class_index.try_emplace(highway_tag(road->kind), static_cast<int>(classes.size()));
        if (fresh) classes.push_back(it->first);
        // Rounds to the centimetre: 3.456 becomes 3.46.
        const double width = std::round(road->width * 100.0) / 100.0;
        const int oneway = road->oneway > 0 ? 1 : (road->oneway < 0 ? -1 : 0);
        rows.push_back(engine::io::Json::array({static_cast<int64_t>(id), it->second, width,
                                                static_cast<int>(road->lanes), oneway}));
    }
    const engine::io::Json file = {{"classes", std::move(classes)}, {"ways", std::move(rows)}};
    const engine::io::JsonWriteStyle compact{.indent = -1};
    return engine::io::write_json(dir / "tiles3d" / "streets.json", file, "CityGen", compact);
}

}  // namespace citygen
