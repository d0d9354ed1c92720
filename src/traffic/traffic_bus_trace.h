#pragma once
// TrafficBusTrace: the bus overlap trace the traffic node runs after each physics tick with
// "--trace-bus". It reads the bus network registered as "BusNetwork" and prints, as "TRACEBUS"
// report lines, each change of its junction controller's intrusion count, each change of the
// holders of a junction cluster that involves two buses or more, and any two running buses whose
// bodies overlap, with the road traffic around them. Without that network it does nothing; after
// three overlaps it stops. Times are seconds since launch.
//
// Nothing is allocated while nothing changes; lines are built only when printed.

#include <string>
#include <vector>

namespace engine {
class SceneTree;
}

namespace game {

class GuidedBus;
class GuidedBusNetwork;
class GuidedJunctions;
class GuidedVehicle;
class TrafficSim;
struct Footprint;

class TrafficBusTrace {
public:
    static constexpr int MAX_OVERLAPS = 3;
    static constexpr float PAIR_REACH = 40.0F;  // m between two buses' first sections
    static constexpr float CAR_REACH = 30.0F;   // m around a bus's first section for the cars listed
    static constexpr float SHRINK = 0.15F;      // m taken off every side of a section's footprint

    // After a physics tick of the traffic node: traces the bus network of the tree, when there is one.
    void after_tick(const engine::SceneTree* tree, const TrafficSim& sim);
    // One pass over that network at `now` (s since launch).
    void trace(const GuidedBusNetwork& network, const TrafficSim& sim, double now);
    [[nodiscard]] int overlaps() const { return overlaps_; }
    [[nodiscard]] bool done() const { return overlaps_ >= MAX_OVERLAPS; }

    // Two ground rectangles share some area (touching edges count).
    [[nodiscard]] static bool intersects(const Footprint& a, const Footprint& b);
    // A section of one bus, shrunk by `shrink`, intersects a section of the other.
    [[nodiscard]] static bool bodies_overlap(const GuidedBus& a, const GuidedBus& b, float shrink);

private:
    void trace_holders(const GuidedBusNetwork& network, const GuidedJunctions& junctions, double now);
    // Reports the first overlapping pair of running buses, if any.
    void trace_overlap(const GuidedBusNetwork& network, const TrafficSim& sim, double now);
    void report_bus(const GuidedBusNetwork& network, const TrafficSim& sim, const GuidedBus& bus) const;
    [[nodiscard]] bool same_holders(const GuidedJunctions& junctions, int c) const;

    int last_intrusions_ = 0;
    int overlaps_ = 0;
    std::vector<std::vector<std::string>> holders_;  // names last seen in each cluster
};

}  // namespace game
