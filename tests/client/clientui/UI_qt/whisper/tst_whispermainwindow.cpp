// Whispering end to end through the real main window: the program's install
// functions, four tabs of four stored identities on one loopback server,
// each tab's sound on the file backend with a tone as its capture and its
// playback written to a WAV file. A list made in the whisper lists dialog
// with a hotkey recorded there is started by that hotkey's own action from
// the talker's hotkey set (the action the key bindings thread hands the
// window), and what each listener's playback holds tells who heard it.
#include <QDialogButtonBox>
#include <QPushButton>


#include "hotkeys/hotkeyset.h"
#include "hotkeys/serverviewhotkeys.h"
#include "../mainwindow/wavtestfiles.h"
#include "mainwindowsession.h"
#include "serverview/seams/svsoundsetup.h"
#include "shell/action.h"
#include "whisper/viewfilterproxy.h"
#include "whisper/whisperdialog.h"
#include "whisper/whispermanager.h"
#include "widgets/dialogprompts.h"

using namespace mainwindowsession;

namespace {

constexpr int kRate = 48000;
// Long enough for the whole run: the capture devices open when the tabs
// connect and read the file at its own pace.
constexpr int kToneFrames = kRate * 600;
// One listening window: the voice buffered before it opens and the
// jitter buffer's start fit well inside.
constexpr int kListenFrames = kRate * 2;
// A WAV of silence measures below this, the relayed tone far above it.
constexpr double kSilent = 20;
constexpr double kHeard = 200;

// Every tab captures the tone from the file backend; "Talk" sends all the
// time, every other profile only while its input is activated (push to
// talk, or a whisper). Playback is discarded until a test listens.
class FileSound : public SvSoundSetup {
public:
    QString tone;
    QStringList getProfileNames(const QString&) const override {
        return {QStringLiteral("Default"), QStringLiteral("Talk")};
    }
    bool readCaptureProfile(SvCaptureProfile& p) const override {
        const QString name = p.name;
        p = SvCaptureProfile();
        p.name = name;
        p.vad = false;
        p.continuousTransmission = name == QLatin1String("Talk");
        p.mode = "file";
        p.device = QStringLiteral("cap;period=480;file=") + tone;
        p.denoise = false;
        p.agc = false;
        p.delayPushToTalk = true;
        p.delayPushToTalkMs = 300;
        return true;
    }
    bool readPlaybackProfile(SvPlaybackProfile& p) const override {
        const QString name = p.name;
        p = SvPlaybackProfile();
        p.name = name;
        p.mode = "file";
        p.device = QStringLiteral("play");
        return true;
    }
};

// The dialog's questions: none is expected with one hotkey profile; any
// that comes is kept and cancelled.
class KeptPrompts : public DialogPrompts {
public:
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) const override {
        asked << title;
        return QMessageBox::Cancel;
    }
    QString getText(QWidget*, const QString& title, const QString&, QLineEdit::EchoMode, const QString&,
                    bool* ok) const override {
        asked << title;
        *ok = false;
        return {};
    }
    int exec(QDialog* dialog) const override {
        asked << dialog->windowTitle();
        return QDialog::Rejected;
    }
    mutable QStringList asked;
};

}  // namespace

class TstWhisperMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogListHeardByItsTargetsOnly();
    void absentTargetAnnouncedOnce();
    void tabClosedWhileWhispering();

private:
    WhisperSeam& whispers() { return *MainWindowSeams::current().whispers; }
    uint64 handler(ServerView* v) const { return v->getServerConnectionHandlerID(); }
    // The press or release of a list's hotkey as the talker's own hotkey
    // set holds it; null when the set has none.
    Action* hotkeyAction(ServerView* v, const QUuid& list, const QString& mode) {
        auto* set = dynamic_cast<const ServerViewHotkeySet*>(v->hotkeySet());
        if (set == nullptr) return nullptr;
        return const_cast<Action*>(set->set().findActionByUuid(list, QString(), mode, false));
    }
    // Every listener plays into its own file for one window at once; the
    // levels in the listeners' order, -1 for a file not written.
    QList<double> listen(const QList<ServerView*>& listeners, const QString& tag) {
        QStringList files;
        for (ServerView* v : listeners) {
            const QString path =
                m_files.filePath(tag + QLatin1Char('-') + QString::number(handler(v)) + QStringLiteral(".wav"));
            files << path;
            vmxclient_closePlaybackDevice(handler(v));
            const QByteArray device =
                "play;rate=48000;frames=" + QByteArray::number(kListenFrames) + ";file=" + path.toUtf8();
            if (vmxclient_openPlaybackDevice(handler(v), "file", device.constData()) != 0) return {};
        }
        const bool finished = QTest::qWaitFor(
            [&] {
                for (const QString& f : files)
                    if (!wavtest::playbackFinished(f)) return false;
                return true;
            },
            kWaitMs);
        QList<double> levels;
        for (int i = 0; i < listeners.size(); ++i) {
            levels << (finished ? wavtest::rms(files.at(i)) : -1);
            vmxclient_closePlaybackDevice(handler(listeners.at(i)));
            vmxclient_openPlaybackDevice(handler(listeners.at(i)), "file", "play");
        }
        return levels;
    }
    // The talker's voice packets the server received so far.
    size_t voiceFrom(ServerView* v) const {
        return m_session.server->countReceived(vmx::loopback::wire::kVoice, *m_session.sessionOf(v));
    }

    Session m_session;
    KeptPrompts m_prompts;
    std::shared_ptr<FileSound> m_sound = std::make_shared<FileSound>();
    QTemporaryDir m_files;
    QStringList m_identities;
    ServerView* m_a = nullptr;
    ServerView* m_b = nullptr;
    ServerView* m_c = nullptr;
    ServerView* m_d = nullptr;
    QUuid m_list;
};

void TstWhisperMainWindow::initTestCase() {
    QVERIFY(m_files.isValid());
    m_sound->tone = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(wavtest::writeToneWav(m_sound->tone, kToneFrames, kRate));
    QVERIFY(m_session.install());
    // The whisper lists, their hotkeys and the sound devices, which the
    // session leaves out; the sound setup's stand-in is the file backend.
    program::installHotkeys();
    program::installWhisper();
    ServerViewSeams::current().soundSetup = m_sound;
    DialogPrompts::setCurrent(&m_prompts);
    QVERIFY(m_session.makeWindow());
    m_session.startServer(m_session.serverConfig());
    storeIdentities({{QStringLiteral("Ann"), QStringLiteral("Ann")},
                     {QStringLiteral("Bea"), QStringLiteral("Bea")},
                     {QStringLiteral("Cid"), QStringLiteral("Cid")},
                     {QStringLiteral("Dot"), QStringLiteral("Dot")}},
                    &m_identities);
    QCOMPARE(m_identities.size(), 4);

    // Ann talks all the time (with the tone); Bea and Cid share her
    // channel, Dot sits in "Other".
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.nickname = QStringLiteral("Ann");
    info.identity = QStringLiteral("Ann");
    info.captureProfile = QStringLiteral("Talk");
    m_session.tabs()->addServerView(info);
    m_a = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_a);
    QVERIFY(QTest::qWaitFor([&] { return m_a->treeModel()->getClientItem(m_a->getClientID()) != nullptr; }, kWaitMs));
    m_b = m_session.connectTab(QStringLiteral("Bea"), QStringLiteral("Bea"));
    QVERIFY(m_b);
    m_c = m_session.connectTab(QStringLiteral("Cid"), QStringLiteral("Cid"));
    QVERIFY(m_c);
    info.nickname = QStringLiteral("Dot");
    info.identity = QStringLiteral("Dot");
    info.captureProfile = QString();
    info.defaultChannel = QStringLiteral("Other");
    m_session.tabs()->addServerView(info);
    m_d = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_d && m_d != m_c);
    QVERIFY(QTest::qWaitFor(
        [&] {
            TreeItem* dot = m_a->treeModel()->getClientItem(m_d->getClientID());
            return m_d->getClientID() != 0 && dot != nullptr && dot->getParent() == m_a->treeModel()->getChannelItem(3);
        },
        kWaitMs));
    // Each tab logged in with its own stored identity.
    const QList<ServerView*> views = {m_a, m_b, m_c, m_d};
    for (int i = 0; i < views.size(); ++i) {
        TreeItem* item = m_a->treeModel()->getClientItem(views.at(i)->getClientID());
        QVERIFY(item);
        QCOMPARE(item->getUniqueID(), uidOf(m_identities.at(i)));
    }
    // Only the current tab captures: Ann's.
    m_session.tabs()->setCurrentWidget(m_a);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int input = 0;
            return vmxclient_getClientSelfVariableAsInt(handler(m_a), client_input_hardware, &input) == 0 && input == 1;
        }(),
        kWaitMs);
}

void TstWhisperMainWindow::cleanupTestCase() { m_session.quit(); }

void TstWhisperMainWindow::dialogListHeardByItsTargetsOnly() {
    // Before anything is whispered Ann's channel hears her, "Other" not.
    const QList<double> before = listen({m_b, m_c, m_d}, QStringLiteral("before"));
    QCOMPARE(before.size(), 3);
    QVERIFY2(before[0] > kHeard && before[1] > kHeard, qPrintable(QString::number(before[1])));
    QVERIFY2(before[2] >= 0 && before[2] < kSilent, qPrintable(QString::number(before[2])));

    // The list {Bea, channel Other} made in Ann's dialog, F5 recorded
    // there and applied with OK.
    whispers().showWhisperDialog();
    QPointer<WhisperDialog> d = WhisperDialog::instance();
    QVERIFY(d);
    d->onAddWhisperList(QStringLiteral("Team"));
    m_list = QUuid(d->whisperListView->currentIndex().data(WhisperDialog::UuidRole).toString());
    QVERIFY(!m_list.isNull());
    d->treeViewQuickAccess->expandAll();
    for (const QString& text : {QStringLiteral("Bea"), QStringLiteral("Other")}) {
        const QModelIndexList found = d->m_quickAccessProxy->match(
            d->m_quickAccessProxy->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        d->onDoubleClicked(found.first());
    }
    d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5 (Keyboard)"), QString());
    d->onButtonBoxClicked(d->buttonBox->button(QDialogButtonBox::Ok));
    QTRY_VERIFY(d.isNull() || !d->isVisible());
    QCOMPARE(m_prompts.asked, QStringList());
    const WhisperList* stored = WhisperManager::m_instance->whisperLists().value(m_list);
    QVERIFY(stored);
    QCOMPARE(stored->entries.size(), 2);

    // The applied hotkey is in Ann's tab's hotkey set: its press starts the
    // list through the window's hotkey dispatch.
    Action* press = hotkeyAction(m_a, m_list, QStringLiteral("ActivatePushToWhisper"));
    Action* release = hotkeyAction(m_a, m_list, QStringLiteral("DeactivatePushToWhisper"));
    QVERIFY(press && release);
    const size_t sessionA = *m_session.sessionOf(m_a);
    const size_t whispersBefore = m_session.server->whispers(sessionA).size();
    m_session.window->queueHotkeyAction(press, true);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(handler(m_a)), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->whispers(sessionA).size() > whispersBefore, kWaitMs);
    {
        const auto record = m_session.server->whispers(sessionA).back();
        QVERIFY(!record.group);
        std::vector<uint16_t> expected = {uint16_t(m_b->getClientID()), uint16_t(m_d->getClientID())};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(record.reached, expected);
        QCOMPARE(record.error, 0u);
    }
    // The tree marks: Bea and Other on the list, Ann whispering.
    QTRY_VERIFY(m_a->treeModel()->getClientItem(m_b->getClientID())->isOnWhisperList());
    QVERIFY(m_a->treeModel()->getChannelItem(3)->isOnWhisperList());
    QVERIFY(!m_a->treeModel()->getClientItem(m_c->getClientID())->isOnWhisperList());
    QVERIFY(m_a->treeModel()->getClientItem(m_a->getClientID())->isWhispering());

    const QList<double> during = listen({m_b, m_c, m_d}, QStringLiteral("during"));
    QCOMPARE(during.size(), 3);
    qInfo("whispering: Bea %.1f, Cid %.1f, Dot %.1f", during[0], during[1], during[2]);
    QVERIFY2(during[0] > kHeard, qPrintable(QString::number(during[0])));
    QVERIFY2(during[1] >= 0 && during[1] < kSilent, qPrintable(QString::number(during[1])));
    QVERIFY2(during[2] > kHeard, qPrintable(QString::number(during[2])));

    // Released: after the delay Ann talks to her channel again.
    m_session.window->queueHotkeyAction(release, true);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(handler(m_a)), kWaitMs);
    QTRY_VERIFY(!m_a->treeModel()->getClientItem(m_b->getClientID())->isOnWhisperList());
    const size_t voice = voiceFrom(m_a);
    QTRY_VERIFY_WITH_TIMEOUT(voiceFrom(m_a) > voice + 10, kWaitMs);
    const QList<double> after = listen({m_b, m_c, m_d}, QStringLiteral("after"));
    QCOMPARE(after.size(), 3);
    QVERIFY2(after[1] > kHeard, qPrintable(QString::number(after[1])));
    QVERIFY2(after[2] >= 0 && after[2] < kSilent, qPrintable(QString::number(after[2])));
}

void TstWhisperMainWindow::absentTargetAnnouncedOnce() {
    // A list whose only target is an identity not on the server: looked up,
    // not found, announced once (0xA004) however often it is pressed.
    WhisperLists lists;
    for (auto it = WhisperManager::m_instance->whisperLists().cbegin();
         it != WhisperManager::m_instance->whisperLists().cend(); ++it)
        lists.insert(it.key(), new WhisperList(*it.value()));
    const QUuid absent = QUuid::createUuid();
    auto* list = new WhisperList(QStringLiteral("Nobody"), WhisperList::ClientsAndChannels, lists.size());
    list->entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QStringLiteral("Gone"), uidOf(newIdentity())});
    lists.insert(absent, list);
    WhisperManager::m_instance->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);

    const uint64 h = handler(m_a);
    const auto played = [&] {
        int n = 0;
        for (const auto& p : m_session.notifications->played)
            if (p.first == h && p.second == 0xA004) ++n;
        return n;
    };
    const int before = played();
    whispers().startWhisperList(h, absent);
    QTRY_COMPARE_WITH_TIMEOUT(played(), before + 1, kWaitMs);
    whispers().stopWhisper(h, absent);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
}

void TstWhisperMainWindow::tabClosedWhileWhispering() {
    // Ann's tab closes while F5 is held: its whispers go with it (ASan
    // watches), and the other tabs stay.
    Action* press = hotkeyAction(m_a, m_list, QStringLiteral("ActivatePushToWhisper"));
    QVERIFY(press);
    const uint64 h = handler(m_a);
    m_session.window->queueHotkeyAction(press, true);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(h), kWaitMs);
    QPointer<ServerView> a = m_a;
    m_session.tabs()->removeServerView(m_a);
    m_a = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(a.isNull(), kWaitMs);
    QVERIFY(!whispers().isWhispering(h));
    QCOMPARE(m_b->getConnectStatus(), int(ServerViewBase::Established));
    // The release that comes after the tab went finds nothing.
    whispers().stopWhisper(h, m_list);
    QCoreApplication::processEvents();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstWhisperMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_whispermainwindow.moc"
