#pragma once
// The scenario "train_fenetres": an AGC of the "TER 10" ridden seated at a window from "Nantes"
// to "Rezé - Pont-Rousseau" at three times the game speed, the passenger's camera inside the
// car's walls the whole way; pictures at the platform, inside, through the window over the Mangin
// viaduct and the Loire, at arrival, on the platform and at night. `perf_ab` measures what the
// regional trains' windows cost a frame.

#include <array>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"

namespace engine {
class Camera3D;
}

namespace game {

class ScenarioLauncher;

class TrainFenetresScenario {
public:
    static constexpr const char* NAME = "train_fenetres";
    static constexpr const char* AB_NAME = "train_vitres";
    static constexpr const char* ORIGIN = "Nantes";
    static constexpr const char* STATION = "Rezé - Pont-Rousseau";
    static constexpr const char* SERVICE_REF = "TER 10";
    static constexpr const char* KIND = "agc";
    static constexpr double TIME_SCALE = 3.0;
    static constexpr double RIDE_LIMIT = 900.0;   // s of game time
    static constexpr double VIEW_REACH = 40.0;    // m from the seat car's centre to a view's point
    static constexpr double ARRIVAL_PAST = 200.0;  // m of the head past the route's start
    static constexpr double AT_STATION = 150.0;   // m from the seat car's centre to the station
    static constexpr double PONT_ROUSSEAU_LON = -1.5494, PONT_ROUSSEAU_LAT = 47.1932;
    static constexpr double DAY_HOUR = 11.0, NIGHT_HOUR = 21.5;
    static constexpr double HOLD_OTHERS = 3600.0;  // s every departure is put off
    static constexpr float CAMERA_FAR = 4000.0f;  // m
    // The window views: the capture's name and the point of the line it is taken at, on the
    // Mangin viaduct and on the Pirmil rail bridge over the Loire.
    struct View {
        const char* name;
        double lon, lat;
    };
    static constexpr std::array<View, 2> VIEWS = {{{"3_viaduc_mangin", -1.547, 47.202}, {"4_loire_pirmil", -1.5464, 47.1985}}};

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    [[nodiscard]] static engine::Task<void> perf_ab(ScenarioLauncher& r, engine::Camera3D& camera,
                                                    engine::render::ViewportId viewport);
};

}  // namespace game
