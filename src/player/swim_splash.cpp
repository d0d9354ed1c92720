// SwimMotion's splash: the spray of a body falling into the water or crossing the water line.

#include <algorithm>

#include "src/audio/footstep_audio.h"
#include "src/player/burst_particles.h"
#include "src/player/player.h"
#include "src/player/swim_motion.h"

namespace game {

// Falls up to 2.4 m/s share the minimum of 0.3 and those from 12 m/s share the maximum of 1.5; 4
// m/s gives 0.5, and so 44 particles in splash().
float SwimMotion::splash_strength(float speed) { return std::clamp(speed / 8.0f, 0.3f, 1.5f); }

engine::Node3D* SwimMotion::splash(Player& player, glm::vec3 at, float speed) {
    const float s = splash_strength(speed);
    engine::render::ParticlesSettings p;
    p.amount = static_cast<uint32_t>(24 + 40 * s);
    p.lifetime = 0.6f + 0.5f * s;
    p.explosiveness = 0.9f;
    p.direction = {0.0f, 1.0f, 0.0f};
    p.spread = 30.0f;
    p.velocity_min = 1.5f + 2.0f * s;
    p.velocity_max = 3.0f + 4.0f * s;
    p.gravity = {0.0f, -9.8f, 0.0f};
    p.scale_min = 0.6f;
    p.scale_max = 1.4f;
    p.fade_out = true;
    auto burst = std::make_unique<BurstParticles>("Splash", p, glm::vec2(0.07f), glm::vec4(0.92f, 0.95f, 1.0f, 0.75f));
    // The pointer is taken before the move because the tree owns the node afterwards; the caller
    // gets it without ownership.
    BurstParticles* out = burst.get();
    // Attached beside the player where possible, so the spray stays where the body hit and does
    // not follow the swimmer.
    engine::Node* parent = player.parent() ? player.parent() : &player;
    parent->add_child(std::move(burst));
    out->set_global_position(at);
    out->set_emitting(true);
    if (FootstepAudio* steps = player.footstep_audio()) steps->play_step("water", "land", s);
    return out;
}

}  // namespace game
