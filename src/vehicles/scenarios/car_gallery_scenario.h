#pragma once
// The scenario "voitures_galerie": every car model shot at a real parking place under chosen
// moods (hour and weather) and views, for visual review. Each model must rest on its wheels.
// Without a display no picture can be taken: the picture checks are then reported as skipped.

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class CarGalleryScenario {
public:
    static constexpr const char* NAME = "voitures_galerie";
    static constexpr float PLACE_REACH = 200.0f;  // m around the search point
    static constexpr float SIDE_RAY = 8.0f;       // m, rays looking for the street side
    static constexpr double SETTLE = 1.5;         // s for a car to come to rest
    static constexpr double MOOD_SETTLE = 2.0;    // s after the hour and weather change

    struct View {
        std::string_view name;
        glm::vec3 eye, aim;  // in the car's frame: x to its left, y up, z forward
        float fov;           // degrees
    };
    static constexpr std::array<View, 7> VIEWS = {{
        {"av34", {3.3f, 1.45f, 4.7f}, {0.0f, 0.62f, 0.2f}, 38.0f},
        {"ar34", {3.3f, 1.45f, -4.7f}, {0.0f, 0.62f, -0.2f}, 38.0f},
        {"profil", {7.0f, 1.0f, 0.0f}, {0.0f, 0.7f, 0.0f}, 38.0f},
        {"roue", {2.1f, 0.5f, 2.3f}, {0.85f, 0.33f, 1.3f}, 38.0f},
        {"phare", {1.5f, 0.85f, 3.6f}, {0.55f, 0.6f, 2.0f}, 38.0f},
        {"vitrage", {2.4f, 1.5f, 0.9f}, {0.0f, 1.0f, 0.1f}, 38.0f},
        {"dessus", {0.0f, 3.2f, -6.2f}, {0.0f, 0.9f, 1.0f}, 75.0f},
    }};
    static constexpr std::string_view LOD_VIEW = "av34";  // the view of the drawing levels
    struct Mood {
        std::string_view name;
        double hour;
        std::string_view weather;
        std::array<std::string_view, 2> views;  // empty: the day views
    };
    static constexpr std::array<Mood, 3> MOODS = {{
        {"jour", 13.0, "clear", {}},
        {"nuit", 22.5, "clear", {"av34", "ar34"}},
        {"pluie", 15.0, "rain", {"av34", "ar34"}},
    }};
    static constexpr std::array<glm::vec3, 6> TINTS = {{
        {0.9f, 0.9f, 0.89f}, {0.32f, 0.33f, 0.35f}, {0.13f, 0.2f, 0.42f},
        {0.55f, 0.07f, 0.06f}, {0.06f, 0.06f, 0.07f}, {0.55f, 0.56f, 0.58f},
    }};

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // Whether captures are really taken in this run (a display that draws).
    [[nodiscard]] static bool pictures_taken();
};

}  // namespace game
