#pragma once
// Plane geometry of the generator in "map metres": a point's zoom-16 tile coordinates times
// the tile size, x east and z south. A tile's local metres are map metres minus its corner.

#include <cmath>
#include <vector>

namespace citygen {

struct Vec2 {
    double x = 0.0;  // m, east
    double z = 0.0;  // m, south

    Vec2 operator+(Vec2 o) const { return {x + o.x, z + o.z}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, z - o.z}; }
    Vec2 operator*(double k) const { return {x * k, z * k}; }
    [[nodiscard]] double dot(Vec2 o) const { return x * o.x + z * o.z; }
    [[nodiscard]] double cross(Vec2 o) const { return x * o.z - z * o.x; }
    [[nodiscard]] double length() const { return std::sqrt(x * x + z * z); }
    [[nodiscard]] Vec2 normalized() const {
        const double l = length();
        return l > 1e-12 ? Vec2{x / l, z / l} : Vec2{0.0, 0.0};
    }
    // The left-hand perpendicular (dz, -dx): north of a direction pointing east.
    [[nodiscard]] Vec2 left() const { return {z, -x}; }
};

struct LonLat {
    double lon = 0.0;  // degrees east
    double lat = 0.0;  // degrees north
};

using Polyline = std::vector<Vec2>;
using Ring = std::vector<Vec2>;  // closed, first point not repeated

struct Rect {
    double min_x = 0.0;
    double min_z = 0.0;
    double max_x = 0.0;
    double max_z = 0.0;

    [[nodiscard]] bool contains(Vec2 p) const {
        return p.x >= min_x && p.x <= max_x && p.z >= min_z && p.z <= max_z;
    }
    [[nodiscard]] bool overlaps(const Rect& o) const {
        return min_x < o.max_x && o.min_x < max_x && min_z < o.max_z && o.min_z < max_z;
    }
    [[nodiscard]] Rect grown(double m) const { return {min_x - m, min_z - m, max_x + m, max_z + m}; }
};

// Projection between longitude/latitude and map metres (zoom 16, tile size of tile_format.h).
[[nodiscard]] Vec2 to_map(LonLat p);
[[nodiscard]] LonLat to_lonlat(Vec2 p);
[[nodiscard]] std::vector<Vec2> to_map(const std::vector<LonLat>& pts);

[[nodiscard]] Rect bounds_of(const std::vector<Vec2>& pts);
// Half the shoelace sum of x(i) z(i+1) - x(i+1) z(i).
[[nodiscard]] double signed_area(const Ring& ring);
[[nodiscard]] Vec2 centroid(const Ring& ring);
// The ring turned, if need be, to the tiles' winding: outer outlines run with a negative
// shoelace area in (x, z), holes with a positive one.
[[nodiscard]] Ring oriented(Ring ring, bool outer);
[[nodiscard]] bool point_in_ring(const Ring& ring, Vec2 p);
[[nodiscard]] double distance_to_segment(Vec2 p, Vec2 a, Vec2 b);
[[nodiscard]] bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d);
// Whether two rings overlap: an edge crosses or one holds a point of the other.
[[nodiscard]] bool rings_overlap(const Ring& a, const Ring& b);
// Smallest distance between two segments, 0 when they cross.
[[nodiscard]] double segment_distance(Vec2 a, Vec2 b, Vec2 c, Vec2 d);
// Smallest distance from a segment to a ring's outline, 0 when it crosses or lies inside.
[[nodiscard]] double segment_ring_distance(Vec2 a, Vec2 b, const Ring& ring);
[[nodiscard]] double polyline_length(const Polyline& line);
// The point at distance s along a polyline (clamped to its ends).
[[nodiscard]] Vec2 point_along(const Polyline& line, double s);
// Each point moved by `d` along the mean left-hand perpendicular of its segments.
[[nodiscard]] Polyline offset_polyline(const Polyline& line, double d);
// The parts of a polyline inside a rectangle, in order.
[[nodiscard]] std::vector<Polyline> clip_polyline(const Polyline& line, const Rect& r);
// A ring clipped to a rectangle (Sutherland-Hodgman); empty when nothing is left.
[[nodiscard]] Ring clip_ring(const Ring& ring, const Rect& r);
// The rectangle of `half` on each side of a segment, as a ring.
[[nodiscard]] Ring segment_box(Vec2 a, Vec2 b, double half);
[[nodiscard]] double smoothstep(double e0, double e1, double x);

}  // namespace citygen
