// What each hotkey action does on the tab it reaches, the own-status slots
// behind the away, mute, recording and whisper-blocking actions, and the
// chat line's wiring to the chat tabs and the tab's sends: the real window with doubles at its seams and tab doubles holding real
// library handlers (input hardware comes from a capture device opened on
// the file sound backend).

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <thread>

#include <vmxclient/vmxclient.h>

#include "foundation/channelpasswordcache.h"
#include "foundation/uilog.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/statusdisplay.h"
#include "shell/statuswhisperdisplay.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// A tab without a connection behind it: the getters hand out public fields that a case sets
// directly, and the commands append one readable line each to calls. Some commands also change the
// matching field (away, capture profile, hotkey profile, the two mutes), so a second press in the
// same case sees the state the first one left. Flags are printed as numbers, so true reads 1 and
// false reads 0 in the expected strings.
class DoubleView : public StandInServerView {
public:
    // Stays 0 while the window is being constructed; build() fills it in afterwards with a real
    // library handler, which library calls on this tab then use.
    uint64 handler = 0;
    // A fresh tab counts as connected, so a case that needs another state has to set it after
    // build().
    int status = Established;
    QList<const Action*> hotkeys;
    QStringList calls;
    int away = 0;
    bool inputMuted = false;
    bool outputMuted = false;
    QString capture = QStringLiteral("Default");
    QString previousCapture;
    QString playback = QStringLiteral("Default");
    QString hotkeyProfile;
    QString bookmark;
    uint64 ownChannel = 0;
    uint64 lastVisited = 0;
    QList<ChannelEntry> tree;
    QHash<QString, int> neededPermissions;
    bool talkPowerTooLow = false;
    // Plain pointers that the view does not delete itself. selfMenu() creates the actions with the
    // view as parent, which ties their lifetime to it.
    QList<QAction*> ownActions;
    QList<QAction*> getSelfActions() const override { return ownActions; }

    uint64 getServerConnectionHandlerID() const override { return handler; }
    int getConnectStatus() const override { return status; }
    int getAwayStatus() const override { return away; }
    // An empty message still leaves the blank after the flag, so switching away on without a
    // message is recorded as "away 1 " with a trailing space. The field changes as well, which
    // lets the next toggle see the tab as away.
    void setAway(bool on, const QString& message) override {
        away = on ? 1 : 0;
        calls << QStringLiteral("away %1 %2").arg(on).arg(message);
    }
    // The window asks this with a pointer and a serial number it noted earlier. The pointer passed
    // in is compared but not dereferenced, and the serial is read from the action in the list, so
    // an outdated pointer can be asked about without touching freed memory. Both must match,
    // because a new action can be placed at the address of an old one.
    bool holdsHotkeyAction(const Action* action, quint64 serial) const override {
        for (const Action* held : hotkeys)
            if (held == action && held->serial() == serial) return true;
        return false;
    }
    QString getCaptureProfileName() const override { return capture; }
    QString getPreviousCaptureProfileName() const override { return previousCapture; }
    QString getPlaybackProfileName() const override { return playback; }
    QString getHotkeyProfileName() const override { return hotkeyProfile; }
    QString getBookmarkUuid() const override { return bookmark; }
    // The old name has to be saved before it is overwritten, otherwise the previous and the
    // current profile would be equal and a toggle would have nothing to return to. An empty name
    // is accepted like any other and is recorded as "capture " with a trailing blank.
    void setCaptureProfile(const QString& name) override {
        previousCapture = capture;
        capture = name;
        calls << QStringLiteral("capture ") + name;
    }
    // Records the name without changing playback, so the tab keeps reporting "Default" however
    // often a case switches the playback profile.
    void setPlaybackProfile(const QString& name) override { calls << QStringLiteral("playback ") + name; }
    void setHotkeyProfile(const QString& name) override {
        hotkeyProfile = name;
        calls << QStringLiteral("hotkeys ") + name;
    }
    // Nothing but the call is recorded. The local microphone flag that the push-to-talk cases read
    // through isLocalMicrophone() is not kept by this double; it comes from the base class.
    void setInputDeactivated(bool off) override { calls << QStringLiteral("inputDeactivated %1").arg(off); }
    void deactivateInputDelayed() override { calls << QStringLiteral("deactivateDelayed"); }
    bool isInputMuted() const override { return inputMuted; }
    void setInputMuted(bool muted) override {
        inputMuted = muted;
        calls << QStringLiteral("inputMuted %1").arg(muted);
    }
    bool isOutputMuted() const override { return outputMuted; }
    void setOutputMuted(bool muted) override {
        outputMuted = muted;
        calls << QStringLiteral("outputMuted %1").arg(muted);
    }
    void setSoundPackName(const QString& name) override { calls << QStringLiteral("soundpack ") + name; }
    void renameOwnClient(const QString& name) override { calls << QStringLiteral("rename ") + name; }
    void grantNextTalkPower() override { calls << QStringLiteral("grantNext"); }
    void revokeAllAndGrantNextTalkPower() override { calls << QStringLiteral("revokeAll"); }
    void onRequestClientTalkPower(bool on) override { calls << QStringLiteral("requestTalkPower %1").arg(on); }
    bool isTalkPowerTooLow() const override { return talkPowerTooLow; }
    // "Lobby" is the one channel that exists here. Any other name returns false after being
    // recorded, which is how missingTargetsAreLogged() makes the window report a failed file
    // browser.
    bool showChannelFileBrowser(const QString& channel) override {
        calls << QStringLiteral("filebrowser ") + channel;
        return channel == QLatin1String("Lobby");
    }
    uint64 getCurrentChannelID() const override { return ownChannel; }
    uint64 getLastVisitedChannelID() const override { return lastVisited; }
    QList<ChannelEntry> channelsInTreeOrder() const override { return tree; }
    // A name that was not inserted yields 0. channelSwitch() inserts 1 for the two ignore
    // permissions when the case is allowed to pass passwords and full channels.
    int getNeededPermission(const QString& name) const override { return neededPermissions.value(name); }
    // The client id and the last flag are dropped, so the channel cases verify the target channel
    // and nothing else about the request.
    void onMoveClientRequest(anyID, uint64 channel, bool) override { calls << QStringLiteral("move %1").arg(channel); }
    // Name and text are filled in by one arg() call, so a percent sequence inside the name cannot
    // be taken for the place of the text.
    void sendPrivateTextMessage(uint64 client, const QString& name, const QString& text) override {
        calls << QStringLiteral("private %1 %2: %3").arg(client).arg(name, text);
    }
    void sendChannelTextMessage(uint64 channel, const QString& text) override {
        calls << QStringLiteral("channel %1: %2").arg(channel).arg(text);
    }
    void sendServerTextMessage(const QString& text) override { calls << QStringLiteral("server: ") + text; }
    void sendOfflineMessageIfOutOfView(const QString& name, const QString& text) override {
        calls << QStringLiteral("offline %1: %2").arg(name, text);
    }
    void onChannelCommander(bool on) override { calls << QStringLiteral("commander %1").arg(on); }
    void refreshOwnClient() override { calls << QStringLiteral("refreshOwn"); }
    void reconnectAfterStandby() override { calls << QStringLiteral("reconnect"); }
    void loadInfoFrameStyle(const QString& name) override { calls << QStringLiteral("infoStyle ") + name; }
    void setCloseAfterDisconnect(bool close) override { calls << QStringLiteral("closeAfter %1").arg(close); }
    void onDisconnectRequest(bool) override { calls << QStringLiteral("disconnect"); }
};

// Counts refreshes instead of reloading anything. The counter is not reset at the end of build(),
// so a refresh during start-up would show up in the totals that hotkeyProfileReloadsTheTabs()
// compares.
class DoubleManager : public StandInServerViewManager {
public:
    explicit DoubleManager(QWidget* parent) : StandInServerViewManager(parent) {}
    void refreshHotkeys() override { ++refreshes; }
    int refreshes = 0;
};

// One list shared by the doubles of the window-wide services, so the order of calls across
// different services can be compared. The tab doubles keep their own lists. The doubles hold a
// plain pointer to it; build() therefore empties the list and leaves the object in place.
struct Journal {
    QStringList calls;
};

// Plays the whisper manager. Starts and stops go to the journal, while whispering, lastWhisperer
// and mode are set by the cases to choose the situation the window finds. Starting a whisper does
// not set whispering by itself.
class DoubleWhispers : public WhisperSeam {
public:
    explicit DoubleWhispers(Journal* j) : journal(j) {}
    bool isWhispering(uint64) const override { return whispering; }
    void startWhisperList(uint64, const QUuid& list) override { journal->calls << "whisperList " + list.toString(); }
    void startWhisperReply(uint64, const QString& uid) override { journal->calls << "whisperReply " + uid; }
    // A null list is written as the word "null", since that is the form in which the window ends a
    // reply. A stop with a real list prints its uuid, so the expected strings tell the two kinds
    // of stop apart.
    void stopWhisper(uint64, const QUuid& list) override {
        journal->calls << QStringLiteral("stopWhisper %1").arg(list.isNull() ? QStringLiteral("null") : list.toString());
    }
    QString lastWhispererUid(uint64) const override { return lastWhisperer; }
    int allowWhisperMode() const override { return mode; }
    // The new mode is stored before the listener runs, so a listener that asks allowWhisperMode()
    // gets the new value. Setting the mode that is already active is journalled but not announced.
    // Going from 1 to 2 journals "allowMode 2" and calls the listener with (2, 1).
    void setAllowWhisperMode(int newMode) override {
        journal->calls << QStringLiteral("allowMode %1").arg(newMode);
        const int old = mode;
        mode = newMode;
        if (old != newMode && listener) listener(newMode, old);
    }
    void setModeChangedListener(std::function<void(int, int)> l) override { listener = std::move(l); }
    // Kept so that a case can call it and thereby pretend that a whisper arrived on a given
    // handler.
    void setWhisperReceivedListener(std::function<void(uint64)> l) override { whisperListener = std::move(l); }
    void showWhisperDialog() override { journal->calls << QStringLiteral("whisperDialog"); }
    void setApplicationClosing() override { journal->calls << QStringLiteral("applicationClosing"); }
    void showWhisperHistory(uint64 handler) override { journal->calls << QStringLiteral("whisperHistory %1").arg(handler); }
    std::function<void(uint64)> whisperListener;

    Journal* journal;
    bool whispering = false;
    QString lastWhisperer;
    // The cases start with whispers allowed. Toggling or activating the block from here journals
    // "allowMode 2", and deactivating it has nothing to do.
    int mode = 1;
    std::function<void(int, int)> listener;
};

class DoubleSound3D : public Sound3DSeam {
public:
    explicit DoubleSound3D(Journal* j) : journal(j) {}
    void set3DSoundEnabled(bool on) override { journal->calls << QStringLiteral("3d %1").arg(on); }
    void toggle3DSound() override { journal->calls << QStringLiteral("3d toggle"); }
    Journal* journal;
};

class DoubleVolume : public MasterVolumeSeam {
public:
    explicit DoubleVolume(Journal* j) : journal(j) {}
    bool isEnabled() const override { return enabled; }
    void increaseVolume() override { journal->calls << QStringLiteral("volume up"); }
    void decreaseVolume() override { journal->calls << QStringLiteral("volume down"); }
    Journal* journal;
    // The calls below are journalled regardless of this flag, so an empty journal with the flag
    // off proves that the window asked isEnabled() first.
    bool enabled = true;
};

class DoubleRecorder : public RecorderSeam {
public:
    explicit DoubleRecorder(Journal* j) : journal(j) {}
    bool isRecording(uint64 h) const override { return recording.contains(h); }
    // The path is noted for each start that gets here, also when keepRecording is off and the
    // handler is not marked as recording. With it on, isRecording() turns true for that handler,
    // and a second start on the same tab has to be stopped by the window before it reaches this
    // method.
    void startVoiceRecording(uint64 h, const QString& path) override {
        if (keepRecording) recording.insert(h);
        files << path;
        journal->calls << QStringLiteral("record");
    }
    void stopVoiceRecording(uint64 h) override {
        recording.remove(h);
        journal->calls << QStringLiteral("stop record");
    }
    Journal* journal;
    QSet<uint64> recording;
    QStringList files;
    bool keepRecording = true;
};

// Holds its state in a plain field instead of the journal, so a case looks at the result of muting
// and not at the calls that led there.
class DoubleNotifications : public NotificationsSeam {
public:
    bool soundsMuted() const override { return muted; }
    void setSoundsMuted(bool m) override { muted = m; }
    bool muted = false;
};

class DoubleBookmarks : public BookmarksSeam {
public:
    explicit DoubleBookmarks(Journal* j) : journal(j) {}
    // The last number is the new-tab flag: "connect <uuid> 0" stays in the current tab and
    // "connect <uuid> 1" opens another.
    void connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase*) override {
        journal->calls << QStringLiteral("connect %1 %2").arg(uuid.toString()).arg(newTab);
    }
    // The away dialog: runs `whileOpen` (what happens while it is up), then
    // answers with `answer` (accepted when set).
    bool runAwayDialog(QWidget*, QString* message) override {
        // The callback may delete the window that is waiting for this answer. This object survives
        // that because the test class holds a shared pointer of its own, so reading answer
        // afterwards is still valid.
        if (whileOpen) whileOpen();
        // An unset answer stands for a cancelled dialog and leaves the message untouched. An empty
        // string is different: it counts as accepted.
        if (!answer) return false;
        *message = *answer;
        return true;
    }
    Journal* journal;
    std::function<void()> whileOpen;
    std::optional<QString> answer;
};

class DoubleStyleHelper : public StyleSheetHelperSeam {
public:
    explicit DoubleStyleHelper(Journal* j) : journal(j) {}
    void destroy() override { journal->calls << QStringLiteral("stylehelper destroyed"); }
    Journal* journal;
};

class DoubleStatusModel : public StatusModelSeam {
public:
    QStringList awayPresets() const override { return {QStringLiteral("Lunch")}; }
    // A name other than "Lunch" gives an empty message, so a case that expects "back at two" also
    // shows that the window looked the preset up by its entry text.
    QString awayPresetMessage(const QString& name) const override {
        return name == QLatin1String("Lunch") ? QStringLiteral("back at two") : QString();
    }
};

class DoubleProfiles : public ProfileSeam {
public:
    QString getDefaultProfile(const QString&) const override { return QStringLiteral("Default"); }
    // "Headset" exists for the kind "Playback" alone. That makes it a valid target for the
    // playback toggle, while "Nowhere" is in no list and has to be refused.
    QStringList getProfileNames(const QString& kind) const override {
        return kind == QLatin1String("Playback") ? QStringList{"Default", "Headset"} : QStringList{"Default"};
    }
};

// Stands for the chat tab area. There is one pending input text for all tabs, tabs are plain
// records in existing, and output lands in appended as "mode/target html", for example "2/12 "
// followed by the markup.
class DoubleChatTabs : public ChatTabsSeam {
public:
    bool currentTab(Tab* tab) const override {
        // Without a current tab the caller's record stays as it was, so the return value must be
        // checked before the record is used.
        if (!hasTab) return false;
        *tab = current;
        return true;
    }
    // Server handler, mode and target must all agree. The name and the cut-off flag of a tab play
    // no part in finding it.
    bool findTab(uint64 handler, int mode, uint64 target) const override {
        for (const Tab& t : existing)
            if (t.serverConnectionHandlerID == handler && t.mode == mode && t.targetID == target) return true;
        return false;
    }
    int count() const override { return existing.size(); }
    void appendHtml(uint64, int mode, uint64 target, const QString& html) override {
        appended << QStringLiteral("%1/%2 %3").arg(mode).arg(target).arg(html);
    }
    // Copies the pending text as it is at this moment and does not clear it. The caller therefore
    // has to add to the history before it empties the chat line, or an empty entry would be
    // stored.
    void addCurrentInputToHistory() override { history << pending; }
    void setCurrentInputText(const QString& text) override { pending = text; }
    QString currentInputText() const override { return pending; }
    // The direction asked for is ignored and the newest entry is returned. With an empty history
    // the index is -1, for which value() gives a null string.
    QString historyEntry(int) override { return history.value(history.size() - 1); }
    void reloadChatStyles(const QString& name) override { reloadedStyles << name; }
    QStringList reloadedStyles;

    bool hasTab = true;
    Tab current;
    QList<Tab> existing;
    QStringList appended;
    QStringList history;
    QString pending;
};

class DoubleUpdater : public UpdaterSeam {
public:
    explicit DoubleUpdater(Journal* j) : journal(j) {}
    bool exists() const override { return running; }
    // The callback is run before this method returns, so whatever the window does after a finished
    // check has already happened when the slot under test comes back. An empty callback is
    // allowed.
    void checkForUpdate(QWidget*, bool automatic, bool news, std::function<void()> done) override {
        journal->calls << QStringLiteral("update check %1 %2").arg(automatic).arg(news);
        if (done) done();
    }
    Journal* journal;
    bool running = false;  // another check is under way
};

// Keeps the listener the window installs, so that logIndicators() can feed in log levels,
// including from another thread.
class DoubleClientLog : public ClientLogSeam {
public:
    void setNewMessageListener(std::function<void(int)> l) override { listener = std::move(l); }
    std::function<void(int)> listener;
};

class DoubleRemoteImages : public RemoteImageSeam {
public:
    void setHosterGfxListener(std::function<void(uint64, const QString&)> l) override { listener = std::move(l); }
    std::function<void(uint64, const QString&)> listener;
};

// The factory for the tab manager runs inside the window's constructor and captures nothing, so it
// gets the tab count and hands back its objects through these three variables. The pointers do not
// own anything: they must be dropped when the window goes.
int s_tabs = 1;
DoubleManager* s_manager = nullptr;
QList<DoubleView*> s_views;

using Params = QHash<QString, QVariant>;

// "Mode" is written first and the other values after it, so an entry called "Mode" in the extra
// values would win. The remaining keys are distinct, which makes the undefined iteration order of
// the hash harmless.
Action makeAction(int type, const QString& mode, const Params& more = {}) {
    Action action(type);
    action.setValue(QStringLiteral("Mode"), mode);
    for (auto it = more.cbegin(); it != more.cend(); ++it) action.setValue(it.key(), it.value());
    return action;
}

// Both are in the lower-case, braced form that QUuid::toString() produces. The expected strings
// append them unchanged, so another spelling of the same uuid would not compare equal.
const QString kBookmark = QStringLiteral("{6a1c3b52-7d9e-4f0a-8b21-3c4d5e6f7a80}");
const QString kList = QStringLiteral("{0b1c2d3e-4f50-4617-8829-3a4b5c6d7e8f}");

}  // namespace

// Most cases follow one pattern: build() creates a window with fresh doubles, press() or a direct
// slot call sets something off, and the recorded calls are compared as a whole list, so an extra
// call fails as much as a missing one. Cases share the settings database and some static state,
// which is why several of them restore values before they finish.
class WindowActionsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    MainWindow* m_window = nullptr;
    Journal m_journal;
    std::shared_ptr<DoubleWhispers> m_whispers;
    std::shared_ptr<DoubleVolume> m_volume;
    std::shared_ptr<DoubleRecorder> m_recorder;
    std::shared_ptr<DoubleNotifications> m_notifications;
    std::shared_ptr<DoubleChatTabs> m_chat;
    std::shared_ptr<DoubleClientLog> m_clientLog;
    std::shared_ptr<DoubleRemoteImages> m_remoteImages;
    std::shared_ptr<DoubleUpdater> m_updater;
    std::shared_ptr<DoubleBookmarks> m_bookmarks;
    // What the double for the text prompt writes into the caller's text, together with the
    // accepted flag below. privilegeKey() sets both before it calls the slot.
    QString m_typedKey;
    bool m_keyGiven = false;
    QStringList m_log;

    // Has to do its work in this order: the tab count and the seams must be in place before the
    // window is constructed, because construction already calls the factory below. The tabs get
    // their library handlers after that, and whatever start-up recorded is thrown away last.
    void build(int tabs) {
        s_tabs = tabs;
        m_journal.calls.clear();
        MainWindowSeams seams;
        m_whispers = std::make_shared<DoubleWhispers>(&m_journal);
        m_volume = std::make_shared<DoubleVolume>(&m_journal);
        m_recorder = std::make_shared<DoubleRecorder>(&m_journal);
        m_notifications = std::make_shared<DoubleNotifications>();
        seams.whispers = m_whispers;
        seams.masterVolume = m_volume;
        seams.recorder = m_recorder;
        seams.notifications = m_notifications;
        m_chat = std::make_shared<DoubleChatTabs>();
        seams.chatTabs = m_chat;
        m_clientLog = std::make_shared<DoubleClientLog>();
        m_remoteImages = std::make_shared<DoubleRemoteImages>();
        seams.clientLog = m_clientLog;
        seams.remoteImages = m_remoteImages;
        m_updater = std::make_shared<DoubleUpdater>(&m_journal);
        seams.updater = m_updater;
        // The prepared text is handed over even when the prompt counts as cancelled. A case can
        // thus check that the window goes by the return value and does not pick up text from a
        // cancelled prompt.
        seams.askText = [this](QWidget*, const QString& title, const QString&, QString* text) {
            m_journal.calls << QStringLiteral("asked ") + title;
            *text = m_typedKey;
            return m_keyGiven;
        };
        seams.sound3D = std::make_shared<DoubleSound3D>(&m_journal);
        m_bookmarks = std::make_shared<DoubleBookmarks>(&m_journal);
        seams.bookmarks = m_bookmarks;
        seams.styleSheetHelper = std::make_shared<DoubleStyleHelper>(&m_journal);
        seams.statusModel = std::make_shared<DoubleStatusModel>();
        seams.profiles = std::make_shared<DoubleProfiles>();
        seams.makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
            // The window is the parent of the manager. Tabs the base class may have brought along
            // are taken out first, so that index i in the manager and index i in s_views are the
            // same tab.
            s_manager = new DoubleManager(window);
            while (s_manager->count() > 0) s_manager->removeTab(0);
            s_views.clear();
            for (int i = 0; i < s_tabs; ++i) {
                auto* view = new DoubleView;
                s_views.append(view);
                s_manager->addTab(view, QStringLiteral("Tab %1").arg(i));
            }
            return s_manager;
        };
        // The window picks its services up from this global set, so the assignment must come
        // before the constructor on the next line.
        MainWindowSeams::current() = seams;
        m_window = new MainWindow;
        // Each tab gets a handler of its own from the library, where 0 means success. The handlers
        // are real but not connected to any server, so requests sent through them can be refused.
        for (DoubleView* view : s_views) QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &view->handler), 0u);
        // The window's own refreshes at start-up are not what the cases look at.
        flush();
        // Emptying the lists has to wait until the queue has been run, since refreshes queued by
        // the constructor would otherwise be recorded afterwards and appear in the first
        // comparison.
        for (DoubleView* view : s_views) view->calls.clear();
        m_journal.calls.clear();
    }

    // Opens the file backend's capture device: input hardware becomes 1.
    void openCapture(DoubleView* view) {
        // The device belongs to the tab's handler, so this works after build() and not before.
        // Push-to-talk and whisper starts need it; the cases without it show that such a press
        // does nothing.
        QCOMPARE(vmxclient_openCaptureDevice(view->handler, "file", nullptr), 0u);
    }

    // Runs everything queued so far (zero timers run in order).
    void flush() {
        // Posts a zero timer of its own and waits until it fires, at which point zero timers
        // posted earlier have had their turn. Work that those timers post in turn is not waited
        // for. The window is the timer's context object, so it must exist for the flag to be set
        // at all.
        bool done = false;
        QTimer::singleShot(0, m_window, [&done] { done = true; });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 60000));
    }

    // One pass of the hotkey thread: the action bound in view 0.
    void press(Action& action, int view = 0) {
        // The binding must be in place before the action is queued, because the window can ask
        // holdsHotkeyAction() when it comes to run it. The list keeps a pointer to the caller's
        // action, so that action has to live until flush() has returned. The view argument chooses
        // where the action is bound and does not change the current tab.
        s_views[view]->hotkeys = {&action};
        m_window->queueHotkeyAction(&action, true);
        flush();
    }

    // Compares the whole text including the ampersands and returns the first hit, or null when
    // there is none. Some actions change their text when triggered, so look them up before the
    // trigger and keep the pointer.
    QAction* windowAction(const QString& text) const {
        for (QAction* action : m_window->findChildren<QAction*>())
            if (action->text() == text) return action;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // Set once before the first window is built, so the settings the cases write stay in a
        // temporary directory. encodeName() gives the bytes the environment needs for a path with
        // non-ASCII characters.
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_log << text; });
    }
    // The observer captures this object and has to be removed before it is destroyed, or a later
    // log line would call into freed memory.
    void cleanupTestCase() { uilog::setObserverForTesting({}); }

    void init() { m_log.clear(); }

    void cleanup() {
        // quitWhileTheAwayDialogIsOpen() deletes the window itself and destroys the handlers
        // first, so there is nothing left to do in that case.
        if (m_window == nullptr) return;
        // The handler numbers are stored in the views, which go with the window, so the library
        // handlers must be destroyed before the window is deleted.
        for (DoubleView* view : s_views) vmxclient_destroyServerConnectionHandler(view->handler);
        delete m_window;
        m_window = nullptr;
        s_views.clear();
        // The flag is static and would outlive the window. Left on by the password prompt row of
        // connectIsHeldBack(), it would hold back connects in the cases that follow.
        ServerViewBase::setModalPromptShown(false);
    }

    // One action on a tab: the calls the tab gets. "capture" opens the
    // capture device first (input hardware 1).
    void onTheTab_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Params>("params");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QStringList>("calls");

        // The push-to-talk and whisper rows carry this extra value; rows for other actions pass
        // their own or none.
        const Params all{{"Profile", "All"}};
        QTest::newRow("push-to-talk on") << 320 << "Activate" << all << true << QStringList{"inputDeactivated 0"};
        QTest::newRow("push-to-talk without input hardware") << 320 << "Activate" << all << false << QStringList{};
        QTest::newRow("push-to-talk off, no hardware check")
            << 320 << "Deactivate" << all << false << QStringList{"deactivateDelayed"};
        QTest::newRow("push-to-talk toggle from off") << 320 << "Toggle" << all << true
                                                      << QStringList{"inputDeactivated 0"};
        // A different action type leads to the same call as the push-to-talk toggle from off, and
        // this row also opens the capture device.
        QTest::newRow("local mute toggle is push-to-talk")
            << 48 << "ToggleLocalMute" << Params{} << true << QStringList{"inputDeactivated 0"};
        QTest::newRow("microphone mute") << 48 << "Mute" << Params{} << false << QStringList{"inputMuted 1"};
        QTest::newRow("microphone unmute") << 48 << "Unmute" << Params{} << false << QStringList{"inputMuted 0"};
        QTest::newRow("microphone toggle") << 48 << "Toggle" << Params{} << false << QStringList{"inputMuted 1"};
        QTest::newRow("speaker toggle") << 64 << "Toggle" << Params{} << false << QStringList{"outputMuted 1"};
        QTest::newRow("speaker unknown mode") << 64 << "Louder" << Params{} << false << QStringList{};
        QTest::newRow("capture profile activate")
            << 272 << "Activate" << Params{{"Profile", "Music"}} << false << QStringList{"capture Music"};
        // The double starts on the capture profile "Default", so activating that name is no
        // change. Deactivating it in the next row is one: the tab is switched to the empty name,
        // hence the trailing blank in the expected call.
        QTest::newRow("capture profile activate current: nothing")
            << 272 << "Activate" << Params{{"Profile", "Default"}} << false << QStringList{};
        QTest::newRow("capture profile deactivate current")
            << 272 << "Deactivate" << Params{{"Profile", "Default"}} << false << QStringList{"capture "};
        QTest::newRow("playback toggle to a known profile")
            << 288 << "Toggle" << Params{{"Profile", "Headset"}} << false << QStringList{"playback Headset"};
        QTest::newRow("playback toggle to an unknown profile")
            << 288 << "Toggle" << Params{{"Profile", "Nowhere"}} << false << QStringList{};
        QTest::newRow("hotkey profile activate")
            << 304 << "Activate" << Params{{"Profile", "Gaming"}} << false << QStringList{"hotkeys Gaming"};
        QTest::newRow("sound pack") << 368 << "Activate" << Params{{"Soundpack", "Quiet"}} << false
                                    << QStringList{"soundpack Quiet"};
        QTest::newRow("rename") << 416 << "Rename" << Params{{"Target", "Bob"}} << false << QStringList{"rename Bob"};
        QTest::newRow("grant talk power") << 432 << "GrantNextTalkPower" << Params{} << false
                                          << QStringList{"grantNext"};
        QTest::newRow("request talk power") << 432 << "RequestTalkPower" << Params{} << false
                                            << QStringList{"requestTalkPower 1"};
        QTest::newRow("revoke all and grant next") << 432 << "RevokeAllAndGrantNext" << Params{} << false
                                                   << QStringList{"revokeAll"};
        QTest::newRow("file browser") << 464 << "Filebrowser" << Params{{"Target", "Lobby"}} << false
                                      << QStringList{"filebrowser Lobby"};
        // The tab sees no more than the refresh of the own client; the start of the whisper goes
        // to the journal and is checked in windowServices(). Without input hardware even the
        // refresh is missing, whereas stopping refreshes without any hardware.
        QTest::newRow("whisper list with input") << 384 << "Activate" << Params{{"Uuid", kList}, {"Profile", "All"}}
                                                 << true << QStringList{"refreshOwn"};
        QTest::newRow("whisper list without input hardware")
            << 384 << "Activate" << Params{{"Uuid", kList}, {"Profile", "All"}} << false << QStringList{};
        QTest::newRow("whisper stop") << 384 << "Deactivate" << Params{{"Uuid", kList}, {"Profile", "All"}} << false
                                      << QStringList{"refreshOwn"};
    }
    void onTheTab() {
        QFETCH(int, type);
        QFETCH(QString, mode);
        QFETCH(Params, params);
        QFETCH(bool, capture);
        QFETCH(QStringList, calls);
        // The tab must exist before the capture device can be opened on its handler, and the
        // device must be open before the press, because the press is what looks at the input
        // hardware.
        build(1);
        if (capture) openCapture(s_views[0]);
        Action action = makeAction(type, mode, params);
        press(action);
        QCOMPARE(s_views[0]->calls, calls);
    }

    // The first press finds the local microphone flag off and turns the input on at once; the
    // second finds it on, clears it and ends through the delayed deactivation. The expected list
    // therefore holds two different calls, not one call with two values.
    void pushToTalkTogglesWithTheLocalMicrophone() {
        build(1);
        openCapture(s_views[0]);
        Action toggle = makeAction(320, QStringLiteral("Toggle"), {{"Profile", "All"}});
        press(toggle);
        QVERIFY(s_views[0]->isLocalMicrophone());
        press(toggle);
        QVERIFY(!s_views[0]->isLocalMicrophone());
        QCOMPARE(s_views[0]->calls, (QStringList{"inputDeactivated 0", "deactivateDelayed"}));
    }

    // The whisper keeps the microphone open; the flag still goes.
    void releaseWhileWhisperingLeavesTheMicrophoneOn() {
        build(1);
        openCapture(s_views[0]);
        Action on = makeAction(320, QStringLiteral("Activate"), {{"Profile", "All"}});
        Action off = makeAction(320, QStringLiteral("Deactivate"), {{"Profile", "All"}});
        press(on);
        // Set by hand between press and release, so the release is the first action that meets a
        // running whisper. The call list must still hold just the entry of the press.
        m_whispers->whispering = true;
        press(off);
        QCOMPARE(s_views[0]->calls, QStringList{"inputDeactivated 0"});
        QVERIFY(!s_views[0]->isLocalMicrophone());
    }

    // Services of the window as a whole, reached through its seams.
    void windowServices_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Params>("params");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("volume up") << 480 << "Increase" << Params{} << false << QStringList{"volume up"};
        QTest::newRow("volume down") << 480 << "Decrease" << Params{} << false << QStringList{"volume down"};
        QTest::newRow("3D on") << 592 << "Activate" << Params{} << false << QStringList{"3d 1"};
        QTest::newRow("3D off") << 592 << "Deactivate" << Params{} << false << QStringList{"3d 0"};
        QTest::newRow("3D toggle") << 592 << "Toggle" << Params{} << false << QStringList{"3d toggle"};
        QTest::newRow("style helper off") << 576 << "Deactivate" << Params{} << false
                                          << QStringList{"stylehelper destroyed"};
        // The tail "PushToWhisper" in the mode leads to the same start as a plain activation: the
        // journal shows the list's uuid after "whisperList ". The capture device is needed here
        // too.
        QTest::newRow("whisper list") << 384 << "ActivatePushToWhisper" << Params{{"Uuid", kList}, {"Profile", "All"}}
                                      << true << QStringList{"whisperList " + kList};
        QTest::newRow("whisper reply stops with a null list")
            << 384 << "DeactivateReply" << Params{{"Profile", "All"}} << false << QStringList{"stopWhisper null"};
        // The double has no last whisperer at first, so there is nobody to reply to although input
        // hardware is present. disabledVolumeAndReplyWithoutWhisperer() sets one and gets the
        // reply.
        QTest::newRow("push-to-reply without a whisperer: nothing")
            << 384 << "ActivateReplyPushToWhisper" << Params{{"Profile", "All"}} << true << QStringList{};
        QTest::newRow("push-to-reply release stops the reply")
            << 384 << "DeactivateReplyPushToWhisper" << Params{{"Profile", "All"}} << false
            << QStringList{"stopWhisper null"};
        // A stored "Uuid" that is no uuid names no list; the release must
        // not reach the manager as the reply's stop.
        for (const char* forged : {"", "not-a-uuid", "{00000000-0000-0000-0000-000000000000}",
                                   "<script>alert(1)</script>", "{10000000-0000-0000-0000-00000000000\xe2\x80\xae" "1}"}) {
            // Each stored text gives two rows, one for each mode that ends a list whisper. A text
            // that parses to the null uuid would look just like the reply's stop, "stopWhisper
            // null", so the journal has to stay empty. In the last text the literal is split in
            // two because a hex escape takes in all hex digits that follow, and the final 1 would
            // otherwise become part of it.
            QTest::addRow("list release with Uuid \"%s\": nothing", forged)
                << 384 << "DeactivatePushToWhisper" << Params{{"Uuid", QString::fromUtf8(forged)}, {"Profile", "All"}}
                << false << QStringList{};
            QTest::addRow("list toggle-off with Uuid \"%s\": nothing", forged)
                << 384 << "Deactivate" << Params{{"Uuid", QString::fromUtf8(forged)}, {"Profile", "All"}} << false
                << QStringList{};
        }
        QTest::newRow("list release without Uuid: nothing")
            << 384 << "Deactivate" << Params{{"Profile", "All"}} << false << QStringList{};
        // Being a proper uuid is enough here. Whether a list with that uuid exists is not checked
        // before the stop is passed on.
        QTest::newRow("list release with an unknown list goes to the manager")
            << 384 << "Deactivate" << Params{{"Uuid", kList}, {"Profile", "All"}} << false
            << QStringList{"stopWhisper " + kList};
        // The allow mode of the double is 1 at the start, so the toggle sets 2. The activation
        // below does the same, and the deactivation finds nothing blocked and sets nothing.
        QTest::newRow("block toggle") << 384 << "ToggleBlock" << Params{} << false << QStringList{"allowMode 2"};
        QTest::newRow("block activate while allowed") << 384 << "ActivateBlock" << Params{} << false
                                                      << QStringList{"allowMode 2"};
        QTest::newRow("block deactivate while allowed: nothing")
            << 384 << "DeactivateBlock" << Params{} << false << QStringList{};
        // The tab is established but its bookmark is empty, so it differs from the requested one
        // and the connect goes through. connectIsHeldBack_data() covers the same bookmark.
        QTest::newRow("connect current tab elsewhere")
            << 16 << "Server (current tab)" << Params{{"Uuid", kBookmark}} << false
            << QStringList{"connect " + kBookmark + " 0"};
        QTest::newRow("connect new tab") << 16 << "Server (new tab)" << Params{{"Uuid", kBookmark}} << false
                                         << QStringList{"connect " + kBookmark + " 1"};
        // The journal entry has no path because the file name depends on the time;
        // recordingFromAHotkey() checks the path separately.
        QTest::newRow("recording") << 448 << "Activate" << Params{} << false << QStringList{"record"};
    }
    void windowServices() {
        QFETCH(int, type);
        QFETCH(QString, mode);
        QFETCH(Params, params);
        QFETCH(bool, capture);
        QFETCH(QStringList, calls);
        build(1);
        if (capture) openCapture(s_views[0]);
        Action action = makeAction(type, mode, params);
        press(action);
        // Looks at the journal alone. What the same press does to the tab itself is the subject of
        // onTheTab().
        QCOMPARE(m_journal.calls, calls);
    }

    void disabledVolumeAndReplyWithoutWhisperer() {
        build(1);
        openCapture(s_views[0]);
        m_volume->enabled = false;
        Action up = makeAction(480, QStringLiteral("Increase"));
        press(up);
        Action reply = makeAction(384, QStringLiteral("ActivateReply"), {{"Profile", "All"}});
        press(reply);
        // Covers both presses before it: the volume step with the control disabled, and the reply
        // while no one has whispered yet. Input hardware is open, so the reply is not dropped for
        // want of a microphone.
        QVERIFY(m_journal.calls.isEmpty());
        m_whispers->lastWhisperer = QStringLiteral("uid=");
        press(reply);
        QCOMPARE(m_journal.calls, QStringList{"whisperReply uid="});
        // The push-to-reply press answers the same whisperer.
        Action pushReply = makeAction(384, QStringLiteral("ActivateReplyPushToWhisper"), {{"Profile", "All"}});
        press(pushReply);
        QCOMPARE(m_journal.calls, (QStringList{"whisperReply uid=", "whisperReply uid="}));
    }

    // Too little talk power and no talker flag: nothing starts, the own
    // entry is still refreshed.
    void whisperNeedsTalkPower() {
        build(1);
        openCapture(s_views[0]);
        // Input hardware is open here as well, so the talk power is what stops the whisper.
        // Compare the row without hardware in onTheTab_data(), where not even the refresh happens.
        s_views[0]->talkPowerTooLow = true;
        Action list = makeAction(384, QStringLiteral("Activate"), {{"Uuid", kList}, {"Profile", "All"}});
        press(list);
        QVERIFY(m_journal.calls.isEmpty());
        QCOMPARE(s_views[0]->calls, QStringList{"refreshOwn"});
    }

    void soundsMuteAndToggle() {
        build(1);
        Action mute = makeAction(368, QStringLiteral("Mute"));
        press(mute);
        QVERIFY(m_notifications->muted);
        // Starts from the muted state the previous press left in the double, so one toggle has to
        // end unmuted.
        Action toggle = makeAction(368, QStringLiteral("Toggle"));
        press(toggle);
        QVERIFY(!m_notifications->muted);
    }

    void connectIsHeldBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bookmark");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("connects");
        QTest::newRow("connecting") << 1 << "" << false << false;
        QTest::newRow("establishing") << 3 << "" << false << false;
        // The same bookmark is held back when the tab is established on it, but goes through two
        // rows below where the tab is disconnected. It takes both the state and the bookmark to
        // decide.
        QTest::newRow("established on that bookmark") << 4 << kBookmark << false << false;
        QTest::newRow("established elsewhere") << 4 << "" << false << true;
        QTest::newRow("disconnected") << 0 << kBookmark << false << true;
        // This tab is disconnected and would connect, were it not for the prompt flag, which is
        // shared by all tabs.
        QTest::newRow("a tab shows its password prompt") << 0 << "" << true << false;
    }
    void connectIsHeldBack() {
        QFETCH(int, status);
        QFETCH(QString, bookmark);
        QFETCH(bool, prompt);
        QFETCH(bool, connects);
        build(1);
        s_views[0]->status = status;
        s_views[0]->bookmark = bookmark;
        ServerViewBase::setModalPromptShown(prompt);
        Action action = makeAction(16, QStringLiteral("Server (current tab)"), {{"Uuid", kBookmark}});
        press(action);
        // Counting is enough, because the text of the connect entry is compared in
        // windowServices(). The journal holds one entry when the connect went through and none
        // when it was held back.
        QCOMPARE(m_journal.calls.size(), connects ? 1 : 0);
    }

    // With P active and Q before it, the first toggle of P goes back to Q, which makes P the
    // previous profile. The second toggle finds P inactive and activates it. This relies on the
    // double saving the old name in setCaptureProfile().
    void captureProfileToggleGoesBackAndForth() {
        build(1);
        s_views[0]->capture = QStringLiteral("P");
        s_views[0]->previousCapture = QStringLiteral("Q");
        Action toggle = makeAction(272, QStringLiteral("Toggle"), {{"Profile", "P"}});
        press(toggle);
        press(toggle);
        QCOMPARE(s_views[0]->calls, (QStringList{"capture Q", "capture P"}));
    }

    void hotkeyProfileReloadsTheTabs() {
        build(1);
        Action activate = makeAction(304, QStringLiteral("Activate"), {{"Profile", "Gaming"}});
        press(activate);
        press(activate);  // already the tab's profile
        Action deactivate = makeAction(304, QStringLiteral("Deactivate"), {{"Profile", "Gaming"}});
        press(deactivate);
        QCOMPARE(s_views[0]->calls, (QStringList{"hotkeys Gaming", "hotkeys "}));
        // Three presses give two refreshes: the first activation changes the profile, the repeated
        // one is no change and the deactivation clears the name. The recorded calls show the same
        // two steps.
        QCOMPARE(s_manager->refreshes, 2);
    }

    // Both failures end in a log line and nothing else the user could see, so the case reads the
    // lines collected by the observer. init() empties that collection before each case, so a line
    // from an earlier case cannot satisfy it.
    void missingTargetsAreLogged() {
        build(1);
        Action browser = makeAction(464, QStringLiteral("Filebrowser"), {{"Target", "Attic"}});
        press(browser);
        QVERIFY(m_log.contains(QStringLiteral("Can't open filebrowser on: Attic")));
        Action playback = makeAction(288, QStringLiteral("Toggle"), {{"Profile", "Nowhere"}});
        press(playback);
        QVERIFY(m_log.contains(QStringLiteral("Cannot find playback profile Nowhere")));
    }

    // The relative channel switches on one tree:
    //   1 Lobby, 2 Games (password), 3 Games/A, 4 Games/B (full), 5 Games/B/x, 6 Music
    void channelSwitch_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<quint64>("own");
        QTest::addColumn<bool>("mayIgnore");
        QTest::addColumn<QStringList>("calls");
        // From 1 the next entry is 2, which needs a password, so 3 is taken. With the ignore
        // permissions in the next row, 2 itself becomes the target.
        QTest::newRow("next skips the password channel") << "Next Channel" << quint64(1) << false
                                                         << QStringList{"move 3"};
        QTest::newRow("next with the ignore permissions") << "Next Channel" << quint64(1) << true
                                                          << QStringList{"move 2"};
        QTest::newRow("next from the last wraps") << "Next Channel" << quint64(6) << false << QStringList{"move 1"};
        QTest::newRow("previous from the first wraps") << "Previous Channel" << quint64(1) << false
                                                       << QStringList{"move 6"};
        // Channels 3 and 4 are the only children of 2. From 3 the one candidate is 4, which is
        // full, and wrapping round leads back to the own channel, so no move is requested.
        QTest::newRow("next level skips the full sibling") << "Next Channel Level" << quint64(3) << false
                                                           << QStringList{};
        // Channel 4 is the last sibling, so the search wraps to the first one on the same level,
        // which is 3.
        QTest::newRow("next level on the last sibling") << "Next Channel Level" << quint64(4) << true
                                                        << QStringList{"move 3"};
        // The family of 5 is 2 with everything below it, that is 2, 3, 4 and 5. The next entry in
        // the tree, 6, lies outside, so the search returns to the head of the family. Channel 2
        // needs a password and is allowed here because of the ignore permissions.
        QTest::newRow("next family stays in the family") << "Next Channel Family" << quint64(5) << true
                                                         << QStringList{"move 2"};
        // Without a starting point in the tree there is no next channel, and no move is requested.
        QTest::newRow("own channel not in the tree") << "Next Channel" << quint64(99) << false << QStringList{};
        // Channel 4 is full and the ignore permissions are missing, yet the move is requested:
        // going back to the last channel does not pass through the filter of the relative
        // switches.
        QTest::newRow("last visited") << "Last Visited Channel" << quint64(1) << false << QStringList{"move 4"};
    }
    void channelSwitch() {
        QFETCH(QString, mode);
        QFETCH(quint64, own);
        QFETCH(bool, mayIgnore);
        QFETCH(QStringList, calls);
        build(1);
        DoubleView* view = s_views[0];
        // The entries give id, parent id, password flag and full flag, in tree order. Parent 0
        // marks the top level. The order matters, since next and previous walk this list.
        view->tree = {{1, 0, false, false}, {2, 0, true, false}, {3, 2, false, false},
                      {4, 2, false, true},  {5, 4, false, false}, {6, 0, false, false}};
        view->ownChannel = own;
        view->lastVisited = 4;
        if (mayIgnore) {
            view->neededPermissions.insert(QStringLiteral("b_channel_join_ignore_password"), 1);
            view->neededPermissions.insert(QStringLiteral("b_channel_join_ignore_maxclients"), 1);
        }
        Action action = makeAction(336, mode);
        press(action);
        QCOMPARE(view->calls, calls);
    }

    // A remembered password makes the channel eligible.
    void rememberedPasswordChannelIsEligible() {
        build(1);
        DoubleView* view = s_views[0];
        view->tree = {{1, 0, false, false}, {2, 0, true, false}, {3, 0, false, false}};
        view->ownChannel = 1;
        // The cache is looked up by server handler and lives outside the window, so the entry must
        // be made for this view's handler and taken away again at the end. Without the password,
        // channel 2 would be passed over and the move would go to 3.
        ChannelPasswordCache::forServer(view->handler)->setPassword(2, QStringLiteral("pw"));
        Action next = makeAction(336, QStringLiteral("Next Channel"));
        press(next);
        // Removed before the comparison, because a failing QCOMPARE leaves the method at once and
        // the cache entry would stay behind.
        ChannelPasswordCache::destroyForServer(view->handler);
        QCOMPARE(view->calls, QStringList{"move 2"});
    }

    // The commander flag as the library reads it decides; unreadable, the
    // action is dropped.
    // The skin reload takes the stored style sheet name; one that is no
    // plain name is ignored for the default.
    void skinReload_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chatStyle");
        QTest::addColumn<QString>("infoStyle");
        QTest::newRow("none stored") << "" << "default" << "infoStyle ";
        QTest::newRow("a name") << "dark" << "dark" << "infoStyle dark";
        // A stored value that could lead out of the style folder is treated as if none were
        // stored: the chat gets "default" and the info frame an empty name, as in the first row.
        QTest::newRow("a path") << "../x" << "default" << "infoStyle ";
    }
    void skinReload() {
        QFETCH(QString, stored);
        QFETCH(QString, chatStyle);
        QFETCH(QString, infoStyle);
        build(1);
        SettingsDatabase::instance()->setValue("Application", "QtStyleSheet", stored);
        Action reload = makeAction(528, QStringLiteral("SkinReload"));
        press(reload);
        // The setting is cleared before the comparisons, which may leave the method, so that
        // windows built by later cases do not start with this style.
        SettingsDatabase::instance()->setValue("Application", "QtStyleSheet", QString());
        QCOMPARE(m_chat->reloadedStyles, QStringList{chatStyle});
        QCOMPARE(s_views[0]->calls, QStringList{infoStyle});
    }

    void commanderFollowsTheLibrary() {
        build(1);
        int commander = 0;
        // The test asks the library for the same variable on the same handler, so the expectation
        // fits either outcome on an unconnected handler.
        const bool readable =
            vmxclient_getClientVariableAsInt(s_views[0]->handler, 0, 57, &commander) == 0;
        Action toggle = makeAction(256, QStringLiteral("Toggle"));
        press(toggle);
        Action deactivate = makeAction(256, QStringLiteral("Deactivate"));
        press(deactivate);
        if (!readable)
            QVERIFY(s_views[0]->calls.isEmpty());
        else
            QCOMPARE(s_views[0]->calls,
                     (commander == 0 ? QStringList{"commander 1"} : QStringList{"commander 0", "commander 0"}));
    }

    // ---- own status

    void toggleAwayWithTwoTabs() {
        build(2);
        QAction* toggle = windowAction(QStringLiteral("&Toggle Away Status"));
        QVERIFY(toggle != nullptr);
        toggle->trigger();
        // The plain toggle reaches both tabs and sends no message, hence the blank at the end of
        // the expected text. The second trigger works because the double remembers that it is
        // away.
        QCOMPARE(s_views[0]->calls, QStringList{"away 1 "});
        QCOMPARE(s_views[1]->calls, QStringList{"away 1 "});
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QCOMPARE(s_views[0]->calls, (QStringList{"away 1 ", "away 0 "}));
        QCOMPARE(s_views[1]->calls, (QStringList{"away 1 ", "away 0 "}));
    }

    // "&Set Away" asks for the message modally; meanwhile another tab can
    // become current (a global hotkey, a plug-in, a second start). The
    // answer goes to the tab it was asked for, or nowhere when that tab
    // went; the window's refresh follows either way.
    void setAwayAnswerGoesToTheTabItWasAskedFor_data() {
        QTest::addColumn<bool>("closeAskedTab");
        QTest::newRow("another tab became current") << false;
        QTest::newRow("the asked tab was closed") << true;
    }

    // A quit while the away dialog is open deletes the window inside the
    // dialog's loop: the answer then goes nowhere, for one tab and for all.
    void quitWhileTheAwayDialogIsOpen_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("this server") << QStringLiteral("&Set Away Status");
        QTest::newRow("every server") << QStringLiteral("&Set Globally Away Status");
    }
    void quitWhileTheAwayDialogIsOpen() {
        QFETCH(QString, action);
        build(2);
        QAction* ask = windowAction(action);
        QVERIFY(ask != nullptr);
        // Becomes null when the action is destroyed, and the action goes with the window. A null
        // guard after the trigger proves that the window was really deleted while the slot was
        // still running.
        QPointer<QAction> guard(ask);
        m_bookmarks->answer = QStringLiteral("brb");
        // Does what cleanup() would do, in the same order: handlers first, then the window.
        // Clearing m_window tells cleanup() that nothing is left, and the views must leave the
        // list because they are deleted with the window.
        m_bookmarks->whileOpen = [this] {
            for (DoubleView* view : s_views) vmxclient_destroyServerConnectionHandler(view->handler);
            s_views.clear();
            delete m_window;
            m_window = nullptr;
        };
        ask->trigger();
        QVERIFY(guard.isNull());
        // The callback refers to this test object and is no longer wanted, so it is dropped
        // together with the prepared answer.
        m_bookmarks->whileOpen = {};
        m_bookmarks->answer.reset();
    }
    void setAwayAnswerGoesToTheTabItWasAskedFor() {
        QFETCH(bool, closeAskedTab);
        build(2);
        s_manager->setCurrentIndex(0);
        DoubleView* asked = s_views[0];
        DoubleView* other = s_views[1];
        m_bookmarks->answer = QStringLiteral("brb");
        // Plays what happens while the dialog is up: the other tab becomes current first, and only
        // then is the asked one closed if the row wants it. The view is captured by value as a
        // pointer, which stays usable up to its deletion at the end.
        m_bookmarks->whileOpen = [closeAskedTab, asked] {
            s_manager->setCurrentIndex(1);
            if (closeAskedTab) {
                // The tab has to leave both the manager and the test's list before it is deleted,
                // otherwise cleanup() would read the handler of a deleted view. Its library
                // handler is destroyed while the number can still be read from it.
                s_manager->removeTab(s_manager->indexOf(asked));
                s_views.removeOne(asked);
                vmxclient_destroyServerConnectionHandler(asked->handler);
                delete asked;
            }
        };
        QAction* setAway = windowAction(QStringLiteral("&Set Away Status"));
        QVERIFY(setAway != nullptr);
        setAway->trigger();
        // The current tab has changed by the time the answer arrives, so a window that looked up
        // the current tab afterwards would send the message here. The asked tab can be inspected
        // in one row only, since the other has deleted it.
        QVERIFY(other->calls.isEmpty());
        if (!closeAskedTab) QCOMPARE(asked->calls, QStringList{"away 1 brb"});
        m_bookmarks->whileOpen = {};
        m_bookmarks->answer.reset();
    }

    void awayPresetOnTheCurrentTab() {
        build(2);
        s_manager->setCurrentIndex(1);
        QAction preset(QStringLiteral("Lunch"));
        // The value "exec" decides how far the preset reaches, and the entry's text names the
        // preset. Here 2 means the current tab, which is the second one.
        MainWindow::setActionDataValue(&preset, QStringLiteral("exec"), 2);
        m_window->onAwayMenuTriggered(&preset);
        QVERIFY(s_views[0]->calls.isEmpty());
        QCOMPARE(s_views[1]->calls, QStringList{"away 1 back at two"});
        // "exec" 1: every tab; 0: nothing.
        MainWindow::setActionDataValue(&preset, QStringLiteral("exec"), 1);
        m_window->onAwayMenuTriggered(&preset);
        QCOMPARE(s_views[0]->calls, QStringList{"away 1 back at two"});
        MainWindow::setActionDataValue(&preset, QStringLiteral("exec"), 0);
        m_window->onAwayMenuTriggered(&preset);
        // Still one entry from the call with 1 before it, so the value 0 sent nothing to this tab.
        QCOMPARE(s_views[0]->calls.size(), 1);
    }

    // The Self menu for the current tab: the away sub-menu with the presets
    // while not away (or "&Online" while away), the microphone and speaker
    // entries, the tab's own actions with the phonetic nickname third, and
    // the connection info only when established.
    void selfMenu_data() {
        QTest::addColumn<int>("away");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("awayEntries");
        QTest::addColumn<bool>("infoEnabled");
        QTest::newRow("present, established") << 0 << 4 << QStringList{"&Set Away", "&Set Away Status", "", "Lunch"}
                                              << true;
        QTest::newRow("away, connecting") << 1 << 1 << QStringList{"&Set Away", "&Set Away Status", "", "&Online"}
                                          << false;
    }
    void selfMenu() {
        QFETCH(int, away);
        QFETCH(int, status);
        QFETCH(QStringList, awayEntries);
        QFETCH(bool, infoEnabled);
        build(1);
        s_views[0]->away = away;
        s_views[0]->status = status;
        // The view is the parent of these actions, so they are deleted with it. Three are needed
        // to show that the nickname entry goes in after the second and not at the end.
        s_views[0]->ownActions = {new QAction(QStringLiteral("one"), s_views[0]), new QAction(QStringLiteral("two"), s_views[0]),
                                  new QAction(QStringLiteral("three"), s_views[0])};
        // The fields were changed behind the window's back, so the window is told to take the
        // tab's state over again before the menu is examined.
        m_window->onActiveServerChanged(0);
        QMenu* self = nullptr;
        for (QMenu* menu : m_window->findChildren<QMenu*>())
            if (menu->title() == QStringLiteral("&Self")) self = menu;
        QVERIFY(self != nullptr);
        // The signal is sent by hand so that the menu fills itself without being opened on screen.
        emit self->aboutToShow();
        QStringList entries;
        QMenu* awayMenu = nullptr;
        for (QAction* action : self->actions()) {
            entries << action->text();
            if (action->menu() != nullptr) awayMenu = action->menu();
        }
        // Entries without a text, such as separators, appear as empty strings. The phonetic
        // nickname sits between "two" and "three", which are the second and third of the tab's own
        // actions.
        QCOMPARE(entries, (QStringList{"", "Set Away", "&Activate Microphone", "Mute M&icrophone",
                                       "Mute S&peakers/Headphones", "", "one", "two", "Set &Phonetic Nickname",
                                       "three", "", "&Connection Info"}));
        QVERIFY(awayMenu != nullptr);
        QStringList inAway;
        for (QAction* action : awayMenu->actions()) inAway << action->text();
        QCOMPARE(inAway, awayEntries);
        // While not away, the last entry is the preset, and its "exec" value 2 limits it to the
        // current tab, as awayPresetOnTheCurrentTab() shows. In the other row the last entry is
        // "&Online", so this check is left out.
        if (away == 0)
            QCOMPARE(MainWindow::actionDataValue(awayMenu->actions().last(), QStringLiteral("exec"), 0).toInt(), 2);
        QCOMPARE(self->actions().last()->isEnabled(), infoEnabled);
    }

    void lockMute_data() {
        QTest::addColumn<bool>("alreadyMuted");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("mutedAfter");
        // Unlocking undoes a mute that locking itself made. A microphone the user had muted before
        // gets no call at all, neither on lock nor on unlock, and so stays muted.
        QTest::newRow("unmuted: lock mutes, unlock unmutes") << false << QStringList{"inputMuted 1", "inputMuted 0"}
                                                             << false;
        QTest::newRow("muted by the user stays muted") << true << QStringList{} << true;
    }
    void lockMute() {
        QFETCH(bool, alreadyMuted);
        QFETCH(QStringList, calls);
        QFETCH(bool, mutedAfter);
        build(1);
        s_views[0]->inputMuted = alreadyMuted;
        m_window->onSessionLockChanged(true);
        m_window->onSessionLockChanged(false);
        QCOMPARE(s_views[0]->calls, calls);
        QCOMPARE(s_views[0]->inputMuted, mutedAfter);
    }

    void muteActionsFollowTheTab() {
        build(1);
        QAction* mute = windowAction(QStringLiteral("Mute M&icrophone"));
        QVERIFY(mute != nullptr);
        mute->trigger();
        QCOMPARE(s_views[0]->calls, QStringList{"inputMuted 1"});
        // Looked up before the trigger because the text changes to "Unmute ..." afterwards; the
        // kept pointer still reaches the same action.
        QAction* all = windowAction(QStringLiteral("Mute Speakers/Headphones on all servers"));
        QVERIFY(all != nullptr);
        all->trigger();
        QVERIFY(s_views[0]->outputMuted);
        QCOMPARE(all->text(), QStringLiteral("Unmute Speakers/Headphones on all servers"));
    }

    // Blocking while the allow mode is 1 remembers 1; the next toggle
    // sets 1 again and stores 2 as the previous mode.
    void blockWhispersOneTwoOne() {
        build(1);
        SettingsDatabase* db = SettingsDatabase::instance();
        QAction* block = windowAction(QStringLiteral("T&oggle Block Incoming Whispers"));
        QVERIFY(block != nullptr);
        m_window->onToggleBlockWhisper();
        QCOMPARE(m_whispers->mode, 2);
        QVERIFY(block->isChecked());
        // The default of -5 is no mode used here, so a missing entry cannot pass for a stored one.
        QCOMPARE(db->getValue("WhisperReceive", "PreviousAllowedWhisperMode", -5).toInt(), 1);
        QCOMPARE(db->getValue("WhisperReceive", "AllowWhisperMode", -5).toInt(), 2);
        m_window->onToggleBlockWhisper();
        QCOMPARE(m_whispers->mode, 1);
        QVERIFY(!block->isChecked());
        QCOMPARE(db->getValue("WhisperReceive", "PreviousAllowedWhisperMode", -5).toInt(), 2);
        QCOMPARE(db->getValue("WhisperReceive", "AllowWhisperMode", -5).toInt(), 1);
        // Blocked with nothing to return to: the toggle leaves it blocked.
        m_whispers->mode = 2;
        // The mode was written straight into the double, past the listener, so the stored previous
        // mode is still 2 from the toggle before. Current and previous mode are now both 2, and
        // the toggle has no open mode to go back to.
        m_window->onToggleBlockWhisper();
        QCOMPARE(m_whispers->mode, 2);
    }

    // From a hotkey: the default file in the last folder, no dialog; a tab
    // that records already is left alone; two starts within one second
    // get two files.
    void recordingFromAHotkey() {
        build(2);
        QTemporaryDir folder;
        // The folder is created for this case and stored as the last one used, so the path can be
        // predicted up to the time in the file name.
        SettingsDatabase::instance()->setValue("Misc", "LastRecorderDir", folder.path());
        m_window->onStartRecording(true);
        m_window->onStartRecording(true);
        QCOMPARE(m_recorder->files.size(), 1);
        // The folder path is escaped because it may contain characters with a meaning in a
        // pattern, and the anchoring makes the whole path count. The optional "_2" before the
        // extension is the second name given when both starts fall into the same second.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(folder.path()) + "/vmx_recording_\\d\\d_\\d\\d_\\d\\d_\\d+_\\d+_\\d+(_2)?\\.wav"));
        QVERIFY2(pattern.match(m_recorder->files.at(0)).hasMatch(), qPrintable(m_recorder->files.at(0)));
        // A second recording needs another tab, since the double reports the first one as
        // recording. The expected number of files rises from one to two, and the names must differ
        // whether or not the clock has moved on.
        s_manager->setCurrentIndex(1);
        m_window->onStartRecording(true);
        QCOMPARE(m_recorder->files.size(), 2);
        QVERIFY(pattern.match(m_recorder->files.at(1)).hasMatch());
        QVERIFY(m_recorder->files.at(0) != m_recorder->files.at(1));
        m_window->onStopRecording();
        QCOMPARE(m_journal.calls.last(), QStringLiteral("stop record"));
    }

    // ---- chat line

    QLineEdit* chatLine() const { return m_window->findChild<QLineEdit*>(QStringLiteral("ChatLineEdit")); }

    // Return in the chat line: the text goes through the tab's own server
    // view by the tab's mode; a cut-off tab offers an offline message.
    void chatLineSends_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<QString>("call");
        QTest::newRow("private") << 1 << false << "private 7 Ann: hi  there";
        QTest::newRow("channel") << 2 << false << "channel 7: hi  there";
        QTest::newRow("server") << 3 << false << "server: hi  there";
        // The no-break space in the typed text becomes an ordinary space in the three direct sends
        // but is still there in the offline message, so the expected strings differ in that
        // character.
        QTest::newRow("cut-off private") << 1 << true << "offline Ann: hi\u00A0 there";
    }
    void chatLineSends() {
        QFETCH(int, mode);
        QFETCH(bool, cutOff);
        QFETCH(QString, call);
        build(2);
        // The chat tab belongs to the second server while nothing has made that server tab
        // current. The send must therefore follow the handler in the chat tab's record, and the
        // first view must stay without calls.
        m_chat->current = {s_views[1]->handler, mode, 7, QStringLiteral("Ann"), cutOff};
        QLineEdit* line = chatLine();
        QVERIFY(line != nullptr);
        line->setText(QStringLiteral("hi\u00A0 there"));
        // Setting the text is enough for the chat tabs to learn of it, before Return is pressed.
        // The history depends on this, as it is filled from the pending text.
        QCOMPARE(m_chat->pending, QStringLiteral("hi\u00A0 there"));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(s_views[0]->calls.isEmpty());
        QCOMPARE(s_views[1]->calls, QStringList{call});
        QVERIFY(line->text().isEmpty());
        // The history keeps the text as typed, with the no-break space. Its single entry also
        // shows that it was taken before the line was emptied, because clearing the line changes
        // the pending text too.
        QCOMPARE(m_chat->history, QStringList{"hi\u00A0 there"});
    }

    void chatLineLimitAndNoTab() {
        build(1);
        m_chat->current = {s_views[0]->handler, 3, 0, QString(), false};
        QLineEdit* line = chatLine();
        // QLineEdit cuts text to its maximum length, so the limit is raised first to let the
        // overlong text in unshortened.
        line->setMaxLength(4096);
        line->setText(QString(1025, QLatin1Char('x')));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(s_views[0]->calls.isEmpty());
        // One character over the limit of 1024 gives a notice in the chat tab and no send, while
        // the text still goes into the history. The text of exactly 1024 characters further down
        // is sent.
        QCOMPARE(m_chat->appended.size(), 1);
        QVERIFY(m_chat->appended.at(0).contains(QStringLiteral("Message limit has been exceeded")));
        QCOMPARE(m_chat->history.size(), 1);
        line->setText(QString(1024, QLatin1Char('x')));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(s_views[0]->calls, QStringList{"server: " + QString(1024, QLatin1Char('x'))});
        // Without a chat tab the text stays in the line.
        m_chat->hasTab = false;
        line->setText(QStringLiteral("kept"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), QStringLiteral("kept"));
    }

    void chatTabChangeLoadsItsInput() {
        build(1);
        m_chat->pending = QStringLiteral("draft");
        // Loading the draft into the line reports the text back to the chat tabs as a change. The
        // second comparison checks that this round trip leaves the stored draft as it was.
        m_window->onChatTabChanged(0);
        QCOMPARE(chatLine()->text(), QStringLiteral("draft"));
        QCOMPARE(m_chat->pending, QStringLiteral("draft"));
    }

    // Plug-ins print into the own channel's chat tab: BBCode rendered,
    // HTML as text; an unknown tab is logged.
    void consoleMessages() {
        build(1);
        s_views[0]->ownChannel = 12;
        // The window has to build the target itself: mode 2 together with the tab's own channel,
        // 12, matches this record and gives the prefix "2/12 " in the output.
        m_chat->existing = {{s_views[0]->handler, 2, 12, QString(), false}};
        emit m_window->callPrintConsoleMessage(s_views[0]->handler, QStringLiteral("[b]bold[/b] <i>x</i>"), 2);
        flush();
        QCOMPARE(m_chat->appended.size(), 1);
        QVERIFY2(m_chat->appended.at(0).startsWith(QStringLiteral("2/12 ")), qPrintable(m_chat->appended.at(0)));
        QVERIFY(m_chat->appended.at(0).contains(QStringLiteral("<b>bold</b>")));
        QVERIFY(m_chat->appended.at(0).contains(QStringLiteral("&lt;i&gt;x&lt;/i&gt;")));
        // No tab of mode 3 exists, so the message is logged and dropped, and the number of
        // appended messages stays at one.
        emit m_window->callPrintConsoleMessage(s_views[0]->handler, QStringLiteral("x"), 3);
        flush();
        QVERIFY(m_log.contains(QStringLiteral("Failed to find chat tab in printConsoleMessage")));
        QCOMPARE(m_chat->appended.size(), 1);
    }

    // ---- status and event slots

    // Log entries of any thread count up the error and warning indicators.
    void logIndicators() {
        build(1);
        QVERIFY(m_clientLog->listener);
        StatusErrorDisplay* errors = m_window->findChild<StatusErrorDisplay*>();
        StatusWarningDisplay* warnings = m_window->findChild<StatusWarningDisplay*>();
        QVERIFY(errors != nullptr && warnings != nullptr);
        // The listener is called away from the GUI thread, so the counts have to reach the widgets
        // through the event loop. The join comes first, then the wait that keeps the loop running.
        // The two entries of level 2 make the two warnings; levels 1 and 4 together add one error.
        std::thread logger([this] {
            m_clientLog->listener(1);
            m_clientLog->listener(2);
            m_clientLog->listener(2);
            m_clientLog->listener(4);
        });
        logger.join();
        QTRY_COMPARE_WITH_TIMEOUT(warnings->count(), 2, 60000);
        QCOMPARE(errors->count(), 1);
    }

    void privilegeKey_data() {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("used");
        QTest::newRow("cancelled") << false << "SECRETKEY1" << 4 << false;
        QTest::newRow("empty") << true << "" << 4 << false;
        // The tab is disconnected from the start, yet the prompt is still expected, so the
        // connection is examined after the answer and not before the question.
        QTest::newRow("disconnected meanwhile") << true << "SECRETKEY1" << 0 << false;
        QTest::newRow("used") << true << "SECRETKEY1" << 4 << true;
    }
    void privilegeKey() {
        QFETCH(bool, given);
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(bool, used);
        build(1);
        s_views[0]->status = status;
        m_keyGiven = given;
        m_typedKey = typed;
        // The prompt appears in every row. What differs is whether a request follows it, which
        // shows in the error line that the unconnected handler provokes.
        m_window->onUseToken();
        QCOMPARE(m_journal.calls, QStringList{"asked Use Privilege Key"});
        // The tab is not connected in the library: the request is refused
        // and said so, without the key.
        QCOMPARE(m_log.contains(QStringLiteral("Error using Privilege Key")), used);
        // The key is a credential and must not end up in the log, including the line that reports
        // the failure.
        QVERIFY(!m_log.join('\n').contains(QStringLiteral("SECRETKEY1")));
    }

    // The update check runs once a day; otherwise straight to what follows.
    void dailyUpdateCheck_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QStringList>("calls");
        // A negative number of days stands for no stored date at all and makes the case remove the
        // entry instead of writing one.
        QTest::newRow("never") << -1 << QStringList{"update check 1 0"};
        QTest::newRow("yesterday") << 1 << QStringList{"update check 1 0"};
        QTest::newRow("today") << 0 << QStringList{};
    }
    void dailyUpdateCheck() {
        QFETCH(int, daysAgo);
        QFETCH(QStringList, calls);
        build(1);
        SettingsDatabase* db = SettingsDatabase::instance();
        if (daysAgo < 0)
            db->remove("General", "LastUpdateCheck");
        else
            db->setValue("General", "LastUpdateCheck", QDateTime::currentDateTime().addDays(-daysAgo));
        m_window->onAutoCheckUpdate();
        QCOMPARE(m_journal.calls, calls);
        // The line about the last check is expected in all three rows, so it is written whether or
        // not a check follows.
        QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("Last update check was: ")); }));
        m_window->onCheckUpdate();
        m_window->onShowNewsTicker();
        // The first entry belongs to the automatic check if there was one, and mid() skips exactly
        // as many as the row expects. What remains are the two requests by the user: neither is
        // automatic, and the second asks for news. They go out even when a check was already made
        // today.
        QCOMPARE(m_journal.calls.mid(calls.size()), (QStringList{"update check 0 0", "update check 0 1"}));
    }

    // While a check runs, the automatic one does nothing: no check, no
    // line about the last one, no setup wizard or news pages.
    void automaticCheckWhileOneRuns() {
        build(1);
        // Removing the date makes a check due, as the row "never" in dailyUpdateCheck_data()
        // shows. If nothing happens now, the running check is the reason.
        SettingsDatabase::instance()->remove("General", "LastUpdateCheck");
        m_updater->running = true;
        // Cleared after build(), so that a line logged while the window started cannot be mistaken
        // for one from the call below.
        m_log.clear();
        m_window->onAutoCheckUpdate();
        m_updater->running = false;
        QCOMPARE(m_journal.calls, QStringList{});
        QVERIFY2(std::none_of(m_log.cbegin(), m_log.cend(),
                              [](const QString& l) { return l.startsWith(QStringLiteral("Last update check was: ")); }),
                 qPrintable(m_log.join('\n')));
        // The date must not be written either, or the skipped check would count as done and
        // today's would be lost.
        QVERIFY(!SettingsDatabase::instance()->exists("General", "LastUpdateCheck"));
    }

    void whisperReceivedShowsTheIndicator() {
        build(1);
        StatusWhisperDisplay* display = m_window->findChild<StatusWhisperDisplay*>();
        QVERIFY(display != nullptr);
        // A child widget is not visible while its window is hidden, so without this the first
        // check would prove nothing and the last one would fail.
        m_window->show();
        QVERIFY(!display->isVisible());
        QVERIFY(m_whispers != nullptr);
        m_whispers->whisperListener(s_views[0]->handler);
        QVERIFY(display->isVisible());
    }

    // The whisper lists dialog and the history window of the current tab
    // open through the seam, from the menu and from the status indicator;
    // closing the window tells the dialog first.
    void whisperWindowsOpenThroughTheSeam() {
        build(2);
        QAction* lists = windowAction(QStringLiteral("&Whisper Lists"));
        QAction* history = windowAction(QStringLiteral("&Whisper History"));
        QVERIFY(lists && history);
        lists->trigger();
        history->trigger();
        StatusWhisperDisplay* display = m_window->findChild<StatusWhisperDisplay*>();
        QVERIFY(display != nullptr);
        // The indicator names the server in its signal, so the history opens for the second tab
        // here, while the menu entry goes by the current tab.
        emit display->showWhisperHistory(s_views[1]->handler);
        const uint64 current = m_window->serverViewManager()->getCurrentServerView()->getServerConnectionHandlerID();
        QCOMPARE(m_journal.calls, (QStringList{"whisperDialog", QStringLiteral("whisperHistory %1").arg(current),
                                               QStringLiteral("whisperHistory %1").arg(s_views[1]->handler)}));
        // The tabs are set to disconnected so that closing finds no open connection, and the
        // journal is emptied so that the last check concerns the closing alone.
        for (DoubleView* view : s_views) view->status = ServerViewBase::Disconnected;
        m_journal.calls.clear();
        m_window->close();
        QVERIFY(m_journal.calls.contains(QStringLiteral("applicationClosing")));
    }

    // The counterpart to recordingFromAHotkey(): without a connection the start is refused before
    // any file name reaches the recorder.
    void recordingNeedsAConnection() {
        build(1);
        s_views[0]->status = ServerViewBase::Disconnected;
        m_window->onStartRecording(true);
        QVERIFY(m_recorder->files.isEmpty());
    }

    // Only tabs the standby left disconnected are asked.
    void reconnectAfterStandby() {
        build(3);
        s_views[0]->status = ServerViewBase::Disconnected;
        s_views[2]->status = ServerViewBase::Disconnected;
        m_window->onReconnectAfterStandby();
        QCOMPARE(s_views[0]->calls, QStringList{"reconnect"});
        QVERIFY(s_views[1]->calls.isEmpty());
        QCOMPARE(s_views[2]->calls, QStringList{"reconnect"});
        // Switches the feature off for the second call and back on right after it, ahead of the
        // comparison, so that a failure does not leave it off for other cases. The count of one is
        // the entry from the first call.
        SettingsDatabase::instance()->setValue("Application", "ReconnectAfterStandby", false);
        m_window->onReconnectAfterStandby();
        SettingsDatabase::instance()->setValue("Application", "ReconnectAfterStandby", true);
        QCOMPARE(s_views[0]->calls.size(), 1);
    }
};

QTEST_MAIN(WindowActionsTest)
#include "tst_windowactions.moc"
