/*
 * Connects tram and bus networks to the road graph and the simulation through one shared numbering
 * of their lines. Networks are added first; attach then finds where their lines cross roads and
 * prepares each network's plan, and install applies the plans and hands the fleets to the
 * simulation. From then on watch notices networks that have been destroyed and hands over a fresh
 * list. Links hold weak references, so a network must be looked up again before each use.
 */
#include "src/traffic/traffic_priority.h"

#include "src/systems/tram_line.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_sim.h"

namespace game {

void TrafficPriority::add(PriorityNetwork& network) {
    Link link;
    link.network = engine::ObjectRef<PriorityNetwork>(&network);
    // The network's lines take the range from here on: if 5 are already stored and it brings 3, it
    // owns 5 to 7. lines_ and tram_ grow together to keep the same index.
    link.first_line = static_cast<int>(lines_.size());
    link.tram = network.tram_lines();
    link.planner = network.road_crossing_planner();
    for (std::shared_ptr<const TramLine>& line : network.priority_lines()) {
        lines_.push_back(std::move(line));
        tram_.push_back(link.tram);
    }
    link.line_count = static_cast<int>(lines_.size()) - link.first_line;
    links_.push_back(std::move(link));
}

int TrafficPriority::attach(RoadGraph& graph) {
    std::vector<GuidedPath> paths;
    paths.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const TramLine* line = lines_[i].get();
        if (line) {
            paths.push_back({line->points, line->distances, tram_[i]});
        } else {
            // A missing line still takes an empty path; leaving it out would shift the index of
            // each line after it.
            paths.push_back({{}, {}, tram_[i]});
        }
    }
    crossings_ = graph.attach_crossings(paths);
    const auto by_line = graph.tram_crossings();
    for (Link& link : links_) {
        if (!link.planner) continue;
        // The planner wants distances by line, while the graph knows only global indices, so this
        // link's range is translated back. Lines that cross nothing are omitted, and with none
        // left there is no plan.
        RoadCrossingDistances distances;
        for (int k = 0; k < link.line_count; ++k) {
            const int index = link.first_line + k;
            const auto it = by_line.find(index);
            if (it == by_line.end() || !lines_[static_cast<size_t>(index)]) continue;
            distances[lines_[static_cast<size_t>(index)].get()].assign(it->second.begin(), it->second.end());
        }
        if (!distances.empty()) link.plan = link.planner(distances);
    }
    return crossings_;
}

void TrafficPriority::install(TrafficSim& sim) {
    for (Link& link : links_) {
        PriorityNetwork* network = link.network.get();
        link.gone = network == nullptr;
        if (network && link.plan) network->apply_road_crossing_plan(*link.plan);
        // A plan is applied once; a second install without a new attach finds none.
        link.plan.reset();
    }
    give(sim);
}

void TrafficPriority::watch(TrafficSim& sim) {
    bool changed = false;
    for (Link& link : links_) {
        // Links already marked are skipped, so the loss of a network triggers a single update.
        if (link.gone || link.network.alive()) continue;
        link.gone = true;
        changed = true;
    }
    if (changed) give(sim);
}

// Replaces the simulation's whole list. Each fleet keeps its original first line, so the loss of
// one network does not renumber the others.
void TrafficPriority::give(TrafficSim& sim) {
    std::vector<TrafficSim::PriorityFleet> fleets;
    for (const Link& link : links_) {
        if (link.gone) continue;
        if (const PriorityNetwork* network = link.network.get()) fleets.push_back({network, link.first_line, link.line_count});
    }
    sim.set_priority_vehicles(std::move(fleets));
}

int TrafficPriority::first_line_of(const PriorityNetwork& network) const {
    for (const Link& link : links_) {
        if (link.network.get() == &network) return link.first_line;
    }
    return -1;
}

// Counts the parts of the vehicles now present in living tram networks; empty places are skipped,
// and bus networks add nothing.
int TrafficPriority::tram_section_count() const {
    int count = 0;
    for (const Link& link : links_) {
        const PriorityNetwork* network = link.tram && !link.gone ? link.network.get() : nullptr;
        if (!network) continue;
        for (int i = 0, n = network->priority_count(); i < n; ++i) {
            if (const GuidedVehicle* v = network->priority_vehicle(i)) count += v->part_count();
        }
    }
    return count;
}

}  // namespace game
