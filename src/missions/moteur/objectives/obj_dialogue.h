#pragma once
// ObjDialogue ("dialogue", "parler_a"): lines said in order with an actor; "parler_a" first
// waits for the player to come and talk, unless the mission was just started by that actor.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjDialogue : public MissionObjective {
public:
    enum class Phase { APPROACH, LINES, DONE };

    static constexpr double TALK_RADIUS = 3.5;   // m
    static constexpr double LINE_S = 2.5;        // s
    static constexpr double PER_CHAR_S = 0.045;  // s per character

    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    [[nodiscard]] std::string talk_target(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    // APPROACH: the lines start; LINES: the current line ends at the next call.
    void skip();

    Phase phase = Phase::APPROACH;
    std::string role;
    int line = -1;
    double line_left = 0.0;  // s
    bool skip_pending = false;

protected:
    void _begin() override;

private:
    [[nodiscard]] bool can_talk(glm::dvec2 at) const;
    void next_line();
};

}  // namespace game::missions
