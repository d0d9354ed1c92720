#pragma once
// RoadTraffic: what other areas ask of the road traffic node ("Traffic" under "Nantes").

#include <memory>

#include <glm/vec3.hpp>

namespace game {

class RoadGraph;

class RoadTraffic {
public:
    static constexpr const char* NODE_NAME = "Traffic";
    // The group the node joins.
    static constexpr const char* GROUP = "traffic_cars";

    virtual ~RoadTraffic() = default;

    // True once the road graph is built and the cars run; true at once while switched off.
    [[nodiscard]] virtual bool ready_all() const = 0;
    // Switches the traffic on or off.
    virtual void set_enabled(bool on) = 0;
    // The road graph its simulation runs on; null while there is no simulation (switched off,
    // or not built yet).
    [[nodiscard]] virtual std::shared_ptr<const RoadGraph> road_graph() const { return nullptr; }
    // Removes every car, routed ones too, less than `radius` m from `point` on the ground; the
    // number removed.
    virtual int clear_around(glm::vec3 /*point*/, float /*radius*/) { return 0; }
};

}  // namespace game
