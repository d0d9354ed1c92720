#pragma once
// StreetNames: the street name of a map way, from "roads/streets.json", read once on first use.
// Class-level; callable from any thread (one lock covers the first load and every lookup).

#include <cstddef>
#include <cstdint>
#include <string>

namespace game {

class StreetNames {
public:
    static constexpr const char* FILE = "roads/streets.json";
    // What the file may hold, far above a play zone's streets.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{64} << 20;
    static constexpr std::size_t MAX_ROWS = 2'000'000;

    // The way's street name; "" when it has none, is not in the file, or the file is missing
    // or unreadable.
    [[nodiscard]] static std::string name_of_way(int64_t osm_id);
    // Forgets the table; the next lookup reads the file again (tests).
    static void clear();
};

}  // namespace game
