// One tick of the voice level meter against a bare progress bar's paint of
// the same size: the tick reads the loudness of a handler capturing silence
// from the file backend, adds the sample and paints the meter into an image.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "bench/benchratio.h"
#include "soundsetup/vaddisplay.h"

namespace {
// Compares a tick and paint of VADDisplay with the paint of a QProgressBar, both rendered at the
// same size into one shared image. main starts the client library, opens a file capture device on
// a new handler and ties the meter to that handler before the benchmarks run. The widgets reach
// the benchmarks through the global pointers, which are valid only inside main's inner block.
constexpr int kWidth = 300;
constexpr int kHeight = 36;
VADDisplay* g_meter = nullptr;
QProgressBar* g_bar = nullptr;
QImage* g_image = nullptr;

void BM_MeterTick(benchmark::State& state) {
    for (auto _ : state) {
        g_meter->tick();
        g_meter->render(g_image);
    }
}

void BM_BareProgressBarPaint(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        // The value runs through 0 to 99 and wraps, so each paint follows a change of value.
        g_bar->setValue(value = (value + 1) % 100);
        g_bar->render(g_image);
    }
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    // The backends are built beside the bench, in bin/soundbackends/.
    const QByteArray resources = QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // Value-initialised, so the table holds no callbacks.
    EventCallbackTable events{};
    if (vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, resources.constData()) != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    uint64 handler = 0;
    // The device is opened only if the handler was created, because || stops at the first failure.
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0 ||
        vmxclient_openCaptureDevice(handler, "file", "cap;period=480") != 0) {
        std::fprintf(stderr, "no capture on the file backend\n");
        return 1;
    }
    {
        // The inner block destroys the meter, bar and image before the handler and the library are
        // taken down below.
        VADDisplay meter;
        meter.resize(kWidth, kHeight);
        meter.setServerConnectionHandlerID(handler, false);
        meter.startMeter();
        QProgressBar bar;
        bar.resize(kWidth, kHeight);
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        g_meter = &meter;
        g_bar = &bar;
        g_image = &image;

        benchmark::RegisterBenchmark("vad_meter_tick", BM_MeterTick)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("bare_progressbar_paint", BM_BareProgressBarPaint)->Unit(benchmark::kMicrosecond);
        benchmark::Initialize(&argc, argv);
        SecondsRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const double base = reporter.times["bare_progressbar_paint"];
        // Without a positive baseline time there is no ratio line, which also avoids a division by
        // zero.
        if (base > 0)
            std::printf("ratio vad_meter_tick_vs_bare_qprogressbar_paint %.2f\n", reporter.times["vad_meter_tick"] / base);
        meter.stopMeter();
    }
    // Teardown runs in the reverse order of the setup: device, handler, then library.
    vmxclient_closeCaptureDevice(handler);
    vmxclient_destroyServerConnectionHandler(handler);
    vmxclient_destroyClientLib();
    return 0;
}
