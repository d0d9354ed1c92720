#pragma once
// RoundaboutCrossing: one autopiloted crossing of the roundabout scenario. The test car is put
// at the start of a lane route and driven along it through the driving actions; meanwhile the
// drive watches the time spent with a flank off the carriageway, sudden losses of speed against
// kerbs (judged on all the car touched while the speed fell, not only at the end) and stalls,
// and describes where the car stands when something goes wrong.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "src/vehicles/scenarios/kerb_probe.h"

namespace game {

class ScenarioLauncher;
class VehicleBase;

// The kerb probes of the tiles met so far, by walkable-surface tile.
class KerbProbes {
public:
    // Whether the car's flank is off the carriageway; a tile not loaded counts as on the road.
    [[nodiscard]] bool flank_off_road(ScenarioLauncher& r, glm::dvec2 xz, glm::dvec2 forward);
    // Whether the point lies on a carriageway; a tile not loaded counts as off the road.
    [[nodiscard]] bool on_road(ScenarioLauncher& r, glm::dvec2 xz);

private:
    struct Entry {
        KerbProbe probe;
        glm::dvec2 origin{0.0};   // world x/z of the tile's north-west corner
    };
    // The probe of the tile under xz, made on first use; none while the tile is not loaded.
    [[nodiscard]] const Entry* entry_at(ScenarioLauncher& r, glm::dvec2 xz);

    std::map<std::pair<int, int>, Entry> probes_;
};

// How a crossing ended.
struct CrossingResult {
    bool arrived = false;
    double off_road = 0.0;   // s with a flank off the carriageway
};

class RoundaboutCrossing {
public:
    static constexpr double SPEED = 6.5;          // m/s, autopilot cruise
    static constexpr double LOOKAHEAD = 3.5;      // m
    static constexpr double DROP = 4.0;           // m/s, a sudden loss of speed
    static constexpr double WINDOW = 0.2;         // s over which a loss is measured
    static constexpr double STALL_S = 4.0;        // s
    static constexpr double STALL_M = 1.0;        // m moved at least every STALL_S
    static constexpr double UPRIGHT = 0.8;        // least vertical part of the up axis
    static constexpr const char* LOW_SHAPES[2] = {"Ground", "Surfaces"};

    [[nodiscard]] static engine::Task<CrossingResult> drive(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car,
                                                            std::vector<glm::vec2> route, std::string label,
                                                            KerbProbes& probes);
    // The names of what the car touches, each once ("voiture garée", "bâtiment …", a low shape…).
    [[nodiscard]] static std::vector<std::string> touched(const VehicleBase& car);
    [[nodiscard]] static bool only_low(const std::vector<std::string>& names);
    // Where the car stands, for the report lines.
    [[nodiscard]] static std::string whereabouts(const VehicleBase& car, const std::vector<glm::vec2>& route);
};

}  // namespace game
