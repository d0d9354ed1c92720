// One frame of a mission run with 8 failure rules and 20 encounters on the stand-alone world:
// a frame at which no timer is due (only death, arrest and the rules are tested), and a frame
// at which the objective, the guidance and the encounter pass all run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_conditions.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::missions::Json;
using game::missions::MissionEngine;
using game::missions::MissionObjective;
using game::missions::MissionRegistry;
using game::missions::MissionVariant;
using game::missions::MissionWorld;

// Knows the single id "B01" and answers it with a pointer to its own def_, so the catalogue has to
// outlive the engine that reads it. refusal() is empty for every mission, and variant() passes the
// definition on unchanged.
class OneMission : public game::missions::MissionCatalogue {
public:
    explicit OneMission(Json def) : def_(std::move(def)) {}
    [[nodiscard]] const Json* definition(std::string_view id) const override { return id == "B01" ? &def_ : nullptr; }
    [[nodiscard]] const Json& known() const override { return index_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view /*id*/) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const MissionWorld&, const Json&) const override { return ""; }
    [[nodiscard]] MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const MissionWorld&, const Json&) const override { return {}; }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(MissionWorld*) override {}

private:
    Json def_;
    // Names the same id that definition() answers to; the two have to change together.
    Json index_ = Json{{"B01", Json::object()}};
};

// Runs for ever, guiding towards a point.
class Walk : public MissionObjective {
public:
    // The elapsed time is ignored and the status never changes, so the objective itself cannot end
    // the run while it is being measured.
    Status step(double /*dt*/) override { return Status::RUNNING; }
    // The Json is built anew at each call, so a frame that asks for guidance also pays for this
    // object.
    [[nodiscard]] Json guide() const override { return Json{{"xz", {800.0, 0.0}}, {"mode", "pied"}, {"label", "Pont"}}; }
};

// The rules are there to be tested, not to end the run: both time limits are 1.0e9 s, which frames
// of one second would need a billion steps to reach. "client_parti" names a step "z" that the
// mission does not have, and "etoiles" lists "a" and "b" although only "a" exists.
Json busy_mission() {
    Json rules = Json::array();
    rules.push_back({{"type", "temps_max"}, {"secondes", 1.0e9}});
    rules.push_back({{"type", "temps_etape"}, {"etape", "a"}, {"secondes", 1.0e9}});
    rules.push_back({{"type", "client_parti"}, {"etape", "z"}, {"secondes", 1}});
    rules.push_back({{"type", "etoiles"}, {"max", 5}, {"etapes", {"a", "b"}}});
    rules.push_back({{"type", "client_descendu"}});
    rules.push_back({{"type", "vehicule_detruit"}});
    rules.push_back({{"type", "vehicule_perdu"}, {"cible", "voiture"}});
    rules.push_back({{"type", "en_voiture"}, {"a_partir_de", "adulte"}});
    Json encounters = Json::array();
    for (int i = 0; i < 20; ++i) {
        // Half stand by the player and wait for a condition that never holds; half are far.
        encounters.push_back({{"id", "r" + std::to_string(i)},
                              {"lieu", i % 2 == 0 ? "pres" : "loin"},
                              {"si", {{{"fait", "argent"}, {"op", ">"}, {"valeur", 1000000}}}},
                              {"replique", {{"texte", "Bonjour"}}}});
    }
    return Json{{"id", "B01"},
                {"publics", {"tout_public"}},
                {"etapes", {{{"id", "a"}, {"type", "aller_a"}, {"objectif", "Va au pont"}}}},
                {"echecs", rules},
                {"rencontres", encounters}};
}

// The engine is declared last because its constructor takes the three members above it; it is also
// destroyed before them. In the body, the step type and both places are set before start(), since
// the mission's only step is an "aller_a" and its encounters refer to "pres" and "loin".
struct Bench {
    Bench() : catalogue(busy_mission()), engine(registry, catalogue, &world) {
        registry.set("aller_a", [] { return std::make_unique<Walk>(); });
        world.places["pres"] = Json{{"xz", {5.0, 0.0}}};
        world.places["loin"] = Json{{"xz", {5000.0, 0.0}}};
        (void)engine.start("B01");
        engine.step(1.0);  // every timer has run once and waits again
    }
    MissionWorld world;
    MissionRegistry registry;
    OneMission catalogue;
    MissionEngine engine;
};

void BM_RunFrameNoTimerDue(benchmark::State& state) {
    Bench b;
    const long before = test_support::allocation_count();
    int64_t frames = 0;
    for (auto _ : state) {
        // The time step is tiny but not zero: a hundred million frames add up to a single second,
        // so the timers that the constructor's full step has just run stay far from due.
        b.engine.step(1.0e-8);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(frames);
    // Tested once after the loop: had the run ended on the way, the remaining frames would have
    // timed an engine with nothing to do, and the result is then marked as an error.
    if (!b.engine.running()) state.SkipWithError("the run ended");
}
BENCHMARK(BM_RunFrameNoTimerDue);

void BM_RunFrameEveryPass(benchmark::State& state) {
    Bench b;
    // Each frame advances a whole second, the same step the constructor uses to run every timer
    // once. Allocations are not counted here, as these passes build objects such as the guidance.
    for (auto _ : state) b.engine.step(1.0);
    if (!b.engine.running()) state.SkipWithError("the run ended");
}
BENCHMARK(BM_RunFrameEveryPass)->Unit(benchmark::kMicrosecond);

}  // namespace
