#include "tools/citygen/tram_lines.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "tools/citygen/json_points.h"
#include "tools/citygen/stop_names.h"
#include "tools/citygen/tsv.h"

namespace citygen {

namespace {

using engine::io::Json;

constexpr std::string_view ROUTES_HEADER = "ref\tcolour\tdirection_id\tseq\tstop_area_id\tstop_name\tlon\tlat";

// Straight legs are cut into pieces no longer than the game's own resampling step, so that a
// grass bed or a deck in the middle of a leg gets its own segments.
constexpr double LEG_STEP = 5.0;  // m

// The platform beside the track: from the slab's edge outward, along the stop.
constexpr double PLATFORM_INNER = 1.9;   // m from the track's centre line
constexpr double PLATFORM_OUTER = 4.9;   // m
constexpr double PLATFORM_BEHIND = 44.0;  // m behind the stop: a whole tram stands at it
constexpr double PLATFORM_AHEAD = 2.0;   // m
constexpr double PLATFORM_STEP = 3.0;    // m between the outline's points along a curve

// A leg with more than this over the Loire and on no deck is taken over its bridge.
constexpr double WET_LEG = 20.0;  // m

// Path points to the millimetre: a curve's points lie a metre or two apart, and the game reads
// its radius from them.
constexpr double PATH_UNIT = 1e-8;  // degree

bool in_area(const OldTownArea& a, Vec2 p) {
    if (!point_in_ring(to_map(a.outer), p)) return false;
    return std::none_of(a.holes.begin(), a.holes.end(), [&](const std::vector<LonLat>& h) { return point_in_ring(to_map(h), p); });
}

// The runs of consecutive segments for which `on` holds, as {"from", "to", key: value}.
template <class On>
Json runs_of(std::size_t segments, const char* key, const Json& value, On on) {
    Json runs = Json::array();
    std::size_t i = 0;
    while (i < segments) {
        if (!on(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < segments && on(j)) ++j;
        runs.push_back({{"from", i}, {"to", j}, {key, value}});
        i = j;
    }
    return runs;
}

// Cumulative lengths along a path.
std::vector<double> distances_of(const Polyline& line) {
    std::vector<double> d(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i) d[i] = d[i - 1] + (line[i] - line[i - 1]).length();
    return d;
}

// The point and direction at `s` along a path.
std::pair<Vec2, Vec2> frame_at(const Polyline& line, const std::vector<double>& d, double s) {
    const auto it = std::upper_bound(d.begin(), d.end(), s);
    const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - d.begin()), 1, line.size() - 1);
    const double len = d[i] - d[i - 1];
    const double t = len > 1e-9 ? std::clamp((s - d[i - 1]) / len, 0.0, 1.0) : 0.0;
    return {line[i - 1] + (line[i] - line[i - 1]) * t, (line[i] - line[i - 1]).normalized()};
}

// The platform outline on the right of the track between s0 and s1, following its curves.
Ring platform_ring(const Polyline& line, const std::vector<double>& d, double s0, double s1) {
    std::vector<double> at;
    const int steps = std::max(1, static_cast<int>(std::ceil((s1 - s0) / PLATFORM_STEP)));
    for (int k = 0; k <= steps; ++k) at.push_back(s0 + (s1 - s0) * k / steps);
    Ring inner, outer;
    for (const double s : at) {
        const auto [p, dir] = frame_at(line, d, s);
        const Vec2 right = dir.left() * -1.0;
        inner.push_back(p + right * PLATFORM_INNER);
        outer.push_back(p + right * PLATFORM_OUTER);
    }
    Ring ring = inner;
    ring.insert(ring.end(), outer.rbegin(), outer.rend());
    return ring;
}

struct Corner {
    Vec2 d1, d2;        // unit directions of the incoming and outgoing legs
    double angle = 0.0;  // rad, how far the path turns there
};

Corner corner_at(const Polyline& c, std::size_t i) {
    Corner k;
    k.d1 = (c[i] - c[i - 1]).normalized();
    k.d2 = (c[i + 1] - c[i]).normalized();
    k.angle = std::acos(std::clamp(k.d1.dot(k.d2), -1.0, 1.0));
    return k;
}

// A corner whose arc would leave its legs less than this before the corner is left sharp: it
// turns by a degree or two at most.
constexpr double SHORTEST_TANGENT = 1.0;  // m

bool sharp(const Corner& k, double radius) { return radius * std::tan(k.angle / 2.0) < SHORTEST_TANGENT; }

void append_leg(Polyline& out, Vec2 to) {
    const Vec2 from = out.back();
    const int pieces = std::max(1, static_cast<int>(std::ceil((to - from).length() / LEG_STEP - 1e-9)));
    for (int k = 1; k <= pieces; ++k) out.push_back(from + (to - from) * (static_cast<double>(k) / pieces));
}

// The deck a leg should cross the Loire on: the TAN legs run straight from stop to stop, so a
// leg that crosses the river misses its bridge wherever the real track bends to reach it.
// Among the decks that are not footbridges, the one whose axis ends lie nearest the leg.
const Deck* deck_for_leg(const CityModel& city, Vec2 a, Vec2 b) {
    constexpr double REACH = 150.0;  // m: a deck farther from the leg is not its bridge
    const Deck* best = nullptr;
    double best_gap = REACH;
    for (const Deck& deck : city.decks) {
        if (deck.def.kind == "foot") continue;
        const double gap = std::max(distance_to_segment(deck.a, a, b), distance_to_segment(deck.b, a, b));
        if (gap < best_gap) {
            best_gap = gap;
            best = &deck;
        }
    }
    return best;
}

// The nearest point of `line` to p on a segment running p's way (`dir`), closer than `reach`.
std::optional<Vec2> beside(const Polyline& line, Vec2 p, Vec2 dir, double reach) {
    std::optional<Vec2> best;
    double nearest = reach;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const Vec2 a = line[k], b = line[k + 1];
        if (std::min(a.x, b.x) > p.x + reach || std::max(a.x, b.x) < p.x - reach || std::min(a.z, b.z) > p.z + reach ||
            std::max(a.z, b.z) < p.z - reach) {
            continue;
        }
        const Vec2 ab = b - a;
        const double len = ab.length();
        if (len <= 0.0 || ab.dot(dir) / len < SHARE_ALIGN) continue;
        const double t = std::clamp((p - a).dot(ab) / (len * len), 0.0, 1.0);
        const Vec2 q = a + ab * t;
        if (const double d = (p - q).length(); d < nearest) {
            nearest = d;
            best = q;
        }
    }
    return best;
}

}  // namespace

void share_track(Polyline& points, const std::vector<Polyline>& earlier) {
    const std::size_t n = points.size();
    if (n < 2) return;
    std::vector<std::optional<Vec2>> onto(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 dir = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const double len = dir.length();
        if (len <= 0.0) continue;
        dir = dir * (1.0 / len);
        double nearest = SAME_TRACK;
        for (const Polyline& line : earlier) {
            const std::optional<Vec2> q = beside(line, points[i], dir, nearest);
            if (!q) continue;
            nearest = (*q - points[i]).length();
            onto[i] = q;
        }
    }
    // Onto the other track over SHARE_TAPER from where the two come that close, as a switch does.
    const std::vector<double> d = distances_of(points);
    std::vector<double> from_free(n, INFINITY), to_free(n, INFINITY);
    for (std::size_t i = 0; i < n; ++i) {
        if (!onto[i]) {
            from_free[i] = 0.0;
        } else if (i > 0) {
            from_free[i] = from_free[i - 1] + (d[i] - d[i - 1]);
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        if (!onto[i]) {
            to_free[i] = 0.0;
        } else if (i + 1 < n) {
            to_free[i] = to_free[i + 1] + (d[i + 1] - d[i]);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!onto[i]) continue;
        const double w = std::min(1.0, std::min(from_free[i], to_free[i]) / SHARE_TAPER);
        points[i] = points[i] + (*onto[i] - points[i]) * w;
    }
}

std::optional<std::vector<TramRoute>> parse_tram_routes(std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\n'));
    if (first != ROUTES_HEADER && !(first.size() == ROUTES_HEADER.size() + 1 && first.starts_with(ROUTES_HEADER))) {
        engine::log::warning("CityGen", "lignes de tram : en-tête inattendu");
        return std::nullopt;
    }
    std::vector<TramRoute> routes;
    bool ok = true;
    tsv::for_each_row(text, [&](std::string_view line) {
        const std::vector<std::string_view> f = tsv::split(line);
        int direction = 0;
        TramStopPoint stop;
        if (f.size() != 8 || f[0].empty() || f[5].empty() || !tsv::number(f[2], direction) ||
            !tsv::number(f[6], stop.pos.lon) || !tsv::number(f[7], stop.pos.lat)) {
            ok = false;
            return;
        }
        stop.name = place_stop_name(f[5]);
        if (routes.empty() || routes.back().ref != f[0] || routes.back().direction != direction) {
            routes.push_back({std::string(f[0]), std::string(f[1]), direction, {}});
        }
        routes.back().stops.push_back(std::move(stop));
    });
    if (!ok) {
        engine::log::warning("CityGen", "lignes de tram : ligne illisible");
        return std::nullopt;
    }
    return routes;
}

std::optional<std::vector<TramRoute>> read_tram_routes() {
    const std::filesystem::path file = default_old_town_dir() / "tram_lines.tsv.zst";
    const std::optional<std::string> text = engine::io::read_zstd_file(file, "CityGen");
    if (!text) {
        engine::log::warning("CityGen", "lignes de tram illisibles : " + file.string());
        return std::nullopt;
    }
    return parse_tram_routes(*text);
}

TramTrack round_corners(const Polyline& vertices, double radius, double arc_step) {
    TramTrack track;
    const std::size_t n = vertices.size();
    if (n < 3) {
        track.points = vertices;
        for (std::size_t i = 0; i < n; ++i) track.vertex_points.push_back(i);
        return track;
    }
    // The corner points: each vertex pushed out along its bisector by how far the arc's middle
    // lies inside the corner. Moving one corner turns its neighbours' legs a little, so this
    // is repeated until the corners stand still.
    Polyline c = vertices;
    for (int pass = 0; pass < 100; ++pass) {
        double moved = 0.0;
        Polyline next = c;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Corner k = corner_at(c, i);
            if (sharp(k, radius)) {
                next[i] = vertices[i];
            } else {
                const Vec2 out = (k.d1 - k.d2).normalized();
                next[i] = vertices[i] + out * (radius * (1.0 / std::cos(k.angle / 2.0) - 1.0));
            }
            moved = std::max(moved, (next[i] - c[i]).length());
        }
        c = std::move(next);
        if (moved < 1e-7) break;
    }
    track.points.push_back(vertices.front());
    track.vertex_points.push_back(0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Corner k = corner_at(c, i);
        if (sharp(k, radius)) {
            append_leg(track.points, vertices[i]);
            track.vertex_points.push_back(track.points.size() - 1);
            continue;
        }
        const double tangent = radius * std::tan(k.angle / 2.0);
        const Vec2 inward = (k.d2 - k.d1).normalized();
        const Vec2 centre = c[i] + inward * (radius / std::cos(k.angle / 2.0));
        const Vec2 t1 = c[i] - k.d1 * tangent;
        append_leg(track.points, t1);
        const double a1 = std::atan2(t1.z - centre.z, t1.x - centre.x);
        const double sweep = (k.d1.cross(k.d2) > 0.0 ? 1.0 : -1.0) * k.angle;
        // An even number of steps puts the arc's middle, the vertex itself, on a point.
        const int half = std::max(1, static_cast<int>(std::ceil(radius * k.angle / (2.0 * arc_step))));
        for (int m = 1; m <= 2 * half; ++m) {
            if (m == half) {
                track.points.push_back(vertices[i]);
                track.vertex_points.push_back(track.points.size() - 1);
                continue;
            }
            const double a = a1 + sweep * m / (2.0 * half);
            track.points.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    }
    append_leg(track.points, vertices.back());
    track.vertex_points.push_back(track.points.size() - 1);
    return track;
}

std::vector<TramTrack> tram_tracks(const std::vector<TramRoute>& routes, const CityModel& city, const WaterRaster& water) {
    const auto on_loire = [&](Vec2 p) {
        const int body = water.body_at(to_lonlat(p));
        return body > 0 && static_cast<std::size_t>(body) <= city.bodies.size() &&
               city.bodies[static_cast<std::size_t>(body) - 1].name == "La Loire";
    };
    // Metres of a straight leg over the Loire and on no deck.
    const auto water_off_decks = [&](Vec2 a, Vec2 b) {
        constexpr double STEP = 2.0;  // m
        const int steps = std::max(1, static_cast<int>(std::ceil((b - a).length() / STEP)));
        double wet = 0.0;
        for (int k = 0; k < steps; ++k) {
            const Vec2 p = a + (b - a) * ((k + 0.5) / steps);
            if (!on_loire(p)) continue;
            const bool decked = std::any_of(city.decks.begin(), city.decks.end(), [&](const Deck& d) { return point_in_ring(d.outline, p); });
            if (!decked) wet += (b - a).length() / steps;
        }
        return wet;
    };
    std::vector<TramTrack> tracks;
    std::vector<Polyline> laid;
    for (const TramRoute& route : routes) {
        if (route.stops.size() < 2) continue;
        // The path's vertices: the stops, and the two ends of a deck's axis on a leg that would
        // otherwise run over the Loire off its bridge.
        Polyline vertices;
        std::vector<std::size_t> stop_vertex;
        for (const TramStopPoint& s : route.stops) {
            const Vec2 p = to_map(s.pos);
            if (!vertices.empty()) {
                const Vec2 from = vertices.back();
                if (water_off_decks(from, p) > WET_LEG) {
                    if (const Deck* deck = deck_for_leg(city, from, p)) {
                        const bool forward = (deck->b - deck->a).dot(p - from) >= 0.0;
                        vertices.push_back(forward ? deck->a : deck->b);
                        vertices.push_back(forward ? deck->b : deck->a);
                    }
                }
            }
            stop_vertex.push_back(vertices.size());
            vertices.push_back(p);
        }
        // TAN draws both directions through the same stop points: each direction's track runs
        // to the right of that line, so a street's two tracks lie a double track's width apart.
        TramTrack track = round_corners(vertices);
        track.points = offset_polyline(track.points, -TRAM_TRACK_SIDE);
        share_track(track.points, laid);
        laid.push_back(track.points);
        track.stop_vertices = std::move(stop_vertex);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

Json tram_lines_json(const std::vector<TramRoute>& routes, const CityModel& city, const WaterRaster& water,
                     const OldTown& town) {
    std::vector<const OldTownArea*> grass;
    for (const OldTownArea& a : town.areas) {
        if (a.kind == "place" && a.use == "grass") grass.push_back(&a);
    }
    const std::vector<TramTrack> tracks = tram_tracks(routes, city, water);
    Json lines = Json::array();
    std::size_t next = 0;
    for (const TramRoute& route : routes) {
        if (route.stops.size() < 2) continue;
        const TramTrack& track = tracks[next++];
        const std::vector<std::size_t>& stop_vertex = track.stop_vertices;
        const Polyline& pts = track.points;
        const std::size_t segments = pts.size() - 1;
        const auto middle = [&](std::size_t i) { return (pts[i] + pts[i + 1]) * 0.5; };

        Json record;
        record["relation"] = "tram" + route.ref + "_" + std::to_string(route.direction);
        record["ref"] = route.ref;
        record["name"] = route.stops.front().name + " → " + route.stops.back().name;
        record["colour"] = route.colour;
        Json points = Json::array();
        for (const Vec2& p : pts) points.push_back(lonlat_json(to_lonlat(p), PATH_UNIT));
        record["points"] = std::move(points);

        // A deck the line runs on: the segments inside its outline, when some of them pass over
        // water (the Loire's bridges, the trams' own decks over the narrower waters).
        std::vector<bool> bridge(segments, false);
        for (const Deck& deck : city.decks) {
            std::vector<bool> inside(segments, false);
            bool wet = false;
            for (std::size_t i = 0; i < segments; ++i) {
                inside[i] = point_in_ring(deck.outline, middle(i));
                wet = wet || (inside[i] && water.body_at(to_lonlat(middle(i))) > 0);
            }
            if (!wet) continue;
            for (std::size_t i = 0; i < segments; ++i) bridge[i] = bridge[i] || inside[i];
        }
        Json structures = runs_of(segments, "kind", "bridge", [&](std::size_t i) { return bridge[i]; });
        if (!structures.empty()) record["structures"] = std::move(structures);
        Json surfaces = runs_of(segments, "surface", "grass", [&](std::size_t i) {
            return std::any_of(grass.begin(), grass.end(), [&](const OldTownArea* a) { return in_area(*a, middle(i)); });
        });
        if (!surfaces.empty()) record["surfaces"] = std::move(surfaces);

        Json stop_list = Json::array();
        for (const TramStopPoint& s : route.stops) {
            stop_list.push_back({{"name", s.name}, {"lon", round_to(s.pos.lon, 1e-7)}, {"lat", round_to(s.pos.lat, 1e-7)}});
        }
        record["stops"] = std::move(stop_list);

        const std::vector<double> d = distances_of(pts);
        Json platforms = Json::array();
        for (std::size_t k = 0; k < stop_vertex.size(); ++k) {
            const double s = d[track.vertex_points[stop_vertex[k]]];
            // At the first stop a tram waits with its head ahead of the stop; elsewhere it
            // stops with its head at the stop.
            const double s0 = k == 0 ? 0.0 : std::max(0.0, s - PLATFORM_BEHIND);
            const double s1 = k == 0 ? std::min(d.back(), PLATFORM_BEHIND + PLATFORM_AHEAD) : std::min(d.back(), s + PLATFORM_AHEAD);
            Json ring = Json::array();
            for (const Vec2& p : platform_ring(pts, d, s0, s1)) ring.push_back(lonlat_json(to_lonlat(p)));
            platforms.push_back(std::move(ring));
        }
        record["platforms"] = std::move(platforms);
        lines.push_back(std::move(record));
    }
    Json headways = Json::object();
    for (const TramHeadway& h : TRAM_HEADWAYS) {
        const bool served = std::any_of(routes.begin(), routes.end(), [&](const TramRoute& r) { return r.ref == h.ref; });
        if (served) headways[h.ref] = h.seconds;
    }
    return Json{{"lines", std::move(lines)}, {"headways", std::move(headways)}};
}

bool write_tram_lines(const CityModel& city, const WaterRaster& water, const OldTown& town,
                      const std::filesystem::path& data_dir) {
    const std::optional<std::vector<TramRoute>> routes = read_tram_routes();
    if (!routes) return false;
    return engine::io::write_json(data_dir / TRAM_LINES_FILE, tram_lines_json(*routes, city, water, town), "CityGen");
}

}  // namespace citygen
