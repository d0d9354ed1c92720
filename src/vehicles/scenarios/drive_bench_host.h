#pragma once
// DriveBenchHost: the test bench from the command line, "--banc-conduite" or
// "--banc-conduite=<kind>" (a driven kind, or "parked/" and a parked model; "citadine" by
// default). It runs the plan in an empty world, headless and as fast as the machine goes,
// prints one line per step on standard output, "Banc <kind> <step> : <measures>", then
// "Banc <kind> : N étapes, contrôles réussis" and exits 0, or names each failed check and
// exits 1.

#include <optional>
#include <string>

#include "engine/os/user_args.h"

namespace game {

class DriveBenchHost {
public:
    static constexpr const char* OPTION = "--banc-conduite";

    // The kind asked for, nullopt when the option is absent.
    [[nodiscard]] static std::optional<std::string> kind_of(const engine::os::UserArgs& args);
    // Runs the bench; the process's exit code.
    [[nodiscard]] static int run(const std::string& kind);
};

}  // namespace game
