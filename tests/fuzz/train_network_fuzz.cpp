// The train network file: any "train/train_network.json" computes without a fault and in
// bounded time, over the demo city's play zone.

#include <cstdint>

#include "src/train/train_network.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz::write(game::TrainNetwork::DATA_FILE, fuzz::bytes_of(data, size));
    game::TrainComputation out;
    game::TrainNetwork::compute(out, game::PlayZone::gps_rect());
    return 0;
}
