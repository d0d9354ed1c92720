/*
 * Turns the records of the bus line file into paths a bus can follow. read_routes() loads the file
 * and routes_of() hands each record to from_bus_dict(), which checks its lists and coordinates
 * before creating a route, then gives each segment a lane offset and calls build_path(). That
 * method resamples, shifts and smooths the line, sizes the caches and registers the keep-clear
 * lane. Stops and reserved spans are projected onto the finished path, so they have to come after
 * it. Later height_at() and curve_speed_at() answer from caches that these const methods can still
 * fill.
 */
#include "src/bus/bus_route.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/geom/polygon2d.h"
#include "src/npc/npc_keep_clear.h"
#include "src/systems/data_rows.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;

constexpr const char* CLASS = "BusRoute";
constexpr std::size_t MAX_FILE_BYTES = 64u << 20;
constexpr float UNKNOWN = std::numeric_limits<float>::quiet_NaN();

// A value of another type counts as absent, so a numeric "ref" gives the fallback and does not get
// the record refused.
std::string text_or(const Json& d, const char* key, const char* fallback) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

bool flag_or(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_boolean() && it->get<bool>();
}

// A number of a JSON value; nullopt unless it is a finite number.
std::optional<double> number(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double x = v.get<double>();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// The list under `key`: empty when absent or null, nullopt when present but not a list.
std::optional<const Json*> list_of(const Json& d, const char* key) {
    // Static because the caller receives a pointer that must outlive this call. For a list that is
    // present the pointer goes into `d`, which must stay alive while it is used.
    static const Json none = Json::array();
    const auto it = d.find(key);
    if (it == d.end() || it->is_null()) return &none;
    if (!it->is_array()) return std::nullopt;
    return &*it;
}

// A stretch of the route along one street, as indices of route points. It covers the segments from
// `first` up to but not including `last`: a run from 3 to 6 sets segments 3, 4 and 5.
struct WayRun {
    int64_t first = 0;
    int64_t last = 0;
    int64_t way = 0;
    bool reversed = false;
    int side = 0;
};

std::optional<WayRun> way_run(const Json& w) {
    // The order is first, last, way, reversed. A fifth value, the side, may be missing, but one
    // outside -8 to 8 refuses the entry.
    if (!w.is_array() || w.size() < 4) return std::nullopt;
    const auto first = whole_in(w[0], 0, INT32_MAX), last = whole_in(w[1], 0, INT32_MAX);
    const auto way = whole_in(w[2], INT64_MIN, INT64_MAX);
    if (!first || !last || !way || !w[3].is_boolean()) return std::nullopt;
    WayRun r{*first, *last, *way, w[3].get<bool>(), 0};
    if (w.size() > 4) {
        const auto side = whole_in(w[4], -8, 8);
        if (!side) return std::nullopt;
        r.side = static_cast<int>(*side);
    }
    return r;
}

// The record's points as world x/z, the unusable ones skipped; nullopt when a point lies
// beyond the play zone's reach.
std::optional<std::vector<glm::dvec2>> world_points(const Json& pts) {
    std::vector<glm::dvec2> out;
    out.reserve(pts.size());
    for (const Json& p : pts) {
        if (!p.is_array() || p.size() < 2) continue;
        const auto lon = number(p[0]), lat = number(p[1]);
        if (!lon || !lat) continue;
        const std::optional<glm::dvec2> xz = world_point_in_play_reach(*lon, *lat);
        if (!xz) return std::nullopt;
        out.push_back(*xz);
    }
    return out;
}

// The mean of values[i - h .. i + h], the window cut at the ends.
template <typename Value>
Value window_mean(std::span<const Value> values, int i, int h) {
    const int n = static_cast<int>(values.size());
    const int lo = std::max(i - h, 0), hi = std::min(i + h, n - 1);
    Value sum{};
    for (int k = lo; k <= hi; ++k) sum += values[static_cast<size_t>(k)];
    // Divides by the number of values really in the window: with i = 1, h = 4 and 20 values it
    // covers 0 to 5 and divides by 6.
    return sum / static_cast<double>(hi - lo + 1);
}

}  // namespace

// The lane is registered under this object's address, which a later route may be given, so it is
// withdrawn before the address is freed.
BusRoute::~BusRoute() { NpcKeepClear::set_lane(keep_clear_id(), {}); }

double BusRoute::lane_offset(const Json& tags, bool reversed, int lane_side) {
    if (!tags.is_object() || tags.empty()) return 0.0;
    return lane_offset_of(StreetTags::profile(tags), reversed, lane_side);
}

// Half the width, less what is reserved on the side of travel, less half a general lane, gives the
// middle of the outermost general lane; a wide enough bus lane on that side takes precedence. Side
// index 1 is the right of the way's drawing direction and 0 its left, so a reversed route uses the
// other one.
double BusRoute::lane_offset_of(const LaneProfile& p, bool reversed, int lane_side) {
    constexpr double B = StreetTags::BUS_LANE_WIDTH, C = StreetTags::CYCLE_LANE_WIDTH;
    const double half = p.width / 2.0;
    const int s = reversed ? 0 : 1;
    const double lane_width = p.general_width / std::max(p.lanes, 1);
    const auto bus_lane_at = [&](int side) { return p.bus_lanes[side] > 0 && p.reserved[side] >= B; };
    const auto bus_lane_middle = [&](int side) { return half - (p.cycle_lane[side] ? C : 0.0) - B / 2.0; };
    // Kept at 0 or more because std::clamp needs its upper bound at or above the lower one. A
    // carriageway narrower than 2.7 m gives 0, which leaves the bus on the centre line.
    const double edge_bound = std::max(half - EDGE, 0.0);
    // The left edge applies to one-way streets alone; on others a negative `lane_side` falls
    // through to the usual side. The offset is worked out as a positive distance and negated at
    // the end.
    if (lane_side < 0 && p.oneway) {
        const int l = 1 - s;
        const double off = bus_lane_at(l) ? bus_lane_middle(l) : half - p.reserved[l] - lane_width / 2.0;
        return -std::clamp(off, 0.0, edge_bound);
    }
    if (bus_lane_at(s)) return std::clamp(bus_lane_middle(s), 0.0, edge_bound);
    double off = half - p.reserved[s] - lane_width / 2.0;  // the middle of the outermost general lane
    if (p.oneway) return std::clamp(off, 0.0, edge_bound);
    // Keeps clear of oncoming traffic as far as the kerb allows. On a 6 m street with two general
    // lanes and nothing reserved, the lane middle is 3 - 1.5 = 1.5 m, raised to 1.7 m, which is
    // still under the kerb bound of 1.75 m.
    off = std::max(off, std::min(OPPOSING / 2.0, half - KERB_EDGE));
    return std::clamp(off, 0.0, std::max(half - KERB_EDGE, 0.0));
}

std::shared_ptr<BusRoute> BusRoute::from_bus_dict(const Json& d) {
    const std::string relation = d.is_object() ? text_or(d, "relation", "") : "";
    const auto refuse = [&](const char* why) {
        engine::log::warning(CLASS, engine::format("trajet %s illisible (%s) dans %s", relation.c_str(), why, std::string(FILE).c_str()));
        return std::shared_ptr<BusRoute>();
    };
    if (!d.is_object()) return refuse("pas un objet");
    const auto pts = list_of(d, "points");
    if (!pts) return refuse("\"points\" n'est pas une liste");
    const auto ways = list_of(d, "ways");
    if (!ways) return refuse("\"ways\" n'est pas une liste");
    std::vector<WayRun> runs;
    for (const Json& w : **ways) {
        const std::optional<WayRun> r = way_run(w);
        if (!r) return refuse("entrée de \"ways\" mal formée");
        runs.push_back(*r);
    }
    const auto spans = list_of(d, "reserved");
    if (!spans) return refuse("\"reserved\" n'est pas une liste");
    std::vector<std::pair<int64_t, int64_t>> reserved_pairs;
    for (const Json& r : **spans) {
        if (!r.is_array() || r.size() < 2) return refuse("entrée de \"reserved\" mal formée");
        const std::optional<int64_t> i = whole_in(r[0], 0, INT32_MAX), j = whole_in(r[1], 0, INT32_MAX);
        if (!i || !j) return refuse("entrée de \"reserved\" mal formée");
        reserved_pairs.emplace_back(i.value(), j.value());
    }
    const auto stops = list_of(d, "stops");
    if (!stops) return refuse("\"stops\" n'est pas une liste");
    std::vector<BusStopPoint> poles;
    for (const Json& s : **stops) {
        if (!s.is_object()) return refuse("arrêt mal formé");
        const auto lon = s.contains("lon") ? number(s["lon"]) : std::nullopt;
        const auto lat = s.contains("lat") ? number(s["lat"]) : std::nullopt;
        if (!lon || !lat) return refuse("arrêt sans \"lon\" ou \"lat\"");
        const std::optional<glm::dvec2> xz = world_point_in_play_reach(*lon, *lat);
        if (!xz) return refuse("arrêt hors de la zone de jeu");
        poles.push_back({text_or(s, "name", ""), 0.0, *xz});
    }

    const std::optional<std::vector<glm::dvec2>> read = world_points(**pts);
    if (!read) return refuse("point hors de la zone de jeu");
    const std::vector<glm::dvec2>& flat = *read;
    if (engine::geom::line_length(flat) > MAX_LENGTH) return refuse("plus long que la ville ne peut tenir");

    // Nothing below refuses the record, so no route is built, and no lane registered, for data
    // that failed a check.
    auto route = std::make_shared<BusRoute>();
    route->relation = relation;
    route->ref = text_or(d, "ref", "");
    route->name = text_or(d, "name", "");
    route->direction = text_or(d, "direction", "");
    route->vehicle = text_or(d, "vehicle", "standard");
    route->starts_inside = flag_or(d, "starts_inside");
    route->ends_inside = flag_or(d, "ends_inside");
    route->colour = colour_of(d.contains("colour") ? d["colour"] : Json("#888888"));

    const size_t segments = flat.empty() ? 0 : flat.size() - 1;
    std::vector<double> seg_offsets(segments, 0.0);
    // Segments that no run covers keep offset 0, the centre line, and where runs overlap the later
    // one wins. Cutting `last` to the segment count keeps an overlong run inside the array.
    for (const WayRun& r : runs) {
        const double off = lane_offset(StreetTags::tags_of(r.way), r.reversed, r.side);
        const auto last = static_cast<size_t>(std::min<int64_t>(r.last, static_cast<int64_t>(segments)));
        for (auto k = static_cast<size_t>(r.first); k < last; ++k) seg_offsets[k] = off;
    }
    route->build_path(flat, seg_offsets);
    const double length = route->length();
    if (length <= 0.0) return route;  // no path: its spans and stops mean nothing

    for (const auto& [i, j] : reserved_pairs) {
        // An index past the end means the last point. `flat` cannot be empty here, since the route
        // has a length.
        const auto at = [&](int64_t k) { return flat[static_cast<size_t>(std::min<int64_t>(k, segments))]; };
        const double from = route->project(at(i)), to = route->project(at(j));
        // A span whose ends project to the same place or in reverse order is dropped, which keeps
        // from < to.
        if (to > from) route->reserved.push_back({from, to});
    }
    for (BusStopPoint& pole : poles) {
        // Held 1 m short of the end: on a 500 m route a pole projecting to 498 m stops the bus at
        // 499 m, not 501 m. On a path of 1 m or less the result is not positive and the stop is
        // dropped.
        pole.distance = std::min(route->project(pole.platform) + STOP_AHEAD, length - 1.0);
        if (pole.distance <= 0.0) continue;
        route->stops.push_back({pole.name, pole.distance});
        route->stop_points.push_back(std::move(pole));
    }
    // Both lists received the same distances in the same order, and stable sorts leave ties as
    // they were, so stops[i] and stop_points[i] remain the same stop.
    std::stable_sort(route->stops.begin(), route->stops.end(),
                     [](const TramStop& a, const TramStop& b) { return a.distance < b.distance; });
    std::stable_sort(route->stop_points.begin(), route->stop_points.end(),
                     [](const BusStopPoint& a, const BusStopPoint& b) { return a.distance < b.distance; });
    return route;
}

std::vector<std::shared_ptr<BusRoute>> BusRoute::routes_of(const Json& file) {
    std::vector<std::shared_ptr<BusRoute>> out;
    const auto list = file.is_object() ? list_of(file, "routes") : std::nullopt;
    if (!list) {
        engine::log::warning(CLASS, "\"routes\" n'est pas une liste");
        return out;
    }
    for (const Json& record : **list) {
        std::shared_ptr<BusRoute> route = from_bus_dict(record);
        // Null is a refused record, already logged; a length of 0 is a record whose points gave no
        // path.
        if (route && route->length() > 0.0) out.push_back(std::move(route));
    }
    return out;
}

std::vector<std::shared_ptr<BusRoute>> BusRoute::read_routes() {
    const DataFile file = read_data_file(FILE, MAX_FILE_BYTES);
    if (!file.value) {
        engine::log::warning(CLASS, engine::format("%s illisible (%s)", std::string(FILE).c_str(), file.error.c_str()));
        return {};
    }
    return routes_of(*file.value);
}

// Each pass reads the finished array of the one before: resample, average the offsets, shift
// sideways, round the corners, then drop crowded points and measure distances. All results are
// cleared first, so a second call starts afresh.
void BusRoute::build_path(std::span<const glm::dvec2> flat, std::span<const double> seg_offsets) {
    points.clear();
    distances.clear();
    offsets.clear();
    heights_.clear();
    positions_.clear();
    position_known_.clear();
    curve_speeds_.clear();

    // Resample every 2 m, each sample carrying its segment's offset.
    std::vector<glm::dvec2> samples;
    std::vector<double> offs;
    for (size_t i = 0; i + 1 < flat.size(); ++i) {
        const glm::dvec2 a = flat[i], b = flat[i + 1];
        const double len = glm::length(b - a);
        if (!(len >= 0.01 && len <= MAX_LENGTH)) continue;  // NaN too
        const double off = i < seg_offsets.size() ? seg_offsets[i] : 0.0;
        // The start point is added for the first usable segment alone. Later segments begin at k =
        // 1, because their start is already there as the previous segment's end.
        if (samples.empty()) {
            samples.push_back(a);
            offs.push_back(off);
        }
        // Rounding up keeps samples at most STEP apart: a 5 m segment becomes 3 steps of 1.67 m.
        const int n = std::max(static_cast<int>(std::ceil(len / STEP)), 1);
        for (int k = 1; k <= n; ++k) {
            samples.push_back(a + (b - a) * (static_cast<double>(k) / n));
            offs.push_back(off);
        }
    }
    // With no usable segment the points stay empty and the distances hold a single 0, so the route
    // has no length.
    if (samples.size() < 2) {
        distances.push_back(0.0f);
        return;
    }
    const int n = static_cast<int>(samples.size()), last = n - 1;

    // Turns a jump between two streets' offsets into a ramp. If samples up to 10 have 0 and those
    // from 11 have 1.8 m, sample 10 averages to 0.8 m and sample 11 to 1.0 m. The two end samples
    // keep their own offset.
    std::vector<double> smooth(offs);
    for (int i = 1; i < last; ++i) smooth[static_cast<size_t>(i)] = window_mean<double>(offs, i, OFFSET_HALF);

    std::vector<glm::dvec2> shifted(samples.size());
    for (int i = 0; i < n; ++i) {
        // The heading is taken from two samples back to two ahead, which steadies it at corners.
        // In x/z, travel along +x has its right at +z, hence (-d.y, d.x). Where the two samples
        // coincide there is no heading and the point is not shifted.
        const glm::dvec2 d = samples[static_cast<size_t>(std::min(i + 2, last))] - samples[static_cast<size_t>(std::max(i - 2, 0))];
        const double len = glm::length(d);
        const glm::dvec2 right = len > 0.0 ? glm::dvec2(-d.y, d.x) / len : glm::dvec2(0.0);
        shifted[static_cast<size_t>(i)] = samples[static_cast<size_t>(i)] + right * smooth[static_cast<size_t>(i)];
    }
    std::vector<glm::dvec2> rounded(shifted);
    for (int i = 1; i < last; ++i) {
        // The half-window shrinks towards the ends so that it stays symmetrical; a lopsided one
        // would pull the points there along the path. The first and last points are not moved.
        const int h = std::min(CORNER_HALF, std::min(i, last - i));
        rounded[static_cast<size_t>(i)] = window_mean<glm::dvec2>(shifted, i, h);
    }

    double along = 0.0;
    for (int i = 0; i < n; ++i) {
        const glm::dvec2 p = rounded[static_cast<size_t>(i)];
        if (!points.empty()) {
            // Measured from the last point kept, not the last sample, so the distances grow with
            // each point and match the drawn path. Skipping a sample skips its offset too, which
            // keeps the three arrays aligned.
            const double step = glm::length(p - glm::dvec2(points.back().x, points.back().z));
            if (step < MIN_SPACING) continue;
            along += step;
        }
        points.emplace_back(p.x, TerrainMesher::height_at(p), p.y);
        distances.push_back(static_cast<float>(along));
        offsets.push_back(static_cast<float>(smooth[static_cast<size_t>(i)]));
    }
    // Two extra entries give interpolation a right-hand neighbour at the very end: 100 m needs
    // samples 0 to 50, and the cache holds 52.
    const auto cache = static_cast<size_t>(length() / HEIGHT_STEP) + 2;
    heights_.assign(cache, UNKNOWN);
    positions_.assign(cache, glm::dvec3(0.0));
    position_known_.assign(cache, 0);
    // Ahead of the route's first bus, which would otherwise build it in a frame of its drive.
    build_curve_table();
    NpcKeepClear::set_lane(keep_clear_id(), points);
}

double BusRoute::height_sample(int k) const {
    const auto i = static_cast<size_t>(std::clamp(k, 0, static_cast<int>(heights_.size()) - 1));
    if (!std::isnan(heights_[i])) return heights_[i];
    // The route position is found once per sample, because a sample without a stored height comes
    // back here on each call.
    if (!position_known_[i]) {
        positions_[i] = position_at(static_cast<double>(i) * HEIGHT_STEP);
        position_known_[i] = 1;
    }
    const glm::dvec2 xz(positions_[i].x, positions_[i].z);
    // Until the surface is loaded the path's own height is returned but not stored, so a later
    // call tries again. Storing it would fix the terrain height for good, even under a bridge
    // deck.
    if (!SurfaceHeight::is_loaded(xz)) return positions_[i].y;
    heights_[i] = static_cast<float>(SurfaceHeight::at(xz));
    return heights_[i];
}

double BusRoute::height_at(double distance) const {
    if (heights_.empty()) return position_at(distance).y;
    // The upper bound stays just below the last index so that i + 1 exists. A distance of 5 m
    // gives f = 2.5, halfway between the samples at 4 m and 6 m.
    const double f = std::clamp(distance / HEIGHT_STEP, 0.0, static_cast<double>(heights_.size()) - 1.001);
    const int i = static_cast<int>(f);
    const double a = height_sample(i), b = height_sample(i + 1);
    return a + (b - a) * (f - i);
}

void BusRoute::build_curve_table() const {
    const auto n = static_cast<size_t>(length() / CURVE_STEP) + 2;
    curve_speeds_.resize(n);
    const double reach = CURVE_CHORD / 2.0;
    for (size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(i) * CURVE_STEP;
        const glm::dvec3 a = direction_at(at - reach), b = direction_at(at + reach);
        // The turn between the headings 4 m before and 4 m after, whichever way it bends. Chord
        // over angle approximates the radius, and the speed is sqrt(acceleration * radius): 0.8
        // rad over 8 m is a 10 m radius, so about 3.6 m/s.
        const double angle = std::abs(std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z));
        // The straight case also keeps an angle of zero out of the division.
        curve_speeds_[i] = static_cast<float>(
            angle < STRAIGHT_ANGLE ? STRAIGHT_SPEED : std::sqrt(LATERAL_ACCEL * CURVE_CHORD / angle));
    }
}

double BusRoute::curve_speed_at(double distance) const {
    if (curve_speeds_.empty()) build_curve_table();
    // Takes the nearest sample without interpolating; distances before the start or past the end
    // use the first or last one.
    const double k = std::round(distance / CURVE_STEP);
    const double hi = static_cast<double>(curve_speeds_.size()) - 1.0;
    return curve_speeds_[static_cast<size_t>(std::clamp(k, 0.0, hi))];
}

bool BusRoute::is_reserved(double distance) const {
    // Spans keep the record's order and may overlap, so the search cannot stop early at a span
    // that begins further on.
    return std::ranges::any_of(reserved, [&](const ReservedSpan& s) { return distance >= s.from && distance <= s.to; });
}

}  // namespace game
