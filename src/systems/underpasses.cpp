/*
 * Loads underpass records, derives their height profiles from the terrain and the bridge decks,
 * and answers queries about them by position. Underpasses::build parses a record and
 * compute_profile fills in its samples, heights, cut ends and footprint; build_tables keeps the
 * usable records and indexes them in a grid. tables publishes one such set per world reference, so
 * the first lookup after a change of reference pays for the build. Stations are distances along
 * the axis from its first point, and cum, samples, s0, s1, c0 and c1 all use them.
 */
#include "src/systems/underpasses.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/map/street_profile.h"
#include "engine/os/folders.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/cell_grid.h"
#include "src/systems/play_zone.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using engine::io::Json;
constexpr const char* CLASS = "Underpasses";

bool inside(const UnderpassRecord& u, glm::dvec2 p) { return u.rect.contains(p) && engine::geom::point_in_polygon(u.polygon, p); }
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A set is complete before it is published and is not changed afterwards, so readers need no lock.
// The infinite default reference equals no real position.
struct Tables {
    glm::dvec2 reference{INF};
    std::vector<UnderpassRecord> records;
    CellGrid grid{Underpasses::CELL};
};

std::mutex build_lock;
std::atomic<const Tables*> current{nullptr};
// Owns the sets built since the last clear. Older ones stay alive, so record pointers and spans
// handed out earlier remain valid when the reference changes.
std::vector<std::unique_ptr<Tables>>& built() {
    static std::vector<std::unique_ptr<Tables>> all;
    return all;
}

void compute_profile(UnderpassRecord& u) {
    const double length = u.cum.back();
    // Stations: a regular spacing of at most STEP, with every axis point, thinned to 5 cm.
    std::vector<double> stations;
    // Rounding up keeps the spacing within STEP: an axis 2.5 steps long is split into 3 parts. The
    // minimum of 1 gives even a very short axis both ends.
    const int n = std::max(1, static_cast<int>(std::ceil(length / Underpasses::STEP)));
    for (int k = 0; k <= n; ++k) stations.push_back(length * k / n);
    stations.insert(stations.end(), u.cum.begin(), u.cum.end());
    std::sort(stations.begin(), stations.end());
    // A station is kept when it lies more than 5 cm past the last one kept: 10.00, 10.03 and 10.06
    // leave 10.00 and 10.06. An axis point can be dropped this way, s0 and s1 included.
    for (const double s : stations) {
        if (u.samples.empty() || s > u.samples.back() + 0.05) u.samples.push_back(s);
    }
    const size_t m = u.samples.size();
    std::vector<double> deck(m), want(m), base(m);
    std::vector<uint8_t> covered(m), natural(m);
    u.top.resize(m);
    for (size_t k = 0; k < m; ++k) {
        const glm::dvec2 p = Underpasses::point_at(u, u.samples[k]);
        u.top[k] = Underpasses::ground_at(p);
        deck[k] = Underpasses::deck_bottom_at(p);
    }
    const double e0 = Underpasses::ground_at(Underpasses::point_at(u, u.s0));
    const double e1 = Underpasses::ground_at(Underpasses::point_at(u, u.s1));
    // Stays at minus infinity when no station falls in the covered stretch, which leaves the
    // record inactive.
    double rise = -INF;
    for (size_t k = 0; k < m; ++k) {
        const double s = u.samples[k];
        covered[k] = s >= u.s0 - 0.01 && s <= u.s1 + 0.01;
        if (!covered[k]) {
            want[k] = u.top[k];
            continue;
        }
        // Straight line between the ground heights at the two openings: with 10 at station 20 and
        // 12 at station 40, station 30 gets 11. The 0.01 avoids a division by zero when s0 equals
        // s1.
        base[k] = e0 + (e1 - e0) * (s - u.s0) / std::max(u.s1 - u.s0, 0.01);
        rise = std::max(rise, u.top[k] - base[k]);
        // A nanometre of slack so that ground exactly SLAB + MIN_CLEARANCE above the line counts.
        natural[k] = u.top[k] - Underpasses::SLAB - base[k] >= Underpasses::MIN_CLEARANCE - 1e-9;
        // Where no deck passes overhead its underside is infinite, so the straight line wins.
        want[k] = std::min(base[k], deck[k] - Underpasses::CLEARANCE);
        // Where the ground is high enough, the floor goes low enough to fit the full clearance and
        // the slab under the existing surface.
        if (natural[k]) want[k] = std::min(want[k], u.top[k] - Underpasses::SLAB - Underpasses::CLEARANCE);
    }
    u.active = rise >= Underpasses::COVER_MIN;
    u.floor.resize(m);
    u.slab.resize(m);
    u.ceiling.resize(m);
    for (size_t k = 0; k < m; ++k) {
        const double s = u.samples[k];
        double f = INF;
        // Each wish limits its neighbours through the slope, so the result is the highest floor
        // that stays under all wishes without exceeding MAX_SLOPE. If that were 0.1, a wish of 5
        // at station 20 would hold station 30 to 6 at most.
        for (size_t j = 0; j < m; ++j) f = std::min(f, want[j] + Underpasses::MAX_SLOPE * std::abs(s - u.samples[j]));
        // Keeps the floor above lines falling at 10 % from the ground at both axis ends, so the
        // ramps have room to come back up. With ground at 10 at the start, the floor 30 m in is at
        // least 7. This can lift it above the wishes.
        f = std::max({f, u.top.front() - 0.1 * s, u.top.back() - 0.1 * (length - s)});
        if (!covered[k]) f = std::min(f, u.top[k]);
        u.floor[k] = f;
        // Without natural cover the slab rises above the ground if the floor needs it. It is
        // worked out from the final floor, so it must follow the steps above.
        u.slab[k] = covered[k] && !natural[k] ? std::max(u.top[k], f + Underpasses::CLEARANCE + Underpasses::SLAB) : u.top[k];
        // A deck lower than the slab's underside becomes the ceiling. Outside the cover the
        // ceiling profile just repeats the ground.
        u.ceiling[k] = covered[k] ? std::min(u.slab[k] - Underpasses::SLAB, deck[k]) : u.top[k];
    }
    u.c0 = u.s0;
    u.c1 = u.s1;
    for (size_t k = 0; k < m; ++k) {
        // Stations less than CUT_DEPTH deep do not widen the cut. Past an opening, the cut reaches
        // one sample beyond the outermost deep station: with samples at 0, 2 and 4 before s0, and
        // 4 the first deep one, c0 becomes 2.
        if (u.floor[k] >= u.top[k] - Underpasses::CUT_DEPTH) continue;
        if (u.samples[k] < u.s0) u.c0 = std::min(u.c0, u.samples[k > 0 ? k - 1 : 0]);
        if (u.samples[k] > u.s1) u.c1 = std::max(u.c1, u.samples[std::min(k + 1, m - 1)]);
    }
    u.polygon = Underpasses::footprint(u, u.c0, u.c1, u.half);
    u.rect = engine::geom::bounds_of(u.polygon);
}

std::unique_ptr<Tables> build_tables(glm::dvec2 reference) {
    auto t = std::make_unique<Tables>();
    t->reference = reference;
    const auto path = engine::os::Folders::data_path(Underpasses::FILE);
    std::optional<Json> doc;
    if (path && std::filesystem::exists(*path)) doc = engine::io::read_json(*path, CLASS);
    // An empty set still carries its reference, so tables accepts it and does not try the file
    // again at each query.
    if (!doc || !doc->is_object()) return t;
    const auto list = doc->find("underpasses");
    if (list == doc->end() || !list->is_array()) return t;
    for (const Json& raw : *list) {
        std::optional<UnderpassRecord> u = Underpasses::build(raw);
        if (!u || !u->active || PlayZone::in_hole_world(u->rect.center())) continue;
        t->records.push_back(std::move(*u));
    }
    // The grid holds indices into records, so it is filled once the vector has its final order.
    for (uint32_t i = 0; i < t->records.size(); ++i) t->grid.add(t->records[i].rect, i);
    return t;
}

// The tables for the current reference tile; nullptr until the heightmap is loaded.
const Tables* tables() {
    const glm::dvec2 reference = TerrainManager::reference_position();
    const Tables* t = current.load(std::memory_order_acquire);
    if (t && t->reference == reference) return t;
    // Until the heightmap is loaded, a set built for an earlier reference may be returned here;
    // ready compares references to tell the difference.
    if (!TerrainManager::is_loaded()) return t;
    std::lock_guard lock(build_lock);
    // Another thread may have finished the build while this one waited for the lock, so the
    // published set is looked at again.
    t = current.load(std::memory_order_acquire);
    if (t && t->reference == reference) return t;
    // The lock is held during the build and is not recursive, so code reached from build_tables
    // must not ask for the tables again.
    built().push_back(build_tables(reference));
    t = built().back().get();
    current.store(t, std::memory_order_release);
    return t;
}

// The covered pair, checked against the axis: indices outside it are refused.
std::optional<std::pair<size_t, size_t>> covered_indices(const Json& raw, size_t axis_size, const std::string& id) {
    const auto it = raw.find("covered");
    if (it == raw.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number_integer() ||
        !(*it)[1].is_number_integer()) {
        engine::log::warning(CLASS, engine::format("passage %s sans \"covered\" lisible, ignoré", id.c_str()));
        return std::nullopt;
    }
    const int64_t a = (*it)[0].get<int64_t>();
    const int64_t b = (*it)[1].get<int64_t>();
    // Equal indices pass and give a covered stretch of zero length.
    if (a < 0 || b < 0 || a >= static_cast<int64_t>(axis_size) || b >= static_cast<int64_t>(axis_size) || a > b) {
        engine::log::warning(CLASS, engine::format("passage %s : \"covered\" [%lld, %lld] hors de l'axe de %zu points, ignoré",
                                                   id.c_str(), static_cast<long long>(a), static_cast<long long>(b), axis_size));
        return std::nullopt;
    }
    return std::pair{static_cast<size_t>(a), static_cast<size_t>(b)};
}

}  // namespace

std::span<const UnderpassRecord> Underpasses::all() {
    const Tables* t = tables();
    if (!t) return {};
    return t->records;
}

bool Underpasses::ready() {
    const Tables* t = tables();
    return t && t->reference == TerrainManager::reference_position();
}

void Underpasses::clear() {
    std::lock_guard lock(build_lock);
    // Unpublished before the sets are freed, so a later lookup rebuilds. Record pointers, spans
    // and cuts obtained earlier must no longer be used after this call.
    current.store(nullptr, std::memory_order_release);
    built().clear();
}

std::optional<UnderpassRecord> Underpasses::build(const Json& raw) {
    if (!raw.is_object()) return std::nullopt;
    UnderpassRecord u;
    if (const auto ways = raw.find("ways"); ways != raw.end() && ways->is_array()) {
        for (const Json& w : *ways) {
            if (w.is_number_integer()) u.ways.push_back(w.get<int64_t>());
        }
    }
    u.id = u.ways.empty() ? "" : std::to_string(u.ways.front());
    std::optional<std::vector<glm::dvec2>> axis = raw.contains("axis") ? world_polyline(raw["axis"]) : std::nullopt;
    if (!axis || axis->size() < 2) return std::nullopt;
    u.axis = std::move(*axis);
    const std::optional<std::pair<size_t, size_t>> covered = covered_indices(raw, u.axis.size(), u.id);
    if (!covered) return std::nullopt;
    // One running length per axis point, so the covered indices translate directly into the
    // stations s0 and s1.
    u.cum.push_back(0.0);
    for (size_t i = 1; i < u.axis.size(); ++i) u.cum.push_back(u.cum.back() + glm::length(u.axis[i] - u.axis[i - 1]));
    u.s0 = u.cum[covered->first];
    u.s1 = u.cum[covered->second];
    const Json& tags = raw.contains("tags") && raw["tags"].is_object() ? raw["tags"] : engine::io::empty_object();
    const engine::map::StreetProfile profile = engine::map::street_profile(tags);
    u.width = profile.carriageway;
    // The wider sidewalk counts for both sides, which keeps the body symmetric about the axis: a
    // carriageway of 6 with sidewalks of 1.5 and 2 gives 5 plus SIDE_MARGIN.
    u.half = u.width / 2.0 + std::max(profile.sidewalk_left, profile.sidewalk_right) + SIDE_MARGIN;
    compute_profile(u);
    return u;
}

double Underpasses::ground_at(glm::dvec2 p) { return TerrainMesher::height_at(p); }

glm::dvec2 Underpasses::point_at(const UnderpassRecord& u, double s) {
    if (u.axis.empty()) return glm::dvec2(0.0);
    if (s <= 0.0) return u.axis.front();
    for (size_t i = 1; i < u.axis.size(); ++i) {
        if (u.cum[i] >= s) {
            // The 1 mm minimum keeps the division finite when axis points nearly coincide.
            // Stations before the start or past the end give the end points.
            const double seg = std::max(u.cum[i] - u.cum[i - 1], 0.001);
            return u.axis[i - 1] + (u.axis[i] - u.axis[i - 1]) * ((s - u.cum[i - 1]) / seg);
        }
    }
    return u.axis.back();
}

glm::dvec2 Underpasses::dir_at(const UnderpassRecord& u, double s) {
    if (u.axis.size() < 2) return glm::dvec2(1.0, 0.0);
    // Stops at the first segment whose end reaches s, so a station exactly on an axis point takes
    // the direction of the segment arriving there, and one past the end takes the last segment.
    size_t i = 1;
    while (i + 1 < u.axis.size() && u.cum[i] < s) ++i;
    const glm::dvec2 d = u.axis[i] - u.axis[i - 1];
    const double len = glm::length(d);
    return len > 0.0 ? d / len : glm::dvec2(1.0, 0.0);
}

double Underpasses::deck_thickness(std::string_view kind) {
    if (kind == "rail") return 1.6;
    if (kind == "foot") return 0.6;
    return 1.4;
}

double Underpasses::deck_bottom_at(glm::dvec2 p) {
    // Infinity stands for no deck and drops out of the std::min calls in compute_profile.
    double lowest = INF;
    for (const DeckRecord* deck : BridgeDecks::decks_at(p)) {
        lowest = std::min(lowest, BridgeDecks::height_on(*deck, p) - deck_thickness(deck->kind));
    }
    return lowest;
}

std::vector<glm::dvec2> Underpasses::axis_between(const UnderpassRecord& u, double a, double b) {
    std::vector<glm::dvec2> out{point_at(u, a)};
    for (size_t i = 0; i < u.axis.size(); ++i) {
        if (u.cum[i] > a + 0.05 && u.cum[i] < b - 0.05) out.push_back(u.axis[i]);
    }
    out.push_back(point_at(u, b));
    return out;
}

engine::geom::Ring Underpasses::footprint(const UnderpassRecord& u, double a, double b, double half) {
    const std::vector<glm::dvec2> line = axis_between(u, a, b);
    const std::vector<glm::dvec2> left = RibbonMesher::offset_polyline(line, half);
    const std::vector<glm::dvec2> right = RibbonMesher::offset_polyline(line, -half);
    // Runs out along one side and back along the other to close the outline, then is reversed if
    // needed so that its signed area is not negative.
    engine::geom::Ring ring(left.begin(), left.end());
    ring.insert(ring.end(), right.rbegin(), right.rend());
    if (engine::geom::signed_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
    return ring;
}

double Underpasses::profile_at(const UnderpassRecord& u, UnderpassProfile key, double s) {
    const std::vector<double>* values = &u.top;
    switch (key) {
        case UnderpassProfile::top: values = &u.top; break;
        case UnderpassProfile::floor: values = &u.floor; break;
        case UnderpassProfile::slab: values = &u.slab; break;
        case UnderpassProfile::ceiling: values = &u.ceiling; break;
    }
    const std::vector<double>& v = *values;
    // Profiles are read by sample index, so one of a different length cannot be used and gives
    // NaN. Otherwise values are interpolated linearly and held constant beyond both ends.
    if (v.empty() || v.size() != u.samples.size()) return NaN;
    if (s <= u.samples.front()) return v.front();
    for (size_t i = 1; i < u.samples.size(); ++i) {
        if (s <= u.samples[i]) {
            const double gap = std::max(u.samples[i] - u.samples[i - 1], 0.001);
            return v[i - 1] + (v[i] - v[i - 1]) * ((s - u.samples[i - 1]) / gap);
        }
    }
    return v.back();
}

std::pair<double, double> Underpasses::project(const UnderpassRecord& u, glm::dvec2 p) {
    double best_s = 0.0;
    double best_d = INF;
    for (size_t i = 1; i < u.axis.size(); ++i) {
        const glm::dvec2 a = u.axis[i - 1];
        const glm::dvec2 ab = u.axis[i] - a;
        const double len2 = glm::dot(ab, ab);
        // Clamping keeps the nearest point on the segment. For a first segment from (0, 0) to (10,
        // 0) and a point at (4, 3), t is 0.4 and the result is station 4 at distance 3. On a tie
        // the earlier segment is kept.
        const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        const double d = glm::length(p - (a + ab * t));
        if (d < best_d) {
            best_d = d;
            best_s = u.cum[i - 1] + t * std::sqrt(len2);
        }
    }
    return {best_s, best_d};
}

std::vector<const UnderpassRecord*> Underpasses::at(glm::dvec2 p) {
    std::vector<const UnderpassRecord*> out;
    const Tables* t = tables();
    if (!t) return out;
    for (const uint32_t i : t->grid.at(p)) {
        const UnderpassRecord& u = t->records[i];
        if (inside(u, p)) out.push_back(&u);
    }
    return out;
}

double Underpasses::floor_along(glm::dvec2 p, glm::dvec2 dir) {
    // Asked for every height sample of the roads: walks the grid rather than listing into a vector.
    const Tables* t = tables();
    if (!t) return NaN;
    for (const uint32_t i : t->grid.at(p)) {
        const UnderpassRecord* u = &t->records[i];
        if (!inside(*u, p)) continue;
        const auto [s, d] = project(*u, p);
        if (d > u->half) continue;
        // The absolute value accepts travel either way along the axis and turns down roads that
        // cross it. A zero direction skips the test, which also avoids normalizing a zero vector.
        if (dir != glm::dvec2(0.0) && std::abs(glm::dot(glm::normalize(dir), dir_at(*u, s))) < ALIGN) continue;
        // The first match in grid order decides, even if other underpasses overlap here. No match
        // gives NaN, which callers must detect with std::isnan, since it compares unequal to
        // everything.
        return profile_at(*u, UnderpassProfile::floor, s);
    }
    return NaN;
}

double Underpasses::cover_at(glm::dvec2 p) {
    for (const UnderpassRecord* u : at(p)) {
        const double s = project(*u, p).first;
        // The open ramps are inside the footprint but have no cover, so they are passed over. The
        // limits are exact here, without the 1 cm tolerance used for the profiles.
        if (s >= u->s0 && s <= u->s1) return std::max(ground_at(p), profile_at(*u, UnderpassProfile::slab, s));
    }
    return NaN;
}

GroundCutList Underpasses::ground_cuts() {
    GroundCutList out;
    for (const UnderpassRecord& u : all()) {
        auto cut = std::make_shared<GroundCut>();
        cut->polygon = u.polygon;
        cut->rect = u.rect;
        // A single height for the whole cut, the lowest of its floor profile; the sloping floor
        // stays available through the record.
        cut->floor = u.floor.empty() ? 0.0 : *std::min_element(u.floor.begin(), u.floor.end());
        // Points into the published set, so the cut must not outlive a call to clear.
        cut->underpass = &u;
        out.push_back(std::move(cut));
    }
    return out;
}

std::pair<double, double> Underpasses::min_clearance(const UnderpassRecord& u) {
    // Holds the smallest clearance and its station. The clearance stays infinite when no sample
    // lies in the covered stretch, and the first of equal values is kept.
    std::pair<double, double> best{INF, 0.0};
    for (size_t k = 0; k < u.samples.size(); ++k) {
        const double s = u.samples[k];
        if (s < u.s0 || s > u.s1) continue;
        const double c = u.ceiling[k] - u.floor[k];
        if (c < best.first) best = {c, s};
    }
    return best;
}

}  // namespace game
