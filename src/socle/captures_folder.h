#pragma once
// CapturesFolder: where the game writes its pictures (the viewpoint captures, the loading
// screen's shots, the film frames, the rendered posters).

#include <filesystem>

namespace game {

class CapturesFolder {
public:
    static constexpr const char* NAME = "captures";  // in the game's folder
    static constexpr const char* OPTION = "--captures-dir=";

    // The folder "--captures-dir=PATH" names, else the folder "captures" next to the data
    // folder; absolute either way.
    [[nodiscard]] static std::filesystem::path path();
};

}  // namespace game
