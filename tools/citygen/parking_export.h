#pragma once
// The kerbside parking places of the demo city, "roads/parking.json": one row per place
// (longitude, latitude, heading in degrees of the car's front, atan2(dx, dz)), every few metres
// along the streets that have a sidewalk, in a strip just outside the carriageway, facing the
// traffic of their side, and kept clear of every other road and of the street ends.

#include <filesystem>
#include <vector>

#include "tools/citygen/city_model.h"

namespace citygen {

struct ParkingSpot {
    Vec2 pos;          // map metres, the car's centre
    double yaw = 0.0;  // rad
};

inline constexpr double PARKING_STEP = 6.0;        // m between places along a kerb
inline constexpr double PARKING_END_CLEAR = 10.0;  // m left free at each end of a street
inline constexpr double PARKING_OUTSET = 1.0;      // m from the carriageway's edge to the car's centre line
inline constexpr double PARKING_HALF_WIDTH = 0.9;  // m
inline constexpr double PARKING_HALF_LENGTH = 2.3; // m

[[nodiscard]] std::vector<ParkingSpot> lay_parking(const CityModel& city);
[[nodiscard]] bool write_parking(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
