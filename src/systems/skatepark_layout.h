#pragma once
// SkateparkLayout: the table of surveyed skateparks, data/skateparks.json, keyed by the pitch id
// in decimal. The walkable-surface warm-up reads it on the main thread before any tile worker
// runs; afterwards it is only read.
//
// Static service. A missing or malformed file, or one that is not a JSON object, gives an empty
// table without a message (every skatepark is then generic), and is not read again.

#include <string_view>

#include "engine/io/json_file.h"

namespace game {

class SkateparkLayout {
public:
    static constexpr std::string_view FILE = "skateparks.json";

    // The parsed file, read on the first call.
    [[nodiscard]] static const engine::io::Json& data();
    // Forgets the table so that the next call reads the file again (tests).
    static void clear();
};

}  // namespace game
