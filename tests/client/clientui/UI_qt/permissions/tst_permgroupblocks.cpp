// The building blocks of the group tabs offscreen, over a real permission
// manager fed as the server tab feeds it: the group list (sorting, hidden
// template and query groups, the enabled actions by build and own
// permissions, in-place rename, reselecting an added group, the context
// menu), and the add, copy, delete and add-client dialogs, with server
// names that carry markup.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QTextDocument>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <vmxclient/vmxclient_types.h>

#include "bookmarks/areyousuredialog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "permissions/groupadddialog.h"
#include "permissions/permaddclientdialog.h"
#include "permissions/permchunks.h"
#include "permissions/permconfirmdeletegroupdialog.h"
#include "permissions/permgroupcopydialog.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionsprompts.h"
#include "permissions/permseams.h"

namespace {

// Connection handler the manager is built with. NoConnection leaves every handler argument
// unnamed, so no answer it gives depends on this number.
constexpr uint64 kHandler = 41;

// A connection to no server: it answers with fixed values, and both requests report 0 without
// sending anything. What the manager knows about permissions therefore comes from the calls the
// tests make on it, such as onPermissionList in init() and onClientNeededPermission in
// setNeeded().
class NoConnection : public PermissionsManager::Connection {
public:
    QString serverUniqueIdentifier(uint64) const override { return QStringLiteral("blocks="); }
    // Above 1336625871, the highest build at which updateActions_data() expects a rule to change.
    // Tests that need an older server set the block's own serverBuild hook instead.
    quint64 serverBuild(uint64) const override { return 1500000000; }
    void serverAddress(QString* h, quint16* p) const override {
        *h = QStringLiteral("blocks.example");
        *p = 9987;
    }
    // The output is written before the 0 is returned, so a caller that takes 0 as success reads a
    // defined value.
    unsigned int serverVariableAsUInt64(uint64, int, quint64* value) const override {
        *value = 0;
        return 0;
    }
    unsigned int requestPermissionList(uint64) override { return 0; }
    unsigned int requestClientDBIDfromUID(uint64, const QByteArray&, const QByteArray&) override { return 0; }
    // The interface wants a mutable list from a const method. The cast is well defined because
    // init() creates this object non-const through make_shared.
    ErrorCallbackList* callbacks() const override { return const_cast<ErrorCallbackList*>(&answers); }
    QString cacheFolder(const QString&) const override { return {}; }
    ErrorCallbackList answers{QStringLiteral("b:")};
};

// The position in this list is the permission's number: init() announces entry i as i + 1 and
// setNeeded() counts the same way. The order matters, as oldServerReadsModifyPowerFromCache()
// passes a literal 8 for i_group_needed_modify_power, which is at index 7. Add new names at the
// end.
const QStringList kNames = {
    QStringLiteral("b_serverinstance_modify_templates"),      QStringLiteral("b_serverinstance_modify_querygroup"),
    QStringLiteral("i_group_modify_power"),                   QStringLiteral("b_virtualserver_servergroup_create"),
    QStringLiteral("b_virtualserver_servergroup_delete"),     QStringLiteral("b_virtualserver_servergroup_permission_list"),
    QStringLiteral("b_virtualserver_token_add"),              QStringLiteral("i_group_needed_modify_power"),
    QStringLiteral("b_virtualserver_channelgroup_client_list"),
};

// Counts beeps instead of sounding them, so that a test can tell a refused action from one that
// did nothing.
class Beeps : public PermissionsPrompts {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

// Answers the overwrite question without opening a message box. It keeps each text it was asked,
// so a test can check both the wording and that no question came; the answer is no unless a test
// sets overwrite first.
class Answers : public PermSeams {
public:
    bool confirmOverwrite(QWidget*, const QString& text) override {
        questions << text;
        return overwrite;
    }
    QStringList questions;
    bool overwrite = false;
};

// The addGroup() arguments that the tests vary, which feed() passes on. In the test data type 0 is
// a template group, 1 a regular one and 2 a query group; a saveDB of 1 gives the row its
// "Permanent Group" tooltip.
struct Group {
    uint64 id;
    QString name;
    int type;
    int saveDB;
    int sortID;
};

// Names in model order, top row first. They are read from RoleName because the row's text can also
// carry the ID, as in "Admin (6)", which would get in the way when only order and presence matter.
QStringList rowNames(const PermChunkGroups& block) {
    QStringList names;
    for (int row = 0; row < block.model()->rowCount(); ++row)
        names << block.model()->item(row)->data(PermChunkGroups::RoleName).toString();
    return names;
}

}  // namespace

// Each test builds its own block or dialog on the stack or under a local parent, while init() and
// cleanup() give it a new manager, prompt counter and answer object. Most state is set in a fixed
// order: permissions through setNeeded(), hooks such as serverBuild and connectStatus on the
// block, then init() on the block, then the group list through feed(). The advanced permissions
// switch, the prompts and the seams are reached through static calls and so are shared by the
// whole process, which is why they are set again before every test.
class TestPermGroupBlocks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sortKeys_data();
    void sortKeys();
    void templateAndQueryGroupsHidden_data();
    void templateAndQueryGroupsHidden();
    void rowLooks();
    void updateActions_data();
    void updateActions();
    void oldServerReadsModifyPowerFromCache();
    void rename_data();
    void rename();
    void addedNameIsReselected();
    void unknownAddedNameKeepsCurrent();
    void contextMenu();
    void actionsWithoutGroupBeep();
    void defaultGroupChangeKeepsToolTips();
    void addDialog_data();
    void addDialog();
    void addDialogOncePerBlock();
    void copyProposals_data();
    void copyProposals();
    void copyTargets();
    void copyOverwriteAsks_data();
    void copyOverwriteAsks();
    void copyNameIsEscaped();
    void copySwitchOffWithTargetIsNoCrash();
    void deleteDialog_data();
    void deleteDialog();
    void deleteDialogPerParentAndGroup();
    void addClientDialog();
    void questionsArePlainText();
    void formObjectNames_data();
    void formObjectNames();

private:
    void feed(PermChunkGroups& block, const QList<Group>& groups, uint64 defaultID = 0);
    void setNeeded(const QHash<QString, int>& values);

    // Owned here and deleted last in cleanup(), so the folder is still there while the manager is
    // being destroyed.
    QTemporaryDir* m_config = nullptr;
    // Owned by m_parent, never deleted directly.
    PermissionsManager* m_manager = nullptr;
    QObject* m_parent = nullptr;
    // Kept here as well as installed, so that the tests can read the count after the code under
    // test has used the object.
    std::shared_ptr<Beeps> m_beeps;
    std::shared_ptr<Answers> m_answers;
};

// Qt Test runs this before every test function and again for every data row, so no row sees
// permissions or counts left by the one before. The config location is redirected before the
// manager is created, so that settings read from then on resolve to the temporary folder. The
// advanced switch is turned on at the end because addDialog() and
// copySwitchOffWithTargetIsNoCrash() change it.
void TestPermGroupBlocks::init() {
    m_config = new QTemporaryDir;
    ConfigLocation::Inputs in;
    const QString path = m_config->path() + QLatin1Char('/');
    // The path is captured by value: the function is kept by ConfigLocation and can run long after
    // the local variable is gone.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    m_parent = new QObject;
    m_manager = new PermissionsManager(kHandler, m_parent, std::make_shared<NoConnection>());
    // Numbers start at 1, so b_serverinstance_modify_templates at index 0 becomes permission 1.
    for (int i = 0; i < kNames.size(); ++i) m_manager->onPermissionList(static_cast<unsigned>(i + 1), kNames.at(i));
    m_beeps = std::make_shared<Beeps>();
    PermissionsPrompts::setCurrent(m_beeps);
    m_answers = std::make_shared<Answers>();
    PermSeams::install(m_answers);
    PermissionsManager::setAdvancedPermissions(true);
}

// Deleting the parent takes the manager with it, so the pointer is only cleared. The shared
// objects are uninstalled before the next init() makes new ones.
void TestPermGroupBlocks::cleanup() {
    delete m_parent;
    m_manager = nullptr;
    PermissionsPrompts::setCurrent(nullptr);
    PermSeams::install(nullptr);
    delete m_config;
}

// Sets the client's own value for each named permission, as the server would report it. Names must
// be listed in kNames: for any other name indexOf() gives -1 and the value would go to permission
// 0. Permissions left out are not reported to the manager at all.
void TestPermGroupBlocks::setNeeded(const QHash<QString, int>& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_manager->onClientNeededPermission(static_cast<unsigned>(kNames.indexOf(it.key()) + 1), it.value());
}

// Replays one complete group list: clear, one addGroup() per group in arrival order, then
// finishGroupList(). Calling it again on the same block acts like the server sending the list
// anew, which the reselection tests rely on. The trailing zeros include the group's needed modify
// power, so a test that wants another value has to call addGroup() itself, as updateActions()
// does. With the default of 0 for defaultID no fed group is the default one.
void TestPermGroupBlocks::feed(PermChunkGroups& block, const QList<Group>& groups, uint64 defaultID) {
    block.clear();
    for (const Group& g : groups) block.addGroup(g.id, g.name, g.type, defaultID, g.saveDB, g.sortID, 0, 0, 0, 0);
    block.finishGroupList();
}

void TestPermGroupBlocks::sortKeys_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<int>>("sortIDs");
    QTest::addColumn<QStringList>("order");
    // A sort ID of 0 sorts by the group's ID.
    QTest::newRow("5 before 9") << QList<int>{9, 3} << QList<int>{0, 5} << QStringList{"g3", "g9"};
    // All keys are 4, so the expected order 8, 2, 5 is the order of arrival; falling back to the
    // IDs would give 2, 5, 8.
    QTest::newRow("ties keep arrival") << QList<int>{8, 2, 5} << QList<int>{4, 4, 4} << QStringList{"g8", "g2", "g5"};
    // The keys are -1 for g1, 100 for g2 and 3 for g3, whose sort ID of 0 is replaced by its ID.
    // Plain ascending order would put g1 first, but a negative key goes behind even 100.
    QTest::newRow("negative last") << QList<int>{1, 2, 3} << QList<int>{-1, 100, 0}
                                   << QStringList{"g3", "g2", "g1"};
}

void TestPermGroupBlocks::sortKeys() {
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, sortIDs);
    QFETCH(QStringList, order);
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    // Attached before the feed so that it watches the rows being inserted and moved, and reports a
    // broken model signal as a test failure. It is declared after the block and so is destroyed
    // before the model it watches.
    QAbstractItemModelTester tester(block.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Group> groups;
    for (int i = 0; i < ids.size(); ++i)
        groups << Group{uint64(ids[i]), QStringLiteral("g%1").arg(ids[i]), 1, 0, sortIDs[i]};
    feed(block, groups);
    QCOMPARE(rowNames(block), order);
}

// Each permission reveals its own kind of group and leaves the other hidden; the regular group is
// shown in every row.
void TestPermGroupBlocks::templateAndQueryGroupsHidden_data() {
    QTest::addColumn<int>("templates");
    QTest::addColumn<int>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("neither") << 0 << 0 << QStringList{"Regular"};
    QTest::newRow("templates") << 1 << 0 << QStringList{"Template", "Regular"};
    QTest::newRow("query") << 0 << 1 << QStringList{"Regular", "Query"};
}

void TestPermGroupBlocks::templateAndQueryGroupsHidden() {
    QFETCH(int, templates);
    QFETCH(int, query);
    QFETCH(QStringList, shown);
    // The permissions are in place before the list is fed, so the block can decide about each
    // group with the final values. All sort IDs are 0, which makes the expected order that of the
    // IDs 1, 2, 3.
    setNeeded({{"b_serverinstance_modify_templates", templates}, {"b_serverinstance_modify_querygroup", query}});
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    feed(block, {{1, "Template", 0, 1, 0}, {2, "Regular", 1, 1, 0}, {3, "Query", 2, 1, 0}});
    QCOMPARE(rowNames(block), shown);
}

// One list with three kinds of row: a saved regular group, the default group, which is not saved,
// and a saved template. The template permission is needed or the third row would be hidden and
// item(2) would be null.
void TestPermGroupBlocks::rowLooks() {
    setNeeded({{"b_serverinstance_modify_templates", 1}});
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    // Stored names arrive escaped; they are shown unescaped, with the ID.
    feed(block, {{6, "Admin", 1, 1, 0}, {7, "Guest &amp; Co", 1, 0, 0}, {8, "Tpl", 0, 1, 0}}, 7);
    QStandardItemModel* model = block.model();
    // The text is name and ID together, while RoleName holds the name alone.
    QCOMPARE(model->item(0)->text(), QStringLiteral("Admin (6)"));
    QCOMPARE(model->item(0)->foreground().color(), QColor(Qt::blue));
    QCOMPARE(model->item(0)->toolTip(), QStringLiteral("Permanent Group"));
    QVERIFY(model->item(1)->text().contains(QStringLiteral("Guest & Co")));
    QCOMPARE(model->item(1)->toolTip(), QStringLiteral("Default Group"));
    QCOMPARE(model->item(1)->font().weight(), QFont::Bold);
    QCOMPARE(model->item(1)->data(PermChunkGroups::RoleDefault).toBool(), true);
    // The tooltip gathers one line for each property that applies: saveDB 1 gives the first line
    // and type 0 the second.
    QCOMPARE(model->item(2)->toolTip(), QStringLiteral("Permanent Group\nTemplate Group"));
    // A regular group without an icon keeps the names aligned.
    QVERIFY(!model->item(0)->icon().isNull());
    QCOMPARE(model->item(0)->icon().availableSizes().value(0), QSize(16, 16));
    // The item stays editable whatever the permissions are; whether a rename can start is decided
    // by the view's edit triggers, checked in updateActions().
    QCOMPARE(model->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
}

// The rows sit in pairs on both sides of a build where a rule changes: creating needs its
// permission from 12655, deleting from 14082, and the permission to list a group's permissions
// stops mattering from 1336625871. The last three columns are the expected states of add, rename
// and remove.
void TestPermGroupBlocks::updateActions_data() {
    QTest::addColumn<qint64>("build");
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("del");
    QTest::addColumn<int>("listPerm");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("remove");
    // Own modify power 50 against the group's 40 (read from the row from
    // build 1336625871, from the cached list below it, where 0 is cached).
    QTest::newRow("12654 create free") << qint64(12654) << 0 << 0 << 1 << true << true << true;
    // Create is 0 and the build is one higher than in the row before, so only adding is lost.
    // Removing stays possible, since delete is still free at 12655.
    QTest::newRow("12655 create needed") << qint64(12655) << 0 << 0 << 1 << false << true << true;
    QTest::newRow("12655 create given") << qint64(12655) << 1 << 0 << 1 << true << true << true;
    QTest::newRow("14081 delete free") << qint64(14081) << 1 << 0 << 1 << true << true << true;
    // Delete is 0 at the first build that asks for it. Rename stays enabled because it depends on
    // the modify power and not on the delete permission.
    QTest::newRow("14082 delete needed") << qint64(14082) << 1 << 0 << 1 << true << true << false;
    QTest::newRow("14082 delete given") << qint64(14082) << 1 << 1 << 1 << true << true << true;
    // Below 1336625871 the group's needed power comes from its permission list. Without the right
    // to read that list neither rename nor remove is offered, although own power and delete
    // permission would do.
    QTest::newRow("1336625870 no list right") << qint64(1336625870) << 1 << 1 << 0 << true << false << false;
    QTest::newRow("1336625870 list right") << qint64(1336625870) << 1 << 1 << 1 << true << true << true;
    QTest::newRow("1336625871 no list right") << qint64(1336625871) << 1 << 1 << 0 << true << true << true;
    // With -1 taken as a number every old exception would apply and adding would be free. The
    // expected result is that of a new server: create 0 and delete 0 block both actions, while 50
    // against 40 still allows the rename.
    QTest::newRow("unknown build is newest") << qint64(-1) << 0 << 0 << 0 << false << true << false;
}

void TestPermGroupBlocks::updateActions() {
    QFETCH(qint64, build);
    QFETCH(int, create);
    QFETCH(int, del);
    QFETCH(int, listPerm);
    QFETCH(bool, add);
    QFETCH(bool, rename);
    QFETCH(bool, remove);
    setNeeded({{"i_group_modify_power", 50},
               {"b_virtualserver_servergroup_create", create},
               {"b_virtualserver_servergroup_delete", del},
               {"b_virtualserver_servergroup_permission_list", listPerm}});
    PermChunkGroups block;
    // The hooks are set before init(), so the first state the block works out already uses the
    // build and connection status of this row.
    block.serverBuild = [build] { return build; };
    block.connectStatus = [] { return int(STATUS_CONNECTION_ESTABLISHED); };
    block.init(true, nullptr, m_manager);
    block.clear();
    // Fed by hand because feed() cannot set the needed modify power, here the 40 in the eighth
    // argument.
    block.addGroup(9, QStringLiteral("Mods"), 1, 0, 1, 0, 0, 40, 0, 0);
    block.finishGroupList();
    // Finishing the list makes the first row current without any selection by the test. The button
    // states below are those for this group.
    QCOMPARE(block.currentGroupID(), uint64(9));
    QCOMPARE(block.addGroupButton()->isEnabled(), add);
    // Copying makes a group too, so it follows the same rule as adding.
    QCOMPARE(block.copyGroupButton()->isEnabled(), add);
    QCOMPARE(block.renameGroupButton()->isEnabled(), rename);
    QCOMPARE(block.removeGroupButton()->isEnabled(), remove);
    // Renaming happens in the list itself, so disabling the button is not enough: the edit key
    // must be switched off along with it.
    QCOMPARE(block.groupsListView()->editTriggers(),
             rename ? QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed)
                    : QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
    // The menu has its own actions, found by the code in their data, and they have to agree with
    // the buttons. b_virtualserver_token_add is not set in this test, and the privilege key entry
    // is expected to be disabled in every row.
    for (QAction* a : block.contextMenu()->actions()) {
        if (a->data().toInt() == PermChunkGroups::ActionRemove) QCOMPARE(a->isEnabled(), remove);
        if (a->data().toInt() == PermChunkGroups::ActionAdd) QCOMPARE(a->isEnabled(), add);
        if (a->data().toInt() == PermChunkGroups::ActionPrivilegeKey) QCOMPARE(a->isEnabled(), false);
    }
}

// Build 13000 is below 1336625871, so the needed power is looked up in the manager's cached list
// for group 4. No list has arrived at first, which counts as 0, and own power 50 is enough.
void TestPermGroupBlocks::oldServerReadsModifyPowerFromCache() {
    setNeeded({{"i_group_modify_power", 50}, {"b_virtualserver_servergroup_permission_list", 1}});
    PermChunkGroups block;
    block.serverBuild = [] { return qint64(13000); };
    block.init(true, nullptr, m_manager);
    feed(block, {{4, "Admin", 1, 1, 0}});
    QVERIFY(block.renameGroupButton()->isEnabled());
    // The group's list says it needs 75: below that build only the list knows.
    m_manager->onServerGroupPermList(4, 8, 75, 0, 0);
    m_manager->onServerGroupPermListFinished(4);
    // Called by the test so that the block looks at the cache again after the list has come in.
    block.updateActions();
    QVERIFY(!block.renameGroupButton()->isEnabled());
    // No group at all compares with -1.
    block.clear();
    // A second block that has never been fed, so there is no current group to read a needed power
    // from.
    PermChunkGroups empty;
    empty.init(true, nullptr, m_manager);
    empty.updateActions();
    QVERIFY(empty.renameGroupButton()->isEnabled());
}

// The columns are the typed text, whether groupRenamed is expected, the name it carries and the
// text the row shows afterwards. An unchanged name sends nothing and gets its ID back; a changed
// one is shown as sent, without the ID.
void TestPermGroupBlocks::rename_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("same name") << "Admin" << false << "" << "Admin (6)";
    // The name has to fit on one line, so the break turns into a blank and the words stay apart.
    QTest::newRow("line break") << "Server\nAdmins" << true << "Server Admins" << "Server Admins";
    // Names are limited to 30 characters: of 40 typed the first 30 are sent, and the row shows the
    // same cut text.
    QTest::newRow("40 characters") << QString(40, QLatin1Char('x')) << true << QString(30, QLatin1Char('x'))
                                   << QString(30, QLatin1Char('x'));
    QTest::newRow("markup sent as typed") << "<b>Ops</b>" << true << "<b>Ops</b>" << "<b>Ops</b>";
}

// Follows an edit from the typed text to the signal, then the way back when the rename is refused.
void TestPermGroupBlocks::rename() {
    QFETCH(QString, typed);
    QFETCH(bool, emitted);
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    feed(block, {{6, "Admin", 1, 1, 0}});
    QSignalSpy renamed(&block, &PermChunkGroups::groupRenamed);
    // Setting the item's text raises the same model change as an editor closing in the view. The
    // block then corrects the text itself, which raises the change again, so a count of exactly 1
    // also shows that its own correction is not taken for another rename.
    block.model()->item(0)->setText(typed);
    QCOMPARE(renamed.size(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(renamed.at(0).at(0).toULongLong(), uint64(6));
        QCOMPARE(renamed.at(0).at(1).toString(), sent);
    }
    QCOMPARE(block.model()->item(0)->text(), shown);
    // A refused rename shows the stored name again and reports nothing.
    block.restoreGroupText(6);
    QCOMPARE(block.model()->item(0)->text(), QStringLiteral("Admin (6)"));
    QCOMPARE(renamed.size(), emitted ? 1 : 0);
}

// The dialog knows only the new group's name, not its ID, so the block remembers the name and
// looks for it when the next list is finished.
void TestPermGroupBlocks::addedNameIsReselected() {
    PermChunkGroups block;
    block.connectStatus = [] { return int(STATUS_CONNECTION_ESTABLISHED); };
    block.init(true, nullptr, m_manager);
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}});
    QCOMPARE(block.currentGroupID(), uint64(2));
    QSignalSpy added(&block, &PermChunkGroups::groupAdded);
    QSignalSpy changed(&block, &PermChunkGroups::groupChanged);
    // The tags are dropped from the name before it is sent. The other two arguments are a regular
    // group and no template index.
    block.onGroupAddDialogAccepted(QStringLiteral("[b]Test[/b]"), 1, -1);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Test"));
    // The server may give the new group the previous current group's ID.
    block.onGroupAddDialogAccepted(QStringLiteral("Normal"), 1, -1);
    // The current group was 2 and is 2 again after the list, yet groupChanged has to be emitted:
    // the ID may now belong to a different group, and listeners would otherwise keep showing the
    // old one.
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toULongLong(), uint64(2));
    block.onGroupAddDialogAccepted(QStringLiteral("Admin"), 1, -1);
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(block.currentGroupID(), uint64(5));
    // The name is used up by the list in which it was found. If it stayed, each later list would
    // pull the selection back to that group.
    QVERIFY(block.lastAddedName().isEmpty());
    // An empty name is ignored.
    block.onGroupAddDialogAccepted(QString(), 1, -1);
    // Three signals for "Test", "Normal" and "Admin"; the empty name added none.
    QCOMPARE(added.size(), 3);
}

// When the remembered name is missing from the new list, for example because the server refused
// the group, the group that was current before stays current.
void TestPermGroupBlocks::unknownAddedNameKeepsCurrent() {
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}});
    block.groupsListView()->setCurrentIndex(block.model()->index(1, 0));
    QCOMPARE(block.currentGroupID(), uint64(5));
    // Created after the row was selected by hand, so the one signal counted below comes from the
    // new list.
    QSignalSpy changed(&block, &PermChunkGroups::groupChanged);
    block.onGroupAddDialogAccepted(QStringLiteral("Gone"), 1, -1);
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toULongLong(), uint64(5));
}

// Which entries show depends on whether the point lies on a row and on the current group. The
// widget is given a size and shown first, because row rectangles are only meaningful once the view
// is laid out.
void TestPermGroupBlocks::contextMenu() {
    PermChunkGroups block;
    block.resize(300, 300);
    block.init(true, nullptr, m_manager);
    // The default group of the kind is the connection's, as the manager knows it.
    m_manager->m_defaultServerGroupID = 2;
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}}, 2);
    block.show();
    QVERIFY(QTest::qWaitForWindowExposed(&block));
    const QList<QAction*> actions = block.contextMenu()->actions();
    QCOMPARE(actions.size(), 5);  // server groups: no clients entry
    // Codes of the visible entries in menu order. The action list was taken once and is reused,
    // which works because prepareContextMenu() shows and hides the same actions instead of making
    // new ones.
    auto visible = [&actions] {
        QList<int> codes;
        for (QAction* a : actions)
            if (a->isVisible()) codes << a->data().toInt();
        return codes;
    };
    // Near the bottom of the 300 pixel high block, below both rows, where there is no group to act
    // on and only adding makes sense.
    block.prepareContextMenu(QPoint(5, 290));
    QCOMPARE(visible(), QList<int>{PermChunkGroups::ActionAdd});
    // On the default group (current) Remove is hidden.
    const QRect first = block.groupsListView()->visualRect(block.model()->index(0, 0));
    block.prepareContextMenu(first.center());
    // Compared with the list for "Admin" further down, only code 3 is missing, which is Remove.
    QCOMPARE(visible(), (QList<int>{1, 4, 2, 5}));
    block.groupsListView()->setCurrentIndex(block.model()->index(1, 0));
    // The point is still on the first row but "Admin" is current, and Remove appears. The menu
    // goes by the current group and not by the row under the point; a real right click makes that
    // row current first.
    block.prepareContextMenu(first.center());
    QCOMPARE(visible(), (QList<int>{1, 4, 2, 3, 5}));

    PermChunkGroups channels;
    channels.init(false, nullptr, m_manager);
    QCOMPARE(channels.contextMenu()->actions().size(), 6);
    QCOMPARE(channels.contextMenu()->actions().at(4)->data().toInt(), int(PermChunkGroups::ActionClients));
}

// The connection is reported as established, so the four beeps come from the missing group alone:
// one each for rename, copy, remove and privilege key.
void TestPermGroupBlocks::actionsWithoutGroupBeep() {
    PermChunkGroups block;
    block.connectStatus = [] { return int(STATUS_CONNECTION_ESTABLISHED); };
    block.init(true, nullptr, m_manager);
    QSignalSpy removed(&block, &PermChunkGroups::groupRemoved);
    block.on_renameGroupButton_clicked();
    block.on_copyGroupButton_clicked();
    block.on_removeGroupButton_clicked();
    block.onAddPrivilegeKey();
    QCOMPARE(m_beeps->beeps, 4);
    // The list makes its only group current, so the same button now leads to a signal with the
    // group's name as second argument.
    feed(block, {{5, "Tpl", 1, 1, 0}});
    block.on_removeGroupButton_clicked();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("Tpl"));
    // Disconnected: a beep, nothing removed.
    block.connectStatus = [] { return int(STATUS_DISCONNECTED); };
    block.on_removeGroupButton_clicked();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(m_beeps->beeps, 5);
}

// A change of default moves the bold font and RoleDefault from row 0 to row 1. The tooltip is left
// as it was written when the list was fed, so row 0 keeps "Default Group" until the next list.
void TestPermGroupBlocks::defaultGroupChangeKeepsToolTips() {
    PermChunkGroups block;
    block.init(true, nullptr, m_manager);
    feed(block, {{2, "Normal", 1, 1, 0}, {5, "Admin", 1, 1, 0}}, 2);
    block.onDefaultGroupChanged(5);
    QCOMPARE(block.model()->item(0)->font().weight(), QFont::Normal);
    QCOMPARE(block.model()->item(1)->font().weight(), QFont::Bold);
    QCOMPARE(block.model()->item(0)->toolTip(), QStringLiteral("Default Group"));
    QCOMPARE(block.model()->item(1)->data(PermChunkGroups::RoleDefault).toBool(), true);
}

// In advanced mode the choice is a group type: index 0 gives type 1, index 1 gives type 0, and the
// template index stays -1. In basic mode the choice is a ready-made role: the type is always
// regular, 1, and the index chosen is passed on as the template index, as with "Guest" giving 2.
void TestPermGroupBlocks::addDialog_data() {
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("serverGroups");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("choose");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("templateIndex");
    QTest::newRow("advanced server") << true << true
                                     << QStringList{"Regular group", "Template group", "ServerQuery group"} << 1 << 0
                                     << -1;
    QTest::newRow("advanced channel") << true << false << QStringList{"Regular group", "Template group"} << 0 << 1
                                      << -1;
    QTest::newRow("basic server guest") << false << true << QStringList{"Server Admin", "Normal", "Guest"} << 2 << 1
                                        << 2;
    QTest::newRow("basic channel") << false << false
                                   << QStringList{"Channel Admin", "Operator", "Voice", "Channel Guest"} << 3 << 1
                                   << 3;
}

// Checks the entries offered in each mode and what accepting turns the choice and the typed name
// into.
void TestPermGroupBlocks::addDialog() {
    QFETCH(bool, advanced);
    QFETCH(bool, serverGroups);
    QFETCH(QStringList, items);
    QFETCH(int, choose);
    QFETCH(int, type);
    QFETCH(int, templateIndex);
    PermissionsManager::setAdvancedPermissions(advanced);
    QWidget parent;
    auto* dialog = new GroupAddDialog(serverGroups, &parent);
    // The mode is taken once.
    PermissionsManager::setAdvancedPermissions(!advanced);
    QStringList texts;
    for (int i = 0; i < dialog->comboBox()->count(); ++i) texts << dialog->comboBox()->itemText(i);
    QCOMPARE(texts, items);
    QSignalSpy accepted(dialog, &GroupAddDialog::groupAddDialogAccepted);
    dialog->comboBox()->setCurrentIndex(choose);
    // Lifts the field's own limit so that the long text reaches accept(), which has to cut it by
    // itself.
    dialog->nameLineEdit()->setMaxLength(1000);
    dialog->nameLineEdit()->setText(QStringLiteral("a\nb") + QString(40, QLatin1Char('c')));
    QPointer<GroupAddDialog> guard(dialog);
    dialog->accept();
    QCOMPARE(accepted.size(), 1);
    // "a", a blank for the line break, "b" and 40 times "c" make 43 characters, so the result is
    // "a b" followed by 27 times "c".
    QCOMPARE(accepted.at(0).at(0).toString(), (QStringLiteral("a b") + QString(40, QLatin1Char('c'))).left(30));
    QCOMPARE(accepted.at(0).at(1).toInt(), type);
    QCOMPARE(accepted.at(0).at(2).toInt(), templateIndex);
    // The dialog deletes itself after closing, but only once the event loop runs, so the test
    // waits for it.
    QTRY_VERIFY(guard.isNull());
}

// A second click while the dialog is open finds the existing one through dialogOf(), so a
// half-typed name is not lost and no two dialogs compete for the same block.
void TestPermGroupBlocks::addDialogOncePerBlock() {
    PermChunkGroups block;
    block.connectStatus = [] { return int(STATUS_CONNECTION_ESTABLISHED); };
    block.init(true, nullptr, m_manager);
    block.on_addGroupButton_clicked();
    GroupAddDialog* first = GroupAddDialog::dialogOf(&block);
    QVERIFY(first != nullptr);
    block.on_addGroupButton_clicked();
    QCOMPARE(GroupAddDialog::dialogOf(&block), first);
    QCOMPARE(block.findChildren<GroupAddDialog*>().size(), 1);
    QSignalSpy added(&block, &PermChunkGroups::groupAdded);
    first->nameLineEdit()->setText(QStringLiteral("New"));
    first->accept();
    QCOMPARE(added.size(), 1);
    // Once the accepted dialog has been deleted the block has none again, and a later click could
    // open a new one. The deletion is deferred, hence the wait.
    QTRY_VERIFY(GroupAddDialog::dialogOf(&block) == nullptr);
    // Disconnected: nothing opens.
    block.connectStatus = [] { return int(STATUS_DISCONNECTED); };
    block.on_addGroupButton_clicked();
    QVERIFY(GroupAddDialog::dialogOf(&block) == nullptr);
}

// Proposals start with " (Copy)" and count on from " (Copy 2)" until a name is free. Names are
// compared with case, so "admin (copy)" does not block "Admin (Copy)".
void TestPermGroupBlocks::copyProposals_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("free") << "Admin" << QStringList{} << "Admin (Copy)";
    QTest::newRow("Copy 3") << "Admin" << QStringList{"Admin (Copy)", "Admin (Copy 2)"} << "Admin (Copy 3)";
    QTest::newRow("other case free") << "Admin" << QStringList{"admin (copy)"} << "Admin (Copy)";
    const QString thirty(30, QLatin1Char('n'));
    // The source is shortened, never the suffix: " (Copy)" has 7 characters and leaves 23 of the
    // 30 allowed.
    QTest::newRow("30 -> 23") << thirty << QStringList{} << QString(23, QLatin1Char('n')) + " (Copy)";
    // The shortened name is taken as well, and " (Copy 2)" with its 9 characters leaves 21. The
    // source must be cut anew for each suffix, or the result would be 32 characters long.
    QTest::newRow("30 -> 21") << thirty << QStringList{QString(23, QLatin1Char('n')) + " (Copy)"}
                              << QString(21, QLatin1Char('n')) + " (Copy 2)";
}

void TestPermGroupBlocks::copyProposals() {
    QFETCH(QString, source);
    QFETCH(QStringList, others);
    QFETCH(QString, proposal);
    PermGroupCopyDialog::GroupMap groups{{1, {source, 1}}};
    // IDs from 10 on keep the other groups clear of the source, which has ID 1.
    for (int i = 0; i < others.size(); ++i) groups.insert(uint64(10 + i), {others.at(i), 1});
    PermGroupCopyDialog dialog(true, 1, groups, nullptr);
    QCOMPARE(dialog.defaultCopyName(), proposal);
    QCOMPARE(dialog.groupNameLineEdit()->text(), proposal);
    QVERIFY(proposal.size() <= 30);
}

// Walks one dialog through both uses: overwriting an existing group, then creating a new one.
void TestPermGroupBlocks::copyTargets() {
    const PermGroupCopyDialog::GroupMap groups{
        {1, {"Admin", 1}}, {2, {"Tpl", 0}}, {3, {"Query", 2}}, {4, {"Normal", 1}}};
    PermGroupCopyDialog dialog(true, 1, groups, nullptr);
    QComboBox* targets = dialog.targetGroupComboBox();
    QCOMPARE(targets->count(), 4);  // "New group" and every group but the source
    QCOMPARE(targets->itemText(0), QStringLiteral("New group"));
    // The entries carry group IDs in ascending order without the source: index 1 is group 2, index
    // 2 is group 3 and index 3 is group 4.
    QCOMPARE(targets->itemData(1).toULongLong(), uint64(2));
    QCOMPARE(dialog.targetTypeComboBox()->count(), 3);
    PermGroupCopyDialog channels(false, 1, groups, nullptr);
    // Query groups exist only for servers, so channel groups have one type fewer to choose from.
    QCOMPARE(channels.targetTypeComboBox()->count(), 2);

    QSignalSpy accepted(&dialog, &PermGroupCopyDialog::permGroupCopyDialogAccepted);
    QString name;
    // Starting values that no accepted copy below produces, so a signal that never came cannot
    // pass for a right result.
    uint64 target = 99;
    int type = -1;
    // The fields are copied while the signal is being delivered, so the result object is not
    // needed after the slot returns.
    connect(&dialog, &PermGroupCopyDialog::permGroupCopyDialogAccepted, this,
            [&](PermGroupCopyDialogResult* r) {
                name = r->name;
                target = r->targetGroupID;
                type = r->type;
            });
    targets->setCurrentIndex(3);  // Normal, a regular group: no question
    // Overwriting keeps the target's name, so the field shows it and is locked. The type also
    // comes from the target, 1 for "Normal".
    QCOMPARE(dialog.groupNameLineEdit()->text(), QStringLiteral("Normal"));
    QVERIFY(!dialog.groupNameLineEdit()->isEnabled());
    dialog.onAccepted();
    QCOMPARE(name, QStringLiteral("Normal"));
    QCOMPARE(target, uint64(4));
    QCOMPARE(type, 1);
    QVERIFY(m_answers->questions.isEmpty());
    // Going back to "New group" brings back the proposal in place of the target's name.
    targets->setCurrentIndex(0);
    QCOMPARE(dialog.groupNameLineEdit()->text(), QStringLiteral("Admin (Copy)"));
    dialog.targetTypeComboBox()->setCurrentIndex(1);
    dialog.onAccepted();
    // A target ID of 0 means that a new group is to be made. Entry 1 of the type box is the
    // template group, which is type 0.
    QCOMPARE(target, uint64(0));
    QCOMPARE(type, 0);
}

// The source is left out of the box, so index 1 is the template group and index 2 the query group.
// Regular targets are not asked about, as copyTargets() shows.
void TestPermGroupBlocks::copyOverwriteAsks_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("template no") << 1 << false << "template" << "";
    QTest::newRow("template yes") << 1 << true << "template" << "Tpl";
    QTest::newRow("query no") << 2 << false << "ServerQuery" << "";
}

void TestPermGroupBlocks::copyOverwriteAsks() {
    QFETCH(int, index);
    QFETCH(bool, yes);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    // Set before onAccepted(), which asks and reads the answer while it runs.
    m_answers->overwrite = yes;
    const PermGroupCopyDialog::GroupMap groups{{1, {"Admin", 1}}, {2, {"Tpl", 0}}, {3, {"Query", 2}}};
    PermGroupCopyDialog dialog(true, 1, groups, nullptr);
    // Tells an empty name from a signal that never came: a "no" still emits the result, but with
    // an empty name, and a receiver has to treat that as cancelled.
    QString got = QStringLiteral("unset");
    connect(&dialog, &PermGroupCopyDialog::permGroupCopyDialogAccepted, this,
            [&](PermGroupCopyDialogResult* r) { got = r->name; });
    dialog.targetGroupComboBox()->setCurrentIndex(index);
    dialog.onAccepted();
    // Comparing the whole list also checks that the question is asked exactly once.
    QCOMPARE(m_answers->questions,
             QStringList{QStringLiteral("You are about to overwrite a %1 group.\nDo you want to continue?").arg(kind)});
    QCOMPARE(got, name);
}

// The source's name is put into a rich text label, so it has to appear there as text and not as
// markup.
void TestPermGroupBlocks::copyNameIsEscaped() {
    // The trailing "&amp;" is part of the name. It must come out again as these five characters
    // and not as a single "&", so escaping may not skip text that already looks escaped.
    const QString hostile = QStringLiteral("<img src=\"/tmp/fifo\"><b>x</b>&amp;");
    PermGroupCopyDialog dialog(true, 1, {{1, {hostile, 1}}}, nullptr);
    const QString text = dialog.copyFromLabel()->text();
    QVERIFY(!text.contains(QStringLiteral("<img")));
    QVERIFY(text.contains(QStringLiteral("&lt;img")));
    // Reads the label the way rich text is displayed, which shows that the user sees the name
    // exactly as it is.
    QTextDocument doc;
    doc.setHtml(text);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Copying group ") + hostile);
}

// The dialog is built in advanced mode with an existing group as target, and the switch goes off
// before it is accepted. Basic mode does not expect a target other than "New group", so the
// mismatch has to be logged and survived.
void TestPermGroupBlocks::copySwitchOffWithTargetIsNoCrash() {
    const PermGroupCopyDialog::GroupMap groups{{1, {"Admin", 1}}, {4, {"Normal", 1}}};
    PermGroupCopyDialog dialog(true, 1, groups, nullptr);
    dialog.targetGroupComboBox()->setCurrentIndex(1);
    PermissionsManager::setAdvancedPermissions(false);
    QList<QPair<int, QString>> lines;
    // The observer refers to a local list, so it is taken out again right after the call; a later
    // log line would otherwise write to a list that no longer exists.
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    QString got;
    connect(&dialog, &PermGroupCopyDialog::permGroupCopyDialogAccepted, this,
            [&](PermGroupCopyDialogResult* r) { got = r->name; });
    dialog.onAccepted();
    uilog::setObserverForTesting({});
    // Written at ERROR (1), not CRITICAL (0), and the copy goes on.
    bool found = false;
    // Other lines may be logged as well, so the one naming the failed condition is searched for
    // and only its level is checked.
    for (const auto& line : lines)
        if (line.second.contains(QStringLiteral("!targetGroupComboBox->currentIndex()"))) {
            found = true;
            QCOMPARE(line.first, 1);
        }
    QVERIFY(found);
    // The target chosen earlier is still used: its name arrives even though the mode has changed.
    QCOMPARE(got, QStringLiteral("Normal"));
}

// A template row must not set ticked, because the dialog has no check box to tick for a template.
void TestPermGroupBlocks::deleteDialog_data() {
    QTest::addColumn<bool>("isTemplate");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("template") << true << false;
    QTest::newRow("regular") << false << false;
    QTest::newRow("regular forced") << false << true;
}

// Checks the dialog for a template and for a regular group, with a name full of markup that must
// be shown as text.
void TestPermGroupBlocks::deleteDialog() {
    QFETCH(bool, isTemplate);
    QFETCH(bool, ticked);
    const QString name = QStringLiteral("<i>A&B</i> <img src=x>");
    PermConfirmDeleteGroupDialog dialog(nullptr, isTemplate, 12, name);
    // The force option exists only for groups that are not templates, and forceCheckBox() returns
    // null otherwise, so callers have to check before using it.
    QCOMPARE(dialog.forceCheckBox() == nullptr, isTemplate);
    QTextDocument doc;
    doc.setHtml(dialog.label()->text());
    QVERIFY2(doc.toPlainText().contains(name), qPrintable(doc.toPlainText()));
    // The red text belongs to the template warning alone.
    QCOMPARE(dialog.label()->text().contains(QStringLiteral("color:red")), isTemplate);
    if (ticked) dialog.forceCheckBox()->setChecked(true);
    QSignalSpy accepted(&dialog, &PermConfirmDeleteGroupDialog::permConfirmDeleteGroupAccepeted);
    dialog.onAccepted();
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.at(0).at(0).toULongLong(), uint64(12));
    // The second argument is the state of the check box, and false when there is none.
    QCOMPARE(accepted.at(0).at(1).toBool(), ticked);
}

// An open dialog is identified by its parent and group ID together: asking again for the same pair
// returns the same dialog, while group 3 under another parent gets its own.
void TestPermGroupBlocks::deleteDialogPerParentAndGroup() {
    QWidget a, b;
    PermConfirmDeleteGroupDialog* first = PermConfirmDeleteGroupDialog::showDialog(&a, false, 3, QStringLiteral("x"));
    QCOMPARE(PermConfirmDeleteGroupDialog::showDialog(&a, false, 3, QStringLiteral("x")), first);
    PermConfirmDeleteGroupDialog* other = PermConfirmDeleteGroupDialog::showDialog(&b, false, 3, QStringLiteral("x"));
    QVERIFY(other != first);
    QPointer<PermConfirmDeleteGroupDialog> guard(first);
    QSignalSpy accepted(first, &PermConfirmDeleteGroupDialog::permConfirmDeleteGroupAccepeted);
    // Rejecting emits nothing and lets the dialog delete itself. After that its pair is free
    // again, and the dialog for the other parent is untouched.
    first->reject();
    QCOMPARE(accepted.size(), 0);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(PermConfirmDeleteGroupDialog::dialogOf(&a, 3) == nullptr);
    QCOMPARE(PermConfirmDeleteGroupDialog::dialogOf(&b, 3), other);
}

// This dialog is only hidden when accepted and can be shown again, so one object serves both
// rounds here. With an empty field it closes without a signal.
void TestPermGroupBlocks::addClientDialog() {
    QWidget owner;
    PermAddClientDialog dialog(&owner);
    QSignalSpy entered(&dialog, &PermAddClientDialog::clientEntered);
    dialog.show();
    dialog.onAccepted();
    QCOMPARE(entered.size(), 0);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    dialog.lineEdit()->setText(QStringLiteral(" uid= "));
    dialog.onAccepted();
    QCOMPARE(entered.size(), 1);
    // The text is passed on as typed, blanks at both ends included; trimming is left to the
    // receiver.
    QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral(" uid= "));
    dialog.reset();
    QVERIFY(dialog.lineEdit()->text().isEmpty());
}

void TestPermGroupBlocks::questionsArePlainText() {
    // The member and group names in the removal question are the server's:
    // the label takes them as written. Other callers keep rich text.
    const QString text = QStringLiteral("Do you really want to delete \"<img src=/tmp/fifo>\"?");
    AreYouSureDialog plain(QStringLiteral("Confirmation"), text, true, nullptr, false, Qt::PlainText);
    // This is the object name Qt gives the text label inside a message box, and the only way to
    // reach that label from outside.
    auto* label = plain.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    // Without the last argument the label stays at Qt's default, AutoText, which detects the link
    // as rich text.
    AreYouSureDialog rich(QStringLiteral("Confirmation"), QStringLiteral("<a href=\"x\">x</a>"), true, nullptr);
    QCOMPARE(rich.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat(), Qt::AutoText);
}

// The forms' object names, which layouts and style sheets find them by.
void TestPermGroupBlocks::formObjectNames_data() {
    // The form column selects which of the two widgets is searched, "client" or otherwise the copy
    // dialog.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("client nickname label") << "client" << "label_2" << "QLabel";
    QTest::newRow("client unique id label") << "client" << "label_4" << "QLabel";
    QTest::newRow("client layout") << "client" << "verticalLayout" << "QVBoxLayout";
    QTest::newRow("copy layout") << "copy" << "verticalLayout" << "QVBoxLayout";
    QTest::newRow("copy grid") << "copy" << "gridLayout" << "QGridLayout";
    QTest::newRow("copy name label") << "copy" << "label" << "QLabel";
    QTest::newRow("copy target group label") << "copy" << "targetGroupLabel" << "QLabel";
    QTest::newRow("copy target type label") << "copy" << "targetTypeLabel" << "QLabel";
    QTest::newRow("copy button row") << "copy" << "horizontalLayout" << "QHBoxLayout";
    QTest::newRow("copy buttons") << "copy" << "buttonBox" << "QDialogButtonBox";
}

// Both forms are built for every row and only one is searched. Looking for a plain QObject finds
// layouts as well as widgets, and the class name is then compared exactly, so a derived class
// under the same name would fail.
void TestPermGroupBlocks::formObjectNames() {
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, className);
    PermChunkClient client;
    PermGroupCopyDialog copy(true, 1, {{1, {QStringLiteral("Admin"), 1}}}, nullptr);
    // The two addresses have different types, and the cast gives the conditional a common one.
    QObject* root = form == QLatin1String("client") ? static_cast<QObject*>(&client) : &copy;
    QObject* found = root->findChild<QObject*>(name);
    QVERIFY2(found != nullptr, qPrintable(name));
    QCOMPARE(QString::fromLatin1(found->metaObject()->className()), className);
}

// Creates the application object that the widgets need and runs the slots. The moc output is
// included below because the test class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestPermGroupBlocks)
#include "tst_permgroupblocks.moc"
