// One check of the place discoveries, as the node's tick makes it: 40 places, a dozen already
// found, the player in none of them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/missions/jeu/mission_discoveries.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::missions::Json;

// A catalogue without missions: definition() gives null and eligible() an empty list, so the
// engine built on it has nothing to start. Only text() looks at its argument: a plain string comes
// back as it stands, and any other value gives the empty string.
class TextsOnly : public game::missions::MissionCatalogue {
public:
    [[nodiscard]] const Json* definition(std::string_view) const override { return nullptr; }
    [[nodiscard]] const Json& known() const override { return none_; }
    [[nodiscard]] std::vector<std::string> messages(std::string_view) const override { return {}; }
    [[nodiscard]] std::string refusal(const Json&, const game::missions::MissionWorld&, const Json&) const override {
        return "inconnue";
    }
    [[nodiscard]] game::missions::MissionVariant variant(const Json& def, int64_t) const override { return {def, ""}; }
    [[nodiscard]] std::vector<Json> eligible(const game::missions::MissionWorld&, const Json&) const override { return {}; }
    [[nodiscard]] std::string text(const Json& value, std::string_view) const override {
        return value.is_string() ? value.get<std::string>() : "";
    }
    void set_world(game::missions::MissionWorld*) override {}

private:
    // known() hands out a reference to this object, so it has to be a member and not a temporary.
    Json none_ = Json::object();
};

void BM_DiscoveriesCheck(benchmark::State& state) {
    game::missions::MissionRegistry registry;
    TextsOnly catalogue;
    game::missions::MissionWorld world;
    Json places = Json::array();
    for (int i = 0; i < 40; ++i) {
        const std::string ref = "tp:lieu_" + std::to_string(i);
        // Each place is entered twice under the same reference: in the world with its position,
        // and in the list, whose "lieu" holds that reference. Place 9 stands at x = 900 and z = 50
        // * (9 % 7) = 100; over the 40 places z never exceeds 300.
        world.places[ref] = Json{{"nom", "Lieu " + std::to_string(i)}, {"xz", {100.0 * i, 50.0 * (i % 7)}}};
        places.push_back(Json{{"id", "lieu_" + std::to_string(i)}, {"lieu", ref}, {"texte", "Un lieu."}, {"euros", 300}});
    }
    const std::filesystem::path list = std::filesystem::temp_directory_path() / "bench_decouvertes.json";
    // The temporary stream closes at the end of this statement, so the whole list is on disk
    // before the discoveries are given its path.
    std::ofstream(list) << Json{{"lieux", places}}.dump();
    game::missions::MissionEngine engine(registry, catalogue, &world);
    // Ids 0, 3, ... 33, all below 40, so each one is in the list. They are spelled like its "id",
    // without the "tp:" of the reference.
    for (int i = 0; i < 12; ++i) engine.progress().discoveries.push_back("lieu_" + std::to_string(i * 3));
    game::missions::MissionDiscoveries found(list);
    (void)found.check(engine, {-5000.0, -5000.0});  // the list read
    long allocations = 0;
    long checks = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        // With z = 2000 the player is at least 1,700 from every place, whose z ends at 300, so no
        // pass of the loop adds a discovery that would change the next one.
        benchmark::DoNotOptimize(found.check(engine, {50.0, 2000.0}));
        allocations += test_support::allocation_count() - before;
        ++checks;
    }
    state.counters["allocations_per_check"] = checks ? static_cast<double>(allocations) / checks : 0.0;
    state.counters["places"] = static_cast<double>(found.entries().size());
    std::filesystem::remove(list);
}
BENCHMARK(BM_DiscoveriesCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
