// The day and night cycle asks for the sun of the local hour every frame and updates the season
// at each environment refresh; the weather chain advances with the game clock. Each must cost
// next to nothing, and neither the weather's hour nor the clock's frame may allocate.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/light3d.h"
#include "src/temps/color_grading.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/dynamic_resolution.h"
#include "src/services/graphics_quality.h"
#include "src/temps/season.h"
#include "src/temps/sun_position.h"
#include "src/temps/weather_sequence.h"
#include "src/world/lieu.h"
#include "tests/support/allocation_counter.h"

namespace {

// The demo city's place, whose point "soleil" is read at each call.
void use_demo_place() {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    game::Lieu::clear();
    (void)game::Lieu::lat("soleil");
}

void BM_HorizontalParis(benchmark::State& state) {
    use_demo_place();
    double hour = 0.0;
    for (auto _ : state) {
        hour = hour >= 23.9 ? 0.0 : hour + 0.1;
        benchmark::DoNotOptimize(game::SunPosition::horizontal_paris(2026, 6, 21, hour));
    }
}
BENCHMARK(BM_HorizontalParis);

void BM_SeasonUpdateUnchanged(benchmark::State& state) {
    game::Season::clear();
    game::Season::update({2026, 6, 21}, 15.0);
    double hour = 15.0;
    for (auto _ : state) {
        // Within the step of the day last applied: nothing to push.
        hour = hour > 15.5 ? 15.0 : hour + 0.01;
        game::Season::update({2026, 6, 21}, hour);
    }
}
BENCHMARK(BM_SeasonUpdateUnchanged);

void BM_WeatherAdvanceOneHour(benchmark::State& state) {
    game::WeatherSequence sequence;
    sequence.start(7, 100.0, 8.0);
    double t = 100.0;
    long allocations = 0;
    for (auto _ : state) {
        t += 1.0 / 24.0;
        if (t > 466.0) t -= 365.0;
        const long before = test_support::allocation_count();
        sequence.advance(1.0, t, (t - static_cast<int>(t)) * 24.0);
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(sequence.remaining());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_WeatherAdvanceOneHour);

// One frame of the clock at 60 frames a second under the automatic weather: the hour, the
// weather sequence and values, the wetness, the wind and, every 30 frames, the environment.
void BM_ClockFrame(benchmark::State& state) {
    game::Season::clear();
    game::DayNightSettings settings;
    settings.random_weather = true;
    game::DayNightCycle clock(settings);
    clock.init_weather({"--weather-seed=7"});
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        clock.step(1.0 / 60.0);
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(clock.wetness());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ClockFrame);

// The cycle's light on a scene's sun and environment, with a renderer taking the globals.
struct LitScene {
    LitScene() {
        clock.set_sun(&sun);
        clock.set_environment(&environment);
        clock.set_date({2026, 12, 21});
        clock.set_time(16.5);
    }
    bench::HeadlessWorld world{bench::HeadlessWorld::Physics::none};
    engine::Light3D sun{"Soleil", engine::render::LightType::directional};
    engine::WorldEnvironment environment;
    game::DayNightCycle clock;
};

// A full lighting update: sun, lamps, sky, clouds, ambient, fog, exposure and every global.
void BM_LightingFull(benchmark::State& state) {
    use_demo_place();
    game::Season::clear();
    LitScene scene;
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        scene.clock.lighting_update(true);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_LightingFull);

// A frame between environment refreshes: the sun, the lamps and their two globals.
void BM_LightingBetweenRefreshes(benchmark::State& state) {
    use_demo_place();
    LitScene scene;
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        scene.clock.lighting_update(false);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_LightingBetweenRefreshes);

// A frame of the colour grading while a new look is mixed (four tiles), or the frame that ends
// the mix and replaces the whole table; the clock beside it runs its frame too. The demo city's
// four tables; night and noon in turn.
void BM_GradingBlendFrame(benchmark::State& state) {
    use_demo_place();
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    {
        engine::SceneTree tree;
        auto* main = tree.root()->emplace_child<engine::Node>("Main");
        main->emplace_child<engine::WorldEnvironment>();
        auto* clock = main->emplace_child<game::DayNightCycle>();
        clock->set_time_speed(0.0);
        auto* grading = main->emplace_child<game::ColorGrading>();
        bool night = false;
        long allocations = 0;
        for (auto _ : state) {
            if (!grading->blending()) {
                state.PauseTiming();
                night = !night;
                clock->set_time(night ? 23.0 : 12.0);
                grading->update();
                state.ResumeTiming();
            }
            const long before = test_support::allocation_count();
            tree.iteration(1.0 / 60.0);
            allocations += test_support::allocation_count() - before;
        }
        state.counters["allocations"] = static_cast<double>(allocations);
        state.counters["tables"] = grading->texture().is_valid() ? 1.0 : 0.0;
    }
}
BENCHMARK(BM_GradingBlendFrame);

// The dynamic resolution's work each frame: one GPU time added to the window; a decision once a
// second. The scale swings between two values so decisions really set it.
void BM_DynamicResolutionFrame(benchmark::State& state) {
    game::GraphicsQuality::reset();
    game::DynamicResolution node;
    node.configure(engine::os::UserArgs({"--resolution-auto"}), true);
    const game::DynamicResolution::Inputs in;
    int frame = 0;
    for (auto _ : state) {
        const double gpu_ms = (frame / 240) % 2 == 0 ? 25.0 : 10.0;
        benchmark::DoNotOptimize(node.frame(gpu_ms, 1.0 / 60.0, in));
        ++frame;
    }
    game::GraphicsQuality::reset();
}
BENCHMARK(BM_DynamicResolutionFrame);

// Applying a preset to the physics cap, the environment, the sun and a view (off the frame path: at start and on a change).
void BM_GraphicsQualityApply(benchmark::State& state) {
    engine::render::RenderServerSettings settings;
    settings.backend = engine::render::BackendChoice::null;
    engine::render::RenderServer server(settings);
    engine::SceneTree tree;
    const game::QualityView view{&server, server.main_viewport()};
    engine::Light3D sun("Soleil", engine::render::LightType::directional, engine::render::LightSettings{});
    engine::WorldEnvironment environment;
    bool low = false;
    for (auto _ : state) {
        game::GraphicsQuality::apply(low ? "tres_bas" : "ultra", &tree, &environment, &sun, view, low);
        low = !low;
    }
    game::GraphicsQuality::reset();
}
BENCHMARK(BM_GraphicsQualityApply);

}  // namespace
