/*
 * Runs a pedestrian through a blow, a fall or a fistfight, one physics tick at a time. The states
 * share data through the pedestrian: the blow's direction and power, the attacker, and whether it
 * is brave. Stagger leads to Fight or to flight, while Knockdown and an ordinary Fight end in
 * flight through run_from_threat. Each exit undoes what its state changed on the figure, the
 * collision layers or the arms, so it also covers a state that is cut short.
 */
#include "src/npc/npc_hit_states.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation_player.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_ground.h"
#include "src/police/contracts/player_melee.h"

namespace game {

namespace {

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The point it runs from: the attacker while it exists, else a step back along the blow.
glm::vec3 threat_point(const NPCBase& n) {
    if (const engine::Node3D* a = n.attacker.get()) return a->global_position();
    return n.global_position() - n.hit_dir;
}

// It turns at once to face where the blow came from.
void face_the_blow(NPCBase& n) {
    // A blow without a clear direction leaves the facing alone.
    if (glm::length(n.hit_dir) > 0.1f) n.face(-n.hit_dir);
}

// Moves along the ground at `v` for `delta` s, with collision.
void slide(NPCBase& n, glm::vec3 v, double delta) {
    n.set_velocity(ground(v));
    n.move_and_slide(delta);
}

// After violence: on its way, and idle when the flight did not take it elsewhere.
void run_from_threat(NPCBase& n, glm::vec3 threat, std::string_view still_in) {
    n.on_route = false;
    n.flee_from(threat);
    if (n.is_in_state(still_in)) n.change_state("Idle");
}

// A missing mark, a missing key or a value that is not a number gives the fallback.
double number_or(const nlohmann::ordered_json& record, const char* key, double fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace

// --- Stagger

void NpcStaggerState::enter() {
    NPCBase& n = *npc();
    t_ = 0.0;
    n.on_route = true;
    n.set_velocity(glm::vec3(0.0f));
    n.play_animation(NPCBase::ANIM_IDLE);
    // A second blow keeps the upright figure of the first.
    if (n.model && !upright_) upright_ = n.model->transform().basis;
    face_the_blow(n);
}

void NpcStaggerState::physics_update(double delta) {
    NPCBase& n = *npc();
    t_ += delta;
    // For power 1 the push starts at 0.45 / 0.5 × 2 = 1.8 m/s and reaches 0 after 0.5 s, which
    // covers 0.45 m.
    const double k = std::min(t_ / DURATION, 1.0);
    // A push that slows linearly to rest, about PUSH × power m in all.
    slide(n, n.hit_dir * static_cast<float>(PUSH * n.hit_power / DURATION * 2.0 * (1.0 - k)), delta);
    if (n.model && upright_) {
        // The sine takes the lean from 0 to its peak at half time and back. Power 2 counts as 1.6,
        // so the peak is 0.48 rad. Each tick tilts the saved upright basis, so leans do not add
        // up.
        const double lean = TILT * std::min(n.hit_power, TILT_POWER_CAP) * std::sin(k * std::numbers::pi);
        engine::Transform3D t = n.model->transform();
        t.basis = *upright_ * glm::mat3_cast(glm::angleAxis(static_cast<float>(lean), glm::vec3(1.0f, 0.0f, 0.0f)));
        n.model->set_transform(t);
    }
    if (k < 1.0) return;
    // Courage alone is not enough: without a living attacker there is nobody to fight, and it
    // runs.
    if (n.brave && n.attacker.alive()) {
        n.change_state("Fight");
        return;
    }
    run_from_threat(n, threat_point(n), "Stagger");
}

void NpcStaggerState::exit() {
    NPCBase& n = *npc();
    if (n.model && upright_) {
        engine::Transform3D t = n.model->transform();
        t.basis = *upright_;
        n.model->set_transform(t);
    }
    // Cleared so that the next stagger saves the figure's basis afresh.
    upright_.reset();
}

// --- Knockdown

void NpcKnockdownState::enter() {
    NPCBase& n = *npc();
    step_ = Step::FALL;
    t_ = 0.0;
    n.on_route = true;
    n.set_velocity(glm::vec3(0.0f));
    slide_ = ground(n.hit_dir) * static_cast<float>(SLIDE);
    face_the_blow(n);
    // Off every query and sensor while it lies: the melee no longer finds it.
    n.set_collision(engine::physics::NO_LAYERS, NPCBase::MASK);
    // Without the clip or a player, the timers alone carry the fall and the lying.
    clip_ = n.anim_player && n.anim_player->has_animation(CLIP);
    if (clip_) {
        n.set_current_animation(CLIP);
        n.anim_player->play(CLIP, 0.1, FALL_RATE);
    }
}

void NpcKnockdownState::physics_update(double delta) {
    NPCBase& n = *npc();
    t_ += delta;
    const float speed = glm::length(slide_);
    if (speed > 0.05f) {
        slide(n, slide_, delta);
        // Shortens the slide by FRICTION × delta and keeps its direction. From 2.2 m/s it lasts
        // about 0.44 s and covers nearly half a metre. The speed test above also keeps this
        // division away from zero.
        slide_ *= std::max(speed - static_cast<float>(FRICTION * delta), 0.0f) / speed;
    } else {
        n.set_velocity(glm::vec3(0.0f));
    }
    switch (step_) {
    case Step::FALL:
        if (t_ >= FALL_TIME) {
            step_ = Step::DOWN;
            t_ = 0.0;
            // Holds the pose it fell into while it lies.
            if (clip_) n.anim_player->pause();
        }
        break;
    case Step::DOWN:
        // The timer runs on under the mark, so once the mark is removed after DOWN_TIME, it rises
        // on the next tick.
        if (t_ >= DOWN_TIME && !n.has_meta(STAY_DOWN)) {
            step_ = Step::RISE;
            t_ = 0.0;
            if (clip_) {
                // The position is read before play and set again after it, so the backward clip
                // starts from the lying pose.
                const double at = n.anim_player->current_animation_position();
                n.anim_player->play(CLIP, 0.1, -RISE_RATE);
                n.anim_player->set_current_position(at);
            }
        }
        break;
    case Step::RISE: {
        const engine::anim::AnimationPlayer* p = n.anim_player;
        // Played backward, the clip is over near its start. Without a clip it counts as up on the
        // first tick of this step, and RISE_LIMIT ends a rise that never gets there.
        const bool up = !clip_ || !p || !p->is_playing() || p->current_animation_position() <= 0.05;
        if (up || t_ >= RISE_LIMIT) {
            n.set_current_animation("");
            run_from_threat(n, threat_point(n), "Knockdown");
        }
        break;
    }
    }
}

void NpcKnockdownState::exit() {
    NPCBase& n = *npc();
    // Gives back the layer that enter took away, so that queries find it again.
    n.set_collision(NPCBase::LAYER, NPCBase::MASK);
    if (n.anim_player) n.anim_player->set_speed_scale(1.0);
    n.hit_count = 0;
    // Its hands are free again; what it dropped stays where it fell.
    n.set_down(false);
    n.refresh_arm_mode();
}

// --- Fight

void NpcFightState::enter() {
    NPCBase& n = *npc();
    punches_ = 0;
    t_ = 0.0;
    swinging_ = false;
    counted_ = false;
    swing_ = 0.0;
    pause_ = FIRST_PAUSE;
    const nlohmann::ordered_json& mark = n.get_meta(HOSTILE);
    tuning_ = Tuning{};
    // An empty mark does not make the fighter hostile.
    tuning_.hostile = mark.is_object() && !mark.empty();
    tuning_.punches = static_cast<int>(number_or(mark, "coups", MAX_PUNCHES));
    tuning_.duration = number_or(mark, "duree", MAX_TIME);
    tuning_.give_up = number_or(mark, "abandon", GIVE_UP);
    tuning_.speed = number_or(mark, "vitesse", APPROACH_SPEED);
    tuning_.damage = number_or(mark, "degats", DAMAGE);
    n.on_route = true;
    n.set_velocity(glm::vec3(0.0f));
    // Forgets the last clip, so show starts the idle even if the previous fight ended on it.
    clip_ = {};
    show(NPCBase::ANIM_IDLE);
    if (NpcArmPose* arm = n.ensure_arm_pose()) {
        arm->punch = 0.0f;
        arm->mode = NpcArmPose::Mode::FIGHT;
    }
}

void NpcFightState::show(std::string_view clip) {
    // Called every tick, so only a change of clip reaches play_animation.
    if (clip == clip_) return;
    clip_ = clip;
    npc()->play_animation(clip);
}

void NpcFightState::set_punch(double value) {
    if (NpcArmPose* arm = npc()->arm_pose) arm->punch = static_cast<float>(value);
}

// Checks the reasons to stop first, then turns to the attacker, and then does one of three things:
// carries on a swing, closes the distance, or waits out the pause before the next swing. A started
// swing goes on even if the attacker steps out of reach.
void NpcFightState::physics_update(double delta) {
    NPCBase& n = *npc();
    t_ += delta;
    engine::Node3D* foe = n.attacker.get();
    // Having thrown the last punch, it still brings its arm back before leaving; the time limit
    // cuts in even during a swing.
    if (!foe || t_ > tuning_.duration || (tuning_.punches > 0 && punches_ >= tuning_.punches && !swinging_)) {
        break_off();
        return;
    }
    const glm::vec3 to = ground(foe->global_position() - n.global_position());
    const double d = glm::length(to);
    if (d > tuning_.give_up || !n.violence_allowed()) {
        break_off();
        return;
    }
    if (d > 0.05) n.turn_toward(to, std::min(1.0, 10.0 * delta));
    if (swinging_) {
        swing_ += delta;
        // The punch value falls from 0 to about -0.22 during the draw back, then climbs from -0.25
        // toward 1 at WINDUP.
        if (swing_ < WINDUP) {
            // The fist draws back, then strikes.
            set_punch(swing_ < DRAW_BACK ? -0.25 * std::sin(swing_ / WINDUP * std::numbers::pi / 2.0)
                                         : -0.25 + 1.25 * (swing_ - DRAW_BACK) / (WINDUP - DRAW_BACK));
            return;
        }
        if (!counted_) {
            // Set on the first tick past WINDUP, so a swing counts once, and a miss uses up a
            // punch too.
            counted_ = true;
            ++punches_;
            // Distance is measured as the punch lands, so an attacker who has moved beyond 1.65 m
            // is missed.
            if (d <= REACH + HIT_MARGIN) {
                if (auto* melee = dynamic_cast<PlayerMelee*>(foe->find_child(PlayerMelee::NODE_NAME))) {
                    (void)melee->receive_hit(&n, tuning_.damage);
                }
            }
        }
        set_punch(std::max(0.0, 1.0 - (swing_ - WINDUP) / RECOVER));
        if (swing_ >= WINDUP + RECOVER) {
            swinging_ = false;
            pause_ = PAUSE;
            set_punch(0.0);
        }
        return;
    }
    if (d > REACH) {
        show(tuning_.speed > RUN_CLIP_SPEED ? NPCBase::ANIM_FLEEING : NPCBase::ANIM_WALKING);
        // Aims to stop at 0.9 × REACH, about 1.22 m, clearly inside the swinging distance. From
        // 1.4 m a step of 0.2 m is cut to about 0.185 m; dividing by delta turns it back into a
        // speed.
        const double step = std::min(tuning_.speed * delta, d - 0.9 * REACH);
        slide(n, to / static_cast<float>(d) * static_cast<float>(step / delta), delta);
        n.set_velocity(glm::vec3(0.0f));
        if (tuning_.hostile) {
            const glm::vec3 p = n.global_position();
            // slide drops vertical motion, so the height is set here. The point is raised by 1 m
            // because height_at looks downward from about there.
            n.set_global_position({p.x, static_cast<float>(NpcGround::height_at(p + glm::vec3(0.0f, 1.0f, 0.0f))), p.z});
        }
        return;
    }
    show(NPCBase::ANIM_IDLE);
    // Counts only within reach, so an approach does not use up the pause.
    pause_ -= delta;
    if (pause_ <= 0.0) {
        swinging_ = true;
        counted_ = false;
        swing_ = 0.0;
    }
}

void NpcFightState::break_off() {
    NPCBase& n = *npc();
    if (tuning_.hostile) {
        // Its owner decides what follows.
        n.on_route = true;
        n.set_wait_reason("ride");
        if (n.is_in_state("Fight")) n.change_state("Wait");
        return;
    }
    const engine::Node3D* foe = n.attacker.get();
    // With the attacker gone, its own position stands in for the threat.
    const glm::vec3 threat = foe ? foe->global_position() : n.global_position();
    // No longer brave, it runs from the next stagger instead of fighting again.
    n.brave = false;
    n.hit_count = 0;
    run_from_threat(n, threat, "Fight");
}

void NpcFightState::exit() {
    NPCBase& n = *npc();
    // Leaving in mid-swing would otherwise keep the fist extended.
    set_punch(0.0);
    n.refresh_arm_mode();
}

}  // namespace game
