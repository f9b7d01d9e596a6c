// The voice recorder: the wave header against a fixture, the stereo
// downmix and the round's mix and balance from tables, the completed file
// (WAV sizes, RF64 head and names past 2 GiB on a sparse file), and whole
// recordings through the worker thread, stopped or ended by quitting.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>

#include <csignal>
#include <sys/resource.h>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include <QMutex>

#include <atomic>

#include "audio/recorder.h"
#include "foundation/uilog.h"
#include "shell/stopwatch.h"
#include "foundation/settings/settingsdatabase.h"
#include "soundsetup/playbacktestsupport.h"

namespace {

RecorderBlock block(QVector<qint16> samples, int channels, bool voice = true) {
    RecorderBlock b;
    b.frames = int(samples.size()) / channels;
    b.m_Channels = channels;
    b.voice = voice;
    b.samples = std::move(samples);
    return b;
}

RecorderBlock frames(int n, int channels, qint16 value, bool voice = true) {
    return block(QVector<qint16>(qsizetype(n) * channels, value), channels, voice);
}

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

QVector<qint16> dataOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    QVector<qint16> out((all.size() - 80) / 2);
    memcpy(out.data(), all.constData() + 80, size_t(out.size()) * 2);
    return out;
}

quint32 u32At(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// A clock that moves on 2001 ms at every reading, on any thread: every
// timed section then takes longer than the longest limit.
class LeapingClock : public StopwatchClock {
public:
    std::int64_t nowNanoseconds() const override { return m_now.fetch_add(2001LL * 1000000) + 2001LL * 1000000; }

private:
    mutable std::atomic<std::int64_t> m_now{0};
};

// The lines logged on any thread while it lives: level, channel, text.
struct ThreadLog {
    mutable QMutex lock;
    QStringList lines;
    ThreadLog() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            QMutexLocker locked(&lock);
            lines << QString::number(level) + QLatin1Char('|') + channel + QLatin1Char('|') + text;
        });
    }
    ~ThreadLog() { uilog::setObserverForTesting({}); }
    QStringList taken() const {
        QMutexLocker locked(&lock);
        return lines;
    }
    // The guards' lines as label -> limit.
    QMap<QString, int> guards() const {
        static const QRegularExpression line(QStringLiteral("^4\\|ClientUI\\|LIMSTOPWATCH (.+): \\d+ ms (\\d+)$"));
        QMap<QString, int> out;
        for (const QString& l : taken())
            if (const QRegularExpressionMatch m = line.match(l); m.hasMatch()) out.insert(m.captured(1), m.captured(2).toInt());
        return out;
    }
};

}  // namespace

class TstRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void header();
    void downmix_data();
    void downmix();
    void mix();
    void mixOddChannelCount();
    void preRoll();
    void balanceDropsStaleCapture();
    void balanceLongSurplus();
    void finishSmallFile();
    void finishRf64_data();
    void finishRf64();
    void finishRf64CountsPast32Bits();
    void finishRf64KeepsAFileOfTheNewName();
    void recordingThroughThread();
    void quitCompletesFile();
    void startFailures();
    void writeFailure();
    void failedFinishLeavesTheNextRecording();
    void timingGuards();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    QTemporaryDir m_dir;
};

void TstRecorder::initTestCase() {
    playbacktest::startLibrary(m_config, m_program);
    QVERIFY(m_dir.isValid());
}

// The 80-byte head while recording: RIFF and data sizes 0, a JUNK chunk
// holding the room for ds64, 48 kHz 16-bit stereo.
void TstRecorder::header() {
    const QByteArray expected = fromHex(
        "52494646 00000000 57415645 4a554e4b 1c000000"
        "00000000 00000000 00000000 00000000 00000000 00000000 00000000"
        "666d7420 10000000 0100 0200 80bb0000 00ee0200 0400 1000"
        "64617461 00000000");
    QCOMPARE(expected.size(), 80);
    QCOMPARE(RecorderThread::waveHeader(), expected);
}

void TstRecorder::downmix_data() {
    QTest::addColumn<QVector<qint16>>("in");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QVector<uint>>("speakers");
    QTest::addColumn<uint>("fill");
    QTest::addColumn<QVector<qint16>>("out");
    // FL FR FC LFE BL BR
    const QVector<uint> six{0x1, 0x2, 0x4, 0x8, 0x10, 0x20};
    QTest::newRow("stereo unchanged") << QVector<qint16>{1, -2, 32767, -32768} << 2 << QVector<uint>{0x1, 0x2} << 3u
                                      << QVector<qint16>{1, -2, 32767, -32768};
    QTest::newRow("six channels") << QVector<qint16>{300, 30, 10, 9999, 2, 200} << 6 << six << 0x3Fu
                                  << QVector<qint16>{104, 80};
    QTest::newRow("truncated toward zero") << QVector<qint16>{-5, -7, 0, 0, 0, -1} << 6 << six << 0x3Fu
                                           << QVector<qint16>{-1, -2};
    QTest::newRow("front left only") << QVector<qint16>{300, 30, 10, 9999, 2, 200} << 6 << six << 0x1u
                                     << QVector<qint16>{300, 0};
    QTest::newRow("low frequency only") << QVector<qint16>{300, 30, 10, 9999, 2, 200} << 6 << six << 0x8u
                                        << QVector<qint16>{0, 0};
    QTest::newRow("fill mask 0") << QVector<qint16>{5, 6, 7, 8} << 2 << QVector<uint>{0x1, 0x2} << 0u
                                 << QVector<qint16>{0, 0, 0, 0};
    QTest::newRow("stereo one side filled") << QVector<qint16>{5, 6} << 2 << QVector<uint>{0x1, 0x2} << 2u
                                            << QVector<qint16>{0, 6};
    QTest::newRow("mono centre both sides") << QVector<qint16>{-9, 4} << 1 << QVector<uint>{0x4} << 1u
                                            << QVector<qint16>{-9, -9, 4, 4};
}

void TstRecorder::downmix() {
    QFETCH(QVector<qint16>, in);
    QFETCH(int, channels);
    QFETCH(QVector<uint>, speakers);
    QFETCH(uint, fill);
    QFETCH(QVector<qint16>, out);
    QCOMPARE(Recorder::downmix(in.constData(), int(in.size()) / channels, channels, speakers.constData(), fill), out);
}

// Playback is padded with silence at its start when capture is longer; a
// mono capture block adds to both sides with saturation; a block not
// transmitted takes its time and adds nothing.
void TstRecorder::mix() {
    RecorderThread::Batch batch;
    batch.playback.append(block({30000, -30000, 100, 200}, 2));
    batch.playbackFrames = 2;
    batch.capture.append(block({7}, 1, false));
    batch.capture.append(block({5000, -5000}, 2));
    batch.capture.append(block({-10}, 1));
    batch.captureFrames = 3;
    QCOMPARE(RecorderThread::mix(batch), (QVector<qint16>{0, 0, 32767, -32768, 90, 190}));

    // Mono playback goes to both sides.
    RecorderThread::Batch mono;
    mono.playback.append(block({11, -12}, 1));
    mono.playbackFrames = 2;
    QCOMPARE(RecorderThread::mix(mono), (QVector<qint16>{11, 11, -12, -12}));
}

// A playback block of neither one nor two channels breaks the recorder's own
// rule: the assertion is logged and the block read as mono.
void TstRecorder::mixOddChannelCount() {
    RecorderThread::Batch batch;
    batch.playback.append(block({5, 6, 7, -8, 9, 10}, 3));
    batch.playbackFrames = 2;
    ThreadLog log;
    QCOMPARE(RecorderThread::mix(batch), (QVector<qint16>{5, 5, 6, 6}));
    const QStringList lines = log.taken();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("1||")) &&
                 uilog::isAssertionLineOf(lines.first().mid(3), QStringLiteral("i->m_Channels == 1"),
                                          QStringLiteral("client/clientui/UI_qt/tools/recorder")),
             qPrintable(lines.first()));
}

// Speech that starts marks up to three earlier blocks, stops at one
// already marked, and never marks the oldest queued block.
void TstRecorder::preRoll() {
    auto flags = [](const QList<RecorderBlock>& q) {
        QString s;
        for (const RecorderBlock& b : q) s += b.voice ? QLatin1Char('v') : QLatin1Char('.');
        return s;
    };
    QList<RecorderBlock> q;
    for (int i = 0; i < 6; ++i) RecorderThread::addCapture(&q, frames(1, 1, 1, false));
    RecorderThread::addCapture(&q, frames(1, 1, 1, true));
    QCOMPARE(flags(q), QStringLiteral("...vvvv"));

    QList<RecorderBlock> shortQueue;
    RecorderThread::addCapture(&shortQueue, frames(1, 1, 1, false));
    RecorderThread::addCapture(&shortQueue, frames(1, 1, 1, false));
    RecorderThread::addCapture(&shortQueue, frames(1, 1, 1, true));
    QCOMPARE(flags(shortQueue), QStringLiteral(".vv"));

    QList<RecorderBlock> marked;
    RecorderThread::addCapture(&marked, frames(1, 1, 1, false));
    RecorderThread::addCapture(&marked, frames(1, 1, 1, true));
    RecorderThread::addCapture(&marked, frames(1, 1, 1, false));
    RecorderThread::addCapture(&marked, frames(1, 1, 1, false));
    RecorderThread::addCapture(&marked, frames(1, 1, 1, true));
    QCOMPARE(flags(marked), QStringLiteral(".vvvv"));
}

// No captured block since the last round: the queue is dropped; otherwise
// the capture stream is taken up to the playback's length, keeping four.
void TstRecorder::balanceDropsStaleCapture() {
    RecorderHandlerData data;
    for (int i = 0; i < 6; ++i) data.captureQueue.append(frames(960, 1, 1));
    data.playbackQueue.append(frames(960, 2, 1));
    RecorderThread::Batch batch;
    RecorderThread::balance(&data, &batch);
    QCOMPARE(batch.playbackFrames, 960);
    QCOMPARE(batch.captureFrames, 960);
    QCOMPARE(data.captureQueue.size(), 5);
    QCOMPARE(data.lastCaptureQueueLength, 5);

    RecorderThread::Batch next;
    RecorderThread::balance(&data, &next);
    QCOMPARE(next.captureFrames, 0);
    QVERIFY(data.captureQueue.isEmpty());
    QCOMPARE(data.lastCaptureQueueLength, 0);
}

// A capture lead longer than the batch's last block (a long first block
// keeps the front from being dropped): whole blocks go back to the queue in
// their order before any block is split, and the batch ends with the
// playback. Then a lead shorter than a block splits the last block.
void TstRecorder::balanceLongSurplus() {
    RecorderHandlerData data;
    data.captureQueue.append(frames(20000, 1, 100));
    for (int i = 0; i < 20; ++i) data.captureQueue.append(frames(1000, 1, qint16(i)));
    data.playbackQueue.append(frames(25000, 2, 0));
    RecorderThread::Batch batch;
    RecorderThread::balance(&data, &batch);
    QCOMPARE(batch.playbackFrames, 25000);
    QCOMPARE(batch.captureFrames, 25000);
    qint64 sum = 0;
    for (const RecorderBlock& b : batch.capture) sum += b.frames;
    QCOMPARE(sum, 25000);
    QCOMPARE(batch.capture.size(), 6);
    QCOMPARE(batch.capture.last().samples.first(), qint16(4));
    QCOMPARE(data.captureQueue.size(), 15);
    for (qsizetype i = 0; i < data.captureQueue.size(); ++i) {
        QCOMPARE(data.captureQueue[i].frames, 1000);
        QCOMPARE(data.captureQueue[i].samples.first(), qint16(5 + i));
    }

    RecorderHandlerData split;
    for (int i = 0; i < 30; ++i) {
        QVector<qint16> s(1000);
        for (int f = 0; f < 1000; ++f) s[f] = qint16(i * 1000 + f);
        split.captureQueue.append(block(s, 1));
    }
    split.playbackQueue.append(frames(25500, 2, 0));
    RecorderThread::Batch second;
    RecorderThread::balance(&split, &second);
    QCOMPARE(second.captureFrames, 25500);
    QCOMPARE(second.capture.last().frames, 500);
    QCOMPARE(second.capture.last().samples.size(), 500);
    QCOMPARE(second.capture.last().samples.last(), qint16(25499));
    QCOMPARE(split.captureQueue.first().frames, 500);
    QCOMPARE(split.captureQueue.first().samples.first(), qint16(25500));
    QCOMPARE(split.captureQueue.size(), 5);
}

void TstRecorder::finishSmallFile() {
    const QString path = m_dir.filePath(QStringLiteral("small.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RecorderThread::waveHeader());
    file.write(QByteArray(400, '\x01'));
    QString finalName;
    QString error;
    QVERIFY(RecorderThread::finishWaveFile(&file, 400, &finalName, &error));
    QCOMPARE(finalName, path);
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray head = read.read(80);
    QCOMPARE(u32At(head, 4), 472u);
    QCOMPARE(u32At(head, 76), 400u);
    QCOMPARE(head.mid(8), RecorderThread::waveHeader().mid(8, 68) + QByteArray::fromHex("90010000"));
}

void TstRecorder::finishRf64_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("upper case") << "talk.WAV" << "talk.rf64";
    QTest::newRow("wave") << "talk.wave" << "talk.wave.rf64";
    QTest::newRow("no suffix") << "talk" << "talk.rf64";
    QTest::newRow("lower case") << "talk.wav" << "talk.rf64";
}

// Exactly 2^31 data bytes (a sparse file): the RF64 head, 0xFFFFFFFF as
// the data size, the fmt chunk unchanged, and the new name.
void TstRecorder::finishRf64() {
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write(RecorderThread::waveHeader());
    const quint64 bytes = 0x80000000ull;
    QVERIFY(file.resize(qint64(80 + bytes)));
    QString finalName;
    QString error;
    QVERIFY2(RecorderThread::finishWaveFile(&file, bytes, &finalName, &error), qPrintable(error));
    QCOMPARE(finalName, dir.filePath(renamed));
    QVERIFY(!QFile::exists(path) || name == renamed);
    QFile read(finalName);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.size(), qint64(80 + bytes));
    const QByteArray expected = fromHex(
        "52463634 ffffffff 57415645 64733634 1c000000"
        "48000080 00000000 00000080 00000000 00000020 00000000 00000000"
        "666d7420 10000000 0100 0200 80bb0000 00ee0200 0400 1000"
        "64617461 ffffffff");
    QCOMPARE(read.read(80), expected);
}

// From 16 GiB of data on, the sample count at 36 fills all eight bytes;
// the table length after it (at 44) stays zero.
void TstRecorder::finishRf64CountsPast32Bits() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("long")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write(RecorderThread::waveHeader());
    // 16 GiB + 4 bytes: 2^32 + 1 sample frames.
    const quint64 bytes = 0x400000004ull;
    QString finalName;
    QString error;
    QVERIFY2(RecorderThread::finishWaveFile(&file, bytes, &finalName, &error), qPrintable(error));
    QFile read(finalName);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray expected = fromHex(
        "52463634 ffffffff 57415645 64733634 1c000000"
        "4c000000 04000000 04000000 04000000 01000000 01000000 00000000"
        "666d7420 10000000 0100 0200 80bb0000 00ee0200 0400 1000"
        "64617461 ffffffff");
    QCOMPARE(read.read(80), expected);
}

// An existing file of the RF64 name (an older recording) is not the
// recorder's to delete: it stays as it was, the new recording keeps its
// name, and the failed rename is reported.
void TstRecorder::finishRf64KeepsAFileOfTheNewName() {
    QTemporaryDir dir;
    const QString older = dir.filePath(QStringLiteral("talk.rf64"));
    {
        QFile f(older);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older recording");
    }
    const QString path = dir.filePath(QStringLiteral("talk.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write(RecorderThread::waveHeader());
    QString finalName;
    QString error;
    QVERIFY(!RecorderThread::finishWaveFile(&file, 0x80000000ull, &finalName, &error));
    QVERIFY(error.contains(older));
    QCOMPARE(finalName, path);
    QFile kept(older);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("an older recording"));
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.read(4), QByteArray("RF64"));
}

// A recording through the worker: pending start and stop, playback and
// transmitted voice mixed, the file completed in the round after the stop.
void TstRecorder::recordingThroughThread() {
    Recorder* recorder = Recorder::getInstance();
    QCOMPARE(Recorder::getInstance(), recorder);
    QVERIFY(SingletonBase::registered().contains(recorder));
    const uint64 h = 991;
    const QString path = m_dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(!recorder->isRecording(h));
    recorder->startVoiceRecording(h, path);
    QVERIFY(recorder->isStartPending(h));
    QVERIFY(recorder->startRecording(h));
    QVERIFY(!recorder->isStartPending(h));
    QVERIFY(recorder->isRecording(h));
    QVERIFY(!recorder->isRecording(h + 1));

    const unsigned int speakers[2] = {0x1, 0x2};
    unsigned int fill = 3;
    QVector<qint16> expected;
    for (int i = 0; i < 5; ++i) {
        QVector<qint16> buf(960);
        for (int s = 0; s < 960; ++s) buf[s] = qint16(i * 1000 + s);
        recorder->storePlaybackData(h, buf.constData(), 480, 2, speakers, &fill);
        expected += buf;
    }
    // Another connection's data goes nowhere; three channels are refused.
    recorder->storePlaybackData(h + 1, expected.constData(), 480, 2, speakers, &fill);
    recorder->storeCaptureData(h, expected.constData(), 100, 3, true);

    recorder->stopVoiceRecording(h);
    QVERIFY(recorder->isStopPending(h));
    recorder->stopRecording(h);
    QVERIFY(!recorder->isStopPending(h));
    QVERIFY(!recorder->isRecording(h));
    recorder->wakeForTesting();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && u32At(f.read(80), 76) == quint32(expected.size() * 2);
        }(),
        30000);
    QCOMPARE(dataOf(path), expected);
}

// Quitting while recording (the singletons are destroyed) completes the file.
void TstRecorder::quitCompletesFile() {
    Recorder* recorder = Recorder::getInstance();
    const uint64 h = 992;
    const QString path = m_dir.filePath(QStringLiteral("quit.wav"));
    recorder->startVoiceRecording(h, path);
    QVERIFY(recorder->startRecording(h));
    QVector<qint16> mono(480, 1234);
    const unsigned int speakers[1] = {0x4};
    unsigned int fill = 1;
    recorder->storePlaybackData(h, mono.constData(), 480, 1, speakers, &fill);
    delete recorder;
    QVERIFY(!Recorder::hasInstance());
    QVERIFY(!SingletonBase::registered().contains(recorder));
    QCOMPARE(dataOf(path), QVector<qint16>(960, 1234));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(u32At(f.read(8), 4), quint32(960 * 2 + 72));
}

// No file asked for, or a file that cannot be made: nothing is recorded.
void TstRecorder::startFailures() {
    Recorder* recorder = Recorder::getInstance();
    QString error;
    QVERIFY(!recorder->startRecording(993, &error));
    QCOMPARE(error, QStringLiteral("Failed to start recording, no file"));
    QVERIFY(!recorder->isRecording(993));
    recorder->startVoiceRecording(993, m_dir.filePath(QStringLiteral("missing/folder/x.wav")));
    QVERIFY(!recorder->startRecording(993, &error));
    QCOMPARE(error, QStringLiteral("Failed to open file for recording"));
    QVERIFY(!recorder->isRecording(993));
    QVERIFY(!recorder->isStartPending(993));
    delete recorder;
}

// The system refuses the data (file size limit, SIGXFSZ ignored, so the
// write fails with EFBIG): the failure is reported, the recording ends and
// the file is completed for the whole frames it holds. The limit is set in
// a child process of its own (this binary started again), so nothing else
// of the test runs under it.
void TstRecorder::writeFailure() {
    const QString path = m_dir.filePath(QStringLiteral("full.wav"));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-failure-child"), path});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(out + QString::fromUtf8(child.readAllStandardError()).right(2000)));
    QVERIFY2(out.contains(QStringLiteral("failed: Failed to write recording file")), qPrintable(out));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(80);
    QCOMPARE(u32At(head, 4), 1072u);
    QCOMPARE(u32At(head, 76), 1000u);
}

// A stopped recording whose file cannot be completed (its last data is
// refused) while the connection already records again: the failure is
// reported, and the new recording runs on and is completed in its turn.
// In a child of its own for the file size limit, as writeFailure.
void TstRecorder::failedFinishLeavesTheNextRecording() {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--failed-finish-child"), m_dir.path()});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: ").arg(child.exitCode()) + out +
                        QString::fromUtf8(child.readAllStandardError()).right(2000)));
    QVERIFY2(out.contains(QStringLiteral("failed: Failed to write recording file")), qPrintable(out));
    QFile second(m_dir.filePath(QStringLiteral("second.wav")));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(u32At(second.read(80), 76), 1920u);
}

// Each section that takes the recorder's lock runs inside its timing guard
// with its limit: a clock on which every section lasts 2001 ms makes each
// guard log once it has run.
void TstRecorder::timingGuards() {
    LeapingClock clock;
    RecorderThread::setGuardClockForTesting(&clock);
    const auto restore = qScopeGuard([] { RecorderThread::setGuardClockForTesting(nullptr); });
    ThreadLog log;
    Recorder* recorder = Recorder::getInstance();
    const uint64 h = 995;
    recorder->startVoiceRecording(h, m_dir.filePath(QStringLiteral("timed.wav")));
    QVERIFY(recorder->startRecording(h));
    const unsigned int speakers[2] = {0x1, 0x2};
    unsigned int fill = 3;
    const QVector<qint16> buf(960, 5);
    recorder->storePlaybackData(h, buf.constData(), 480, 2, speakers, &fill);
    recorder->storeCaptureData(h, buf.constData(), 480, 1, true);
    // A round of the worker while recording balances under the lock.
    recorder->wakeForTesting();
    QTRY_VERIFY_WITH_TIMEOUT(log.guards().contains(QStringLiteral("RecorderThread::handle (1)")), 30000);
    recorder->stopVoiceRecording(h);
    recorder->stopRecording(h);
    delete recorder;  // the worker finishes what is left
    const QMap<QString, int> expected{{QStringLiteral("Recorder::isRecording"), 10},
                                      {QStringLiteral("Recorder::startRecording"), 10},
                                      {QStringLiteral("Recorder::stopRecording"), 10},
                                      {QStringLiteral("Recorder::storePlaybackData"), 10},
                                      {QStringLiteral("Recorder::storeCaptureData"), 10},
                                      {QStringLiteral("RecorderThread::handle (1)"), 10},
                                      {QStringLiteral("RecorderThread::doFinish"), 10},
                                      {QStringLiteral("RecorderThread::run"), 2000},
                                      {QStringLiteral("RecorderThread::run (wait)"), 2000}};
    QCOMPARE(log.guards(), expected);
}

namespace {

// The child's part of writeFailure: records under a file size limit of
// the head and 1002 data bytes; 0 when the failure ended the recording.
int writeFailureChild(const QString& path) {
    QTemporaryDir config;
    QTemporaryDir program;
    playbacktest::startLibrary(config, program);
    std::signal(SIGXFSZ, SIG_IGN);
    Recorder* recorder = Recorder::getInstance();
    QString message;
    QObject::connect(recorder, &Recorder::recordingFailed, recorder,
                     [&](uint64, const QString& text) { message = text; });
    const uint64 h = 994;
    recorder->startVoiceRecording(h, path);
    if (!recorder->startRecording(h)) return 2;
    rlimit limited{};
    if (getrlimit(RLIMIT_FSIZE, &limited) != 0) return 3;
    limited.rlim_cur = 80 + 1002;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return 4;
    const unsigned int speakers[2] = {0x1, 0x2};
    unsigned int fill = 3;
    const QVector<qint16> buf(960, 77);
    for (int i = 0; i < 5; ++i) recorder->storePlaybackData(h, buf.constData(), 480, 2, speakers, &fill);
    recorder->wakeForTesting();
    if (!QTest::qWaitFor([&] { return !message.isEmpty() && !recorder->isRecording(h); }, 30000)) return 5;
    recorder->wakeForTesting();
    const bool finished = QTest::qWaitFor(
        [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && u32At(f.read(80), 76) == 1000u;
        },
        30000);
    std::printf("failed: %s\n", message.toUtf8().constData());
    std::fflush(stdout);
    delete recorder;
    return finished ? 0 : 6;
}

// The child's part of failedFinishLeavesTheNextRecording: the first
// recording gets data and is stopped under a file size limit that lets only
// the next one's head through; the next one starts at once. 0 when the
// failure left the next recording running and it completed afterwards.
int failedFinishChild(const QString& folder) {
    QTemporaryDir config;
    QTemporaryDir program;
    playbacktest::startLibrary(config, program);
    std::signal(SIGXFSZ, SIG_IGN);
    Recorder* recorder = Recorder::getInstance();
    QString message;
    QObject::connect(recorder, &Recorder::recordingFailed, recorder,
                     [&](uint64, const QString& text) { message = text; });
    const uint64 h = 996;
    recorder->startVoiceRecording(h, folder + QStringLiteral("/first.wav"));
    if (!recorder->startRecording(h)) return 2;
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return 3;
    rlimit limited = saved;
    limited.rlim_cur = 80;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return 4;
    const unsigned int speakers[2] = {0x1, 0x2};
    unsigned int fill = 3;
    const QVector<qint16> buf(960, 77);
    for (int i = 0; i < 5; ++i) recorder->storePlaybackData(h, buf.constData(), 480, 2, speakers, &fill);
    recorder->stopVoiceRecording(h);
    recorder->stopRecording(h);
    recorder->startVoiceRecording(h, folder + QStringLiteral("/second.wav"));
    if (!recorder->startRecording(h)) return 5;
    recorder->wakeForTesting();
    // The recorder's own handling of the failure runs before this signal.
    if (!QTest::qWaitFor([&] { return !message.isEmpty(); }, 30000)) return 6;
    std::printf("failed: %s\n", message.toUtf8().constData());
    std::fflush(stdout);
    if (!recorder->isRecording(h)) return 7;
    if (setrlimit(RLIMIT_FSIZE, &saved) != 0) return 8;
    recorder->storePlaybackData(h, buf.constData(), 480, 2, speakers, &fill);
    recorder->wakeForTesting();
    QTest::qWait(0);
    recorder->stopVoiceRecording(h);
    recorder->stopRecording(h);
    recorder->wakeForTesting();
    const bool finished = QTest::qWaitFor(
        [&] {
            QFile f(folder + QStringLiteral("/second.wav"));
            return f.open(QIODevice::ReadOnly) && u32At(f.read(80), 76) == 1920u;
        },
        30000);
    delete recorder;
    return finished ? 0 : 9;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write-failure-child") == 0)
        return writeFailureChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--failed-finish-child") == 0)
        return failedFinishChild(QString::fromLocal8Bit(argv[2]));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstRecorder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorder.moc"
