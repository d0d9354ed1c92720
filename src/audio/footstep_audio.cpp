#include "src/audio/footstep_audio.h"

#include <algorithm>

namespace game {

void FootstepAudio::play_step(std::string_view surface, std::string_view gait, float intensity) {
    ++steps_played_;
    // assign() reuses the strings' storage: a step allocates nothing once names were seen.
    last_surface_.assign(surface);
    last_gait_.assign(gait);
    last_intensity_ = std::clamp(intensity, MIN_INTENSITY, MAX_INTENSITY);
}

}  // namespace game
