/*
 * Lays out the city in memory, writes the files of the data folder from it, then writes a stamp
 * that lists them. lay_out is the shared core: lay_out_city keeps only its model, while
 * generate_city also uses its raster and terrain, adds the street furniture and runs the writers.
 * The layout phases pass results on through one CityModel and one LayoutContext, so each sees what
 * the earlier ones placed and their order shapes the city. Once the furniture is in, the model is
 * only read.
 */
#include "tools/citygen/city_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "tools/citygen/city_export.h"
#include "tools/citygen/building_export.h"
#include "tools/citygen/bus_lines.h"
#include "tools/citygen/boat_moorings.h"
#include "tools/citygen/car_models.h"
#include "tools/citygen/furniture_export.h"
#include "tools/citygen/furniture_models.h"
#include "tools/citygen/ground_textures.h"
#include "tools/citygen/street_furniture.h"
#include "tools/citygen/landmark_models.h"
#include "tools/citygen/sign_glyphs.h"
#include "tools/citygen/artworks_stores.h"
#include "tools/citygen/tree_models.h"
#include "tools/citygen/humanoid_model.h"
#include "tools/citygen/ladder_model.h"
#include "tools/citygen/pitch_equipment_models.h"
#include "tools/citygen/skate_models.h"
#include "tools/citygen/navibus_lines.h"
#include "tools/citygen/parking_export.h"
#include "tools/citygen/road_graph_export.h"
#include "tools/citygen/railway_alignment.h"
#include "tools/citygen/train_network.h"
#include "tools/citygen/transit_models.h"
#include "tools/citygen/tram_lines.h"
#include "tools/citygen/tram_model.h"
#include "tools/citygen/npc_data.h"
#include "tools/citygen/pedestrian_models.h"
#include "tools/citygen/sky_visibility_export.h"
#include "tools/citygen/grading_luts.h"
#include "tools/citygen/wall_textures.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/minimap_export.h"

namespace citygen {

namespace {

// The raster and heightmap cover the zone with a margin, so that the far ring around it has
// ground and water too.
RasterBox box_of(const Zone& zone) {
    // About 670 m north to south; less from east to west, where a degree of longitude is shorter.
    constexpr double MARGIN = 0.006;  // degrees
    const LonLat nw = to_lonlat({zone.min_x * TILE_SIZE_M, zone.min_y * TILE_SIZE_M});
    const LonLat se = to_lonlat({(zone.max_x + 1) * TILE_SIZE_M, (zone.max_y + 1) * TILE_SIZE_M});
    // Rounds outwards to a thousandth of a degree, so that rounding can only widen the box: a
    // western edge of -1.5634 becomes -1.564, the same value as an eastern edge -1.563.
    const auto round3 = [](double v, bool up) { return (up ? std::ceil(v * 1000.0) : std::floor(v * 1000.0)) / 1000.0; };
    return {round3(nw.lon - MARGIN, false), round3(se.lat - MARGIN, false), round3(se.lon + MARGIN, true),
            round3(nw.lat + MARGIN, true), 5.0};
}

// The raster and terrain sit on the heap so that they can be made once the box and the water
// bodies are known, and keep their addresses when a Layout is moved.
struct Layout {
    RasterBox box;
    std::unique_ptr<WaterRaster> raster;
    std::unique_ptr<Terrain> terrain;
    CityModel city;
};

Layout lay_out(const Zone& zone, std::uint64_t seed, int threads, const RoadNetwork& net, const OldTown& town) {
    Layout out;
    out.box = box_of(zone);
    out.city.zone = zone;
    out.city.seed = seed;
    // The banks are fitted to the road network before any water is drawn; the same fit supplies
    // the Loire bridges to lay_network and lay_bridges_and_underpasses, so water, streets and
    // decks agree.
    const ShoreFit shores(hand_banks(), &net);
    out.city.banks = shores.banks();
    out.city.bodies = water_bodies(shores);
    // The raster needs the bodies, and the terrain needs the raster, so these steps cannot be
    // swapped.
    out.raster = std::make_unique<WaterRaster>(out.city.bodies, out.box);
    out.terrain = std::make_unique<Terrain>(*out.raster, out.city.bodies, underpass_mounds(), seed);
    // The water mirror is a film of water on the esplanade: its level is the ground's.
    for (WaterBodyDef& b : out.city.bodies) {
        if (b.kind == "basin" && !b.polygons.empty() && !b.polygons.front().empty()) {
            // Ground height at the first point of the outline plus the depth, to the centimetre:
            // ground at 8.314 with a depth of 0.05 gives 8.36. It has to wait for the terrain.
            b.level = std::round((out.terrain->height(b.polygons.front().front()) + b.depth) * 100.0) / 100.0;
        }
    }
    // Holds references to the raster and terrain, and the indexes the phases fill and consult; it
    // lasts for this one layout.
    LayoutContext ctx(*out.raster, *out.terrain);
    lay_water(out.city);
    lay_network(out.city, ctx, net, shores.loire_bridges());
    lay_landmarks_and_areas(out.city, ctx);
    lay_old_town(out.city, ctx, town, net);
    lay_bridges_and_underpasses(out.city, ctx, net, shores.loire_bridges());
    lay_streets(out.city, ctx, net);
    // The courtyards are not kept in the model: they go straight to lay_dressing below.
    std::vector<Ring> courtyards = lay_districts(out.city, ctx, net, threads);
    join_network_edge(out.city, ctx, net);
    lay_frontages(out.city, ctx, net);
    lay_dressing(out.city, ctx, courtyards);
    // The two clearing passes come after lay_dressing, since no phase after them in this function
    // would clear what it added.
    clear_railway_corridors(out.city);
    clear_covered_trees(out.city);
    // Last: the layout above reads the names it gave (the quays by theirs).
    clear_astray_names(out.city, net, town);
    return out;
}

// Every file below the given folders of `dir`, as sorted paths relative to `dir`.
std::vector<std::string> files_below(const std::filesystem::path& dir, std::initializer_list<std::string_view> folders) {
    std::vector<std::string> files;
    // A stack of folders still to list, used instead of recursion. Subfolders found on the way are
    // pushed back onto it, and a folder that cannot be listed counts as empty.
    std::vector<std::string> pending(folders.begin(), folders.end());
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        for (const engine::io::DirEntry& e : engine::io::list_dir(dir / folder).value_or(std::vector<engine::io::DirEntry>{})) {
            (e.is_dir ? pending : files).push_back(folder + "/" + e.name);
        }
    }
    // Directory listings come in no promised order; sorting keeps the stamp identical from one run
    // to the next.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::optional<Zone> read_zone(const std::filesystem::path& zone_file) {
    const std::optional<engine::io::Json> doc = engine::io::read_json(zone_file, "CityGen");
    if (!doc || !doc->is_object() || !doc->contains("tiles") || !(*doc)["tiles"].is_object()) {
        engine::log::warning("CityGen", "zone de jeu illisible : " + zone_file.string());
        return std::nullopt;
    }
    const engine::io::Json& t = (*doc)["tiles"];
    for (const char* key : {"min_x", "min_y", "max_x", "max_y"}) {
        if (!t.contains(key) || !t[key].is_number()) {
            engine::log::warning("CityGen", "zone de jeu sans " + std::string(key) + " : " + zone_file.string());
            return std::nullopt;
        }
    }
    Zone z{t["min_x"].get<int>(), t["min_y"].get<int>(), t["max_x"].get<int>(), t["max_y"].get<int>()};
    // Bounds are inclusive, so equal minimum and maximum make a zone one tile wide. Inverted
    // bounds are refused before count() is used; 64 by 64 tiles (4096) is still accepted, 64 by 65
    // is not.
    if (z.max_x < z.min_x || z.max_y < z.min_y || z.count() > 4096) {
        engine::log::warning("CityGen", "zone de jeu vide ou trop grande : " + zone_file.string());
        return std::nullopt;
    }
    return z;
}

std::optional<CityModel> lay_out_city(const Zone& zone, std::uint64_t seed, int threads,
                                      const std::filesystem::path& network, const std::filesystem::path& old_town) {
    const std::optional<RoadNetwork> net = read_road_network(network);
    const std::optional<OldTown> town = read_old_town(old_town);
    if (!net || !town) return std::nullopt;
    // Moves the model out of the temporary Layout, whose raster and terrain are then freed. The
    // street furniture step is not run on this path.
    return std::move(lay_out(zone, seed, threads, *net, *town).city);
}

std::optional<CityReport> generate_city(const CitySettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<RoadNetwork> net = read_road_network(settings.network);
    const std::optional<OldTown> town = read_old_town(settings.old_town);
    if (!net || !town) return std::nullopt;
    Layout layout = lay_out(settings.zone, settings.seed, settings.threads, *net, *town);
    // Runs on the finished layout because it needs the complete city along with the water raster;
    // a failure here stops the run before any file is written.
    std::optional<std::vector<StreetItem>> furniture = lay_street_furniture(layout.city, *layout.raster);
    if (!furniture) return std::nullopt;
    layout.city.furniture = std::move(*furniture);
    const CityModel& city = layout.city;
    const std::filesystem::path& dir = settings.out_dir;
    // The chain stops at the first writer that fails: files already written stay in place, and the
    // function returns before it reaches the stamp. A new writer must join this chain, and its
    // output the lists below, or the stamp will not mention it.
    const bool ok = write_tiles(city, dir, settings.threads) && write_streets(city, dir) &&
                    write_heightmap(*layout.terrain, layout.box, dir, settings.threads) &&
                    write_water(city, *layout.raster, dir) && write_bridges(city, dir) && write_underpasses(city, dir) &&
                    write_humanoid_models(dir) && write_ladder_model(dir) && write_skate_models(dir) &&
                    write_pitch_equipment_models(dir) && write_road_graph(city, dir) &&
                    write_parking(city, dir) && write_tram_lines(city, *layout.raster, *town, dir) &&
                    write_tram_model(dir) && write_sign_font(dir) && write_bus_lines(city, *net, dir) &&
                    write_navibus(city, *layout.raster, *layout.terrain, dir) && write_train_network(city, *layout.raster, *net, dir) &&
                    write_transit_models(dir) && write_npc_data(city, *net, *town, dir) &&
                    write_pedestrian_models(dir) && write_sky_visibility(city, dir, settings.threads) &&
                    write_grading_luts(dir) && write_wall_textures(dir) && write_ground_textures(dir) && write_building_data(city, *town, *layout.terrain, dir) &&
                    write_minimap(city, dir, settings.threads) &&
                    write_car_models(dir) && write_furniture_sets(city, dir) && write_furniture_models(dir) &&
                    write_lamp_models(dir) && write_tree_models(dir) && write_moored_boats(city, *layout.raster, dir) &&
                    write_landmark_models(dir) && write_sign_glyphs(dir) && write_superette_signs(dir) &&
                    write_artworks(city, dir) && write_superettes(city, dir);
    if (!ok) return std::nullopt;
    CityReport report;
    report.tiles = settings.zone.count();
    report.buildings = city.buildings.size();
    report.roads = city.roads.size();
    report.trees = city.trees.size();
    // Covers reading, layout and writing, but not the listing of files and the stamp that follow.
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The stamp tells the setup script which seed and zone the files were made for, and every
    // file it must find again before it may skip the next generation.
    std::string stamp = engine::format("seed=%llu zone=%d,%d,%d,%d\n", static_cast<unsigned long long>(settings.seed),
                                       settings.zone.min_x, settings.zone.min_y, settings.zone.max_x, settings.zone.max_y);
    // These folders are listed from disk, so the stamp names whatever they hold now, for example
    // "file=hydro/water.json". Paths are relative to the data folder and joined with forward
    // slashes.
    for (const std::string& file : files_below(dir, {"tiles3d", "terrain/processed", "hydro", "roads", "tram", "bus", "lieux/nantes/donnees/bus", "navibus", "train", "assets/models/bus", "assets/models/train", "assets/models/navibus", PLAYER_MODEL_DIR, CAR_MODEL_DIR,
                                                   "assets/models/tram", "assets/fonts", "npc", "occlusion", "assets/textures/occlusion", "assets/textures/lut", "assets/textures/walls", "assets/textures/ground", "minimap", "furniture", "assets/models/bateaux", LANDMARK_MODEL_DIR, PEDESTRIAN_SCENE_DIR,
                                                   PEDESTRIAN_ASSET_DIR})) {
        stamp += "file=" + file + "\n";
    }
    // Single files are named one by one, without looking on disk, rather than by listing the
    // folders they sit in.
    for (const char* file : {TERRACE_MODEL, FURNITURE_MODEL, LAMP_MODEL, TREE_MODEL, SIGN_GLYPHS_TEXTURE, SIGN_GLYPHS_FILE, SUPERETTE_SIGNS_TEXTURE, ARTWORKS_MODEL, SUPERETTES_FILE}) stamp += std::string("file=") + file + "\n";
    for (const char* file : {BUILDING_INDEX_FILE, FACADES_FILE, LIDAR_ROOFS_FILE, PASSAGES_FILE}) stamp += std::string("file=") + file + "\n";
    // Written last, so that a new stamp appears only after every writer has succeeded.
    if (!engine::io::write_file_atomic(dir / ".generated", stamp, "CityGen")) return std::nullopt;
    return report;
}

}  // namespace citygen
