#include "src/profiles/store_files.h"

#include <ctime>

#include "engine/io/file_system.h"

using engine::io::Json;

namespace game::store_files {

ReadResult read_object(const std::filesystem::path& path) {
    if (!engine::io::file_exists(path)) return {};
    const std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return {ReadState::unreadable, Json::object()};
    bool too_deep = false;
    const Json::parser_callback_t watch_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > MAX_DEPTH) too_deep = true;
        return !too_deep;
    };
    // No exceptions: a parse error gives a discarded value.
    Json parsed = Json::parse(*text, watch_depth, false);
    if (too_deep || parsed.is_discarded() || !parsed.is_object()) return {ReadState::unreadable, Json::object()};
    return {ReadState::object, std::move(parsed)};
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
