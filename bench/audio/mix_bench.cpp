// Cost of mixing one 10 ms block (480 frames at 48 kHz) with 32 moving 3D players, Doppler on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"

namespace engine::audio {
namespace {

constexpr int BLOCK_FRAMES = MIX_RATE / 100;

// A second of a 22.05 kHz engine-like tone: a mono loop as the car sounds use.
std::shared_ptr<const AudioClip> engine_loop() {
    std::vector<std::int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        samples[i] = static_cast<std::int16_t>(8000.0 * (std::sin(2.0 * M_PI * 110.0 * t) + 0.5 * std::sin(2.0 * M_PI * 330.0 * t)));
    }
    return AudioClip::from_pcm16(std::move(samples), {1, 22050, 0, 0});
}

void BM_MixBlock3D(benchmark::State& state) {
    AudioServer::clear();
    AudioServer::add_bus("Vehicules");
    const auto clip = engine_loop();
    const int count = static_cast<int>(state.range(0));
    std::vector<AudioPlayer3D> players;
    players.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        players.emplace_back(AudioPlayer3DSettings{.player = {.bus = "Vehicules", .volume_db = -10.0f, .loop = true},
                                                   .unit_size = 4.0f, .max_distance = 200.0f, .doppler = true});
        AudioPlayer3D& p = players.back();
        p.set_clip(clip);
        p.set_pitch(0.8f + 0.02f * static_cast<float>(i));
        p.set_position({std::cos(i * 0.7f) * (5.0f + i), 0.5f, std::sin(i * 0.7f) * (5.0f + i)});
        p.set_velocity({std::sin(i * 1.3f) * 12.0f, 0.0f, std::cos(i * 1.3f) * 12.0f});
        p.play(0.01f * static_cast<float>(i));
    }
    std::vector<float> out(BLOCK_FRAMES * 2);
    int tick = 0;
    for (auto _ : state) {
        // The game moves its sources about every other block (60 Hz physics, 100 Hz blocks).
        if (++tick % 2 == 0) {
            for (int i = 0; i < count; ++i) players[static_cast<size_t>(i)].set_position({i * 1.0f, 0.5f, -10.0f - tick % 50});
        }
        AudioServer::mix(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK_FRAMES);
    players.clear();
    AudioServer::clear();
}
BENCHMARK(BM_MixBlock3D)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine::audio
