#pragma once
// File helpers shared by the profile store and the save file: a silent read of a JSON object
// that tells a missing file from a damaged one, and the local time stamp both files record.

#include <filesystem>
#include <string>

#include "engine/io/json_file.h"

namespace game::store_files {

enum class ReadState {
    missing,     // no such file
    unreadable,  // unreadable, not JSON, not an object, or nested deeper than MAX_JSON_DEPTH
    object,      // `value` holds the object
};

struct ReadResult {
    ReadState state = ReadState::missing;
    engine::io::Json value = engine::io::Json::object();
};

// Reads `path` without logging anything; the caller words the warning.
[[nodiscard]] ReadResult read_object(const std::filesystem::path& path);

// The system's local date and time as year-month-day "T" hour:minute:second.
[[nodiscard]] std::string local_timestamp();

}  // namespace game::store_files
