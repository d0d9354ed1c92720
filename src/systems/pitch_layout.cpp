/*
 * Fits a sport's court into a pitch polygon and derives the painted lines, the equipment and the
 * lamp positions from it. `frame` finds the smallest rectangle around the outline, and `court`
 * shrinks the sport's template inside it until it fits. `markings` draws the sport in template
 * metres from the centre (x along the axis, y along the side), scales the segments and widens them
 * into quads. `equipment` places its objects from the same court or straight from the outline, and
 * `projectors` needs only the frame. Nothing is kept between calls: each one works the geometry
 * out again from the outline.
 */
#include "src/systems/pitch_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

// Metres: overall size, box (depth, width), goal area (depth, width), circle radius, distance of
// the spot from the goal line, goal (width, height). A goal area of zero depth is not painted.
const SoccerTemplate PitchLayout::SOCCER_11{"SOCCER_11", {105.0, 68.0}, {16.5, 40.32}, {5.5, 18.32}, 9.15, 11.0, {7.32, 2.44}};
const SoccerTemplate PitchLayout::SOCCER_7{"SOCCER_7", {60.0, 40.0}, {13.0, 26.0}, {0.0, 0.0}, 6.0, 9.0, {6.0, 2.1}};
const SoccerTemplate PitchLayout::SOCCER_5{"SOCCER_5", {40.0, 20.0}, {6.0, 15.16}, {0.0, 0.0}, 3.0, 6.0, {3.0, 2.0}};

namespace {

constexpr double PI = std::numbers::pi;
// Shortest edge or painted segment, in metres, that gets a direction; anything shorter is skipped
// before its length is used as a divisor.
constexpr double EDGE_MIN = 0.0001;
constexpr double AREA_EPS = 0.000001;
constexpr double AXIS_EPS = 0.000001;

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of o→a, zero
// when the three are in line.
double cross(glm::dvec2 o, glm::dvec2 a, glm::dvec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone chain, counter-clockwise in (x, y), no repeated point.
std::vector<glm::dvec2> convex_hull(std::span<const glm::dvec2> points) {
    std::vector<glm::dvec2> p(points.begin(), points.end());
    std::sort(p.begin(), p.end(), [](glm::dvec2 a, glm::dvec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    // Fewer than three distinct points have no turn to test. Two still make a usable segment for
    // `frame`; one or none gives it no edge.
    if (p.size() < 3) return p;
    std::vector<glm::dvec2> hull(2 * p.size());
    std::size_t k = 0;
    // Lower chain, left to right. The `<= 0` test drops points in line as well as right turns, so
    // a straight side made of several points becomes one edge.
    for (const glm::dvec2& q : p) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], q) <= 0.0) --k;
        hull[k++] = q;
    }
    // Upper chain, back from right to left. `t` = k + 1 keeps the pops from eating into the
    // finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0) --k;
        hull[k++] = p[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so the last entry is a
    // duplicate.
    hull.resize(k - 1);
    return hull;
}

bool inside(std::span<const glm::dvec2> ring, glm::dvec2 p) { return engine::geom::point_in_polygon(ring, p); }

// A painted stroke in unscaled template metres, without width. `paint` views a string literal, so
// it stays valid after the function that drew the stroke returns.
struct Segment {
    glm::dvec2 a;
    glm::dvec2 b;
    std::string_view paint;
};
using Segments = std::vector<Segment>;

void line(Segments& out, glm::dvec2 a, glm::dvec2 b, std::string_view paint) { out.push_back({a, b, paint}); }

void rect(Segments& out, glm::dvec2 center, glm::dvec2 size, std::string_view paint) {
    const glm::dvec2 h = size * 0.5;
    const std::array<glm::dvec2, 4> c{center + glm::dvec2(-h.x, -h.y), center + glm::dvec2(h.x, -h.y),
                                      center + glm::dvec2(h.x, h.y), center + glm::dvec2(-h.x, h.y)};
    for (std::size_t i = 0; i < 4; ++i) line(out, c[i], c[(i + 1) % 4], paint);
}

// Chords of an arc; dashed (dash > 0) draws the odd chords only; clipped to |x|, |y| ≤ clip.
void arc(Segments& out, glm::dvec2 center, double r, double a0, double a1, std::string_view paint,
         std::optional<glm::dvec2> clip = std::nullopt, double dash = 0.0) {
    const double sweep = std::abs(a1 - a0);
    // Steps of at most 10°, at least two. The 1e-9 keeps rounding from adding a chord to an exact
    // multiple: a full circle gets 36, not 37.
    int n = std::max(2, static_cast<int>(std::ceil(sweep / (10.0 * PI / 180.0) - 1e-9)));
    // Chords no longer than a dash: a quarter circle of radius 9 with dashes of 0.3 is 14.14 / 0.3
    // = 47.1, hence 48 chords, every other one drawn.
    if (dash > 0.0) n = std::max(n, static_cast<int>(std::ceil(sweep * r / dash - 1e-9)));
    auto point = [&](int i) {
        const double t = a0 + (a1 - a0) * static_cast<double>(i) / static_cast<double>(n);
        return center + r * glm::dvec2(std::cos(t), std::sin(t));
    };
    // The millimetre of slack keeps arc ends that fall on the boundary itself. A chord with either
    // end outside is dropped whole rather than cut, so an arc may stop just short of the line.
    auto in_clip = [&](glm::dvec2 p) {
        return !clip || (std::abs(p.x) <= clip->x + 0.001 && std::abs(p.y) <= clip->y + 0.001);
    };
    glm::dvec2 prev = point(0);
    for (int i = 1; i <= n; ++i) {
        const glm::dvec2 cur = point(i);
        if (in_clip(prev) && in_clip(cur) && (dash <= 0.0 || i % 2 == 1)) line(out, prev, cur, paint);
        prev = cur;
    }
}

void circle(Segments& out, glm::dvec2 center, double r, std::string_view paint) { arc(out, center, r, 0.0, 2.0 * PI, paint); }

// The angle that points from the end `e` (−1 or 1) towards the centre of the court, used as the
// middle or the start of the arcs there.
double mid_of(double e) { return e > 0.0 ? PI : 0.0; }

// Draws the keys at both ends, `end_x` being the distance from the centre to the end line. It is
// separate from `basketball` so that a multi-sport court can carry the keys on its longer handball
// field.
void basket_keys(Segments& out, double end_x, std::string_view paint) {
    // Where the arc of radius 6.75 meets the straight lines at y = ±6.6: √(6.75² − 6.6²) ≈ 1.415 m
    // towards the centre from the hoop, at about 77.9° either side of the arc's middle. Both come
    // from the same two numbers, so changing one radius or offset here means changing it in the
    // lines below too.
    const double join = std::sqrt(6.75 * 6.75 - 6.6 * 6.6);
    const double spread = std::asin(6.6 / 6.75);
    for (const double e : {-1.0, 1.0}) {
        const double base = e * end_x;
        const double ft = e * (end_x - 5.8);
        for (const double y : {-2.45, 2.45}) line(out, {base, y}, {ft, y}, paint);
        line(out, {ft, -2.45}, {ft, 2.45}, paint);
        circle(out, {ft, 0.0}, 1.8, paint);
        const double hoop = e * (end_x - 1.575);
        for (const double y : {-6.6, 6.6}) line(out, {base, y}, {hoop - e * join, y}, paint);
        arc(out, {hoop, 0.0}, 6.75, mid_of(e) - spread, mid_of(e) + spread, paint);
    }
}

void basketball(Segments& out) {
    constexpr std::string_view paint = "line_orange";
    rect(out, {0.0, 0.0}, PitchLayout::BASKET, paint);
    line(out, {0.0, -7.5}, {0.0, 7.5}, paint);
    circle(out, {0.0, 0.0}, 1.8, paint);
    basket_keys(out, 14.0, paint);
}

void handball(Segments& out) {
    constexpr std::string_view paint = "line";
    const glm::dvec2 clip{20.0, 10.0};
    rect(out, {0.0, 0.0}, PitchLayout::HANDBALL, paint);
    line(out, {0.0, -10.0}, {0.0, 10.0}, paint);
    for (const double e : {-1.0, 1.0}) {
        const double gx = e * 20.0;
        // The sign follows the end, so `mid + q` turns towards −y and `mid - q` towards +y at both
        // ends.
        const double q = e * PI / 2.0;
        const double mid = mid_of(e);
        line(out, {gx - e * 6.0, -1.5}, {gx - e * 6.0, 1.5}, paint);
        arc(out, {gx, -1.5}, 6.0, mid, mid + q, paint, clip);
        arc(out, {gx, 1.5}, 6.0, mid, mid - q, paint, clip);
        const double x9 = gx - e * 9.0;
        // Five dashes of 0.3 m with equal gaps along the straight part, from y = −1.5 to 1.5; the
        // dashed arcs continue it on both sides.
        for (int piece = 0; piece < 10; piece += 2) {
            const double y0 = -1.5 + 0.3 * piece;
            line(out, {x9, y0}, {x9, y0 + 0.3}, paint);
        }
        // These arcs would reach |y| = 1.5 + 9 = 10.5, beyond the side lines at 10, which is why
        // the clip is needed.
        arc(out, {gx, -1.5}, 9.0, mid, mid + q, paint, clip, 0.3);
        arc(out, {gx, 1.5}, 9.0, mid, mid - q, paint, clip, 0.3);
        line(out, {gx - e * 7.0, -0.5}, {gx - e * 7.0, 0.5}, paint);
    }
}

void volleyball(Segments& out) {
    constexpr std::string_view paint = "line";
    rect(out, {0.0, 0.0}, PitchLayout::VOLLEY, paint);
    line(out, {0.0, -4.5}, {0.0, 4.5}, paint);
    for (const double x : {-3.0, 3.0}) line(out, {x, -4.5}, {x, 4.5}, paint);
}

void tennis(Segments& out) {
    constexpr std::string_view paint = "line";
    const double hx = PitchLayout::TENNIS.x * 0.5;
    rect(out, {0.0, 0.0}, PitchLayout::TENNIS, paint);
    // The inner side lines run the full length, while the cross lines at ±6.4 stop at them and the
    // centre line joins those two.
    for (const double y : {-4.115, 4.115}) line(out, {-hx, y}, {hx, y}, paint);
    for (const double x : {-6.4, 6.4}) line(out, {x, -4.115}, {x, 4.115}, paint);
    line(out, {-11.885, 0.0}, {-11.785, 0.0}, paint);
    line(out, {11.885, 0.0}, {11.785, 0.0}, paint);
    line(out, {-6.4, 0.0}, {6.4, 0.0}, paint);
}

void soccer(Segments& out, const SoccerTemplate& t) {
    constexpr std::string_view paint = "line";
    rect(out, {0.0, 0.0}, t.size, paint);
    line(out, {0.0, -t.size.y * 0.5}, {0.0, t.size.y * 0.5}, paint);
    circle(out, {0.0, 0.0}, t.circle, paint);
    circle(out, {0.0, 0.0}, 0.15, paint);
    for (const double e : {-1.0, 1.0}) {
        const double gx = e * t.size.x * 0.5;
        rect(out, {gx - e * t.box.x * 0.5, 0.0}, t.box, paint);
        if (t.goal_area.x > 0.0) rect(out, {gx - e * t.goal_area.x * 0.5, 0.0}, t.goal_area, paint);
        const glm::dvec2 spot{gx - e * t.spot, 0.0};
        circle(out, spot, 0.12, paint);
        const double dx = t.box.x - t.spot;
        // Only the part of the circle around the spot that leaves the box is drawn, and none if
        // the circle stays inside; the test also keeps `acos` within its domain. For SOCCER_11, dx
        // = 16.5 − 11 = 5.5 and acos(5.5 / 9.15) ≈ 53° each way. For SOCCER_5 the spot is on the
        // box line, dx = 0, and a half circle results.
        if (t.circle > dx) {
            const double spread = std::acos(dx / t.circle);
            arc(out, spot, t.circle, mid_of(e) - spread, mid_of(e) + spread, paint);
        }
    }
}

}  // namespace

// Flattens the tile's points to the ground plane: y in this code's 2D vectors is the tile's z.
PitchOutline PitchOutline::of(const engine::map::TilePitch& pitch) {
    PitchOutline out;
    out.id = pitch.id;
    out.sport = pitch.sport;
    out.lit = (pitch.flags & engine::map::PITCH_LIT) != 0;
    out.bowl = (pitch.flags & engine::map::PITCH_BOWL) != 0;
    out.points.reserve(pitch.points.size());
    for (const engine::map::TilePoint& p : pitch.points) out.points.emplace_back(p.x, p.z);
    return out;
}

// Smallest-area rectangle around the points, found by trying each hull edge as a direction, since
// such a rectangle has a side along one of them. `axis` ends up along the longer side and `side`
// is `axis` turned by +90°. Points in one line give a valid frame of width 0; fewer than two
// distinct points give an invalid one.
PitchFrame PitchLayout::frame(std::span<const glm::dvec2> points) {
    std::vector<glm::dvec2> hull = convex_hull(points);
    PitchFrame best;
    if (hull.size() < 2) return best;
    // Closes the ring so that the edge from the last point to the first is tried too.
    hull.push_back(hull.front());
    double best_area = 0.0;
    for (std::size_t i = 0; i + 1 < hull.size(); ++i) {
        const glm::dvec2 d = hull[i + 1] - hull[i];
        const double len = glm::length(d);
        if (len < EDGE_MIN) continue;
        const glm::dvec2 a = d / len;
        const glm::dvec2 s{-a.y, a.x};
        double amin = 1e300;
        double amax = -1e300;
        double smin = 1e300;
        double smax = -1e300;
        for (const glm::dvec2& p : hull) {
            const double pa = glm::dot(p, a);
            const double ps = glm::dot(p, s);
            amin = std::min(amin, pa);
            amax = std::max(amax, pa);
            smin = std::min(smin, ps);
            smax = std::max(smax, ps);
        }
        const double area = (amax - amin) * (smax - smin);
        // A later edge must win by more than AREA_EPS. The edges of a rectangular pitch tie up to
        // rounding, and the first one tried then stays.
        if (best.valid && !(area < best_area - AREA_EPS)) continue;
        best_area = area;
        best.valid = true;
        best.center = a * ((amin + amax) * 0.5) + s * ((smin + smax) * 0.5);
        best.axis = a;
        best.side = s;
        best.length = amax - amin;
        best.width = smax - smin;
    }
    if (!best.valid) return best;
    if (best.width > best.length) {
        best.axis = best.side;
        // Rebuilt from the new axis rather than swapped, to keep the +90° relation; a plain swap
        // would mirror the court.
        best.side = {-best.axis.y, best.axis.x};
        std::swap(best.length, best.width);
    }
    // Of the two opposite directions, picks the one towards +x, or +y when the axis is parallel to
    // y. Negating both vectors turns the frame by 180° without mirroring it.
    if (best.axis.x < -AXIS_EPS || (std::abs(best.axis.x) <= AXIS_EPS && best.axis.y < 0.0)) {
        best.axis = -best.axis;
        best.side = -best.side;
    }
    return best;
}

// Largest tried scale, never above 1, at which the template fits the outline with its margin. An
// unusable frame or size, or a scale of 0.2 or less, returns an invalid court, which callers must
// check.
PitchCourt PitchLayout::court(std::span<const glm::dvec2> points, glm::dvec2 size, double margin) {
    const PitchFrame f = frame(points);
    PitchCourt c;
    if (!f.valid || size.x <= 0.0 || size.y <= 0.0) return c;
    // First bound from the frame alone. A 60 × 40 template with a margin of 1 in a 50 × 41 frame
    // gives min(1, 48 / 60, 39 / 40) = 0.8. A frame narrower than both margins gives a negative
    // value, which skips the loop and fails below.
    double k = std::min({1.0, (f.length - 2.0 * margin) / size.x, (f.width - 2.0 * margin) / size.y});
    static constexpr std::array<glm::dvec2, 8> PROBES{glm::dvec2{1, 1},  glm::dvec2{-1, 1}, glm::dvec2{-1, -1},
                                                      glm::dvec2{1, -1}, glm::dvec2{1, 0},  glm::dvec2{-1, 0},
                                                      glm::dvec2{0, 1},  glm::dvec2{0, -1}};
    // The frame can overhang an irregular outline, so the corners and edge middles, pushed out by
    // half the margin, must also lie inside. Each failure takes off 5%: 0.8, then 0.76. A notch
    // between two probes goes unnoticed.
    while (k > 0.2) {
        const glm::dvec2 half = size * 0.5 * k + margin * 0.5;
        const bool fits = std::all_of(PROBES.begin(), PROBES.end(), [&](glm::dvec2 p) {
            return inside(points, f.center + f.axis * p.x * half.x + f.side * p.y * half.y);
        });
        if (fits) break;
        k *= 0.95;
    }
    if (k <= 0.2) return c;
    c.center = f.center;
    c.axis = f.axis;
    c.side = f.side;
    c.scale = k;
    c.half = size * 0.5 * k;
    c.valid = true;
    return c;
}

// Chooses by the room left inside the margins. The thresholds are below the template sizes because
// `court` scales down: 90 × 50 m of room takes SOCCER_11 at 50 / 68 ≈ 0.74. An invalid frame
// yields negative room and so SOCCER_5.
const SoccerTemplate& PitchLayout::soccer_template(std::span<const glm::dvec2> points) {
    const PitchFrame f = frame(points);
    const double l = f.valid ? f.length - 2.0 * MARGIN : -2.0 * MARGIN;
    const double w = f.valid ? f.width - 2.0 * MARGIN : -2.0 * MARGIN;
    if (l >= 90.0 && w >= 50.0) return SOCCER_11;
    if (l >= 50.0 && w >= 32.0) return SOCCER_7;
    return SOCCER_5;
}

glm::dvec2 PitchLayout::template_size(std::string_view sport, std::span<const glm::dvec2> points) {
    if (sport == "basketball") return BASKET;
    if (sport == "handball" || sport == "multi") return HANDBALL;
    if (sport == "volleyball") return VOLLEY;
    if (sport == "tennis") return TENNIS;
    if (sport == "soccer") return soccer_template(points).size;
    // A zero size means no court for this sport; `court_of` then returns an invalid one.
    return {0.0, 0.0};
}

PitchCourt PitchLayout::court_of(const PitchOutline& pitch) {
    const glm::dvec2 size = template_size(pitch.sport, pitch.points);
    if (size.x <= 0.0) return {};
    return court(pitch.points, size, pitch.sport == "multi" ? MULTI_MARGIN : MARGIN);
}

// Takes real metres from the court's centre, not template metres: template positions must be
// multiplied by `scale` first, whereas `half` already is.
glm::dvec2 PitchLayout::court_point(const PitchCourt& court, glm::dvec2 q) {
    return court.center + court.axis * q.x + court.side * q.y;
}

std::vector<PitchMarking> PitchLayout::markings(const PitchOutline& pitch) {
    std::vector<PitchMarking> out;
    const PitchCourt c = court_of(pitch);
    if (!c.valid) return out;
    Segments segs;
    const std::string_view sport = pitch.sport;
    if (sport == "basketball") {
        basketball(segs);
    } else if (sport == "handball") {
        handball(segs);
    } else if (sport == "multi") {
        handball(segs);
        // Keys in a second paint, moved out to the handball field's end lines at x = ±20.
        basket_keys(segs, 20.0, "line2");
    } else if (sport == "volleyball") {
        volleyball(segs);
    } else if (sport == "tennis") {
        tennis(segs);
    } else if (sport == "soccer") {
        // Chosen from the same points as in `court_of`, so the drawing matches the size the scale
        // was computed for.
        soccer(segs, soccer_template(pitch.points));
    }
    // The stroke width is applied after scaling, so lines on a shrunken court keep their full
    // thickness.
    const double width = sport == "soccer" ? LINE_SOCCER : LINE;
    out.reserve(segs.size());
    for (const Segment& s : segs) {
        const glm::dvec2 a = s.a * c.scale;
        const glm::dvec2 b = s.b * c.scale;
        const glm::dvec2 d = b - a;
        const double len = glm::length(d);
        if (len < EDGE_MIN) continue;
        const glm::dvec2 n = glm::dvec2(-d.y, d.x) / len * (width * 0.5);
        out.push_back({{court_point(c, a - n), court_point(c, b - n), court_point(c, b + n), court_point(c, a + n)}, s.paint});
    }
    return out;
}

// Hoops, goals and nets need a valid court and are left out without one. The fence, the border and
// the table tennis tables depend on the outline or its frame, so they can appear where no court
// fits.
std::vector<PitchEquipment> PitchLayout::equipment(const PitchOutline& pitch) {
    std::vector<PitchEquipment> out;
    const PitchCourt c = court_of(pitch);
    const glm::dvec2 half = c.valid ? c.half : glm::dvec2(0.0);
    const double k = c.valid ? c.scale : 1.0;
    const std::string_view sport = pitch.sport;
    auto hoops = [&](double end_x, double behind) {
        if (!c.valid) return;
        for (const double e : {-1.0, 1.0}) {
            PitchEquipment h;
            h.kind = "hoop";
            // The pole stands `behind` metres beyond the end line and the hoop 2.2 m from it
            // towards the centre; neither distance shrinks with the court.
            h.pole = court_point(c, {e * (end_x + behind), 0.0});
            h.pos = court_point(c, {e * (end_x + behind - 2.2), 0.0});
            h.dir = -c.axis * e;
            out.push_back(std::move(h));
        }
    };
    auto goals = [&](double width, double height) {
        if (!c.valid) return;
        for (const double e : {-1.0, 1.0}) {
            PitchEquipment g;
            g.kind = "goal";
            g.pos = court_point(c, {e * half.x, 0.0});
            g.dir = -c.axis * e;
            g.width = width;
            g.height = height;
            out.push_back(std::move(g));
        }
    };
    auto net = [&](double width, double height, double sag, double band) {
        if (!c.valid) return;
        PitchEquipment n;
        n.kind = "net";
        n.pos = c.center;
        n.dir = c.side;
        n.width = width;
        n.height = height;
        n.sag = sag;
        n.band = band;
        out.push_back(std::move(n));
    };
    auto outline = [&](std::string_view kind, double height) {
        PitchEquipment o;
        o.kind = kind;
        o.points = pitch.points;
        o.height = height;
        out.push_back(std::move(o));
    };
    if (sport == "basketball") {
        hoops(half.x, HOOP_BEHIND);
    } else if (sport == "multi") {
        goals(3.0, 2.0);
        hoops(half.x, HOOP_BEHIND_GOAL);
        outline("fence", 3.0);
    } else if (sport == "handball") {
        goals(3.0, 2.0);
    } else if (sport == "soccer") {
        const SoccerTemplate& t = soccer_template(pitch.points);
        // The goal narrows with the court but not below 2 m: SOCCER_5 at scale 0.5 would give 1.5
        // and gets 2. Its height is not scaled.
        goals(std::max(2.0, t.goal.x * k), t.goal.y);
    } else if (sport == "tennis") {
        // `half.y` is already scaled, so the overhang on each side is multiplied by `k` to match.
        net(2.0 * (half.y + 0.914 * k), 1.07, 0.914, 0.0);
    } else if (sport == "volleyball") {
        net(2.0 * (half.y + 1.0 * k), 2.43, 2.43, 1.0);
    } else if (sport == "table_tennis") {
        const PitchFrame f = frame(pitch.points);
        if (!f.valid) return out;
        // One to four tables, 6 m apart and centred on the frame: a length of 17 m gives ⌊18 / 6⌋
        // = 3, at −6, 0 and 6 m. Those whose centre falls outside the outline are dropped,
        // possibly all of them.
        const int n = std::clamp(static_cast<int>(std::floor((f.length + 1.0) / 6.0)), 1, 4);
        for (int i = 0; i < n; ++i) {
            const glm::dvec2 p = f.center + f.axis * ((i - (n - 1) * 0.5) * 6.0);
            if (!inside(pitch.points, p)) continue;
            PitchEquipment t;
            t.kind = "pingpong";
            t.pos = p;
            t.dir = f.axis;
            out.push_back(std::move(t));
        }
    } else if (sport == "boules") {
        outline("border", 0.0);
    }
    return out;
}

// Corners, in order around it, of a 5.5 × 3.5 m rectangle with its long side along `dir`. `dir`
// need not be a unit vector; a zero one falls back to +x.
std::array<glm::dvec2, 4> PitchLayout::table_pad(glm::dvec2 center, glm::dvec2 dir) {
    const double len = glm::length(dir);
    const glm::dvec2 a = len > 0.0 ? dir / len : glm::dvec2(1.0, 0.0);
    const glm::dvec2 s{-a.y, a.x};
    return {center - 2.75 * a - 1.75 * s, center + 2.75 * a - 1.75 * s, center + 2.75 * a + 1.75 * s,
            center - 2.75 * a + 1.75 * s};
}

std::vector<PitchProjector> PitchLayout::projectors(const PitchOutline& pitch) {
    std::vector<PitchProjector> out;
    if (!pitch.lit) return out;
    const PitchFrame f = frame(pitch.points);
    if (!f.valid || f.length < 6.0) return out;
    // A quarter of the length, kept within 6 to 18 m: 60 m gives 15, and lengths under 24 m all
    // give 6.
    const double height = std::clamp(0.25 * f.length, 6.0, 18.0);
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            const glm::dvec2 corner =
                f.center + f.axis * sx * (f.length * 0.5 - 0.5) + f.side * sy * (f.width * 0.5 - 0.5);
            glm::dvec2 p = corner;
            double t = 0.0;
            // A frame corner can lie outside an irregular outline, so the lamp moves towards the
            // centre by a tenth of the way at a time. A corner that never gets inside has no lamp,
            // so there may be fewer than four.
            while (!inside(pitch.points, p) && t < 0.9) {
                t += 0.1;
                p = corner + (f.center - corner) * t;
            }
            if (!inside(pitch.points, p)) continue;
            const glm::dvec2 to = f.center - p;
            const double len = glm::length(to);
            out.push_back({p, len > 0.0 ? to / len : f.axis, height});
        }
    }
    return out;
}

}  // namespace game
