// The quality preset table: any name, preset or key, reads without a fault, an unknown preset as
// the default one.

#include <cmath>
#include <cstdint>
#include <string>

#include "src/services/graphics_quality.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::GraphicsQuality;
    const auto parts = fuzz::parts(fuzz::bytes_of(data, size), 2);
    const std::string preset(parts[0]), key(parts[1]);
    (void)GraphicsQuality::is_preset(preset);
    (void)GraphicsQuality::value(preset, key);
    (void)GraphicsQuality::flag(preset, key);
    if (!std::isfinite(GraphicsQuality::number(preset, key))) fuzz::broken("nombre de préréglage non fini");
    if (!GraphicsQuality::is_preset(preset) &&
        GraphicsQuality::number(preset, key) != GraphicsQuality::number(GraphicsQuality::DEFAULT, key)) {
        fuzz::broken("un nom inconnu ne lit pas le préréglage par défaut");
    }
    (void)GraphicsQuality::fog_scale(preset);
    return 0;
}
