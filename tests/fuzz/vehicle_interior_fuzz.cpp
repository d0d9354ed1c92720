// The vehicle interior files: any record reads without a fault, and the room it gives holds
// finite numbers within the section's reach and a door side of -1, 0 or 1.

#include <cmath>
#include <cstdint>

#include "src/tram/vehicle_interior.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::VehicleInterior;
    const auto file = fuzz::json_of(fuzz::bytes_of(data, size));
    if (!file || !file->is_object()) return 0;
    for (const auto& item : file->items()) {
        const VehicleInterior room = VehicleInterior::from_dict(item.value(), "interieurs.json");
        if (room.door_side < -1 || room.door_side > 1) fuzz::broken("côté des portes hors de -1, 0, 1");
        for (const float v : {room.half_width, room.z_min, room.z_max, room.floor_height, room.ceiling}) {
            if (!std::isfinite(v)) fuzz::broken("dimension non finie");
        }
    }
    return 0;
}
