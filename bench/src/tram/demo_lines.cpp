/*
 * Reads the demo city's line file once, computes the stored profiles from it and builds a line
 * from each record. The result is kept in a function static, so later calls return the same
 * pointer, or the same nullptr after a failure.
 */
#include "bench/src/tram/demo_lines.h"

#include "bench/src/demo_city.h"
#include "engine/core/log.h"
#include "src/systems/tram_profiles.h"

namespace bench {

using engine::io::Json;
using namespace game;

const DemoLines* demo_lines() {
    static const std::unique_ptr<DemoLines> ready = []() -> std::unique_ptr<DemoLines> {
        if (!use_demo_city()) return nullptr;
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TramLine::prepare_decks();
        auto out = std::make_unique<DemoLines>();
        const auto path = engine::os::Folders::data_path(TramProfiles::LINES);
        const std::optional<Json> doc = path ? engine::io::read_json(*path, "bench") : std::nullopt;
        if (doc && doc->contains("lines")) out->records = (*doc)["lines"];
        if (doc) out->profiles = TramProfiles::compute(*doc);
        for (const Json& r : out->records) {
            // A record that gives no line is passed over, so lines can be shorter than records and
            // the two must not be matched by index.
            if (auto line = TramLine::from_dict(r)) out->lines.push_back(std::move(line));
        }
        engine::log::clear_sink();
        if (out->lines.empty()) return nullptr;
        return out;
    }();
    return ready.get();
}

}  // namespace bench
