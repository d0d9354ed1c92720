// The player starts on the walkable surface: the real main loop, headless, on the demo city.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/app/main_loop.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/essais/automated_start.h"
#include "src/player/player.h"
#include "src/socle/startup_profile.h"
#include "src/systems/surface_height.h"
#include "tests/support/user_folder.h"

namespace game {
namespace {

TEST(StartOnSurface, ThePlayerStandsOnTheWalkableSurface) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/tiles3d/twm")) GTEST_SKIP() << "demo city not generated";
    const std::filesystem::path user = std::filesystem::temp_directory_path() / ("brumaline_surface_" + std::to_string(getpid()));
    std::filesystem::remove_all(user);
    engine::os::UserArgs::set_current(engine::os::UserArgs(
        {"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=" + user.string(), "--chargement=depart"}));
    engine::os::Folders::reset();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    {
        engine::MainLoop loop({.platform = false});
        start_automated_game(loop);
        engine::SceneTree& tree = loop.tree();
        // The world is placed once the workers have built the start zone: frames keep to the clock
        // while they wait, so that two minutes of game time are two minutes of the workers' time
        // too, however fast a headless frame runs.
        for (int i = 0; i < 60 * 120 && StartupProfile::mark_ms("monde posé") < 0; ++i) {
            const auto start = std::chrono::steady_clock::now();
            loop.frame(1.0 / 60.0);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        ASSERT_GE(StartupProfile::mark_ms("monde posé"), 0) << "the world was placed";
        const Player* player = tree.service<Player>(Player::NODE_NAME).get();
        ASSERT_NE(player, nullptr);
        const glm::vec3 p = player->global_position();
        ASSERT_TRUE(SurfaceHeight::is_loaded({p.x, p.z}));
        EXPECT_NEAR(p.y, SurfaceHeight::at(p.x, p.z) + Player::STAND_LIFT, 0.05);
    }
    engine::log::clear_sink();
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    engine::os::Folders::reset();
    test_support::remove_user_folder(user);
}

}  // namespace
}  // namespace game
