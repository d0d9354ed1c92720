// The trees on screen: the plane tree's near model and the shared impostor card drawn in July
// and in November, from the generated model file. Summer crowns are green; the autumn ones
// have lost most of their leaves and turned; a level shows only within its distances; the leaf
// atlas cuts the cards and clumps to their leaves.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_sets.h"
#include "src/decor/tree_shaders.h"
#include "src/temps/tree_kinds.h"
#include "tests/render/gl_fixture.h"
#include "tools/citygen/tree_models.h"

namespace engine::render::testing {
namespace {

struct Share {
    double green = 0.0;  // pixels clearly green
    double drawn = 0.0;  // pixels not background
};

class TreeShadersGl : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        data_ = std::filesystem::temp_directory_path() / ("brumaline_trees_gl_" + std::to_string(getpid()));
        std::filesystem::create_directories(data_);
        ASSERT_TRUE(citygen::write_tree_models(data_));
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data_.string()}));
        engine::os::Folders::reset();
        World3D::install(server.get(), nullptr);
        reset();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            reset();
            World3D::install(nullptr, nullptr);
            engine::os::UserArgs::set_current({});
            engine::os::Folders::reset();
            std::filesystem::remove_all(data_);
        }
    }
    static void reset() {
        game::TreeModels::clear_lod_distances();
        game::TreeModels::clear_meshes();
        game::TreeModels::clear();
        game::TreeShaders::clear();
    }

    // One instance of `mesh` at the origin, custom data `custom`, seen from 16 m in a grey sky light.
    Share draw(const std::shared_ptr<Mesh>& mesh, glm::vec4 custom) {
        plain_environment({0.0f, 0.0f, 0.0f}, 1.0f);
        const LightId light = server->light_create(LightType::directional);
        LightSettings s;
        s.energy = 1.5f;
        server->light_set(light, s);
        server->light_set_transform(light, shining(glm::normalize(glm::vec3(0.3f, -0.6f, -1.0f))));
        (void)main_camera({0.0f, 6.0f, 16.0f}, {0.0f, 6.0f, 0.0f});
        const MultimeshId one = server->multimesh_create();
        server->multimesh_set_mesh(one, mesh->id());
        server->multimesh_allocate(one, 1);
        server->multimesh_instance_set_custom_data(one, 0, custom);
        const InstanceId instance = server->instance_create();
        server->instance_set_multimesh(instance, one);
        const Image image = frame();
        server->free(instance);
        server->free(light);
        Share share;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const glm::vec3 c = color_at(image, {x, y});
                if (c.r + c.g + c.b < 0.02f) continue;
                share.drawn += 1.0;
                if (c.g > c.r * 1.05f && c.g > c.b * 1.05f) share.green += 1.0;
            }
        const double all = double(image.width) * image.height;
        share.green /= all;
        share.drawn /= all;
        return share;
    }

    static void season_of(double day) { game::TreeModels::apply_season(game::TreeModels::season_for_day(day), day); }

    std::filesystem::path data_;
};

TEST_F(TreeShadersGl, ThePlaneTreeIsGreenInJulyAndBarerInNovember) {
    season_of(182.0);
    const std::shared_ptr<Mesh> near = game::TreeModels::near_mesh(game::tree_species::PLANE);
    ASSERT_NE(near, nullptr);
    const Share july = draw(near, glm::vec4(0.0f));
    season_of(330.0);
    const Share november = draw(near, glm::vec4(0.0f));
    EXPECT_GT(july.green, 0.03) << "drawn " << july.drawn;
    EXPECT_LT(november.green, july.green * 0.3);
    EXPECT_LT(november.drawn, july.drawn);
    EXPECT_GT(november.drawn, 0.0);  // the trunk and limbs stay
}

// The near mesh of every species drawn for one instance shows that instance's species alone,
// with its season: the plane tree (slot 0) as its own model does, the conifer (slot 6) green
// in November.
TEST_F(TreeShadersGl, TheGatheredNearLevelDrawsTheInstancesSpeciesAndSeason) {
    season_of(182.0);
    const std::shared_ptr<Mesh> own = game::TreeModels::near_mesh(game::tree_species::PLANE);
    const std::shared_ptr<Mesh> all = game::TreeSets::near_mesh();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(all, nullptr);
    const Share alone = draw(own, glm::vec4(0.0f));
    const Share july = draw(all, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_GT(july.green, 0.03) << "drawn " << july.drawn;
    EXPECT_NEAR(july.drawn, alone.drawn, alone.drawn * 0.02) << "the plane tree's own outline";
    season_of(330.0);
    const Share november = draw(all, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_LT(november.green, july.green * 0.3);
    EXPECT_GT(november.drawn, 0.0);
    const Share conifer = draw(all, glm::vec4(6.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_GT(conifer.green, july.green * 0.3) << "drawn " << conifer.drawn;
    // The covering leaves ("eleve", "ultra") and the far level gathered the same way draw too.
    reset();
    game::TreeModels::set_lod_distances(70.0, 250.0, true);
    season_of(182.0);
    ASSERT_NE(game::TreeSets::near_mesh(), nullptr);
    EXPECT_GT(draw(game::TreeSets::near_mesh(), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)).green, 0.03);
    reset();
    game::TreeModels::set_lod_distances(5.0, 100.0);
    season_of(182.0);
    ASSERT_NE(game::TreeSets::far_mesh(), nullptr);
    EXPECT_GT(draw(game::TreeSets::far_mesh(), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)).green, 0.03);
}

TEST_F(TreeShadersGl, TheSharedImpostorCardTakesItsSlotsSeason) {
    season_of(182.0);
    // 16 m away is well inside the far level's reach: no card shows there.
    ASSERT_NE(game::TreeImpostors::mesh(), nullptr);
    EXPECT_EQ(draw(game::TreeImpostors::mesh(), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)).drawn, 0.0);
    // With the far level ending at 10 m, the card shows.
    reset();
    game::TreeModels::set_lod_distances(5.0, 10.0);
    season_of(182.0);
    const std::shared_ptr<Mesh> card = game::TreeImpostors::mesh();
    ASSERT_NE(card, nullptr);
    const Share plane = draw(card, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_GT(plane.green, 0.015);  // the crown's outline in the leaf atlas, not the whole card
    season_of(25.0);  // January: the plane tree is bare, the conifer in leaf
    const Share bare = draw(card, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    const Share conifer = draw(card, glm::vec4(6.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_LT(bare.green, plane.green * 0.3);
    EXPECT_GT(conifer.green, plane.green * 0.5) << "drawn " << conifer.drawn << " plane " << plane.drawn;
}

// The leaf atlas cuts the card to its crown's outline, and the near clumps take their leaves from
// their kind's cell: the card drawn without the atlas file covers more of the picture, and with
// the leaf cells cleared the plane tree's clumps are gone.
TEST_F(TreeShadersGl, TheLeafAtlasCutsCardsToTheirCrownAndClumpsToTheirLeaves) {
    const auto card_share = [this] {
        reset();
        game::TreeModels::set_lod_distances(5.0, 10.0);
        season_of(182.0);
        return game::TreeImpostors::mesh() ? draw(game::TreeImpostors::mesh(), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)) : Share{};
    };
    const auto near_share = [this] {
        reset();
        season_of(182.0);
        const std::shared_ptr<Mesh> near = game::TreeModels::near_mesh(game::tree_species::PLANE);
        return near ? draw(near, glm::vec4(0.0f)) : Share{};
    };
    const std::filesystem::path atlas = data_ / citygen::LEAF_ATLAS;
    const Share card = card_share();
    const Share near = near_share();
    // The leaf kinds' row of cells (the last) made clear.
    std::optional<engine::io::Image> image = engine::io::read_png(atlas, "test", 4);
    ASSERT_TRUE(image && image->is_valid());
    const int rows = image->height / citygen::ATLAS_GRID;
    for (int y = image->height - rows; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) image->bytes[(static_cast<size_t>(y) * image->width + x) * 4 + 3] = 0;
    ASSERT_TRUE(engine::io::write_png(atlas, *image, "test"));
    const Share bare_near = near_share();
    std::filesystem::remove(atlas);
    const Share plain_card = card_share();
    const Share plain_near = near_share();
    EXPECT_GT(card.green, 0.0);
    EXPECT_LT(card.drawn, 0.85 * plain_card.drawn) << card.drawn << " " << plain_card.drawn;
    EXPECT_GT(near.green, 0.5 * plain_near.green);
    EXPECT_LT(bare_near.green, 0.1 * near.green) << bare_near.green << " " << near.green;
    EXPECT_GT(bare_near.drawn, 0.0);  // the trunk and limbs stay
}

}  // namespace
}  // namespace engine::render::testing
