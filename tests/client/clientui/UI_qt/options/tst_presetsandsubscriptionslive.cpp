// The subscriptions dialog and the Messages page end to end, in the
// program's own main window with the chat installed and two server tabs
// (Alice and Bob, two identities) logged in through the real library to one
// loopback server: a row set to "Current" unsubscribes the view at the
// server, removing it deletes the stored subscription files and switches
// the view back, Bob's serveredit renames the row live, a refused
// unsubscribe shows as the view shows any refused request; an away preset
// from the Self menu arrives as the away message; the disconnect message
// reaches the server and Bob as the reason.
//
// The slots run in their declared order.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <memory>

#include "chatwindowsetup.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowadapter.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "servercommand.h"
#include "options/messagessetup.h"
#include "options/statusmodel.h"
#include "options/statuspresetservices.h"
#include "options/subscriptionsdialog.h"
#include "seams/serverviewseams.h"
#include "seams/svnotifications.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace {

using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

constexpr uint64 kLobby = 1;

// Every notification's text goes to the server tab, as a sound pack's
// default locations put server errors and client moves there.
class PrintEverywhere : public SvNotifications {
public:
    int getTextLocation(const QString&, int id) const override {
        return SvNotifications::getTextLocation(QStringLiteral("default"), id);
    }
};

// The presets the program installs, shared by the window and the away dialog.
StatusPresetServices g_presets;

}  // namespace

class TstPresetsAndSubscriptionsLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void currentRowUnsubscribesTheView();
    void refusedUnsubscribeShowsLikeAnyRefusal();
    void removingDeletesFilesAndSwitchesBack();
    void serverEditRenamesTheRowLive();
    void hostileRowsShownAsTextAndConfined();
    void windowSwitchTogglesTheView();
    void awayPresetFromTheSelfMenu();
    void disconnectMessageReachesServerAndOthers();

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        size_t session = 0;
    };
    bool connectSide(Side& side, const QString& nickname, const QString& identity);
    SubscriptionsDialog* openDialog();
    int rowOf(SubscriptionsDialog* dialog, const QString& uid) const;
    void chooseMode(SubscriptionsDialog* dialog, int row, const QString& mode);
    // One choice; both views follow it, a view still busy with its last
    // subscription request once that request is answered.
    bool chooseModeAndFollow(SubscriptionsDialog* dialog, const QString& mode, int expected);
    // The view's subscription work is done: no request running, no switch
    // waiting for one.
    static bool settled(const Side& side) {
        return side.view->subscribeOperation() == 0 && !side.view->isSubscribeSwitchWaiting();
    }
    static bool subscribed(const Side& side, uint64 channel) {
        int flag = 0;
        return vmxclient_getChannelVariableAsInt(side.handler, channel, channel_flag_are_subscribed, &flag) == 0 &&
               flag != 0;
    }
    int countSent(const Side& side, const std::string& name) const {
        const std::vector<vmx::loopback::ServerCommand> sent = m_server->commands(side.session);
        return int(std::count_if(sent.begin(), sent.end(), [&](const auto& c) { return c.name == name; }));
    }
    QString serverTabText(const Side& side) const {
        ChatTab* tab = m_chat->widget()->getServerTab(side.handler);
        return tab ? tab->toPlainText() : QString();
    }

    QTemporaryDir m_config;
    QString m_uid;  // the loopback server's unique identifier
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ChatWindowAdapter* m_chat = nullptr;
    Side m_alice;
    Side m_bob;
};

void TstPresetsAndSubscriptionsLive::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // The program's start: the bridge, the server tabs, the chat, and the
    // presets behind the Self menu.
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start([](MainWindowSeams& seams) {
        seams.statusModel = std::shared_ptr<StatusModelSeam>(&g_presets, [](StatusModelSeam*) {});
    });
    m_chat = started.chat;
    QVERIFY(m_chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);

    auto identities = std::make_shared<NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), newIdentity()}, {QStringLiteral("B"), newIdentity()}};
    ServerViewSeams::current().identities = identities;
    ServerViewSeams::current().notifications = std::make_shared<PrintEverywhere>();

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 900000;
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby, vmx::loopback::ChannelSpec{2, 0, "Second"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    QVERIFY(connectSide(m_alice, QStringLiteral("Alice"), QStringLiteral("A")));
    m_bob.session = 1;
    QVERIFY(connectSide(m_bob, QStringLiteral("Bob"), QStringLiteral("B")));
    m_uid = m_alice.view->getServerUniqueIdentifier();
    QVERIFY(!m_uid.isEmpty());
    QCOMPARE(m_alice.view->getSubscribeMode(), 0);
    m_tabs->setCurrentIndex(m_tabs->indexOf(m_alice.view));
}

bool TstPresetsAndSubscriptionsLive::connectSide(Side& side, const QString& nickname, const QString& identity) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    info.identity = identity;
    return chatwindowsetup::connectTab(m_tabs, info, side.view, side.handler) && side.handler != 0;
}

void TstPresetsAndSubscriptionsLive::cleanupTestCase() {
    if (SubscriptionsDialog* d = SubscriptionsDialog::instance()) delete d;
    for (Side* side : {&m_alice, &m_bob}) (void)chatwindowsetup::disconnectTab(side->view);
    delete m_window.data();
    if (m_server) m_server->stop();
}

SubscriptionsDialog* TstPresetsAndSubscriptionsLive::openDialog() {
    SubscriptionsDialog::showDialog(m_window, m_window);
    return SubscriptionsDialog::instance();
}

int TstPresetsAndSubscriptionsLive::rowOf(SubscriptionsDialog* dialog, const QString& uid) const {
    for (int r = 0; r < dialog->model()->rowCount(); ++r)
        if (dialog->model()->item(r, 0)->data(SubscriptionsDialog::kUniqueIdentifierRole).toString() == uid) return r;
    return -1;
}

// What the mode column's editor does when the user picks an item.
void TstPresetsAndSubscriptionsLive::chooseMode(SubscriptionsDialog* dialog, int row, const QString& mode) {
    QAbstractItemDelegate* delegate = dialog->serversTreeView->itemDelegate();
    const QModelIndex index = dialog->model()->index(row, 1);
    std::unique_ptr<QWidget> editor(delegate->createEditor(dialog->serversTreeView->viewport(), {}, index));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->itemText(0), QString("All"));
    QCOMPARE(combo->itemText(1), QString("Current"));
    delegate->setEditorData(combo, index);
    combo->setCurrentIndex(combo->findText(mode));
    delegate->setModelData(combo, dialog->model(), index);
}

bool TstPresetsAndSubscriptionsLive::chooseModeAndFollow(SubscriptionsDialog* dialog, const QString& mode,
                                                         int expected) {
    chooseMode(dialog, rowOf(dialog, m_uid), mode);
    auto followed = [&] {
        return m_alice.view->getSubscribeMode() == expected && m_bob.view->getSubscribeMode() == expected &&
               settled(m_alice) && settled(m_bob);
    };
    return QTest::qWaitFor(followed, 20000) && m_window->storedSubscribeMode(m_uid) == expected;
}

void TstPresetsAndSubscriptionsLive::currentRowUnsubscribesTheView() {
    m_window->storeSubscribeMode(m_uid, QStringLiteral("Loopback"), 0);
    SubscriptionsDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    const int row = rowOf(dialog, m_uid);
    QVERIFY(row >= 0);
    QCOMPARE(dialog->model()->item(row, 1)->text(), QString("All"));
    const size_t before = m_server->commands(m_alice.session).size();
    chooseMode(dialog, row, QStringLiteral("Current"));
    QVERIFY(m_server->awaitCommand("channelunsubscribeall", m_alice.session, 1, 20000));
    QVERIFY(QTest::qWaitFor([this] { return m_alice.view->getSubscribeMode() == 1; }, 20000));
    QCOMPARE(m_window->storedSubscribeMode(m_uid), 1);
    // Bob's tab of the same server switched too; nothing else was sent by Alice.
    QVERIFY(QTest::qWaitFor([this] { return m_bob.view->getSubscribeMode() == 1; }, 20000));
    QVERIFY(m_server->commands(m_alice.session).size() > before);
}

void TstPresetsAndSubscriptionsLive::refusedUnsubscribeShowsLikeAnyRefusal() {
    SubscriptionsDialog* dialog = openDialog();
    // Back to "All" first (the views subscribe), then "Current" refused.
    QVERIFY(chooseModeAndFollow(dialog, QStringLiteral("All"), 0));
    QVERIFY(m_server->awaitCommand("channelsubscribeall", m_alice.session, 1, 20000));
    m_server->failNext("channelunsubscribeall", 0x0a08, "insufficient client permissions");
    QVERIFY(chooseModeAndFollow(dialog, QStringLiteral("Current"), 1));
    QVERIFY(m_server->awaitCommand("channelunsubscribeall", m_alice.session, 2, 20000));
    // The server refuses the first of the two tabs' requests; that tab shows
    // the refusal in its server tab, as for any refused request.
    auto shown = [this] {
        return serverTabText(m_alice).contains("insufficient client permissions") ||
               serverTabText(m_bob).contains("insufficient client permissions");
    };
    QVERIFY2(QTest::qWaitFor(shown, 20000), qPrintable(serverTabText(m_alice) + serverTabText(m_bob)));
}

void TstPresetsAndSubscriptionsLive::removingDeletesFilesAndSwitchesBack() {
    QVERIFY(QTest::qWaitFor([this] { return m_alice.view->getSubscribeMode() == 1 && settled(m_alice); }, 20000));
    // Alice follows "Second" by hand, so that removing the row has to
    // unsubscribe her from it before her tab switches back.
    const uint64 second[] = {2, 0};
    if (!subscribed(m_alice, 2)) {
        QCOMPARE(vmxclient_requestChannelSubscribe(m_alice.handler, second, nullptr), 0u);
        QVERIFY(QTest::qWaitFor([this] { return subscribed(m_alice, 2); }, 20000));
    }
    QVERIFY(QTest::qWaitFor([this] { return settled(m_alice) && settled(m_bob); }, 20000));
    const QString folder = m_config.path() + QStringLiteral("/cache/") + fileNameToBase64(m_uid);
    const QStringList removed{"subscribed.dat", "subscribed_1", "subscribed_x.dat"};
    const QStringList kept{"other.dat", "subscribedX", "xsubscribed.dat"};
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/subscribed_dir")));
    for (const QString& name : removed + kept) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    SubscriptionsDialog* dialog = openDialog();
    if (m_window->storedSubscribeMode(m_uid) < 0) m_window->storeSubscribeMode(m_uid, QStringLiteral("Loopback"), 1);
    dialog->on_reloadButton_clicked();
    const int unsubscribesBefore = countSent(m_alice, "channelunsubscribeall");
    const int subscribesBefore = countSent(m_alice, "channelsubscribeall");
    const int row = rowOf(dialog, m_uid);
    QVERIFY(row >= 0);
    dialog->serversTreeView->selectionModel()->select(dialog->model()->index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog->onRemove();
    QCOMPARE(rowOf(dialog, m_uid), -1);
    QCOMPARE(m_window->storedSubscribeMode(m_uid), -1);
    for (const QString& name : removed)
        QVERIFY2(!QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    for (const QString& name : kept) QVERIFY2(QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(QFileInfo(folder + "/subscribed_dir").isDir());
    // The default mode is "All": once the unsubscribe is answered the view
    // switches back and subscribes everything again, and the removed entry
    // stays removed.
    QVERIFY(m_server->awaitCommand("channelunsubscribeall", m_alice.session, size_t(unsubscribesBefore) + 1, 20000));
    // (The event loop runs meanwhile: the switch waits for the unsubscribe's
    // events.)
    QVERIFY(QTest::qWaitFor([&] { return countSent(m_alice, "channelsubscribeall") > subscribesBefore; }, 20000));
    QVERIFY(QTest::qWaitFor([this] { return settled(m_alice) && subscribed(m_alice, 2); }, 20000));
    QCOMPARE(m_alice.view->getSubscribeMode(), 0);
    QCOMPARE(m_window->storedSubscribeMode(m_uid), -1);
    QVERIFY(QTest::qWaitFor([this] { return m_bob.view->getSubscribeMode() == 0 && settled(m_bob); }, 20000));
    // Removing with nothing selected only fills the list again.
    const int rows = dialog->model()->rowCount();
    dialog->serversTreeView->clearSelection();
    dialog->onRemove();
    QCOMPARE(dialog->model()->rowCount(), rows);
}

void TstPresetsAndSubscriptionsLive::serverEditRenamesTheRowLive() {
    m_window->storeSubscribeMode(m_uid, QStringLiteral("Loopback"), 0);
    SubscriptionsDialog* dialog = openDialog();
    dialog->on_reloadButton_clicked();
    const int row = rowOf(dialog, m_uid);
    QVERIFY(row >= 0);
    const QString renamed = QStringLiteral("Renamed <b>live</b> \u202Eevil");
    // Bob renames the server through his own connection.
    uint64 serverID = 0;
    QCOMPARE(vmxclient_getServerVariableAsUInt64(m_bob.handler, virtualserver_id, &serverID), 0u);
    QCOMPARE(vmxclient_setServerVariableAsString(m_bob.handler, serverID, virtualserver_name, renamed.toUtf8().constData()), 0u);
    QCOMPARE(vmxclient_flushServerUpdates(m_bob.handler, serverID, nullptr), 0u);
    QVERIFY(m_server->awaitCommand("serveredit", m_bob.session, 1, 20000));
    QVERIFY2(QTest::qWaitFor([&] { return dialog->model()->item(row, 0)->text().contains(QStringLiteral("Renamed")); }, 20000),
             qPrintable(dialog->model()->item(row, 0)->text()));
    // Shown as the text it is, the override closed.
    const QString shown = dialog->model()->item(row, 0)->text();
    QVERIFY(shown.contains(QStringLiteral("<b>live</b>")));
    QVERIFY(shown.lastIndexOf(QChar(0x202C)) > shown.indexOf(QChar(0x202E)));
    QCOMPARE(shown, SubscriptionsDialog::shownName(renamed));
    // The main window's entry has the new name too, so a reload shows it.
    dialog->on_reloadButton_clicked();
    QCOMPARE(dialog->model()->item(rowOf(dialog, m_uid), 0)->text(), shown);
    dialog->close();
    QVERIFY(QTest::qWaitFor([] { return SubscriptionsDialog::instance() == nullptr; }, 5000));
}

// Identifiers and names a server chose: rows show them as text with their
// tool tips escaped, and removing one deletes only inside its own cache
// folder, whatever the identifier says.
void TstPresetsAndSubscriptionsLive::hostileRowsShownAsTextAndConfined() {
    const QString image = QStringLiteral("<img src=\"/dev/zero\">");
    const QString dots = QStringLiteral("../..");
    const QString name = QStringLiteral("<b>Evil</b>\u202Etxt.exe");
    m_window->storeSubscribeMode(image, name, 1);
    m_window->storeSubscribeMode(dots, name, 0);
    for (const QString& canary : {QStringLiteral("/subscribed.dat"), QStringLiteral("/cache/subscribed.dat"),
                                  QStringLiteral("/cache/subscribed_1")}) {
        QVERIFY(QDir().mkpath(QFileInfo(m_config.path() + canary).absolutePath()));
        QFile f(m_config.path() + canary);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SubscriptionsDialog* dialog = openDialog();
    dialog->on_reloadButton_clicked();
    for (const QString& uid : {image, dots}) {
        const int row = rowOf(dialog, uid);
        QVERIFY(row >= 0);
        QStandardItem* item = dialog->model()->item(row, 0);
        QCOMPARE(item->toolTip(), SubscriptionsDialog::uniqueIdentifierToolTip(uid));
        QVERIFY(!item->toolTip().contains(QStringLiteral("<img")));
        QCOMPARE(item->text(), SubscriptionsDialog::shownName(name));
        QVERIFY(!item->isEditable());
        QCOMPARE(dialog->model()->item(row, 1)->text(), uid == image ? QString("Current") : QString("All"));
    }
    dialog->serversTreeView->clearSelection();
    for (const QString& uid : {image, dots})
        dialog->serversTreeView->selectionModel()->select(dialog->model()->index(rowOf(dialog, uid), 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog->onRemove();
    QCOMPARE(rowOf(dialog, image), -1);
    QCOMPARE(rowOf(dialog, dots), -1);
    for (const QString& canary : {QStringLiteral("/subscribed.dat"), QStringLiteral("/cache/subscribed.dat"),
                                  QStringLiteral("/cache/subscribed_1")})
        QVERIFY2(QFile::exists(m_config.path() + canary), qPrintable(canary));
    dialog->close();
    QVERIFY(QTest::qWaitFor([] { return SubscriptionsDialog::instance() == nullptr; }, 5000));
}

// The main window's own switch of the current tab's subscribe mode, used
// twice in a row: the second waits for the first one's unsubscribe to be
// answered, then subscribes everything again.
void TstPresetsAndSubscriptionsLive::windowSwitchTogglesTheView() {
    m_tabs->setCurrentIndex(m_tabs->indexOf(m_alice.view));
    QVERIFY(QTest::qWaitFor([this] { return settled(m_alice) && subscribed(m_alice, 2); }, 20000));
    const int before = m_alice.view->getSubscribeMode();
    QCOMPARE(before, 0);
    const int unsubscribesBefore = countSent(m_alice, "channelunsubscribeall");
    const int subscribesBefore = countSent(m_alice, "channelsubscribeall");
    QVERIFY(QMetaObject::invokeMethod(m_window, "onToggleSubscribeMode"));
    QCOMPARE(m_alice.view->getSubscribeMode(), 1);
    QCOMPARE(m_window->storedSubscribeMode(m_uid), 1);
    QVERIFY(m_alice.view->subscribeOperation() != 0);
    QVERIFY(QMetaObject::invokeMethod(m_window, "onToggleSubscribeMode"));
    QCOMPARE(m_alice.view->getSubscribeMode(), before);
    QCOMPARE(m_window->storedSubscribeMode(m_uid), before);
    QVERIFY(m_server->awaitCommand("channelunsubscribeall", m_alice.session, size_t(unsubscribesBefore) + 1, 20000));
    // (The event loop runs meanwhile: the switch waits for the unsubscribe's
    // events.)
    QVERIFY(QTest::qWaitFor([&] { return countSent(m_alice, "channelsubscribeall") > subscribesBefore; }, 20000));
    QVERIFY(QTest::qWaitFor([this] { return settled(m_alice) && subscribed(m_alice, 2); }, 20000));
    QCOMPARE(m_alice.view->getSubscribeMode(), before);
}

void TstPresetsAndSubscriptionsLive::awayPresetFromTheSelfMenu() {
    StatusModel model;
    model.loadPresets();
    model.addPreset(QStringLiteral("Lunch"), QStringLiteral("back at two = soon"), 0, -1, 0);
    model.addPreset(QStringLiteral("Spammer"), QStringLiteral("ban reason"), 1, 0, 5);
    QVERIFY(model.savePresets());
    m_tabs->setCurrentIndex(m_tabs->indexOf(m_alice.view));
    QVERIFY(QMetaObject::invokeMethod(m_window, "onUpdateSelfMenu"));
    QAction* lunch = nullptr;
    bool banShown = false;
    for (QMenu* menu : m_window->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions()) {
            if (a->text() == QLatin1String("Lunch")) lunch = a;
            banShown = banShown || a->text() == QLatin1String("Spammer");
        }
    }
    QVERIFY(lunch != nullptr);
    QVERIFY(!banShown);
    lunch->trigger();
    const auto update = m_server->awaitCommand("clientupdate", m_alice.session, 1, 20000);
    QVERIFY(update);
    std::optional<vmx::loopback::ServerCommand> away = update;
    for (size_t n = 2; away && !away->has("client_away_message"); ++n)
        away = m_server->awaitCommand("clientupdate", m_alice.session, n, 20000);
    QVERIFY(away);
    QCOMPARE(away->get("client_away_message").value_or(""), std::string("back at two = soon"));
    QCOMPARE(away->get("client_away").value_or(""), std::string("1"));
}

void TstPresetsAndSubscriptionsLive::disconnectMessageReachesServerAndOthers() {
    {
        MessagesSetup page;
        page.disconnectMsgLineEdit->setText(QStringLiteral("gone fishing = back later"));
        page.apply();
    }
    m_alice.view->onDisconnectRequest(false);
    const auto bye = m_server->awaitCommand("clientdisconnect", m_alice.session, 1, 20000);
    QVERIFY(bye);
    QCOMPARE(bye->get("reasonmsg").value_or(""), std::string("gone fishing = back later"));
    QVERIFY(QTest::qWaitFor([this] { return m_alice.view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    // Bob sees Alice leave with the reason.
    auto bobSees = [this] {
        for (ChatTab* tab : {m_chat->widget()->getServerTab(m_bob.handler), m_chat->widget()->getChannelTab(m_bob.handler)})
            if (tab && tab->toPlainText().contains(QStringLiteral("gone fishing = back later"))) return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(bobSees, 20000));
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstPresetsAndSubscriptionsLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_presetsandsubscriptionslive.moc"
