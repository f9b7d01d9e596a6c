// The voice level meter on audio from a PulseAudio server of the test's own:
// a handler captures the null sink's monitor through the "pulse" mode while
// paplay plays -20 dBFS bursts and silence into the sink; the level the
// handler reports and the meter's bar follow them.
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "playbacktestsupport.h"
#include "soundsetup/vadcontrol.h"
#include "soundsetup/vaddisplay.h"
#include "tests/soundbackends/privatepulseserver.h"

namespace {
// A mono 16-bit WAV at 48 kHz: each entry of `pattern` is one second of a
// 440 Hz tone at that amplitude (0..1 of full scale).
bool writeWav(const QString& path, const QList<double>& pattern) {
    constexpr int rate = 48000;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(pattern.size()) * rate * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (double amplitude : pattern)
        for (int i = 0; i < rate; ++i)
            out << static_cast<qint16>(32767.0 * amplitude * std::sin(2.0 * M_PI * 440.0 * i / rate));
    return file.write(data) == data.size();
}

// -20 dBFS: a tenth of full scale.
constexpr double kBurst = 0.1;

// The meter drawn at this size: one logical unit of its 120-wide scale is
// two pixels, its major ticks are the only ones crossing row `kRow`, every
// 20 pixels.
constexpr int kWidth = 240;
constexpr int kHeight = 110;
constexpr int kRow = 55;
constexpr int kTickSpacing = 20;

// Red to green, as the bar's gradient is: little blue, strong red or green.
bool barColoured(const QColor& c) { return c.blue() < 80 && qMax(c.red(), c.green()) > 120; }

// The nearest pixel from `x` in direction `step` at least three pixels off
// a tick line, which is black whatever lies under it.
int offTick(int x, int step) {
    while (qMin(x % kTickSpacing, kTickSpacing - x % kTickSpacing) < 3) x += step;
    return x;
}

// The capture device id the library lists for the sink's monitor, empty
// while it lists none.
QString listedMonitorId(const QString& sink) {
    char*** list = nullptr;
    if (vmxclient_getCaptureDeviceList("pulse", &list) != 0 || !list) return QString();
    QString found;
    for (char*** entry = list; *entry; ++entry) {
        const QString id = QString::fromUtf8((*entry)[1]);
        if (found.isEmpty() && id == sink + QStringLiteral(".monitor")) found = id;
        vmxclient_freeMemory((*entry)[0]);
        vmxclient_freeMemory((*entry)[1]);
        vmxclient_freeMemory(*entry);
    }
    vmxclient_freeMemory(list);
    return found;
}
}  // namespace

class TestVadMeterPulse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void meterFollowsPulseCapture();

private:
    std::unique_ptr<PrivatePulseServer> m_pulse;
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    QTemporaryDir m_files;
};

void TestVadMeterPulse::initTestCase() {
    m_pulse = std::make_unique<PrivatePulseServer>();
    if (!m_pulse->running()) VMX_SERVICE_MISSING_QT(m_pulse->why().c_str());
    if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
        VMX_SERVICE_MISSING_QT("paplay is not installed");
    playbacktest::startLibrary(m_config, m_program, {"pulse"});
}

void TestVadMeterPulse::cleanupTestCase() {
    if (m_pulse && m_pulse->running()) {
        SettingsDatabase::destroy();
        vmxclient_destroyClientLib();
    }
    m_pulse.reset();
}

void TestVadMeterPulse::meterFollowsPulseCapture() {
    const QString sink = QString::fromStdString(m_pulse->sink());
    QString monitor;
    QTRY_VERIFY_WITH_TIMEOUT(!(monitor = listedMonitorId(sink)).isEmpty(), 20000);

    // Long enough for every wait below to see several bursts and pauses.
    QList<double> pattern;
    for (int i = 0; i < 15; ++i) pattern << 0.0 << kBurst;
    pattern << 0.0;
    const QString wav = m_files.filePath(QStringLiteral("bursts.wav"));
    QVERIFY(writeWav(wav, pattern));

    // Closed and destroyed last, also when a check fails on the way.
    struct Handler {
        uint64 id = 0;
        ~Handler() {
            if (id == 0) return;
            vmxclient_closeCaptureDevice(id);
            vmxclient_destroyServerConnectionHandler(id);
        }
    } spawned;
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &spawned.id), 0u);
    const uint64 handler = spawned.id;
    QVERIFY(handler != 0);
    QCOMPARE(vmxclient_openCaptureDevice(handler, "pulse", monitor.toUtf8().constData()), 0u);

    VADControl control;
    control.setServerConnectionHandlerID(handler, false);
    VADDisplay* d = control.display();
    // Fixed, so the control's layout keeps the size the pixels are read at.
    d->setFixedSize(kWidth, kHeight);
    // The marker far right of where the bursts bring the bar.
    d->setVadLevel(20.0f);
    control.setTestActive(true);
    QVERIFY(d->isMeterRunning());

    struct Player : QProcess {
        ~Player() override {
            kill();
            waitForFinished(10000);
        }
    } player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"));
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wav});
    QVERIFY2(player.waitForStarted(10000), qPrintable(player.errorString()));

    const auto reported = [&] {
        float v = 0;
        // A failed read is NaN: it meets neither the loud nor the quiet condition.
        return vmxclient_getPreProcessorInfoValueFloat(handler, "decibel_last_period", &v) == 0
                   ? v
                   : std::numeric_limits<float>::quiet_NaN();
    };
    // The bar painted now ends at the smoothed level's x: coloured just
    // inside that x, not just past it.
    const auto checkBar = [&](int level, const char* when) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        d->render(&image);
        const int end = (level + 60) * kWidth / 120;
        const QColor past = image.pixelColor(offTick(end + 4, 1), kRow);
        QVERIFY2(!barColoured(past), qPrintable(QStringLiteral("%1: level %2, %3 past the bar's end")
                                                     .arg(QLatin1String(when)).arg(level).arg(past.name())));
        if (level + 60 >= 15) {
            const QColor inside = image.pixelColor(offTick(end - 4, -1), kRow);
            QVERIFY2(barColoured(inside), qPrintable(QStringLiteral("%1: level %2, %3 inside the bar")
                                                         .arg(QLatin1String(when)).arg(level).arg(inside.name())));
        }
    };

    for (int round = 0; round < 2; ++round) {
        QTRY_VERIFY_WITH_TIMEOUT(d->smoothedLevel() > -35 && reported() > -40, 20000);
        const int loud = d->smoothedLevel();
        checkBar(loud, "burst");
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(d->smoothedLevel() < -45 && reported() < -40, 20000);
        checkBar(d->smoothedLevel(), "silence");
        if (QTest::currentTestFailed()) return;
        // Silence leaves at most a stub: nothing where a burst's bar was.
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        d->render(&image);
        const QColor where = image.pixelColor(offTick((loud + 60) * kWidth / 120 - 4, -1), kRow);
        QVERIFY2(!barColoured(where), qPrintable(where.name()));
    }

    control.resetTest();
    control.setServerConnectionHandlerID(handler, true);
}

QTEST_MAIN(TestVadMeterPulse)
#include "tst_vadmeter_pulse.moc"
