/*
 * Checks the minimap's GPS, mission target and destination layers on bare registries and canvases,
 * with no scene tree. Some tests call the geometry steps directly, which fill a container passed
 * in by the caller. Others run a whole draw into a Canvas, build that into a CanvasDrawList and
 * judge it by triangle counts and vertex colours. Positions are in world metres, and a MinimapView
 * gives the centre, heading and radius that bring them onto a disk in pixels.
 */
#include "src/ui/minimap_layers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/canvas_draw_list.h"

namespace game {
namespace {

// The layout turns a target whose fait is true into a done mark, and leaves it out altogether when
// it lies outside the view.
engine::io::Json target_data(const char* label, bool fait) { return {{"label", label}, {"fait", fait}}; }

// Triangles a layer sent, with the colours used.
struct Drawn {
    size_t triangles = 0;
    std::vector<uint32_t> colours;
};

Drawn drawn(engine::ui::Canvas& canvas) {
    engine::render::CanvasDrawList list;
    canvas.build(list);
    // Three indices make a triangle, while colours are taken per vertex, so the same colour turns
    // up many times in the list.
    Drawn d{list.indices.size() / 3, {}};
    for (const auto& v : list.vertices) d.colours.push_back(v.rgba);
    return d;
}

bool has_colour(const Drawn& d, engine::ui::Color c) {
    return std::find(d.colours.begin(), d.colours.end(), c.rgba()) != d.colours.end();
}

TEST(MinimapGpsTest, ARouteIsCutIntoThePiecesThatStayInsideTheDisk) {
    struct Case {
        const char* what;
        std::vector<glm::dvec2> line;
        size_t pieces;
    };
    // The disk has radius 10 about (0, 0). "through" has both ends outside yet gives one piece,
    // from (-10, 0) to (10, 0), and a line that just touches the rim at (0, 10) gives none.
    const std::vector<Case> cases{
        {"inside", {{-5, 0}, {0, 5}, {5, 0}}, 1},
        {"out and back in", {{-5, 0}, {0, 50}, {5, 0}}, 2},
        {"out, along outside, back in", {{-5, 0}, {-5, 50}, {5, 50}, {5, 0}}, 2},
        {"through", {{-50, 0}, {50, 0}}, 1},
        {"wholly outside", {{-50, 20}, {50, 20}, {50, 30}}, 0},
        {"touching the rim", {{-50, 10}, {50, 10}}, 0},
    };
    // The same RoutePieces serves every case, so the counts hold only if route_pieces drops what
    // the previous call left in it.
    RoutePieces pieces;
    for (const Case& c : cases) {
        MinimapGps::route_pieces(c.line, 10.0, pieces);
        ASSERT_EQ(pieces.count(), c.pieces) << c.what;
        for (size_t i = 0; i < pieces.count(); ++i) {
            // A single point cannot be stroked, so a piece needs two. The 1e-9 allows for rounding
            // where a point was computed on the rim.
            EXPECT_GE(pieces.piece(i).size(), 2u) << c.what;
            for (const glm::dvec2& p : pieces.piece(i)) EXPECT_LE(glm::length(p), 10.0 + 1e-9) << c.what;
        }
    }
    // The second piece starts where the line comes back across the rim.
    MinimapGps::route_pieces(cases[1].line, 10.0, pieces);
    EXPECT_EQ(pieces.piece(0).front(), glm::dvec2(-5, 0));
    EXPECT_NEAR(glm::length(pieces.piece(1).front()), 10.0, 1e-9);
    EXPECT_EQ(pieces.piece(1).back(), glm::dvec2(5, 0));
}

TEST(MinimapGpsTest, PiecesAreJoinedIntoOneLineWhoseJointsDoNotShow) {
    RoutePieces pieces;
    MinimapGps::route_pieces(std::vector<glm::dvec2>{{-5, 0}, {0, 50}, {5, 0}}, 10.0, pieces);
    ASSERT_EQ(pieces.count(), 2u);
    std::vector<glm::vec2> points;
    std::vector<engine::ui::Color> colours;
    MinimapGps::join_pieces(pieces, MinimapGps::ROUTE_COLOR, points, colours);
    // Two points for the first piece, one joint after it, one joint before the second piece, and
    // that piece's two points.
    ASSERT_EQ(points.size(), 2u + 1u + 1u + 2u);
    ASSERT_EQ(colours.size(), points.size());
    EXPECT_EQ(colours[2].a, 0.0f);
    EXPECT_EQ(colours[3].a, 0.0f);
    // The joints lie a hair from the visible ends, so the fade from full colour to alpha 0 is too
    // short to notice, and the long stretch between the joints is transparent at both ends.
    EXPECT_NEAR(glm::length(points[2] - points[1]), MinimapGps::JOIN_EPS, 1e-4);
    EXPECT_NEAR(glm::length(points[3] - points[4]), MinimapGps::JOIN_EPS, 1e-4);
    for (size_t i : {0u, 1u, 4u, 5u}) EXPECT_EQ(colours[i].rgba(), MinimapGps::ROUTE_COLOR.rgba()) << i;

    // Drawn about a disk of radius 100 px: two strokes, nothing seen across the gap outside it.
    const MinimapView view{{0, 0}, 0.0, 100.0};
    // With a 100 m view on a 100 px disk a metre is a pixel, so the middle point falls 500 px from
    // the centre, far beyond the rim.
    const std::vector<glm::dvec2> route{{-50, 0}, {0, 500}, {50, 0}};
    MinimapLayerScratch scratch;
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    MinimapGps::draw(view, {}, route, canvas, {100, 100}, 100, scratch);
    engine::render::CanvasDrawList list;
    canvas.build(list);
    // The outermost pixels allowed: the inner radius where the route is cut, plus the width of its
    // outline.
    const float reach = static_cast<float>(MinimapGps::inner_radius(100)) + MinimapGps::OUTLINE_WIDTH;
    size_t gold = 0;
    for (const auto& v : list.vertices) {
        // Alpha is the low byte of the packed colour. The joints' transparent vertices may lie
        // outside the reach, so they are not measured.
        if ((v.rgba & 0xff) == 0) continue;
        EXPECT_LE(glm::length(glm::vec2(v.x, v.y) - glm::vec2(100, 100)), reach);
        gold += v.rgba == MinimapGps::ROUTE_COLOR.rgba() ? 1 : 0;
    }
    EXPECT_GT(gold, 0u);
}

TEST(MinimapGpsTest, PinsAreHeldInsideTheRimInTheirTrueDirection) {
    // 14.3 is 0.11 of 130, whereas 0.11 of 50 would be 5.5, so a small disk gets the minimum of 9
    // instead.
    EXPECT_DOUBLE_EQ(MinimapGps::marker_size(50), 9.0);
    EXPECT_NEAR(MinimapGps::marker_size(130), 14.3, 1e-12);
    // The limit is 95.5 - 14.3 = 81.2 px. The far pin, 5000 px out, is scaled down to that length,
    // and its ratio x / y = -0.75 shows that the direction is kept.
    const double inner = 95.5, s = 11.0, limit = inner - 1.3 * s;
    const glm::dvec2 far = MinimapGps::pin_position({3000, -4000}, inner, s);
    EXPECT_NEAR(glm::length(far), limit, 1e-9);
    EXPECT_NEAR(far.x / far.y, -0.75, 1e-12);
    EXPECT_EQ(MinimapGps::pin_position({10, 20}, inner, s), glm::dvec2(10, 20));
    EXPECT_EQ(MinimapGps::pin_position({0, 0}, inner, s), glm::dvec2(0, 0));
    // Here the limit would be 5 - 14.3, below zero, and scaling by it would throw the pin to the
    // opposite side; it goes to the centre instead.
    EXPECT_EQ(MinimapGps::pin_position({10, 0}, 5.0, s), glm::dvec2(0, 0)) << "a rim narrower than the pin";
}

TEST(MinimapGpsTest, RidePinsAreFoundByKindOrByTheirId) {
    MinimapRegistry markers;
    // The x values 1 to 6 tell the pins apart below. ride_dropoff counts through its id although
    // its kind is landmark, while tour matches by neither and is left out.
    markers.set("drop_b", {1, 0}, MinimapGps::KIND_DROPOFF, {});
    markers.set("cab_car", {2, 0}, MinimapGps::KIND_PICKUP, {});
    markers.set("ride_dropoff", {3, 0}, "landmark", {});
    markers.set("player_car", {4, 0}, MinimapGps::KIND_PICKUP, {});
    markers.set("giver_m1", {5, 0}, MinimapGps::KIND_GIVER, {});
    markers.set("tour", {6, 0}, "landmark", {});
    std::vector<RidePin> pins;
    MinimapGps::ride_markers(markers, pins);
    ASSERT_EQ(pins.size(), 4u);
    // Pick-ups, the latest in front, then drop-offs in registry order.
    EXPECT_TRUE(pins[0].pickup && pins[0].world_xz.x == 4);
    EXPECT_TRUE(pins[1].pickup && pins[1].world_xz.x == 2);
    EXPECT_TRUE(!pins[2].pickup && pins[2].world_xz.x == 1);
    EXPECT_TRUE(!pins[3].pickup && pins[3].world_xz.x == 3);
    std::vector<glm::dvec2> givers;
    MinimapGps::giver_markers(markers, givers);
    EXPECT_EQ(givers, (std::vector<glm::dvec2>{{5, 0}}));
}

TEST(MinimapGpsTest, OnlyGiversWellInsideTheDiskAreDrawn) {
    const MinimapView view{{100, 100}, 0.0, 100.0};
    MinimapLayerScratch scratch;
    struct Case {
        glm::dvec2 at;
        size_t triangles;
    };
    // At 20 m a giver is two discs of 14 triangles each. At 95 m it is still inside the 100 m view
    // but too near the rim, so it is dropped like the one 2 km away.
    for (const Case& c : {Case{{120, 100}, 2 * 14}, Case{{2100, 100}, 0}, Case{{195, 100}, 0}}) {
        MinimapRegistry markers;
        markers.set("giver_m1", c.at, MinimapGps::KIND_GIVER, {});
        engine::ui::Canvas canvas;
        canvas.begin_frame();
        MinimapGps::draw(view, markers, {}, canvas, {100, 100}, 100, scratch);
        EXPECT_EQ(drawn(canvas).triangles, c.triangles) << c.at.x;
    }
    // A drop-off 2 km away still shows, as a flag on the rim.
    MinimapRegistry markers;
    markers.set("ride_dropoff", {2100, 100}, "landmark", {});
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    MinimapGps::draw(view, markers, {}, canvas, {100, 100}, 100, scratch);
    const Drawn d = drawn(canvas);
    EXPECT_EQ(d.triangles, 14u + 2u + 1u + 1u);  // foot disc, pole, pennant and its outline
    EXPECT_TRUE(has_colour(d, MinimapGps::ROUTE_COLOR));
}

TEST(MinimapTargetsTest, TargetsInsideAreFlagsAndTheNearestOutsideBecomeRimArrows) {
    MinimapRegistry markers;
    markers.set("mission_target", {0, 0}, MinimapTargets::KIND, target_data("ici", false));
    markers.set("mission_target_2", {0, 0}, MinimapTargets::KIND, target_data("fait ici", true));
    markers.set("mission_target_3", {0, -900}, MinimapTargets::KIND, target_data("nord", false));
    markers.set("mission_target_4", {500, 0}, MinimapTargets::KIND, target_data("est", false));
    markers.set("mission_target_5", {0, 700}, MinimapTargets::KIND, target_data("sud", false));
    markers.set("mission_target_6", {-1200, 0}, MinimapTargets::KIND, target_data("ouest", false));
    markers.set("mission_target_7", {0, -300}, MinimapTargets::KIND, target_data("fait loin", true));
    markers.set("autre", {1, 1}, "landmark", {});
    std::vector<MinimapTarget> targets;
    MinimapTargets::targets_of(markers, targets);
    ASSERT_EQ(targets.size(), 7u);
    EXPECT_EQ(targets[0].label, "ici");
    EXPECT_TRUE(targets[1].fait);

    const MinimapView view{{0, 0}, 0.0, 100.0};
    const double inner = 95.5, s = 11.0;
    std::vector<TargetItem> items;
    MinimapTargets::layout(targets, view, 1.0, inner, s, items);
    // Seven targets leave five items. The western one, at 1200 m, is the farthest of the four
    // undone targets outside and gets no arrow, and the done one at 300 m gets none although it is
    // nearer than all of those.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, TargetItem::Kind::done);  // under the flag at the same place
    EXPECT_EQ(items[1].kind, TargetItem::Kind::flag);
    // Four undone targets outside give three arrows, nearest first: east, south, north.
    const glm::dvec2 dirs[3] = {{1, 0}, {0, 1}, {0, -1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[2 + i].kind, TargetItem::Kind::arrow) << i;
        EXPECT_NEAR(glm::length(items[2 + i].dir - dirs[i]), 0.0, 1e-12) << i;
        EXPECT_NEAR(glm::length(items[2 + i].at), inner - 1.3 * s, 1e-9) << i;
    }
}

TEST(MinimapDestinationTest, OnlyTheFirstDestinationInRegistryOrderIsDrawn) {
    MinimapRegistry markers;
    // With no destination registered the position is infinite, a value no real marker can have, so
    // (0, 0) stays a valid place.
    EXPECT_TRUE(std::isinf(MinimapDestination::position_of(markers).x));
    // The ids run against the alphabet on purpose: a registry sorted by id would return a_second.
    markers.set("z_first", {10, 0}, MinimapDestination::KIND, {});
    markers.set("a_second", {20, 0}, MinimapDestination::KIND, {});
    EXPECT_EQ(MinimapDestination::position_of(markers), glm::dvec2(10, 0));
    markers.set("z_first", {30, 0}, MinimapDestination::KIND, {});  // replaced, keeps its place
    EXPECT_EQ(MinimapDestination::position_of(markers), glm::dvec2(30, 0));

    engine::ui::Canvas canvas;
    canvas.begin_frame();
    MinimapShapes shapes;
    MinimapDestination::draw({{0, 0}, 0.0, 100.0}, markers, canvas, {100, 100}, 100, shapes);
    const Drawn d = drawn(canvas);
    // That makes 44 triangles; drawing the second destination as well would give 88.
    EXPECT_EQ(d.triangles, 2u + 3u * 14u);  // two triangles and three discs: one pin
    EXPECT_TRUE(has_colour(d, MinimapDestination::COLOR));
}

}  // namespace
}  // namespace game
