#pragma once
// "mesure_images", run with "--frame-perf" or beside "streaming": the frame statistics measure
// the playing game. For 35 s of game time their frames go under a phase of their own, the
// timeline's branches carry the real player's subtree, and the reports of every phase are
// printed; meanwhile the fluidity journal prints its 30 s line.

#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class FrameMeasureScenario {
public:
    static constexpr std::string_view NAME = "mesure_images";
    static constexpr std::string_view PHASE = "mesure";
    static constexpr double DURATION = 35.0;  // s of game time

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
