#pragma once
// The cross-section of a street from its map tags: carriageway and sidewalk widths.

#include "engine/io/json_file.h"

namespace engine::map {

struct StreetProfile {
    double carriageway = 6.0;     // m
    double sidewalk_left = 0.0;   // m, left of the direction of the points
    double sidewalk_right = 0.0;  // m
};

// From the map's tags ("highway", "lanes", "width", "sidewalk"); missing tags take the class's
// usual values. Cycle lanes and tracks are not counted.
[[nodiscard]] StreetProfile street_profile(const io::Json& tags);

}  // namespace engine::map
