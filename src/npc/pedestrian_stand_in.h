#pragma once
// PedestrianStandIn: the pedestrian of the scene "scenes/npcs/pnj_cadre" until the street
// population comes: a standing body on the pedestrians' layer that idles, steps aside from a
// slow car, steps away from a car in the child audience, and is thrown and freed when a fast
// car runs it over. States "Idle", "Dodge", "Evade" and "Dead".

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"
#include "src/npc/contracts/npc_base.h"

namespace engine {
class SceneTree;
class StaticBody3D;
}  // namespace engine

namespace game {

class PedestrianStandIn : public engine::Node3D, public NPCBase {
public:
    static constexpr const char* SCENE = "scenes/npcs/pnj_cadre";
    static constexpr double DODGE_TIME = 0.45;   // s
    static constexpr double EVADE_TIME = 0.16;   // s
    static constexpr double MIN_STEP = 0.3;      // m, least step aside
    static constexpr double THROW_UP = 6.0;      // m/s upward when run over
    static constexpr double GRAVITY = 9.8;       // m/s²
    static constexpr double FREE_AFTER = 10.0;   // s after death
    static constexpr float RADIUS = 0.3f;        // m
    static constexpr float HEIGHT = 1.75f;       // m

    PedestrianStandIn();

    // Registers the scene factory under SCENE.
    static void register_scene();
    // A new pedestrian of the scene under the current scene, standing at `at` and facing
    // `look_at`; nullptr when the scene or the tree is missing.
    static PedestrianStandIn* spawn_facing(engine::SceneTree& tree, glm::vec3 at, glm::vec3 look_at);

    // --- NPCBase
    [[nodiscard]] glm::vec3 velocity() const override { return velocity_; }
    [[nodiscard]] bool is_in_state(std::string_view state) const override { return state == state_; }
    [[nodiscard]] std::string_view current_state() const override { return state_; }
    [[nodiscard]] bool pinned() const override { return pinned_; }
    void kill(glm::vec3 impact = glm::vec3(0.0f)) override;
    void dodge(const engine::Node3D& vehicle, double clear = CLEAR) override;
    void evade(const engine::Node3D& vehicle, double clear = CLEAR) override;
    void pin() override;
    void set_idle_time(double min_s, double max_s) override;

    // --- queries
    [[nodiscard]] double idle_time_min() const { return idle_min_; }   // s
    [[nodiscard]] double idle_time_max() const { return idle_max_; }   // s
    [[nodiscard]] glm::vec3 impact() const { return impact_; }         // m/s
    [[nodiscard]] engine::StaticBody3D* body() const { return body_; }

    // One physics tick of its state: a step aside going on, or the throw and the wait of death.
    void step(double delta);

protected:
    void _physics_process(double delta) override;

private:
    void step_aside(glm::vec3 offset, double duration, const char* state);

    engine::StaticBody3D* body_ = nullptr;
    std::string state_ = "Idle";
    glm::vec3 velocity_{0.0f};
    glm::vec3 impact_{0.0f};
    glm::vec3 step_from_{0.0f};
    glm::vec3 step_to_{0.0f};
    double step_time_ = 0.0;     // s into the current step aside
    double step_length_ = 0.0;   // s the step takes
    double dead_time_ = 0.0;     // s since death
    double ground_y_ = 0.0;      // m, where a thrown body comes to rest
    double idle_min_ = 2.0;      // s
    double idle_max_ = 6.0;      // s
    bool pinned_ = false;
};

}  // namespace game
