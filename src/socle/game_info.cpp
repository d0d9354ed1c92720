/*
 * Keeps the name shown to the player in one function-local string, filled on demand.
 * display_name() locates the title file and hands it to read_name(), which extracts the name
 * through name_in() and falls back to the built-in default when that fails. apply_window_title()
 * goes through the same cache, so a changed title file shows up only after reset() and another
 * call.
 */
#include "src/socle/game_info.h"

#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"

namespace game {
namespace {

std::string& cached_name() {
    static std::string name;
    return name;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view SPACE = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    // The last search cannot fail, since a character to keep was found above; " Port " gives first
    // 1 and last 4, so a length of 4.
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

// The trimmed "nom" of a title file's text, or nothing when it holds no usable name.
std::optional<std::string> name_in(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<engine::io::Json> parsed = engine::io::try_parse_json(*text).value;
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto nom = parsed->find("nom");
    if (nom == parsed->end() || !nom->is_string()) return std::nullopt;
    const std::string_view name = trimmed(nom->get_ref<const std::string&>());
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

}  // namespace

std::string GameInfo::display_name() {
    std::string& name = cached_name();
    // Empty means not read yet; read_name() never returns an empty name, because a blank "nom"
    // counts as none.
    if (name.empty()) {
        const auto path = engine::os::Folders::data_path(TITLE_PATH);
        name = path ? read_name(*path) : std::string(DEFAULT_NAME);
    }
    return name;
}

std::string GameInfo::read_name(const std::filesystem::path& path) {
    // A missing file takes the default silently, while one that exists without a usable name also
    // logs a warning.
    if (!engine::io::file_exists(path)) return std::string(DEFAULT_NAME);
    if (auto name = name_in(engine::io::read_file(path))) return *name;
    engine::log::warning("GameInfo", engine::format("nom illisible dans %s, « %.*s » utilisé", path.c_str(),
                                                    static_cast<int>(DEFAULT_NAME.size()), DEFAULT_NAME.data()));
    return std::string(DEFAULT_NAME);
}

void GameInfo::reset() { cached_name().clear(); }

void GameInfo::apply_window_title(engine::render::RenderServer& server) {
    if (engine::os::Machine::is_headless()) return;
    server.set_window_title(display_name());
}

}  // namespace game
