/*
 * Sets up one extra volume of drops from the main rain's settings and drop material, then re-tunes
 * it as the style changes. setup() must come before apply_style(), which edits the settings and
 * material copy stored there.
 */
#include "src/temps/rain_layer.h"

#include <algorithm>
#include <string>

#include "src/temps/rain.h"

namespace game {

RainLayer::RainLayer() : engine::Particles3D("RainLayer", engine::render::ParticlesSettings{}) {}

void RainLayer::setup(std::string_view layer_name, int count, glm::vec3 half, double max_fall,
                      const engine::render::ParticlesSettings& fall_base, const engine::Material& drop_base) {
    set_name(std::string(layer_name));
    extents = half;
    fall = fall_base;
    fall.amount = static_cast<uint32_t>(std::max(count, 0));
    // Long enough for a drop born at the top of the box to cross it and fall max_fall further at
    // MIN_SPEED: half.y 5 and max_fall 8 give 18 / 6 = 3 s.
    fall.lifetime = static_cast<float>((2.0 * half.y + max_fall) / Rain::MIN_SPEED);
    fall.preprocess = fall.lifetime;
    fall.emission_box = half;
    fall.collide = false;
    set_settings(fall);
    set_cast_shadows(engine::render::ShadowCasting::off);
    const float wide = std::max(half.x, half.z) + 25.0f;
    const float drop_reach = static_cast<float>(Rain::MAX_SPEED) * fall.lifetime;
    set_visibility_box({{-wide, -(half.y + drop_reach), -wide}, {wide, half.y + 2.0f, wide}});
    drop = engine::Material::copy_with_shader(drop_base, drop_base.shader());
    quad_ = Rain::drop_quad(drop ? drop->id() : engine::render::MaterialId{});
    set_mesh(quad_);
}

void RainLayer::apply_style(const DropStyle& style) {
    // Speeds spread 15% either side of the style's: 8 m/s gives 6.8 to 9.2.
    fall.velocity_min = static_cast<float>(0.85 * style.speed);
    fall.velocity_max = static_cast<float>(1.15 * style.speed);
    retune(fall);
    if (!drop) return;
    drop->set_param("streak", static_cast<float>(style.streak * streak_scale));
    // A positive fixed_width overrides the style's width.
    drop->set_param("drop_width", static_cast<float>(fixed_width > 0.0 ? fixed_width : style.width));
    drop->set_param("opacity", static_cast<float>(style.opacity * opacity_scale));
}

}  // namespace game
