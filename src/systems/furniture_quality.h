#pragma once
// FurnitureQuality: turns the run's graphics quality preset into one of five fixed profiles of
// world-content distances and counts (tree levels of detail, impostor and lamp reach, real lamp
// lights, grass, the common visibility factor). The profile is fixed for the run: a preset
// chosen while playing changes the rendering, never the world content. Safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace game {

// One world-content profile: a read-only table from key to number. Keys a table lacks are
// read with the reader's own default.
struct ContentProfile {
    double tree_near = 0.0;
    double tree_mid = 0.0;
    double impostor_range = 0.0;
    double lamp_range = 0.0;
    int lights = 0;
    double range_scale = 1.0;
    std::optional<double> grass_radius;
    std::optional<double> grass_spacing;
    std::optional<double> tree_cell;
    std::optional<double> tree_mid_cell;
    std::optional<double> landmark_far_scale;

    // The value under `key`; nothing when the table lacks it or no such key exists.
    [[nodiscard]] std::optional<double> find(std::string_view key) const;
    [[nodiscard]] double get(std::string_view key, double fallback) const { return find(key).value_or(fallback); }
    bool operator==(const ContentProfile&) const = default;
};

class FurnitureQuality {
public:
    static constexpr ContentProfile DESKTOP{70.0, 250.0, 1500.0, 400.0, 10, 1.0, 10.0, 0.28, {}, {}, {}};
    static constexpr ContentProfile MOBILE{25.0, 100.0, 300.0, 220.0, 4, 0.5, {}, {}, 48.0, 64.0, 0.3};
    static constexpr ContentProfile LOW{35.0, 150.0, 600.0, 300.0, 6, 0.7, {}, {}, 48.0, 64.0, 0.5};
    static constexpr ContentProfile HIGH{85.0, 300.0, 2000.0, 500.0, 12, 1.15, 18.0, {}, {}, {}, {}};
    static constexpr ContentProfile ULTRA{130.0, 450.0, 3000.0, 700.0, 20, 1.6, 24.0, {}, {}, {}, {}};

    static constexpr std::string_view QUALITY_OPTION = "--quality=";
    static constexpr std::string_view NEAR_TREES_OPTION = "--arbres-proches=";

    // In order: the text of the first "--quality=" argument, as given; the launch preset; the
    // settings service's preset, which becomes the launch preset once non-empty. "" while no
    // settings service exists (the next call looks again).
    [[nodiscard]] static std::string preset();
    // The profile of `preset()`, with "--arbres-proches=" (read once; above 0 only) as its
    // `tree_near`.
    [[nodiscard]] static const ContentProfile& profile();
    // The base table of a preset: phone-class presets MOBILE, "bas" LOW, "eleve" HIGH, "ultra"
    // ULTRA, anything else DESKTOP.
    [[nodiscard]] static const ContentProfile& base_of(std::string_view preset);
    // How far a preset carries the world content's visibility distances (its base table's).
    [[nodiscard]] static double range_scale_of(std::string_view preset) { return base_of(preset).range_scale; }
    [[nodiscard]] static double range_scale() { return profile().range_scale; }

    // For tests and tools: a preset that wins over everything, and a fresh start.
    static void set_override(std::string_view preset);
    static void clear();
};

}  // namespace game
