#pragma once
// DrivePlan: the test bench's 25 steps in order, and the line each step's measures print as.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "src/vehicles/scenarios/drive_probe.h"

namespace game {

class DriveBench;

struct DriveStep {
    std::string name;
    std::function<engine::Task<DriveMeasures>(DriveBench&)> run;
};

class DrivePlan {
public:
    [[nodiscard]] static std::vector<DriveStep> steps();
    // The measures by key, each "key value" (reals with two decimals), joined by two spaces.
    [[nodiscard]] static std::string line(const DriveMeasures& m);
};

}  // namespace game
