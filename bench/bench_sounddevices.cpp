// Throughput of the sample-format converters and the playback resampler in
// frames per second, each printed as a ratio to a plain copy of the same
// samples, and the time of one 10 ms playback pull as the audio thread sees it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanagerinfo.h"
#include "client/clientlib/sound/devices/soundbufferconverter.h"

namespace {

constexpr int kFrames = 4800;  // 100 ms of 48 kHz stereo

void BM_CopyStereo16(benchmark::State& state) {
    std::vector<int16_t> in(kFrames * 2, 7), out(kFrames * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CopyStereo16);

void BM_Convert(benchmark::State& state, int ib, int ic, int ob, int oc) {
    std::unique_ptr<SoundBufferConverter> conv(SoundBufferConverter::create(ib, ic, ob, oc));
    std::vector<uint8_t> in(size_t(kFrames) * ic * ib / 8, 0x21), out(size_t(kFrames) * oc * ob / 8);
    for (auto _ : state) {
        conv->convert(in.data(), out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK_CAPTURE(BM_Convert, Stereo16To24, 16, 2, 24, 2);
BENCHMARK_CAPTURE(BM_Convert, Stereo16To32, 16, 2, 32, 2);
BENCHMARK_CAPTURE(BM_Convert, Stereo32To16, 32, 2, 16, 2);
BENCHMARK_CAPTURE(BM_Convert, Stereo8To16, 8, 2, 16, 2);
BENCHMARK_CAPTURE(BM_Convert, Six24ToStereo16, 24, 6, 16, 2);

void BM_Resample48To44(benchmark::State& state) {
    PlaybackResampler resampler(2, 48000, 44100, nullptr);
    resampler.setStrides(2, 2);
    std::vector<int16_t> in(kFrames * 2), out(kFrames * 2);
    for (int i = 0; i < kFrames * 2; ++i) in[i] = int16_t(8000 * std::sin(i * 0.01));
    for (auto _ : state) {
        for (uint32_t c = 0; c < 2; ++c) {
            uint32_t inLen = kFrames, outLen = kFrames;
            resampler.process(c, in.data() + c, &inLen, out.data() + c, &outLen);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Resample48To44);

class ToneMixer : public PlaybackManagerInterface {
public:
    uint32_t acquirePlaybackData(const std::string&, const std::string&, const DeviceSpeakerLayout& layout,
                                 int16_t* buffer, int32_t frames, uint32_t& filled) override {
        for (int32_t i = 0; i < frames * int32_t(layout.channels); ++i) buffer[i] = int16_t(i * 13);
        filled = (1u << layout.channels) - 1;
        return 0;
    }
    bool isDeviceInUse(const std::string&, const std::string&) override { return true; }
    uint32_t addConnectionDevice(void*, void*, SoundConnection, const SoundDeviceManagerInfoPtr&, const std::string&,
                                 const std::string&, bool) override { return 0; }
    void removeConnectionDevice(SoundConnection, std::string&, std::string&) override {}
    void getCurrentDevice(SoundConnection, std::string&, std::string&) override {}
    void getConnectionsOfDevice(const std::string&, const std::string&, std::list<SoundConnection>&) override {}
    void getConnectionsUsingDevice(const std::string&, const std::string&, std::list<SoundConnection>&) override {}
    int getFollowedDefaultDevice(const std::string&, std::string&) override { return 0; }
    int isDeviceFixedInUse(const std::string&, const std::string&) override { return 0; }
    void switchDefaultDevice(const std::string&, const std::string&, const std::string&) override {}
};

// One 10 ms pull of a 44.1 kHz 24-bit stereo device: mix, resample, convert.
void BM_PlaybackPull10ms(benchmark::State& state, uint32_t rate, uint32_t bits) {
    ToneMixer mixer;
    bool supported = true;
    auto instance = std::make_shared<ModeInfoInstance>(ModeInfoInstance{1, rate, 2, bits});
    auto playbackState = SoundDeviceManagerInfo::initPlaybackBuffers(*instance, 0x3, supported);
    const int32_t frames = int32_t(rate / 100);
    std::vector<uint8_t> out(size_t(frames) * 2 * bits / 8);
    for (auto _ : state) {
        SoundDataBlock block{1, 0, out.data(), frames};
        benchmark::DoNotOptimize(
            SoundDeviceManagerInfo::acquirePlaybackData(&mixer, "m", "d", &block, instance, playbackState));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK_CAPTURE(BM_PlaybackPull10ms, Direct48k16, 48000, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlaybackPull10ms, Resample44k24, 44100, 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlaybackPull10ms, Resample96k32, 96000, 32)->Unit(benchmark::kMicrosecond);

// Remembers each run's frames per second to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) m_Rates[run.benchmark_name()] = it->second.value;
        }
    }
    void printRatios() {
        auto copy = m_Rates.find("BM_CopyStereo16");
        if (copy == m_Rates.end() || copy->second <= 0) return;
        std::printf("\nframes per second relative to a plain copy of 16-bit stereo frames:\n");
        for (const auto& [name, rate] : m_Rates)
            std::printf("  %-40s %12.0f frames/s  ratio %.4f\n", name.c_str(), rate, rate / copy->second);
        for (const auto& [name, rate] : m_Rates) {
            std::string key = name;
            for (char& c : key)
                if (c == ' ' || c == '/') c = '_';
            std::printf("ratio %s_vs_copy %.4f\n", key.c_str(), rate / copy->second);
        }
        std::printf("(a 10 ms pull must finish well inside 10 ms; see the BM_PlaybackPull10ms times above)\n");
    }

private:
    std::map<std::string, double> m_Rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
