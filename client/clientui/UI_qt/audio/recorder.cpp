/*
 * Takes a recording from the request to the finished file and leaves the disk work to the worker
 * in m_RecorderThread. A start request keeps the file name; startRecording later opens that file
 * and puts a numbered record into the worker's m_Data, where the playback and capture hooks queue
 * their blocks. stopRecording moves the record to m_finished, and the worker completes the file in
 * its next round. m_lock guards these containers, while m_active lets callers skip the lock when
 * nothing is recorded. Failures come back through onFailure on the worker thread and are queued to
 * the UI thread.
 */
#include "audio/recorder.h"

#include <QMutexLocker>

#include <thread>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/uilog.h"
#include "shell/stopwatch.h"

namespace {

// Speaker bits that feed each side of the stereo file; centre positions
// feed both, low frequency neither.
constexpr unsigned int kLeftSpeakers = 0x4001BB55u;
constexpr unsigned int kRightSpeakers = 0x40036DA6u;

void logError(const QString& text) {
    vmxclient_logMessage(text.toUtf8().constData(), LogLevel_ERROR, "recorder", 0);
}

// Broken invariants are reported under the recorder's own source name, the
// one every copy of the program writes (the worker thread's included).
void assertThat(bool condition, const char* text, unsigned line) {
    if (!condition) uilog::assertionAt(QString::fromLatin1(text), RecorderThread::kAssertionSource, line);
}

// Every section that takes the lock is timed: the hooks hold it on the
// audio threads.
constexpr int kLockedSectionLimitMs = 10;

}  // namespace

// onFailure is set before the thread starts, so the worker cannot meet a handler that is still
// being assigned.
Recorder::Recorder() {
    m_RecorderThread.onFailure = [this](uint64 handlerId, quint64 recordingNumber, const QString& error) {
        logError(error);
        // Posted before the signal, so it has run when the signal arrives.
        QMetaObject::invokeMethod(
            this, [this, handlerId, recordingNumber] { endFailedRecording(handlerId, recordingNumber); },
            Qt::QueuedConnection);
        emit recordingFailed(handlerId, error);
    };
    m_RecorderThread.start(QThread::LowPriority);
}

// The worker completes open recordings on its way out and may report a failure while doing so,
// hence onFailure is cleared only after wait() has returned.
Recorder::~Recorder() {
    {
        QMutexLocker lock(&m_RecorderThread.m_lock);
        m_RecorderThread.m_stop = true;
        m_RecorderThread.m_wake.wakeAll();
    }
    m_RecorderThread.wait();
    m_RecorderThread.onFailure = nullptr;
    // Quitting: the hooks must not reach a recorder that is gone.
    voicedatahooks::setRecorder(nullptr);
}

// Opens nothing yet: the name waits in m_pendingStarts until startRecording takes it. A second
// request before that replaces the name.
void Recorder::startVoiceRecording(uint64 scHandlerID, const QString& fileName) {
    assertThat(!isRecording(scHandlerID), "!isRecording(scHandlerID)", __LINE__);
    m_pendingStarts.insert(scHandlerID, fileName);
    vmxclient_startVoiceRecording(scHandlerID);
}

// Forgets a start that is still waiting, then asks the server. The record stays in m_Data and goes
// on collecting sound until stopRecording is called.
void Recorder::stopVoiceRecording(uint64 scHandlerID) {
    assertThat(isRecording(scHandlerID), "isRecording(scHandlerID)", __LINE__);
    m_pendingStarts.remove(scHandlerID);
    m_pendingStops.insert(scHandlerID);
    vmxclient_stopVoiceRecording(scHandlerID);
}

bool Recorder::writeWaveHeader(QFile* file, QString* reason) {
    const QByteArray header = RecorderThread::waveHeader();
    if (file->write(header) == header.size()) return true;
    *reason = QStringLiteral("Failed to write recording file: ") + file->errorString();
    return false;
}

// take() removes the name, so a second call for the same request finds none and fails. The file is
// opened and its header written before the lock is taken, which keeps disk access off the audio
// threads' waiting time.
bool Recorder::startRecording(uint64 scHandlerID, QString* error) {
    const QString fileName = m_pendingStarts.take(scHandlerID);
    QString reason;
    if (fileName.isEmpty()) {
        reason = QStringLiteral("Failed to start recording, no file");
    } else {
        auto file = std::make_unique<QFile>(fileName);
        // Truncate empties a file that already has this name. Unbuffered makes a failed write show
        // up at the write itself and not at some later flush.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            reason = QStringLiteral("Failed to open file for recording");
        } else if (writeWaveHeader(file.get(), &reason)) {
            auto data = std::make_unique<RecorderHandlerData>();
            data->handlerId = scHandlerID;
            // Numbers start at 1 and grow across all connections, so a late failure report can be
            // matched to the very recording it came from.
            data->recordingNumber = ++m_lastRecordingNumber;
            data->file = std::move(file);
            Stopwatch guard("Recorder::startRecording", kLockedSectionLimitMs, RecorderThread::guardClock());
            QMutexLocker lock(&m_RecorderThread.m_lock);
            assertThat(!m_RecorderThread.m_Data.count(scHandlerID), "!m_RecorderThread.m_Data.contains(scHandlerID)",
                       __LINE__);
            m_RecorderThread.m_Data[scHandlerID] = std::move(data);
            m_RecorderThread.m_active = true;
            return true;
        }
    }
    logError(reason);
    // The server set the flag on our request; nothing is recorded, so the
    // other clients must not be told otherwise.
    vmxclient_stopVoiceRecording(scHandlerID);
    if (error) *error = reason;
    return false;
}

// The worker is not woken; it picks the record up when its wait of up to a second ends. Moving the
// unique_ptr leaves the record at its address, so a worker that is just writing it is not
// disturbed.
void Recorder::stopRecording(uint64 scHandlerID) {
    m_pendingStops.remove(scHandlerID);
    Stopwatch guard("Recorder::stopRecording", kLockedSectionLimitMs, RecorderThread::guardClock());
    QMutexLocker lock(&m_RecorderThread.m_lock);
    auto it = m_RecorderThread.m_Data.find(scHandlerID);
    if (it == m_RecorderThread.m_Data.end()) return;
    m_RecorderThread.m_finished.push_back(std::move(it->second));
    m_RecorderThread.m_Data.erase(it);
    if (m_RecorderThread.m_Data.empty()) m_RecorderThread.m_active = false;
}

// Example: recording 4 fails, but the user has already stopped it and started 5 on the same
// connection. The queued call arrives with 4, finds 5 and leaves it running.
void Recorder::endFailedRecording(uint64 scHandlerID, quint64 recordingNumber) {
    // A failed write ends the recording: the file keeps what was written and
    // the server is told the flag is off again. A stopped recording whose
    // completion failed is only reported: the connection may be recording
    // anew by now, and that recording and its flag are not the failed one's.
    if (!isRecordingNumber(scHandlerID, recordingNumber)) return;
    stopRecording(scHandlerID);
    vmxclient_stopVoiceRecording(scHandlerID);
}

bool Recorder::isRecordingNumber(uint64 scHandlerID, quint64 recordingNumber) {
    if (!m_RecorderThread.m_active) return false;
    Stopwatch guard("Recorder::isRecordingNumber", kLockedSectionLimitMs, RecorderThread::guardClock());
    QMutexLocker lock(&m_RecorderThread.m_lock);
    const auto it = m_RecorderThread.m_Data.find(scHandlerID);
    return it != m_RecorderThread.m_Data.end() && it->second->recordingNumber == recordingNumber;
}

// The answer can be outdated as soon as the lock is released, so the store methods look the record
// up again before they append.
bool Recorder::isRecording(uint64 scHandlerID) {
    if (!m_RecorderThread.m_active) return false;
    Stopwatch guard("Recorder::isRecording", kLockedSectionLimitMs, RecorderThread::guardClock());
    QMutexLocker lock(&m_RecorderThread.m_lock);
    return m_RecorderThread.m_Data.count(scHandlerID) != 0;
}

// Each side is the average of the filled channels that feed it. Example: samples 1000, 400 and 200
// on speaker bits 1, 2 and 4 with fill mask 7: bit 4 is in both masks, so left is (1000 + 200) / 2
// = 600 and right (400 + 200) / 2 = 300.
QVector<qint16> Recorder::downmix(const short* samples, int frames, int channels, const unsigned int* speakers,
                                  unsigned int fillMask) {
    QVector<qint16> out(qsizetype(frames) * 2, 0);
    // An unfilled buffer still yields its full length of silence, so the recording's time runs on.
    if (fillMask == 0 || frames <= 0 || channels <= 0) return out;
    // Both channels filled: copied as they are, without a look at the speaker bits. A frame is two
    // samples of two bytes.
    if (channels == 2 && fillMask == 3) {
        memcpy(out.data(), samples, size_t(frames) * 4);
        return out;
    }
    QVector<int> left;
    QVector<int> right;
    // The fill mask has 32 bits; a larger shift would be undefined.
    for (int c = 0; c < channels && c < 32; ++c) {
        if (!(fillMask & (1u << c))) continue;
        if (speakers[c] & kLeftSpeakers) left.append(c);
        if (speakers[c] & kRightSpeakers) right.append(c);
    }
    if (left.isEmpty() && right.isEmpty()) return out;
    for (int f = 0; f < frames; ++f) {
        const short* frame = samples + qsizetype(f) * channels;
        // A side that no channel feeds keeps the zeros it was created with.
        if (!left.isEmpty()) {
            int sum = 0;
            for (int c : left) sum += frame[c];
            out[f * 2] = qint16(sum / int(left.size()));
        }
        if (!right.isEmpty()) {
            int sum = 0;
            for (int c : right) sum += frame[c];
            out[f * 2 + 1] = qint16(sum / int(right.size()));
        }
    }
    return out;
}

// The downmix runs before the lock is taken to keep the locked part short. If the recording stops
// in between, the block is dropped. A null fill mask counts as nothing filled.
void Recorder::storePlaybackData(uint64 scHandlerID, const short* samples, int sampleCount, int channels,
                                 const unsigned int* channelSpeakerArray, unsigned int* channelFillMask) {
    if (!isRecording(scHandlerID)) return;
    RecorderBlock block;
    block.samples = downmix(samples, sampleCount, channels, channelSpeakerArray, channelFillMask ? *channelFillMask : 0);
    block.frames = sampleCount;
    block.m_Channels = 2;
    block.voice = true;
    Stopwatch guard("Recorder::storePlaybackData", kLockedSectionLimitMs, RecorderThread::guardClock());
    QMutexLocker lock(&m_RecorderThread.m_lock);
    auto it = m_RecorderThread.m_Data.find(scHandlerID);
    if (it != m_RecorderThread.m_Data.end()) it->second->playbackQueue.append(std::move(block));
}

bool Recorder::checkChannels(int channels) {
    if (channels == 1 || channels == 2) return true;
    // exchange() lets just the first caller through, so the audio threads do not log this for
    // every buffer.
    if (!m_channelWarning.exchange(true))
        logError(QStringLiteral("can only record 1 or 2 channels, not ") + QString::number(channels) +
                 QStringLiteral(" channels"));
    return false;
}

// Blocks without voice are queued too: mix() leaves them silent but needs their length to keep
// later speech in its place. Mono stays mono here and is spread to both sides there.
void Recorder::storeCaptureData(uint64 scHandlerID, const short* samples, int sampleCount, int channels, bool voice) {
    if (!isRecording(scHandlerID) || !checkChannels(channels)) return;
    RecorderBlock block;
    block.samples = QVector<qint16>(samples, samples + qsizetype(sampleCount) * channels);
    block.frames = sampleCount;
    block.m_Channels = channels;
    block.voice = voice;
    Stopwatch guard("Recorder::storeCaptureData", kLockedSectionLimitMs, RecorderThread::guardClock());
    QMutexLocker lock(&m_RecorderThread.m_lock);
    auto it = m_RecorderThread.m_Data.find(scHandlerID);
    if (it == m_RecorderThread.m_Data.end()) return;
    RecorderThread::addCapture(&it->second->captureQueue, std::move(block));
}

void Recorder::failForTesting(uint64 scHandlerID, const QString& error) {
    // No recording has the number 0, so without a current one the report goes out but ends
    // nothing.
    quint64 number = 0;
    {
        QMutexLocker lock(&m_RecorderThread.m_lock);
        const auto it = m_RecorderThread.m_Data.find(scHandlerID);
        if (it != m_RecorderThread.m_Data.end()) number = it->second->recordingNumber;
    }
    // The handler runs on a foreign thread as in real use. After join() the signal has been
    // emitted, but endFailedRecording still waits for the event loop of the recorder's thread.
    std::thread worker([this, scHandlerID, number, error] { m_RecorderThread.onFailure(scHandlerID, number, error); });
    worker.join();
}

void Recorder::wakeForTesting() {
    QMutexLocker lock(&m_RecorderThread.m_lock);
    m_RecorderThread.m_wake.wakeAll();
}
