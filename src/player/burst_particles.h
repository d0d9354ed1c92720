#pragma once
// BurstParticles: a node that shows one particle emitter of the renderer at its place (spray,
// drips). A one-shot burst frees itself once its particles are gone; a steady one emits while
// `set_emitting(true)`. Without a renderer it does nothing.

#include <memory>

#include "engine/render/particles_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Mesh;
}

namespace game {

class BurstParticles : public engine::Node3D {
public:
    // `size`: the quad's width and height, m; `free_after`: s after which a one-shot burst frees itself.
    BurstParticles(std::string name, engine::render::ParticlesSettings settings, glm::vec2 size, glm::vec4 color);
    ~BurstParticles() override;

    void set_emitting(bool on);
    [[nodiscard]] bool emitting() const { return emitting_; }
    [[nodiscard]] const engine::render::ParticlesSettings& settings() const { return settings_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _global_transform_changed() override;

private:
    void start();

    engine::render::ParticlesSettings settings_;
    glm::vec2 size_;
    glm::vec4 color_;
    std::shared_ptr<engine::Mesh> mesh_;
    engine::render::ParticlesId particles_;
    double age_ = 0.0;       // s since the shot
    bool emitting_ = false;
};

}  // namespace game
