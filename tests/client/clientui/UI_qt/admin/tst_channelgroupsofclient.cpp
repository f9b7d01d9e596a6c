// "Channel Groups of Client" on a real server view logged in to the
// loopback server (with its channel groups) through the real library: the
// channel table with defaults and the client's groups, a change of one
// cell (sent, confirmed; a refusal restores the text; the same group sends
// nothing), remove-all sending only the non-default rows, the picker
// handing a client over, entries for others ignored, and the splitter's
// state stored and read back.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include "admin/channelgroupsofclientdialog.h"
#include "banfixture.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "liveviewfixture.h"

namespace {

class ChannelGroupRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    int getNeededPermission(const QString&, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = true;
        return 75;
    }
    bool hasNeededPermissions() const override { return true; }
    QList<SvGroup> getChannelGroups() const override { return groups; }
    uint64 defaultChannelGroup() const override { return 8; }
    QString getChannelGroupName(uint64 id) const override
    {
        for (const SvGroup& g : groups)
            if (g.id == id) return g.name;
        return QStringLiteral("Unknown (%1)").arg(id);
    }
    QList<SvGroup> groups;
};

class ChannelGroupSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new ChannelGroupRights(parent); }
};

SvGroup group(uint64 id, const QString& name, int type)
{
    SvGroup g;
    g.id = id;
    g.name = name;
    g.type = type;
    return g;
}

}  // namespace

class TestChannelGroupsOfClient : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<liveview::LiveView> m_live;
    std::shared_ptr<ChannelGroupSeam> m_seam = std::make_shared<ChannelGroupSeam>();
    std::unique_ptr<QTemporaryDir> m_config;
    QPointer<ChannelGroupsOfClientDialog> m_window;
    uint64 m_friendDbid = 0;

    ServerView* view() const { return m_live->view; }
    QString cellText(uint64 cid) const { return m_window->groupCell(cid)->text(); }
    int lists() const { return m_live->commands("channelgroupclientlist").size(); }
    // Opens the window for the friend and waits for its list's answer.
    bool openForFriend()
    {
        const int before = lists();
        ChannelGroupsOfClientDialog::showChannelGroupsOfClient(view(), m_friendDbid, QStringLiteral("Friend"));
        m_window = ChannelGroupsOfClientDialog::instance(m_live->handler());
        return m_window && QTest::qWaitFor([&] { return lists() > before; }, 20000) && settle();
    }
    // One round trip after the list: answers come in order, so its entries
    // are in once a later request's answer is (that one lists another
    // client, which the window ignores).
    bool settle()
    {
        bool answered = false;
        QObject owner;
        const QString code = view()->errorCallbackList()->add(
            [&answered](const ECBData& data) {
                answered = true;
                data.errorMessage.clear();
            },
            true, &owner);
        if (vmxclient_requestChannelGroupClientList(m_live->handler(), 0, 1, 0, code.toUtf8().constData()) != 0)
            return false;
        return QTest::qWaitFor([&] { return answered; }, 20000);
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { m_live.reset(); }

    void withoutClientDisabled();
    void tableShowsDefaultsAndGroups();
    void changeOneCell();
    void refusedChangeRestoresText();
    void removeAllSendsNonDefaultRows();
    void entriesForOthersIgnored();
    void splitterStoredAndReadBack();
};

void TestChannelGroupsOfClient::initTestCase()
{
    m_config = std::make_unique<QTemporaryDir>();
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    m_live->config.groups = true;
    m_live->config.adminFirstClient = true;
    // The server's groups hold values only for names in its catalogue:
    // without one even the administrator lacks the right to list channel
    // group members, and every list request is refused (0x0a08).
    m_live->config.permissionNames = {"b_virtualserver_channelgroup_client_list", "i_group_member_add_power",
                                      "i_group_needed_member_add_power"};
    ServerViewSeams::current().permissions = m_seam;
    QVERIFY(m_live->connect());
    static_cast<ChannelGroupRights*>(view()->permissionsManager())->groups = {
        group(1, QStringLiteral("Channel Admin"), 0), group(4, QStringLiteral("Guest"), 0),
        group(5, QStringLiteral("Channel Admin"), 1), group(6, QStringLiteral("Operator"), 1),
        group(7, QStringLiteral("Voice"), 1),         group(8, QStringLiteral("Guest"), 1)};
    m_friendDbid = getClientVariableAsUInt64(m_live->handler(), liveview::kFriend, client_database_id);
    QVERIFY(m_friendDbid != 0);
}

void TestChannelGroupsOfClient::cleanup()
{
    if (m_window) {
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
}

void TestChannelGroupsOfClient::withoutClientDisabled()
{
    const int before = lists();
    ChannelGroupsOfClientDialog::showChannelGroupsOfClient(view(), 0, QString());
    m_window = ChannelGroupsOfClientDialog::instance(m_live->handler());
    QVERIFY(m_window);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Channel Groups of Client"));
    QVERIFY(!m_window->treeView()->isEnabled());
    QVERIFY(!m_window->removeAllButton()->isEnabled());
    QTest::qWait(300);
    QCOMPARE(lists(), before);
    // Handing a client over switches the open window to it.
    ChannelGroupsOfClientDialog::showChannelGroupsOfClient(view(), m_friendDbid, QStringLiteral("Friend"));
    QCOMPARE(ChannelGroupsOfClientDialog::instance(m_live->handler()), m_window.data());
    QCOMPARE(m_window->clientDatabaseID(), m_friendDbid);
    QVERIFY(m_window->treeView()->isEnabled());
    const auto sent = m_live->waitCommand("channelgroupclientlist", before + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->get("cldbid").value_or(""), std::to_string(m_friendDbid));
}

void TestChannelGroupsOfClient::tableShowsDefaultsAndGroups()
{
    QVERIFY(openForFriend());
    QAbstractItemModelTester tester(m_window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tree: Default Channel, Parent (with Child), Other.
    QCOMPARE(m_window->model()->rowCount(), 3);
    QCOMPARE(m_window->model()->index(1, 0).data().toString(), QStringLiteral("Parent"));
    QCOMPARE(m_window->model()->rowCount(m_window->model()->index(1, 0)), 1);
    QCOMPARE(cellText(liveview::kChild), QStringLiteral("Guest"));
    QCOMPARE(m_window->groupCell(liveview::kChild)->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong(),
             uint64(8));
}

void TestChannelGroupsOfClient::changeOneCell()
{
    QVERIFY(openForFriend());
    QStandardItem* cell = m_window->groupCell(liveview::kChild);
    const QModelIndex index = cell->index();
    m_window->treeView()->edit(index);
    auto* box = m_window->treeView()->findChild<QComboBox*>();
    QVERIFY(box != nullptr);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    QCOMPARE(entries, (QStringList{"Channel Admin", "Operator", "Voice", "Guest"}));  // regular groups only
    QCOMPARE(box->currentText(), QStringLiteral("Guest"));
    const int sets = m_live->commands("setclientchannelgroup").size();
    box->setCurrentIndex(1);  // Operator
    const auto sent = m_live->waitCommand("setclientchannelgroup", sets + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->get("cgid").value_or(""), std::string("6"));
    QCOMPARE(sent->get("cid").value_or(""), std::to_string(liveview::kChild));
    QCOMPARE(sent->get("cldbid").value_or(""), std::to_string(m_friendDbid));
    QTRY_VERIFY_WITH_TIMEOUT(cell->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong() == 6, 20000);
    QCOMPARE(cell->text(), QStringLiteral("Operator"));
    QVERIFY(!cell->data(ChannelGroupsOfClientDialog::RequestedRole).isValid());
    QCOMPARE(m_live->server->channelGroupOf(liveview::kChild, m_friendDbid), uint64(6));
    // Choosing the group the cell has sends nothing.
    m_window->treeView()->edit(cell->index());
    box = m_window->treeView()->findChild<QComboBox*>();
    QVERIFY(box != nullptr);
    box->setCurrentIndex(box->findText(QStringLiteral("Operator")));
    QTest::qWait(300);
    QCOMPARE(m_live->commands("setclientchannelgroup").size(), sets + 1);
    // A reload asks again for this client; its entries name the groups.
    const int before = lists();
    m_window->onReload();
    QCOMPARE(cellText(liveview::kChild), QStringLiteral("Guest"));  // rebuilt with defaults
    const auto list = m_live->waitCommand("channelgroupclientlist", before + 1);
    QVERIFY(list.has_value());
    QCOMPARE(list->get("cldbid").value_or(""), std::to_string(m_friendDbid));
    QCOMPARE(list->get("cid").value_or(""), std::string("0"));
    QTRY_COMPARE_WITH_TIMEOUT(cellText(liveview::kChild), QStringLiteral("Operator"), 20000);
    QCOMPARE(cellText(liveview::kOther), QStringLiteral("Guest"));
}

void TestChannelGroupsOfClient::refusedChangeRestoresText()
{
    QVERIFY(openForFriend());
    QStandardItem* cell = m_window->groupCell(liveview::kOther);
    m_live->server->failNext("setclientchannelgroup", 0x0a08, "insufficient client permissions");
    m_window->treeView()->edit(cell->index());
    auto* box = m_window->treeView()->findChild<QComboBox*>();
    QVERIFY(box != nullptr);
    const int sets = m_live->commands("setclientchannelgroup").size();
    box->setCurrentIndex(box->findText(QStringLiteral("Voice")));
    QVERIFY(m_live->waitCommand("setclientchannelgroup", sets + 1).has_value());
    QTRY_COMPARE_WITH_TIMEOUT(cell->text(), QStringLiteral("Guest"), 20000);
    QCOMPARE(cell->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong(), uint64(8));
    QCOMPARE(m_live->server->channelGroupOf(liveview::kOther, m_friendDbid), uint64(8));
}

void TestChannelGroupsOfClient::removeAllSendsNonDefaultRows()
{
    QVERIFY(openForFriend());
    // What the server holds from the change above.
    QCOMPARE(m_live->server->channelGroupOf(liveview::kChild, m_friendDbid), uint64(6));
    QCOMPARE(cellText(liveview::kChild), QStringLiteral("Operator"));  // listed by the server
    const int sets = m_live->commands("setclientchannelgroup").size();
    const int before = lists();
    m_window->removeAllButton()->click();
    const auto sent = m_live->waitCommand("setclientchannelgroup", sets + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->records.size(), size_t(1));  // only Child had another group
    QCOMPARE(sent->get("cid").value_or(""), std::to_string(liveview::kChild));
    QCOMPARE(sent->get("cgid").value_or(""), std::string("8"));
    // Reloaded after success.
    QVERIFY(m_live->waitCommand("channelgroupclientlist", before + 1).has_value());
    QTRY_COMPARE_WITH_TIMEOUT(cellText(liveview::kChild), QStringLiteral("Guest"), 20000);
    QCOMPARE(m_live->server->channelGroupOf(liveview::kChild, m_friendDbid), uint64(8));
    // Everything default: nothing sent.
    QVERIFY(settle());
    m_window->removeAllButton()->click();
    QTest::qWait(300);
    QCOMPARE(m_live->commands("setclientchannelgroup").size(), sets + 1);
}

void TestChannelGroupsOfClient::entriesForOthersIgnored()
{
    QVERIFY(openForFriend());
    m_window->onChannelGroupClientList(liveview::kChild, m_friendDbid + 100, 5);  // another client
    QCOMPARE(cellText(liveview::kChild), QStringLiteral("Guest"));
    m_window->onChannelGroupClientList(9999, m_friendDbid, 5);  // no such row
    m_window->onChannelGroupClientList(liveview::kChild, m_friendDbid, 424242);  // unknown group
    QCOMPARE(cellText(liveview::kChild), QStringLiteral("Unknown (424242)"));
    // The editor offers an unknown text as an entry of its own, which sends nothing.
    m_window->treeView()->edit(m_window->groupCell(liveview::kChild)->index());
    auto* box = m_window->treeView()->findChild<QComboBox*>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->currentText(), QStringLiteral("Unknown (424242)"));
    QVERIFY(!box->currentData().isValid());
}

// The splitter between the client picker and the table is stored when the
// window closes and the next window opens with it.
void TestChannelGroupsOfClient::splitterStoredAndReadBack()
{
    const QString group = QStringLiteral("Global");
    const QString key = QStringLiteral("ChannelGroupsOfClientDialogSplitter");
    SettingsDatabase::instance()->remove(group, key);
    QVERIFY(openForFriend());
    QSplitter* splitter = m_window->findChild<QSplitter*>();
    QVERIFY(splitter != nullptr);
    QCOMPARE(splitter->count(), 2);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    QVERIFY(total > 100);
    splitter->setSizes({total - 60, 60});
    const QList<int> sizes = splitter->sizes();
    m_window->close();
    QTRY_VERIFY(m_window.isNull());
    QVERIFY(!SettingsDatabase::instance()->getValue(group, key).toString().isEmpty());
    QVERIFY(openForFriend());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->findChild<QSplitter*>()->sizes(), sizes);
    m_window->close();
    QTRY_VERIFY(m_window.isNull());
    SettingsDatabase::instance()->remove(group, key);
}

QTEST_MAIN(TestChannelGroupsOfClient)
#include "tst_channelgroupsofclient.moc"
