#pragma once
// Points of the generator's JSON files: longitude and latitude pairs, rounded.

#include <cmath>

#include "engine/io/json_file.h"
#include "tools/citygen/geometry.h"

namespace citygen {

[[nodiscard]] inline double round_to(double v, double unit) { return std::round(v / unit) * unit; }

// [longitude, latitude], to 1e-7 degree (about a centimetre) unless told otherwise.
[[nodiscard]] inline engine::io::Json lonlat_json(LonLat p, double unit = 1e-7) {
    return engine::io::Json::array({round_to(p.lon, unit), round_to(p.lat, unit)});
}

}  // namespace citygen
