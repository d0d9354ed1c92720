/*
 * Gives the mission tests everything an engine needs, built in memory with no file read.
 * EngineFixture registers factories for scripted objectives, then builds the engine on its own
 * registry, catalogue and world, which stay public so that a test can change them between frames.
 * Objectives belong to the engine once made, so a test watches them through last_objective and the
 * static count of destructions.
 */
#pragma once
// A catalogue of definitions given in code, a scripted objective and an engine on the
// stand-alone world, for the mission engine's tests.

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_conditions.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions::testing {

// Definitions in code; eligibility keeps the rules the tests need ("faite" and "conditions").
class CodeCatalogue : public MissionCatalogue {
public:
    // Stores the definition twice, for known() and for definition(). The copy must come before the
    // move, which empties def. Adding an id again replaces the former definition, and a definition
    // without a text "id" throws.
    void add(Json def) {
        const std::string id = def["id"].get<std::string>();
        index_[id] = def;
        defs_[id] = std::move(def);
    }
    [[nodiscard]] const Json& known() const override { return index_; }
    // The pointer leads into a std::map, so it stays good when other ids are added; adding the
    // same id again changes the value behind it.
    [[nodiscard]] const Json* definition(std::string_view id) const override {
        const auto it = defs_.find(std::string(id));
        return it == defs_.end() ? nullptr : &it->second;
    }
    // An empty list means valid, and that is also the answer for an id the catalogue does not
    // hold.
    [[nodiscard]] std::vector<std::string> messages(std::string_view id) const override {
        if (invalid.count(std::string(id))) return {"invalide"};
        return {};
    }
    // The first rule that fails gives the reason: profile, then already done, then conditions. An
    // empty text means eligible.
    [[nodiscard]] std::string refusal(const Json& def, const MissionWorld& policy, const Json& context) const override {
        if (!policy.mission_allowed(def)) return "profil";
        // A mission already done is refused unless it has a "repetable" field, whatever that field
        // holds.
        if (dict_of(context, "faites").contains(text_of(def, "id")) && !def.contains("repetable")) return "faite";
        const Json* facts = find_key(context, "faits");
        // Without "faits" in the context the conditions are not looked at, so a mission that asks
        // for money passes.
        if (facts && !MissionConditions::met(list_of(def, "conditions"), *facts)) return "conditions";
        return "";
    }
    // The definition is returned whole whatever the number, so no variant is ever applied.
    [[nodiscard]] MissionVariant variant(const Json& def, int64_t /*n*/) const override { return {def, ""}; }
    // Copies, in the order of their ids, since the map is sorted.
    [[nodiscard]] std::vector<Json> eligible(const MissionWorld& policy, const Json& context) const override {
        std::vector<Json> out;
        for (const auto& [id, def] : defs_) {
            if (refusal(def, policy, context).empty()) out.push_back(def);
        }
        return out;
    }
    // A plain text is returned as it is, apart from two known keys. An object is read at the tone
    // asked, then at "tout_public" if that tone has no text.
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const override {
        if (value.is_string()) {
            const std::string s = value.get<std::string>();
            if (s == "#moteur.bonus") return "Bonus";
            // The engine fills the %s with a name, as in "Parler à Lou".
            if (s == "#moteur.action.parler") return "Parler à %s";
            return s;
        }
        const Json* t = find_key(value, tone);
        return t && t->is_string() ? t->get<std::string>() : text_of(value, "tout_public");
    }
    // Only keeps the pointer, which lets a test see which world the engine handed over.
    void set_world(MissionWorld* w) override { world = w; }

    MissionWorld* world = nullptr;
    // Ids that messages() reports as invalid; tests fill it directly.
    std::set<std::string> invalid;

private:
    std::map<std::string, Json> defs_;
    // Starts as an object, so an empty catalogue is an empty object and not null.
    Json index_ = Json::object();
};

// An objective whose step runs a script; it records the times it was given.
class ScriptedObjective : public MissionObjective, public ChoiceObjective {
public:
    using Script = std::function<Status(ScriptedObjective&, double)>;
    // A null script is allowed and makes an objective that is done at its first step.
    explicit ScriptedObjective(Script script, Json guide_value = Json::object())
        : script_(std::move(script)), guide_(std::move(guide_value)) {}
    ~ScriptedObjective() override { ++destroyed; }

    Status step(double dt) override {
        // Recorded before the script runs, so a script already finds its own dt at the end of the
        // list.
        given.push_back(dt);
        return script_ ? script_(*this, dt) : Status::DONE;
    }
    [[nodiscard]] Json guide() const override { return guide_; }
    void cleanup() override {
        ++cleanups;
        MissionObjective::cleanup();
    }
    bool on_action(glm::dvec2 /*at*/) override { return accepts_action; }
    // Only notes the index; the script sees it at its next step.
    void choose(int index) override { chosen = index; }
    void fail_with(std::string reason) { set_fail_reason(std::move(reason)); }

    Script script_;
    Json guide_;
    std::vector<double> given;
    bool accepts_action = false;
    // -1 means that nothing has been chosen yet.
    int chosen = -1;
    int cleanups = 0;
    // Shared by all instances and never reset: compare a value from before with one from after.
    static inline int destroyed = 0;
};

// Step types the tests play: "attendre" runs until the fact "fin" is written, "aller_a" passes
// at once, "choix" waits for a choice and writes "suivant" of the option picked.
struct EngineFixture : ::testing::Test {
    EngineFixture() {
        registry.set("aller_a", [] { return std::make_unique<ScriptedObjective>(nullptr); });
        registry.set("attendre", [this] {
            auto o = std::make_unique<ScriptedObjective>([](ScriptedObjective& self, double) {
                return self.run()->facts.contains("fin") ? MissionObjective::Status::DONE
                                                         : MissionObjective::Status::RUNNING;
            });
            // Not owned, and replaced each time an "attendre" step is made. It dangles once the
            // engine destroys the objective.
            last_objective = o.get();
            return o;
        });
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
    }

    // A mission of steps of the given types, ids a, b, c ... in order.
    static Json mission(const std::string& id, const std::vector<std::string>& types) {
        Json steps = Json::array();
        for (size_t i = 0; i < types.size(); ++i) {
            // The id comes from the position: step 2 is 'a' + 2, so "c". This gives letters for up
            // to 26 steps.
            steps.push_back(Json{{"id", std::string(1, static_cast<char>('a' + i))}, {"type", types[i]}});
        }
        return Json{{"id", id}, {"titre", "Mission " + id}, {"publics", {"tout_public"}}, {"etapes", steps}};
    }

    void frames(int count, double dt = 0.1) {
        // Separate calls matter: frames(4, 0.1) is not one step of 0.4 s, because the engine does
        // part of its work only on some frames.
        for (int i = 0; i < count; ++i) engine->step(dt);
    }

    MissionWorld world;
    CodeCatalogue catalogue;
    MissionRegistry registry;
    // Declared after the world, the catalogue and the registry, so it is destroyed before them.
    std::unique_ptr<MissionEngine> engine;
    ScriptedObjective* last_objective = nullptr;
};

}  // namespace game::missions::testing
