// What the main window asks of its server tab, end to end: one tab of the
// real window logged in to the loopback server, hotkey actions fed through
// the window's own dispatch (a hotkey set that holds the test's actions
// stands in for the key-bindings thread), the privilege-key prompt, the
// search bar over the tree, the server's nickname refusal, the
// server-password prompt and a contact dropped onto a channel.

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

#include "bridgeevtconverterseam.h"
#include "chatprogram.h"
#include "chat/offlinemessages/offlinemessagesprogram.h"
#include "foundation/configlocation.h"
#include "foundation/mimeclientitem.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "seams/svmainwindowadapter.h"
#include "serverview.h"
#include "servertabs/infoframe.h"
#include "servertabs/serverviewmanager.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {

// Channel ids given to the loopback server in initTestCase. kChild lies inside kParent, the other
// three are top-level. The drop case spells kParent as a literal in "31->2", so renumbering has to
// reach that string too.
constexpr uint64 kDefault = 1, kParent = 2, kChild = 3, kOther = 4;
// Client id of the second client, who sits in kOther under the name "Friend". The nickname-refusal
// case relies on that name being taken.
constexpr anyID kFriend = 7;

// The tab's hotkey set holds exactly the actions the test put here.
class HeldActions : public SvHotkeySet {
public:
    // Keeps the address of the list, not a copy, so later changes to the list show up at once. The
    // list must outlive the set.
    explicit HeldActions(const QList<const Action*>* held) : m_held(held) {}
    // The address and the serial must both match, so a new action that lands at a reused address
    // is not taken for the held one. The pointer passed in is only compared, never read through;
    // the entries of the held list are read, so they must be alive.
    bool holdsAction(const void* action, unsigned long long serial) const override {
        for (const Action* a : *m_held)
            if (a == action && a->serial() == serial) return true;
        return false;
    }

private:
    const QList<const Action*>* m_held;
};

class TestHotkeys : public SvHotkeys {
public:
    // Points at actions that live on the stack of a test function, which is why init and cleanup
    // both empty it.
    QList<const Action*> held;
    // Each set handed out looks at the same list, so replacing held also changes what earlier sets
    // answer.
    SvHotkeySet* makeHotkeySet() override { return new HeldActions(&held); }
};

// Two capture and two playback profiles, every value passed on.
class TwoProfiles : public SvSoundSetup {
public:
    // The argument is ignored, so capture and playback see the same two names. "Default" is the
    // profile the tab connects with, "Talk" the one the toggle case switches to.
    QStringList getProfileNames(const QString&) const override {
        return {QStringLiteral("Default"), QStringLiteral("Talk")};
    }
};

// The main window's view of the same profiles. Keep the names in step with TwoProfiles and with
// the ConnectInfo in initTestCase.
class WindowProfiles : public ProfileSeam {
public:
    QString getDefaultProfile(const QString&) const override { return QStringLiteral("Default"); }
    QStringList getProfileNames(const QString&) const override {
        return {QStringLiteral("Default"), QStringLiteral("Talk")};
    }
};

// Records connect requests of the connect hotkey.
class RecordingBookmarks : public BookmarksSeam {
public:
    // Counts each request whatever bookmark it names; the password case sets it back to zero
    // before it counts.
    int connects = 0;
    void connectToBookmark(const QUuid&, bool, ServerViewBase*) override { ++connects; }
};

// The server-password prompt: while it is open a connect hotkey arrives
// (the real dialog runs the event loop); the prompt is cancelled.
class PasswordPrompts : public PromptTable {
public:
    // Runs inside ask(), before the prompt is answered. The password case sets it to a lambda that
    // captures locals by reference and must reset it before those locals go.
    std::function<void()> whileOpen;
    // Gains one entry per server-password prompt. The clear() called in init is the base table's
    // and leaves this list alone, so a second case that raises this prompt would upset the
    // expected size of 1.
    QList<bool> flagWhileOpen;
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override {
        if (request.key == QLatin1String("serverPassword")) {
            // Sampled before whileOpen runs, so the entry shows the state in which the prompt was
            // opened, not an effect of the hotkey.
            flagWhileOpen << ServerViewBase::isModalPromptShown();
            if (whileOpen) whileOpen();
        }
        // Requests of every key end here, so the base table supplies the answer for the server
        // password as well.
        return PromptTable::ask(parent, request);
    }
};

// The tree's drop handler, reached as a finished drag reaches it.
struct DropAccess : TreeView {
    // dropEvent is protected, and naming it through a derived class makes its address reachable.
    // The member pointer has the type of the class that declares the handler, so it can be called
    // on a plain TreeView; no DropAccess object is ever made.
    static auto drop() { return &DropAccess::dropEvent; }
};

// The extra values are set after "Mode", so a "Mode" key among them would win. fire() passes on
// the address of the action, so callers keep the result in a named local instead of passing the
// temporary.
Action makeAction(int type, const QString& mode, const QHash<QString, QVariant>& more = {}) {
    Action a(type);
    a.setValue(QStringLiteral("Mode"), mode);
    for (auto it = more.cbegin(); it != more.cend(); ++it) a.setValue(it.key(), it.value());
    return a;
}

}  // namespace

// The cases share one window, one server and one tab, and Qt Test runs them in the order of
// declaration. State therefore carries over: the channel case returns to kDefault, while the
// nickname stays "Hotkey Name" after the rename case.
class TstServerViewWindowSeams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nextAndPreviousChannelHotkeysMove();
    void profileTogglesReturnToThePreviousProfile_data();
    void profileTogglesReturnToThePreviousProfile();
    void renameHotkeyRenamesOnTheServer();
    void whisperHotkeyRedrawsTheOwnEntry();
    void skinReloadReachesTheInfoFrame();
    void searchBarSearchesTheTree();
    void privilegeKeyAnswerComesBack();
    void nicknameInUseOpensTheTreeEditor();
    void passwordPromptHoldsBackConnectHotkeys();
    void droppedContactOutOfViewIsLookedUpAndMoved();

private:
    // Feeds the action through the window's dispatch as one pass.
    void fire(const Action& action);
    TreeItem* ownItem() const;
    std::vector<vmx::loopback::ServerCommand> commandsNamed(const std::string& name) const;

    // Declared first and so destroyed last, which keeps the settings folder on disk until the
    // other members are gone.
    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<PasswordPrompts> m_prompts = std::make_shared<PasswordPrompts>();
    std::shared_ptr<TestHotkeys> m_hotkeys = std::make_shared<TestHotkeys>();
    std::shared_ptr<RecordingBookmarks> m_bookmarks = std::make_shared<RecordingBookmarks>();
    // Read when the prompt is asked, not when the seam is installed, so a case sets it just before
    // onUseToken.
    QString m_askedKey;  // what the privilege-key prompt answers
    // Turns null if the window is destroyed elsewhere, so the delete in cleanupTestCase cannot hit
    // it twice.
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ServerView* m_view = nullptr;
    QString m_styleFile;
};

void TstServerViewWindowSeams::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set ahead of the SettingsDatabase::instance() call below, so that the settings of this run
    // belong to the temporary folder.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    // Queued signals look up their argument types by name, and these typedef names are unknown to
    // Qt until registered.
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // The seams as the program's start installs them, with two profiles of
    // each kind and the test's hotkey set.
    MainWindowSeams::current() = MainWindowSeams();
    // A reference, so the assignments below fill the shared table itself; the line above has just
    // reset it to defaults.
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    // An empty function, so no warning can stop the run with a box that waits for a click.
    seams.warningBox = [](QWidget*, const QString&) {};
    seams.profiles = std::make_shared<WindowProfiles>();
    seams.bookmarks = m_bookmarks;
    seams.askText = [this](QWidget*, const QString&, const QString&, QString* text) {
        *text = m_askedKey;
        return true;
    };
    // The adapter is installed before the manager is constructed, so the seam already leads to
    // this window when the manager starts. For a widget that is not a MainWindow the seam stays as
    // it was.
    seams.makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        return new servertabs::ServerViewManager(window, nullptr);
    };
    offlinemessagesprogram::install(seams);
    chatprogram::install();
    // These three follow the install calls, so the test's own objects are the ones left in place.
    ServerViewSeams::current().hotkeys = m_hotkeys;
    ServerViewSeams::current().soundSetup = std::make_shared<TwoProfiles>();
    ServerViewSeams::current().prompts = m_prompts;

    VMXApplication* app = VMXApplication::instance();
    // This setting and the window factory come before init(), because the window is read back from
    // the application right after it.
    app->setSingleInstanceEnabled(false);
    app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
    app->init({QStringLiteral("vmxclient")});
    m_window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    // 600000 ms is ten minutes, and this span has to cover all cases that use the shared server.
    config.runTimeMs = 600000;
    // order holds the id of the sibling that comes directly before, or 0 for the first. Parent has
    // order 1 and follows Default, Other has order 2 and follows Parent, Child is first inside
    // Parent: read from the top, the tree is 1, 2, 3, 4.
    const auto channel = [](uint64 id, uint64 parentID, const char* name, uint64 order) {
        vmx::loopback::ChannelSpec spec;
        spec.cid = id;
        spec.cpid = parentID;
        spec.name = name;
        spec.order = order;
        return spec;
    };
    vmx::loopback::ChannelSpec def = channel(kDefault, 0, "Default Channel", 0);
    def.isDefault = true;
    const vmx::loopback::ChannelSpec parent = channel(kParent, 0, "Parent", kDefault);
    const vmx::loopback::ChannelSpec child = channel(kChild, kParent, "Child", 0);
    const vmx::loopback::ChannelSpec other = channel(kOther, 0, "Other", kParent);
    config.channels = {def, parent, child, other};
    config.otherClients = {{kFriend, kOther, "Friend"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    // The port is asked of the running server, so start() has to come before this line.
    info.port = m_server->port();
    info.nickname = QStringLiteral("Seam Tester");
    info.captureProfile = QStringLiteral("Default");
    info.playbackProfile = QStringLiteral("Default");
    m_tabs->addServerView(info);
    m_view = qobject_cast<ServerView*>(m_tabs->getCurrentServerView());
    QVERIFY(m_view != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), 60000);
    // An established connection does not yet mean a filled tree. The cases need the own entry and
    // the start channel, so both are waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kDefault && ownItem() != nullptr, 20000);
}

void TstServerViewWindowSeams::cleanupTestCase() {
    if (!m_styleFile.isEmpty()) QFile::remove(m_styleFile);
    // m_view is still null when the setup failed early, and there is then nothing to disconnect.
    if (m_view != nullptr && m_view->getConnectStatus() != STATUS_DISCONNECTED) {
        m_view->onDisconnectRequest(false);
        if (!QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000))
            qWarning("the server tab did not disconnect");
    }
    // The window goes before the server stops, so no tab is left to see the connection drop.
    delete m_window.data();
    if (m_server) m_server->stop();
}

void TstServerViewWindowSeams::init() {
    // The privilege-key case compares the whole list of asked keys, so prompts left from an
    // earlier case would make it fail.
    m_prompts->clear();
    m_hotkeys->held.clear();
}

void TstServerViewWindowSeams::cleanup() { m_hotkeys->held.clear(); }

void TstServerViewWindowSeams::fire(const Action& action) {
    // The list is replaced before the action is queued, because the dispatch drops actions the set
    // does not hold. Only the latest action is held, and it must stay alive until it has run;
    // callers therefore wait for its effect before they fire another one or return.
    m_hotkeys->held = {&action};
    m_window->queueHotkeyAction(const_cast<Action*>(&action), true);
}

// Looked up by client id on every call, so callers do not hold on to an entry while the tree
// changes. Null without a tab or a model.
TreeItem* TstServerViewWindowSeams::ownItem() const {
    TreeModel* model = m_view ? m_view->treeModel() : nullptr;
    return model ? model->getClientItem(m_view->getClientID()) : nullptr;
}

// Keeps the order in which the server recorded the commands. back() is thus the newest, and an
// index taken from an earlier size() marks where new ones begin.
std::vector<vmx::loopback::ServerCommand> TstServerViewWindowSeams::commandsNamed(const std::string& name) const {
    std::vector<vmx::loopback::ServerCommand> found;
    for (const auto& command : m_server->commands())
        if (command.name == name) found.push_back(command);
    return found;
}

void TstServerViewWindowSeams::nextAndPreviousChannelHotkeysMove() {
    // Tree order: Default, Parent, Child, Other.
    const Action next = makeAction(336, QStringLiteral("Next Channel"));
    fire(next);
    // The move takes a round trip to the server, and the next press starts from the channel the
    // tab is in. Firing again without this wait could start from Default a second time.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kParent, 20000);
    fire(next);
    // The step goes down into the subchannel: from Parent (2) to Child (3), not to its sibling
    // Other (4).
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kChild, 20000);
    const Action previous = makeAction(336, QStringLiteral("Previous Channel"));
    fire(previous);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kParent, 20000);
    // Backwards from the first channel wraps to the last one.
    fire(previous);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kDefault, 20000);
    fire(previous);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kOther, 20000);
    // Back home for the other cases.
    fire(next);
    // Forward from Other, the last channel, wraps as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getCurrentChannelID(), kDefault, 20000);
}

void TstServerViewWindowSeams::profileTogglesReturnToThePreviousProfile_data() {
    QTest::addColumn<int>("type");
    // The test body tells the rows apart by this number: 272 reads the capture names, anything
    // else the playback names.
    QTest::newRow("capture") << 272;
    QTest::newRow("playback") << 288;
}

void TstServerViewWindowSeams::profileTogglesReturnToThePreviousProfile() {
    QFETCH(int, type);
    const auto current = [this, type] {
        return type == 272 ? m_view->getCaptureProfileName() : m_view->getPlaybackProfileName();
    };
    // Holds because the tab connected with "Default"; the second press at the end restores it.
    QCOMPARE(current(), QStringLiteral("Default"));
    const Action toggle = makeAction(type, QStringLiteral("Toggle"), {{QStringLiteral("Profile"), QStringLiteral("Talk")}});
    fire(toggle);
    QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("Talk"), 10000);
    // Checked between the two presses, since this stored name is where the second press returns
    // to.
    QCOMPARE(type == 272 ? m_view->getPreviousCaptureProfileName() : m_view->getPreviousPlaybackProfileName(),
             QStringLiteral("Default"));
    // Pressed again on the profile it chose: back to the one before.
    fire(toggle);
    QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("Default"), 10000);
}

void TstServerViewWindowSeams::renameHotkeyRenamesOnTheServer() {
    const Action rename = makeAction(416, QStringLiteral("Rename"), {{QStringLiteral("Target"), QStringLiteral("Hotkey Name")}});
    fire(rename);
    // Earlier rows' own updates may already be recorded: wait for the one
    // that carries the new nickname.
    const auto sent = [this] {
        for (const auto& command : commandsNamed("clientupdate"))
            if (command.get("client_nickname").value_or("") == "Hotkey Name") return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sent(), 20000);
    // The command being sent is only half the way; this waits until the tab itself carries the new
    // name.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getOwnNickname(), QStringLiteral("Hotkey Name"), 20000);
}

void TstServerViewWindowSeams::whisperHotkeyRedrawsTheOwnEntry() {
    TreeModel* model = m_view->treeModel();
    TreeItem* own = ownItem();
    QVERIFY(own != nullptr);
    // Whatever else the tree still redraws (a rename may re-sort the own
    // entry) has settled before the action.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->treeView()->isEditing(), 10000);
    QCoreApplication::processEvents();
    // Created after the pending events are handled, so changes queued earlier are not counted as
    // the effect of the action.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const auto ownRedrawn = [&] {
        // Fetched again on each poll, because the row of the own entry can shift while the test
        // waits.
        const QModelIndex ownIndex = model->indexOf(ownItem());
        for (const QList<QVariant>& args : changed) {
            const QModelIndex from = args.at(0).toModelIndex();
            const QModelIndex to = args.at(1).toModelIndex();
            // A signal may cover a range of rows: with the own entry in row 2, a change of rows 1
            // to 3 counts. The parents must match too, as row numbers repeat under each channel.
            if (from.parent() == ownIndex.parent() && from.row() <= ownIndex.row() && to.row() >= ownIndex.row())
                return true;
        }
        return false;
    };
    // Stopping a whisper (here the reply, which needs no stored list) ends
    // with the own entry drawn anew.
    const Action stop = makeAction(384, QStringLiteral("DeactivateReply"), {{QStringLiteral("Profile"), QStringLiteral("All")}});
    fire(stop);
    QTRY_VERIFY_WITH_TIMEOUT(ownRedrawn(), 10000);
}

void TstServerViewWindowSeams::skinReloadReachesTheInfoFrame() {
    InfoFrame* frame = m_view->findChild<InfoFrame*>();
    QVERIFY(frame != nullptr);
    const QString folder = ConfigLocation::applicationPath() + QStringLiteral("styles/");
    QVERIFY(QDir().mkpath(folder));
    // The part before "_chat.qss" must equal the style name stored in the settings below. The path
    // is kept in a member so cleanupTestCase removes the file even when a check here fails.
    m_styleFile = folder + QStringLiteral("seamreload_chat.qss");
    QFile file(m_styleFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a { color: #123456; }");
    // Closing writes the buffered text to disk, so the reload finds the full rule.
    file.close();
    QVERIFY(SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"),
                                                   QStringLiteral("seamreload")));
    // Emptied first, so the expected text can only come from the reload.
    frame->document()->setDefaultStyleSheet(QString());
    const Action reload = makeAction(528, QStringLiteral("SkinReload"));
    fire(reload);
    QTRY_COMPARE_WITH_TIMEOUT(frame->document()->defaultStyleSheet(), QStringLiteral("a { color: #123456; }"), 10000);
    // Puts the style name back to empty so later cases do not run with the test's style.
    QVERIFY(SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"),
                                                   QString()));
}

void TstServerViewWindowSeams::searchBarSearchesTheTree() {
    TreeView* tree = m_view->treeView();
    QVERIFY(tree != nullptr);
    // A widget reports focus only while its window is active, so the window is activated before
    // the tree's focus is awaited.
    m_window->activateWindow();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(tree->hasFocus(), 10000);
    // Called by name, so a renamed slot still compiles and shows up only as a false result here.
    QVERIFY(QMetaObject::invokeMethod(m_window, "onSearchFrameActivated"));
    // The tree knows the search bar is on it: its own type-ahead stays off.
    QVERIFY(tree->m_searchBarActive);
    auto* line = m_window->findChild<QLineEdit*>(QStringLiteral("SearchFrameLineEdit"));
    QVERIFY(line != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 10000);
    // Of the four channel names only "Other" contains "Oth". setText emits textChanged but not
    // textEdited, so the search has to listen to the former for this to work.
    line->setText(QStringLiteral("Oth"));
    TreeItem* other = m_view->treeModel()->getChannelItem(kOther);
    QVERIFY(other != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(tree->currentIndex(), QModelIndex(m_view->treeModel()->indexOf(other)), 10000);
    QVERIFY(QMetaObject::invokeMethod(m_window, "onSearchFrameDeactivated"));
    QVERIFY(!tree->m_searchBarActive);
}

void TstServerViewWindowSeams::privilegeKeyAnswerComesBack() {
    // The "/" travels escaped on the wire, so finding the same key at the server also covers the
    // escaping.
    m_askedKey = QStringLiteral("someKey+/=");
    // The first answer is a refusal, the second one success.
    m_server->answerNextWith(0x0F00, "invalid privilege key");
    m_window->onUseToken(m_view, false);
    QTRY_VERIFY_WITH_TIMEOUT(!commandsNamed("tokenuse").empty(), 20000);
    const auto used = commandsNamed("tokenuse").back();
    QCOMPARE(used.get("token").value_or(""), std::string("someKey+/="));
    // The return code ties the server's answer to this request; without it the result could not be
    // matched to the prompt.
    QVERIFY(!used.get("return_code").value_or("").empty());
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->askedKeys(), QStringList{QStringLiteral("privilegeKeyResult")}, 20000);
    QVERIFY(m_prompts->asked().first().request.text.contains(QLatin1String("Invalid Privilege Key.")));
    // Without this the second wait would be met at once by the prompt of the first answer.
    m_prompts->clear();
    // The server checks its keys now; this one is not one of them, so the
    // success is scripted: only the way back of the answer matters here.
    m_server->answerNextWith(0, "ok");
    m_window->onUseToken(m_view, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->askedKeys(), QStringList{QStringLiteral("privilegeKeyResult")}, 20000);
    QCOMPARE(m_prompts->asked().first().request.text, QStringLiteral("Privilege Key successfully used."));
}

void TstServerViewWindowSeams::nicknameInUseOpensTheTreeEditor() {
    TreeView* tree = m_view->treeView();
    QVERIFY(tree != nullptr);
    // Visibility counts, not mere existence: a closed item editor can remain a child of the
    // viewport until its deferred deletion.
    const auto editor = [tree] {
        QLineEdit* line = tree->viewport()->findChild<QLineEdit*>();
        return line != nullptr && line->isVisible() ? line : nullptr;
    };
    QVERIFY(editor() == nullptr);
    // The friend holds that nickname: the server refuses, and the own entry
    // opens for another one.
    const Action rename = makeAction(416, QStringLiteral("Rename"), {{QStringLiteral("Target"), QStringLiteral("Friend")}});
    fire(rename);
    QTRY_VERIFY_WITH_TIMEOUT(editor() != nullptr, 20000);
    // The editor starts from the nickname still in force, not from the refused "Friend".
    QCOMPARE(editor()->text(), m_view->getOwnNickname());
    // Escape drops the edit, so no further rename is sent and the tree is out of editing for the
    // next case.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(editor() == nullptr, 10000);
}

void TstServerViewWindowSeams::passwordPromptHoldsBackConnectHotkeys() {
    // A second tab to a server that wants a password the tab does not know.
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 120000;
    config.loginRules.serverPassword = "secret";
    vmx::loopback::LoopbackServer locked(config);
    locked.start();

    // Fired twice, once during the prompt and once after it, so it has to live through the whole
    // case.
    const Action connect = makeAction(16, QStringLiteral("Server (new tab)"));
    m_bookmarks->connects = 0;
    // Set before the tab is added, because the prompt can come up as soon as the event loop runs.
    m_prompts->whileOpen = [&] {
        fire(connect);
        // The real prompt runs the event loop while it is open.
        QCoreApplication::processEvents();
    };
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = locked.port();
    info.nickname = QStringLiteral("Locked Out");
    m_tabs->addServerView(info);
    ServerViewBase* second = m_tabs->getCurrentServerView();
    QVERIFY(second != nullptr && second != m_view);
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->flagWhileOpen.size(), 1, 60000);
    // The lambda refers to the local action above and must not outlive this function.
    m_prompts->whileOpen = nullptr;
    QCOMPARE(m_prompts->flagWhileOpen, QList<bool>{true});
    QCOMPARE(m_bookmarks->connects, 0);
    QVERIFY(!ServerViewBase::isModalPromptShown());
    // Once the prompt is answered the same hotkey connects.
    fire(connect);
    QTRY_VERIFY_WITH_TIMEOUT(m_bookmarks->connects > 0, 10000);

    // The cancelled prompt ends in a disconnected tab; it is removed only once it has reached that
    // state.
    QTRY_COMPARE_WITH_TIMEOUT(second->getConnectStatus(), int(STATUS_DISCONNECTED), 20000);
    // The shared tab is made current again before the second one goes, since the last case works
    // on it.
    m_tabs->setCurrentIndex(m_tabs->indexOf(m_view));
    m_tabs->removeServerView(qobject_cast<ServerView*>(second));
    QTRY_COMPARE_WITH_TIMEOUT(m_tabs->getCurrentServerView(), static_cast<ServerViewBase*>(m_view), 10000);
    locked.stop();
}

void TstServerViewWindowSeams::droppedContactOutOfViewIsLookedUpAndMoved() {
    // A client this view does not see: the lookup asks the server, which
    // reports two connections of that identity; both are moved.
    const QString uid = QStringLiteral("faraway+/=");
    TreeView* tree = m_view->treeView();
    TreeItem* parent = m_view->treeModel()->getChannelItem(kParent);
    QVERIFY(parent != nullptr);
    const QRect target = tree->visualRect(m_view->treeModel()->indexOf(parent));
    QVERIFY(target.isValid());
    // QDropEvent does not take ownership of the data, so it is kept until the end of the case and
    // deleted there.
    auto* mime = new QMimeData;
    ClientMimeItem record;
    record.name = QStringLiteral("Far Away");
    record.uniqueIdentifier = uid;
    mime->setData(QLatin1String(clientmime::kClientUidList), ClientMimeItem::encode({record}));
    // Stops the server from answering the lookup by itself, so the two scripted lines below are
    // the reply.
    m_server->setAutoAnswer(false);
    QDropEvent drop(QPointF(target.center()), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The drop as the drag's end delivers it to the tree.
    (tree->*DropAccess::drop())(&drop);
    QVERIFY(drop.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT(!commandsNamed("clientgetids").empty(), 20000);
    const auto lookup = commandsNamed("clientgetids").back();
    QCOMPARE(QString::fromStdString(lookup.get("cluid").value_or("")), uid);
    // Counted before the reply is sent, since the reply is what sets off the moves.
    const size_t movesBefore = commandsNamed("clientmove").size();
    // Entries are parted by "|" and "/" is written "\/", with the backslash doubled for the C++
    // literal. Both entries carry the same identity, with client ids 31 and 32.
    QVERIFY(m_server->sendCommand("notifyclientids cluid=faraway+\\/= clid=31 name=Far|cluid=faraway+\\/= clid=32 name=Far"));
    // Ends the lookup; the return code is copied from the request so the answer finds its way back
    // to it.
    QVERIFY(m_server->sendCommand("error id=0 msg=ok return_code=" + lookup.get("return_code").value_or("")));
    // Switched on again before the wait, so the moves that follow get ordinary answers.
    m_server->setAutoAnswer(true);
    QTRY_VERIFY_WITH_TIMEOUT(commandsNamed("clientmove").size() >= movesBefore + 2, 20000);
    QStringList moved;
    const auto moves = commandsNamed("clientmove");
    // Skips moves recorded earlier. With movesBefore at 5, entries 5 and 6 are read and give
    // "31->2" and "32->2", in the order of the reply.
    for (size_t i = movesBefore; i < moves.size(); ++i)
        moved << QString::fromStdString(moves[i].get("clid").value_or("") + "->" + moves[i].get("cid").value_or(""));
    QCOMPARE(moved, (QStringList{QStringLiteral("31->2"), QStringLiteral("32->2")}));
    delete mime;
}

int main(int argc, char** argv) {
    // Created before the test object and destroyed after it; initTestCase fetches it through
    // VMXApplication::instance().
    VMXApplication app(argc, argv);
    TstServerViewWindowSeams test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serverview_windowseams.moc"
