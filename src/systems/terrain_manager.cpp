/*
 * Turns longitude/latitude into world metres and back, and answers height queries from one 16-bit
 * grid held in a static. Loading picks a resolution, reads its JSON description, then checks the
 * samples file against the size announced there. A world query goes back through the reference
 * tile to degrees, is tested against the covered box, becomes a fractional column and row, and is
 * blended from four samples before a ramp may raise it. The grid has no lock, so loading and
 * clearing must not overlap queries.
 */
#include "src/systems/terrain_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "src/socle/startup_profile.h"

namespace fs = std::filesystem;

namespace game {
namespace {

using engine::io::Json;

// The defaults stand in for optional keys a description leaves out; they do not mean a grid is
// present. `loaded` says that, and turns true once both description and samples were accepted.
struct Heightmap {
    int width = 606;             // samples per row
    int height = 578;            // rows
    double resolution_m = 25.0;  // grid step, reported only
    double min_elevation = 0.0;  // m
    double max_elevation = 70.9; // m
    HeightmapBox box;
    std::string data;            // width × height little-endian u16, row 0 north, column 0 west
    double factor = 0.0;         // metres per raw unit
    bool loaded = false;
    fs::path path;
};

Heightmap& heightmap() {
    static Heightmap h;
    return h;
}

// Each half is read whole, but the pair is not exchanged as one: a reader running during a change
// could join the new x to the old y. The reference is therefore set before other threads convert.
std::atomic<double> ref_x{0.0};
std::atomic<double> ref_y{0.0};
std::atomic<RampHeightSource> ramp_source{nullptr};

// Loads the pointer once, so the test and the call use the same source even if another thread
// clears it in between.
double ramp_at(glm::dvec2 xz) {
    const RampHeightSource source = ramp_source.load(std::memory_order_acquire);
    return source ? source(xz) : std::numeric_limits<double>::quiet_NaN();
}

// A ramp can only raise the ground: land 9 with a ramp at 12 gives 12, with a ramp at 7 it stays
// 9, and NaN leaves the land untouched.
double with_ramp(double land, glm::dvec2 xz) {
    const double ramp = ramp_at(xz);
    return std::isnan(ramp) ? land : std::max(land, ramp);
}

void take_number(const Json& j, const char* key, double& into) {
    const auto it = j.find(key);
    if (it != j.end() && it->is_number()) into = it->get<double>();
}

// A size must be a whole number of samples, positive and small enough that the byte count
// cannot overflow; nullopt when the key is missing or holds anything else.
std::optional<int> read_size(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    // The negated range refuses NaN too. 606.0 passes, 606.5 and 0 do not; at the upper limit a
    // square grid takes 2e12 bytes, well within int64.
    if (!(v >= 1.0 && v <= 1'000'000.0) || v != std::floor(v)) return std::nullopt;
    return static_cast<int>(v);
}

// Reads the description into `h`; on any refusal `h` is left as it was.
bool read_metadata(const fs::path& path, Heightmap& h) {
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return false;
    engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value) {
        engine::log::error_line(engine::format("TerrainManager: Erreur parsing JSON: %s", parsed.error.c_str()));
        return false;
    }
    const Json& j = *parsed.value;
    if (!j.is_object()) {
        engine::log::error_line("TerrainManager: Erreur parsing JSON: pas un objet");
        return false;
    }
    // Without its own sizes a description would be read with a grid it was not made for: every
    // height of the city would be wrong and nothing would show it.
    const std::optional<int> width = read_size(j, "width");
    const std::optional<int> height = read_size(j, "height");
    if (!width || !height) {
        engine::log::warning("TerrainManager", engine::format("%s sans « width » et « height » valables, ignoré",
                                                              path.c_str()));
        return false;
    }
    // Filled as a copy, so optional keys absent from this file keep the values `h` already had.
    Heightmap read = h;
    read.width = *width;
    read.height = *height;
    take_number(j, "resolution_m", read.resolution_m);
    take_number(j, "min_elevation", read.min_elevation);
    take_number(j, "max_elevation", read.max_elevation);
    if (const auto b = j.find("bbox"); b != j.end() && b->is_object()) {
        take_number(*b, "min_lon", read.box.min_lon);
        take_number(*b, "max_lon", read.box.max_lon);
        take_number(*b, "min_lat", read.box.min_lat);
        take_number(*b, "max_lat", read.box.max_lat);
    }
    h = std::move(read);
    return true;
}

// The samples file must hold exactly the grid the description announces: a file of another
// size was made for another grid, and reading part of it would give wrong heights.
bool read_samples(const fs::path& path, Heightmap& h) {
    // Two bytes a sample: 606 × 578 gives 700536. Widening the first factor makes the whole
    // product 64-bit.
    const int64_t expected = int64_t{h.width} * h.height * 2;
    std::error_code ec;
    const auto size = static_cast<int64_t>(fs::file_size(path, ec));
    int64_t got = ec ? 0 : size;
    std::string bytes;
    if (got == expected) {
        bytes.resize(static_cast<size_t>(expected));
        std::ifstream in(path, std::ios::binary);
        in.read(bytes.data(), expected);
        got = in.gcount();
    }
    if (got != expected) {
        engine::log::error_line(engine::format("TerrainManager: Taille fichier incorrecte: %lld (attendu %lld)",
                                                      static_cast<long long>(got), static_cast<long long>(expected)));
        return false;
    }
    h.data = std::move(bytes);
    // Needs the elevations from read_metadata, which must run first. Raw 0 is min_elevation and
    // raw 65535 is max_elevation: with 0 and 70.9, one unit is about 1.08 mm.
    h.factor = (h.max_elevation - h.min_elevation) / 65535.0;
    return true;
}

// Guards the ends of the buffer, not of the row: an x past the width would read the next row, so
// the caller clamps x first.
double raw_height(const Heightmap& h, int x, int y) {
    const int64_t at = 2 * (int64_t{y} * h.width + x);
    if (x < 0 || y < 0 || at + 1 >= static_cast<int64_t>(h.data.size())) return 0.0;
    // The unsigned casts keep a byte above 127 from turning negative. Bytes 0x34, 0x12 give 0x1234
    // = 4660.
    const auto lo = static_cast<unsigned char>(h.data[static_cast<size_t>(at)]);
    const auto hi = static_cast<unsigned char>(h.data[static_cast<size_t>(at) + 1]);
    return static_cast<double>(lo | (hi << 8)) * h.factor + h.min_elevation;
}

double sample_bilinear(const Heightmap& h, double u, double v) {
    // A degenerate box gives no finite grid position: nothing to sample.
    if (!std::isfinite(u) || !std::isfinite(v)) return 0.0;
    int x0 = static_cast<int>(u);
    int y0 = static_cast<int>(v);
    // The neighbour is held to the last column and row, so the height stays flat past them. On the
    // east edge of a 606-wide grid u is 606: x0 is clamped to 605, x1 is 605 too, and both read
    // the same sample.
    const int x1 = std::min(x0 + 1, h.width - 1);
    const int y1 = std::min(y0 + 1, h.height - 1);
    x0 = std::clamp(x0, 0, h.width - 1);
    y0 = std::clamp(y0, 0, h.height - 1);
    const double fx = u - std::floor(u);
    const double fy = v - std::floor(v);
    const double h0 = std::lerp(raw_height(h, x0, y0), raw_height(h, x1, y0), fx);
    const double h1 = std::lerp(raw_height(h, x0, y1), raw_height(h, x1, y1), fx);
    return std::lerp(h0, h1, fy);
}

bool lon_inside(const HeightmapBox& b, double lon) { return lon >= b.min_lon && lon <= b.max_lon; }
bool lat_inside(const HeightmapBox& b, double lat) { return lat >= b.min_lat && lat <= b.max_lat; }

// The box's west edge is 0 and its east edge is `width`: with the default box and 606 columns,
// longitude -1.55 gives 303.
double grid_u(const Heightmap& h, double lon) {
    return (lon - h.box.min_lon) / (h.box.max_lon - h.box.min_lon) * h.width;
}
// Counted down from max_lat because row 0 is the northern one: with the default box, latitude
// 47.28 gives 0 and 47.15 the full height.
double grid_v(const Heightmap& h, double lat) {
    return (h.box.max_lat - lat) / (h.box.max_lat - h.box.min_lat) * h.height;
}

// The land height at a longitude/latitude: 0 without a heightmap or outside the box.
double land_at_gps(double lon, double lat) {
    const Heightmap& h = heightmap();
    if (!h.loaded || !lon_inside(h.box, lon) || !lat_inside(h.box, lat)) return 0.0;
    return sample_bilinear(h, grid_u(h, lon), grid_v(h, lat));
}

}  // namespace

void TerrainManager::start() {
    const int64_t t0 = StartupProfile::begin();
    (void)load_heightmap(engine::os::Folders::data_dir() / HEIGHTMAP_DIR);
    StartupProfile::end("TerrainManager/heightmap", t0);
}

bool TerrainManager::load_heightmap(const fs::path& dir) {
    Heightmap& h = heightmap();
    h = Heightmap{};
    for (const int r : RESOLUTIONS) {
        const fs::path meta = dir / engine::format("heightmap_%dm_metadata.json", r);
        const fs::path land = dir / engine::format("heightmap_%dm_land.raw", r);
        // The `_land` samples win when present. If they are then refused, the loop moves on to the
        // next resolution and does not try the plain file.
        const fs::path samples = engine::io::file_exists(land) ? land : dir / engine::format("heightmap_%dm.raw", r);
        if (!engine::io::file_exists(meta) || !engine::io::file_exists(samples)) continue;
        // A metadata file that loaded stays in force for the next resolution's defaults.
        if (!read_metadata(meta, h) || !read_samples(samples, h)) continue;
        h.loaded = true;
        h.path = samples;
        engine::log::info(engine::format("TerrainManager: Heightmap %dm chargée (%dx%d)", r, h.width, h.height));
        return true;
    }
    engine::log::warning_line(engine::format("TerrainManager: Aucune heightmap trouvée dans %s", dir.c_str()));
    engine::log::warning_line("TerrainManager: Exécuter brumaline-citygen (lancé par ./setup.sh) pour générer les données");
    return false;
}

void TerrainManager::clear() {
    heightmap() = Heightmap{};
    ref_x.store(0.0);
    ref_y.store(0.0);
    ramp_source.store(nullptr);
}

void TerrainManager::set_reference_position(glm::dvec2 ref) {
    ref_x.store(ref.x, std::memory_order_release);
    ref_y.store(ref.y, std::memory_order_release);
    engine::log::info(engine::format("TerrainManager: Position de référence = (%.6f, %.6f)", ref.x, ref.y));
}

glm::dvec2 TerrainManager::reference_position() {
    return {ref_x.load(std::memory_order_acquire), ref_y.load(std::memory_order_acquire)};
}

glm::dvec2 TerrainManager::gps_to_world(double lon, double lat) {
    return engine::map::lonlat_to_tile_offset(lon, lat, reference_position()) * engine::map::TILE_SIZE;
}

glm::dvec2 TerrainManager::world_to_gps(glm::dvec2 xz) {
    return engine::map::tile_to_lonlat(engine::map::world_to_tile(xz, reference_position()));
}

double TerrainManager::get_height_at(glm::dvec3 pos) {
    return with_ramp(land_height_at(pos), {pos.x, pos.z});
}

double TerrainManager::land_height_at(glm::dvec3 pos) {
    if (!heightmap().loaded) return 0.0;
    const glm::dvec2 gps = world_to_gps({pos.x, pos.z});
    return land_at_gps(gps.x, gps.y);
}

std::vector<double> TerrainManager::heights_on_row(std::span<const float> xs, double z) {
    std::vector<double> out(xs.size(), 0.0);
    const Heightmap& h = heightmap();
    const glm::dvec2 ref = reference_position();
    // Latitude depends on z only: one inverse projection and one box test for the row.
    const double lat = engine::map::tile_to_lonlat({0.0, ref.y + z / engine::map::TILE_SIZE}).y;
    const bool row_inside = h.loaded && lat_inside(h.box, lat);
    const double v = row_inside ? grid_v(h, lat) : 0.0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        double land = 0.0;
        if (row_inside) {
            // In Web Mercator, longitude depends on tile x alone, so any tile y would serve here
            // and 0.0 is passed.
            const double lon = engine::map::tile_to_lonlat({ref.x + x / engine::map::TILE_SIZE, 0.0}).x;
            if (lon_inside(h.box, lon)) land = sample_bilinear(h, grid_u(h, lon), v);
        }
        // Ramps apply outside the box and without a heightmap as well, over land at 0, as in
        // get_height_at.
        out[i] = with_ramp(land, {x, z});
    }
    return out;
}

double TerrainManager::get_height_at_gps(double lon, double lat) {
    const Heightmap& h = heightmap();
    // Tested here as well as in land_at_gps, whose 0 outside the box cannot be told from a real
    // height of 0: without this, a ramp would be applied there.
    if (!h.loaded || !lon_inside(h.box, lon) || !lat_inside(h.box, lat)) return 0.0;
    return with_ramp(land_at_gps(lon, lat), gps_to_world(lon, lat));
}

// Pairs with the acquire load in ramp_at: what the caller wrote before this call is visible to a
// thread that sees the new pointer.
void TerrainManager::set_ramp_height_source(RampHeightSource source) {
    ramp_source.store(source, std::memory_order_release);
}

bool TerrainManager::is_loaded() { return heightmap().loaded; }

// Sizes, elevations and box are filled even when `loaded` is false; they are then defaults, or
// come from a description whose samples were refused.
Json TerrainManager::get_stats() {
    const Heightmap& h = heightmap();
    Json stats = Json::object();
    stats["loaded"] = h.loaded;
    stats["width"] = h.width;
    stats["height"] = h.height;
    stats["resolution_m"] = h.resolution_m;
    stats["min_elevation"] = h.min_elevation;
    stats["max_elevation"] = h.max_elevation;
    stats["bbox"] = {{"min_lon", h.box.min_lon},
                     {"max_lon", h.box.max_lon},
                     {"min_lat", h.box.min_lat},
                     {"max_lat", h.box.max_lat}};
    return stats;
}

const fs::path& TerrainManager::heightmap_path() { return heightmap().path; }

HeightmapBox TerrainManager::bbox() { return heightmap().box; }

int TerrainManager::heightmap_width() { return heightmap().width; }

int TerrainManager::heightmap_height() { return heightmap().height; }

}  // namespace game
