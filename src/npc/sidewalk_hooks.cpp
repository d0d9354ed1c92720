#include "src/npc/sidewalk_hooks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/map/tile_node.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/surface_height.h"
#include "src/systems/tile_ground_shaper.h"

namespace game {

namespace {

using engine::map::RoadKind;
using engine::map::TileRoad;

bool is_walk(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::steps || k == RoadKind::path;
}

// The car roads meeting at each road point of the tile: how many, and their half carriageways.
class Junctions {
public:
    explicit Junctions(const std::vector<TileRoad>& roads) {
        for (size_t r = 0; r < roads.size(); ++r) {
            const TileRoad& road = roads[r];
            if (is_walk(road.kind) || road.kind == RoadKind::cycleway) continue;
            for (const engine::map::TilePoint& p : road.points) {
                Meeting& m = at_[key(p.x, p.z)];
                if (m.last_road != static_cast<int>(r)) {
                    m.last_road = static_cast<int>(r);
                    ++m.roads;
                }
                m.half_widths.emplace_back(static_cast<int>(r), std::max(road.width, 1.0F) * 0.5);
            }
        }
    }

    // m to stop a sidewalk of road `r` short of its end at (x, z): to the crossing road's
    // sidewalk centre line; 0 when no other road meets there.
    [[nodiscard]] double set_back(int r, double x, double z) const {
        const auto it = at_.find(key(x, z));
        if (it == at_.end() || it->second.roads < 2) return 0.0;
        double widest = 0.0;
        for (const auto& [road, half] : it->second.half_widths) {
            if (road != r) widest = std::max(widest, half);
        }
        return widest + TileGroundShaper::SIDEWALK_WIDTH * 0.5;
    }

private:
    struct Meeting {
        int roads = 0;
        int last_road = -1;
        std::vector<std::pair<int, double>> half_widths;
    };
    static std::pair<long long, long long> key(double x, double z) {
        return {std::llround(x / SidewalkHooks::CORNER_REACH), std::llround(z / SidewalkHooks::CORNER_REACH)};
    }
    std::map<std::pair<long long, long long>, Meeting> at_;
};

// The tile's carriageways alongside which a sidewalk may not run: where two carriageways of one
// street part or meet, the sidewalk laid beside one would otherwise run in the other.
class Carriageways {
public:
    Carriageways(const std::vector<TileRoad>& roads, glm::dvec3 origin) {
        for (size_t r = 0; r < roads.size(); ++r) {
            const TileRoad& road = roads[r];
            if (is_walk(road.kind) || road.kind == RoadKind::cycleway || (road.flags & engine::map::ROAD_TUNNEL) != 0) continue;
            const double reach = std::max(road.width, 1.0F) * 0.5 + TileGroundShaper::SIDEWALK_WIDTH * 0.5;
            for (size_t i = 1; i < road.points.size(); ++i) {
                const glm::dvec2 a(origin.x + road.points[i - 1].x, origin.z + road.points[i - 1].z);
                const glm::dvec2 b(origin.x + road.points[i].x, origin.z + road.points[i].z);
                if (glm::length(b - a) < 1e-6) continue;
                const int index = static_cast<int>(pieces_.size());
                pieces_.push_back({a, b, reach, static_cast<int>(r), (road.flags & engine::map::ROAD_BRIDGE) != 0});
                const glm::ivec2 lo = cell(glm::min(a, b) - reach), hi = cell(glm::max(a, b) + reach);
                for (int x = lo.x; x <= hi.x; ++x) {
                    for (int z = lo.y; z <= hi.y; ++z) cells_[{x, z}].push_back(index);
                }
            }
        }
    }

    // Whether p, on a sidewalk of road `own` going along `dir` (unit, x and z), stands nearer
    // another carriageway running alongside than that carriageway's own sidewalk centre line.
    // Roads that cross the sidewalk (a side street, a driveway) do not count: their junctions
    // stop it short, or it crosses them.
    [[nodiscard]] bool alongside(glm::dvec2 p, glm::dvec2 dir, int own, bool bridge) const {
        const auto it = cells_.find(key(cell(p)));
        if (it == cells_.end()) return false;
        for (const int index : it->second) {
            const Piece& c = pieces_[static_cast<size_t>(index)];
            if (c.road == own || c.bridge != bridge) continue;
            const glm::dvec2 ab = c.b - c.a;
            const double len = glm::length(ab);
            if (std::abs(glm::dot(ab / len, dir)) < PARALLEL) continue;
            const double t = std::clamp(glm::dot(p - c.a, ab) / (len * len), 0.0, 1.0);
            if (glm::length(p - (c.a + ab * t)) < c.reach - 1e-3) return true;
        }
        return false;
    }

    // Whether p stands nearer a carriageway on its level (`bridge`), whichever way it runs,
    // than its sidewalk centre line, less `slack` m.
    [[nodiscard]] bool inside(glm::dvec2 p, bool bridge, double slack = 0.0) const {
        const auto it = cells_.find(key(cell(p)));
        if (it == cells_.end()) return false;
        for (const int index : it->second) {
            const Piece& c = pieces_[static_cast<size_t>(index)];
            if (c.bridge != bridge) continue;
            const glm::dvec2 ab = c.b - c.a;
            const double t = std::clamp(glm::dot(p - c.a, ab) / glm::dot(ab, ab), 0.0, 1.0);
            if (glm::length(p - (c.a + ab * t)) < c.reach - slack - 1e-3) return true;
        }
        return false;
    }

private:
    static constexpr double CELL = 16.0;      // m
    static constexpr double PARALLEL = 0.866;  // cosine of the widest angle that runs alongside (30°)
    struct Piece {
        glm::dvec2 a, b;
        double reach;
        int road;
        bool bridge;
    };
    static glm::ivec2 cell(glm::dvec2 p) { return {static_cast<int>(std::floor(p.x / CELL)), static_cast<int>(std::floor(p.y / CELL))}; }
    static std::pair<int, int> key(glm::ivec2 c) { return {c.x, c.y}; }
    std::vector<Piece> pieces_;
    std::map<std::pair<int, int>, std::vector<int>> cells_;
};

float planar(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The point `d` m along the polyline from its first point (heights interpolated).
glm::vec3 along(const std::vector<glm::vec3>& pts, double d, size_t& segment) {
    for (segment = 0; segment + 1 < pts.size(); ++segment) {
        const float seg = planar(pts[segment], pts[segment + 1]);
        if (d <= seg || segment + 2 == pts.size()) {
            const float t = seg > 1e-6f ? std::clamp(static_cast<float>(d) / seg, 0.0f, 1.0f) : 0.0f;
            return pts[segment] + (pts[segment + 1] - pts[segment]) * t;
        }
        d -= seg;
    }
    return pts.back();
}

// The polyline without its first `start` and last `end` m; empty when nothing is left.
std::vector<glm::vec3> trimmed(const std::vector<glm::vec3>& pts, double start, double end) {
    const double total = SidewalkNetwork::length_of(pts);
    if (pts.size() < 2 || total - start - end < 0.5) return {};
    if (start <= 0.0 && end <= 0.0) return pts;
    size_t first = 0, last = 0;
    const glm::vec3 a = along(pts, start, first);
    const glm::vec3 b = along(pts, total - end, last);
    std::vector<glm::vec3> out{a};
    for (size_t i = first + 1; i <= last; ++i) out.push_back(pts[i]);
    out.push_back(b);
    return out;
}

void add_line(TileSidewalks& out, std::vector<glm::vec3> line, double width) {
    if (line.size() < 2) return;
    out.lines.push_back(std::move(line));
    out.widths.push_back(static_cast<float>(width));
}

// The stretches of a sidewalk of road `own` that keep out of the carriageways running alongside
// it, each at least 0.5 m long; the line itself, untouched, when it keeps out all along.
std::vector<std::vector<glm::vec3>> outside_carriageways(const std::vector<glm::vec3>& line, const Carriageways& roads, int own,
                                                         bool bridge) {
    constexpr double STEP = 0.25;  // m between the points looked at
    std::vector<std::vector<glm::vec3>> out;
    std::vector<glm::vec3> piece;
    bool cut = false, first = true;
    const auto close = [&] {
        if (piece.size() >= 2 && SidewalkNetwork::length_of(piece) >= 0.5) out.push_back(std::move(piece));
        piece.clear();
    };
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const glm::vec3 a = line[i], b = line[i + 1];
        const double len = planar(a, b);
        if (len < 1e-6) continue;
        const glm::dvec2 dir = glm::dvec2(b.x - a.x, b.z - a.z) / len;
        const int n = std::max(1, static_cast<int>(std::ceil(len / STEP)));
        glm::vec3 last_free = a;
        bool free_before = !piece.empty();
        if (first) {
            first = false;
            free_before = !roads.alongside({a.x, a.z}, dir, own, bridge);
            if (free_before) piece.push_back(a);
            else cut = true;
        }
        for (int k = 1; k <= n; ++k) {
            const glm::vec3 q = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
            const bool free = !roads.alongside({q.x, q.z}, dir, own, bridge);
            if (free && !free_before) piece.push_back(q);                    // out of it again
            else if (!free && free_before) {                                 // into it
                cut = true;
                if (piece.empty() || piece.back() != last_free) piece.push_back(last_free);
                close();
            } else if (free && k == n) piece.push_back(q);                   // a point of the line
            if (!free) cut = true;
            if (free) last_free = q;
            free_before = free;
        }
    }
    close();
    if (!cut) return {line};
    return out;
}

void lay_sidewalks(TileSidewalks& out, const TileRoad& road, int r, const Junctions& junctions, const Carriageways& roads,
                   glm::dvec3 origin) {
    const RoadMeshProfile profile = TileGroundShaper::road_profile(road, origin);
    if (profile.points.size() < 2) return;
    const double width = std::max(road.width, 1.0F);
    const bool on_bridge = (road.flags & engine::map::ROAD_BRIDGE) != 0;
    // Off bridges the sidewalk stands on its kerb; the deck builder lays its own level walks.
    const double rise = SurfaceHeight::ROAD_LIFT + (on_bridge ? 0.0 : TileGroundShaper::KERB_HEIGHT);
    const engine::map::TilePoint first = road.points.front(), last = road.points.back();
    const double start = junctions.set_back(r, first.x, first.z);
    const double end = junctions.set_back(r, last.x, last.z);
    for (const auto& [flag, side] : {std::pair{engine::map::ROAD_SIDEWALK_LEFT, 1.0}, std::pair{engine::map::ROAD_SIDEWALK_RIGHT, -1.0}}) {
        if ((road.flags & flag) == 0) continue;
        const std::vector<double>& edge = side > 0.0 ? profile.left : profile.right;
        const std::vector<glm::dvec2> walk =
            RibbonMesher::offset_polyline(profile.points, side * (width + TileGroundShaper::SIDEWALK_WIDTH) / 2.0);
        std::vector<glm::vec3> line;
        line.reserve(walk.size());
        for (size_t j = 0; j < walk.size(); ++j) {
            line.emplace_back(origin.x + walk[j].x, edge[j] + rise, origin.z + walk[j].y);
        }
        for (std::vector<glm::vec3>& piece : outside_carriageways(trimmed(line, start, end), roads, r, on_bridge)) {
            add_line(out, std::move(piece), TileGroundShaper::SIDEWALK_WIDTH);
        }
    }
}

// m to take off a walk's first point (`from_end`: its last) that lies in a carriageway: to where
// the walk first stands clear of every carriageway, by the street's sidewalk centre line, and
// at most MAX_OFF; 0 for an end off the carriageways.
double into_carriageways(const std::vector<glm::vec3>& pts, const Carriageways& roads, bool bridge, bool from_end) {
    constexpr double STEP = 0.25;    // m
    constexpr double MAX_OFF = 8.0;  // m, the half of the widest street and its sidewalk
    if (pts.size() < 2) return 0.0;
    const glm::vec3 tip = from_end ? pts.back() : pts.front();
    if (!roads.inside({tip.x, tip.z}, bridge, TileGroundShaper::SIDEWALK_WIDTH * 0.5)) return 0.0;
    double walked = 0.0;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const glm::vec3 a = from_end ? pts[pts.size() - 1 - k] : pts[k];
        const glm::vec3 b = from_end ? pts[pts.size() - 2 - k] : pts[k + 1];
        const double len = planar(a, b);
        for (double d = 0.0; d < len; d += STEP) {
            const glm::vec3 q = a + (b - a) * static_cast<float>(d / len);
            if (walked + d >= MAX_OFF || !roads.inside({q.x, q.z}, bridge)) return walked + d;
        }
        walked += len;
    }
    return walked;
}

void lay_walk(TileSidewalks& out, const TileRoad& road, const Carriageways& roads, glm::dvec3 origin) {
    const RoadMeshProfile profile = TileGroundShaper::road_profile(road, origin);
    std::vector<glm::vec3> line;
    line.reserve(profile.points.size());
    for (size_t j = 0; j < profile.points.size(); ++j) {
        line.emplace_back(origin.x + profile.points[j].x, profile.left[j] + SurfaceHeight::ROAD_LIFT, origin.z + profile.points[j].y);
    }
    const double width = road.kind == RoadKind::pedestrian ? std::max(static_cast<double>(road.width), static_cast<double>(SidewalkNetwork::OPEN_WIDTH))
                                                           : std::max(road.width, 1.0F);
    // A footway that ends on a street (mapped to its middle) stops at the street's side instead.
    const bool bridge = (road.flags & engine::map::ROAD_BRIDGE) != 0;
    const double start = into_carriageways(line, roads, bridge, false);
    const double end = into_carriageways(line, roads, bridge, true);
    add_line(out, trimmed(line, start, end), width);
}

}  // namespace

int SidewalkHooks::owner_id(int x, int y) { return ((x & 0x7fff) << 16 | (y & 0xffff)) + 1; }

TileSidewalks SidewalkHooks::lay_out(const engine::map::TileData& data, glm::dvec3 origin) {
    TileSidewalks out;
    const Junctions junctions(data.roads);
    const Carriageways carriageways(data.roads, origin);
    for (size_t r = 0; r < data.roads.size(); ++r) {
        const TileRoad& road = data.roads[r];
        // Underpass stretches walk in their trench, which the tile's profile does not follow.
        if (road.points.size() < 2 || (road.flags & engine::map::ROAD_TUNNEL) != 0) continue;
        if (is_walk(road.kind)) {
            lay_walk(out, road, carriageways, origin);
        } else if ((road.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) != 0) {
            lay_sidewalks(out, road, static_cast<int>(r), junctions, carriageways, origin);
        }
    }
    return out;
}

std::shared_ptr<void> SidewalkHooks::end_worker(const engine::map::TileData& data, glm::dvec3 origin) {
    return std::make_shared<TileSidewalks>(lay_out(data, origin));
}

void SidewalkHooks::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) {
    auto* walks = static_cast<TileSidewalks*>(worker_result.get());
    if (!walks || walks->lines.empty()) {
        SidewalkNetwork::unregister(owner_id(tile.tile_x(), tile.tile_y()));
        return;
    }
    SidewalkNetwork::register_lines(owner_id(tile.tile_x(), tile.tile_y()), std::move(walks->lines), walks->widths);
}

void SidewalkHooks::release(engine::map::TileNode& tile) { SidewalkNetwork::unregister(owner_id(tile.tile_x(), tile.tile_y())); }

}  // namespace game
