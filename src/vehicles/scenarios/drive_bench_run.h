#pragma once
// DriveBenchRun: runs the test bench's whole plan for one car kind on a bench of its own,
// hands each step's name and measures to `report`, then checks that the figures are sane
// (0 to 100 km/h reached, no rollover on the circles, stopping distances growing with speed,
// no stand-still with the accelerator down at a kerb or a parked car met at walking pace).

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "src/vehicles/scenarios/drive_probe.h"

namespace game {

class DriveBenchRun : public engine::Node {
public:
    using Report = std::function<void(const std::string& step, const DriveMeasures& m)>;
    static constexpr double MAX_STILL = 1.0;  // s a slow impact may hold the car still, pedal down

    // `origin`: where the bench stands in the world (m).
    DriveBenchRun(std::string kind, glm::vec3 origin, Report report);

    // The whole plan; the failed checks, empty when all held.
    [[nodiscard]] engine::Task<std::vector<std::string>> run_plan();
    // The sanity checks of a finished plan, by step name.
    [[nodiscard]] static std::vector<std::string> check(const std::vector<std::pair<std::string, DriveMeasures>>& done);

private:
    std::string kind_;
    glm::vec3 origin_;
    Report report_;
};

}  // namespace game
