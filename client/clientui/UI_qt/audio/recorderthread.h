#pragma once
// The recorder's worker: once a second it lines up each recorded
// connection's mixed playback with the own captured voice, mixes both into
// 16-bit stereo at 48 kHz and appends that to the connection's file; a
// stopped recording is completed (sizes written, RF64 past 2 GiB) in the
// round after the stop. The audio threads only append blocks under the lock.

#include <QFile>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

#include <vmxclient/vmxclient_types.h>

class StopwatchClock;

// One hook call's worth of sound, interleaved.
struct RecorderBlock {
    QVector<qint16> samples;
    int frames = 0;
    int m_Channels = 1;
    // Takes part in the mix: playback always, captured frames while
    // transmitted (or as pre-roll just before).
    bool voice = true;
};

struct RecorderHandlerData {
    uint64 handlerId = 0;
    // Tells this recording from a later one of the same connection.
    quint64 recordingNumber = 0;
    QList<RecorderBlock> captureQueue;
    int lastCaptureQueueLength = 0;
    QList<RecorderBlock> playbackQueue;
    std::unique_ptr<QFile> file;
    quint64 dataBytes = 0;
    // A write failed: the rest of the recording is not written, the file is
    // completed with what it holds and the failure reported once.
    bool writeFailed = false;
};

class RecorderThread : public QThread {
    Q_OBJECT

public:
    // The source name broken invariants of the recorder are reported under.
    static constexpr const char* kAssertionSource = "client/clientui/UI_qt/tools/recorder";

    // The wave file's fixed layout.
    static constexpr int kHeaderBytes = 80;
    static constexpr int kSampleRate = 48000;
    // Data sizes from here on do not fit the 32-bit RIFF fields.
    static constexpr quint64 kRf64Threshold = 0x80000000ull;
    // Half a second: the capture stream's lead over playback that is carried
    // into the next round instead of being written now.
    static constexpr int kSurplusFrames = 24000;

    // What one round writes.
    struct Batch {
        QList<RecorderBlock> capture;
        QList<RecorderBlock> playback;
        qint64 captureFrames = 0;
        qint64 playbackFrames = 0;
    };

    RecorderThread();
    ~RecorderThread() override;

    static QByteArray waveHeader();
    // Completes the file: sizes, or the RF64 head and the new name. False
    // when a write or the rename failed (`error` says which).
    static bool finishWaveFile(QFile* file, quint64 dataBytes, QString* finalName, QString* error);
    // "talk.WAV" -> "talk.rf64", "talk.wave" -> "talk.wave.rf64".
    static QString rf64Name(const QString& name);

    // Appends a captured block; speech that starts takes up to three
    // earlier blocks along (never the oldest queued).
    static void addCapture(QList<RecorderBlock>* queue, RecorderBlock block);
    // Lines the record's queues up into `batch` (the lock is the caller's).
    static void balance(RecorderHandlerData* data, Batch* batch);
    // The round's stereo output.
    static QVector<qint16> mix(const Batch& batch);

    // The lock and the shared state, for the recorder.
    bool m_stop = false;
    QMutex m_lock;
    std::atomic<bool> m_active{false};
    std::map<uint64, std::unique_ptr<RecorderHandlerData>> m_Data;
    std::vector<std::unique_ptr<RecorderHandlerData>> m_finished;
    QWaitCondition m_wake;

    // The clock of the timing guards around the locked sections (the hooks,
    // start, stop and the worker's rounds): the steady clock, or the one a
    // test installs (null puts the steady clock back).
    static const StopwatchClock& guardClock();
    static void setGuardClockForTesting(const StopwatchClock* clock);

    // Reports a failed recording (on this thread); the recorder relays it.
    // The number names the recording that failed, which may be a stopped
    // one being completed while a newer one of the connection runs.
    std::function<void(uint64 handlerId, quint64 recordingNumber, const QString& error)> onFailure;

protected:
    void run() override;

private:
    void handle(RecorderHandlerData* data, bool finishing);
    // Mixes one round's batch into stereo frames and appends them to the
    // record's file; a short write marks the record failed and reports it.
    void mixAndWrite(RecorderHandlerData* data, const Batch& batch);
    void doFinish();
};
