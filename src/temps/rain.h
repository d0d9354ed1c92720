#pragma once
// Rain: the falling rain round whatever camera is active, the node "Rain" the clock adds as its
// child. A main volume of streak drops follows the eye and runs ahead of its motion; the far
// and near layers, the veil (an open cylinder of 30 m round the eye) and the splashes come with
// the quality level. The drop style follows the intensity ("bruine", "pluie", "averse"), the
// fall leans with the wind, the colour follows the daylight. Rain stays out of covered places:
// the whole effect hides while the eye stands in a registered shelter, the drops end on a height
// map of the roofs and ground round the eye, and on a box round the vehicle the player is in.
// It drives the rain sound.
//
// Our particles are simulated on the CPU by the renderer: the "fall material" of a GPU emitter
// is the emitter's settings here, and what a fall shader would do (the box, the direction,
// the speeds, collisions, splashes through the sub-emitter) is the particle system's work.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/particles_settings.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/particles_collision3d.h"
#include "src/audio/rain_sound.h"
#include "src/temps/rain_layer.h"
#include "src/temps/rain_levels.h"

namespace engine::render {
class RenderServer;
}

namespace game {

class Rain : public engine::Particles3D {
public:
    static constexpr const char* NODE_NAME = "Rain";
    // The main volume, metres and seconds, relative to the eye's height.
    static constexpr double AREA = 30.0;
    static constexpr double TOP = 10.0;
    static constexpr double EMIT_LOW = -1.0;
    static constexpr double BOTTOM = 4.0;
    static constexpr double EMIT_CENTER = (TOP + EMIT_LOW) / 2.0;
    static constexpr double EMIT_HALF = (TOP - EMIT_LOW) / 2.0;
    static constexpr double MIN_SPEED = 6.0;
    static constexpr double MAX_SPEED = 9.5;
    static constexpr double LIFETIME = (TOP + BOTTOM) / MIN_SPEED;
    static constexpr double AHEAD = 2.0;
    static constexpr double LEAD_S = LIFETIME / 2.0;
    static constexpr double LEAD_MAX = 25.0;
    static constexpr double LAYER_LEAD_SPEED = 20.0;  // m/s: the layers anticipate no faster motion
    static constexpr double JUMP_SPEED = 80.0;        // m/s: faster is a cut, not a motion
    static constexpr double TILT_CALM = 0.05;
    static constexpr double TILT_STRONG = 0.28;
    static constexpr double WIND_STRONG = 1.95;
    static constexpr double HF_SIZE = 48.0;
    static constexpr double HF_STEP = 4.0;
    static constexpr double HF_PROBE_SPACING = 1.0;  // m between the rays that read the roofs
    static constexpr int HF_PROBES_PER_FRAME = 512;
    static constexpr double FAR_AREA = 110.0;
    static constexpr double FAR_NEAR = 14.0;
    static constexpr double FAR_TOP = 30.0;
    static constexpr double FAR_BOTTOM = 8.0;
    static constexpr double NEAR_BOX = 2.5;
    static constexpr double VEIL_RADIUS = 30.0;
    static constexpr double VEIL_HEIGHT = 60.0;
    static constexpr double VEIL_ALPHA = 0.35;
    static constexpr double SPREAD_DEG = 3.0;
    static constexpr double SPLASH_LIFETIME = 0.35;
    static constexpr double SPLASH_SIZE = 0.22;
    static constexpr double COLLISION_SIZE = 0.05;
    static constexpr glm::dvec3 DROP_COLOR{0.7, 0.74, 0.8};
    static constexpr double MIN_BRIGHTNESS = 0.12;
    static constexpr int WARM_UP_FRAMES = 3;

    // Set by nobody in the game: the refracting drop shader is used only when this is true and
    // the level allows it.
    static inline bool refraction_allowed = false;

    // Builds everything for quality preset `preset` on the renderer `rendering_method`; hidden
    // and not emitting until `set_raining(true)`.
    explicit Rain(std::string_view preset = "moyen", std::string_view rendering_method = {});
    ~Rain() override;

    void set_intensity(double k);
    void set_brightness(double b);
    // Assigning, even the same value, re-applies the active state.
    void set_raining(bool on);
    [[nodiscard]] bool raining() const { return raining_; }
    [[nodiscard]] bool sheltered() const { return sheltered_; }
    // What a viewer gets of the rain: it falls and its drops are drawn, unless the camera stands
    // under a roof (then they are hidden on purpose).
    [[nodiscard]] bool falling() const;
    [[nodiscard]] double intensity() const { return intensity_; }
    [[nodiscard]] double brightness() const { return brightness_; }
    // Builds the veil when it is missing and refreshes the colours.
    void add_veil();

    // The parts; any may be missing but the sound.
    [[nodiscard]] engine::ParticlesCollisionHeightField3D* heightfield() const { return heightfield_.get(); }
    [[nodiscard]] engine::Particles3D* splash() const { return splash_.get(); }
    [[nodiscard]] engine::MeshInstance3D* veil() const { return veil_.get(); }
    [[nodiscard]] RainLayer* far() const { return far_.get(); }
    [[nodiscard]] RainLayer* near() const { return near_.get(); }
    [[nodiscard]] engine::ParticlesCollisionBox3D* vehicle_box() const { return vehicle_box_.get(); }
    [[nodiscard]] RainSound& sound() const { return *sound_.get(); }
    [[nodiscard]] const RainLevel& level() const { return *level_; }
    [[nodiscard]] int drop_count() const { return drops_; }
    // The materials: the main drop's, the splash's, the veil's (null when missing).
    [[nodiscard]] const std::shared_ptr<engine::Material>& drop_material() const { return drop_material_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& splash_material() const { return splash_material_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& veil_material() const { return veil_material_; }
    // The main fall settings as last sent.
    [[nodiscard]] const engine::render::ParticlesSettings& fall() const { return fall_; }
    // The quad the drops are drawn with, and whether it is laid along the velocity.
    [[nodiscard]] const std::shared_ptr<engine::Mesh>& drop_mesh() const { return drop_mesh_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& drawn_material() const { return drawn_material_; }
    // Draws the drops with `mesh`, whose surface carries `material` (kept with it).
    void set_drop_mesh(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material);
    [[nodiscard]] bool aligned_to_velocity() const { return fall_.align_to_velocity; }
    void set_aligned_to_velocity(bool on);
    [[nodiscard]] glm::dvec3 smoothed_velocity() const { return velocity_; }
    [[nodiscard]] int warm_up() const { return warm_up_; }

    // One frame of `delta` seconds (the node's process).
    void step(double delta);

    // --- pure, class-level
    [[nodiscard]] static DropStyle drop_style(double k) { return RainLevels::drop_style(k); }
    // The fall direction for the wind's strength and unit direction (x, z), not normalised.
    [[nodiscard]] static glm::dvec3 wind_direction(double strength, glm::dvec2 direction);
    // The centre of the main box for the eye at `camera`, looking along `view`, moving at
    // `velocity` (smoothed).
    [[nodiscard]] static glm::dvec3 volume_center(glm::dvec3 camera, glm::dvec3 view, glm::dvec3 velocity);
    // Where the height map stands for the main box centred at `center`: 4 m steps.
    [[nodiscard]] static glm::dvec3 heightfield_center(glm::dvec3 center);
    // The vehicle's box in its own frame: its enabled collision shapes under physics bodies,
    // else its visible meshes; empty without either.
    [[nodiscard]] static engine::render::Aabb vehicle_aabb(const engine::Node3D& vehicle);
    // The effect's drop shader, plain or refracting.
    [[nodiscard]] engine::render::ShaderId drop_shader(bool refract) const;
    // The 1 m × 1 m quad the drops are drawn with, carrying `material`.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> drop_quad(engine::render::MaterialId material);

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override { step(delta); }

private:
    void apply_style(const DropStyle& style);
    void refresh_direction();
    void refresh_colours();
    void apply_active();
    void build_layer(bool far, int count);
    void build_heightfield(int resolution);
    void build_splashes(int count);
    void update_vehicle_box();
    void remove_vehicle_box();
    void send_pixel_angle(double angle);

    struct Shaders {
        engine::render::ShaderId drop, drop_refract, splash, veil;
    };
    engine::render::RenderServer* server_ = nullptr;  // the renderer the shaders belong to
    Shaders shaders_;
    const RainLevel* level_ = nullptr;
    int drops_ = 0;
    bool raining_ = false;
    bool sheltered_ = false;
    double intensity_ = 0.0;
    double brightness_ = 1.0;
    engine::render::ParticlesSettings fall_;
    std::shared_ptr<engine::Material> drop_material_;
    std::shared_ptr<engine::Material> splash_material_;
    std::shared_ptr<engine::Material> veil_material_;
    std::shared_ptr<engine::Mesh> drop_mesh_;
    std::shared_ptr<engine::Material> drawn_material_;  // the material of the drawn quad
    std::shared_ptr<engine::Mesh> splash_mesh_;
    std::shared_ptr<engine::Mesh> veil_mesh_;
    engine::ObjectRef<engine::ParticlesCollisionHeightField3D> heightfield_;
    engine::ObjectRef<engine::Particles3D> splash_;
    engine::ObjectRef<engine::MeshInstance3D> veil_;
    engine::ObjectRef<RainLayer> far_;
    engine::ObjectRef<RainLayer> near_;
    engine::ObjectRef<RainSound> sound_;
    engine::ObjectRef<engine::ParticlesCollisionBox3D> vehicle_box_;
    engine::ObjectRef<engine::Node3D> box_vehicle_;  // the vehicle carrying the box
    bool box_vehicle_set_ = false;                   // a vehicle (possibly boxless) is remembered
    std::optional<glm::dvec3> last_camera_;
    glm::dvec3 velocity_{0.0};
    int warm_up_ = 0;
    double pixel_angle_ = -1.0;
    glm::dvec3 sent_direction_{0.0};
    bool compatibility_ = true;
};

}  // namespace game
