#pragma once
// Spoken announcements. espeak-ng turns the text into 16-bit mono PCM on a
// worker thread of its own (the synthesis takes longer than a UI thread may
// wait); the samples become a WAV file in a private folder, and the library
// plays that file on the connection's own playback device, so speech
// follows the chosen device and its volume like every other sound.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

class QThread;
class QTemporaryDir;
class SpeechWorker;

// The speech engine as its users see it.
class CustomTTS {
public:
    virtual ~CustomTTS() = default;
    virtual unsigned int speak(const QString& text) = 0;
};

// It has no event queue for the program to drain: what the engine reports
// comes back as the worker's queued signal (onSynthesized), so nothing is
// left waiting the way a speech engine's window messages would be.
class TextToSpeech : public QObject, public CustomTTS {
    Q_OBJECT

public:
    // "unable to initialize tts"
    static constexpr unsigned int kErrorTts = 0x0E00;
    // The longest text handed to the synthesizer; a longer one (a 1 MiB
    // nickname, say) is cut so that one announcement cannot keep the
    // worker busy for minutes.
    static constexpr int kMaxTextLength = 1000;

    // The connection whose device speaks when no connection's device has
    // the requested name: the current tab's (0: none).
    using CurrentHandler = std::function<uint64()>;

    // `error` comes preset by the caller; it is 0 afterwards when the engine
    // runs, else kErrorTts.
    explicit TextToSpeech(unsigned int* error, CurrentHandler currentHandler = {});
    ~TextToSpeech() override;

    // Fills in "${clientname}", then "${channelname}", then "${servername}"
    // (each pass over the whole text, not rescanning what it inserted) and
    // speaks the result.
    unsigned int say(const QString& channelName, const QString& clientName, const QString& serverName,
                     const QString& text);
    // The same, spoken on the playback device of `connection`, the one the
    // announcement is about (0: as say()).
    unsigned int sayOn(uint64 connection, const QString& channelName, const QString& clientName,
                       const QString& serverName, const QString& text);
    // Cuts off anything still being synthesized or played and speaks the
    // text as plain words (never markup or phoneme input), on the device
    // picked by name, else the current tab's.
    unsigned int speak(const QString& text) override;
    // speak() on the playback device of `connection` (0: as speak()).
    unsigned int speakOn(uint64 connection, const QString& text);
    // The sound pack volume in dB. The mixer the speech is played through
    // applies it, so espeak's own volume stays at kFullVolume.
    void setVolume(float decibel);
    // Picks the connection whose open playback device is called `name`.
    // True when one was found (or the name is the one set before).
    bool setOutputDevice(const QString& name);

    // Non-overlapping occurrences, left to right; the inserted text is not
    // scanned again; an empty pattern or one longer than the text leaves it.
    static QString replaceAll(const QString& text, const QString& pattern, const QString& with);
    // 0 at or below -40 dB, else min(100, trunc(1500 * 10^(dB / 20))): the
    // engine volume for an output that does not apply the pack volume
    // itself (speech here never takes such a way).
    static int volumeFor(float decibel);
    static constexpr int kFullVolume = 100;

    // Tests: what the engine last did.
    int volume() const { return m_volume; }
    uint64 outputHandler() const { return m_outputHandler; }
    uint64 lastHandle() const { return m_lastHandle; }
    uint64 lastConnection() const { return m_lastHandleHandler; }
    QString lastFile() const { return m_lastFile; }
    QString folder() const;

signals:
    // A text was handed to the library (handle 0 when the library refused).
    void spoken(const QString& text, uint64 handle);
    // Internal: the worker asks for a synthesis (queued to its thread).
    void synthesizeRequested(const QString& text, quint64 generation, const QString& file);
    void volumeRequested(int volume);

private slots:
    void onSynthesized(const QString& text, quint64 generation, const QString& file);

private:
    void closeLastHandle();
    uint64 handlerForSpeech() const;

    QThread* m_thread = nullptr;
    SpeechWorker* m_worker = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
    CurrentHandler m_currentHandler;
    std::shared_ptr<std::atomic<quint64>> m_generation;
    quint64 m_fileCounter = 0;
    QString m_outputDeviceName;
    uint64 m_outputHandler = 0;
    // The connection the text being synthesized is to be played on.
    uint64 m_pendingHandler = 0;
    uint64 m_lastHandle = 0;
    uint64 m_lastHandleHandler = 0;
    QString m_lastFile;
    int m_volume = kFullVolume;
    bool m_running = false;
};
