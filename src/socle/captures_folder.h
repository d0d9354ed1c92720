#pragma once
// CapturesFolder: where the game writes its pictures (the viewpoint captures, the loading
// screen's shots, the film frames, the rendered posters).

#include <filesystem>
#include <string_view>

namespace game {

class CapturesFolder {
public:
    static constexpr const char* NAME = "captures";  // in the game's folder
    static constexpr const char* OPTION = "--captures-dir=";

    // The folder "--captures-dir=PATH" names, else the folder "captures" next to the data
    // folder; absolute either way.
    [[nodiscard]] static std::filesystem::path path();
    // Whether a file name made from outside input stays a plain name in the folder: not empty,
    // without "..", a separator or a control character.
    [[nodiscard]] static bool is_safe_name(std::string_view name);
};

}  // namespace game
