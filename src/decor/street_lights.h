#pragma once
// StreetLights: the registry of the city's lamp heads, and the node "StreetLights" that lights
// them. Each standing tile registers the heads of its lamps (FurnitureNodes), its
// "StreetFurniture" node as the owner, and makes sure the node exists. Four times a second the
// node sets the night level of the shared lamp material, moves its small pool of real lights
// (the quality profile's "lights": spots pointing down, or omni lights with
// "--lampadaires=omni") onto the heads nearest to a point 20 m ahead of the camera, and repaints
// the lamp light map around the camera; its child LightReflections draws the wet-street streaks.
// By day the pool is hidden and no search is made. A source's energy is the spot's, night-tuned,
// times the street lights' level.
// Everything here, registration included, runs on the main thread only: the tiles register
// from their main-thread build, and the readers (the node, the lamp light map, the
// reflections) iterate the registry in place.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include <glm/vec4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"
#include "src/socle/contracts/game_date.h"

namespace engine {
class Camera3D;
class Light3D;
}  // namespace engine

namespace game {

class WorldClock;

// One owner's lamp heads.
struct LampGroup {
    std::vector<glm::vec3> points;  // lamp-head world positions, m
    std::vector<uint8_t> sodium;    // one lamp kind per point (LampModels::LED, SODIUM, WARM)
    glm::vec4 bounds{0.0F};         // the points' rectangle in world x and z: min x, min z, max x, max z
};

// A registered group and its owner.
struct LampRegistration {
    engine::ObjectRef<engine::Node3D> owner;
    LampGroup group;
};

// A lamp near a point.
struct LightSource {
    glm::vec3 position{0.0F};  // lamp head, world, m
    float height = 0.0F;       // above the ground asked for, m
    glm::vec3 color{1.0F};
    float energy = 0.0F;
};

// A lamp head and its kind of light (LampModels::LED, SODIUM, WARM).
struct LampPoint {
    glm::vec3 position{0.0F};
    uint8_t kind = 0;
};

class StreetLights : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "StreetLights";
    // Light energy of a street-light spot, before the night tuning, and the reference energy of
    // a lamp head; the same of an omni light.
    static constexpr float LIGHT_ENERGY = 8.0F;
    static constexpr float OMNI_ENERGY = 5.4F;
    static constexpr float SEARCH_RADIUS = 70.0F;   // m around the view centre
    static constexpr float LOOK_AHEAD = 20.0F;      // m ahead of the camera
    static constexpr double UPDATE_PERIOD = 0.25;   // s
    static constexpr float SPOT_ANGLE = 72.0F;      // degrees
    static constexpr float SPOT_RANGE = 16.0F;      // m, before the night tuning's gain
    static constexpr float OMNI_RANGE = 14.0F;      // m, whatever the tuning
    static constexpr float ATTENUATION = 1.6F;
    static constexpr float SPECULAR = 0.3F;
    static constexpr float BELOW_HEAD = 0.25F;      // m between a head and its light
    static constexpr double LIT_FROM = 0.02;        // night level from which the pool may light
    static constexpr double DUSK_HOUR = 17.75;      // end of the evening ramp
    static constexpr double DAWN_HOUR = 7.75;       // end of the morning ramp
    static constexpr double RAMP = 0.5;             // h
    static constexpr double NO_SUN_ELEVATION = -30.0;  // degrees, for a clock that places no sun
    static constexpr const char* OMNI_OPTION = "--lampadaires=";

    // Registers (or replaces) the lamp heads of an owner; its bounds are computed from the points.
    static void register_lamps(const engine::Node3D* owner, std::vector<glm::vec3> points, std::vector<uint8_t> kinds);
    static void unregister_lamps(const engine::Node3D* owner);
    // Every group with its owner, as the lamp light map takes it whole; groups of freed
    // owners are dropped first. Main thread only, valid until the next registration.
    [[nodiscard]] static const std::vector<LampRegistration>& registry();
    // The registered heads nearest to a point within `radius` (3D), nearest first, at most
    // `count`; heads of hidden owners are skipped.
    [[nodiscard]] static std::vector<LightSource> nearby_sources(glm::vec3 center, int count, float radius,
                                                                 float ground_y = 0.0F, float night_level = 1.0F);
    // The same into `out` (cleared first), allocating only while the buffers grow.
    static void nearby_sources(glm::vec3 center, int count, float radius, std::vector<LightSource>& out,
                               float ground_y = 0.0F, float night_level = 1.0F);
    // The registered heads nearest to a point within `radius` (3D, strictly below), nearest
    // first, at most `count`: freed owners are dropped, hidden ones skipped, and a group whose
    // rectangle grown by `radius` misses the point is not looked into.
    [[nodiscard]] static std::vector<LampPoint> nearest_points(glm::vec3 center, int count, float radius);
    // The same into `out` (cleared first), allocating only while the buffers grow.
    static void nearest_points(glm::vec3 center, int count, float radius, std::vector<LampPoint>& out);
    // Forgets every lamp and the omni choice (tests).
    static void clear();

    // Makes sure the node exists: when there is none (or it is being freed or has left the
    // scene) and `from` is in a scene, a new one is added at the end of the frame under the
    // current scene (the root when there is none). A node waiting to be added counts.
    static void ensure(const engine::Node* from);
    // The node in the scene, or waiting to enter it; nullptr when none.
    [[nodiscard]] static StreetLights* current();
    // Whether the pool is made of spots (false for the rest of the run once a node started
    // with "--lampadaires=omni").
    [[nodiscard]] static bool use_spots();

    // The night level of an hour: 1 from 17:45 to 07:15, 0 from 07:45 to 17:15, smooth
    // half-hour ramps between.
    [[nodiscard]] static double night_from_hour(double hour);
    // The night level of a clock node: the day and night cycle's street-light level, another
    // world clock's hour-based level, 0 for anything else or none.
    [[nodiscard]] static double night_from_cycle(const engine::Node* clock);
    // LOOK_AHEAD m ahead of the camera along its horizontal view, at its height; the camera's
    // own place when it looks straight up or down.
    [[nodiscard]] static glm::vec3 view_center(const engine::Camera3D& camera);

    StreetLights();
    ~StreetLights() override;

    // Rebuilds the pool as spots or omni lights (hidden until the next update, which runs at
    // once in the scene).
    void build_lights(bool spots);
    // One update now.
    void _update();

    [[nodiscard]] double night() const { return night_; }
    [[nodiscard]] const std::vector<engine::Light3D*>& lights() const { return lights_; }
    [[nodiscard]] float pool_energy() const { return energy_; }
    [[nodiscard]] int updates() const { return updates_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;

private:
    [[nodiscard]] engine::Node* find_clock() const;
    [[nodiscard]] int day_of_year(const WorldClock* clock);

    static constexpr int DAY_READ_UPDATES = 240;  // updates between readings of the system date

    bool waiting_ = false;
    double night_ = 0.0;
    double timer_ = 0.0;
    float energy_ = 0.0F;
    int updates_ = 0;
    std::optional<int> day_;  // the game's day of the year at the last reading
    GameDate day_date_{};     // the clock's date then
    bool day_from_clock_ = false;
    int day_update_ = 0;
    std::vector<engine::Light3D*> lights_;
    std::vector<LampPoint> heads_;  // the last search, reused
};

}  // namespace game
