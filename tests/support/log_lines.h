#pragma once
// Test support: the warnings and reports the game logs while a `LogLines` stands, and a fresh
// scratch folder under the test's temporary directory.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace test_support {

class LogLines {
public:
    LogLines() {
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { engine::log::clear_sink(); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // The lines that hold `part`.
    [[nodiscard]] int count(std::string_view part) const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

// An empty folder `name` under the test's temporary directory.
inline std::filesystem::path scratch_dir(std::string_view name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / std::string(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace test_support
