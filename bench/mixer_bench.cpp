// The software mixer: what one audio callback's worth of mixing costs with many voices playing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/mixer.h"

// Gives the mixer looping voices that share one sample buffer, then times repeated 512-frame mixes
// into the same output.
static void BM_MixLoopingVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    auto mixer = std::make_unique<plat::Mixer>();
    mixer->SetOutputRate(44100);
    std::vector<int16_t> samples(22050);
    // A wrapping ramp from -10000 to 9999: i = 541 gives 20017 % 20000 - 10000 = -9983.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    std::vector<plat::MixVoice> v(static_cast<size_t>(voices));
    for (int i = 0; i < voices; ++i) {
        plat::MixVoice& m = v[static_cast<size_t>(i)];
        m.data = reinterpret_cast<const uint8_t*>(samples.data());
        m.frames = static_cast<uint32_t>(samples.size());
        // Voice 0 runs at 11025, voice 31 at 73025; no step lands on the 44100 output rate.
        m.frequency = 11025 + 2000 * static_cast<uint32_t>(i); // every voice resampled
        m.gainLeft = 0.3f;
        m.gainRight = 0.2f;
        m.playing = m.looping = true;
        mixer->AddVoice(&m);
    }
    std::vector<int16_t> out(2 * 512);
    for (auto _ : state) {
        mixer->Mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts output frames whatever the number of voices.
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MixLoopingVoices)->Arg(1)->Arg(8)->Arg(32);
