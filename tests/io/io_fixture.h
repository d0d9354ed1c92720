/*
 * Gives each test an empty folder and collects its log lines. gtest calls SetUp before the test
 * body and TearDown after it, on a new object each time.
 */
#pragma once
// A scratch folder per test and the warnings logged during it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/file_system.h"

namespace engine::io {

class IoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep parallel runs apart.
        dir = std::filesystem::temp_directory_path() /
              ("brumaline_io_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
               info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Lines of any level are kept, not only warnings.
        log::set_sink([this](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    void TearDown() override {
        // The sink holds this object's address, so it must go before the object does.
        log::clear_sink();
        std::filesystem::remove_all(dir);
    }

    [[nodiscard]] std::string contents(const std::filesystem::path& path) const {
        // The marker makes a missing file fail a comparison instead of throwing.
        return read_file(path).value_or("<absent>");
    }

    std::filesystem::path dir;
    std::vector<std::string> warnings;
};

}  // namespace engine::io
