/*
 * Measures a finished line against its surroundings and files each place that exceeds a limit
 * under a named kind. audit_line builds one Context, which flattens the points to (x, z) and
 * collects the issues, and passes it through the path, profile, ground, bridge, underpass, tram
 * body and ground gap checks. The mesh checks follow for those meshes that have vertices. These
 * checks do not read each other's issues, so their order only sets the order within a kind. merge
 * joins the results of several lines, and summary turns them into text with the worst case of each
 * kind.
 */
#include "src/tram/tram_track_audit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/format.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"
#include "src/systems/water_map.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

// Segment codes are uint8_t, so -1 cannot be mistaken for a real one.
constexpr int NO_SEGMENT = -1;
constexpr double RAMP_RISE = 0.3;  // m a bridge ramp stands above the land to count as one
constexpr double WATER_MARGIN = 0.5;  // m above the water level a track point still counts as in it

double terrain(glm::dvec2 xz) { return TerrainMesher::height_at(xz); }

// The distances of `marks` lying within `reach` of d (marks sorted).
bool any_within(std::span<const double> marks, double d, double reach) {
    // The first mark at or after d - reach decides alone: if it lies past d + reach, so do those
    // after it. This needs ascending marks, which the callers get by pushing distances in point
    // order.
    const auto it = std::lower_bound(marks.begin(), marks.end(), d - reach);
    return it != marks.end() && *it <= d + reach;
}

}  // namespace

// State shared by the checks of one line. It keeps a reference to the line and a plain pointer to
// the water map, so both must outlive it. n points make n - 1 segments, segment s running from
// point s to point s + 1.
struct TramTrackAudit::Context {
    const TramLine& line;
    const WaterMap* water = nullptr;
    int n = 0;
    std::vector<glm::dvec2> flat;
    TrackIssues issues;

    Context(const TramLine& l, const WaterMap* w) : line(l), water(w), n(static_cast<int>(l.points.size())) {
        flat.reserve(static_cast<size_t>(n));
        for (const glm::vec3& p : l.points) flat.emplace_back(p.x, p.z);
    }
    [[nodiscard]] double d(int i) const { return line.distances[static_cast<size_t>(i)]; }
    [[nodiscard]] double h(int i) const { return line.points[static_cast<size_t>(i)].y; }
    [[nodiscard]] int code(std::span<const uint8_t> codes, int s) const {
        // A segment before the start, past the end or without an entry in the list gives
        // NO_SEGMENT, so callers may ask for i - 1 and i at both ends of the line.
        return s >= 0 && s < n - 1 && static_cast<size_t>(s) < codes.size() ? codes[static_cast<size_t>(s)] : NO_SEGMENT;
    }
    [[nodiscard]] bool on_bridge(int i) const {
        // One bridge segment on either side is enough, so the two end points of a bridge count as
        // on it.
        return code(line.structures, i - 1) == TramLine::BRIDGE || code(line.structures, i) == TramLine::BRIDGE;
    }
    [[nodiscard]] bool below_ground(int i) const {
        const auto below = [](int c) { return c == NO_SEGMENT || c == TramLine::BELOW; };
        // Both sides must be below, but a side with no code does not object: an end point is
        // judged by its single segment, and a line without structure codes counts as below ground
        // throughout.
        return below(code(line.structures, i - 1)) && below(code(line.structures, i));
    }
    void add(const std::string& kind, double distance, glm::dvec2 at, double value) {
        const glm::dvec2 gps = TerrainManager::world_to_gps(at);
        issues[kind].push_back({line.name, distance, gps.x, gps.y, value});
    }
};

TrackIssues TramTrackAudit::audit_line(const TramLine& line, const MeshArrays* slab, const MeshArrays* rails,
                                       const MeshArrays* platforms, const WaterMap* water) {
    Context c(line, water);
    // The checks index distances by point number and segments by s + 1 without bounds tests, so
    // they need two points or more and one distance per point.
    if (c.n < 2 || line.distances.size() != line.points.size()) return {};
    audit_path(c);
    audit_profile(c);
    audit_ground_and_water(c);
    audit_bridges(c);
    audit_underpasses(c);
    audit_tram_bodies(c);
    audit_ground_gap(c);
    if (slab && !slab->vertices.empty()) audit_track_mesh(c, slab->vertices, TramNetwork::SLAB_HEIGHT, "plateforme");
    if (rails && !rails->vertices.empty()) audit_track_mesh(c, rails->vertices, TramNetwork::RAIL_HEIGHT, "rails");
    if (platforms && !platforms->vertices.empty()) audit_platforms(c, platforms->vertices);
    return std::move(c.issues);
}

void TramTrackAudit::audit_path(Context& c) {
    for (int i = 0; i + 1 < c.n; ++i) {
        const double gap = glm::length(c.flat[static_cast<size_t>(i) + 1] - c.flat[static_cast<size_t>(i)]);
        if (gap > MAX_POINT_GAP) c.add("trou", c.d(i), c.flat[static_cast<size_t>(i)], gap);
    }
    // j0 is the last point at least TURN_CHORD behind i, j1 the first at least that far ahead.
    // With points 1 m apart and i = 10 they are 6 and 14. Both only move forward, so the whole
    // line is walked once.
    int j0 = -1;
    int j1 = 0;
    for (int i = 1; i + 1 < c.n; ++i) {
        while (j0 + 1 < i && c.d(i) - c.d(j0 + 1) >= TURN_CHORD) ++j0;
        j1 = std::max(j1, i + 1);
        while (j1 < c.n && c.d(j1) - c.d(i) < TURN_CHORD) ++j1;
        // Near the ends one chord would be too short to give a reliable direction, so no turn is
        // measured there.
        if (j0 < 0 || j1 >= c.n) continue;
        const glm::dvec2 a = c.flat[static_cast<size_t>(i)] - c.flat[static_cast<size_t>(j0)];
        const glm::dvec2 b = c.flat[static_cast<size_t>(j1)] - c.flat[static_cast<size_t>(i)];
        // atan2 of cross and dot product gives the turn between the chords, from 0 to 180 degrees
        // once the sign is dropped. Chords (4, 0) and (0, 4) give cross 16 and dot 0, so 90
        // degrees, above MAX_TURN.
        const double angle = std::abs(std::atan2(a.x * b.y - a.y * b.x, glm::dot(a, b))) * 180.0 / std::numbers::pi;
        if (angle > MAX_TURN) c.add("rebroussement", c.d(i), c.flat[static_cast<size_t>(i)], angle);
    }
}

void TramTrackAudit::audit_profile(Context& c) {
    int j = 0;
    for (int i = 0; i < c.n; ++i) {
        j = std::max(j, i);
        while (j < c.n - 1 && c.d(j) < c.d(i) + GRADE_WINDOW) ++j;
        const double run = c.d(j) - c.d(i);
        // The run falls short of the window only once j has reached the last point, and it shrinks
        // from there on, so the loop can end. A line shorter than half the window gets no grade
        // check.
        if (run < GRADE_WINDOW / 2.0) break;
        const double grade = (c.h(j) - c.h(i)) / run;
        if (std::abs(grade) > MAX_GRADE) c.add("pente", c.d(i), c.flat[static_cast<size_t>(i)], grade);
    }
    for (int i = 0; i + 1 < c.n; ++i) {
        const double run = std::max(c.d(i + 1) - c.d(i), 0.01);
        const double dh = c.h(i + 1) - c.h(i);
        // Both limits must be passed. Over 1 m a step may reach 0.15 m; over 0.1 m the grade alone
        // would allow only 0.015 m, so TOLERANCE takes over and a step of 0.018 m passes.
        if (std::abs(dh) > MAX_STEP_GRADE * run && std::abs(dh) > TOLERANCE) c.add("marche", c.d(i), c.flat[static_cast<size_t>(i)], dh);
    }
}

void TramTrackAudit::audit_ground_and_water(Context& c) {
    // Distances of points that can explain a high embankment further along: on a bridge, on a
    // bridge ramp, or at the start of steep terrain. They are gathered over the whole line first,
    // because the cause may lie ahead of the point judged.
    std::vector<double> bridged;
    std::vector<double> ramped;
    std::vector<double> steep;
    for (int i = 0; i < c.n; ++i) {
        const glm::dvec2 p = c.flat[static_cast<size_t>(i)];
        if (c.on_bridge(i)) {
            bridged.push_back(c.d(i));
        } else {
            const double ramp = BridgeDecks::ramp_height_at(p);
            // ramp_height_at may give NaN, which is tested before the comparison with the land.
            if (!std::isnan(ramp) && ramp > TerrainManager::land_height_at({p.x, 0.0, p.y}) + RAMP_RISE) ramped.push_back(c.d(i));
        }
    }
    int j = 0;
    for (int i = 0; i < c.n; ++i) {
        j = std::max(j, i);
        while (j < c.n - 1 && c.d(j) < c.d(i) + STEEP_SPAN) ++j;
        const double run = c.d(j) - c.d(i);
        const double rise = terrain(c.flat[static_cast<size_t>(j)]) - terrain(c.flat[static_cast<size_t>(i)]);
        if (run >= STEEP_SPAN / 2.0 && std::abs(rise) > (TramLine::MAX_GRADE + 0.01) * run) steep.push_back(c.d(i));
    }
    // Length the line needs to come down from MAX_EMBANKMENT at its steepest grade, widened by
    // SMOOTH_HALF on both sides. A bridge or ramp farther away does not explain an embankment.
    const double reach = MAX_EMBANKMENT / TramLine::MAX_GRADE + 2.0 * TramLine::SMOOTH_HALF;
    const double half_gauge = TramNetwork::GAUGE / 2.0;
    for (int i = 0; i < c.n; ++i) {
        const bool bridge = c.on_bridge(i);
        const bool below = c.below_ground(i);
        for (int k = 0; k < 2; ++k) {
            // k = 0 tests the point itself, k = 1 the middle of the segment after it, which the
            // last point does not have. Both use the bridge and below flags of point i.
            if (k == 1 && i + 1 >= c.n) break;
            const double at = k == 0 ? c.d(i) : (c.d(i) + c.d(i + 1)) / 2.0;
            const glm::dvec3 s = c.line.position_at(at);
            const glm::dvec3 dir = c.line.direction_at(at);
            const glm::dvec2 side(dir.z, -dir.x);
            const glm::dvec2 centre(s.x, s.z);
            double lowest = std::numeric_limits<double>::infinity();
            double buried = 0.0;
            glm::dvec2 buried_at = centre;
            // The centre and both rails are sampled, since on a cross slope one rail can be buried
            // while the centre is clear.
            for (const double off : {0.0, half_gauge, -half_gauge}) {
                const glm::dvec2 q = centre + side * off;
                const double t = terrain(q);
                lowest = std::min(lowest, t);
                const double rail_top = s.y + TramNetwork::RAIL_HEIGHT - t;
                // Keeps the deepest of the three samples. Rail tops at -0.01, -0.05 and -0.03 m
                // give -0.05 at the second one; the first is within TOLERANCE.
                if (rail_top < -TOLERANCE && rail_top < buried) {
                    buried = rail_top;
                    buried_at = q;
                }
            }
            if (!below && buried < 0.0) c.add("sous_terrain", at, buried_at, buried);
            const double above = s.y - lowest;
            // Within reach of a bridge a high embankment is accepted and not listed at all.
            // Elsewhere it is listed under the first cause that fits, so the order of the tests
            // below decides the kind, and "en_l_air" is left for those without one.
            if (!bridge && !below && above > MAX_ABOVE_GROUND && !any_within(bridged, at, reach)) {
                if (std::isfinite(c.line._underpass_limit(c.flat, i))) {
                    c.add("remblai_sous_pont", at, centre, above);
                } else if (any_within(ramped, at, reach)) {
                    // any_within uses the same fixed reach as for bridges, while the steep terrain
                    // test below scales its reach with the height actually found.
                    c.add("remblai_rampe_pont", at, centre, above);
                } else if (any_within(steep, at, above / TramLine::MAX_GRADE + 2.0 * TramLine::SMOOTH_HALF + STEEP_SPAN)) {
                    c.add("remblai_relief_raide", at, centre, above);
                } else {
                    c.add("en_l_air", at, centre, above);
                }
            }
            if (c.water) {
                const WaterBody* body = c.water->body_at(s);
                // The value is the height over the water level, so it can be positive: track at
                // 2.3 m over water at 2.0 m is listed with 0.3. Bridge points are tested too.
                if (body && s.y < c.water->water_level_at(s) + WATER_MARGIN) c.add("dans_eau", at, centre, s.y - c.water->water_level_at(s));
            }
        }
    }
}

void TramTrackAudit::audit_bridges(Context& c) {
    // NaN means no value. Each point fills exactly one of the two arrays, its deck height or its
    // terrain height, and fill_deck_dips gets both.
    std::vector<double> decks(static_cast<size_t>(c.n), std::numeric_limits<double>::quiet_NaN());
    std::vector<double> ground(static_cast<size_t>(c.n), std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < c.n; ++i) {
        const glm::dvec2 p = c.flat[static_cast<size_t>(i)];
        if (!c.on_bridge(i)) {
            ground[static_cast<size_t>(i)] = terrain(p);
            const int layer = c.line.layer_at(i);
            // A raised layer without a bridge segment: if a deck is found at that layer, the line
            // should have been riding on it.
            if (layer > 0) {
                const double deck = c.line._deck_height(c.flat, i, layer);
                if (!std::isnan(deck)) c.add("pont_ignore", c.d(i), p, c.h(i) - deck);
            }
            continue;
        }
        // The end points of a bridge have a bridge segment on one side only and are taken as
        // ground, so no deck is demanded where the bridge meets the land.
        const bool both = c.code(c.line.structures, i - 1) == TramLine::BRIDGE && c.code(c.line.structures, i) == TramLine::BRIDGE;
        if (!both) {
            ground[static_cast<size_t>(i)] = terrain(p);
            continue;
        }
        const double deck = c.line._deck_height(c.flat, i);
        if (std::isnan(deck)) {
            c.add("pont_sans_tablier", c.d(i), p, 0.0);
            ground[static_cast<size_t>(i)] = terrain(p);
        } else {
            decks[static_cast<size_t>(i)] = deck;
        }
    }
    const std::vector<double> filled = TramLine::fill_deck_dips(decks, ground, c.line.distances);
    for (int i = 0; i < c.n; ++i) {
        const double deck = decks[static_cast<size_t>(i)];
        if (std::isnan(deck)) continue;
        const double above = c.h(i) - deck;
        // Where the filled profile lies above the raw deck, the track may be higher by that much.
        // With a deck at 10 m filled to 10.4 m, the upper limit rises by 0.4 m. Keeping 0.0 as the
        // first argument of max makes a NaN count as no dip.
        const double dip = std::max(0.0, filled[static_cast<size_t>(i)] - deck);
        if (above < -TOLERANCE || above > TramLine::DECK_BAND + dip + TOLERANCE) {
            c.add("hors_tablier", c.d(i), c.flat[static_cast<size_t>(i)], above);
        }
    }
}

void TramTrackAudit::audit_underpasses(Context& c) {
    for (int i = 0; i < c.n; ++i) {
        if (c.on_bridge(i)) continue;
        const glm::dvec2 p = c.flat[static_cast<size_t>(i)];
        const double t = terrain(p);
        for (const DeckRecord* deck : TramLine::_decks_at(p)) {
            if (!c.line.deck_above(*deck, i) || !BridgeDecks::covers(*deck, p)) continue;
            const double h = BridgeDecks::height_on(*deck, p);
            // A deck lower than UNDERPASS_MIN_RISE over the terrain is not treated as something to
            // pass under. The value filed is the room between track and deck.
            if (h - t >= TramLine::UNDERPASS_MIN_RISE && h - c.h(i) < TramLine::UNDERPASS_CLEARANCE - TOLERANCE) {
                c.add("gabarit_pont", c.d(i), p, h - c.h(i));
            }
        }
    }
}

void TramTrackAudit::audit_tram_bodies(Context& c) {
    const double total = TramVehicle::total_length();
    const double end = c.line.length();
    // The first head position puts the tail at the start of the line, and a line no longer than
    // the tram is not tested. With 5 m between positions, one bad spot can be listed several
    // times.
    for (double head = total; head < end; head += 5.0) {
        double front = head;
        for (const TramSection& section : TramVehicle::LAYOUT) {
            const double len = section.length;
            // A section is taken as a rigid bar resting on the track at both ends. Ends at 10.0 m
            // over a middle at 9.85 m give +0.15, a hollow beyond MAX_TRAM_SAG; a crest gives a
            // negative value.
            const double chord = (c.line.position_at(front).y + c.line.position_at(front - len).y) / 2.0;
            const glm::dvec3 track = c.line.position_at(front - len / 2.0);
            if (std::abs(chord - track.y) > MAX_TRAM_SAG) c.add("rame", front - len / 2.0, {track.x, track.z}, chord - track.y);
            front -= len;
        }
    }
}

void TramTrackAudit::audit_ground_gap(Context& c) {
    for (int i = 0; i < c.n; ++i) {
        if (c.on_bridge(i)) continue;
        // This reads osm_structures, not the structures list on_bridge uses, and one segment below
        // ground on either side is enough to skip the point.
        if (c.code(c.line.osm_structures, i - 1) == TramLine::BELOW || c.code(c.line.osm_structures, i) == TramLine::BELOW) continue;
        const glm::dvec2 p = c.flat[static_cast<size_t>(i)];
        const double gap = c.h(i) - terrain(p);
        if (std::abs(gap) > MAX_GROUND_GAP) c.add("ecart_sol", c.d(i), p, gap);
    }
}

// --- meshes

namespace {

// (distance along, lateral) of the nearest point of segment s.
std::pair<double, double> on_segment(const TramLine& line, int s, glm::dvec2 p) {
    const glm::vec3 a3 = line.points[static_cast<size_t>(s)];
    const glm::vec3 b3 = line.points[static_cast<size_t>(s) + 1];
    const glm::dvec2 a(a3.x, a3.z);
    const glm::dvec2 ab = glm::dvec2(b3.x, b3.z) - a;
    const double len2 = glm::dot(ab, ab);
    // A segment of zero length would divide by zero, so its start is taken. The clamp keeps the
    // nearest point on the segment: for (0, 0) to (10, 0) at distances 100 to 110, the point (4,
    // 3) gives t = 0.4 and the result (104, 3).
    const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const double d0 = line.distances[static_cast<size_t>(s)];
    const double d1 = line.distances[static_cast<size_t>(s) + 1];
    return {d0 + (d1 - d0) * t, glm::length(p - (a + ab * t))};
}

int64_t key_of(double v, double unit) { return static_cast<int64_t>(std::llround(v / unit)); }

}  // namespace

// Finds each vertex's place on the line, then compares its height with the track height there plus
// `height`. `label` completes the kind names.
void TramTrackAudit::audit_track_mesh(Context& c, std::span<const glm::vec3> vertices, double height, const std::string& label) {
    constexpr double SEARCH_BEFORE = 8;
    constexpr double SEARCH_AFTER = 7;
    constexpr double FAR = 3.0;  // m: farther from the windowed segment, every segment is searched
    const int segments = c.n - 1;
    std::map<std::pair<int64_t, int64_t>, double> first_height;
    // Neighbouring vertices are expected to lie near each other along the line, so the search
    // starts around the last segment found: after segment 100 it covers 92 to 107.
    int previous = 0;
    for (const glm::vec3& v : vertices) {
        const glm::dvec2 p(v.x, v.z);
        int best = previous;
        std::pair<double, double> near{0.0, std::numeric_limits<double>::infinity()};
        const auto search = [&](int from, int to) {
            for (int s = std::max(0, from); s <= std::min(segments - 1, to); ++s) {
                const auto here = on_segment(c.line, s, p);
                if (here.second < near.second) {
                    near = here;
                    best = s;
                }
            }
        };
        search(previous - static_cast<int>(SEARCH_BEFORE), previous + static_cast<int>(SEARCH_AFTER));
        // Reached when the vertices jump elsewhere, such as back to the start for another strip.
        // `near` is kept, so the full search can only improve on it.
        if (near.second > FAR) search(0, segments - 1);
        previous = best;
        const auto key = std::make_pair(key_of(v.x, 0.001), key_of(v.z, 0.001));
        const auto [it, made] = first_height.emplace(key, v.y);
        // A vertex at the same (x, z), to the millimetre, must match the height of the first one
        // there, or the surface has a gap. Heights 5.00 and 5.03 give a "fente" of 0.03. It is not
        // compared with the line, so a shared offset is listed once.
        if (!made) {
            const double diff = v.y - it->second;
            if (std::abs(diff) > TOLERANCE) c.add("fente_" + label, near.first, p, diff);
            continue;
        }
        const double expected = c.line.position_at(near.first).y + height;
        if (std::abs(v.y - expected) > TOLERANCE) c.add("decolle_" + label, near.first, p, v.y - expected);
    }
}

void TramTrackAudit::audit_platforms(Context& c, std::span<const glm::vec3> vertices) {
    std::map<std::pair<int64_t, int64_t>, bool> seen;
    for (const glm::vec3& v : vertices) {
        // Only the first vertex in each 1 cm cell is judged, so the order of the vertices decides
        // which height counts where several stand above each other.
        if (!seen.emplace(std::make_pair(key_of(v.x, 0.01), key_of(v.z, 0.01)), true).second) continue;
        const glm::dvec2 p(v.x, v.z);
        const double at = c.line.project(p);
        const glm::dvec3 on = c.line.position_at(at);
        // Vertices too far from this line are passed over, so a mesh holding platforms of other
        // lines can be given.
        if (glm::length(p - glm::dvec2(on.x, on.z)) > PLATFORM_REACH) continue;
        // Measured from the top of the rail: with the rail at 10.10 m, a platform at 10.30 m
        // passes with 0.20 and one at 10.50 m is listed with 0.40.
        const double above = v.y - (on.y + TramNetwork::RAIL_HEIGHT);
        if (above < PLATFORM_MIN_ABOVE_RAIL || above > PLATFORM_MAX_ABOVE_RAIL) c.add("quai", at, p, above);
    }
}

// --- results

void TramTrackAudit::merge(TrackIssues& into, const TrackIssues& issues) {
    for (const auto& [kind, list] : issues) {
        auto& out = into[kind];
        // `into` and `issues` must be different objects, as a vector cannot insert a range of its
        // own elements.
        out.insert(out.end(), list.begin(), list.end());
    }
}

std::string TramTrackAudit::summary(const TrackIssues& issues) {
    std::string out;
    for (const auto& [kind, list] : issues) {
        if (list.empty()) continue;
        // The worst is the largest by magnitude, since values are signed; on a tie the first found
        // stays. Starting from front() relies on the empty lists having been skipped.
        const TrackIssue* worst = &list.front();
        for (const TrackIssue& issue : list) {
            if (std::abs(issue.value) > std::abs(worst->value)) worst = &issue;
        }
        if (!out.empty()) out += '\n';
        out += engine::format("%s : %d (pire %.3f, %s à %.0f m, lon %.6f lat %.6f)", kind.c_str(), static_cast<int>(list.size()),
                              worst->value, worst->line.c_str(), worst->distance, worst->lon, worst->lat);
    }
    return out.empty() ? std::string("aucun problème") : out;
}

}  // namespace game
