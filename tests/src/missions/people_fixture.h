#pragma once
// An engine on a test world that spawns actor nodes, takes walk orders and makes passenger
// handlers, with the real text table, for the step types played with people.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/missions/bibliotheque/mission_texts.h"
#include "step_fixture.h"

namespace game::missions::testing {

// The engine's wordings from the game's own text table, the others as StepCatalogue has them.
class TableCatalogue : public StepCatalogue {
public:
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const override {
        if (value.is_string() && value.get_ref<const std::string&>().starts_with("#moteur.")) {
            std::string t = texts_.text(value, tone);
            if (!t.empty()) return t;
        }
        return StepCatalogue::text(value, tone);
    }

private:
    MissionTexts texts_{std::filesystem::path(BRUMALINE_DATA_DIR) / "missions" / "textes" / "fr.json"};
};

// Actors are plain nodes at their place; passenger handlers are nodes whose callbacks the test
// calls; every order is recorded.
struct PeopleWorld : MissionWorld {
    NodeRef spawn_actor(const Json& where, uint64_t /*seed*/) override {
        glm::dvec2 xz;
        if (!spawns || !xz_of(where, "xz", xz)) return {};
        made.push_back(std::make_unique<engine::Node3D>("Acteur"));
        made.back()->set_global_position({static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)});
        return NodeRef(made.back().get());
    }
    bool walk_actor(NodeRef /*person*/, const std::vector<glm::dvec3>& points, double speed) override {
        ++walk_orders;
        walk_speed = speed;
        walk_points = points.size();
        return walks;
    }
    void hold_actor(NodeRef person) override { held.push_back(person.object_id()); }
    bool fight(NodeRef /*person*/) override { return fights; }
    [[nodiscard]] bool fight_won(NodeRef /*person*/) const override { return won; }
    [[nodiscard]] Json view() const override { return eye; }
    bool make_hostile(NodeRef person, const Json& opts) override {
        hostile_opts = opts;
        return MissionWorld::make_hostile(person, opts);
    }
    NodeRef make_passenger(Callback on_boarded) override {
        if (!handlers) return {};
        made.push_back(std::make_unique<engine::Node3D>("Passager"));
        boarded = std::move(on_boarded);
        return NodeRef(made.back().get());
    }
    void passenger_wait(NodeRef /*handler*/, NodeRef /*person*/, const Json& /*place*/) override { ++waits; }
    void passenger_board(NodeRef /*handler*/, NodeRef /*person*/, NodeRef car) override {
        ++boards;
        board_car = car;
    }
    void passenger_alight(NodeRef /*handler*/, NodeRef /*person*/, NodeRef /*car*/, glm::dvec3 /*to*/, Callback done) override {
        ++alights;
        out = std::move(done);
    }
    void passenger_cancel(NodeRef /*handler*/) override { ++cancels; }
    void passenger_dismiss(NodeRef /*handler*/, NodeRef /*person*/) override { ++dismissals; }

    bool spawns = true;
    bool walks = false;
    bool fights = false;
    bool won = false;
    bool handlers = true;
    Json eye = Json::object();
    Json hostile_opts;
    std::vector<std::unique_ptr<engine::Node3D>> made;
    int walk_orders = 0;
    double walk_speed = 0.0;
    size_t walk_points = 0;
    std::vector<engine::ObjectId> held;
    Callback boarded;
    Callback out;
    int waits = 0;
    int boards = 0;
    int alights = 0;
    int cancels = 0;
    int dismissals = 0;
    NodeRef board_car;
};

struct PeopleFixture : ::testing::Test {
    PeopleFixture() {
        register_step_types(registry);
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    ~PeopleFixture() override { engine::log::clear_sink(); }

    void add_place(const std::string& ref, glm::dvec2 xz, const std::string& name = "") {
        world.places[ref] = Json{{"ref", ref}, {"nom", name.empty() ? ref : name}, {"xz", xz_json(xz)}};
    }

    // Plays a mission of the given steps and actors {role, nom, lieu}; ids a, b, c ... where a
    // step has none.
    bool play(Json steps, Json actors = Json::array(), const std::string& id = "M01") {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (!steps[i].contains("id")) steps[i]["id"] = std::string(1, static_cast<char>('a' + i));
        }
        catalogue.add(Json{{"id", id}, {"titre", "Mission"}, {"publics", {"tout_public", "adulte"}}, {"etapes", steps},
                           {"acteurs", actors}, {"recompense", {{"euros", 500}}}, {"repetable", true}});
        return engine->start(id);
    }

    template <class T>
    T* objective() {
        MissionRun* run = engine->current();
        return run ? dynamic_cast<T*>(run->objective.get()) : nullptr;
    }

    void frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) engine->step(dt);
    }

    [[nodiscard]] NodeRef actor(const std::string& role) const {
        return engine->current() ? engine->current()->actor(role) : NodeRef{};
    }
    static void move(NodeRef node, glm::dvec2 xz) {
        node.get()->as_node3d()->set_global_position({static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)});
    }
    // A car node at `xz` with a speed, kept alive by the fixture.
    NodeRef make_car(glm::dvec2 xz, double speed = 0.0, const std::string& kind = "voiture") {
        nodes.push_back(std::make_unique<engine::Node3D>("Voiture"));
        const NodeRef ref(nodes.back().get());
        move(ref, xz);
        world.velocities[ref.object_id()] = {speed, 0.0, 0.0};
        world.vehicle_kinds[ref.object_id()] = kind;
        return ref;
    }

    [[nodiscard]] MissionRun::State last_state() const {
        return engine->last() ? engine->last()->state : MissionRun::State::PROPOSED;
    }
    [[nodiscard]] std::string last_reason() const { return engine->last() ? engine->last()->fail_reason : ""; }
    [[nodiscard]] Json fact(const std::string& key) const {
        const MissionRun* run = engine->current() ? engine->current() : engine->last();
        return run && run->facts.contains(key) ? run->facts[key] : Json();
    }

    PeopleWorld world;
    TableCatalogue catalogue;
    MissionRegistry registry;
    std::unique_ptr<MissionEngine> engine;
    std::vector<std::unique_ptr<engine::Node3D>> nodes;
    std::vector<std::string> warnings;
};

// A step after the one under test that never ends by itself, so the run stays readable.
inline Json hold_step() { return Json{{"type", "payer"}, {"centimes", 1000000}, {"id", "z"}}; }

}  // namespace game::missions::testing
