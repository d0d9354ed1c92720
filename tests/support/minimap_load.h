#pragma once
// A busy minimap for the frame measures: a 200-point route that leaves and re-enters the disk
// and 50 markers of every kind the layers draw, some inside the disk and some far away.

#include <cmath>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "src/ui/minimap.h"

namespace test_support {

inline void load_minimap(game::Minimap& minimap) {
    std::vector<glm::dvec2> route;
    for (int i = 0; i < 200; ++i) {
        const double t = i / 199.0;
        route.emplace_back(-600.0 + 1200.0 * t, 150.0 * std::sin(t * 40.0));
    }
    minimap.set_route(route);
    const char* kinds[] = {"mission_giver", "mission_target", "ride_pickup", "ride_dropoff", "gps_destination"};
    for (int i = 0; i < 50; ++i) {
        const double a = i * 0.7;
        const double d = i % 3 == 0 ? 2000.0 : 20.0 + 2.0 * i;
        const std::string kind = kinds[i % 5];
        minimap.add_marker(kind + "_" + std::to_string(i), {d * std::cos(a), d * std::sin(a)}, kind,
                           {{"label", "repère " + std::to_string(i)}, {"fait", i % 4 == 0}});
    }
}

}  // namespace test_support
