// SwimMotion's way out of the water: the quay-edge search and the wade and hoist plans.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/map/map_coords.h"
#include "src/player/player.h"
#include "src/player/swim_motion.h"
#include "src/player/water_exit_rule.h"
#include "src/systems/quay_ladders.h"
#include "src/systems/quay_walls.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_mesher.h"

namespace game {
namespace {

// The fraction t ranks crossings by nearness along the search ray; on an 8 m ray, t = 0.25 lies 2
// m from its start.
struct Crossing {
    double t = 0.0;  // along start-stop, 0..1
    glm::dvec2 at{0.0};
};

double cross2(glm::dvec2 a, glm::dvec2 b) { return a.x * b.y - a.y * b.x; }

// Where segments p-q and a-b cross, as the fraction along p-q.
std::optional<Crossing> intersect(glm::dvec2 p, glm::dvec2 q, glm::dvec2 a, glm::dvec2 b) {
    // Solves p + r t = a + s u. For p (0,0), q (4,0), a (1,-1), b (1,1): den = 8, t = 2/8 = 0.25,
    // u = 4/8 = 0.5, and the crossing is (1,0).
    const glm::dvec2 r = q - p;
    const glm::dvec2 s = b - a;
    const double den = cross2(r, s);
    // Parallel segments, overlapping ones included, and segments of no length count as not
    // crossing; this also keeps the divisions below from a zero divisor.
    if (std::abs(den) < 1e-12) return std::nullopt;
    const double t = cross2(a - p, s) / den;
    const double u = cross2(a - p, r) / den;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return std::nullopt;
    return Crossing{t, p + r * t};
}

// The part of a-b inside the rectangle (Liang–Barsky); nothing when it misses.
std::optional<std::pair<glm::dvec2, glm::dvec2>> clip_to_rect(glm::dvec2 a, glm::dvec2 b, glm::dvec2 lo, glm::dvec2 hi) {
    double t0 = 0.0;
    double t1 = 1.0;
    const glm::dvec2 d = b - a;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside, or this side sets
        // no limit.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the segment enters across this side and raises t0; a positive one
        // means it leaves and lowers t1. From (-5,5) to (15,5) in a 0..10 square, t0 = 0.25 and t1
        // = 0.75, giving (0,5) to (10,5).
        if (p[i] < 0.0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{a + d * t0, a + d * t1};
}

// The wall top the map draws along the outline edge a-b (world), at the crossing.
double wall_top_at(glm::dvec2 a, glm::dvec2 b, glm::dvec2 at, glm::dvec2 inland, double level, const EdgeGround& g) {
    // The top is sampled at the two ends of the edge's part inside the crossing's tile and
    // interpolated between them, not sampled at the crossing itself. With 5 m and 6 m at the ends
    // and the crossing 3 m along a 12 m part, the result is 5.25 m.
    const double size = g.tile_size;
    const glm::dvec2 lo = glm::floor(at / size) * size;
    const auto clipped = clip_to_rect(a, b, lo, lo + glm::dvec2(size));
    // If the clip finds nothing, the whole edge serves.
    const glm::dvec2 s0 = clipped ? clipped->first : a;
    const glm::dvec2 s1 = clipped ? clipped->second : b;
    const double h0 = g.wall_top(s0, inland, level);
    const double h1 = g.wall_top(s1, inland, level);
    const double len = glm::length(s1 - s0);
    const double k = len < 0.001 ? 0.0 : std::clamp(glm::length(at - s0) / len, 0.0, 1.0);
    return h0 + (h1 - h0) * k;
}

double walkable_ground(glm::dvec2 xz) { return SurfaceHeight::at(xz); }

}  // namespace

// Bundles the map's own height sources; find_edge_in takes them as a parameter and so does not
// depend on the map directly.
EdgeGround SwimMotion::map_ground() {
    EdgeGround g;
    g.wall_top = &QuayWalls::top_at;
    g.base = &walkable_ground;
    g.tile_size = engine::map::TILE_SIZE;
    return g;
}

std::optional<QuayEdge> SwimMotion::find_quay_edge(const WaterMap& water, glm::dvec3 pos, glm::dvec3 dir, double max_dist) {
    const EdgeGround g = map_ground();
    const glm::dvec2 world(pos.x, pos.z);
    // Rounds down to the tile corner, for negative coordinates too: with 100 m tiles, x = -30
    // gives -100. The pieces are in coordinates relative to this corner.
    const glm::dvec2 origin = glm::floor(world / g.tile_size) * g.tile_size;
    const std::shared_ptr<const WaterPieces> pieces = water.tile_water(origin, g.tile_size);
    if (!pieces) return std::nullopt;
    return find_edge_in(*pieces, origin, g, pos, dir, max_dist);
}

std::optional<QuayEdge> SwimMotion::find_edge_in(const WaterPieces& pieces, glm::dvec2 origin, const EdgeGround& g,
                                                 glm::dvec3 pos, glm::dvec3 dir, double max_dist) {
    glm::dvec2 d(dir.x, dir.z);
    if (glm::length(d) < 0.01) return std::nullopt;
    d = glm::normalize(d);
    const glm::dvec2 world(pos.x, pos.z);
    glm::dvec2 start = world - origin;
    double back = 0.0;
    // A swimmer against the wall may already be outside the water outline. Starting behind them
    // lets the ray still cross that edge, and the added length keeps the reach at max_dist.
    if (!WaterMap::piece_at(pieces, start)) {
        start -= STEP_BACK * d;
        back = STEP_BACK;
    }
    const glm::dvec2 stop = start + d * (max_dist + back);
    const engine::geom::Rect2 ray{glm::min(start, stop), glm::max(start, stop)};
    double best_t = std::numeric_limits<double>::infinity();
    std::optional<QuayEdge> best;
    glm::dvec2 best_a(0.0), best_b(0.0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const WaterPiece& piece = pieces[i];
        if (!piece.rings) continue;
        // Several pieces can share one set of rings; the same pointer is searched once, with the
        // level of the first piece that has it.
        const bool seen = std::any_of(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const WaterPiece& p) { return p.rings == piece.rings; });
        if (seen) continue;
        for (const engine::geom::Ring& ring : *piece.rings) {
            for (size_t k = 0; k < ring.size(); ++k) {
                const glm::dvec2 a = ring[k];
                const glm::dvec2 b = ring[(k + 1) % ring.size()];
                const engine::geom::Rect2 box{glm::min(a, b), glm::max(a, b)};
                if (box.max.x < ray.min.x || box.min.x > ray.max.x || box.max.y < ray.min.y || box.min.y > ray.max.y) continue;
                const std::optional<Crossing> c = intersect(start, stop, a, b);
                // Strictly nearer, so on a tie the edge found first stays.
                if (!c || !(c->t < best_t)) continue;
                const glm::dvec2 e = b - a;
                const double len = glm::length(e);
                if (len < 1e-9) continue;
                glm::dvec2 n(-e.y / len, e.x / len);
                // Turns the normal towards the start of the ray, that is, to the swimmer's side.
                if (glm::dot(n, start - c->at) < 0.0) n = -n;
                // Water one unit behind the edge means it is a seam between pieces, not a bank.
                // The test comes before best_t is updated, so a seam cannot hide the real bank
                // beyond it.
                if (WaterMap::piece_at(pieces, c->at - n)) continue;
                best_t = c->t;
                QuayEdge edge;
                edge.normal = {n.x, 0.0, n.y};
                edge.level = piece.level;
                edge.point = {c->at.x + origin.x, 0.0, c->at.y + origin.y};
                best = edge;
                best_a = a + origin;
                best_b = b + origin;
            }
        }
    }
    if (!best) return std::nullopt;
    const glm::dvec2 at(best->point.x, best->point.z);
    best->wall_top = wall_top_at(best_a, best_b, at, -glm::dvec2(best->normal.x, best->normal.z), best->level, g);
    const glm::dvec2 inland = at - glm::dvec2(best->normal.x, best->normal.z) * EDGE_GROUND_PROBE;
    // The higher of the wall and the ground just inland is what the swimmer must get over; without
    // a ground source the wall alone counts.
    best->top = std::max(best->wall_top, g.base ? g.base(inland) : best->wall_top);
    best->point.y = best->top;
    // Measured from the swimmer's true position, since the ray may have started behind it.
    best->distance = glm::length(at - world);
    return best;
}

SwimExitPlan SwimMotion::plan_exit(const SwimPoses& poses, const QuayEdge& edge) {
    SwimExitPlan plan;
    const glm::dvec3 fwd = -edge.normal;
    plan.edge = edge.point;
    plan.normal = edge.normal;
    plan.top = edge.top;
    plan.level = edge.level;
    // Yaw 0 faces -z: fwd (0,0,-1) gives 0, and fwd (1,0,0) gives a quarter turn negative.
    plan.yaw = std::atan2(-fwd.x, -fwd.z);
    // The height of the top above the water alone decides between wading and hoisting. A wade sets
    // no hang, reach_y or water_y.
    if (WaterExitRule::kind(edge.top - edge.level) == WaterExitRule::WADE) {
        plan.kind = SwimExitPlan::Kind::WADE;
        plan.stand = _stand_point(edge.point + fwd * WADE_IN, edge.top);
        return plan;
    }
    plan.kind = SwimExitPlan::Kind::HOIST;
    const glm::dvec3 hand(poses.hang_hand);
    const glm::dvec3 neck(poses.exit_neck);
    // Backs the body off the edge by the pose's forward hand reach, less the overlap, so the hands
    // land HAND_OVER_EDGE past the edge; the next line does the same for height.
    plan.hang = edge.point - fwd * (-hand.z - HAND_OVER_EDGE);
    plan.hang.y = edge.top + HAND_ABOVE_EDGE - hand.y;
    // Brings the neck 0.15 m above the water line, but never lifts the body past the hang height.
    // With level 4 and neck.y 1.4, water_y is 2.6 and reach_y 2.75, unless hang.y is lower.
    plan.reach_y = std::min(plan.hang.y, edge.level - neck.y + 0.15);
    plan.water_y = edge.level - neck.y;
    plan.stand = _stand_point(edge.point + fwd * STAND_IN, edge.top);
    return plan;
}

// Needs no quay edge: the player's own position and heading stand in for the edge and its normal,
// and the terrain height for the top.
SwimExitPlan SwimMotion::plan_wade_here(const Player& player) {
    const glm::dvec3 p(player.global_position());
    const glm::dvec3 fwd(player.forward());
    SwimExitPlan plan;
    plan.kind = SwimExitPlan::Kind::WADE;
    plan.edge = p;
    plan.normal = -fwd;
    plan.top = TerrainMesher::height_at({p.x, p.z});
    plan.level = player.get_water_level();
    plan.yaw = player.world_yaw();
    plan.stand = _stand_point(p, plan.top);
    return plan;
}

glm::dvec3 SwimMotion::_stand_point(glm::dvec3 p, double top) {
    // The 0.3 m margin admits a surface slightly above the top while leaving out anything higher
    // overhead. With top 5, a surface at 4.2 is kept; one at 3.2, or none at all, falls back to 5.
    double y = SurfaceHeight::at_or_below({p.x, p.z}, top + 0.3);
    if (!std::isfinite(y) || std::abs(y - top) > 1.5) y = top;
    return {p.x, y, p.z};
}

}  // namespace game
