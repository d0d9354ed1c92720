#pragma once
// RideBeacon: a yellow light column over a point of the city, which shows the player where a
// client or a mission target waits. The column is built on first use. It fades with the
// camera's ground distance: hidden within FADE_NEAR m and beyond FADE_FAR m, at full opacity
// FADE_SPAN m inside those bounds.

#include <memory>

#include "engine/scene3d/node3d.h"

namespace engine {
class Material;
class MeshInstance3D;
}  // namespace engine

namespace game {

class RideBeacon : public engine::Node3D {
public:
    static constexpr float WIDTH = 0.8F;    // m
    static constexpr float HEIGHT = 40.0F;  // m
    static constexpr float OPACITY = 0.35F;
    static constexpr double FADE_NEAR = 25.0;  // m
    static constexpr double FADE_FAR = 800.0;  // m
    static constexpr double FADE_SPAN = 15.0;  // m

    explicit RideBeacon(std::string name = "Beacon");
    ~RideBeacon() override;

    // The column's opacity seen from `ground_distance` m away.
    [[nodiscard]] static float opacity_at(double ground_distance);

    // Standing at `position` (its foot) and shown.
    void show_at(glm::dvec3 position);
    void hide_beacon();
    [[nodiscard]] bool active() const { return active_; }

    void _process(double delta) override;

private:
    void build();
    // Follows the current camera's distance; a change under a thousandth is not applied.
    void fade();

    bool active_ = false;
    bool built_ = false;
    engine::MeshInstance3D* column_ = nullptr;
    std::shared_ptr<engine::Material> material_;  // its own: two beacons fade apart
    float opacity_ = -1.0F;                        // applied now, -1 before the first
};

}  // namespace game
