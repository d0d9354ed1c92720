#pragma once
// MissionCatalogue: where the engine finds missions, their validation messages, the refusal of
// a start, the variant of a run, the missions eligible now and the texts by tone. The game's
// catalogue reads the mission files; tests give definitions in code.

#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionWorld;

// A definition with its variant and draws applied, and the variant played ("" when none).
struct MissionVariant {
    Json definition = Json::object();
    std::string variant;
};

class MissionCatalogue {
public:
    virtual ~MissionCatalogue() = default;

    // The full definition of a mission, or nullptr when the catalogue has none.
    [[nodiscard]] virtual const Json* definition(std::string_view id) const = 0;
    // The index: mission id -> the summary fields of every mission that validated.
    [[nodiscard]] virtual const Json& known() const = 0;
    // The validation problems of a mission, in French; empty when it may run.
    [[nodiscard]] virtual std::vector<std::string> messages(std::string_view id) const = 0;
    // Why the mission may not be offered or started in this context ("" when it may).
    [[nodiscard]] virtual std::string refusal(const Json& definition, const MissionWorld& policy,
                                              const Json& context) const = 0;
    // The definition of run number `n`.
    [[nodiscard]] virtual MissionVariant variant(const Json& definition, int64_t n) const = 0;
    // The index entries of the missions that may be offered in this context, sorted by id.
    [[nodiscard]] virtual std::vector<Json> eligible(const MissionWorld& policy, const Json& context) const = 0;
    // A mission text (a literal, "#" and a key of the text table, or texts by tone) in a tone.
    [[nodiscard]] virtual std::string text(const Json& value, std::string_view tone) const = 0;
    // The port through which validation and eligibility see the world.
    virtual void set_world(MissionWorld* world) = 0;
};

}  // namespace game::missions
