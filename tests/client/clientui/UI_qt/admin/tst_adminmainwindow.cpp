// The server administration windows end to end in the real main window:
// two stored identities (Alice, the server's first client and so its
// administrator, and Bob, a guest) in two tabs on one loopback server with
// groups, every service the program installs and the real library. Alice
// makes privilege keys in the window the main window opens and Bob uses
// them through the main window's own entry: both tabs and Alice's open
// server groups dialog follow, a key used twice is refused and Bob is told so, a
// refused delete keeps its row. A server query login name asked for twice
// is refused the second time. A channel group Alice gives Bob reaches his
// tab, a refused change puts the cell back, Remove All sends the one row
// that is not the default. Alice bans Bob from her tree: he leaves,
// the rule is listed (bold as her own), his next login is refused and the
// reloaded list counts it. With the rule removed Bob returns and complains
// about Alice after somebody else did: her complaints window goes
// 2 -> 1 -> gone, and banning the author from it makes Bob leave again.
// The client database window the main window opens pages 25 entries
// 10/10/5, finds by name and by a dropped unique id, deletes an offline
// entry and is refused deleting Alice, who is online. A group needing
// exactly Alice's power to add a member can be ticked, one more cannot.
// Editing a rule in the ban list adds the changed copy and then deletes
// the rule edited; a wildcard name rule 'B*' keeps Bob out. An empty list is
// no error; without the list right the window says so. With the right to
// delete her own rules only, Alice cannot delete a rule of Bob's: the row
// stays, and editing it inserts her copy and asks "BanDeleteOthers". A
// refused complaints list opens no window and is told in her tab.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include "admin/bandialog.h"
#include "admin/channelgroupsofclientdialog.h"
#include "ui_banadddialog.h"
#include "admin/clientdatabaselistviewer.h"
#include "admin/complainview.h"
#include "admin/serverquerylogindialog.h"
#include "admin/banlist.h"
#include "admin/servergroupclientchange.h"
#include "admin/tokenview.h"
#include "foundation/clienthelpers.h"
#include "foundation/seams.h"
#include "mainwindowsession.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "tree/treeview.h"
#include "ui_banclientdialog.h"
#include "ui_banlist.h"
#include "ui_clientdatabaselistviewer.h"
#include "ui_complainview.h"
#include "ui_serverquerylogindialog.h"
#include "ui_serverquerypassworddialog.h"
#include "ui_tokenadd.h"
#include "ui_tokenview.h"
#include "widgets/dialogprompts.h"

using namespace mainwindowsession;

namespace {

constexpr uint64 kNormalGroup = 7;      // a regular server group Bob is not in
constexpr uint64 kChannelAdminGroup = 5;  // a regular channel group

// The ask-again boxes answered Yes and recorded.
class YesPrompts : public DialogPrompts {
public:
    int exec(QDialog* dialog) const override {
        asked << dialog->windowTitle();
        return QDialog::Accepted;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) const override {
        asked << title;
        return QMessageBox::Yes;
    }
    mutable QStringList asked;
};

// The tabs' notices with their texts, kept instead of shown.
class TextPrompts : public RecordingPrompts {
public:
    void show(QWidget* parent, const SvPromptRequest& request) override {
        RecordingPrompts::show(parent, request);
        shown.append({request.key, request.text});
    }
    bool told(const QString& key, const QString& text) const {
        for (const auto& [k, t] : shown)
            if (k == key && t.contains(text)) return true;
        return false;
    }
    QList<std::pair<QString, QString>> shown;
};

// Message boxes of the foundation (showMessageBox) recorded.
class FoundationMessages : public PromptSeam {
public:
    FoundationMessages() { foundationseams::setPrompts(this); }
    ~FoundationMessages() override { foundationseams::setPrompts(nullptr); }
    int showMessage(QWidget*, const Message& message) const override {
        texts << message.text;
        return -1;
    }
    mutable QStringList texts;
};

QStandardItem* groupRow(ServerGroupClientChange* dialog, uint64 groupID) {
    for (int r = 0; r < dialog->model()->rowCount(); ++r)
        if (dialog->model()->item(r)->data(ServerGroupClientChange::GroupIDRole).toULongLong() == groupID)
            return dialog->model()->item(r);
    return nullptr;
}

}  // namespace

class TestAdminMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void privilegeKeysUsedThroughTheMainWindow();
    void refusedKeyDeleteKeepsItsRow();
    void queryLoginNameTakenTheSecondTime();
    void channelGroupChangeReachesBob();
    // Bob is banned.
    void banFromTheTree();
    // The rule removed, Bob back, he complains and is banned again.
    void complaintsAndTheirAuthorBanned();
    // 25 entries paged 10/10/5, found by name and by a dropped uid, deleted
    // offline and refused online.
    void clientDatabasePagedSearchedDeleted();
    // A group's member add power needed against Alice's own: equal enables
    // its box, one less disables it.
    void serverGroupNeedsEqualPower();
    // Edit adds the changed copy, then deletes the rule edited; a name
    // rule 'B*' keeps Bob out.
    void banEditedAndWildcardName();
    // An empty list is not an error; without the list right the window
    // says so and tells that an added rule was added.
    void banListEmptyAndWithoutListRight();
    // Alice may delete her own rules only: deleting Bob's rule is refused
    // and the row stays; editing it inserts her copy and asks
    // "BanDeleteOthers"; her own copy she deletes.
    void banOfAnotherCreatorUnderDeleteOwn();
    // A refused complaints list: no window, the refusal told in the tab.
    void complaintsWithoutListRight();
    // Last: its lookup of the empty picker leaves a server answer in
    // Alice's tab that the ban list rows look for.
    void channelGroupsOfClientFromTheMenuPicksAClient();
    void cleanupTestCase();

private:
    // The newest session with the tab's client id: Bob's earlier session,
    // banned, may still name the id he has again.
    size_t sessionOf(ServerView* view) const {
        for (size_t s = m_session.server->sessionCount(); s-- > 0;)
            if (m_session.server->clientId(s) == view->getClientID()) return s;
        return SIZE_MAX;
    }
    size_t sessionA() const { return sessionOf(m_alice); }
    size_t sessionB() const { return sessionOf(m_bob); }
    uint64 handlerA() const { return m_alice->getServerConnectionHandlerID(); }
    uint64 handlerB() const { return m_bob->getServerConnectionHandlerID(); }
    TokenView* openKeys();
    // Creates a key in Alice's Add dialog (type 0 server group, 1 channel
    // group) and gives the key the dialog shows.
    QString createKey(int type, uint64 groupID, uint64 channelID);
    // Bob types the key into the main window's Use Privilege Key question.
    void useKeyAsBob(const QString& key);
    QString serverGroupsOf(uint64 handler, anyID client) const {
        return getClientVariableAsQString(handler, client, client_servergroups);
    }

    Session m_session;
    YesPrompts m_questions;
    std::shared_ptr<TextPrompts> m_prompts = std::make_shared<TextPrompts>();
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
    QString m_typedKey;
};

void TestAdminMainWindow::initTestCase() {
    m_session.prompts = m_prompts;
    QVERIFY(m_session.install());
    DialogPrompts::setCurrent(&m_questions);
    // The main window's one-line question answers with the key Bob types
    // (the window keeps the seams it was made with).
    MainWindowSeams::current().askText = [this](QWidget*, const QString&, const QString&, QString* text) {
        *text = m_typedKey;
        return true;
    };
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->permissionsManager()->getNeededPermission("b_virtualserver_token_add") == 1,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->permissionsManager()->getNeededPermission("b_virtualserver_token_use") == 1,
                             kWaitMs);
    QCOMPARE(m_bob->permissionsManager()->getNeededPermission("b_virtualserver_token_add"), 0);
    // Both tabs see Bob in the default group only.
    for (uint64 handler : {handlerA(), handlerB()})
        QTRY_COMPARE_WITH_TIMEOUT(serverGroupsOf(handler, m_bob->getClientID()), QStringLiteral("8"), kWaitMs);
}

TokenView* TestAdminMainWindow::openKeys() {
    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onOpenTokenView();
    return TokenView::instance(handlerA());
}

QString TestAdminMainWindow::createKey(int type, uint64 groupID, uint64 channelID) {
    TokenView* keys = openKeys();
    if (keys == nullptr) return {};
    keys->form()->tokenAddButton->click();
    QPointer<TokenAdd> add = TokenAdd::instance(handlerA());
    if (!add) return {};
    Ui::TokenAdd* form = add->form();
    form->comboBoxType->setCurrentIndex(type);
    auto pick = [](QComboBox* box, uint64 id) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toULongLong() == id) {
                box->setCurrentIndex(i);
                return true;
            }
        return false;
    };
    if (!QTest::qWaitFor([&] { return add && pick(form->comboBoxId1, groupID); }, kWaitMs)) return {};
    if (type == 1 && !pick(form->comboBoxId2, channelID)) return {};
    form->tokenDescriptionLineEdit->setText(QStringLiteral("for Bob"));
    const size_t before = m_session.server->privilegeKeys().size();
    form->tokenCreateButton->click();
    if (!QTest::qWaitFor([&] { return add && !form->tokenLineEdit->text().isEmpty(); }, kWaitMs)) return {};
    const QString key = form->tokenLineEdit->text();
    if (m_session.server->privilegeKeys().size() != before + 1) return {};
    add->close();
    return key;
}

void TestAdminMainWindow::useKeyAsBob(const QString& key) {
    m_session.tabs()->setCurrentWidget(m_bob);
    m_typedKey = key;
    m_session.window->onUseToken();
}

void TestAdminMainWindow::privilegeKeysUsedThroughTheMainWindow() {
    const anyID bob = m_bob->getClientID();
    // Alice watches Bob's server groups while he uses the key.
    QPointer<ServerGroupClientChange> groups = ServerGroupClientChange::showServerGroupsDialog(handlerA(), bob, m_alice);
    QVERIFY(groups);
    QTRY_VERIFY_WITH_TIMEOUT(groupRow(groups, kNormalGroup) != nullptr, kWaitMs);
    QCOMPARE(groupRow(groups, kNormalGroup)->checkState(), Qt::Unchecked);

    const QString serverKey = createKey(0, kNormalGroup, 0);
    QVERIFY(!serverKey.isEmpty());
    TokenView* keys = TokenView::instance(handlerA());
    QVERIFY(keys != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(keys->model()->rowCount(), 1, kWaitMs);
    QCOMPARE(keys->model()->item(0, 0)->data(TokenView::KeyRole).toString(), serverKey);

    useKeyAsBob(serverKey);
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.commands(sessionB(), "tokenuse").empty(), kWaitMs);
    QCOMPARE(m_session.commands(sessionB(), "tokenuse").front().get("token"),
             std::optional<std::string>(serverKey.toStdString()));
    // Both tabs and Alice's dialog follow the membership.
    for (uint64 handler : {handlerA(), handlerB()})
        QTRY_COMPARE_WITH_TIMEOUT(serverGroupsOf(handler, bob), QStringLiteral("%1").arg(kNormalGroup), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(groupRow(groups, kNormalGroup)->checkState(), Qt::Checked, kWaitMs);
    QVERIFY(m_bob->treeModel()->getClientItem(bob) != nullptr);
    QVERIFY(m_alice->treeModel()->getClientItem(bob) != nullptr);
    // Bob is told the key worked.
    const QString result = QStringLiteral("privilegeKeyResult");
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->told(result, QStringLiteral("Privilege Key successfully used.")), kWaitMs);
    const QString invalid = QStringLiteral("Invalid Privilege Key.");
    QVERIFY(!m_prompts->told(result, invalid));

    // The same key again: the server refuses it (0x0f00), Bob is told,
    // nothing changes for him, and Alice's tab hears nothing of it.
    const int notices = m_prompts->shown.size();
    useKeyAsBob(serverKey);
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->told(result, invalid), kWaitMs);
    QCOMPARE(m_session.commands(sessionB(), "tokenuse").size(), size_t(2));
    QCOMPARE(m_prompts->shown.size(), notices + 1);
    QCOMPARE(serverGroupsOf(handlerB(), bob), QStringLiteral("%1").arg(kNormalGroup));
    QCOMPARE(serverGroupsOf(handlerA(), bob), QStringLiteral("%1").arg(kNormalGroup));
    QVERIFY(!m_session.serverTabText(m_alice).contains(QStringLiteral("invalid privilege key")));

    // A channel group key for Bob's channel: both trees see his new group.
    const uint64 channel = m_session.server->channelOf(sessionB());
    const QString channelKey = createKey(1, kChannelAdminGroup, channel);
    QVERIFY(!channelKey.isEmpty());
    QVERIFY(channelKey != serverKey);
    useKeyAsBob(channelKey);
    for (uint64 handler : {handlerA(), handlerB()})
        QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(handler, bob, client_channel_group_id),
                                  QStringLiteral("%1").arg(kChannelAdminGroup), kWaitMs);
    QCOMPARE(m_session.server->channelGroupOf(channel, m_session.server->databaseIdOf(sessionB())),
             kChannelAdminGroup);
    // Used keys are gone from the server; the window lists what it made
    // until it is reloaded.
    QVERIFY(m_session.server->privilegeKeys().empty());
    keys->onReloadList();
    QTRY_COMPARE_WITH_TIMEOUT(keys->model()->rowCount(), 0, kWaitMs);
    groups->close();
}

void TestAdminMainWindow::refusedKeyDeleteKeepsItsRow() {
    const QString key = createKey(0, kNormalGroup, 0);
    QVERIFY(!key.isEmpty());
    TokenView* keys = TokenView::instance(handlerA());
    QVERIFY(keys != nullptr);
    keys->onReloadList();
    QTRY_COMPARE_WITH_TIMEOUT(keys->model()->rowCount(), 1, kWaitMs);
    const size_t deletes = m_session.commands(sessionA(), "tokendelete").size();
    m_session.server->failNext("tokendelete", 0x0a08, "insufficient client permissions");
    keys->form()->tokenTreeView->setCurrentIndex(keys->model()->index(0, 0));
    keys->form()->tokenTreeView->selectionModel()->select(
        keys->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keys->form()->tokenRemoveButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "tokendelete").size(), deletes + 1, kWaitMs);
    // The refusal is told in Alice's tab; the key still works and stays listed.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).contains(QStringLiteral("insufficient client permissions")),
                             kWaitMs);
    QCOMPARE(keys->model()->rowCount(), 1);
    QCOMPARE(m_session.server->privilegeKeys().size(), size_t(1));
    // Accepted, it goes.
    keys->form()->tokenRemoveButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(keys->model()->rowCount(), 0, kWaitMs);
    QVERIFY(m_session.server->privilegeKeys().empty());
    keys->close();
}

void TestAdminMainWindow::queryLoginNameTakenTheSecondTime() {
    m_session.tabs()->setCurrentWidget(m_alice);
    auto ask = [&](const QString& name) {
        m_session.window->onSetServerQueryLogin();
        ServerQueryLoginDialog* dialog = ServerQueryLoginDialog::instance(handlerA());
        QVERIFY(dialog != nullptr);
        dialog->form()->nameLineEdit->setText(name);
        dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    };
    auto passwordWindows = [&] { return m_alice->findChildren<ServerQueryPasswordDialog*>(); };
    ask(QStringLiteral("alice_query"));
    QTRY_COMPARE_WITH_TIMEOUT(passwordWindows().size(), 1, kWaitMs);
    QCOMPARE(passwordWindows().first()->form()->loginNameLineEdit->text(), QStringLiteral("alice_query"));
    QCOMPARE(passwordWindows().first()->form()->loginPasswordLineEdit->text().size(), 8);
    for (ServerQueryPasswordDialog* d : passwordWindows()) delete d;
    // The same name again: the server refuses it (0x0504) and Alice is asked
    // for another; no password window opens.
    const size_t sent = m_session.commands(sessionA(), "clientsetserverquerylogin").size();
    ask(QStringLiteral("alice_query"));
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->keys.contains(QStringLiteral("serverQueryLoginUsed")), kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "clientsetserverquerylogin").size(), sent + 1);
    QVERIFY(passwordWindows().isEmpty());
}

// Opened from the main window the window has no client yet: the picker is
// where the user names one, by the unique identifier typed in.
void TestAdminMainWindow::channelGroupsOfClientFromTheMenuPicksAClient() {
    const anyID bob = m_bob->getClientID();
    const uint64 channel = m_session.server->channelOf(sessionB());
    ChannelGroupsOfClientDialog::showChannelGroupsOfClient(m_alice, 0, QString());
    QPointer<ChannelGroupsOfClientDialog> dialog = ChannelGroupsOfClientDialog::instance(handlerA());
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("clientLineEdit"));
    QVERIFY(field != nullptr);
    QVERIFY(!field->isReadOnly());
    field->setText(getClientVariableAsQString(handlerA(), bob, client_unique_identifier));
    QTest::keyClick(field, Qt::Key_Return);
    // The table asks the server for Bob's groups.
    const std::string bobDb = std::to_string(m_session.server->databaseIdOf(sessionB()));
    auto askedForBob = [&] {
        for (const vmx::loopback::ServerCommand& c : m_session.commands(sessionA(), "channelgroupclientlist"))
            if (c.get("cldbid") == std::optional<std::string>(bobDb)) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(askedForBob(), kWaitMs);
    // The window opened with no client looked nobody up (an empty name's
    // lookup only brought the server's error into Alice's tab).
    for (const vmx::loopback::ServerCommand& c : m_session.commands(sessionA(), "clientgetnamefromuid"))
        QVERIFY(!c.get("cluid").value_or(std::string()).empty());
    QVERIFY(!m_session.serverTabText(m_alice).contains(QStringLiteral("empty result set")));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->removeAllButton()->isEnabled(), kWaitMs);
    QVERIFY(dialog->groupCell(channel) != nullptr);
    dialog->close();
    QTRY_VERIFY(dialog.isNull());
}

void TestAdminMainWindow::channelGroupChangeReachesBob() {
    const anyID bob = m_bob->getClientID();
    const uint64 bobDb = m_session.server->databaseIdOf(sessionB());
    const uint64 channel = m_session.server->channelOf(sessionB());
    // As the tree's client menu opens it: the database ID and the identifier.
    const QString bobUid = getClientVariableAsQString(handlerA(), bob, client_unique_identifier);
    ChannelGroupsOfClientDialog::showChannelGroupsOfClient(m_alice, bobDb, bobUid);
    QPointer<ChannelGroupsOfClientDialog> dialog = ChannelGroupsOfClientDialog::instance(handlerA());
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->groupCell(channel) != nullptr &&
                                 dialog->groupCell(channel)->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong() ==
                                     kChannelAdminGroup,
                             kWaitMs);
    auto choose = [&](const QString& text) {
        dialog->treeView()->edit(dialog->groupCell(channel)->index());
        auto* box = dialog->treeView()->findChild<QComboBox*>();
        QVERIFY(box != nullptr);
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    };
    // Operator (6): both tabs see Bob's new channel group.
    choose(QStringLiteral("Operator"));
    for (uint64 handler : {handlerA(), handlerB()})
        QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(handler, bob, client_channel_group_id), QStringLiteral("6"),
                                  kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->groupCell(channel)->text(), QStringLiteral("Operator"), kWaitMs);
    // A refused change puts the cell's text back (in a window opened again,
    // so that no editor of the first choice is still open).
    dialog->close();
    QTRY_VERIFY(dialog.isNull());
    ChannelGroupsOfClientDialog::showChannelGroupsOfClient(m_alice, bobDb, bobUid);
    dialog = ChannelGroupsOfClientDialog::instance(handlerA());
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->groupCell(channel) != nullptr &&
                                 dialog->groupCell(channel)->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong() == 6,
                             kWaitMs);
    const size_t sets = m_session.commands(sessionA(), "setclientchannelgroup").size();
    m_session.server->failNext("setclientchannelgroup", 0x0a08, "insufficient client permissions");
    choose(QStringLiteral("Voice"));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "setclientchannelgroup").size(), sets + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->groupCell(channel)->text(), QStringLiteral("Operator"), kWaitMs);
    QCOMPARE(m_session.server->channelGroupOf(channel, bobDb), uint64(6));
    // Remove all sends the one row that is not the default group.
    dialog->removeAllButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "setclientchannelgroup").size(), sets + 2, kWaitMs);
    const vmx::loopback::ServerCommand removeAll = m_session.commands(sessionA(), "setclientchannelgroup").back();
    QCOMPARE(removeAll.records.size(), size_t(1));
    QCOMPARE(removeAll.get("cid"), std::optional<std::string>(std::to_string(channel)));
    QCOMPARE(removeAll.get("cgid"), std::optional<std::string>("8"));
    QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(handlerB(), bob, client_channel_group_id), QStringLiteral("8"),
                              kWaitMs);
    dialog->close();
}

void TestAdminMainWindow::banFromTheTree() {
    const anyID bob = m_bob->getClientID();
    const QString bobUid = getClientVariableAsQString(handlerA(), bob, client_unique_identifier);
    QVERIFY(!bobUid.isEmpty());
    m_session.tabs()->setCurrentWidget(m_alice);
    TreeItem* item = m_alice->treeModel()->getClientItem(bob);
    QVERIFY(item != nullptr);
    m_alice->treeView()->setCurrentIndex(m_alice->treeModel()->indexOf(item));
    m_alice->onClientBanRequest();
    QPointer<BanClientDialog> dialog;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<BanClientDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
            return !dialog.isNull();
        }(),
        kWaitMs);
    QCOMPARE(dialog->form()->clientNameLineEdit->text(), QStringLiteral("Bob"));
    dialog->form()->banReasonTextEdit->setPlainText(QStringLiteral("enough"));
    dialog->form()->banDurationSpinBox->setValue(10);
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();

    // Bob leaves banned (reason 6), the rule names him.
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.commands(sessionA(), "banclient").empty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->treeModel()->getClientItem(bob) == nullptr, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob.isNull() || m_bob->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).contains(QStringLiteral("Client banned: Bob")), kWaitMs);
    // His leave is a ban's (reason 6), not a kick or a quit.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).contains(QStringLiteral("\"Bob\" was banned")), kWaitMs);
    QCOMPARE(m_session.server->bans().size(), size_t(1));
    QCOMPARE(QString::fromStdString(m_session.server->bans().front().uid), bobUid);

    // The list the main window opens shows the rule, bold as Alice's own.
    m_session.window->onBanList();
    QPointer<BanList> list = BanList::instance(handlerA());
    QVERIFY(list);
    list->form()->highlightOwnBansCheckBox->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, kWaitMs);
    const QModelIndex rule = list->model()->index(0, 0);
    QCOMPARE(list->model()->entryAt(rule)->uid, bobUid);
    QCOMPARE(list->model()->entryAt(rule)->enforcements, 0);
    QVERIFY(list->model()->data(rule, Qt::FontRole).value<QFont>().bold());

    // Bob's next login is refused while the rule lasts; Reload counts it.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.nickname = QStringLiteral("Bob");
    info.identity = QStringLiteral("Bob");
    m_session.tabs()->addServerView(info);
    QPointer<ServerView> again = m_session.tabs()->getCurrentServerView();
    QVERIFY(again);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->bans().front().enforcements, 1, kWaitMs);
    QVERIFY(again->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED);
    again->onDisconnectRequest(false);
    list->onReload();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() == 1 &&
                                 list->model()->entryAt(list->model()->index(0, 0))->enforcements == 1,
                             kWaitMs);
}

void TestAdminMainWindow::complaintsAndTheirAuthorBanned() {
    // Alice removes the rule from her list; Bob logs in again.
    QPointer<BanList> list = BanList::instance(handlerA());
    QVERIFY(list);
    list->form()->banTableView->selectRow(0);
    list->onRemoveBans();
    QVERIFY(m_questions.asked.contains(QStringLiteral("Delete bans")));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->bans().empty(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, kWaitMs);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    const anyID bob = m_bob->getClientID();
    const uint64 bobDb = m_session.server->databaseIdOf(sessionB());
    QVERIFY(bobDb != 0);

    // Bob complains about Alice as the tree's Make a Complaint sends it;
    // somebody who has left complained before him.
    const uint64 aliceDb = m_session.server->databaseIdOf(sessionA());
    QVERIFY(aliceDb != 0);
    vmx::loopback::Complaint earlier;
    earlier.targetDbid = aliceDb;
    earlier.targetName = "Alice";
    earlier.authorDbid = 9999;
    earlier.authorName = "Carol";
    earlier.message = "earlier";
    earlier.timestamp = 1700000000;
    m_session.server->addComplaint(earlier);
    QCOMPARE(vmxclient_requestComplainAdd(handlerB(), aliceDb, "too loud", nullptr), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->complaints().size(), size_t(2), kWaitMs);

    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onOpenComplainView();
    QPointer<ComplainView> window = ComplainView::instance(handlerA());
    QVERIFY(window);
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1 && window->model()->rowCount(window->model()->index(0, 0)) == 2,
                             kWaitMs);
    const QModelIndex target = window->model()->index(0, 0);
    QCOMPARE(target.data(ComplainView::DatabaseIdRole).toULongLong(), aliceDb);
    QCOMPARE(target.data().toString(), QStringLiteral("Alice"));
    auto select = [&](const QModelIndex& index) {
        window->form()->complainTreeView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    };
    // The complaint of one author, by its author cell.
    auto complaintBy = [&](const QString& author) {
        const QModelIndex parent = window->model()->index(0, 0);
        for (int r = 0; r < window->model()->rowCount(parent); ++r)
            if (window->model()->index(r, 1, parent).data().toString() == author)
                return window->model()->index(r, 1, parent);
        return QModelIndex();
    };
    QVERIFY(complaintBy(QStringLiteral("Bob")).isValid());
    QVERIFY(complaintBy(QStringLiteral("Carol")).isValid());
    // 2 -> 1.
    select(complaintBy(QStringLiteral("Carol")).siblingAtColumn(0));
    window->onDeleteComplain();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(window->model()->index(0, 0)), 1, kWaitMs);
    QCOMPARE(m_session.server->complaints().size(), size_t(1));
    QCOMPARE(m_session.server->complaints().front().authorDbid, bobDb);

    // Banning the author: the rule names Bob and he leaves the server.
    select(complaintBy(QStringLiteral("Bob")));
    window->onComplainBan();
    QPointer<BanClientDialog> dialog = window->findChild<BanClientDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->form()->clientNameLineEdit->text(), QStringLiteral("Bob"));
    const int told = m_session.serverTabText(m_alice).count(QStringLiteral("Client banned: Bob"));
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).count(QStringLiteral("Client banned: Bob")) > told, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->treeModel()->getClientItem(bob) == nullptr, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "banclient").back().get("cldbid"),
             std::optional<std::string>(std::to_string(bobDb)));
    QCOMPARE(m_session.server->bans().size(), size_t(1));

    // 1 -> gone: the last complaint takes its target's row.
    select(window->model()->index(0, 0, window->model()->index(0, 0)));
    window->onDeleteComplain();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 0, kWaitMs);
    QVERIFY(m_session.server->complaints().empty());
    window->close();
}

void TestAdminMainWindow::clientDatabasePagedSearchedDeleted() {
    // Alice and Bob are in the database; 23 more make 25, one of them
    // named so that a search finds it alone.
    const size_t stored = m_session.server->databaseClients().size();
    QVERIFY(stored >= 2 && stored < 25);
    uint64 zelda = 0;
    for (size_t i = stored; i < 25; ++i) {
        vmx::loopback::DatabaseClient entry;
        entry.uid = "member" + std::to_string(i) + "uid=";
        entry.nickname = i == 24 ? "Zelda" : "Member " + std::to_string(i);
        entry.created = 1700000000 + i;
        entry.lastConnected = 1700000100 + i;
        entry.totalConnections = i;
        entry.description = "entry " + std::to_string(i);
        entry.lastIp = "10.0.0." + std::to_string(i);
        const uint64 id = m_session.server->addDatabaseEntry(entry);
        if (i == 24) zelda = id;
    }
    QCOMPARE(m_session.server->databaseClients().size(), size_t(25));

    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onClientsDatabaseList();
    QPointer<ClientDatabaseListViewer> window = ClientDatabaseListViewer::instance(handlerA());
    QVERIFY(window);
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Ui::ClientDatabaseListViewer* form = window->form();
    // Page by page, each asked for with More once the button is back.
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, kWaitMs);
    for (int expected : {20, 25}) {
        QTRY_VERIFY_WITH_TIMEOUT(form->moreClientsButton->isEnabled(), kWaitMs);
        form->moreClientsButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), expected, kWaitMs);
    }
    const std::vector<vmx::loopback::ServerCommand> pages = m_session.commands(sessionA(), "clientdblist");
    QCOMPARE(pages.size(), size_t(3));
    QCOMPARE(pages[1].get("start"), std::optional<std::string>("10"));
    QCOMPARE(pages[2].get("start"), std::optional<std::string>("20"));
    QVERIFY(form->infoLabel->isHidden());
    // Past the end: told so, nothing lost.
    QTRY_VERIFY_WITH_TIMEOUT(form->moreClientsButton->isEnabled(), kWaitMs);
    form->moreClientsButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(form->infoLabel->text(), QStringLiteral("All clients already received"), kWaitMs);
    QVERIFY(form->infoLabel->isVisible());
    QCOMPARE(window->model()->rowCount(), 25);
    QSet<uint64> ids;
    for (int r = 0; r < 25; ++r)
        ids.insert(window->model()->index(r, 0).data(ClientDatabaseListModel::DatabaseIdRole).toULongLong());
    QCOMPARE(ids.size(), 25);

    auto rowOf = [&](const QString& nickname) {
        for (int r = 0; r < window->model()->rowCount(); ++r)
            if (window->model()->index(r, 0).data(ClientDatabaseListModel::NicknameRole).toString() == nickname) return r;
        return -1;
    };
    auto search = [&](int by, const QString& text) {
        QTRY_VERIFY_WITH_TIMEOUT(form->searchLineEdit->isEnabled(), kWaitMs);
        form->searchByComboBox->setCurrentIndex(by);
        form->searchLineEdit->setText(text);
        form->searchGoButton->click();
    };
    // By name: Zelda alone.
    search(0, QStringLiteral("eld"));
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1 && rowOf(QStringLiteral("Zelda")) == 0, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "clientdbfind").back().get("pattern"), std::optional<std::string>("%eld%"));
    // By a dropped unique id: Bob alone, searched by uid.
    QString bobUniqueId;
    for (const auto& entry : m_session.server->databaseClients())
        if (entry.nickname == "Bob") bobUniqueId = QString::fromStdString(entry.uid);
    QVERIFY(!bobUniqueId.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(form->searchLineEdit->isEnabled(), kWaitMs);
    form->searchByComboBox->setCurrentIndex(0);
    window->onAddDroppedClient(bobUniqueId);
    QCOMPARE(form->searchByComboBox->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1 && rowOf(QStringLiteral("Bob")) == 0, kWaitMs);
    QVERIFY(m_session.commands(sessionA(), "clientdbfind").back().raw.find(" -uid") != std::string::npos);

    // Back to the list: the search cleared asks for the first page again.
    QTRY_VERIFY_WITH_TIMEOUT(form->searchLineEdit->isEnabled(), kWaitMs);
    form->searchClearButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, kWaitMs);
    for (int expected : {20, 25}) {
        QTRY_VERIFY_WITH_TIMEOUT(form->moreClientsButton->isEnabled(), kWaitMs);
        form->moreClientsButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), expected, kWaitMs);
    }
    auto selectRow = [&](const QString& nickname) {
        const int row = rowOf(nickname);
        QVERIFY(row >= 0);
        const QModelIndex source = window->model()->index(row, 0);
        QTableView* table = form->clientsTableView;
        const QModelIndex shown = static_cast<QSortFilterProxyModel*>(table->model())->mapFromSource(source);
        table->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->setCurrentIndex(shown);
    };
    // Offline: asked, deleted on the server, the row goes.
    selectRow(QStringLiteral("Zelda"));
    const int asked = m_questions.asked.count(QStringLiteral("Confirmation"));
    window->onDeleteClient();
    QCOMPARE(m_questions.asked.count(QStringLiteral("Confirmation")), asked + 1);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 24, kWaitMs);
    QCOMPARE(rowOf(QStringLiteral("Zelda")), -1);
    QCOMPARE(form->infoLabel->text(), QStringLiteral("Client deleted"));
    for (const auto& entry : m_session.server->databaseClients()) QVERIFY(entry.dbid != zelda);
    // Online (Alice herself): the server refuses (0x020b), she is told, the row stays.
    const size_t deletes = m_session.commands(sessionA(), "clientdbdelete").size();
    selectRow(QStringLiteral("Alice"));
    window->onDeleteClient();
    QTRY_COMPARE_WITH_TIMEOUT(form->infoLabel->text(),
                              QStringLiteral("This client is currently online and cannot be deleted."), kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "clientdbdelete").size(), deletes + 1);
    QCOMPARE(window->model()->rowCount(), 24);
    QVERIFY(rowOf(QStringLiteral("Alice")) >= 0);
    QCOMPARE(m_session.server->databaseClients().size(), size_t(24));
    window->close();
}

void TestAdminMainWindow::serverGroupNeedsEqualPower() {
    const anyID alice = m_alice->getClientID();
    const vmx::loopback::PermTarget adminGroup{vmx::loopback::PermTargetKind::ServerGroup, vmx::loopback::GroupStore::kServerAdminGroup, 0};
    const uint32_t addPower = m_session.server->permissionId("i_group_member_add_power");
    QVERIFY(addPower != 0);
    const SvPermissionsManager* rights = m_alice->permissionsManager();
    auto normalRowEnabled = [&](int power) -> std::optional<bool> {
        if (!m_session.server->setPermission(adminGroup, addPower, power)) return std::nullopt;
        if (!QTest::qWaitFor([&] { return rights->getNeededPermission(QStringLiteral("i_group_member_add_power")) == power; },
                             kWaitMs))
            return std::nullopt;
        // A dialog opened now reads the power Alice has now.
        QPointer<ServerGroupClientChange> dialog = ServerGroupClientChange::showServerGroupsDialog(handlerA(), alice, m_alice);
        if (!QTest::qWaitFor([&] { return dialog && groupRow(dialog, kNormalGroup) != nullptr; }, kWaitMs))
            return std::nullopt;
        QStandardItem* row = groupRow(dialog, kNormalGroup);
        const bool enabled = row->isEnabled();
        const bool unticked = row->checkState() == Qt::Unchecked;
        delete dialog.data();
        if (!unticked) return std::nullopt;
        return enabled;
    };
    // The Normal group needs 75 to add a member.
    QCOMPARE(normalRowEnabled(75), std::optional<bool>(true));
    QCOMPARE(normalRowEnabled(74), std::optional<bool>(false));
    QCOMPARE(normalRowEnabled(75), std::optional<bool>(true));
}

void TestAdminMainWindow::banEditedAndWildcardName() {
    QCOMPARE(m_session.server->bans().size(), size_t(1));
    const vmx::loopback::BanRule before = m_session.server->bans().front();
    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onBanList();
    QPointer<BanList> list = BanList::instance(handlerA());
    QVERIFY(list);
    list->onReload();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() == 1 && list->form()->banEditButton->isEnabled(), kWaitMs);
    auto addDialog = [&]() -> BanAddDialog* {
        for (BanAddDialog* d : list->findChildren<BanAddDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    };

    // Edit: only the reason changed; the server gets the copy, then the
    // old rule's delete, and the list holds the copy alone.
    const size_t adds = m_session.commands(sessionA(), "banadd").size();
    const size_t dels = m_session.commands(sessionA(), "bandel").size();
    list->form()->banTableView->setCurrentIndex(list->form()->banTableView->model()->index(0, 0));
    list->form()->banEditButton->click();
    QPointer<BanAddDialog> edit = addDialog();
    QVERIFY(edit);
    edit->form()->banReasonTextEdit->setPlainText(QStringLiteral("edited"));
    edit->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "bandel").size(), dels + 1, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "banadd").size(), adds + 1);
    QCOMPARE(m_session.commands(sessionA(), "bandel").back().get("banid"),
             std::optional<std::string>(std::to_string(before.id)));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->bans().size(), size_t(1), kWaitMs);
    const vmx::loopback::BanRule edited = m_session.server->bans().front();
    QVERIFY(edited.id != before.id);
    QCOMPARE(edited.reason, std::string("edited"));
    QCOMPARE(edited.uid, before.uid);
    QCOMPARE(edited.duration, before.duration);
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() == 1 &&
                                 list->model()->entryAt(list->model()->index(0, 0))->id == edited.id,
                             kWaitMs);

    // The rule removed, a name rule 'B*' (wildcard) is added and keeps Bob out.
    list->form()->banTableView->selectRow(0);
    list->onRemoveBans();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->bans().empty(), kWaitMs);
    list->form()->banAddButton->click();
    QPointer<BanAddDialog> add = addDialog();
    QVERIFY(add);
    add->form()->banTypeComboBox->setCurrentIndex(0);
    add->form()->banNameLineEdit->setText(QStringLiteral("B*"));
    add->form()->banDurationComboBox->setCurrentIndex(2);
    add->form()->banDurationSpinBox->setValue(1);
    QVERIFY(add->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    const size_t addsBefore = m_session.commands(sessionA(), "banadd").size();
    add->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "banadd").size(), addsBefore + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->bans().size(), size_t(1), kWaitMs);
    const vmx::loopback::BanRule wildcard = m_session.server->bans().front();
    QVERIFY(wildcard.uid.empty());
    QVERIFY(!wildcard.name.empty());
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, kWaitMs);

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.nickname = QStringLiteral("Bob");
    info.identity = QStringLiteral("Bob");
    m_session.tabs()->addServerView(info);
    QPointer<ServerView> refused = m_session.tabs()->getCurrentServerView();
    QVERIFY(refused);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->bans().front().enforcements, 1, kWaitMs);
    QVERIFY(refused->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED);
    refused->onDisconnectRequest(false);
    list->close();
}

void TestAdminMainWindow::banListEmptyAndWithoutListRight() {
    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onBanList();
    QPointer<BanList> list = BanList::instance(handlerA());
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, kWaitMs);
    list->form()->banTableView->selectRow(0);
    list->onRemoveBans();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->bans().empty(), kWaitMs);
    // The name is typed as a user types it: the dialog checks what is
    // edited, and a dialog opened with the duration it remembers has
    // nothing else to check it again.
    auto addRule = [&](const QString& name, int unit) {
        list->form()->banAddButton->click();
        BanAddDialog* add = nullptr;
        for (BanAddDialog* d : list->findChildren<BanAddDialog*>())
            if (d->isVisible()) add = d;
        QVERIFY(add != nullptr);
        add->form()->banTypeComboBox->setCurrentIndex(0);
        QVERIFY(!add->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        add->form()->banDurationComboBox->setCurrentIndex(unit);
        if (unit != BanDialogBase::Permanent) add->form()->banDurationSpinBox->setValue(1);
        QTest::keyClicks(add->form()->banNameLineEdit, name);
        QVERIFY(add->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        add->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    };

    // The empty list (0x0501) is told nowhere: a rule added after it is
    // listed by the next reload, and the tab holds no error.
    const size_t lists = m_session.commands(sessionA(), "banlist").size();
    list->onReload();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "banlist").size(), lists + 1, kWaitMs);
    addRule(QStringLiteral("Carol"), BanDialogBase::Hours);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, kWaitMs);
    // A permanent rule (no duration sent) is stored and listed too.
    addRule(QStringLiteral("Erin"), BanDialogBase::Permanent);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, kWaitMs);
    QCOMPARE(m_session.server->bans().back().duration, uint64_t(0));
    QVERIFY(!m_session.serverTabText(m_alice).contains(QStringLiteral("database empty result set")));

    // Without the list right: the table says why it is empty, an added rule
    // is told added, and the refused list is told nowhere either.
    const vmx::loopback::PermTarget adminGroup{vmx::loopback::PermTargetKind::ServerGroup,
                                               vmx::loopback::GroupStore::kServerAdminGroup, 0};
    const uint32_t listRight = m_session.server->permissionId("b_client_ban_list");
    QVERIFY(listRight != 0);
    QVERIFY(m_session.server->setPermission(adminGroup, listRight, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_list")), 0,
                              kWaitMs);
    list->close();
    QTRY_VERIFY(list.isNull());
    m_session.window->onBanList();
    list = BanList::instance(handlerA());
    QVERIFY(list);
    QCOMPARE(list->form()->banTableView->emptyText(),
             QStringLiteral("You have insufficient permissions to view the ban list."));
    FoundationMessages messages;
    addRule(QStringLiteral("Dave"), BanDialogBase::Hours);
    QTRY_VERIFY_WITH_TIMEOUT(messages.texts.contains(QStringLiteral("Your ban was successfully added.")), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->bans().size(), size_t(3), kWaitMs);
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(!list->form()->banRemoveButton->isEnabled());
    QVERIFY(!list->form()->banEditButton->isEnabled());
    QVERIFY(m_session.server->setPermission(adminGroup, listRight, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_list")), 1,
                              kWaitMs);
    list->close();
}

void TestAdminMainWindow::banOfAnotherCreatorUnderDeleteOwn() {
    using vmx::loopback::PermTarget;
    using vmx::loopback::PermTargetKind;
    const PermTarget adminGroup{PermTargetKind::ServerGroup, vmx::loopback::GroupStore::kServerAdminGroup, 0};
    const uint32_t createRight = m_session.server->permissionId("b_client_ban_create");
    const uint32_t maxTime = m_session.server->permissionId("i_client_ban_max_bantime");
    const uint32_t deleteRight = m_session.server->permissionId("b_client_ban_delete");
    QVERIFY(createRight != 0 && maxTime != 0 && deleteRight != 0);

    // Bob, banned by the complaints, is let back (no rule names him now).
    QVERIFY(m_session.server->bans().size() == 3);
    if (m_bob.isNull() || m_bob->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED)
        m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    // Bob, given the right to create rules, makes one.
    // Given to Bob himself: the keys earlier moved him out of the default
    // group, and nobody else in his group is to get it.
    const PermTarget bobHimself{PermTargetKind::Client,
                                getClientVariableAsUInt64(handlerB(), m_bob->getClientID(), client_database_id), 0};
    QVERIFY(bobHimself.id != 0);
    QVERIFY(m_session.server->setPermission(bobHimself, createRight, 1));
    QVERIFY(m_session.server->setPermission(bobHimself, maxTime, -1));
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_create")), 1,
                              kWaitMs);
    const std::string bobUid = m_session.server->uniqueIdOf(sessionB());
    QCOMPARE(vmxclient_banAdd(handlerB(), "", "Zed", "", 3600, "by Bob", ""), 0u);
    auto bobsRule = [&]() -> std::optional<vmx::loopback::BanRule> {
        for (const auto& rule : m_session.server->bans())
            if (rule.creatorUid == bobUid) return rule;
        return std::nullopt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bobsRule().has_value(), kWaitMs);
    const uint64 bobsID = bobsRule()->id;

    // Alice keeps the right to delete her own rules only.
    QVERIFY(m_session.server->setPermission(adminGroup, deleteRight, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_delete")), 0,
                              kWaitMs);
    QCOMPARE(m_alice->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_delete_own")), 1);
    m_session.tabs()->setCurrentWidget(m_alice);
    m_session.window->onBanList();
    QPointer<BanList> list = BanList::instance(handlerA());
    QVERIFY(list);
    list->onReload();
    auto proxyRowOf = [&](uint64 id) {
        for (int r = 0; r < list->proxy()->rowCount(); ++r) {
            const BanEntry* e = list->model()->entryAt(list->proxy()->mapToSource(list->proxy()->index(r, 0)));
            if (e != nullptr && e->id == id) return r;
        }
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(proxyRowOf(bobsID) >= 0 && list->form()->banRemoveButton->isEnabled(), kWaitMs);
    const int rows = list->model()->rowCount();

    // Removing Bob's rule is refused: the rule and its row stay.
    const size_t dels = m_session.commands(sessionA(), "bandel").size();
    list->form()->banTableView->clearSelection();
    list->form()->banTableView->selectRow(proxyRowOf(bobsID));
    list->onRemoveBans();
    // The refusal is told in Alice's tab; only then is the row checked.
    const QString refusal = QStringLiteral("insufficient client permissions");
    const int told = m_session.serverTabText(m_alice).count(refusal);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "bandel").size(), dels + 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).count(refusal) > told, kWaitMs);
    QVERIFY(bobsRule().has_value());
    QCOMPARE(list->model()->rowCount(), rows);
    QVERIFY(proxyRowOf(bobsID) >= 0);

    // Editing it inserts Alice's copy; the refused delete of the original
    // asks "BanDeleteOthers" and both rules are listed.
    m_questions.asked.clear();
    const size_t adds = m_session.commands(sessionA(), "banadd").size();
    list->form()->banTableView->setCurrentIndex(list->proxy()->index(proxyRowOf(bobsID), 0));
    list->form()->banEditButton->click();
    BanAddDialog* edit = nullptr;
    for (BanAddDialog* d : list->findChildren<BanAddDialog*>())
        if (d->isVisible()) edit = d;
    QVERIFY(edit != nullptr);
    edit->form()->banReasonTextEdit->setPlainText(QStringLiteral("edited by Alice"));
    edit->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "bandel").size(), dels + 2, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "banadd").size(), adds + 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_questions.asked.contains(QStringLiteral("Insufficient permissions...")), kWaitMs);
    QVERIFY(bobsRule().has_value());
    uint64 copyID = 0;
    for (const auto& rule : m_session.server->bans())
        if (rule.reason == "edited by Alice") copyID = rule.id;
    QVERIFY(copyID != 0);
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() == rows + 1 && proxyRowOf(copyID) >= 0 && proxyRowOf(bobsID) >= 0,
                             kWaitMs);

    // Her own copy she deletes.
    list->form()->banTableView->clearSelection();
    list->form()->banTableView->selectRow(proxyRowOf(copyID));
    list->onRemoveBans();
    QTRY_VERIFY_WITH_TIMEOUT(proxyRowOf(copyID) < 0, kWaitMs);
    QVERIFY(bobsRule().has_value());
    QCOMPARE(m_session.server->bans().size(), size_t(rows));

    QVERIFY(m_session.server->setPermission(adminGroup, deleteRight, 1));
    QVERIFY(m_session.server->setPermission(bobHimself, createRight, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->permissionsManager()->getNeededPermission(QStringLiteral("b_client_ban_delete")), 1,
                              kWaitMs);
    list->close();
}

void TestAdminMainWindow::complaintsWithoutListRight() {
    m_session.tabs()->setCurrentWidget(m_alice);
    const uint32_t right = m_session.server->permissionId("b_client_complain_list");
    m_session.server->failNext("complainlist", 0x0a08, "insufficient client permissions", {},
                               right != 0 ? std::optional<uint32_t>(right) : std::nullopt);
    const size_t lists = m_session.commands(sessionA(), "complainlist").size();
    const QString refusal = QStringLiteral("insufficient client permissions");
    const int told = m_session.serverTabText(m_alice).count(refusal);
    m_session.window->onOpenComplainView();
    QPointer<ComplainView> window = ComplainView::instance(handlerA());
    QVERIFY(window.isNull() || !window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "complainlist").size(), lists + 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).count(refusal) > told, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ComplainView::instance(handlerA()) == nullptr, kWaitMs);
    QVERIFY(window.isNull());
}

void TestAdminMainWindow::cleanupTestCase() {
    m_session.quit();
    DialogPrompts::setCurrent(nullptr);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestAdminMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_adminmainwindow.moc"
