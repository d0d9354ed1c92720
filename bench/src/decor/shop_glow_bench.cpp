// The lit shop fronts: a frame without a refresh (the camera stands still, the registry is
// unchanged) must stay under 0.05 ms and allocate nothing; a refresh among 4,000 registered
// fronts is measured beside it.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/decor/shop_glow.h"
#include "src/systems/contracts/world_clock.h"
#include "tests/support/allocation_counter.h"

namespace {

// The game's clock with the sun well below the horizon.
class NightSun : public engine::Node, public game::WorldClock {
public:
    NightSun() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] std::optional<double> sun_elevation() const override { return -12.0; }
    [[nodiscard]] game::GameDate date() const override { return {2026, 12, 21}; }
    [[nodiscard]] double current_time() const override { return 22.5; }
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

// 100 tiles of 40 fronts each, on a grid of 100 m tiles around the origin, and the camera.
struct Shops {
    Shops() {
        game::ShopGlow::clear();
        tree.root()->emplace_child<NightSun>();
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({0, 1.7F, 0});
        for (int t = 0; t < 100; ++t) {
            auto* tile = tree.root()->emplace_child<engine::Node3D>("tile");
            std::vector<float> records;
            const float x0 = -500.0F + static_cast<float>(t % 10) * 100.0F;
            const float z0 = -500.0F + static_cast<float>(t / 10) * 100.0F;
            for (int i = 0; i < 40; ++i) {
                const float x = x0 + static_cast<float>(i % 8) * 12.0F;
                const float z = z0 + static_cast<float>(i / 8) * 20.0F;
                records.insert(records.end(), {x, 0.0F, z, 1.0F, 0.0F, 2.0F, 1.0F});
            }
            game::ShopGlow::register_fronts(tile, records);
        }
        for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    }
    ~Shops() { game::ShopGlow::clear(); }

    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
};

void BM_ShopGlowFrame(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    Shops s;
    const game::ShopGlow* node = game::ShopGlow::current();
    const int refreshes = node != nullptr ? node->refreshes() : 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        s.tree.iteration(1.0 / 60.0);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["refreshes"] = node != nullptr ? node->refreshes() - refreshes : -1;
    // The glow shows: the frames measured are those of a lit node, not of a hidden one.
    state.counters["shown"] = node != nullptr ? static_cast<double>(node->drawn().size() / game::ShopGlow::STRIDE) : -1;
}
BENCHMARK(BM_ShopGlowFrame)->Unit(benchmark::kMicrosecond);

void BM_ShopGlowRefresh(benchmark::State& state) {
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    Shops s;
    game::ShopGlow* node = game::ShopGlow::current();
    if (node == nullptr) {
        state.SkipWithError("no node");
        return;
    }
    for (auto _ : state) node->refresh({0, 1.7F, 0});
    state.counters["fronts"] = static_cast<double>(node->drawn().size() / game::ShopGlow::STRIDE);
}
BENCHMARK(BM_ShopGlowRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
