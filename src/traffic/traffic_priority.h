#pragma once
// TrafficPriority: the guided networks whose vehicles the cars give way to (the trams, and the
// buses once their network offers it), as road traffic takes them. Gathered on the main thread
// from the networks that are ready, their lines' road crossings attached to the road graph on
// the traffic's worker, where the tram lines' slow-down at those crossings is planned too; then,
// back on the main thread, the simulation gets each network's vehicles as a fleet and the plans
// are installed. A network that leaves the scene is taken out of the simulation at the next tick.
//
// Lines are numbered across the networks in the order they were added: the first network's
// lines first. A network joins through PriorityNetwork alone; nothing here knows its kind.

#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "src/tram/contracts/priority_network.h"

namespace game {

class RoadGraph;
class TrafficSim;

class TrafficPriority {
public:
    // Adds a ready network after those already added (main thread).
    void add(PriorityNetwork& network);
    // Attaches every line's road crossings and line joins to the graph and plans the slow-downs
    // of the lines that slow there (any thread: reads only the lines taken by add); the number
    // of crossing entries made.
    int attach(RoadGraph& graph);
    // Gives the simulation the vehicles of the networks still in the scene and installs their
    // plans (main thread, once, after attach).
    void install(TrafficSim& sim);
    // Called each tick: when a network has left the scene, the simulation keeps only the others.
    void watch(TrafficSim& sim);

    // Crossing entries attach made.
    [[nodiscard]] int crossings() const { return crossings_; }
    [[nodiscard]] int network_count() const { return static_cast<int>(links_.size()); }
    [[nodiscard]] int line_count() const { return static_cast<int>(lines_.size()); }
    // The index its line 0 has among the lines of every network; -1 for a network not added.
    [[nodiscard]] int first_line_of(const PriorityNetwork& network) const;
    // Each section of every running vehicle of a tram network still in the scene:
    // visit(world centre, unit axis, length).
    template <class Visit>
    void for_each_tram_section(Visit&& visit) const;
    // Sections of every vehicle of the tram networks, parked ones included.
    [[nodiscard]] int tram_section_count() const;

private:
    struct Link {
        engine::ObjectRef<PriorityNetwork> network;
        int first_line = 0;
        int line_count = 0;
        bool tram = false;
        RoadCrossingPlanner planner;
        std::shared_ptr<RoadCrossingPlan> plan;  // made by attach
        bool gone = false;
    };

    void give(TrafficSim& sim);

    std::vector<Link> links_;
    std::vector<std::shared_ptr<const TramLine>> lines_;  // every network's, in line order
    std::vector<bool> tram_;                              // per line
    int crossings_ = 0;
};

template <class Visit>
void TrafficPriority::for_each_tram_section(Visit&& visit) const {
    for (const Link& link : links_) {
        const PriorityNetwork* network = link.tram && !link.gone ? link.network.get() : nullptr;
        if (!network) continue;
        for (int i = 0, n = network->priority_count(); i < n; ++i) {
            const GuidedVehicle* v = network->priority_vehicle(i);
            if (!v || v->parked()) continue;
            for (int k = 0, parts = v->part_count(); k < parts; ++k) {
                const engine::Transform3D xf = v->part_transform(k);
                const glm::vec3 z = xf.basis[2];
                const float len = glm::length(z);
                visit(xf.origin, len > 1e-6F ? z / len : glm::vec3(0.0F, 0.0F, 1.0F), v->part_length(k));
            }
        }
    }
}

}  // namespace game
