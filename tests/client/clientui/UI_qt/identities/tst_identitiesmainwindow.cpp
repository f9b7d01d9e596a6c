// Identities and contacts end to end in the real main window: two stored
// identities in two tabs on one loopback server, every service the program
// installs. An identity a connected tab uses cannot be removed (and can
// once the tab is gone); the phonetic nickname set over the window's dialog
// reaches the other client; the window's contact entry opens the Contacts
// window on the requested contact, which shows where it is online; and a
// contact blocked with the blocked defaults has its pokes and private chat
// ignored while a stranger's arrive. A client dragged from the channel tree
// into the Contacts window becomes a friend, is shown online on the
// server's name, follows its rename, is last seen today once gone and reads
// back so; a server name with markup, an image of a FIFO and a direction
// override reaches the seen entries as text and nothing opens the FIFO; a
// client muted from the tree becomes a neutral contact muted
// automatically. A server demanding a higher security level refuses with
// the identity error; the security-level dialog opens on the level it
// demands, the tab stores the improved identity and gets in with the same
// unique identifier, and no identity text reaches a log line or a record of
// the client log on the way. Renaming an identity moves its bookmarks, and
// an identity exported and imported again is the same client. The status
// bar names the identity the current tab logs in with.
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMutex>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksstorage.h"
#include "bridge/evtconverter.h"
#include "bridge/jumppad.h"
#include "foundation/abstracttreemodel.h"
#include "fifowatch.h"
#include "foundation/uilog.h"
#include "identities/friendfoelist.h"
#include "identities/friendfoemanager.h"
#include "identities/friendfoetreeview.h"
#include "identities/identitymanager.h"
#include "identities/identityqualitywidget.h"
#include "identities/phoneticnicknamedialog.h"
#include "identitytestsupport.h"
#include "mainwindowsession.h"
#include "shell/serverstatuswidget.h"
#include "tree/treeview.h"
#include "ui_identityqualitywidget.h"
#include "ui_phoneticnicknamedialog.h"

using namespace mainwindowsession;

namespace {

// The notification a received poke plays.
constexpr int kPokeNotification = 0xa001;

QString clientVariable(uint64 handler, anyID client, size_t flag) {
    char* value = nullptr;
    if (vmxclient_getClientVariableAsString(handler, client, flag, &value) != 0 || value == nullptr) return {};
    const QString out = QString::fromUtf8(value);
    vmxclient_freeMemory(value);
    return out;
}

QListWidget* entries(IdentityManager* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("identitiesListWidget"));
}

void removeSelected(IdentityManager* dialog, QListWidgetItem* item) {
    QListWidget* list = entries(dialog);
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    dialog->findChild<QToolButton*>(QStringLiteral("idRemoveButton"))->click();
}

// The client log's records as the window hands them over, from whichever
// thread the library logged on.
class RecordingClientLog : public ClientLogSeam {
public:
    void append(const ClientLogEntry& entry) override {
        QMutexLocker lock(&m_lock);
        m_entries.append(entry);
    }
    QList<ClientLogEntry> entries() const {
        QMutexLocker lock(&m_lock);
        return m_entries;
    }

private:
    mutable QMutex m_lock;
    QList<ClientLogEntry> m_entries;
};

// The part of an identity that must stay secret: what follows the counter.
QString keyPart(const QString& identity) { return identity.mid(identity.indexOf(QLatin1Char('V')) + 1).left(24); }

QListWidgetItem* entryNamed(IdentityManager* dialog, const QString& name) {
    QListWidget* list = entries(dialog);
    for (int i = 0; list != nullptr && i < list->count(); ++i)
        if (list->item(i)->text() == name) return list->item(i);
    return nullptr;
}

}  // namespace

class TestIdentitiesMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void phoneticNicknameReachesTheOtherClient();
    void statusBarNamesTheCurrentTabsIdentity();
    void contactEntryOpensTheContactsWindowOnTheContact();
    void blockedContactsPokesAreIgnored();
    void contactChangesReachThePrivateChatTab();
    void clientDraggedFromTheTreeBecomesFriend();
    void hostileServerNameShownAsText();
    void mutingFromTheTreeSetsAutoMute();
    void connectedIdentityCannotBeRemoved();
    void demandedSecurityLevelImprovedAndConnected();
    void renameMovesBookmarksAndExportKeepsUniqueId();
    void cleanupTestCase();

private:
    Session m_session;
    std::shared_ptr<RecordingClientLog> m_clientLog = std::make_shared<RecordingClientLog>();
    std::unique_ptr<vmx::loopback::LoopbackServer> m_strictServer;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
    QString m_bobUid;
};

void TestIdentitiesMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    MainWindowSeams::current().clientLog = m_clientLog;
    // The wait after the target is reached belongs to the real dialog.
    ImproverThread::setSleepForTesting([](unsigned long) {});
    QVERIFY(m_session.makeWindow());
    // The identities are made by the library, which the window brought up.
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    m_session.startServer(m_session.serverConfig());
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    m_bobUid = uidOf(m_identities.at(1));
    QCOMPARE(QString::fromStdString(m_session.server->uniqueIdOf(*m_session.sessionOf(m_bob))), m_bobUid);
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        QTRY_VERIFY_WITH_TIMEOUT(view->treeModel()->getClientItem(m_alice->getClientID()) != nullptr &&
                                     view->treeModel()->getClientItem(m_bob->getClientID()) != nullptr,
                                 kWaitMs);
}

void TestIdentitiesMainWindow::phoneticNicknameReachesTheOtherClient() {
    // A speech engine to hear the name with; without one the dialog only
    // offers Cancel.
    QByteArrayList spoken;
    PhoneticNicknameDialog::setSpeaker([&](const QByteArray& name) { spoken << name; });
    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onSetPhoneticsNickname();
    QPointer<PhoneticNicknameDialog> dialog = PhoneticNicknameDialog::instance();
    QVERIFY(dialog);
    dialog->form()->phoneticNicknameLineEdit->setText(QStringLiteral("ah-lees"));
    dialog->form()->playButton->click();
    QCOMPARE(spoken, QByteArrayList{QByteArray("ah-lees")});
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(clientVariable(m_bob->getServerConnectionHandlerID(), m_alice->getClientID(),
                                             client_nickname_phonetic),
                              QStringLiteral("ah-lees"), kWaitMs);
    QCOMPARE(m_alice->getPhoneticsNickname(), QStringLiteral("ah-lees"));
    // Only Alice's tab changed.
    QVERIFY(clientVariable(m_alice->getServerConnectionHandlerID(), m_bob->getClientID(), client_nickname_phonetic)
                .isEmpty());
    PhoneticNicknameDialog::setSpeaker({});
}

void TestIdentitiesMainWindow::statusBarNamesTheCurrentTabsIdentity() {
    // "Show Identity" alone: the label names the identity the current tab
    // logs in with (Alice's is also the default one).
    ServerStatusWidget* status = m_session.window->findChild<ServerStatusWidget*>();
    QVERIFY(status != nullptr);
    const QList<QAction*> shown = status->displayActions();
    QList<bool> before;
    for (QAction* action : shown) before << action->isChecked();
    shown.at(0)->setChecked(false);
    shown.at(1)->setChecked(true);
    shown.at(2)->setChecked(false);
    status->onContextMenuChanged();
    m_session.tabs()->setCurrentWidget(m_bob);
    QTRY_COMPARE_WITH_TIMEOUT(status->label()->text(), QStringLiteral("Connected as Bob"), kWaitMs);
    // A tab that names no identity logs in with the default one. The tab
    // tells the window at once when its identity's name changes.
    m_bob->setIdentityName(QString());
    QCOMPARE(status->label()->text(), QStringLiteral("Connected as Alice"));
    m_bob->setIdentityName(QStringLiteral("Bob"));
    QCOMPARE(status->label()->text(), QStringLiteral("Connected as Bob"));
    m_session.tabs()->setCurrentWidget(m_alice);
    QTRY_COMPARE_WITH_TIMEOUT(status->label()->text(), QStringLiteral("Connected as Alice"), kWaitMs);
    for (int i = 0; i < shown.size(); ++i) shown.at(i)->setChecked(before.at(i));
    status->onContextMenuChanged();
}

void TestIdentitiesMainWindow::contactEntryOpensTheContactsWindowOnTheContact() {
    FriendFoeListData* list = FriendFoeList::instance();
    list->addFriendFoe(QStringLiteral("Bob"), m_bobUid, FriendFoeListItem::Friend);
    FriendFoeListItem* bob = list->getFriendFoe(m_bobUid);
    QVERIFY(bob != nullptr);
    // Alice's tab sees Bob online as the contact he is.
    QTRY_VERIFY_WITH_TIMEOUT(!bob->getSeenItems().isEmpty(), kWaitMs);
    QCOMPARE(bob->getLastSeenText(), QStringLiteral("Now"));
    m_session.window->onFriendFoeManagerRequest(m_bobUid);
    FriendFoeManager* window = m_session.window->findChild<FriendFoeManager*>();
    if (window == nullptr)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FriendFoeManager*>(w)) window = f;
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWaitMs);
    const QModelIndex current = window->treeView->currentIndex();
    QCOMPARE(current.siblingAtColumn(0), window->indexOfFriendFoe(bob));
    // The second request raises the same window.
    m_session.window->onFriendFoeManagerRequest(m_bobUid);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) windows += qobject_cast<FriendFoeManager*>(w) != nullptr ? 1 : 0;
    QCOMPARE(windows, 1);
    window->close();
    list->removeFriendFoe(bob);
}

// What Alice's private chats with a client show.
QString privateChatText(ServerView* view, const QString& uid) {
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    if (chat == nullptr) return {};
    QString out;
    for (ChatTab* tab : chat->widget()->getPrivateTabsByUid(view->getServerConnectionHandlerID(), uid))
        out += tab->toPlainText() + QLatin1Char('\n');
    return out;
}

void TestIdentitiesMainWindow::blockedContactsPokesAreIgnored() {
    QVERIFY(!m_session.serverTabText(m_alice).contains(QStringLiteral("pokes you: first")));
    const uint64 bob = m_bob->getServerConnectionHandlerID();
    // A stranger's poke and private chat arrive.
    QCOMPARE(vmxclient_requestClientPoke(bob, m_alice->getClientID(), "first", nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).contains(QStringLiteral("pokes you: first")), kWaitMs);
    QCOMPARE(vmxclient_requestSendPrivateTextMsg(bob, "first chat", m_alice->getClientID(), nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(privateChatText(m_alice, m_bobUid).contains(QStringLiteral("first chat")), kWaitMs);
    const uint64 alice = m_alice->getServerConnectionHandlerID();
    QVERIFY(m_session.notifications->playedOn(alice, kPokeNotification));
    m_session.notifications->played.clear();
    // Blocked with the blocked defaults, which ignore pokes.
    FriendFoeListData* list = FriendFoeList::instance();
    list->addFriendFoe(QStringLiteral("Bob"), m_bobUid, FriendFoeListItem::Foe);
    QVERIFY(list->getFriendFoe(m_bobUid)->ignorePokes());
    QCOMPARE(vmxclient_requestClientPoke(bob, m_alice->getClientID(), "second", nullptr), 0u);
    QCOMPARE(vmxclient_requestSendPrivateTextMsg(bob, "second chat", m_alice->getClientID(), nullptr), 0u);
    // A new nickname after them: once Alice's tree shows it, the poke and
    // the chat before it have been handled.
    QCOMPARE(vmxclient_setClientSelfVariableAsString(bob, client_nickname, "Bobby"), 0u);
    QCOMPARE(vmxclient_flushClientSelfUpdates(bob, nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            TreeItem* item = m_alice->treeModel()->getClientItem(m_bob->getClientID());
            return item != nullptr && item->getName().contains(QStringLiteral("Bobby"));
        }(),
        kWaitMs);
    QVERIFY(!m_session.serverTabText(m_alice).contains(QStringLiteral("pokes you: second")));
    QVERIFY(!m_session.notifications->playedOn(alice, kPokeNotification));
    QVERIFY(!privateChatText(m_alice, m_bobUid).contains(QStringLiteral("second chat")));
    list->removeFriendFoe(list->getFriendFoe(m_bobUid));
}

// The text of Alice's first private tab with a client; empty when none.
QString privateTabText(ServerView* view, const QString& uid) {
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    if (chat == nullptr) return {};
    const auto tabs = chat->widget()->getPrivateTabsByUid(view->getServerConnectionHandlerID(), uid);
    if (tabs.isEmpty()) return {};
    const int index = chat->widget()->indexOf(tabs.first());
    return index < 0 ? QString() : chat->widget()->tabText(index);
}

void TestIdentitiesMainWindow::contactChangesReachThePrivateChatTab() {
    const uint64 bob = m_bob->getServerConnectionHandlerID();
    QCOMPARE(vmxclient_requestSendPrivateTextMsg(bob, "hello tab", m_alice->getClientID(), nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(privateChatText(m_alice, m_bobUid).contains(QStringLiteral("hello tab")), kWaitMs);
    QVERIFY(!privateTabText(m_alice, m_bobUid).contains(QStringLiteral("Pal")));
    // Made a contact while the tab is open: the tab shows its name at once,
    // then follows its renaming and its display mode.
    FriendFoeListData* list = FriendFoeList::instance();
    list->addFriendFoe(QStringLiteral("Pal"), m_bobUid, FriendFoeListItem::Friend);
    FriendFoeListItem* contact = list->getFriendFoe(m_bobUid);
    QVERIFY(contact != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(privateTabText(m_alice, m_bobUid).contains(QStringLiteral("Pal")), kWaitMs);
    contact->setNickname(QStringLiteral("Buddy"));
    QTRY_VERIFY_WITH_TIMEOUT(privateTabText(m_alice, m_bobUid).contains(QStringLiteral("Buddy")), kWaitMs);
    const QString both = privateTabText(m_alice, m_bobUid);
    contact->setProperty(FriendFoeListItem::NickShowType, int(FriendFoeListItem::OnlyCustom));
    QTRY_VERIFY_WITH_TIMEOUT(privateTabText(m_alice, m_bobUid) != both, kWaitMs);
    QVERIFY(privateTabText(m_alice, m_bobUid).contains(QStringLiteral("Buddy")));
    QVERIFY(privateTabText(m_alice, m_bobUid).size() < both.size());
    list->removeFriendFoe(contact);
    QTRY_VERIFY_WITH_TIMEOUT(!privateTabText(m_alice, m_bobUid).contains(QStringLiteral("Buddy")), kWaitMs);
}

// The Contacts window the window's entry opens.
FriendFoeManager* contactsWindow(MainWindow* window) {
    window->onFriendFoeManagerRequest(QString());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FriendFoeManager*>(w); f != nullptr && f->isVisible()) return f;
    return nullptr;
}

QString serverName(ServerView* view) {
    char* value = nullptr;
    if (vmxclient_getServerVariableAsString(view->getServerConnectionHandlerID(), virtualserver_name, &value) != 0 ||
        value == nullptr)
        return {};
    const QString out = QString::fromUtf8(value);
    vmxclient_freeMemory(value);
    return out;
}

void TestIdentitiesMainWindow::clientDraggedFromTheTreeBecomesFriend() {
    // A third client on the server, dragged from Alice's channel tree.
    constexpr anyID kCarl = 200;
    QVERIFY(m_session.server->scriptJoin({kCarl, 1, "Carl"}));
    TreeModel* tree = m_alice->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(tree->getClientItem(kCarl) != nullptr, kWaitMs);
    TreeItem* item = tree->getClientItem(kCarl);
    const QString uid = item->getUniqueIdentifier();
    QVERIFY(!uid.isEmpty());
    QPointer<FriendFoeManager> window = contactsWindow(m_session.window);
    QVERIFY(window);
    std::unique_ptr<QMimeData> data(tree->mimeData({tree->indexOf(item)}));
    QVERIFY(data);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->treeView->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->treeView->viewport(), &drop);

    FriendFoeListData* list = FriendFoeList::instance();
    FriendFoeListItem* carl = list->getFriendFoe(uid);
    QVERIFY(carl != nullptr);
    QCOMPARE(carl->status(), int(FriendFoeListItem::Friend));
    QVERIFY(!carl->autoMute() && carl->whisperAllow() && !carl->ignorePokes());
    // Both tabs see Carl; the window shows where he is online.
    QTRY_VERIFY_WITH_TIMEOUT(!carl->getSeenItems().isEmpty(), kWaitMs);
    const QString name = serverName(m_alice);
    QVERIFY(!name.isEmpty());
    for (FriendFoeListSeenItem* seen : carl->getSeenItems()) QCOMPARE(seen->getServerName(), name);
    const QModelIndex row = window->indexOfFriendFoe(carl);
    QVERIFY(window->model()->rowCount(row) >= 1);
    QCOMPARE(window->model()->index(0, 0, row).data().toString(), QStringLiteral("Online:"));
    QCOMPARE(tree->data(tree->indexOf(tree->getClientItem(kCarl)), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::darkGreen));

    // The server's new name reaches the seen entries.
    QVERIFY(m_session.server->scriptAs(kCarl, "serveredit sid=1 virtualserver_name=Renamed"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (FriendFoeListSeenItem* seen : carl->getSeenItems())
                if (seen->getServerName() != QStringLiteral("Renamed")) return false;
            return !carl->getSeenItems().isEmpty();
        }(),
        kWaitMs);

    // Gone: last seen today on the renamed server.
    QVERIFY(m_session.server->scriptLeave(kCarl, 8, "bye"));
    QTRY_VERIFY_WITH_TIMEOUT(carl->getSeenItems().isEmpty(), kWaitMs);
    QCOMPARE(carl->lastSeen().date(), QDate::currentDate());
    QCOMPARE(carl->lastSeenServerName(), QStringLiteral("Renamed"));
    QVERIFY(carl->getLastSeenText().contains(QStringLiteral(" on Renamed")));
    QCOMPARE(window->model()->rowCount(window->indexOfFriendFoe(carl)), 0);

    // What a restart reads back.
    list->save();
    FriendFoeListData again;
    again.load();
    const FriendFoeListItem* back = again.getFriendFoe(uid);
    QVERIFY(back != nullptr);
    QCOMPARE(back->status(), int(FriendFoeListItem::Friend));
    QCOMPARE(back->nickname(), carl->nickname());
    QCOMPARE(back->lastSeenServerName(), QStringLiteral("Renamed"));
    QCOMPARE(back->lastSeenServerAddress(), carl->lastSeenServerAddress());
    QCOMPARE(back->lastSeen().date(), QDate::currentDate());
    window->close();
    list->removeFriendFoe(uid);
}

void TestIdentitiesMainWindow::hostileServerNameShownAsText() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString hostile = QStringLiteral("<b>S</b><img src=\"%1\">\u202Eevil").arg(fifo);
    constexpr anyID kDora = 201;
    QVERIFY(m_session.server->scriptJoin({kDora, 1, "Dora"}));
    TreeModel* tree = m_alice->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(tree->getClientItem(kDora) != nullptr, kWaitMs);
    const QString uid = tree->getClientItem(kDora)->getUniqueIdentifier();
    FriendFoeListData* list = FriendFoeList::instance();
    list->addFriendFoe(QStringLiteral("Dora"), uid, FriendFoeListItem::Friend);
    FriendFoeListItem* dora = list->getFriendFoe(uid);
    QVERIFY(dora != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dora->getSeenItems().isEmpty(), kWaitMs);
    QPointer<FriendFoeManager> window = contactsWindow(m_session.window);
    QVERIFY(window);
    window->treeView->expandAll();

    FifoWatch watch(fifo);
    const std::string edit = "serveredit sid=1 virtualserver_name=" + vmx::loopback::escapeText(hostile.toStdString());
    QVERIFY(m_session.server->scriptAs(kDora, edit));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (FriendFoeListSeenItem* seen : dora->getSeenItems())
                if (seen->getServerName() != hostile) return false;
            return !dora->getSeenItems().isEmpty();
        }(),
        kWaitMs);
    const QModelIndex row = window->indexOfFriendFoe(dora);
    const QModelIndex seenRow = window->model()->index(0, 0, row);
    QVERIFY(seenRow.siblingAtColumn(1).data().toString().contains(hostile + QChar(0x202C)));
    const QString tip = FriendFoeTreeItemDelegate::toolTipText(seenRow);
    QVERIFY2(!tip.contains(QLatin1String("<img")) && !tip.contains(QLatin1String("<b>S")), qPrintable(tip));
    // The window, the tip and the tabs painted with the new name.
    (void)window->grab();
    {
        QLabel label;
        label.setText(tip);
        (void)label.grab();
    }
    (void)m_session.window->grab();
    QVERIFY(!watch.stop());

    QVERIFY(m_session.server->scriptLeave(kDora, 8, "bye"));
    QTRY_VERIFY_WITH_TIMEOUT(dora->getSeenItems().isEmpty(), kWaitMs);
    QVERIFY(dora->getLastSeenText().contains(hostile + QChar(0x202C)));
    window->close();
    list->removeFriendFoe(uid);
}

void TestIdentitiesMainWindow::mutingFromTheTreeSetsAutoMute() {
    // Muting Bob from Alice's channel tree makes him a neutral contact that
    // is muted automatically, and the library mutes him.
    FriendFoeListData* list = FriendFoeList::instance();
    QVERIFY(list->getFriendFoe(m_bobUid) == nullptr);
    TreeModel* tree = m_alice->treeModel();
    m_alice->treeView()->setCurrentIndex(tree->indexOf(tree->getClientItem(m_bob->getClientID())));
    m_alice->onMuteClient();
    FriendFoeListItem* bob = list->getFriendFoe(m_bobUid);
    QVERIFY(bob != nullptr);
    QCOMPARE(bob->status(), int(FriendFoeListItem::Neutral));
    QVERIFY(bob->autoMute());
    const uint64 alice = m_alice->getServerConnectionHandlerID();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int muted = 0;
            return vmxclient_getClientVariableAsInt(alice, m_bob->getClientID(), client_is_muted, &muted) == 0 &&
                   muted == 1;
        }(),
        kWaitMs);
    // Kept over a restart.
    list->save();
    FriendFoeListData again;
    again.load();
    QVERIFY(again.getFriendFoe(m_bobUid) != nullptr && again.getFriendFoe(m_bobUid)->autoMute());
    m_alice->onUnmuteClient();
    list->removeFriendFoe(list->getFriendFoe(m_bobUid));
}

void TestIdentitiesMainWindow::connectedIdentityCannotBeRemoved() {
    identitytest::QueuePrompts prompts;
    m_session.window->onIdentityManager();
    QPointer<IdentityManager> dialog = IdentityManager::instance();
    QVERIFY(dialog);
    QListWidgetItem* bob = entryNamed(dialog, QStringLiteral("Bob"));
    QVERIFY(bob != nullptr);
    removeSelected(dialog, bob);
    QCOMPARE(prompts.messageTexts(),
             QStringList{QStringLiteral("You cannot remove an identity which is connected to a server.")});
    QVERIFY(entryNamed(dialog, QStringLiteral("Bob")) != nullptr);

    // Once Bob's tab is disconnected, his identity can go.
    m_bob->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    prompts.messages.clear();
    prompts.buttonAnswers = {PromptSeam::Yes};
    removeSelected(dialog, entryNamed(dialog, QStringLiteral("Bob")));
    QCOMPARE(prompts.messages.size(), 1);  // the confirmation, no refusal
    QVERIFY(entryNamed(dialog, QStringLiteral("Bob")) == nullptr);
    QVERIFY(entryNamed(dialog, QStringLiteral("Alice")) != nullptr);
    // Alice's tab is still connected with hers.
    QCOMPARE(m_alice->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
    prompts.messages.clear();
    removeSelected(dialog, entryNamed(dialog, QStringLiteral("Alice")));
    QCOMPARE(prompts.messageTexts(),
             QStringList{QStringLiteral("You cannot remove an identity which is connected to a server.")});
    delete dialog.data();
}

void TestIdentitiesMainWindow::demandedSecurityLevelImprovedAndConnected() {
    QStringList logged;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { logged << text; });
    const qsizetype recordsBefore = m_clientLog->entries().size();
    const QString weak = identitytest::newLevel8Identity();
    QVERIFY(!weak.isEmpty());
    const QString uid = uidOf(weak);
    IdentityManager::Store store = IdentityManager::readStore();
    store.records.append({QStringLiteral("Weak"), weak, QStringLiteral("Weakling"), QString()});
    IdentityManager::writeStore(store.records, &store.defaultName);

    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.loginRules.minSecurityLevel = 10;
    m_strictServer = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_strictServer->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_strictServer->port();
    info.nickname = QStringLiteral("Weakling");
    info.identity = QStringLiteral("Weak");
    m_session.tabs()->addServerView(info);
    QPointer<ServerView> view = m_session.tabs()->getCurrentServerView();
    QVERIFY(view);
    // The server's refusal as the library reports it to the tab.
    QList<std::pair<uint, QString>> errors;
    JumpPad* pad = EvtConverter::getJumpPad(view->getServerConnectionHandlerID());
    QVERIFY(pad != nullptr);
    QObject::connect(pad, &JumpPad::onServerError, this,
                     [&](const QString&, uint error, const QString&, const QString& extra) {
                         errors.append({error, extra});
                     });

    QTRY_VERIFY_WITH_TIMEOUT(IdentityQualityWidget::instance() != nullptr, kWaitMs);
    QCOMPARE(errors.value(0).first, uint(0x0207));
    QCOMPARE(errors.value(0).second, QStringLiteral("10"));
    QPointer<IdentityQualityWidget> dialog = IdentityQualityWidget::instance();
    QCOMPARE(dialog->form()->requestedQualitySpinBox->value(), 10);
    QVERIFY(dialog->form()->topInfoLabel->isVisible());
    QVERIFY(dialog->form()->topInfoLabel->text().contains(QLatin1String("red")));
    QTRY_COMPARE_WITH_TIMEOUT(view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    dialog->form()->startButton->click();

    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    const QString stored = IdentityManager::getIdentity(QStringLiteral("Weak"));
    QVERIFY(identitytest::levelOf(stored) >= 10);
    QCOMPARE(uidOf(stored), uid);
    // The tab tries again with the improved identity; the server accepts
    // the same unique identifier at the level it demands.
    QTRY_COMPARE_WITH_TIMEOUT(view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    std::optional<size_t> accepted;
    for (size_t s = 0; s < m_strictServer->sessionCount(); ++s)
        if (m_strictServer->clientId(s) == view->getClientID()) accepted = s;
    QVERIFY(accepted.has_value());
    QCOMPARE(QString::fromStdString(m_strictServer->uniqueIdOf(*accepted)), uid);
    uilog::setObserverForTesting({});

    // Neither identity's key part reached a log line, a client-log record
    // or the tab's title.
    const QList<ClientLogEntry> records = m_clientLog->entries();
    QVERIFY(records.size() > recordsBefore);  // the library did log meanwhile
    QStringList seen = logged;
    for (const ClientLogEntry& e : records) seen << e.message << e.channel << e.completeText;
    seen << m_session.serverTabText(view) << m_session.window->windowTitle()
         << m_session.tabs()->tabText(m_session.tabs()->indexOf(view));
    const QString all = seen.join(QLatin1Char('\n'));
    for (const QString& secret : {weak, stored}) QVERIFY(!all.contains(keyPart(secret)));
    for (const QString& secret : m_identities) QVERIFY(!all.contains(keyPart(secret)));

    view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
}

void TestIdentitiesMainWindow::renameMovesBookmarksAndExportKeepsUniqueId() {
    const QString uid = uidOf(IdentityManager::getIdentity(QStringLiteral("Weak")));
    QVERIFY(!uid.isEmpty());
    BookmarksStorage::Node node;
    node.name = QStringLiteral("Strict server");
    node.bookmark.uuid = QUuid::createUuid();
    node.bookmark.name = node.name;
    node.bookmark.address = QStringLiteral("127.0.0.1");
    node.bookmark.port = m_strictServer->port();
    node.bookmark.identity = QStringLiteral("Weak");
    QVERIFY(BookmarksStorage::save({node}));
    Bookmarks::instance()->buildMenu();
    // The export warning is not asked for here.
    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("ExportIdentity"), false);

    identitytest::QueuePrompts prompts;
    m_session.window->onIdentityManager();
    QPointer<IdentityManager> dialog = IdentityManager::instance();
    QVERIFY(dialog);
    QListWidgetItem* weak = entryNamed(dialog, QStringLiteral("Weak"));
    QVERIFY(weak != nullptr);
    entries(dialog)->setCurrentItem(weak);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("identityLineEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(QStringLiteral("Strong"));
    emit edit->textEdited(QStringLiteral("Strong"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("strong.ini"));
    prompts.fileAnswers = {path, path};
    dialog->findChild<QToolButton*>(QStringLiteral("idExportButton"))->click();
    QVERIFY(QFile::exists(path));
    dialog->findChild<QToolButton*>(QStringLiteral("idImportButton"))->click();
    QListWidgetItem* imported = entryNamed(dialog, QStringLiteral("Strong_1"));
    QVERIFY2(imported != nullptr, qPrintable(prompts.messageTexts().join(QLatin1Char('|'))));
    QCOMPARE(uidOf(imported->data(IdentityManager::IdentityRole).toString()), uid);
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull() || !dialog->isVisible(), kWaitMs);

    // The bookmark follows the rename.
    QString identityOfBookmark;
    for (const QString& key : BookmarksStorage::rowKeys()) {
        const QHash<QString, QString> row = BookmarksStorage::readRow(key);
        if (row.values().contains(QStringLiteral("Strict server"))) identityOfBookmark = row.value(QStringLiteral("Identity"));
    }
    QCOMPARE(identityOfBookmark, QStringLiteral("Strong"));
    QCOMPARE(uidOf(IdentityManager::getIdentity(QStringLiteral("Strong"))), uid);

    // The imported identity logs in as the same client.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_strictServer->port();
    info.nickname = QStringLiteral("Imported");
    info.identity = QStringLiteral("Strong_1");
    m_session.tabs()->addServerView(info);
    QPointer<ServerView> view = m_session.tabs()->getCurrentServerView();
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_strictServer->clientId(m_strictServer->sessionCount() - 1) == view->getClientID(),
                             kWaitMs);
    QCOMPARE(QString::fromStdString(m_strictServer->uniqueIdOf(m_strictServer->sessionCount() - 1)), uid);
    view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);

    // What the next start reads from the secrets file: the renamed, the
    // imported and the improved identity, the old name gone.
    QSettings file(PasswordConfigFile::filePath(), QSettings::IniFormat);
    QMap<QString, QString> stored;
    const int count = file.beginReadArray(QStringLiteral("Identities"));
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        stored.insert(IdentityManager::decodeName(file.value(QStringLiteral("id")).toString()),
                      file.value(QStringLiteral("identity")).toString());
    }
    file.endArray();
    // (Bob's removal earlier was never confirmed with OK.)
    QCOMPARE(stored.keys(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Strong"),
                                         QStringLiteral("Strong_1")}));
    QCOMPARE(uidOf(stored.value(QStringLiteral("Strong"))), uid);
    QCOMPARE(uidOf(stored.value(QStringLiteral("Strong_1"))), uid);
    QVERIFY(identitytest::levelOf(stored.value(QStringLiteral("Strong"))) >= 10);
}

void TestIdentitiesMainWindow::cleanupTestCase() {
    m_session.quit();
    if (m_strictServer) m_strictServer->stop();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestIdentitiesMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_identitiesmainwindow.moc"
