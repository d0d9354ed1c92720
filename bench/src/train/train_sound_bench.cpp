// Making each of the trains' generated sounds, as happens once on its first use (goal: 5 ms each).

#include <benchmark/benchmark.h>

#include "engine/audio/audio_clip.h"
#include "src/train/train_sound.h"

namespace {

template <std::shared_ptr<const engine::audio::AudioClip> (*Stream)()>
void BM_MakeTrainSound(benchmark::State& state) {
    for (auto _ : state) {
        game::TrainSound::clear();
        benchmark::DoNotOptimize(Stream());
    }
    game::TrainSound::clear();
}
BENCHMARK(BM_MakeTrainSound<&game::TrainSound::rolling_stream>)->Name("BM_MakeTrainSound/rolling")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTrainSound<&game::TrainSound::horn_stream>)->Name("BM_MakeTrainSound/horn")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTrainSound<&game::TrainSound::chime_stream>)->Name("BM_MakeTrainSound/chime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTrainSound<&game::TrainSound::bell_stream>)->Name("BM_MakeTrainSound/bell")->Unit(benchmark::kMillisecond);

}  // namespace
