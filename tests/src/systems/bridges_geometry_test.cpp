#include "src/systems/bridges_geometry.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "tests/src/systems/bridge_test_support.h"

namespace game {
namespace {

// A deck along +x from (x0, 0) to (x1, 0) over the given outline, its surface flat at `height`.
DeckRecord deck_of(engine::geom::Ring outline, double x0, double x1, const std::string& kind = "road",
                   double height = 10.0) {
    DeckRecord d;
    d.id = "way/7";
    d.kind = kind;
    d.outline = std::move(outline);
    d.rect = engine::geom::bounds_of(d.outline);
    d.a = {x0, 0.0};
    d.b = {x1, 0.0};
    d.length = x1 - x0;
    d.profile = {{0.0, height}, {d.length, height}};
    return d;
}

DeckRecord box_deck(double x0, double x1, const std::string& kind = "road", double height = 10.0) {
    return deck_of({{x0, -5.0}, {x1, -5.0}, {x1, 5.0}, {x0, 5.0}}, x0, x1, kind, height);
}

double max_x(const MeshArrays& m) {
    double v = -1e9;
    for (const glm::vec3& p : m.vertices) v = std::max(v, static_cast<double>(p.x));
    return v;
}

// Whether some triangle within |x| ≤ x_max is wound counter-clockwise seen from above (it faces down).
bool any_facing_down(const MeshArrays& m, float x_max) {
    for (size_t t = 0; t + 2 < m.vertices.size(); t += 3) {
        const glm::vec3 a = m.vertices[t], b = m.vertices[t + 1], c = m.vertices[t + 2];
        if (std::abs(a.x) > x_max || std::abs(b.x) > x_max || std::abs(c.x) > x_max) continue;
        if (glm::cross(b - a, c - a).y > 1e-6F) return true;
    }
    return false;
}

using BridgeGeometryTest = BridgeFixture;

TEST_F(BridgeGeometryTest, DeckThicknessKeepsTheUndersideAboveTheWater) {
    struct Case {
        const char* kind;
        double surface;
        bool wet;
        double thick;
    };
    const Case cases[] = {
        {"road", 4.0, true, 0.85},  // 1.0 m above the water
        {"road", 3.3, true, 0.3},   // never thinner than 0.3 m
        {"foot", 4.0, true, 0.6},   // already thin enough
        {"road", 4.0, false, 1.4},  // dry banks keep the nominal thickness
        {"rail", 12.0, true, 1.6},
        {"tram", 12.0, true, 1.4},  // an unknown kind counts as a road
    };
    const auto wet = water(-500.0, 500.0);
    const auto dry = water(0.0, 0.0);
    for (const Case& c : cases) {
        const DeckRecord d = box_deck(0.0, 60.0, c.kind, c.surface);
        EXPECT_NEAR(BridgeGeometry::deck_thickness(d, c.wet ? wet.get() : dry.get()), c.thick, 1e-9) << c.kind << " " << c.surface;
    }
}

TEST_F(BridgeGeometryTest, DeckIsATopAndAnUndersideClosedByWallsAndEndedByApproachSlabs) {
    const DeckRecord d = box_deck(0.0, 100.0);
    const glm::dvec2 centre = d.rect.center();
    const MeshArrays m = BridgeGeometry::build_deck(d, centre, nullptr);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    ASSERT_EQ(m.uvs.size(), m.vertices.size());
    int top = 0, under = 0, approach = 0;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const glm::vec3 p = m.vertices[i];
        const bool beyond = std::abs(p.x) > 50.0F + 0.01F;
        const bool level = m.normals[i].y > 0.9999F;
        const bool flat = beyond || level;
        if (flat) {
            EXPECT_NEAR(m.uvs[i].x, p.x + centre.x, 1e-3) << "flat parts take world x and z";
        }
        if (beyond || (!level && m.normals[i].y > 0.9F)) {
            // Four metres out, half a metre down at their outer edge.
            EXPECT_LE(std::abs(p.x), 54.0F + 1e-3F);
            if (std::abs(p.x) > 53.99F) {
                EXPECT_NEAR(p.y, 9.5, 1e-4);
            }
            approach += beyond ? 1 : 0;
        } else if (std::abs(p.y - 10.0F) < 1e-4F && level) {
            ++top;
        } else if (std::abs(p.y - 8.6F) < 1e-4F && level) {
            ++under;
        } else {
            // Side walls: horizontal normals, between the underside and the surface.
            EXPECT_NEAR(m.normals[i].y, 0.0F, 1e-6F);
            EXPECT_GE(p.y, 8.6F - 1e-4F);
            EXPECT_LE(p.y, 10.0F + 1e-4F);
        }
    }
    EXPECT_EQ(top, under) << "the underside repeats the top's triangulation";
    EXPECT_GT(top, 0);
    EXPECT_EQ(approach, 2 * 3) << "two slabs, three of whose six vertices lie beyond the end edge";
    EXPECT_FALSE(any_facing_down(m, 50.01F)) << "top and underside face up alike";
}

TEST_F(BridgeGeometryTest, OnlyEdgesMoreThanSixtyDegreesOffTheAxisAndLongerThanHalfAMetreEndTheDeck) {
    for (const double degrees : {59.5, 60.5}) {
        const double run = 10.0 / std::tan(degrees * M_PI / 180.0);
        const DeckRecord d = deck_of({{0.0, -5.0}, {100.0, -5.0}, {100.0 + run, 5.0}, {0.0, 5.0}}, 0.0, 100.0);
        const double far_end = max_x(BridgeGeometry::build_deck(d, {0.0, 0.0}, nullptr));
        if (degrees < 60.0) {
            EXPECT_NEAR(far_end, 100.0 + run, 1e-3) << "a side wall, no approach slab";
        } else {
            EXPECT_GT(far_end, 100.0 + run + 3.0) << "an approach slab";
        }
    }
    // A 0.4 m edge square to the axis is walled; the long end edge beside it gets the slab.
    const DeckRecord notch = deck_of({{0.0, -5.0}, {100.0, -5.0}, {100.0, -4.6}, {100.5, 5.0}, {0.0, 5.0}}, 0.0, 100.0);
    const MeshArrays m = BridgeGeometry::build_deck(notch, {0.0, 0.0}, nullptr);
    for (const glm::vec3& p : m.vertices) {
        EXPECT_FALSE(p.x > 100.6F && p.z < -4.7F) << "no slab off the short edge, at z " << p.z;
    }
    EXPECT_GT(max_x(m), 103.9);
}

TEST_F(BridgeGeometryTest, ParapetsStandOnTheLongEdgesThatFollowTheAxis) {
    const MeshArrays box = BridgeGeometry::build_parapets(box_deck(0.0, 100.0), {0.0, 0.0});
    ASSERT_FALSE(box.vertices.empty());
    for (const glm::vec3& p : box.vertices) {
        EXPECT_NEAR(std::abs(p.z), 5.0F, 1e-4F) << "only the two long sides";
        EXPECT_TRUE(std::abs(p.y - 10.0F) < 1e-4F || std::abs(p.y - 11.1F) < 1e-4F);
    }
    // A 1.9 m deck gets none; a diamond has no edge along its axis.
    EXPECT_TRUE(BridgeGeometry::build_parapets(box_deck(0.0, 1.9), {0.0, 0.0}).vertices.empty());
    const DeckRecord diamond = deck_of({{0.0, 0.0}, {50.0, -50.0}, {100.0, 0.0}, {50.0, 50.0}}, 0.0, 100.0);
    EXPECT_TRUE(BridgeGeometry::build_parapets(diamond, {0.0, 0.0}).vertices.empty());
}

TEST_F(BridgeGeometryTest, PiersStandEvenlyInTheWaterAwayFromTheEnds) {
    struct Case {
        const char* kind;
        double length;
        double wet_to;                 // water for x below this
        std::vector<double> centres;   // m along the axis
    };
    const Case cases[] = {
        {"rail", 100.0, 500.0, {100.0 / 3.0, 200.0 / 3.0}},
        {"rail", 100.0, 50.0, {100.0 / 3.0}},  // the second would stand on the dry bank
        {"road", 100.0, 500.0, {100.0 / 3.0, 200.0 / 3.0}},
        {"road", 40.0, 500.0, {}},  // shorter than a span
        {"road", 23.0, 500.0, {}},  // too short for any pier
    };
    for (const Case& c : cases) {
        const auto w = water(-500.0, c.wet_to);
        const DeckRecord d = box_deck(0.0, c.length, c.kind);
        const MeshArrays m = BridgeGeometry::build_piers(d, {0.0, 0.0}, w.get());
        // Piers stand tens of metres apart: one per ten-metre band.
        std::set<long> found;
        for (const glm::vec3& p : m.vertices) found.insert(std::lround(p.x / 10.0F));
        ASSERT_EQ(found.size(), c.centres.size()) << c.kind << " " << c.length << " wet to " << c.wet_to;
        if (m.vertices.empty()) continue;
        ASSERT_EQ(m.uv2s.size(), m.vertices.size());
        const double thick = BridgeGeometry::thickness(c.kind);
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const glm::vec3 p = m.vertices[i];
            const bool near_one = std::any_of(c.centres.begin(), c.centres.end(),
                                              [&](double x) { return std::abs(p.x - x) <= 1.2 + 1e-3; });
            EXPECT_TRUE(near_one) << "x " << p.x;
            // From half a metre under the river bed (3 − 8) up to the deck's underside.
            EXPECT_TRUE(std::abs(p.y + 5.5F) < 1e-4F || std::abs(p.y - (10.0F - static_cast<float>(thick))) < 1e-4F);
            EXPECT_EQ(m.uv2s[i], glm::vec2(3.0F, 2.0F)) << "the Loire's level and its tidal band";
        }
    }
}

TEST_F(BridgeGeometryTest, BodyNamesHaveNoSlash) {
    EXPECT_EQ(BridgeGeometry::body_name("way/1234"), "Pont_way_1234");
    EXPECT_EQ(BridgeGeometry::body_name("relation/1/2"), "Pont_relation_1_2");
}

}  // namespace
}  // namespace game
