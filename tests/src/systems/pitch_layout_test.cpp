// The pitch geometry: the frame of an outline, the court fitted in it, the soccer template by
// size, the painted lines, the equipment, the table pads and the floodlight masts.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/map/map_surfaces.h"
#include "src/systems/pitch_layout.h"
#include "src/systems/surface_tile_index.h"

namespace game {
namespace {

std::vector<glm::dvec2> box(double l, double w, glm::dvec2 at = {0.0, 0.0}) {
    return {at, at + glm::dvec2(l, 0.0), at + glm::dvec2(l, w), at + glm::dvec2(0.0, w)};
}

PitchOutline pitch(std::string_view sport, std::vector<glm::dvec2> points, bool lit = false) {
    PitchOutline p;
    p.sport = sport;
    p.points = std::move(points);
    p.lit = lit;
    return p;
}

void expect_near(glm::dvec2 a, glm::dvec2 b, double eps = 1e-6) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(PitchLayout, FrameOfATurnedRectangleIsItsOwnAndPointsEastOrSouth) {
    // 40 × 10 turned 30°, given in both windings and starting from different corners.
    const double t = 30.0 * std::numbers::pi / 180.0;
    const glm::dvec2 a{std::cos(t), std::sin(t)};
    const glm::dvec2 s{-a.y, a.x};
    const glm::dvec2 c{50.0, 60.0};
    std::vector<glm::dvec2> ring{c - 20.0 * a - 5.0 * s, c + 20.0 * a - 5.0 * s, c + 20.0 * a + 5.0 * s,
                                 c - 20.0 * a + 5.0 * s};
    for (int pass = 0; pass < 2; ++pass) {
        const PitchFrame f = PitchLayout::frame(ring);
        ASSERT_TRUE(f.valid);
        EXPECT_NEAR(f.length, 40.0, 1e-6);
        EXPECT_NEAR(f.width, 10.0, 1e-6);
        expect_near(f.center, c);
        expect_near(f.axis, a);
        expect_near(f.side, glm::dvec2(-f.axis.y, f.axis.x));
        std::reverse(ring.begin(), ring.end());
        std::rotate(ring.begin(), ring.begin() + 1, ring.end());
    }
    // Tall north–south rectangle: the axis is turned to the long side and points south (+y).
    const PitchFrame tall = PitchLayout::frame(box(10.0, 30.0));
    expect_near(tall.axis, {0.0, 1.0});
    expect_near(tall.side, {-1.0, 0.0});
    EXPECT_NEAR(tall.length, 30.0, 1e-9);
    // Degenerate outlines: one point repeated gives nothing; a line gives width 0 and no court.
    EXPECT_FALSE(PitchLayout::frame(std::vector<glm::dvec2>(4, {3.0, 3.0})).valid);
    const std::vector<glm::dvec2> flat{{0.0, 0.0}, {10.0, 0.0}, {20.0, 0.0}};
    EXPECT_NEAR(PitchLayout::frame(flat).width, 0.0, 1e-9);
    EXPECT_FALSE(PitchLayout::court(flat, PitchLayout::BASKET).valid);
}

TEST(PitchLayout, CourtsAndSoccerTemplatesBySize) {
    struct Case {
        const char* sport;
        double l, w;
        double k;
        std::string_view soccer;  // "" for others
    };
    const Case cases[] = {
        {"basketball", 30.0, 17.0, 1.0, ""},
        {"basketball", 60.0, 40.0, 1.0, ""},            // never above 1
        {"basketball", 16.0, 10.0, 0.5, ""},            // length bound: (16 − 2) / 28
        {"soccer", 92.0, 52.0, 50.0 / 68.0, "SOCCER_11"},
        {"soccer", 91.9, 60.0, 1.0, "SOCCER_7"},         // 89.9 < 90: not the full size
        {"soccer", 30.0, 20.0, 28.0 / 40.0, "SOCCER_5"},
        {"multi", 44.0, 24.0, 1.0, ""},                 // 2 m margin each side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sport) + " " + std::to_string(c.l) + " x " + std::to_string(c.w));
        const PitchOutline p = pitch(c.sport, box(c.l, c.w));
        if (!c.soccer.empty()) {
            EXPECT_EQ(PitchLayout::soccer_template(p.points).name, c.soccer);
        }
        const PitchCourt court = PitchLayout::court_of(p);
        ASSERT_TRUE(court.valid);
        EXPECT_NEAR(court.scale, c.k, 1e-9);
        const glm::dvec2 size = PitchLayout::template_size(c.sport, p.points);
        expect_near(court.half, size * 0.5 * c.k);
        expect_near(court.center, {c.l * 0.5, c.w * 0.5});
    }
    EXPECT_EQ(PitchLayout::template_size("skateboard", box(30.0, 20.0)), glm::dvec2(0.0));
    EXPECT_FALSE(PitchLayout::court_of(pitch("golf", box(30.0, 20.0))).valid);
}

TEST(PitchLayout, CutCornersShrinkTheCourtUntilEveryProbeIsInside) {
    // A 32 × 19 plus shape: the frame allows k = 1 but its corners are cut away 6 m deep.
    const std::vector<glm::dvec2> plus{{6, 0},   {26, 0},  {26, 6},  {32, 6},  {32, 13}, {26, 13},
                                       {26, 19}, {6, 19},  {6, 13},  {0, 13},  {0, 6},   {6, 6}};
    const PitchCourt c = PitchLayout::court(plus, PitchLayout::BASKET);
    ASSERT_TRUE(c.valid);
    EXPECT_LT(c.scale, 1.0);
    // k is a power of 0.95 and the corner probe at k sits inside, the one at k / 0.95 does not.
    const double steps = std::log(c.scale) / std::log(0.95);
    EXPECT_NEAR(steps, std::round(steps), 1e-9);
    const glm::dvec2 half = PitchLayout::BASKET * 0.5 * c.scale + 0.5;
    EXPECT_LE(half.x, 10.0 + 1e-9);
    EXPECT_GT((PitchLayout::BASKET * 0.5 * (c.scale / 0.95) + 0.5).x, 10.0);
    // Too thin an arm everywhere: no court at all, and no markings or hoops with it.
    const std::vector<glm::dvec2> cross_thin{{14, 0}, {16, 0}, {16, 8},  {30, 8},  {30, 10}, {16, 10},
                                             {16, 17}, {14, 17}, {14, 10}, {0, 10}, {0, 8},   {14, 8}};
    EXPECT_FALSE(PitchLayout::court(cross_thin, PitchLayout::BASKET).valid);
    const PitchOutline p = pitch("basketball", cross_thin);
    EXPECT_TRUE(PitchLayout::markings(p).empty());
    EXPECT_TRUE(PitchLayout::equipment(p).empty());
}

TEST(PitchLayout, MarkingsAreQuadsOfTheSportsPaintAndWidth) {
    const PitchOutline basket = pitch("basketball", box(30.0, 17.0));
    const std::vector<PitchMarking> lines = PitchLayout::markings(basket);
    ASSERT_FALSE(lines.empty());
    for (const PitchMarking& m : lines) {
        EXPECT_EQ(m.paint, "line_orange");
        EXPECT_NEAR(glm::length(m.poly[3] - m.poly[0]), PitchLayout::LINE, 1e-9);
        EXPECT_NEAR(glm::length(m.poly[2] - m.poly[1]), PitchLayout::LINE, 1e-9);
    }
    // The first segment is the outer rectangle's near side, centred 1 m inside the outline.
    expect_near((lines[0].poly[0] + lines[0].poly[3]) * 0.5, {1.0, 1.0});
    expect_near((lines[0].poly[1] + lines[0].poly[2]) * 0.5, {29.0, 1.0});
    // 4 sides, centre line, circle 36, then per end 2 + 1 key lines, 36 circle, 2 corners, 16 arc.
    EXPECT_EQ(lines.size(), 4U + 1U + 36U + 2U * (3U + 36U + 2U + 16U));

    // Soccer lines are 0.12 m wide and are not scaled with the court; multi-sport keys are "line2".
    for (const PitchMarking& m : PitchLayout::markings(pitch("soccer", box(92.0, 52.0)))) {
        EXPECT_NEAR(glm::length(m.poly[3] - m.poly[0]), PitchLayout::LINE_SOCCER, 1e-9);
        EXPECT_EQ(m.paint, "line");
    }
    std::size_t line2 = 0;
    for (const PitchMarking& m : PitchLayout::markings(pitch("multi", box(44.0, 24.0)))) line2 += m.paint == "line2";
    EXPECT_EQ(line2, 2U * (3U + 36U + 2U + 16U));
    // Handball's dashed 9 m line: 5 straight dashes and 24 of 48 chords of each arc, all on the court.
    const std::vector<PitchMarking> hb = PitchLayout::markings(pitch("handball", box(42.0, 22.0)));
    for (const PitchMarking& m : hb) {
        for (const glm::dvec2& q : m.poly) {
            EXPECT_GE(q.y, 1.0 - 0.04);
            EXPECT_LE(q.y, 21.0 + 0.04);
        }
    }
}

TEST(PitchLayout, EquipmentBySport) {
    // Basketball: hoops 1 m behind each end line, backboards 2.2 m in front of the posts.
    const std::vector<PitchEquipment> hoops = PitchLayout::equipment(pitch("basketball", box(30.0, 17.0)));
    ASSERT_EQ(hoops.size(), 2U);
    EXPECT_EQ(hoops[0].kind, "hoop");
    expect_near(hoops[0].pole, {0.0, 8.5});
    expect_near(hoops[0].pos, {2.2, 8.5});
    expect_near(hoops[0].dir, {1.0, 0.0});
    expect_near(hoops[1].pole, {30.0, 8.5});
    expect_near(hoops[1].dir, {-1.0, 0.0});

    // Soccer goals: width scaled (never under 2 m), height not.
    const std::vector<PitchEquipment> goals = PitchLayout::equipment(pitch("soccer", box(92.0, 52.0)));
    ASSERT_EQ(goals.size(), 2U);
    EXPECT_NEAR(goals[0].width, 7.32 * 50.0 / 68.0, 1e-9);
    EXPECT_NEAR(goals[0].height, 2.44, 1e-12);
    expect_near(goals[0].pos, {46.0 - 52.5 * 50.0 / 68.0, 26.0});

    // Nets across the court's side.
    const std::vector<PitchEquipment> tennis = PitchLayout::equipment(pitch("tennis", box(26.0, 13.0)));
    ASSERT_EQ(tennis.size(), 1U);
    EXPECT_NEAR(tennis[0].width, 10.97 + 2.0 * 0.914, 1e-9);
    expect_near(tennis[0].dir, {0.0, 1.0});
    const std::vector<PitchEquipment> volley = PitchLayout::equipment(pitch("volleyball", box(20.0, 11.0)));
    ASSERT_EQ(volley.size(), 1U);
    EXPECT_NEAR(volley[0].height, 2.43, 1e-12);
    EXPECT_NEAR(volley[0].band, 1.0, 1e-12);

    // Multi-sport without room for a court keeps its fence; boules its border.
    const std::vector<PitchEquipment> multi = PitchLayout::equipment(pitch("multi", box(6.0, 4.0)));
    ASSERT_EQ(multi.size(), 1U);
    EXPECT_EQ(multi[0].kind, "fence");
    EXPECT_EQ(multi[0].points.size(), 4U);
    EXPECT_NEAR(multi[0].height, 3.0, 1e-12);
    const std::vector<PitchEquipment> boules = PitchLayout::equipment(pitch("boules", box(15.0, 4.0)));
    ASSERT_EQ(boules.size(), 1U);
    EXPECT_EQ(boules[0].kind, "border");
    EXPECT_TRUE(PitchLayout::equipment(pitch("golf", box(30.0, 20.0))).empty());
}

TEST(PitchLayout, TableTennisTablesStandSixMetresApartAndKeepInside) {
    // 17 m: floor(18 / 6) = 3 tables at −6, 0, +6 m along the axis from the centre.
    const std::vector<PitchEquipment> tables = PitchLayout::equipment(pitch("table_tennis", box(17.0, 5.0)));
    ASSERT_EQ(tables.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tables[i].kind, "pingpong");
        expect_near(tables[i].pos, {8.5 - 6.0 + 6.0 * static_cast<double>(i), 2.5});
        expect_near(tables[i].dir, {1.0, 0.0});
    }
    EXPECT_EQ(PitchLayout::equipment(pitch("table_tennis", box(3.0, 2.0))).size(), 1U);  // at least one
    EXPECT_EQ(PitchLayout::equipment(pitch("table_tennis", box(60.0, 5.0))).size(), 4U);  // at most four
    // A U shape whose middle is cut away loses the middle table only.
    const std::vector<glm::dvec2> u{{0, 0}, {17, 0}, {17, 5}, {11, 5}, {11, 1}, {6, 1}, {6, 5}, {0, 5}};
    const std::vector<PitchEquipment> cut = PitchLayout::equipment(pitch("table_tennis", u));
    ASSERT_EQ(cut.size(), 2U);
    EXPECT_NEAR(cut[1].pos.x - cut[0].pos.x, 12.0, 1e-9);

    const std::array<glm::dvec2, 4> pad = PitchLayout::table_pad({10.0, 10.0}, {0.0, 2.0});
    expect_near(pad[0], {11.75, 7.25});
    expect_near(pad[1], {11.75, 12.75});
    expect_near(pad[2], {8.25, 12.75});
    expect_near(pad[3], {8.25, 7.25});
}

TEST(PitchLayout, FloodlightMastsByLengthAndInsideTheOutline) {
    struct Case {
        double l, w;
        double height;
    };
    for (const Case c : {Case{20.0, 12.0, 6.0}, Case{40.0, 20.0, 10.0}, Case{100.0, 60.0, 18.0}}) {
        const std::vector<PitchProjector> masts = PitchLayout::projectors(pitch("soccer", box(c.l, c.w), true));
        ASSERT_EQ(masts.size(), 4U);
        expect_near(masts[0].pos, {0.5, 0.5});
        expect_near(masts[3].pos, {c.l - 0.5, c.w - 0.5});
        for (const PitchProjector& m : masts) {
            EXPECT_NEAR(m.height, c.height, 1e-12);
            expect_near(m.aim, glm::normalize(glm::dvec2(c.l, c.w) * 0.5 - m.pos));
        }
    }
    EXPECT_TRUE(PitchLayout::projectors(pitch("soccer", box(40.0, 20.0), false)).empty());
    EXPECT_TRUE(PitchLayout::projectors(pitch("soccer", box(5.9, 5.0), true)).empty());
    // A triangle: the corners off the outline walk toward the centre until inside.
    const std::vector<glm::dvec2> tri{{0, 0}, {40, 0}, {0, 20}};
    const PitchOutline lit = pitch("tennis", tri, true);
    for (const PitchProjector& m : PitchLayout::projectors(lit)) {
        EXPECT_TRUE(m.pos.x + 2.0 * m.pos.y <= 40.0 + 1e-9);
    }
}

// The walkable surface lifts each pitch by its slab and, under each table-tennis table, a pad
// that may reach past the pitch's outline.
TEST(SurfaceTileIndex, TableTennisPadsJoinThePitchDrapes) {
    engine::map::TileData data;
    data.tile_size = 100.0F;
    engine::map::TilePitch tt;
    tt.sport = "table_tennis";
    tt.points = {{10.0F, 10.0F}, {27.0F, 10.0F}, {27.0F, 13.0F}, {10.0F, 13.0F}};
    data.pitches.push_back(tt);
    engine::map::TilePitch skate;
    skate.sport = "skateboard";
    skate.points = {{50.0F, 50.0F}, {60.0F, 50.0F}, {60.0F, 60.0F}};
    data.pitches.push_back(skate);
    const SurfaceTileIndex index = build_surface_index(data, {0.0, 0.0});
    ASSERT_EQ(index.drapes.size(), 2U + 3U);
    EXPECT_DOUBLE_EQ(index.drapes[0].offset, engine::map::PITCH_SLAB);
    EXPECT_DOUBLE_EQ(index.drapes[1].offset, engine::map::SKATEPARK_SLAB);
    for (std::size_t i = 2; i < 5; ++i) {
        const SurfaceDrape& pad = index.drapes[i];
        EXPECT_DOUBLE_EQ(pad.offset, engine::map::PITCH_SLAB);
        EXPECT_NEAR(pad.rect.max.x - pad.rect.min.x, 5.5, 1e-6);
        EXPECT_NEAR(pad.rect.max.y - pad.rect.min.y, 3.5, 1e-6);
        EXPECT_NEAR(pad.rect.center().x, 18.5 - 6.0 + 6.0 * static_cast<double>(i - 2), 1e-5);
        EXPECT_LT(pad.rect.min.y, 10.0);  // past the 3 m wide outline
    }
}

}  // namespace
}  // namespace game
