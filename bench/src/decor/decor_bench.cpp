// The lamp light map is rebuilt rarely but on the main thread: 2,000 lamps must paint in 4 ms,
// and the updates between rebuilds cost nothing. The reflections' refresh every 6 m of camera
// travel must stay under 0.1 ms. None of them may allocate once warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/decor/lamp_light_map.h"
#include "src/decor/light_reflections.h"
#include "tests/support/allocation_counter.h"

namespace {

// 2,000 lamps in 40 groups along streets 25 m apart, a third of each kind, over the map's
// square; with 64 coloured sources.
std::vector<game::LampRegistration> city_lamps() {
    std::vector<game::LampRegistration> groups;
    for (int g = 0; g < 40; ++g) {
        game::LampRegistration r;
        const float z = -300.0F + static_cast<float>(g) * 15.0F;
        for (int i = 0; i < 50; ++i) {
            r.group.points.emplace_back(-300.0F + static_cast<float>(i) * 12.0F, 6.0F, z);
            r.group.sodium.push_back(static_cast<uint8_t>((g + i) % 3));
        }
        r.group.bounds = {-300.0F, z, 288.0F, z};
        groups.push_back(std::move(r));
    }
    return groups;
}

void with_signs() {
    game::LampLightMap::set_colored_provider([](const glm::vec4&, std::vector<game::ColoredSource>& out) {
        for (int i = 0; i < 64; ++i) {
            out.push_back({{static_cast<float>(i * 9 - 288), 40.0F}, {0.2F, 0.4F, 1.0F}, 0.8F, 12.0F,
                           static_cast<float>(i % 3), 0.7F});
        }
    });
}

// A rebuild of the whole map: every lamp inside it, redrawn as after an `invalidate`.
void BM_LampMapRebuild2000(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    game::LampLightMap::reset();
    with_signs();
    const std::vector<game::LampRegistration> lamps = city_lamps();
    game::LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 0.0);  // warm: every blob made
    long allocations = 0;
    double worst_ms = 0.0;
    for (auto _ : state) {
        game::LampLightMap::invalidate();
        const long before = test_support::allocation_count();
        game::LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 0.0);
        allocations += test_support::allocation_count() - before;
        worst_ms = std::max(worst_ms, game::LampLightMap::last_build_ms());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["lamps"] = game::LampLightMap::last_lamps();
    state.counters["worst_ms"] = worst_ms;
    game::LampLightMap::reset();
}
BENCHMARK(BM_LampMapRebuild2000)->Unit(benchmark::kMillisecond);

// An update between rebuilds: the camera moves within the map, the lamps stay.
void BM_LampMapUpdateNoBuild(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    game::LampLightMap::reset();
    const std::vector<game::LampRegistration> lamps = city_lamps();
    game::LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 0.0);
    const int builds = game::LampLightMap::builds();
    long allocations = 0;
    float x = 0.0F;
    for (auto _ : state) {
        x = x > 100.0F ? 0.0F : x + 0.5F;
        const long before = test_support::allocation_count();
        game::LampLightMap::update_around({x, 0.0F}, lamps, 1.0, 0.0);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["builds"] = game::LampLightMap::builds() - builds;
    game::LampLightMap::reset();
}
BENCHMARK(BM_LampMapUpdateNoBuild);

// A refresh of the reflections on "moyen" (110 m, 64 lamps) among the 2,000 lamps.
void BM_ReflectionsRefresh(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    game::StreetLights::clear();
    engine::SceneTree tree;
    auto* owner = tree.root()->emplace_child<engine::Node3D>("Lampadaires");
    for (const game::LampRegistration& r : city_lamps()) {
        auto* group = owner->emplace_child<engine::Node3D>("Rue");
        game::StreetLights::register_lamps(group, r.group.points, r.group.sodium);
    }
    auto* reflections = tree.root()->emplace_child<game::LightReflections>();
    reflections->refresh({0.0F, 1.7F, 0.0F});
    reflections->refresh({6.0F, 1.7F, 0.0F});
    long allocations = 0;
    float x = 0.0F;
    for (auto _ : state) {
        x = x > 120.0F ? 0.0F : x + 6.0F;
        const long before = test_support::allocation_count();
        reflections->refresh({x, 1.7F, 0.0F});
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["lamps"] = reflections->drawn();
    game::StreetLights::clear();
}
BENCHMARK(BM_ReflectionsRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
