#pragma once
// The reproducer files kept under tests/ (damaged or hostile inputs that once made a loader
// fail). Large texts are kept gzip-compressed and read unpacked.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/io/compression.h"
#include "engine/io/file_system.h"

namespace test_support {

// The bytes of `relative` to the tests folder; fails the test when it cannot be read.
inline std::string reproducer(std::string_view relative) {
    const std::string path = std::string(BRUMALINE_TESTS_DIR) + "/" + std::string(relative);
    const std::optional<std::string> bytes = engine::io::read_file(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    return bytes.value_or("");
}

// The unpacked text of a gzip-compressed reproducer ("deep_nesting.json.gz").
inline std::string unpacked_reproducer(std::string_view relative) {
    const std::string path = std::string(BRUMALINE_TESTS_DIR) + "/" + std::string(relative);
    const std::optional<std::string> text = engine::io::read_gzip_file(path);
    EXPECT_TRUE(text.has_value()) << path;
    return text.value_or("");
}

}  // namespace test_support
