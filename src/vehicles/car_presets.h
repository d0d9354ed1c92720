#pragma once
// CarPresets: the car preset files, each read once for the run. A file that is missing or
// broken, or a key that is missing, not a number or out of range, gives one warning naming
// the file and the key, and the safe measures of a mid-size car stand in, so that every call
// gives a preset a car can be built from.

#include <string_view>

#include "src/vehicles/car_preset.h"

namespace game {

class CarPresets {
public:
    // data/vehicles/<kind>.json.
    [[nodiscard]] static const CarPreset& kind(std::string_view kind);
    // data/vehicles/parked/<model>.json; "mass" and "color" are not read.
    [[nodiscard]] static const CarPreset& parked(std::string_view model);
    static void clear();
};

}  // namespace game
