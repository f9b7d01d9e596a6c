// The permission tree's edit paths offscreen, the model under
// QAbstractItemModelTester: what each edit sends as change records (values,
// flags, grants, whole categories), the editors that Add Permission and Add
// Grant Permission open and how Enter, Escape and Tab close them, the two
// grant questions with the row text escaped, the context and header menus,
// and the two-ID signals of the channel client tree.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionsprompts.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionstreedelegate.h"
#include "permissions/permissionstreeview.h"
#include "permissions/permissionvaluesdialog.h"
#include "serverview/seams/serverviewseams.h"
#include "ui_permissionstree.h"
#include "ui_permissionvaluesdialog.h"

namespace {

// Gives the same build for each connection asked about. The manager takes its numbering form from
// it, so one constructor argument switches a test between the two kinds of server.
class BuildConnection : public PermissionsManager::Connection {
public:
    explicit BuildConnection(quint64 b) : build(b) {}
    quint64 build;
    quint64 serverBuild(uint64) const override { return build; }
};

// Answers the questions from a list and keeps what was asked.
class TablePrompts : public PermissionsPrompts {
public:
    // Taken from the front, one per question. With the list empty the answer is 0, a refusal, so
    // an unexpected question changes nothing but still shows up in the record of questions.
    QList<int> answers;
    // Filled in step, so the same position in both lists belongs to one question. The key is the
    // name under which the question is known.
    QStringList asked, keys;
    // Kept here instead of in the system clipboard, which other programs share.
    QString clipboard;
    int beeps = 0;
    void beep() override { ++beeps; }
    void setClipboardText(const QString& text) override { clipboard = text; }
    int ask(const QString& title, const QString& text, const QString& key, QWidget*) override
    {
        // Title and text are joined by a bar, so a test can check both with one comparison, as
        // with "Confirmation|<p>Are you sure".
        asked << title + QLatin1Char('|') + text;
        keys << key;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
};

// The icon half of the transfers seam: paths for the icons it has, a picker
// whose answer the test gives.
class FakeIcons : public SvFileTransfer {
public:
    // An icon that is not entered gives an empty path, which means that it is not on disk yet.
    QHash<quint32, QString> paths;
    // Mutable because getIconPath() is const and still has to note the call.
    mutable QList<QList<quint64>> asked;  // handler, icon, tag 1, tag 2, tag 3
    // Can be switched after the tree is made: the delegate asks for it when an editor is wanted.
    bool picker = true;
    QList<quint32> picks;  // the current icon of each opening
    // Held until the test calls them. The opening returns at once, as the real viewer is not
    // modal, and a test can change the tree before it chooses or cancels.
    std::function<void(quint32)> chosen;
    std::function<void()> cancelled;
    IconAvailable available;
    QString getIconPath(uint64 h, quint32 icon, uint64 tag1, int tag2, uint64 tag3) const override
    {
        // The second tag is an int and can be -1. Going through qint64 extends its sign to 64
        // bits, and the expected lists are built with the same casts.
        asked.append({h, icon, tag1, quint64(qint64(tag2)), tag3});
        return paths.value(icon);
    }
    void onIconAvailable(QObject*, IconAvailable a) override { available = std::move(a); }
    bool hasIconPicker() const override { return picker; }
    void pickIcon(QWidget*, QWidget*, quint32 current, std::function<void(quint32)> c,
                  std::function<void()> x) override
    {
        picks.append(current);
        chosen = std::move(c);
        cancelled = std::move(x);
    }
};

// One entry of a permissionAdded signal, copied out of its parallel arrays together with the
// target it was sent for.
struct Record {
    uint64 target;
    unsigned int id;
    int value, negated, skip;
};

constexpr quint64 kNewBuild = 1352201072, kOldBuild = 1352201071;

// Permission IDs of the fixture (server that numbers by groups).
enum : unsigned int {
    // The names stand for positions in the fixture's list of permission names, counted from 1, and
    // both must be kept in the same order. With the newer numbering the position is also the
    // permission ID; otherwise idOf() converts it.
    kBoolA = 1,
    kBoolB,
    kIntSet,
    kIntUnset,
    kIcon,
    kSkipGroup,
    kDisabled,
    kHostile,
    kGroupModify,
    kPermissionModify,
    // Serves as the number of permissions, 10, and as the end ID of the one group.
    kLast = kPermissionModify
};

// A tree with its manager, recorded questions and recorded signals. A test first states the
// client's own rights with own(), then calls setup(), and afterwards reads added and removed to
// see what an edit sent.
struct Fixture {
    QObject tab;
    PermissionsManager manager;
    uint64 current = 6;
    PermissionsTree tree;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::shared_ptr<TablePrompts> prompts = std::make_shared<TablePrompts>();
    // A flat list of the records sent; where one signal ends and the next begins is not kept.
    // removed has one entry per signal, so its size tells how many signals there were.
    QList<Record> added;
    QList<QPair<uint64, QList<unsigned int>>> removed;

    explicit Fixture(quint64 build = kNewBuild) : manager(41, &tab, std::make_shared<BuildConnection>(build))
    {
        // The prompts are process-wide, so two fixtures must not live at the same time: the second
        // would take over the questions of the first.
        PermissionsPrompts::setCurrent(prompts);
        manager.onConnected();
        const bool grouped = build >= kNewBuild;
        const QStringList names = {"b_bool_a",        "b_bool_b",   "i_int_set",
                                   "i_int_unset",     "i_icon_id",  "b_client_skip_channelgroup_permissions",
                                   "b_channel_join_ignore_password", "<img src=\"/etc/passwd\">",
                                   "i_group_modify_power", "i_permission_modify_power"};
        // Old servers: everything under Channel/Modify (0x33xx).
        for (unsigned int i = 0; i < unsigned(names.size()); ++i) manager.onPermissionList(idOf(i + 1), names.at(int(i)));
        // One end at 10 puts all ten permissions into the first category, Global. Without group
        // numbering the IDs 0x3301 to 0x330A already name Channel/Modify.
        if (grouped) manager.onPermissionListGroupEndID(kLast);
        QObject::connect(&tree, &PermissionsTree::permissionAdded, &tree,
                         [this](uint64 t, unsigned int* ids, int* values, int* negated, int* skip, int count) {
                             // The arrays are raw pointers from the emitter, so their contents are
                             // copied during the call.
                             for (int i = 0; i < count; ++i) added.append({t, ids[i], values[i], negated[i], skip[i]});
                         });
        QObject::connect(&tree, &PermissionsTree::permissionRemoved, &tree,
                         [this](uint64 t, unsigned int* ids, int count) {
                             QList<unsigned int> l;
                             for (int i = 0; i < count; ++i) l << ids[i];
                             removed.append({t, l});
                         });
    }
    // Gives up the process-wide prompts, so no later question reaches the object of a finished
    // test.
    ~Fixture() { PermissionsPrompts::setCurrent(nullptr); }
    // Decided by the manager's flag, which is settled by onConnected(). The constructor calls that
    // before it uses idOf() for the list.
    bool grouped() const { return manager.m_grantPermissionFlag == PermissionsManager::kGrantFlag; }
    // The ID the server would use for the nth permission. For kIntSet, which is 3, that is 3 with
    // the newer numbering and 0x3300 | 3 = 0x3303 otherwise.
    unsigned int idOf(unsigned int n) const { return grouped() ? n : 0x3300 | n; }
    // States a value the client itself holds. The tests use it for the modify powers that become
    // the starting value of an addition, and call it before setup().
    void own(unsigned int n, int value) { manager.onClientNeededPermission(idOf(n), value); }
    // Builds the rows and loads one target with it: kIntSet has the value 75 and the grant 40,
    // kBoolA is ticked, the rest is unset. Many expected counts in the tests rest on exactly these
    // entries.
    void setup(QList<unsigned int> disabled = {}, QWidget* serverView = nullptr)
    {
        tester = std::make_unique<QAbstractItemModelTester>(tree.model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        tree.setup(-1, &manager, serverView, false, false, &current, QStringLiteral("PermServerGroupWidget"),
                   disabled, false);
        tree.setCanView(true);
        tree.resize(600, 800);
        // Shown, so that rows have a rectangle, editors can open and isVisible() can become true
        // for the labels.
        tree.show();
        // A target's list: one integer and one boolean set, one grant.
        tree.beginUpdate();
        tree.onReceiveGroupPermList(current, idOf(kIntSet), 75, 0, 0);
        tree.onReceiveGroupPermList(current, idOf(kBoolA), 1, 0, 0);
        // The flag comes from the manager because it differs: 3 becomes 0x8003 with the newer
        // numbering, and 0x3303 becomes 0xFF03 otherwise.
        tree.onReceiveGroupPermList(current, idOf(kIntSet) | manager.m_grantPermissionFlag, 40, 0, 0);
        tree.onReceiveGroupPermListFinished(current);
        // A row inside a collapsed category has no rectangle in the view, and contextOn() needs
        // one.
        tree.form()->permissionsTreeView->expandAll();
    }
    QStandardItem* row(unsigned int n) { return tree.permissionItem(idOf(n)); }
    QStandardItem* cell(unsigned int n, int column) { return tree.columnItem(row(n), column); }
    PermissionsTreeView* view() { return tree.form()->permissionsTreeView; }
    // The view works on the filter proxy, so an item's own index has to be mapped before the view
    // can use it.
    QModelIndex viewIndex(QStandardItem* item) { return tree.proxyModel()->mapFromSource(item->index()); }
    // The editor open on a cell, null when none.
    QLineEdit* editorOn(QStandardItem* item)
    {
        // indexWidget() also finds an editor that the view has opened. The cast gives null both
        // for no editor and for one that is not a line edit.
        return qobject_cast<QLineEdit*>(view()->indexWidget(viewIndex(item)));
    }
    // On a server with group numbering all permissions of the fixture are directly below it.
    QStandardItem* globalCategory() { return tree.categoryItems().at(0); }
    // The context menu as plain text: "-" for a separator and " (off)" after a disabled action, so
    // one comparison covers the entries, their order and their state.
    QStringList menuTexts()
    {
        QStringList out;
        for (QAction* a : tree.contextMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    }
    // Does what a right click on the middle of the row would do, without opening the menu. It
    // makes the row the one that contextAction() works on, so it has to be called before each
    // trigger. The row must be visible in the view.
    bool contextOn(QStandardItem* item)
    {
        return tree.prepareContextMenu(view()->visualRect(viewIndex(item)).center());
    }
};

}  // namespace

// Each test makes its own tree. Process-wide are the settings store, the current prompts, the
// server view seams and the log observer; the first is cleared in init(), the prompts and the
// seams are put back by the fixtures, and the observer by the test that sets it.
class TestPermissionsTreeEdits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cellChangesSendRecords();
    void grantToZeroAsksWithTheRowEscaped_data();
    void grantToZeroAsksWithTheRowEscaped();
    void addPermissionEditor_data();
    void addPermissionEditor();
    void addBooleanSendsAtOnce();
    void addGrantEditor_data();
    void addGrantEditor();
    void disabledPermission();
    void removeAndRemoveGrant();
    void categoryAddAndRemove();
    void editGroupDialog();
    void contextMenus();
    void headerMenu();
    void doubleClicks();
    void skipWarningFollowsEdits();
    void resetUndoesAnOpenAddition();
    void oldServerGrantFlag();
    void channelClientTreeSendsBothIDs();
    void iconCellsPaintTheImage();
    void iconEditor_data();
    void iconEditor();
    void iconChoice_data();
    void iconChoice();
    void iconChoiceForAnotherTarget_data();
    void iconChoiceForAnotherTarget();
    void linesCarryTheHandlerID();

private:
    // Holds the settings of the whole run and is deleted with the test object.
    QTemporaryDir m_config;
};

// The settings location has to be redirected before init() opens the database for the first time;
// otherwise the tests would work on the user's own settings.
void TestPermissionsTreeEdits::initTestCase()
{
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    // Captured by copy, as the function outlives this local path.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
}

// The tree keeps its filter and its header state under this key. Left over from another test, a
// filter could hide the row that contextOn() needs, and a hidden column could take away a cell.
void TestPermissionsTreeEdits::init()
{
    SettingsDatabase::instance()->setValue(QStringLiteral("Permissions"), QStringLiteral("PermServerGroupWidget"),
                                           QString());
}

// Changes the items directly, without an editor, and reads what the tree sends in answer. A record
// always describes the whole entry, so changing one flag sends the value and the other flag along
// with it.
void TestPermissionsTreeEdits::cellChangesSendRecords()
{
    Fixture f;
    f.setup();
    // Loading changes the same cells as an edit does. It must be told apart, or each list received
    // would be sent straight back to the server.
    QVERIFY2(f.added.isEmpty(), "loading sends nothing");
    // Skip ticked on an integer of 75.
    f.cell(kIntSet, PermissionsTree::ColSkip)->setCheckState(Qt::Checked);
    QCOMPARE(f.added.size(), 1);
    QCOMPARE(f.added.last().id, f.idOf(kIntSet));
    // Ticking Skip changed no number, but the record still has to carry the 75; a 0 here would
    // overwrite the value on the server.
    QCOMPARE(f.added.last().value, 75);
    QCOMPARE(f.added.last().skip, 1);
    QCOMPARE(f.added.last().negated, 0);
    QCOMPARE(f.added.last().target, uint64(6));
    // Negate as shown travels with a value edit.
    f.cell(kIntSet, PermissionsTree::ColNegate)->setCheckState(Qt::Checked);
    // Skip and Negate are both ticked by now, and the value edit has to read them from the row.
    f.cell(kIntSet, PermissionsTree::ColValue)->setText(QStringLiteral("-12"));
    QCOMPARE(f.added.last().value, -12);
    QCOMPARE(f.added.last().negated, 1);
    QCOMPARE(f.added.last().skip, 1);
    // A text that is not a number goes as 0.
    f.cell(kIntSet, PermissionsTree::ColValue)->setText(QStringLiteral("x"));
    QCOMPARE(f.added.last().value, 0);
    // A boolean unticked sends 0 and stays set.
    f.cell(kBoolA, PermissionsTree::ColValue)->setCheckState(Qt::Unchecked);
    QCOMPARE(f.added.last().id, f.idOf(kBoolA));
    QCOMPARE(f.added.last().value, 0);
    // Switched off is not the same as removed: the permission is still set for the group, with the
    // value 0.
    QVERIFY(f.row(kBoolA)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    // A grant edited in place: the ID with the flag, no flags.
    f.cell(kIntSet, PermissionsTree::ColGrant)->setText(QStringLiteral("60"));
    // The record uses the grant ID, 3 | 0x8000 = 0x8003. The Skip and Negate ticks of the row
    // belong to the value and stay out of it.
    QCOMPARE(f.added.last().id, f.idOf(kIntSet) | 0x8000);
    QCOMPARE(f.added.last().value, 60);
    QCOMPARE(f.added.last().skip, 0);
    QCOMPARE(f.added.last().negated, 0);
    QCOMPARE(f.cell(kIntSet, PermissionsTree::ColGrant)->data(PermissionsTree::ROLE_GRANT_TEXT).toString(),
             QStringLiteral("60"));
    // "i_icon_id" 4294967295 travels as the same 32 bits.
    f.tree.beginUpdate();
    // The icon ID has to be set first, so that the edit below changes an existing entry.
    f.tree.onReceiveGroupPermList(6, f.idOf(kIcon), 7, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    f.cell(kIcon, PermissionsTree::ColValue)->setText(QStringLiteral("4294967295"));
    QCOMPARE(f.added.last().id, f.idOf(kIcon));
    // 4294967295 is 0xFFFFFFFF, and these bits in the record's signed int are -1. Limiting the
    // number to the int range would send a different icon.
    QCOMPARE(f.added.last().value, -1);
    // None of these edits asks anything, not even the grant changed from 40 to 60; the question is
    // kept for a grant set to 0.
    QVERIFY(f.prompts->asked.isEmpty());
}

void TestPermissionsTreeEdits::grantToZeroAsksWithTheRowEscaped_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("sent");
    QTest::newRow("refused") << 0 << false;
    QTest::newRow("agreed") << 1 << true;
}

// Setting a grant to 0 needs a confirmation, and the question quotes the row's text as rich text.
// The row is one whose name is an image tag, which shows whether the name is escaped before it
// goes into the markup.
void TestPermissionsTreeEdits::grantToZeroAsksWithTheRowEscaped()
{
    QFETCH(int, answer);
    QFETCH(bool, sent);
    Fixture f;
    f.setup();
    // The row gets a grant of 30 first, so that there is something to lose and something to return
    // to.
    f.tree.beginUpdate();
    f.tree.onReceiveGroupPermList(6, f.idOf(kHostile) | 0x8000, 30, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    f.prompts->answers = {answer};
    // Asks from within the change of the cell, so the answer has to be ready before this line.
    f.cell(kHostile, PermissionsTree::ColGrant)->setText(QStringLiteral("0"));
    QCOMPARE(f.prompts->asked.size(), 1);
    QCOMPARE(f.prompts->keys.last(), QStringLiteral("RemoveGrantPermissions"));
    const QString text = f.prompts->asked.last();
    QVERIFY(text.startsWith(QStringLiteral("Confirmation|<p>Are you sure you want to set the grant permission for<br>")));
    // The server's name as written, never as an image of a local file.
    QVERIFY2(text.contains(QStringLiteral("&lt;img src=&quot;/etc/passwd&quot;&gt;")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("<img")));
    if (sent) {
        QCOMPARE(f.added.size(), 1);
        QCOMPARE(f.added.last().id, f.idOf(kHostile) | 0x8000);
        // A grant of 0 is sent as a value. It is an addition with 0, not a removal.
        QCOMPARE(f.added.last().value, 0);
        QCOMPARE(f.cell(kHostile, PermissionsTree::ColGrant)->data(PermissionsTree::ROLE_GRANT_TEXT).toString(),
                 QStringLiteral("0"));
    } else {
        QVERIFY(f.added.isEmpty());
        // The cell already showed 0 when the question came, so a refusal has to write the old 30
        // back, and that must not send a record either.
        QCOMPARE(f.cell(kHostile, PermissionsTree::ColGrant)->text(), QStringLiteral("30"));
    }
}

// Of the four keys only Escape gives the addition up. Leaving the field with Tab or Backtab counts
// as confirming it, just as Enter does.
void TestPermissionsTreeEdits::addPermissionEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << true;
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << true;
}

// Add Permission on an integer sends nothing at first. The row is made to look set, an editor
// opens on the Value cell, and the way it is closed decides between one record and a complete
// return to the unset row.
void TestPermissionsTreeEdits::addPermissionEditor()
{
    QFETCH(int, key);
    QFETCH(bool, sent);
    Fixture f;
    // The client's own modify power becomes the number offered in the editor.
    f.own(kGroupModify, 50);
    f.setup();
    QVERIFY(f.contextOn(f.row(kIntUnset)));
    f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    // The row shows the own modify power in an open editor.
    QCOMPARE(f.tree.editItem(), f.cell(kIntUnset, PermissionsTree::ColValue));
    // The tree counts as busy while the editor is open, so an unfinished addition can be
    // recognised from outside.
    QVERIFY(f.tree.isBusy());
    QLineEdit* editor = f.editorOn(f.cell(kIntUnset, PermissionsTree::ColValue));
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("50"));
    QVERIFY2(f.added.isEmpty(), "nothing before the editor closes");
    // The offered 50 is selected so that typing replaces it; otherwise the digits would be added
    // to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("33"));
    // A keyboard produces Backtab with Shift held down, so the modifier is sent with it.
    QTest::keyClick(editor, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    // The editor closes through the event loop, so the test waits for it instead of checking at
    // once.
    QTRY_VERIFY(f.tree.editItem() == nullptr);
    QVERIFY(!f.tree.isBusy());
    if (sent) {
        QCOMPARE(f.added.size(), 1);
        QCOMPARE(f.added.last().id, f.idOf(kIntUnset));
        QCOMPARE(f.added.last().value, 33);
        QCOMPARE(f.cell(kIntUnset, PermissionsTree::ColValue)->text(), QStringLiteral("33"));
        QVERIFY(f.row(kIntUnset)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    } else {
        QVERIFY(f.added.isEmpty());
        QVERIFY(!f.row(kIntUnset)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
        QVERIFY(f.cell(kIntUnset, PermissionsTree::ColValue)->text().isEmpty());
        // Escape also takes the flag boxes away again. A box left behind would let the user tick a
        // flag on a permission that is not set.
        QVERIFY(!f.cell(kIntUnset, PermissionsTree::ColSkip)->isCheckable());
    }
}

// A boolean needs no number, so adding it sends the value 1 without an editor and the tree is not
// busy afterwards. The icon row is the contrast: it opens an editor, and an empty one, because no
// current icon exists.
void TestPermissionsTreeEdits::addBooleanSendsAtOnce()
{
    Fixture f;
    f.setup();
    QVERIFY(f.contextOn(f.row(kBoolB)));
    f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    QCOMPARE(f.added.size(), 1);
    QCOMPARE(f.added.last().id, f.idOf(kBoolB));
    QCOMPARE(f.added.last().value, 1);
    QCOMPARE(f.cell(kBoolB, PermissionsTree::ColValue)->checkState(), Qt::Checked);
    QVERIFY(!f.tree.isBusy());
    // Without a known own modify power an integer starts at 0; the icon ID empty.
    QVERIFY(f.contextOn(f.row(kIcon)));
    f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    QLineEdit* editor = f.editorOn(f.cell(kIcon, PermissionsTree::ColValue));
    QVERIFY(editor != nullptr);
    // Empty and not 0, so the digits typed below form the whole number 123.
    QVERIFY(editor->text().isEmpty());
    QTest::keyClicks(editor, QStringLiteral("123"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Two records in all: the boolean from before and now the icon ID.
    QTRY_COMPARE(f.added.size(), 2);
    QCOMPARE(f.added.last().value, 123);
}

void TestPermissionsTreeEdits::addGrantEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

// The same course as for a value, on the Grant cell. The permission is already set, which lets the
// test show that neither outcome disturbs its value.
void TestPermissionsTreeEdits::addGrantEditor()
{
    QFETCH(int, key);
    QFETCH(bool, sent);
    Fixture f;
    // The number offered for a grant comes from the permission modify power; for a value it is the
    // group modify power.
    f.own(kPermissionModify, 75);
    f.setup();
    QVERIFY(f.contextOn(f.row(kBoolA)));
    f.tree.contextAction(PermissionsTree::ActAddGrant)->trigger();
    QStandardItem* grant = f.cell(kBoolA, PermissionsTree::ColGrant);
    QCOMPARE(f.tree.editItem(), grant);
    QLineEdit* editor = f.editorOn(grant);
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("75"));
    // Nothing is typed: Enter accepts the offered 75 as it stands, and that has to count as an
    // addition although the text did not change.
    QTest::keyClick(editor, Qt::Key(key));
    QTRY_VERIFY(f.tree.editItem() == nullptr);
    if (sent) {
        QCOMPARE(f.added.size(), 1);
        QCOMPARE(f.added.last().id, f.idOf(kBoolA) | 0x8000);
        QCOMPARE(f.added.last().value, 75);
        QCOMPARE(f.added.last().skip, 0);
        QCOMPARE(f.added.last().negated, 0);
    } else {
        QVERIFY(f.added.isEmpty());
        QVERIFY(grant->text().isEmpty());
        // An empty grant cell must not be editable in place; a grant begins with Add Grant
        // Permission or a double click.
        QVERIFY(!grant->isEditable());
    }
    // The value cells are untouched either way.
    QCOMPARE(f.cell(kBoolA, PermissionsTree::ColValue)->checkState(), Qt::Checked);
}

// Disabling concerns the value of a permission and not its grant. The check has to be in the
// action itself as well as in the menu, because a double click reaches the addition without a
// menu.
void TestPermissionsTreeEdits::disabledPermission()
{
    Fixture f;
    // The list takes plain permission IDs. The constant can be passed directly as this fixture
    // uses the newer numbering, where position and ID are equal.
    f.setup({kDisabled});
    QVERIFY(f.contextOn(f.row(kDisabled)));
    QVERIFY(f.menuTexts().contains(QStringLiteral("Add Permission (off)")));
    // Reached anyway (double click on its value cell): nothing changes.
    f.tree.onDoubleClicked(f.viewIndex(f.cell(kDisabled, PermissionsTree::ColValue)));
    QVERIFY(f.added.isEmpty());
    // The row must not look set either, since the server was not told anything.
    QVERIFY(!f.row(kDisabled)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    // Its grant can still be added.
    f.tree.onDoubleClicked(f.viewIndex(f.cell(kDisabled, PermissionsTree::ColGrant)));
    QCOMPARE(f.tree.editItem(), f.cell(kDisabled, PermissionsTree::ColGrant));
    QTest::keyClick(f.editorOn(f.cell(kDisabled, PermissionsTree::ColGrant)), Qt::Key_Return);
    // This is the first record of the test; the attempt on the value cell left none.
    QTRY_COMPARE(f.added.size(), 1);
    QCOMPARE(f.added.last().id, f.idOf(kDisabled) | 0x8000);
    // A category addition passes it over.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActAddGroup)->trigger();
    // Starts after the grant record above. That one carries 7 | 0x8000 and would not equal the
    // plain ID anyway; the loop is about what the category sent.
    for (const Record& r : f.added.mid(1)) QVERIFY(r.id != f.idOf(kDisabled));
}

// The value and the grant of a row are removed separately. Removing the value happens at once,
// removing the grant asks first, and the two answers prepared are a refusal followed by an
// agreement.
void TestPermissionsTreeEdits::removeAndRemoveGrant()
{
    Fixture f;
    f.setup();
    QVERIFY(f.contextOn(f.row(kIntSet)));
    f.tree.contextAction(PermissionsTree::ActRemove)->trigger();
    QCOMPARE(f.removed.size(), 1);
    // The plain ID removes the value. The grant would need the ID with the flag.
    QCOMPARE(f.removed.last().second, QList<unsigned int>{f.idOf(kIntSet)});
    QVERIFY(!f.row(kIntSet)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    // The grant stays.
    QCOMPARE(f.cell(kIntSet, PermissionsTree::ColGrant)->text(), QStringLiteral("40"));
    // Removing the grant asks first; refused, nothing happens.
    f.prompts->answers = {0, 1};
    // The row is unset by now and shows just its grant, but the context menu still finds it.
    QVERIFY(f.contextOn(f.row(kIntSet)));
    f.tree.contextAction(PermissionsTree::ActRemoveGrant)->trigger();
    // Still the one signal from removing the value: the refused question sent nothing.
    QCOMPARE(f.removed.size(), 1);
    QCOMPARE(f.cell(kIntSet, PermissionsTree::ColGrant)->text(), QStringLiteral("40"));
    QVERIFY(f.contextOn(f.row(kIntSet)));
    f.tree.contextAction(PermissionsTree::ActRemoveGrant)->trigger();
    QCOMPARE(f.removed.size(), 2);
    // 3 | 0x8000 = 0x8003 tells the server to remove the grant and not the value.
    QCOMPARE(f.removed.last().second, QList<unsigned int>{f.idOf(kIntSet) | 0x8000});
    QVERIFY(f.cell(kIntSet, PermissionsTree::ColGrant)->text().isEmpty());
    QVERIFY(!f.cell(kIntSet, PermissionsTree::ColGrant)->isEditable());
    QVERIFY(f.prompts->asked.last().contains(QStringLiteral("remove the grant permission for<br>i_int_set?")));
    QCOMPARE(f.prompts->keys.last(), QStringLiteral("RemoveGrantPermissions"));
    // The copied name is the permission's name, not the shown text.
    QVERIFY(f.contextOn(f.row(kHostile)));
    f.tree.contextAction(PermissionsTree::ActCopyName)->trigger();
    QCOMPARE(f.prompts->clipboard, QStringLiteral("<img src=\"/etc/passwd\">"));
}

// One action covers a whole category. Adding fills what is unset and allowed, removing takes what
// is set, and each sends its entries together.
void TestPermissionsTreeEdits::categoryAddAndRemove()
{
    Fixture f;
    f.own(kGroupModify, 50);
    f.setup({kDisabled});
    // Unset booleans get 1, unset integers the own modify power; set ones
    // and the disabled one are passed over.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActAddGroup)->trigger();
    // Keyed by ID, so the size below counts different permissions.
    QMap<unsigned int, int> sent;
    for (const Record& r : std::as_const(f.added)) sent.insert(r.id, r.value);
    QCOMPARE(sent.value(f.idOf(kBoolB)), 1);
    QCOMPARE(sent.value(f.idOf(kIntUnset)), 50);
    QVERIFY(!sent.contains(f.idOf(kIntSet)));
    QVERIFY(!sent.contains(f.idOf(kBoolA)));
    QVERIFY(!sent.contains(f.idOf(kDisabled)));
    // Ten permissions less three: kBoolA and kIntSet were set by setup(), and kDisabled is not
    // allowed.
    QCOMPARE(sent.size(), int(kLast) - 3);
    // In row order, in one signal.
    QCOMPARE(f.added.first().id, f.idOf(kBoolB));
    QVERIFY(f.row(kIntUnset)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    // Everything set is removed at once.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActRemoveGroup)->trigger();
    QCOMPARE(f.removed.size(), 1);
    // Nine of ten, the seven added and the two set before. The disabled permission was never set,
    // and the grant of kIntSet is not among them.
    QCOMPARE(f.removed.last().second.size(), int(kLast) - 1);
    // Nothing set: nothing sent.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActRemoveGroup)->trigger();
    // An empty selection must not lead to a signal with a count of 0.
    QCOMPARE(f.removed.size(), 1);
}

// The dialog does not block, so its result arrives some time after it was opened. The tree has to
// check then that the target is still the one it was opened for, and it closes the dialog when the
// list is loaded again.
void TestPermissionsTreeEdits::editGroupDialog()
{
    Fixture f;
    f.own(kGroupModify, 20);
    f.setup();
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActEditGroup)->trigger();
    // A guarded pointer becomes null when the dialog is deleted, which is what the checks below
    // wait for.
    QPointer<PermissionValuesDialog> first = f.tree.valuesDialog();
    QVERIFY(first);
    QCOMPARE(first->form()->iValSpinBox->value(), 20);
    // Another opening gets a dialog of its own.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActEditGroup)->trigger();
    QPointer<PermissionValuesDialog> second = f.tree.valuesDialog();
    QVERIFY(second && second != first);
    // The replaced dialog is deleted through the event loop, so it is still there for a moment
    // after the second one opens.
    QTRY_VERIFY(!first);
    second->form()->iValSpinBox->setValue(9);
    second->form()->bValCheckBox->setChecked(false);
    second->form()->skipCheckBox->setChecked(true);
    second->accept();
    // Every row, set or not: booleans 0, integers 9, skip on.
    QCOMPARE(f.added.size(), int(kLast));
    for (const Record& r : std::as_const(f.added)) {
        QCOMPARE(r.skip, 1);
        const bool boolean = f.tree.permissionItem(r.id)->data(PermissionsTree::ROLE_IS_BOOLEAN).toBool();
        // The box decides for booleans, which get 0 here, and the number for integers, which get
        // 9. Skip applies to both.
        QCOMPARE(r.value, boolean ? 0 : 9);
    }
    // A result for a target that is no longer current is dropped.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActEditGroup)->trigger();
    f.current = 7;
    f.tree.valuesDialog()->accept();
    // Still the ten records from before: the dialog was opened for group 6 and accepted with group
    // 7 current.
    QCOMPARE(f.added.size(), int(kLast));
    // A reload closes an open dialog.
    QVERIFY(f.contextOn(f.globalCategory()));
    f.tree.contextAction(PermissionsTree::ActEditGroup)->trigger();
    QPointer<PermissionValuesDialog> open = f.tree.valuesDialog();
    f.tree.beginUpdate();
    // An update without a single entry is enough to close the dialog, because its choice was made
    // against the list as it was.
    f.tree.endUpdate();
    QTRY_VERIFY(!open);
}

// The menu is put together anew for what lies under the position: a category, a set row, an unset
// row or nothing. A row offers either Add or Remove, for the value and for the grant
// independently.
void TestPermissionsTreeEdits::contextMenus()
{
    Fixture f;
    f.setup();
    QVERIFY(f.contextOn(f.globalCategory()));
    QCOMPARE(f.menuTexts(), (QStringList{"Add Permission Group", "Edit Permission Group", "Remove Permission Group",
                                         "-", "Expand All", "Collapse All"}));
    // The item is remembered for the actions, which have no argument to tell them the row.
    QCOMPARE(f.tree.contextItem(), f.globalCategory());
    QVERIFY(f.contextOn(f.row(kIntSet)));
    QCOMPARE(f.menuTexts(), (QStringList{"Remove Permission", "Remove Grant Permission", "-", "Expand All",
                                         "Collapse All", "-", "Copy Permission Name"}));
    QVERIFY(f.contextOn(f.row(kBoolB)));
    QCOMPARE(f.menuTexts(), (QStringList{"Add Permission", "Add Grant Permission", "-", "Expand All", "Collapse All",
                                         "-", "Copy Permission Name"}));
    // Below the last row: only expanding and collapsing.
    f.view()->collapseAll();
    // With the categories collapsed only the six top-level rows remain, so a point just above the
    // lower edge of the 800 pixel high tree is below the last one.
    QVERIFY(f.tree.prepareContextMenu(QPoint(5, f.view()->viewport()->height() - 2)));
    QCOMPARE(f.menuTexts(), (QStringList{"Expand All", "Collapse All"}));
    // Null means no row. The two remaining actions concern the whole tree and work without one.
    QCOMPARE(f.tree.contextItem(), nullptr);
    f.tree.contextAction(PermissionsTree::ActCollapseAll)->trigger();
    QVERIFY(!f.view()->isExpanded(f.viewIndex(f.globalCategory())));
    f.tree.contextAction(PermissionsTree::ActExpandAll)->trigger();
    QVERIFY(f.view()->isExpanded(f.viewIndex(f.globalCategory())));
}

void TestPermissionsTreeEdits::headerMenu()
{
    Fixture f;
    f.setup();
    const QList<QAction*> actions = f.tree.headerMenu()->actions();
    // One action for each column after the first. The name column is missing from the menu, so it
    // cannot be hidden there, and action 3 belongs to column 4.
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Grant"));
    // setChecked() does not emit triggered(), so the handler is called by hand with the action in
    // the state a click would have left it in.
    actions.at(3)->setChecked(false);
    f.tree.onHeaderMenuTriggered(actions.at(3));
    QVERIFY(f.view()->isColumnHidden(PermissionsTree::ColGrant));
    actions.at(3)->setChecked(true);
    f.tree.onHeaderMenuTriggered(actions.at(3));
    QVERIFY(!f.view()->isColumnHidden(PermissionsTree::ColGrant));

    // A tree without Negate and Skip offers neither.
    QObject tab;
    PermissionsManager manager(42, &tab, std::make_shared<BuildConnection>(kNewBuild));
    manager.onPermissionList(1, QStringLiteral("i_one"));
    manager.onPermissionListGroupEndID(1);
    uint64 id = 1;
    PermissionsTree channelTree;
    // Takes the address of the target ID, as the fixture does, so the variable is declared before
    // the tree and outlives it.
    channelTree.setup(-4, &manager, nullptr, true, true, &id, QStringLiteral("PermChannelWidget"), {}, true);
    const QList<QAction*> channelActions = channelTree.headerMenu()->actions();
    // The two actions are hidden and not left out. The positions in the list stay the same, and
    // the handler can go on relating an action to its column.
    QVERIFY(!channelActions.at(1)->isVisible());
    QVERIFY(!channelActions.at(2)->isVisible());
    QVERIFY(channelActions.at(0)->isVisible() && channelActions.at(0)->isChecked());
}

// A double click is a shortcut for adding, never for removing. It acts on the grant when it lands
// in the Grant column and on the permission otherwise.
void TestPermissionsTreeEdits::doubleClicks()
{
    Fixture f;
    f.own(kPermissionModify, 10);
    f.setup();
    // On a category: nothing.
    f.tree.onDoubleClicked(f.viewIndex(f.globalCategory()));
    QCOMPARE(f.tree.editItem(), nullptr);
    // On an unset row: Add Permission.
    f.tree.onDoubleClicked(f.viewIndex(f.row(kBoolB)));
    QCOMPARE(f.added.size(), 1);
    // On a set row: nothing of ours (the view's own editing applies).
    f.tree.onDoubleClicked(f.viewIndex(f.row(kBoolB)));
    // The first double click set the boolean, so the second finds a set row and no further record
    // is sent.
    QCOMPARE(f.added.size(), 1);
    // On an empty grant cell: Add Grant Permission; on a grant: nothing.
    f.tree.onDoubleClicked(f.viewIndex(f.cell(kIntSet, PermissionsTree::ColGrant)));
    // kIntSet already has the grant 40 from setup(), so there is nothing to add.
    QCOMPARE(f.tree.editItem(), nullptr);
    f.tree.onDoubleClicked(f.viewIndex(f.cell(kIntUnset, PermissionsTree::ColGrant)));
    QCOMPARE(f.tree.editItem(), f.cell(kIntUnset, PermissionsTree::ColGrant));
    // The editor starts with the client's own permission modify power, 10.
    QCOMPARE(f.cell(kIntUnset, PermissionsTree::ColGrant)->text(), QStringLiteral("10"));
}

// The warning has to follow the user's own edits as well as received lists: no entry comes back
// from a server in this test between adding, which sets the permission to 1, and removing it.
void TestPermissionsTreeEdits::skipWarningFollowsEdits()
{
    Fixture f;
    f.setup();
    QVERIFY(!f.tree.form()->skipWarningLabel2->isVisible());
    QVERIFY(f.contextOn(f.row(kSkipGroup)));
    f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    QVERIFY(f.tree.form()->skipWarningLabel1->isVisible());
    QVERIFY(f.tree.form()->skipWarningLabel2->isVisible());
    QVERIFY(f.contextOn(f.row(kSkipGroup)));
    f.tree.contextAction(PermissionsTree::ActRemove)->trigger();
    QVERIFY(!f.tree.form()->skipWarningLabel2->isVisible());
}

// An open editor belongs to the target it was opened for. Without undoing it in the reset, the
// offered 50 could still be confirmed and would then be sent for group 9.
void TestPermissionsTreeEdits::resetUndoesAnOpenAddition()
{
    Fixture f;
    f.own(kGroupModify, 50);
    f.setup();
    QVERIFY(f.contextOn(f.row(kIntUnset)));
    f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    QVERIFY(f.tree.editItem() != nullptr);
    // The tab selects another target while the editor is open.
    f.current = 9;
    f.tree.reset(true);
    QCOMPARE(f.tree.editItem(), nullptr);
    QVERIFY(!f.tree.isBusy());
    QVERIFY(f.added.isEmpty());
    // The value offered in the editor is gone from the cell too, so it cannot be mistaken for an
    // entry of the new target.
    QVERIFY(f.cell(kIntUnset, PermissionsTree::ColValue)->text().isEmpty());
}

// An edited grant is sent in the form this server understands: 0x3303 | 0xFF00 = 0xFF03, which
// keeps the low byte of the permission and replaces its category.
void TestPermissionsTreeEdits::oldServerGrantFlag()
{
    Fixture f(kOldBuild);
    QCOMPARE(f.manager.m_grantPermissionFlag, quint32(0xFF00));
    f.setup();
    f.cell(kIntSet, PermissionsTree::ColGrant)->setText(QStringLiteral("55"));
    QCOMPARE(f.added.size(), 1);
    QCOMPARE(f.added.last().id, f.idOf(kIntSet) | 0xFF00);
    QCOMPARE(f.added.last().value, 55);
}

// This tree's target is a channel and a client together, so its signals have two IDs in front.
// They are read through the pointers given to setup() at the moment of sending, not remembered
// from the setup.
void TestPermissionsTreeEdits::channelClientTreeSendsBothIDs()
{
    QObject tab;
    PermissionsManager manager(43, &tab, std::make_shared<BuildConnection>(kNewBuild));
    manager.onPermissionList(1, QStringLiteral("b_one"));
    manager.onPermissionList(2, QStringLiteral("i_two"));
    manager.onPermissionListGroupEndID(2);
    uint64 channel = 3, client = 40;
    PermissionsTree2 tree;
    tree.setup(-5, &manager, nullptr, true, true, &channel, &client, QStringLiteral("PermChannelClientWidget"), {},
               true);
    // Each inner list holds channel, client, first permission ID, then the value for additions,
    // and last the number of entries.
    QList<QList<quint64>> added, removed;
    // The signal name exists with one and with two target IDs, so the overload has to be named
    // explicitly.
    connect(&tree, qOverload<uint64, uint64, unsigned int*, int*, int*, int*, int>(&PermissionsTree2::permissionAdded),
            this, [&](uint64 c, uint64 d, unsigned int* ids, int* values, int*, int*, int n) {
                added.append({c, d, ids[0], quint64(values[0]), quint64(n)});
            });
    connect(&tree, qOverload<uint64, uint64, unsigned int*, int>(&PermissionsTree2::permissionRemoved), this,
            [&](uint64 c, uint64 d, unsigned int* ids, int n) { removed.append({c, d, ids[0], quint64(n)}); });
    tree.show();
    // The row needs a rectangle in the view before its centre can be taken for the context menu.
    tree.form()->permissionsTreeView->expandAll();
    tree.prepareContextMenu(tree.form()->permissionsTreeView->visualRect(
                                tree.proxyModel()->mapFromSource(tree.permissionItem(1)->index()))
                                .center());
    tree.contextAction(PermissionsTree::ActAdd)->trigger();
    // Channel 3, client 40, permission 1, value 1, one entry.
    QCOMPARE(added, (QList<QList<quint64>>{{3, 40, 1, 1, 1}}));
    // The IDs are read when the record goes out.
    client = 41;
    tree.prepareContextMenu(tree.form()->permissionsTreeView->visualRect(
                                tree.proxyModel()->mapFromSource(tree.permissionItem(1)->index()))
                                .center());
    tree.contextAction(PermissionsTree::ActRemove)->trigger();
    // Client 41, although setup() was called while the variable still held 40.
    QCOMPARE(removed, (QList<QList<quint64>>{{3, 41, 1, 1}}));
}

namespace {

// The tree with the icon seam installed (before the tree, whose delegate
// registers for arrivals when it is made).
struct IconFixture {
    // Shared with the seam, so the tests can still reach it while the tree uses it.
    std::shared_ptr<FakeIcons> icons = std::make_shared<FakeIcons>();
    QWidget serverView;
    std::unique_ptr<Fixture> f;
    explicit IconFixture(bool iconRight = true)
    {
        ServerViewSeams::current().fileTransfer = icons;
        f = std::make_unique<Fixture>();
        // Reports of arriving icons name a server; this is the one they have to match.
        f->manager.m_serverUID = QStringLiteral("server-a");
        if (iconRight) {
            // ID 11 lies past the group's end at 10, so this row is at the root and does not
            // change the rows of the category.
            f->manager.onPermissionList(11, QStringLiteral("b_icon_manage"));
            // Listing the permission is not enough; the client has to hold it with a value for the
            // picker to be offered.
            f->manager.onClientNeededPermission(11, 1);
        }
        f->setup({}, &serverView);
    }
    ~IconFixture()
    {
        // The tree goes first, while the seam its delegate registered with is still installed; the
        // seams are reset after that.
        f.reset();
        ServerViewSeams::resetToStandIns();
    }
    // Paints the Value cell of the icon row into an image.
    QImage paintIconCell()
    {
        QStandardItem* cell = f->cell(kIcon, PermissionsTree::ColValue);
        // An index of the proxy, as the view would pass it to the delegate.
        const QModelIndex index = f->viewIndex(cell);
        QStyleOptionViewItem option;
        option.initFrom(f->view()->viewport());
        option.widget = f->view();
        // Wider than the 16 pixel icon, so there is room to check that nothing red is drawn beside
        // it.
        option.rect = QRect(0, 0, 40, 20);
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        f->tree.delegate()->paint(&painter, option, index);
        return image;
    }
};

}  // namespace

// Goes through both cases of an icon cell: a file that is there and one that has to be waited for.
// The delegate paints often, so it must not ask for a missing icon at each painting; it keeps the
// ID as pending until the right report arrives.
void TestPermissionsTreeEdits::iconCellsPaintTheImage()
{
    IconFixture x;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/icon_5.png");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(file));
    x.icons->paths.insert(5, file);
    x.f->tree.beginUpdate();
    x.f->tree.onReceiveGroupPermList(6, x.f->idOf(kIcon), 5, 0, 0);
    x.f->tree.onReceiveGroupPermListFinished(6);
    // The image at the cell's top-left corner, the number not drawn.
    QImage painted = x.paintIconCell();
    QCOMPARE(QColor(painted.pixel(2, 2)), QColor(Qt::red));
    // The last pixel of a 16 by 16 image: the icon starts at the corner and is not scaled down.
    QCOMPARE(QColor(painted.pixel(15, 15)), QColor(Qt::red));
    QVERIFY(QColor(painted.pixel(30, 10)) != QColor(Qt::red));
    // Asked with the connection, the target and the tree's owner type.
    QCOMPARE(x.icons->asked.last(), (QList<quint64>{41, 5, 6, quint64(qint64(-1)), 6}));

    // An icon not on disk yet: asked once, painted as its number until
    // its server reports it.
    x.f->tree.beginUpdate();
    x.f->tree.onReceiveGroupPermList(6, x.f->idOf(kIcon), 9, 0, 0);
    x.f->tree.onReceiveGroupPermListFinished(6);
    // Cleared so that the counts below start with icon 9.
    x.icons->asked.clear();
    painted = x.paintIconCell();
    x.paintIconCell();
    // Painted twice and asked once: the second painting found the icon already pending.
    QCOMPARE(x.icons->asked.size(), 1);
    QVERIFY(x.f->tree.delegate()->pendingIcons().contains(9));
    QVERIFY(QColor(painted.pixel(2, 2)) != QColor(Qt::red));
    // The right icon number from another server. Icon IDs belong to their server, so it must stay
    // pending.
    x.icons->available(QStringLiteral("server-b"), 9, 6, -1, file);
    QVERIFY(x.f->tree.delegate()->pendingIcons().contains(9));
    // The right server, but icon 10 instead of 9.
    x.icons->available(QStringLiteral("server-a"), 10, 6, -1, file);
    QVERIFY(x.f->tree.delegate()->pendingIcons().contains(9));
    // Server and icon both match, which ends the waiting.
    x.icons->available(QStringLiteral("server-a"), 9, 6, -1, file);
    QVERIFY(!x.f->tree.delegate()->pendingIcons().contains(9));
    x.icons->paths.insert(9, file);
    painted = x.paintIconCell();
    // The second request: after the report the next painting asks for the path again and now gets
    // one.
    QCOMPARE(x.icons->asked.size(), 2);
    QCOMPARE(QColor(painted.pixel(2, 2)), QColor(Qt::red));
}

void TestPermissionsTreeEdits::iconEditor_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("lineEdit");
    QTest::newRow("right and picker") << true << true << false;
    QTest::newRow("no right to manage icons") << false << true << true;
    QTest::newRow("no picker") << true << false << true;
}

// The picker replaces the line edit when the client may manage icons and a picker exists; if
// either is missing, the number is typed. With the picker createEditor() returns null, because the
// choice is made in a window of its own and not in the cell.
void TestPermissionsTreeEdits::iconEditor()
{
    QFETCH(bool, right);
    QFETCH(bool, picker);
    QFETCH(bool, lineEdit);
    // The right is decided on construction, as it has to be known to the manager before the tree
    // is set up.
    IconFixture x(right);
    x.icons->picker = picker;
    x.f->tree.beginUpdate();
    x.f->tree.onReceiveGroupPermList(6, x.f->idOf(kIcon), 12, 0, 0);
    x.f->tree.onReceiveGroupPermListFinished(6);
    QWidget parent;
    const QModelIndex index = x.f->viewIndex(x.f->cell(kIcon, PermissionsTree::ColValue));
    QWidget* editor = x.f->tree.delegate()->createEditor(&parent, QStyleOptionViewItem(), index);
    QCOMPARE(qobject_cast<QLineEdit*>(editor) != nullptr, lineEdit);
    if (lineEdit) {
        // At most nine digits can be typed there.
        QVERIFY(qobject_cast<QLineEdit*>(editor)->validator() != nullptr);
        QVERIFY(x.icons->picks.isEmpty());
        return;
    }
    QCOMPARE(editor, nullptr);
    // Opened once, with 12, the icon the cell holds, as the current one.
    QCOMPARE(x.icons->picks, QList<quint32>{12});
    // A second attempt while the choice is open opens nothing.
    QCOMPARE(x.f->tree.delegate()->createEditor(&parent, QStyleOptionViewItem(), index), nullptr);
    // Still one opening. The open choice blocks another on the same cell, while other cells go on
    // working.
    QCOMPARE(x.icons->picks.size(), 1);
    // Another permission's cells keep their own editors.
    QWidget* other = x.f->tree.delegate()->createEditor(
        &parent, QStyleOptionViewItem(), x.f->viewIndex(x.f->cell(kIntSet, PermissionsTree::ColValue)));
    QVERIFY(qobject_cast<QLineEdit*>(other) != nullptr);
    // The grant cell of the icon row is a plain number too.
    QVERIFY(qobject_cast<QLineEdit*>(x.f->tree.delegate()->createEditor(
                &parent, QStyleOptionViewItem(), x.f->viewIndex(x.f->cell(kIcon, PermissionsTree::ColGrant)))) !=
            nullptr);
    // A set icon chosen anew is sent at once.
    x.icons->chosen(4000000000u);
    // Above 2147483647, so the cell has to show the ID as unsigned; read as signed it would be
    // -294967296.
    QCOMPARE(x.f->cell(kIcon, PermissionsTree::ColValue)->text(), QStringLiteral("4000000000"));
    QCOMPARE(x.f->added.size(), 1);
    // The record holds the same 32 bits in a signed int, and the cast back gives the ID again.
    QCOMPARE(quint32(x.f->added.last().value), 4000000000u);
    QVERIFY(!x.f->tree.delegate()->iconChoiceOpen());
}

void TestPermissionsTreeEdits::iconChoice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

// Adding an icon by way of the picker has no editor widget whose closing could end the addition.
// The delegate emits closeEditor itself, with the hint telling whether the choice is kept or
// undone.
void TestPermissionsTreeEdits::iconChoice()
{
    QFETCH(bool, choose);
    IconFixture x;
    // Add Permission on the icon row opens the picker on an empty cell.
    QVERIFY(x.f->contextOn(x.f->row(kIcon)));
    x.f->tree.contextAction(PermissionsTree::ActAdd)->trigger();
    // An empty cell has no icon, which is passed to the picker as 0.
    QCOMPARE(x.icons->picks, QList<quint32>{0});
    QVERIFY(x.f->tree.isBusy());
    QVERIFY(x.f->added.isEmpty());
    QSignalSpy closed(x.f->tree.delegate(), &QAbstractItemDelegate::closeEditor);
    if (choose) {
        x.icons->chosen(321);
        // Exactly one closing: a second could end an addition begun in the meantime.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().at(1).value<QAbstractItemDelegate::EndEditHint>(),
                 QAbstractItemDelegate::SubmitModelCache);
        QCOMPARE(x.f->added.size(), 1);
        QCOMPARE(x.f->added.last().id, x.f->idOf(kIcon));
        QCOMPARE(x.f->added.last().value, 321);
        QVERIFY(x.f->row(kIcon)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    } else {
        // Has to act like Escape in a line edit: no record, and the row back to unset.
        x.icons->cancelled();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().at(1).value<QAbstractItemDelegate::EndEditHint>(),
                 QAbstractItemDelegate::RevertModelCache);
        QVERIFY(x.f->added.isEmpty());
        QVERIFY(!x.f->row(kIcon)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
        // A late second cancel changes nothing more.
        x.icons->cancelled();
        QCOMPARE(closed.size(), 1);
    }
    QVERIFY(!x.f->tree.isBusy());
    QVERIFY(!x.f->tree.delegate()->iconChoiceOpen());
}

// The viewer is not modal: the group shown may change while it is open. A
// choice made then belongs to the group it was opened for and is dropped,
// never sent for the group shown by then; the tree takes edits after it.
void TestPermissionsTreeEdits::iconChoiceForAnotherTarget_data()
{
    QTest::addColumn<bool>("add");  // Add Permission, else a set icon chosen anew
    QTest::addColumn<bool>("back"); // the first group shown again before the choice
    QTest::newRow("add, other group") << true << false;
    QTest::newRow("set icon, other group") << false << false;
    QTest::newRow("set icon, first group again") << false << true;
}

void TestPermissionsTreeEdits::iconChoiceForAnotherTarget()
{
    QFETCH(bool, add);
    QFETCH(bool, back);
    IconFixture x;
    Fixture& f = *x.f;
    // Shows another group in the order the tab would: the target first, then the reset and the
    // list. Changing the target afterwards would make the tree drop the entry as one for a foreign
    // group. An icon of 0 sends no entry and leaves the row unset.
    const auto showGroup = [&f](uint64 group, int icon) {
        f.current = group;
        f.tree.beginUpdate();
        f.tree.reset(true);
        if (icon != 0) f.tree.onReceiveGroupPermList(group, f.idOf(kIcon), icon, 0, 0);
        f.tree.onReceiveGroupPermListFinished(group);
    };
    // For an addition the icon row has to be unset; otherwise it starts with icon 12.
    showGroup(6, add ? 0 : 12);
    if (add) {
        QVERIFY(f.contextOn(f.row(kIcon)));
        f.tree.contextAction(PermissionsTree::ActAdd)->trigger();
    } else {
        QWidget parent;
        // Null because the picker opens instead of an editor in the cell.
        QCOMPARE(f.tree.delegate()->createEditor(&parent, QStyleOptionViewItem(),
                                                 f.viewIndex(f.cell(kIcon, PermissionsTree::ColValue))),
                 nullptr);
    }
    QCOMPARE(x.icons->picks.size(), 1);
    showGroup(7, 55);
    // Group 6 is left and shown again. What counts is the group current at the moment of the
    // choice, not that it changed in between.
    if (back) showGroup(6, 12);
    x.icons->chosen(321);
    if (back) {
        QCOMPARE(f.added.size(), 1);
        // The choice goes to group 6, for which the picker was opened.
        QCOMPARE(f.added.last().target, uint64(6));
        QCOMPARE(f.added.last().value, 321);
    } else {
        QVERIFY(f.added.isEmpty());
        // The cell belongs to group 7 by now and keeps that group's icon 55.
        QCOMPARE(f.cell(kIcon, PermissionsTree::ColValue)->text(), QStringLiteral("55"));
    }
    QVERIFY(!f.tree.isBusy());
    QVERIFY(!f.tree.delegate()->iconChoiceOpen());
    // The tree goes on: the next choice opens the picker and is sent for
    // the group shown.
    f.added.clear();
    QWidget parent;
    f.tree.delegate()->createEditor(&parent, QStyleOptionViewItem(), f.viewIndex(f.cell(kIcon, PermissionsTree::ColValue)));
    // A dropped choice has to be closed too. If it still counted as open, this second opening
    // would be blocked.
    QCOMPARE(x.icons->picks.size(), 2);
    x.icons->chosen(77);
    QCOMPARE(f.added.size(), 1);
    // Group 7, or 6 in the row that returned to it.
    QCOMPARE(f.added.last().target, f.current);
    QCOMPARE(f.added.last().value, 77);
}

// The tree's lines on its channel are lines of its connection: each
// carries the connection's handler id.
void TestPermissionsTreeEdits::linesCarryTheHandlerID()
{
    // One log line with the channel it went to and the connection it was logged for.
    struct Line {
        QString text;
        QString channel;
        unsigned long long handler;
    };
    QList<Line> lines;
    // The observer is process-wide and writes into the local list, so it has to be removed before
    // the list goes out of scope.
    uilog::setHandlerObserverForTesting(
        [&lines](int, const QString& text, const QString& channel, unsigned long long handler) {
            lines.append({text, channel, handler});
        });
    {
        // Made after the observer is set, because the line about the numbering is logged while the
        // fixture connects and sets up.
        Fixture f;
        f.setup({kDisabled});
        // Leads to the line about the forbidden edit: the value of this permission is disabled.
        f.tree.onDoubleClicked(f.viewIndex(f.cell(kDisabled, PermissionsTree::ColValue)));
        PermGroupValues values{};
        // An invalid index stands for a category that disappeared while the dialog was open.
        f.tree.onEditGroupFinished(QPersistentModelIndex(), f.current, &values);
        // A valid category, but the result is for group 7 while 6 is current.
        f.tree.onEditGroupFinished(QPersistentModelIndex(f.globalCategory()->index()), f.current + 1, &values);
    }
    // Done while the list still exists, so a later line cannot reach a destroyed one.
    uilog::setHandlerObserverForTesting({});
    const QStringList expected{QStringLiteral("Is new permID server: 1"),
                               QStringLiteral("Editing permission forbidden for this permission type"),
                               QStringLiteral("No valid index after perm group edit dialog was accepted"),
                               QStringLiteral("Group ID changed, aborting perm group edit dialog result")};
    for (const QString& text : expected) {
        // Looks for the text anywhere in the list, so further lines and their order do not matter.
        const auto it = std::find_if(lines.cbegin(), lines.cend(), [&text](const Line& l) { return l.text == text; });
        QVERIFY2(it != lines.cend(), qPrintable(text));
        QCOMPARE(it->channel, QStringLiteral("PermissionsTree"));
        // 41 is the connection ID the fixture gives its manager.
        QCOMPARE(it->handler, 41ULL);
    }
}

// Makes a test program of its own, with its own application and settings directory. The generated
// file follows because the class with Q_OBJECT is defined in this source.
QTEST_MAIN(TestPermissionsTreeEdits)
#include "tst_permissionstreeedits.moc"
