#pragma once
// A scratch user data folder per test, a clean input map and sound buses, the options of the
// static services back at their start values, and the warnings logged during the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "src/services/drive_settings.h"
#include "src/services/pad_bindings.h"
#include "src/services/pad_settings.h"
#include "src/services/settings_manager.h"
#include "src/socle/startup_profile.h"

namespace game {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("brumaline_services_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(root);
        user_dir = root / "user";
        std::filesystem::create_directories(user_dir);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (const char* v = std::getenv(name)) saved_env.emplace_back(name, v);
            unsetenv(name);
        }
        setenv("LANG", "en_GB.UTF-8", 1);
        engine::os::Machine::set_display_driver("headless");
        set_args({});
        reset_statics();
        engine::audio::AudioServer::clear();
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }

    void TearDown() override {
        engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
        tree.reset();
        engine::log::clear_sink();
        reset_statics();
        engine::audio::AudioServer::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        engine::os::Machine::reset();
        unsetenv("LANG");
        for (const auto& [name, value] : saved_env) setenv(name.c_str(), value.c_str(), 1);
        std::filesystem::remove_all(root);
    }

    // The user arguments of the run, with the scratch user folder.
    void set_args(std::vector<std::string> args) {
        args.push_back("--user-dir=" + user_dir.string());
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(args)));
        engine::os::Folders::reset();
    }

    static void reset_statics() {
        engine::input::Input::clear();
        PadBindings::clear();
        PadSettings::reset();
        DriveSettings::reset();
        StartupProfile::reset();
    }

    // What the game's input configuration declares before the service starts.
    static void declare_game_actions() {
        using namespace engine::input;
        InputMap& map = Input::map();
        for (const char* action : {"move_forward", "move_back", "move_left", "move_right", "sprint", "interact",
                                   "horn", "headlights", "phone", "pause", "ui_accept", "ui_cancel"})
            map.add_action(action);
        map.add_action("jump");
        map.add_binding("jump", InputBinding::physical_key(SCANCODE_SPACE));
    }

    // A new program run: the statics as at launch (the sound buses stay: the sound area lays them
    // out before this service starts), then the service started under the root.
    SettingsManager& start_run(std::vector<std::string> args = {}) {
        tree.reset();
        reset_statics();
        set_args(std::move(args));
        declare_game_actions();
        tree = std::make_unique<engine::SceneTree>();
        return *tree->root()->emplace_child<SettingsManager>();
    }

    // The code of the action's one keyboard binding; -1 when it has none or several.
    [[nodiscard]] static engine::input::KeyCode key_of(std::string_view action) {
        engine::input::KeyCode code = -1;
        int keys = 0;
        for (const engine::input::InputBinding& b : engine::input::Input::map().bindings(action)) {
            if (b.is_keyboard() && ++keys == 1) code = b.keycode;
        }
        return keys == 1 ? code : -1;
    }

    void write_settings(std::string_view text) const {
        ASSERT_TRUE(engine::io::write_file_atomic(settings_path(), text, "test"));
    }
    [[nodiscard]] std::filesystem::path settings_path() const { return user_dir / "settings.cfg"; }
    [[nodiscard]] std::string settings_text() const {
        return engine::io::read_file(settings_path()).value_or("<absent>");
    }
    // The file as the next run reads it.
    [[nodiscard]] engine::io::ConfigFile saved() const {
        engine::io::ConfigFile file;
        EXPECT_TRUE(file.load(settings_path()));
        return file;
    }

    std::filesystem::path root;
    std::filesystem::path user_dir;
    std::vector<std::string> warnings;
    std::unique_ptr<engine::SceneTree> tree;

private:
    std::vector<std::pair<std::string, std::string>> saved_env;
};

}  // namespace game
