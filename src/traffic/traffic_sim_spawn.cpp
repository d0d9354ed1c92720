// TrafficSim: how many cars the city keeps around the camera, where new ones appear and when
// old ones go. Cars appear and vanish only out of the player's sight; jams are untangled with
// the despawning.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"

namespace game {

// The match is exact, and an unknown name gives the default, so the result can be used as an index
// without a check.
int TrafficSim::preset_index(std::string_view name) {
    for (int i = 0; i < static_cast<int>(PRESET_NAMES.size()); ++i) {
        if (name == PRESET_NAMES[i]) return i;
    }
    return DEFAULT_PRESET;
}

// The same weight must be used for the sum and for the pick in spawn_around, or the draw would no
// longer match the shares.
float TrafficSim::_spawn_weight(int e, bool peak) const {
    const float w = graph_->e_weight(e);
    return peak && (graph_->e_flags(e) & road_flag::AXIS) != 0 ? w * PEAK_AXIS_SPAWN : w;
}

bool TrafficSim::_free_for_spawn(int e, float s, int lane) const {
    const RoadGraph& g = *graph_;
    for (const CrossingEntry& cr : g.e_crossings(e)) {
        if (std::fabs(cr.at - s) < SPAWN_CROSSING_CLEAR) return false;
        // Nor on a stretch run against a tram on its track: it may be coming.
        if (cr.against && s > cr.at && s < cr.at + cr.clear) return false;
    }
    const glm::vec2 p = g.e_point(e, s);
    // Straight distance on the map, whatever edge or level the other car is on. Cars without a
    // pose have no position yet and are left to the lane check below.
    for (int slot : cars_) {
        const Car& o = slots_[slot];
        if (!o.pose_valid) continue;
        const float dx = o.pos.x - p.x, dz = o.pos.z - p.y;
        if (dx * dx + dz * dz < SPAWN_CAR_CLEAR * SPAWN_CAR_CLEAR) return false;
    }
    for (int slot : on_edge_[e]) {
        const Car& o = slots_[slot];
        if (!_same_lane(o, lane)) continue;
        // A car's s is its front, and its body reaches back by its length. The place is refused if
        // that body overlaps the free stretch; a longer car behind needs its own length on top.
        if (o.s > s - SPAWN_FREE_BEHIND - o.length && o.s - o.length < s + SPAWN_FREE_AHEAD) return false;
    }
    return true;
}

// Without an occupied test, only the traffic itself decides.
bool TrafficSim::spawn_place_free(int e, float s, int lane, const GroundTest& occupied) const {
    if (!_free_for_spawn(e, s, lane)) return false;
    return !occupied || !occupied(graph_->e_lane_point(e, s, graph_->e_lane_offset(e, static_cast<float>(lane))));
}

// Each attempt draws a point in the ring, an edge near it and a place on that edge, then gives up
// at the first check that fails. Fewer cars than asked for may come out, so the caller gets the
// number made.
int TrafficSim::spawn_around(glm::vec3 cam, int count, const SpawnTests& tests, int tries) {
    const RoadGraph& g = *graph_;
    const Radii r = radii();
    const bool peak = is_peak(hour_, weekday_);
    const glm::vec2 centre{cam.x, cam.z};
    int made = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        ++spawn_tries_;
        if (made >= count) break;
        const double a = rng_.range(0.0, 2.0 * std::numbers::pi);
        // Drawing the square of the distance spreads the points evenly over the area. Between 100
        // and 200 m, half of them fall beyond 158 m; a plain draw would crowd them towards the
        // camera.
        const double d = std::sqrt(rng_.range(static_cast<double>(r.inner * r.inner), static_cast<double>(r.outer * r.outer)));
        const glm::vec2 p = centre + glm::vec2(static_cast<float>(std::cos(a) * d), static_cast<float>(std::sin(a) * d));
        const auto candidates = g.edges_near(p);
        if (candidates.empty()) {
            refuse(SpawnRefusal::CELL);
            continue;
        }
        float sum = 0.0F;
        for (int e : candidates) sum += _spawn_weight(e, peak);
        if (sum <= 0.0F) continue;
        // Each edge gets a share of the draw as large as its weight. With weights 1 and 3, a draw
        // of 0.5 gives 2; taking off 1 leaves 1, taking off 3 goes below zero, and the second edge
        // is chosen.
        float pick = static_cast<float>(rng_.next_double()) * sum;
        int e = -1;
        for (int c : candidates) {
            pick -= _spawn_weight(c, peak);
            if (pick <= 0.0F) {
                e = c;
                break;
            }
        }
        // Rounding may leave a little of the draw after the last edge.
        if (e < 0) continue;
        const float lo = g.e_start_at(e) + 5.0F, hi = g.e_stop_at(e) - 2.0F;
        if (hi <= lo) {
            refuse(SpawnRefusal::SHORT);
            continue;
        }
        const int lane = static_cast<int>(rng_.range_int(0, std::max(g.e_lanes(e) - 1, 0)));
        auto s = static_cast<float>(rng_.range(lo, hi));
        bool free = spawn_place_free(e, s, lane, tests.occupied);
        for (int k = 0; k < 3 && !free; ++k) {
            s = static_cast<float>(rng_.range(lo, hi));
            free = spawn_place_free(e, s, lane, tests.occupied);
        }
        const glm::vec2 lp = g.e_lane_point(e, s, g.e_lane_offset(e, static_cast<float>(lane)));
        // The edge was near the drawn point, but the place may be anywhere along it, so the ring
        // is checked again.
        const float dist = glm::length(lp - centre);
        if (dist < r.inner || dist > r.outer) {
            refuse(SpawnRefusal::RING);
            continue;
        }
        if (tests.loaded && !tests.loaded(lp)) {
            refuse(SpawnRefusal::LOADED);
            continue;
        }
        if (!out_of_sight({lp.x, edge_height(e, s) + SIGHT_LIFT, lp.y}, tests.hidden)) {
            refuse(SpawnRefusal::HIDDEN);
            continue;
        }
        // Checked last, so that BUSY counts only places that were good in every other way.
        if (!free) {
            refuse(SpawnRefusal::BUSY);
            continue;
        }
        Car& car = add_car(e, s, lane, 0.6F * g.e_speed(e));
        // _free_for_spawn passes over cars without a pose in its distance check, so the new car
        // needs one before the next attempt.
        update_pose(car);
        ++made;
    }
    return made;
}

int TrafficSim::despawn_far(glm::vec3 cam, const HiddenTest& hidden) {
    const float far = radii().despawn;
    // Removing a car changes cars_, so the loop runs over a copy and asks of each slot whether it
    // is still alive.
    despawn_scratch_.assign(cars_.begin(), cars_.end());
    int removed = 0;
    for (int slot : despawn_scratch_) {
        if (!is_alive(slot)) continue;
        Car& c = slots_[slot];
        if (!c.pose_valid) continue;
        const float dx = c.pos.x - cam.x, dz = c.pos.z - cam.z;
        // Too far away, stopped at a dead end, or in the way for too long: each is reason enough,
        // but the car still stays while it can be seen.
        const bool gone = dx * dx + dz * dz > far * far || (c.v < STOPPED && c.dead_end) || c.in_way > IN_WAY_REMOVE;
        if (!gone || !out_of_sight(c.pos + glm::vec3(0.0F, SIGHT_LIFT, 0.0F), hidden)) continue;
        const size_t before = cars_.size();
        remove_car(c);
        // Counts a removal only if cars_ really became shorter.
        removed += cars_.size() < before ? 1 : 0;
    }
    return removed + untangle_.step(*this, hidden);
}

}  // namespace game
