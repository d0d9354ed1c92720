#pragma once
// LaneFit: the width of a map way's carriageway as the map streaming component draws it, so that
// lane paths keep cars on the drawn asphalt. Class-level, callable from any thread; each way's
// width is worked out once per run and cached.

#include <cstdint>
#include <memory>

#include "engine/io/json_file.h"
#include "src/systems/street_tags.h"

namespace game {

class LaneFit {
public:
    // m, the drawn carriageway width of the way; +infinity when the street data cannot give it.
    [[nodiscard]] static double drawn_width(int64_t way);

    // The street data asked (StreetTags' source); none (the default) counts as switched off.
    static void set_source(std::shared_ptr<const StreetWaySource> source);
    // Ways in the cache (tests).
    [[nodiscard]] static size_t cached_count();
    // Forgets the source and the cache (tests).
    static void clear();
};

}  // namespace game
