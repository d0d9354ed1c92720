#pragma once
// LaneFit: the width of a map way's carriageway as the map streaming component draws it, so that
// lane paths keep cars on the drawn asphalt. Class-level, callable from any thread; each way's
// width is worked out once per run and cached.

#include <cstdint>
#include <memory>

#include "engine/io/json_file.h"

namespace game {

// What LaneFit asks of the map streaming component's street data. Answers must come from any
// thread.
class StreetWaySource {
public:
    virtual ~StreetWaySource() = default;
    // True when the component runs without its street data.
    [[nodiscard]] virtual bool switched_off() const = 0;
    [[nodiscard]] virtual bool holds_way(int64_t way) const = 0;
    // The way's map tags (only asked for a way it holds).
    [[nodiscard]] virtual engine::io::Json tags_of(int64_t way) const = 0;
};

class LaneFit {
public:
    // m, the drawn carriageway width of the way; +infinity when the street data cannot give it.
    [[nodiscard]] static double drawn_width(int64_t way);

    // The street data asked; none (the default) counts as switched off.
    static void set_source(std::shared_ptr<const StreetWaySource> source);
    // Ways in the cache (tests).
    [[nodiscard]] static size_t cached_count();
    // Forgets the source and the cache (tests).
    static void clear();
};

}  // namespace game
