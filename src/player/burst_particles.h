#pragma once
// BurstParticles: the player's sprays and drips, square particles of one colour. A one-shot
// burst frees itself once its particles are gone; a steady one emits while `set_emitting(true)`.

#include "engine/scene3d/particles3d.h"

namespace game {

class BurstParticles : public engine::Particles3D {
public:
    // `size`: the quad's width and height, m.
    BurstParticles(std::string name, engine::render::ParticlesSettings settings, glm::vec2 size, glm::vec4 color);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    glm::vec2 size_;
    glm::vec4 color_;
    double age_ = 0.0;  // s in the tree
};

}  // namespace game
