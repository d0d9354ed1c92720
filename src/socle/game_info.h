#pragma once
// The game's display name, read once from "titre.json" of the data folder, with a built-in
// default. It goes in the window title at start, and in upper case on the loading screen and
// the pause menu. Main thread only.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::render {
class RenderServer;
}

namespace game {

class GameInfo {
public:
    // The name when the title file gives none.
    static constexpr std::string_view DEFAULT_NAME = "Brumaline";
    // The title file, in the data folder.
    static constexpr std::string_view TITLE_PATH = "titre.json";

    // The cached name; read from the title file on the first call after launch or reset().
    [[nodiscard]] static std::string display_name();
    // The trimmed "nom" of that title file, or DEFAULT_NAME.
    [[nodiscard]] static std::string read_name(const std::filesystem::path& path);
    // Empties the cache: the next display_name() reads the file again.
    static void reset();
    // Puts display_name() in the window title; nothing on a headless display.
    static void apply_window_title(engine::render::RenderServer& server);
};

}  // namespace game
