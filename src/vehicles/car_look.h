#pragma once
// CarLook: the one place where car materials are made and shared. Parked and traffic cars
// share a far material and a near variant that carries the glass pass, both of the car body
// shader (`CarBodyShader`: one surface of the material "carrosserie" a level, the paint from
// each instance's custom colour); each real car gets its own paint with its own glass copy,
// and a body material of that shader in its colour for its levels. With see-through on,
// windows are drawn by the glass pass over the body; off, the glass pass is detached
// everywhere. Also the outer box of each parked model.

#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

namespace engine {
class Material;
}

namespace game {

// The driver's window glass.
enum class Glass { CLOSED = 0, OPEN = 1, BROKEN = 2 };

// One real car's paint and its own glass pass.
struct CarPaint {
    std::shared_ptr<engine::Material> paint;
    std::shared_ptr<engine::Material> glass;
    std::shared_ptr<engine::Material> body;  // its levels' body material, made when first drawn
    glm::vec3 color{0.5f};  // sRGB
    bool driver = false;    // a driver shows in the car
    Glass window = Glass::CLOSED;
};

class CarLook {
public:
    static constexpr float DUST_HEIGHT = 0.32f;  // m, of the shared wheel material
    // The material of a generated body level's one surface.
    static constexpr std::string_view BODY_MATERIAL = "carrosserie";

    [[nodiscard]] static std::shared_ptr<engine::Material> parked(bool near);
    [[nodiscard]] static std::shared_ptr<engine::Material> traffic(bool near);
    [[nodiscard]] static std::shared_ptr<engine::Material> wheel();
    // What a car model's surface is drawn with when its body is drawn with `paint`: `paint` for
    // the "paint" surface (and any surface it does not know), else the part's own material, whose
    // colour no body colour changes: "light", "tail", "glass", "tyre", "trim". The traffic's
    // paints get parts of their own, whose lamps glow at night. A "carrosserie" surface takes
    // `body(paint)`.
    [[nodiscard]] static std::shared_ptr<engine::Material> surface(std::string_view name, const std::shared_ptr<engine::Material>& paint);
    // The body-shader material a body level is drawn with when the car is drawn with `paint`:
    // the shared instanced material itself, a real car's own body in its colour (sharing its
    // glass pass), else a grey body.
    [[nodiscard]] static std::shared_ptr<engine::Material> body(const std::shared_ptr<engine::Material>& paint);
    // Whether `material` is one real car's own body material (not one shared by many cars).
    [[nodiscard]] static bool own_body(const std::shared_ptr<engine::Material>& material);
    // A new paint for one real car (colour in sRGB), recorded among the live paints.
    [[nodiscard]] static std::shared_ptr<CarPaint> driven(glm::vec3 color, bool with_driver = false);
    // Closed, open (no glass) or broken, on that car's paint and glass only.
    static void set_window(CarPaint& paint, Glass state);
    static void set_see_through(bool on);
    // How lit the traffic's lamps are, 0 (day) to 1 (night), as the traffic materials read it.
    static void set_traffic_lights(float night);
    [[nodiscard]] static float traffic_lights();
    [[nodiscard]] static bool see_through();
    // Number of live real-car paints (checks).
    [[nodiscard]] static int live_paints();
    // The outer box of a parked model (width, height, length), m.
    [[nodiscard]] static glm::vec3 box_size(std::string_view model);
    // Forgets every shared material (tests).
    static void clear();
};

}  // namespace game
