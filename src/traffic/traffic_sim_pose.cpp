// TrafficSim: where a car stands on the ground, and the heights of the roads.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "src/systems/surface_height.h"
#include "src/systems/underpasses.h"
#include "src/traffic/traffic_sim.h"

namespace game {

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
    return l > 1e-6F ? d / l : glm::vec2(0.0F, 1.0F);
}

glm::vec2 TrafficSim::_point_behind(const Car& car, float back) const {
    const RoadGraph& g = *graph_;
    if (car.on_move) {
        const float u = car.u - back;
        if (u >= 0.0F) return RoadGraph::bezier(car.curve[0], car.curve[1], car.curve[2], u / car.curve_len);
        return g.e_lane_point(car.edge, g.e_stop_at(car.edge) + u, g.e_lane_offset(car.edge, static_cast<float>(car.lane)));
    }
    return g.e_lane_point(car.edge, std::max(car.s - back, 0.0F), _offset(car, car.edge));
}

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
                const glm::vec2 dir = g.e_point(e, std::min(at + 1.0F, len)) - g.e_point(e, std::max(at - 1.0F, 0.0F));
                const double floor = Underpasses::floor_along(glm::dvec2(p), glm::dvec2(dir));
                if (!std::isnan(floor)) h = static_cast<float>(floor + SurfaceHeight::ROAD_LIFT);
            }
            samples[i] = h;
            if (height_loaded_ && !height_loaded_(p)) loaded = false;
        }
        if (!loaded) {
            const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
            return samples[std::clamp(static_cast<int>(std::lround(x)), 0, n)];
        }
        if (!g.set_heights(e, samples)) {
            const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
            const int i0 = std::min(static_cast<int>(std::floor(x)), n - 1);
            return samples[i0] + (samples[i0 + 1] - samples[i0]) * (x - static_cast<float>(i0));
        }
        stored = g.e_heights(e);
    }
    const int n = static_cast<int>(stored.size()) - 1;
    if (n <= 0) return stored.empty() ? 0.0F : stored[0];
    const float x = std::clamp(s, 0.0F, len) / std::max(len, 0.01F) * static_cast<float>(n);
    const int i0 = std::min(static_cast<int>(std::floor(x)), n - 1);
    return stored[i0] + (stored[i0 + 1] - stored[i0]) * (x - static_cast<float>(i0));
}

void TrafficSim::update_pose(Car& car) const {
    const float base = WHEELBASE * car.length;
    const glm::vec2 f = front_point(car);
    const glm::vec2 b = _point_behind(car, base);
    glm::vec2 dir = f - b;
    if (glm::dot(dir, dir) < 0.000001F) dir = heading(car);
    dir = glm::normalize(dir);
    const glm::vec2 mid = f - dir * (car.length / 2.0F);
    const bool heights = static_cast<bool>(height_at_);
    const float hf = heights ? _path_height(car, 0.0F) : 0.0F;
    const float hb = heights ? _path_height(car, base) : 0.0F;
    car.pos = {mid.x, (hf + hb) / 2.0F, mid.y};
    car.yaw = std::atan2(dir.x, dir.y);
    car.pitch = std::atan2(hb - hf, base);
    car.pose_valid = true;
    glm::mat4 m = glm::translate(glm::mat4(1.0F), car.pos);
    m = glm::rotate(m, car.yaw, glm::vec3(0.0F, 1.0F, 0.0F));
    car.xform = glm::rotate(m, car.pitch, glm::vec3(1.0F, 0.0F, 0.0F));
}

}  // namespace game
