// The street name file: any "roads/streets.json" reads without a fault and in bounded time, and
// every lookup answers, the same way twice.

#include <cstdint>
#include <limits>
#include <string>

#include "src/traffic/street_names.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::StreetNames;
    (void)fuzz::write(StreetNames::FILE, fuzz::bytes_of(data, size));
    StreetNames::clear();
    for (const int64_t way : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{53586876}, std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min()}) {
        const std::string first = StreetNames::name_of_way(way);
        if (StreetNames::name_of_way(way) != first) fuzz::broken("deux réponses pour une voie");
    }
    return 0;
}
