/*
 * Holds mission definitions in memory and answers the whole catalogue interface from them. Each
 * definition passed to add() is copied into two stores under its id: a map that serves
 * definition() and eligible(), and a Json object that known() hands out by reference. The
 * remaining answers are constants or depend on the arguments alone, so no world state is
 * consulted.
 */
#pragma once
// A catalogue of mission definitions given in code for the benchmarks of the offers: every
// mission is published, offered and allowed; texts are literals.

#include <map>
#include <string>
#include <vector>

#include "src/missions/moteur/mission_catalogue.h"

namespace bench_support {

class OfferCatalogue : public game::missions::MissionCatalogue {
public:
    using Json = game::missions::Json;
    // Needs a string under "id". Adding an id again replaces both copies.
    void add(const Json& def) {
        const std::string id = def["id"].get<std::string>();
        defs_[id] = def;
        index_[id] = def;
    }
    [[nodiscard]] const Json& known() const override { return index_; }
    // Null for an unknown id; map nodes stay put, so a returned pointer survives later additions.
    [[nodiscard]] const Json* definition(std::string_view id) const override {
        const auto it = defs_.find(std::string(id));
        return it == defs_.end() ? nullptr : &it->second;
    }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const game::missions::MissionWorld&, const Json&) const override {
        return "";
    }
    [[nodiscard]] game::missions::MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const game::missions::MissionWorld&, const Json&) const override {
        std::vector<Json> out;
        for (const auto& [id, def] : defs_) out.push_back(def);
        return out;
    }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(game::missions::MissionWorld*) override {}

private:
    std::map<std::string, Json> defs_;
    Json index_ = Json::object();
};

}  // namespace bench_support
