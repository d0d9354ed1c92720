// The parking place file: any "roads/parking.json" reads without a fault and in bounded time,
// and every place it keeps lies inside its tile with a finite heading, so that the cars parked
// on the tiles around the centre stand at finite places.

#include <cmath>
#include <cstdint>

#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/parking_places.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    fuzz::write_place();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::ParkingPlaces;
    (void)fuzz::write(ParkingPlaces::FILE, fuzz::bytes_of(data, size));
    ParkingPlaces places;
    places.load_default();
    const auto size_m = static_cast<float>(engine::map::MapStreamer::tile_size());
    const glm::dvec2 centre = engine::map::lonlat_to_tile(-1.558, 47.213);
    int seen = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int tx = static_cast<int>(centre.x) + dx, ty = static_cast<int>(centre.y) + dy;
            const auto* list = places.places_of(tx, ty);
            if (!list) continue;
            seen += static_cast<int>(list->size());
            for (const game::ParkingPlace& p : *list) {
                if (!(p.local.x >= 0.0F && p.local.x <= size_m && p.local.y >= 0.0F && p.local.y <= size_m)) {
                    fuzz::broken("place hors de sa tuile");
                }
                if (!std::isfinite(p.yaw)) fuzz::broken("cap non fini");
            }
            for (const game::ParkedCar& car : places.cars_for(tx, ty, {static_cast<float>(dx) * size_m, static_cast<float>(dy) * size_m})) {
                for (int k = 0; k < 4; ++k) {
                    if (!std::isfinite(car.xform[3][k]) || !std::isfinite(car.xform[0][k])) fuzz::broken("voiture garée à une place non finie");
                }
            }
        }
    }
    if (seen > places.place_count()) fuzz::broken("plus de places dans les tuiles que lues");
    return 0;
}
