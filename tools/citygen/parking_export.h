#pragma once
// The kerbside parking places of the demo city, "roads/parking.json": one row per place
// (longitude, latitude, heading in degrees of the car's front, atan2(dx, dz), and the metres of
// the car's width in the carriageway, signed for the side of its sidewalk: positive when the
// sidewalk lies on the car's +x, its left seen from behind), every few metres
// along the streets that have a sidewalk, facing the traffic of their side, and kept clear of
// every other road, its sidewalks included, of the street ends, and of the street crossings and
// footway mouths where walkers step off the kerb. A car stands along the kerb as far inside the
// carriageway as the street's traffic lanes leave room: wholly in it on a wide street, astride
// the kerb on a narrow one, so that the walkers keep a way along the sidewalk beside it; a street
// too narrow for that parks no car. The road graph narrows the street's lanes by the same rows.

#include <filesystem>
#include <vector>

#include "tools/citygen/city_model.h"

namespace citygen {

struct ParkingSpot {
    Vec2 pos;          // map metres, the car's centre
    double yaw = 0.0;  // rad
    double in = 0.0;   // m of its width in the carriageway, positive with the sidewalk on its +x (fwd.left())
};

inline constexpr double PARKING_STEP = 6.0;        // m between places along a kerb
inline constexpr double PARKING_END_CLEAR = 10.0;  // m left free at each end of a street
// m of the car's width in the carriageway at least: the car then covers the 2 m sidewalk up to
// the walkers' line, 1 m from the kerb, and a walker passes it 0.35 + 0.125 + 0.2 m off that line
// (its radius, the reach of the car's avoidance discs beyond its box, the room walkers keep when
// passing), inside the 0.8 m its band reaches where the sidewalk's outer edge is a step.
inline constexpr double PARKING_MIN_IN = 0.8;
inline constexpr double PARKING_MAX_IN = 1.9;      // m of it at most (the whole car, 0.1 m off the kerb)
inline constexpr double PARKING_MIN_LANE = 2.3;    // m each traffic lane keeps beside the rows (0.25 m between a car in it and a parked one)
inline constexpr double PARKING_HALF_WIDTH = 0.9;  // m
inline constexpr double PARKING_SIDEWALK = 2.0;    // m, a sidewalk's width beyond the carriageway, as the tiles lay it
inline constexpr double PARKING_HALF_LENGTH = 2.3; // m
// m a car keeps off a street crossing's line and off the end of a walking line (a footway's
// mouth, a sidewalk's end at a corner): the crossing's band, a metre and a half each side of the
// line the walkers take, and as much again before it, as a street keeps its crossings in view.
inline constexpr double PARKING_CROSSING_CLEAR = 3.0;
// The crossings walkers take, as the game offers them: from a walking line's end to another
// line's end at least PARKING_JOIN_REACH away (nearer, the lines join) and under
// PARKING_CROSS_REACH, on a line longer than PARKING_CROSS_MIN_LINE.
inline constexpr double PARKING_JOIN_REACH = 2.5;
inline constexpr double PARKING_CROSS_REACH = 16.0;
inline constexpr double PARKING_CROSS_MIN_LINE = 6.0;

// m of the carriageway's width a row of parked cars takes at each kerb, the same at both kerbs
// (the lanes stay centred on the street's line): as much as PARKING_MAX_IN where its `lanes`
// traffic lanes (both ways, bus lanes included) keep PARKING_MIN_LANE each; 0 where even
// PARKING_MIN_IN would squeeze them, or where the street parks no car.
[[nodiscard]] double kerb_parking_depth(const Road& r, int lanes);

[[nodiscard]] std::vector<ParkingSpot> lay_parking(const CityModel& city);
[[nodiscard]] bool write_parking(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
