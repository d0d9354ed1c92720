#pragma once
// RainLayer: a further emitter of the rain, placed round the eye by the rain itself: the far
// layer filling the distance with wide faint streaks, or the near layer, a few drops right in
// front of the eye. It holds its own copies of the rain's fall settings and drop material and
// applies the rain's drop style with its own factors.

#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/render/particles_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/particles3d.h"
#include "src/temps/rain_levels.h"

namespace game {

class RainLayer : public engine::Particles3D {
public:
    RainLayer();

    // Names the layer, sets its count, lifetime, bounds and copies of the two base materials.
    void setup(std::string_view layer_name, int count, glm::vec3 extents, double max_fall,
               const engine::render::ParticlesSettings& fall_base, const engine::Material& drop_base);
    // Sends the style to its copies with its own factors.
    void apply_style(const DropStyle& style);
    // Sends changed fall settings (the direction) to the emitter.
    void send_fall() { retune(fall); }

    engine::render::ParticlesSettings fall;  // its copy of the rain's fall settings
    std::shared_ptr<engine::Material> drop;  // its copy of the rain's drop material
    double streak_scale = 1.0;
    double opacity_scale = 1.0;
    double fixed_width = 0.0;                // > 0: the drop width used instead of the style's
    double center_height = 0.0;              // m of the layer's box centre above the eye
    glm::vec3 extents{0.0f};

private:
    std::shared_ptr<engine::Mesh> quad_;
};

}  // namespace game
