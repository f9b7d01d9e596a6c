#pragma once
// Records what the user hears on a connection, with his own transmitted
// voice, into a wave file. The server is asked to set the own recording
// flag first; the file is opened only once the server confirmed it, and
// stopping works the same way backwards. Several connections can be
// recorded at once, each into its own file.

#include <QHash>
#include <QObject>
#include <QSet>

#include "audio/recorderthread.h"
#include "foundation/singleton.h"
#include "shell/voicedatahooks.h"

class Recorder : public QObject, public Singleton<Recorder>, public VoiceHookRecorder {
    Q_OBJECT

public:
    static Recorder* getInstance() { return instance(); }
    ~Recorder() override;

    void startVoiceRecording(uint64 scHandlerID, const QString& fileName);
    void stopVoiceRecording(uint64 scHandlerID);
    bool isStartPending(uint64 scHandlerID) const { return m_pendingStarts.contains(scHandlerID); }
    bool isStopPending(uint64 scHandlerID) const { return m_pendingStops.contains(scHandlerID); }
    // False with the reason when the file cannot be opened or no file was
    // asked for; the caller tells the server the recording did not start.
    bool startRecording(uint64 scHandlerID, QString* error = nullptr);
    void stopRecording(uint64 scHandlerID);
    bool isRecording(uint64 scHandlerID);

    // Audio threads.
    void storePlaybackData(uint64 scHandlerID, const short* samples, int sampleCount, int channels,
                           const unsigned int* channelSpeakerArray, unsigned int* channelFillMask) override;
    void storeCaptureData(uint64 scHandlerID, const short* samples, int sampleCount, int channels,
                          bool voice) override;

    // The stereo downmix of one mixed playback buffer.
    static QVector<qint16> downmix(const short* samples, int frames, int channels, const unsigned int* speakers,
                                   unsigned int fillMask);

    // Waits until the worker has run a round (tests).
    void wakeForTesting();
    // Reports a failure of the connection's current recording from the
    // worker thread, as a failed write does (tests).
    void failForTesting(uint64 scHandlerID, const QString& error);

signals:
    // A write failed while recording, or completing a stopped recording's
    // file failed; the file holds what was written. Queued to the UI thread.
    void recordingFailed(uint64 scHandlerID, const QString& error);

private:
    friend class Singleton<Recorder>;
    Recorder();
    bool checkChannels(int channels);
    // Writes the 80-byte header of a new recording file; false with the
    // reason when the write fell short.
    static bool writeWaveHeader(QFile* file, QString* reason);
    // The failure handler: ends the recording only while it is the one that
    // failed (not a newer one of the connection).
    void endFailedRecording(uint64 scHandlerID, quint64 recordingNumber);
    bool isRecordingNumber(uint64 scHandlerID, quint64 recordingNumber);

    RecorderThread m_RecorderThread;
    std::atomic<bool> m_channelWarning{false};
    QHash<uint64, QString> m_pendingStarts;
    QSet<uint64> m_pendingStops;
    quint64 m_lastRecordingNumber = 0;  // UI thread only
};
