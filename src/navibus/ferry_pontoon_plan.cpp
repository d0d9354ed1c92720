/*
 * Turns one stop record into world-space pontoon data: positions go through the lon/lat
 * conversion, directions through world_direction. The steps of from_dict build on each other:
 * warnings need the name, the default water side needs the axis, and the piles need centre, axis,
 * water side and half sizes. Walkway spans store rise fractions instead of heights, so span_ends
 * can answer for whatever water level and quay height it is given.
 */
#include "src/navibus/ferry_pontoon_plan.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/navibus/ferry_json.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"

namespace game {

using engine::io::Json;

namespace {

constexpr double POLE_EDGE = 0.5;     // m in from the land edge, without walkways
constexpr double POLE_END = 1.0;      // m in from the +axis end
constexpr double POLE_BESIDE = 0.45;  // m beyond a walkway's edge
constexpr double PILE_GAP = 0.05;     // m between a pile and the deck's edge

// Two finite numbers of a [x, y] array.
bool pair_of_numbers(const Json& v, glm::dvec2& out) {
    // On failure out keeps its old value; from_dict relies on this to keep the due-east axis when
    // the record's own is unreadable.
    if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return false;
    const glm::dvec2 p(v[0].get<double>(), v[1].get<double>());
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = p;
    return true;
}

// East-north to world x-z, normalised; the fallback when it has no length.
glm::dvec2 world_direction(glm::dvec2 east_north, glm::dvec2 fallback) {
    // North is -z, so the second component changes sign: east-north (0.6, 0.8) becomes (0.6,
    // -0.8).
    const glm::dvec2 d(east_north.x, -east_north.y);
    const double len = glm::length(d);
    return len > 1e-9 ? d / len : fallback;
}

std::vector<glm::dvec2> points_of(const Json& list, const FerryRoute::GpsToWorld& to_world) {
    std::vector<glm::dvec2> out;
    if (!list.is_array()) return out;
    for (const Json& p : list) {
        glm::dvec2 ll;
        if (pair_of_numbers(p, ll)) out.push_back(to_world(ll.x, ll.y));
    }
    return out;
}

}  // namespace

FerryPontoonPlan FerryPontoonPlan::from_dict(std::string name, const Json& record,
                                             const FerryRoute::GpsToWorld& given) {
    const FerryRoute::GpsToWorld to_world =
        given ? given : FerryRoute::GpsToWorld([](double lon, double lat) { return TerrainManager::gps_to_world(lon, lat); });
    FerryPontoonPlan plan;
    plan.name = std::move(name);
    const Json& berths = ferry_json::object(record, "berths");
    for (auto it = berths.begin(); it != berths.end(); ++it) plan.lines.push_back(it.key());
    std::sort(plan.lines.begin(), plan.lines.end());

    const Json& pontoon = ferry_json::object(record, "pontoon");
    plan.ring = points_of(ferry_json::list(pontoon, "ring"), to_world);
    const Json& box = ferry_json::object(pontoon, "box");
    glm::dvec2 centre;
    if (const Json* c = ferry_json::find(box, "center"); c && pair_of_numbers(*c, centre)) {
        plan.center = to_world(centre.x, centre.y);
    } else {
        plan.center = to_world(ferry_json::number(record, "lon", 0.0), ferry_json::number(record, "lat", 0.0));
    }
    glm::dvec2 axis(1.0, 0.0);
    if (const Json* a = ferry_json::find(box, "axis")) pair_of_numbers(*a, axis);
    plan.axis = world_direction(axis, {1.0, 0.0});
    plan.half_length = ferry_json::number(box, "half_length", 10.0);
    plan.half_width = ferry_json::number(box, "half_width", 3.0);
    // Tested before walkways and piles are made, so a skipped plan keeps its name, lines, centre
    // and outline but has no spans, landings or piles.
    if (!in_play_reach(plan.center) || plan.ring.size() > MAX_ACCESS_POINTS || !std::ranges::all_of(plan.ring, in_play_reach)) {
        plan.warn("hors de la zone de jeu, ignoré");
        plan.skipped = true;
        return plan;
    }
    // The range test is negated so that a NaN fails it too. Both sizes are replaced together, even
    // if only one is out of bounds.
    if (!(plan.half_length >= 0.0 && plan.half_length <= MAX_HALF && plan.half_width >= 0.0 && plan.half_width <= MAX_HALF)) {
        plan.warn("flotteur de plus de 120 m, ramené à 20 × 6 m");
        plan.half_length = 10.0;
        plan.half_width = 3.0;
    }

    // Default water side, a quarter turn from the axis: (1, 0) gives (0, 1). The first berth with
    // a readable "out" replaces it; one of zero length falls back to this value and still ends the
    // search.
    plan.out = {-plan.axis.y, plan.axis.x};
    for (auto it = berths.begin(); it != berths.end(); ++it) {
        glm::dvec2 out;
        if (const Json* o = ferry_json::find(*it, "out"); o && pair_of_numbers(*o, out)) {
            plan.out = world_direction(out, plan.out);
            break;
        }
    }
    if (const Json* s = ferry_json::find(pontoon, "shelter"); s && s->is_boolean()) plan.shelter = s->get<bool>();
    for (const Json& access : ferry_json::list(record, "access")) plan.add_access(access, to_world);
    for (const double s : {-1.0, 1.0}) {
        // On the land side, one near each end: half sizes of 10 and 3 m put them 7.5 m either way
        // along the axis and 3 + 0.35 + 0.05 = 3.4 m from it.
        plan.piles.push_back(plan.center + plan.axis * s * (plan.half_length - PILE_INSET) -
                             plan.out * (plan.half_width + PILE_RADIUS + PILE_GAP));
    }
    return plan;
}

// Works all or nothing: the checks cover the whole access before the first span is pushed, so a
// rejected one leaves nothing behind. Points must run from the pontoon to the shore, because the
// rise starts at the first and ends at the last.
void FerryPontoonPlan::add_access(const Json& access, const FerryRoute::GpsToWorld& to_world) {
    const std::vector<glm::dvec2> pts = points_of(ferry_json::list(access, "points"), to_world);
    if (pts.size() < 2) return;
    if (pts.size() > MAX_ACCESS_POINTS || !std::ranges::all_of(pts, in_play_reach)) {
        warn("accès hors de la zone de jeu ou de plus de 200 points, ignoré");
        return;
    }
    for (size_t i = 1; i < pts.size(); ++i) {
        if (!(glm::length(pts[i] - pts[i - 1]) <= MAX_SPAN)) {
            warn("passerelle de plus de 200 m, accès ignoré");
            return;
        }
    }
    const Json* b = ferry_json::find(access, "bridge");
    const bool bridge = b && b->is_boolean() && b->get<bool>();
    const Json* g = ferry_json::find(access, "generated");
    const bool generated = g && g->is_boolean() && g->get<bool>();
    double total = 0.0;
    for (size_t i = 1; i < pts.size(); ++i) total += glm::length(pts[i] - pts[i - 1]);
    double done = 0.0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double seg = glm::length(pts[i] - pts[i - 1]);
        if (seg > MIN_SPAN) {
            FerrySpan span;
            span.a = pts[i - 1];
            span.b = pts[i];
            span.generated = generated;
            if (bridge && total > 0.0) {
                // The rise is shared out by length: segments of 6 and 4 m get 0 to 0.6 and 0.6 to
                // 1, one even slope. Without a bridge both fractions stay 0 and the span is level
                // with the deck.
                span.ta = done / total;
                span.tb = (done + seg) / total;
            }
            spans.push_back(span);
        }
        // Counted even when the segment was too short for a span, so later fractions still match
        // the distance along the access.
        done += seg;
    }
    if (bridge) landings.push_back(pts.back());
}

std::pair<glm::dvec3, glm::dvec3> FerryPontoonPlan::span_ends(int index, double level, double quay) const {
    if (index < 0 || index >= static_cast<int>(spans.size())) return {};
    const FerrySpan& s = spans[static_cast<size_t>(index)];
    // For a level of 2 and a quay at 5 the deck is at 2.9, and an end with fraction 0.6 at 2.9 +
    // 2.1 × 0.6 = 4.16.
    const double deck = deck_height(level);
    return {{s.a.x, deck + (quay - deck) * s.ta, s.a.y}, {s.b.x, deck + (quay - deck) * s.tb, s.b.y}};
}

void FerryPontoonPlan::warn(const char* what) const {
    engine::log::warning(CLASS, engine::format("ponton %s : %s dans navibus/navibus_lines.json", name.c_str(), what));
}

glm::dvec2 FerryPontoonPlan::shelter_position() const { return center - out * (half_width - SHELTER_INSET); }

// A yaw t turns +z to (sin t, cos t) in x-z, hence x first: out (0, 1) gives 0 and (1, 0) gives a
// quarter turn.
double FerryPontoonPlan::facing_river() const { return std::atan2(out.x, out.y); }

glm::dvec2 FerryPontoonPlan::pole_position() const {
    if (spans.empty()) return center - out * (half_width - POLE_EDGE) + axis * (half_length - POLE_END);
    const FerrySpan& first = spans.front();
    const glm::dvec2 d = first.b - first.a;
    const double len = glm::length(d);
    const glm::dvec2 dir = len > 1e-9 ? d / len : axis;
    // A quarter turn clockwise seen from above: the right hand walking towards the shore.
    const glm::dvec2 right(-dir.y, dir.x);
    // 0.8 + 0.45 = 1.25 m from the walkway's centre line, so the pole stands outside its edge.
    return first.a + right * (GANGWAY_WIDTH / 2.0 + POLE_BESIDE);
}

}  // namespace game
