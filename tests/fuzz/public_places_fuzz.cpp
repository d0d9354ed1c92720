// The public places registry: any "lieux_publics.json" is read without a fault, entries of the
// wrong form left out, and every query answers.

#include <cstdint>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/world/public_places.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    // Set once, before the first input, and left unchanged by the runs that follow.
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::PublicPlaces;
    PublicPlaces::reload(fuzz::write(PublicPlaces::FILE, fuzz::bytes_of(data, size)));
    const glm::dvec3 at(10.0, 0.0, -20.0);
    for (const engine::io::Json& place : PublicPlaces::places()) {
        (void)PublicPlaces::resolve(place, false);
        // The order matters: on a const object, [] with a missing key is undefined, and get throws
        // when the value is not a string.
        if (place.is_object() && place.contains("id") && place["id"].is_string()) {
            (void)PublicPlaces::get_place(place["id"].get<std::string>());
        }
    }
    // The types asked are those the registry reports after reading the input; a type "gare" is
    // looked up as "gare:proche" from the fixed position.
    for (const std::string& type : PublicPlaces::types()) {
        (void)PublicPlaces::type_name(type);
        (void)PublicPlaces::of_type(type);
        (void)PublicPlaces::lookup(type + ":proche", at);
    }
    (void)PublicPlaces::letterings();
    (void)PublicPlaces::nearest("", at);
    (void)PublicPlaces::lookup("urgences:proche");
    (void)PublicPlaces::of_type("");
    // Called last so that the next input does not start from these places.
    PublicPlaces::clear();
    return 0;
}
