#pragma once
// CapturesFolder: where the game writes its pictures (the viewpoint captures, the loading
// screen's shots, the film frames, the rendered posters).

#include <filesystem>

namespace game {

class CapturesFolder {
public:
    static constexpr const char* NAME = "captures";  // in the game's folder

    // The folder "captures" next to the data folder, absolute.
    [[nodiscard]] static std::filesystem::path path();
};

}  // namespace game
