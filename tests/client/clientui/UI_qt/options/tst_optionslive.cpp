// The Application and Design pages end to end: the program's options
// window, opened from the real main window (its seams as the program's
// start installs them, the chat among them), changes server tabs that are
// logged in through the real library to the loopback server. The
// subscription choice decides whether a new tab subscribes to every
// channel; sorting clients below channels rebuilds the live tree; the away
// message beside nicknames goes off in the live tree.
//
// The slots run in their declared order and share the connections.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "chatwindowsetup.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "options/applicationsetup.h"
#include "options/guisetupdialog.h"
#include "options/optionsdialog.h"
#include "options/optionsdialogbuilder.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "widgets/dialogprompts.h"

namespace {

using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

// The questions and notices of the pages are answered here.
class QuietPrompts : public DialogPrompts {
public:
    // Answers at once with Discard, whatever buttons were offered, so a page that asks about
    // unsaved changes cannot hold the test in a modal box.
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) const override {
        return QMessageBox::Discard;
    }
    void information(QWidget*, const QString& title, const QString& text) const override {
        notices << title + QLatin1Char('|') + text;
    }
    // Mutable because information() is const in the interface and still has to append here.
    mutable QStringList notices;
};

}  // namespace

// The slots build on each other's leftovers. The subscription slots add Carol and Dave, and the
// sorting slot needs both to find four clients in Lobby. The choice stored by one slot is the
// starting state the next one checks. The sorting slot leaves the options window open, and the
// away slot goes on in it and closes it.
class TstOptionsLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void currentChannelsOnlyMeansNoSubscribeAll();
    void allChannelsSubscribesANewTab();
    void sortingClientsBelowChannelsRebuildsTheTree();
    void awayTextBesideNicknamesGoesOff();

private:
    // One logged-in tab: its view for looking at the tree, its handler for calls into the client
    // library. Copies refer to the same tab.
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
    };
    bool connectSide(Side& side, const QString& nickname, const QString& identityName);
    // The options window, its page with that object name current.
    template <typename Page>
    Page* openPage(const char* objectName);
    int countCommands(const std::string& name) const;
    // Sends a server message from the side and waits for the server to
    // have it: every request the side made before has arrived too.
    bool marker(const Side& side, const QString& text);
    // Lobby's rows in the view's tree: 'u' for a client, 'c' for a channel.
    QString lobbyRows(const Side& side) const;
    QString clientText(const Side& in, const QString& nickname) const;

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<PromptTable> m_prompts = std::make_shared<PromptTable>();
    std::shared_ptr<NamedIdentities> m_identities;
    // DialogPrompts is given this member's address, so cleanupTestCase takes it out again before
    // the object goes.
    QuietPrompts m_dialogPrompts;
    // Turns null if the window is destroyed elsewhere, which leaves the delete in cleanupTestCase
    // with nothing to do.
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    Side m_alice;
    Side m_bob;
    // Tabs opened by the test slots, appended once they are connected, so that cleanupTestCase
    // disconnects them as well.
    QList<Side> m_more;
};

void TstOptionsLive::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set ahead of this slot's first call to SettingsDatabase::instance(), so that a folder looked
    // up from there on is the temporary one.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    // Qt finds the argument types of queued signals by their spelled name at run time, so the
    // names used in signatures are registered before any tab connects.
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    DialogPrompts::setCurrent(&m_dialogPrompts);

    // The seams as the program's start installs them, the options among them.
    QVERIFY(VMXApplication::instance() != nullptr);
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start(
        [](MainWindowSeams& seams) { seams.options = std::make_shared<OptionsDialogBuilder>(); });
    QVERIFY(started.chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);

    m_identities = std::make_shared<NamedIdentities>();
    // One identity for each client of the run, A for Alice through D for Dave. connectSide passes
    // only the name, in info.identity.
    for (const char* name : {"A", "B", "C", "D"}) m_identities->byName.insert(QLatin1String(name), newIdentity());
    QVERIFY(!m_identities->byName.value(QStringLiteral("A")).isEmpty());
    // Replaced after start() has installed its seams and before the first connectSide, whose
    // identity names exist only in this table.
    ServerViewSeams::current().identities = m_identities;
    ServerViewSeams::current().prompts = m_prompts;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    // Only the own channel at login: subscribing the others is the client's.
    config.loginRules.subscribeAll = false;
    // The numbers are the channel's id and its parent's id: Lobby is 1 at the top level, and Sub
    // is 3 with parent 1. Sub is therefore the one channel row that lobbyRows finds under Lobby,
    // while Other stays outside it.
    vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby, vmx::loopback::ChannelSpec{2, 0, "Other"}, vmx::loopback::ChannelSpec{3, 1, "Sub"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    // Has to run before connectSide, which asks the server for its port.
    m_server->start();

    m_window->show();
    QVERIFY(connectSide(m_alice, QStringLiteral("Alice"), QStringLiteral("A")));
    QVERIFY(connectSide(m_bob, QStringLiteral("Bob"), QStringLiteral("B")));
    // Both subscribed to every channel, as nothing stored says otherwise.
    QTRY_COMPARE_WITH_TIMEOUT(countCommands("channelsubscribeall"), 2, 20000);
}

// Works in two stages: connectTab fills in the view and handler, then the event loop runs for up
// to 30 seconds until the view reports its work after login as done. When only the second stage
// fails, the result is false although side already refers to a tab.
bool TstOptionsLive::connectSide(Side& side, const QString& nickname, const QString& identityName) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    info.identity = identityName;
    if (!chatwindowsetup::connectTab(m_tabs, info, side.view, side.handler)) return false;
    ServerView* view = side.view;
    return QTest::qWaitFor([view] { return view->isPostConnectDone(); }, 30000);
}

// Takes things down from the outside in: tabs while the server still answers, then the window,
// then the server. The prompts go last, so a question raised during closing still gets its answer
// from QuietPrompts.
void TstOptionsLive::cleanupTestCase() {
    QList<Side*> sides{&m_alice, &m_bob};
    // These are addresses of list elements; they hold because m_more does not change until the
    // loop below is through.
    for (Side& side : m_more) sides << &side;
    // A tab that fails to disconnect gives a warning only, so the other tabs and the rest of the
    // teardown still get their turn.
    for (Side* side : sides)
        if (!chatwindowsetup::disconnectTab(side->view)) qWarning("a server tab did not disconnect");
    delete m_window.data();
    // Null when initTestCase ended before it created the server; Qt Test calls this slot even
    // then.
    if (m_server) m_server->stop();
    DialogPrompts::setCurrent(nullptr);
}

// Gives null when there is no visible options window, and also when the page shown is not of class
// Page, so the callers' null check covers a wrong object name too. The page belongs to the dialog
// and must not be used once that has closed.
template <typename Page>
Page* TstOptionsLive::openPage(const char* objectName) {
    auto* dialog = qobject_cast<OptionsDialog*>(m_window->optionsDialog());
    if (dialog == nullptr || !dialog->isVisible()) return nullptr;
    dialog->showPage(QLatin1String(objectName));
    return qobject_cast<Page*>(dialog->currentPage());
}

// Sums over all sessions the server lists, Alice's and Bob's logins included. The later slots
// therefore take a count before they connect a tab and compare with that, not with a fixed number.
int TstOptionsLive::countCommands(const std::string& name) const {
    int count = 0;
    for (size_t session = 0; session < m_server->sessionCount(); ++session)
        for (const auto& command : m_server->commands(session))
            if (command.name == name) ++count;
    return count;
}

// The text is searched for in the raw commands of every session, so it must be unique in the run
// and must appear in the raw command unaltered. A refused request returns false at once; otherwise
// the wait ends after 20 seconds.
bool TstOptionsLive::marker(const Side& side, const QString& text) {
    if (vmxclient_requestSendServerTextMsg(side.handler, text.toUtf8().constData(), nullptr) != 0) return false;
    return QTest::qWaitFor(
        [this, text] {
            for (size_t session = 0; session < m_server->sessionCount(); ++session)
                for (const auto& command : m_server->commands(session))
                    if (command.name == "sendtextmessage" && command.raw.find(text.toStdString()) != std::string::npos)
                        return true;
            return false;
        },
        20000);
}

// Reads Lobby's direct children in model order, so the string shows the sorting: four clients
// followed by Sub give "uuuuc", Sub first gives "cuuuu". It is empty while the tree has no Lobby,
// which a polling caller simply tries again.
QString TstOptionsLive::lobbyRows(const Side& side) const {
    TreeModel* model = side.view->treeModel();
    TreeItem* lobby = model->getChannelItem(1);
    if (lobby == nullptr) return {};
    const QModelIndex parent = model->indexOf(lobby);
    QString rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        auto* item = static_cast<TreeItem*>(model->index(row, 0, parent).internalPointer());
        rows += item->getType() == Client ? QLatin1Char('u') : QLatin1Char('c');
    }
    return rows;
}

// Matches on the item's own name and returns the display text, since that may carry more: for
// "Bob" the result can be "Bob [at lunch]". Empty when the client is not directly in Lobby.
QString TstOptionsLive::clientText(const Side& in, const QString& nickname) const {
    TreeModel* model = in.view->treeModel();
    TreeItem* lobby = model->getChannelItem(1);
    if (lobby == nullptr) return {};
    const QModelIndex parent = model->indexOf(lobby);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const auto* item = static_cast<TreeItem*>(index.internalPointer());
        if (item->getType() == Client && item->getName() == nickname) return index.data(Qt::DisplayRole).toString();
    }
    return {};
}

void TstOptionsLive::currentChannelsOnlyMeansNoSubscribeAll() {
    auto* page = openPage<ApplicationSetup>("applicationSetup");
    QVERIFY(page != nullptr);
    QVERIFY(page->subscribeAllRadioButton->isChecked());
    page->subscribeCurrentRadioButton->click();
    QVERIFY(page->hasChanged());
    auto* dialog = qobject_cast<OptionsDialog*>(m_window->optionsDialog());
    // The window is destroyed after Ok, possibly only once the event loop runs. Waiting for the
    // guard to turn null makes sure the next openPage does not meet the old window.
    QPointer<OptionsDialog> guard(dialog);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    // Mode 1 stands for current channels only, mode 0 for all channels.
    QCOMPARE(m_window->defaultSubscribeMode(), 1);

    const int before = countCommands("channelsubscribeall");
    Side carol;
    QVERIFY(connectSide(carol, QStringLiteral("Carol"), QStringLiteral("C")));
    m_more << carol;
    QCOMPARE(carol.view->getSubscribeMode(), 1);
    // Everything Carol asked for so far has arrived: no subscription to all.
    QVERIFY(marker(carol, QStringLiteral("carol-after-connect")));
    QCOMPARE(countCommands("channelsubscribeall"), before);
}

// Expects the previous slot's choice to be checked in the newly opened window. It uses apply(),
// which leaves the window open, so the slot closes it itself.
void TstOptionsLive::allChannelsSubscribesANewTab() {
    auto* page = openPage<ApplicationSetup>("applicationSetup");
    QVERIFY(page != nullptr);
    QVERIFY(page->subscribeCurrentRadioButton->isChecked());
    page->subscribeAllRadioButton->click();
    page->apply();
    QCOMPARE(m_window->defaultSubscribeMode(), 0);
    QPointer<QDialog> dialog = m_window->optionsDialog();
    dialog->close();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);

    const int before = countCommands("channelsubscribeall");
    Side dave;
    QVERIFY(connectSide(dave, QStringLiteral("Dave"), QStringLiteral("D")));
    m_more << dave;
    QCOMPARE(dave.view->getSubscribeMode(), 0);
    // Polled, because the request may reach the server after connectSide has returned.
    QTRY_COMPARE_WITH_TIMEOUT(countCommands("channelsubscribeall"), before + 1, 20000);
}

void TstOptionsLive::sortingClientsBelowChannelsRebuildsTheTree() {
    // Lobby holds the four clients and the channel Sub: clients first.
    QTRY_COMPARE_WITH_TIMEOUT(lobbyRows(m_alice), QStringLiteral("uuuuc"), 20000);
    // The spy has to exist before apply(), as the reset happens within that call and is checked
    // without waiting.
    QSignalSpy reset(m_alice.view->treeModel(), &QAbstractItemModel::modelReset);
    auto* page = openPage<GUISetupDialog>("guiSetupDialog");
    QVERIFY(page != nullptr);
    page->sortClientsAfterChannelsCheckBox->click();
    page->apply();
    QVERIFY(reset.size() >= 1);
    QCOMPARE(lobbyRows(m_alice), QStringLiteral("cuuuu"));
    // Bob's tab was not touched by the slot, so this shows that the choice reaches every open tab,
    // not just one.
    QCOMPARE(lobbyRows(m_bob), QStringLiteral("cuuuu"));
    QVERIFY(m_alice.view->treeModel()->sortClientsAfterChannels());
    // Fails if the rebuild switches the view's painting off and does not switch it back on.
    QVERIFY(m_alice.view->treeView()->updatesEnabled());
}

void TstOptionsLive::awayTextBesideNicknamesGoesOff() {
    // Both values are set before the single flush. Alice's tree is then polled, since the change
    // has to travel through the server to her tab.
    QVERIFY(vmxclient_setClientSelfVariableAsInt(m_bob.handler, client_away, 1) == 0);
    QVERIFY(vmxclient_setClientSelfVariableAsString(m_bob.handler, client_away_message, "at lunch") == 0);
    QVERIFY(vmxclient_flushClientSelfUpdates(m_bob.handler, nullptr) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(clientText(m_alice, QStringLiteral("Bob")), QStringLiteral("Bob [at lunch]"), 20000);

    auto* page = openPage<GUISetupDialog>("guiSetupDialog");
    QVERIFY(page != nullptr);
    QVERIFY(page->awayMessageBesideNickNameCheckBox->isChecked());
    page->awayMessageBesideNickNameCheckBox->click();
    page->apply();
    QVERIFY(!m_alice.view->awayMessageBesideNickName());
    QCOMPARE(clientText(m_alice, QStringLiteral("Bob")), QStringLiteral("Bob"));
    QCOMPARE(SettingsDatabase::instance()
                 ->getValue(QStringLiteral("Application"), QStringLiteral("AwayMessageBesideNickName"))
                 .toString(),
             QStringLiteral("false"));

    // And back on.
    page->awayMessageBesideNickNameCheckBox->click();
    page->apply();
    // Bob sends nothing new in between, so the text comes from the away message Alice's tab has
    // kept while it was hidden.
    QCOMPARE(clientText(m_alice, QStringLiteral("Bob")), QStringLiteral("Bob [at lunch]"));
    QPointer<QDialog> dialog = m_window->optionsDialog();
    dialog->close();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
}

// Written out because the test needs a VMXApplication. It is declared before the test object and
// so outlives the test's members.
int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstOptionsLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_optionslive.moc"
