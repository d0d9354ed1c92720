/*
 * Chooses the slab's colour for each segment and adds narrow strips to the same slab arrays: one
 * under a rail on grass or ballast, and one along each slab border that has no track close beside
 * it. Both kinds join consecutive segments into runs, which add_band passes to
 * TramNetwork::_add_strip. add_edges needs all the lines in one call, because it files their
 * segments in SegmentCells before it tests any border.
 */
#include "src/tram/tram_surface_look.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/geom/polygon2d.h"
#include "src/tram/tram_network.h"

namespace game {

namespace {

using Segment = std::pair<glm::dvec2, glm::dvec2>;

std::vector<glm::dvec2> flat_of(const TramLine& line) {
    std::vector<glm::dvec2> out;
    out.reserve(line.points.size());
    for (const glm::vec3& p : line.points) out.emplace_back(p.x, p.z);
    return out;
}

// Matches flat_of index for index, as the strips need one height per point.
std::vector<double> heights_of(const TramLine& line) {
    std::vector<double> out;
    out.reserve(line.points.size());
    for (const glm::vec3& p : line.points) out.push_back(p.y);
    return out;
}

// One strip of a single colour over the points first … last of a polyline.
void add_band(MeshArrays& out, std::span<const glm::dvec2> pts, std::span<const double> heights, size_t first, size_t last,
              double width, double lift, glm::vec4 colour) {
    // Both ends are included: points 2 to 5 are 4 points and 3 segments, so 3 colours. Without a
    // colour for a segment, _add_strip would draw it white.
    const size_t count = last - first + 1;
    const std::vector<glm::vec4> colours(count - 1, colour);
    TramNetwork::_add_strip(out, pts.subspan(first, count), heights.subspan(first, count), width, lift, colours);
}

// Segments of every line in square cells, each segment once per cell.
class SegmentCells {
public:
    explicit SegmentCells(double cell) : cell_(cell) {}

    void add(glm::dvec2 a, glm::dvec2 b) {
        // Keeps samples at most one cell apart, with at least one step so that a zero length does
        // not divide by zero.
        const int k = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / cell_)));
        for (int i = 0; i <= k; ++i) {
            const glm::dvec2 p = a + (b - a) * (static_cast<double>(i) / k);
            std::vector<Segment>& list = cells_[key(cell_of(p.x), cell_of(p.y))];
            if (list.empty() || list.back() != Segment{a, b}) list.emplace_back(a, b);
        }
    }

    // Whether an indexed segment of the 3 × 3 cells around p lies closer than `near`.
    [[nodiscard]] bool any_within(glm::dvec2 p, double near) const {
        // The nine cells are sure to hold every segment closer than `near` only while `near` is at
        // most half a cell, since samples may lie a full cell apart.
        const int64_t cx = cell_of(p.x);
        const int64_t cz = cell_of(p.y);
        for (int64_t x = cx - 1; x <= cx + 1; ++x) {
            for (int64_t z = cz - 1; z <= cz + 1; ++z) {
                const auto it = cells_.find(key(x, z));
                if (it == cells_.end()) continue;
                for (const Segment& s : it->second) {
                    if (engine::geom::segment_distance(p, s.first, s.second) < near) return true;
                }
            }
        }
        return false;
    }

private:
    [[nodiscard]] int64_t cell_of(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
    [[nodiscard]] static int64_t key(int64_t x, int64_t z) { return (x << 32) ^ (z & 0xffffffff); }

    double cell_;
    std::unordered_map<int64_t, std::vector<Segment>> cells_;
};

}  // namespace

std::vector<glm::vec4> TramSurfaceLook::colors(const TramLine& line) {
    std::vector<glm::vec4> out;
    out.reserve(line.surfaces.size());
    // A bed number outside the table takes the concrete colour.
    for (const uint8_t s : line.surfaces) out.push_back(s < COLORS.size() ? COLORS[s] : COLORS[TramLine::CONCRETE]);
    return out;
}

void TramSurfaceLook::add_sleepers(MeshArrays& slab, std::span<const glm::dvec2> rail, std::span<const double> heights,
                                   const TramLine& line) {
    if (rail.size() < 2) return;
    // The bed list may be shorter than the rail; segments without a bed get no strip.
    const size_t segments = std::min(line.surfaces.size(), rail.size() - 1);
    const auto bedded = [&](size_t j) {
        return line.surfaces[j] == TramLine::GRASS || line.surfaces[j] == TramLine::BALLAST;
    };
    size_t j = 0;
    while (j < segments) {
        if (!bedded(j)) {
            ++j;
            continue;
        }
        const size_t first = j;
        while (j < segments && bedded(j)) ++j;
        // j is one past the last segment of the run, which is also the index of its end point:
        // segments 3 to 5 use points 3 to 6.
        add_band(slab, rail, heights, first, j, SLEEPER_WIDTH, TramNetwork::SLAB_HEIGHT + SLEEPER_LIFT, SLEEPER);
    }
}

void TramSurfaceLook::add_edges(MeshArrays& slab, std::span<const std::shared_ptr<TramLine>> lines) {
    SegmentCells cells(EDGE_CELL);
    for (const std::shared_ptr<TramLine>& line : lines) {
        for (size_t i = 0; line && i + 1 < line->points.size(); ++i) {
            cells.add({line->points[i].x, line->points[i].z}, {line->points[i + 1].x, line->points[i + 1].z});
        }
    }
    // Puts the strip's outer side flush with the slab's border.
    const double edge_offset = (TramNetwork::SLAB_WIDTH - EDGE_WIDTH) / 2.0;
    for (const std::shared_ptr<TramLine>& line : lines) {
        if (!line || line->points.size() < 2) continue;
        const std::vector<glm::dvec2> flat = flat_of(*line);
        const std::vector<double> heights = heights_of(*line);
        const size_t segments = flat.size() - 1;
        for (const int side : {-1, 1}) {
            const std::vector<glm::dvec2> edge = RibbonMesher::offset_polyline(flat, side * edge_offset);
            const std::vector<glm::dvec2> probe = RibbonMesher::offset_polyline(flat, side * EDGE_PROBE);
            // The middle of the probe segment decides for the whole segment. The line's own track
            // is in the cells too, so EDGE_PROBE must be at least EDGE_NEAR, or a straight line
            // would lose its own borders.
            const auto inner = [&](size_t j) { return cells.any_within((probe[j] + probe[j + 1]) * 0.5, EDGE_NEAR); };
            size_t j = 0;
            while (j < segments) {
                if (inner(j)) {
                    ++j;
                    continue;
                }
                const size_t first = j;
                while (j < segments && !inner(j)) ++j;
                add_band(slab, edge, heights, first, j, EDGE_WIDTH, TramNetwork::SLAB_HEIGHT + EDGE_LIFT, EDGE);
            }
        }
    }
}

}  // namespace game
