#pragma once
// DriveTrack ("DriveTrack"): the driving test bench's flat ground, a static box "Sol" of
// 6000 × 1 × 6000 m whose top is at height 0, with walls and kerbs added on demand.

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

class DriveTrack : public engine::Node3D {
public:
    static constexpr float SIZE = 6000.0f;         // m
    static constexpr float KERB_HEIGHT = 0.12f;    // m
    static constexpr float KERB_WIDTH = 3.0f;      // m
    static constexpr const char* GROUND = "Sol";

    DriveTrack();

    // A wall 30 m long (local x), 3 m high, 1 m thick, standing on the ground at `at`.
    void add_wall(glm::vec3 at, float yaw = 0.0f);
    // A kerb 60 m long, 0.12 m high, 3 m wide, standing on the ground at `at`.
    void add_kerb(glm::vec3 at, float yaw = 0.0f);

private:
    void add_box(const char* name, glm::vec3 size, glm::vec3 at, float yaw);
};

}  // namespace game
