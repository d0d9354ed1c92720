#pragma once
// What the street furniture keeps off: the buildings' walls, the carriageways and the parked
// cars' places of the demo city, indexed once and then only read.

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/citygen/city_model.h"
#include "tools/citygen/parking_export.h"
#include "tools/citygen/spatial_index.h"

namespace citygen {

inline constexpr double WALL_CLEAR = 0.3;  // m from street furniture to a wall

// The ways of walkers and cyclists (every other road is a carriageway).
[[nodiscard]] inline bool walkway(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::path || k == RoadKind::cycleway ||
           k == RoadKind::steps;
}

// The buildings' outlines standing on the ground: whether a point lies inside one (outside its
// courtyards) or within `margin` metres of a wall.
class Walls {
public:
    explicit Walls(const CityModel& city, double margin) : city_(city), margin_(margin) {
        for (std::size_t k = 0; k < city.buildings.size(); ++k) {
            const Building& b = city.buildings[k];
            if (!b.rings.empty() && b.info.min_height <= 0.0F) grid_.add(bounds_of(b.rings.front()).grown(margin), static_cast<int>(k));
        }
    }
    [[nodiscard]] bool covers(Vec2 p) const {
        return grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const Building& b = city_.buildings[static_cast<std::size_t>(id)];
                bool inside = point_in_ring(b.rings.front(), p);
                for (std::size_t r = 1; r < b.rings.size() && inside; ++r) inside = !point_in_ring(b.rings[r], p);
                if (inside) return true;
                for (const Ring& ring : b.rings) {
                    for (std::size_t i = 0; i < ring.size(); ++i) {
                        if (distance_to_segment(p, ring[i], ring[(i + 1) % ring.size()]) < margin_) return true;
                    }
                }
            }
            return false;
        });
    }

    // The nearest wall within the margin: the way from it to p and the distance; false when
    // none is that near.
    [[nodiscard]] bool nearest_wall(Vec2 p, Vec2& away, double& dist) const {
        dist = margin_;
        bool found = false;
        grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                for (const Ring& ring : city_.buildings[static_cast<std::size_t>(id)].rings) {
                    for (std::size_t i = 0; i < ring.size(); ++i) {
                        const Vec2 a = ring[i], ab = ring[(i + 1) % ring.size()] - a;
                        const double t = std::clamp((p - a).dot(ab) / std::max(ab.dot(ab), 1e-12), 0.0, 1.0);
                        const Vec2 foot = a + ab * t;
                        const double d = (p - foot).length();
                        if (d >= dist) continue;
                        dist = d;
                        away = d > 1e-6 ? (p - foot) * (1.0 / d) : ab.normalized().left();
                        found = true;
                    }
                }
            }
            return false;
        });
        return found;
    }

private:
    const CityModel& city_;
    double margin_;
    CellGrid grid_{32.0};
};

// The carriageways (every road but the walkers' and cyclists' ways), the buildings' outlines
// and the parked cars' places, as the street furniture must keep off them.
class StreetClearance {
public:
    // m a parked car needs clear at each end to pull out of its place along the kerb.
    static constexpr double PULL_OUT = 1.5;

    explicit StreetClearance(const CityModel& city) : walls_(city, WALL_CLEAR) {
        for (const Road& r : city.roads) {
            if (walkway(r.info.kind) || r.line.size() < 2) continue;
            for (std::size_t i = 1; i < r.line.size(); ++i) {
                const auto id = static_cast<int>(segs_.size());
                segs_.push_back({r.line[i - 1], r.line[i], 0.5 * r.info.width});
                carriageways_.add(r.line[i - 1], r.line[i], 0.5 * r.info.width, id);
                seg_grid_.add(bounds_of({r.line[i - 1], r.line[i]}).grown(0.5 * r.info.width), id);
            }
        }
        for (const ParkingSpot& s : lay_parking(city)) {
            const auto id = static_cast<int>(spots_.size());
            spots_.push_back(s);
            spot_grid_.add(Rect{s.pos.x, s.pos.z, s.pos.x, s.pos.z}.grown(PARKING_HALF_LENGTH + PULL_OUT + 1.0), id);
        }
    }

    // Metres from p to the nearest carriageway's edge (negative inside one).
    [[nodiscard]] double to_carriageway(Vec2 p) const { return carriageways_.clearance(p, 20.0); }
    [[nodiscard]] bool in_building(Vec2 p) const { return walls_.covers(p); }
    // Whether p lies on a parked place grown by `margin` all round and by `along` more at its two
    // ends (the room a car needs to pull out of its place), at most PULL_OUT.
    [[nodiscard]] bool in_parking(Vec2 p, double margin, double along = 0.0) const {
        along = std::min(along, PULL_OUT);
        return spot_grid_.any_cell(Rect{p.x, p.z, p.x, p.z}, [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const ParkingSpot& s = spots_[static_cast<std::size_t>(id)];
                const Vec2 fwd{std::sin(s.yaw), std::cos(s.yaw)};
                const Vec2 d = p - s.pos;
                if (std::abs(d.dot(fwd)) < PARKING_HALF_LENGTH + margin + along &&
                    std::abs(d.dot(fwd.left())) < PARKING_HALF_WIDTH + margin) {
                    return true;
                }
            }
            return false;
        });
    }
    [[nodiscard]] bool clear(Vec2 p, double gap) const {
        return to_carriageway(p) >= gap && !in_building(p) && !in_parking(p, 0.2);
    }

    // The nearest carriageway segment within `reach` metres: its direction and the point of
    // its edge facing p, gap metres out; false when there is none.
    [[nodiscard]] bool kerb_point(Vec2 p, double reach, double gap, Vec2& dir, Vec2& out) const {
        double best = reach;
        bool found = false;
        seg_grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(reach), [&](const std::vector<int>& ids) {
            for (const int id : ids) {
                const Seg& s = segs_[static_cast<std::size_t>(id)];
                const Vec2 ab = s.b - s.a;
                const double t = std::clamp((p - s.a).dot(ab) / std::max(ab.dot(ab), 1e-12), 0.0, 1.0);
                const Vec2 foot = s.a + ab * t;
                const double d = (p - foot).length() - s.half;
                if (d >= best) continue;
                best = d;
                found = true;
                dir = ab.normalized();
                Vec2 across = dir.left();
                if ((p - foot).dot(across) < 0.0) across = across * -1.0;
                out = foot + across * (s.half + gap);
            }
            return false;
        });
        return found;
    }

private:
    struct Seg {
        Vec2 a, b;
        double half;
    };
    std::vector<Seg> segs_;
    SegmentIndex carriageways_{32.0};
    CellGrid seg_grid_{32.0};
    Walls walls_;
    std::vector<ParkingSpot> spots_;
    CellGrid spot_grid_{16.0};
};

}  // namespace citygen
