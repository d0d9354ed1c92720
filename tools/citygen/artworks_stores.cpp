/*
 * Places street artworks and convenience-store fronts on a city model and writes them out as JSON,
 * along with one model file for the three artwork forms. Both writers first build an index of
 * carriageways, then try candidates in a fixed order and keep the first spot of an area or grid
 * cell that passes the tests. Sizes, forms and colours come from hashes of the city seed and an
 * object's id, so they do not hang on the order of the lists.
 */
#include "tools/citygen/artworks_stores.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/rng.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/solid_shapes.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

namespace {

using engine::io::Json;
using engine::map::AreaKind;
using engine::map::RoadKind;

// Whatever is not a way for walking or cycling, so a new road kind counts as a carriageway until
// it is listed here.
bool carriageway(RoadKind k) {
    return k != RoadKind::pedestrian && k != RoadKind::footway && k != RoadKind::path && k != RoadKind::cycleway &&
           k != RoadKind::steps;
}

SegmentIndex carriageways(const CityModel& city, bool named_only) {
    SegmentIndex index(32.0);
    for (const Road& r : city.roads) {
        if (r.info.layer != 0 || (r.info.flags & (ROAD_BRIDGE | ROAD_TUNNEL)) != 0 || !carriageway(r.info.kind)) continue;
        if (named_only && (r.info.name.empty() || r.info.kind == RoadKind::service)) continue;
        // Half the width goes in with the segment, so that distances are taken from the
        // carriageway's edge; a line of fewer than two points adds nothing.
        for (std::size_t i = 1; i < r.line.size(); ++i) index.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, 0);
    }
    return index;
}

RingIndex buildings(const CityModel& city) {
    RingIndex index(32.0);
    for (const Building& b : city.buildings) {
        // The outer ring alone, so a courtyard counts as built.
        if (!b.rings.empty()) index.add(b.rings[0]);
    }
    return index;
}

// Whether a point lies on a tile of the zone, with `margin` metres of it on every side.
bool in_zone(const CityModel& city, Vec2 p, double margin) {
    for (const Vec2 d : {Vec2{-margin, -margin}, Vec2{margin, margin}}) {
        const Vec2 q = p + d;
        // Floor and not a plain cast, which rounds toward zero: x = -1 m belongs to tile -1, not
        // 0.
        if (!city.zone.has(static_cast<int>(std::floor(q.x / TILE_SIZE_M)), static_cast<int>(std::floor(q.z / TILE_SIZE_M)))) return false;
    }
    return true;
}

Ring square(Vec2 c, double half) { return {c + Vec2{-half, -half}, c + Vec2{half, -half}, c + Vec2{half, half}, c + Vec2{-half, half}}; }

}  // namespace

bool write_artworks(const CityModel& city, const std::filesystem::path& dir) {
    const SegmentIndex roads = carriageways(city, false);
    const RingIndex built = buildings(city);
    static constexpr const char* COLOURS[] = {"#5b4a34", "#b9b1a2", "#8a9096", "#4f7a6a", "#d8d2c4"};
    Json records = Json::array();
    int id = 1;
    for (const Area& a : city.areas) {
        if (a.rings.empty() || (a.info.kind != AreaKind::pedestrian && a.info.kind != AreaKind::park)) continue;
        const Ring& outer = a.rings[0];
        if (std::abs(signed_area(outer)) < 600.0) continue;
        // The middle of the area, else its points along the way to its first corner.
        const Vec2 mid = centroid(outer);
        bool placed = false;
        // k / 10 is the share of the way to the corner: 0 is the centroid, 0.3 lies 30 % along,
        // and the last try is 0.8, short of the corner itself. The first good point ends the
        // search; if none passes, the area gets no artwork.
        for (int k = 0; k <= 8 && !placed; ++k) {
            const Vec2 p = mid + (outer[0] - mid) * (static_cast<double>(k) / 10.0);
            if (!in_zone(city, p, 20.0) || !point_in_ring(outer, p) || built.overlaps(square(p, ARTWORK_CLEARANCE)) || roads.clearance(p) < ARTWORK_CLEARANCE) continue;
            bool in_hole = false;
            // Rings after the first are holes; a point in one is outside the area though inside
            // its outline.
            for (std::size_t h = 1; h < a.rings.size(); ++h) in_hole = in_hole || point_in_ring(a.rings[h], p);
            if (in_hole) continue;
            // One hash serves three choices: its remainder by 3 gives the form, the bits from 8 up
            // the height, those from 20 up the colour. It hangs on the area's id, not on its place
            // in the list.
            const std::uint64_t h = engine::mix_seed(city.seed, a.info.id);
            const int form = static_cast<int>(h % 3U);
            const double unit = static_cast<double>((h >> 8) % 1000U) / 1000.0;
            // unit runs from 0 to 0.999, so a sculpture is 2.5 to 5 m, a statue 2.8 to 4.4 m and a
            // bust 1.7 to 2.3 m; with unit = 0.5 a sculpture gets 3.75 m.
            const double height = form == 0 ? 2.5 + 2.5 * unit : form == 1 ? 2.8 + 1.6 * unit : 1.7 + 0.6 * unit;
            const LonLat ll = to_lonlat(p);
            records.push_back({round_to(ll.lon, 1e-7), round_to(ll.lat, 1e-7), form, round_to(height, 0.01),
                               COLOURS[(h >> 20) % std::size(COLOURS)], id++});
            placed = true;
        }
    }
    Json doc;
    doc["artworks"] = std::move(records);
    if (!engine::io::make_dirs(dir / "furniture", "CityGen") || !engine::io::write_json(dir / ARTWORKS_FILE, doc, "CityGen")) return false;

    // The three forms, 1 m tall, standing on the origin.
    SceneBuild b({{"oeuvre", {0.6f, 0.55f, 0.5f, 1}}});
    const glm::vec4 c{1, 1, 1, 1};
    Part sculpture, statue, bust;
    sculpture.box({-0.22f, 0.0f, -0.22f}, {0.22f, 0.18f, 0.22f}, c);
    strut(sculpture, {0, 0.18f, 0}, {0.12f, 0.6f, 0.05f}, 0.1f, 0.07f, 8, c);
    strut(sculpture, {0.12f, 0.6f, 0.05f}, {-0.08f, 1.0f, -0.04f}, 0.07f, 0.03f, 8, c);
    blob(sculpture, {0.0f, 0.55f, 0.0f}, {0.2f, 0.12f, 0.2f}, 4, 8, c);
    statue.box({-0.2f, 0.0f, -0.2f}, {0.2f, 0.3f, 0.2f}, c);
    frustum(statue, {0, 0.3f, 0}, 0.12f, 0.09f, 0.5f, 10, c);
    blob(statue, {0, 0.88f, 0}, {0.06f, 0.08f, 0.06f}, 4, 8, c);
    strut(statue, {0.1f, 0.72f, 0}, {0.22f, 0.95f, 0.0f}, 0.03f, 0.025f, 6, c);
    frustum(bust, {0, 0, 0}, 0.16f, 0.14f, 0.55f, 10, c);
    blob(bust, {0, 0.68f, 0}, {0.16f, 0.08f, 0.1f}, 4, 8, c);
    blob(bust, {0, 0.88f, 0}, {0.09f, 0.12f, 0.1f}, 4, 8, c);
    b.node("sculpture", {0, 0, 0}, {b.mesh(sculpture.mesh, "sculpture", 0, sculpture.colors)});
    b.node("statue", {0, 0, 0}, {b.mesh(statue.mesh, "statue", 0, statue.colors)});
    b.node("bust", {0, 0, 0}, {b.mesh(bust.mesh, "bust", 0, bust.colors)});
    static constexpr const char* NODES[] = {"sculpture", "statue", "bust"};
    return export_glb(*b.finish(), dir, ARTWORKS_MODEL) && model_reads_back(dir, ARTWORKS_MODEL, NODES);
}

// Sorts the suitable buildings into grid cells, then in each cell tries their walls one by one
// until one faces a named street closely enough; that wall gets the cell's store.
bool write_superettes(const CityModel& city, const std::filesystem::path& dir) {
    static constexpr const char* KINDS[] = {"superette", "epicerie", "primeur", "supermarche_proximite"};
    const SegmentIndex streets = carriageways(city, true);
    // The buildings of each cell, in the order of their hash, so that the choice does not hang
    // on the order of the layout.
    std::map<std::pair<int, int>, std::vector<std::pair<std::uint64_t, std::size_t>>> cells;
    for (std::size_t i = 0; i < city.buildings.size(); ++i) {
        const Building& b = city.buildings[i];
        if (b.rings.empty() || b.rings[0].size() < 3 || b.info.min_height > 0.0F || b.info.height < 6.0F) continue;
        const Vec2 c = centroid(b.rings[0]);
        if (!in_zone(city, c, 30.0)) continue;
        const std::pair<int, int> cell{static_cast<int>(std::floor(c.x / STORE_CELL)), static_cast<int>(std::floor(c.z / STORE_CELL))};
        // The index goes second in the pair: it finds the building again and settles equal hashes
        // in the sort.
        cells[cell].emplace_back(engine::mix_seed(city.seed ^ 0x5u, b.info.id), i);
    }
    Json shops = Json::array();
    int n = 0;
    for (auto& entry : cells) {
        std::vector<std::pair<std::uint64_t, std::size_t>>& list = entry.second;
        std::sort(list.begin(), list.end());
        bool done = false;
        // At most 400 buildings are tried per cell; a cell where none fits stays without a store.
        for (std::size_t t = 0; t < list.size() && t < 400 && !done; ++t) {
            const Ring ring = oriented(city.buildings[list[t].second].rings[0], true);
            const Vec2 inside = centroid(ring);
            for (std::size_t e = 0; e < ring.size() && !done; ++e) {
                const Vec2 a = ring[e], b = ring[(e + 1) % ring.size()];
                const Vec2 d = b - a;
                const double len = std::hypot(d.x, d.z);
                if (len < 6.0) continue;
                Vec2 normal{d.z / len, -d.x / len};
                const Vec2 mid = (a + b) * 0.5;
                // A normal pointing toward the centroid is turned round, so that it leads away
                // from it.
                if ((mid - inside).x * normal.x + (mid - inside).z * normal.z < 0.0) normal = normal * -1.0;
                // Measured 5 cm out from the wall and again at 2 m. For a street straight ahead a
                // gap of 4 m shrinks to about 2.05 m, below the limit of 2.5; for a street running
                // past the side it stays near 4 m and the wall is refused.
                const double gap = streets.clearance(mid + normal * 0.05, 12.0);
                // Facing the street: the carriageway's edge draws nearer going out of the front.
                if (gap < STORE_STREET_MIN || gap > STORE_STREET_MAX || streets.clearance(mid + normal * 2.0, 12.0) > gap - 1.5) continue;
                const LonLat ll = to_lonlat(mid);
                const std::uint64_t h = list[t].first;
                Json s;
                s["id"] = "superette_" + std::to_string(++n);
                s["lon"] = round_to(ll.lon, 1e-7);
                s["lat"] = round_to(ll.lat, 1e-7);
                s["nx"] = round_to(normal.x, 1e-4);
                // Map z grows to the south, the written ny to the north.
                s["ny"] = round_to(-normal.z, 1e-4);
                // Leaves at least half a metre at either end of the wall: a wall of 6 m gives 5 m,
                // one of 20 m stops at 9 m.
                s["w"] = round_to(std::min(len - 1.0, 9.0), 0.01);
                s["sign"] = static_cast<int>(h % 8U);
                s["colour"] = static_cast<int>((h >> 8) % 6U);
                s["k"] = KINDS[(h >> 16) % std::size(KINDS)];
                shops.push_back(std::move(s));
                done = true;
            }
        }
    }
    Json doc;
    doc["shops"] = std::move(shops);
    return engine::io::make_dirs(dir / "buildings", "CityGen") && engine::io::write_json(dir / SUPERETTES_FILE, doc, "CityGen");
}

}  // namespace citygen
