/*
 * Turns two hand-placed lists of longitude and latitude corners into smooth axes in metres, then
 * into strips of ground that are cleared of buildings and trees. Both axes pass through
 * fillet_corners. Places on them are then given as metres from the first vertex: distance_along
 * finds that figure for a point and line_piece cuts between two of them. Nothing is cached, so the
 * axes are rebuilt from the constants on each call.
 */
#include "tools/citygen/railway_alignment.h"

#include <algorithm>
#include <cmath>

namespace citygen {

namespace {

using rail::on_station;

// The main line, west to east: out of the tunnel at Chantenay, under the north bank, along the
// station's tracks and on east.
const std::vector<LonLat> MAIN = {{-1.6100, 47.1925}, {-1.6000, 47.1955}, rail::TUNNEL_WEST,
                                  {-1.5860, 47.2015}, {-1.5790, 47.2050}, {-1.5700, 47.2075}, {-1.5620, 47.2100},
                                  {-1.5540, 47.2135}, rail::TUNNEL_EAST,        on_station(-1.5050)};
// The line south, from the station: round onto the Pont-Résal grounds, straight over the Pont
// Résal and the Pirmil rail bridge (50 m of straight on either side of each deck), bowed west on
// the Mangin stretch between them (past the viaduct's window view), then south-west past
// Rezé - Pont-Rousseau, west of the tram's terminus.
const std::vector<LonLat> SOUTH = {rail::STATION_TRAINS,
                                   on_station(-1.5459),
                                   {-1.54595, 47.2140},
                                   {-1.54606, 47.21045},
                                   rail::RESAL_NORTH,
                                   rail::RESAL_SOUTH,
                                   {-1.54554, 47.20665},
                                   {-1.5468, 47.2022},
                                   {-1.54616, 47.20095},
                                   rail::PIRMIL_NORTH,
                                   rail::PIRMIL_SOUTH,
                                   {-1.54654, 47.19695},
                                   {-1.5495, 47.1932},
                                   {-1.5545, 47.1880},
                                   {-1.5610, 47.1810}};

Polyline axis_of(const std::vector<LonLat>& pts) {
    Polyline v;
    // Converted before rounding, because the radius and step are in metres, not degrees.
    for (const LonLat& p : pts) v.push_back(to_map(p));
    return fillet_corners(v, RAIL_CURVE_RADIUS, RAIL_STEP);
}

Ring corridor_of(const Polyline& run) {
    Ring ring = offset_polyline(run, RAIL_GROUNDS_HALF_WIDTH);
    const Polyline right = offset_polyline(run, -RAIL_GROUNDS_HALF_WIDTH);
    // The second side is added backwards so the outline runs round the strip; in forward order it
    // would cross itself.
    ring.insert(ring.end(), right.rbegin(), right.rend());
    return ring;
}

}  // namespace

Polyline fillet_corners(const Polyline& v, double radius, double step) {
    Polyline out;
    if (v.empty()) return out;
    out.push_back(v.front());
    const auto leg_to = [&](Vec2 to) {
        // A copy, not a reference: push_back below may move the vector's storage.
        const Vec2 from = out.back();
        // The small subtraction keeps rounding noise from adding a piece: a 10 m leg at step 5
        // gives 2, not 3. A zero-length leg still gives one, repeating the point.
        const int n = std::max(1, static_cast<int>(std::ceil((to - from).length() / step - 1e-9)));
        for (int k = 1; k <= n; ++k) out.push_back(from + (to - from) * (static_cast<double>(k) / n));
    };
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        const Vec2 d1 = (v[i] - v[i - 1]).normalized(), d2 = (v[i + 1] - v[i]).normalized();
        const double theta = std::acos(std::clamp(d1.dot(d2), -1.0, 1.0));
        // Nearly straight on: the tangent of half the angle nears zero and would spoil the
        // division for r.
        if (theta < 1e-4) {
            leg_to(v[i]);
            continue;
        }
        // An arc may use at most half of each leg, so the arcs of neighbouring corners cannot
        // overlap.
        const double room = 0.5 * std::min((v[i] - v[i - 1]).length(), (v[i + 1] - v[i]).length());
        const double tangent = std::min(radius * std::tan(theta / 2.0), room);
        // The radius that fits the shortened tangent. A right-angle corner with radius 150 wants
        // 150 m of each leg; if the shorter leg is 200 m, tangent and r both become 100.
        const double r = tangent / std::tan(theta / 2.0);
        const Vec2 t1 = v[i] - d1 * tangent, t2 = v[i] + d2 * tangent;
        const Vec2 centre = t1 + d1.left() * (d1.cross(d2) < 0.0 ? r : -r);
        leg_to(t1);
        const Vec2 a = t1 - centre;
        // The arc turns by the same angle as the line does; the cross product only picks the
        // direction from t1 to t2.
        const double sweep = (a.cross(t2 - centre) < 0.0 ? -1.0 : 1.0) * theta;
        const int n = std::max(1, static_cast<int>(std::ceil(r * theta / step)));
        for (int k = 1; k <= n; ++k) {
            const double phi = sweep * k / n;
            out.push_back(centre + Vec2{a.x * std::cos(phi) - a.z * std::sin(phi), a.x * std::sin(phi) + a.z * std::cos(phi)});
        }
    }
    if (v.size() > 1) leg_to(v.back());
    return out;
}

Polyline main_line_axis() { return axis_of(MAIN); }
Polyline south_line_axis() { return axis_of(SOUTH); }

double distance_along(const Polyline& line, Vec2 p) {
    double best = 1e300, at = 0.0, run = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec2 ab = line[i] - line[i - 1];
        // Clamping keeps the nearest point on the segment, and the floor on the divisor covers
        // repeated vertices.
        const double t = std::clamp((p - line[i - 1]).dot(ab) / std::max(ab.dot(ab), 1e-12), 0.0, 1.0);
        const double off = (line[i - 1] + ab * t - p).length();
        // On a tie the earlier place wins. For the line (0,0), (10,0), (10,10) and p = (12,4), the
        // second segment is nearest at 2 m, giving 10 + 4 = 14.
        if (off < best) {
            best = off;
            at = run + t * ab.length();
        }
        run += ab.length();
    }
    return at;
}

Polyline line_piece(const Polyline& line, double from, double to) {
    Polyline out{point_along(line, from)};
    double d = 0.0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i > 0) d += (line[i] - line[i - 1]).length();
        // Vertices within 1 cm of either cut are dropped, since the cut points themselves are
        // added.
        if (d > from + 0.01 && d < to - 0.01) out.push_back(line[i]);
    }
    out.push_back(point_along(line, to));
    return out;
}

std::vector<Ring> railway_corridors() {
    const Polyline main = main_line_axis(), south = south_line_axis();
    const auto at = [&](const Polyline& l, LonLat p) { return distance_along(l, to_map(p)); };
    // The line south leaves the station's grounds where its axis parts from the main line's.
    double leaves = 0.0;
    for (double s = 0.0; s < polyline_length(south); s += RAIL_STEP) {
        const Vec2 p = point_along(south, s);
        if ((point_along(main, distance_along(main, p)) - p).length() > RAIL_GROUNDS_HALF_WIDTH) break;
        // Keeps the last sample still within reach, so the strip starts up to one step before the
        // parting.
        leaves = s;
    }
    // The stretches over the two decks are left out, as is the main line east of the tunnel's west
    // end.
    return {
        corridor_of(line_piece(south, leaves, at(south, rail::RESAL_NORTH))),
        corridor_of(line_piece(south, at(south, rail::RESAL_SOUTH), at(south, rail::PIRMIL_NORTH))),
        corridor_of(line_piece(south, at(south, rail::PIRMIL_SOUTH), polyline_length(south))),
        corridor_of(line_piece(main, 0.0, at(main, rail::TUNNEL_WEST))),
    };
}

void clear_railway_corridors(CityModel& city) {
    const std::vector<Ring> corridors = railway_corridors();
    std::vector<Rect> boxes;
    for (const Ring& c : corridors) boxes.push_back(bounds_of(c));
    const auto on_corridor = [&](const Ring& ring) {
        const Rect b = bounds_of(ring);
        for (std::size_t k = 0; k < corridors.size(); ++k) {
            // The box test comes first because it is cheaper than comparing outlines.
            if (b.overlaps(boxes[k]) && rings_overlap(ring, corridors[k])) return true;
        }
        return false;
    };
    // Only a building's first ring is tested, and one without rings stays.
    std::erase_if(city.buildings, [&](const Building& b) { return !b.rings.empty() && on_corridor(b.rings.front()); });
    std::erase_if(city.trees, [&](const Tree& t) {
        // A tree counts by its position alone, so one standing just outside stays.
        return std::any_of(corridors.begin(), corridors.end(), [&](const Ring& c) { return point_in_ring(c, t.pos); });
    });
}

}  // namespace citygen
