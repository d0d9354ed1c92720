// The player's place table: any "lieux_joueur.json" is read without a fault, entries of the
// wrong form left out, and its destinations and minimap icons are built.

#include <cstdint>

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/gps_places.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::GpsPlaces;
    const engine::io::Json table = GpsPlaces::load_table(fuzz::write(GpsPlaces::DATA_PATH, fuzz::bytes_of(data, size)));
    game::GpsContext ctx;
    ctx.home_xz = {12.0, 30.0};
    ctx.mission_titre = "Livraison";
    ctx.mission = {{"", {1.0, 2.0}}};
    for (const game::GpsDestination& dest : GpsPlaces::destinations(table, ctx)) {
        (void)GpsPlaces::arrived(dest, ctx.player_xz);
        (void)GpsPlaces::distance_text(dest.xz.x);
    }
    (void)GpsPlaces::map_icons(table);
    for (const engine::io::Json& entry : table) {
        const auto lieu = entry.find("lieu");
        if (lieu != entry.end() && lieu->is_string()) (void)GpsPlaces::ref_xz(lieu->get<std::string>());
    }
    return 0;
}
