#pragma once
// LevelCrossingEntry: one place where a road crosses the railway at grade, as the train network
// ("TrainNetwork") builds it from its file and closes it while a train passes, and as road
// traffic reads it to hold its cars at the gate. Shared by reference: the network writes
// `closed` every 0.25 s on the main thread and the road traffic reads it on every step.
// TrainCrossings is what road traffic asks of the train network node for them.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"

namespace game {

struct LevelCrossingEntry {
    glm::dvec2 pos{0.0};  // world ground point (x, z) of the file's crossing, as given
    double y = 0.0;       // m, rail top of the matched track at the crossing
    glm::dvec2 dir{1.0, 0.0};  // unit horizontal direction of that track there
    std::string barrier;  // the file's "barrier" text, "" when absent
    bool closed = false;  // a train is near: cars stop at the gate
    engine::ObjectRef<engine::Node> node;  // its barriers, once built
};

using LevelCrossings = std::vector<std::shared_ptr<LevelCrossingEntry>>;

class TrainCrossings {
public:
    virtual ~TrainCrossings() = default;
    // Every level crossing entry of the network, in file order.
    [[nodiscard]] virtual const LevelCrossings& level_crossings() const = 0;
};

}  // namespace game
