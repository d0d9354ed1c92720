/*
 * Writes the terrain heights, the water, the bridge decks and the underpasses as raw, PNG and JSON
 * files in the data folder. Each writer builds its content in memory, then saves it, and returns
 * false at the first file that fails, leaving the following ones unwritten. Shapes held in map
 * metres are turned into longitude and latitude on the way out. The rasters are stored without
 * their placement, so each depends on the JSON written alongside it.
 */
#include <cmath>
#include <cstring>

#include "engine/io/atomic_file.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "tools/citygen/city_export.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/parallel.h"
#include "tools/citygen/map_format.h"

namespace citygen {

namespace {

using engine::io::Json;

// The two limits set the scale of the 16-bit heights, with steps of about 1.2 mm over 78.9 m. They
// are also written to the metadata, which a reader needs to turn samples back into metres.
constexpr double MIN_ELEVATION = -8.0;  // m, the deepest river bed
constexpr double MAX_ELEVATION = 70.9;  // m

// Takes map metres, not degrees. The first point is not repeated at the end, and an empty ring
// gives an empty array.
Json ring_json(const Ring& ring) {
    Json out = Json::array();
    for (const Vec2& p : ring) out.push_back(lonlat_json(to_lonlat(p)));
    return out;
}

}  // namespace

bool write_heightmap(const Terrain& terrain, const RasterBox& box, const std::filesystem::path& dir, int threads) {
    const int res = static_cast<int>(box.step_m);
    const double mean_lat = 0.5 * (box.south + box.north) * 3.14159265358979323846 / 180.0;
    // A degree of longitude shrinks with the cosine of the latitude, so the width is corrected at
    // the middle of the box to keep samples about step_m apart both ways. A height of 0.1 degree
    // at 5 m gives 2226 rows.
    const int w = static_cast<int>(std::lround((box.east - box.west) * 111320.0 * std::cos(mean_lat) / box.step_m));
    const int h = static_cast<int>(std::lround((box.north - box.south) * 111320.0 / box.step_m));
    std::string raw(static_cast<std::size_t>(w) * h * 2, '\0');
    // Each row fills its own stretch of the presized buffer, so threads never write the same bytes
    // and the result does not depend on their number.
    parallel_for(static_cast<std::size_t>(h), threads, [&](std::size_t j) {
        // Row 0 lies on the northern edge and the last row one step short of the southern one;
        // columns run likewise from the west.
        const double lat = box.north - static_cast<double>(j) / h * (box.north - box.south);
        for (int i = 0; i < w; ++i) {
            const double lon = box.west + static_cast<double>(i) / w * (box.east - box.west);
            const double e = std::clamp(terrain.height({lon, lat}), MIN_ELEVATION, MAX_ELEVATION);
            // Maps the clamped height onto 0 to 65535: sea level, 0 m, gives 8 / 78.9 * 65535,
            // rounded to 6645.
            const auto v = static_cast<std::uint16_t>(std::lround((e - MIN_ELEVATION) / (MAX_ELEVATION - MIN_ELEVATION) * 65535.0));
            const std::size_t at = (j * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)) * 2;
            // Low byte first, whatever the byte order of the machine.
            raw[at] = static_cast<char>(v & 0xFFU);
            raw[at + 1] = static_cast<char>(v >> 8U);
        }
    });
    const std::filesystem::path folder = dir / "terrain" / "processed";
    Json meta;
    meta["width"] = w;
    meta["height"] = h;
    meta["resolution_m"] = res;
    meta["min_elevation"] = MIN_ELEVATION;
    meta["max_elevation"] = MAX_ELEVATION;
    meta["bbox"] = {{"min_lon", box.west}, {"max_lon", box.east}, {"min_lat", box.south}, {"max_lat", box.north}};
    const std::string stem = "heightmap_" + std::to_string(res) + "m";
    return engine::io::write_file_atomic(folder / (stem + ".raw"), raw, "CityGen") &&
           engine::io::write_json(folder / (stem + "_metadata.json"), meta, "CityGen");
}

bool write_water(const CityModel& city, const WaterRaster& raster, const std::filesystem::path& dir) {
    const RasterBox& box = raster.box();
    Json doc;
    doc["bbox"] = Json::array({box.west, box.south, box.east, box.north});
    doc["mask_step_m"] = box.step_m;
    Json bodies = Json::array();
    for (const WaterBodyDef& b : city.bodies) {
        Json body;
        body["id"] = b.id;
        body["name"] = b.name;
        body["kind"] = b.kind;
        body["level"] = round_to(b.level, 0.01);
        body["depth"] = b.depth;
        // Written only when true, so a reader must take a missing key as false.
        if (b.dry) body["dry"] = true;
        Json polys = Json::array();
        for (std::size_t k = 0; k < b.polygons.size(); ++k) {
            Json holes = Json::array();
            // The list of holes may be shorter than the list of polygons; a polygon without an
            // entry still gets an empty "holes" array.
            if (k < b.holes.size()) {
                for (const auto& hole : b.holes[k]) holes.push_back(ring_json(to_map(hole)));
            }
            polys.push_back({{"outer", ring_json(to_map(b.polygons[k]))}, {"holes", holes}});
        }
        body["polygons"] = polys;
        bodies.push_back(body);
    }
    doc["bodies"] = bodies;

    engine::io::Image mask;
    mask.width = raster.width();
    mask.height = raster.height();
    mask.channels = 2;
    mask.bytes.resize(raster.cells().size() * 2);
    for (std::size_t i = 0; i < raster.cells().size(); ++i) {
        // Splits each cell over the two channels, low byte then high byte: 300 is stored as 44 and
        // 1.
        mask.bytes[2 * i] = static_cast<std::uint8_t>(raster.cells()[i] & 0xFFU);
        mask.bytes[2 * i + 1] = static_cast<std::uint8_t>(raster.cells()[i] >> 8U);
    }

    // The shore raster: for each cell of a metric grid over the zone, the distance in metres
    // from the water to the nearest land (0 on land), capped at 255.
    constexpr double CELL = 5.0;
    // This grid starts at the zone's north-west corner and leaves out the margin of the raster's
    // box, so its pixels do not line up with those of the mask.
    const double ox = city.zone.min_x * TILE_SIZE_M;
    const double oz = city.zone.min_y * TILE_SIZE_M;
    engine::io::Image shore;
    // The zone's bounds are inclusive, hence the + 1; rounding up keeps a partial last cell.
    shore.width = static_cast<int>(std::ceil((city.zone.max_x - city.zone.min_x + 1) * TILE_SIZE_M / CELL));
    shore.height = static_cast<int>(std::ceil((city.zone.max_y - city.zone.min_y + 1) * TILE_SIZE_M / CELL));
    shore.channels = 1;
    shore.bytes.resize(static_cast<std::size_t>(shore.width) * shore.height);
    for (int j = 0; j < shore.height; ++j) {
        for (int i = 0; i < shore.width; ++i) {
            const LonLat p = to_lonlat({ox + (i + 0.5) * CELL, oz + (j + 0.5) * CELL});
            // Water is held to at least 1, so that a cell 0.3 m from the bank is not rounded to 0
            // and read as land; 400 m becomes 255.
            const double d = raster.is_water(p) ? std::min(255.0, std::max(1.0, raster.land_distance(p))) : 0.0;
            shore.bytes[static_cast<std::size_t>(j) * shore.width + i] = static_cast<std::uint8_t>(std::lround(d));
        }
    }
    Json rives;
    rives["origin_m"] = Json::array({ox, oz});
    rives["size"] = Json::array({shore.width, shore.height});
    rives["cell_m"] = CELL;
    rives["image"] = "rives.png";

    const std::filesystem::path hydro = dir / "hydro";
    return engine::io::write_json(hydro / "water.json", doc, "CityGen") &&
           engine::io::write_png(hydro / "water_mask.png", mask, "CityGen") &&
           engine::io::write_png(hydro / "rives.png", shore, "CityGen") &&
           engine::io::write_json(hydro / "rives.json", rives, "CityGen");
}

bool write_bridges(const CityModel& city, const std::filesystem::path& dir) {
    Json list = Json::array();
    for (const Deck& d : city.decks) {
        Json e;
        e["id"] = d.def.id;
        e["name"] = d.def.name;
        e["wikidata"] = d.def.wikidata;
        e["kind"] = d.def.kind;
        e["layer"] = d.def.layer;
        e["outline"] = ring_json(d.outline);
        e["axis"] = Json::array({lonlat_json(to_lonlat(d.a)), lonlat_json(to_lonlat(d.b))});
        Json profile = Json::array();
        // Pairs of metres along the axis and world height, written without rounding.
        for (const auto& [t, h] : d.profile) profile.push_back(Json::array({t, h}));
        e["profile"] = profile;
        // A deck without ramps has no "ramps" key at all, rather than an empty list.
        if (!d.ramps.empty()) {
            Json ramps = Json::array();
            for (const Ramp& r : d.ramps) {
                ramps.push_back({{"start", lonlat_json(to_lonlat(r.start))}, {"end", lonlat_json(to_lonlat(r.end))},
                                 {"half_width", r.half_width}, {"z", round_to(r.z, 0.01)}, {"z_end", round_to(r.z_end, 0.01)}});
            }
            e["ramps"] = ramps;
        }
        list.push_back(e);
    }
    Json doc;
    doc["bridges"] = list;
    return engine::io::write_json(dir / "hydro" / "bridges.json", doc, "CityGen");
}

bool write_underpasses(const CityModel& city, const std::filesystem::path& dir) {
    Json list = Json::array();
    for (const UnderpassDef& u : city.underpasses) {
        Json axis = Json::array();
        // The axis is already in longitude and latitude, so it needs no conversion, unlike the
        // deck outlines.
        for (const LonLat& p : u.axis) axis.push_back(lonlat_json(p));
        Json tags;
        tags["highway"] = u.highway;
        tags["name"] = u.name;
        tags["lanes"] = "2";
        tags["tunnel"] = "yes";
        tags["sidewalk"] = "both";
        list.push_back({{"ways", Json::array({u.way})}, {"axis", axis}, {"covered", Json::array({u.covered_from, u.covered_to})}, {"tags", tags}});
    }
    // An entry as damaged survey data leaves it, its covered stretch running past its axis: the
    // game refuses it with a warning, and the demo city keeps that path in use.
    if (!city.underpasses.empty()) {
        // Borrows the first real underpass for its place, with another way number. The axis is cut
        // to two points at most, which the covered range of 1 to 5 then overruns.
        const UnderpassDef& u = city.underpasses.front();
        Json axis = Json::array();
        for (std::size_t i = 0; i < 2 && i < u.axis.size(); ++i) axis.push_back(lonlat_json(u.axis[i]));
        list.push_back({{"ways", Json::array({u.way + 7})}, {"axis", axis}, {"covered", Json::array({1, 5})},
                        {"tags", {{"highway", "service"}, {"name", "Relevé incomplet"}}}});
    }
    Json doc;
    doc["underpasses"] = list;
    return engine::io::write_json(dir / "roads" / "underpasses.json", doc, "CityGen");
}

}  // namespace citygen
