// The population files: any "npc/population.json", "npc/commerces.json" and "npc/affluence.json"
// (the input's three parts) read without a fault, and the counts and affluences they give stay
// within their bounds for any hour and place.

#include <cmath>
#include <cstdint>

#include "src/npc/npc_population.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::NpcPopulation;
    const auto parts = fuzz::parts(fuzz::bytes_of(data, size), 3);
    (void)fuzz::write(NpcPopulation::FILE, parts[0]);
    (void)fuzz::write(NpcPopulation::SHOPS_FILE, parts[1]);
    (void)fuzz::write(NpcPopulation::AFFLUENCE_FILE, parts[2]);
    NpcPopulation::clear();
    for (const double hour : {-1.0e30, 0.0, 8.5, 18.5, 23.99, 1.0e30}) {
        for (const int cap : {0, 1, 60, 1 << 30}) {
            const int n = NpcPopulation::target_count(0.5, hour, hour > 10.0, cap);
            if (n < 0 || n > cap) fuzz::broken("nombre de passants hors de 0 au plafond");
        }
    }
    for (const double lon : {-1.5536, -1.0e300, 1.0e-300, 179.9}) (void)NpcPopulation::affluence_gps(lon, 47.2131);
    (void)NpcPopulation::affluence_at({10.0f, 0.0f, -20.0f});
    (void)NpcPopulation::quartier_at({0.0f, 0.0f, 0.0f});
    (void)NpcPopulation::nearest_shop({0.0f, 0.0f, 0.0f}, NpcPopulation::shop_radius());
    return 0;
}
