#include "src/traffic/traffic_step_aside.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <utility>
#include <vector>

#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

double& last_run() {
    static double t = -std::numeric_limits<double>::infinity();
    return t;
}

// Reused by every run (main thread only): the waiting cars and the standing pedestrians by
// cell, sorted by cell key.
struct Scratch {
    std::vector<const TrafficCar*> waiting;
    std::vector<std::pair<int64_t, DodgingPedestrian*>> cells;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

int64_t cell_key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); }

}  // namespace

void TrafficStepAside::clear() { last_run() = -std::numeric_limits<double>::infinity(); }

int TrafficStepAside::run(TrafficSim& sim, std::span<DodgingPedestrian* const> npcs, const BodyOf& body_of) {
    const double now = sim.time();
    // A clock behind the last run is a new simulation: it runs at once.
    if (now >= last_run() && now - last_run() < PERIOD) return 0;
    last_run() = now;
    Scratch& sc = scratch();
    std::vector<const TrafficCar*>& waiting = sc.waiting;
    waiting.clear();
    // Grown once for the whole fleet: a jam longer than any before allocates nothing.
    waiting.reserve(static_cast<size_t>(std::max(sim.fleet(), static_cast<int>(sim.cars().size()))));
    // So is the pedestrian grid, at every run, before a first car waits: the first jam meeting
    // standing pedestrians is no time to grow it.
    sc.cells.reserve(npcs.size());
    for (const int slot : sim.cars()) {
        const TrafficCar& car = sim.slot(slot);
        if (car.pose_valid && car.v < TrafficSim::STOPPED && car.stuck >= ASK_AFTER) waiting.push_back(&car);
    }
    if (waiting.empty()) return 0;
    auto& grid = sc.cells;
    grid.clear();
    for (DodgingPedestrian* p : npcs) {
        if (!p || !p->dodge_visible() || p->ground_speed() > STILL) continue;
        if (p->wait_reason() == "seat" || p->wait_reason() == "ride") continue;
        const glm::vec3 at = p->dodge_position();
        grid.emplace_back(cell_key(static_cast<int>(std::floor(at.x / CELL)), static_cast<int>(std::floor(at.z / CELL))), p);
    }
    if (grid.empty()) return 0;
    std::sort(grid.begin(), grid.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float side_reach = TrafficSim::WIDTH * 0.5F + PEDESTRIAN_HALF + SIDE_MARGIN;
    int asked = 0;
    for (const TrafficCar* car : waiting) {
        const glm::vec2 front = sim.front_point(*car);
        const glm::vec2 h = sim.heading(*car);
        const glm::vec2 right(-h.y, h.x);
        const int cx = static_cast<int>(std::floor(front.x / CELL));
        const int cz = static_cast<int>(std::floor(front.y / CELL));
        const engine::Node3D* body = body_of ? body_of(*car) : nullptr;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const int64_t k = cell_key(cx + dx, cz + dz);
                auto it = std::lower_bound(grid.begin(), grid.end(), k, [](const auto& e, int64_t v) { return e.first < v; });
                for (; it != grid.end() && it->first == k; ++it) {
                    DodgingPedestrian* p = it->second;
                    const glm::vec3 at = p->dodge_position();
                    const glm::vec2 rel = glm::vec2(at.x, at.z) - front;
                    const float along = glm::dot(rel, h);
                    if (along < -BEHIND || along > AHEAD || std::abs(glm::dot(rel, right)) > side_reach) continue;
                    if (std::abs(at.y - car->pos.y) > LEVEL) continue;
                    if (!body) continue;
                    p->dodge(*body, CLEAR);
                    ++asked;
                }
            }
        }
    }
    return asked;
}

}  // namespace game
