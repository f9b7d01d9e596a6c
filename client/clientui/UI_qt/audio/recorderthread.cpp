/*
 * Mixes the queued playback and microphone blocks of each recording and writes them to its wave
 * file. About once a second run() collects the records under m_lock and passes them to handle(),
 * where balance() picks matching lengths from both queues, mix() joins them and mixAndWrite()
 * appends the result. The file is written without the lock, so the audio threads do not wait for
 * the disk. The header's sizes stay zero until finishWaveFile() fills them in for a stopped
 * recording, or for all of them when the thread ends.
 */
#include "audio/recorderthread.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>

#include <cstring>

#include "foundation/uilog.h"
#include "shell/stopwatch.h"

namespace {

void putU32(char* at, quint32 v) { qToLittleEndian(v, at); }
void putU64(char* at, quint64 v) { qToLittleEndian(v, at); }

// Moves the file position and does not put it back, so it suits the completed file, where nothing
// is appended any more.
bool writeAt(QFile* file, qint64 offset, const QByteArray& bytes) {
    return file->seek(offset) && file->write(bytes) == bytes.size();
}

QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    putU32(b.data(), v);
    return b;
}

// Example: 30000 + 10000 becomes 32767; a plain cast would wrap it to -25536, a loud crack.
qint16 saturate(int v) { return qint16(qBound(-32768, v, 32767)); }

// The sections holding the lock are short on the audio threads' account; a
// longer one is logged. The worker's turn includes its wait of up to a
// second.
constexpr int kLockedSectionLimitMs = 10;
constexpr int kWorkerTurnLimitMs = 2000;

// Null stands for the steady clock. The pointer is not owned, so a clock set here must outlive its
// use.
std::atomic<const StopwatchClock*> g_guardClock{nullptr};

}  // namespace

// The acquire load pairs with the release store in the setter, so a thread that sees the new
// pointer also sees the finished clock behind it.
const StopwatchClock& RecorderThread::guardClock() {
    const StopwatchClock* clock = g_guardClock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : StopwatchClock::steady();
}

void RecorderThread::setGuardClockForTesting(const StopwatchClock* clock) {
    g_guardClock.store(clock, std::memory_order_release);
}

RecorderThread::RecorderThread() = default;

// Repeats the stop for an owner that has not done it; on a thread that has already ended, wait()
// returns at once.
RecorderThread::~RecorderThread() {
    {
        QMutexLocker lock(&m_lock);
        m_stop = true;
        m_wake.wakeAll();
    }
    wait();
}

// The JUNK chunk reserves the room that a ds64 chunk needs, so a file that grows too large for
// 32-bit sizes can be turned into RF64 in place. The sound starts at offset 80, after the data
// length at 76.
QByteArray RecorderThread::waveHeader() {
    QByteArray h(kHeaderBytes, '\0');
    char* p = h.data();
    memcpy(p + 0, "RIFF", 4);
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "JUNK", 4);
    putU32(p + 16, 28);
    memcpy(p + 48, "fmt ", 4);
    putU32(p + 52, 16);
    // Format 1 is plain PCM, followed by 2 channels, the rate, the bytes per second, 4 bytes per
    // frame and 16 bits per sample.
    qToLittleEndian<quint16>(1, p + 56);
    qToLittleEndian<quint16>(2, p + 58);
    putU32(p + 60, kSampleRate);
    putU32(p + 64, kSampleRate * 4);
    qToLittleEndian<quint16>(4, p + 68);
    qToLittleEndian<quint16>(16, p + 70);
    memcpy(p + 72, "data", 4);
    return h;
}

// Example: "talk.WAV" becomes "talk.rf64", while "talk" and "talk.mp3" get the ending added.
QString RecorderThread::rf64Name(const QString& name) {
    if (name.right(4).compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0)
        return name.left(name.size() - 3) + QStringLiteral("rf64");
    return name + QStringLiteral(".rf64");
}

// Closes the file on every path. finalName starts as the present name, so it is right even when a
// later step fails.
bool RecorderThread::finishWaveFile(QFile* file, quint64 dataBytes, QString* finalName, QString* error) {
    *finalName = file->fileName();
    if (dataBytes < kRf64Threshold) {
        // The size at offset 4 counts everything after itself: the 80 header bytes less 8, plus
        // the sound. Example: 400 bytes of sound give 472 there and 400 at offset 76.
        const bool ok = writeAt(file, 4, u32(quint32(dataBytes + 72))) && writeAt(file, 76, u32(quint32(dataBytes)));
        file->close();
        if (!ok) *error = QStringLiteral("Failed to complete recording file");
        return ok;
    }
    QByteArray head(44, '\0');
    char* p = head.data();
    memcpy(p + 0, "RF64", 4);
    // In RF64 a 32-bit size of all ones says that the real one is in the ds64 chunk.
    putU32(p + 4, 0xFFFFFFFFu);
    memcpy(p + 8, "WAVE", 4);
    memcpy(p + 12, "ds64", 4);
    putU32(p + 16, 28);
    putU64(p + 20, dataBytes + 72);
    putU64(p + 28, dataBytes);
    // Eight bytes: from 16 GiB of data on the count needs its upper half.
    // The table length after it (offset 44, zero) is the header's own.
    putU64(p + 36, dataBytes / 4);
    const bool ok = writeAt(file, 0, head) && writeAt(file, 76, u32(0xFFFFFFFFu));
    file->close();
    if (!ok) {
        *error = QStringLiteral("Failed to complete recording file");
        return false;
    }
    const QString renamed = rf64Name(file->fileName());
    // A file that already has the new name is the user's (an older
    // recording, say) and nobody asked about it: it stays, and this one
    // keeps its own name, with the failure reported.
    if (!file->rename(renamed)) {
        *error = QStringLiteral("Failed to rename recording file to ") + renamed;
        return false;
    }
    *finalName = renamed;
    return true;
}

// Speech also marks up to three blocks before it as voice, so the start of a word is not cut off.
// Example: with five silent blocks queued, the ones at 4, 3 and 2 are marked; the one at 0 is left
// alone in any case. This works because balance() holds back the newest blocks.
void RecorderThread::addCapture(QList<RecorderBlock>* queue, RecorderBlock block) {
    if (block.voice) {
        int marked = 0;
        for (qsizetype i = queue->size() - 1; i > 0 && marked < 3; --i, ++marked) {
            if ((*queue)[i].voice) break;
            (*queue)[i].voice = true;
        }
    }
    queue->append(std::move(block));
}

// Takes all playback but only as much capture as fits it. For a live record the caller must hold
// m_lock, since the audio threads append to the same queues.
void RecorderThread::balance(RecorderHandlerData* data, Batch* batch) {
    while (!data->playbackQueue.isEmpty()) {
        RecorderBlock b = data->playbackQueue.takeFirst();
        batch->playbackFrames += b.frames;
        batch->playback.append(std::move(b));
    }
    QList<RecorderBlock>& queue = data->captureQueue;
    const int n = int(queue.size());
    if (n == data->lastCaptureQueueLength) {
        // Nothing captured since the last round: the microphone is not in use.
        queue.clear();
    } else {
        while (queue.size() > 4) {
            // Example: 4800 playback frames and twelve capture blocks of 960: five blocks reach
            // 4800 and seven stay queued. Without playback the queue is emptied down to four.
            if (batch->captureFrames >= batch->playbackFrames && batch->playbackFrames != 0) break;
            RecorderBlock b = queue.takeFirst();
            batch->captureFrames += b.frames;
            batch->capture.append(std::move(b));
        }
    }
    data->lastCaptureQueueLength = int(queue.size());
    // Bounds the backlog, and with it the delay of the voice. Blocks beyond seven are taken as
    // well, and the oldest in the batch are dropped as long as the rest still covers the playback.
    while (queue.size() > 7) {
        RecorderBlock b = queue.takeFirst();
        batch->captureFrames += b.frames;
        batch->capture.append(std::move(b));
        while (batch->capture.size() > 1 &&
               batch->captureFrames - batch->capture.first().frames > batch->playbackFrames) {
            batch->captureFrames -= batch->capture.first().frames;
            batch->capture.removeFirst();
        }
    }
    // When both sides are long enough, capture beyond the playback goes back to the queue for the
    // next round. Example: with 5760 captured and 5000 played in blocks of 960, the surplus is
    // 760; the last block keeps 200 frames and the other 760 return.
    if (batch->playbackFrames > kSurplusFrames && batch->captureFrames > kSurplusFrames &&
        batch->captureFrames > batch->playbackFrames) {
        qint64 surplus = batch->captureFrames - batch->playbackFrames;
        // A surplus longer than the last block: whole blocks go back first,
        // newest to the front, so the queue keeps its order.
        while (!batch->capture.isEmpty() && surplus >= batch->capture.last().frames) {
            RecorderBlock b = batch->capture.takeLast();
            surplus -= b.frames;
            batch->captureFrames -= b.frames;
            queue.prepend(std::move(b));
        }
        if (surplus > 0 && !batch->capture.isEmpty()) {
            RecorderBlock& last = batch->capture.last();
            const int ch = last.m_Channels;
            const int keep = last.frames - int(surplus);
            RecorderBlock tail;
            tail.frames = int(surplus);
            tail.m_Channels = ch;
            tail.voice = last.voice;
            // The tail must be copied before the resize below cuts it off. Positions count
            // samples, hence the factor ch.
            tail.samples = last.samples.mid(qsizetype(keep) * ch, qsizetype(surplus) * ch);
            last.samples.resize(qsizetype(keep) * ch);
            last.frames = keep;
            batch->captureFrames -= surplus;
            queue.prepend(std::move(tail));
        }
    }
}

// Both sides end together and the shorter one starts later. Example: with 4800 playback and 3840
// capture frames, the voice begins at frame 960.
QVector<qint16> RecorderThread::mix(const Batch& batch) {
    const qint64 n = qMax(batch.captureFrames, batch.playbackFrames);
    QVector<qint16> out(qsizetype(n) * 2, 0);
    qint64 pos = n - batch.playbackFrames;
    for (const RecorderBlock& b : batch.playback) {
        // Playback blocks are stereo or mono; any other count is read as
        // mono, which stays inside its samples.
        if (b.m_Channels != 2 && b.m_Channels != 1) uilog::assertionAt(QStringLiteral("i->m_Channels == 1"), kAssertionSource, __LINE__);
        for (int f = 0; f < b.frames && pos < n; ++f, ++pos) {
            if (b.m_Channels == 2) {
                out[pos * 2] = b.samples[f * 2];
                out[pos * 2 + 1] = b.samples[f * 2 + 1];
            } else {
                out[pos * 2] = out[pos * 2 + 1] = b.samples[f];
            }
        }
    }
    pos = n - batch.captureFrames;
    // n is the larger count, so this cannot be negative; the reset keeps the indices below inside
    // the buffer should that ever change.
    if (pos < 0) {
        uilog::assertionAt(QStringLiteral("bufOfs >= 0"), kAssertionSource, __LINE__);
        pos = 0;
    }
    for (const RecorderBlock& b : batch.capture) {
        const qint64 k = qMin<qint64>(b.frames, n - pos);
        // A block without voice adds nothing but still moves pos, so the speech after it keeps its
        // time.
        if (b.voice) {
            for (qint64 f = 0; f < k; ++f) {
                const qint64 o = (pos + f) * 2;
                const int l = b.m_Channels == 2 ? b.samples[f * 2] : b.samples[f];
                const int r = b.m_Channels == 2 ? b.samples[f * 2 + 1] : b.samples[f];
                out[o] = saturate(out[o] + l);
                out[o + 1] = saturate(out[o + 1] + r);
            }
        }
        pos += k;
    }
    return out;
}

// The wait gives up the lock, so the audio threads can store their blocks meanwhile.
void RecorderThread::run() {
    setPriority(QThread::HighestPriority);
    while (true) {
        std::vector<std::pair<RecorderHandlerData*, bool>> work;
        std::vector<std::unique_ptr<RecorderHandlerData>> finished;
        {
            // The guard ends after the lock is released: its line is
            // written outside it.
            Stopwatch turn("RecorderThread::run", kWorkerTurnLimitMs, guardClock());
            QMutexLocker lock(&m_lock);
            // A stop set while the worker was writing has woken nobody; checking it first saves a
            // full second of waiting.
            if (!m_stop) {
                Stopwatch waiting("RecorderThread::run (wait)", kWorkerTurnLimitMs, guardClock());
                m_wake.wait(&m_lock, 1000);
            }
            if (m_stop) break;
            for (auto& [id, data] : m_Data) work.emplace_back(data.get(), false);
            finished = std::move(m_finished);
            m_finished.clear();
            for (auto& data : finished) work.emplace_back(data.get(), true);
        }
        // Works on plain pointers outside the lock. A record stopped meanwhile is still handled as
        // live here and comes back as finished in the next round.
        for (auto& [data, finishing] : work) handle(data, finishing);
        // The finished records are gone with `finished`; the live ones stay
        // in m_Data, which only this thread and stopRecording (under the
        // lock, moving them to m_finished) change.
        finished.clear();
    }
    doFinish();
}

// Completes what was still being recorded as well as what was already stopped. m_active goes off
// under the lock, and the records leave both containers there, so the hooks find nothing left to
// append to.
void RecorderThread::doFinish() {
    std::vector<std::unique_ptr<RecorderHandlerData>> all;
    {
        Stopwatch guard("RecorderThread::doFinish", kLockedSectionLimitMs, guardClock());
        QMutexLocker lock(&m_lock);
        for (auto& [id, data] : m_Data) all.push_back(std::move(data));
        m_Data.clear();
        for (auto& data : m_finished) all.push_back(std::move(data));
        m_finished.clear();
        m_active = false;
    }
    for (auto& data : all) handle(data.get(), true);
}

void RecorderThread::mixAndWrite(RecorderHandlerData* data, const Batch& batch) {
    const QVector<qint16> out = mix(batch);
    const qint64 bytes = qint64(out.size()) * 2;
    const qint64 written = data->file->write(reinterpret_cast<const char*>(out.constData()), bytes);
    // A write can fall short within a frame. Example: of 1003 bytes written, 1000 are counted.
    // After writeFailed nothing more is appended, as it would follow a broken frame.
    if (written != bytes) {
        // The whole frames that did reach the file are counted, so the
        // completed file describes what it holds.
        if (written > 0) data->dataBytes += quint64(written) & ~quint64(3);
        data->writeFailed = true;
        if (onFailure)
            onFailure(data->handlerId, data->recordingNumber,
                      QStringLiteral("Failed to write recording file: ") + data->file->errorString());
    } else {
        data->dataBytes += quint64(bytes);
    }
}

// A finished record is no longer in m_Data, so no hook can reach it and balance() needs no lock.
void RecorderThread::handle(RecorderHandlerData* data, bool finishing) {
    Batch batch;
    if (finishing) {
        balance(data, &batch);
    } else {
        Stopwatch guard("RecorderThread::handle (1)", kLockedSectionLimitMs, guardClock());
        QMutexLocker lock(&m_lock);
        balance(data, &batch);
    }
    // After a failed write the batch is discarded, but balance() has still drained the queues, so
    // they do not grow until the recording is stopped.
    if ((batch.captureFrames > 0 || batch.playbackFrames > 0) && !data->writeFailed) mixAndWrite(data, batch);
    if (finishing) {
        data->captureQueue.clear();
        QString finalName;
        QString error;
        // Runs after a failed write too, so the header describes the sound that did reach the
        // file.
        if (!finishWaveFile(data->file.get(), data->dataBytes, &finalName, &error) && onFailure)
            onFailure(data->handlerId, data->recordingNumber, error);
    }
}
