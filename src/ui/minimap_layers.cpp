/*
 * Converts world points to pixel offsets from the disk's centre, fits them to the disk and paints
 * them as polylines and triangles. A route is projected, cut into the runs that lie inside the
 * disk, then drawn as one line; markers are picked from the registry by kind and either dropped or
 * held near the rim when they fall outside. Geometry stays relative to the centre until the last
 * step, which shifts it to the canvas. The layers refill the same scratch buffers in turn, so
 * nothing in them outlives the layer that wrote it.
 */
#include "src/ui/minimap_layers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/ui/minimap_math.h"

namespace game {
namespace {

// The tolerance is 1e-5 px up to a length of 1 and grows with distance beyond it: 100 px from the
// centre it is 0.001 px, which absorbs the rounding of clipped points.
bool same_point(glm::dvec2 a, glm::dvec2 b) {
    const double scale = std::max({1.0, glm::length(a), glm::length(b)});
    return glm::length(a - b) <= 1e-5 * scale;
}

// The floor of 1 m keeps a zero or negative view radius from dividing by zero or mirroring the
// map. A 100 px disk showing 120 m gives about 0.83 px per metre.
double px_per_m(const MinimapView& view, double r) { return r / std::max(view.radius_m, 1.0); }

glm::dvec2 offset_of(const MinimapView& view, glm::dvec2 world, double ppm) {
    return MinimapMath::world_offset_to_screen(world - view.center_world, view.view_heading, ppm);
}

// The shapes are built about the origin, so the translation puts them at the disk's centre. An
// empty list leaves the canvas untouched.
void send(engine::ui::Canvas& canvas, const MinimapShapes& shapes, glm::vec2 c) {
    if (shapes.empty()) return;
    canvas.push_transform(engine::ui::Transform2D::translation(c));
    canvas.triangles(shapes.points(), shapes.colors(), shapes.indices());
    canvas.pop_transform();
}

}  // namespace

// A piece ends where the next one starts, and the last at the end of the points: starts {0, 3}
// over 5 points give points 0 to 2 and 3 to 4. The index must be below count().
std::span<const glm::dvec2> RoutePieces::piece(size_t i) const {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : points.size();
    return std::span<const glm::dvec2>(points).subspan(starts[i], end - starts[i]);
}

double MinimapGps::inner_radius(double r) { return r * (1.0 - MINIMAP_BORDER); }

// An entry whose id is itself one of the two ride kinds counts as that kind whatever its kind
// field says; other entries go by the field. Two passes keep the pick-ups ahead of the drop-offs
// however they were registered.
void MinimapGps::ride_markers(const MinimapRegistry& markers, std::vector<RidePin>& out) {
    out.clear();
    const auto kind_of = [](const MinimapRegistry::Entry& e) -> std::string_view {
        if (e.first == KIND_PICKUP || e.first == KIND_DROPOFF) return e.first;
        return e.second.kind;
    };
    for (const MinimapRegistry::Entry* e : markers.ordered()) {
        // Pick-ups registered as A, B come out as B, A. As draw paints in list order, A then lies
        // over B, and the drop-offs lie over both.
        if (kind_of(*e) == KIND_PICKUP) out.insert(out.begin(), RidePin{true, e->second.world_xz});
    }
    for (const MinimapRegistry::Entry* e : markers.ordered()) {
        if (kind_of(*e) == KIND_DROPOFF) out.push_back({false, e->second.world_xz});
    }
}

void MinimapGps::giver_markers(const MinimapRegistry& markers, std::vector<glm::dvec2>& out) {
    out.clear();
    for (const MinimapRegistry::Entry* e : markers.ordered()) {
        if (e->second.kind == KIND_GIVER) out.push_back(e->second.world_xz);
    }
}

void MinimapGps::to_screen(std::span<const glm::dvec2> route, const MinimapView& view, double ppm,
                           std::vector<glm::dvec2>& out) {
    out.clear();
    for (const glm::dvec2& p : route) out.push_back(offset_of(view, p, ppm));
}

// Walks the segments and grows one piece while they stay connected inside the disk. For radius
// 100, the points (0,0), (150,0), (0,50) give two pieces: the first ends on the rim at (100,0),
// the second starts where the line comes back in, so starts is {0, 2}.
void MinimapGps::route_pieces(std::span<const glm::dvec2> screen, double radius, RoutePieces& out) {
    out.clear();
    size_t current = 0;  // points of the piece under way, at the end of out.points
    const auto close = [&] {
        // Closing with nothing under way must not record an empty piece: join_pieces reads the
        // second and the last but one point of each piece, so a piece needs at least two.
        if (current < 2) out.points.resize(out.points.size() - current);
        else out.starts.push_back(out.points.size() - current);
        current = 0;
    };
    for (size_t i = 0; i + 1 < screen.size(); ++i) {
        const auto clipped = MinimapMath::clip_segment_to_disk(screen[i], screen[i + 1], radius);
        if (!clipped) {
            close();
            continue;
        }
        const glm::dvec2 q0 = (*clipped)[0];
        const glm::dvec2 q1 = (*clipped)[1];
        // A segment that begins where the last one ended continues the piece, and their shared
        // point is stored once. Any other start opens a new piece.
        if (current > 0 && !same_point(out.points.back(), q0)) close();
        if (current == 0) {
            out.points.push_back(q0);
            current = 1;
        }
        out.points.push_back(q1);
        ++current;
        // The segment leaves the disk at q1.
        if (q1 != screen[i + 1]) close();
    }
    close();
}

glm::dvec2 MinimapGps::pin_position(glm::dvec2 offset, double inner, double size) {
    // The margin of 1.3 sizes is the radius of the pick-up's dark disc, so a held pick-up still
    // fits inside the rim. For a 100 px disk, inner is 95.5 and size 11, which gives a limit of
    // 81.2 px. The floor at zero stops a tiny disk from throwing the pin to the opposite side.
    const double limit = std::max(inner - 1.3 * size, 0.0);
    const double length = glm::length(offset);
    if (length <= limit || length == 0.0) return offset;
    return offset * (limit / length);
}

// Later discs cover earlier ones, so they go from the largest to the smallest: dark rim, coloured
// body, light centre.
void MinimapGps::add_pickup(MinimapShapes& shapes, glm::dvec2 at, double s) {
    shapes.add_disc(at, 1.3 * s, DARK);
    shapes.add_disc(at, s, PICKUP_COLOR);
    shapes.add_disc(at, 0.38 * s, LIGHT);
}

// Screen y grows downwards, so the top of the pole has a negative offset. The dark pole and a dark
// triangle enlarged by about o come first; the coloured cloth then leaves an even border showing.
void MinimapGps::add_flag(MinimapShapes& shapes, glm::dvec2 at, double s) {
    const double w = 0.22 * s;
    const double o = 0.28 * s;
    const glm::dvec2 top = at + glm::dvec2(0.0, -2.4 * s);
    shapes.add_disc(at, 0.42 * s, DARK);
    const glm::dvec2 pole[4] = {at - glm::dvec2(w, 0), top - glm::dvec2(w, 0), top + glm::dvec2(w, 0),
                                at + glm::dvec2(w, 0)};
    shapes.add_polygon(pole, DARK);
    shapes.add_triangle(top + glm::dvec2(w - 0.2 * o, -o), top + glm::dvec2(w + 1.7 * s + 1.6 * o, 0.55 * s),
                        top + glm::dvec2(w - 0.2 * o, 1.1 * s + o), DARK);
    shapes.add_triangle(top + glm::dvec2(w, 0), top + glm::dvec2(w + 1.7 * s, 0.55 * s), top + glm::dvec2(w, 1.1 * s),
                        ROUTE_COLOR);
}

void MinimapGps::join_pieces(const RoutePieces& pieces, engine::ui::Color color, std::vector<glm::vec2>& points,
                             std::vector<engine::ui::Color>& colors) {
    points.clear();
    colors.clear();
    // The clear colour differs from the line's in alpha alone, so the fade at a joint brings in no
    // other hue.
    const engine::ui::Color clear = color.with_alpha(0.0f);
    const auto add = [&](glm::dvec2 p, engine::ui::Color c) {
        points.emplace_back(p);
        colors.push_back(c);
    };
    const auto along = [](glm::dvec2 from, glm::dvec2 to) {
        const glm::dvec2 d = to - from;
        const double length = glm::length(d);
        // Coincident points have no direction; the zero vector avoids a division by zero and puts
        // the clear point on the piece's own end.
        return length > 0.0 ? d / length : glm::dvec2(0.0);
    };
    // Two pieces of two points give six points: two coloured, two clear, two coloured. The stretch
    // between the clear pair crosses the gap unseen, and the first and last piece get no clear
    // point on their outer ends.
    for (size_t i = 0; i < pieces.count(); ++i) {
        const std::span<const glm::dvec2> piece = pieces.piece(i);
        if (i > 0) add(piece[0] - along(piece[0], piece[1]) * JOIN_EPS, clear);
        for (const glm::dvec2& p : piece) add(p, color);
        const size_t n = piece.size();
        if (i + 1 < pieces.count()) add(piece[n - 1] + along(piece[n - 2], piece[n - 1]) * JOIN_EPS, clear);
    }
}

void MinimapGps::draw_route(engine::ui::Canvas& canvas, const RoutePieces& pieces, glm::vec2 c,
                            MinimapLayerScratch& scratch) {
    if (pieces.count() == 0) return;
    // The dark outline, under the whole gold line, takes the rest of OUTLINE_WIDTH on each side.
    const engine::ui::LineStyle style{.width = ROUTE_WIDTH, .color = ROUTE_COLOR,
                                      .outline_width = (OUTLINE_WIDTH - ROUTE_WIDTH) / 2, .outline_color = OUTLINE_COLOR};
    // A single piece has no joints to hide, so it needs no colour per point.
    if (pieces.count() == 1) {
        scratch.line.clear();
        for (const glm::dvec2& p : pieces.piece(0)) scratch.line.push_back(c + glm::vec2(p));
        canvas.polyline(scratch.line, style);
        return;
    }
    // Several pieces: still one outlined line, joined where they do not show.
    join_pieces(pieces, ROUTE_COLOR, scratch.line, scratch.line_colors);
    for (glm::vec2& p : scratch.line) p += c;
    canvas.polyline(scratch.line, scratch.line_colors, style);
}

void MinimapGps::draw(const MinimapView& view, const MinimapRegistry& markers, std::span<const glm::dvec2> route,
                      engine::ui::Canvas& canvas, glm::vec2 c, float r, MinimapLayerScratch& scratch) {
    const double ppm = px_per_m(view, r);
    const double inner = inner_radius(r);
    const double s = marker_size(r);
    // A route of fewer than two points draws no line, but the markers below are still drawn.
    if (route.size() >= 2) {
        to_screen(route, view, ppm, scratch.screen);
        route_pieces(scratch.screen, inner, scratch.pieces);
        draw_route(canvas, scratch.pieces, c, scratch);
    }
    giver_markers(markers, scratch.givers);
    ride_markers(markers, scratch.pins);
    scratch.shapes.clear();
    for (const glm::dvec2& giver : scratch.givers) {
        const glm::dvec2 at = offset_of(view, giver, ppm);
        // A giver too close to the rim is left out, whereas ride pins are held there. With a 100
        // px disk the cut is at 84.5 px.
        if (glm::length(at) >= inner - s) continue;
        scratch.shapes.add_disc(at, GIVER_SHARE * 1.5 * s, DARK);
        scratch.shapes.add_disc(at, GIVER_SHARE * s, ROUTE_COLOR);
    }
    for (const RidePin& pin : scratch.pins) {
        const glm::dvec2 at = pin_position(offset_of(view, pin.world_xz, ppm), inner, s);
        if (pin.pickup) add_pickup(scratch.shapes, at, s);
        else add_flag(scratch.shapes, at, s);
    }
    send(canvas, scratch.shapes, c);
}

// The label is a view into the marker's JSON text, so a target is valid only until that marker is
// changed or removed. Data that is missing or of another type leaves the label empty and the
// target not done.
void MinimapTargets::targets_of(const MinimapRegistry& markers, std::vector<MinimapTarget>& out) {
    out.clear();
    for (const MinimapRegistry::Entry& e : markers.map()) {
        if (e.second.kind != KIND) continue;
        MinimapTarget t{e.second.world_xz, {}, false};
        const engine::io::Json& data = e.second.data;
        if (data.is_object()) {
            const auto label = data.find("label");
            if (label != data.end() && label->is_string()) t.label = label->get_ref<const std::string&>();
            const auto fait = data.find("fait");
            if (fait != data.end() && fait->is_boolean()) t.fait = fait->get<bool>();
        }
        out.push_back(t);
    }
}

// Sorts each target into one of three items: a flag or a grey disc at its own place when it is
// within the limit, or an arrow at the limit when it is beyond. A done target beyond the limit
// yields nothing.
void MinimapTargets::layout(std::span<const MinimapTarget> targets, const MinimapView& view, double ppm,
                            double inner, double size, std::vector<TargetItem>& out, size_t max_arrows) {
    out.clear();
    const double limit = std::max(inner - 1.3 * size, 0.0);
    for (const MinimapTarget& t : targets) {
        const glm::dvec2 at = offset_of(view, t.xz, ppm);
        const double length = glm::length(at);
        if (length <= limit) {
            out.push_back({t.fait ? TargetItem::Kind::done : TargetItem::Kind::flag, at, {0.0, 0.0}, length});
        } else if (!t.fait) {
            // The length exceeds a limit that is at least zero, so this division is never by zero.
            const glm::dvec2 dir = at / length;
            out.push_back({TargetItem::Kind::arrow, dir * limit, dir, length});
        }
    }
    // Inside first, done before flags, so that flags lie over grey discs; then the nearest arrows.
    const auto rank = [](const TargetItem& i) { return i.kind == TargetItem::Kind::done ? 0 : i.kind == TargetItem::Kind::flag ? 1 : 2; };
    const auto before = [&](const TargetItem& a, const TargetItem& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Distance counts between arrows alone. Flags tie with flags and discs with discs, so they
        // keep the order of the targets given.
        return rank(a) == 2 && a.distance_px < b.distance_px;
    };
    // A stable insertion sort: a mission has a handful of targets, and std::stable_sort allocates.
    for (size_t i = 1; i < out.size(); ++i) {
        // Neighbours swap only when one strictly precedes the other, which is what keeps ties in
        // place.
        for (size_t j = i; j > 0 && before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
    }
    // Arrows sort last, so cutting the tail drops the farthest: of 5 arrows with a maximum of 3,
    // the last 2 go.
    const auto first_arrow = std::find_if(out.begin(), out.end(), [](const TargetItem& i) { return i.kind == TargetItem::Kind::arrow; });
    const size_t arrows = static_cast<size_t>(out.end() - first_arrow);
    if (arrows > max_arrows) out.resize(out.size() - (arrows - max_arrows));
}

void MinimapTargets::add_arrow(MinimapShapes& shapes, glm::dvec2 at, glm::dvec2 dir, double s) {
    // This is dir turned by a quarter, which sets the two base corners on either side of the axis.
    // For s = 10 the tip lies 12.5 px ahead of the point, the base 6 px behind it, and each corner
    // 8 px to the side.
    const glm::dvec2 e(-dir.y, dir.x);
    const double o = 0.3 * s;
    shapes.add_triangle(at + dir * (ARROW_LENGTH * s + 1.6 * o), at - dir * (0.6 * s + o) + e * (ARROW_HALF_WIDTH * s + o),
                        at - dir * (0.6 * s + o) - e * (ARROW_HALF_WIDTH * s + o), MinimapGps::DARK);
    shapes.add_triangle(at + dir * (ARROW_LENGTH * s), at - dir * (0.6 * s) + e * (ARROW_HALF_WIDTH * s),
                        at - dir * (0.6 * s) - e * (ARROW_HALF_WIDTH * s), MinimapGps::ROUTE_COLOR);
}

void MinimapTargets::draw(const MinimapView& view, const MinimapRegistry& markers, engine::ui::Canvas& canvas,
                          glm::vec2 c, float r, MinimapLayerScratch& scratch) {
    targets_of(markers, scratch.targets);
    if (scratch.targets.empty()) return;
    const double s = MinimapGps::marker_size(r);
    layout(scratch.targets, view, px_per_m(view, r), MinimapGps::inner_radius(r), s, scratch.items);
    scratch.shapes.clear();
    for (const TargetItem& item : scratch.items) {
        switch (item.kind) {
        case TargetItem::Kind::flag: MinimapGps::add_flag(scratch.shapes, item.at, s); break;
        case TargetItem::Kind::done:
            scratch.shapes.add_disc(item.at, DONE_SHARE * 1.35 * s, DONE_OUTLINE);
            scratch.shapes.add_disc(item.at, DONE_SHARE * s, DONE_COLOR);
            break;
        case TargetItem::Kind::arrow: add_arrow(scratch.shapes, item.at, item.dir, s); break;
        }
    }
    send(canvas, scratch.shapes, c);
}

glm::dvec2 MinimapDestination::position_of(const MinimapRegistry& markers) {
    for (const MinimapRegistry::Entry* e : markers.ordered()) {
        if (e->second.kind == KIND) return e->second.world_xz;
    }
    // Infinity stands for no destination, since any finite point could be a real one; draw tests
    // for it.
    return glm::dvec2(std::numeric_limits<double>::infinity());
}

// The tip marks the place and the head sits 1.5 s above it. Both dark shapes precede the coloured
// ones, so the outline never cuts across the join of head and tip.
void MinimapDestination::add_pin(MinimapShapes& shapes, glm::dvec2 at, double s) {
    const glm::dvec2 head = at + glm::dvec2(0.0, -1.5 * s);
    shapes.add_triangle(at + glm::dvec2(0.0, 0.2 * s), head + glm::dvec2(-0.95 * s, 0.35 * s),
                        head + glm::dvec2(0.95 * s, 0.35 * s), MinimapGps::DARK);
    shapes.add_disc(head, 1.15 * s, MinimapGps::DARK);
    shapes.add_triangle(at - glm::dvec2(0.0, 0.1 * s), head + glm::dvec2(-0.7 * s, 0.3 * s),
                        head + glm::dvec2(0.7 * s, 0.3 * s), COLOR);
    shapes.add_disc(head, 0.88 * s, COLOR);
    shapes.add_disc(head, 0.34 * s, MinimapGps::LIGHT);
}

void MinimapDestination::draw(const MinimapView& view, const MinimapRegistry& markers, engine::ui::Canvas& canvas,
                              glm::vec2 c, float r, MinimapShapes& shapes) {
    const glm::dvec2 world = position_of(markers);
    // Testing x is enough, because the absent position has both coordinates infinite.
    if (!std::isfinite(world.x)) return;
    const double s = MinimapGps::marker_size(r);
    shapes.clear();
    add_pin(shapes, MinimapGps::pin_position(offset_of(view, world, px_per_m(view, r)), MinimapGps::inner_radius(r), s), s);
    send(canvas, shapes, c);
}

}  // namespace game
