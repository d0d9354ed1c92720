#pragma once
// VehicleLights: a drivable car's lamps (the car's child "Lights"). Every car lights the lamp
// surfaces of its body through the lamp parameter; the car the player drives also gets real
// lights: one or two headlight beams and, above the lowest presets, a rear light showing the
// brake and reversing glow on the ground. Headlights come on by themselves at night, in heavy
// rain and under cover; the driver can force them on or off until the conditions change.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/node.h"

namespace engine {
class Light3D;
class Material;
class Mesh;
}  // namespace engine

namespace game {

class VehicleBase;

class VehicleLights : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Lights";

    struct BeamRow {
        std::string_view preset;
        float range = 42.0f;   // m
        float angle = 25.0f;   // degrees
        int beams = 2;
        bool shadows = false;
    };

    // Where a mesh's lamps are, in the mesh's own frame.
    struct LampGeometry {
        glm::vec3 head_left{0.0f}, head_right{0.0f};
        glm::vec3 tail_left{0.0f}, tail_right{0.0f};
        float tail_inner = 0.0f;   // smallest |x| of the tail lamps' points
        bool found = false;        // left headlamp and left tail lamp both have points
    };

    enum class LampKind { none, head, tail };

    static constexpr glm::vec3 BEAM_COLOR{1.0f, 0.95f, 0.86f};
    static constexpr float BEAM_ENERGY = 9.0f;
    static constexpr std::array<BeamRow, 5> BEAMS = {{
        {"mobile", 28.0f, 28.0f, 1, false},
        {"bas", 30.0f, 28.0f, 1, false},
        {"moyen", 42.0f, 25.0f, 2, false},
        {"eleve", 50.0f, 26.0f, 2, true},
        {"ultra", 55.0f, 26.0f, 2, true},
    }};
    static constexpr float BEAM_PITCH = 3.0f;      // degrees below the horizontal
    static constexpr float REAR_RANGE = 5.0f;      // m
    static constexpr float BRAKE_ENERGY = 0.35f;
    static constexpr float REVERSE_ENERGY = 0.9f;
    static constexpr double HEAVY_RAIN = 0.5;
    static constexpr float COVER_HEIGHT = 8.0f;    // m
    static constexpr double COVER_PERIOD = 0.25;   // s
    static constexpr double COVER_ON_S = 0.75;     // s
    static constexpr double COVER_OFF_S = 2.5;     // s
    static constexpr float REVERSE_WIDTH = 0.11f;  // m
    static constexpr double QUALITY_CHECK_S = 1.0; // s between two looks at the preset

    VehicleLights();
    ~VehicleLights() override;

    // Finds the lamps of the car's body and its lamp materials. Called by the car when it
    // enters the scene.
    void setup(VehicleBase& car);
    // Every physics tick from the car; `driven`: the player is at the wheel.
    void update(double delta, bool driven, bool braking, bool reverse);
    // The driver's "headlights" action.
    void toggle();
    void set_player(bool on);
    void set_auto(bool on);
    // -1 automatic, 0 forced off, 1 forced on.
    void set_manual(int manual);

    [[nodiscard]] bool headlights() const { return headlights_; }
    [[nodiscard]] bool brake_on() const { return brake_on_; }
    [[nodiscard]] bool reverse_on() const { return reverse_on_; }
    [[nodiscard]] int manual() const { return manual_; }
    [[nodiscard]] bool auto_on() const { return auto_on_; }
    [[nodiscard]] bool covered() const { return covered_; }
    [[nodiscard]] bool player() const { return player_; }
    [[nodiscard]] const LampGeometry& geometry() const { return geometry_; }
    // (headlamp left, headlamp right, brake, reverse) as last written to the lamp materials.
    [[nodiscard]] glm::vec4 lamp_value() const { return lamps_; }
    [[nodiscard]] const std::vector<std::shared_ptr<engine::Material>>& lamp_materials() const { return materials_; }
    [[nodiscard]] std::span<engine::Light3D* const> beams() const { return {beams_.data(), beam_count_}; }
    [[nodiscard]] engine::Light3D* rear_light() const { return rear_; }
    // The preset the real lights were built for ("" when there are none).
    [[nodiscard]] const std::string& built_quality() const { return built_for_; }

    [[nodiscard]] static bool auto_wanted(bool night, double rain, bool covered);
    // The override when set, else the game's graphics preset, else "moyen".
    [[nodiscard]] static std::string quality();
    static void set_quality_override(std::string_view preset);
    [[nodiscard]] static const BeamRow& beam_row(std::string_view preset);
    [[nodiscard]] static LampKind lamp_kind(glm::vec4 colour);
    // Worked out once per mesh for the run; a mesh that kept no arrays has no lamps.
    [[nodiscard]] static const LampGeometry& lamp_geometry(const std::shared_ptr<engine::Mesh>& mesh);
    [[nodiscard]] static LampGeometry lamp_geometry_of(const engine::Mesh& mesh);

protected:
    void _exit_tree() override;

private:
    void refresh();
    void build_lights(const std::string& preset);
    void free_lights();
    void update_cover(double delta);
    void write_lamps();

    VehicleBase* car_ = nullptr;
    LampGeometry geometry_;
    std::vector<std::shared_ptr<engine::Material>> materials_;
    std::array<engine::Light3D*, 2> beams_{};
    size_t beam_count_ = 0;
    engine::Light3D* rear_ = nullptr;
    std::string built_for_;
    double since_quality_check_ = 0.0;
    int last_combination_ = -1;
    double cover_clock_ = 0.0;
    double cover_hold_ = 0.0;
    glm::vec4 lamps_{-1.0f};   // nothing written yet
    float reverse_x_ = REVERSE_WIDTH;
    bool left_behind_ = false;   // lights made before the car left the scene may still be its children
    bool headlights_ = false;
    bool brake_on_ = false;
    bool reverse_on_ = false;
    int manual_ = -1;
    bool auto_on_ = false;
    bool covered_ = false;
    bool player_ = false;
};

}  // namespace game
