// The game port's own rules: which way a yaw turns the player, where the witness camera stands,
// and an interact press that reaches the event handlers without touching the polled state.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/missions/scenarios/game_autopilot_port.h"

namespace game::missions {
namespace {

TEST(GameAutopilotPort, TheYawTurnsThePlayersFrontTowardTheTarget) {
    struct Case {
        glm::dvec2 from;
        glm::dvec2 to;
    };
    const std::vector<Case> cases = {
        {{0.0, 0.0}, {0.0, -10.0}},   // north
        {{0.0, 0.0}, {10.0, 0.0}},    // east
        {{5.0, 5.0}, {5.0, 20.0}},    // south
        {{0.0, 0.0}, {-3.0, 4.0}},    // south-west
    };
    for (const Case& c : cases) {
        const double yaw = GameAutopilotPort::facing_yaw(c.from, c.to);
        // The player's front is its local -z.
        const glm::vec3 front = -engine::Transform3D::yaw_basis(static_cast<float>(yaw))[2];
        const glm::dvec2 want = glm::normalize(c.to - c.from);
        EXPECT_NEAR(front.x, want.x, 1e-5) << c.to.x << ", " << c.to.y;
        EXPECT_NEAR(front.z, want.y, 1e-5) << c.to.x << ", " << c.to.y;
    }
}

TEST(GameAutopilotPort, TheWitnessStandsAheadAndRightOfTheCarAndLooksBetweenCarAndPerson) {
    // A car at (100, 0, 50) facing east: its forward (+z) is world +x, its side (+x) world -z,
    // so its right is world +z.
    const glm::mat3 facing_east = engine::Transform3D::yaw_basis(static_cast<float>(M_PI / 2.0));
    ASSERT_NEAR(facing_east[2].x, 1.0f, 1e-5f);
    const glm::vec3 car(100.0f, 0.0f, 50.0f);
    const glm::vec3 person(104.0f, 0.0f, 55.0f);
    const GameAutopilotPort::WitnessView view = GameAutopilotPort::witness_view(facing_east, car, person);
    EXPECT_NEAR(view.eye.x, 107.0f, 1e-4f);  // 7 m ahead
    EXPECT_NEAR(view.eye.y, 2.2f, 1e-4f);
    EXPECT_NEAR(view.eye.z, 57.0f, 1e-4f);   // 7 m to its right
    EXPECT_NEAR(view.target.x, 102.0f, 1e-4f);
    EXPECT_NEAR(view.target.y, 0.8f, 1e-4f);
    EXPECT_NEAR(view.target.z, 52.5f, 1e-4f);
}

TEST(GameAutopilotPort, InteractIsOnePressAndReleaseForTheHandlersAlone) {
    engine::input::Input::clear();
    std::vector<std::pair<std::string, bool>> seen;
    const int handler = engine::input::Input::add_event_handler([&seen](const engine::input::InputEvent& e) {
        if (e.kind == engine::input::EventKind::action) seen.emplace_back(e.text, e.pressed);
    });
    ScenarioLauncher runner;
    GameAutopilotPort port(runner);
    port.press_interact();
    engine::input::Input::remove_event_handler(handler);
    const std::vector<std::pair<std::string, bool>> want = {{"interact", true}, {"interact", false}};
    EXPECT_EQ(seen, want);
    // The polled state and the queue the main loop drains are left alone.
    EXPECT_FALSE(engine::input::Input::is_action_just_pressed("interact"));
    engine::input::InputEvent queued;
    EXPECT_FALSE(engine::input::Input::next_event(queued));
    engine::input::Input::clear();
}

}  // namespace
}  // namespace game::missions
