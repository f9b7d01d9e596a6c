#pragma once
// WAV files of the voice tests: a mono 16-bit tone the file backend
// captures, and reading back what its playback wrote (a 44-byte header,
// whose data size is filled in when the playback ends).

#include <QDataStream>
#include <QFile>
#include <QString>

#include <cmath>

namespace wavtest {

// `frames` frames of a 440 Hz tone at `rate`, mono, written straight to the
// file (a long tone does not pass through memory).
inline bool writeToneWav(const QString& path, int frames, int rate = 48000) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(frames) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int i = 0; i < frames; ++i)
        out << static_cast<qint16>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    return out.status() == QDataStream::Ok;
}

// The file is finished once its header names its data.
inline bool playbackFinished(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(44);
    if (header.size() < 44) return false;
    const quint32 size = quint32(uchar(header[40])) | quint32(uchar(header[41])) << 8 |
                         quint32(uchar(header[42])) << 16 | quint32(uchar(header[43])) << 24;
    return size != 0 && file.size() >= 44 + qint64(size);
}

// Root mean square of the 16-bit samples after the header; -1 for none.
inline double rms(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = file.readAll().mid(44);
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const qsizetype count = data.size() / 2;
    if (count == 0) return -1;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

} // namespace wavtest
