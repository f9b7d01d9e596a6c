// The audio tools end to end in the real main window, Alice and Bob in two
// tabs on one loopback server.
//
// Talking while muted: Alice's microphone is muted and her capture (the
// real library on the file backend) hears a tone. The explanation shows
// once, each tick of the warning's timer plays the warning on Alice's tab
// only, and "Disable" in the explanation ends it at the next tick. The
// timer is the test's: its ticks are fired and counted, nothing waits on
// the clock.
//
// One client's volume: Bob talks a steady tone and Alice's playback (the
// file backend) is read back. Bob set to -10 dB in the volume window Alice's
// tab opens for him plays at 0.316 of his level before. A steady tone keeps
// its level in the listener's output from its first second on once the
// talker's noise suppression is off; with it on, the suppression learns the
// tone as noise within about a second and lowers it several times.
//
// Announcements: Bob comes back into Alice's channel and Alice's playback
// holds the default pack's sound for it, sample for sample as that file
// plays alone on a bare connection; with the "speech" pack the event is
// spoken, and what plays is the synthesis of that text. A contact's
// phonetic nickname is the name spoken for its client.
//
// Recording: "Start Recording" on Alice's tab asks the server for the own
// recording flag, Bob's tab announces it, and once stopped Alice's file holds
// exactly the mixed playback blocks the voice hooks handed the recorder
// (Alice transmits nothing, so the mix is those blocks' stereo downmix).
// Another tab losing its connection leaves Alice's recording running. A tab
// that disconnects while recording completes its file (last row: it leaves
// Alice's tab disconnected).
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include <QTabWidget>

#include <mutex>

#include "audio/recorder.h"
#include "audio/texttospeech.h"
#include "audio/uservolumewidget.h"
#include "audio/warnwhenmutedinfodialog.h"
#include "identities/friendfoelist.h"
#include "audiomainwindowfixture.h"
#include "audioservicelookup.h"
#include "audiotestsupport.h"
#include "options/mainwindowsvoptions.h"
#include "serverview/serverviewsupport.h"
#include "serverview/serverviewtreesupport.h"
#include "shell/voicedatahooks.h"
#include "soundsetup/soundpackpage.h"
#include "bookmarks/bookmarksmanager.h"

using namespace audiomainwindow;

namespace {

// The session's text stand-in (it keeps what was played) with the real
// explanation behind the hint, the real volume window and the real
// recorder.
class WarningNotifications : public TextNotifications {
public:
    std::shared_ptr<SvNotifications> real;
    // While set, announcements are also made by the real service (its
    // pack, its sounds and speech on the connection's playback).
    bool announce = false;
    bool playNotification(uint64 scHandlerID, const QString& soundPack, int notificationID, uint64 channelID,
                          const QString& channelName, anyID clientID, const QString& clientName, int contactStatus,
                          bool force) override {
        TextNotifications::playNotification(scHandlerID, soundPack, notificationID, channelID, channelName, clientID,
                                            clientName, contactStatus, force);
        return !announce || real->playNotification(scHandlerID, soundPack, notificationID, channelID, channelName,
                                                   clientID, clientName, contactStatus, force);
    }
    void showWarnWhenMutedHint(QWidget* mainWindow) override { real->showWarnWhenMutedHint(mainWindow); }
    void showUserVolumeWidget(uint64 scHandlerID, anyID clientID) override {
        real->showUserVolumeWidget(scHandlerID, clientID);
    }
    bool isRecording(uint64 scHandlerID) const override { return real->isRecording(scHandlerID); }
    void stopRecording(uint64 scHandlerID) override { real->stopRecording(scHandlerID); }
    bool isRecordingStartPending(uint64 scHandlerID) const override {
        return real->isRecordingStartPending(scHandlerID);
    }
    bool isRecordingStopPending(uint64 scHandlerID) const override { return real->isRecordingStopPending(scHandlerID); }
    bool startRecording(uint64 scHandlerID, QString* error) override { return real->startRecording(scHandlerID, error); }
    int count(uint64 scHandlerID, int notificationID) const {
        return int(played.count(std::make_pair(scHandlerID, notificationID)));
    }
};

// A timer whose ticks the test fires.
class FiredTimer : public SvTimer {
public:
    explicit FiredTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
    void start(int ms) override {
        m_active = true;
        lastMs = ms;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // As a one-shot timer runs out.
    void fire() {
        m_active = false;
        m_tick();
    }
    int lastMs = 0;

private:
    std::function<void()> m_tick;
    bool m_active = false;
};

QList<WarnWhenMutedInfoDialog*> explanations()
{
    QList<WarnWhenMutedInfoDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<WarnWhenMutedInfoDialog*>(w); d && d->isVisible()) out << d;
    return out;
}

// Plays `frames` frames of a connection's output into `path` at real-time
// pace; the root mean square of all but the first half second (the voice's
// way through the jitter buffer), 0 when the file did not complete.
double playedLevel(uint64 scHandlerID, const QString& path, int frames)
{
    vmxclient_closePlaybackDevice(scHandlerID);
    const QByteArray id = "play;rate=48000;frames=" + QByteArray::number(frames) + ";file=" + QFile::encodeName(path);
    if (vmxclient_openPlaybackDevice(scHandlerID, "file", id.constData()) != 0) return 0;
    const bool done = audiotest::waitForStereoWav(path, frames, kWaitMs);
    vmxclient_closePlaybackDevice(scHandlerID);
    if (!done) return 0;
    const QVector<qint16> all = audiotest::samplesOf(path);
    const qsizetype skip = 48000 / 2 * 2;
    return all.size() > skip ? audiotest::rms(all.mid(skip)) : 0;
}

// Sits where the voice hooks call the recorder: keeps one connection's
// mixed playback blocks, downmixed, in call order, and passes every call on.
class BlockTap : public VoiceHookRecorder {
public:
    BlockTap(VoiceHookRecorder* next, uint64 handler) : m_next(next), m_handler(handler) {}
    void storePlaybackData(uint64 h, const short* samples, int sampleCount, int channels,
                           const unsigned int* speakers, unsigned int* fillMask) override {
        if (h == m_handler) {
            const QVector<qint16> block = Recorder::downmix(samples, sampleCount, channels, speakers, *fillMask);
            std::lock_guard lock(m_lock);
            m_blocks << block;
        }
        m_next->storePlaybackData(h, samples, sampleCount, channels, speakers, fillMask);
    }
    void storeCaptureData(uint64 h, const short* samples, int sampleCount, int channels, bool edited) override {
        if (h == m_handler) captureCalls.fetch_add(1);
        m_next->storeCaptureData(h, samples, sampleCount, channels, edited);
    }
    QList<QVector<qint16>> blocks() const {
        std::lock_guard lock(m_lock);
        return m_blocks;
    }
    std::atomic<int> captureCalls{0};

private:
    VoiceHookRecorder* m_next;
    uint64 m_handler;
    mutable std::mutex m_lock;
    QList<QVector<qint16>> m_blocks;
};

// The data chunk of a recording (its fixed 80-byte head skipped).
QVector<qint16> recordedSamples(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (bytes.size() < RecorderThread::kHeaderBytes) return {};
    quint32 size = 0;
    memcpy(&size, bytes.constData() + RecorderThread::kHeaderBytes - 4, 4);
    if (qsizetype(size) != bytes.size() - RecorderThread::kHeaderBytes) return {};
    QVector<qint16> out(size / 2);
    memcpy(out.data(), bytes.constData() + RecorderThread::kHeaderBytes, size);
    return out;
}

// Whether `file` is a run of whole consecutive `blocks`, the first at some
// block boundary (the hooks keep calling while the recording starts and
// stops, so which block is the first recorded one is not known).
bool isRunOfBlocks(const QVector<qint16>& file, const QList<QVector<qint16>>& blocks)
{
    if (file.isEmpty()) return false;
    for (qsizetype first = 0; first < blocks.size(); ++first) {
        qsizetype pos = 0;
        qsizetype b = first;
        while (b < blocks.size() && pos < file.size()) {
            const QVector<qint16>& block = blocks[b];
            if (pos + block.size() > file.size() || file.mid(pos, block.size()) != block) break;
            pos += block.size();
            ++b;
        }
        if (pos == file.size()) return true;
    }
    return false;
}

// The part of a playback file from its first to its last sounding frame.
QVector<qint16> soundingPart(const QVector<qint16>& samples)
{
    qsizetype first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    qsizetype last = samples.size();
    while (last > first && samples[last - 1] == 0) --last;
    first -= first % 2;
    last += last % 2;
    return samples.mid(first, last - first);
}

// Opens a connection's playback as the file backend writing `frames` frames
// at real-time pace to `path`.
bool openFilePlayback(uint64 scHandlerID, const QString& path, int frames)
{
    vmxclient_closePlaybackDevice(scHandlerID);
    const QByteArray id = "play;rate=48000;frames=" + QByteArray::number(frames) + ";file=" + QFile::encodeName(path);
    return vmxclient_openPlaybackDevice(scHandlerID, "file", id.constData()) == 0;
}

// Waits until the file backend wrote all `frames` frames to `path`.
bool playbackComplete(const QString& path, int frames)
{
    return audiotest::waitForStereoWav(path, frames, kWaitMs);
}

// A wave file played alone on a connection without a server: its output.
QVector<qint16> playedAlone(const QString& wave, const QString& out, int frames)
{
    audiotest::FilePlayback bare(out);
    if (!bare.open(frames)) return {};
    if (vmxclient_playWaveFile(bare.handler(), QFile::encodeName(wave).constData()) != 0) return {};
    if (!bare.finish(frames)) return {};
    return audiotest::samplesOf(out);
}

uint64 channelOf(uint64 scHandlerID, anyID clientID)
{
    uint64 channel = 0;
    vmxclient_getChannelOfClient(scHandlerID, clientID, &channel);
    return channel;
}

QAction* actionNamed(QWidget* window, const QString& text)
{
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// The speech pack on a tab for one test; the default pack and quiet
// announcements come back when it ends.
struct SpeechPackFor {
    SpeechPackFor(ServerView* tab, WarningNotifications* notifications) : view(tab), n(notifications) {
        view->setSoundPackName(QStringLiteral("speech"));
    }
    ~SpeechPackFor() {
        view->setSoundPackName(QStringLiteral("default"));
        n->announce = false;
    }
    ServerView* view;
    WarningNotifications* n;
};

// A connection undone when the test ends, however it ends.
struct DisconnectAtEnd {
    QMetaObject::Connection c;
    ~DisconnectAtEnd() { QObject::disconnect(c); }
};

}  // namespace

class TestAudioMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mutedTalkWarnsAtEachTickUntilDisabled();
    void steadyTalkKeepsItsLevel_data();
    void steadyTalkKeepsItsLevel();
    void volumeWindowLowersOneClient();
    void joinAnnouncedWithThePacksFile();
    void joinSpokenWithTheSpeechPack();
    void contactsPhoneticNicknameIsSpoken();
    void recordingHoldsTheHookedBlocks();
    void otherTabsLossKeepsTheRecording();
    void failedRecordingIsShown_data();
    void failedRecordingIsShown();
    void disconnectCompletesTheRecording();
    void wizardMaleVoiceIsAPack();
    void bookmarkOffersEverySoundPack();
    void cleanupTestCase();

private:
    // Bob away into "Other" and back into Alice's channel; the announcements
    // of the way back are made by the real service while `announce` holds.
    void bobLeavesAndComesBack(const std::function<void()>& beforeReturn);
    void makeAliceCurrent();
    // What was announced, for a failure's message.
    QString playedText() const {
        QStringList out;
        for (const auto& [h, id] : m_notifications->played) out << QStringLiteral("%1:0x%2").arg(h).arg(id, 0, 16);
        return out.join(QLatin1Char(' '));
    }
    // The program makes the service with the first question put to it.
    void startService() { m_notifications->real->getTextLocation(QStringLiteral("default"), NOTIFY_CONNECTION_CONNECTED); }
    TwoTabs m_tabs;
    std::shared_ptr<WarningNotifications> m_notifications = std::make_shared<WarningNotifications>();
    QList<FiredTimer*> m_timers;
    QTemporaryDir m_files;
    // What the recording's save dialog answers.
    QString m_recordingFile;
};

void TestAudioMainWindow::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_tabs.start([this] {
        m_notifications->real = ServerViewSeams::current().notifications;
        ServerViewSeams::current().notifications = m_notifications;
        ServerViewSeams::current().options =
            std::make_shared<MainWindowSvOptions>([this] { return m_tabs.session.window.data(); });
        MainWindowSeams::current().saveFileDialog = [this](QWidget*, const QString&, const QString&,
                                                           const QString&) { return m_recordingFile; };
        ServerViewSeams::current().mutedWarningTimer = [this](std::function<void()> tick) {
            auto timer = std::make_unique<FiredTimer>(std::move(tick));
            m_timers << timer.get();
            return std::unique_ptr<SvTimer>(std::move(timer));
        };
    });
}

void TestAudioMainWindow::mutedTalkWarnsAtEachTickUntilDisabled()
{
    ServerView* alice = m_tabs.alice;
    ServerView* bob = m_tabs.bob;
    MainWindow* window = m_tabs.session.window;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = bob->getServerConnectionHandlerID();
    QVERIFY(window->warnWhenMuted());
    QVERIFY(m_timers.isEmpty());

    alice->setInputMuted(true);
    alice->setInputDeactivated(false);
    const QString tone = m_files.filePath(QStringLiteral("talk.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000)));
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(a, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(a, "vad", "false"), 0u);
    vmxclient_activateCaptureDevice(a);

    // The first tick comes a second after the talking began.
    QTRY_VERIFY_WITH_TIMEOUT(!m_timers.isEmpty() && m_timers.first()->isActive(), kWaitMs);
    QCOMPARE(m_timers.size(), 1);
    FiredTimer* timer = m_timers.first();
    QCOMPARE(timer->lastMs, 1000);
    QCOMPARE(m_notifications->count(a, NOTIFY_SPECIAL_TALKING_WHILE_MUTED), 0);
    QVERIFY(explanations().isEmpty());

    // Each tick warns and comes again three seconds later; the explanation
    // shows once.
    for (int tick = 1; tick <= 4; ++tick) {
        timer->fire();
        QCOMPARE(m_notifications->count(a, NOTIFY_SPECIAL_TALKING_WHILE_MUTED), tick);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->lastMs, 3000);
        QCOMPARE(explanations().size(), 1);
    }
    QCOMPARE(m_notifications->count(b, NOTIFY_SPECIAL_TALKING_WHILE_MUTED), 0);

    QPointer<WarnWhenMutedInfoDialog> explanation = explanations().first();
    explanation->disable()->click();
    QVERIFY(!window->warnWhenMuted());
    QTRY_VERIFY(explanation.isNull());
    // The next tick ends the warning without a sound.
    timer->fire();
    QVERIFY(!timer->isActive());
    QCOMPARE(m_notifications->count(a, NOTIFY_SPECIAL_TALKING_WHILE_MUTED), 4);
    QCOMPARE(m_timers.size(), 1);

    QCOMPARE(vmxclient_closeCaptureDevice(a), 0u);
}

void TestAudioMainWindow::steadyTalkKeepsItsLevel_data()
{
    QTest::addColumn<bool>("denoise");
    QTest::newRow("noise suppression off") << false;
    QTest::newRow("noise suppression on") << true;
}

// What Alice plays of a steady tone Bob sends without gain control, in
// half-second windows from his first packet on: level from the start
// without noise suppression (nothing on the way raises or ramps it), and
// with it the tone is taken for noise and falls well below its start.
void TestAudioMainWindow::steadyTalkKeepsItsLevel()
{
    QFETCH(bool, denoise);
    ServerView* alice = m_tabs.alice;
    ServerView* bob = m_tabs.bob;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = bob->getServerConnectionHandlerID();
    const anyID bobId = bob->getClientID();
    const QString tone = m_files.filePath(QStringLiteral("steady.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000, 330.0)));
    bob->setInputMuted(false);
    bob->setInputDeactivated(false);
    // Alice listens before Bob starts: his first packet is in the file.
    const int frames = 48000 * 4;
    const QString path = m_files.filePath(QStringLiteral("steady-out.wav"));
    QVERIFY(openFilePlayback(a, path, frames));
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(b, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "vad", "false"), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "agc", "false"), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "denoise", denoise ? "true" : "false"), 0u);
    vmxclient_activateCaptureDevice(b);
    const bool complete = playbackComplete(path, frames);
    vmxclient_closePlaybackDevice(a);
    QCOMPARE(vmxclient_closeCaptureDevice(b), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(!alice->treeModel()->getClientItem(bobId)->isTalking(), kWaitMs);
    QVERIFY(complete);

    // Windows from the one after Bob's voice began (the first holds its
    // fade-in) to the end of the file.
    const QVector<qint16> heard = soundingPart(audiotest::samplesOf(path));
    const qsizetype window = 48000;
    QList<double> levels;
    for (qsizetype at = window; at + window <= heard.size(); at += window)
        levels << audiotest::rms(heard.mid(at, window));
    QVERIFY2(levels.size() >= 4, qPrintable(QString::number(levels.size())));
    QString seen;
    for (double l : levels) seen += QString::number(int(l)) + QLatin1Char(' ');
    QVERIFY2(levels.first() > 3000, qPrintable(seen));
    if (!denoise) {
        for (double l : levels) QVERIFY2(std::abs(l - levels.first()) <= levels.first() * 0.05, qPrintable(seen));
    } else {
        QVERIFY2(levels.last() < levels.first() / 2, qPrintable(seen));
    }
}

void TestAudioMainWindow::volumeWindowLowersOneClient()
{
    ServerView* alice = m_tabs.alice;
    ServerView* bob = m_tabs.bob;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = bob->getServerConnectionHandlerID();
    const anyID bobId = bob->getClientID();

    // Bob talks all the time at a level no gain control moves.
    const QString tone = m_files.filePath(QStringLiteral("bob.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000, 330.0)));
    bob->setInputMuted(false);
    bob->setInputDeactivated(false);
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(b, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "vad", "false"), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "agc", "false"), 0u);
    // Noise suppression would take the steady tone for noise and lower it
    // while the row measures (steadyTalkKeepsItsLevel).
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "denoise", "false"), 0u);
    vmxclient_activateCaptureDevice(b);
    QTRY_VERIFY_WITH_TIMEOUT(bob->treeModel()->getClientItem(bobId) && bob->treeModel()->getClientItem(bobId)->isTalking(),
                             kWaitMs);

    const int frames = 48000 * 2;
    const double before = playedLevel(a, m_files.filePath(QStringLiteral("before.wav")), frames);
    QVERIFY(alice->treeModel()->getClientItem(bobId) && alice->treeModel()->getClientItem(bobId)->isTalking());
    QVERIFY2(before > 300, qPrintable(QString::number(before)));

    alice->onSetClientVolumeRequest(bobId);
    QPointer<UserVolumeWidget> window = UserVolumeWidget::instance(a, bobId);
    QVERIFY(window);
    window->slider()->setDecibel(window->masterVolume() - 10.0f);
    window->buttons()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(window.isNull());
    char* text = nullptr;
    QCOMPARE(vmxclient_getClientVariableAsString(a, bobId, client_volume_modificator, &text), 0u);
    const QString modifier = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    QCOMPARE(modifier.toFloat(), -10.0f);

    const double after = playedLevel(a, m_files.filePath(QStringLiteral("after.wav")), frames);
    const double ratio = after / before;
    QVERIFY2(std::abs(ratio - 0.316) <= 0.316 * 0.05,
             qPrintable(QStringLiteral("%1 / %2 = %3").arg(after).arg(before).arg(ratio)));
    QCOMPARE(vmxclient_closeCaptureDevice(b), 0u);
}

void TestAudioMainWindow::makeAliceCurrent()
{
    auto* tabWidget = qobject_cast<QTabWidget*>(m_tabs.session.tabs());
    if (tabWidget == nullptr) tabWidget = m_tabs.session.tabs()->findChild<QTabWidget*>();
    QVERIFY(tabWidget);
    tabWidget->setCurrentIndex(tabWidget->indexOf(m_tabs.alice));
    QTRY_COMPARE(m_tabs.session.tabs()->getCurrentServerView(), m_tabs.alice.data());
}

// Alice sees every channel, so Bob stays in her tree on his way: the
// events are the switches of a client that stays visible.
void TestAudioMainWindow::bobLeavesAndComesBack(const std::function<void()>& beforeReturn)
{
    const uint64 a = m_tabs.alice->getServerConnectionHandlerID();
    const uint64 b = m_tabs.bob->getServerConnectionHandlerID();
    const anyID bobId = m_tabs.bob->getClientID();
    const uint64 home = m_tabs.alice->getCurrentChannelID();
    const uint64 other = 3;
    QVERIFY(home != other);
    QCOMPARE(vmxclient_requestClientMove(b, bobId, other, "", nullptr), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(channelOf(a, bobId), other, kWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_notifications->playedOn(a, CLIENT_SWITCHED_FROM_CURRENT_CHANNEL_STAYS),
                              qPrintable(playedText()), kWaitMs);
    beforeReturn();
    m_notifications->announce = true;
    m_notifications->played.clear();
    QCOMPARE(vmxclient_requestClientMove(b, bobId, home, "", nullptr), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(channelOf(a, bobId), home, kWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_notifications->playedOn(a, CLIENT_SWITCHED_TO_CURRENT_CHANNEL_STAYS),
                              qPrintable(playedText()), kWaitMs);
}

// Bob comes back into Alice's channel: Alice's tab (pack "default") plays
// the pack's sound for it on her playback, the very samples the file gives
// played alone.
void TestAudioMainWindow::joinAnnouncedWithThePacksFile()
{
    ServerView* alice = m_tabs.alice;
    const uint64 a = alice->getServerConnectionHandlerID();
    // The connect dialog and bookmarks give a tab the current pack; the
    // fixture's tabs are connected without one.
    startService();
    alice->setSoundPackName(QStringLiteral("default"));
    const QString wave =
        audioservicelookup::packWave(QStringLiteral("default"), CLIENT_SWITCHED_TO_CURRENT_CHANNEL_STAYS);
    QVERIFY2(QFileInfo(wave).isFile(), qPrintable(wave));

    const int frames = 48000 * 3;
    const QString out = m_files.filePath(QStringLiteral("join-out.wav"));
    struct Quiet {
        WarningNotifications* n;
        ~Quiet() { n->announce = false; }
    } quiet{m_notifications.get()};
    bobLeavesAndComesBack([&] { QVERIFY(openFilePlayback(a, out, frames)); });
    if (QTest::currentTestFailed()) return;
    QVERIFY(playbackComplete(out, frames));
    vmxclient_closePlaybackDevice(a);
    QCOMPARE(m_notifications->count(a, CLIENT_SWITCHED_TO_CURRENT_CHANNEL_STAYS), 1);

    const QVector<qint16> heard = soundingPart(audiotest::samplesOf(out));
    const QVector<qint16> alone = soundingPart(playedAlone(wave, m_files.filePath(QStringLiteral("join-alone.wav")), frames));
    QVERIFY(alone.size() > 48000);
    QCOMPARE(heard.size(), alone.size());
    QVERIFY(heard == alone);
}

// With the "speech" pack on Alice's tab the same event is spoken: the
// text of the pack's script with Bob's name, played on her connection as
// that synthesis plays alone.
void TestAudioMainWindow::joinSpokenWithTheSpeechPack()
{
    ServerView* alice = m_tabs.alice;
    const uint64 a = alice->getServerConnectionHandlerID();
    startService();
    TextToSpeech* speech = audioservicelookup::speechEngine();
    QVERIFY2(speech, "espeak-ng starts");
    makeAliceCurrent();
    const SpeechPackFor speechPack(alice, m_notifications.get());

    // Each spoken text and a copy of its synthesis (the engine removes its
    // file with the next text).
    QStringList texts;
    QString copy = m_files.filePath(QStringLiteral("spoken.wav"));
    QFile::remove(copy);
    const DisconnectAtEnd watch{connect(speech, &TextToSpeech::spoken, this, [&](const QString& text, uint64) {
        texts << text;
        QFile::remove(copy);
        QFile::copy(speech->lastFile(), copy);
    })};

    const int frames = 48000 * 4;
    const QString out = m_files.filePath(QStringLiteral("spoken-out.wav"));
    bobLeavesAndComesBack([&] { QVERIFY(openFilePlayback(a, out, frames)); });
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{QStringLiteral("Bob joined your channel")}, kWaitMs);
    QVERIFY(playbackComplete(out, frames));
    vmxclient_closePlaybackDevice(a);
    QCOMPARE(speech->outputHandler() == 0 ? a : speech->outputHandler(), a);

    const QVector<qint16> heard = soundingPart(audiotest::samplesOf(out));
    QVERIFY2(QFileInfo(copy).size() > 44, qPrintable(copy));
    const QVector<qint16> alone = soundingPart(playedAlone(copy, m_files.filePath(QStringLiteral("spoken-alone.wav")), frames));
    // Half a second of speech at least, all of it within the four seconds.
    QVERIFY2(alone.size() > 48000, qPrintable(QString::number(alone.size())));
    QVERIFY2(audiotest::rms(heard) > 300, qPrintable(QString::number(audiotest::rms(heard))));
    QCOMPARE(heard.size(), alone.size());
    QVERIFY(heard == alone);
}

// Bob a contact of Alice's with a phonetic nickname: her announcements say
// that name; once he is no contact any more they say his own again.
void TestAudioMainWindow::contactsPhoneticNicknameIsSpoken()
{
    ServerView* alice = m_tabs.alice;
    const uint64 a = alice->getServerConnectionHandlerID();
    startService();
    TextToSpeech* speech = audioservicelookup::speechEngine();
    QVERIFY2(speech, "espeak-ng starts");
    makeAliceCurrent();
    const SpeechPackFor speechPack(alice, m_notifications.get());
    TreeItem* bobItem = alice->treeModel()->getClientItem(m_tabs.bob->getClientID());
    QVERIFY(bobItem != nullptr);
    const QString bobUid = bobItem->getUniqueIdentifier();
    QVERIFY(!bobUid.isEmpty());
    FriendFoeListData* contacts = FriendFoeList::instance();
    struct NoContactAtEnd {
        FriendFoeListData* contacts;
        QString uid;
        ~NoContactAtEnd() {
            if (contacts->getFriendFoe(uid) != nullptr) contacts->removeFriendFoe(uid);
        }
    } noContact{contacts, bobUid};

    QStringList texts;
    const DisconnectAtEnd watch{
        connect(speech, &TextToSpeech::spoken, this, [&](const QString& text, uint64) { texts << text; })};

    const int frames = 48000 * 4;
    const QString out = m_files.filePath(QStringLiteral("contact-out.wav"));
    contacts->addFriendFoe(QStringLiteral("Bob"), bobUid, FriendFoeListItem::Friend);
    FriendFoeListItem* contact = contacts->getFriendFoe(bobUid);
    QVERIFY(contact != nullptr);
    contact->setProperty(FriendFoeListItem::PhoneticNickname, QStringLiteral("Bobby"));
    bobLeavesAndComesBack([&] { QVERIFY(openFilePlayback(a, out, frames)); });
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{QStringLiteral("Bobby joined your channel")}, kWaitMs);
    QVERIFY(playbackComplete(out, frames));
    vmxclient_closePlaybackDevice(a);

    // Only the way back is announced again, as in the first round.
    m_notifications->announce = false;
    texts.clear();
    contacts->removeFriendFoe(bobUid);
    bobLeavesAndComesBack([&] { QVERIFY(openFilePlayback(a, out, frames)); });
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{QStringLiteral("Bob joined your channel")}, kWaitMs);
    QVERIFY(playbackComplete(out, frames));
    vmxclient_closePlaybackDevice(a);
}

void TestAudioMainWindow::recordingHoldsTheHookedBlocks()
{
    ServerView* alice = m_tabs.alice;
    ServerView* bob = m_tabs.bob;
    MainWindow* window = m_tabs.session.window;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = bob->getServerConnectionHandlerID();
    const anyID aliceId = alice->getClientID();
    const anyID bobId = bob->getClientID();

    // Bob talks a tone; Alice only listens.
    vmxclient_closeCaptureDevice(a);
    const QString tone = m_files.filePath(QStringLiteral("bob-rec.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000, 523.0)));
    bob->setInputMuted(false);
    bob->setInputDeactivated(false);
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(b, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "vad", "false"), 0u);
    vmxclient_activateCaptureDevice(b);
    vmxclient_closePlaybackDevice(a);
    const QByteArray play = "play;rate=48000;frames=" + QByteArray::number(48000 * 60) + ";file=" +
                            QFile::encodeName(m_files.filePath(QStringLiteral("alice-out.wav")));
    QCOMPARE(vmxclient_openPlaybackDevice(a, "file", play.constData()), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(alice->treeModel()->getClientItem(bobId) && alice->treeModel()->getClientItem(bobId)->isTalking(),
                             kWaitMs);

    // Alice's tab is the current one when the action is taken.
    auto* tabWidget = qobject_cast<QTabWidget*>(m_tabs.session.tabs());
    if (tabWidget == nullptr) tabWidget = m_tabs.session.tabs()->findChild<QTabWidget*>();
    QVERIFY(tabWidget);
    tabWidget->setCurrentIndex(tabWidget->indexOf(alice));
    QTRY_COMPARE(m_tabs.session.tabs()->getCurrentServerView(), alice);

    const QString path = m_files.filePath(QStringLiteral("recording.wav"));
    m_recordingFile = path;
    const std::optional<size_t> aliceSession = m_tabs.session.sessionOf(alice);
    QVERIFY(aliceSession);
    auto askedToRecord = [&](const char* value) {
        for (const auto& c : m_tabs.session.commands(*aliceSession, "clientupdate"))
            for (const auto& record : c.records)
                for (const auto& p : record)
                    if (p.key == "client_is_recording" && p.value == value) return true;
        return false;
    };
    QVERIFY(!askedToRecord("1"));
    // The program makes the recorder with its first recording and hooks it
    // in then; made here first, the tap alone stands at the hooks, in front
    // of it, before any block can be recorded.
    QVERIFY(!Recorder::hasInstance());
    BlockTap tap(Recorder::getInstance(), a);
    voicedatahooks::setRecorder(&tap);
    // The hooks get the recorder itself back however the row ends.
    struct Untap {
        ~Untap() { voicedatahooks::setRecorder(Recorder::getInstance()); }
    } untap;
    window->updateAllActions();
    QAction* start = actionNamed(window, QStringLiteral("Start &Recording"));
    QVERIFY(start);
    QVERIFY(start->isEnabled());
    start->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(askedToRecord("1"), kWaitMs);

    QTRY_VERIFY_WITH_TIMEOUT(Recorder::getInstance()->isRecording(a), kWaitMs);
    QVERIFY(m_tabs.session.serverTabText(alice).contains(QStringLiteral("Started recording")));
    QTRY_COMPARE_WITH_TIMEOUT(m_notifications->count(b, CLIENT_RECORDING_START), 1, kWaitMs);
    QCOMPARE(m_notifications->count(a, CLIENT_RECORDING_START), 0);
    int flag = 0;
    QCOMPARE(vmxclient_getClientVariableAsInt(b, aliceId, client_is_recording, &flag), 0u);
    QCOMPARE(flag, 1);

    // A good second of Bob's voice, then stop.
    QTRY_VERIFY_WITH_TIMEOUT(tap.blocks().size() >= 150, kWaitMs);
    QAction* stop = actionNamed(window, QStringLiteral("Stop &Recording"));
    QVERIFY(stop);
    window->updateAllActions();
    QVERIFY(stop->isEnabled());
    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(askedToRecord("0"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!Recorder::getInstance()->isRecording(a), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_notifications->count(b, CLIENT_RECORDING_STOP), 1, kWaitMs);
    Recorder::getInstance()->wakeForTesting();
    QVector<qint16> file;
    QTRY_VERIFY_WITH_TIMEOUT(!(file = recordedSamples(path)).isEmpty(), kWaitMs);

    const QList<QVector<qint16>> blocks = tap.blocks();
    QCOMPARE(tap.captureCalls.load(), 0);
    QVERIFY2(audiotest::rms(file) > 300, qPrintable(QString::number(audiotest::rms(file))));
    QVERIFY2(isRunOfBlocks(file, blocks),
             qPrintable(QStringLiteral("%1 samples, %2 blocks").arg(file.size()).arg(blocks.size())));

    vmxclient_closePlaybackDevice(a);
    QCOMPARE(vmxclient_closeCaptureDevice(b), 0u);
}

// A third tab connects and goes while Alice records on the current tab: her
// recording and the server's flag for it stay until she stops it herself.
void TestAudioMainWindow::otherTabsLossKeepsTheRecording()
{
    ServerView* alice = m_tabs.alice;
    MainWindow* window = m_tabs.session.window;
    const uint64 a = alice->getServerConnectionHandlerID();
    QPointer<ServerView> carol = m_tabs.session.connectTab(QStringLiteral("Bob"), QStringLiteral("Carol"));
    QVERIFY(carol);
    makeAliceCurrent();

    const QString path = m_files.filePath(QStringLiteral("kept.wav"));
    m_recordingFile = path;
    window->updateAllActions();
    QAction* start = actionNamed(window, QStringLiteral("Start &Recording"));
    QAction* stop = actionNamed(window, QStringLiteral("Stop &Recording"));
    QVERIFY(start && start->isEnabled() && stop);
    start->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Recorder::getInstance()->isRecording(a), kWaitMs);
    const std::optional<size_t> aliceSession = m_tabs.session.sessionOf(alice);
    QVERIFY(aliceSession);
    // Alice's requests to clear her recording flag so far.
    auto stopsAsked = [&] {
        int n = 0;
        for (const auto& c : m_tabs.session.commands(*aliceSession, "clientupdate"))
            for (const auto& record : c.records)
                for (const auto& p : record)
                    if (p.key == "client_is_recording" && p.value == "0") ++n;
        return n;
    };
    const int stopsBefore = stopsAsked();

    QSignalSpy lost(carol.data(), &ServerView::connectionLost);
    carol->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    QCOMPARE(m_tabs.session.tabs()->getCurrentServerView(), alice);
    QVERIFY(Recorder::getInstance()->isRecording(a));
    QVERIFY(!Recorder::getInstance()->isStopPending(a));
    QCOMPARE(stopsAsked(), stopsBefore);
    window->updateAllActions();
    QVERIFY(stop->isEnabled());

    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Recorder::getInstance()->isRecording(a), kWaitMs);
    QCOMPARE(stopsAsked(), stopsBefore + 1);
}

// The recorder's failures reach the tab: a write failing while recording
// ends the recording, and completing a stopped recording's file can fail
// too; either way the chat says why and the actions follow at once.
void TestAudioMainWindow::failedRecordingIsShown_data()
{
    QTest::addColumn<bool>("whileRecording");
    QTest::addColumn<QString>("error");
    QTest::newRow("write fails while recording")
        << true << QStringLiteral("Failed to write recording file: No space left on device");
    QTest::newRow("completing the stopped file fails") << false << QStringLiteral("Failed to complete recording file");
}

void TestAudioMainWindow::failedRecordingIsShown()
{
    QFETCH(bool, whileRecording);
    QFETCH(QString, error);
    ServerView* alice = m_tabs.alice;
    MainWindow* window = m_tabs.session.window;
    const uint64 a = alice->getServerConnectionHandlerID();
    makeAliceCurrent();
    m_recordingFile = m_files.filePath(QStringLiteral("failing.wav"));
    window->updateAllActions();
    QAction* start = actionNamed(window, QStringLiteral("Start &Recording"));
    QAction* stop = actionNamed(window, QStringLiteral("Stop &Recording"));
    QVERIFY(start && start->isEnabled() && stop);
    start->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Recorder::getInstance()->isRecording(a), kWaitMs);
    QVERIFY(stop->isEnabled());
    if (!whileRecording) {
        stop->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Recorder::getInstance()->isRecording(a), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_tabs.session.serverTabText(alice).contains(QStringLiteral("Stopped recording")), kWaitMs);
    }
    QVERIFY(!m_tabs.session.serverTabText(alice).contains(error));

    Recorder::getInstance()->failForTesting(a, error);
    QTRY_VERIFY_WITH_TIMEOUT(m_tabs.session.serverTabText(alice).contains(error), kWaitMs);
    QVERIFY(!Recorder::getInstance()->isRecording(a));
    // Refreshed by the failure itself, not by another update.
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    // The server is told the flag is off again; the next start works.
    int flag = 1;
    QTRY_VERIFY_WITH_TIMEOUT(vmxclient_getClientVariableAsInt(a, alice->getClientID(), client_is_recording, &flag) == 0 &&
                                 flag == 0,
                             kWaitMs);
}

void TestAudioMainWindow::disconnectCompletesTheRecording()
{
    ServerView* alice = m_tabs.alice;
    ServerView* bob = m_tabs.bob;
    MainWindow* window = m_tabs.session.window;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = bob->getServerConnectionHandlerID();
    const anyID bobId = bob->getClientID();

    const QString tone = m_files.filePath(QStringLiteral("bob-disc.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000, 440.0)));
    bob->setInputMuted(false);
    bob->setInputDeactivated(false);
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(b, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "vad", "false"), 0u);
    vmxclient_activateCaptureDevice(b);
    struct Quiet {
        uint64 h;
        ~Quiet() { vmxclient_closeCaptureDevice(h); }
    } quiet{b};
    QVERIFY(openFilePlayback(a, m_files.filePath(QStringLiteral("alice-disc-out.wav")), 48000 * 60));
    QTRY_VERIFY_WITH_TIMEOUT(alice->treeModel()->getClientItem(bobId) && alice->treeModel()->getClientItem(bobId)->isTalking(),
                             kWaitMs);

    makeAliceCurrent();
    const QString path = m_files.filePath(QStringLiteral("disconnected.wav"));
    m_recordingFile = path;
    window->updateAllActions();
    QAction* start = actionNamed(window, QStringLiteral("Start &Recording"));
    QVERIFY(start && start->isEnabled());
    start->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Recorder::getInstance()->isRecording(a), kWaitMs);
    // Some of Bob's voice is in the file's way before the tab goes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > RecorderThread::kHeaderBytes + 48000 * 4 / 2, kWaitMs);

    alice->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(alice->getConnectStatus(), int(ServerViewBase::Disconnected), kWaitMs);
    QVERIFY(!Recorder::getInstance()->isRecording(a));
    Recorder::getInstance()->wakeForTesting();
    // Finished: the head's sizes hold what the file holds.
    QVector<qint16> file;
    QTRY_VERIFY_WITH_TIMEOUT(!(file = recordedSamples(path)).isEmpty(), kWaitMs);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(8);
    quint32 riff = 0;
    memcpy(&riff, head.constData() + 4, 4);
    QCOMPARE(qint64(riff) + 8, f.size());
    QVERIFY2(audiotest::rms(file) > 300, qPrintable(QString::number(audiotest::rms(file))));
}

// The setup wizard's two voices are the program's built-in packs: choosing
// "Male" makes "default_male" the current pack, whose events play its own
// spoken sounds or the default pack's tones, all files beside the program;
// "Female" goes back to "default".
void TestAudioMainWindow::wizardMaleVoiceIsAPack()
{
    startService();
    QCOMPARE(audioservicelookup::currentPack(), QStringLiteral("default"));
    SoundPackPage page;
    page.initializePage();
    QVERIFY(page.femaleSoundPackRadioButton->isChecked());

    QTest::mouseClick(page.maleSoundPackRadioButton, Qt::LeftButton);
    QCOMPARE(audioservicelookup::currentPack(), QStringLiteral("default_male"));
    QVERIFY(page.maleSoundPackRadioButton->isChecked());
    QCOMPARE(page.currentSoundPackLabel->text(), QStringLiteral("Default (male voice)"));
    const QString male = QStringLiteral("default_male");
    for (int id : {int(YOU_SWITCHED_CHANNEL), int(CHANNEL_CREATED_BY_YOU), int(CLIENT_SWITCHED_TO_CURRENT_CHANNEL_STAYS),
                   int(CLIENT_SWITCHED_FROM_CURRENT_CHANNEL_STAYS)}) {
        const QString wave = audioservicelookup::packWave(male, id);
        QVERIFY2(QFileInfo(wave).isFile() && wave.contains(QStringLiteral("/default_male/")),
                 qPrintable(QStringLiteral("0x%1: %2").arg(id, 0, 16).arg(wave)));
    }
    const QString tone = audioservicelookup::packWave(male, NOTIFY_CONNECTION_CONNECTED);
    QVERIFY2(QFileInfo(tone).isFile(), qPrintable(tone));
    QCOMPARE(QFileInfo(tone).canonicalFilePath(),
             QFileInfo(audioservicelookup::packWave(QStringLiteral("default"), NOTIFY_CONNECTION_CONNECTED))
                 .canonicalFilePath());

    QTest::mouseClick(page.femaleSoundPackRadioButton, Qt::LeftButton);
    QCOMPARE(audioservicelookup::currentPack(), QStringLiteral("default"));
}

// A bookmark can name any installed sound pack: the manager's box lists
// them all by their display names after "Default" (the current pack).
void TestAudioMainWindow::bookmarkOffersEverySoundPack()
{
    startService();
    BookmarksManager manager;
    QComboBox* packs = manager.findChild<QComboBox*>(QStringLiteral("soundPackComboBox"));
    QVERIFY(packs);
    QCOMPARE(packs->count(), 4);
    for (const char* folder : {"default", "default_male", "speech"}) {
        const int at = packs->findData(QLatin1String(folder));
        QVERIFY2(at > 0, folder);
        QCOMPARE(packs->itemText(at), audioservicelookup::packName(QLatin1String(folder)));
    }
}

void TestAudioMainWindow::cleanupTestCase()
{
    ServerViewSeams::current().mutedWarningTimer = nullptr;
    m_tabs.session.quit();
}

int main(int argc, char** argv)
{
    VMXApplication app(argc, argv);
    TestAudioMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audiomainwindow.moc"
