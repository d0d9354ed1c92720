/*
 * Gives each test its own folder, named from process id, suite and test, and collects log lines
 * for assertions. Setup empties the folder before the arguments name it; teardown detaches the
 * sink and resets the arguments before deleting it.
 */
#pragma once
// A scratch data folder per test, the command line pointing at it, and the lines logged.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"

namespace game {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        data = std::filesystem::temp_directory_path() /
               ("brumaline_data_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
                info->name());
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        use_args({});
        // The lambda holds `this`, so TearDown must clear the sink before the fixture is
        // destroyed.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) {
            logged.emplace_back(line);
        });
    }
    void TearDown() override {
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        std::filesystem::remove_all(data);
    }

    // The command line is the data folder plus `extra`.
    void use_args(std::vector<std::string> extra) {
        // Each call replaces the whole command line, so extras from an earlier call are dropped.
        extra.insert(extra.begin(), "--data-dir=" + data.string());
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(extra)));
        engine::os::Folders::reset();
    }

    void write(const std::filesystem::path& relative, const std::string& text) const {
        const std::filesystem::path path = data / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so a loader can read the file
        // straight after; binary mode keeps raw samples unchanged.
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path data;
    std::vector<std::string> logged;
};

}  // namespace game
