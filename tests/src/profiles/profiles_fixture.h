/*
 * Sets up and takes down the process-wide state that the profile code reads: the command line, the
 * folders derived from it, the loaded place, the terrain reference and the log sink. SetUp creates
 * the files first and then points the command line at them; TearDown puts the state back before
 * deleting the folder, so that no test sees another's.
 */
#pragma once
// A scratch user folder and data folder per test, with a place whose start point is the
// Commerce square and the world origin on it, and the warnings logged meanwhile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/terrain_manager.h"
#include "src/world/lieu.h"

namespace game {

class ProfilesTest : public ::testing::Test {
protected:
    // The same coordinates are written as text in lieu.json below, so the two must change
    // together.
    static constexpr double START_LON = -1.5536;
    static constexpr double START_LAT = 47.2131;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep parallel runs and different tests out of
        // each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("brumaline_profiles_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
                info->name());
        // A run that was killed may have left a folder of the same name.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(data_dir());
        std::filesystem::create_directories(user_dir());
        write_file(data_dir() / "lieux/essai/lieu.json",
                   R"({"depart": {"lon": -1.5536, "lat": 47.2131}, "repere": {"lon": -1.5536, "lat": 47.2131}})");
        // Every level except info is collected, errors included. The lambda holds this fixture, so
        // TearDown must clear the sink before the object goes away.
        engine::log::set_sink([this](engine::log::Level level, bool, std::string_view line) {
            if (level != engine::log::Level::info) warnings.emplace_back(line);
        });
        use_args({});
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(START_LON, START_LAT));
    }

    void TearDown() override {
        // Covers a test that stopped between setting a fault and resetting it.
        engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
        TerrainManager::clear();
        Lieu::clear();
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        std::filesystem::remove_all(root);
    }

    // The command line is the two folders, the place, then `extra`.
    void use_args(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--data-dir=" + data_dir().string(),
                                     "--user-dir=" + user_dir().string(), "--lieu=essai"});
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(extra)));
        // Comes after set_current, so that the folders are worked out from the new arguments.
        engine::os::Folders::reset();
        Lieu::clear();
    }

    [[nodiscard]] std::filesystem::path data_dir() const { return root / "data"; }
    [[nodiscard]] std::filesystem::path user_dir() const { return root / "user"; }

    static void write_file(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text can be read back at
        // once; earlier content is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }
    [[nodiscard]] static std::string read_text(const std::filesystem::path& path) {
        // A missing file reads as an empty string, so use exists to tell the two apart.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Whether a warning containing `part` was logged.
    [[nodiscard]] bool warned(std::string_view part) const {
        for (const std::string& w : warnings) {
            if (w.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // "2026-01-02T03:04:05": digits where the stamp has digits.
    [[nodiscard]] static bool is_timestamp(std::string_view s) {
        // Only the shape is checked: "2026-01-02 03:04:05" fails at the "T", but a month of 99
        // would pass.
        constexpr std::string_view SHAPE = "dddd-dd-ddTdd:dd:dd";
        if (s.size() != SHAPE.size()) return false;
        for (size_t i = 0; i < s.size(); ++i) {
            const bool digit = s[i] >= '0' && s[i] <= '9';
            if (SHAPE[i] == 'd' ? !digit : s[i] != SHAPE[i]) return false;
        }
        return true;
    }

    std::filesystem::path root;
    std::vector<std::string> warnings;
};

}  // namespace game
