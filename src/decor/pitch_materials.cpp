#include "src/decor/pitch_materials.h"

#include <mutex>

#include "src/temps/season.h"

namespace game {
namespace {

struct State {
    std::mutex lock;
    glm::dvec3 factor{1.0};
    bool following = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void PitchMaterials::apply_grass_tint(glm::dvec3 k) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.factor = (glm::dvec3(1.0) + k) * 0.5;
}

glm::dvec3 PitchMaterials::grass_factor() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.factor;
}

void PitchMaterials::follow_season() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (s.following) return;
        s.following = true;
    }
    Season::changed().connect([](const SeasonChange& change) { apply_grass_tint(change.grass_tint); });
}

void PitchMaterials::clear() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.factor = glm::dvec3(1.0);
}

}  // namespace game
