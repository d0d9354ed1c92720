/*
 * Runs the real main scene and its map configuration in a scene tree stepped by hand. The tests
 * cover the start-up up to a playable world, the exit code of a scenario run that lacks its
 * runner, and the debug toggle for building collisions. The fixture points the process-wide
 * statics at a set of arguments, clears them again afterwards, and can record log lines in `out_`,
 * which the tests use as evidence of what happened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/folders.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/player/player.h"
#include "src/profiles/player_profiles.h"
#include "src/scenes/main_scene.h"
#include "src/scenes/world/map_config.h"
#include "src/socle/startup_profile.h"
#include "src/systems/play_zone.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/world/lieu.h"
#include "tests/support/user_folder.h"

using namespace game;

namespace {

// The real game's statics, pointed at the demo city and cleared around each test.
class MainSceneTest : public ::testing::Test {
protected:
    void SetUp() override { use({"--data-dir=" BRUMALINE_DATA_DIR, "--map-follow", "--map-size=1"}); }
    // The sink installed by `capture` holds the fixture's `this`, so it must be gone before the
    // fixture is destroyed.
    void TearDown() override {
        engine::log::clear_sink();
        use({});
    }
    // The arguments are replaced first and the statics cleared after, so that whatever is loaded
    // next is read under the new arguments. A test may call this again to override those of SetUp.
    static void use(std::vector<std::string> args) {
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(args)));
        engine::os::Folders::reset();
        Lieu::clear();
        PlayZone::clear();
        TerrainManager::clear();
        StartupProfile::reset();
    }
    void capture() {
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { out_.emplace_back(line); });
    }
    [[nodiscard]] int printed_starting(std::string_view prefix) const {
        // `rfind` with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        return static_cast<int>(std::count_if(out_.begin(), out_.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    std::vector<std::string> out_;
};

}  // namespace

TEST_F(MainSceneTest, WithoutLoadingScreenTheWorldIsPlacedAndPlayable) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/tiles3d/twm")) GTEST_SKIP() << "demo city not generated";
    // A user folder of its own with one profile and no save: play starts at once, without the
    // profile chooser or the welcome menu pausing the game.
    const std::filesystem::path user = std::filesystem::temp_directory_path() / ("brumaline_main_scene_" + std::to_string(getpid()));
    std::filesystem::remove_all(user);
    // Replaces the arguments of SetUp, because the profile written below must land in this test's
    // own user folder.
    use({"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=" + user.string(), "--map-follow", "--map-size=1"});
    engine::io::Json profiles = PlayerProfiles::empty();
    ASSERT_FALSE(PlayerProfiles::create(profiles, "Essai", "tout_public").empty());
    ASSERT_TRUE(PlayerProfiles::write_data(profiles));
    capture();
    TerrainManager::start();
    Main::register_scene();
    engine::SceneTree tree;
    engine::Node* main = tree.root()->add_child(engine::SceneRegistry::instantiate(Main::SCENE_PATH));
    ASSERT_NE(main, nullptr);
    // A mark is negative until it is reached. The loop stops at the first playable frame, or after
    // 600 frames, which is 10 s of game time.
    for (int i = 0; i < 600 && StartupProfile::mark_ms("jouable") < 0; ++i) tree.iteration(1.0 / 60);
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60);

    const int64_t zone = StartupProfile::mark_ms("zone de départ construite");
    const int64_t placed = StartupProfile::mark_ms("monde posé");
    const int64_t playable = StartupProfile::mark_ms("jouable");
    // Together the three checks demand 0 <= zone <= placed <= playable, so a mark that was never
    // reached fails one of them, as does a wrong order.
    ASSERT_GE(zone, 0);
    EXPECT_LE(zone, placed);
    EXPECT_LE(placed, playable);
    EXPECT_EQ(printed_starting("Zone de départ prête : "), 1);
    EXPECT_GE(printed_starting("Tuile tile_3d_"), 1);

    // 3 m east of the start point, standing on the walkable surface there (the street), at rest.
    auto* player = dynamic_cast<Player*>(main->find_child("Player"));
    ASSERT_NE(player, nullptr);
    const glm::dvec2 depart = Lieu::depart_gps();
    const glm::dvec2 xz = TerrainManager::gps_to_world(depart.x, depart.y);
    const glm::vec3 p = player->global_position();
    // East is +x, and `xz.y` holds the world's z.
    EXPECT_NEAR(p.x, xz.x + 3.0, 1e-3);
    EXPECT_NEAR(p.z, xz.y, 1e-3);
    // The height comes from the walkable surface at the shifted point, not at the start point
    // itself, plus the lift that keeps a standing player on it.
    EXPECT_NEAR(p.y, SurfaceHeight::at(xz.x + 3.0, xz.y) + Player::STAND_LIFT, 1e-3);
    EXPECT_EQ(player->velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(player->can_process()) << "the player is never held without a loading screen";

    // A respawn puts it back there.
    player->set_position({0, 50, 0});
    dynamic_cast<Main*>(main)->respawn_at_start();
    EXPECT_NEAR(player->global_position().x, xz.x + 3.0, 1e-3);
    // The registry outlives this test, so the scene registered above is taken out for the tests
    // that follow.
    engine::SceneRegistry::clear();
    test_support::remove_user_folder(user);
}

TEST_F(MainSceneTest, AScenarioRunWithoutItsServiceEndsWithCodeThree) {
    use({"--data-dir=" BRUMALINE_DATA_DIR, "--scenario=x"});
    capture();
    engine::SceneTree tree;
    tree.root()->emplace_child<MapConfig>();  // no "ScenarioRunner" under the root
    // Adding the node is enough to request the quit: no frame has run yet.
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
    ASSERT_FALSE(out_.empty());
    // Only the beginning of the very first captured line is compared, so the failure must be
    // reported before anything else is logged.
    EXPECT_EQ(out_.front().rfind("SCENARIO FAIL démarrage: ScenarioRunner ne compile pas", 0), 0u);
}

TEST_F(MainSceneTest, TheCollisionToggleFlipsBuildingShapesAndMakesDebugMeshesOnce) {
    capture();
    engine::SceneTree tree;
    auto* main = tree.root()->emplace_child<Main>();
    auto body = std::make_unique<engine::StaticBody3D>("Tile");
    body->add_to_group("building_colliders");
    // The shapes are looked up by index below, in the order they are added: 0 is the ground, 1 a
    // box building, 2 a convex hull building. The two kinds of building shape check that both can
    // get a debug mesh.
    body->emplace_child<engine::CollisionShape3D>("Ground", engine::physics::Shape::box({50, 1, 50}));
    body->emplace_child<engine::CollisionShape3D>("Building_1", engine::physics::Shape::box({5, 5, 5}));
    body->emplace_child<engine::CollisionShape3D>(
        "Building_2", engine::physics::Shape::convex_hull({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 9, 4}}));
    // The tree takes ownership of the body; `b` only refers to it.
    auto* b = tree.root()->add(std::move(body));
    tree.iteration(1.0 / 60);

    auto disabled = [&](int i) { return b->shapes()[static_cast<size_t>(i)]->is_disabled(); };
    auto debug_of = [&](int i) { return b->shapes()[static_cast<size_t>(i)]->find_child("DebugMesh"); };
    main->toggle_collisions();
    tree.iteration(1.0 / 60);  // the shapes change at the end of the frame
    EXPECT_EQ(out_.back(), "[Debug] Collisions bâtiments: OFF");
    EXPECT_TRUE(disabled(1));
    EXPECT_TRUE(disabled(2));
    EXPECT_FALSE(disabled(0)) << "the ground stays";
    // Switching off creates no debug mesh; the first ones appear when collisions come back on.
    EXPECT_EQ(debug_of(1), nullptr);

    main->toggle_collisions();
    tree.iteration(1.0 / 60);
    EXPECT_EQ(out_.back(), "[Debug] Collisions bâtiments: ON");
    EXPECT_FALSE(disabled(1));
    engine::Node* box_debug = debug_of(1);
    ASSERT_NE(box_debug, nullptr);
    ASSERT_NE(debug_of(2), nullptr);
    EXPECT_EQ(debug_of(0), nullptr) << "no debug mesh for the ground";

    // The third toggle switches off again. The same pointer shows that the mesh was kept, and it
    // is now hidden.
    main->toggle_collisions();
    tree.iteration(1.0 / 60);
    EXPECT_EQ(debug_of(1), box_debug) << "made once, then only hidden and shown";
    EXPECT_FALSE(dynamic_cast<engine::Node3D*>(box_debug)->is_visible());
}
