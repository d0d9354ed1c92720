/*
 * Decides where a tile's street furniture can stand by pushing discs off obstacles, tracks and
 * roads, then testing where they end up. `from_data` puts outlines and centre lines into arrays,
 * with cell grids that hold indices into them. `place` takes the items one at a time: the pushes
 * come first, and since a later push can undo an earlier one, the checks on the final spot follow.
 * Items kept after these checks block later ones, so input order matters.
 */
#include "src/systems/furniture_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace game {

namespace {

constexpr double NEAR_ZERO = 0.001;

// The clamp keeps the result between the ends: for (0, 0)-(10, 0) and p = (13, 4), t = 1.3 becomes
// 1 and (10, 0) is returned. A zero-length segment is answered before the division.
glm::dvec2 nearest_on_segment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    if (len2 <= 0.0) return a;
    const double t = std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0);
    return a + ab * t;
}

// `p` moved to `margin` beyond `half` from the segment a-b when it stands nearer.
glm::dvec2 pushed_off(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b, double reach, bool& moved) {
    const glm::dvec2 q = nearest_on_segment(p, a, b);
    const double d = glm::length(p - q);
    if (!(d < reach)) return p;
    glm::dvec2 dir;
    // On the line itself there is no direction to push along, so the segment's normal serves, or
    // +x when it has no length.
    if (d <= NEAR_ZERO) {
        const glm::dvec2 ab = b - a;
        const double len = glm::length(ab);
        dir = len > 0.0 ? glm::dvec2(ab.y, -ab.x) / len : glm::dvec2(1.0, 0.0);
    } else {
        dir = (p - q) / d;
    }
    moved = true;
    // The margin keeps rounding from leaving a trace of overlap: with a reach of 3.5, a point 1 m
    // off goes to 3.51 m.
    return q + dir * (reach + FurniturePlacement::ROAD_MARGIN);
}

// From (0, 0), a box to (928, 928) touches 30 × 30 = 900 cells and passes; one to (960, 960)
// touches 961 and does not. The negated comparison also refuses NaN bounds.
bool too_many_cells(const engine::geom::Rect2& box) {
    const double nx = std::floor(box.max.x / FurniturePlacement::CELL) - std::floor(box.min.x / FurniturePlacement::CELL) + 1.0;
    const double nz = std::floor(box.max.y / FurniturePlacement::CELL) - std::floor(box.min.y / FurniturePlacement::CELL) + 1.0;
    return !(nx * nz <= FurniturePlacement::MAX_CELLS);
}

// Discs entered in 4 m cells; a clash is the first entry among the 3 × 3 cells round a point
// nearer than the two radii.
class DiscGrid {
public:
    void add(glm::dvec2 p, double r) {
        const auto i = static_cast<std::uint32_t>(discs_.size());
        discs_.push_back({p, r});
        grid_.add({p, p}, i);
    }
    // Discs are entered by their centre alone. Two that just touch do not clash. The pointer is
    // good until the next `add`, which may move the array.
    [[nodiscard]] const FurniturePlacement::Obstacle* clash(glm::dvec2 p, double r) const {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const glm::dvec2 at = p + glm::dvec2(dx, dz) * FurniturePlacement::ITEM_CELL;
                for (const std::uint32_t i : grid_.at(at)) {
                    const FurniturePlacement::Obstacle& o = discs_[i];
                    if (glm::length(o.pos - p) < o.radius + r) return &o;
                }
            }
        }
        return nullptr;
    }

private:
    std::vector<FurniturePlacement::Obstacle> discs_;
    CellGrid grid_{FurniturePlacement::ITEM_CELL};
};

}  // namespace

void TrackClearance::add_track(std::span<const glm::dvec2> line, double half_width) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        a_.push_back(line[i - 1]);
        b_.push_back(line[i]);
        half_.push_back(half_width);
    }
}

// Starting at 0 means a clear disc gives 0, not a negative depth. Half width 2, radius 0.5 and
// distance 1.5 give 1.0.
double TrackClearance::overlap(glm::dvec2 p, double radius) const {
    double deepest = 0.0;
    for (std::size_t i = 0; i < a_.size(); ++i) {
        deepest = std::max(deepest, half_[i] + radius - engine::geom::segment_distance(p, a_[i], b_[i]));
    }
    return deepest;
}

// A push off one segment can land on another, so passes repeat until one moves nothing. The last
// pass may still have moved the point, hence the final test; infinity tells `place` to drop the
// item.
glm::dvec2 TrackClearance::cleared(glm::dvec2 p, double radius) const {
    for (int pass = 0; pass < FurniturePlacement::ROAD_PASSES; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < a_.size(); ++i) p = pushed_off(p, a_[i], b_[i], half_[i] + radius, moved);
        if (!moved) return p;
    }
    if (overlap(p, radius) > 0.0) return glm::dvec2(std::numeric_limits<double>::infinity());
    return p;
}

// An index must mean the same in the arrays and the cells, so an outline refused by
// `too_many_cells` still takes its slot. Inner rings are not read: a point in a courtyard counts
// as inside.
FurniturePlacement FurniturePlacement::from_data(const engine::map::TileData& data, TrackClearance clearance) {
    FurniturePlacement index;
    index.tracks = std::move(clearance);
    for (const engine::map::TileBuilding& b : data.buildings) {
        if (b.rings.empty() || b.rings.front().size() < 3) continue;
        std::vector<glm::dvec2> ring;
        ring.reserve(b.rings.front().size());
        for (const engine::map::TilePoint& p : b.rings.front()) ring.emplace_back(p.x, p.z);
        const auto i = static_cast<std::uint32_t>(index.buildings.size());
        const engine::geom::Rect2 box = engine::geom::bounds_of(ring);
        index.buildings.push_back(std::move(ring));
        index.building_boxes.push_back(box);
        if (!too_many_cells(box)) index.building_cells.add(box, i);
    }
    for (const engine::map::TileRoad& road : data.roads) {
        if ((road.flags & engine::map::ROAD_BRIDGE) != 0) continue;
        const float half = road.width * 0.5F;
        for (std::size_t k = 1; k < road.points.size(); ++k) {
            const glm::dvec2 a(road.points[k - 1].x, road.points[k - 1].z);
            const glm::dvec2 b(road.points[k].x, road.points[k].z);
            const auto i = static_cast<std::uint32_t>(index.road_a.size());
            index.road_a.push_back(a);
            index.road_b.push_back(b);
            index.road_half.push_back(half);
            // Grown by the half width, the box also reaches cells that the carriageway covers but
            // its centre line does not cross.
            const engine::geom::Rect2 box = engine::geom::Rect2{glm::min(a, b), glm::max(a, b)}.grown(half);
            if (!too_many_cells(box)) index.road_cells.add(box, i);
        }
    }
    return index;
}

// The box is a cheap first filter; the distance to the outline then catches a disc whose centre is
// outside but whose rim crosses a wall.
bool FurniturePlacement::in_building(glm::dvec2 p, double radius) const {
    for (const std::uint32_t i : building_cells.at(p)) {
        if (!building_boxes[i].grown(std::max(radius, 0.0)).contains(p)) continue;
        if (engine::geom::point_in_polygon(buildings[i], p)) return true;
        if (radius > 0.0 && engine::geom::ring_distance(buildings[i], p) < radius) return true;
    }
    return false;
}

double FurniturePlacement::roadway_overlap(glm::dvec2 p, double radius) const {
    double deepest = 0.0;
    for (const std::uint32_t i : road_cells.at(p)) {
        deepest = std::max(deepest, road_half[i] + radius - engine::geom::segment_distance(p, road_a[i], road_b[i]));
    }
    return deepest;
}

// Unlike `TrackClearance::cleared`, this returns its last point even if that is still on a road,
// so the caller must test again.
glm::dvec2 FurniturePlacement::out_of_roadway(glm::dvec2 p, double radius) const {
    for (int pass = 0; pass < ROAD_PASSES; ++pass) {
        bool moved = false;
        // The segments of the cell that holds the point at the start of the pass.
        const std::span<const std::uint32_t> near = road_cells.at(p);
        for (const std::uint32_t i : near) p = pushed_off(p, road_a[i], road_b[i], road_half[i] + radius, moved);
        if (!moved) break;
    }
    return p;
}

// An item ends in `kept` or is counted in one of `in_building` and `overlap`; `moved` counts kept
// items only.
FurniturePlacement::Result FurniturePlacement::place(std::span<const Item> items, const RadiusOf& radius_of,
                                                     std::span<const Obstacle> obstacles) const {
    Result result;
    DiscGrid fixed;
    for (const Obstacle& o : obstacles) fixed.add(o.pos, o.radius);
    DiscGrid kept;
    for (const Item& item : items) {
        const double r = radius_of(item);
        // An item without a positive radius is kept where it is, untested, and blocks no later
        // item.
        if (!(r > 0.0)) {
            result.kept.push_back(item);
            continue;
        }
        glm::dvec2 p = item.pos;
        bool moved = false;
        // Only the first obstacle found pushes. Radii 0.5 and 0.3 put the centres 0.85 m apart.
        if (const Obstacle* o = fixed.clash(p, r)) {
            const glm::dvec2 d = p - o->pos;
            const double len = glm::length(d);
            const glm::dvec2 dir = len > NEAR_ZERO ? d / len : glm::dvec2(1.0, 0.0);
            p = o->pos + dir * (o->radius + r + OBSTACLE_MARGIN);
            moved = true;
        }
        if (!tracks.empty() && tracks.overlap(p, r) > 0.0) {
            p = tracks.cleared(p, r);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                ++result.overlap;
                continue;
            }
            moved = true;
        }
        if (roadway_overlap(p, r) > 0.0) {
            p = out_of_roadway(p, r);
            moved = true;
        }
        // The road push may have put the disc back on a track, so both are tested at the final
        // point.
        if (roadway_overlap(p, r) > 0.0 || (!tracks.empty() && tracks.overlap(p, r) > 0.0)) {
            ++result.overlap;
            continue;
        }
        if (in_building(p, r)) {
            ++result.in_building;
            continue;
        }
        // `fixed` is asked again because a push may have led onto another obstacle.
        if (fixed.clash(p, r) != nullptr || kept.clash(p, r) != nullptr) {
            ++result.overlap;
            continue;
        }
        kept.add(p, r);
        Item placed = item;
        placed.pos = p;
        result.kept.push_back(placed);
        if (moved) ++result.moved;
    }
    return result;
}

}  // namespace game
