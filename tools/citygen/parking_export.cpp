#include "tools/citygen/parking_export.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json_file.h"
#include "tools/citygen/map_format.h"
#include "tools/citygen/road_graph_export.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

namespace {

using engine::io::Json;
using engine::map::RoadKind;

// Streets where cars park along the kerbs; never round a roundabout's ring.
bool parks_along(const Road& r) {
    if (is_ring(r)) return false;
    switch (r.info.kind) {
        case RoadKind::secondary: case RoadKind::tertiary: case RoadKind::residential:
        case RoadKind::living_street: case RoadKind::unclassified:
            break;
        default:
            return false;
    }
    if ((r.info.flags & (engine::map::ROAD_BRIDGE | engine::map::ROAD_TUNNEL)) != 0 || r.info.layer != 0) return false;
    return r.line.size() >= 2 && r.info.width > 0.0F;
}

// Roads a parked car must keep off: every one but the paths for walkers and cyclists.
bool blocks_parking(const Road& r) {
    return r.info.kind != RoadKind::footway && r.info.kind != RoadKind::path && r.info.kind != RoadKind::cycleway &&
           r.line.size() >= 2;
}

// --- where walkers step off the kerb: the ends of the walking lines the game lays on each tile
// (a street's sidewalks stopped short of its junctions, cut at the tile's edges; a footway
// stopped at the sidewalk of the street it meets) and the street crossings it offers between
// them, from an end to another line's end a few metres to sixteen away.

bool is_walk(RoadKind k) { return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::steps || k == RoadKind::path; }

// Roads with a carriageway, as the walking lines stop at them.
bool is_carriageway(const Road& r) { return !is_walk(r.info.kind) && r.info.kind != RoadKind::cycleway && r.line.size() >= 2; }

struct WalkEnd {
    Vec2 at;
    int line = 0;
};

struct WalkEnds {
    std::vector<WalkEnd> ends;
    std::vector<double> lengths;  // m, by line

    void add_line(Vec2 a, Vec2 b, double length) {
        const int id = static_cast<int>(lengths.size());
        lengths.push_back(length);
        ends.push_back({a, id});
        ends.push_back({b, id});
    }
};

// The vertices of the carriageways, for the junctions a sidewalk stops short of.
class RoadPoints {
public:
    explicit RoadPoints(const CityModel& city) : grid_(4.0) {
        for (size_t k = 0; k < city.roads.size(); ++k) {
            const Road& r = city.roads[k];
            if (!is_carriageway(r)) continue;
            for (const Vec2& p : r.line) {
                grid_.add(Rect{p.x, p.z, p.x, p.z}, static_cast<int>(points_.size()));
                points_.push_back({p, static_cast<int>(k), 0.5 * std::max(static_cast<double>(r.info.width), 1.0)});
            }
        }
    }

    // m a sidewalk of road `own` stops short of its end at p: to the sidewalk centre line of the
    // widest other carriageway meeting there; 0 where none does.
    [[nodiscard]] double set_back(Vec2 p, int own) const {
        double widest = -1.0;
        grid_.any_cell(Rect{p.x - JUNCTION, p.z - JUNCTION, p.x + JUNCTION, p.z + JUNCTION}, [&](const std::vector<int>& ids) {
            for (const int i : ids) {
                const Point& q = points_[static_cast<size_t>(i)];
                if (q.road != own && (q.at - p).length() < JUNCTION) widest = std::max(widest, q.half);
            }
            return false;
        });
        return widest < 0.0 ? 0.0 : widest + 0.5 * PARKING_SIDEWALK;
    }

private:
    static constexpr double JUNCTION = 0.5;  // m, road points this close meet
    struct Point {
        Vec2 at;
        int road;
        double half;
    };
    CellGrid grid_;
    std::vector<Point> points_;
};

// The carriageways a sidewalk may not run alongside: where two carriageways of one street part
// or meet, the game cuts the sidewalk laid beside one where it would run in the other.
class Alongside {
public:
    explicit Alongside(const CityModel& city) : grid_(16.0) {
        for (size_t k = 0; k < city.roads.size(); ++k) {
            const Road& r = city.roads[k];
            if (!is_carriageway(r) || (r.info.flags & engine::map::ROAD_TUNNEL) != 0) continue;
            const double reach = 0.5 * std::max(static_cast<double>(r.info.width), 1.0) + 0.5 * PARKING_SIDEWALK;
            for (size_t i = 1; i < r.line.size(); ++i) {
                const Vec2 a = r.line[i - 1], b = r.line[i];
                if ((b - a).length() < 1e-6) continue;
                grid_.add(Rect{std::min(a.x, b.x) - reach, std::min(a.z, b.z) - reach, std::max(a.x, b.x) + reach,
                               std::max(a.z, b.z) + reach},
                          static_cast<int>(pieces_.size()));
                pieces_.push_back({a, b, reach, static_cast<int>(k), (r.info.flags & engine::map::ROAD_BRIDGE) != 0});
            }
        }
    }

    // Whether p, on a sidewalk of road `own` going along `dir`, stands nearer another carriageway
    // running within 30° of it than that one's sidewalk centre line.
    [[nodiscard]] bool at(Vec2 p, Vec2 dir, int own, bool bridge) const {
        return grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int i : ids) {
                const Piece& c = pieces_[static_cast<size_t>(i)];
                if (c.road == own || c.bridge != bridge) continue;
                if (std::abs((c.b - c.a).normalized().dot(dir)) < 0.866) continue;
                if (distance_to_segment(p, c.a, c.b) < c.reach - 1e-3) return true;
            }
            return false;
        });
    }

private:
    struct Piece {
        Vec2 a, b;
        double reach;
        int road;
        bool bridge;
    };
    CellGrid grid_;
    std::vector<Piece> pieces_;
};

// The stretches of a sidewalk line that keep out of the carriageways alongside it, each with
// its ends and length, at least 0.5 m long.
void add_free_stretches(const Polyline& walk, double start, double end, int own, bool bridge, const Alongside& alongside,
                        WalkEnds& out) {
    constexpr double STEP = 0.5;  // m between the points looked at
    const double length = polyline_length(walk);
    if (length - start - end < 0.5) return;
    double from = -1.0;  // where the free stretch began, none yet
    const auto close = [&](double to) {
        if (from >= 0.0 && to - from >= 0.5) out.add_line(point_along(walk, from), point_along(walk, to), to - from);
        from = -1.0;
    };
    for (double d = start;; d = std::min(d + STEP, length - end)) {
        const Vec2 p = point_along(walk, d);
        const Vec2 dir = (point_along(walk, std::min(d + 0.1, length)) - point_along(walk, std::max(d - 0.1, 0.0))).normalized();
        const bool free = !alongside.at(p, dir, own, bridge);
        if (free && from < 0.0) from = d;
        if (!free) close(d);
        if (d >= length - end) break;
    }
    close(length - end);
}

// m to take off a walk's end that lies in a carriageway, to where it first stands clear of
// every carriageway's sidewalk centre line (8 m at most); 0 for an end off the carriageways.
double into_carriageways(const Polyline& line, const SegmentIndex& reach, bool from_end) {
    constexpr double STEP = 0.25;
    constexpr double MAX_OFF = 8.0;
    const Vec2 tip = from_end ? line.back() : line.front();
    if (reach.clearance(tip, 12.0) >= -0.5 * PARKING_SIDEWALK) return 0.0;
    const double length = polyline_length(line);
    for (double d = STEP; d < std::min(length, MAX_OFF); d += STEP) {
        if (reach.clearance(point_along(line, from_end ? length - d : d), 12.0) >= 0.0) return d;
    }
    return std::min(length, MAX_OFF);
}

// The sidewalks and walks of one tile piece of road k.
void add_piece_ends(const Road& r, int k, const Polyline& piece, const RoadPoints& junctions, const SegmentIndex& reach,
                    const Alongside& alongside, WalkEnds& out) {
    const double length = polyline_length(piece);
    if (is_walk(r.info.kind)) {
        const double start = into_carriageways(piece, reach, false);
        const double end = into_carriageways(piece, reach, true);
        if (length - start - end >= 0.5) out.add_line(point_along(piece, start), point_along(piece, length - end), length - start - end);
        return;
    }
    const double start = junctions.set_back(piece.front(), k);
    const double end = junctions.set_back(piece.back(), k);
    const double width = std::max(static_cast<double>(r.info.width), 1.0);
    for (const auto& [flag, side] : {std::pair{engine::map::ROAD_SIDEWALK_LEFT, 1.0}, std::pair{engine::map::ROAD_SIDEWALK_RIGHT, -1.0}}) {
        if ((r.info.flags & flag) == 0) continue;
        const Polyline walk = offset_polyline(piece, side * 0.5 * (width + PARKING_SIDEWALK));
        add_free_stretches(walk, start, end, k, (r.info.flags & engine::map::ROAD_BRIDGE) != 0, alongside, out);
    }
}

// Every walking line's end, and the crossings between them, as segments: a car keeps
// PARKING_CROSSING_CLEAR off them.
SegmentIndex street_crossings(const CityModel& city) {
    const RoadPoints junctions(city);
    const Alongside alongside(city);
    // Where a walk's end stands in a carriageway: within its sidewalk centre line, on its level.
    SegmentIndex reach_ground(32.0), reach_bridge(32.0);
    for (const Road& r : city.roads) {
        if (!is_carriageway(r) || (r.info.flags & engine::map::ROAD_TUNNEL) != 0) continue;
        SegmentIndex& reach = (r.info.flags & engine::map::ROAD_BRIDGE) != 0 ? reach_bridge : reach_ground;
        const double half = 0.5 * std::max(static_cast<double>(r.info.width), 1.0) + 0.5 * PARKING_SIDEWALK;
        for (size_t i = 1; i < r.line.size(); ++i) reach.add(r.line[i - 1], r.line[i], half, 0);
    }
    WalkEnds walks;
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        if (r.line.size() < 2 || (r.info.flags & engine::map::ROAD_TUNNEL) != 0) continue;
        if (!is_walk(r.info.kind) && (r.info.kind == RoadKind::cycleway ||
                                      (r.info.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0)) {
            continue;
        }
        const SegmentIndex& reach = (r.info.flags & engine::map::ROAD_BRIDGE) != 0 ? reach_bridge : reach_ground;
        // The tiles cut every line at their edges.
        const Rect box = bounds_of(r.line);
        const auto tile = [](double v) { return static_cast<int>(std::floor(v / TILE_SIZE_M)); };
        for (int ty = tile(box.min_z); ty <= tile(box.max_z); ++ty) {
            for (int tx = tile(box.min_x); tx <= tile(box.max_x); ++tx) {
                const Rect t{tx * TILE_SIZE_M, ty * TILE_SIZE_M, (tx + 1) * TILE_SIZE_M, (ty + 1) * TILE_SIZE_M};
                for (const Polyline& piece : clip_polyline(r.line, t)) {
                    if (piece.size() >= 2) add_piece_ends(r, static_cast<int>(k), piece, junctions, reach, alongside, walks);
                }
            }
        }
    }
    CellGrid grid(PARKING_CROSS_REACH);
    for (size_t i = 0; i < walks.ends.size(); ++i) {
        const Vec2 p = walks.ends[i].at;
        grid.add(Rect{p.x, p.z, p.x, p.z}, static_cast<int>(i));
    }
    SegmentIndex crossings(32.0);
    for (const WalkEnd& e : walks.ends) {
        crossings.add(e.at, e.at, 0.0, 0);
        const double r = PARKING_CROSS_REACH;
        grid.any_cell(Rect{e.at.x - r, e.at.z - r, e.at.x + r, e.at.z + r}, [&](const std::vector<int>& ids) {
            for (const int i : ids) {
                const WalkEnd& o = walks.ends[static_cast<size_t>(i)];
                const double d = (o.at - e.at).length();
                // Each crossing once, from the end of the lower line.
                if (o.line <= e.line || d < PARKING_JOIN_REACH || d >= PARKING_CROSS_REACH) continue;
                if (walks.lengths[static_cast<size_t>(o.line)] <= PARKING_CROSS_MIN_LINE &&
                    walks.lengths[static_cast<size_t>(e.line)] <= PARKING_CROSS_MIN_LINE) {
                    continue;
                }
                crossings.add(e.at, o.at, 0.0, 0);
            }
            return false;
        });
    }
    return crossings;
}

Ring footprint(Vec2 c, Vec2 fwd) {
    const Vec2 side = fwd.left();
    const Vec2 f = fwd * PARKING_HALF_LENGTH;
    const Vec2 s = side * PARKING_HALF_WIDTH;
    return {c + f + s, c + f - s, c - f - s, c - f + s};
}

// Whether the ring keeps out of the street's traffic lanes, `lanes_half` m each side of its line
// (on a bend a car beside one stretch reaches into the next one's lanes).
bool clear_of_lanes(const Road& r, const Ring& ring, double lanes_half) {
    for (size_t i = 1; i < r.line.size(); ++i) {
        if (segment_ring_distance(r.line[i - 1], r.line[i], ring) < lanes_half - 0.01) return false;
    }
    return true;
}

// Places along one side of a street, `depth` m of each car in its carriageway: side +1 is the
// right of the direction of its points. The street's own carriageway and sidewalks (its segments
// tagged `tag`) are left out of the clearance, the row stands astride them, but not its lanes.
void lay_side(const Road& r, int tag, int side, double depth, const SegmentIndex& roads, const SegmentIndex& walks,
              const SegmentIndex& crossings, std::vector<ParkingSpot>& out) {
    double length = 0.0;
    for (size_t i = 1; i < r.line.size(); ++i) length += (r.line[i] - r.line[i - 1]).length();
    const double offset = 0.5 * r.info.width - depth + PARKING_HALF_WIDTH;
    // Cars face the traffic of their side; on a one-way street, its one direction.
    const bool along = r.info.oneway == 0 ? side > 0 : r.info.oneway > 0;
    double travelled = 0.0;
    double next = PARKING_END_CLEAR + PARKING_HALF_LENGTH;
    for (size_t i = 1; i < r.line.size(); ++i) {
        const Vec2 a = r.line[i - 1];
        const Vec2 d = r.line[i] - a;
        const double seg = d.length();
        if (seg < 1e-6) continue;
        const Vec2 dir = d * (1.0 / seg);
        const Vec2 right{-dir.z, dir.x};
        while (next <= travelled + seg && next <= length - PARKING_END_CLEAR - PARKING_HALF_LENGTH) {
            const Vec2 c = a + dir * (next - travelled) + right * (side * offset);
            const Vec2 fwd = along ? dir : dir * -1.0;
            next += PARKING_STEP;
            const Ring ring = footprint(c, fwd);
            if (roads.clearance(ring, 12.0, tag) < 0.05 || walks.clearance(ring, 12.0, tag) < 0.05 ||
                crossings.clearance(ring, 12.0) < PARKING_CROSSING_CLEAR || !clear_of_lanes(r, ring, 0.5 * r.info.width - depth))
                continue;
            // The sidewalk lies across the kerb, away from the street's line.
            const double sidewalk_left = (right * static_cast<double>(side)).dot(fwd.left());
            out.push_back({c, std::atan2(fwd.x, fwd.z), sidewalk_left > 0.0 ? depth : -depth});
        }
        travelled += seg;
    }
}

}  // namespace

double kerb_parking_depth(const Road& r, int lanes) {
    if (!parks_along(r) || (r.info.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0) return 0.0;
    const double room = 0.5 * (r.info.width - PARKING_MIN_LANE * std::max(lanes, 1));
    return room < PARKING_MIN_IN - 1e-6 ? 0.0 : std::min(room, PARKING_MAX_IN);
}

std::vector<ParkingSpot> lay_parking(const CityModel& city) {
    SegmentIndex roads(32.0);
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        if (!blocks_parking(r)) continue;
        for (size_t i = 1; i < r.line.size(); ++i) roads.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, static_cast<int>(k));
    }
    // And the sidewalks of the other streets: a car by a junction would stand on the walkers'
    // line round the corner.
    SegmentIndex walks(32.0);
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        if (!blocks_parking(r) || (r.info.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0) continue;
        const double half = 0.5 * r.info.width + PARKING_SIDEWALK;
        for (size_t i = 1; i < r.line.size(); ++i) walks.add(r.line[i - 1], r.line[i], half, static_cast<int>(k));
    }
    const SegmentIndex crossings = street_crossings(city);
    std::vector<ParkingSpot> spots;
    for (size_t k = 0; k < city.roads.size(); ++k) {
        const Road& r = city.roads[k];
        const double depth = kerb_parking_depth(r, driven_lanes(r.info));
        if (depth <= 0.0) continue;
        const int tag = blocks_parking(r) ? static_cast<int>(k) : -1;
        if ((r.info.flags & engine::map::ROAD_SIDEWALK_RIGHT) != 0) lay_side(r, tag, 1, depth, roads, walks, crossings, spots);
        if ((r.info.flags & engine::map::ROAD_SIDEWALK_LEFT) != 0) lay_side(r, tag, -1, depth, roads, walks, crossings, spots);
    }
    return spots;
}

bool write_parking(const CityModel& city, const std::filesystem::path& dir) {
    Json places = Json::array();
    for (const ParkingSpot& s : lay_parking(city)) {
        const LonLat g = to_lonlat(s.pos);
        places.push_back(Json::array({std::round(g.lon * 1e7) / 1e7, std::round(g.lat * 1e7) / 1e7,
                                      std::round(s.yaw * 180.0 / M_PI * 10.0) / 10.0, std::round(s.in * 100.0) / 100.0}));
    }
    Json file = {{"version", 1}, {"places", std::move(places)}};
    return engine::io::write_json(dir / "roads" / "parking.json", file, "CityGen", engine::io::JsonWriteStyle{.indent = -1});
}

}  // namespace citygen
