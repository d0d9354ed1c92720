/*
 * Reads a JSON object from disk and reports failure as a state, and formats the current local
 * time. A result whose state is not `object` carries an empty object, so `value` can be searched
 * in every state.
 */
#include "src/profiles/store_files.h"

#include <ctime>

#include "engine/io/file_system.h"

using engine::io::Json;

namespace game::store_files {

ReadResult read_object(const std::filesystem::path& path) {
    // Tested first, so that absence is not reported as `unreadable`.
    if (!engine::io::file_exists(path)) return {};
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return {ReadState::unreadable, Json::object()};
    engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value || !parsed.value->is_object()) return {ReadState::unreadable, Json::object()};
    return {ReadState::object, std::move(*parsed.value)};
}

std::string local_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, n);
}

}  // namespace game::store_files
