/*
 * Checks the pure arithmetic behind the minimap: decoding index texels, converting between world,
 * map and screen, and choosing the view radius, the disk's place and the night tint. It also
 * covers the clipping that cuts routes at the rim. The functions take and return plain values, so
 * each test stands alone and needs neither canvas nor scene. World points here are x and z in
 * metres, with north towards -z.
 */
#include "src/ui/minimap_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace game {
namespace {

void expect_near(glm::dvec2 got, glm::dvec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(MinimapMathTest, TexelsDecodeToTheirClassPairAndCoverage) {
    struct Case {
        int v, a, b;
        double coverage;
    };
    // The low three bits give a, the next three b, and the top two a step worth 0.5 + step / 8. So
    // 209, or 0b11'010'001, is a = 1, b = 2, step 3 and coverage 0.875. With a = b there is
    // nothing to mix, and the coverage is 1.
    for (const Case& c : {Case{0, 0, 0, 1.0}, Case{209, 1, 2, 0.875}, Case{0b00'010'001, 1, 2, 0.5},
                          Case{0b01'011'100, 4, 3, 0.625}, Case{0b10'000'111, 7, 0, 0.75},
                          Case{0b11'101'101, 5, 5, 1.0}}) {  // a = b whatever the step
        const MapTexel t = MinimapMath::decode_texel(c.v);
        EXPECT_EQ(t.a, c.a) << c.v;
        EXPECT_EQ(t.b, c.b) << c.v;
        EXPECT_DOUBLE_EQ(t.coverage, c.coverage) << c.v;
    }
}

TEST(MinimapMathTest, TexelsAndWorldPointsMapBothWays) {
    // The map's first tile lies 2.5 tiles west and 1 tile north of the reference, at 400 m a tile:
    // (-1000, -400).
    const glm::dvec2 origin = MinimapMath::map_origin_world({33000, 22000}, {33002.5, 22001.0}, 400.0);
    expect_near(origin, {-1000.0, -400.0}, "origin");
    // 0.64 px per metre, so the world origin, 1000 m and 400 m from the map's corner, falls on
    // pixel (640, 256).
    const double px_per_m = 256.0 / 400.0;
    expect_near(MinimapMath::world_to_map({0.0, 0.0}, origin, px_per_m), {640.0, 256.0}, "world origin");
    const glm::dvec2 p{123.4, -56.7};
    expect_near(MinimapMath::map_to_world(MinimapMath::world_to_map(p, origin, px_per_m), origin, px_per_m), p,
                "round trip");
}

TEST(MinimapMathTest, HeadingsTurnTheMapSoThatTheViewPointsUp) {
    EXPECT_DOUBLE_EQ(MinimapMath::heading_of({0, 0, -1}), 0.0);
    EXPECT_DOUBLE_EQ(MinimapMath::heading_of({1, 0, 0}), M_PI / 2);
    // Due south is both π and -π, so the sign is left open.
    EXPECT_DOUBLE_EQ(std::abs(MinimapMath::heading_of({0, 0, 1})), M_PI);
    // Facing east, east is up; facing north, east is to the right.
    expect_near(MinimapMath::world_offset_to_screen({1, 0}, M_PI / 2, 1), {0, -1}, "east facing east");
    expect_near(MinimapMath::world_offset_to_screen({1, 0}, 0, 2), {2, 0}, "east facing north");
    expect_near(MinimapMath::north_on_screen(0), {0, -1}, "north facing north");
    expect_near(MinimapMath::north_on_screen(M_PI / 2), {-1, 0}, "north facing east");
    const glm::dvec2 screen = MinimapMath::world_offset_to_screen({30, -40}, 0.7, 1.5);
    expect_near(MinimapMath::screen_to_world_offset(screen, 0.7, 1.5), {30, -40}, "inverse");
}

TEST(MinimapMathTest, TheArrowTurnsByTheWrappedDifference) {
    // The plain difference is 6 rad, nearly a full turn; wrapped, it is about -0.28, the short way
    // round.
    EXPECT_NEAR(MinimapMath::arrow_rotation(3.0, -3.0), 6.0 - 2 * M_PI, 1e-12);
    EXPECT_NEAR(MinimapMath::arrow_rotation(-3.0, 3.0), 2 * M_PI - 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(MinimapMath::arrow_rotation(1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(MinimapMath::arrow_rotation(M_PI, 0.0), -M_PI);  // [−π, π)
}

TEST(MinimapMathTest, TheViewWidensWithSpeedInAVehicleOnly) {
    struct Case {
        bool in_vehicle;
        double speed, radius;
    };
    // On foot the radius is 120 whatever the speed. In a vehicle it is 230 + 150 · speed / 22,
    // held at 380 from 22 on: 11 gives 305. Reversing counts by its size, so -30 gives 380 too.
    for (const Case& c : {Case{false, 50, 120}, Case{true, 0, 230}, Case{true, 11, 305}, Case{true, 22, 380},
                          Case{true, 40, 380}, Case{true, -30, 380}}) {
        EXPECT_DOUBLE_EQ(MinimapMath::view_radius_m(c.in_vehicle, c.speed), c.radius) << c.speed;
    }
}

TEST(MinimapMathTest, TheDiskSitsInTheBottomLeftCornerAndNeverShrinksBelowItsMinimum) {
    struct Case {
        glm::dvec2 screen;
        double scale, x, y, d;
    };
    // The diameter is 0.24 of the shorter side times the scale, and the margin 0.03 of that side:
    // 1080 at scale 1 gives 259.2 and 32.4, hence y = 1080 - 259.2 - 32.4 = 788.4. For 400 × 300
    // the product is 43.2, so the minimum applies, 96 at this scale.
    for (const Case& c : {Case{{400, 300}, 0.6, 9, 195, 96}, Case{{1920, 1080}, 1.0, 32.4, 788.4, 259.2},
                          Case{{1080, 1920}, 1.6, 32.4, 1472.88, 414.72}}) {
        const engine::ui::Rect r = MinimapMath::disk_rect(c.screen, c.scale);
        EXPECT_NEAR(r.x, c.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.y, c.y, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.width, c.d, 1e-3) << c.screen.x;
        EXPECT_EQ(r.width, r.height);
    }
}

TEST(MinimapMathTest, TheNightFactorEasesFromDayToNight) {
    struct Case {
        double elevation, factor;
    };
    // The change runs from elevation 4 down to -6 on a smooth curve: at 0 the share is t = 0.4,
    // and 3t² - 2t³ = 0.352.
    for (const Case& c : {Case{90, 0}, Case{4, 0}, Case{-1, 0.5}, Case{0, 0.352}, Case{-6, 1}, Case{-30, 1}}) {
        EXPECT_NEAR(MinimapMath::night_factor(c.elevation), c.factor, 1e-9) << c.elevation;
    }
}

TEST(MinimapMathTest, SegmentsAreClippedToTheDiskKeepingTheEndsInside) {
    const auto clip = MinimapMath::clip_segment_to_disk;
    auto through = clip({-20, 0}, {20, 0}, 10);
    ASSERT_TRUE(through);
    expect_near((*through)[0], {-10, 0}, "entry");
    expect_near((*through)[1], {10, 0}, "exit");

    const glm::dvec2 a{-3.3, 1.7}, b{2.9, -4.1};
    const auto inside = clip(a, b, 10);
    ASSERT_TRUE(inside);
    EXPECT_EQ((*inside)[0], a);  // the very input points
    EXPECT_EQ((*inside)[1], b);

    // The end that was inside comes back exactly as given, while the end on the rim is computed
    // and compared with a tolerance.
    const auto half = clip({0, 0}, {0, 30}, 10);
    ASSERT_TRUE(half);
    EXPECT_EQ((*half)[0], glm::dvec2(0, 0));
    expect_near((*half)[1], {0, 10}, "leaves");

    EXPECT_FALSE(clip({-20, 10}, {20, 10}, 10)) << "tangent";
    EXPECT_FALSE(clip({-20, 30}, {20, 30}, 10)) << "missing";
    // The endless line does cross the disk, but both crossings lie before the segment's start, so
    // testing the line alone would be wrong.
    EXPECT_FALSE(clip({20, 0}, {40, 0}, 10)) << "outside on the line through the disk";
    // A segment of no length has no direction to solve for, so the answer rests on whether its
    // point is inside: (1, 1) is, (11, 0) is not.
    const auto point = clip({1, 1}, {1, 1}, 10);
    ASSERT_TRUE(point);
    EXPECT_EQ((*point)[0], glm::dvec2(1, 1));
    EXPECT_FALSE(clip({11, 0}, {11, 0}, 10)) << "a point outside";
}

}  // namespace
}  // namespace game
