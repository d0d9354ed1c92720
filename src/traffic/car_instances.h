#pragma once
// CarInstances: one instanced mesh of cars (one model at one level of detail) placed in the
// world, with its room grown as the cars need it, shown only while it holds cars. The parked
// cars and the traffic both draw through it; the drawing side owns the lists it writes.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/instance_settings.h"
#include "engine/render/render_handles.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace game {

// One car as the instanced mesh receives it.
struct CarInstance {
    glm::mat4 xform{1.0F};
    glm::vec4 custom{1.0F};  // paint (rgb, sRGB) and a flag in alpha: traffic braking, parked window closed
};

// How the room of an instanced mesh grows when the cars outnumber it.
enum class RoomGrowth { plus_16, half_again };

class CarInstances {
public:
    CarInstances(std::string key, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material,
                 bool shadows, RoomGrowth growth, int room = 0);
    ~CarInstances();
    CarInstances(const CarInstances&) = delete;
    CarInstances& operator=(const CarInstances&) = delete;

    // Writes the cars, shows exactly their number and hides the mesh when there are none.
    void write(std::span<const CarInstance> cars);
    // Hides or shows the whole mesh (the layer's own visibility), whatever it holds.
    void set_shown(bool shown);
    // The room a list of n cars needs when the room is `room`.
    [[nodiscard]] static int grown_room(int room, int n, RoomGrowth growth);

    [[nodiscard]] const std::string& key() const { return key_; }
    [[nodiscard]] bool has_mesh() const { return mesh_ != nullptr; }
    [[nodiscard]] int room() const { return room_; }
    [[nodiscard]] int count() const { return count_; }
    // Whether the mesh is drawn at all (it holds cars and the layer is shown).
    [[nodiscard]] bool visible() const { return visible_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }

private:
    void apply_visible();

    std::string key_;
    std::shared_ptr<engine::Mesh> mesh_;
    std::shared_ptr<engine::Material> material_;
    std::vector<std::shared_ptr<engine::Material>> parts_;  // each surface's, kept alive while drawn
    RoomGrowth growth_;
    engine::render::MultimeshId multimesh_;
    engine::render::InstanceId instance_;
    int room_ = 0;
    int count_ = 0;
    bool shown_ = true;
    bool visible_ = false;
};

}  // namespace game
