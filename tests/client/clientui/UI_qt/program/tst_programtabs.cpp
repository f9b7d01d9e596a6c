// The composed program's state across its tabs, against a loopback server
// under a private X server: "Add to Bookmarks" is off until a tab is
// connected; the "Disconnect from Current Server" hotkey on a tab without a
// connection leaves no mark that closes the tab at its next ordinary
// disconnect, and a new connection drops a mark left from before; the tool
// bar keeps its one volume slider across tab changes, and a step made just
// before a change is stored. Stored unfinished transfers are asked about
// in the transfers' own box, which keeps the connection it asked for: its
// Yes restores them there, whichever tab is current by then.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "audio/mastervolumewidget.h"
#include "bookmarks/bookmarks.h"
#include "composedprogram.h"
#include "programsession.h"
#include "chat/chattab.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/unfinishedbox.h"
#include "files/unfinishedtransfer.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/serverviewhotkeys.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "tree/treemodel.h"

namespace {

constexpr uint64 kLobby = 1;

// "Disconnect from Current Server" on a key nobody presses here, and the
// volume slider shown in the tool bar.
void storeSettings(SettingsDatabase& db) {
    db.setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Default"));
    db.setValue(QStringLiteral("Application"), QStringLiteral("voiceVolumeInMainToolbar"), true);
    HotkeySet set;
    auto* event = new Event(1);
    event->setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
    event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard130"));
    event->setValue(QStringLiteral("Key1"), QStringLiteral("F20"));
    event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
    auto* action = new Action(32);
    action->setValue(QStringLiteral("Mode"), QStringLiteral("Current Server"));
    set.add(event, action);
    set.saveProfile(QStringLiteral("Default"));
}

}  // namespace

class TstProgramTabs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addToBookmarksIsOffUntilConnected();
    void disconnectHotkeyOnAnIdleTabLeavesNoCloseMark();
    void newConnectionDropsAnOldCloseMark();
    void volumeSliderIsKeptAcrossTabChanges();
    void storedTransfersAreRestoredOnTheConnectionAsked();

private:
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }
    // Connects the current tab when it is free, else a new one.
    ServerView* connectTab(const QString& nickname);
    // A new tab without a connection, made current.
    ServerView* idleTab();
    void disconnectAndWait(ServerView* view);
    // The disconnect hotkey as the tab holds it, run on the window's hotkey
    // road; waits until it ran.
    void runDisconnectHotkey(ServerView* holder);

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
};

ServerView* TstProgramTabs::connectTab(const QString& nickname) {
    ServerView* found = programsession::connectFreeTab(m_window, tabs(), m_server->port(), nickname);
    const bool connected = found != nullptr;
    if (!connected) {
        auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
        for (ServerViewBase* base : tabs()->serverViews()) {
            ChatTab* tab = chat->widget()->getServerTab(base->getServerConnectionHandlerID());
            // What the tabs' chats said, for the failure's message.
            qWarning() << "tab status" << base->getConnectStatus() << (tab ? tab->toPlainText() : QString());
        }
    }
    return connected ? found : nullptr;
}

ServerView* TstProgramTabs::idleTab() {
    const int before = tabs()->count();
    tabs()->addServerView(ConnectInfo());
    if (tabs()->count() != before + 1) return nullptr;
    auto* view = qobject_cast<ServerView*>(tabs()->widget(tabs()->count() - 1));
    if (view != nullptr) tabs()->setCurrentIndex(tabs()->indexOf(view));
    return view;
}

void TstProgramTabs::disconnectAndWait(ServerView* view) {
    QPointer<ServerView> guard(view);
    view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull() || guard->getConnectStatus() == STATUS_DISCONNECTED; },
                            30000));
}

void TstProgramTabs::runDisconnectHotkey(ServerView* holder) {
    const auto* held = dynamic_cast<const ServerViewHotkeySet*>(holder->hotkeySet());
    QVERIFY(held != nullptr);
    Action* action = nullptr;
    for (const HotkeySet::Pair& pair : held->set().allPairs())
        if (pair.second->getType() == 32) action = pair.second;
    QVERIFY(action != nullptr);
    bool ran = false;
    m_window->queueHotkeyAction(action, true);
    // Queued behind it: when this runs, so has the hotkey.
    QTimer::singleShot(0, m_window, [&ran] { ran = true; });
    QVERIFY(QTest::qWaitFor([&] { return ran; }, 20000));
}

void TstProgramTabs::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_server = std::make_unique<vmx::loopback::LoopbackServer>(programsession::lobbyServer(kLobby));
    m_server->start();
}

void TstProgramTabs::cleanupTestCase() {
    const bool ended = m_window.isNull() || programsession::disconnectAllAndQuit(m_window, tabs());
    m_server->stop();
    QVERIFY(ended);
}

// At start no tab is connected: the entry is off (it offered to bookmark a
// server that is not there); a connected tab turns it on.
void TstProgramTabs::addToBookmarksIsOffUntilConnected() {
    QAction* add = Bookmarks::instance()->getAddToBookmarksAction();
    QVERIFY(add != nullptr);
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(tabs()->getCurrentServerView()->getConnectStatus(), int(STATUS_DISCONNECTED));
    QVERIFY(!add->isEnabled());

    QVERIFY(connectTab(QStringLiteral("First Tab")) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 20000);
}

// Two tabs, the current one without a connection: the disconnect hotkey
// finds nothing to end there and must not mark it. A marked tab would be
// closed, with its chat, at its next ordinary disconnect much later.
void TstProgramTabs::disconnectHotkeyOnAnIdleTabLeavesNoCloseMark() {
    ServerView* first = tabs()->getCurrentServerView();
    QVERIFY(first != nullptr);
    if (first->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) first = connectTab(QStringLiteral("First Tab"));
    QVERIFY(first != nullptr);
    QPointer<ServerView> idle = idleTab();
    QVERIFY(idle);
    QCOMPARE(tabs()->getCurrentServerView(), idle.data());

    runDisconnectHotkey(first);
    QVERIFY(idle);
    QVERIFY(!idle->closeWhenDisconnected());

    // Later the tab is used and left as a user does.
    QCOMPARE(connectTab(QStringLiteral("Second Tab")), idle.data());
    disconnectAndWait(idle);
    QVERIFY2(idle, "the tab closed at its ordinary disconnect");
    QVERIFY(tabs()->indexOf(idle) >= 0);
    QVERIFY(!idle->closeWhenDisconnected());
}

// A mark from before (set on a tab that then never had the disconnect that
// would have taken it off) belongs to no new connection.
void TstProgramTabs::newConnectionDropsAnOldCloseMark() {
    QPointer<ServerView> idle = idleTab();
    QVERIFY(idle);
    idle->setCloseAfterDisconnect(true);

    QCOMPARE(connectTab(QStringLiteral("Third Tab")), idle.data());
    QVERIFY(!idle->closeWhenDisconnected());
    disconnectAndWait(idle);
    QVERIFY2(idle, "the tab closed at its ordinary disconnect");
    QVERIFY(tabs()->indexOf(idle) >= 0);
}

// Two connected tabs of the same playback profile: the slider is one
// widget for the window's life, and a step right before a tab change (well
// within its apply delay) reaches the profile.
void TstProgramTabs::volumeSliderIsKeptAcrossTabChanges() {
    QList<ServerView*> connected;
    for (ServerViewBase* base : tabs()->serverViews())
        if (base->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED) connected.append(qobject_cast<ServerView*>(base));
    while (connected.size() < 2) {
        QVERIFY(idleTab() != nullptr);
        ServerView* view = connectTab(QStringLiteral("Tab %1").arg(connected.size() + 1));
        QVERIFY(view != nullptr);
        connected.append(view);
    }
    ServerView* one = connected.at(0);
    ServerView* other = connected.at(1);
    QVERIFY(!one->getPlaybackProfileName().isEmpty());
    QCOMPARE(other->getPlaybackProfileName(), one->getPlaybackProfileName());
    tabs()->setCurrentIndex(tabs()->indexOf(one));

    const QList<MasterVolumeWidget*> widgets = m_window->findChildren<MasterVolumeWidget*>();
    QCOMPARE(widgets.size(), 1);
    QPointer<MasterVolumeWidget> slider = widgets.first();
    QVERIFY(slider->isEnabled());
    const QString profile = slider->profileName();
    const int before = slider->slider()->value();
    QVERIFY(before <= 36);

    slider->increaseVolume();
    // At once, in the same turn of the event loop as the step.
    tabs()->setCurrentIndex(tabs()->indexOf(other));
    tabs()->setCurrentIndex(tabs()->indexOf(one));

    const float raised = MasterVolumeWidget::positionToDecibel(before + 2);
    const auto stored = [&profile] {
        const SettingsHash record = mapFromSetting(SettingsDatabase::instance()->getValue(
            QStringLiteral("Profiles"), QStringLiteral("Playback/") + profile));
        return record.value(QStringLiteral("VolumeModifier"), 0).toFloat();
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), raised, 20000);
    QVERIFY2(slider, "the tab change replaced the slider");
    QCOMPARE(m_window->findChildren<MasterVolumeWidget*>().size(), 1);
    QCOMPARE(slider->slider()->value(), before + 2);
}

// The boxes open on the program's desktop that ask about stored transfers.
static QList<QMessageBox*> storedTransferBoxes() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box != nullptr && box->isVisible() && box->windowTitle().contains(QStringLiteral("unfinished filetransfer")))
            out << box;
    return out;
}

// A login to a server with a stored upload asks in the transfers' own box,
// made on the heap and not blocking, for that login's connection. The user
// goes back to another tab of the same server before answering: Yes
// restores the upload on the connection the box asked about, not on the
// current tab's.
void TstProgramTabs::storedTransfersAreRestoredOnTheConnectionAsked() {
    ServerView* first = tabs()->getCurrentServerView();
    QVERIFY(first != nullptr);
    if (first->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) first = connectTab(QStringLiteral("Stays Current"));
    QVERIFY(first != nullptr);
    QPointer<ServerView> current(first);
    const QString key = TransferThreadManager::serverKeyOf(first->getServerConnectionHandlerID());
    QVERIFY(!key.isEmpty());

    QTemporaryDir local;
    QVERIFY(local.isValid());
    const QString upload = local.filePath(QStringLiteral("kept.bin"));
    {
        QFile f(upload);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray(4096, 'k')) == 4096);
    }
    UnfinishedTransfer stored;
    stored.channelID = kLobby;
    stored.source = upload;
    stored.targetFolder = QStringLiteral("/");
    stored.upload = true;
    UnfinishedTransferTable table;
    table.add(key, {stored});
    const QString file = unfinishedTransfersFilePath();
    QVERIFY(table.writeFile(file));
    auto removeFile = qScopeGuard([&] { QFile::remove(file); });
    const QList<TransferThread*> before = TransferThreadManager::instance()->getTransferThreads();

    QPointer<ServerView> asked = programsession::connectFreeTab(m_window, tabs(), m_server->port(),
                                                                QStringLiteral("Gets Asked"));
    QVERIFY(asked);
    QVERIFY(asked != current);
    QTRY_COMPARE_WITH_TIMEOUT(storedTransferBoxes().size(), 1, 30000);
    QPointer<QMessageBox> box = storedTransferBoxes().first();
    auto* own = qobject_cast<UnfinishedBox*>(box.data());
    QVERIFY2(own != nullptr, "the question is not the transfers' own box");
    QCOMPARE(own->getServerConnectionHandlerID(), asked->getServerConnectionHandlerID());
    QCOMPARE(box->windowTitle(), QStringLiteral("Found 1 unfinished filetransfer(s)"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QCOMPARE(box->parentWidget(), static_cast<QWidget*>(tabs()));

    tabs()->setCurrentWidget(current);
    QCOMPARE(tabs()->getCurrentServerView(), current.data());
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QVERIFY(yes != nullptr);
    yes->click();
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 30000);
    TransferThread* restored = nullptr;
    for (TransferThread* batch : TransferThreadManager::instance()->getTransferThreads())
        if (!before.contains(batch)) restored = batch;
    QVERIFY(restored != nullptr);
    QCOMPARE(restored->scHandlerID(), asked->getServerConnectionHandlerID());
    QVERIFY(!QFile::exists(file));
    disconnectAndWait(asked);
}

int main(int argc, char** argv) {
    return composedprogram::run<TstProgramTabs>(argc, argv, storeSettings);
}
#include "tst_programtabs.moc"
