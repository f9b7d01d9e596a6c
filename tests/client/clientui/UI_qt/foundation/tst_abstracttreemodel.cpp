// The generic tree model: index arithmetic, row and column changes (refused
// ones announce nothing), headers, roles, ownership; and the whole sequence
// under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/abstracttreeitem.h"
#include "foundation/abstracttreemodel.h"

namespace {

// Drives an AbstractTreeModel filled with text items through row, column, header and data changes,
// and checks both the model's answers and three counters that the items raise when they are
// created, deleted or written to. A Fixture resets the counters, builds a model from a root and a
// spare item, and deletes the model when the test ends. The counters show what signals cannot:
// whether a refused call still made, destroyed or wrote to an item. QSignalSpy watches the
// announcements, and two tests also attach a QAbstractItemModelTester to check the model's
// consistency during the changes.
int g_created = 0;
int g_deleted = 0;
int g_setDataCalls = 0;

// Text columns; a new child gets as many columns as its parent, and its
// first column says in which order it was created.
class TextItem : public AbstractTreeItem {
public:
    // QList fills the columns with empty strings, then the first one takes the number. The counter
    // is raised before use, so the first item after a reset is "item 1". An item without columns
    // is neither named nor counted.
    TextItem(AbstractTreeItem* parent, int columns) : AbstractTreeItem(parent), m_values(columns) {
        if (columns > 0) m_values[0] = QStringLiteral("item %1").arg(++g_created);
    }
    ~TextItem() override { ++g_deleted; }

    // The width comes from this item, not from the parent argument, so rows added after a column
    // change are as wide as the item that creates them.
    AbstractTreeItem* createChild(AbstractTreeItem* parent) override {
        return new TextItem(parent, static_cast<int>(m_values.size()));
    }
    int columnCount() const override { return static_cast<int>(m_values.size()); }
    // The role is ignored, as decorations come from decoration(). The range check is needed
    // because QList::at() does not accept an index outside the list.
    QVariant data(int column, int) const override {
        if (column < 0 || column >= m_values.size()) return QVariant();
        return m_values.at(column);
    }
    QVariant decoration(int column, int) const override {
        return column == 0 ? QVariant(QColor(Qt::red)) : QVariant();
    }
    // Counted before the range check, so a test can tell a write that the model turned down itself
    // from one that reached the item and failed here.
    bool setData(int column, const QVariant& value) override {
        ++g_setDataCalls;
        if (column < 0 || column >= m_values.size()) return false;
        m_values[column] = value.toString();
        return true;
    }
    // There is no range check here: QList::insert() takes positions from 0 to the size, so the
    // model has to refuse others before it reaches the items.
    void insertColumn(int position) override { m_values.insert(position, QString()); }
    void removeColumn(int position) override { m_values.removeAt(position); }

private:
    QList<QString> m_values;
};

// Use one at a time: the constructor resets the shared counters, so a second Fixture would spoil
// the counts of the first.
struct Fixture {
    Fixture(bool columnsEditable = true) {
        g_created = g_deleted = g_setDataCalls = 0;
        // Root and spare take the numbers 1 and 2, but C++ leaves open which of the two arguments
        // is built first, so no test may rely on which is which. The first inserted row is "item
        // 3" either way.
        model = new AbstractTreeModel({QStringLiteral("Name"), QStringLiteral("Last Seen")},
                                      new TextItem(nullptr, 2), columnsEditable, new TextItem(nullptr, 2));
    }
    ~Fixture() { delete model; }
    AbstractTreeModel* model;
};

}  // namespace

class TestAbstractTreeModel : public QObject {
    Q_OBJECT
private slots:
    void insertedRowsStandInFrontOfEarlierOnes();
    void refusedRowChangesAnnounceNothing_data();
    void refusedRowChangesAnnounceNothing();
    void removeRowsDeletesSubtrees();
    void indexAndParent();
    void dataAndFlags();
    void setDataOnlyForTheEditRole();
    void headers();
    void columnsNotEditable();
    void columnsEditable();
    void ownershipOfRootAndSpare();
    void underModelTester();
};

// Inserting three rows at 0 creates items 3, 4 and 5, and each new one pushes the earlier ones
// down. Row 0 therefore holds item 5 and row 2 holds item 3.
void TestAbstractTreeModel::insertedRowsStandInFrontOfEarlierOnes() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 3));
    QCOMPARE(f.model->rowCount(), 3);
    QCOMPARE(f.model->index(0, 0).data().toString(), QStringLiteral("item 5"));  // root and spare are 1, 2
    QCOMPARE(f.model->index(2, 0).data().toString(), QStringLiteral("item 3"));
    QVERIFY(f.model->insertRows(3, 1));  // appending at the end is allowed
    QCOMPARE(f.model->rowCount(), 4);
}

// The parent has two rows, so position 5 is past the end, and removing two from row 1 would need a
// third row. A count of zero or less is not an error: the call returns true and changes nothing.
void TestAbstractTreeModel::refusedRowChangesAnnounceNothing_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::newRow("insert past the end") << true << 5 << 1 << false;
    QTest::newRow("insert at -1") << true << -1 << 1 << false;
    QTest::newRow("insert nothing") << true << 1 << 0 << true;
    QTest::newRow("insert a negative count") << true << 0 << -2 << true;
    QTest::newRow("remove past the end") << false << 1 << 2 << false;
    QTest::newRow("remove at -1") << false << -1 << 1 << false;
    QTest::newRow("remove nothing") << false << 0 << 0 << true;
}

void TestAbstractTreeModel::refusedRowChangesAnnounceNothing() {
    QFETCH(bool, insert);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(bool, result);
    Fixture f;
    QVERIFY(f.model->insertRows(0, 1));
    const QModelIndex parent = f.model->index(0, 0);
    QVERIFY(f.model->insertRows(0, 2, parent));
    QAbstractItemModelTester tester(f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToInsert(f.model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy aboutToRemove(f.model, &QAbstractItemModel::rowsAboutToBeRemoved);
    // Snapshots, since the setup has already raised the counters. Equal values afterwards prove
    // that a refused insert did not create an item even for a moment.
    const int created = g_created;
    const int deleted = g_deleted;
    if (insert)
        QCOMPARE(f.model->insertRows(position, count, parent), result);
    else
        QCOMPARE(f.model->removeRows(position, count, parent), result);
    QCOMPARE(aboutToInsert.count(), 0);
    QCOMPARE(aboutToRemove.count(), 0);
    QCOMPARE(f.model->rowCount(parent), 2);
    QCOMPARE(g_created, created);
    QCOMPARE(g_deleted, deleted);
}

void TestAbstractTreeModel::removeRowsDeletesSubtrees() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 1));
    // A persistent index follows its item through the inserts and removals below; a plain
    // QModelIndex is only meant to be used until the model changes.
    const QPersistentModelIndex parent = f.model->index(0, 0);
    QVERIFY(f.model->insertRows(0, 2, parent));
    QVERIFY(f.model->insertRows(0, 3, f.model->index(1, 0, parent)));
    QSignalSpy removed(f.model, &QAbstractItemModel::rowsRemoved);
    const int deleted = g_deleted;
    QVERIFY(f.model->removeRows(0, 2, parent));
    // Two children plus the three rows under the second one: 2 + 3 = 5. The removal is announced
    // once, with first row 0 and last row 1.
    QCOMPARE(g_deleted - deleted, 5);
    QCOMPARE(f.model->rowCount(parent), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
}

void TestAbstractTreeModel::indexAndParent() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 2));
    const QModelIndex top = f.model->index(1, 0);
    QVERIFY(f.model->insertRows(0, 2, top));
    // Takes a cell in column 1, because the parent index must come back with column 0 whichever
    // column the child was in.
    const QModelIndex second = f.model->index(1, 1, top);
    QVERIFY(second.isValid());
    QVERIFY(!f.model->parent(top).isValid());
    QCOMPARE(f.model->parent(second).row(), 1);
    QCOMPARE(f.model->parent(second).column(), 0);
    // Children hang off column 0 only.
    QVERIFY(!f.model->index(0, 0, f.model->index(1, 1)).isValid());
    QVERIFY(!f.model->index(2, 0, top).isValid());
    QVERIFY(!f.model->index(-1, 0).isValid());
    QVERIFY(!f.model->parent(QModelIndex()).isValid());
    QCOMPARE(f.model->rowCount(top), 2);
    QCOMPARE(f.model->columnCount(top), 2);
    // An invalid index stands for the root item, which is how calls without a parent reach the top
    // level.
    QCOMPARE(f.model->getItem(QModelIndex()), f.model->rootItem());
    QCOMPARE(f.model->getItem(top)->childNumber(), 1);
    QCOMPARE(f.model->rootItem()->childNumber(), 0);
    QCOMPARE(f.model->rootItem()->child(5), nullptr);
}

void TestAbstractTreeModel::dataAndFlags() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 1));
    const QModelIndex index = f.model->index(0, 0);
    QCOMPARE(index.data(Qt::EditRole), index.data(Qt::DisplayRole));
    QCOMPARE(index.data(Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!index.data(Qt::ToolTipRole).isValid());
    QVERIFY(!f.model->data(QModelIndex(), Qt::DisplayRole).isValid());
    // The exact value is compared, so one flag too many fails as surely as one too few.
    QCOMPARE(int(f.model->flags(index)), 33);
    QCOMPARE(f.model->flags(QModelIndex()), Qt::NoItemFlags);
}

void TestAbstractTreeModel::setDataOnlyForTheEditRole() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 1));
    const QModelIndex index = f.model->index(0, 1);
    QSignalSpy changed(f.model, &QAbstractItemModel::dataChanged);
    // The model turns the wrong role down before it calls the item, which is why the item's call
    // counter stays at 0.
    QVERIFY(!f.model->setData(index, QStringLiteral("x"), Qt::DisplayRole));
    QCOMPARE(g_setDataCalls, 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.model->setData(index, QStringLiteral("yesterday"), Qt::EditRole));
    QCOMPARE(index.data().toString(), QStringLiteral("yesterday"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
    // The tree has two columns, so column 7 does not exist. The failed write must not emit a
    // second dataChanged.
    QVERIFY(!f.model->setData(f.model->index(0, 7), QStringLiteral("x")));
    QCOMPARE(changed.count(), 1);
}

void TestAbstractTreeModel::headers() {
    Fixture f;
    QSignalSpy changed(f.model, &QAbstractItemModel::headerDataChanged);
    QVERIFY(f.model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Seen"), Qt::EditRole));
    QCOMPARE(f.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Seen"));
    QCOMPARE(changed.count(), 1);
    // The signal carries the orientation, then the first and last section; a single renamed
    // section has the same number in both.
    QCOMPARE(changed.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    QCOMPARE(changed.at(0).at(1).toInt(), 1);
    QCOMPARE(changed.at(0).at(2).toInt(), 1);
    QVERIFY(!f.model->setHeaderData(1, Qt::Vertical, QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!f.model->setHeaderData(0, Qt::Horizontal, QStringLiteral("x"), Qt::DisplayRole));
    // Sections outside the list: nothing to show, nothing to rename.
    QVERIFY(!f.model->setHeaderData(2, Qt::Horizontal, QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!f.model->setHeaderData(-1, Qt::Horizontal, QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!f.model->headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!f.model->headerData(-1, Qt::Horizontal).isValid());
    QVERIFY(!f.model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!f.model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Still the one signal from the first rename: none of the refused calls announced a change.
    QCOMPARE(changed.count(), 1);
}

// With column editing off, both calls return false, no insertion is announced, and the column
// count and headers stay as they were.
void TestAbstractTreeModel::columnsNotEditable() {
    Fixture f(false);
    QVERIFY(f.model->insertRows(0, 1));
    QSignalSpy inserted(f.model, &QAbstractItemModel::columnsAboutToBeInserted);
    QVERIFY(!f.model->insertColumns(1, 2));
    QVERIFY(!f.model->removeColumns(0, 1));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(f.model->columnCount(), 2);
    QCOMPARE(f.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(f.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Last Seen"));
}

void TestAbstractTreeModel::columnsEditable() {
    Fixture f;
    QVERIFY(f.model->insertRows(0, 1));
    QVERIFY(f.model->insertRows(0, 1, f.model->index(0, 0)));
    // Two columns go in at 1, giving Name, blank, blank, Last Seen: the old column 1 is now column
    // 3.
    QVERIFY(f.model->insertColumns(1, 2));
    QCOMPARE(f.model->columnCount(), 4);
    QCOMPARE(f.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(f.model->headerData(1, Qt::Horizontal).toString(), QString());
    QCOMPARE(f.model->headerData(2, Qt::Horizontal).toString(), QString());
    QCOMPARE(f.model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Last Seen"));
    // The whole tree got the columns.
    const QModelIndex child = f.model->index(0, 0, f.model->index(0, 0));
    QCOMPARE(f.model->getItem(child)->columnCount(), 4);

    QSignalSpy about(f.model, &QAbstractItemModel::columnsAboutToBeInserted);
    QSignalSpy aboutRemove(f.model, &QAbstractItemModel::columnsAboutToBeRemoved);
    QVERIFY(!f.model->insertColumns(9, 1));
    // Four columns have the indexes 0 to 3, so removing two from 3 would run to 4. The call is
    // refused as a whole instead of removing the one that exists.
    QVERIFY(!f.model->removeColumns(3, 2));
    QCOMPARE(about.count(), 0);
    QCOMPARE(aboutRemove.count(), 0);

    QVERIFY(f.model->removeColumns(1, 2));
    QCOMPARE(f.model->columnCount(), 2);
    QCOMPARE(f.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Last Seen"));
    QCOMPARE(f.model->getItem(child)->columnCount(), 2);
}

void TestAbstractTreeModel::ownershipOfRootAndSpare() {
    int deleted = 0;
    {
        // The inner scope destroys the model before g_deleted is read again. The counter keeps its
        // value after that, because only the next Fixture resets it.
        Fixture f;
        QVERIFY(f.model->insertRows(0, 2));
        deleted = g_deleted;
    }
    QCOMPARE(g_deleted - deleted, 4);  // two rows, root, spare
}

void TestAbstractTreeModel::underModelTester() {
    Fixture f;
    // Reports an inconsistent model as a test failure. Being declared after the Fixture, it is
    // destroyed first and so does not outlive the model it watches.
    QAbstractItemModelTester tester(f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(f.model->insertRows(0, 3));
    const QPersistentModelIndex parent = f.model->index(1, 0);
    QVERIFY(f.model->insertRows(0, 2, parent));
    QVERIFY(!f.model->insertRows(7, 1, parent));
    QVERIFY(!f.model->insertRows(-3, 2));
    QVERIFY(f.model->insertRows(0, 0, parent));
    QVERIFY(!f.model->removeRows(1, 5, parent));
    QVERIFY(!f.model->removeRows(-1, 1));
    QVERIFY(f.model->removeRows(2, 0));
    QVERIFY(f.model->setData(f.model->index(0, 1, parent), QStringLiteral("x")));
    // Position 2 equals the column count, so this appends. The next call fails because 8 is past
    // the end of the three columns there are now.
    QVERIFY(f.model->insertColumns(2, 1));
    QVERIFY(!f.model->insertColumns(8, 1));
    QVERIFY(f.model->removeColumns(2, 1));
    QVERIFY(!f.model->removeColumns(1, 4));
    QVERIFY(f.model->setHeaderData(0, Qt::Horizontal, QStringLiteral("Who"), Qt::EditRole));
    // One child stays under the middle row, so removing the three top rows next has to take a
    // subtree along as well.
    QVERIFY(f.model->removeRows(0, 1, parent));
    QVERIFY(f.model->removeRows(0, 3));
    QCOMPARE(f.model->rowCount(), 0);
}

QTEST_MAIN(TestAbstractTreeModel)
#include "tst_abstracttreemodel.moc"
