#pragma once
// RainSoundRules: how loud the two rain loops are for a rain intensity and where the listener
// stands. Pure and class-level.

#include <utility>

namespace game {

class RainSoundRules {
public:
    enum class Place { OUTSIDE, SHELTERED, VEHICLE };

    static constexpr double SILENT_BELOW = 0.01;  // intensity at or below which nothing is heard
    static constexpr double FULL = 1.6;           // intensity of the loudest rain
    static constexpr double SHELTERED_SHARE = 0.3;
    static constexpr double VEHICLE_SHARE = 0.35;

    // (rain loop gain, tin-roof loop gain), 0 to 1.
    [[nodiscard]] static std::pair<double, double> gains(double k, Place place);
};

}  // namespace game
