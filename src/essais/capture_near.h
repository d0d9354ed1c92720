#pragma once
// CaptureNear: during a shot, moves the capture camera next to the nearest object of a kind
// that the viewpoint names ("pres_de": "voiture", "passant", or the first letters of a
// street-furniture model such as "bench"), and takes the second shot without contact shadows.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Camera3D;
class SceneTree;
}  // namespace engine

namespace game {

class CaptureNear {
public:
    static constexpr double EYE = 1.65;        // m above the walkable surface at the camera
    static constexpr double DISTANCE = 4.5;    // m from the object when the viewpoint gives none
    static constexpr double SEARCH = 60.0;     // m around the viewpoint's point
    static constexpr double AIM_HEIGHT = 0.3;  // m above the walkable surface under the object

    // Positions of every object of `kind` in the world.
    [[nodiscard]] static std::vector<glm::vec3> candidates(engine::SceneTree& tree, std::string_view kind);
    // The nearest of `points` closer than SEARCH to `xz` on the ground; the first found wins a tie.
    [[nodiscard]] static std::optional<glm::vec3> nearest(const std::vector<glm::vec3>& points, glm::dvec2 xz);
    [[nodiscard]] static std::optional<glm::vec3> target(engine::SceneTree& tree, std::string_view kind, glm::dvec2 xz);
    // The camera `distance` m back from the target against the heading `yaw_deg`, EYE above the
    // surface there, aiming at AIM_HEIGHT above the surface under the target.
    [[nodiscard]] static engine::Transform3D camera_near(glm::vec3 target, double distance, double yaw_deg,
                                                         double (*surface_at)(double x, double z));
    // Places the camera near the object "pres_de" names; false, leaving it alone, when none.
    static bool place(engine::SceneTree& tree, engine::Camera3D& camera, const engine::io::Json& vp, glm::dvec2 xz);
    // The shot with every 3D node named `hidden` hidden (the contact shadows, the public signs),
    // written to `path`, the game paused meanwhile; answers whether it was written.
    [[nodiscard]] static engine::Task<bool> capture_without(engine::SceneTree& tree, std::string hidden, std::filesystem::path path);
};

}  // namespace game
