#pragma once
// RideBeacon: a yellow light column over a point of the city, which shows the player where a
// client or a mission target waits. The column is built on first use.

#include "engine/scene3d/node3d.h"

namespace game {

class RideBeacon : public engine::Node3D {
public:
    static constexpr float WIDTH = 0.8F;    // m
    static constexpr float HEIGHT = 40.0F;  // m
    static constexpr float OPACITY = 0.35F;

    explicit RideBeacon(std::string name = "Beacon");

    // Standing at `position` (its foot) and shown.
    void show_at(glm::dvec3 position);
    void hide_beacon();
    [[nodiscard]] bool active() const { return active_; }

private:
    void build();

    bool active_ = false;
    bool built_ = false;
};

}  // namespace game
