#pragma once
// Shared pieces of the capture side's tests: a settings file of the test's
// own, the real library with the file sound backend (its listed capture
// device reads a WAV of silence and -20 dBFS bursts), the log lines
// written, and a prompt double answering questions from a queue.

#include <QDataStream>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <functional>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "bridgetestserver.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "widgets/dialogprompts.h"

namespace capturetest {

// One second of 48 kHz mono: silence, then a burst, in turns.
constexpr int kRate = 48000;

// A mono 16-bit WAV: `pattern` gives the amplitude (0..1 of full scale) of
// each second; a 440 Hz tone at that amplitude.
inline bool writeWav(const QString& path, const QList<double>& pattern) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 frames = quint32(pattern.size()) * kRate;
    const quint32 bytes = frames * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int s = 0; s < pattern.size(); ++s)
        for (int i = 0; i < kRate; ++i)
            out << static_cast<qint16>(32767.0 * pattern.at(s) * std::sin(2.0 * M_PI * 440.0 * i / kRate));
    return file.write(data) == data.size();
}

// -20 dBFS: a tenth of full scale.
constexpr double kBurst = 0.1;

// The first channel's samples of a 16-bit WAV written by the file backend,
// empty when unreadable.
inline QList<qint16> readWavSamples(const QString& path, int* channelsOut = nullptr) {
    QFile file(path);
    QList<qint16> samples;
    if (!file.open(QIODevice::ReadOnly)) return samples;
    const QByteArray all = file.readAll();
    if (all.size() < 44 || !all.startsWith("RIFF")) return samples;
    // Little-endian fields read byte by byte, within the file's bounds.
    const auto le16 = [&all](qint64 at) {
        return at + 2 <= all.size() ? quint16(uchar(all.at(at)) | uchar(all.at(at + 1)) << 8) : quint16(0);
    };
    const auto le32 = [&le16](qint64 at) { return quint32(le16(at)) | quint32(le16(at + 2)) << 16; };
    int pos = 12;
    int channels = 1;
    int bits = 16;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        const quint32 size = le32(pos + 4);
        if (id == "fmt ") {
            channels = le16(pos + 10);
            bits = le16(pos + 22);
        } else if (id == "data") {
            const int step = channels * (bits / 8);
            for (qint64 i = pos + 8; i + step <= qMin<qint64>(all.size(), pos + 8 + qint64(size)); i += step) {
                if (bits == 16) samples.append(qint16(le16(i)));
            }
            break;
        }
        pos += 8 + int(size) + int(size & 1);
    }
    if (channelsOut) *channelsOut = channels;
    return samples;
}

// The loudest sample between two positions (in frames).
inline int peak(const QList<qint16>& s, qint64 from, qint64 to) {
    int p = 0;
    for (qint64 i = qMax<qint64>(0, from); i < qMin<qint64>(s.size(), to); ++i) p = qMax(p, std::abs(int(s.at(i))));
    return p;
}

struct LogLine {
    int level;
    QString text;
    QString channel;
};

// Every line the interface writes while it lives.
class LogRecorder {
public:
    LogRecorder() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            lines.append({level, text, channel});
        });
    }
    ~LogRecorder() { uilog::setObserverForTesting({}); }
    bool has(const QString& prefix, int level = -1, const QString& channel = QStringLiteral("CapSoundSet")) const {
        for (const LogLine& l : lines)
            if (l.text.startsWith(prefix) && (level < 0 || l.level == level) && l.channel == channel) return true;
        return false;
    }
    QList<LogLine> lines;
};

// Questions answered from a queue (No when it is empty), each recorded.
class QueuedPrompts : public DialogPrompts {
public:
    QueuedPrompts() { DialogPrompts::setCurrent(this); }
    ~QueuedPrompts() override { DialogPrompts::setCurrent(nullptr); }
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) const override {
        asked.append({title, text});
        parents.append(parent);
        if (onAsk) onAsk();
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    }
    // The icon of each question asked with a style, in the order asked.
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        icons.append(style.icon);
        return question(parent, title, text, buttons, defaultButton);
    }
    mutable QList<QMessageBox::StandardButton> answers;
    mutable QList<QMessageBox::Icon> icons;
    mutable QList<QPair<QString, QString>> asked;
    mutable QList<QWidget*> parents;
    std::function<void()> onAsk;
};

// The process: a configuration folder and settings file of its own, and the
// library through the bridge with the file backend's capture device set to
// `captureId` (it is listed as "File capture").
struct Process {
    QTemporaryDir config;
    QTemporaryDir logs;
    QTemporaryDir files;
    QString captureId;

    static Process& get() {
        static Process p;
        return p;
    }
    static QString inWav() { return get().files.filePath(QStringLiteral("in.wav")); }

private:
    Process() {
        // Silence, then bursts and silence in turns: 1 s each.
        writeWav(files.filePath(QStringLiteral("in.wav")), {0, kBurst, 0, kBurst, 0, kBurst, 0, kBurst, 0, kBurst, 0, kBurst});
        // A test whose captured voice has to meet something else running on
        // the clock (a held key, a playback written at its own pace) defines
        // CAPTURETEST_REAL_TIME: the file is then read at its own pace. Read
        // fast, the whole file reaches the library within moments, far ahead
        // of anything played back, and which seconds of it survive is a race.
#ifdef CAPTURETEST_REAL_TIME
        captureId = QStringLiteral("cap;period=480;file=") + files.filePath(QStringLiteral("in.wav"));
#else
        captureId = QStringLiteral("cap;period=480;pace=fast;file=") + files.filePath(QStringLiteral("in.wav"));
#endif
        qputenv("VMX_SOUND_FILE_CAPTURE", captureId.toUtf8());
        ConfigLocation::Inputs in;
        const QString path = config.path() + QLatin1Char('/');
        in.environmentValue = [path] { return path; };
        ConfigLocation::setInputsForTesting(in);
        bridgetest::createBridge(logs.path());
    }
};

}  // namespace capturetest
