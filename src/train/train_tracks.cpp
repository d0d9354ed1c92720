/*
 * Turns the railway records of the map data into track lines, and those lines into mesh arrays for
 * ballast, rails, embankment walls, overhead wires, masts and platforms. `build_tracks` comes
 * first: it cuts each record near the world, builds and clips a line, converts the record's point
 * runs into distance spans along it, and raises it to the ground. `track_arrays` then reads the
 * finished tracks, whose heights also set the platforms' level. The steps share no state: they
 * append to the arrays they are handed, and tunnels and electrified stretches are matched to
 * points by distance along the line.
 */
#include "src/train/train_tracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/geom/triangulate.h"
#include "engine/scene3d/mesh.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tram_line.h"
#include "src/train/train_network.h"
#include "src/world/lieu.h"

namespace game {

using engine::geom::Rect2;
using engine::io::Json;

namespace {

constexpr glm::vec4 WHITE(1.0f);
// All corners written by `_quad` share this texture point, so no texture pattern runs along the
// bands.
constexpr glm::vec2 BAND_UV(0.5f, 0.0f);
// The colour the tram network gives its embankment walls; the network merges both.
constexpr glm::vec4 EMBANKMENT_COLOUR(0.58f, 0.55f, 0.5f, 1.0f);

// Plan points hold world x in x and world z in y; `at` is the way back. A `.y` on a dvec2 in these
// functions is therefore a z, not a height.
glm::dvec2 flat_of(const glm::vec3& p) { return {p.x, p.z}; }
glm::dvec3 at(glm::dvec2 p, double h) { return {p.x, h, p.y}; }

std::vector<glm::dvec2> flats_of(std::span<const glm::dvec3> pts) {
    std::vector<glm::dvec2> out;
    out.reserve(pts.size());
    for (const glm::dvec3& p : pts) out.emplace_back(p.x, p.z);
    return out;
}

std::vector<double> heights_of(std::span<const glm::dvec3> pts, double offset = 0.0) {
    std::vector<double> out;
    out.reserve(pts.size());
    for (const glm::dvec3& p : pts) out.push_back(p.y + offset);
    return out;
}

// A level strip of `width` m on the polyline at the given heights: u across, v along ÷ width.
void add_strip(MeshArrays& out, std::span<const glm::dvec2> pts, std::span<const double> heights, double width) {
    RibbonMesher::add_ribbon_edges(out, pts, width, heights, heights, WHITE);
}

double ground_at(const GroundFunction* ground, glm::dvec2 p) {
    // Both a null pointer and an empty function fall back to the terrain's own height.
    return ground && *ground ? (*ground)(p) : TerrainMesher::height_at(p);
}

// Re-indexes a record's segment runs to the points first … last.
Json reindex_runs(const Json& runs, int first, int last) {
    Json out = Json::array();
    if (!runs.is_array()) return out;
    for (const Json& run : runs) {
        if (!run.is_object() || !run.contains("from") || !run.contains("to") || !run["from"].is_number_integer() ||
            !run["to"].is_number_integer()) {
            continue;
        }
        // With points 5 … 8 kept, a run 3 … 10 becomes 0 … 3. A run 0 … 5 shrinks to 0 … 0, spans
        // no segment and is dropped.
        const int64_t from = std::max<int64_t>(run["from"].get<int64_t>(), first) - first;
        const int64_t to = std::min<int64_t>(run["to"].get<int64_t>(), last) - first;
        if (to <= from) continue;
        // Copying the whole run carries its other keys along, such as the `kind` that `spans`
        // filters by.
        Json r = run;
        r["from"] = from;
        r["to"] = to;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

Rect2 TrainTracks::keep_area(const Rect2& world) {
    // An empty area means "no limit" to `cut`, so it must stay empty instead of growing into a
    // small real one.
    if (world.is_empty()) return world;
    return world.grown(MARGIN);
}

std::vector<glm::dvec2> TrainTracks::to_world(const Json& points) {
    std::vector<glm::dvec2> out;
    if (!points.is_array()) return out;
    out.reserve(points.size());
    for (const Json& p : points) {
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) continue;
        out.push_back(TerrainManager::gps_to_world(p[0].get<double>(), p[1].get<double>()));
    }
    return out;
}

// Keeps the longest run of points that `longest_run` finds for the area and rebases everything
// that refers to points by index. An empty object means nothing usable is left; `build_tracks`
// recognises it by the absent "points".
Json TrainTracks::cut(const Json& record, const Rect2& keep, double gap) {
    if (keep.is_empty()) return record;
    const auto points = record.find("points");
    if (points == record.end()) return Json::object();
    const std::vector<glm::dvec2> world = to_world(*points);
    const auto [first, last] = TramLine::longest_run(world, keep, gap);
    // `last` is inclusive, and a track needs two points to have a segment.
    if (last - first + 1 < 2) return Json::object();
    if (first == 0 && last == static_cast<int>(world.size()) - 1 && world.size() == points->size()) return record;
    Json out = record;
    Json kept = Json::array();
    for (int i = first; i <= last; ++i) kept.push_back((*points)[static_cast<size_t>(i)]);
    out["points"] = std::move(kept);
    // These lists refer to points by index, so they must shift together with the points; otherwise
    // a tunnel would land on another stretch of the track.
    for (const char* key : {"structures", "layers", "electrified"}) {
        const auto runs = record.find(key);
        if (runs != record.end()) out[key] = reindex_runs(*runs, first, last);
    }
    return out;
}

// Translates runs of point indices into stretches of distance by projecting both end points onto
// the line. The line may have been clipped and no longer match the record point for point, so its
// own indices cannot be used. `src` must be the list the runs were indexed against.
std::vector<DistanceSpan> TrainTracks::spans(const TramLine& line, std::span<const glm::dvec2> src, const Json& runs,
                                             std::string_view kind) {
    std::vector<DistanceSpan> out;
    if (!runs.is_array() || src.empty()) return out;
    for (const Json& run : runs) {
        if (!run.is_object() || !run.contains("from") || !run.contains("to") || !run["from"].is_number_integer() ||
            !run["to"].is_number_integer()) {
            continue;
        }
        // An empty `kind` accepts all runs, which is how the electrified ones are read.
        if (!kind.empty()) {
            const auto k = run.find("kind");
            if (k == run.end() || !k->is_string() || k->get_ref<const std::string&>() != kind) continue;
        }
        const int64_t a = run["from"].get<int64_t>();
        // An end past the last point is pulled back to it, while a negative start discards the
        // run.
        const int64_t b = std::min<int64_t>(run["to"].get<int64_t>(), static_cast<int64_t>(src.size()) - 1);
        if (b <= a || a < 0) continue;
        const double da = line.project(src[static_cast<size_t>(a)]);
        const double db = line.project(src[static_cast<size_t>(b)]);
        // `in_spans` needs `from` ≤ `to`, whichever way the projections fall.
        out.push_back({std::min(da, db), std::max(da, db)});
    }
    return out;
}

std::vector<DistanceSpan> TrainTracks::outside_spans(const TramLine& line, const Rect2& world) {
    std::vector<DistanceSpan> out;
    if (world.is_empty()) return out;
    for (size_t j = 0; j + 1 < line.points.size(); ++j) {
        // A segment counts as inside only when both its ends are. With points at 0, 10, 20 and 30
        // m and just the one at 20 m outside, segments 10–20 and 20–30 are both taken and merge
        // into one span 10–30.
        if (world.contains(flat_of(line.points[j])) && world.contains(flat_of(line.points[j + 1]))) continue;
        const double from = line.distances[j], to = line.distances[j + 1];
        if (!out.empty() && std::abs(out.back().to - from) <= 0.01) {
            out.back().to = to;
        } else {
            out.push_back({from, to});
        }
    }
    return out;
}

// Both ends of a span are included, and the spans may be unsorted or overlap.
bool TrainTracks::in_spans(double distance, std::span<const DistanceSpan> spans) {
    return std::any_of(spans.begin(), spans.end(),
                       [distance](const DistanceSpan& s) { return distance >= s.from && distance <= s.to; });
}

std::vector<TrainTrack> TrainTracks::build_tracks(const Json& data, const Rect2& world) {
    std::vector<TrainTrack> out;
    const auto tracks = data.find("tracks");
    if (tracks == data.end() || !tracks->is_array()) return out;
    // The record is first cut to the world grown by MARGIN, then the finished line is clipped to
    // the world itself.
    const Rect2 keep = keep_area(world);
    for (const Json& record : *tracks) {
        if (!record.is_object()) continue;
        const Json cut_record = cut(record, keep);
        if (!cut_record.contains("points")) continue;
        std::shared_ptr<TramLine> line = TramLine::from_dict(cut_record, Json(), 0.0f, TrainNetwork::DATA_FILE);
        if (!line) continue;
        const std::shared_ptr<const TramLine> clipped = line->clipped(world);
        // `clipped` hands back a const line. When it is a different one, a private copy is needed,
        // since `lift_to_ground` changes the heights in place.
        if (clipped.get() != line.get()) line = std::make_shared<TramLine>(*clipped);
        if (line->points.size() < 2) continue;
        TrainTrack t;
        t.line = line;
        const auto service = cut_record.find("service");
        if (service != cut_record.end() && service->is_string()) t.service = service->get<std::string>();
        // Read from the cut record, not the original, because its runs were re-indexed to these
        // points.
        const std::vector<glm::dvec2> src = to_world(cut_record["points"]);
        const auto structures = cut_record.find("structures");
        if (structures != cut_record.end()) t.tunnels = spans(*line, src, *structures, "tunnel");
        // The tunnels must be known by now: without them the points underground would be raised to
        // the surface.
        lift_to_ground(*line, t.tunnels);
        const auto wired = cut_record.find("electrified");
        if (wired != cut_record.end()) t.electrified = spans(*line, src, *wired);
        out.push_back(std::move(t));
    }
    return out;
}

// Raises the line where it runs below the ground, with ramps no steeper than LIFT_GRADE leading to
// the raised points. It computes a lowest allowed height per point, spreads it both ways along the
// line, and then lifts the points beneath it.
void TrainTracks::lift_to_ground(TramLine& line, std::span<const DistanceSpan> tunnels, const GroundFunction* ground) {
    const size_t n = line.points.size();
    if (n < 2 || line.distances.size() < n) return;
    constexpr double NONE = -std::numeric_limits<double>::infinity();
    const auto ground_segment = [&](size_t s) {
        // `structures[s]` describes the segment from point s to s + 1; a segment without an entry
        // counts as ground.
        return s >= line.structures.size() || line.structures[s] == TramLine::GROUND;
    };
    std::vector<double> floor(n, NONE);
    for (size_t i = 0; i < n; ++i) {
        const bool before = i == 0 || ground_segment(i - 1);
        const bool after = i + 1 == n || ground_segment(i);
        // A point takes the ground as its floor only if the segments on both sides lie on the
        // ground, so the ends of bridges and underpasses are not forced up by the terrain there.
        if (before && after && !in_spans(line.distances[i], tunnels)) floor[i] = ground_at(ground, flat_of(line.points[i]));
    }
    // Each floor pulls up its successor: a floor of 10 m asks for at least 10 - 50 × LIFT_GRADE at
    // a point 50 m on. Minus infinity stays as it is, so unconstrained points impose nothing.
    for (size_t i = 1; i < n; ++i) {
        floor[i] = std::max(floor[i], floor[i - 1] - LIFT_GRADE * (line.distances[i] - line.distances[i - 1]));
    }
    // The same spread backwards, from the last point but one down to 0. Testing before
    // decrementing keeps the unsigned index from wrapping. Without this pass the line would jump
    // up to a raised point instead of climbing toward it.
    for (size_t i = n - 1; i-- > 0;) {
        floor[i] = std::max(floor[i], floor[i + 1] - LIFT_GRADE * (line.distances[i + 1] - line.distances[i]));
    }
    for (size_t i = 0; i < n; ++i) {
        // Points are raised but not lowered, so track already above its floor keeps its height.
        if (line.points[i].y < floor[i]) line.points[i].y = static_cast<float>(floor[i]);
    }
}

TrackMeshArrays TrainTracks::track_arrays(std::span<const TrainTrack> tracks, const Json& data) {
    TrackMeshArrays out;
    for (const TrainTrack& t : tracks) add_track(out, t);
    if (data.is_object() && !data.empty()) add_platforms(out.platforms, data, tracks, &out.platform_sides, &out.platform_faces);
    return out;
}

// Lays the track bed and rails along the simplified stretches outside tunnels, then the embankment
// walls along the full line and the catenary from its own runs.
void TrainTracks::add_track(TrackMeshArrays& out, const TrainTrack& track) {
    if (!track.line) return;
    const TramLine& line = *track.line;
    for (const std::vector<glm::dvec3>& run : visible_runs(line, track.tunnels)) {
        const std::vector<glm::dvec3> pts = simplify(run);
        if (pts.size() < 2) continue;
        const std::vector<glm::dvec2> p = flats_of(pts);
        const std::vector<double> h = heights_of(pts);
        add_strip(out.ballast, p, heights_of(pts, BALLAST_TOP), BALLAST_WIDTH);
        for (const int s : {-1, 1}) {
            // The ballast's shoulder slopes from the edge of its top down to the wider foot at the
            // height of the line.
            add_band(out.ballast, RibbonMesher::offset_polyline(p, s * BALLAST_WIDTH / 2.0), h, BALLAST_TOP,
                     RibbonMesher::offset_polyline(p, s * BALLAST_FOOT / 2.0), h, 0.0);
            add_strip(out.rails, RibbonMesher::offset_polyline(p, s * GAUGE / 2.0), heights_of(pts, RAIL_TOP), RAIL_WIDTH);
            // The rail's outer side is an upright band whose two edges coincide in plan. That
            // gives `add_band` no sideways direction to derive, so the side is passed as its
            // facing.
            const std::vector<glm::dvec2> web = RibbonMesher::offset_polyline(p, s * (GAUGE / 2.0 + RAIL_WIDTH / 2.0));
            add_band(out.rails, web, h, RAIL_TOP, web, h, BALLAST_TOP, s);
        }
    }
    std::vector<glm::dvec2> flat;
    flat.reserve(line.points.size());
    for (const glm::vec3& q : line.points) flat.push_back(flat_of(q));
    // The walls use the unsimplified points because `_add_embankment` looks up structures and
    // bases by point index; the offset edge has to match the line point for point.
    for (const int s : {-1, 1}) _add_embankment(out.sides, line, RibbonMesher::offset_polyline(flat, s * BALLAST_FOOT / 2.0), s);
    add_catenary(out, track);
}

// Splits the line where it goes underground. For A outside, B and C in a tunnel, the run is A, B:
// the first inside point still belongs to it, so the track reaches into the mouth. A single inside
// point between two outside ones does not break the run.
std::vector<std::vector<glm::dvec3>> TrainTracks::visible_runs(const TramLine& line, std::span<const DistanceSpan> tunnels) {
    std::vector<std::vector<glm::dvec3>> out;
    std::vector<glm::dvec3> run;
    bool previous_inside = false;
    for (size_t i = 0; i < line.points.size(); ++i) {
        const bool inside = i < line.distances.size() && in_spans(line.distances[i], tunnels);
        if (inside && (i == 0 || previous_inside)) {
            if (run.size() >= 2) out.push_back(std::move(run));
            // A moved-from vector has no guaranteed content, so it is emptied before reuse; this
            // also discards a run too short to keep.
            run.clear();
        } else {
            run.emplace_back(line.points[i]);
        }
        previous_inside = inside;
    }
    if (run.size() >= 2) out.push_back(std::move(run));
    return out;
}

// Drops points that lie close enough to the straight line between kept neighbours, in plan and in
// height (Douglas-Peucker). An explicit stack replaces recursion, so a long line cannot exhaust
// the call stack. The result is a subset of the input in its original order, ends included.
std::vector<glm::dvec3> TrainTracks::simplify(std::span<const glm::dvec3> pts) {
    if (pts.size() <= 2) return {pts.begin(), pts.end()};
    std::vector<bool> keep(pts.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> stack{{0, pts.size() - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const glm::dvec2 pa(pts[a].x, pts[a].z), pb(pts[b].x, pts[b].z);
        const glm::dvec2 ab = pb - pa;
        const double len2 = glm::dot(ab, ab);
        const double len = std::sqrt(len2);
        double best = 0.0;
        size_t best_i = a;
        for (size_t i = a + 1; i < b; ++i) {
            const glm::dvec2 q(pts[i].x, pts[i].z);
            // If both ends coincide in plan, as on a closed loop, there is no direction to project
            // on and the distance is taken from the first end.
            const double k = len2 > 1e-12 ? std::clamp(glm::dot(q - pa, ab) / len2, 0.0, 1.0) : 0.0;
            const glm::dvec2 closest = pa + ab * k;
            const double across = glm::length(q - closest);
            const double t = len > 1e-6 ? glm::length(closest - pa) / len : 0.0;
            // The height the chord would have at that place: from 10 m to 14 m, a quarter of the
            // way along, it is 11 m.
            const double h = pts[a].y + (pts[b].y - pts[a].y) * t;
            // Each deviation is measured in units of its own tolerance, so a score above 1 means
            // at least one is exceeded: half the plan tolerance with 1.2 times the height
            // tolerance scores 1.2, and the point stays.
            const double score = std::max(across / SIMPLIFY_XZ, std::abs(h - pts[i].y) / SIMPLIFY_Y);
            if (score > best) {
                best = score;
                best_i = i;
            }
        }
        if (best > 1.0) {
            keep[best_i] = true;
            // The worst point lies strictly between a and b, so both halves are shorter and the
            // loop ends.
            stack.emplace_back(a, best_i);
            stack.emplace_back(best_i, b);
        }
    }
    std::vector<glm::dvec3> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (keep[i]) out.push_back(pts[i]);
    }
    return out;
}

// Writes two triangles, p1 p2 p3 and p1 p3 p4, wound and lit to face `facing`. The corners must go
// round the outline in order, in either direction.
void TrainTracks::_quad(MeshArrays& out, glm::dvec3 p1, glm::dvec3 p2, glm::dvec3 p3, glm::dvec3 p4, glm::dvec3 facing) {
    glm::dvec3 c = glm::cross(p2 - p1, p3 - p1);
    // A quad that narrows to a point at one end can have an empty first triangle; the second then
    // decides the winding. If both are empty, nothing is written.
    if (glm::dot(c, c) < 1e-16) c = glm::cross(p3 - p1, p4 - p1);
    if (glm::dot(c, c) < 1e-16) return;
    const double fl = glm::length(facing);
    const glm::vec3 n = fl > 1e-12 ? glm::vec3(facing / fl) : glm::vec3(0.0f, 1.0f, 0.0f);
    // Clockwise fronts: a triangle faces `facing` when its cross product points away from it.
    const bool flip = glm::dot(c, facing) > 0.0;
    // For p1 (0,0,0), p2 (1,0,0), p3 (1,0,1) the cross product is (0,-1,0). Facing up gives a
    // negative dot product, so the order stays; facing down swaps the last two corners of each
    // triangle.
    const glm::dvec3 tri[6] = {p1, flip ? p3 : p2, flip ? p2 : p3, p1, flip ? p4 : p3, flip ? p3 : p4};
    for (const glm::dvec3& p : tri) {
        out.vertices.emplace_back(p);
        out.normals.push_back(n);
        out.uvs.push_back(BAND_UV);
        out.colors.push_back(WHITE);
    }
}

// Joins two polylines by a strip of quads. A `facing` of 1 or -1 turns it to one side of a's
// direction, as upright bands need; 0 makes it face upward and outward from a to b, as sloping
// ones need.
void TrainTracks::add_band(MeshArrays& out, std::span<const glm::dvec2> a, std::span<const double> ah, double aoff,
                           std::span<const glm::dvec2> b, std::span<const double> bh, double boff, int facing) {
    const size_t n = std::min({a.size(), b.size(), ah.size(), bh.size()});
    for (size_t j = 0; j + 1 < n; ++j) {
        glm::dvec3 want;
        if (facing != 0) {
            const glm::dvec2 d = a[j + 1] - a[j];
            const double len = glm::length(d);
            // Such a short segment has no reliable direction, and dividing by its length would
            // spoil the normal.
            if (len < 1e-9) continue;
            want = glm::dvec3(d.y / len, 0.0, -d.x / len) * static_cast<double>(facing);
        } else {
            const glm::dvec2 across = (b[j] + b[j + 1]) * 0.5 - (a[j] + a[j + 1]) * 0.5;
            const double len = glm::length(across);
            const glm::dvec2 dir = len > 1e-9 ? across / len : glm::dvec2(0.0);
            // With b lying 2 m along +x from a this gives (0.71, 0.71, 0). The direction is fixed
            // at 45° whatever the real slope, and is straight up when the two edges coincide in
            // plan.
            want = glm::normalize(glm::dvec3(dir.x, 1.0, dir.y));
        }
        _quad(out, at(a[j], ah[j] + aoff), at(a[j + 1], ah[j + 1] + aoff), at(b[j + 1], bh[j + 1] + boff),
              at(b[j], bh[j] + boff), want);
    }
}

// Builds one side wall from just above or below the line, by EMBANKMENT_TOP, down to the terrain,
// or to the line's `bases` on a bridge.
void TrainTracks::_add_embankment(MeshArrays& out, const TramLine& line, std::span<const glm::dvec2> edge, int side) {
    // The bases are read by edge index, so they are used only when there is one for each edge
    // point.
    const bool deck_bases = line.bases.size() == edge.size();
    for (size_t j = 0; j + 1 < edge.size() && j + 1 < line.points.size(); ++j) {
        const uint8_t kind = j < line.structures.size() ? line.structures[j] : uint8_t{TramLine::GROUND};
        if (kind == TramLine::BELOW) continue;
        const double top0 = line.points[j].y + EMBANKMENT_TOP, top1 = line.points[j + 1].y + EMBANKMENT_TOP;
        const bool on_deck = kind == TramLine::BRIDGE && deck_bases;
        // Where the ground rises above the top, the wall gets zero height there instead of turning
        // upside down.
        const double bottom0 = std::min(top0, on_deck ? double(line.bases[j]) : TerrainMesher::height_at(edge[j]));
        const double bottom1 = std::min(top1, on_deck ? double(line.bases[j + 1]) : TerrainMesher::height_at(edge[j + 1]));
        // Both ends must be flush to skip the wall; with just one flush it tapers to a triangle.
        if (top0 - bottom0 < 0.01 && top1 - bottom1 < 0.01) continue;
        const glm::dvec2 d = edge[j + 1] - edge[j];
        const double len = glm::length(d);
        if (len <= 0.0) continue;
        const size_t first = out.vertices.size();
        _quad(out, at(edge[j], bottom0), at(edge[j + 1], bottom1), at(edge[j + 1], top1), at(edge[j], top0),
              glm::dvec3(d.y / len, 0.0, -d.x / len) * static_cast<double>(side));
        // `_quad` colours its vertices white, so the ones just added are repainted from the
        // remembered start. If it added none, the range is empty.
        std::fill(out.colors.begin() + static_cast<std::ptrdiff_t>(first), out.colors.end(), EMBANKMENT_COLOUR);
    }
}

// Collects the electrified stretches outside tunnels, strings a wire over each and plants masts
// beside it.
void TrainTracks::add_catenary(TrackMeshArrays& out, const TrainTrack& track) {
    if (track.electrified.empty() || !track.line) return;
    const TramLine& line = *track.line;
    const double wire = RAIL_TOP + WIRE_HEIGHT;
    std::vector<std::vector<glm::dvec3>> runs;
    std::vector<glm::dvec3> run;
    for (size_t i = 0; i < line.points.size() && i < line.distances.size(); ++i) {
        const double d = line.distances[i];
        if (in_spans(d, track.electrified) && !in_spans(d, track.tunnels)) {
            run.emplace_back(line.points[i]);
        } else {
            if (run.size() >= 2) runs.push_back(std::move(run));
            run.clear();
        }
    }
    if (run.size() >= 2) runs.push_back(std::move(run));
    for (const std::vector<glm::dvec3>& r : runs) {
        const std::vector<glm::dvec3> pts = simplify(r);
        const std::vector<glm::dvec2> p = flats_of(pts);
        const std::vector<double> h = heights_of(pts);
        // Two thin strips stand in for a round wire: an upright one 24 mm tall here and a flat one
        // 25 mm wide next, so it does not vanish when one of them is seen edge-on.
        add_band(out.wires, p, h, wire + 0.012, p, h, wire - 0.012, 1);
        add_strip(out.wires, p, heights_of(pts, wire), 0.025);
        // Masts every MAST_SPACING m along the run as it is, the first half a spacing in.
        double travelled = 0.0, next = MAST_SPACING / 2.0;
        for (size_t j = 0; j + 1 < r.size(); ++j) {
            const glm::dvec2 a(r[j].x, r[j].z), b(r[j + 1].x, r[j + 1].z);
            const double seg = glm::length(b - a);
            // Coincident points in plan would give a division by zero and add nothing to the
            // distance.
            if (seg < 1e-9) continue;
            const glm::dvec2 dir = (b - a) / seg;
            const glm::dvec3 right(-dir.y, 0.0, dir.x);
            // `next` and `travelled` carry over from segment to segment, so bends do not disturb
            // the spacing. If MAST_SPACING were 50, segments of 40 m and 60 m would get masts at
            // 25 m and 75 m, the latter at 35 / 60 of the second segment.
            while (next <= travelled + seg) {
                const double k = (next - travelled) / seg;
                const glm::dvec3 p = r[j] + (r[j + 1] - r[j]) * k;
                engine::Transform3D placement;
                const glm::vec3 x(-right), y(0.0f, 1.0f, 0.0f);
                // The mast's local x points back toward the track, the way the arms of `mast_mesh`
                // reach. Taking z as x × y keeps the basis a pure rotation, without mirroring.
                placement.basis = glm::mat3(x, y, glm::cross(x, y));
                placement.origin = glm::vec3(p + right * MAST_OFFSET);
                out.masts.push_back(placement);
                next += MAST_SPACING;
            }
            travelled += seg;
        }
    }
}

// A missing or malformed entry leads to an empty list, in which case `add_platforms` leaves out no
// platform on account of a station.
std::vector<std::string> TrainTracks::modelled_stations() {
    std::vector<std::string> out;
    const Json& transports = Lieu::liste("transports.json");
    const auto train = transports.find("train");
    if (train == transports.end() || !train->is_object()) return out;
    const auto list = train->find("gares_modelisees");
    if (list == train->end() || !list->is_array()) return out;
    for (const Json& name : *list) {
        if (name.is_string()) out.push_back(name.get<std::string>());
    }
    return out;
}

// Adds a flat platform for each closed outline near a track, unless a station from the modelled
// list lies within MODELLED_RADIUS of it. The tracks must already be lifted, as their height sets
// the platform's.
void TrainTracks::add_platforms(MeshArrays& generator, const Json& data, std::span<const TrainTrack> tracks,
                                MeshArrays* sides, std::vector<glm::vec3>* faces) {
    const auto platforms = data.find("platforms");
    if (platforms == data.end() || !platforms->is_array()) return;
    const std::vector<std::string> modelled = modelled_stations();
    std::vector<glm::dvec2> modelled_at;
    const auto stations = data.find("stations");
    if (stations != data.end() && stations->is_array()) {
        for (const Json& s : *stations) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("lon") ||
                !s["lon"].is_number() || !s.contains("lat") || !s["lat"].is_number()) {
                continue;
            }
            if (std::find(modelled.begin(), modelled.end(), s["name"].get<std::string>()) == modelled.end()) continue;
            modelled_at.push_back(TerrainManager::gps_to_world(s["lon"].get<double>(), s["lat"].get<double>()));
        }
    }
    for (const Json& p : *platforms) {
        if (!p.is_object() || !p.contains("closed") || p["closed"] != true || !p.contains("points")) continue;
        std::vector<glm::dvec2> outline = to_world(p["points"]);
        // A closed outline repeats its first point, so four entries make the smallest ring, a
        // triangle. The repeat is then removed; otherwise it would weigh twice in the centre and
        // add an empty side.
        if (outline.size() < 4) continue;
        outline.pop_back();
        glm::dvec2 centre(0.0);
        for (const glm::dvec2& q : outline) centre += q;
        centre /= static_cast<double>(outline.size());
        if (std::any_of(modelled_at.begin(), modelled_at.end(),
                        [&](glm::dvec2 s) { return glm::length(s - centre) <= MODELLED_RADIUS; })) {
            continue;
        }
        const TramLine* nearest = nullptr;
        // Starting at the limit makes the search reject platforms farther than PLATFORM_REACH from
        // all tracks.
        double best = PLATFORM_REACH;
        for (const TrainTrack& t : tracks) {
            if (!t.line || t.line->points.size() < 2) continue;
            const glm::dvec3 on = t.line->position_at(t.line->project(centre));
            const double d = glm::length(glm::dvec2(on.x, on.z) - centre);
            if (d <= best) {
                best = d;
                nearest = t.line.get();
            }
        }
        if (!nearest) continue;
        const double top = nearest->height_near(centre) + RAIL_TOP + PLATFORM_HEIGHT;
        // A constant height function gives the mesher a level top instead of terrain relief.
        // `drape` holds just its address, so it must live until the mesher returns.
        const GroundFunction level = [top](glm::dvec2) { return top; };
        DrapeOptions drape;
        drape.height_fn = &level;
        TerrainMesher::mesh_polygon(generator, outline, PLATFORM_GRID, drape);
        platform_prism(outline, top, sides, faces);
    }
}

// Closes the platform downward. `sides` receives the oriented, drawable walls, while `faces`
// receives a plain triangle list of top and walls without a bottom; either may be null.
void TrainTracks::platform_prism(std::span<const glm::dvec2> outline, double top, MeshArrays* sides,
                                 std::vector<glm::vec3>* faces) {
    if (outline.size() < 3) return;
    double low = top;
    // Starting from `top` keeps the foot from ending above it. With a top of 12 m and ground at
    // 11, 10.5 and 13 m, the walls go down to 10.5 m less PLATFORM_FOOT.
    for (const glm::dvec2& q : outline) low = std::min(low, TerrainMesher::height_at(q));
    low -= PLATFORM_FOOT;
    std::vector<glm::vec3> tris;
    std::vector<glm::vec2> flat;
    flat.reserve(outline.size());
    for (const glm::dvec2& q : outline) flat.emplace_back(q);
    std::vector<uint32_t> indices, scratch;
    engine::geom::triangulate(flat, 0, indices, scratch);
    for (const uint32_t i : indices) tris.emplace_back(at(outline[i], top));
    // Outward follows the winding: with a positive area in (x, z) the left of each edge is outside.
    const double winding = engine::geom::signed_area(outline) >= 0.0 ? 1.0 : -1.0;
    for (size_t j = 0; j < outline.size(); ++j) {
        // The modulo joins the last corner to the first, as the outline comes without a repeated
        // point.
        const glm::dvec2 a = outline[j], b = outline[(j + 1) % outline.size()];
        const glm::dvec3 at_ = at(a, top), bt = at(b, top), bl = at(b, low), al = at(a, low);
        for (const glm::dvec3& q : {at_, bt, bl, at_, bl, al}) tris.emplace_back(q);
        if (sides) {
            const glm::dvec2 d = b - a;
            const double len = glm::length(d);
            if (len < 1e-9) continue;
            // For an edge along +x this is (0, -1), that is -z, which is outside a ring whose
            // interior lies toward +z; a negative winding reverses it.
            const glm::dvec2 left(d.y / len, -d.x / len);
            const glm::dvec2 outward = left * winding;
            _quad(*sides, at_, bt, bl, al, glm::dvec3(outward.x, 0.0, outward.y));
        }
    }
    if (faces) faces->insert(faces->end(), tris.begin(), tris.end());
}

// `lo` must not exceed `hi` on any axis, because the outward direction is taken from which of the
// two a face lies on.
void TrainTracks::add_box(MeshArrays& out, glm::dvec3 lo, glm::dvec3 hi) {
    // Each face: its four corners and its outward direction.
    for (int axis = 0; axis < 3; ++axis) {
        for (const double sign : {-1.0, 1.0}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<glm::dvec3, 4> c{};
            for (int k = 0; k < 4; ++k) {
                glm::dvec3 p;
                p[axis] = sign < 0 ? lo[axis] : hi[axis];
                // Corners 0 to 3 run (lo, lo), (hi, lo), (hi, hi), (lo, hi) in (u, v), round the
                // face without crossing, as `_quad` requires. Opposite faces use the same order,
                // and `_quad` fixes their winding from the normal.
                p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
                p[v] = (k >= 2) ? hi[v] : lo[v];
                c[k] = p;
            }
            glm::dvec3 n(0.0);
            n[axis] = sign;
            _quad(out, c[0], c[1], c[2], c[3], n);
        }
    }
}

// The model's origin is the mast's foot at the height of the track line, and +x points toward the
// track, matching the placements from `add_catenary`.
std::shared_ptr<engine::Mesh> TrainTracks::mast_mesh(engine::render::MaterialId material) {
    MeshArrays arrays;
    add_box(arrays, {-0.12, 0.0, -0.12}, {0.12, RAIL_TOP + WIRE_HEIGHT + 1.3, 0.12});
    // The two arms have fixed heights, while the pole and the hanger follow RAIL_TOP and
    // WIRE_HEIGHT, so a change to those constants calls for moving the arms as well.
    add_box(arrays, {0.0, 6.78, -0.04}, {3.0, 6.88, 0.04});
    add_box(arrays, {0.0, 6.03, -0.03}, {2.6, 6.10, 0.03});
    // At x = MAST_OFFSET the hanger stands over the track's centre line, where the wire runs, and
    // reaches from the wire up into the upper arm.
    add_box(arrays, {MAST_OFFSET - 0.02, RAIL_TOP + WIRE_HEIGHT, -0.02}, {MAST_OFFSET + 0.02, 6.83, 0.02});
    return RibbonMesher::to_mesh(arrays, material);
}

}  // namespace game
