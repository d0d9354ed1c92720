#pragma once
// GameAutopilotPort: the mission autopilot's way into the running game: the scenario runner's
// checks, waits and captures, and the main scene's player, cars, wallet, trams and trains. What
// the city has no service for (the medical helicopter, the bike share, the player's punches)
// answers as missing: no node, no bike, a melee that never punches.

#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "src/missions/scenarios/autopilot_port.h"

namespace engine {
class SceneTree;
}

namespace game {
class Player;
class ScenarioLauncher;
}  // namespace game

namespace game::missions {

class GameAutopilotPort final : public AutopilotPort {
public:
    static constexpr double PLAYER_LIFT = 1.0;  // m above the walkable surface
    static constexpr double CAR_LIFT = 0.6;     // m above the walkable surface
    static constexpr float WITNESS_FOV = 55.0f; // degrees
    // In the car's frame: 7 m ahead, 7 m to its right, 2.2 m up.
    static constexpr glm::vec3 WITNESS_EYE{-7.0f, 2.2f, 7.0f};
    static constexpr float WITNESS_RAISE = 0.8f;  // m above the midpoint of car and person

    explicit GameAutopilotPort(ScenarioLauncher& runner);

    // The yaw that turns the player's front (its local -z) from `from` toward `to`, level.
    [[nodiscard]] static double facing_yaw(glm::dvec2 from, glm::dvec2 to);
    // Where the witness camera stands and what it looks at, for a car at `car` (its frame's
    // columns) and a person at `person`.
    struct WitnessView {
        glm::vec3 eye{0.0f};
        glm::vec3 target{0.0f};
    };
    [[nodiscard]] static WitnessView witness_view(const glm::mat3& car_basis, glm::vec3 car_origin, glm::vec3 person);

    bool check(bool condition, std::string_view label) override;
    void print(std::string_view line) override;
    void progress(std::string_view line) override;
    [[nodiscard]] bool headless() const override;
    [[nodiscard]] engine::Task<bool> wait_area(glm::dvec2 at, double radius, std::string label) override;
    [[nodiscard]] engine::Task<void> wait_seconds(double seconds) override;
    [[nodiscard]] engine::Task<void> wait_ticks(int ticks) override;
    [[nodiscard]] engine::Task<void> wait_frame() override;
    [[nodiscard]] engine::Task<bool> wait_until(std::function<bool()> predicate, double seconds) override;
    [[nodiscard]] engine::Task<void> witness(NodeRef car, NodeRef person, std::string name) override;

    void place_player(glm::dvec2 xz) override;
    void place_player_at(glm::dvec3 position) override;
    void face_player(glm::dvec2 toward) override;
    [[nodiscard]] bool is_driving() const override;
    void exit_vehicle() override;
    void enter_vehicle(NodeRef vehicle) override;
    void press_interact() override;

    void place_car(NodeRef car, glm::dvec2 xz, glm::dvec2 dir) override;
    [[nodiscard]] NodeRef test_car() override;
    [[nodiscard]] NodeRef nearest_free_car(glm::dvec2 from, double radius) const override;
    [[nodiscard]] std::optional<EdgeFrame> edge_at(int64_t edge, double s) const override;
    [[nodiscard]] bool over_water(glm::dvec2 xz) const override;

    void top_up(int64_t cents) override;
    [[nodiscard]] std::string money_text(int64_t cents) const override;

    [[nodiscard]] CabService* cab_service() const override;
    [[nodiscard]] PlayerCharacter* player_character() const override;
    [[nodiscard]] std::optional<glm::dvec3> exit_point(engine::Node3D* car) const override;

    [[nodiscard]] std::vector<NodeRef> running_vehicles() const override;
    NodeRef spawn_train() override;
    void board_tram(NodeRef vehicle) override;
    void leave_tram() override;

    [[nodiscard]] std::optional<ScriptedDrive> scripted_drive(NodeRef car) const override;
    [[nodiscard]] glm::dvec2 heading(NodeRef node) const override;

    bool set_assume_captured(bool on) override;
    [[nodiscard]] bool melee_ready() const override;
    void punch() override;
    [[nodiscard]] int hits_landed() const override;
    void heal_and_rest() override;
    [[nodiscard]] bool can_be_hit(NodeRef person) const override;

    [[nodiscard]] NodeRef helicopter() const override;
    void reset_helicopter() override;
    void drop_helicopter(glm::dvec2 xz, double height) override;
    void hold_heli_down(bool held) override;
    [[nodiscard]] bool has_bike_share() const override;
    [[nodiscard]] NodeRef take_nearest_bike(double radius) override;

private:
    [[nodiscard]] engine::SceneTree& tree() const;
    [[nodiscard]] Player* player() const;

    ScenarioLauncher& runner_;
    bool assume_captured_ = false;
};

}  // namespace game::missions
