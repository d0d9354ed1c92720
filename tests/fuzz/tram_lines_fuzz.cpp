// The guided line record of the tram line file: any record reads without a fault and in bounded
// time, and its track and platform meshes build from it.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/systems/tram_line.h"
#include "src/tram/tram_network.h"
#include "tests/fuzz/fuzz_city.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up_city();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using game::TramLine;
    const auto file = fuzz::json_of(fuzz::bytes_of(data, size));
    if (!file || !file->is_object() || !file->contains("lines") || !(*file)["lines"].is_array()) return 0;
    std::vector<std::shared_ptr<TramLine>> lines;
    for (const engine::io::Json& record : (*file)["lines"]) {
        if (lines.size() >= 8) break;
        std::shared_ptr<TramLine> line = TramLine::from_dict(record);
        if (!line) continue;
        if (!std::isfinite(line->length()) || line->length() > TramLine::MAX_LENGTH * 1.01) fuzz::broken("ligne plus longue que le plafond");
        lines.push_back(std::move(line));
    }
    (void)game::TramNetwork::track_arrays(lines);
    return 0;
}
