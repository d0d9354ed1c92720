// One call of `step` of each step class on the stand-alone world ("suivre" and "escorter" both),
// settled (the player away from the goal, so that the step keeps running), and of a group of
// four; with the allocations a call makes once settled.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_types.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::missions::Json;
using game::missions::MissionEngine;
using game::missions::MissionObjective;
using game::missions::MissionRegistry;
using game::missions::MissionRun;
using game::missions::MissionVariant;
using game::missions::MissionWorld;

// The steps are driven directly here, so no mission is ever looked up: the catalogue is only what
// the engine's constructor asks for. Its text() returns plain strings unchanged and the empty
// string for any other value.
class NoMissions : public game::missions::MissionCatalogue {
public:
    [[nodiscard]] const Json* definition(std::string_view) const override { return nullptr; }
    [[nodiscard]] const Json& known() const override { return index_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const MissionWorld&, const Json&) const override { return ""; }
    [[nodiscard]] MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const MissionWorld&, const Json&) const override { return {}; }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(MissionWorld*) override {}

private:
    // Returned by reference from known(), hence a member.
    Json index_ = Json::object();
};

// Turns the benchmark's argument into the parameters of one step: 0 to 29 have their own case, and
// 30 falls to the default, the group. A further case has to come with a wider range at the
// registration below, or the group would no longer be measured. Every place named is "loin", the
// only one the world knows.
Json step_of(int which) {
    switch (which) {
        case 0: return {{"type", "aller_a"}, {"lieu", "loin"}};
        case 1: return {{"type", "conduire_jusqu_a"}, {"lieu", "loin"}};
        case 2: return {{"type", "passer_par"}, {"lieux", {"loin", "loin"}}};
        case 3: return {{"type", "trouver_zone"}, {"lieu", "loin"}};
        case 4: return {{"type", "nager_jusqu_a"}, {"lieu", "loin"}, {"bouees", {"loin"}}};
        case 5: return {{"type", "se_poser"}, {"lieu", "loin"}};
        // At 0.25 s a call, a wait of 1.0e9 s would take four billion calls, so it does not run
        // out during the measurement.
        case 6: return {{"type", "attendre"}, {"secondes", 1.0e9}, {"lieu", "loin"}};
        case 7: return {{"type", "parler_a"}, {"acteur", "lea"}, {"lignes", Json::array()}};
        case 8: return {{"type", "choix"}, {"options", {{{"id", "a"}}, {{"id", "b"}}}}};
        case 9: return {{"type", "prendre_vehicule"}, {"genre", "helico"}};
        case 10: return {{"type", "voler_vehicule"}, {"lieu", "loin"}};
        case 11: return {{"type", "suivre_vehicule"}, {"depart", "loin"}, {"lieux", {"loin"}}};
        case 12: return {{"type", "se_garer"}, {"lieu", "loin"}, {"cap", 90}};
        case 13: return {{"type", "suivre"}, {"acteur", "lea"}, {"lieux", {"loin", "loin"}}, {"perdu_s", 1.0e9}};
        case 14: return {{"type", "escorter"}, {"acteur", "lea"}, {"lieux", {"loin"}}};
        case 15: return {{"type", "rattraper"}, {"acteur", "lea"}, {"lieux", {"loin"}}};
        case 16: return {{"type", "fuir"}, {"distance", 1.0e9}, {"acteurs", {"lea"}}};
        case 17: return {{"type", "neutraliser"}, {"acteurs", {"lea", "max"}}};
        case 18: return {{"type", "intimider"}, {"acteur", "lea"}};
        case 19: return {{"type", "tenir_zone"}, {"lieu", "loin"}, {"acteurs", {"lea"}}};
        case 20: return {{"type", "prendre_passager"}, {"acteur", "lea"}, {"lieu", "loin"}};
        case 21: return {{"type", "deposer_passager"}, {"acteur", "lea"}, {"lieu", "loin"}};
        case 22: return {{"type", "commander_course"}, {"lieu", "loin"}};
        case 23: return {{"type", "prendre_transport"}, {"monter", "loin"}, {"descendre", "loin"}};
        case 24: return {{"type", "livrer"}, {"acteur", "lea"}, {"lieu", "loin"}};
        case 25: return {{"type", "photographier"}, {"lieu", "loin"}};
        case 26: return {{"type", "payer"}, {"centimes", 1000000}};
        case 27: return {{"type", "semer"}, {"etoiles", 2}};
        case 28: return {{"type", "recherche"}, {"atteindre", 3}};
        case 29: return {{"type", "placer_meubles"}, {"meubles", {"lampe", "table"}}, {"nombre", 2}};
        default:
            // The four inner steps repeat types measured alone above (0, 2, 6 and 12), some with
            // fewer parameters, so the group's time can be set against theirs.
            return {{"type", "groupe"},
                    {"etapes", {{{"type", "aller_a"}, {"lieu", "loin"}}, {{"type", "passer_par"}, {"lieux", {"loin"}}},
                                {{"type", "attendre"}, {"secondes", 1.0e9}}, {{"type", "se_garer"}, {"lieu", "loin"}}}}};
    }
}

// Creates the step by its type name, starts it on a run and calls step() on it directly; neither
// engine.start() nor engine.step() is involved. The time is therefore that of the step class
// alone, without the engine's frame around it.
void BM_Step(benchmark::State& state) {
    // The sink is shared by the whole program, so it is put back at the end of the function.
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    MissionRegistry registry;
    // Has to come before create(), which finds the step classes by the names registered here.
    game::missions::register_step_types(registry);
    NoMissions catalogue;
    MissionWorld world;
    world.places["loin"] = Json{{"nom", "Loin"}, {"xz", {5000.0, 5000.0}}};
    MissionEngine engine(registry, catalogue, &world);
    // A bare run with nothing but an id: the step gets its parameters separately through start().
    MissionRun run(Json{{"id", "B01"}});
    const Json params = step_of(static_cast<int>(state.range(0)));
    // Declared after the engine, the run and the parameters, so it is destroyed before all the
    // objects that start() is given.
    std::unique_ptr<MissionObjective> objective = registry.create(params["type"].get<std::string>());
    objective->start(&run, params, &engine);
    benchmark::DoNotOptimize(objective->step(0.25));  // the first call may settle its state
    const long before = test_support::allocation_count();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(objective->step(0.25));
        ++calls;
    }
    // An average over all calls: a step that allocates once in every four calls shows 0.25, not 1.
    state.counters["allocations_per_step"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(calls);
    // The benchmark's name carries only the number, as in BM_Step/12; the label adds the type,
    // here "se_garer".
    state.SetLabel(params["type"].get<std::string>());
    // Called after the counter is worked out, so whatever finishing the step allocates is not
    // charged to its calls.
    objective->finish();
    engine::log::clear_sink();
}
// Both ends are included, which gives 31 benchmarks: the thirty cases and the group.
BENCHMARK(BM_Step)->DenseRange(0, 30)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main() for the program, so it may appear only once among the files linked together; the
// other benchmark files just register their functions.
BENCHMARK_MAIN();
