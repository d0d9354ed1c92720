#pragma once
// LevelCrossing: the barriers of one level crossing, a child of the train network. Two posts on
// opposite sides of the track at opposite edges of the road, each with a red lamp and a striped
// arm that comes down across the road while the crossing is closed; under each closed arm a
// blocker stops cars bodily, and a bell rings. Closing and opening take about 1.63 s of arm
// travel; an arm going one way turns back from where it stands. The network decides when it is
// closed (`set_closed`). Main thread.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/scene3d/node3d.h"

namespace engine {
class CollisionShape3D;
class Material;
class Mesh;
class MeshInstance3D;
namespace audio {
class AudioPlayer3D;
}
}  // namespace engine

namespace game {

class LevelCrossing : public engine::Node3D {
public:
    static constexpr double SETBACK = 4.5;         // m from the track axis to each post
    static constexpr double ARM_LENGTH = 5.5;      // m
    static constexpr double POST_HEIGHT = 1.1;     // m of the arm's pivot above the rail top
    static constexpr float VISIBLE_RANGE = 300.0f; // m
    static constexpr double ARM_SPEED = 0.9;       // rad/s
    static constexpr double OPEN_ANGLE = 84.0;     // degrees; 0 is horizontal
    static constexpr double POST_TALL = 2.42;      // m
    static constexpr double LAMP_HEIGHT = 2.2;     // m
    static constexpr float BELL_RANGE = 120.0f;    // m
    static constexpr float BELL_UNIT = 6.0f;       // m

    explicit LevelCrossing(std::string name = "LevelCrossing");
    ~LevelCrossing() override;

    // Places the node at the crossing (ground point, rail top, the track's unit direction) and
    // builds its posts, lamps, arms and blockers.
    void setup(glm::dvec2 pos, double y, glm::dvec2 dir);
    // Closes or opens; nothing when it is already so.
    void set_closed(bool on);
    // The arms at once at the angle of the current state.
    void settle();

    [[nodiscard]] bool closed() const { return closed_; }
    [[nodiscard]] double arm_angle() const { return arm_angle_; }  // rad
    // The arm node of side i (0, 1): its transform turns with the arm.
    [[nodiscard]] engine::Node3D* arm(int i) const { return arms_[static_cast<size_t>(i)]; }
    [[nodiscard]] engine::MeshInstance3D* lamp(int i) const { return lamps_[static_cast<size_t>(i)]; }
    [[nodiscard]] engine::CollisionShape3D* blocker(int i) const { return blockers_[static_cast<size_t>(i)]; }
    [[nodiscard]] const engine::audio::AudioPlayer3D* bell() const { return bell_.get(); }
    [[nodiscard]] bool ringing() const { return ringing_; }
    // Times the bell was started from its beginning.
    [[nodiscard]] int rings() const { return rings_; }

    // The shared materials ("white", "red", "post", "lamp_on", "lamp_off") and box meshes.
    [[nodiscard]] static std::shared_ptr<engine::Material> material(std::string_view name);
    static void clear();

protected:
    void _process(double delta) override;

private:
    [[nodiscard]] static std::shared_ptr<engine::Mesh> box(glm::dvec3 size, std::string_view material_name);
    engine::MeshInstance3D* add_box(engine::Node3D& parent, std::string name, glm::dvec3 size, glm::dvec3 centre,
                                    std::string_view material_name);
    void place_arms();
    void light(int lit);  // -1: both off

    std::array<engine::Node3D*, 2> arms_{};
    std::array<engine::MeshInstance3D*, 2> lamps_{};
    std::array<engine::CollisionShape3D*, 2> blockers_{};
    std::unique_ptr<engine::audio::AudioPlayer3D> bell_;
    double arm_angle_ = 0.0;
    double blink_ = 0.0;
    int lit_ = -1;
    int rings_ = 0;
    bool closed_ = false;
    bool ringing_ = false;
};

}  // namespace game
