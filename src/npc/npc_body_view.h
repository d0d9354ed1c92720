#pragma once
// NpcBodyView: the node "Visual" under a pedestrian body, holding its visible person (model,
// skeleton, animation player, accessories, dog). The physics body is the walking point the
// states move; each physics tick the view asks the gait follower where a walker after that
// point stands, places itself there in the body's frame, moves the body's collision shape with
// it, picks idle or the moving clip by the follower's speed and sets the playback rate so that
// the feet match the ground. Far pedestrians follow on one tick in three; hidden, seated or
// non-walking ones are glued back onto their body. With the follower switched off
// (`NpcGait::enabled` false) the view stays glued and clips switch at once, from their start.
// Main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene3d/node3d.h"
#include "src/npc/npc_gait.h"

namespace game {

class NPCBase;

class NpcBodyView : public engine::Node3D {
public:
    static constexpr std::array<std::string_view, 6> LOCO_STATES = {"Idle", "Walking", "Stroll", "Wait", "Escape", "Fleeing"};
    static constexpr std::array<std::string_view, 3> LOCO_CLIPS = {"idle", "walking", "fleeing"};
    static constexpr double BLEND_WALK = 0.25;   // s into the moving clip
    static constexpr double BLEND_IDLE = 0.3;    // s into idle
    static constexpr double BLEND_OTHER = 0.12;  // s into any clip asked directly
    static constexpr double SETTLE_SPEED = 2.0;  // m/s back onto the body once released
    static constexpr double SETTLE_TURN = 200.0;  // °/s
    static constexpr int FAR_EVERY = 3;          // a far view follows on one tick in three
    static constexpr double SHAPE_STEP = 0.04;   // m of view move (x + z) that moves the shape
    static constexpr double GUIDE_SMOOTHING = 0.25;
    static constexpr double DOG_STRIDE = 1.35;   // m/s of the dog's walk at rate 1
    static constexpr std::string_view HIPS_BONE = "mixamorig_Hips";

    // Measures the follow cost: every follow adds its µs to `cost_usec`.
    static inline bool measure = false;
    static inline double cost_usec = 0.0;

    NpcBodyView() : engine::Node3D("Visual") {}

    // Moves `model` under a new "Visual" child of `npc` (keeping its local transform) and sets
    // the view up; the view, or nullptr without a model.
    static NpcBodyView* attach(NPCBase& npc, engine::Node3D* model);
    void setup(NPCBase& npc);
    // The walking and running gaits, picked from `rng` in that order.
    void set_gait(engine::Rng& rng, std::string_view behaviour);
    // The stride speeds of this rig, measured once per rig key.
    void measure_strides();
    // m/s at which `clip` ("walking", "fleeing") does not slide, at the model's current size.
    [[nodiscard]] double stride_speed(std::string_view clip) const;

    // How states ask for a clip ("idle", "walking", "fleeing", "dead").
    void play(std::string_view clip);
    // Shows "npc/<clip>" with a cross-fade of `blend` s.
    void show_clip(std::string_view clip, double blend = 0.0);
    // The per-tick update, after the body's state and step aside.
    void follow(double delta);
    // The view steers and followed within the last two ticks.
    [[nodiscard]] bool drives() const;
    // Glued back onto the physics body at once.
    void snap();
    // Where the pedestrian is seen.
    [[nodiscard]] glm::vec3 body_position() const { return global_position(); }
    // "<event> il y a <n> pas ; écart au point <lag> m".
    [[nodiscard]] std::string debug_state() const;

    [[nodiscard]] const NpcGait& gait() const { return gait_; }
    [[nodiscard]] NpcGait& gait() { return gait_; }
    [[nodiscard]] std::string_view last_event() const { return last_event_.data(); }
    [[nodiscard]] std::string_view request() const { return request_; }
    [[nodiscard]] bool is_free() const { return free_; }
    [[nodiscard]] bool is_resting() const { return resting_; }
    [[nodiscard]] const std::string& stride_key() const { return stride_key_; }
    [[nodiscard]] const GaitTable& walk_params() const { return walk_params_; }
    [[nodiscard]] const GaitTable& run_params() const { return run_params_; }

protected:
    void _physics_process(double delta) override;

private:
    [[nodiscard]] bool steers() const;
    [[nodiscard]] int64_t tick() const;
    void settle(double delta);
    void animate();
    void place_shape();
    void event(const char* text);
    void set_local(glm::vec3 offset, double yaw);

    NPCBase* npc_ = nullptr;
    NpcGait gait_;
    GaitTable walk_params_;
    GaitTable run_params_;
    std::string_view request_ = "idle";
    std::string_view moving_ = "walking";
    bool walking_ = false;
    bool running_ = false;
    bool free_ = true;
    std::optional<glm::vec3> prev_guide_;
    double guide_speed_ = 0.0;  // m/s, smoothed
    double last_yaw_ = 0.0;
    glm::vec2 shape_at_{0.0f};  // view (x, z) at the last shape placement
    glm::vec3 offset_{0.0f};    // local position of the view
    double local_yaw_ = 0.0;    // rad, local turn of the view
    std::string_view shown_;    // short name on show, "" none
    std::string shown_full_;
    double stride_ = 1.35;
    double cadence_ = -1.0;
    double acc_ = 0.0;
    int stagger_ = 0;
    std::string stride_key_;
    bool resting_ = false;
    int64_t last_follow_ = -100;
    std::optional<double> start_yaw_;
    std::array<char, 96> last_event_{};
    int64_t event_tick_ = -100;
    int prev_tier_ = -1;
};

}  // namespace game
