#pragma once
// MissionProgress: the player's mission record: which missions were played and won, when and
// how well, the unlocks granted, the missions played last, the featured offers in force and
// the places discovered.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionProgress {
public:
    static constexpr size_t RECENT_MAX = 5;

    void clear();
    // A normalised copy of the history entry (every key present); the empty entry when unknown.
    [[nodiscard]] Json entry(std::string_view id) const;
    [[nodiscard]] int64_t wins(std::string_view id) const;
    // The ids won at least once, as a set (a dictionary whose keys are the ids).
    [[nodiscard]] Json done() const;
    [[nodiscard]] bool has_unlock(std::string_view id) const;
    // Grants an unlock once; false when it was already granted.
    bool grant(std::string_view id);
    void record_end(std::string_view id, std::string_view stamp);
    // `total` in cents, `time` in s, `now_h` in game hours.
    void record_success(std::string_view id, bool replay, int64_t total, int64_t note, double time, double now_h,
                        const Json& unlocked);
    // The "missions" save section; `running` is the mission in progress or null.
    [[nodiscard]] Json to_save(const Json& running) const;
    // Loads a section; `known` (id -> anything) holds the missions of the catalogue: the
    // history and recent list of other ids are dropped. Malformed parts load as empty.
    void from_save(const Json& section, const Json& known);

    // Game hours since 1970-01-01 00:00 of a stamp "YYYY-MM-DD HH:MM"; -1 when unreadable.
    [[nodiscard]] static double hours_of(std::string_view stamp);
    [[nodiscard]] static std::string stamp_of(double hours);

    Json history = Json::object();
    std::vector<std::string> unlocks;
    std::vector<std::string> recent;
    Json offers = Json::object();
    std::vector<std::string> discoveries;
};

}  // namespace game::missions
