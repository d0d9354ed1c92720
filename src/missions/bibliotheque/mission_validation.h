#pragma once
// MissionValidation: checks one mission definition against the mission schema and returns
// every problem as a French message, in a fixed order, for the mission's author; an empty list
// means the mission may be played. Places are asked of the world port with the mission's
// aliases; texts go through the text table. Nothing is changed.

#include <string>
#include <string_view>
#include <vector>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionTexts;
class MissionWorld;

class MissionValidation {
public:
    // The keys of a variant.
    static constexpr std::string_view VARIANT_KEYS = "id, titre, resume, lieux, recompense, textes";

    // `schema_name` names the schema file in the message of a missing or incomplete schema.
    MissionValidation(const Json& schema, const MissionWorld& world, const MissionTexts& texts,
                      std::string_view schema_name = "schema.json");

    [[nodiscard]] std::vector<std::string> run(const Json& def);

    // The first key the checks need that the schema lacks or holds in the wrong kind
    // ("" when the schema is complete).
    [[nodiscard]] static std::string schema_gap(const Json& schema);

private:
    void top_level(const Json& def);
    void step(const Json& s, const std::string& label, bool sub);
    void group(const Json& s, const std::string& label);
    void conditions(const Json& v, const std::string& label);
    void repeats(const Json& def);
    void draws(const Json& def);
    void lively(const Json& def, std::string_view key);
    void reward(const Json& def);
    void texts_for_publics(const Json& value, const std::string& message_start);
    void wrong_kind(const std::string& where, std::string_view key);

    [[nodiscard]] bool resolves(const Json& ref, const Json& aliases) const;
    [[nodiscard]] bool resolves(const Json& ref) const { return resolves(ref, aliases_); }
    [[nodiscard]] bool is_step_id(const Json& v) const;
    [[nodiscard]] bool is_role(const Json& v) const;

    const Json& schema_;
    const MissionWorld& world_;
    const MissionTexts& texts_;
    std::string schema_name_;
    std::vector<std::string> out_;
    Json aliases_ = Json::object();
    std::vector<std::string> publics_;
    std::vector<std::string> step_ids_;
    std::vector<std::string> roles_;
};

}  // namespace game::missions
