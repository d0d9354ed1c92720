// The weather sequence: any saved record is taken whole or not at all, and the sequence then
// advances through its table without a fault and to a known state.

#include <algorithm>
#include <cstdint>

#include "src/temps/weather_sequence.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::WeatherSequence;
    const auto record = fuzz::json_of(fuzz::bytes_of(data, size));
    if (!record) return 0;
    WeatherSequence s;
    (void)s.from_dict(*record);
    for (const double hours : {0.1, 3.0, 200.0}) s.advance(hours, 0.5, 14.0);
    if (std::find(WeatherSequence::STATES.begin(), WeatherSequence::STATES.end(), s.state()) == WeatherSequence::STATES.end()) {
        fuzz::broken("état de la météo inconnu");
    }
    WeatherSequence again;
    if (!again.from_dict(s.to_dict()) || again.state() != s.state()) fuzz::broken("l'enregistrement ne se relit pas");
    return 0;
}
