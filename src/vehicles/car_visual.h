#pragma once
// CarVisual: places a car model's meshes with their visibility ranges. A model base is a path
// inside the data folder without its ending: "<base>_drive.glb" holds the nodes "Body", "Door"
// and "Wheel" and the markers "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR" and
// "DriverWindow"; "<base>.glb" and "<base>_lod1.glb", when present, give the middle and far
// levels of detail (their first mesh). Files are read once for the run.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class Node3D;
}  // namespace engine

namespace game {

class CarVisual {
public:
    static constexpr float FINE_RANGE = 35.0f;   // m
    static constexpr float NEAR_RANGE = 150.0f;  // m
    static constexpr float FAR_RANGE = 500.0f;   // m
    static constexpr std::array<const char*, 4> WHEELS = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

    // The world-content range factor of the graphics preset in force.
    [[nodiscard]] static float range_scale();
    [[nodiscard]] static float range_scale_of(std::string_view preset);
    // A fresh instance of "<base>_drive.glb"; nullptr (with one warning per file) when unreadable.
    [[nodiscard]] static std::unique_ptr<engine::Node3D> load_model(std::string_view base);
    // The first mesh of a file, nullptr when the file does not exist or has none.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> first_mesh(const std::string& relative);
    // Gives each surface of a car body its material: `paint` to the paint, their own to the rest.
    static void paint_surfaces(engine::MeshInstance3D& body, const std::shared_ptr<engine::Material>& paint);
    // The body and its levels of detail under `holder`.
    static void add_body(engine::Node3D& holder, const engine::Node3D* model, std::string_view base,
                         const std::shared_ptr<engine::Material>& material);
    // A copy of the model's "Door" mesh with the car's paint, nullptr without one.
    [[nodiscard]] static std::unique_ptr<engine::MeshInstance3D> door(const engine::Node3D& model,
                                                                      const std::shared_ptr<engine::Material>& material);
    // A copy of the model's "Wheel" mesh at the marker's place.
    [[nodiscard]] static std::unique_ptr<engine::MeshInstance3D> wheel(const engine::Node3D& model,
                                                                       std::string_view marker, bool on_vehicle_wheel);
    // The marker's position in the model, nullopt without it.
    [[nodiscard]] static std::optional<glm::vec3> wheel_position(const engine::Node3D& model, std::string_view marker);
    // The node's transform relative to `root`, one of its ancestors.
    [[nodiscard]] static engine::Transform3D transform_in(const engine::Node3D& root, const engine::Node3D& node);
    static void clear();
};

}  // namespace game
