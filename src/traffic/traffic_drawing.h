#pragma once
// TrafficDrawing: the traffic's cars drawn by thirteen instanced meshes, near and mid per model
// and one far mesh, sorted every frame by their ground distance to the camera with no
// hysteresis. The meshes are the parked cars' models; the paints are the traffic's own, which
// read the car colour and, in alpha, the lit brake lights.

#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "src/traffic/car_instances.h"

namespace game {

class TrafficSim;

class TrafficDrawing {
public:
    static constexpr int MODEL_COUNT = 6;
    static constexpr int MESH_COUNT = 2 * MODEL_COUNT + 1;
    static constexpr int START_ROOM = 16;

    struct Ranges {
        float near = 50.0F;  // m
        float mid = 150.0F;  // m
        float far = 320.0F;  // m
    };

    // Loads the meshes and makes the instanced meshes (none without a renderer: counts only).
    void build();
    [[nodiscard]] bool built() const { return built_; }
    // Sorts and writes every posed car around c.
    void draw(const TrafficSim& sim, glm::vec3 c, const Ranges& ranges);
    // Hides or shows every mesh.
    void set_shown(bool shown);

    // Cars drawn on the last frame: near, mid, far.
    [[nodiscard]] const std::array<int, 3>& visible_counts() const { return visible_counts_; }
    [[nodiscard]] const std::vector<std::unique_ptr<CarInstances>>& meshes() const { return meshes_; }
    // Instanced meshes drawn on the last frame.
    [[nodiscard]] int meshes_drawn() const;

private:
    std::vector<std::unique_ptr<CarInstances>> meshes_;
    std::array<std::vector<CarInstance>, MESH_COUNT> lists_;
    std::array<int, 3> visible_counts_{};
    bool built_ = false;
};

}  // namespace game
