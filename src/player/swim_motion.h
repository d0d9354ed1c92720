#pragma once
// SwimMotion: the swim model, without instances. It keeps the swimmer's neck just above the
// water with a buoyancy spring, tilts the body with the speed, turns the character model about
// a pivot at the hips, keeps the camera above the surface, and finds the way out of the water:
// the quay edge ahead of the swimmer and the wade or hoist plan over it. The splash of a fall
// into the water is here too (swim_splash.cpp).

#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"
#include "src/player/swim_records.h"
#include "src/systems/water_map.h"

namespace engine {
class Skeleton3D;
}

namespace game {

class Player;

// What the quay-edge search reads of the ground under a tile (the map component's own measures).
struct EdgeGround {
    // m, the top of the wall the map builds at a shore point whose land lies along `inland`.
    double (*wall_top)(glm::dvec2 xz, glm::dvec2 inland, double level) = nullptr;
    double (*base)(glm::dvec2 xz) = nullptr;     // m, the ground height at world x/z
    double tile_size = 0.0;                      // m
};

class SwimMotion {
public:
    static constexpr glm::vec3 PIVOT{0.0f, 0.8f, 0.0f};  // model pivot in the player's frame
    static constexpr float ANGLE_TREAD = 1.0821f;   // rad (62°), body angle when still
    static constexpr float ANGLE_SWIM = 0.48869f;   // rad (28°), at full swim speed
    static constexpr float ANGLE_SPRINT = 0.38397f; // rad (22°), at full speed with "sprint"
    static constexpr float ANGLE_SINK = 1.48353f;   // rad (85°), approached while sinking fast
    static constexpr float ANGLE_RATE = 2.5f;       // /s
    static constexpr float NECK_ABOVE = 0.08f;      // m, neck above the water at rest
    static constexpr float ROLL_AMP = 0.05236f;     // rad (3°), stroke roll
    static constexpr float BOB_AMP = 0.025f;        // m, stroke bob
    static constexpr float BUOYANCY_K = 8.0f;       // /s², per metre of offset
    static constexpr float BUOYANCY_MAX = 5.0f;     // m/s²
    static constexpr float DRAG_LIN = 2.0f;         // /s
    static constexpr float DRAG_QUAD = 0.35f;       // /m
    static constexpr float DIVE_SPEED = 3.0f;       // m/s
    static constexpr float DIVE_RESPONSE = 4.0f;    // /s
    static constexpr float ENTRY_BLEND = 0.35f;     // s
    static constexpr float SPLASH_SPEED = 2.0f;     // m/s of fall above which an entry splashes
    static constexpr float CAMERA_MIN_ABOVE = 0.35f;// m
    static constexpr double EDGE_REACH = 3.5;       // m
    static constexpr double WADE_DEPTH = 0.7;       // m of ground under the water line waded out of
    // The climb out.
    static constexpr double WADE_MAX_HEIGHT = 0.35; // m
    static constexpr double HAND_ABOVE_EDGE = 0.04; // m
    static constexpr double HAND_OVER_EDGE = 0.08;  // m
    static constexpr double STAND_IN = 0.45;        // m inland after a hoist
    static constexpr double WADE_IN = 0.8;          // m inland after a wade
    static constexpr double EXIT_ANIM_SPEED = 1.25;
    static constexpr double CLIMB_SPEED = 1.1;      // m/s
    static constexpr double CLIMB_STEP = 0.4;       // m
    static constexpr double HOIST_TIME = 1.2;       // s
    static constexpr double WADE_TIME = 1.4;        // s
    static constexpr double HOIST_LEAN = 0.61087;   // rad (35°)
    static constexpr double EDGE_GROUND_PROBE = 0.3;// m
    static constexpr double STEP_BACK = 2.0;        // m the search starts behind a position outside the water

    // --- the model
    // The character model's transform: turned by pitch (about x) and roll (about z) around
    // PIVOT and lifted, before `base`; `base` itself when all three are zero.
    [[nodiscard]] static engine::Transform3D model_transform(const engine::Transform3D& base, float pitch, float roll,
                                                             float lift);
    // Measured on "mixamo/swim" and "mixamo/swim_exit"; defaults where they are missing.
    [[nodiscard]] static SwimPoses measure_poses(Player& player);
    // The bone's position in the player's frame and in the world; zero for a missing bone.
    [[nodiscard]] static glm::vec3 bone_local(const Player& player, const engine::Skeleton3D& skeleton, std::string_view bone);
    [[nodiscard]] static glm::vec3 bone_world(const engine::Skeleton3D& skeleton, std::string_view bone);
    // rad, the angle above the horizontal from the hips to the neck, in the world.
    [[nodiscard]] static float body_angle(const engine::Skeleton3D& skeleton);

    // --- the swim
    // m, height of the neck pose of the model pitched by `pitch` (origin at 0).
    [[nodiscard]] static float neck_height(const SwimPoses& poses, float pitch);
    // m, the body origin's height that puts the neck NECK_ABOVE over `level` at body angle `angle`.
    [[nodiscard]] static double swim_origin_y(double level, const SwimPoses& poses, float angle);
    [[nodiscard]] static float target_angle(float speed_ratio, bool sprint, float vertical_speed);
    // m/s, the next vertical speed; offset = height over the rest height, vertical = -1, 0, +1.
    [[nodiscard]] static float vertical_velocity(float offset, float vy, int vertical, float delta);
    // Lowers the camera pivot's pitch so that the arm's end stays CAMERA_MIN_ABOVE over `level`.
    static void keep_camera_above(Player& player, double level);

    // --- the way out
    // The shore crossed first by the ray from `pos` along `dir` (x and z only) within
    // `max_dist`, among the water pieces of the position's map tile.
    [[nodiscard]] static std::optional<QuayEdge> find_quay_edge(const WaterMap& water, glm::dvec3 pos, glm::dvec3 dir,
                                                                double max_dist = 6.0);
    // The same over given pieces of the tile at `origin` (tile-local rings).
    [[nodiscard]] static std::optional<QuayEdge> find_edge_in(const WaterPieces& pieces, glm::dvec2 origin,
                                                              const EdgeGround& ground, glm::dvec3 pos, glm::dvec3 dir,
                                                              double max_dist);
    [[nodiscard]] static EdgeGround map_ground();
    [[nodiscard]] static SwimExitPlan plan_exit(const SwimPoses& poses, const QuayEdge& edge);
    [[nodiscard]] static SwimExitPlan plan_wade_here(const Player& player);
    // Where the player stands at p's x and z: the walkable surface up to top + 0.3, or top.
    [[nodiscard]] static glm::dvec3 _stand_point(glm::dvec3 p, double top);

    // --- effects
    // A burst of spray at `at` for a fall into the water at `speed` (m/s); returns it.
    static engine::Node3D* splash(Player& player, glm::vec3 at, float speed);
    [[nodiscard]] static float splash_strength(float speed);
};

}  // namespace game
