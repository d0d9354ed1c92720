#pragma once
// VehicleFactory: the only way a drivable car comes into being. From a car preset and a car
// model it assembles the wheeled body with its hull, four physics wheels, the visual body with
// its levels of detail, seat, exit and window markers, the driver door and the window glass.
// The car is returned outside the scene: the caller names it as it likes, adds it where it
// belongs and sets its place and spawn. A missing or broken preset or model still gives a
// drivable car (safe measures, wheels placed from the preset), with a warning.

#include <array>
#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

#include "src/vehicles/car_look.h"
#include "src/vehicles/car_preset.h"

namespace game {

class VehicleBase;

class VehicleFactory {
public:
    static constexpr std::array<std::string_view, 4> KINDS = {"citadine", "berline", "utilitaire", "police"};
    static constexpr std::array<std::string_view, 6> PARKED_MODELS = {"citadine", "compacte", "mini",
                                                                      "suv",      "berline",  "ludospace"};
    static constexpr float BRAKE_POWER = 30.0f;   // N·s per tick on each wheel of an empty car

    // A driven kind; a kind outside KINDS is refused and "berline" stands in.
    [[nodiscard]] static std::unique_ptr<VehicleBase> create(std::string_view kind);
    // A parked model with the given paint (sRGB) and window.
    [[nodiscard]] static std::unique_ptr<VehicleBase> create_parked(std::string_view model, glm::vec3 color,
                                                                    Glass window);
    [[nodiscard]] static const CarPreset& preset(std::string_view kind);
    // The parked preset with its mass set from the model.
    [[nodiscard]] static CarPreset parked_preset(std::string_view model);
    // kg: the mass of each parked model, 1200 for any other.
    [[nodiscard]] static double parked_mass(std::string_view model);
    // The preset's paint, from linear to sRGB.
    [[nodiscard]] static glm::vec3 preset_color(const CarPreset& preset);
};

}  // namespace game
