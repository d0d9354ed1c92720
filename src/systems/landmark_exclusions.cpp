/*
 * Turns the plan files, the moored boats' areas and the underpasses into one `Lists` record, then
 * answers point and rectangle questions from it. `build_lists` fills a fresh record, and
 * `ensure_loaded` decides whether the current one still fits the terrain and swaps in another when
 * it does not. The list queries call `ensure_loaded` first and then look at `snapshot()`. The
 * `*_to_world` converters, `cut_floor_at` and `cut_ground_height` work only on what they are
 * handed, so they start no rebuild.
 */
#include "src/systems/landmark_exclusions.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <filesystem>
#include <limits>
#include <mutex>

#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/underpasses.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::geom::Ring;
using engine::io::Json;
constexpr const char* CLASS = "LandmarkExclusions";
constexpr double MAX_GRID_SIDE = 4096.0;  // nodes on a side of a graded floor
constexpr double MAX_FLOOR_M = 10000.0;    // m, the farthest a graded floor's node lies from the ground

// One generation of both lists. Once stored in `lists_now` it is const: a change means a new
// record. `footprints` and `footprint_rects` run in parallel, so entry i of one belongs to entry i
// of the other.
struct Lists {
    bool built = false;
    glm::dvec2 reference{std::numeric_limits<double>::infinity()};
    bool underpasses_added = false;
    bool terrain_loaded = false;  // the cuts' ground heights were read from the loaded terrain
    std::vector<Ring> footprints;
    std::vector<engine::geom::Rect2> footprint_rects;
    GroundCutList cuts;
};

std::mutex lists_lock;
// Starts as an empty, unbuilt record rather than null, so readers can dereference a snapshot
// without a test.
std::shared_ptr<const Lists> lists_now = std::make_shared<Lists>();

// The lock covers only the copy of the pointer. The copy keeps its record alive even if another is
// swapped in meanwhile.
std::shared_ptr<const Lists> snapshot() {
    std::lock_guard lock(lists_lock);
    return lists_now;
}

// NaN stands for a missing coordinate because 0 is a valid longitude and latitude.
std::optional<glm::dvec2> plan_origin(const Json& plan) {
    const auto it = plan.find("origin");
    if (it == plan.end() || !it->is_object()) return std::nullopt;
    const double lon = number_or(*it, "lon", std::numeric_limits<double>::quiet_NaN());
    const double lat = number_or(*it, "lat", std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(lon) || std::isnan(lat)) return std::nullopt;
    return TerrainManager::gps_to_world(lon, lat);
}

// Local [x, y] points (metres east and north of the origin) as world x/z.
Ring local_ring(const Json& points, glm::dvec2 origin) {
    Ring ring;
    if (!points.is_array()) return ring;
    for (const Json& p : points) {
        // One malformed point empties the whole ring: dropping just that point would quietly
        // change the shape. Callers that need an area then refuse the ring for having fewer than 3
        // points.
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return {};
        const double x = p[0].get<double>();
        const double y = p[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y)) return {};
        // World z grows southward, so north is subtracted: with the origin at (100, 200), the
        // point [10, 5] becomes (110, 195).
        ring.push_back(origin + glm::dvec2(x, -y));
    }
    return ring;
}

std::optional<FloorGrid> read_grid(const Json& g) {
    if (!g.is_object()) return std::nullopt;
    FloorGrid grid;
    grid.x0 = number_or(g, "x0", 0.0);
    grid.y0 = number_or(g, "y0", 0.0);
    grid.step = number_or(g, "step", 0.0);
    // Read as numbers first: a count beyond any grid would not fit an int.
    const double nx = number_or(g, "nx", 0.0);
    const double ny = number_or(g, "ny", 0.0);
    // Written as a negated range so that NaN fails too. Two nodes a side is the least that
    // `cut_floor_at` can interpolate between.
    if (!(nx >= 2.0 && nx <= MAX_GRID_SIDE && ny >= 2.0 && ny <= MAX_GRID_SIDE)) return std::nullopt;
    grid.nx = static_cast<int>(nx);
    grid.ny = static_cast<int>(ny);
    const auto z = g.find("z");
    if (grid.step <= 0.0 || grid.nx < 2 || grid.ny < 2 || z == g.end() || !z->is_array()) return std::nullopt;
    // `cut_floor_at` indexes z without a bounds test, so the count must match exactly: a 3 by 4
    // grid needs 12 heights.
    if (z->size() != static_cast<size_t>(grid.nx) * static_cast<size_t>(grid.ny)) return std::nullopt;
    for (const Json& v : *z) {
        if (!v.is_number() || !(std::abs(v.get<double>()) <= MAX_FLOOR_M)) return std::nullopt;
        grid.z.push_back(v.get<float>());
    }
    return grid;
}

// The flag is set even when no cut comes back, so each record asks only once. While the
// underpasses are not ready it stays false, and `ensure_loaded` tries again later.
void add_underpass_cuts(Lists& lists) {
    if (lists.underpasses_added || !Underpasses::ready()) return;
    lists.underpasses_added = true;
    for (auto& cut : Underpasses::ground_cuts()) lists.cuts.push_back(std::move(cut));
}

// `terrain_loaded` is read once, before any file: if the terrain finishes loading midway, the flag
// stays false and the next `ensure_loaded` rebuilds with real heights.
Lists build_lists(glm::dvec2 reference) {
    Lists lists;
    lists.built = true;
    lists.reference = reference;
    // A cut keeps the terrain height at its origin: none is made before the terrain is loaded.
    lists.terrain_loaded = TerrainManager::is_loaded();
    const auto dir = engine::os::Folders::data_path(LandmarkExclusions::DATA_DIR);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (dir && std::filesystem::is_directory(*dir, ec)) {
        // Not recursive: files in a subfolder such as landmarks/lieux are not taken for plans.
        for (const auto& entry : std::filesystem::directory_iterator(*dir, ec)) {
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json") files.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting fixes the list order, which decides the winner where
    // cuts overlap, since the point queries stop at the first match.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::optional<Json> plan = engine::io::read_json(file, CLASS);
        if (!plan || !plan->is_object()) continue;
        if (plan->contains("outline")) {
            Ring r = LandmarkExclusions::outline_to_world(*plan);
            if (r.size() >= 3) lists.footprints.push_back(std::move(r));
        }
        for (Ring& r : LandmarkExclusions::annexes_to_world(*plan)) lists.footprints.push_back(std::move(r));
        if (lists.terrain_loaded && plan->contains("ground_cuts")) {
            for (auto& cut : LandmarkExclusions::cuts_to_world(*plan)) lists.cuts.push_back(std::move(cut));
        }
    }
    for (Ring& r : MooredBoatsData::exclusion_polygons()) lists.footprints.push_back(std::move(r));
    // Runs after the last footprint is added, boats included, to keep the two vectors the same
    // length.
    for (const Ring& r : lists.footprints) lists.footprint_rects.push_back(engine::geom::bounds_of(r));
    add_underpass_cuts(lists);
    return lists;
}

// Zero inside, otherwise the distance to the nearest edge, with the last point joined back to the
// first. For the edge (0, 0) to (10, 0) and p = (13, 4), t is 1.3 clamped to 1, so the distance is
// taken to (10, 0) and is 5.
double distance_to_polygon(const Ring& polygon, glm::dvec2 p) {
    if (engine::geom::point_in_polygon(polygon, p)) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const glm::dvec2 a = polygon[i];
        const glm::dvec2 b = polygon[(i + 1) % n];
        const glm::dvec2 ab = b - a;
        const double len2 = glm::dot(ab, ab);
        // A repeated point gives an edge of length zero; t = 0 then measures to that point instead
        // of dividing by zero.
        const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    return best;
}

}  // namespace

void LandmarkExclusions::ensure_loaded() {
    const glm::dvec2 reference = TerrainManager::reference_position();
    std::shared_ptr<const Lists> now = snapshot();
    // A record built before the terrain was loaded stays current only until the terrain is loaded;
    // a changed reference outdates it at once.
    if (now->built && now->reference == reference && (now->terrain_loaded || !TerrainManager::is_loaded())) {
        if (now->underpasses_added || !Underpasses::ready()) return;
        // Copies the record because the published one may be in use by readers. The cuts are
        // shared pointers, so the copy shares them.
        auto next = std::make_shared<Lists>(*now);
        add_underpass_cuts(*next);
        std::lock_guard lock(lists_lock);
        // Stored only if nobody has swapped the lists since `now` was taken; otherwise this copy
        // would overwrite a newer record.
        if (lists_now == now) lists_now = std::move(next);
        return;
    }
    auto next = std::make_shared<Lists>(build_lists(reference));
    // Locked only after the build, so readers do not wait while files are parsed.
    std::lock_guard lock(lists_lock);
    lists_now = std::move(next);
}

bool LandmarkExclusions::contains(glm::dvec2 xz) {
    ensure_loaded();
    // One snapshot serves the whole loop, so the rectangles and rings come from the same
    // generation.
    const std::shared_ptr<const Lists> l = snapshot();
    for (size_t i = 0; i < l->footprints.size(); ++i) {
        if (l->footprint_rects[i].contains(xz) && engine::geom::point_in_polygon(l->footprints[i], xz)) return true;
    }
    return false;
}

Ring LandmarkExclusions::outline_to_world(const Json& plan) {
    const std::optional<glm::dvec2> o = plan_origin(plan);
    if (!o || !plan.contains("outline")) return {};
    return local_ring(plan["outline"], *o);
}

std::vector<Ring> LandmarkExclusions::annexes_to_world(const Json& plan) {
    std::vector<Ring> out;
    const auto annexes = plan.find("annexes");
    const std::optional<glm::dvec2> o = plan_origin(plan);
    if (!o || annexes == plan.end() || !annexes->is_array()) return out;
    for (const Json& annex : *annexes) {
        if (!annex.is_object() || !annex.contains("footprint")) continue;
        Ring r = local_ring(annex["footprint"], *o);
        if (r.size() >= 3) out.push_back(std::move(r));
    }
    return out;
}

GroundCutList LandmarkExclusions::cuts_to_world(const Json& plan) {
    GroundCutList out;
    const std::optional<glm::dvec2> o = plan_origin(plan);
    const auto cuts = plan.find("ground_cuts");
    if (!o || cuts == plan.end() || !cuts->is_array()) return out;
    // Sampled once: all cuts of a plan measure their floors from this height. The terrain must be
    // loaded by now, which `build_lists` checks before calling.
    const double ground = TerrainManager::get_height_at({o->x, 0.0, o->y});
    for (const Json& entry : *cuts) {
        if (!entry.is_object() || !entry.contains("polygon")) continue;
        GroundCut cut;
        cut.polygon = local_ring(entry["polygon"], *o);
        if (cut.polygon.size() < 3) continue;
        cut.rect = engine::geom::bounds_of(cut.polygon);
        cut.origin = *o;
        cut.ground = ground;
        if (entry.contains("floor_grid")) {
            cut.grid = read_grid(entry["floor_grid"]);
            // A cut with an unreadable grid is dropped whole rather than dug as a flat floor.
            if (!cut.grid) continue;
            // Interpolated heights never go below the lowest node, so `cut_ground_height` can use
            // this value for an early refusal. With ground at 12 and a lowest node of -3.5 it is
            // 8.5.
            cut.floor = ground + *std::min_element(cut.grid->z.begin(), cut.grid->z.end());
        } else {
            cut.floor = ground + number_or(entry, "floor", 0.0);
        }
        out.push_back(std::make_shared<const GroundCut>(std::move(cut)));
    }
    return out;
}

double LandmarkExclusions::cut_floor_at(const GroundCut& cut, glm::dvec2 xz) {
    if (cut.underpass) {
        return Underpasses::profile_at(*cut.underpass, UnderpassProfile::floor, Underpasses::project(*cut.underpass, xz).first);
    }
    if (!cut.grid) return cut.floor;
    const FloorGrid& g = *cut.grid;
    const glm::dvec2 local = xz - cut.origin;
    // The upper limit keeps i at nx - 2 or less, so node i + 1 exists: with nx = 5, fx stops at
    // 3.999 and i at 3. Points beyond the grid take the height at its edge.
    const double fx = std::clamp((local.x - g.x0) / g.step, 0.0, g.nx - 1.001);
    // The minus undoes the flip made in `local_ring`. With the origin, x0 and y0 at zero and a
    // step of 2, the world point (3, -1) gives fx = 1.5 and fy = 0.5.
    const double fy = std::clamp((-local.y - g.y0) / g.step, 0.0, g.ny - 1.001);
    const int i = static_cast<int>(fx);
    const int j = static_cast<int>(fy);
    const size_t k = static_cast<size_t>(j) * static_cast<size_t>(g.nx) + static_cast<size_t>(i);
    const double tx = fx - i;
    const double a = g.z[k] + (g.z[k + 1] - g.z[k]) * tx;
    const double b = g.z[k + g.nx] + (g.z[k + g.nx + 1] - g.z[k + g.nx]) * tx;
    // a and b are the heights along rows j and j + 1; the rest of fy blends between them.
    return cut.ground + a + (b - a) * (fy - j);
}

GroundCutList LandmarkExclusions::ground_cuts_in(const engine::geom::Rect2& rect, double margin) {
    ensure_loaded();
    GroundCutList out;
    for (const auto& cut : snapshot()->cuts) {
        const engine::geom::Rect2 r = cut->rect.grown(margin);
        // Boxes that only touch count as meeting here.
        if (r.min.x <= rect.max.x && rect.min.x <= r.max.x && r.min.y <= rect.max.y && rect.min.y <= r.max.y) out.push_back(cut);
    }
    return out;
}

// `floor` is left untouched when the result is false.
bool LandmarkExclusions::first_cut_floor(glm::dvec2 xz, double& floor) {
    ensure_loaded();
    const std::shared_ptr<const Lists> l = snapshot();
    for (const auto& cut : l->cuts) {
        if (cut->rect.contains(xz) && engine::geom::point_in_polygon(cut->polygon, xz)) {
            floor = cut_floor_at(*cut, xz);
            return true;
        }
    }
    return false;
}

GroundCutList LandmarkExclusions::cuts() {
    ensure_loaded();
    return snapshot()->cuts;
}

// Cuts without a grid are passed over even when they hold the point. Test the result with isnan,
// as NaN compares unequal to everything.
double LandmarkExclusions::graded_floor_at(glm::dvec2 xz) {
    ensure_loaded();
    for (const auto& cut : snapshot()->cuts) {
        if (cut->grid && cut->rect.contains(xz) && engine::geom::point_in_polygon(cut->polygon, xz)) return cut_floor_at(*cut, xz);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool LandmarkExclusions::in_ground_cut(glm::dvec2 xz) {
    ensure_loaded();
    for (const auto& cut : snapshot()->cuts) {
        if (!cut->underpass && cut->rect.contains(xz) && engine::geom::point_in_polygon(cut->polygon, xz)) return true;
    }
    return false;
}

// Tests run from cheap to costly, and the first cut that passes them all wins. With terrain at 10,
// a flat floor at 6 and xz within reach, the result is 5.85; terrain at 6.1 is within the
// tolerance and comes back unchanged. A list taken from `ground_cuts_in` needs a margin of at
// least `reach`, or nearby cuts may be absent.
double LandmarkExclusions::cut_ground_height(glm::dvec2 xz, double terrain, double reach, const GroundCutList& list) {
    for (const auto& cut : list) {
        if (terrain - cut->floor <= CUT_TOLERANCE || !cut->rect.grown(reach).contains(xz)) continue;
        const double floor = cut_floor_at(*cut, xz);
        if (terrain - floor <= CUT_TOLERANCE) continue;
        if (distance_to_polygon(cut->polygon, xz) <= reach) return floor - CUT_TOLERANCE;
    }
    return terrain;
}

// Puts back an unbuilt record, so the next `ensure_loaded` builds from the files again.
void LandmarkExclusions::clear() {
    std::lock_guard lock(lists_lock);
    lists_now = std::make_shared<Lists>();
}

}  // namespace game
