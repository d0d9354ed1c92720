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

struct Derived {
    std::vector<TileRect> rects;
    std::vector<TileRect> holes;
    TileRect bounds;
    int count = 0;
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

int whole(const Json& dict, const char* key) {
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    // Truncation, as whole numbers are taken; far outside the tile grid means nothing.
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

std::optional<TileRect> rect_of(const Json& d) {
    if (!d.is_object() || d.empty()) return std::nullopt;
    const int min_x = whole(d, "min_x");
    const int min_y = whole(d, "min_y");
    const TileRect r{min_x, min_y, whole(d, "max_x") - min_x + 1, whole(d, "max_y") - min_y + 1};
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

bool covered(const std::vector<TileRect>& rects, int tx, int ty) {
    return std::any_of(rects.begin(), rects.end(), [&](const TileRect& r) { return r.has(tx, ty); });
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

std::vector<TileRect> find_holes(const std::vector<TileRect>& rects, const TileRect& u) {
    std::vector<TileRect> holes;
    if (rects.size() < 2) return holes;
    for (int ty = u.y; ty < u.y + u.h; ++ty) {
        bool in_run = false;
        int run_start = 0;
        // One step past the east edge, which counts as covered, closes the last run.
        for (int tx = u.x; tx <= u.x + u.w; ++tx) {
            const bool full = tx == u.x + u.w || covered(rects, tx, ty);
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

Derived derive(const Json& zone) {
    Derived d;
    if (const auto main = zone.find("tiles"); main != zone.end()) {
        if (const auto r = rect_of(*main)) d.rects.push_back(*r);
    }
    if (const auto extra = zone.find("extra_tiles"); extra != zone.end() && extra->is_array()) {
        for (const Json& entry : *extra) {
            if (const auto r = rect_of(entry)) d.rects.push_back(*r);
        }
    }
    d.bounds = bounding(d.rects);
    if (int64_t{d.bounds.w} * d.bounds.h > MAX_UNION_TILES) {
        engine::log::warning(LOG_CLASS, engine::format("zone de %d × %d tuiles refusée", d.bounds.w, d.bounds.h));
        return {};
    }
    for (int ty = d.bounds.y; ty < d.bounds.y + d.bounds.h; ++ty) {
        for (int tx = d.bounds.x; tx < d.bounds.x + d.bounds.w; ++tx) d.count += covered(d.rects, tx, ty);
    }
    d.holes = find_holes(d.rects, d.bounds);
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

bool PlayZone::has_tile(int tx, int ty) { return covered(derived().rects, tx, ty); }

int PlayZone::tile_count() { return derived().count; }

std::vector<glm::ivec2> PlayZone::tiles() {
    const Derived& d = derived();
    std::vector<glm::ivec2> out;
    out.reserve(static_cast<size_t>(d.count));
    for (int ty = d.bounds.y; ty < d.bounds.y + d.bounds.h; ++ty) {
        for (int tx = d.bounds.x; tx < d.bounds.x + d.bounds.w; ++tx) {
            if (covered(d.rects, tx, ty)) out.emplace_back(tx, ty);
        }
    }
    return out;
}

const std::vector<TileRect>& PlayZone::holes() { return derived().holes; }

glm::dvec2 PlayZone::reference_gps() {
    const Json& zone = data();
    const auto ref = zone.find("reference");
    if (ref == zone.end() || !ref->is_object()) return {0.0, 0.0};
    const auto coord = [&](const char* key) {
        const auto it = ref->find(key);
        return it != ref->end() && it->is_number() ? it->get<double>() : 0.0;
    };
    return {coord("lon"), coord("lat")};
}

glm::dvec2 PlayZone::reference_tile() {
    const glm::dvec2 gps = reference_gps();
    return engine::map::lonlat_to_tile(gps.x, gps.y);
}

bool PlayZone::in_hole_world(glm::dvec2 xz) {
    const std::vector<TileRect>& holes = derived().holes;
    if (holes.empty()) return false;
    const glm::dvec2 tile = engine::map::world_to_tile(xz, reference_tile());
    const int tx = static_cast<int>(std::floor(tile.x));
    const int ty = static_cast<int>(std::floor(tile.y));
    return covered(holes, tx, ty);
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
