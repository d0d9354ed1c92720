#include "src/systems/nantes_building_walls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace game {
namespace {

using Ring = engine::geom::Ring;
using Shop = BuildingTags::Shop;

// (x0, z0) → (x1, z0) → (x1, z1) → (x0, z1): counter-clockwise (positive signed area).
Ring rect(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }
Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// One wall piece of a record: its six vertices' values, read as the renderer and the façade
// shader get them.
struct Piece {
    glm::vec3 normal;
    glm::vec3 lo, hi;   // bounds of its corners
    glm::vec2 uv_lo, uv_hi;
    glm::vec2 uv2;
    glm::vec4 custom;
    glm::vec3 start;    // the corner at uv.x = 0 along the edge, at the piece's foot
    glm::vec3 dir;      // unit, along the edge
};

std::vector<Piece> pieces_of(const BuildingArrays& a) {
    EXPECT_EQ(a.vertices.size() % 6, 0U);
    EXPECT_EQ(a.normals.size(), a.vertices.size());
    EXPECT_EQ(a.uvs.size(), a.vertices.size());
    EXPECT_EQ(a.uv2s.size(), a.vertices.size());
    EXPECT_EQ(a.colors.size(), a.vertices.size());
    EXPECT_EQ(a.custom.size(), 4 * a.vertices.size());
    std::vector<Piece> out;
    for (std::size_t q = 0; q + 6 <= a.vertices.size(); q += 6) {
        Piece p{a.normals[q], a.vertices[q], a.vertices[q], a.uvs[q], a.uvs[q], a.uv2s[q],
                {a.custom[4 * q], a.custom[4 * q + 1], a.custom[4 * q + 2], a.custom[4 * q + 3]}, {}, {}};
        for (std::size_t i = q; i < q + 6; ++i) {
            p.lo = glm::min(p.lo, a.vertices[i]);
            p.hi = glm::max(p.hi, a.vertices[i]);
            p.uv_lo = glm::min(p.uv_lo, a.uvs[i]);
            p.uv_hi = glm::max(p.uv_hi, a.uvs[i]);
            // Every triangle is clockwise seen from the side its normal points to.
            if ((i - q) % 3 == 0) {
                const glm::vec3 face = glm::cross(a.vertices[i + 2] - a.vertices[i], a.vertices[i + 1] - a.vertices[i]);
                EXPECT_GT(glm::dot(face, a.normals[i]), 0.0F) << "triangle " << i / 3;
            }
        }
        // Corners 0 and 1 of the quad are (u0, y0) and (u1, y0): vertices 0 and 2 of the first triangle.
        const glm::vec3 c0 = a.vertices[q], c1 = a.vertices[q + 2];
        p.dir = glm::normalize(c1 - c0);
        p.start = c0 - p.dir * a.uvs[q].x;
        out.push_back(p);
    }
    return out;
}

TEST(NantesBuildingWalls, ShopsAttachToTheNearestFacade) {
    // B overlaps A's east side by 0.2 m; a shop just inside A is nearer B's west wall than any
    // of A's, yet belongs to A.
    const std::vector<Ring> polygons = {rect(9.8, 0, 20, 10), rect(0, 0, 10, 10), {{30, 0}, {31, 0}}};
    struct Case {
        const char* name;
        Shop shop;
        int building, edge;  // −1: dropped
        double from, to;
    };
    const std::vector<Case> cases = {
        {"inside a footprint", {BuildingTags::SHOP_RETAIL, {9.5, 5}}, 1, 1, 1.8, 8.2},
        {"outside, nearest facade", {BuildingTags::SHOP_RETAIL, {25, 5}}, 0, 1, 1.8, 8.2},
        {"retail 1 m from an edge's start", {BuildingTags::SHOP_RETAIL, {1, -2}}, 1, 0, 0.0, 4.2},
        {"office 1 m from an edge's start", {BuildingTags::SHOP_OFFICE, {1, -2}}, 1, 0, 0.0, 2.6},
        {"clipped at the edge's end", {BuildingTags::SHOP_FOOD, {-1, 1}}, 1, 3, 5.8, 10.0},
        {"5.9 m away", {BuildingTags::SHOP_RETAIL, {25.9, 5}}, 0, 1, 1.8, 8.2},
        {"6 m away", {BuildingTags::SHOP_RETAIL, {26, 5}}, -1, 0, 0, 0},
        {"far from everything", {BuildingTags::SHOP_RETAIL, {100, 100}}, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Shop shops[] = {c.shop};
        const ShopAssignment got = NantesBuildingWalls::assign_shops(polygons, shops);
        if (c.building < 0) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(got.size(), 1U) << c.name;
        ASSERT_TRUE(got.count(c.building)) << c.name;
        const EdgeShops& edges = got.at(c.building);
        ASSERT_EQ(edges.size(), 1U) << c.name;
        ASSERT_TRUE(edges.count(c.edge)) << c.name;
        const ShopRange& r = edges.at(c.edge);
        EXPECT_NEAR(r.from, c.from, 1e-9) << c.name;
        EXPECT_NEAR(r.to, c.to, 1e-9) << c.name;
        EXPECT_EQ(r.kind, c.shop.kind) << c.name;
    }
    EXPECT_TRUE(NantesBuildingWalls::assign_shops(polygons, {}).empty());
}

TEST(NantesBuildingWalls, ShopRangesMergeOnAnEdge) {
    struct Case {
        const char* name;
        int first, second, expected;
    };
    const std::vector<Case> cases = {
        {"vacant then food", BuildingTags::SHOP_VACANT, BuildingTags::SHOP_FOOD, BuildingTags::SHOP_FOOD},
        {"food then retail", BuildingTags::SHOP_FOOD, BuildingTags::SHOP_RETAIL, BuildingTags::SHOP_FOOD},
        {"retail then vacant", BuildingTags::SHOP_RETAIL, BuildingTags::SHOP_VACANT, BuildingTags::SHOP_RETAIL},
    };
    for (const Case& c : cases) {
        // Two shops 1 m and 8 m along the south edge of a 20 m front, through the assignment.
        const std::vector<Ring> polygons = {rect(0, 0, 20, 10)};
        const Shop shops[] = {{c.first, {1, -1}}, {c.second, {8, -1}}};
        const ShopAssignment got = NantesBuildingWalls::assign_shops(polygons, shops);
        ASSERT_TRUE(got.count(0) && got.at(0).count(0)) << c.name;
        const ShopRange& r = got.at(0).at(0);
        EXPECT_NEAR(r.from, 0.0, 1e-9) << c.name;
        EXPECT_NEAR(r.to, 11.2, 1e-9) << c.name;
        EXPECT_EQ(r.kind, c.expected) << c.name;
    }
    ShopAssignment result;
    NantesBuildingWalls::add_shop_range(result, 3, 2, 4, 6, BuildingTags::SHOP_RETAIL);
    NantesBuildingWalls::add_shop_range(result, 3, 5, 1, 2, BuildingTags::SHOP_OFFICE);
    ASSERT_EQ(result.at(3).size(), 2U);
    EXPECT_EQ(result.at(3).at(5).kind, BuildingTags::SHOP_OFFICE);
}

TEST(NantesBuildingWalls, WallsFaceOutWhicheverWayTheFootprintWinds) {
    // A 12 m by 8 m block; a shop 2 m along its east façade (caller's edge 1 either way).
    const Ring ccw = rect(0, 0, 12, 8);
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        const Ring poly = clockwise ? reversed(ccw) : ccw;
        EXPECT_EQ(NantesBuildingRoofs::is_clockwise(poly), clockwise);
        const Shop shops[] = {{BuildingTags::SHOP_FOOD, {12.5, 2}}};
        const ShopAssignment assigned = NantesBuildingWalls::assign_shops(std::vector<Ring>{poly}, shops);
        ASSERT_TRUE(assigned.count(0) && assigned.at(0).count(1));
        BuildingArrays out = NantesBuildingArrays::new_arrays();
        WallOptions options;
        options.custom = NantesBuildings::facade_custom(NantesBuildings::Style::BRIQUE, 4.2, 3.3);
        options.shops = &assigned.at(0);
        NantesBuildingWalls::add_walls(out, poly, 10.0, 9.0, glm::vec4(0.5F), options);
        const std::vector<Piece> pieces = pieces_of(out);
        ASSERT_EQ(pieces.size(), 4U);
        int fronts = 0;
        for (const Piece& p : pieces) {
            const glm::vec3 mid = 0.5F * (p.lo + p.hi);
            EXPECT_GT(glm::dot(p.normal, mid - glm::vec3(6, mid.y, 4)), 0.0F) << "outward";
            EXPECT_FLOAT_EQ(p.normal.y, 0.0F);
            EXPECT_FLOAT_EQ(p.lo.y, 9.4F);
            EXPECT_FLOAT_EQ(p.hi.y, 19.0F);
            EXPECT_FLOAT_EQ(p.uv_lo.y, -0.6F);
            EXPECT_FLOAT_EQ(p.uv_hi.y, 9.0F);
            EXPECT_FLOAT_EQ(p.uv2.x, p.uv_hi.x) << "second UV: the edge's length";
            EXPECT_FLOAT_EQ(p.uv2.y, 9.0F);
            if (p.custom.z > p.custom.w) {
                EXPECT_EQ(p.custom, glm::vec4(5, 4233, 1, -1));
                continue;
            }
            ++fronts;
            EXPECT_FLOAT_EQ(p.custom.x, 5.0F + 16.0F * BuildingTags::SHOP_FOOD);
            // The front stands from z = 0 to z = 5.2 on the east façade, measured along the walk.
            const glm::vec3 from = p.start + p.dir * p.custom.z, to = p.start + p.dir * p.custom.w;
            EXPECT_NEAR(from.x, 12.0, 1e-4);
            EXPECT_NEAR(std::min(from.z, to.z), 0.0, 1e-4);
            EXPECT_NEAR(std::max(from.z, to.z), 5.2, 1e-4);
            EXPECT_LT(p.custom.z, p.custom.w);
        }
        EXPECT_EQ(fronts, 1);
    }
}

TEST(NantesBuildingWalls, ShortEdgesAndPlainWalls) {
    // A 4 cm step in the outline gets no wall.
    const Ring poly = {{0, 0}, {10, 0}, {10, 5}, {10.04, 5}, {10.04, 10}, {0, 10}};
    BuildingArrays out;
    WallOptions options;
    options.plain = true;
    options.foundation = 0.0;
    NantesBuildingWalls::add_walls(out, poly, 0.0, 3.0, glm::vec4(1.0F), options);
    const std::vector<Piece> pieces = pieces_of(out);
    EXPECT_EQ(pieces.size(), 5U);
    for (const Piece& p : pieces) {
        EXPECT_FLOAT_EQ(p.uv2.x, 1.0F);
        EXPECT_FLOAT_EQ(p.lo.y, 0.0F);
    }
    BuildingArrays none;
    NantesBuildingWalls::add_walls(none, Ring{{0, 0}, {5, 0}}, 0.0, 3.0, glm::vec4(1.0F));
    EXPECT_TRUE(none.vertices.empty());
}

TEST(NantesBuildingWalls, EdgeCuts) {
    struct Case {
        const char* name;
        Ring opening;
        std::vector<double> expected;
    };
    // The façade runs from (0, 0) to (10, 0).
    const std::vector<Case> cases = {
        {"passage through the facade", rect(4, -1, 6, 5), {0.0, 0.4, 0.6, 1.0}},
        {"corner on the facade", {{3, 0}, {5, 4}, {2, 4}}, {0.0, 0.3, 0.3, 0.3, 1.0}},
        {"corner 1 cm inside", {{3, 0.01}, {5, 4}, {2, 4}}, {0.0, 0.3, 1.0}},
        {"corner 3 cm inside", {{3, 0.03}, {5, 4}, {2, 4}}, {0.0, 1.0}},
        // Its start and end each cut twice: by their crossing and by their nearness.
        {"side along the facade", rect(2, 0, 5, 3), {0.0, 0.2, 0.2, 0.5, 0.5, 1.0}},
        {"beyond the edge's end", rect(9, -1, 12, 1), {0.0, 0.9, 1.0}},
        {"away from the facade", rect(2, 2, 5, 4), {0.0, 1.0}},
    };
    for (const Case& c : cases) {
        const WallOpening o[] = {{c.opening, 3.0}};
        const std::vector<double> got = NantesBuildingWalls::edge_cuts({0, 0}, {10, 0}, o);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.name << " " << i;
    }
}

TEST(NantesBuildingWalls, PassagesCutTheFacadesAndGetSidesAndACeiling) {
    // A 10 m square block, 12 m high, with a 2 m wide passage running through it north to south.
    const Ring block = rect(0, 0, 10, 10);
    for (const double ceil : {3.0, 12.0, 15.0}) {
        SCOPED_TRACE(ceil);
        const WallOpening openings[] = {{rect(4, 0, 6, 10), ceil}};
        BuildingArrays walls;
        WallOptions options;
        options.openings = openings;
        NantesBuildingWalls::add_walls(walls, block, 0.0, 12.0, glm::vec4(1.0F), options);
        int over = 0, full = 0;
        for (const Piece& p : pieces_of(walls)) {
            EXPECT_FLOAT_EQ(p.uv2.x, 10.0F);
            const bool across = p.lo.x >= 4.0F - 1e-4F && p.hi.x <= 6.0F + 1e-4F && p.hi.z - p.lo.z < 1e-4F;
            if (across) {
                ++over;
                EXPECT_FLOAT_EQ(p.lo.y, static_cast<float>(ceil));
                EXPECT_FLOAT_EQ(p.uv_lo.y, static_cast<float>(ceil));
            } else {
                ++full;
                EXPECT_FLOAT_EQ(p.lo.y, -0.6F);
            }
        }
        // Two façades cut in three, the two others whole; nothing above a ceiling at the eaves.
        EXPECT_EQ(full, 6);
        EXPECT_EQ(over, ceil < 12.0 ? 2 : 0);
    }

    const WallOpening openings[] = {{rect(4, 0, 6, 10), 3.0}};
    BuildingArrays sides, ceiling;
    OpeningSideLook look;
    look.color = glm::vec4(0.2F);
    NantesBuildingWalls::add_opening_sides(sides, ceiling, block, 0.0, openings, look);
    const std::vector<Piece> got = pieces_of(sides);
    ASSERT_EQ(got.size(), 2U) << "the mouths on the facades get no side wall";
    for (const Piece& p : got) {
        const float x = p.lo.x;
        EXPECT_FLOAT_EQ(p.hi.x, x);
        EXPECT_FLOAT_EQ(p.normal.x, x < 5.0F ? 1.0F : -1.0F) << "facing into the passage";
        EXPECT_FLOAT_EQ(p.lo.y, -0.6F);
        EXPECT_FLOAT_EQ(p.hi.y, 3.0F);
        EXPECT_EQ(p.uv2, glm::vec2(1.0F, 3.0F));
    }
    ASSERT_EQ(ceiling.vertices.size(), 6U);
    EXPECT_TRUE(ceiling.uv2s.empty() && ceiling.custom.empty());
    for (std::size_t i = 0; i < ceiling.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(ceiling.vertices[i].y, 3.0F);
        EXPECT_FLOAT_EQ(ceiling.normals[i].y, -1.0F);
        EXPECT_FLOAT_EQ(ceiling.colors[i].a, 0.375F);
    }
}

TEST(NantesBuildingWalls, OpeningSidesBetweenTwoOpenings) {
    // Two passages meet halfway through the block: the lower one's end opens into the higher one
    // and gets no wall there; the higher one's end is walled from the lower ceiling's side.
    const Ring block = rect(0, 0, 10, 10);
    const WallOpening openings[] = {{rect(4, 0, 6, 5), 3.0}, {reversed(rect(4, 5, 6, 10)), 4.0}};
    BuildingArrays sides, ceiling;
    NantesBuildingWalls::add_opening_sides(sides, ceiling, block, 0.0, openings, OpeningSideLook{});
    int across = 0;
    for (const Piece& p : pieces_of(sides)) {
        if (std::abs(p.lo.z - 5.0F) < 1e-4F && std::abs(p.hi.z - 5.0F) < 1e-4F) {
            ++across;
            EXPECT_FLOAT_EQ(p.hi.y, 4.0F);
            EXPECT_FLOAT_EQ(p.normal.z, 1.0F) << "facing into the higher passage";
        } else {
            EXPECT_FLOAT_EQ(p.hi.y, p.lo.z < 5.0F - 1e-4F ? 3.0F : 4.0F);
        }
    }
    EXPECT_EQ(across, 1);
    EXPECT_EQ(sides.vertices.size(), 6U * 5U);
    EXPECT_EQ(ceiling.vertices.size(), 12U);
}

TEST(NantesBuildingWalls, Posts) {
    // A 20 m by 10 m roof on posts: the ring 0.35 m in is 19.3 m by 9.3 m, three posts along
    // each long side and two along each short one.
    const std::vector<glm::dvec2> at = NantesBuildingWalls::post_positions(rect(0, 0, 20, 10));
    ASSERT_EQ(at.size(), 10U);
    for (const glm::dvec2 corner : {glm::dvec2(0.35, 0.35), glm::dvec2(19.65, 0.35), glm::dvec2(19.65, 9.65), glm::dvec2(0.35, 9.65)}) {
        EXPECT_TRUE(std::any_of(at.begin(), at.end(), [&](glm::dvec2 p) { return glm::length(p - corner) < 1e-9; }))
            << corner.x << ", " << corner.y;
    }
    for (std::size_t i = 0; i < at.size(); ++i) EXPECT_LE(glm::length(at[(i + 1) % at.size()] - at[i]), 8.0 + 1e-9);

    // A repeated point: no inset, the posts stand on the outline itself, one per corner.
    const Ring repeated = {{0, 0}, {6, 0}, {6, 0}, {6, 6}, {0, 6}};
    const std::vector<glm::dvec2> on = NantesBuildingWalls::post_positions(repeated);
    EXPECT_EQ(on, (std::vector<glm::dvec2>{{0, 0}, {6, 0}, {6, 6}, {0, 6}}));

    BuildingArrays out;
    PostSettings settings;
    settings.bottom = 1.0;
    settings.top = 4.0;
    settings.base = 1.5;
    const std::vector<glm::dvec2> built = NantesBuildingWalls::add_posts(out, repeated, settings);
    EXPECT_EQ(built, on);
    const std::vector<Piece> sides = pieces_of(out);
    ASSERT_EQ(sides.size(), 16U);
    for (const Piece& p : sides) {
        EXPECT_FLOAT_EQ(p.lo.y, 1.0F);
        EXPECT_FLOAT_EQ(p.hi.y, 4.0F);
        EXPECT_FLOAT_EQ(p.uv_lo.y, -0.5F);
        EXPECT_EQ(p.uv2, glm::vec2(1.0F, 2.5F));
        EXPECT_NEAR(std::max(p.hi.x - p.lo.x, p.hi.z - p.lo.z), 0.3F, 1e-5F);
    }
}

TEST(NantesBuildingWalls, LongestEdge) {
    EXPECT_EQ(NantesBuildingWalls::longest_edge(Ring{}), 0);
    EXPECT_EQ(NantesBuildingWalls::longest_edge(rect(0, 0, 4, 4)), 0);
    EXPECT_EQ(NantesBuildingWalls::longest_edge(rect(0, 0, 4, 9)), 1);
    EXPECT_EQ(NantesBuildingWalls::longest_edge(Ring{{0, 0}, {1, 0}, {1, 1}, {-5, 1}}), 2);
}

}  // namespace
}  // namespace game
