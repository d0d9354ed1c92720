#include "src/systems/play_zone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/io/file_system.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"

namespace game {
namespace {

using engine::io::Json;

constexpr std::string_view LOG_CLASS = "PlayZone";
// A union larger than this (about 2000 km on a side) is not a city: the zone's tile lists
// and hole scan would never end, so such data is refused as a whole.
constexpr int64_t MAX_UNION_TILES = int64_t{1} << 22;
// More rectangles than this is not a city's zone either; refused as a whole too.
constexpr size_t MAX_RECTS = 256;
// Tile columns and rows of the zoom-16 grid: a rectangle bound outside [0, GRID) is refused.
constexpr double GRID = engine::map::TILES_PER_SIDE;
// Latitudes beyond this have no Web-Mercator tile (degrees).
constexpr double MAX_LATITUDE = 85.0511287798066;

struct Derived {
    std::vector<TileRect> rects;
    std::vector<TileRect> holes;
    TileRect bounds;
    int count = 0;
    std::vector<uint8_t> covered;   // 1 per tile of `bounds` in some rectangle, rows north to south
    glm::dvec2 reference{0.0, 0.0};  // (lon, lat) degrees, checked

    [[nodiscard]] bool has(int tx, int ty) const {
        if (!bounds.has(tx, ty)) return false;
        return covered[static_cast<size_t>(ty - bounds.y) * static_cast<size_t>(bounds.w) +
                       static_cast<size_t>(tx - bounds.x)] != 0;
    }
};

struct State {
    std::mutex lock;
    Json zone = Json::object();
    std::atomic<bool> zone_ready{false};     // zone holds a non-empty dictionary
    Derived derived;
    std::atomic<bool> derived_ready{false};  // derived matches zone
};

State& state() {
    static State s;
    return s;
}

Json read_zone_file() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(PlayZone::FILE_NAME);
    if (!path || !engine::io::file_exists(*path)) return Json::object();
    const std::optional<Json> parsed = engine::io::read_json(*path, LOG_CLASS);
    return parsed && parsed->is_object() ? *parsed : Json::object();
}

const Json& data_locked(State& s) {
    if (s.zone_ready.load(std::memory_order_relaxed)) return s.zone;
    Json read = read_zone_file();
    if (read.empty()) return engine::io::empty_object();
    s.zone = std::move(read);
    s.derived_ready.store(false, std::memory_order_relaxed);
    s.zone_ready.store(true, std::memory_order_release);
    return s.zone;
}

// A whole tile column or row: missing or not a number is 0; nullopt off the tile grid (or
// not finite).
std::optional<int> whole(const Json& dict, const char* key) {
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    if (!(v >= 0.0 && v < GRID)) return std::nullopt;
    // Truncation, as whole numbers are taken.
    return static_cast<int>(v);
}

std::optional<TileRect> rect_of(const Json& d) {
    if (!d.is_object() || d.empty()) return std::nullopt;
    const std::optional<int> min_x = whole(d, "min_x");
    const std::optional<int> min_y = whole(d, "min_y");
    const std::optional<int> max_x = whole(d, "max_x");
    const std::optional<int> max_y = whole(d, "max_y");
    if (!min_x || !min_y || !max_x || !max_y) {
        engine::log::warning(LOG_CLASS, "rectangle hors de la grille des tuiles ignoré");
        return std::nullopt;
    }
    const TileRect r{*min_x, *min_y, *max_x - *min_x + 1, *max_y - *min_y + 1};
    if (r.empty()) return std::nullopt;
    return r;
}

TileRect bounding(const std::vector<TileRect>& rects) {
    if (rects.empty()) return {};
    int x0 = rects.front().x, y0 = rects.front().y;
    int x1 = x0 + rects.front().w, y1 = y0 + rects.front().h;
    for (const TileRect& r : rects) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// "reference" (lon, lat): a missing coordinate is 0; a point off the map is refused for (0, 0).
glm::dvec2 reference_of(const Json& zone) {
    const auto ref = zone.find("reference");
    if (ref == zone.end() || !ref->is_object()) return {0.0, 0.0};
    const auto coord = [&](const char* key) {
        const auto it = ref->find(key);
        return it != ref->end() && it->is_number() ? it->get<double>() : 0.0;
    };
    const glm::dvec2 gps{coord("lon"), coord("lat")};
    if (std::fabs(gps.x) <= 180.0 && std::fabs(gps.y) <= MAX_LATITUDE) return gps;
    engine::log::warning(LOG_CLASS, engine::format("point de référence (%g, %g) hors de la carte, (0, 0) utilisé",
                                                   gps.x, gps.y));
    return {0.0, 0.0};
}

// Which tiles of the union some rectangle covers, in time proportional to the rectangles
// plus the tiles: each rectangle marks its corners in a table of differences, whose running
// sums then give how many rectangles hold each tile.
std::vector<uint8_t> coverage(const std::vector<TileRect>& rects, const TileRect& u) {
    const auto w = static_cast<size_t>(u.w);
    const auto h = static_cast<size_t>(u.h);
    std::vector<int32_t> diff((w + 1) * (h + 1), 0);
    const auto at = [&](int tx, int ty) -> int32_t& {
        return diff[static_cast<size_t>(ty - u.y) * (w + 1) + static_cast<size_t>(tx - u.x)];
    };
    for (const TileRect& r : rects) {
        ++at(r.x, r.y);
        --at(r.x + r.w, r.y);
        --at(r.x, r.y + r.h);
        ++at(r.x + r.w, r.y + r.h);
    }
    std::vector<uint8_t> covered(w * h, 0);
    for (size_t y = 0; y <= h; ++y) {
        for (size_t x = 0; x <= w; ++x) {
            int32_t& v = diff[y * (w + 1) + x];
            if (x > 0) v += diff[y * (w + 1) + x - 1];
            if (y > 0) v += diff[(y - 1) * (w + 1) + x];
            if (x > 0 && y > 0) v -= diff[(y - 1) * (w + 1) + x - 1];
            if (x < w && y < h) covered[y * w + x] = v > 0 ? 1 : 0;
        }
    }
    return covered;
}

// A run of one row joins the last hole only when it continues it straight down.
void add_run(std::vector<TileRect>& holes, const TileRect& run) {
    if (!holes.empty()) {
        TileRect& last = holes.back();
        if (last.x == run.x && last.w == run.w && last.y + last.h == run.y) {
            ++last.h;
            return;
        }
    }
    holes.push_back(run);
}

std::vector<TileRect> find_holes(const Derived& d) {
    std::vector<TileRect> holes;
    const TileRect& u = d.bounds;
    for (int ty = u.y; ty < u.y + u.h; ++ty) {
        bool in_run = false;
        int run_start = 0;
        // One step past the east edge, which counts as covered, closes the last run.
        for (int tx = u.x; tx <= u.x + u.w; ++tx) {
            const bool full = tx == u.x + u.w || d.has(tx, ty);
            if (!full && !in_run) {
                in_run = true;
                run_start = tx;
            } else if (full && in_run) {
                add_run(holes, {run_start, ty, tx - run_start, 1});
                in_run = false;
            }
        }
    }
    return holes;
}

// A zone refused as a whole covers nothing but keeps its reference point.
Derived refused(const Derived& d) {
    Derived none;
    none.reference = d.reference;
    return none;
}

Derived derive(const Json& zone) {
    Derived d;
    d.reference = reference_of(zone);
    if (const auto main = zone.find("tiles"); main != zone.end()) {
        if (const auto r = rect_of(*main)) d.rects.push_back(*r);
    }
    if (const auto extra = zone.find("extra_tiles"); extra != zone.end() && extra->is_array()) {
        if (extra->size() >= MAX_RECTS) {
            engine::log::warning(LOG_CLASS, engine::format("zone de %zu rectangles refusée", extra->size() + 1));
            return refused(d);
        }
        for (const Json& entry : *extra) {
            if (const auto r = rect_of(entry)) d.rects.push_back(*r);
        }
    }
    d.bounds = bounding(d.rects);
    if (int64_t{d.bounds.w} * d.bounds.h > MAX_UNION_TILES) {
        engine::log::warning(LOG_CLASS, engine::format("zone de %d × %d tuiles refusée", d.bounds.w, d.bounds.h));
        return refused(d);
    }
    d.covered = coverage(d.rects, d.bounds);
    d.count = static_cast<int>(std::count(d.covered.begin(), d.covered.end(), uint8_t{1}));
    d.holes = find_holes(d);
    return d;
}

const Derived& derived() {
    State& s = state();
    if (s.derived_ready.load(std::memory_order_acquire)) return s.derived;
    static const Derived none;
    std::lock_guard guard(s.lock);
    if (s.derived_ready.load(std::memory_order_relaxed)) return s.derived;
    const Json& zone = data_locked(s);
    // An empty zone is worked out again once a zone file shows up.
    if (!s.zone_ready.load(std::memory_order_relaxed)) return none;
    s.derived = derive(zone);
    s.derived_ready.store(true, std::memory_order_release);
    return s.derived;
}

}  // namespace

const Json& PlayZone::data() {
    State& s = state();
    if (s.zone_ready.load(std::memory_order_acquire)) return s.zone;
    std::lock_guard guard(s.lock);
    return data_locked(s);
}

void PlayZone::set_data(const Json& d) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.zone = d.is_object() ? d : Json::object();
    s.derived_ready.store(false, std::memory_order_release);
    s.zone_ready.store(!s.zone.empty(), std::memory_order_release);
}

void PlayZone::clear() { set_data(Json::object()); }

const std::vector<TileRect>& PlayZone::rects() { return derived().rects; }

TileRect PlayZone::tile_rect() { return derived().bounds; }

bool PlayZone::has_tile(int tx, int ty) { return derived().has(tx, ty); }

int PlayZone::tile_count() { return derived().count; }

std::vector<glm::ivec2> PlayZone::tiles() {
    const Derived& d = derived();
    std::vector<glm::ivec2> out;
    out.reserve(static_cast<size_t>(d.count));
    for (int ty = d.bounds.y; ty < d.bounds.y + d.bounds.h; ++ty) {
        for (int tx = d.bounds.x; tx < d.bounds.x + d.bounds.w; ++tx) {
            if (d.has(tx, ty)) out.emplace_back(tx, ty);
        }
    }
    return out;
}

const std::vector<TileRect>& PlayZone::holes() { return derived().holes; }

glm::dvec2 PlayZone::reference_gps() { return derived().reference; }

glm::dvec2 PlayZone::reference_tile() {
    const glm::dvec2 gps = reference_gps();
    return engine::map::lonlat_to_tile(gps.x, gps.y);
}

bool PlayZone::in_hole_world(glm::dvec2 xz) {
    const Derived& d = derived();
    if (d.holes.empty()) return false;
    const glm::dvec2 tile = engine::map::world_to_tile(xz, engine::map::lonlat_to_tile(d.reference.x, d.reference.y));
    // Outside the union, and for a point that is not finite, there is no hole. Inside, the
    // tile is a whole number the union holds.
    const TileRect& u = d.bounds;
    if (!(tile.x >= u.x && tile.x < u.x + u.w && tile.y >= u.y && tile.y < u.y + u.h)) return false;
    return !d.has(static_cast<int>(std::floor(tile.x)), static_cast<int>(std::floor(tile.y)));
}

GpsRect PlayZone::gps_rect() { return gps_rect(tile_rect()); }

GpsRect PlayZone::gps_rect(const TileRect& rect) {
    const glm::dvec2 nw = engine::map::tile_to_lonlat({rect.x, rect.y});
    const glm::dvec2 se = engine::map::tile_to_lonlat({rect.x + rect.w, rect.y + rect.h});
    return {nw.x, se.y, se.x - nw.x, nw.y - se.y};
}

double PlayZone::reach_m() {
    const TileRect u = tile_rect();
    if (u.empty()) return 0.0;
    const glm::dvec2 ref = reference_tile();
    const glm::dvec2 corners[] = {{u.x, u.y}, {u.x + u.w, u.y + u.h}, {u.x, u.y + u.h}, {u.x + u.w, u.y}};
    double farthest = 0.0;
    for (const glm::dvec2& c : corners) farthest = std::max(farthest, std::hypot(c.x - ref.x, c.y - ref.y));
    return farthest * engine::map::TILE_SIZE;
}

std::vector<glm::ivec2> PlayZone::sample_tiles(int count, uint64_t seed) {
    std::vector<glm::ivec2> all = tiles();
    if (count >= static_cast<int>(all.size())) return all;
    if (count <= 0) return {};
    engine::Rng rng(seed);
    for (size_t i = all.size() - 1; i >= 1; --i) {
        const auto j = static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(i)));
        std::swap(all[i], all[j]);
    }
    all.resize(static_cast<size_t>(count));
    return all;
}

}  // namespace game
