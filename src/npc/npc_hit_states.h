#pragma once
// The pedestrian's states after violence:
// - "Stagger": a blow pushes it back along the blow for half a second (about PUSH m per unit of
//   power) and tilts its figure out and back once; then a brave one fights, any other runs.
// - "Knockdown": it slides along the blow, falls, lies DOWN_TIME s off every query and sensor
//   (layer 0), rises and runs; with the mark "stay_down" it lies until its owner moves it on.
// - "Fight": it walks up to its attacker and throws punches (two for an ordinary brave
//   pedestrian, tuned by the mark "hostile" for hostile fighters), then runs or, hostile,
//   waits for its owner. Punches that land within reach call the attacker's melee.
// Hits and fights only happen while the content policy allows violence; a running fight ends
// the tick it stops allowing it.

#include <optional>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "src/npc/npc_state.h"

namespace game {

class NpcStaggerState : public NPCState {
public:
    using NPCState::NPCState;
    static constexpr double DURATION = 0.5;  // s
    static constexpr double PUSH = 0.45;     // m per unit of hit power
    static constexpr double TILT = 0.3;      // rad per unit of hit power, power counted up to 1.6
    static constexpr double TILT_POWER_CAP = 1.6;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

private:
    double t_ = 0.0;
    std::optional<glm::mat3> upright_;  // the figure's basis before the first blow
};

class NpcKnockdownState : public NPCState {
public:
    using NPCState::NPCState;
    enum class Step { FALL, DOWN, RISE };
    static constexpr double FALL_RATE = 1.7;   // playback rate of the fall
    static constexpr double SLIDE = 2.2;       // m/s along the blow at first
    static constexpr double FRICTION = 5.0;    // m/s² slowing the slide
    static constexpr double FALL_TIME = 1.1;   // s before it lies still
    static constexpr double DOWN_TIME = 2.4;   // s lying
    static constexpr double RISE_RATE = 2.0;   // playback rate of the rise (backward)
    static constexpr double RISE_TIME = 1.0;   // s of the rise
    static constexpr double RISE_LIMIT = RISE_TIME + 1.5;  // s after which it is up in any case
    static constexpr std::string_view CLIP = "npc/dead";
    static constexpr std::string_view STAY_DOWN = "stay_down";
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;
    [[nodiscard]] Step step() const { return step_; }

private:
    Step step_ = Step::FALL;
    double t_ = 0.0;
    glm::vec3 slide_{0.0f};
    bool clip_ = false;  // the fall clip plays
};

class NpcFightState : public NPCState {
public:
    using NPCState::NPCState;
    static constexpr double APPROACH_SPEED = 2.0;  // m/s
    static constexpr double REACH = 1.35;          // m at which it stops and swings
    static constexpr double WINDUP = 0.35;         // s until the punch lands
    static constexpr double DRAW_BACK = 0.245;     // s of the swing drawing the fist back
    static constexpr double RECOVER = 0.3;         // s of the arm coming back
    static constexpr double PAUSE = 0.7;           // s between swings
    static constexpr double FIRST_PAUSE = 0.4;     // s in reach before the first swing
    static constexpr double DAMAGE = 22.0;
    static constexpr int MAX_PUNCHES = 2;
    static constexpr double MAX_TIME = 7.0;        // s
    static constexpr double GIVE_UP = 7.0;         // m at which the attacker is let go
    static constexpr double HIT_MARGIN = 0.3;      // m beyond the reach a punch still lands
    static constexpr double RUN_CLIP_SPEED = 2.5;  // m/s above which it runs up
    static constexpr std::string_view HOSTILE = "hostile";

    // The fight's tuning: the constants, or the mark "hostile"'s keys over them.
    struct Tuning {
        int punches = MAX_PUNCHES;     // "coups", 0 for no limit
        double duration = MAX_TIME;    // "duree", s
        double give_up = GIVE_UP;      // "abandon", m
        double speed = APPROACH_SPEED; // "vitesse", m/s
        double damage = DAMAGE;        // "degats"
        bool hostile = false;          // the mark was there
    };

    void enter() override;
    void exit() override;
    void physics_update(double delta) override;
    [[nodiscard]] int punches() const { return punches_; }
    [[nodiscard]] bool swinging() const { return swinging_; }
    [[nodiscard]] const Tuning& tuning() const { return tuning_; }

private:
    void break_off();
    void set_punch(double value);
    void show(std::string_view clip);

    Tuning tuning_;
    int punches_ = 0;
    double t_ = 0.0;
    bool swinging_ = false;
    bool counted_ = false;  // the running swing's punch has counted
    double swing_ = 0.0;    // s into the running swing
    double pause_ = 0.0;    // s before the next swing
    std::string_view clip_;
};

}  // namespace game
