// TrafficSim: where a car stands on the ground, and the heights of the roads.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "src/systems/surface_height.h"
#include "src/systems/underpasses.h"
#include "src/traffic/plane_geometry.h"
#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

// Cars that turn this much from one another (rad) have their bodies meet before their path does.
constexpr float BEND = 0.2F;
// A car's outer front corner sweeps up to this many times as fast as its front in the tightest
// junction curves (3 m of radius, 0.9 m out).
constexpr float CORNER_SWEEP = 1.5F;
// m kept between two bodies, as between a car and the gap it follows.
constexpr float BODY_CLEAR = 0.2F;

// Gives the body's corners in order round the rectangle, so that neighbours in the array share a
// side; parted and corners_to_sides both rely on that order. At yaw 0 the car faces +z and the
// corners run (+x, +z), (-x, +z), (-x, -z), (+x, -z) from its middle.
std::array<glm::vec2, 4> footprint(const TrafficSim::Car& c) {
    const glm::vec2 f(std::sin(c.yaw), std::cos(c.yaw));
    const glm::vec2 r(f.y, -f.x);
    const glm::vec2 m(c.pos.x, c.pos.z);
    const glm::vec2 hl = f * (c.length / 2.0F), hw = r * (TrafficSim::WIDTH / 2.0F);
    return {m + hl + hw, m + hl - hw, m - hl - hw, m - hl + hw};
}

// The corners of one footprint, its edge directions as the axes: do they part the two?
bool parted(const std::array<glm::vec2, 4>& a, const std::array<glm::vec2, 4>& b) {
    // Two sides are enough, as the other two run parallel to them. The axis keeps its length,
    // since the spans are only compared with one another.
    for (int i = 0; i < 2; ++i) {
        const glm::vec2 axis = a[i + 1] - a[i];
        float amin = INFINITY, amax = -INFINITY, bmin = INFINITY, bmax = -INFINITY;
        for (int k = 0; k < 4; ++k) {
            const float pa = glm::dot(a[k], axis), pb = glm::dot(b[k], axis);
            amin = std::min(amin, pa), amax = std::max(amax, pa);
            bmin = std::min(bmin, pb), bmax = std::max(bmax, pb);
        }
        // Strict comparisons: bodies that just touch do not count as parted.
        if (amax < bmin || bmax < amin) return true;
    }
    return false;
}

// m from the corners of one footprint to the sides of the other.
float corners_to_sides(const std::array<glm::vec2, 4>& a, const std::array<glm::vec2, 4>& b) {
    // Measures from the corners of a only. A corner of b may lie nearer to a side of a, so
    // footprint_gap asks both ways round.
    float best = INFINITY;
    for (const glm::vec2 p : a) {
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 b0 = b[i], b1 = b[(i + 1) % 4];
            best = std::min(best, glm::length(p - (b0 + (b1 - b0) * plane::nearest_t(b0, b1, p))));
        }
    }
    return best;
}

}  // namespace

// Zero once the bodies touch or overlap. Two rectangles may be parted along an axis of either one,
// so both sets of axes have to fail first. Between parted ones the shortest line starts at a
// corner of one of them, hence the smaller of the two corner distances.
float TrafficSim::footprint_gap(const Car& a, const Car& b) {
    const auto fa = footprint(a), fb = footprint(b);
    if (!parted(fa, fb) && !parted(fb, fa)) return 0.0F;
    return std::min(corners_to_sides(fa, fb), corners_to_sides(fb, fa));
}

// How far the car's front may still go before its body meets the leader's; INF means no limit from
// here. With 1.7 m between the bodies, 0.2 m is kept and the other 1.5 m is divided by the sweep
// of 1.5, which leaves 1 m.
float TrafficSim::bend_room(const Car& car, const Car& leader) const {
    if (!car.pose_valid || !leader.pose_valid || runs_against(car, leader)) return INF;
    // The remainder takes the difference the short way round: yaws of 3.1 and -3.1 differ by about
    // 0.08 rad, not 6.2, and so count as no bend.
    const float turn = std::fabs(std::remainder(car.yaw - leader.yaw, 2.0F * std::numbers::pi_v<float>));
    if (turn < BEND) return INF;
    return std::max(footprint_gap(car, leader) - BODY_CLEAR, 0.0F) / CORNER_SWEEP;
}

// A lane change sets car.lane to the target at its very start, so the car's real place lies
// between lane_from and lane until lane_t reaches 1. The blend is flat at both ends: a quarter of
// the way through, the car has moved about 0.16 of the width.
float TrafficSim::_offset(const Car& car, int e) const {
    const float to = graph_->e_lane_offset(e, static_cast<float>(car.lane));
    if (car.lane_t >= 1.0F) return to;
    const float from = graph_->e_lane_offset(e, static_cast<float>(car.lane_from));
    const float t = car.lane_t;
    return from + (to - from) * t * t * (3.0F - 2.0F * t);
}

glm::vec2 TrafficSim::front_point(const Car& car) const {
    if (car.on_move) {
        const float t = std::clamp(car.u / car.curve_len, 0.0F, 1.0F);
        return RoadGraph::bezier(car.curve[0], car.curve[1], car.curve[2], t);
    }
    return graph_->e_lane_point(car.edge, car.s, _offset(car, car.edge));
}

glm::vec2 TrafficSim::heading(const Car& car) const {
    glm::vec2 d = car.on_move ? RoadGraph::bezier_dir(car.curve[0], car.curve[1], car.curve[2],
                                                      std::clamp(car.u / car.curve_len, 0.0F, 1.0F))
                              : graph_->e_direction(car.edge, car.s);
    const float l = glm::length(d);
    // A direction of no length would turn into NaN when divided, and spread from here to the pose.
    return l > 1e-6F ? d / l : glm::vec2(0.0F, 1.0F);
}

// Follows the car's path backwards from its front. During a turn car.edge is still the edge it
// came from, so a negative u counts back from that edge's stop line: with u at 1 m and back at 3
// m, the point lies 2 m before the line.
glm::vec2 TrafficSim::_point_behind(const Car& car, float back) const {
    const RoadGraph& g = *graph_;
    if (car.on_move) {
        const float u = car.u - back;
        if (u >= 0.0F) return RoadGraph::bezier(car.curve[0], car.curve[1], car.curve[2], u / car.curve_len);
        return g.e_lane_point(car.edge, g.e_stop_at(car.edge) + u, g.e_lane_offset(car.edge, static_cast<float>(car.lane)));
    }
    // Just after a junction the point stays at the edge's start rather than going back into the
    // curve.
    return g.e_lane_point(car.edge, std::max(car.s - back, 0.0F), _offset(car, car.edge));
}

// A curve has no heights of its own: they run straight from the height at the stop line of the
// edge it leaves to that at the start of the edge it enters. A point still before the line takes
// the height of its own edge.
float TrafficSim::_path_height(const Car& car, float back) const {
    const RoadGraph& g = *graph_;
    if (car.on_move) {
        const float u = car.u - back;
        const float h_in = edge_height(car.edge, g.e_stop_at(car.edge) + std::min(u, 0.0F));
        if (u < 0.0F) return h_in;
        const int out = g.m_to(car.next_move);
        const float h_out = edge_height(out, g.e_start_at(out));
        const float t = std::clamp(u / car.curve_len, 0.0F, 1.0F);
        return h_in + (h_out - h_in) * t;
    }
    return edge_height(car.edge, car.s - back);
}

// Heights are sampled on the first request for an edge and kept in the graph; later calls only
// interpolate. Though const, it writes to the graph and to the shared height_scratch_.
float TrafficSim::edge_height(int e, float s) const {
    if (!height_at_) return 0.0F;
    RoadGraph& g = *graph_;
    const float len = g.e_length(e);
    auto stored = g.e_heights(e);
    if (stored.empty()) {
        const int n = RoadGraph::height_samples(len, HEIGHT_STEP) - 1;
        const bool bridge = (g.e_flags(e) & road_flag::BRIDGE) != 0;
        // Samples are built in a scratch list and stored only once the ground under them is
        // loaded, so that an edge on loading ground costs no allocation per request.
        std::vector<float>& samples = height_scratch_;
        samples.assign(static_cast<size_t>(n) + 1, 0.0F);
        bool loaded = true;
        for (int i = 0; i <= n; ++i) {
            const float at = len * static_cast<float>(i) / static_cast<float>(n);
            const glm::vec2 p = g.e_point(e, at);
            float h = height_at_(p, bridge);
            if (!bridge) {
                // The road's direction is taken over 1 m to each side, cut off at the ends of the
                // edge.
                const glm::vec2 dir = g.e_point(e, std::min(at + 1.0F, len)) - g.e_point(e, std::max(at - 1.0F, 0.0F));
                const double floor = Underpasses::floor_along(glm::dvec2(p), glm::dvec2(dir));
                // NaN stands for no underpass floor here, and the ground height is kept. Bridges
                // skip this, or a road crossing above could be pulled down to the floor below it.
                if (!std::isnan(floor)) h = static_cast<float>(floor + SurfaceHeight::ROAD_LIFT);
            }
            samples[i] = h;
            if (height_loaded_ && !height_loaded_(p)) loaded = false;
        }
        // Gives the nearest sample for now and stores nothing, so the next call samples the ground
        // again.
        if (!loaded) {
            const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
            return samples[std::clamp(static_cast<int>(std::lround(x)), 0, n)];
        }
        if (!g.set_heights(e, samples)) {
            const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
            const int i0 = std::min(static_cast<int>(std::floor(x)), n - 1);
            return samples[i0] + (samples[i0 + 1] - samples[i0]) * (x - static_cast<float>(i0));
        }
        // The list fetched above was empty; the stored heights have to be read anew.
        stored = g.e_heights(e);
    }
    const int n = static_cast<int>(stored.size()) - 1;
    if (n <= 0) return stored.empty() ? 0.0F : stored[0];
    const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
    // Capped at n - 1 so that i0 + 1 exists at the far end: there x is n, and the last pair is
    // used with a fraction of 1.
    const int i0 = std::min(static_cast<int>(std::floor(x)), n - 1);
    return stored[i0] + (stored[i0 + 1] - stored[i0]) * (x - static_cast<float>(i0));
}

// Lays the body along the chord between two points of the path, the front and one a wheelbase
// behind it, so the car swings gradually into a curve. Needs the car's edge, lane and curve state
// to be up to date.
void TrafficSim::update_pose(Car& car) const {
    const float base = WHEELBASE * car.length;
    const glm::vec2 f = front_point(car);
    const glm::vec2 b = _point_behind(car, base);
    glm::vec2 dir = f - b;
    // The two points coincide at the very start of an edge, where the rear one is held at 0;
    // normalizing their difference would give NaN.
    if (glm::dot(dir, dir) < 0.000001F) dir = heading(car);
    dir = glm::normalize(dir);
    const glm::vec2 mid = f - dir * (car.length / 2.0F);
    const bool heights = static_cast<bool>(height_at_);
    const float hf = heights ? _path_height(car, 0.0F) : 0.0F;
    const float hb = heights ? _path_height(car, base) : 0.0F;
    car.pos = {mid.x, (hf + hb) / 2.0F, mid.y};
    car.yaw = std::atan2(dir.x, dir.y);
    // Positive pitch lowers the nose, hence rear minus front: a front 0.3 m higher over a base of
    // 3 m gives about -0.1 rad.
    car.pitch = std::atan2(hb - hf, base);
    car.pose_valid = true;
    // The car is pitched about its own side axis first, then turned, then moved; another order
    // would tilt it about a world axis.
    glm::mat4 m = glm::translate(glm::mat4(1.0F), car.pos);
    m = glm::rotate(m, car.yaw, glm::vec3(0.0F, 1.0F, 0.0F));
    car.xform = glm::rotate(m, car.pitch, glm::vec3(1.0F, 0.0F, 0.0F));
}

}  // namespace game
