// An hour of voice: the hooks hand the recorder one 10 ms block of mono
// capture and one of stereo playback each; once a second the worker lines
// the queues up, mixes them and appends the second to the file. Against
// bare copies of the same blocks and writes of as many bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../benchratio.h"
#include "audio/recorderthread.h"

namespace {

// The three constants describe one hour of sound: 100 blocks of 480 frames make 48,000 frames per
// second, and 3600 such seconds make one iteration.
constexpr int kSeconds = 3600;
constexpr int kBlocksPerSecond = 100;
constexpr int kFrames = 480;
// The file is started again every minute so the run needs little disk.
constexpr int kRewindSeconds = 60;

// Fills one block with a sine that advances per sample, not per frame, so neighbouring channels
// differ slightly. The peak of 8000 leaves headroom: two such blocks added reach at most 16000,
// well inside 16 bits. A stereo block holds 960 samples.
RecorderBlock block(int channels, int phase) {
    RecorderBlock b;
    b.frames = kFrames;
    b.m_Channels = channels;
    b.samples.resize(kFrames * channels);
    for (int i = 0; i < b.samples.size(); ++i)
        b.samples[i] = static_cast<qint16>(8000.0 * std::sin(0.05 * (i + phase)));
    return b;
}

void BM_RecorderHour(benchmark::State& state) {
    const RecorderBlock capture = block(1, 0);
    const RecorderBlock playback = block(2, 7);
    for (auto _ : state) {
        // The file is created inside the loop, so each iteration starts with an empty one, and its
        // creation and removal count towards the time.
        QTemporaryFile file;
        if (!file.open()) {
            state.SkipWithError("no temporary file");
            return;
        }
        // The queues live for the whole hour, so anything balance leaves in them after one second
        // is still there for the next.
        RecorderHandlerData data;
        qint64 written = 0;
        for (int s = 0; s < kSeconds; ++s) {
            for (int b = 0; b < kBlocksPerSecond; ++b) {
                RecorderThread::addCapture(&data.captureQueue, capture);
                data.playbackQueue.append(playback);
            }
            // A fresh batch per second keeps already mixed blocks from being mixed again; balance
            // fills it from the queues and mix turns it into one run of samples.
            RecorderThread::Batch batch;
            RecorderThread::balance(&data, &batch);
            const QVector<qint16> mixed = RecorderThread::mix(batch);
            // Each sample takes two bytes, so the sample count is doubled to get the byte count.
            written += file.write(reinterpret_cast<const char*>(mixed.constData()), mixed.size() * 2);
            // True at seconds 59, 119 and so on. Seeking does not shorten the file; the next
            // minute overwrites the previous one.
            if (s % kRewindSeconds == kRewindSeconds - 1) file.seek(0);
        }
        benchmark::DoNotOptimize(written);
    }
}

void BM_BareCopyWrite(benchmark::State& state) {
    const RecorderBlock capture = block(1, 0);
    const RecorderBlock playback = block(2, 7);
    for (auto _ : state) {
        QTemporaryFile file;
        if (!file.open()) {
            state.SkipWithError("no temporary file");
            return;
        }
        qint64 written = 0;
        // Holds one stereo second: 100 * 480 * 2 = 96,000 samples, or 192,000 bytes per write and
        // about 11.5 MB before the file position is reset.
        QVector<qint16> second(kBlocksPerSecond * kFrames * 2);
        QList<QVector<qint16>> copies;
        for (int s = 0; s < kSeconds; ++s) {
            copies.clear();
            for (int b = 0; b < kBlocksPerSecond; ++b) {
                copies.append(capture.samples);
                copies.append(playback.samples);
                // Relies on the playback block having been appended last. It has the 960 samples
                // copied here, while a capture block has only 480. Block 99 starts at sample
                // 95,040 and ends exactly at the end of second.
                std::memcpy(second.data() + b * kFrames * 2, copies.last().constData(), kFrames * 2 * sizeof(qint16));
            }
            written += file.write(reinterpret_cast<const char*>(second.constData()), second.size() * 2);
            if (s % kRewindSeconds == kRewindSeconds - 1) file.seek(0);
        }
        benchmark::DoNotOptimize(written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A single iteration already covers a full hour of blocks, so the count is fixed instead of
    // being left to the library to find.
    benchmark::RegisterBenchmark("recorder_hour_balance_mix_write", BM_RecorderHour)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("bare_hour_copy_write", BM_BareCopyWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A fixed iteration count makes the library append /iterations:1 to the reported name, so the
    // lookups carry that suffix and have to change along with the count.
    const double base = reporter.times["bare_hour_copy_write/iterations:1"];
    if (base > 0)
        std::printf("ratio recorder_hour_vs_bare_copy_write %.2f\n", reporter.times["recorder_hour_balance_mix_write/iterations:1"] / base);
    return 0;
}
