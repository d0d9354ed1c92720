/*
 * Checks the trees' models from plain lookups up to the nodes built for a tile. Species, size and
 * date functions are tested alone; the season tests then apply a day and read back the values per
 * species and the global shader parameter. The mesh tests work on a model file generated into a
 * scratch folder and follow distances, thinning and season into the materials of the near, far and
 * impostor levels. The last tests cover the shared meshes, where one material serves every species
 * through values indexed by slot. Season, meshes and shaders are static state, so the fixtures
 * clear them between tests, and a season value exists only after apply_season.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/os/user_args.h"
#include "engine/map/dressing_layers.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_nodes.h"
#include "src/systems/quay_ladder_group.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_sets.h"
#include "src/decor/tree_shaders.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/season.h"
#include "src/temps/tree_kinds.h"
#include "tests/src/decor/tree_fixture.h"

namespace game {
namespace {

namespace sp = tree_species;

// Only the low part of a variant picks the species: 0x300 | 3 gives the same maple as 3 would.
// Numbers that match no species, such as 42 or -1, fall back to the broadleaf, and so does the
// lookup of a species by an unknown key.
TEST(TreeModels, SpeciesOfAVariant) {
    struct Case {
        int variant;
        int species;
    };
    for (const Case c : {Case{0, sp::PLANE}, Case{6, sp::CONIFER}, Case{9, sp::LIQUIDAMBAR}, Case{10, sp::GINKGO},
                         Case{8, sp::BROADLEAF}, Case{42, sp::BROADLEAF}, Case{0x300 | 3, sp::MAPLE}, Case{-1, sp::BROADLEAF}}) {
        EXPECT_EQ(TreeModels::species_of(c.variant), c.species) << c.variant;
    }
    EXPECT_EQ(TreeModels::species(sp::LIQUIDAMBAR).name, "liquidambar");
    EXPECT_EQ(TreeModels::species(77).name, "feuillu");
}

// A height of 10 m gives a scale of 1, and the vertical scale is held between 0.25 and 3.5: 40 m
// would give 4 and gets 3.5, 1 m would give 0.1 and gets 0.25. A crown radius widens or narrows
// the horizontal scale by a factor held between 0.7 and 1.4, while a crown of 0 means unknown and
// leaves both scales equal.
TEST(TreeModels, InstanceBasisScalesAndWidens) {
    struct Case {
        int species;
        double height, crown;
        double vertical, horizontal;
    };
    for (const Case c : {Case{sp::PLANE, 40.0, 0.0, 3.5, 3.5}, Case{sp::PLANE, 1.0, 0.0, 0.25, 0.25},
                         Case{sp::PLANE, 10.0, 10.0, 1.0, 1.4}, Case{sp::PLANE, 10.0, 1.0, 1.0, 0.7},
                         Case{sp::LIME, 10.0, 6.0, 1.0, 1.0}, Case{sp::GINKGO, 20.0, 0.0, 2.0, 2.0}}) {
        for (const double angle : {0.0, 1.1, -2.5}) {
            const glm::dmat3 b = TreeModels::instance_basis(c.species, c.height, c.crown, angle);
            EXPECT_NEAR(glm::length(b[1]), c.vertical, 1e-12);
            EXPECT_NEAR(glm::length(b[0]), c.horizontal, 1e-12);
            EXPECT_NEAR(glm::length(b[2]), c.horizontal, 1e-12);
            EXPECT_NEAR(b[1].x, 0.0, 1e-12);  // upright
            EXPECT_NEAR(glm::dot(b[0], b[2]), 0.0, 1e-12);
            // A turn by the angle about the vertical axis takes the x axis to (cos, 0, -sin), so
            // negating z recovers the angle. The remainder brings the expected value into the
            // range that atan2 returns.
            EXPECT_NEAR(std::atan2(-b[0].z, b[0].x), std::remainder(angle, 2.0 * M_PI), 1e-12);
        }
    }
}

TEST(TreeModels, TrunkRadius) {
    EXPECT_NEAR(TreeModels::trunk_radius(sp::PLANE, 10.0), 0.2625, 1e-12);
    // The radius grows with the same held scale as the model: 80 m would be 8 times the 10 m tree,
    // but the factor stops at 3.5, so the trunk radius matches the trunk that is drawn.
    EXPECT_NEAR(TreeModels::trunk_radius(sp::PLANE, 80.0), 0.2625 * 3.5, 1e-12);
    EXPECT_NEAR(TreeModels::trunk_radius(sp::GINKGO, 10.0), 0.2, 1e-12);
}

// The leap day shows in March: 31 + 29 + 1 = 61 in 2024, against 31 + 28 + 1 = 60 in 2026. Text
// after the ten characters of the date is ignored. An incomplete, non-numeric or impossible date
// gives the default day, 315.
TEST(TreeModels, DayOfYearOfAText) {
    struct Case {
        const char* text;
        int day;
    };
    for (const Case c : {Case{"2026-01-01", 1}, Case{"2026-12-31", 365}, Case{"2024-12-31", 366}, Case{"2024-03-01", 61},
                         Case{"2026-03-01T10:00", 60}, Case{"2026", 315}, Case{"2026-03", 315}, Case{"", 315},
                         Case{"2026-aa-01", 315}, Case{"2026-13-01", 315}}) {
        EXPECT_EQ(TreeModels::day_of_year(c.text), c.day) << c.text;
    }
}

TEST(TreeModels, GameDayWithoutAClock) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--date=2024-03-01"}));
    EXPECT_EQ(TreeModels::game_day_of_year(nullptr), 61);
    // Dropping the argument makes the next call fall through to the system's local date. tm_yday
    // counts from 0, hence the + 1 below.
    engine::os::UserArgs::set_current({});
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(TreeModels::game_day_of_year(nullptr), local.tm_yday + 1);
    DayNightCycle clock;
    clock.set_date({2026, 11, 20});
    // The clock's date is used when there is one: the ten months to the end of October make 304
    // days, and 20 more give 324.
    EXPECT_EQ(TreeModels::game_day_of_year(&clock), 324);
}

// The fresh colour is the summer leaf colour with red, green and blue multiplied by 1.5, 1.38 and
// 0.85. Red and green are held at 1 because they are raised; blue is lowered and needs no limit.
// For the plane, red becomes 1.5 × 96 / 255, about 0.56.
TEST(TreeModels, FreshColourOfTheLeaf) {
    const glm::dvec3 f = TreeModels::fresh_color(sp::PLANE);
    EXPECT_NEAR(f.r, std::min(1.5 * 96.0 / 255.0, 1.0), 1e-12);
    EXPECT_NEAR(f.g, std::min(1.38 * 112.0 / 255.0, 1.0), 1e-12);
    EXPECT_NEAR(f.b, 0.85 * 44.0 / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(TreeModels::fresh_color(sp::GINKGO).g, std::min(1.38 * 124.0 / 255.0, 1.0));
}

// The season is static, so one left by an earlier test would break the check that no values exist
// yet. Both clears run while the null renderer is alive.
class TreeModelsSeasonTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TreeModels::clear();
    }
    void TearDown() override {
        TreeModels::clear();
        NullRendererTest::TearDown();
    }
};

TEST_F(TreeModelsSeasonTest, SeasonValuesAtChosenDays) {
    EXPECT_FALSE(TreeModels::season_values(sp::PLANE).has_value());
    struct Case {
        double day;
        int species;
        double bare;     // -1: not checked
        double fresh;    // -1: not checked
    };
    for (const Case c : {Case{1.0, sp::PLANE, 1.0, 0.0}, Case{1.0, sp::CONIFER, 0.0, 0.0}, Case{1.0, sp::MAGNOLIA, 0.0, 0.0},
                         Case{200.0, sp::PLANE, 0.0, -1.0}, Case{108.0, sp::CONIFER, 0.0, 0.0},
                         Case{108.0, sp::OAK, -1.0, 1.0}, Case{330.0, sp::GINKGO, -1.0, 0.0}}) {
        TreeModels::apply_season(TreeModels::season_for_day(c.day), c.day);
        const auto v = TreeModels::season_values(c.species);
        ASSERT_TRUE(v.has_value());
        // The turn of the leaves depends on the day alone and is shared by all species. Bareness
        // also depends on the species, and an evergreen stays at 0 even in January.
        EXPECT_DOUBLE_EQ(v->turn, Season::leaf_turn(c.day));
        EXPECT_DOUBLE_EQ(v->bare, sp::evergreen(c.species) ? 0.0 : Season::leaf_bare(c.species, c.day));
        if (c.bare >= 0.0) {
            EXPECT_NEAR(v->bare, c.bare, 1e-9) << c.day << " " << c.species;
        }
        if (c.fresh >= 0.0) {
            EXPECT_NEAR(v->fresh, c.fresh, 1e-9) << c.day << " " << c.species;
        }
        EXPECT_DOUBLE_EQ(v->blossom, Season::blossom(c.species, c.day));
    }
    // A leaf-fall day where the ginkgo's own calendar differs from the common tree's.
    TreeModels::apply_season(TreeModels::season_for_day(320.0), 320.0);
    // last_season() holds the pair for the common tree, so a difference here proves that the
    // ginkgo's value was worked out from its own calendar and not copied from the pair.
    EXPECT_NE(TreeModels::season_values(sp::GINKGO)->bare, TreeModels::last_season().bare);
    // Without a day, the pair's bareness and no freshness nor blossom.
    TreeModels::apply_season({0.5, 0.25});
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::LIME)->bare, 0.25);
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::LIME)->fresh, 0.0);
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::CONIFER)->bare, 0.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), 0.3F);  // max(1.2 × 0.25, 0.4 × 0.5)
}

// The same season on the same day must write nothing. The day is part of that comparison: the last
// call passes the unchanged pair with day 301, and the litter is written again.
TEST_F(TreeModelsSeasonTest, ApplySeasonRunsOnlyOnAChange) {
    const TreeSeason s = TreeModels::season_for_day(300.0);
    TreeModels::apply_season(s, 300.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(300.0)));
    // A value no season produces is planted by hand. If the repeated call wrote anything, it would
    // replace the -2.
    server->global_shader_parameter_set("fallen_leaves", -2.0F);
    TreeModels::apply_season(s, 300.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), -2.0F);
    TreeModels::apply_season(s, 301.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(301.0)));
}

// With the generated model file in a scratch data folder.
class TreeModelsMeshTest : public TreeModelFileTest {};

TEST_F(TreeModelsMeshTest, LevelsAndTheirMaterials) {
    // The season is applied before the first mesh is requested, so this covers materials that pick
    // up the current season as they are loaded. The end of the test covers the other order, a
    // season applied to materials that already exist.
    TreeModels::apply_season(TreeModels::season_for_day(1.0), 1.0);
    const auto near = TreeModels::near_mesh(sp::PLANE);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->surface_count(), 2);
    ASSERT_NE(TreeModels::far_mesh(sp::GINKGO), nullptr);
    ASSERT_NE(TreeModels::impostor_mesh(sp::LIQUIDAMBAR), nullptr);
    EXPECT_EQ(TreeModels::mesh_named("platane_lod7"), nullptr);
    // The near model: one bark and one leaf surface, told apart by the vertex colours.
    int leaves = 0;
    // The order of bark and leaves is not assumed; the shader of each surface tells which one it
    // is.
    for (int i = 0; i < near->surface_count(); ++i) {
        const std::string_view shader = TreeShaders::path_of(server->material_get_shader(near->surface_material(i)));
        if (shader == TreeShaders::LEAVES) {
            ++leaves;
            // The type given to param must match the stored one exactly. A parameter that is
            // absent or holds another type reads as -1, so asking for a float where an int is
            // stored fails the check instead of converting.
            EXPECT_EQ(param<float>("platane_lod0", i, "season_bare"), 1.0F);  // bare in January
            EXPECT_EQ(param<int>("platane_lod0", i, "clump_fall"), 1);
            EXPECT_EQ(param<float>("platane_lod0", i, "lod_end"), 70.0F);
            EXPECT_EQ(param<glm::vec3>("platane_lod0", i, "leaf_color"), glm::vec3(glm::dvec3(96, 112, 44) / 255.0));
        } else {
            EXPECT_EQ(shader, TreeShaders::BARK);
            EXPECT_EQ(param<float>("platane_lod0", i, "mottle"), 1.0F);
        }
    }
    EXPECT_EQ(leaves, 1);
    // Each level starts where the one before it ends, 70 m and then 250 m, so no distance is left
    // without a model.
    EXPECT_EQ(param<float>("platane_lod1", 0, "lod_start"), 70.0F);
    EXPECT_EQ(param<float>("platane_lod1", 0, "lod_end"), 250.0F);
    EXPECT_EQ(param<int>("platane_lod1", 0, "shadow_level"), 1);
    EXPECT_EQ(param<float>("platane_lod2", 0, "lod_start"), 250.0F);
    EXPECT_EQ(param<int>("platane_lod2", 0, "clump_fall"), 0);
    EXPECT_EQ(param<float>("platane_lod2", 0, "wind_amount"), 0.0F);
    ASSERT_NE(TreeModels::near_mesh(sp::CONIFER), nullptr);
    EXPECT_EQ(param<float>("conifere_lod0", leaf_surface("conifere_lod0"), "season_fresh"), 0.0F);

    // A new season reaches the loaded materials.
    TreeModels::apply_season(TreeModels::season_for_day(200.0), 200.0);
    for (int i = 0; i < near->surface_count(); ++i)
        if (TreeShaders::path_of(server->material_get_shader(near->surface_material(i))) == TreeShaders::LEAVES) {
            EXPECT_EQ(param<float>("platane_lod0", i, "season_bare"), 0.0F);
        }
    EXPECT_EQ(param<float>("platane_lod2", 0, "season_bare"), 0.0F);
}

TEST_F(TreeModelsMeshTest, ThinningAndClumpFallReachOnlyTheNearLeaves) {
    // The option is given before the first mesh request, so the materials are created with a thin
    // share of 0.5, on the near leaves and the impostor alike. The setters called later change the
    // near leaves only, which is why the impostor still reads 0.5 afterwards.
    use_args({"--feuilles-eclaircies"});
    const auto near = TreeModels::near_mesh(sp::OAK);
    ASSERT_NE(near, nullptr);
    const int leaf = leaf_surface("chene_lod0");
    ASSERT_GE(leaf, 0);
    EXPECT_EQ(param<float>("chene_lod0", leaf, "thin_share"), 0.5F);
    EXPECT_EQ(param<float>("chene_lod2", 0, "thin_share"), 0.5F);
    TreeModels::set_leaf_thinning(0.2F);
    TreeModels::set_clump_fall(false);
    EXPECT_EQ(param<float>("chene_lod0", leaf, "thin_share"), 0.2F);
    EXPECT_EQ(param<int>("chene_lod0", leaf, "clump_fall"), 0);
    EXPECT_EQ(param<float>("chene_lod2", 0, "thin_share"), 0.5F);
    EXPECT_EQ(param<int>("chene_lod2", 0, "clump_fall"), 0);  // impostors never had it
    // A near mesh has two surfaces, so 1 - leaf is the other one, the bark. The -1 is the reader's
    // default and means the parameter was never written there.
    EXPECT_EQ(param<float>("chene_lod0", 1 - leaf, "thin_share"), -1.0F);  // bark untouched
}

TEST_F(TreeModelsMeshTest, CoveringShaderAndDistancesOfTheProfile) {
    // The profile must be set before the meshes load, since it decides their shader and distances.
    // It must also still hold when leaf_surface runs, because that helper looks for the leaf
    // shader of the current profile.
    FurnitureQuality::set_override("ultra");
    EXPECT_EQ(TreeModels::leaf_shader_path(), TreeShaders::LEAVES_COVERING);
    ASSERT_NE(TreeModels::near_mesh(sp::LIME), nullptr);
    const int leaf = leaf_surface("tilleul_lod0");
    ASSERT_GE(leaf, 0);
    EXPECT_EQ(param<float>("tilleul_lod0", leaf, "lod_end"), 130.0F);
    EXPECT_EQ(param<float>("tilleul_lod1", 0, "lod_end"), 450.0F);
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(TreeImpostors::material()->id())), TreeShaders::IMPOSTOR_COVERING);
    // The fixture's reset leaves the quality override alone, so the test drops it itself. The
    // checks below then show that the shader path and the near distance follow the profile at each
    // call and are not remembered.
    FurnitureQuality::clear();
    EXPECT_EQ(TreeModels::leaf_shader_path(), TreeShaders::LEAVES);
    EXPECT_EQ(TreeModels::lod_near(), 70.0);
}

// Meshes are loaded on first request, and requests may come from several threads at once. Half of
// the threads ask for the near maple and half for the impostor card, so two different loads
// overlap as well as equal ones.
TEST_F(TreeModelsMeshTest, FirstMeshRequestRacesSafely) {
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<engine::Mesh>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread waits until all eight have started, so that the first requests really
            // coincide. Without this the first thread could finish loading before the others
            // exist. Each thread writes its own element, and the results are read only after the
            // joins, so the vector needs no lock.
            ++ready;
            while (ready.load() < static_cast<int>(got.size())) std::this_thread::yield();
            got[i] = i % 2 == 0 ? TreeModels::near_mesh(sp::MAPLE) : TreeImpostors::mesh();
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NE(got[i], nullptr);
        // Even entries are compared with the first and odd ones with the second. Equal pointers
        // mean that the racing threads were handed one shared mesh and not copies of their own.
        EXPECT_EQ(got[i], got[i % 2]);
    }
    EXPECT_NE(got[0], got[1]);
}

// Ten slots belong to species, and the ones above them repeat the ginkgo so that no slot is left
// empty. An unknown key gives slot 0 here, whereas TreeLayer puts a tree with an unknown code in
// the broadleaf's slot 7.
TEST(TreeImpostors, SlotOrder) {
    EXPECT_EQ(TreeImpostors::slot(sp::GINKGO), 9);
    EXPECT_EQ(TreeImpostors::slot(sp::LIQUIDAMBAR), 8);
    EXPECT_EQ(TreeImpostors::slot(sp::PLANE), 0);
    EXPECT_EQ(TreeImpostors::slot(sp::BROADLEAF), 7);
    EXPECT_EQ(TreeImpostors::slot(99), 0);
    for (int s = 10; s < TreeImpostors::SLOTS; ++s) EXPECT_EQ(TreeImpostors::species_of_slot(s), sp::GINKGO);
    EXPECT_EQ(TreeImpostors::species_of_slot(6), sp::CONIFER);
}

class TreeImpostorsTest : public TreeModelFileTest {};

TEST_F(TreeImpostorsTest, SharedCardAndSlotArrays) {
    const auto card = TreeImpostors::mesh();
    const auto material = TreeImpostors::material();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(card->surface_material(0), material->id());
    // The card is one unit wide on each side of its axis.
    const auto& arrays = TreeModels::impostor_mesh(sp::BROADLEAF)->kept_arrays(0);
    ASSERT_NE(arrays, nullptr);
    EXPECT_GT(TreeImpostors::half_width(sp::BROADLEAF), 0.5);
    // The shared card is the broadleaf's, so the other species' offsets are measured from its
    // atlas cell and its own is zero.
    EXPECT_EQ(TreeImpostors::uv_offset(sp::BROADLEAF), glm::dvec2(0.0));
    // The cards lie in their species' atlas cells: the lime's one cell right of the plane's, in
    // the row above the broadleaf's.
    const double cell = 1.0 / TreeModels::ATLAS_GRID;
    const glm::dvec2 step = TreeImpostors::uv_offset(sp::LIME) - TreeImpostors::uv_offset(sp::PLANE);
    EXPECT_NEAR(step.x, cell, 1e-4);
    EXPECT_NEAR(step.y, 0.0, 1e-4);
    EXPECT_NEAR(TreeImpostors::uv_offset(sp::PLANE).y, -cell, 1e-4);
    const auto m = material->id();
    // Arrays are written as one parameter per slot, with the slot as the suffix: 1 is the lime, 6
    // the conifer and 9 the ginkgo.
    EXPECT_FLOAT_EQ(value<glm::vec2>(m, "uv_offsets_1").x, static_cast<float>(TreeImpostors::uv_offset(sp::LIME).x));
    // The shared card and the near leaves sample the leaf atlas.
    EXPECT_EQ(value<int>(m, "leaf_atlas_on"), 1);
    // An empty id is passed as the default, so a missing texture reads as invalid.
    EXPECT_TRUE(value<engine::render::TextureId>(m, "leaf_texture", {}).is_valid());
    const std::string plane_near = std::string(TreeModels::species(sp::PLANE).name) + "_lod0";
    EXPECT_EQ(param<int>(plane_near, leaf_surface(plane_near), "leaf_atlas_on"), 1);
    EXPECT_EQ(value<glm::vec3>(m, "leaf_colors_12"), glm::vec3(glm::dvec3(96, 124, 50) / 255.0));
    // Slot 15 belongs to no species and must carry the ginkgo's colour, in line with
    // species_of_slot.
    EXPECT_EQ(value<glm::vec3>(m, "leaf_colors_9"), value<glm::vec3>(m, "leaf_colors_15"));
    EXPECT_EQ(value<glm::vec3>(m, "autumn_colors_0"), glm::vec3(glm::dvec3(158, 146, 78) / 255.0));
    EXPECT_FLOAT_EQ(value<float>(m, "half_widths_9"), static_cast<float>(TreeImpostors::half_width(sp::GINKGO)));
    EXPECT_FLOAT_EQ(value<float>(m, "roughnesses_2"), 0.6F);
    EXPECT_FLOAT_EQ(value<float>(m, "lod_start"), 250.0F);  // kept from the broadleaf impostor material
    // No season yet: nothing written; the first season fills every slot.
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_0"), -1.0F);
    TreeModels::apply_season(TreeModels::season_for_day(1.0), 1.0);
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_0"), 1.0F);
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_6"), 0.0F);  // conifer
    EXPECT_FLOAT_EQ(value<float>(m, "season_turn"), static_cast<float>(Season::leaf_turn(1.0)));
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(m)), TreeShaders::IMPOSTOR);
}

// A tile's tree nodes: one set a level for all its trees, near and far culled tree by tree at
// their level's distances and casting shadows, the impostors as one set.
TEST_F(TreeModelsMeshTest, TreeNodesOneSetALevelCulledTreeByTree) {
    engine::map::TileData data;
    for (int i = 0; i < 6; ++i) {
        engine::map::TileTree t;
        t.pos = {10.0F + 30.0F * static_cast<float>(i), 20.0F};
        t.species = static_cast<std::uint8_t>(i % 2 == 0 ? sp::PLANE : sp::CONIFER);
        data.trees.push_back(t);
    }
    engine::map::TileDressing dressing;
    // The default distances are used and passed to both the layer and the nodes, so the ranges
    // checked below do not depend on the quality profile.
    const TreeDistances d;  // near 70, mid 250
    TreeLayer(d).trees(dressing, data, {0.0, 0.0, 0.0});
    engine::Node3D tile("tile");
    TreeNodes::build(tile, dressing, d);
    const engine::Node* trees = tile.find_child(engine::map::TREES_NODE);
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(trees->child_count(), 3);
    // The cast gives null both for a missing child and for a node of another type, and the
    // assertion below catches either.
    const auto set = [trees](const char* name) { return dynamic_cast<const QuayLadderGroup*>(trees->find_child(name)); };
    const QuayLadderGroup* near = set(TreeLayer::NEAR_NODE);
    const QuayLadderGroup* far = set(TreeLayer::FAR_NODE);
    const QuayLadderGroup* cards = set(TreeLayer::IMPOSTOR_NODE);
    ASSERT_TRUE(near && far && cards);
    EXPECT_EQ(near->settings().mesh, TreeSets::near_mesh());
    EXPECT_EQ(far->settings().mesh, TreeSets::far_mesh());
    EXPECT_EQ(cards->settings().mesh, TreeImpostors::mesh());
    for (const QuayLadderGroup* g : {near, far, cards}) EXPECT_EQ(g->instances().size(), 6U);
    // Instances keep the order of the tile's trees, so index 1 is the first conifer.
    EXPECT_EQ(near->instances()[1].custom, glm::vec4(6, 0, 0, 0));  // the conifer's slot, no litter
    // Near trees cast their own shadows, and so do far ones; each tree kept by its own distance,
    // with a crown's reach past its level's end.
    EXPECT_TRUE(near->settings().cull_instances && far->settings().cull_instances);
    EXPECT_FALSE(cards->settings().cull_instances);
    EXPECT_EQ(near->settings().shadows, engine::render::ShadowCasting::on);
    EXPECT_EQ(far->settings().shadows, engine::render::ShadowCasting::on);
    EXPECT_EQ(cards->settings().shadows, engine::render::ShadowCasting::off);
    // The levels overlap by 4 m on each side of a limit: near ends at 70 + 4, far begins at 70 - 4
    // and ends at 250 + 4. A tree close to the limit is therefore in both sets, and neither drops
    // it before the other has it.
    EXPECT_FLOAT_EQ(near->settings().instance_range.end, 74.0F);
    EXPECT_GT(near->settings().instance_range.end_margin, 10.0F);
    EXPECT_FLOAT_EQ(far->settings().instance_range.begin, 66.0F);
    EXPECT_FLOAT_EQ(far->settings().instance_range.end, 254.0F);
    // The whole set's reach covers its farthest tree.
    EXPECT_GE(near->settings().range.end, 70.0F + 290.0F);
    EXPECT_FLOAT_EQ(cards->settings().range.end, 1500.0F);
}

class TreeSetsTest : public TreeModelFileTest {};

// The gathered meshes hold every species' level once, each vertex tagged with its slot, and
// their materials the slots' values and season.
TEST_F(TreeSetsTest, EverySpeciesOnceTaggedWithItsSlot) {
    const auto near = TreeSets::near_mesh();
    const auto far = TreeSets::far_mesh();
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(near->surface_count(), 1);  // bark and leaves in one
    ASSERT_EQ(far->surface_count(), 1);
    // Per slot, the vertices of the species' own level, in slot order.
    std::array<size_t, 10> near_of{}, far_of{};
    for (size_t i = 0; i < TreeModels::SPECIES.size(); ++i) {
        const auto m = TreeModels::near_mesh(TreeModels::SPECIES[i].key);
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < m->surface_count(); ++k) near_of[i] += m->kept_arrays(k)->positions.size();
        far_of[i] = TreeModels::far_mesh(TreeModels::SPECIES[i].key)->kept_arrays(0)->positions.size();
    }
    // The vertices of a slot must form one unbroken block, and the blocks must follow slot order:
    // if slot 0 has n vertices, vertex n is the first tagged 1. The running position has to end at
    // the total, so no vertex is left over. A fatal assertion in here leaves only the lambda, and
    // the test goes on.
    const auto check = [](const engine::render::SurfaceArrays& a, const std::array<size_t, 10>& counts, const char* what) {
        size_t at = 0;
        for (size_t slot = 0; slot < counts.size(); ++slot) {
            ASSERT_GT(counts[slot], 0U) << what << " " << slot;
            for (size_t k = 0; k < counts[slot]; ++k, ++at) ASSERT_EQ(a.custom.at(at).x, static_cast<float>(slot)) << what;
        }
        EXPECT_EQ(at, a.positions.size()) << what;
        EXPECT_EQ(a.colors.size(), a.positions.size()) << what;
        EXPECT_EQ(a.normals.size(), a.positions.size()) << what;
        for (const uint32_t i : a.indices) ASSERT_LT(i, a.positions.size()) << what;
    };
    check(*near->kept_arrays(0), near_of, "proche");
    check(*far->kept_arrays(0), far_of, "loin");
    // A triangle of the ginkgo's leaves points at the ginkgo's own vertices; the bark keeps its
    // colour below the leaves' (the shader tells them apart by it).
    const auto& arrays = *near->kept_arrays(0);
    // The ginkgo is gathered last, so the last index must reach a vertex tagged 9. This fails if
    // indices are not shifted by the number of vertices gathered before their species.
    EXPECT_EQ(arrays.custom[arrays.indices.back()].x, 9.0F);
    EXPECT_LT(arrays.colors.front().r, 0.5F);
    EXPECT_GT(arrays.colors.back().r, 0.5F);

    const auto leaf = near->surface_material(0);
    // Bark and leaves share one surface here, so both names stand for the same material and only
    // show which parameters are meant.
    const auto bark = leaf;
    const auto far_m = far->surface_material(0);
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(leaf)), std::string(TreeShaders::LEAVES) + "_groupe");
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(far_m)), std::string(TreeShaders::FAR) + "_groupe");
    EXPECT_EQ(value<glm::vec3>(bark, "bark_as_0"), glm::vec3(glm::dvec3(150, 145, 118) / 255.0));
    EXPECT_FLOAT_EQ(value<float>(bark, "mottles_0"), 1.0F);
    EXPECT_FLOAT_EQ(value<float>(bark, "mottles_1"), 0.0F);
    EXPECT_EQ(value<glm::vec3>(leaf, "leaf_colors_9"), glm::vec3(glm::dvec3(96, 124, 50) / 255.0));
    EXPECT_EQ(value<glm::vec3>(leaf, "leaf_colors_15"), value<glm::vec3>(leaf, "leaf_colors_9"));
    EXPECT_FLOAT_EQ(value<float>(leaf, "roughnesses_2"), 0.6F);
    EXPECT_EQ(value<glm::vec3>(far_m, "autumn_colors_8"), glm::vec3(glm::dvec3(196, 96, 47) / 255.0));
    EXPECT_FLOAT_EQ(value<float>(leaf, "lod_end"), 70.0F);  // the broadleaf's levels
    EXPECT_FLOAT_EQ(value<float>(far_m, "lod_start"), 70.0F);
    // The season reaches both, slot by slot; the thinning only the near leaves.
    EXPECT_FLOAT_EQ(value<float>(leaf, "season_bares_0"), -1.0F);
    TreeModels::apply_season(TreeModels::season_for_day(1.0), 1.0);
    for (const auto m : {leaf, far_m}) {
        EXPECT_FLOAT_EQ(value<float>(m, "season_bares_0"), 1.0F);
        EXPECT_FLOAT_EQ(value<float>(m, "season_bares_6"), 0.0F);
        EXPECT_FLOAT_EQ(value<float>(m, "season_turn"), static_cast<float>(Season::leaf_turn(1.0)));
    }
    TreeModels::set_leaf_thinning(0.25F);
    EXPECT_FLOAT_EQ(value<float>(leaf, "thin_share"), 0.25F);
    // The far material has no thin share at all, so the reader's default comes back even after the
    // setter has run.
    EXPECT_FLOAT_EQ(value<float>(far_m, "thin_share"), -1.0F);
}

}  // namespace
}  // namespace game
