#pragma once
// The scenario "pnj_perf_locomotion": what the gait follower costs. The shopping street of the
// first site fills with pedestrians; then the follower is switched on (A) and off (B) in
// alternating slices, and the frame rate, the physics step time and the GPU time of both sides
// are printed as one "PERF_AB locomotion" line. The line is a report, never a verdict; the
// scenario checks that the street is populated.

#include "engine/core/task.h"

namespace game {

class NPCSpawner;
class ScenarioLauncher;

class NpcLocomotionScenario {
public:
    static constexpr const char* NAME = "pnj_perf_locomotion";
    static constexpr double AREA = 90.0;        // m around the site built first
    static constexpr double EYE = 1.7;          // m above the terrain
    static constexpr double PITCH = 2.0;        // ° up
    static constexpr double POPULATE = 12.0;    // s of simulation before counting
    static constexpr int LEAST = 10;            // pedestrians the street must hold
    static constexpr uint64_t SEED = 20261114;  // of the spawner's generator
    static constexpr double SWITCH_SETTLE = 0.5;  // s of simulation after each switch, not measured

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // Alternating slices of `slice` s of wall-clock time, `rounds` per side, A first; the line.
    [[nodiscard]] static engine::Task<std::string> measure(ScenarioLauncher& r, NPCSpawner& spawner, int rounds = 5,
                                                           double slice = 2.0);
};

}  // namespace game
