/*
 * Checks the canvas by the data it puts out: a test draws between begin_frame and build, then
 * compares the resulting CanvasDrawList with geometry, colours and values worked out by hand. A
 * list is read from its commands, each a run of indices, through the indices to the vertices; the
 * helpers at the top follow that path to get positions and areas. Colours are packed with alpha in
 * the low byte, which the soft-edge checks rely on. Text needs an installed font, so the tests
 * that use it skip or expect less when the font is not valid. Tests that count warnings put a sink
 * on the shared log and must clear it again.
 */
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine::ui {
namespace {

using render::CanvasCommand;
using render::CanvasDrawList;
using render::CanvasVertex;

constexpr Color RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1}, WHITE{1, 1, 1, 1};

// Shifts the alpha byte out, so colours that differ only in opacity compare equal.
uint32_t rgb_of(Color c) { return c.rgba() >> 8; }

// Half the cross product of two sides. The absolute value makes the winding irrelevant, so areas
// add up and never cancel.
float triangle_area(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

// Takes a place in the index list, not a vertex number.
glm::vec2 position(const CanvasDrawList& list, uint32_t index) {
    const CanvasVertex& v = list.vertices[list.indices[index]];
    return {v.x, v.y};
}

// Area of the triangles of one command whose vertices all carry `rgb`, or of all when rgb is ~0.
float area_of(const CanvasDrawList& list, const CanvasCommand& command, uint32_t rgb = ~0u) {
    // Areas are summed, not united: triangles that overlap count twice, so a shape covered twice
    // over shows up as too large an area.
    float area = 0;
    for (uint32_t i = command.first_index; i < command.first_index + command.index_count; i += 3) {
        bool match = true;
        // A shifted colour is at most 0xffffff, so ~0u can stand for "any colour" without hiding a
        // real one.
        for (uint32_t k = 0; k < 3; ++k) match &= rgb == ~0u || list.vertices[list.indices[i + k]].rgba >> 8 == rgb;
        if (match) area += triangle_area(position(list, i), position(list, i + 1), position(list, i + 2));
    }
    return area;
}

// Sums the signed cross products of neighbouring points, the modulo closing the outline. The 10 by
// 10 square gives 0 + 100 + 100 + 0 = 200, halved to 100; the reversed order gives -200, hence the
// absolute value.
float shoelace(const std::vector<glm::vec2>& p) {
    float sum = 0;
    for (size_t i = 0; i < p.size(); ++i) sum += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::abs(sum) / 2;
}

// Casts a ray to the right of q and flips the answer at each edge it crosses; an odd number of
// crossings means inside. The first test passes only when the edge's ends lie on different sides
// of the ray, so a.y and b.y differ and the division cannot be by zero. It also counts a corner at
// the ray's height for one side only.
bool inside(const std::vector<glm::vec2>& poly, glm::vec2 q) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const glm::vec2 a = poly[i], b = poly[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Does not begin a frame: the caller must have done so, or the calls of an earlier frame are still
// there. The commands refer to the canvas's own images by pointer, so keep the canvas alive while
// reading the list.
CanvasDrawList frame_of(Canvas& canvas) {
    CanvasDrawList list;
    canvas.build(list);
    return list;
}

TEST(Canvas, DrawListFollowsLayersThenCallOrderAndMergesRuns) {
    Font font(DEFAULT_FONT_PATH);
    Canvas canvas;
    const std::vector<uint8_t> pixels(2 * 2 * 4, 255);
    const ImageId picture = canvas.add_image(2, 2, pixels);
    // Without soft edges a rectangle is two triangles, six indices, which makes the counts below
    // exact.
    const RectStyle hard{.anti_aliased = false};
    const auto solid = [&](Color c) { RectStyle s = hard; s.fill = c; return s; };

    // The calls jump between layers on purpose. Sorted, they give layer 0: green, blue, picture,
    // clipped red; layer 1: the text; layer 2: red, white. Green and blue merge, as do the last
    // red and white although other layers were drawn between them, which leaves five commands.
    canvas.begin_frame();
    canvas.set_layer(2);
    canvas.rect({0, 0, 10, 10}, solid(RED));
    canvas.set_layer(0);
    canvas.rect({0, 0, 10, 10}, solid(GREEN));
    canvas.set_layer(1);
    canvas.text(font, {0, 20}, "Bonjour", {.size = 14});
    canvas.set_layer(0);
    canvas.rect({0, 0, 10, 10}, solid(BLUE));
    canvas.image(picture, {0, 0, 4, 4});
    canvas.set_layer(2);
    canvas.rect({0, 0, 10, 10}, solid(WHITE));
    canvas.set_layer(0);
    canvas.push_clip({1, 2, 30, 40});
    canvas.rect({0, 0, 10, 10}, solid(RED));
    canvas.pop_clip();
    const CanvasDrawList list = frame_of(canvas);

    const bool with_text = font.valid();
    // Without a valid font the text leaves no command, and the last one moves up from place 4 to
    // 3; hence back() for it further down.
    ASSERT_EQ(list.commands.size(), with_text ? 5u : 4u);
    const CanvasCommand& green_blue = list.commands[0];
    EXPECT_EQ(green_blue.image, nullptr);
    // A negative width stands for "no clip"; zero is a real clip that shows nothing.
    EXPECT_LT(green_blue.clip.width, 0);
    ASSERT_EQ(green_blue.index_count, 12u);
    EXPECT_EQ(list.vertices[list.indices[0]].rgba >> 8, rgb_of(GREEN));
    EXPECT_EQ(list.vertices[list.indices[6]].rgba >> 8, rgb_of(BLUE));
    EXPECT_EQ(list.commands[1].image, canvas.find_image(picture));
    EXPECT_EQ(list.commands[2].image, nullptr);
    // The clipped red shares its layer and lack of image with green and blue, but the picture
    // between them and its own clip keep it a separate command.
    EXPECT_EQ(list.commands[2].clip.x, 1);
    EXPECT_EQ(list.commands[2].clip.height, 40);
    if (with_text) {
        EXPECT_EQ(list.commands[3].image, &canvas.atlas().page(0));
        EXPECT_EQ(list.commands[3].image->channels, 1);
        EXPECT_EQ(list.commands[3].index_count, 7u * 6u);  // one quad per letter
    }
    const CanvasCommand& red_white = list.commands.back();
    ASSERT_EQ(red_white.index_count, 12u);
    EXPECT_EQ(list.vertices[list.indices[red_white.first_index]].rgba >> 8, rgb_of(RED));
    EXPECT_EQ(list.vertices[list.indices[red_white.first_index + 6]].rgba >> 8, rgb_of(WHITE));
    // Commands cover the indices once each, back to back.
    uint32_t next = 0;
    for (const CanvasCommand& c : list.commands) {
        EXPECT_EQ(c.first_index, next);
        next += c.index_count;
    }
    EXPECT_EQ(next, list.indices.size());

    // Beginning a frame drops the calls of the one before, so building at once gives nothing.
    canvas.begin_frame();
    EXPECT_TRUE(frame_of(canvas).commands.empty());
}

TEST(Canvas, NestedClipsIntersect) {
    Canvas canvas;
    canvas.begin_frame();
    canvas.push_clip({10, 10, 100, 100});
    // Across, 10..110 meets 50.5..250.5 and leaves 50.5..110; down, 10..110 meets 0..30 and leaves
    // 10..30. In whole pixels the left edge goes down to 50, so the clip is 60 wide and 20 high
    // and loses no partly covered column.
    canvas.push_clip({50.5f, 0, 200, 30});
    canvas.rect({0, 0, 5, 5}, {.fill = RED});
    canvas.pop_clip();
    // After the pop the outer clip holds again, with its full width of 100.
    canvas.rect({0, 0, 5, 5}, {.fill = RED});
    canvas.push_clip({500, 500, 10, 10});
    canvas.rect({0, 0, 5, 5}, {.fill = RED});
    const CanvasDrawList list = frame_of(canvas);
    ASSERT_EQ(list.commands.size(), 3u);
    const render::CanvasClip& a = list.commands[0].clip;
    EXPECT_EQ(a.x, 50);
    EXPECT_EQ(a.y, 10);
    EXPECT_EQ(a.width, 60);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(list.commands[1].clip.width, 100);
    // The width must be zero and not negative, as a negative one would lift the clip altogether.
    EXPECT_EQ(list.commands[2].clip.width, 0);  // disjoint: nothing shows, but nothing breaks
}

TEST(Canvas, PolygonsFillExactlyTheirOutline) {
    // A square in both windings, then outlines with inward corners: an L, an arrowhead and a comb
    // with three teeth. A plain fan from the first point would spill over the comb's gaps.
    const std::vector<std::vector<glm::vec2>> shapes = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
        {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
        {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}},
        {{0, 0}, {10, 5}, {0, 10}, {3, 5}},
        {{0, 0}, {30, 0}, {30, 20}, {25, 20}, {25, 5}, {20, 5}, {20, 20}, {15, 20}, {15, 5}, {10, 5},
         {10, 20}, {5, 20}, {5, 5}, {0, 5}},
    };
    Canvas canvas;
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (const bool reversed : {false, true}) {
            std::vector<glm::vec2> shape = shapes[s];
            if (reversed) std::reverse(shape.begin(), shape.end());
            canvas.begin_frame();
            canvas.polygon(shape, GREEN, false);
            const CanvasDrawList list = frame_of(canvas);
            ASSERT_EQ(list.commands.size(), 1u);
            // A simple outline of n points splits into n - 2 triangles: the L has 6 points, so 4
            // triangles and 12 indices.
            EXPECT_EQ(list.indices.size(), 3 * (shape.size() - 2)) << s;
            // The count alone would accept wrong triangles. With absolute areas, one that overlaps
            // another or fills a notch makes the sum exceed the outline's; the centroid check
            // below then names the triangle that lies outside.
            EXPECT_NEAR(area_of(list, list.commands[0]), shoelace(shape), 1e-3f) << s << reversed;
            for (uint32_t i = 0; i < list.indices.size(); i += 3) {
                const glm::vec2 centroid = (position(list, i) + position(list, i + 1) + position(list, i + 2)) / 3.0f;
                EXPECT_TRUE(inside(shape, centroid)) << "shape " << s << " triangle " << i / 3;
            }
            // Soft edges: the opaque outline sits inside, the clear one outside.
            canvas.begin_frame();
            canvas.polygon(shape, GREEN, true);
            const CanvasDrawList soft = frame_of(canvas);
            size_t clear = 0;
            for (const CanvasVertex& v : soft.vertices) {
                const bool opaque = (v.rgba & 0xff) == 0xff;
                clear += opaque ? 0 : 1;
                // The comparison works both ways: an opaque vertex outside fails, and so does a
                // clear one inside, including at inward corners, where the offset turns the other
                // way.
                EXPECT_EQ(inside(shape, {v.x, v.y}), opaque) << "shape " << s << " at " << v.x << "," << v.y;
            }
            // One clear vertex per corner.
            EXPECT_EQ(clear, shape.size());
        }
    }
}

TEST(Canvas, RectanglesRoundTheirCornersAndKeepBordersInside) {
    Canvas canvas;
    struct Case {
        Rect rect;
        RectStyle style;
        float area;       // of every triangle
        float fill_area;  // of the fill-coloured ones
    };
    const float pi = std::numbers::pi_v<float>;
    // Rounding by 12 cuts (4 - pi) * 144, about 124, off the 6000. A radius of 1000 is held to
    // half the short side, 30, leaving a 40 by 60 middle and two half circles: 2400 + pi * 900. A
    // border of 4 on a 40 square leaves a 32 square inside: 1600 - 1024 = 576 for the ring alone,
    // when the fill is clear. With a visible fill the total stays 1600, so the fill stops at the
    // border's inner edge and does not run under it.
    const Case cases[] = {
        {{0, 0, 100, 60}, {.fill = GREEN, .anti_aliased = false}, 6000, 6000},
        {{0, 0, 100, 60}, {.fill = GREEN, .radius = 12, .anti_aliased = false}, 6000 - (4 - pi) * 144, 6000 - (4 - pi) * 144},
        {{0, 0, 100, 60}, {.fill = GREEN, .radius = 1000, .anti_aliased = false}, 2400 + pi * 900, 2400 + pi * 900},
        {{0, 0, 40, 40}, {.fill = GREEN.with_alpha(0), .border = BLUE, .border_width = 4, .anti_aliased = false}, 576, 0},
        {{0, 0, 40, 40}, {.fill = GREEN, .border = BLUE, .border_width = 4, .anti_aliased = false}, 1600, 1024},
    };
    for (const Case& c : cases) {
        canvas.begin_frame();
        canvas.rect(c.rect, c.style);
        const CanvasDrawList list = frame_of(canvas);
        ASSERT_EQ(list.commands.size(), 1u);
        // One percent leaves room for arcs made of straight pieces, whose area falls a little
        // short of the true curve.
        EXPECT_NEAR(area_of(list, list.commands[0]), c.area, c.area * 0.01f);
        // The added 0.01 keeps some tolerance where the expected fill is zero.
        EXPECT_NEAR(area_of(list, list.commands[0], rgb_of(GREEN)), c.fill_area, c.fill_area * 0.01f + 0.01f);
    }

    // Soft edges run from clear half a pixel outside the edge to opaque half a pixel inside.
    canvas.begin_frame();
    // The rectangle spans x 10..50 and y 20..50, so clear vertices are due on 9.5, 50.5, 19.5 or
    // 50.5 and opaque ones within 10.5..49.5 and 20.5..49.5. A vertex of any opacity between the
    // two fails the exact colour comparison.
    canvas.rect({10, 20, 40, 30}, {.fill = RED});
    const CanvasDrawList soft = frame_of(canvas);
    for (const CanvasVertex& v : soft.vertices) {
        if ((v.rgba & 0xff) == 0) {
            EXPECT_TRUE(v.x == 9.5f || v.x == 50.5f || v.y == 19.5f || v.y == 50.5f) << v.x << "," << v.y;
        } else {
            EXPECT_EQ(v.rgba, RED.rgba());
            EXPECT_TRUE(v.x >= 10.5f && v.x <= 49.5f && v.y >= 20.5f && v.y <= 49.5f) << v.x << "," << v.y;
        }
    }
    // Nothing to draw: no colour, or no size.
    canvas.begin_frame();
    // Each of the two calls must leave no indices at all, not merely invisible triangles.
    canvas.rect({0, 0, 10, 10}, {.fill = RED.with_alpha(0)});
    canvas.rect({0, 0, 0, 10}, {.fill = RED});
    EXPECT_TRUE(frame_of(canvas).indices.empty());
}

TEST(Canvas, LinesHaveTheirWidthAndSoftEnds) {
    Canvas canvas;
    canvas.begin_frame();
    canvas.line({10, 10}, {50, 10}, {.width = 4, .color = BLUE});
    canvas.line({10, 30}, {50, 30}, {.width = 4, .color = RED, .anti_aliased = false});
    const CanvasDrawList list = frame_of(canvas);
    float min_x = 1e9f, max_x = -1e9f;
    for (const CanvasVertex& v : list.vertices) {
        // The two lines lie at y 10 and y 30 and are 4 wide, so 20 parts their vertices cleanly.
        const bool soft = v.y < 20;
        const float dy = std::abs(v.y - (soft ? 10.0f : 30.0f));
        if (!soft) {
            // Hard edges lie exactly half the width from the centre line.
            EXPECT_FLOAT_EQ(dy, 2.0f);
            continue;
        }
        // The condition chooses between two rules. A clear vertex lies 2.5 from the centre line,
        // half the width plus half a pixel, or beyond an end of the line; any other lies at 1.5,
        // half the width less half a pixel.
        EXPECT_TRUE((v.rgba & 0xff) == 0 ? dy == 2.5f || v.x < 10 || v.x > 50 : dy == 1.5f) << v.x << "," << v.y;
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
    }
    // The soft ends fade out one pixel past the end points: 10 - 1 and 50 + 1.
    EXPECT_FLOAT_EQ(min_x, 9.0f);
    EXPECT_FLOAT_EQ(max_x, 51.0f);

    // A polyline turns its corners with a miter: the corner vertices sit on the bisector.
    canvas.begin_frame();
    const glm::vec2 corner[] = {{0, 0}, {20, 0}, {20, 20}};
    canvas.polyline(corner, {.width = 2, .color = RED, .anti_aliased = false});
    const CanvasDrawList turned = frame_of(canvas);
    // Two vertices per point, one on each side, so the corner at (20, 0) owns numbers 2 and 3.
    // Half the width is 1, which puts the outer one at (21, -1) and the inner one at (19, 1).
    ASSERT_EQ(turned.vertices.size(), 6u);
    EXPECT_NEAR(turned.vertices[2].x, 21, 1e-4f);
    EXPECT_NEAR(turned.vertices[2].y, -1, 1e-4f);
    EXPECT_NEAR(turned.vertices[3].x, 19, 1e-4f);
    EXPECT_NEAR(turned.vertices[3].y, 1, 1e-4f);
}

TEST(Canvas, ImagesKeepTheirPixelsAndShowTheirPart) {
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    Canvas canvas;
    std::vector<uint8_t> pixels(4 * 2 * 4, 200);
    const ImageId id = canvas.add_image(4, 2, pixels);
    // A 4 by 2 picture of four channels needs 32 bytes; seven are refused. Refusal gives the id 0
    // and one warning, as does an empty size.
    EXPECT_EQ(canvas.add_image(4, 2, std::span(pixels).first(7)), 0u);
    EXPECT_EQ(canvas.add_image(0, 2, {}), 0u);
    EXPECT_EQ(warnings.size(), 2u);
    // The sink holds a reference to the local vector, so it must go before that vector does.
    log::clear_sink();

    const render::CanvasImage* image = canvas.find_image(id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->channels, 4);
    // The version has to rise with new pixels, so that whoever keeps a copy of the image can tell
    // it is out of date. The pointer found earlier shows the new pixels too.
    const uint32_t version = image->version;
    pixels[0] = 7;
    EXPECT_TRUE(canvas.update_image(id, pixels));
    EXPECT_EQ(image->pixels[0], 7);
    EXPECT_GT(image->version, version);
    // An update must bring the whole picture; four bytes out of 32 are refused.
    EXPECT_FALSE(canvas.update_image(id, std::span(pixels).first(4)));

    canvas.begin_frame();
    // The part is given as x, y, width and height in fractions of the image: 0.5, 0, 0.5, 1 is the
    // right half, so u runs from 0.5 to 1 and v from 0 to 1.
    canvas.image(id, {10, 10, 8, 4}, {0.5f, 0, 0.5f, 1}, RED);
    const CanvasDrawList list = frame_of(canvas);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].image, image);
    for (const CanvasVertex& v : list.vertices) {
        EXPECT_EQ(v.rgba, RED.rgba());
        EXPECT_EQ(v.u, v.x == 10 ? 0.5f : 1.0f);
        EXPECT_EQ(v.v, v.y == 10 ? 0.0f : 1.0f);
    }

    // An id kept after removal is harmless to draw with: it finds no image and adds no command.
    canvas.remove_image(id);
    EXPECT_EQ(canvas.find_image(id), nullptr);
    canvas.begin_frame();
    canvas.image(id, {0, 0, 8, 4});
    EXPECT_TRUE(frame_of(canvas).commands.empty());
}

TEST(Canvas, IndexedTrianglesKeepTheirColoursAndImageCoordinates) {
    Canvas canvas;
    canvas.begin_frame();
    const std::vector<glm::vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<uint32_t> colours{RED.rgba(), GREEN.rgba(), BLUE.rgba(), WHITE.rgba()};
    // The last triple names a point beyond the list: dropped.
    const std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 0, 3, 4};
    // The transform covers only the coloured triangles; the image ones are drawn after the pop.
    canvas.push_transform(Transform2D::translation({100, 50}));
    canvas.triangles(square, colours, indices);
    canvas.pop_transform();
    const std::vector<uint8_t> pixels(4 * 2 * 4, 255);
    const ImageId image = canvas.add_image(4, 2, pixels);
    const std::vector<glm::vec2> uv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    canvas.image_triangles(image, square, uv, GREEN, indices);
    canvas.image_triangles(image, square, {uv.data(), 3}, GREEN, indices);  // one uv short: nothing
    CanvasDrawList list;
    canvas.build(list);
    // One command for each valid call. The call that is one coordinate short leaves none, and of
    // the nine indices given in the others six remain.
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].image, nullptr);
    EXPECT_EQ(list.commands[0].index_count, 6u);
    EXPECT_FLOAT_EQ(area_of(list, list.commands[0]), 100);
    EXPECT_EQ(list.vertices[list.indices[1]].rgba, GREEN.rgba());
    // Point 2 is (10, 10), moved by (100, 50).
    EXPECT_EQ(position(list, 2), glm::vec2(110, 60));
    EXPECT_EQ(list.commands[1].image, canvas.find_image(image));
    EXPECT_EQ(list.commands[1].index_count, 6u);
    // The third index of the image run names point 2, whose image coordinates are (1, 1).
    const CanvasVertex& corner = list.vertices[list.indices[list.commands[1].first_index + 2]];
    EXPECT_FLOAT_EQ(corner.u, 1);
    EXPECT_FLOAT_EQ(corner.v, 1);
    EXPECT_EQ(corner.rgba, GREEN.rgba());
}

TEST(Canvas, TransformsApplyInnermostFirst) {
    Canvas canvas;
    canvas.begin_frame();
    canvas.push_transform(Transform2D::translation({100, 0}));
    // The rotation, pushed last, applies first: (10, 0) turns to (0, 10), then moves to (100, 10).
    // The other order would turn (110, 0) into (0, 110).
    canvas.push_transform(Transform2D::rotation(std::numbers::pi_v<float> / 2));
    const glm::vec2 segment[] = {{0, 0}, {10, 0}};
    canvas.polyline(segment, {.width = 2, .color = RED, .anti_aliased = false});
    canvas.pop_transform();
    canvas.push_transform(Transform2D::scaling({2, 3}, {5, 5}));
    canvas.rect({0, 0, 10, 10}, {.fill = GREEN, .anti_aliased = false});
    canvas.pop_transform();
    canvas.pop_transform();
    canvas.rect({0, 0, 1, 1}, {.fill = BLUE, .anti_aliased = false});
    const CanvasDrawList list = frame_of(canvas);
    // Four vertices for each shape, in call order: the segment has 0 to 3, the green square 4 to
    // 7, the blue one 8 to 11.
    ASSERT_EQ(list.vertices.size(), 12u);
    // The segment turned a quarter clockwise (y down), then moved right.
    EXPECT_NEAR(list.vertices[2].x, 101, 1e-4f);
    // Half the width of 2 puts this side of the segment's end one pixel right of x = 100.
    EXPECT_NEAR(list.vertices[2].y, 10, 1e-4f);
    // The square scaled about its centre, then moved right.
    EXPECT_NEAR(list.vertices[4].x, 95, 1e-4f);
    // Scaling by 2 and 3 about (5, 5) takes 0..10 to -5..15 across and -10..20 down; the outer
    // move then adds 100 to x.
    EXPECT_NEAR(list.vertices[4].y, -10, 1e-4f);
    EXPECT_NEAR(list.vertices[6].x, 115, 1e-4f);
    EXPECT_NEAR(list.vertices[6].y, 20, 1e-4f);
    EXPECT_EQ(list.vertices[10].x, 1);  // back to no transform
    EXPECT_EQ(list.vertices[10].y, 1);
}

TEST(Canvas, ShadedRectanglesCarryTheirParametersAsTheyStoodAtEachDraw) {
    Canvas canvas;
    // The number is how many floats a parameter holds, with 0 marking the image.
    const render::CanvasShaderParam params[] = {{"index", 0}, {"tint", 1}, {"centre", 2}};
    const ShaderId shader = canvas.add_shader("essai", "vec4 shade(vec2 uv, vec4 c) { return c; }", params);
    ASSERT_NE(shader, 0u);
    const ImageId index = canvas.add_index_image(2, 1, {3, 4});
    ASSERT_NE(index, 0u);
    EXPECT_TRUE(canvas.set_shader_image(shader, "index", index));
    // Unknown names, sizes that do not match, the image as a number: refused, nothing changed.
    const float pair[2] = {5, 6};
    EXPECT_FALSE(canvas.set_shader_param(shader, "tint", pair));
    EXPECT_FALSE(canvas.set_shader_param(shader, "index", 1.0f));
    EXPECT_FALSE(canvas.set_shader_param(shader, "absent", 1.0f));
    EXPECT_FALSE(canvas.set_shader_image(shader, "tint", index));
    EXPECT_FALSE(canvas.set_shader_param(shader + 1000, "tint", 1.0f));

    canvas.begin_frame();
    // A value set between two draws must reach only the later one, so each shaded draw has to keep
    // its own copy of the values.
    EXPECT_TRUE(canvas.set_shader_param(shader, "tint", 0.25f));
    EXPECT_TRUE(canvas.set_shader_param(shader, "centre", pair));
    canvas.shader_rect(shader, {10, 20, 30, 40});
    EXPECT_TRUE(canvas.set_shader_param(shader, "tint", 0.75f));
    canvas.shader_rect(shader, {50, 20, 30, 40});
    canvas.rect({0, 0, 5, 5}, {.fill = RED, .anti_aliased = false});
    const CanvasDrawList list = frame_of(canvas);
    // Two shaded runs never merge, even side by side; the plain rectangle is a run of its own.
    ASSERT_EQ(list.commands.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const CanvasCommand& c = list.commands[i];
        ASSERT_NE(c.shader, nullptr);
        EXPECT_EQ(c.shader->name, "essai");
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(c.image->channels, 1);
        EXPECT_EQ(c.image->pixels, (std::vector<uint8_t>{3, 4}));
        EXPECT_EQ(c.index_count, 6u);
        // Parameters take four floats each, in the order declared: the image's unused place at 0,
        // tint at 4, centre at 8 and 9. Reading from first_value shows that the two draws own
        // separate blocks.
        EXPECT_FLOAT_EQ(list.shader_values[c.first_value + 4], i == 0 ? 0.25f : 0.75f) << i;
        EXPECT_FLOAT_EQ(list.shader_values[c.first_value + 8], 5.0f);
        EXPECT_FLOAT_EQ(list.shader_values[c.first_value + 9], 6.0f);
    }
    EXPECT_EQ(list.commands[2].shader, nullptr);
    // The shaded square's image coordinates run over 0..1, whatever its image's size.
    float max_u = 0, max_v = 0;
    for (uint32_t k = list.commands[0].first_index; k < list.commands[0].first_index + 6; ++k) {
        max_u = std::max(max_u, list.vertices[list.indices[k]].u);
        max_v = std::max(max_v, list.vertices[list.indices[k]].v);
    }
    EXPECT_FLOAT_EQ(max_u, 1.0f);
    EXPECT_FLOAT_EQ(max_v, 1.0f);

    // Parameters that cannot be declared are refused, each with a warning.
    std::vector<std::string> warnings;
    // Set only now, so that nothing the earlier refusals may log enters the count.
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    const render::CanvasShaderParam twice[] = {{"a", 1}, {"a", 2}};
    const render::CanvasShaderParam two_images[] = {{"a", 0}, {"b", 0}};
    const render::CanvasShaderParam too_wide[] = {{"a", 5}};
    EXPECT_EQ(canvas.add_shader("x", "", twice), 0u);
    EXPECT_EQ(canvas.add_shader("x", "", two_images), 0u);
    EXPECT_EQ(canvas.add_shader("x", "", too_wide), 0u);
    // Two by two needs four bytes and gets three.
    EXPECT_EQ(canvas.add_index_image(2, 2, {1, 2, 3}), 0u);
    log::clear_sink();
    EXPECT_EQ(warnings.size(), 4u);
}

// Paints the frame's glyph quads (upright, a texel a pixel) into a coverage image of w x h.
std::vector<uint8_t> coverage(const CanvasDrawList& list, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w * h), 0);
    for (const CanvasCommand& c : list.commands) {
        // Keeps to single-channel images, the form of the glyph pages, and passes over plain
        // shapes and pictures.
        if (!c.image || c.image->channels != 1) continue;
        // Six indices make a quad.
        for (uint32_t i = c.first_index; i < c.first_index + c.index_count; i += 6) {
            const CanvasVertex& a = list.vertices[list.indices[i]];
            // The 2 is added to the vertex number, not to the place in the index list: the quad's
            // third vertex is the corner opposite its first.
            const CanvasVertex& b = list.vertices[list.indices[i] + 2];
            // Image coordinates are fractions of the page's present size, so multiplying by it
            // gives back the texel where the glyph starts.
            const int tx = static_cast<int>(std::lround(a.u * c.image->width));
            const int ty = static_cast<int>(std::lround(a.v * c.image->height));
            for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y) {
                for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                    if (x < 0 || y < 0 || x >= w || y >= h) continue;
                    const uint8_t t = c.image->pixels[static_cast<size_t>((ty + y - static_cast<int>(a.y)) * c.image->width +
                                                                          tx + x - static_cast<int>(a.x))];
                    // Keeping the larger value lets overlapping quads add ink and never erase it,
                    // whatever their order.
                    out[static_cast<size_t>(y * w + x)] = std::max(out[static_cast<size_t>(y * w + x)], t);
                }
            }
        }
    }
    return out;
}

TEST(CanvasText, OutlineCoversMorePixelsAndLiesUnderTheFill) {
    Font font(DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "DejaVu Sans is not installed";
    Canvas canvas;
    // Counts pixels at least half covered, so faint edge pixels do not weigh in.
    const auto inked = [](const std::vector<uint8_t>& c) { return std::count_if(c.begin(), c.end(), [](uint8_t v) { return v > 127; }); };

    canvas.begin_frame();
    canvas.text(font, {10, 40}, "Brumaline, 12,50\u00a0€", {.size = 28});
    const long plain = inked(coverage(frame_of(canvas), 400, 80));
    canvas.begin_frame();
    canvas.text(font, {10, 40}, "Brumaline, 12,50\u00a0€", {.size = 28, .color = WHITE, .outline_width = 3, .outline_color = RED});
    const CanvasDrawList outlined = frame_of(canvas);
    EXPECT_GT(inked(coverage(outlined, 400, 80)), plain * 3 / 2);

    // Every outline quad comes before every fill quad.
    ASSERT_EQ(outlined.commands.size(), 1u);
    bool fill_seen = false;
    int outline_quads = 0;
    for (uint32_t i = 0; i < outlined.indices.size(); i += 6) {
        const bool is_fill = outlined.vertices[outlined.indices[i]].rgba == WHITE.rgba();
        fill_seen |= is_fill;
        if (!is_fill) {
            EXPECT_FALSE(fill_seen) << "outline quad after a fill quad";
            ++outline_quads;
        }
    }
    // As many outline quads as fill quads: the outline's indices are exactly half of them all.
    EXPECT_EQ(outline_quads * 6 * 2, static_cast<int>(outlined.indices.size()));
}

TEST(CanvasText, GlyphsDrawnBeforeTheAtlasGrowsStayRight) {
    Font font(DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "DejaVu Sans is not installed";
    // A page this small cannot hold the long text below and has to grow, up to 128.
    Canvas canvas({.atlas = {.initial_size = 32, .max_size = 128}});
    canvas.begin_frame();
    canvas.text(font, {0, 30}, "A", {.size = 20});
    const std::vector<uint8_t> before = coverage(frame_of(canvas), 64, 40);
    const int first_size = canvas.atlas().page(0).width;

    canvas.begin_frame();
    canvas.text(font, {0, 30}, "A", {.size = 20});
    // Its baseline at y = 200 keeps this text out of the 40 rows compared, so only the "A" counts
    // there.
    canvas.text(font, {0, 200}, "Quelle belle journée à Nantes, dit-il, près du Château ! 0123456789", {.size = 20});
    const CanvasDrawList list = frame_of(canvas);
    EXPECT_GT(canvas.atlas().page(0).width, first_size);
    // The "A" was laid out before the page grew in the same frame. Coordinates still scaled to the
    // old size would pick other texels of the larger page, and the pixels would differ.
    EXPECT_EQ(coverage(list, 64, 40), before);
}

}  // namespace
}  // namespace engine::ui
