/*
 * Walks the shores of the held water and decides where accesses stand, keeping the result in one
 * process-wide state beside the water and the obstacles. all() fills the map through
 * compute_map(), which samples each ring, picks places along it and ends with the forced entries.
 * New water or changed obstacles drop the map, and the next all() computes it afresh. Whatever
 * compute_map() calls must not call all(): the map is not stored until compute_map() returns, so
 * the call would recurse. audit() works the other way, measuring the finished map against the same
 * shore samples.
 */
#include "src/systems/quay_ladders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/play_zone.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/water_map.h"

namespace game {
namespace {

using engine::geom::Ring;
using engine::io::Json;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double AUDIT_CELL = 100.0;   // m, grid cell of the audit's access lookup
constexpr int AUDIT_RINGS = 5;         // cells searched around a sample's cell
// An edge starting beyond this can come within FORCED_REACH only if it is longer than 360 m, so
// shorter edges are never lost by the test.
constexpr double EDGE_REJECT = 400.0;  // m, an edge whose first point is farther in x or z is skipped

// An empty map means "not computed yet", which differs from a computed map without ladders.
// clear() drops the map alone; water and obstacles stay for the next computation.
struct State {
    std::shared_ptr<const WaterMap> water;
    std::optional<LadderMap> map;
    std::vector<Ring> obstacles;
};

State& state() {
    static State s;
    return s;
}

// Ground-plane points keep world z in their y. These two convert both ways, and ground() loses the
// height.
glm::dvec3 flat(glm::dvec2 p, double y = 0.0) { return {p.x, y, p.y}; }
glm::dvec2 ground(glm::dvec3 p) { return {p.x, p.z}; }

// Outer ring then holes of every polygon of a body, in world x/z.
std::vector<Ring> world_rings(const WaterBody& body) {
    std::vector<Ring> rings;
    for (const WaterPolygon& poly : body.polygons) {
        rings.push_back(WaterMap::ring_to_local(poly.outer, {0.0, 0.0}));
        for (const Ring& hole : poly.holes) rings.push_back(WaterMap::ring_to_local(hole, {0.0, 0.0}));
    }
    return rings;
}

// Shores outside the play zone get no access.
double quay_ground_height(glm::dvec2 xz) {
    // The reference position is added in tile units, hence the division of xz, which is in metres.
    // A NaN result makes shore_samples() pass over the probe.
    const glm::dvec2 tile = glm::floor(TerrainManager::reference_position() + xz / engine::map::TILE_SIZE);
    if (!PlayZone::has_tile(static_cast<int>(tile.x), static_cast<int>(tile.y))) return NaN;
    // The walkable height: the quay strips laid along the walls stand above the draped terrain.
    return SurfaceHeight::at(xz);
}

// Water too shallow to swim in counts as none, so a shore between land and a shallow body gives
// two equal probes and no sample.
bool deep_water(const WaterMap& water, glm::dvec2 xz) {
    const WaterBody* body = water.body_at(flat(xz));
    return body && body->depth >= WaterMap::SWIM_DEPTH;
}

double distance_to_segment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b, glm::dvec2* closest = nullptr) {
    const glm::dvec2 ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    // Clamping keeps the closest point on the segment: from (0, 0) to (10, 0), p = (13, 4) gives
    // 1.3, cut to 1, so the distance is 5 from the end point. A segment of zero length is treated
    // as the point a.
    const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0) : 0.0;
    const glm::dvec2 c = a + ab * t;
    if (closest) *closest = c;
    return std::hypot(p.x - c.x, p.y - c.y);
}

QuayAccess make_access(QuayAccess::Kind kind, const ShoreSample& s, double level) {
    return {kind, s.point, s.normal, s.top, level, {}};
}

// Forced entries name the computed ladder within NAME_REACH or add their own.
void add_forced(LadderMap& map) {
    const auto path = engine::os::Folders::data_path(QuayLadders::FORCED_PATH);
    // A missing, unreadable or malformed file ends the function quietly and leaves the computed
    // ladders as they are.
    if (!path || !std::filesystem::exists(*path)) return;
    const std::optional<std::string> text = engine::io::read_file(*path);
    if (!text) return;
    const engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    const std::optional<Json>& doc = parsed.value;
    if (!doc || !doc->is_object()) return;
    const auto it = doc->find("echelles");
    if (it == doc->end() || !it->is_array()) return;
    for (const Json& entry : *it) {
        if (!entry.is_object() || !entry.contains("lon") || !entry.contains("lat") || !entry["lon"].is_number() ||
            !entry["lat"].is_number()) {
            continue;
        }
        const glm::dvec2 xz = TerrainManager::gps_to_world(entry["lon"].get<double>(), entry["lat"].get<double>());
        // The entry is moved onto a shore edge first, so the reach below is measured between two
        // shore points. An entry without a usable edge nearby is dropped.
        std::optional<QuayAccess> snapped = QuayLadders::edge_near(flat(xz));
        if (!snapped) continue;
        const std::string name = entry.contains("nom") && entry["nom"].is_string() ? entry["nom"].get<std::string>() : "";
        // The first match in list order wins, not the nearest. Ladders added by earlier entries
        // count too: with no computed ladder around, two entries that snap 6 m apart give one
        // ladder bearing the second name.
        const auto near = std::find_if(map.ladders.begin(), map.ladders.end(), [&](const QuayAccess& l) {
            return std::hypot(l.point.x - snapped->point.x, l.point.z - snapped->point.z) <= QuayLadders::NAME_REACH;
        });
        if (near != map.ladders.end()) {
            near->name = name;
            continue;
        }
        snapped->kind = QuayAccess::Kind::LADDER;
        snapped->name = name;
        // Forced ladders are added without the obstacle and boat tests that computed ones pass.
        map.ladders.push_back(std::move(*snapped));
    }
}

// Walks every quay-water ring of the held water.
template <typename Visit>
void for_each_quay_ring(const WaterMap& water, Visit&& visit) {
    for (const WaterBody& body : water.bodies()) {
        if (!QuayLadders::is_quay_water(body)) continue;
        for (const Ring& ring : world_rings(body)) visit(body, ring);
    }
}

}  // namespace

void QuayLadders::use_water(std::shared_ptr<const WaterMap> water) {
    // Pointers are compared, not contents: handing over the same object again keeps the computed
    // map.
    if (state().water == water) return;
    state().water = std::move(water);
    clear();
}

const LadderMap& QuayLadders::all() {
    State& s = state();
    // Without water this stores an empty map, which use_water() drops once water arrives. The
    // returned reference, and any span over its lists, must not be used after the map is cleared.
    if (!s.map) s.map = compute_map(LOW_MAX);
    return *s.map;
}

void QuayLadders::clear() { state().map.reset(); }

std::vector<QuayAccess> QuayLadders::accesses() {
    const LadderMap& map = all();
    std::vector<QuayAccess> out = map.ladders;
    out.insert(out.end(), map.banks.begin(), map.banks.end());
    return out;
}

bool QuayLadders::is_quay_water(const WaterBody& body) {
    if (body.polygons.empty()) return false;
    if (body.kind != "river" && body.kind != "canal" && body.kind != "moat") return false;
    return body.depth >= WaterMap::SWIM_DEPTH;
}

std::vector<ShoreSample> QuayLadders::shore_samples(std::span<const glm::dvec2> ring, double level,
                                                    const GroundAt& ground_at, const IsWater& is_water) {
    std::vector<ShoreSample> out;
    if (ring.size() < 3) return out;
    double gap = 0.0;
    double next = 0.0;  // m along the current edge to the next probe
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::dvec2 a = ring[i];
        const glm::dvec2 b = ring[(i + 1) % ring.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        // Such an edge has no dependable direction; a ring that repeats its first point ends with
        // one of length zero. next is left untouched.
        if (len < 0.01) continue;
        const glm::dvec2 dir = (b - a) / len;
        // A quarter turn of dir: (1, 0) gives (0, -1). Which side is water depends on the ring's
        // winding, so both are probed.
        const glm::dvec2 side(dir.y, -dir.x);
        for (; next < len; next += STEP) {
            const glm::dvec2 p = a + dir * next;
            // gap also grows at probes rejected below, so a sample's step covers the shore passed
            // over: two rejected probes and then a good one give 24 m. along_ring() adds up these
            // steps as its distances.
            gap += STEP;
            const bool left = is_water(p + side * SIDE_PROBE);
            const bool right = is_water(p - side * SIDE_PROBE);
            // Water on both sides or on neither gives no direction toward the water.
            if (left == right) continue;
            const glm::dvec2 to_water = left ? side : -side;
            const double height = ground_at(p - to_water * GROUND_PROBE);
            if (!std::isfinite(height)) continue;
            // The top is held above the surface even where the ground reads lower: ground at 1.9 m
            // with water at 2 m gives 2.3 m.
            const double top = std::max(height, level + WALL_MIN_ABOVE);
            out.push_back({flat(p, top), flat(to_water), top, gap});
            gap = 0.0;
        }
        // The remainder carries over the corner, so spacing follows the shore and not the edges. A
        // 20 m edge is probed at 0, 8 and 16; next is then 24 and becomes 4, where the following
        // edge starts.
        next -= len;
    }
    return out;
}

RingAccesses QuayLadders::along_ring(std::span<const glm::dvec2> ring, double level, const GroundAt& ground_at,
                                     const IsWater& is_water, double low_max, const LadderFree& free) {
    RingAccesses out;
    const std::vector<ShoreSample> samples = shore_samples(ring, level, ground_at, is_water);
    const size_t n = samples.size();
    out.samples = static_cast<int>(n);
    if (n == 0) return out;
    const auto is_low = [&](const ShoreSample& s) { return s.top - level <= low_max; };
    const auto low_it = std::find_if(samples.begin(), samples.end(), is_low);
    // Starting at a low sample makes the first ladder distance run from a place where one can
    // climb out, instead of from the arbitrary first point of the ring.
    const size_t first = low_it == samples.end() ? 0 : static_cast<size_t>(low_it - samples.begin());
    // A shore without any low sample gets a ladder at once.
    double since = low_it == samples.end() ? SPACING : 0.0;
    // Lets the first free low sample take a bank exit whatever the distance walked.
    double last_bank = -std::numeric_limits<double>::infinity();
    double along = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const ShoreSample& s = samples[(first + k) % n];
        along += s.step;
        since += s.step;
        if (is_low(s)) {
            // Low ground restarts the ladder distance even when no bank exit is placed on it.
            since = 0.0;
            // With samples 8 m apart, a bank exit at 8 m refuses the low sample at 16 m and
            // accepts the one at 24 m.
            if (along - last_bank >= BANK_GAP && (!free || free(s.point, s.normal))) {
                last_bank = along;
                out.banks.push_back(make_access(QuayAccess::Kind::BANK, s, level));
            }
        } else if (since >= SPACING && (!free || free(s.point, s.normal))) {
            // After a low sample, high ones count 8, 16 and so on; 48 m is too short, so the
            // ladder comes at 56 m. If that place is not free, since keeps growing and the next
            // free high sample gets it.
            since = 0.0;
            out.ladders.push_back(make_access(QuayAccess::Kind::LADDER, s, level));
        }
    }
    return out;
}

LadderMap QuayLadders::compute_map(double low_max) {
    LadderMap map;
    // The local copy shares ownership, so the water stays alive during the walk.
    const std::shared_ptr<const WaterMap> water = state().water;
    if (!water) return map;
    const IsWater is_water = [&](glm::dvec2 xz) { return deep_water(*water, xz); };
    const GroundAt ground_at = quay_ground_height;
    std::vector<Ring> boats;
    for (const Json& b : MooredBoatsData::boats()) {
        Ring f = MooredBoatsData::footprint(b);
        if (f.size() == 4) boats.push_back(std::move(f));
    }
    const LadderFree free = [&boats](glm::dvec3 point, glm::dvec3 normal) {
        return obstacle_free(point, normal) &&
               std::none_of(boats.begin(), boats.end(), [&](const Ring& f) { return beside_boat(ground(point), f); });
    };
    for_each_quay_ring(*water, [&](const WaterBody& body, const Ring& ring) {
        RingAccesses found = along_ring(ring, body.level, ground_at, is_water, low_max, free);
        map.ladders.insert(map.ladders.end(), found.ladders.begin(), found.ladders.end());
        map.banks.insert(map.banks.end(), found.banks.begin(), found.banks.end());
        map.samples += found.samples;
        ++map.rings;
    });
    // Runs last because an entry looks for a computed ladder to name before adding its own.
    add_forced(map);
    return map;
}

std::optional<QuayAccess> QuayLadders::edge_near(glm::dvec3 at) {
    const std::shared_ptr<const WaterMap> water = state().water;
    if (!water) return std::nullopt;
    const glm::dvec2 p = ground(at);
    // best starts at the reach and shrinks with each edge accepted, so a single comparison tests
    // both the limit and the nearest.
    double best = FORCED_REACH;
    std::optional<QuayAccess> found;
    for_each_quay_ring(*water, [&](const WaterBody& body, const Ring& ring) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const glm::dvec2 a = ring[i];
            if (std::abs(a.x - p.x) > EDGE_REJECT || std::abs(a.y - p.y) > EDGE_REJECT) continue;
            const glm::dvec2 b = ring[(i + 1) % ring.size()];
            glm::dvec2 c;
            const double d = distance_to_segment(p, a, b, &c);
            // Written as a negation so that a NaN distance is rejected too.
            if (!(d < best)) continue;
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len <= 0.0) continue;
            const glm::dvec2 side((b.y - a.y) / len, -(b.x - a.x) / len);
            const glm::dvec2 l = c + side * SIDE_PROBE;
            const glm::dvec2 r = c - side * SIDE_PROBE;
            const bool left = water->is_position_over_water(l.x, l.y);
            const bool right = water->is_position_over_water(r.x, r.y);
            // best is still unchanged here, so a near edge without water on exactly one side does
            // not hide a usable one farther off.
            if (left == right) continue;
            const glm::dvec2 to_water = left ? side : -side;
            const double top = std::max(SurfaceHeight::at(c - to_water * GROUND_PROBE), body.level + WALL_MIN_ABOVE);
            best = d;
            found = QuayAccess{QuayAccess::Kind::LADDER, flat(c, top), flat(to_water), top, body.level, {}};
        }
    });
    return found;
}

LadderAudit QuayLadders::audit(double limit, double low_max) {
    LadderAudit out;
    const std::shared_ptr<const WaterMap> water = state().water;
    if (!water) return out;
    struct CellHash {
        // The unsigned cast keeps a negative y in the low half; sign extension would flip the bits
        // that hold x.
        size_t operator()(glm::ivec2 c) const { return std::hash<int64_t>()((int64_t(c.x) << 32) ^ uint32_t(c.y)); }
    };
    std::unordered_map<glm::ivec2, std::vector<glm::dvec2>, CellHash> grid;
    const auto cell_of = [](glm::dvec2 p) { return glm::ivec2(glm::floor(p / AUDIT_CELL)); };
    // The accesses come from all(), computed with LOW_MAX; the low_max argument only selects which
    // samples are checked.
    for (const QuayAccess& a : accesses()) grid[cell_of(ground(a.point))].push_back(ground(a.point));
    const IsWater is_water = [&](glm::dvec2 xz) { return deep_water(*water, xz); };
    for_each_quay_ring(*water, [&](const WaterBody& body, const Ring& ring) {
        for (const ShoreSample& s : shore_samples(ring, body.level, quay_ground_height, is_water)) {
            if (s.top - body.level <= low_max) continue;
            ++out.checked;
            const glm::dvec2 p = ground(s.point);
            const glm::ivec2 home = cell_of(p);
            double best = std::numeric_limits<double>::infinity();
            for (int r = 0; r <= AUDIT_RINGS; ++r) {
                for (int dx = -r; dx <= r; ++dx) {
                    for (int dz = -r; dz <= r; ++dz) {
                        // Keeps the border of the square, since inner cells were searched in
                        // earlier rounds.
                        if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                        const auto it = grid.find(home + glm::ivec2(dx, dz));
                        if (it == grid.end()) continue;
                        for (const glm::dvec2 q : it->second) best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
                    }
                }
                // After round r, an unsearched cell is at least r cells away. A best of 130 m
                // found in the home cell needs rounds 1 and 2 before nothing nearer can remain.
                if (best <= r * AUDIT_CELL) break;
            }
            // With no access in the searched cells best stays infinite, and so does max.
            out.max = std::max(out.max, best);
            if (best > limit) out.far.push_back({s.point, best});
        }
    });
    return out;
}

void QuayLadders::add_obstacles(const std::vector<Ring>& footprints) {
    State& s = state();
    s.obstacles.insert(s.obstacles.end(), footprints.begin(), footprints.end());
    // The map depends on the obstacles, so it must be dropped with every change to them.
    clear();
}

void QuayLadders::clear_obstacles() {
    state().obstacles.clear();
    clear();
}

bool QuayLadders::obstacle_free(glm::dvec3 point, glm::dvec3 /*normal*/) {
    const glm::dvec2 p = ground(point);
    for (const Ring& ring : state().obstacles) {
        if (ring.empty()) continue;
        if (engine::geom::point_in_polygon(ring, p)) return false;
        for (size_t i = 0; i < ring.size(); ++i) {
            // The inside test alone would accept a point just outside the outline; the margin is
            // measured to each edge, including the closing one.
            if (distance_to_segment(p, ring[i], ring[(i + 1) % ring.size()]) < OBSTACLE_MARGIN) return false;
        }
    }
    return true;
}

bool QuayLadders::beside_boat(glm::dvec2 point, const Ring& footprint) {
    if (footprint.size() != 4) return false;
    const glm::dvec2 centre = (footprint[0] + footprint[1] + footprint[2] + footprint[3]) * 0.25;
    // Corners 0 and 1 span the length, 0 and 3 the width; the test relies on this order and on
    // right angles.
    const glm::dvec2 length = footprint[0] - footprint[1];
    const glm::dvec2 width = footprint[0] - footprint[3];
    const double half_l = glm::length(length) * 0.5, half_w = glm::length(width) * 0.5;
    if (half_l <= 0.0 || half_w <= 0.0) return false;
    const glm::dvec2 d = point - centre;
    // Dividing by the full side turns the dot product into metres along that side. A boat of 20 by
    // 4 m blocks points less than 13 m from its centre lengthwise and less than 5 m across; both
    // must hold.
    return std::abs(glm::dot(d, length) / (2.0 * half_l)) < half_l + BOAT_CLEAR &&
           std::abs(glm::dot(d, width) / (2.0 * half_w)) < half_w + BOAT_REACH;
}

}  // namespace game
