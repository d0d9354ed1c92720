// Light near the camera: the street lights' update four times a second among 2,000 lamp heads
// must stay under 0.3 ms, the contact shadows' rebuild (every 4 m of camera travel) under
// 0.5 ms, and a frame of the contact shadows between rebuilds (the pedestrians' discs and the
// leaf litter) must not allocate once warm; nor may the street lights' update.
#include <benchmark/benchmark.h>

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/map/dressing_layers.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/light3d.h"
#include "src/decor/contact_shadows.h"
#include "src/decor/lamp_light_map.h"
#include "src/decor/leaf_litter.h"
#include "src/decor/street_lights.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/contracts/world_clock.h"
#include "tests/support/allocation_counter.h"

namespace {

// A clock at 22:30: full night by its hour.
class NightClock : public engine::Node, public game::WorldClock {
public:
    // The clock joins its group on construction; the bench hands the street lights no pointer to
    // it.
    NightClock() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] game::GameDate date() const override { return {2026, 12, 21}; }
    [[nodiscard]] double current_time() const override { return 22.5; }
    // Zero speed and empty setters hold the hour at 22.5, so each timed update works under the
    // same night.
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return "clear"; }
    [[nodiscard]] engine::io::Json weather_save() const override { return {}; }
    [[nodiscard]] game::GameDate parse_date(std::string_view) const override { return date(); }
    void set_date(game::GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double) override {}
};

// 2,000 heads in 40 tiles' groups along streets 15 m apart.
void register_city(engine::Node& root) {
    // 40 groups of 50 heads make the 2,000. Streets run from z = -300 to 285 and heads from x =
    // -300 to 288, which surrounds the camera's path near the origin.
    for (int g = 0; g < 40; ++g) {
        auto* owner = root.emplace_child<engine::Node3D>("StreetFurniture");
        std::vector<glm::vec3> points;
        std::vector<uint8_t> kinds;
        const float z = -300.0F + static_cast<float>(g) * 15.0F;
        for (int i = 0; i < 50; ++i) {
            points.emplace_back(-300.0F + static_cast<float>(i) * 12.0F, 6.0F, z);
            // Kinds cycle through 0, 1 and 2, shifted by one from street to street: head 0 is kind
            // 0 on street 0 and kind 1 on street 1. Entry i of kinds goes with entry i of points,
            // so both must grow together.
            kinds.push_back(static_cast<uint8_t>((g + i) % 3));
        }
        game::StreetLights::register_lamps(owner, std::move(points), std::move(kinds));
    }
}

void BM_StreetLightsUpdate2000(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    // Lamps are registered through static calls, and the library may run this function several
    // times to choose an iteration count. Without the clearing here and at the end, a later run
    // could start with the lamps of an earlier one.
    game::StreetLights::clear();
    game::LampLightMap::reset();
    engine::SceneTree tree;
    tree.root()->emplace_child<NightClock>();
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    camera->make_current();
    register_city(*tree.root());
    auto* lights = tree.root()->emplace_child<game::StreetLights>();
    lights->_update();  // warm: the lamp light map drawn once
    long allocations = 0;
    float x = 0.0F;
    for (auto _ : state) {
        // The camera moves 2 m per update, from 2 up to 102, then returns to 0, so successive
        // updates never see the same position.
        x = x > 100.0F ? 0.0F : x + 2.0F;
        camera->set_global_position({x, 1.7F, 0.0F});
        // The count is read after the camera has moved, so that only the update's own allocations
        // are summed.
        const long before = test_support::allocation_count();
        lights->_update();
        allocations += test_support::allocation_count() - before;
    }
    int shown = 0;
    // This counts the lights visible after the last update, not a sum over the run.
    for (const engine::Light3D* light : lights->lights()) shown += light->is_visible() ? 1 : 0;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["lights"] = shown;
    game::StreetLights::clear();
    game::LampLightMap::reset();
}
BENCHMARK(BM_StreetLightsUpdate2000)->Unit(benchmark::kMicrosecond);

// A busy street: 40 parked cars, 20 furniture groups of 20 items and 100 pedestrians in range.
struct Street {
    // The tree owns the nodes; camera and shadows below are plain pointers into it, valid only as
    // long as this member lives.
    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
    game::ContactShadows* shadows = nullptr;

    Street() {
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        auto* map = tree.root()->emplace_child<engine::Node3D>(game::MapNode::NAME);
        map->register_as(game::MapNode::NAME);
        auto* street = map->emplace_child<engine::Node3D>("tile")->emplace_child<engine::Node3D>(engine::map::FURNITURE_NODE);
        // The groups form a 20 by 20 field of items: x from -30 to 27 in steps of 3, z from -40 to
        // 36 in steps of 4.
        for (int g = 0; g < 20; ++g) {
            std::vector<game::LadderInstance> items;
            for (int i = 0; i < 20; ++i)
                items.push_back({glm::translate(glm::mat4(1.0F), {static_cast<float>(i) * 3.0F - 30.0F, 0.0F, 0.0F}), {}});
            street->emplace_child<game::QuayLadderGroup>("banc_lod0", game::LadderGroupSettings{}, std::move(items))
                ->set_global_position({0.0F, 0.0F, static_cast<float>(g) * 4.0F - 40.0F});
        }
        for (int i = 0; i < 100; ++i) {
            auto* npc = tree.root()->emplace_child<engine::Node3D>("npc");
            npc->add_to_group(game::ContactShadows::PEDESTRIAN_GROUP);
            // The remainder gives the column and the integer division the row, 4 m apart:
            // pedestrian 37 stands at x = 8, z = -8.
            npc->set_global_position({static_cast<float>(i % 10) * 4.0F - 20.0F, 0.0F, static_cast<float>(i / 10) * 4.0F - 20.0F});
        }
        shadows = tree.root()->emplace_child<game::ContactShadows>();
        shadows->set_ssao(false);
        std::vector<game::ContactCar> cars;
        // Two rows of 20 cars line the street at z = -6 and z = 6. The second value, i % 6, stays
        // within 0 to 5 to match the six entries of sizes, so the two sixes must change together.
        for (int i = 0; i < 40; ++i)
            cars.push_back({glm::translate(glm::mat4(1.0F), {static_cast<float>(i % 20) * 5.0F - 50.0F, 0.0F, i < 20 ? -6.0F : 6.0F}), i % 6});
        const std::vector<glm::vec3> sizes(6, glm::vec3(1.8F, 1.5F, 4.2F));
        shadows->set_cars(cars, sizes);
        for (int i = 0; i < 8; ++i) tree.iteration(1.0 / 60.0);  // every furniture group read
    }
};

void BM_ContactShadowsRebuild(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    // The leaf litter's state is static and outlives the Street, so it is emptied before the scene
    // is built and again at the end.
    game::LeafLitter::clear();
    Street s;
    float x = 0.0F;
    for (auto _ : state) {
        // Each step is the 4 m of travel that calls for a rebuild in play: 4, 8 and so on to 44,
        // then back to 0.
        x = x > 40.0F ? 0.0F : x + 4.0F;
        // The rebuild is called directly with a position, without a tree frame, so the time holds
        // nothing else of the scene.
        s.shadows->rebuild({x, 1.7F, 0.0F});
    }
    state.counters["shapes"] = static_cast<double>(s.shadows->static_count());
    game::LeafLitter::finish();
    game::LeafLitter::clear();
}
BENCHMARK(BM_ContactShadowsRebuild)->Unit(benchmark::kMicrosecond);

// A frame without a rebuild: the camera stands still.
void BM_ContactShadowsFrame(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    game::LeafLitter::clear();
    Street s;
    game::LeafLitter::finish();
    // Four more frames run once the litter is finished, so that whatever its completion changes is
    // taken in before the counting.
    for (int i = 0; i < 4; ++i) s.tree.iteration(1.0 / 60.0);
    // Rebuilds made while the scene was being set up are already in this number; it is subtracted
    // at the end to leave those of the timed frames alone.
    const int rebuilds = s.shadows->rebuilds();
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        s.tree.iteration(1.0 / 60.0);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    // A value other than 0 means that the allocations above include rebuild work and do not
    // describe a plain frame.
    state.counters["rebuilds"] = s.shadows->rebuilds() - rebuilds;
    state.counters["npcs"] = s.shadows->counts().npcs;
    game::LeafLitter::finish();
    game::LeafLitter::clear();
}
BENCHMARK(BM_ContactShadowsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
