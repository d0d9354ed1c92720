// The street givers' tick with eight givers offered, four of them standing by the player: the
// distances looked at, nobody made or handed back, and its allocations once warm.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/src/missions/offer_catalogue.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/jeu/mission_givers.h"
#include "src/missions/jeu/mission_service.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/player/contracts/player_character.h"
#include "src/socle/startup_profile.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::missions::Json;
using game::missions::MissionGivers;
using game::missions::NodeRef;

// A player on foot whose position is the public `at`, which the benchmark writes directly. It is
// never handed to the service or the givers; it only stands in the tree under the player's node
// name and group.
class StandingPlayer : public engine::Node3D, public game::PlayerCharacter {
public:
    StandingPlayer() : engine::Node3D(NODE_NAME) { add_to_group(GROUP); }
    [[nodiscard]] glm::dvec3 world_origin() const override { return at; }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return false; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    void leave_tram() override {}
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D&) override {}
    void place_at(glm::dvec3 p, double) override { at = p; }
    glm::dvec3 at{0.0};
};

// People standing where they are asked.
class Standing : public MissionGivers::Pedestrians {
public:
    // Keeps a plain pointer to the street node, which has to live as long as people are spawned
    // under it.
    explicit Standing(engine::Node* home) : home_(home) {}
    [[nodiscard]] bool available(const engine::Node&) const override { return true; }
    [[nodiscard]] glm::dvec3 standing_point(glm::dvec3 p) const override { return p; }
    // A person is a bare Node3D without model or behaviour, so spawning costs little more than the
    // node. It belongs to the street node as a child; the caller receives only a reference.
    NodeRef spawn(engine::Node&, glm::dvec3 at, double, uint64_t) override {
        auto* n = home_->emplace_child<engine::Node3D>("Pieton");
        n->set_global_position(glm::vec3(at));
        return NodeRef(n);
    }
    // The reference may give null, in which case there is nothing to free.
    void release(engine::Node&, NodeRef person) override {
        if (engine::Node* n = person.get()) n->queue_free();
    }

private:
    engine::Node* home_;
};

void BM_GiversTick(benchmark::State& state) {
    game::StartupProfile::mark(MissionGivers::WORLD_PLACED);
    bench_support::OfferCatalogue catalogue;
    for (int i = 0; i < 8; ++i) {
        // Four givers about the origin, four some 2 km east.
        const double lon = -1.55 + (i < 4 ? 0.0001 * i : 0.03 + 0.0001 * i);
        // Longitudes for i = 0 to 3 run from -1.55 to -1.5497, about 8 m apart at this latitude,
        // and i = 4 starts at -1.5196. std::to_string keeps six decimals, enough for steps of
        // 0.0001. The giver's "acteur" has to match the "role" of the one actor, here "p".
        catalogue.add(Json{{"id", "G0" + std::to_string(i)},
                           {"titre", "Donneur"},
                           {"publics", {"tout_public"}},
                           {"donneur", {{"type", "pnj"}, {"acteur", "p"}, {"lieu", "gps:" + std::to_string(lon) + ",47.21"}}},
                           {"acteurs", {{{"role", "p"}, {"nom", "Pat"}}}},
                           {"etapes", Json::array()}});
    }
    // Declared after the catalogue, so the tree and the service inside it are destroyed first and
    // the catalogue they refer to is still there.
    engine::SceneTree tree;
    auto* player = tree.root()->emplace_child<StandingPlayer>();
    auto* street = tree.root()->emplace_child<engine::Node>("Rue");
    auto* service = tree.root()->add(std::make_unique<game::missions::MissionService>(
        std::make_unique<game::missions::MissionRegistry>(), catalogue));
    // The givers are not made here: they are looked up by name among the children of the service,
    // once it is in the tree.
    auto* givers = dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME));
    // Set before the first tick, so that whoever the givers bring to the street comes from
    // Standing.
    givers->set_pedestrians(std::make_unique<Standing>(street));
    // This tick has to fill the entries, because the position of the first one is read below to
    // place the player.
    givers->tick();
    if (givers->entries().size() != 8) state.SkipWithError("the givers were not built");
    // An entry holds a flat position, so its y becomes the z of the world; the height is left at
    // 0.
    player->at = glm::dvec3(givers->entries()[0].xz.x, 0.0, givers->entries()[0].xz.y);
    givers->tick();  // the four near ones stand
    givers->tick();
    // Taken after the warm-up ticks, so building the entries and spawning the people stay out of
    // the count.
    const long before = test_support::allocation_count();
    int64_t ticks = 0;
    for (auto _ : state) {
        givers->tick();
        ++ticks;
    }
    int standing = 0;
    // Should come to 4. Any other number means the ticks measured were not those of four people
    // standing near the player and four givers out of reach.
    for (const MissionGivers::Entry& e : givers->entries()) standing += e.npc ? 1 : 0;
    state.counters["standing"] = standing;
    state.counters["allocations_per_tick"] =
        static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_GiversTick)->Unit(benchmark::kMicrosecond);

}  // namespace


