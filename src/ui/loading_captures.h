#pragma once
// LoadingCaptures: screenshots of the loading screen ("--capture-chargement"), one each time
// the progress total first reaches a point of CAPTURE_AT, saved as "chargement_%03d.png" in
// the captures folder.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace game {

class LoadingCaptures {
public:
    static constexpr const char* ARG = "--capture-chargement";
    static constexpr std::array<double, 5> CAPTURE_AT{0.0, 0.3, 0.6, 0.9, 1.0};

    // Arms the thresholds; an unarmed capture is never due.
    void arm();
    [[nodiscard]] bool armed() const { return armed_; }
    // The percentage to name a capture after when `total` reached the first pending threshold;
    // every threshold reached is dropped then.
    [[nodiscard]] std::optional<int> due(double total);
    // "captures/chargement_%03d.png" in the game's folder.
    [[nodiscard]] static std::filesystem::path path_for(int percent);
    // Saves the main view's last drawn frame and prints "Chargement : capture PATH"; false
    // with a warning when nothing could be written.
    static bool save(const std::filesystem::path& path);

private:
    bool armed_ = false;
    size_t next_ = CAPTURE_AT.size();
};

}  // namespace game
