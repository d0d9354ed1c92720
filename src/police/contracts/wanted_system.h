#pragma once
// WantedSystem: what the missions ask of the police's wanted level (the node registered as
// "WantedSystem"): the stars, the police's sight of the player, the arrests and the crimes
// reported. The service applies the audience's rules itself (no stars where the audience allows
// none, the level clamped to its maximum, crimes it does not count ignored).

#include <string_view>

namespace game {

class WantedSystem {
public:
    static constexpr const char* NODE_NAME = "WantedSystem";

    virtual ~WantedSystem() = default;

    [[nodiscard]] virtual int level() const = 0;  // 0 to 5
    // Ignored while inactive; clamped to the audience's maximum.
    virtual void set_level(int level) = 0;
    [[nodiscard]] virtual bool player_in_sight() const = 0;
    [[nodiscard]] virtual int arrests() const = 0;
    virtual void report_crime(std::string_view crime) = 0;
};

}  // namespace game
