/*
 * Reads the traffic switches out of the argument list in one pass, ignoring what it does not know.
 * Flags only ever turn on, so their order does not matter; what they mean together is settled by
 * switched_off and frozen. Text that cannot be read becomes a warning for the caller to log, not a
 * failure.
 */
#include "src/traffic/traffic_options.h"

#include <charconv>
#include <string_view>

#include "engine/core/format.h"
#include "engine/os/user_args.h"

namespace game {

TrafficOptions TrafficOptions::parse(const std::vector<std::string>& args) {
    TrafficOptions o;
    bool seed_seen = false;
    for (const std::string& a : args) {
        const std::string_view arg(a);
        if (arg == OFF) o.off = true;
        else if (arg == KEEP) o.keep = true;
        else if (arg == PROFILE) o.profile = true;
        else if (arg == TRACE_BUS) o.trace_bus = true;
        else if (arg == "--capture" || arg.starts_with("--capture=")) o.capture = true;
        else if (arg.starts_with(SEED) && !seed_seen) {
            // Set before the value is checked, so an unreadable first seed still wins and a later
            // one is ignored.
            seed_seen = true;
            const std::string_view text = arg.substr(std::string_view(SEED).size());
            int64_t n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // from_chars stops at the first character that does not fit, so the end is checked
            // too: "12ab" is refused, not read as 12.
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
                o.warnings.push_back(engine::format("TrafficCars : graine « %.*s » illisible (un nombre entier est attendu), "
                                                    "circulation tirée au hasard",
                                                    static_cast<int>(text.size()), text.data()));
            } else if (n >= 0) {
                o.seed = n;
            }
        }
    }
    return o;
}

TrafficOptions TrafficOptions::parse(const engine::os::UserArgs& args) { return parse(args.all()); }

}  // namespace game
