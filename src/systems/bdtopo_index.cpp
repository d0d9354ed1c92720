#include "src/systems/bdtopo_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/systems/data_rows.h"
#include "src/systems/packed_cell_grid.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"
#include "src/systems/world_table.h"

namespace game {

using engine::io::Json;

namespace {

constexpr std::string_view OWNER = "BdTopoIndex";

struct Table {
    std::vector<glm::vec2> points;
    std::vector<uint32_t> starts{0};
    std::vector<BdTopoIndex::Box> boxes;
    std::vector<double> h, s, r;
    std::vector<int32_t> e, a;
    std::vector<int32_t> m, t, u;
    std::vector<std::string> texts;
    PackedCellGrid grid{BdTopoIndex::CELL};

    [[nodiscard]] std::size_t size() const { return boxes.size(); }
    [[nodiscard]] std::span<const glm::vec2> outline(uint32_t i) const {
        return std::span<const glm::vec2>(points).subspan(starts[i], starts[i + 1] - starts[i]);
    }
    [[nodiscard]] const std::string* text(int32_t k) const {
        return k >= 0 && static_cast<std::size_t>(k) < texts.size() ? &texts[static_cast<std::size_t>(k)] : nullptr;
    }
    [[nodiscard]] BdTopoAttributes attributes(uint32_t i) const {
        BdTopoAttributes out;
        if (i >= size()) return out;
        out = {h[i], s[i], r[i], e[i], a[i], text(m[i]), text(t[i]), text(u[i]), true};
        return out;
    }
};

WorldTable<Table>& tables() {
    static WorldTable<Table> instance;
    return instance;
}

// One edge of an outline as the overlap below reads it: its x range, a point and its slope in z
// per x, and +1 running east, -1 west. Edges running north or south have none.
struct Strip {
    double lo, hi, x0, z0, slope, sign;
};

// The strips of an outline, appended to `out`; the lowest z of the outline is folded into `floor`.
template <class P>
void strips_of(std::span<const P> ring, std::vector<Strip>& out, double& floor) {
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::dvec2 a(ring[i]);
        const glm::dvec2 b(ring[(i + 1) % ring.size()]);
        floor = std::min(floor, a.y);
        if (a.x == b.x) continue;
        out.push_back({std::min(a.x, b.x), std::max(a.x, b.x), a.x, a.y, (b.y - a.y) / (b.x - a.x), b.x > a.x ? 1.0 : -1.0});
    }
}

// The area shared by two simple polygons, without building their intersection: each polygon's
// inside is the signed sum of the strips between its edges and a line z = floor below both
// (positive under edges running east, negative under those running west), so the shared area
// is the signed sum, over every pair of edges, of the area under both edges over the x range
// they share. `p` and `q` are the polygons' strips; allocates nothing.
double overlap_area(std::span<const Strip> p, std::span<const Strip> q, double floor) {
    double total = 0.0;
    for (const Strip& a : p) {
        for (const Strip& b : q) {
            const double lo = std::max(a.lo, b.lo);
            const double hi = std::min(a.hi, b.hi);
            if (!(hi > lo)) continue;
            // Heights of both edges above the floor at the ends of the shared range.
            const double ha_lo = a.z0 + a.slope * (lo - a.x0) - floor, ha_hi = a.z0 + a.slope * (hi - a.x0) - floor;
            const double hb_lo = b.z0 + b.slope * (lo - b.x0) - floor, hb_hi = b.z0 + b.slope * (hi - b.x0) - floor;
            const double d_lo = ha_lo - hb_lo, d_hi = ha_hi - hb_hi;
            double under = 0.0;
            if ((d_lo > 0.0 && d_hi < 0.0) || (d_lo < 0.0 && d_hi > 0.0)) {
                // The edges cross inside the range: the lower one changes there.
                const double t = d_lo / (d_lo - d_hi);
                const double xc = lo + t * (hi - lo);
                const double hc = ha_lo + t * (ha_hi - ha_lo);
                under = (xc - lo) * (std::min(ha_lo, hb_lo) + hc) * 0.5 + (hi - xc) * (hc + std::min(ha_hi, hb_hi)) * 0.5;
            } else {
                under = (hi - lo) * (std::min(ha_lo, hb_lo) + std::min(ha_hi, hb_hi)) * 0.5;
            }
            total += a.sign * b.sign * under;
        }
    }
    return std::abs(total);
}

const Table& empty_table() {
    static const Table empty = [] {
        Table t;
        t.grid.finish();
        return t;
    }();
    return empty;
}

// Even-odd test on the float outline, in doubles.
bool outline_holds(std::span<const glm::vec2> ring, glm::dvec2 p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::dvec2 a(ring[i]), b(ring[j]);
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

double number_or_nan(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::numeric_limits<double>::quiet_NaN();
    const double v = it->get<double>();
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

int32_t whole_or_none(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end()) return BdTopoIndex::NO_INT;
    // NO_INT itself stays the mark of absence.
    const std::optional<int64_t> v = whole_in(*it, BdTopoIndex::NO_INT + 1LL, std::numeric_limits<int32_t>::max());
    return v ? static_cast<int32_t>(*v) : BdTopoIndex::NO_INT;
}

// The value as a text: texts as they are, numbers written out (the codes are digits).
std::optional<std::string> text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    return std::nullopt;
}

std::optional<std::vector<glm::dvec2>> outline_of(const Json& b) {
    const auto it = b.find("p");
    if (it == b.end() || !it->is_array() || it->empty()) return std::nullopt;
    std::vector<glm::dvec2> out;
    out.reserve(it->size());
    for (const Json& pair : *it) {
        const std::optional<glm::dvec2> p = world_point(pair);
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

Table build(const Json& buildings, std::string_view source) {
    Table t;
    std::unordered_map<std::string, int32_t> interned;
    const auto intern = [&t, &interned](const std::optional<std::string>& text) -> int32_t {
        if (!text) return -1;
        const auto found = interned.find(*text);
        if (found != interned.end()) return found->second;
        const auto k = static_cast<int32_t>(t.texts.size());
        interned.emplace(*text, k);
        t.texts.push_back(*text);
        return k;
    };
    std::size_t skipped = 0;
    if (buildings.is_array()) {
        for (const Json& b : buildings) {
            const std::optional<std::vector<glm::dvec2>> outline = b.is_object() ? outline_of(b) : std::nullopt;
            if (!outline) {
                ++skipped;
                continue;
            }
            const auto i = static_cast<uint32_t>(t.size());
            BdTopoIndex::Box box{static_cast<float>(outline->front().x), static_cast<float>(outline->front().y),
                                 static_cast<float>(outline->front().x), static_cast<float>(outline->front().y)};
            for (const glm::dvec2 p : *outline) {
                const glm::vec2 f(p);
                t.points.push_back(f);
                box = {std::min(box.min_x, f.x), std::min(box.min_z, f.y), std::max(box.max_x, f.x), std::max(box.max_z, f.y)};
            }
            t.starts.push_back(static_cast<uint32_t>(t.points.size()));
            t.boxes.push_back(box);
            t.h.push_back(number_or_nan(b, "h"));
            t.s.push_back(number_or_nan(b, "s"));
            t.r.push_back(number_or_nan(b, "r"));
            t.e.push_back(whole_or_none(b, "e"));
            t.a.push_back(whole_or_none(b, "a"));
            t.m.push_back(intern(text_of(b, "m")));
            t.t.push_back(intern(text_of(b, "t")));
            t.u.push_back(intern(text_of(b, "u")));
            t.grid.add(t.grid.coord(box.min_x), t.grid.coord(box.min_z), t.grid.coord(box.max_x), t.grid.coord(box.max_z), i);
        }
    }
    if (skipped > 0) engine::log::warning(OWNER, engine::format("%s illisible (%zu bâtiments ignorés)", std::string(source).c_str(), skipped));
    t.grid.finish();
    t.points.shrink_to_fit();
    return t;
}

const Table& loaded() {
    return tables().get(TerrainManager::reference_position(), [] {
        const std::optional<Json> doc = read_world_document(BdTopoIndex::FILE, OWNER, "BdTopoIndex: %s introuvable");
        const std::string path = shown_data_path(BdTopoIndex::FILE);
        if (!doc) return build(Json::array(), path);
        const auto it = doc->find("batiments");
        if (it == doc->end()) return build(Json::array(), path);
        if (!it->is_array()) {
            engine::log::warning(OWNER, engine::format("%s illisible (« batiments » n'est pas une liste)", path.c_str()));
            return build(Json::array(), path);
        }
        return build(*it, path);
    });
}

const Table& latest() {
    const Table* t = tables().latest();
    return t != nullptr ? *t : empty_table();
}

BdTopoAttributes point_lookup(const Table& t, glm::dvec2 p) {
    for (const uint32_t i : t.grid.at(p.x, p.y)) {
        const BdTopoIndex::Box& b = t.boxes[i];
        if (p.x < b.min_x || p.x > b.max_x || p.y < b.min_z || p.y > b.max_z) continue;
        if (outline_holds(t.outline(i), p)) return t.attributes(i);
    }
    return {};
}

}  // namespace

Json BdTopoAttributes::to_json() const {
    Json out = Json::object();
    if (!found) return out;
    if (!std::isnan(h)) out["h"] = h;
    if (!std::isnan(s)) out["s"] = s;
    if (!std::isnan(r)) out["r"] = r;
    if (e != NO_INT) out["e"] = e;
    if (a != NO_INT) out["a"] = a;
    if (m != nullptr) out["m"] = *m;
    if (t != nullptr) out["t"] = *t;
    if (u != nullptr) out["u"] = *u;
    return out;
}

BdTopoAttributes BdTopoIndex::lookup(glm::dvec2 world_xz) { return point_lookup(loaded(), world_xz); }

BdTopoAttributes BdTopoIndex::lookup_footprint(std::span<const glm::dvec2> footprint, glm::dvec2 inner) {
    const Table& t = loaded();
    if (footprint.empty()) return point_lookup(t, inner);
    const engine::geom::Rect2 fb = engine::geom::bounds_of(footprint);
    const int x0 = t.grid.coord(fb.min.x), x1 = t.grid.coord(fb.max.x);
    const int z0 = t.grid.coord(fb.min.y), z1 = t.grid.coord(fb.max.y);
    // The candidates, each with its box overlap: an upper bound of its overlap with the
    // footprint. Taken largest bound first, a candidate whose bound cannot reach the best area
    // found ends the search, so that the neighbours a footprint touches are seldom clipped.
    struct Candidate {
        uint32_t building;
        uint32_t order;  // visiting order, for ties
        double bound;
    };
    thread_local std::vector<Candidate> candidates;
    candidates.clear();
    const bool single = x0 == x1 && z0 == z1;
    t.grid.for_each_in(x0, z0, x1, z1, [&](int x, int z, std::span<const uint32_t> in) {
        for (const uint32_t i : in) {
            const Box& b = t.boxes[i];
            const double w = std::min<double>(b.max_x, fb.max.x) - std::max<double>(b.min_x, fb.min.x);
            const double d = std::min<double>(b.max_z, fb.max.y) - std::max<double>(b.min_z, fb.min.y);
            if (!(w > 0.0 && d > 0.0)) continue;  // boxes that only touch do not overlap
            // Each building once: in the first visited cell its box covers.
            if (!single && (std::max(t.grid.coord(b.min_x), x0) != x || std::max(t.grid.coord(b.min_z), z0) != z)) continue;
            candidates.push_back({i, static_cast<uint32_t>(candidates.size()), w * d});
        }
    });
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.bound > b.bound || (a.bound == b.bound && a.order < b.order);
    });
    // m², more than the rounding of the float outlines can add to an overlap; overlaps closer
    // than EQUAL count as equal.
    constexpr double SLACK = 0.05;
    constexpr double EQUAL = 1e-6;
    double best_area = 0.0;
    int64_t best = -1;
    uint32_t best_order = 0;
    // The footprint's strips once; each candidate's in turn. The floor only has to lie below
    // both outlines: the boxes' lowest z.
    thread_local std::vector<Strip> mine;
    thread_local std::vector<Strip> theirs;
    mine.clear();
    double floor = std::numeric_limits<double>::max();
    strips_of(footprint, mine, floor);
    for (const Candidate& c : candidates) {
        if (c.bound + SLACK < best_area) break;
        theirs.clear();
        double low = std::min(floor, static_cast<double>(t.boxes[c.building].min_z));
        strips_of(t.outline(c.building), theirs, low);
        const double area = overlap_area(theirs, mine, low);
        if (!(area > EQUAL)) continue;
        // The largest overlap; on equal areas the building met first.
        if (area > best_area + EQUAL || (best >= 0 && area >= best_area - EQUAL && c.order < best_order)) {
            best_area = std::max(area, best_area);
            best = c.building;
            best_order = c.order;
        }
    }
    return best >= 0 ? t.attributes(static_cast<uint32_t>(best)) : point_lookup(t, inner);
}

std::size_t BdTopoIndex::count() { return loaded().size(); }

std::vector<uint32_t> BdTopoIndex::in_cell(glm::ivec2 cell) {
    const std::span<const uint32_t> in = loaded().grid.cell(cell.x, cell.y);
    return {in.begin(), in.end()};
}

engine::geom::Ring BdTopoIndex::polygon(uint32_t i) {
    const Table& t = latest();
    if (i >= t.size()) return {};
    const std::span<const glm::vec2> o = t.outline(i);
    return {o.begin(), o.end()};
}

BdTopoIndex::Box BdTopoIndex::box_of(uint32_t i) {
    const Table& t = latest();
    return i < t.size() ? t.boxes[i] : Box{0.0F, 0.0F, -1.0F, -1.0F};
}

BdTopoAttributes BdTopoIndex::attributes(uint32_t i) { return latest().attributes(i); }

void BdTopoIndex::load_buildings(const Json& buildings) {
    (void)tables().publish(TerrainManager::reference_position(), build(buildings, LOADED_DATA));
}

void BdTopoIndex::clear() { tables().clear(); }

std::size_t BdTopoIndex::memory_bytes() {
    const Table& t = latest();
    std::size_t texts = t.texts.capacity() * sizeof(std::string);
    for (const std::string& s : t.texts) texts += s.capacity() > 15 ? s.capacity() : 0;
    return t.points.capacity() * sizeof(glm::vec2) + t.starts.capacity() * sizeof(uint32_t) +
           t.boxes.capacity() * sizeof(Box) + (t.h.capacity() + t.s.capacity() + t.r.capacity()) * sizeof(double) +
           (t.e.capacity() + t.a.capacity() + t.m.capacity() + t.t.capacity() + t.u.capacity()) * sizeof(int32_t) +
           texts + t.grid.memory_bytes();
}

}  // namespace game
