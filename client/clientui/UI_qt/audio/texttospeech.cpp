#include "audio/texttospeech.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>

#include <cmath>
#include <mutex>

#include <espeak-ng/speak_lib.h>
#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/notifications.h"
#include "audio/soundscript.h"
#include "foundation/uilog.h"

namespace {

// espeak-ng keeps one synthesizer per process and reports samples through a
// plain function; the worker that runs it is the only caller.
struct SynthTarget {
    QByteArray* samples = nullptr;
    std::shared_ptr<std::atomic<quint64>> generation;
    quint64 mine = 0;
};
SynthTarget g_target;
// espeak-ng is started once per process and never stopped: a second start
// after espeak_Terminate hangs on Debian 12's 1.51, and the tests and a
// restarted notifications service make new engines. The lock keeps two
// engines from synthesizing at once.
std::mutex g_espeakLock;
int g_espeakRate = 0;
bool g_espeakTried = false;

// The engine's library is opened when the first engine starts, not with the
// program: it and what it links (its own sound output on ALSA and
// PulseAudio, the codecs of libsndfile) would otherwise sit in the memory of
// every run, also of one that never speaks. Opened once and never closed,
// like the engine itself.
struct EspeakApi {
    decltype(&espeak_Initialize) initialize = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_SetParameter) setParameter = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};
EspeakApi g_espeak;

template <typename F>
bool resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Called with g_espeakLock held, once per process.
bool openEspeak() {
    void* library = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        uilog::info(QStringLiteral("Text to speech: cannot load libespeak-ng.so.1: ") +
                    QString::fromLocal8Bit(why ? why : "unknown error"));
        return false;
    }
    EspeakApi api;
    if (!resolve(library, "espeak_Initialize", &api.initialize) ||
        !resolve(library, "espeak_SetSynthCallback", &api.setSynthCallback) ||
        !resolve(library, "espeak_SetVoiceByName", &api.setVoiceByName) ||
        !resolve(library, "espeak_SetParameter", &api.setParameter) || !resolve(library, "espeak_Synth", &api.synth)) {
        uilog::info(QStringLiteral("Text to speech: libespeak-ng.so.1 lacks a function it needs"));
        return false;
    }
    g_espeak = api;
    return true;
}

int onSamples(short* wav, int count, espeak_EVENT*) {
    // A newer text arrived: stop this one (espeak aborts on a non-zero return).
    if (g_target.generation && g_target.generation->load() != g_target.mine) return 1;
    if (wav && count > 0 && g_target.samples)
        g_target.samples->append(reinterpret_cast<const char*>(wav), qsizetype(count) * 2);
    return 0;
}

QByteArray wavFile(const QByteArray& pcm, int rate) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    out.append(pcm);
    return out;
}

}  // namespace

// Lives on the speech thread; owns espeak for as long as the engine runs.
class SpeechWorker : public QObject {
    Q_OBJECT

public:
    explicit SpeechWorker(std::shared_ptr<std::atomic<quint64>> generation) : m_generation(std::move(generation)) {}

    int rate = 0;

public slots:
    void start() {
        std::lock_guard<std::mutex> lock(g_espeakLock);
        if (!g_espeakTried) {
            g_espeakTried = true;
            if (openEspeak())
                g_espeakRate =
                    g_espeak.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
            if (g_espeakRate > 0) {
                g_espeak.setSynthCallback(&onSamples);
                if (g_espeak.setVoiceByName("en") != EE_OK)
                    uilog::info(QStringLiteral("Text to speech: no English voice"));
            }
        }
        rate = g_espeakRate;
    }
    void setVolume(int volume) { m_volume = volume; }
    void synthesize(const QString& text, quint64 generation, const QString& file) {
        if (rate <= 0 || m_generation->load() != generation) return;
        std::lock_guard<std::mutex> lock(g_espeakLock);
        QByteArray samples;
        g_target = {&samples, m_generation, generation};
        g_espeak.setParameter(espeakVOLUME, m_volume, 0);
        const QByteArray utf8 = text.toUtf8();
        // Plain UTF-8 text: no SSML, no phoneme input, so a name holding
        // "<speak>" or "[[...]]" is read out as the characters it has.
        const espeak_ERROR result =
            g_espeak.synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        g_target = {};
        if (result != EE_OK || m_generation->load() != generation || samples.isEmpty()) return;
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(wavFile(samples, rate)) < 0 || !out.commit()) {
            uilog::info(QStringLiteral("Text to speech: could not write ") + file);
            return;
        }
        emit synthesized(text, generation, file);
    }

signals:
    void synthesized(const QString& text, quint64 generation, const QString& file);

private:
    std::shared_ptr<std::atomic<quint64>> m_generation;
    int m_volume = 100;
};

TextToSpeech::TextToSpeech(unsigned int* error, CurrentHandler currentHandler)
    : m_currentHandler(std::move(currentHandler)), m_generation(std::make_shared<std::atomic<quint64>>(0)) {
    if (error) *error = kErrorTts;
    // QTemporaryDir makes its folder with mode 0700: the texts spoken (names
    // of people and channels) are nobody else's business.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vmxclient-speech-XXXXXX"));
    if (!m_folder->isValid()) return;
    QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("TextToSpeech"));
    m_worker = new SpeechWorker(m_generation);
    m_worker->moveToThread(m_thread);
    connect(this, &TextToSpeech::synthesizeRequested, m_worker, &SpeechWorker::synthesize, Qt::QueuedConnection);
    connect(this, &TextToSpeech::volumeRequested, m_worker, &SpeechWorker::setVolume, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::synthesized, this, &TextToSpeech::onSynthesized, Qt::QueuedConnection);
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, &SpeechWorker::start, Qt::BlockingQueuedConnection);
    m_running = m_worker->rate > 0;
    if (m_running && error) *error = 0;
}

TextToSpeech::~TextToSpeech() {
    if (m_generation) m_generation->fetch_add(1);
    closeLastHandle();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
}

QString TextToSpeech::folder() const { return m_folder && m_folder->isValid() ? m_folder->path() : QString(); }

QString TextToSpeech::replaceAll(const QString& text, const QString& pattern, const QString& with) {
    return soundscript::replaceAll(text, pattern, with);
}

int TextToSpeech::volumeFor(float decibel) {
    if (!(decibel > -40.0f)) return 0;
    const double x = 1500.0 * std::pow(10.0, double(decibel) / 20.0);
    return x >= 100.0 ? 100 : int(x);
}

unsigned int TextToSpeech::say(const QString& channelName, const QString& clientName, const QString& serverName,
                               const QString& text) {
    return sayOn(0, channelName, clientName, serverName, text);
}

unsigned int TextToSpeech::sayOn(uint64 connection, const QString& channelName, const QString& clientName,
                                 const QString& serverName, const QString& text) {
    return speakOn(connection, soundscript::fillPlaceholders(text, channelName, clientName, serverName));
}

unsigned int TextToSpeech::speak(const QString& text) { return speakOn(0, text); }

unsigned int TextToSpeech::speakOn(uint64 connection, const QString& text) {
    if (!m_running) return kErrorTts;
    // Purge before speaking: the synthesis under way stops at its next
    // block, the sound still playing is closed.
    const quint64 generation = m_generation->fetch_add(1) + 1;
    closeLastHandle();
    // Chosen now, for this text: a device name does not tell connections
    // apart (two tabs on "Default" have different volumes), and a choice
    // kept from an earlier text played every later announcement on the
    // first connection found, with its volume and device.
    m_pendingHandler = connection != 0 ? connection : handlerForSpeech();
    if (m_pendingHandler == 0) {
        uilog::info(QStringLiteral("Text to speech: no server tab to speak on"));
        return 0;
    }
    const QString file = m_folder->filePath(QStringLiteral("speech%1.wav").arg(++m_fileCounter));
    emit synthesizeRequested(text.left(kMaxTextLength), generation, file);
    return 0;
}

void TextToSpeech::setVolume(float /*decibel*/) {
    // Speech plays through the connection's wave mixer, which applies the
    // sound pack volume to it as to every sound of the pack. Lowering the
    // engine too (volumeFor, meant for an output of the desktop's own) took
    // the pack volume off twice: below about -23.5 dB speech came out
    // quieter than the pack's sounds. The engine stays at its full volume.
    m_volume = kFullVolume;
    if (m_running) emit volumeRequested(m_volume);
}

bool TextToSpeech::setOutputDevice(const QString& name) {
    if (!m_running) return false;
    if (!m_outputDeviceName.isEmpty() && name == m_outputDeviceName) return true;
    if (name.isEmpty()) return m_outputDeviceName.isEmpty();
    uint64* handlers = nullptr;
    if (vmxclient_getServerConnectionHandlerList(&handlers) != 0 || !handlers) return false;
    uint64 found = 0;
    for (uint64* h = handlers; *h != 0 && found == 0; ++h)
        if (Notifications::getCurrentPlaybackDevice(*h) == name) found = *h;
    vmxclient_freeMemory(handlers);
    if (found == 0) return false;
    m_outputDeviceName = name;
    m_outputHandler = found;
    return true;
}

uint64 TextToSpeech::handlerForSpeech() const {
    if (m_outputHandler != 0) {
        // The connection may have gone since it was picked.
        char* mode = nullptr;
        if (vmxclient_getCurrentPlayBackMode(m_outputHandler, &mode) == 0) {
            if (mode) vmxclient_freeMemory(mode);
            return m_outputHandler;
        }
    }
    return m_currentHandler ? m_currentHandler() : 0;
}

void TextToSpeech::closeLastHandle() {
    if (m_lastHandle != 0) vmxclient_closeWaveFileHandle(m_lastHandleHandler, m_lastHandle);
    m_lastHandle = 0;
    m_lastHandleHandler = 0;
    if (!m_lastFile.isEmpty()) QFile::remove(m_lastFile);
    m_lastFile.clear();
}

void TextToSpeech::onSynthesized(const QString& text, quint64 generation, const QString& file) {
    if (generation != m_generation->load()) {
        QFile::remove(file);
        return;
    }
    const uint64 handler = m_pendingHandler;
    uint64 handle = 0;
    if (handler == 0 || vmxclient_playWaveFileHandle(handler, file.toUtf8().constData(), 0, &handle) != 0) handle = 0;
    // The file stays until the next text or the engine's end: the library
    // reads it while it plays.
    m_lastHandle = handle;
    m_lastHandleHandler = handler;
    m_lastFile = file;
    emit spoken(text, handle);
}

#include "texttospeech.moc"
