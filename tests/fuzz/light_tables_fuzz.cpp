// The light tables and the night tuning file: any "ambiance/nuit.json" loads without a fault,
// and every light value read by sun elevation, cover and rain is finite for any finite input.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "src/temps/light_tables.h"
#include "src/temps/night_ambiance.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::LightTables;
    const auto parts = fuzz::parts(fuzz::bytes_of(data, size), 2);
    if (const auto tuning = fuzz::json_of(parts[0])) game::NightAmbiance::load_from(*tuning);
    (void)game::NightAmbiance::tint();
    (void)game::NightAmbiance::glow();
    // The second part as elevations, covers and rains, eight bytes a number.
    double v[3] = {0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 3 && (k + 1) * sizeof(double) <= parts[1].size(); ++k) {
        std::memcpy(&v[k], parts[1].data() + k * sizeof(double), sizeof(double));
        if (!std::isfinite(v[k])) v[k] = 0.0;
    }
    const double h = v[0], overcast = std::fmod(std::abs(v[1]), 1.0), rain = std::fmod(std::abs(v[2]), 1.0);
    const double threshold = LightTables::lights_threshold(overcast, rain);
    for (const double x : {LightTables::exposure_for(h), LightTables::dusk_overcast(h), threshold,
                           LightTables::lamp_level(h, threshold), LightTables::sun_energy(h, overcast),
                           LightTables::ambient_energy(h, overcast, 1.0 - rain, 0.5)}) {
        if (!std::isfinite(x)) fuzz::broken("valeur de lumière non finie");
    }
    return 0;
}
