/*
 * Checks how store records become instanced shop fronts. The static steps are tested first on
 * records made by hand: the cell a store falls in, its transform and custom data, and the unit
 * mesh that the transform stretches. The node is then run from a JSON file: it reads its records
 * as it joins the scene, builds on a later frame, and makes one instanced child for each cell that
 * holds stores.
 */
#include "src/decor/superettes.h"

#include <cmath>
#include <set>
#include <tuple>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/decor/instanced_mesh_set.h"
#include "src/systems/furniture_quality.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class SuperettesTest : public GroundFixture {
protected:
    // The ground is flat at 8 m, so a height that was really taken from the terrain cannot be
    // confused with a default of 0.
    void SetUp() override {
        GroundFixture::SetUp();
        load_flat_terrain(8.0);
    }
    // Takes world metres and stores longitude and latitude as the records do. Placements convert
    // back, which is why positions are compared within a centimetre.
    static StoreRecord store(const std::string& id, double x, double z, glm::dvec2 normal = {0.0, -1.0}, double width = 8.0,
                             int sign = 3, int colour = 5) {
        return {id, TerrainManager::world_to_gps({x, z}), normal, width, sign, colour, "superette"};
    }
    // The normal has length 2 on purpose, so that reading the file has to normalise it.
    static Json shop(const std::string& id, double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return {{"id", id}, {"lon", g.x}, {"lat", g.y}, {"nx", 0.0}, {"ny", 2.0}, {"w", 6.0}, {"sign", 1}, {"colour", 2}, {"k", "epicerie"}};
    }
};

TEST_F(SuperettesTest, PlacementsFallIntoTheirCellsAndCarryTheirSignColourSeedAndWidth) {
    struct Case {
        double x;
        int cell;
    };
    // Cells are 400 m wide and found by rounding down, not toward zero: -0.5 falls in cell -1,
    // while 400.0 already opens cell 1 and -400.0 still belongs to -1.
    for (const Case& c : {Case{-0.5, -1}, Case{399.9, 0}, Case{400.0, 1}, Case{-400.0, -1}, Case{-400.1, -2}}) {
        EXPECT_EQ(Superettes::cell_of({c.x, 10.0}), glm::ivec2(c.cell, 0)) << c.x;
        EXPECT_EQ(Superettes::cell_of({10.0, c.x}), glm::ivec2(0, c.cell)) << c.x;
    }
    // A placement takes the cell of its world point.
    EXPECT_EQ(Superettes::placements({store("s", 410.0, -20.0)}).front().chunk, glm::ivec2(1, -1));
    const StorePlacement p = Superettes::placements({store("s", 120.0, -30.0)}).front();
    EXPECT_FLOAT_EQ(p.custom.x, 0.375F);  // sign 3 of 8 rows
    EXPECT_FLOAT_EQ(p.custom.y, 0.625F);  // colour 5, also over 8
    // The width is stored over 16: 8 / 16 = 0.5.
    EXPECT_FLOAT_EQ(p.custom.w, 0.5F);    // an 8 m front
    // The seed's value is not fixed here, just its range: 0 is allowed and 1 is not.
    EXPECT_GE(p.custom.z, 0.0F);
    EXPECT_LT(p.custom.z, 1.0F);
    EXPECT_NEAR(p.transform[3].x, 120.0F, 0.01F);
    EXPECT_NEAR(p.transform[3].y, 8.0F, 0.01F);  // the terrain, not 0
    EXPECT_NEAR(p.transform[3].z, -30.0F, 0.01F);
}

// Records give the normal as east and north, while north is -z in the world: (0.6, 0.8) comes out
// as (0.6, 0, -0.8). The width of 9 m goes into the x axis alone; the up and outward axes keep
// length 1, so height and depth are not stretched.
TEST_F(SuperettesTest, TheFrontLooksAlongItsNormalAndStretchesToItsWidth) {
    struct Case {
        glm::dvec2 normal;  // east, north
        glm::vec3 out;      // world
    };
    for (const Case& c : {Case{{0.0, 1.0}, {0, 0, -1}}, Case{{0.0, -1.0}, {0, 0, 1}}, Case{{1.0, 0.0}, {1, 0, 0}},
                          Case{{0.6, 0.8}, {0.6F, 0, -0.8F}}}) {
        const StorePlacement p = Superettes::placements({store("s", 0.0, 0.0, c.normal, 9.0)}).front();
        const glm::vec3 z(p.transform[2]), x(p.transform[0]), y(p.transform[1]);
        EXPECT_NEAR(glm::length(z - c.out), 0.0F, 1e-5F) << c.normal.x << ", " << c.normal.y;
        EXPECT_NEAR(glm::length(x), 9.0F, 1e-4F);
        EXPECT_NEAR(glm::dot(x, z), 0.0F, 1e-4F);
        EXPECT_EQ(y, glm::vec3(0, 1, 0));
        // Right-handed: x × up is the way out.
        EXPECT_NEAR(glm::length(glm::normalize(glm::cross(x, y)) - z), 0.0F, 1e-5F);
    }
}

TEST_F(SuperettesTest, EveryFaceOfTheUnitFrontLooksOutward) {
    const engine::render::SurfaceArrays m = Superettes::build_mesh();
    ASSERT_EQ(m.indices.size() % 3, 0U);
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    // (way out, part) of each face; winding and normal agree.
    std::set<std::tuple<int, int, int, int>> faces;
    // A triangle's winding has to give the same direction as its stored normal, or culling and
    // lighting would disagree about which side is the front.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        const glm::vec3 wound = glm::normalize(glm::cross(b - a, c - a));
        const glm::vec3 n = m.normals[m.indices[t]];
        EXPECT_NEAR(glm::length(wound - n), 0.0F, 1e-5F);
        // Rounded to whole numbers so that faces can be compared as a set. The red channel marks
        // the part, and doubling it turns 0, 0.5 and 1 into 0, 1 and 2. The two triangles of a
        // flat face fall together into one entry.
        faces.insert({static_cast<int>(std::lround(n.x)), static_cast<int>(std::lround(n.y)), static_cast<int>(std::lround(n.z)),
                      static_cast<int>(std::lround(m.colors[m.indices[t]].r * 2.0F))});
    }
    // Three parts look to the front; the underside, the top and the two ends belong to part 2. No
    // face looks back along -z.
    const std::set<std::tuple<int, int, int, int>> expected = {{0, 0, 1, 0}, {0, 0, 1, 2}, {0, 0, 1, 1}, {0, -1, 0, 2},
                                                               {0, 1, 0, 2},  {-1, 0, 0, 2}, {1, 0, 0, 2}};
    EXPECT_EQ(faces, expected);
    for (size_t i = 0; i < m.positions.size(); ++i) {
        // u runs from 0 to 1 as x goes from -0.5 to 0.5, whatever the width of the front. v is the
        // height itself, which the transform does not scale.
        EXPECT_FLOAT_EQ(m.uvs[i].x, m.positions[i].x + 0.5F);
        EXPECT_FLOAT_EQ(m.uvs[i].y, m.positions[i].y);
        if (m.colors[i].r == 0.0F) {  // the glazing
            EXPECT_FLOAT_EQ(m.positions[i].z, Superettes::OUT);
            EXPECT_LE(m.positions[i].y, Superettes::GLASS_TOP);
        }
        if (m.colors[i].r == 0.5F) {  // the fascia face
            // The fascia stands out in front of the plane of the glazing by its own depth.
            EXPECT_FLOAT_EQ(m.positions[i].z, Superettes::OUT + Superettes::FASCIA_DEPTH);
        }
    }
}

TEST_F(SuperettesTest, OneInstancedNodePerCellBuiltOnceTheReferenceIsKnown) {
    // Written before the node is made, because the records are already there right after
    // `emplace_child`, before the first frame. In x, 10 and 50 share cell 0 while 450 falls in
    // cell 1.
    write("buildings/superettes.json",
          Json{{"shops", {shop("a", 10.0, 10.0), shop("b", 50.0, 20.0), shop("c", 450.0, 10.0),
                          {{"id", "sans_largeur"}, {"lon", 0.0}, {"lat", 0.0}, {"nx", 0.0}, {"ny", 1.0}}}}}
              .dump());
    engine::SceneTree tree;
    auto* node = tree.root()->emplace_child<Superettes>();
    ASSERT_EQ(node->records().size(), 3U);  // the store without a width is left out
    EXPECT_NEAR(node->records()[0].normal.y, 1.0, 1e-12);  // normalised
    tree.iteration(1.0 / 60.0);
    ASSERT_TRUE(node->built());
    ASSERT_EQ(node->chunks().size(), 2U);
    // The name of a child carries the x and z of its cell.
    const auto* first = dynamic_cast<const InstancedMeshSet*>(node->find_child("Superettes_0_0"));
    const auto* second = dynamic_cast<const InstancedMeshSet*>(node->find_child("Superettes_1_0"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->count(), 2);
    EXPECT_EQ(second->count(), 1);
    EXPECT_FALSE(first->casts_shadows());
    // The distance follows the furniture quality in force, so the expected value is computed with
    // the same scale and not written as a number.
    EXPECT_NEAR(first->visibility_range().end, Superettes::VISIBILITY * FurnitureQuality::range_scale(), 1e-3);
    EXPECT_FLOAT_EQ(first->visibility_range().end_margin, 20.0F);
    // A rebuild replaces the cells.
    node->build();
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->chunks().size(), 2U);
    int cells = 0;
    // Counted by prefix among the real children: cells left over from the first build would make
    // this 4, even if `chunks()` listed just the new ones.
    for (const auto& c : node->get_children()) cells += c->name().starts_with("Superettes_") ? 1 : 0;
    EXPECT_EQ(cells, 2);
}

// The two cases use separate scenes. With no file the node logs a warning that names it and the
// path, and stays unbuilt; with a file that lists no shops it has no records and adds no children.
TEST_F(SuperettesTest, NoStoresMeansNoNodesAndAMissingFileWarns) {
    {
        engine::SceneTree tree;
        auto* node = tree.root()->emplace_child<Superettes>();
        tree.iteration(1.0 / 60.0);
        EXPECT_TRUE(node->chunks().empty());
        EXPECT_FALSE(node->built());
        // An assertion and not an expectation, since calling `back()` on an empty list is
        // undefined.
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.back().find("Superettes"), std::string::npos);
        EXPECT_NE(logged.back().find("buildings/superettes.json introuvable"), std::string::npos);
    }
    write("buildings/superettes.json", R"({"shops": []})");
    engine::SceneTree tree;
    auto* node = tree.root()->emplace_child<Superettes>();
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(node->records().empty());
    EXPECT_TRUE(node->get_children().empty());
}

}  // namespace
}  // namespace game
