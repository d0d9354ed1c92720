#pragma once
// The tram lines of the generated demo city, built once for the benchmarks that need real lines.

#include <memory>
#include <vector>

#include "engine/io/json_file.h"
#include "src/systems/tram_line.h"

namespace bench {

struct DemoLines {
    engine::io::Json records = engine::io::Json::array();
    engine::io::Json profiles = engine::io::Json::object();
    std::vector<std::shared_ptr<game::TramLine>> lines;
};

// Built at the first call with the demo data folder; nullptr when the demo city is not generated.
[[nodiscard]] const DemoLines* demo_lines();

}  // namespace bench
