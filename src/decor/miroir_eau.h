#pragma once
// MiroirEau: the water mirror's behaviour, a child of the "miroir_eau" landmark's body, so its
// horizontal frame is the plan frame (plan point [x, y] at local (x, −y)). Every frame it asks
// MiroirEauCycle what the mirror does at the game hour and month and drives the slab's film,
// wetness and ripples, the nozzles' glow, the mist, and the four LED lights of the evening; the
// mist, the jets and the lights fade in and out. Captures force a phase and a month with the
// viewpoint's "miroir" and "mois". Main thread.

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/render/material_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"
#include "src/decor/miroir_eau_cycle.h"
#include "src/essais/contracts/capture_contracts.h"

namespace engine {
namespace render {
class RenderServer;
}
class Light3D;
class Material;
class Particles3D;
}  // namespace engine

namespace game {

class WaterZones;
class WorldClock;

class MiroirEau : public engine::Node3D, public CaptureViewpointListener {
public:
    static constexpr const char* NODE_NAME = "MiroirEau";
    static constexpr const char* PLAN_PATH = "landmarks/miroir_eau.json";
    static constexpr const char* MARKS_PATH = "landmarks/miroir_eau_sol.json";
    static constexpr const char* BODY_ID = "way/383110658";
    static constexpr double FILM_DEPTH = 0.02;       // m above the base
    static constexpr double MIN_SHOW_REAL_S = 12.0;  // s
    static constexpr double JET_HEIGHT = 1.5;        // m
    static constexpr double FADE_RATE = 0.6;         // per second
    static constexpr double LED_PERIOD_MS = 8000.0;
    static constexpr double SPLASH_SPEED = 1.0;   // m/s, the least player speed that splashes
    static constexpr double SPLASH_FILM = 0.3;    // the least film that splashes
    static constexpr double SPLASH_HEIGHT = 0.4;  // m, how far from the base the feet may be
    static constexpr double DRY_FILM = 0.1;       // the body counts as dry under this film
    static constexpr std::array<glm::vec3, 3> LED_COLORS{glm::vec3(0.5F, 0.25F, 1.0F), glm::vec3(0.3F, 0.35F, 1.0F),
                                                         glm::vec3(0.62F, 0.3F, 1.0F)};

    // The smoothed levels of the effects, and the film and wetness as the state gives them.
    struct Levels {
        double film = 1.0;
        double wet = 1.0;
        double mist = 0.0;
        double jets = 0.0;
        double lights = 0.0;
    };

    MiroirEau();
    ~MiroirEau() override;

    // Cheap mode, decided once at set-up: the phone-class and the lowest quality presets.
    [[nodiscard]] static bool is_cheap();
    // The LED light points (plan frame, x and local z) for these nozzles: none below four.
    [[nodiscard]] static std::vector<glm::vec2> led_points(const std::vector<glm::vec2>& jets_local);
    // The levels after `delta` seconds toward `state`; a snap reaches it at once.
    [[nodiscard]] static Levels advance(const Levels& levels, const MiroirEauCycle::State& state, double delta, bool snap);
    // The LED colour index `ms` real milliseconds after start.
    [[nodiscard]] static int led_index(double ms);

    // Whether a point of the node's horizontal plane (x, local z) lies in the outline.
    [[nodiscard]] bool contains_local(glm::vec2 p) const;
    // `month_override` when above 0, else the clock's month, else the system calendar's.
    [[nodiscard]] int current_month() const;
    void apply_viewpoint(const engine::io::Json& vp) override;

    std::string force_phase;  // "" : the schedule
    int month_override = 0;   // 0 : none

    [[nodiscard]] bool cheap() const { return cheap_; }
    [[nodiscard]] const MiroirEauCycle::State& state() const { return state_; }
    [[nodiscard]] const Levels& levels() const { return levels_; }
    [[nodiscard]] const std::vector<glm::vec2>& outline_local() const { return outline_local_; }
    [[nodiscard]] const std::vector<glm::vec2>& jets_local() const { return jets_local_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& slab_material() const { return slab_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& nozzle_material() const { return nozzle_; }
    [[nodiscard]] engine::Particles3D* mist() const { return mist_; }
    [[nodiscard]] const std::vector<engine::Light3D*>& leds() const { return leds_; }
    [[nodiscard]] engine::Particles3D* splash() const { return splash_; }

    [[nodiscard]] static engine::render::ShaderCode slab_shader_code();
    [[nodiscard]] static engine::render::ShaderCode jet_shader_code();
    // The jets' instance (one multimesh, one instance per nozzle), shown while the jets run.
    [[nodiscard]] engine::render::InstanceId jets_instance() const { return jets_instance_; }
    [[nodiscard]] engine::render::MultimeshId jets_multimesh() const { return jet_multimesh_; }
    [[nodiscard]] const std::shared_ptr<engine::Material>& jet_material() const { return jet_material_; }
    [[nodiscard]] bool jets_visible() const { return jets_visible_; }
    // The index of the body BODY_ID in the water service's map, -1 when the mirror drives none.
    [[nodiscard]] int water_body() const { return body_index_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _exit_tree() override;
    void _global_transform_changed() override;

private:
    void set_up();
    void read_files();
    void dress_surfaces();
    void make_mist();
    void make_leds();
    void make_jets();
    void make_splash();
    void update_splash();
    void free_jets();
    void find_water_body();
    void drive_water_body();
    void step(double delta, bool snap);
    [[nodiscard]] const WorldClock* clock();

    bool set_up_ = false;
    bool cheap_ = false;
    std::vector<glm::vec2> outline_local_;
    std::vector<glm::dvec2> outline_ring_;  // the same, for the inside test
    engine::Particles3D* splash_ = nullptr;
    std::vector<glm::vec2> jets_local_;
    MiroirEauCycle::State state_;
    Levels levels_;
    std::shared_ptr<engine::Material> slab_;
    std::shared_ptr<engine::Material> nozzle_;
    engine::render::StandardMaterial nozzle_settings_;
    engine::Particles3D* mist_ = nullptr;
    std::shared_ptr<engine::Material> mist_material_;
    std::shared_ptr<engine::Material> splash_material_;
    engine::render::StandardMaterial mist_settings_;
    std::vector<engine::Light3D*> leds_;
    double started_ms_ = 0.0;
    int slab_surfaces_ = 0;
    engine::render::MeshId jet_mesh_;
    engine::render::MultimeshId jet_multimesh_;
    engine::render::InstanceId jets_instance_;
    std::shared_ptr<engine::Material> jet_material_;
    engine::render::RenderServer* jet_server_ = nullptr;
    bool jets_visible_ = false;
    engine::ObjectRef<WaterZones> water_;
    int body_index_ = -1;
    double body_level_ = std::numeric_limits<double>::quiet_NaN();  // what was last set
    bool body_dry_ = false;
    int nozzle_surfaces_ = 0;
};

}  // namespace game
