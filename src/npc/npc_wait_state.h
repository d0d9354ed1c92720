#pragma once
// "Wait": a pedestrian standing still for a reason (`wait_reason`, read on entering):
// - "crossing" (at a kerb, before crossing) 2 to 6 s; "pause" (on a square) 3 to 12 s, turned
//   aside a little; any other reason ("", "mission" …) 2 to 6 s;
// - "seat" and "ride" (held by their owner) without end;
// - "group" 45 to 150 s facing the group's centre, now and then speaking;
// - "talk" 15 to 45 s facing its partner turned 25° aside (the pair stands in a V), speaking in
//   turns; whoever's time runs out first leaves with the other on a lane 0.8 m beside.
// Then it walks its route on, or idles without one. Leaving ends the talking and forgets the
// reason and the group. Draws come from the pedestrian's own generator.

#include <string_view>

#include "src/npc/npc_state.h"

namespace game {

class NpcWaitState : public NPCState {
public:
    static constexpr double GROUP_SPEAK = 0.35;   // chance that a group member speaks at each turn
    static constexpr double TALK_SPEAK = 0.5;     // chance that a partner speaks at each turn
    static constexpr double TALK_TURN = 25.0;     // degrees a partner faces aside

    using NPCState::NPCState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

    [[nodiscard]] double time_left() const { return timer_; }    // s
    [[nodiscard]] double speak_left() const { return speak_; }   // s

private:
    void face_partner();

    double timer_ = 0.0;
    double speak_ = 0.0;
};

}  // namespace game
