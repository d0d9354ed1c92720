/*
 * Decides which skatepark models stand on a pitch and where. layout looks the pitch id up in a
 * table parsed from JSON: an entry gives a frame from its bearing and a single model at the
 * frame's origin, while any other pitch gets a frame from its outline and a set picked by
 * generic_placements. Positions are worked out in park coordinates and reach the tile through
 * to_tile, which relies on the frame's axis and side being perpendicular unit vectors. The parsed
 * table is the only changing state shared between calls.
 */
#include "src/systems/skatepark_layout.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/geom/polygon2d.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"

namespace game {

namespace {

constexpr const char* CLASS = "SkateparkLayout";
using engine::io::Json;

// The lock covers setting and resetting the pointer, not the reading of the table through the
// reference that data() returns.
std::mutex table_lock;
std::shared_ptr<const Json> table;

// layout() reads both fields with at() and no further test, so an entry must pass here before it
// enters the table.
bool usable_entry(const Json& entry) {
    if (!entry.is_object()) return false;
    const auto bearing = entry.find("axis_bearing");
    const auto modules = entry.find("modules");
    return bearing != entry.end() && bearing->is_number() && modules != entry.end() && modules->is_array();
}

std::shared_ptr<const Json> read_table() {
    const std::optional<std::string> text =
        engine::io::read_file(engine::os::Folders::data_dir() / SkateparkLayout::FILE);
    // A failed read or parse still ends in a non-null empty object, which is what keeps data()
    // from reading the file again.
    Json kept = Json::object();
    if (text) {
        engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
        if (parsed.value && parsed.value->is_object()) {
            for (auto it = parsed.value->begin(); it != parsed.value->end(); ++it) {
                if (usable_entry(it.value())) {
                    // The value can be moved out because the parsed document is dropped at the
                    // end; the key is still read from it.
                    kept[it.key()] = std::move(it.value());
                } else {
                    engine::log::warning(CLASS, engine::format("entrée ignorée (%s)", it.key().c_str()));
                }
            }
        }
    }
    return std::make_shared<const Json>(std::move(kept));
}

// Positive angles turn u toward v: (1, 0) turned by a quarter turn becomes (0, 1).
glm::dvec2 turned(glm::dvec2 v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Projects the points on the axis and on its perpendicular, and keeps the extremes. With axis (1,
// 0) and points covering x 5 to 25 and y 3 to 13, the origin is (5, 3), the length 20 and the
// width 10. The axis must have unit length, or these would not be metres. No points give an
// invalid frame.
SkateFrame frame_for_axis(std::span<const glm::dvec2> points, glm::dvec2 a) {
    SkateFrame f;
    if (points.empty()) return f;
    const glm::dvec2 s{-a.y, a.x};
    double umin = 1e300;
    double umax = -1e300;
    double vmin = 1e300;
    double vmax = -1e300;
    for (const glm::dvec2& p : points) {
        umin = std::min(umin, glm::dot(p, a));
        umax = std::max(umax, glm::dot(p, a));
        vmin = std::min(vmin, glm::dot(p, s));
        vmax = std::max(vmax, glm::dot(p, s));
    }
    f.origin = a * umin + s * vmin;
    f.axis = a;
    f.side = s;
    f.length = umax - umin;
    f.width = vmax - vmin;
    f.valid = true;
    return f;
}

// Two convex quads overlap with a positive area (separating axes; touching does not count).
bool overlap(const std::array<glm::dvec2, 4>& a, const std::array<glm::dvec2, 4>& b) {
    constexpr double EPS = 1e-9;
    for (const std::array<glm::dvec2, 4>* q : {&a, &b}) {
        for (std::size_t i = 0; i < 4; ++i) {
            // The edge normal is not normalised, so projections grow with the edge's length; the
            // tolerance below is multiplied by the same length to stay a distance in metres.
            const glm::dvec2 e = (*q)[(i + 1) % 4] - (*q)[i];
            const glm::dvec2 n{-e.y, e.x};
            double amin = 1e300;
            double amax = -1e300;
            double bmin = 1e300;
            double bmax = -1e300;
            for (const glm::dvec2& p : a) {
                amin = std::min(amin, glm::dot(p, n));
                amax = std::max(amax, glm::dot(p, n));
            }
            for (const glm::dvec2& p : b) {
                bmin = std::min(bmin, glm::dot(p, n));
                bmax = std::max(bmax, glm::dot(p, n));
            }
            // One axis on which the intervals are apart, or merely touch, proves that the quads do
            // not overlap.
            if (amax <= bmin + EPS * glm::length(n) || bmax <= amin + EPS * glm::length(n)) return false;
        }
    }
    return true;
}

// The centre offset turns with the module, then the half size grows by `by` on every side. A
// quarter grown by 1.2 has half sizes 2.55 and 3.2 instead of 1.35 and 2.0. A model missing from
// MODULES counts as a point before growing.
std::array<glm::dvec2, 4> footprint_grown(const SkateFrame& frame, const SkatePlacement& pl, double by) {
    const SkateparkLayout::Module* m = SkateparkLayout::module(pl.model);
    const glm::dvec2 half = (m ? m->half : glm::dvec2(0.0)) + by;
    const glm::dvec2 c = turned(m ? m->center : glm::dvec2(0.0), pl.angle) + pl.uv;
    constexpr std::array<glm::dvec2, 4> K{glm::dvec2{-1, -1}, glm::dvec2{1, -1}, glm::dvec2{1, 1}, glm::dvec2{-1, 1}};
    std::array<glm::dvec2, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = SkateparkLayout::to_tile(frame, c + turned(K[i] * half, pl.angle));
    return out;
}

std::vector<glm::dvec2> tile_points(const SkateFrame& frame, const Json& list) {
    std::vector<glm::dvec2> out;
    for (const Json& p : list) {
        // One malformed point discards the whole polygon, rather than leaving a shape with a
        // corner missing.
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return {};
        out.push_back(SkateparkLayout::to_tile(frame, {p[0].get<double>(), p[1].get<double>()}));
    }
    return out;
}

}  // namespace

const SkateparkLayout::Module* SkateparkLayout::module(std::string_view model) {
    for (const Module& m : MODULES) {
        if (m.model == model) return &m;
    }
    return nullptr;
}

// The reference points into the shared table, so it must not be kept across a clear().
const Json& SkateparkLayout::data() {
    // The warm-up makes the first call before the workers start; the lock only keeps a caller
    // that comes first from elsewhere from reading a table being set.
    const std::lock_guard hold(table_lock);
    if (!table) table = read_table();
    return *table;
}

void SkateparkLayout::clear() {
    const std::lock_guard hold(table_lock);
    table.reset();
}

SkateLayout SkateparkLayout::layout(const PitchOutline& pitch) {
    SkateLayout out;
    const std::string id = std::to_string(pitch.id);
    const Json& parks = data();
    const auto entry = parks.find(id);
    if (entry != parks.end()) {
        out.frame = frame_from_bearing(pitch.points, entry->at("axis_bearing").get<double>());
        out.surveyed = true;
        const auto name = entry->find("name");
        if (name != entry->end() && name->is_string()) out.name = name->get<std::string>();
        out.modules = entry->at("modules");
        const auto model = entry->find("model");
        // Without a "model" string the name comes from the id, so pitch 42 gets "skate_42". The
        // model stands unturned at park (0, 0), the frame's corner, not its middle.
        out.placements.push_back(
            {model != entry->end() && model->is_string() ? model->get<std::string>() : "skate_" + id, {0.0, 0.0}, 0.0});
        return out;
    }
    out.frame = generic_frame(pitch.points);
    if (out.frame.valid) out.placements = generic_placements(pitch, out.frame);
    return out;
}

// Tile y points south, hence the minus sign: bearing 0 gives (0, -1), north, and 90 gives (1, 0),
// east.
SkateFrame SkateparkLayout::frame_from_bearing(std::span<const glm::dvec2> points, double bearing) {
    const double b = bearing * std::numbers::pi / 180.0;
    return frame_for_axis(points, {std::sin(b), -std::cos(b)});
}

// Only the direction is taken from PitchLayout. Origin and extents are measured again so that park
// (0, 0) is the corner with the smallest u and v.
SkateFrame SkateparkLayout::generic_frame(std::span<const glm::dvec2> points) {
    const PitchFrame f = PitchLayout::frame(points);
    if (!f.valid) return {};
    return frame_for_axis(points, f.axis);
}

glm::dvec2 SkateparkLayout::to_tile(const SkateFrame& frame, glm::dvec2 uv) {
    return frame.origin + frame.axis * uv.x + frame.side * uv.y;
}

// The corners go round the rectangle in order, so the polygon does not cross itself.
std::vector<glm::dvec2> SkateparkLayout::rect_poly(const SkateFrame& frame, std::array<double, 4> r) {
    return {to_tile(frame, {r[0], r[1]}), to_tile(frame, {r[2], r[1]}), to_tile(frame, {r[2], r[3]}),
            to_tile(frame, {r[0], r[3]})};
}

// A four-element "rect" wins over "poly", and a non-number in it gives an empty result without
// trying "poly". A "rect" of another size is passed over.
std::vector<glm::dvec2> SkateparkLayout::footprint(const SkateFrame& frame, const Json& module) {
    if (!module.is_object()) return {};
    const auto rect = module.find("rect");
    if (rect != module.end() && rect->is_array() && rect->size() == 4) {
        std::array<double, 4> r{};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*rect)[i].is_number()) return {};
            r[i] = (*rect)[i].get<double>();
        }
        return rect_poly(frame, r);
    }
    const auto poly = module.find("poly");
    if (poly != module.end() && poly->is_array()) return tile_points(frame, *poly);
    return {};
}

std::array<glm::dvec2, 4> SkateparkLayout::placement_footprint(const SkateFrame& frame, const SkatePlacement& pl) {
    return footprint_grown(frame, pl, 0.0);
}

glm::dvec2 SkateparkLayout::placement_dir(const SkateFrame& frame, const SkatePlacement& pl) {
    return frame.axis * std::cos(pl.angle) + frame.side * std::sin(pl.angle);
}

// Candidates are listed in order of preference, then taken greedily: each one stays if it lies on
// the pitch and keeps its distance from those already kept. Changing the order of the offers
// therefore changes the layout.
std::vector<SkatePlacement> SkateparkLayout::generic_placements(const PitchOutline& pitch, const SkateFrame& frame) {
    std::vector<SkatePlacement> kept;
    const double l = frame.length;
    const double w = frame.width;
    if (l < 4.0 || w < 2.0) return kept;
    constexpr double M = 0.6;
    const glm::dvec2 mid{l * 0.5, w * 0.5};
    std::vector<SkatePlacement> candidates;
    auto offer = [&](bool when, std::string_view model, glm::dvec2 uv, double angle = 0.0) {
        if (when) candidates.push_back({std::string(model), uv, angle});
    };
    // The first four share the middle, so at most one of them survives; a smaller one gets its
    // turn when a larger one does not fit.
    offer(pitch.bowl, "skate_bowl", mid);
    offer(l >= 18.0 && w >= 6.0, "skate_minirampe", mid);
    offer(l >= 9.0 && w >= 7.0, "skate_pyramid", mid);
    offer(true, "skate_funbox", mid);
    // The quarter's centre lies 0.1 m behind its origin, so at u 2.05 it covers 0.6 to 3.3 and
    // leaves the margin M behind it.
    offer(true, "skate_quarter", {M + 1.45, w * 0.5});
    // Turned by half a turn, the offset points the other way and the quarter covers l - 3.3 to l -
    // 0.6. It comes before the bank, which wants the same end and is dropped if this one is kept.
    offer(l >= 30.0, "skate_quarter", {l - 2.05, w * 0.5}, std::numbers::pi);
    offer(true, "skate_bank", {l - M - 1.5, w * 0.5});
    offer(w >= 6.0, "skate_ledge", {l * 0.5, M + 0.5});
    offer(w >= 6.0, "skate_rail", {l * 0.5, w - M - 0.6});
    // On a 20 m pitch the curb at 0.27 covers u 3.9 to 6.9 and the middle ledge starts at 8, which
    // leaves more than the 0.6 m of room.
    const bool long_wide = w >= 6.0 && l >= 20.0;
    offer(long_wide, "skate_curb", {0.27 * l, 1.0});
    offer(long_wide, "skate_rail", {0.73 * l, 1.2});
    offer(long_wide, "skate_ledge", {0.27 * l, w - 1.1});
    offer(long_wide, "skate_curb", {0.73 * l, w - 1.0});
    // Last come small pieces on the centre line. At each position the first model that fits blocks
    // the others, and the shorter curb may fit where the rail does not.
    for (const double k : {0.3, 0.7, 0.18, 0.82}) {
        for (const std::string_view model : {"skate_rail", "skate_curb", "skate_ledge"}) offer(true, model, {k * l, w * 0.5});
    }

    std::vector<std::array<glm::dvec2, 4>> taken;
    for (SkatePlacement& c : candidates) {
        const std::array<glm::dvec2, 4> foot = placement_footprint(frame, c);
        bool fits = true;
        // The frame is only a bounding rectangle, so the corners are tested against the real
        // outline, which may be smaller.
        for (const glm::dvec2& p : foot) fits = fits && engine::geom::point_in_polygon(pitch.points, p);
        if (!fits) continue;
        const Module* m = module(c.model);
        // Only the newcomer is grown, while `taken` holds bare footprints. The gap is thus the
        // newcomer's own room, not the sum of both: a rail placed after a funbox needs 0.6 m.
        const std::array<glm::dvec2, 4> grown = footprint_grown(frame, c, m ? m->room : ROOM);
        bool clear = true;
        for (const std::array<glm::dvec2, 4>& t : taken) clear = clear && !overlap(grown, t);
        if (!clear) continue;
        taken.push_back(foot);
        kept.push_back(std::move(c));
    }
    return kept;
}

}  // namespace game
