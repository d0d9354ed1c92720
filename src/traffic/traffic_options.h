#pragma once
// TrafficOptions: what the command line asks of the road traffic. Read once by the traffic node
// when it enters the scene; like every option of the game, the first of a repeated one wins.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::os {
class UserArgs;
}

namespace game {

struct TrafficOptions {
    static constexpr const char* OFF = "--sans-voitures";
    static constexpr const char* KEEP = "--voitures";
    static constexpr const char* SEED = "--voitures-graine=";
    static constexpr const char* PROFILE = "--voitures-prof";
    static constexpr const char* TRACE_BUS = "--trace-bus";

    bool off = false;          // no traffic at all
    bool capture = false;      // a capture run: traffic off unless kept
    bool keep = false;         // built but frozen in a capture run
    int64_t seed = -1;         // the generator's seed, -1: randomised
    bool profile = false;      // a timing line every 120 physics ticks
    bool trace_bus = false;
    std::vector<std::string> warnings;  // what the caller logs: values that could not be read

    // Traffic is switched off: nothing is built and the node counts as ready at once.
    [[nodiscard]] bool switched_off() const { return off || (capture && !keep); }
    [[nodiscard]] bool frozen() const { return capture; }

    [[nodiscard]] static TrafficOptions parse(const std::vector<std::string>& args);
    [[nodiscard]] static TrafficOptions parse(const engine::os::UserArgs& args);
};

}  // namespace game
