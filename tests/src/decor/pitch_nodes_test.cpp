// The drawn pitches: each pitch's slab in its surface's material at the walkable height, its
// lines just above it, and a skatepark on the concrete slab; the equipment, masts and modules
// stand where the layout puts them, stretched to their sizes.

#include <gtest/gtest.h>

#include <map>

#include <glm/geometric.hpp>

#include "engine/map/map_surfaces.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_nodes.h"
#include "src/systems/pitch_layout.h"
#include "src/systems/skatepark_layout.h"

namespace game {
namespace {

// Fills only the sport, surface and ring; the other fields keep their defaults, so a test that
// needs flags sets them on the stored pitch afterwards.
engine::map::TilePitch pitch(const char* sport, const char* surface, std::vector<engine::map::TilePoint> ring) {
    engine::map::TilePitch p;
    p.sport = sport;
    p.surface = surface;
    p.points = std::move(ring);
    return p;
}

// Each vertex is checked against the ground under it plus a fixed lift, so the expected heights
// hold over the slope without knowing how the mesh is cut up.
TEST(PitchNodes, SlabsAndLinesStandOnTheGroundAtTheWalkableHeight) {
    engine::map::TileData data;
    // An L-shaped court (concave: its slab must not cover the missing corner).
    data.pitches.push_back(pitch("basketball", "asphalt", {{0, 0}, {30, 0}, {30, 17}, {0, 17}}));
    // The L is a 20 by 20 m square less its corner at x 60..70, y 10..20.
    data.pitches.push_back(pitch("skateboard", "concrete", {{50, 0}, {70, 0}, {70, 10}, {60, 10}, {60, 20}, {50, 20}}));
    data.pitches.push_back(pitch("golf", "grass", {{0, 0}, {1, 1}}));  // too few points
    // The ground climbs 1 cm per metre along x: 10.0 at x = 0 and 10.3 at x = 30. A slab laid at
    // one level would miss by up to 30 cm.
    const auto ground = [](glm::dvec2 p) { return 10.0 + 0.01 * p.x; };
    PitchMeshBuilder b;
    PitchNodes::mesh_pitches(b, data, ground);
    std::map<std::string, const PitchMeshBuilder::Bucket*> by_name;
    for (const PitchMeshBuilder::Bucket& s : b.surfaces()) by_name[s.material] = &s;
    const std::string asphalt = "slab_" + std::to_string(PitchMaterials::surface_of("asphalt"));
    // Three materials from three pitches: the court gives a slab and lines, the skatepark gives
    // its slab, and the two-point golf ring gives nothing. The names are asserted before use
    // because operator[] on a missing key would insert a null pointer that is then dereferenced.
    ASSERT_EQ(by_name.size(), 3U);
    ASSERT_TRUE(by_name.count(asphalt));
    ASSERT_TRUE(by_name.count("line_orange"));
    ASSERT_TRUE(by_name.count("skate_slab"));
    // The vertices are listed per triangle, without sharing: a four-point ring makes two
    // triangles, so six.
    EXPECT_EQ(by_name[asphalt]->v.size(), 6U);
    for (const glm::vec3& v : by_name[asphalt]->v) {
        EXPECT_NEAR(v.y, ground({v.x, v.z}) + engine::map::PITCH_SLAB, 1e-4);
    }
    for (const glm::vec3& v : by_name["line_orange"]->v) {
        EXPECT_NEAR(v.y, ground({v.x, v.z}) + engine::map::PITCH_SLAB + PitchNodes::LINE_LIFT, 1e-4);
    }
    // The skatepark's six-point L: four triangles, none over the cut-away corner (60..70, 10..20).
    const PitchMeshBuilder::Bucket& skate = *by_name["skate_slab"];
    // A simple ring of n points cuts into n - 2 triangles, so six points give four triangles and
    // twelve vertices.
    ASSERT_EQ(skate.v.size(), 12U);
    for (std::size_t t = 0; t < skate.v.size(); t += 3) {
        const glm::vec3 c = (skate.v[t] + skate.v[t + 1] + skate.v[t + 2]) / 3.0F;
        // A triangle's centre tells which side of the notch it lies on. One closing the notch,
        // (70,10), (60,20), (60,10), would have its centre at about (63.3, 13.3) and fail here.
        EXPECT_FALSE(c.x > 60.0F && c.z > 10.0F);
        // The ground is linear, so the mean height of three corners equals the height under their
        // centre.
        EXPECT_NEAR(c.y, ground({c.x, c.z}) + engine::map::SKATEPARK_SLAB, 1e-4);
    }
}

// Returns pointers into the given vector, which must outlive them and not grow meanwhile. The
// order of the pieces is kept, and the tests rely on it to pair the i-th piece with the i-th entry
// of the layout.
std::vector<const PitchPiece*> named(const std::vector<PitchPiece>& pieces, std::string_view model) {
    std::vector<const PitchPiece*> out;
    for (const PitchPiece& p : pieces) {
        if (p.model == model) out.push_back(&p);
    }
    return out;
}

// The translation column holds the piece's origin; world x and z are the tile's x and y.
glm::dvec2 foot(const PitchPiece& p) { return {p.transform[3].x, p.transform[3].z}; }

TEST(PitchNodes, EquipmentAndMastsStandWhereTheLayoutPutsThem) {
    const auto ground = [](glm::dvec2 p) { return 10.0 + 0.01 * p.x; };
    const double slab = engine::map::PITCH_SLAB;
    engine::map::TileData data;
    data.pitches.push_back(pitch("basketball", "asphalt", {{0, 0}, {30, 0}, {30, 17}, {0, 17}}));
    // Set before lay_pieces and PitchOutline::of read the pitch, so the pieces and the expected
    // projectors come from the same flags.
    data.pitches.back().flags = engine::map::PITCH_LIT;
    std::vector<PitchPiece> pieces;
    PitchNodes::lay_pieces(pieces, data, ground);
    const PitchOutline outline = PitchOutline::of(data.pitches[0]);
    // Hoops: the model's origin on the post's foot, its x axis toward the court.
    const auto hoops = named(pieces, "pitch_hoop");
    std::vector<PitchEquipment> laid;
    for (const PitchEquipment& e : PitchLayout::equipment(outline)) {
        if (e.kind == "hoop") laid.push_back(e);
    }
    // Both counts are asserted first, since the loop indexes the two lists together.
    ASSERT_EQ(hoops.size(), 2U);
    ASSERT_EQ(laid.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(glm::length(foot(*hoops[i]) - laid[i].pole), 0.0, 1e-4);
        EXPECT_NEAR(hoops[i]->transform[3].y, ground(laid[i].pole) + slab, 1e-4);
        // The hoop is not stretched along x, so its first column equals the layout's unit
        // direction, whose y is world z.
        EXPECT_NEAR(hoops[i]->transform[0].x, laid[i].dir.x, 1e-5);
        EXPECT_NEAR(hoops[i]->transform[0].z, laid[i].dir.y, 1e-5);
    }
    // Masts stretched to their height, their lamp heads on top and turned to the pitch.
    const auto masts = named(pieces, "pitch_mast");
    const auto heads = named(pieces, "pitch_floodlight");
    const std::vector<PitchProjector> projectors = PitchLayout::projectors(outline);
    ASSERT_EQ(masts.size(), projectors.size());
    ASSERT_EQ(heads.size(), projectors.size());
    ASSERT_FALSE(projectors.empty());
    for (std::size_t i = 0; i < masts.size(); ++i) {
        // The mast model is 1 m tall, so the length of its y column is its height in metres.
        EXPECT_NEAR(glm::length(glm::vec3(masts[i]->transform[1])), projectors[i].height, 1e-4);
        // Masts rise from the bare ground: no slab thickness is added here, unlike for the hoops.
        EXPECT_NEAR(masts[i]->transform[3].y, ground(projectors[i].pos), 1e-4);
        EXPECT_NEAR(heads[i]->transform[3].y, ground(projectors[i].pos) + projectors[i].height, 1e-4);
        EXPECT_NEAR(heads[i]->transform[0].x, projectors[i].aim.x, 1e-5);
    }
}

// The fence, border, bar, goal and net models measure 1 m along the axes they are stretched on, so
// the length of a transform column reads directly as metres.
TEST(PitchNodes, GoalsNetsAndFencesAreBuiltFromStretchedPieces) {
    // Level ground at 0 leaves the slab as the only height to expect.
    const auto ground = [](glm::dvec2) { return 0.0; };
    const double slab = engine::map::PITCH_SLAB;
    struct Case {
        const char* sport;
        glm::dvec2 size;
    };
    for (const Case& c : {Case{"multi", {44, 24}}, Case{"tennis", {36, 18}}, Case{"boules", {15, 4}}}) {
        SCOPED_TRACE(c.sport);
        engine::map::TileData data;
        data.pitches.push_back(pitch(c.sport, "asphalt", {{0, 0}, {static_cast<float>(c.size.x), 0}, {static_cast<float>(c.size.x), static_cast<float>(c.size.y)}, {0, static_cast<float>(c.size.y)}}));
        std::vector<PitchPiece> pieces;
        PitchNodes::lay_pieces(pieces, data, ground);
        const std::string_view edge_model = std::string_view(c.sport) == "boules" ? "pitch_border" : "pitch_fence";
        const auto edges = named(pieces, edge_model);
        const auto posts = named(pieces, "pitch_post");
        double run = 0.0;
        for (const PitchPiece* e : edges) {
            const double length = glm::length(glm::vec3(e->transform[0]));
            // Fence pieces reach at most 3 m and borders 4 m, so a 44 m side takes at least 15
            // fence pieces. The slack absorbs rounding.
            EXPECT_LE(length, edge_model == "pitch_fence" ? 3.0 + 1e-6 : 4.0 + 1e-6);
            run += length;
        }
        if (std::string_view(c.sport) == "multi") {
            // For 44 by 24 m the lengths must add up to 136 m, which shows a gap or an overlap
            // that the piece limit alone would let through.
            EXPECT_NEAR(run, 2.0 * (c.size.x + c.size.y), 1e-3);  // the whole outline, fenced
            // Two goals, each with a post at either end of its mouth and a bar across.
            const auto goals = named(pieces, "pitch_goal");
            ASSERT_EQ(goals.size(), 2U);
            EXPECT_EQ(named(pieces, "pitch_bar").size(), 2U);
            // A closed fence has as many posts as pieces; the two goals add two posts each, hence
            // the 4.
            EXPECT_EQ(posts.size(), edges.size() + 4U);
            for (const PitchPiece* g : goals) {
                // The goal model's mouth lies along its z axis, so the width is read from the
                // third column, not the first.
                EXPECT_NEAR(glm::length(glm::vec3(g->transform[2])), 3.0, 1e-4);  // width
                EXPECT_NEAR(glm::length(glm::vec3(g->transform[1])), 2.0, 1e-4);  // height
                EXPECT_NEAR(g->transform[3].y, slab, 1e-6);
            }
        } else if (std::string_view(c.sport) == "tennis") {
            EXPECT_TRUE(edges.empty());
            const auto nets = named(pieces, "pitch_net_panel");
            ASSERT_EQ(nets.size(), 1U);
            ASSERT_EQ(posts.size(), 2U);
            // The single net panel spans from post to post, so its stretch along x must equal the
            // distance between their feet.
            const double width = glm::length(glm::vec3(nets[0]->transform[0]));
            EXPECT_NEAR(glm::length(foot(*posts[0]) - foot(*posts[1])), width, 1e-4);
            // Hung from between the posts' and the middle's heights down to the slab.
            EXPECT_NEAR(nets[0]->transform[3].y - glm::length(glm::vec3(nets[0]->transform[1])), slab, 1e-4);
        } else {
            EXPECT_NEAR(run, 2.0 * (c.size.x + c.size.y), 1e-3);
            EXPECT_TRUE(posts.empty());
        }
    }
}

TEST(PitchNodes, SkateparkModulesStandOnTheParkSlab) {
    // This slope runs along the tile's y, so a height sampled with the axes swapped would not
    // match.
    const auto ground = [](glm::dvec2 p) { return 3.0 + 0.02 * p.y; };
    engine::map::TileData data;
    data.pitches.push_back(pitch("skateboard", "concrete", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
    std::vector<PitchPiece> pieces;
    PitchNodes::lay_pieces(pieces, data, ground);
    const SkateLayout layout = SkateparkLayout::layout(PitchOutline::of(data.pitches[0]));
    // One piece per placement and nothing else: a skatepark gets no posts, fences or other
    // equipment.
    ASSERT_EQ(pieces.size(), layout.placements.size());
    ASSERT_FALSE(pieces.empty());
    for (const PitchPiece& p : pieces) {
        EXPECT_TRUE(p.model.starts_with("skate_"));
        EXPECT_NEAR(p.transform[3].y, ground(foot(p)) + engine::map::SKATEPARK_SLAB, 1e-4);
    }
}

}  // namespace
}  // namespace game
