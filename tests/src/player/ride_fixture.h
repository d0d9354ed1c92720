#pragma once
// A two-section ride standing at a stop, doors open toward the platform on +x: a front section
// with two doors, two seats (one in a seat block) and an open rear end onto a rear section
// without doors but with a seat. Sections are 10 m long, the front one centred at z = -5.

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/ridable_stand_in.h"
#include "src/tram/vehicle_interior.h"

namespace test_support {

inline std::shared_ptr<game::VehicleInterior> front_room() {
    auto r = std::make_shared<game::VehicleInterior>();
    r->half_width = 1.1f;
    r->z_min = -5.0f;
    r->z_max = 5.0f;
    r->open_z_max = true;
    r->doors = {{-2.0f, 1.3f}, {2.5f, 1.3f}};
    r->seats = {{0.7f, 0.0f, 0.0f}, {-0.7f, 4.0f, 3.14159265f}};
    r->boxes = {{{0.45f, -0.4f}, {1.1f, 0.4f}}};
    return r;
}

inline std::shared_ptr<game::VehicleInterior> rear_room() {
    auto r = std::make_shared<game::VehicleInterior>();
    r->half_width = 1.1f;
    r->z_min = -5.0f;
    r->z_max = 5.0f;
    r->open_z_min = true;
    r->seats = {{0.7f, 2.0f, 0.0f}};
    return r;
}

inline std::unique_ptr<game::RidableStandIn> two_section_ride() {
    std::vector<game::RidableStandIn::Section> s{{10.0f, front_room()}, {10.0f, rear_room()}};
    auto ride = std::make_unique<game::RidableStandIn>(std::move(s));
    ride->platform = 1;
    return ride;
}

// The world z of a point `z` along the front section.
inline float front_z(float z) { return z - 5.0f; }

}  // namespace test_support
