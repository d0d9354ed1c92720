#pragma once
// StreetNames: the street name of a map way, from "roads/streets.json", read once on first use.
// Class-level; callable from any thread (one lock covers the first load and every lookup).

#include <cstdint>
#include <string>

namespace game {

class StreetNames {
public:
    static constexpr const char* FILE = "roads/streets.json";

    // The way's street name; "" when it has none, is not in the file, or the file is missing
    // or unreadable.
    [[nodiscard]] static std::string name_of_way(int64_t osm_id);
    // Forgets the table; the next lookup reads the file again (tests).
    static void clear();
};

}  // namespace game
