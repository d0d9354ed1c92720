#pragma once
// The demo city generated once for the whole suite, read back as the game would: the tiles, the
// heightmap, the water mask and the JSON files, against the hand-written place and tables of the
// source data folder; and the guided line files' records in map metres.

#include <gtest/gtest.h>

#include "src/essais/scenarios/water_scenario.h"
#include "src/world/viewpoints_data.h"
#include "src/world/teleport_locations_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "engine/core/format.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/assets/model_reader.h"
#include "tools/citygen/city_generator.h"
#include "engine/map/map_surfaces.h"
#include "src/systems/surface_tile_index.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_map.h"
#include "tools/citygen/geometry.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/parking_export.h"
#include "tools/citygen/spatial_index.h"
#include "tools/citygen/npc_data.h"
#include "tools/citygen/pedestrian_models.h"
#include "tools/citygen/tram_lines.h"

namespace citygen {

namespace fs = std::filesystem;
using engine::io::Json;

inline const fs::path SOURCE_DATA = fs::path(BRUMALINE_SOURCE_DIR) / "data";

inline Json read(const fs::path& p) {
    const auto j = engine::io::read_json(p, "Test");
    return j ? *j : Json();
}

inline LonLat lonlat_of(const Json& pair) { return {pair[0].get<double>(), pair[1].get<double>()}; }

// The city as the game would read it from one data folder.
class City {
public:
    explicit City(const fs::path& dir) : root(dir) {
        water = read(dir / "hydro" / "water.json");
        mask = engine::io::read_png(dir / "hydro" / "water_mask.png", "Test", 2);
        meta = read(dir / "terrain" / "processed" / "heightmap_5m_metadata.json");
        heights = engine::io::read_file(dir / "terrain" / "processed" / "heightmap_5m.raw").value_or("");
        water_map.load(dir / "hydro" / "water.json", dir / "hydro" / "water_mask.png");
        game::TerrainManager::clear();
        (void)game::TerrainManager::load_heightmap(dir / "terrain" / "processed");
        zone = read_zone(SOURCE_DATA / "zone.json").value_or(Zone{});
        for (int y = zone.min_y; y <= zone.max_y; ++y) {
            for (int x = zone.min_x; x <= zone.max_x; ++x) {
                auto t = read_tile_file(dir / "tiles3d" / "twm" / tile_file_name(16, x, y));
                if (t) tiles.emplace(std::make_pair(x, y), std::move(*t));
            }
        }
    }

    // Body number of the mask under a point, by the game's own water service (0: dry).
    [[nodiscard]] int body_at(LonLat p) const {
        const game::WaterBody* body = water_map.body_at_gps(p.lon, p.lat);
        return body ? static_cast<int>(body - water_map.bodies().data()) + 1 : 0;
    }
    [[nodiscard]] std::string body_kind(int n) const { return n == 0 ? "" : water_map.bodies()[n - 1].kind; }
    [[nodiscard]] bool wet(LonLat p) const {
        const int n = body_at(p);
        return n != 0 && body_kind(n) != "basin";
    }

    // The land height, by the game's terrain service (bridge ramps left out).
    [[nodiscard]] double ground(LonLat p) const { return game::TerrainManager::get_height_at_gps(p.lon, p.lat); }

    // Whether a building footprint (outside its courtyards) covers the point.
    [[nodiscard]] bool in_building(LonLat p) const {
        const Vec2 m = to_map(p);
        const int tx = static_cast<int>(std::floor(m.x / TILE_SIZE_M));
        const int ty = static_cast<int>(std::floor(m.z / TILE_SIZE_M));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto it = tiles.find({tx + dx, ty + dy});
                if (it == tiles.end()) continue;
                const Vec2 local{m.x - (tx + dx) * TILE_SIZE_M, m.z - (ty + dy) * TILE_SIZE_M};
                for (const TileBuilding& b : it->second.buildings) {
                    if (b.min_height > 0.0F) continue;
                    bool inside = contains(b.rings[0], local);
                    for (std::size_t r = 1; r < b.rings.size() && inside; ++r) inside = !contains(b.rings[r], local);
                    if (inside) return true;
                }
            }
        }
        return false;
    }

    [[nodiscard]] bool in_zone(LonLat p) const {
        const Vec2 m = to_map(p);
        return zone.has(static_cast<int>(std::floor(m.x / TILE_SIZE_M)), static_cast<int>(std::floor(m.z / TILE_SIZE_M)));
    }

    // Every road piece of the tiles in map metres, with its tile road.
    template <class Visit>
    void for_each_road(Visit&& visit) const {
        for (const auto& [key, tile] : tiles) {
            const Vec2 o{key.first * TILE_SIZE_M, key.second * TILE_SIZE_M};
            for (const TileRoad& r : tile.roads) {
                Polyline line;
                for (const TilePoint& p : r.points) line.push_back(o + Vec2{p.x, p.z});
                visit(r, line);
            }
        }
    }

    fs::path root;
    Json water;
    std::optional<engine::io::Image> mask;
    Json meta;
    std::string heights;
    game::WaterMap water_map;
    Zone zone;
    std::map<std::pair<int, int>, TileData> tiles;

private:
    static bool contains(const TileRing& ring, Vec2 p) {
        Ring r;
        for (const TilePoint& q : ring) r.push_back({q.x, q.z});
        return point_in_ring(r, p);
    }
};

inline double metres(LonLat a, LonLat b) { return (to_map(a) - to_map(b)).length(); }

// The plan outlines in map metres, by landmark id, as the tiles leave their blocks out.
inline std::map<std::string, engine::geom::Ring> footprints_in_map() {
    std::map<std::string, engine::geom::Ring> out;
    for (const fs::directory_entry& e : fs::directory_iterator(SOURCE_DATA / "landmarks")) {
        if (e.path().extension() != ".json") continue;
        const Json plan = read(e.path());
        if (!plan.contains("origin") || !plan.contains("outline")) continue;
        const Vec2 o = to_map({plan["origin"]["lon"].get<double>(), plan["origin"]["lat"].get<double>()});
        engine::geom::Ring ring;
        for (const Json& p : plan["outline"]) ring.push_back({o.x + p[0].get<double>(), o.z - p[1].get<double>()});
        out.emplace(e.path().stem().string(), std::move(ring));
    }
    return out;
}

// Whether the tiles' game leaves the block out: the middle of its outline (map metres) lies in a
// landmark's footprint, where the landmark's model stands instead.
inline bool under_landmark(const std::map<std::string, engine::geom::Ring>& footprints, glm::dvec2 middle) {
    return std::any_of(footprints.begin(), footprints.end(), [&](const auto& f) { return engine::geom::point_in_polygon(f.second, middle); });
}

class GeneratedCity : public ::testing::Test {
protected:
    // Under CTest every case reads the one city the suite generated for them all (the folder
    // BRUMALINE_GENERATED_CITY names, made whole before it bears its name, with the seed and the
    // eight threads below); a program run by hand generates its own.
    static void SetUpTestSuite() {
        base = fs::temp_directory_path() / ("citygen_test_" + std::to_string(::getpid()));
        one = base / "one_thread";
        const char* shared = std::getenv("BRUMALINE_GENERATED_CITY");
        if (shared != nullptr && *shared != '\0') {
            many = shared;
            ok_many = fs::is_directory(many);
        } else {
            many = base / "many_threads";
            ok_many = generate_city({many, zone(), 20160415, 8}).has_value();
        }
        city = std::make_unique<City>(many);
    }
    static Zone zone() { return read_zone(SOURCE_DATA / "zone.json").value_or(Zone{}); }
    static void TearDownTestSuite() {
        city.reset();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    static inline fs::path base;

    static inline fs::path many;
    static inline fs::path one;
    static inline bool ok_many = false;
    static inline std::unique_ptr<City> city;
};

// A guided line record (tram, bus) as the scenarios and the walkable surface read it: its path
// in map metres, its stops placed by projection, in metres along the path.
struct LineRecord {
    const Json* json = nullptr;
    Polyline path;
    std::vector<double> along;                          // m at each point
    std::vector<std::pair<std::string, double>> stops;  // name, m along the path
    std::vector<double> off;                            // m from each stop to the path

    explicit LineRecord(const Json& record) : json(&record) {
        for (const Json& p : record["points"]) path.push_back(to_map(lonlat_of(p)));
        along.assign(path.size(), 0.0);
        for (std::size_t i = 1; i < path.size(); ++i) along[i] = along[i - 1] + (path[i] - path[i - 1]).length();
        for (const Json& s : record["stops"]) {
            const Vec2 p = to_map({s["lon"].get<double>(), s["lat"].get<double>()});
            double best = 1e300, at = 0.0;
            for (std::size_t i = 1; i < path.size(); ++i) {
                const Vec2 ab = path[i] - path[i - 1];
                const double t = std::clamp((p - path[i - 1]).dot(ab) / std::max(ab.dot(ab), 1e-12), 0.0, 1.0);
                const double d = (path[i - 1] + ab * t - p).length();
                if (d < best) {
                    best = d;
                    at = along[i - 1] + t * ab.length();
                }
            }
            stops.emplace_back(s["name"].get<std::string>(), at);
            off.push_back(best);
        }
    }
    [[nodiscard]] double length() const { return along.back(); }
    [[nodiscard]] const double* stop(const std::string& name) const {
        for (const auto& [n, d] : stops) {
            if (n == name) return &d;
        }
        return nullptr;
    }
};

// A generated file of guided line records under `key` ("lines", "routes"), each read as above.
struct LineFile {
    LineFile(const fs::path& file, const char* key) : doc(read(file)) {
        if (!doc.contains(key)) return;
        records.reserve(doc[key].size());
        for (const Json& r : doc[key]) records.emplace_back(r);
    }
    [[nodiscard]] std::vector<const LineRecord*> of_ref(const std::string& ref) const {
        std::vector<const LineRecord*> out;
        for (const LineRecord& r : records) {
            if ((*r.json)["ref"] == ref) out.push_back(&r);
        }
        return out;
    }
    Json doc;
    std::vector<LineRecord> records;
};

}  // namespace citygen
