/*
 * Adds sound, camera movement and water drips to a climb. attach creates the node under the ladder
 * and connects it to the ladder's signals; the handlers act at once or set timers that _process
 * advances. Two values steer _process: blend_time_, where a negative value means no camera swing
 * is under way, and drip_left_, the seconds of dripping left. The clank sound is computed in code
 * once and shared.
 */
#include "src/player/ladder_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/rng.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/burst_particles.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/swim_motion.h"

namespace game {
namespace {

constexpr double PI = 3.14159265358979;
constexpr const char* STEPS_BUS = "Pas";
constexpr float SOUND_DB = -14.0f;
constexpr float SOUND_REACH = 25.0f;  // m

}  // namespace

LadderEffects::LadderEffects() : Node(NODE_NAME) {}

LadderEffects::~LadderEffects() = default;

LadderEffects* LadderEffects::attach(PlayerLadder& ladder) {
    auto* fx = ladder.emplace_child<LadderEffects>();
    fx->player_ = ladder.player();
    ladder.climb_started.connect(fx, [fx](const QuayAccess&, bool) {
        if (const engine::SpringArm3D* arm = fx->player_ ? fx->player_->spring_arm() : nullptr) {
            // Saved before the swing begins, since climb_finished blends back to this length.
            fx->arm_before_ = arm->settings().length;
            fx->swing_to(CAMERA_YAW, CAMERA_ARM);
        }
    });
    ladder.climb_finished.connect(fx, [fx](const QuayAccess&, bool) {
        // A player who is driving or riding by now keeps the current camera, so the swing back
        // can't disturb that view.
        if (!fx->player_ || fx->player_->is_driving() || fx->player_->riding_tram()) return;
        fx->swing_to(0.0f, fx->arm_before_);
    });
    ladder.grabbed.connect(fx, [fx](const QuayAccess&, bool) { fx->clank(0.9f); });
    // Positive values ring at -18.3 dB, the rest at -22.5 dB; the grab is loudest at -13.4 dB.
    ladder.rung_stepped.connect(fx, [fx](double above) { fx->clank(above > 0.0 ? 0.55f : 0.25f); });
    ladder.surface_crossed.connect(fx, [fx](glm::vec3 at, bool leaving) {
        if (!fx->player_) return;
        (void)SwimMotion::splash(*fx->player_, at, leaving ? 2.6f : 1.6f);
        if (leaving) fx->start_drips();
        else fx->stop_drips();
    });
    return fx;
}

void LadderEffects::_enter_tree() {
    Node::_enter_tree();
    set_process(true);
    // Entering the tree again keeps the sound player built the first time.
    if (sound_) return;
    engine::audio::AudioPlayer3DSettings s;
    s.player.volume_db = SOUND_DB;
    s.player.bus = engine::audio::AudioServer::has_bus(STEPS_BUS) ? STEPS_BUS : "Master";
    s.max_distance = SOUND_REACH;
    sound_ = std::make_unique<engine::audio::AudioPlayer3D>(s);
    sound_->set_clip(clank_stream());
}

float LadderEffects::clank_volume_db(float strength) { return -26.0f + 14.0f * std::clamp(strength, 0.0f, 1.0f); }

void LadderEffects::clank(float strength) {
    if (!sound_ || !is_inside_tree() || !player_) return;
    // The seed includes a running count, so the pitch varies from clank to clank yet is the same
    // for the same count.
    engine::Rng rng(engine::mix_seed(0x6c61646465ULL, draws_++));
    sound_->set_position(player_->global_position() + glm::vec3(0.0f, 1.2f, 0.0f));
    sound_->set_pitch(static_cast<float>(rng.range(0.9, 1.15)));
    sound_->set_volume_db(clank_volume_db(strength));
    sound_->play();
    ++clanks_;
}

std::vector<std::int16_t> LadderEffects::clank_samples() {
    std::vector<std::int16_t> out(CLANK_SAMPLES);
    for (int i = 0; i < CLANK_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / CLANK_RATE;
        // Three partials sum to at most 1.25, hence the clamp. The decay falls to about a third
        // after 26 ms, and the 1 ms ramp starts the wave from zero without a click. Scaling by
        // 30000 stays inside the 16-bit limit of 32767.
        const double tone = 0.6 * std::sin(2 * PI * 1740 * t) + 0.3 * std::sin(2 * PI * 2910 * t) +
                            0.35 * std::sin(2 * PI * 620 * t);
        const double v = std::clamp(tone * std::exp(-42.0 * t) * std::min(1.0, t / 0.001), -1.0, 1.0) * 30000.0;
        out[static_cast<size_t>(i)] = static_cast<std::int16_t>(v);
    }
    return out;
}

const std::shared_ptr<const engine::audio::AudioClip>& LadderEffects::clank_stream() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip =
        engine::audio::AudioClip::from_pcm16(clank_samples(), {.channels = 1, .rate = CLANK_RATE});
    return clip;
}

void LadderEffects::swing_to(float yaw, float length) {
    if (!player_ || !player_->spring_arm()) return;
    // Starts from the camera as it is now, so a swing that interrupts another goes on without a
    // jump.
    from_yaw_ = player_->camera_yaw();
    from_arm_ = player_->spring_arm()->settings().length;
    to_yaw_ = yaw;
    to_arm_ = length;
    blend_time_ = 0.0;
}

void LadderEffects::_process(double delta) {
    if (drip_left_ > 0.0) {
        drip_left_ -= delta;
        if (drip_left_ <= 0.0 && drips_) drips_->set_emitting(false);
    }
    if (blend_time_ < 0.0 || !player_ || !player_->spring_arm()) return;
    blend_time_ += delta;
    const double u = std::clamp(blend_time_ / CAMERA_TIME, 0.0, 1.0);
    // Cosine easing, slow at both ends: a quarter of the way through the time k is about 0.15, and
    // halfway it is 0.5.
    const float k = static_cast<float>(0.5 - 0.5 * std::cos(PI * u));
    player_->set_camera_yaw(from_yaw_ + (to_yaw_ - from_yaw_) * k);
    player_->spring_arm()->set_length(from_arm_ + (to_arm_ - from_arm_) * k);
    // Ends the blend, after which _process no longer writes the yaw and arm length and other code
    // can set them.
    if (u >= 1.0) blend_time_ = -1.0;
}

void LadderEffects::start_drips() {
    if (!player_) return;
    if (!drips_) {
        engine::render::ParticlesSettings p;
        p.amount = 26;
        p.lifetime = 0.9f;
        p.one_shot = false;
        p.explosiveness = 0.0f;
        p.direction = {0.0f, -1.0f, 0.0f};
        p.spread = 12.0f;
        p.velocity_min = 0.2f;
        p.velocity_max = 0.8f;
        p.gravity = {0.0f, -9.8f, 0.0f};
        auto drips = std::make_unique<BurstParticles>("Drips", p, glm::vec2(0.025f, 0.07f), glm::vec4(0.9f, 0.94f, 1.0f, 0.7f));
        drips->set_position({0.0f, 0.9f, 0.0f});
        // The reference is taken before ownership moves to the player, as the local pointer is
        // empty afterwards. Later calls reuse this emitter.
        drips_ = engine::ObjectRef<BurstParticles>(drips.get());
        player_->add_child(std::move(drips));
    }
    drips_->set_emitting(true);
    drip_left_ = DRIP_TIME;
}

BurstParticles* LadderEffects::drips() const { return drips_.get(); }

void LadderEffects::stop_drips() {
    drip_left_ = 0.0;
    if (drips_) drips_->set_emitting(false);
}

}  // namespace game
