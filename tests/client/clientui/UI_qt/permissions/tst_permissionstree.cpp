// The permission tree's rows and loading offscreen, the model under
// QAbstractItemModelTester: where each permission lands for both numbering
// forms, how a target's entries show (values, flags, grants before or
// without their permission), that entries for other targets are ignored,
// and that with more than 255 permissions each value and grant stays in its
// own permission's row.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "connectioncount.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

#include "permissions/permissionshelpwidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionstreedelegate.h"
#include "permissions/permissionstreeview.h"
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyleOptionViewItem>
#include "ui_permissionshelpwidget.h"
#include "ui_permissionstree.h"

namespace {

// Reports one fixed build number for whatever connection is asked about, so a test picks the
// server's numbering form by the build it passes in.
class BuildConnection : public PermissionsManager::Connection {
public:
    explicit BuildConnection(quint64 b) : build(b) {}
    quint64 build;
    quint64 serverBuild(uint64) const override { return build; }
};

// Bundles a manager, a tree and the model tester for one test. The order of members matters: they
// are destroyed in reverse, so the tester goes before the tree whose model it watches, and the
// tree goes before the manager and the target ID whose addresses it was given.
struct Fixture {
    QObject tab;
    PermissionsManager manager;
    // The target the tree shows. setup() hands over its address rather than its value; the tests
    // send their entries for 6 so that they match it.
    uint64 current = 6;
    PermissionsTree tree;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit Fixture(quint64 build)
        : manager(31, &tab, std::make_shared<BuildConnection>(build))
    {
        // Comes before any permission is listed, because the build read on connecting decides how
        // IDs are read. oldServerGrantByLowByte checks the grant flag directly after construction,
        // with no other call in between.
        manager.onConnected();
    }
    // Call it once the permissions and group ends are in the manager; the tests expect the rows to
    // exist as soon as it returns. The tester is attached first, so the insertion of those rows is
    // checked as well as later changes.
    void setup()
    {
        tester = std::make_unique<QAbstractItemModelTester>(tree.model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        tree.setup(-1, &manager, nullptr, false, false, &current, QStringLiteral("PermServerGroupWidget"), {}, false);
        tree.setCanView(true);
    }
    // Needs a listed permission, since permissionItem() gives null for an ID without a row. Column
    // 0 is the row's own item, 1 the value, 2 and 3 the two flags and 4 the grant.
    QStandardItem* cell(unsigned int id, int column) { return tree.columnItem(tree.permissionItem(id), column); }
    // Qt gives a null parent for an item at the top level of the model, which is turned into the
    // text "<root>" here. The ID must have a row, as the item is used without a check.
    QString parentName(unsigned int id)
    {
        QStandardItem* parent = tree.permissionItem(id)->parent();
        return parent != nullptr ? parent->text() : QStringLiteral("<root>");
    }
};

// One apart, on the two sides of the change in numbering: with the higher build permissions are
// placed by group end IDs and grants carry 0x8000, with the lower one the ID's high byte gives the
// category and grants carry 0xFF00. A limit moved by one would break a test.
constexpr quint64 kNewBuild = 1352201072, kOldBuild = 1352201071;

}  // namespace

// Each case makes its own Fixture, so trees share nothing directly. What they do share is the
// settings database, a singleton kept in a temporary directory for the run: a choice stored by one
// case is read by the next unless it is cleared or set back.
class TestPermissionsTree : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void categories();
    void takesTheHeightItIsGiven();
    void placementGrouped();
    void placementNumbered();
    void valuesAndFlags();
    void grants();
    void oldServerGrantByLowByte();
    void manyPermissionsKeepTheirRows();
    void otherTargetsIgnored();
    void skipWarning();
    void namesOrDescriptions();
    void cannotView();
    void settingsMap();
    void namesChoiceIsStored();
    void filter_data();
    void filter();
    void selectPermission();
    void helpPaneFollowsTheCurrentRow();
    void buttonSlotsConnectedOnce();
    void validator_data();
    void validator();
    void showNameChoices();

private:
    // Lives as long as the test object, so the settings stay available between cases; the
    // directory is deleted with it.
    QTemporaryDir m_config;
};

// Runs once before the first init(), which is where the settings database is first used. The
// location has to be redirected by then, or the cases would read and write the user's own
// settings.
void TestPermissionsTree::initTestCase()
{
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    // The path is captured by copy, because the function is called after this local variable is
    // gone.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
}

// QtTest calls this before each test function and each data row. It empties one key; the names or
// descriptions choice lives under another key and carries over, which is why the cases that change
// it put the combo box back to 0.
void TestPermissionsTree::init()
{
    // Each case starts without a stored filter or granted-only choice.
    SettingsDatabase::instance()->setValue(QStringLiteral("Permissions"), QStringLiteral("PermServerGroupWidget"),
                                           QString());
}

// The 26 categories do not depend on how many permissions the server lists. Six of them are at the
// top level; the others are nested, as entry 1 under entry 0 shows. The single permission falls
// under Global (end ID 1), so it adds no seventh row at the root.
void TestPermissionsTree::categories()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("b_a"));
    f.manager.onPermissionListGroupEndID(1);
    f.setup();
    QCOMPARE(f.tree.categoryItems().size(), 26);
    QCOMPARE(f.tree.model()->rowCount(), 6);
    QCOMPARE(f.tree.categoryItems().at(0)->text(), QStringLiteral("Global"));
    QCOMPARE(f.tree.categoryItems().at(1)->parent(), f.tree.categoryItems().at(0));
    QCOMPARE(f.tree.categoryItems().at(25)->text(), QStringLiteral("File Transfer"));
    // A category without permissions keeps its row in the model; hiding it is left to the filter
    // proxy.
    QCOMPARE(f.tree.categoryItems().at(25)->rowCount(), 0);
    QCOMPARE(f.tree.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Grant"));
}

// Placed in a column beside a widget of the default stretch, the tree gets
// the height: its vertical stretch factor is 1.
void TestPermissionsTree::takesTheHeightItIsGiven()
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* other = new QWidget;
    // This neighbour asks for extra height too, so it is the tree's stretch factor that decides
    // the split.
    other->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* tree = new PermissionsTree;
    // Adding a widget to the layout makes it a child of the column, which deletes both when it
    // goes out of scope.
    layout->addWidget(other);
    layout->addWidget(tree);
    QCOMPARE(tree->sizePolicy().verticalStretch(), 1);
    column.resize(400, 1000);
    // The column is never shown, so the layout is applied by hand before the heights are read.
    layout->activate();
    QVERIFY2(tree->height() > other->height(), qPrintable(QStringLiteral("%1 / %2").arg(tree->height()).arg(other->height())));
}

void TestPermissionsTree::placementGrouped()
{
    Fixture f(kNewBuild);
    // End IDs 2, 4, 6: IDs 1-2 under Global, 3-4 under its Information,
    // 5-6 under Virtual Server Management; 7 past the last end at the root.
    for (unsigned int id = 1; id <= 7; ++id) f.manager.onPermissionList(id, QStringLiteral("i_p%1").arg(id));
    // An end ID carries no category; its place in the sequence tells which one it closes. The end
    // is inclusive: 2 still belongs to the first group and 3 starts the second. Categories without
    // an end stay empty.
    for (unsigned int end : {2u, 4u, 6u}) f.manager.onPermissionListGroupEndID(end);
    f.setup();
    const QStringList expected = {"Global", "Global", "Information", "Information", "Virtual Server Management",
                                  "Virtual Server Management", "<root>"};
    for (unsigned int id = 1; id <= 7; ++id) QCOMPARE(f.parentName(id), expected.at(int(id) - 1));
    // Rows in ascending ID inside a category, after its four sub-categories.
    QCOMPARE(f.tree.categoryItems().at(0)->child(4)->data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 1u);
    QCOMPARE(f.tree.categoryItems().at(0)->child(5)->data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 2u);
}

// On this build the high byte of the ID names the category and no group ends are sent. 0x3301 has
// 0x33 and lands in Modify under Channel, 0x3002 has 0x30 and lands in Channel itself, and 0x7003
// has 0x70, which no category takes, so it stays at the root.
void TestPermissionsTree::placementNumbered()
{
    Fixture f(kOldBuild);
    f.manager.onPermissionList(0x3301, QStringLiteral("b_channel_modify_name"));
    f.manager.onPermissionList(0x3002, QStringLiteral("b_channel_top"));
    f.manager.onPermissionList(0x7003, QStringLiteral("b_nowhere"));
    f.setup();
    QCOMPARE(f.parentName(0x3301), QStringLiteral("Modify"));
    QCOMPARE(f.tree.permissionItem(0x3301)->parent()->parent()->text(), QStringLiteral("Channel"));
    QCOMPARE(f.parentName(0x3002), QStringLiteral("Channel"));
    QCOMPARE(f.parentName(0x7003), QStringLiteral("<root>"));
}

// Loads three of four permissions and compares set with unset rows. The two flags arrive in the
// opposite order to their columns: the last argument ticks column 2 (row 1 gets 0, 1) and the one
// before it ticks column 3 (row 2 gets 1, 0).
void TestPermissionsTree::valuesAndFlags()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("b_bool"));
    f.manager.onPermissionList(2, QStringLiteral("i_icon_id"));
    f.manager.onPermissionList(3, QStringLiteral("i_power"));
    f.manager.onPermissionList(4, QStringLiteral("i_unset"));
    f.manager.onPermissionListGroupEndID(4);
    f.setup();
    // Unset rows: grey, empty, nothing to tick.
    QCOMPARE(f.tree.permissionItem(4)->foreground().color(), QColor(Qt::darkGray));
    // Opens the load that onReceiveGroupPermListFinished() closes. Until then the tree counts as
    // busy, so a missing end would leave it that way.
    f.tree.beginUpdate();
    f.tree.onReceiveGroupPermList(6, 1, -1, 0, 1);
    f.tree.onReceiveGroupPermList(6, 2, -1, 1, 0);
    f.tree.onReceiveGroupPermList(6, 3, -75, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    QVERIFY(!f.tree.isBusy());
    // A boolean of -1 is set; the icon ID is unsigned.
    QCOMPARE(f.cell(1, 1)->checkState(), Qt::Checked);
    // A boolean is shown by its tick alone; the number -1 must not appear beside it.
    QVERIFY(f.cell(1, 1)->text().isEmpty());
    QCOMPARE(f.cell(1, 2)->checkState(), Qt::Checked);
    QCOMPARE(f.cell(1, 3)->checkState(), Qt::Unchecked);
    // The value is received as a signed -1, and the same 32 bits read as unsigned give 4294967295.
    QCOMPARE(f.cell(2, 1)->text(), QStringLiteral("4294967295"));
    QCOMPARE(f.cell(2, 3)->checkState(), Qt::Checked);
    QCOMPARE(f.cell(3, 1)->text(), QStringLiteral("-75"));
    QVERIFY(f.cell(3, 1)->isEditable());
    // Despite its name the role tells that the permission itself is set: i_power received no grant
    // entry here, yet the role is true.
    QVERIFY(f.tree.permissionItem(3)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    // No colour is stored at all for a set row, so the view's own text colour applies. Storing
    // black instead would fail here.
    QVERIFY(!f.tree.permissionItem(3)->data(Qt::ForegroundRole).isValid());
    QVERIFY(!f.tree.permissionItem(4)->data(PermissionsTree::ROLE_IS_GRANTED).toBool());
    QVERIFY(!f.cell(4, 1)->isCheckable());
    // An unchecked state would still be a valid value, and a view draws a box for it. The role has
    // to be empty for the cell to show none.
    QVERIFY(!f.cell(4, 1)->data(Qt::CheckStateRole).isValid());
    // A new target starts clean.
    f.tree.reset(true);
    QVERIFY(f.cell(3, 1)->text().isEmpty());
    QVERIFY(!f.cell(1, 1)->data(Qt::CheckStateRole).isValid());
    QCOMPARE(f.tree.permissionItem(3)->foreground().color(), QColor(Qt::darkGray));
}

// A grant arrives as an entry of its own whose ID is the permission's with the flag 0x8000 added:
// the grant of 5 comes as 0x8005. It has to end up in column 4 of row 5, in whichever order the
// two entries come.
void TestPermissionsTree::grants()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(5, QStringLiteral("i_five"));
    f.manager.onPermissionList(6, QStringLiteral("i_six"));
    f.manager.onPermissionListGroupEndID(6);
    f.setup();
    f.tree.beginUpdate();
    // A grant before its permission's own entry waits for it.
    f.tree.onReceiveGroupPermList(6, 5 | 0x8000, 75, 0, 0);
    f.tree.onReceiveGroupPermList(6, 5, 10, 0, 0);
    // The grant of a permission that is not set shows in an otherwise empty row.
    f.tree.onReceiveGroupPermList(6, 6 | 0x8000, 50, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    QCOMPARE(f.cell(5, 4)->text(), QStringLiteral("75"));
    // The grant is kept a second time under this role, and the copy must agree with the shown text
    // after loading.
    QCOMPARE(f.cell(5, 4)->data(PermissionsTree::ROLE_GRANT_TEXT).toString(), QStringLiteral("75"));
    QCOMPARE(f.cell(5, 1)->text(), QStringLiteral("10"));
    QCOMPARE(f.cell(6, 4)->text(), QStringLiteral("50"));
    QVERIFY(f.cell(6, 1)->text().isEmpty());
    // Grant IDs are no rows of their own.
    QCOMPARE(f.tree.permissionItem(5 | 0x8000), nullptr);
}

// The flag fills the whole high byte here, so a grant ID keeps just the low byte of its
// permission. 0xFF05 leaves 05, which matches 0x3305 and not 0x5306, whose low byte is 06.
void TestPermissionsTree::oldServerGrantByLowByte()
{
    Fixture f(kOldBuild);
    QCOMPARE(f.manager.m_grantPermissionFlag, quint32(0xFF00));
    f.manager.onPermissionList(0x3305, QStringLiteral("i_channel_power"));
    f.manager.onPermissionList(0x5306, QStringLiteral("i_client_power"));
    f.setup();
    f.tree.beginUpdate();
    f.tree.onReceiveGroupPermList(6, 0xFF05, 42, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    QCOMPARE(f.cell(0x3305, 4)->text(), QStringLiteral("42"));
    QVERIFY(f.cell(0x5306, 4)->text().isEmpty());
}

// With the newer numbering the full ID must be used for finding a row. 0x105 is 261 and its low
// byte is 5, so a lookup by low byte would mix it up with permission 5. With 600 permissions there
// is a third such ID, 0x205.
void TestPermissionsTree::manyPermissionsKeepTheirRows()
{
    Fixture f(kNewBuild);
    for (unsigned int id = 1; id <= 600; ++id) f.manager.onPermissionList(id, QStringLiteral("i_p%1").arg(id));
    f.manager.onPermissionListGroupEndID(600);
    f.setup();
    // The four sub-categories of Global come on top of the 600 permissions, as all of these IDs
    // are at or below the one end ID.
    QCOMPARE(f.tree.categoryItems().at(0)->rowCount(), 4 + 600);
    f.tree.beginUpdate();
    // 0x105 shares its low byte with 5: each keeps its own value and grant.
    f.tree.onReceiveGroupPermList(6, 0x105, 261, 0, 0);
    f.tree.onReceiveGroupPermList(6, 5, 5, 0, 0);
    // 0x105 with the flag is 0x8105. Removing just the flag gives 261 back, while keeping the low
    // byte would put the grant on row 5.
    f.tree.onReceiveGroupPermList(6, 0x105 | 0x8000, 99, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    QCOMPARE(f.cell(0x105, 1)->text(), QStringLiteral("261"));
    QCOMPARE(f.cell(5, 1)->text(), QStringLiteral("5"));
    QCOMPARE(f.cell(0x105, 4)->text(), QStringLiteral("99"));
    QVERIFY(f.cell(5, 4)->text().isEmpty());
    // 0x205 is 517 and received nothing, so both the value and the grant of its namesakes must
    // have stayed away.
    QVERIFY(f.cell(0x205, 1)->text().isEmpty());
}

void TestPermissionsTree::otherTargetsIgnored()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("i_one"));
    f.manager.onPermissionListGroupEndID(1);
    f.setup();
    // Group 7 while the tree shows 6, and no update has been opened. Such an entry must neither
    // fill a cell nor make the tree busy, since no end for group 6 would follow to release it.
    f.tree.onReceiveGroupPermList(7, 1, 3, 0, 0);
    QVERIFY(f.cell(1, 1)->text().isEmpty());
    QVERIFY(!f.tree.isBusy());
    // Unknown IDs and their grants are ignored.
    f.tree.onReceiveGroupPermList(6, 99, 3, 0, 0);
    // There is no row to compare for ID 99. The two calls just have to get through while the model
    // tester is watching.
    f.tree.onReceiveGroupPermListFinished(6);

    // A client in a channel: the channel matches, the client does not.
    QObject tab;
    // A second connection ID, because the fixture's manager with 31 still exists.
    PermissionsManager manager(32, &tab, std::make_shared<BuildConnection>(kNewBuild));
    manager.onPermissionList(1, QStringLiteral("i_one"));
    manager.onPermissionListGroupEndID(1);
    uint64 channel = 3, client = 40;
    // The variant whose target is a pair of IDs. An entry is taken when both match: channel 3 with
    // client 41 is dropped, channel 3 with client 40 is shown.
    PermissionsTree2 tree2;
    tree2.setup(-5, &manager, nullptr, true, true, &channel, &client, QStringLiteral("PermChannelClientWidget"), {},
                true);
    tree2.onReceiveGroupPermList(3, 41, 1, 7, 0, 0);
    QVERIFY(tree2.columnItem(tree2.permissionItem(1), 1)->text().isEmpty());
    tree2.onReceiveGroupPermList(3, 40, 1, 7, 0, 0);
    tree2.onReceiveGroupPermListFinished(3, 40);
    QCOMPARE(tree2.columnItem(tree2.permissionItem(1), 1)->text(), QStringLiteral("7"));
}

void TestPermissionsTree::skipWarning()
{
    // Set to 0, the permission is present but skips nothing, so the warning has to follow the
    // value and not the mere presence of an entry.
    for (const int value : {1, 0}) {
        Fixture f(kNewBuild);
        f.manager.onPermissionList(1, QStringLiteral("b_client_skip_channelgroup_permissions"));
        f.manager.onPermissionListGroupEndID(1);
        f.setup();
        // isVisible() is false for any child of a hidden window, so the label checks below need
        // the tree shown.
        f.tree.show();
        f.tree.beginUpdate();
        f.tree.onReceiveGroupPermList(6, 1, value, 0, 0);
        f.tree.onReceiveGroupPermListFinished(6);
        QCOMPARE(f.tree.form()->skipWarningLabel2->isVisible(), value != 0);
        // The warning belongs to the old group and must go at once, before any entry of group 7
        // arrives.
        f.tree.onGroupChanged(7);
        QVERIFY(!f.tree.form()->skipWarningLabel2->isVisible());
    }
}

void TestPermissionsTree::namesOrDescriptions()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("b_icon_manage"));
    f.manager.onPermissionList(2, QStringLiteral("<b>server's own</b>"));
    f.manager.onPermissionListGroupEndID(2);
    f.setup();
    // Counts one signal for each change of the index: 1 after going to 1, 2 after going back to 0.
    // This needs the combo box to start at 0, because setting the index it already has changes
    // nothing.
    QSignalSpy switched(&f.tree, &PermissionsTree::thisSwitchedNameDesc);
    f.tree.form()->descNameComboBox->setCurrentIndex(1);
    QCOMPARE(switched.size(), 1);
    // Markup in a name given by the server comes through character by character, neither
    // interpreted nor removed.
    QCOMPARE(f.tree.permissionItem(2)->text(), QStringLiteral("<b>server's own</b>"));
    f.tree.form()->descNameComboBox->setCurrentIndex(0);
    // Without a translation the description is the name itself.
    QCOMPARE(f.tree.permissionItem(1)->text(), QStringLiteral("b_icon_manage"));
    QCOMPARE(f.tree.permissionItem(2)->text(), QStringLiteral("<b>server's own</b>"));
    QCOMPARE(switched.size(), 2);
}

// Without the right to view, the model is emptied completely, categories included, and a label
// takes the place of the tree. Items looked up earlier are gone then and must be looked up again
// after the next reset(true).
void TestPermissionsTree::cannotView()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("i_one"));
    f.manager.onPermissionListGroupEndID(1);
    f.setup();
    f.tree.show();
    f.tree.reset(false);
    QVERIFY(f.tree.form()->noPermissionsLabel->isVisible());
    QVERIFY(!f.tree.form()->topWidget->isVisible());
    QCOMPARE(f.tree.model()->rowCount(), 0);
    QCOMPARE(f.tree.permissionItem(1), nullptr);
    // Allowed again: built anew from the manager's list.
    f.tree.reset(true);
    QVERIFY(f.tree.permissionItem(1) != nullptr);
    QCOMPARE(f.tree.categoryItems().size(), 26);
}

void TestPermissionsTree::settingsMap()
{
    SettingsDatabase* db = SettingsDatabase::instance();
    // Written by the permissions window, with the end-marker line some
    // writers add.
    db->setValue(QStringLiteral("Permissions"), QStringLiteral("PermServerGroupWidget"),
                 QStringLiteral("AdvancedView=false\nFilter=talk\n---ENDMARKER---"));
    {
        // The inner block ends this tree's life before the store is read, so it does not matter at
        // which moment between the edit and its destruction the tree writes its settings.
        Fixture f(kNewBuild);
        f.manager.onPermissionList(1, QStringLiteral("i_one"));
        f.manager.onPermissionListGroupEndID(1);
        f.setup();
        QCOMPARE(f.tree.form()->filterLineEdit->text(), QStringLiteral("talk"));
        // The stored text has no GrantedOnly entry, and a missing entry means the box is not
        // ticked.
        QVERIFY(!f.tree.form()->grantedOnlyCheckBox->isChecked());
        f.tree.form()->filterLineEdit->setText(QStringLiteral("power"));
        f.tree.form()->grantedOnlyCheckBox->setChecked(true);
    }
    const SettingsHash map =
        mapFromSetting(db->getValue(QStringLiteral("Permissions"), QStringLiteral("PermServerGroupWidget")));
    // This entry is not one the tree changed, so it has to survive when the tree writes its own
    // ones into the same text.
    QCOMPARE(map.value(QStringLiteral("AdvancedView")).toString(), QStringLiteral("false"));
    QCOMPARE(map.value(QStringLiteral("Filter")).toString(), QStringLiteral("power"));
    QCOMPARE(map.value(QStringLiteral("GrantedOnly")).toString(), QStringLiteral("true"));
    QVERIFY(!map.value(QStringLiteral("TreeHeaderState")).toString().isEmpty());
    // The marker line is dropped on reading and must not come back as a key of its own.
    QVERIFY(!map.contains(QString::fromLatin1(kSettingsEndMarker)));
    // The next tree takes them up, the header as it was left.
    Fixture g(kNewBuild);
    g.manager.onPermissionList(1, QStringLiteral("i_one"));
    g.manager.onPermissionListGroupEndID(1);
    g.setup();
    QVERIFY(g.tree.form()->grantedOnlyCheckBox->isChecked());
    QCOMPARE(g.tree.form()->filterLineEdit->text(), QStringLiteral("power"));
}

void TestPermissionsTree::namesChoiceIsStored()
{
    {
        Fixture f(kNewBuild);
        f.manager.onPermissionList(1, QStringLiteral("b_icon_manage"));
        f.manager.onPermissionListGroupEndID(1);
        f.setup();
        f.tree.form()->descNameComboBox->setCurrentIndex(1);
    }
    // The choice has its own key, apart from the per-widget text, and the stored value repeats the
    // key's name in front of the number.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Permissions"), QStringLiteral("ShowDesc")).toString(),
             QStringLiteral("ShowDesc=1"));
    Fixture g(kNewBuild);
    // Checked before setup(): the constructor has already read the stored choice.
    QCOMPARE(g.tree.form()->descNameComboBox->currentIndex(), 1);
    g.manager.onPermissionList(1, QStringLiteral("b_icon_manage"));
    g.manager.onPermissionListGroupEndID(1);
    g.setup();
    QCOMPARE(g.tree.permissionItem(1)->data(PermissionsTree::ROLE_PERMISSION_NAME).toString(),
             g.tree.permissionItem(1)->text());
    // init() does not clear this key, so the choice goes back to 0 for the cases that follow.
    g.tree.form()->descNameComboBox->setCurrentIndex(0);
}

namespace {

// Global (end 2): 1 b_client_ignore_bans, 2 i_plain; its Information
// (end 4): 3 b_channel_join_ignore_password, 4 i_other; Virtual Server
// Management (end 6): 5 i_granted, 6 i_grant_only.
void fillFilterList(PermissionsManager& m)
{
    // A permission's ID is its position in this list plus one. Inserting a name would shift the
    // IDs after it across the group ends 2, 4 and 6 and invalidate the expected rows.
    const QStringList names = {"b_client_ignore_bans", "i_plain", "b_channel_join_ignore_password", "i_other",
                               "i_granted", "i_grant_only"};
    for (int i = 0; i < names.size(); ++i) m.onPermissionList(unsigned(i + 1), names.at(i));
    for (unsigned int end : {2u, 4u, 6u}) m.onPermissionListGroupEndID(end);
}

// The permission IDs and category names the view shows, in view order.
QStringList visibleRows(const QAbstractItemModel* view, const QModelIndex& parent = QModelIndex())
{
    // Walks depth first, each row followed by its children, so the list reads as a fully expanded
    // view would from top to bottom. A permission has no children, which ends the recursion.
    QStringList rows;
    for (int r = 0; r < view->rowCount(parent); ++r) {
        // Column 0 is used since child rows hang below the first column of their parent.
        const QModelIndex i = view->index(r, 0, parent);
        rows << (i.data(PermissionsTree::ROLE_IS_CATEGORY).toBool()
                     ? i.data().toString()
                     : QString::number(i.data(PermissionsTree::ROLE_PERMISSION_ID).toUInt()));
        rows << visibleRows(view, i);
    }
    return rows;
}

}  // namespace

// The expected lists hold category names and permission IDs in view order. In "ignore" the
// sub-category Information with its match 3 comes before 1, because sub-categories precede
// Global's own permissions. Information itself does not contain the text; it stays for the match
// below it.
void TestPermissionsTree::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grantedOnly");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("ignore") << "ignore" << false << QStringList{"Global", "Information", "3", "1"};
    // Same result as the lower-case row: the search ignores case.
    QTest::newRow("IGNORE") << "IGNORE" << false << QStringList{"Global", "Information", "3", "1"};
    QTest::newRow("granted only") << "" << true
                                  << QStringList{"Global", "Virtual Server Management", "5", "6"};
    QTest::newRow("granted and text") << "only" << true << QStringList{"Global", "Virtual Server Management", "6"};
    // With no match the categories disappear too.
    QTest::newRow("nothing") << "no such text" << false << QStringList{};
}

void TestPermissionsTree::filter()
{
    QFETCH(QString, text);
    QFETCH(bool, grantedOnly);
    QFETCH(QStringList, visible);
    Fixture f(kNewBuild);
    fillFilterList(f.manager);
    f.setup();
    // A second tester on the filter proxy, so that rows hidden and shown by the filter are
    // announced correctly as well.
    QAbstractItemModelTester proxyTester(f.tree.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.tree.beginUpdate();
    f.tree.onReceiveGroupPermList(6, 5, 1, 0, 0);
    // Permission 6 receives a grant and no value, yet it counts for granted-only, as the expected
    // rows say.
    f.tree.onReceiveGroupPermList(6, 6 | 0x8000, 75, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    f.tree.form()->filterLineEdit->setText(text);
    // A click rather than setChecked(), because the slot is connected to clicked(), which
    // setChecked() does not emit.
    if (grantedOnly) f.tree.form()->grantedOnlyCheckBox->click();
    QCOMPARE(visibleRows(f.tree.proxyModel()), visible);
    // Everything again once both are off.
    f.tree.form()->filterClearButton->click();
    if (grantedOnly) f.tree.form()->grantedOnlyCheckBox->click();
    // 26 categories and 6 permissions make 32 rows. With no filter active the empty categories
    // show as well.
    QCOMPARE(visibleRows(f.tree.proxyModel()).size(), 26 + 6);
}

void TestPermissionsTree::selectPermission()
{
    Fixture f(kNewBuild);
    fillFilterList(f.manager);
    f.setup();
    f.tree.show();
    QTreeView* view = f.tree.form()->permissionsTreeView;
    // Inside a collapsed category: selected, and its parents opened.
    view->collapseAll();
    f.tree.onSelectPermission(QStringLiteral("i_other"));
    QCOMPARE(view->currentIndex().data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 4u);
    // i_other sits two levels down, in Information inside Global, so both parents have to be open
    // for it to be seen.
    QVERIFY(view->isExpanded(view->currentIndex().parent()));
    QVERIFY(view->isExpanded(view->currentIndex().parent().parent()));
    // Hidden by the search text and granted-only: both are cleared first.
    f.tree.form()->filterLineEdit->setText(QStringLiteral("ignore"));
    f.tree.form()->grantedOnlyCheckBox->click();
    f.tree.onSelectPermission(QStringLiteral("i_plain"));
    QVERIFY(f.tree.form()->filterLineEdit->text().isEmpty());
    QVERIFY(!f.tree.form()->grantedOnlyCheckBox->isChecked());
    QCOMPARE(view->currentIndex().data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 2u);
    // Unknown names select nothing.
    f.tree.onSelectPermission(QStringLiteral("b_unknown"));
    // Still 2 from the selection before: an unknown name does not clear the current row either.
    QCOMPARE(view->currentIndex().data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 2u);
}

void TestPermissionsTree::helpPaneFollowsTheCurrentRow()
{
    Fixture f(kNewBuild);
    fillFilterList(f.manager);
    f.setup();
    f.tree.show();
    QTreeView* view = f.tree.form()->permissionsTreeView;
    f.tree.onSelectPermission(QStringLiteral("i_other"));
    // F1 anywhere in the window opens the pane on the current permission.
    f.tree.activateWindow();
    // A shortcut of a window works while that window is active, so the key press has to wait for
    // the activation.
    QVERIFY(QTest::qWaitForWindowActive(&f.tree));
    QTest::keyClick(view, Qt::Key_F1);
    PermissionsHelpWidget* pane = PermissionsHelpWidget::instance(&f.manager);
    QVERIFY(pane != nullptr);
    QCOMPARE(pane->form()->permNameLineEdit->text(), QStringLiteral("i_other"));
    f.tree.onSelectPermission(QStringLiteral("i_plain"));
    QCOMPARE(pane->form()->permNameLineEdit->text(), QStringLiteral("i_plain"));
    // A category row leaves the pane as it was.
    view->setCurrentIndex(f.tree.proxyModel()->mapFromSource(f.tree.categoryItems().at(1)->index()));
    QCOMPARE(pane->form()->permNameLineEdit->text(), QStringLiteral("i_plain"));
    // The pane's selection reaches the tree.
    emit pane->selectPermission(QStringLiteral("i_granted"));
    // The pane sends a name, i_granted, and the tree turns it into the row with ID 5.
    QCOMPARE(view->currentIndex().data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(), 5u);
    // Removed while the fixture's manager and tree are still alive.
    delete pane;
}

// The form connects the buttons' slots by name; a second connection by hand
// would run each click twice.
void TestPermissionsTree::buttonSlotsConnectedOnce()
{
    Fixture f(kNewBuild);
    f.setup();
    QCOMPARE(connectioncount::outgoing(f.tree.form()->grantedOnlyCheckBox, "clicked"), 1);
    QCOMPARE(connectioncount::outgoing(f.tree.form()->permissionHelpButton, "clicked"), 1);
    // And the one connection works.
    f.tree.form()->grantedOnlyCheckBox->click();
    // Clicking ran the slot through to the proxy. With two connections a toggling slot would have
    // ended where it began.
    QVERIFY(f.tree.proxyModel()->grantedOnly());
}

// Accepted are a single 0, or an optional minus followed by a digit other than 0 and up to eight
// more digits. Nine digits stay below 2147483647, so an accepted text always fits an int; with ten
// digits it might not.
void TestPermissionsTree::validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("-0") << "-0" << false;
    QTest::newRow("0123") << "0123" << false;
    QTest::newRow("ten digits") << "1234567890" << false;
    QTest::newRow("999999999") << "999999999" << true;
    QTest::newRow("-999999999") << "-999999999" << true;
    QTest::newRow("minus alone") << "-" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("word") << "12a" << false;
}

void TestPermissionsTree::validator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("i_power"));
    f.manager.onPermissionList(2, QStringLiteral("i_icon_id"));
    f.manager.onPermissionListGroupEndID(2);
    f.setup();
    f.tree.beginUpdate();
    f.tree.onReceiveGroupPermList(6, 1, 5, 0, 0);
    f.tree.onReceiveGroupPermList(6, 1 | 0x8000, 5, 0, 0);
    f.tree.onReceiveGroupPermList(6, 2, 5, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    // The Value and Grant cells alike, and the icon cell while there is no
    // icon viewer.
    for (const auto& [id, column] : {std::pair{1u, 1}, std::pair{1u, 4}, std::pair{2u, 1}}) {
        // The delegate is called with an index of the source model here, without going through the
        // view.
        const QModelIndex source = f.cell(id, column)->index();
        QWidget parent;
        QStyleOptionViewItem option;
        // Declared after its parent and therefore destroyed first, which also takes it off the
        // parent's list of children. The other way round it would be deleted twice.
        std::unique_ptr<QWidget> editor(f.tree.delegate()->createEditor(&parent, option, source));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(line != nullptr);
        QVERIFY(line->validator() != nullptr);
        // validate() takes the text by reference and may change it, so each cell gets a fresh
        // copy.
        QString t = text;
        int pos = 0;
        // An unfinished text such as "-" may be typed but is not Acceptable, so it counts as
        // refused here.
        QCOMPARE(line->validator()->validate(t, pos) == QValidator::Acceptable, accepted);
    }
}

void TestPermissionsTree::showNameChoices()
{
    Fixture f(kNewBuild);
    f.manager.onPermissionList(1, QStringLiteral("i_group_show_name_in_tree"));
    f.manager.onPermissionListGroupEndID(1);
    f.setup();
    f.tree.beginUpdate();
    // The stored value is the index of the choice: 2 is "Behind" and 1 is "Before".
    f.tree.onReceiveGroupPermList(6, 1, 2, 0, 0);
    f.tree.onReceiveGroupPermListFinished(6);
    const QModelIndex source = f.cell(1, 1)->index();
    QWidget parent;
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(f.tree.delegate()->createEditor(&parent, option, source));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(box != nullptr);
    QCOMPARE(box->count(), 3);
    // createEditor() does not have to select anything; the current value reaches the box in this
    // step.
    f.tree.delegate()->setEditorData(box, source);
    QCOMPARE(box->currentText(), QStringLiteral("Behind"));
    box->setCurrentIndex(1);
    QCOMPARE(box->currentText(), QStringLiteral("Before"));
    // The way back: the cell receives the number 1, not the word shown in the box.
    f.tree.delegate()->setModelData(box, f.tree.model(), source);
    QCOMPARE(f.cell(1, 1)->text(), QStringLiteral("1"));
    // The cell is painted with the choice's name.
    f.tree.show();
    f.tree.form()->permissionsTreeView->expandAll();
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem paintOption;
    paintOption.initFrom(f.tree.form()->permissionsTreeView);
    paintOption.widget = f.tree.form()->permissionsTreeView;
    paintOption.rect = QRect(0, 0, 200, 40);
    f.tree.delegate()->paint(&painter, paintOption, source);
    // Ends the painting before the pixels are read.
    painter.end();
    // The image was filled with opaque white, which equals qRgb(255, 255, 255) including its
    // alpha, so a pixel that differs comes from paint(). Both loops stop at the first one.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(drawn);
    // The Grant column keeps the line edit, as does a row at the root.
    std::unique_ptr<QWidget> grant(f.tree.delegate()->createEditor(&parent, option, f.cell(1, 4)->index()));
    // A grant is a plain number whatever its permission means, so the choices apply to the Value
    // column.
    QVERIFY(qobject_cast<QLineEdit*>(grant.get()) != nullptr);
}

// Supplies main() with an application object and runs the slots. The generated file has to follow
// the class, since its Q_OBJECT is in this source and not in a header.
QTEST_MAIN(TestPermissionsTree)
#include "tst_permissionstree.moc"
