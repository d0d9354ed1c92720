#pragma once
// WaterView: the main scene's node "WaterView" that makes the water look right from wherever
// the camera is. Every frame it switches the underwater fog on and off, draws the water line
// across the screen when the camera straddles the surface, hides the water beds (render layer
// 20) from a camera well above the water, feeds the rain and the shore raster's placement to the
// water shaders, leaves a wake behind a swimming player, and warms the water line, the wake and
// the splash materials up during the first frames. With "--eau-avant" it does nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "engine/render/environment_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class SceneTree;
class Camera3D;
class MeshInstance3D;
class Particles3D;
}  // namespace engine

namespace game {

struct WaterBody;

enum class WaterKind { LOIRE, AUTRE };

// Where the water line goes for one camera.
struct WaterLinePlacement {
    bool shown = false;
    double distance = 0.0;       // m straight ahead of the camera
    glm::dvec2 size{0.0};        // m, width and height of the quad
    double level = 0.0;          // m, the surface height the shader cuts at
    glm::vec3 tint{0.0f};
    double murk = 0.0;
};

// What the water line needs of the camera.
struct WaterLineInput {
    bool has_body = false;
    bool underwater = false;
    bool warming = false;
    double camera_height = 0.0;  // m
    double level = 0.0;          // m, the camera level (NaN without a body)
    double near = 0.05;          // m
    double fov = 75.0;           // degrees, vertical
    double aspect = 1.78;
    WaterKind kind = WaterKind::AUTRE;
};

class WaterView : public engine::Node3D {
public:
    static constexpr std::string_view NODE_NAME = "WaterView";
    static constexpr std::string_view GROUP = "water_view";
    static constexpr std::string_view SHORE_FILE = "hydro/rives.json";
    static constexpr std::string_view LINE_SHADER = "assets/shaders/water_line";
    static constexpr double UNDER_MARGIN = 0.02;  // m below the level for the camera to be under water
    static constexpr std::array<double, 2> UNDER_VISIBILITY{5.0, 9.0};  // m, "loire", "autre"
    static constexpr std::array<glm::vec3, 2> UNDER_TINT{glm::vec3(0.24f, 0.2f, 0.12f), glm::vec3(0.11f, 0.15f, 0.11f)};
    static constexpr double UNDER_MURK = 0.35;
    static constexpr double STRADDLE_MURK = 0.88;
    static constexpr double NIGHT_TINT = 0.12;    // share of the tint left at full night
    static constexpr int WAKE_AMOUNT = 24;
    static constexpr double WAKE_MIN_SPEED = 0.4; // m/s, horizontal
    static constexpr double WAKE_RISE = 0.03;     // m above the water level
    static constexpr double WAKE_WARM_AHEAD = 2.0; // m in front of the camera while warming
    static constexpr double SPLASH_WARM_AHEAD = 4.0; // near distances in front of the camera
    static constexpr int BED_LAYER = 20;
    static constexpr double BED_REACH = 2.0;      // m above the water within which the beds are drawn
    static constexpr int WARM_FRAMES = 3;
    static constexpr int PRIORITY = 100;

    WaterView();
    ~WaterView() override;

    [[nodiscard]] static WaterView* instance(const engine::SceneTree& tree);

    [[nodiscard]] bool underwater() const { return underwater_; }
    [[nodiscard]] bool water_line_visible() const;
    [[nodiscard]] bool beds_visible() const { return beds_visible_; }
    [[nodiscard]] double camera_level() const { return camera_level_; }
    // The wake ("SillageNage") and the warm-up splash ("PrechauffageEclaboussure"); null with
    // "--eau-avant".
    [[nodiscard]] engine::Particles3D* wake() const { return wake_; }
    [[nodiscard]] engine::MeshInstance3D* warm_splash() const { return splash_; }

    // Four numbers: the raster's origin in world x and z, then 1 / its width and height (m).
    [[nodiscard]] static glm::vec4 shore_rect(const engine::io::Json* metadata, glm::dvec2 reference_tile);
    [[nodiscard]] static bool bed_visible(bool under, double camera_height, double level, bool warming, bool legacy);
    [[nodiscard]] static WaterKind kind_of(const WaterBody* body);
    // Fog of the kind's depth, its tint dimmed toward full night (`night` 0..1).
    [[nodiscard]] static engine::render::FogSettings underwater_fog(WaterKind kind, double night);
    [[nodiscard]] static bool is_under(double camera_height, double level);
    [[nodiscard]] static WaterLinePlacement place_line(const WaterLineInput& in);

    // Records the state and asks the day and night cycle for the fog (on) or its own (off).
    void set_underwater(bool on, const WaterBody* body);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void build_line();
    void build_wake();
    void update_globals();
    void update_warm_up(const engine::Camera3D& camera);
    void update_wake();
    void update_line(const engine::Camera3D& camera, const WaterBody* body, bool warming);

    bool active_ = false;
    bool applied_ = false;
    bool underwater_ = false;
    bool beds_visible_ = true;
    double camera_level_ = 0.0;
    int warm_frames_ = WARM_FRAMES;
    std::optional<engine::io::Json> shore_;
    std::optional<glm::dvec2> seen_reference_;
    double last_rain_ = -1.0;
    engine::MeshInstance3D* line_ = nullptr;  // a child: lives as long as this node
    engine::render::MaterialId line_material_;
    engine::Particles3D* wake_ = nullptr;      // a child
    engine::MeshInstance3D* splash_ = nullptr; // a child
    engine::render::MaterialId wake_material_;
    engine::render::MaterialId splash_material_;
    engine::render::TextureId wake_spot_;
};

}  // namespace game
