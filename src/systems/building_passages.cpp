/*
 * Finds which passages through or under buildings apply to a footprint. A JSON document of whole
 * outlines, parts and ways becomes one list of entries in world coordinates plus a grid of indexes
 * into it; queries fetch this shared table through loaded(), take candidates from the grid, then
 * test them by box and exact geometry. whole_for and openings_for split the entries between them:
 * is_whole kinds are matched to a building as a whole, the others are cut into openings. Both take
 * the footprint relative to origin, and openings come back in that same frame.
 */
#include "src/systems/building_passages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/systems/data_rows.h"
#include "src/systems/packed_cell_grid.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_table.h"

namespace game {

using engine::io::Json;
using engine::geom::Ring;
using Kind = BuildingPassages::Kind;
using Entry = BuildingPassages::Entry;

namespace {

constexpr std::string_view OWNER = "BuildingPassages";
// A mitred corner reaches at most this many half-widths from its point.
constexpr double MITRE_LIMIT = 4.0;

// The grid stores positions in entries, so entries must not be reordered or removed once the grid
// is filled.
struct Table {
    std::vector<Entry> entries;
    PackedCellGrid grid{BuildingPassages::CELL};
};

WorldTable<Table>& tables() {
    static WorldTable<Table> instance;
    return instance;
}

// A missing, non-numeric or infinite value reads as absent, so a bad optional field leaves the
// entry usable.
std::optional<double> real_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::optional<int> whole_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    const std::optional<int64_t> v = whole_in(*it, -1'000'000, 1'000'000);
    return v ? std::optional(static_cast<int>(*v)) : std::nullopt;
}

Kind whole_kind(const Json& o) {
    const auto it = o.find("k");
    if (it == o.end() || !it->is_string()) return Kind::RAISED;
    const std::string& k = it->get_ref<const std::string&>();
    if (k == "bridge") return Kind::BRIDGE;
    if (k == "roof") return Kind::ROOF;
    return Kind::RAISED;
}

// A whole or part entry from its outline; nullopt when the outline is not readable, an entry
// without `kind` when it has fewer than 3 points (not entered).
std::optional<Entry> outlined(const Json& o, Kind kind) {
    const auto p = o.find("p");
    if (p == o.end()) return std::nullopt;
    std::optional<std::vector<glm::dvec2>> outline = world_points_flat(*p);
    if (!outline) return std::nullopt;
    Entry e;
    e.kind = kind;
    e.poly = std::move(*outline);
    e.box = engine::geom::bounds_of(e.poly);
    e.area = std::abs(engine::geom::signed_area(e.poly));
    e.mh = real_of(o, "mh");
    e.ml = whole_of(o, "ml");
    return e;
}

Table build(const Json& data, std::string_view source) {
    Table t;
    std::size_t skipped = 0;
    const auto list = [&data](const char* key) -> const Json* {
        if (!data.is_object()) return nullptr;
        const auto it = data.find(key);
        return it != data.end() && it->is_array() ? &*it : nullptr;
    };
    if (const Json* whole = list("whole")) {
        for (const Json& o : *whole) {
            std::optional<Entry> e = o.is_object() ? outlined(o, whole_kind(o)) : std::nullopt;
            if (!e) {
                ++skipped;
                continue;
            }
            // Too few points is not counted as an error: the entry is dropped without adding to
            // skipped.
            if (e->poly.size() < 3) continue;
            e->c = real_of(o, "c");
            e->h = real_of(o, "h");
            t.entries.push_back(std::move(*e));
        }
    }
    if (const Json* parts = list("parts")) {
        for (const Json& o : *parts) {
            std::optional<Entry> e = o.is_object() ? outlined(o, Kind::PART) : std::nullopt;
            const auto solid = e ? o.find("solid") : o.end();
            // solid is optional, but once there it has to be readable throughout: a value that is
            // not a list, or one bad ring, rejects the whole part. A readable ring under 3 points
            // is merely left out.
            if (e && solid != o.end()) {
                if (!solid->is_array()) e.reset();
                for (std::size_t i = 0; e && i < solid->size(); ++i) {
                    std::optional<std::vector<glm::dvec2>> s = world_points_flat((*solid)[i]);
                    if (!s) e.reset();
                    else if (s->size() >= 3) e->solid.push_back(std::move(*s));
                }
            }
            if (!e) {
                ++skipped;
                continue;
            }
            if (e->poly.size() < 3) continue;
            t.entries.push_back(std::move(*e));
        }
    }
    if (const Json* ways = list("ways")) {
        for (const Json& o : *ways) {
            const auto l = o.is_object() ? o.find("l") : o.end();
            std::optional<std::vector<glm::dvec2>> line = o.is_object() && l != o.end() ? world_points_flat(*l) : std::nullopt;
            // A missing width becomes -1 and fails the w >= 0 test, which rejects the way just as
            // a missing line or c does. A width of 0 is let in, though widened then gives no band
            // for it.
            const double w = o.is_object() ? real_of(o, "w").value_or(-1.0) : -1.0;
            const std::optional<double> c = o.is_object() ? real_of(o, "c") : std::nullopt;
            if (!line || !c || !(w >= 0.0)) {
                ++skipped;
                continue;
            }
            if (line->size() < 2) continue;
            Entry e;
            e.kind = Kind::WAY;
            e.line = std::move(*line);
            e.width = w;
            e.c = c;
            e.box = engine::geom::bounds_of(e.line).grown(0.5 * e.width + 1.0);
            t.entries.push_back(std::move(e));
        }
    }
    if (skipped > 0) engine::log::warning(OWNER, engine::format("%s illisible (%zu passages ignorés)", std::string(source).c_str(), skipped));
    // Done after all three lists, when the entries have their final places. An entry goes into the
    // cells its box covers, so one spanning several cells turns up several times in a range query.
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
        const engine::geom::Rect2& b = t.entries[i].box;
        t.grid.add(t.grid.coord(b.min.x), t.grid.coord(b.min.y), t.grid.coord(b.max.x), t.grid.coord(b.max.y),
                   static_cast<uint32_t>(i));
    }
    t.grid.finish();
    return t;
}

const Table& loaded() {
    return tables().get(TerrainManager::reference_position(), [] {
        const std::optional<Json> doc = read_world_document(BuildingPassages::FILE, OWNER, "BuildingPassages: %s introuvable");
        // A missing document is replaced by an empty object and so gives an empty table: queries
        // then find nothing instead of failing.
        return build(doc ? *doc : Json::object(), shown_data_path(BuildingPassages::FILE));
    });
}

bool is_whole(Kind k) { return k == Kind::BRIDGE || k == Kind::ROOF || k == Kind::RAISED; }

// m of the open line inside the polygon.
double length_inside(std::span<const glm::dvec2> line, std::span<const glm::dvec2> polygon) {
    // Cuts each segment where it crosses the polygon's edges, then keeps the pieces whose midpoint
    // lies inside. A 10 m segment crossing at t = 0.2 and 0.7 splits into three pieces; with only
    // the middle one inside, it adds (0.7 - 0.2) * 10 = 5 m.
    double total = 0.0;
    std::vector<double> cuts;
    for (std::size_t s = 0; s + 1 < line.size(); ++s) {
        const glm::dvec2 a = line[s], b = line[s + 1];
        const glm::dvec2 d = b - a;
        cuts.assign({0.0, 1.0});
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const glm::dvec2 p = polygon[j], e = polygon[i] - polygon[j];
            const double den = d.x * e.y - d.y * e.x;
            if (std::abs(den) < 1e-12) continue;
            const glm::dvec2 w = p - a;
            const double t = (w.x * e.y - w.y * e.x) / den;
            const double u = (w.x * d.y - w.y * d.x) / den;
            // 0 and 1 are in the list already. A crossing through a corner may be found on both
            // edges that meet there, which only makes a piece of no length.
            if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0) cuts.push_back(t);
        }
        std::sort(cuts.begin(), cuts.end());
        const double len = glm::length(d);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const glm::dvec2 mid = a + d * (0.5 * (cuts[k] + cuts[k + 1]));
            if (engine::geom::point_in_polygon(polygon, mid)) total += (cuts[k + 1] - cuts[k]) * len;
        }
    }
    return total;
}

glm::dvec2 left_of(glm::dvec2 dir) { return {-dir.y, dir.x}; }

// The line widened by `half` on each side, mitred at its joins, its ends squared `half` past
// its end points. Positive winding.
Ring widened(std::vector<glm::dvec2> line, double half) {
    // Repeated points must go first: normalize on a zero vector gives NaN, which would spread into
    // the ring.
    line.erase(std::unique(line.begin(), line.end()), line.end());
    if (line.size() < 2 || !(half > 0.0)) return {};
    const std::size_t n = line.size();
    std::vector<glm::dvec2> dirs;
    for (std::size_t i = 0; i + 1 < n; ++i) dirs.push_back(glm::normalize(line[i + 1] - line[i]));
    line.front() -= dirs.front() * half;
    line.back() += dirs.back() * half;
    Ring left, right;
    for (std::size_t i = 0; i < n; ++i) {
        glm::dvec2 offset;
        if (i == 0) offset = left_of(dirs.front()) * half;
        else if (i == n - 1) offset = left_of(dirs.back()) * half;
        else {
            const glm::dvec2 sum = left_of(dirs[i - 1]) + left_of(dirs[i]);
            const double len = glm::length(sum);
            // A line that doubles straight back has normals that cancel out, so the next segment's
            // normal stands in for the bisector.
            const glm::dvec2 bisector = len > 1e-9 ? sum / len : left_of(dirs[i]);
            const double cosine = glm::dot(bisector, left_of(dirs[i]));
            // Dividing by the cosine keeps both sides at half from the line: at a right angle the
            // cosine is 0.707 and the offset 1.41 * half. Below a cosine of 0.25 the corner is
            // held at 4 * half, or a hairpin would shoot far out.
            offset = bisector * std::min(half / std::max(cosine, 1e-9), MITRE_LIMIT * half);
        }
        left.push_back(line[i] + offset);
        right.push_back(line[i] - offset);
    }
    Ring ring(left.begin(), left.end());
    ring.insert(ring.end(), right.rbegin(), right.rend());
    if (engine::geom::signed_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
    return ring;
}

Ring moved(std::span<const glm::dvec2> ring, glm::dvec2 by) {
    Ring out;
    out.reserve(ring.size());
    for (const glm::dvec2 p : ring) out.push_back(p + by);
    return out;
}

bool touches_facade(const Ring& region, std::span<const glm::dvec2> footprint) {
    for (std::size_t i = 0; i < region.size(); ++i) {
        // Tests edge midpoints rather than corners, because a region that shares only a corner
        // with the footprint has no edge lying along it.
        const glm::dvec2 mid = 0.5 * (region[i] + region[(i + 1) % region.size()]);
        if (BuildingPassages::distance_to_outline(mid, footprint) <= BuildingPassages::ON_FACADE) return true;
    }
    return false;
}

}  // namespace

// Returns the first candidate that passes one of two tests: an area within WHOLE_AREA_RATIO either
// way with the footprint's centre inside the entry, or else the footprint's corners all on the
// entry's outline with at least half its area inside. The second catches a building that is only a
// slice of a larger entry. Both need the centre in the entry's box. The result points into the
// shared table.
const Entry* BuildingPassages::whole_for(std::span<const glm::dvec2> polygon, glm::dvec2 origin) {
    if (polygon.size() < 3) return nullptr;
    const Table& t = loaded();
    glm::dvec2 centre(0.0);
    for (const glm::dvec2 p : polygon) centre += p;
    centre = centre / static_cast<double>(polygon.size()) + origin;
    const double area = std::abs(engine::geom::signed_area(polygon));
    Ring world;
    for (const uint32_t i : t.grid.at(centre.x, centre.y)) {
        const Entry& e = t.entries[i];
        if (!is_whole(e.kind) || !e.box.contains(centre)) continue;
        const double ratio = e.area / std::max(area, 0.01);
        if (ratio >= 1.0 / WHOLE_AREA_RATIO && ratio <= WHOLE_AREA_RATIO && engine::geom::point_in_polygon(e.poly, centre)) return &e;
        if (world.empty()) world = moved(polygon, origin);
        const bool on_outline = std::all_of(world.begin(), world.end(), [&e](glm::dvec2 p) {
            return distance_to_outline(p, e.poly) <= ON_OUTLINE;
        });
        if (!on_outline) continue;
        // Corners on the outline are not enough: a footprint filling a notch in a concave entry
        // has them all there, yet lies outside it.
        double inside = 0.0;
        for (const Ring& piece : engine::geom::intersection(world, e.poly)) inside += std::abs(engine::geom::signed_area(piece));
        if (inside >= 0.5 * area) return &e;
    }
    return nullptr;
}

bool BuildingPassages::under_roof(glm::dvec2 p) {
    const Table& t = loaded();
    for (const uint32_t i : t.grid.at(p.x, p.y)) {
        const Entry& e = t.entries[i];
        if (e.kind == Kind::ROOF && e.box.contains(p) && engine::geom::point_in_polygon(e.poly, p)) return true;
    }
    return false;
}

std::vector<BuildingPassages::Opening> BuildingPassages::openings_for(std::span<const glm::dvec2> polygon, glm::dvec2 origin) {
    std::vector<Opening> out;
    if (polygon.size() < 3) return out;
    const Table& t = loaded();
    const engine::geom::Rect2 box = engine::geom::bounds_of(polygon).moved(origin);
    const int x0 = t.grid.coord(box.min.x), x1 = t.grid.coord(box.max.x);
    const int z0 = t.grid.coord(box.min.y), z1 = t.grid.coord(box.max.y);
    // An entry covering columns 2 to 4, in a visit of columns 3 to 5, is taken at max(2, 3) = 3
    // and passed over at 4; rows work alike. Otherwise it would give its openings twice.
    t.grid.for_each_in(x0, z0, x1, z1, [&](int x, int z, std::span<const uint32_t> in) {
        for (const uint32_t i : in) {
            const Entry& e = t.entries[i];
            // Each entry once: in the first visited cell its box covers.
            if (std::max(t.grid.coord(e.box.min.x), x0) != x || std::max(t.grid.coord(e.box.min.y), z0) != z) continue;
            if (is_whole(e.kind) || !e.box.intersects(box)) continue;
            std::vector<Ring> shapes;
            if (e.kind == Kind::WAY) {
                const Ring line = moved(e.line, -origin);
                // Measures the centre line, not the band, so a way that runs alongside the
                // building and only brushes it with its width makes no opening.
                if (length_inside(line, polygon) >= MIN_INSIDE) {
                    Ring band = widened(line, 0.5 * e.width);
                    if (!band.empty()) shapes.push_back(std::move(band));
                }
            } else {
                shapes.push_back(moved(e.poly, -origin));
                // The test after the cuts takes a negative area for a hole, so a part wound the
                // other way has to be turned first.
                if (engine::geom::signed_area(shapes.back()) < 0.0) std::reverse(shapes.back().begin(), shapes.back().end());
                for (const Ring& solid : e.solid) {
                    const Ring cut = moved(solid, -origin);
                    std::vector<Ring> next;
                    for (const Ring& piece : shapes) {
                        for (Ring& left : engine::geom::difference(piece, cut)) {
                            // A hole left by a solid wholly inside removes nothing.
                            if (engine::geom::signed_area(left) > 0.0) next.push_back(std::move(left));
                        }
                    }
                    // The next solid is cut from what the earlier ones left; a part wholly covered
                    // by solids ends with no shape and gives no opening.
                    shapes = std::move(next);
                }
            }
            for (const Ring& shape : shapes) {
                for (Ring& region : engine::geom::intersection(shape, polygon)) {
                    // Drops slivers, and regions enclosed in the building: an opening has to reach
                    // the facade.
                    if (engine::geom::signed_area(region) < MIN_AREA || !touches_facade(region, polygon)) continue;
                    Opening o;
                    o.poly = std::move(region);
                    o.kind = e.kind;
                    o.mh = e.mh;
                    o.ml = e.ml;
                    o.c = e.c;
                    out.push_back(std::move(o));
                }
            }
        }
    });
    return out;
}

double BuildingPassages::distance_to_outline(glm::dvec2 p, std::span<const glm::dvec2> polygon) {
    // Infinity keeps an empty outline from passing a test for being near enough.
    if (polygon.empty()) return std::numeric_limits<double>::infinity();
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        best = std::min(best, engine::geom::segment_distance(p, polygon[i], polygon[(i + 1) % polygon.size()]));
    }
    return best;
}

// Applies the same rules as the file load and publishes for the same reference position that the
// queries ask for.
void BuildingPassages::load_data(const Json& data) { (void)tables().publish(TerrainManager::reference_position(), build(data, LOADED_DATA)); }

std::size_t BuildingPassages::count() { return loaded().entries.size(); }

void BuildingPassages::clear() { tables().clear(); }

}  // namespace game
