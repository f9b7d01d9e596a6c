// Whispering end to end through the real main window: the program's install
// functions, four tabs of four stored identities on one loopback server,
// each tab's sound on the file backend with a tone as its capture and its
// playback written to a WAV file, under a private X server. A list made in
// the whisper lists dialog with F5 recorded there is held by F5 pressed
// through XTest and the window's X11 key bindings (other rows hand the
// window the hotkey's own action, as the key bindings thread does), and
// what each listener's playback holds tells who heard it.
// The receiving side runs on the real contact list: a listener that allows
// only its contacts refuses the talker until the history window's Allow
// makes it one, and its reply hotkey whispers back.
#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScopeGuard>


#include "hotkeys/event.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/serverviewhotkeys.h"
#include "../mainwindow/wavtestfiles.h"
#include "mainwindowsession.h"
#include "serverview/seams/svsoundsetup.h"
#include "shell/action.h"
#include "whisper/viewfilterproxy.h"
#include "whisper/whisperdialog.h"
#include "whisper/whisperhistorywidget.h"
#include "whisper/whispermanager.h"
#include "whisper/whisperreceivemanager.h"
#include "widgets/dialogprompts.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
    void cleanup();
    void dialogListHeardByItsTargetsOnly();
    void groupListReachesMembersOnly();
    void refusedUntilAllowedFromHistory();
    void replyHotkeyWhispersBack();
    void absentTargetAnnouncedOnce();
    void reconnectRestartsList();
    void pushToTalkHeldThroughWhisper();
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
    // The stored lists with one more added; its uuid.
    QUuid addList(WhisperList* list) {
        WhisperLists lists;
        for (auto it = WhisperManager::m_instance->whisperLists().cbegin();
             it != WhisperManager::m_instance->whisperLists().cend(); ++it)
            lists.insert(it.key(), new WhisperList(*it.value()));
        const QUuid uuid = QUuid::createUuid();
        list->index = lists.size();
        lists.insert(uuid, list);
        WhisperManager::m_instance->setWhisperLists(lists);
        WhisperManager::deleteWhisperLists(lists);
        return uuid;
    }
    // Makes `v` the current tab with the microphone, as the window's
    // activate-microphone action does.
    bool makeCurrent(ServerView* v) {
        m_session.tabs()->setCurrentWidget(v);
        m_session.window->onActivateCurrentInputRequest(handler(v));
        return QTest::qWaitFor(
            [&] {
                int input = 0;
                return vmxclient_getClientSelfVariableAsInt(handler(v), client_input_hardware, &input) == 0 &&
                       input == 1;
            },
            kWaitMs);
    }
    // The server's newest session of a tab: a tab that reconnected may
    // have its old client id again, and its old session keeps that id.
    size_t sessionOf(ServerView* v) const {
        for (size_t s = m_session.server->sessionCount(); s-- > 0;)
            if (m_session.server->clientId(s) == v->getClientID()) return s;
        return size_t(-1);
    }
    // The talker's last whisper as the server parsed it, once there is one
    // after `count` of the kind asked for (packets of the list before may
    // still be on their way).
    using Record = vmx::loopback::LoopbackServer::WhisperRecord;
    bool whisperAfter(ServerView* v, size_t count, Record* out,
                      const std::function<bool(const Record&)>& kind = [](const Record&) { return true; }) {
        const size_t session = sessionOf(v);
        return QTest::qWaitFor(
            [&] {
                const auto all = m_session.server->whispers(session);
                if (all.size() <= count || !kind(all.back())) return false;
                *out = all.back();
                return true;
            },
            kWaitMs);
    }
    size_t whisperCount(ServerView* v) const { return m_session.server->whispers(sessionOf(v)).size(); }
    static std::vector<uint16_t> ids(std::initializer_list<ServerView*> views) {
        std::vector<uint16_t> out;
        for (ServerView* v : views) out.push_back(uint16_t(v->getClientID()));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The talker's voice packets the server received so far.
    size_t voiceFrom(ServerView* v) const {
        return m_session.server->countReceived(vmx::loopback::wire::kVoice, *m_session.sessionOf(v));
    }

    // A key of the private X server, as the user's keyboard would send it.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }

    Session m_session;
    std::shared_ptr<KeyBindingsService> m_hotkeys;
    Display* m_dpy = nullptr;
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
    m_hotkeys = program::installHotkeys();
    program::installWhisper();
    ServerViewSeams::current().soundSetup = m_sound;
    DialogPrompts::setCurrent(&m_prompts);
    QVERIFY(m_session.makeWindow());
    // The window's key bindings on the X11 backend of the private X
    // server, keys sent through XTest while another client's window has
    // the focus.
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    int ev = 0, err = 0, major = 0, minor = 0;
    QVERIFY(XTestQueryExtension(m_dpy, &ev, &err, &major, &minor));
    const Window focus = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(m_dpy, focus);
    XSync(m_dpy, False);
    KeyBindingsManager::setHotkeysDisabled(false);
    m_hotkeys->attachWindow(m_session.window);
    QVERIFY(m_hotkeys->manager());
    QVERIFY2(m_hotkeys->manager()->inputManager(), "the X11 backend starts on the private server");
    // Server and channel groups for the group whisper, Ann (the first to
    // log in) in "Server Admin"; every whisper packet a transmission of its
    // own, so that a list reaching nobody is refused again and again.
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.whisperTransmissionGapMs = 0;
    // A tab that reconnects is a new visit at once.
    config.newSessionOnNewHandshake = true;
    m_session.startServer(config);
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
    // Bea has a capture device too (sending only while activated): her
    // tab replies when it is the current one.
    info.nickname = QStringLiteral("Bea");
    info.identity = QStringLiteral("Bea");
    info.captureProfile = QStringLiteral("Default");
    m_session.tabs()->addServerView(info);
    m_b = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_b && m_b != m_a);
    QVERIFY(QTest::qWaitFor([&] { return m_b->treeModel()->getClientItem(m_b->getClientID()) != nullptr; }, kWaitMs));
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
        QCOMPARE(item->getUniqueIdentifier(), uidOf(m_identities.at(i)));
    }
    // Only one tab captures: Ann's.
    QVERIFY(makeCurrent(m_a));
}

void TstWhisperMainWindow::cleanupTestCase() {
    m_session.quit();
    if (m_dpy) XCloseDisplay(m_dpy);
}

void TstWhisperMainWindow::cleanup() {
    // A failed row leaves no mode, whisper or microphone behind for the
    // next.
    whispers().setAllowWhisperMode(0);
    for (ServerView* v : {m_a, m_b}) {
        if (v == nullptr) continue;
        whispers().stopWhisper(handler(v), QUuid());
        if (WhisperManager::m_instance)
            for (const QUuid& list : WhisperManager::m_instance->whisperLists().keys())
                whispers().stopWhisper(handler(v), list);
    }
    if (m_a != nullptr && m_a->getConnectStatus() == int(ServerViewBase::Established)) QVERIFY(makeCurrent(m_a));
}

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
    d->onDoneRecording({QStringLiteral("Keyboard116")}, {QStringLiteral("F5")}, QStringLiteral("F5 (Keyboard)"),
                       QString());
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
    key(XK_F5, true);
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
    key(XK_F5, false);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(handler(m_a)), kWaitMs);
    QTRY_VERIFY(!m_a->treeModel()->getClientItem(m_b->getClientID())->isOnWhisperList());
    const size_t voice = voiceFrom(m_a);
    QTRY_VERIFY_WITH_TIMEOUT(voiceFrom(m_a) > voice + 10, kWaitMs);
    const QList<double> after = listen({m_b, m_c, m_d}, QStringLiteral("after"));
    QCOMPARE(after.size(), 3);
    QVERIFY2(after[1] > kHeard, qPrintable(QString::number(after[1])));
    QVERIFY2(after[2] >= 0 && after[2] < kSilent, qPrintable(QString::number(after[2])));
}

void TstWhisperMainWindow::groupListReachesMembersOnly() {
    // Bea and Dot join Ann in "Server Admin" (the server's own change, told
    // to everyone); the list "Server Group Server Admin in All Channels"
    // reaches them and not Cid, who shares Ann's channel.
    const uint64 h = handler(m_a);
    uint64 admins = 0;
    for (const auto& [id, name, type] : m_session.server->groupList(vmx::loopback::GroupKind::Server))
        if (name == "Server Admin" && type == 1) admins = id;
    QVERIFY(admins != 0);
    for (ServerView* v : {m_b, m_d}) {
        const uint64 dbid = m_session.server->databaseIdOf(sessionOf(v));
        QVERIFY(dbid != 0);
        QVERIFY(m_session.server->addServerGroupMember(admins, dbid));
        const auto groups = m_session.server->serverGroupsOf(dbid);
        QVERIFY(std::find(groups.begin(), groups.end(), admins) != groups.end());
    }
    auto* group = new WhisperList(QStringLiteral("Admins"), WhisperList::Group, 0);
    group->groupType = 0;        // server group
    group->groupTargetMode = 0;  // in all channels
    group->targetGroupId = admins;
    group->targetGroupName = QStringLiteral("Server Admin");
    const QUuid list = addList(group);

    const size_t count = whisperCount(m_a);
    whispers().startWhisperList(h, list);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(h), kWaitMs);
    vmx::loopback::LoopbackServer::WhisperRecord record;
    QVERIFY(whisperAfter(m_a, count, &record, [](const Record& r) { return r.group; }));
    QCOMPARE(int(record.groupType), 0);
    QCOMPARE(int(record.groupMode), 0);
    QCOMPARE(record.groupTarget, quint64(admins));
    QCOMPARE(record.reached, ids({m_b, m_d}));
    const QList<double> during = listen({m_b, m_c, m_d}, QStringLiteral("group"));
    QCOMPARE(during.size(), 3);
    QVERIFY2(during[0] > kHeard, qPrintable(QString::number(during[0])));
    QVERIFY2(during[1] >= 0 && during[1] < kSilent, qPrintable(QString::number(during[1])));
    QVERIFY2(during[2] > kHeard, qPrintable(QString::number(during[2])));
    whispers().stopWhisper(h, list);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
}

void TstWhisperMainWindow::refusedUntilAllowedFromHistory() {
    // Whispers reach contacts only, and Ann is nobody's contact: Bea's
    // client refuses her whisper, her history window shows Ann blocked.
    const QString annUid = uidOf(m_identities.at(0));
    SvIdentities& contacts = *ServerViewSeams::current().identities;
    QVERIFY(!contacts.whisperContact(annUid).found);
    whispers().setAllowWhisperMode(1);
    auto* onlyBea = new WhisperList(QStringLiteral("Bea"), WhisperList::ClientsAndChannels, 0);
    onlyBea->entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QStringLiteral("Bea"), uidOf(m_identities.at(1))});
    const QUuid list = addList(onlyBea);

    const uint64 h = handler(m_a);
    const uint64 hb = handler(m_b);
    const size_t count = whisperCount(m_a);
    whispers().startWhisperList(h, list);
    vmx::loopback::LoopbackServer::WhisperRecord record;
    const std::vector<uint16_t> bea = ids({m_b});
    QVERIFY(whisperAfter(m_a, count, &record, [&](const Record& r) { return !r.group && r.clients == bea; }));
    QCOMPARE(record.reached, bea);
    const auto entry = [&]() -> QListWidgetItem* {
        WhisperHistoryWidget* w = WhisperHistoryWidget::existing(hb);
        if (w == nullptr) return nullptr;
        for (int i = 0; i < w->list()->count(); ++i)
            if (w->list()->item(i)->data(WhisperHistoryWidget::UniqueIdRole).toString() == annUid)
                return w->list()->item(i);
        return nullptr;
    };
    // Bea heard Ann in the rows before, so the entry may be there already:
    // it turns blocked, and Bea's client stops playing Ann.
    QTRY_VERIFY_WITH_TIMEOUT(entry() != nullptr && entry()->data(WhisperHistoryWidget::BlockedRole).toBool() &&
                                 !entry()->data(WhisperHistoryWidget::WhisperingRole).toBool() &&
                                 !WhisperReceiveManager::instance()->isClientWhispering(hb, m_a->getClientID()),
                             kWaitMs);
    QVERIFY(!WhisperReceiveManager::instance()->isOnAllowedList(hb, m_a->getClientID()));
    const QList<double> refused = listen({m_b}, QStringLiteral("refused"));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused[0] >= 0 && refused[0] < kSilent, qPrintable(QString::number(refused[0])));

    // Allow from the entry's menu: Ann becomes a neutral contact who may
    // whisper, and her whisper is heard from then on.
    WhisperHistoryWidget* w = WhisperHistoryWidget::existing(hb);
    QAction* allow = nullptr;
    for (QAction* a : w->menuActions(entry()))
        if (a && a->text() == QLatin1String("Allow")) allow = a;
    QVERIFY(allow);
    allow->trigger();
    const SvIdentities::WhisperContact ann = contacts.whisperContact(annUid);
    QVERIFY(ann.found && ann.whisperAllow);
    QCOMPARE(contacts.contactStatus(annUid), 2);
    QVERIFY(!entry()->data(WhisperHistoryWidget::BlockedRole).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(WhisperReceiveManager::instance()->isOnAllowedList(hb, m_a->getClientID()), kWaitMs);
    const QList<double> allowed = listen({m_b}, QStringLiteral("allowed"));
    QCOMPARE(allowed.size(), 1);
    QVERIFY2(allowed[0] > kHeard, qPrintable(QString::number(allowed[0])));
    QTRY_COMPARE_WITH_TIMEOUT(whispers().lastWhispererUid(hb), annUid, kWaitMs);

    // Blocking her again takes her off the library's list at once.
    for (QAction* a : w->menuActions(entry()))
        if (a && a->text() == QLatin1String("Block")) a->trigger();
    QVERIFY(!contacts.whisperContact(annUid).whisperAllow);
    QVERIFY(!WhisperReceiveManager::instance()->isOnAllowedList(hb, m_a->getClientID()));
    QVERIFY(contacts.setWhisperAllow(QStringLiteral("Ann"), annUid, true));

    whispers().stopWhisper(h, list);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
    whispers().setAllowWhisperMode(0);
}

void TstWhisperMainWindow::replyHotkeyWhispersBack() {
    // Bea records her reply hotkey in the dialog; pressed in her tab it
    // whispers to Ann, who whispered to her last: Cid in their channel does
    // not hear it.
    const QString annUid = uidOf(m_identities.at(0));
    const uint64 hb = handler(m_b);
    QCOMPARE(whispers().lastWhispererUid(hb), annUid);
    whispers().showWhisperDialog();
    QPointer<WhisperDialog> d = WhisperDialog::instance();
    QVERIFY(d);
    d->onDoneHistoryButtonRecording({QStringLiteral("K_72")}, {QStringLiteral("F6")}, QStringLiteral("F6 (Keyboard)"),
                                    QString());
    d->onButtonBoxClicked(d->buttonBox->button(QDialogButtonBox::Ok));
    QTRY_VERIFY(d.isNull() || !d->isVisible());
    QCOMPARE(m_prompts.asked, QStringList());
    const auto replyAction = [&](const QString& mode) -> Action* {
        auto* set = dynamic_cast<const ServerViewHotkeySet*>(m_b->hotkeySet());
        if (set == nullptr) return nullptr;
        for (const HotkeySet::Pair& pair : set->set().allPairs())
            if (pair.second && pair.second->getValue(QStringLiteral("Mode")).toString() == mode) return pair.second;
        return nullptr;
    };
    Action* press = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((press = replyAction(QStringLiteral("ActivateReply"))) != nullptr, kWaitMs);
    Action* release = replyAction(QStringLiteral("DeactivateReply"));
    QVERIFY(release);

    QVERIFY(makeCurrent(m_b));
    const size_t count = whisperCount(m_b);
    m_session.window->queueHotkeyAction(press, true);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(hb), kWaitMs);
    vmx::loopback::LoopbackServer::WhisperRecord record;
    QVERIFY(whisperAfter(m_b, count, &record));
    QVERIFY(!record.group);
    QCOMPARE(record.reached, ids({m_a}));
    const QList<double> reply = listen({m_a, m_c}, QStringLiteral("reply"));
    QCOMPARE(reply.size(), 2);
    QVERIFY2(reply[0] > kHeard, qPrintable(QString::number(reply[0])));
    QVERIFY2(reply[1] >= 0 && reply[1] < kSilent, qPrintable(QString::number(reply[1])));
    m_session.window->queueHotkeyAction(release, true);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(hb), kWaitMs);
    QVERIFY(makeCurrent(m_a));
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

    // A list of the empty channel "Parent": the voice goes to nobody, the
    // server refuses packet after packet with 0x70c, announced once; the
    // refusals right after bring no second announcement.
    auto* empty = new WhisperList(QStringLiteral("Empty"), WhisperList::ClientsAndChannels, 0);
    empty->entries.append(
        new WhisperTarget{WhisperTarget::ChannelEntry, QStringLiteral("Parent"), m_a->getServerUniqueIdentifier()});
    const QUuid parent = addList(empty);
    const int announced = played();
    const size_t count = whisperCount(m_a);
    whispers().startWhisperList(h, parent);
    const auto refusals = [&] {
        const auto all = m_session.server->whispers(sessionOf(m_a));
        return std::count_if(all.begin() + qMin(all.size(), count), all.end(),
                             [](const auto& r) { return r.error == 0x70c && r.reached.empty(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusals() >= 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(played(), announced + 1, kWaitMs);
    const auto seen = refusals();
    QTRY_VERIFY_WITH_TIMEOUT(refusals() > seen, kWaitMs);
    QCOMPARE(played(), announced + 1);
    whispers().stopWhisper(h, parent);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
}

void TstWhisperMainWindow::reconnectRestartsList() {
    // F5 held while Ann's connection goes and comes back: the list starts
    // again on the new connection and reaches Bea and Other again.
    Action* press = hotkeyAction(m_a, m_list, QStringLiteral("ActivatePushToWhisper"));
    QVERIFY(press);
    const uint64 h = handler(m_a);
    const size_t before = sessionOf(m_a);
    m_session.window->queueHotkeyAction(press, true);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(h), kWaitMs);
    // Bea lets Ann's whisper through and hears it.
    QTRY_VERIFY_WITH_TIMEOUT(WhisperReceiveManager::instance()->isOnAllowedList(handler(m_b), m_a->getClientID()),
                             kWaitMs);
    const QList<double> heardBefore = listen({m_b}, QStringLiteral("beforereconnect"));
    QVERIFY2(heardBefore.value(0) > kHeard, qPrintable(QString::number(heardBefore.value(0))));
    m_a->onDisconnectRequest(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_a->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
    QVERIFY(!whispers().isWhispering(h));
    m_a->reconnectAfterStandby();
    const bool back = QTest::qWaitFor(
        [&] {
            return m_a->getConnectStatus() == int(ServerViewBase::Established) &&
                   m_a->treeModel()->getClientItem(m_a->getClientID()) != nullptr;
        },
        kWaitMs);
    QVERIFY2(back, qPrintable(QString::number(m_a->getConnectStatus())));
    QCOMPARE(handler(m_a), h);
    QTRY_VERIFY_WITH_TIMEOUT(whispers().isWhispering(h), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sessionOf(m_a) != size_t(-1), kWaitMs);
    // A new visit with its own session: what it whispers is recorded anew.
    QVERIFY(sessionOf(m_a) != before);
    // The list may start before the new tree shows Bea and Other; its first
    // packets then name nobody until their ids are known, so the record
    // looked at is the first that reached someone.
    vmx::loopback::LoopbackServer::WhisperRecord record;
    QVERIFY(whisperAfter(m_a, 0, &record, [](const auto& r) { return !r.reached.empty(); }));
    QVERIFY(!record.group);
    QCOMPARE(record.reached, ids({m_b, m_d}));
    // Bea hears the new visit too, also when the server gave Ann her old
    // client id, which Bea's library forgot when the old visit left.
    const QList<double> heardAfter = listen({m_b}, QStringLiteral("afterreconnect"));
    QVERIFY2(heardAfter.value(0) > kHeard, qPrintable(QString::number(heardAfter.value(0))));
    // The connection loaded the tab's hotkeys anew: the release is the new
    // set's.
    Action* release = hotkeyAction(m_a, m_list, QStringLiteral("DeactivatePushToWhisper"));
    QVERIFY(release);
    m_session.window->queueHotkeyAction(release, true);
    QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
}

void TstWhisperMainWindow::pushToTalkHeldThroughWhisper() {
    // Bea talks by push-to-talk on F7. A whisper that starts and ends while
    // F7 is held leaves her microphone on: she goes on talking to her
    // channel until she lets F7 go. Without F7 the end of the whisper
    // switches the microphone off again, and a whisper started just after
    // F7 was let go keeps it on.
    const uint64 hb = handler(m_b);
    SettingsDatabase* settings = SettingsDatabase::instance();
    // The tabs' hotkey profile: the default one.
    const QString profile = HotkeyProfileNames::defaultProfile();
    const QVariant stored = settings->getValue(HotkeySet::kTable, HotkeySet::profileKey(profile));
    {
        HotkeySet set;
        set.loadProfile(profile);
        for (const QString& mode : {QStringLiteral("Down"), QStringLiteral("Up")}) {
            auto* event = new Event(1);
            event->setValue("Type", 1);
            event->setValue("Mode", mode);
            event->setValue("KeyIdentifier1", QStringLiteral("Keyboard118"));
            event->setValue("Key1", QStringLiteral("F7"));
            auto* action = new Action(320);
            action->setValue("Mode", mode == QLatin1String("Down") ? QStringLiteral("Activate") : QStringLiteral("Deactivate"));
            action->setValue("Auto", true);
            action->setValue("Profile", QStringLiteral("Default"));
            set.add(event, action);
        }
        set.saveProfile(profile);
    }
    m_session.tabs()->refreshHotkeys();
    const auto restore = qScopeGuard([&] {
        key(XK_F7, false);
        if (stored.isValid())
            settings->setValue(HotkeySet::kTable, HotkeySet::profileKey(profile), stored);
        else
            settings->remove(HotkeySet::kTable, HotkeySet::profileKey(profile));
        m_session.tabs()->refreshHotkeys();
    });
    auto* toAnn = new WhisperList(QStringLiteral("Ann only"), WhisperList::ClientsAndChannels, 0);
    toAnn->entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QStringLiteral("Ann"), uidOf(m_identities.at(0))});
    const QUuid list = addList(toAnn);
    QVERIFY(makeCurrent(m_b));
    const auto inputOff = [hb] {
        int value = -1;
        return vmxclient_getClientSelfVariableAsInt(hb, client_input_deactivated, &value) == 0 ? value : -1;
    };
    const auto whisperingMark = [&] {
        TreeItem* own = m_b->treeModel()->getClientItem(m_b->getClientID());
        return own != nullptr && own->isWhispering();
    };
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 1, kWaitMs);

    key(XK_F7, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 0, kWaitMs);
    whispers().startWhisperList(hb, list);
    QTRY_VERIFY_WITH_TIMEOUT(whisperingMark(), kWaitMs);
    whispers().stopWhisper(hb, list);
    // The end of the whisper (after the release delay) clears the mark.
    QTRY_VERIFY_WITH_TIMEOUT(!whisperingMark(), kWaitMs);
    QCOMPARE(inputOff(), 0);
    const size_t voice = voiceFrom(m_b);
    QTRY_VERIFY_WITH_TIMEOUT(voiceFrom(m_b) > voice + 10, kWaitMs);
    key(XK_F7, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 1, kWaitMs);

    whispers().startWhisperList(hb, list);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 0, kWaitMs);
    whispers().stopWhisper(hb, list);
    QTRY_VERIFY_WITH_TIMEOUT(!whisperingMark(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 1, kWaitMs);

    // A whisper started while the release of F7 is still delayed is not
    // cut off when the delay runs out: Ann hears far more than the delay.
    key(XK_F7, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 0, kWaitMs);
    key(XK_F7, false);
    QTRY_VERIFY_WITH_TIMEOUT(!m_b->isPushToTalkHeld(), kWaitMs);
    if (inputOff() != 0) QSKIP("the release delay ran out before the whisper could start");
    const size_t whispered = whisperCount(m_b);
    whispers().startWhisperList(hb, list);
    QTRY_VERIFY_WITH_TIMEOUT(whisperingMark(), kWaitMs);
    // 50 packets are a second of voice, the delay is 300 ms.
    QTRY_VERIFY_WITH_TIMEOUT(whisperCount(m_b) > whispered + 50, kWaitMs);
    QCOMPARE(inputOff(), 0);
    whispers().stopWhisper(hb, list);
    QTRY_VERIFY_WITH_TIMEOUT(!whisperingMark(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(inputOff(), 1, kWaitMs);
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
