#pragma once
// Shared pieces of the audio tests: a sound folder of the test's own with
// packs written from tables, tone WAVs, and a connection of the real
// library whose playback is the file backend writing a WAV that the test
// reads back.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

namespace audiotest {

// Whether a shared library whose file name starts with `name` is mapped into
// this process now.
inline bool libraryLoaded(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1)).startsWith(name)) return true;
    return false;
}

// A 48 kHz 16-bit stereo tone of `ms` milliseconds.
inline QByteArray toneWav(int ms, double hz = 440.0, int channels = 2) {
    const int rate = 48000;
    const int frames = rate * ms / 1000;
    QByteArray pcm;
    QDataStream p(&pcm, QIODevice::WriteOnly);
    p.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < frames; ++i) {
        const auto s = qint16(12000.0 * std::sin(2.0 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c) p << s;
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(channels) << quint32(rate) << quint32(rate * 2 * channels)
      << quint16(2 * channels) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    out.append(pcm);
    return out;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The samples of a 16-bit WAV the file backend wrote (header skipped).
inline QVector<qint16> samplesOf(const QString& path) {
    QFile f(path);
    QVector<qint16> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = f.readAll();
    if (bytes.size() <= 44) return out;
    const qsizetype n = (bytes.size() - 44) / 2;
    out.resize(n);
    memcpy(out.data(), bytes.constData() + 44, size_t(n) * 2);
    return out;
}

inline double rms(const QVector<qint16>& s) {
    if (s.isEmpty()) return 0;
    double sum = 0;
    for (qint16 v : s) sum += double(v) * v;
    return std::sqrt(sum / s.size());
}

// Waits until the file backend has completed a 16-bit stereo playback file
// of `frames` frames (its header's data size is written once the frame cap
// is reached).
inline bool waitForStereoWav(const QString& path, int frames, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray head = f.read(44);
            if (head.size() < 44) return false;
            quint32 size = 0;
            memcpy(&size, head.constData() + 40, 4);
            return size == quint32(frames) * 4;
        },
        timeoutMs);
}

// A connection without a server whose playback writes `frames` frames of
// 48 kHz stereo to a WAV at real-time pace, then stops.
class FilePlayback {
public:
    explicit FilePlayback(QString file) : m_file(std::move(file)) {}
    ~FilePlayback() { close(); }

    bool open(int frames = 28800) {
        if (vmxclient_spawnNewServerConnectionHandler(0, &m_handler) != 0) return false;
        const QByteArray id = "play;frames=" + QByteArray::number(frames) + ";file=" + QFile::encodeName(m_file);
        return vmxclient_openPlaybackDevice(m_handler, "file", id.constData()) == 0;
    }
    // Waits for the frame cap (the header's size is written then) and closes.
    bool finish(int frames = 28800) {
        const bool done = waitForStereoWav(m_file, frames, 60000);
        close();
        return done;
    }
    void close() {
        if (m_handler != 0) {
            vmxclient_closePlaybackDevice(m_handler);
            vmxclient_destroyServerConnectionHandler(m_handler);
        }
        m_handler = 0;
    }
    uint64 handler() const { return m_handler; }
    QVector<qint16> samples() const { return samplesOf(m_file); }

private:
    QString m_file;
    uint64 m_handler = 0;
};

}  // namespace audiotest
