#pragma once
// The scenario "bateaux_perf": what the moored boats cost to draw. At three views of the Erdre's
// quays it alternates the boats shown (A) and the whole node hidden (B) over eight passes, prints
// one "BATEAUX_PERF" line per view and a total, checks that the boats add at most 60 draw calls
// (and that A drew at all), and captures each view.

#include <array>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class BateauxPerfScenario {
public:
    static constexpr const char* NAME = "bateaux_perf";
    static constexpr std::array<std::string_view, 3> VIEWS = {"bateaux_erdre_quai", "bateaux_erdre_ile", "bateaux_erdre_eau"};
    static constexpr double AREA_M = 300.0;
    static constexpr double SETTLE_S = 3.0;
    static constexpr int PASSES = 8;
    static constexpr double SWITCH_S = 1.0;
    static constexpr double MEASURE_S = 1.5;
    static constexpr int MAX_EXTRA_CALLS = 60;
    static constexpr float CAMERA_FAR = 4000.0F;

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
