// The permission editor's drag lists offscreen: the records a drag writes
// (byte-exact), what drops of each client format add to the members list
// and to a group, the context menu, copying identifiers, the Delete key,
// the empty-list text's pixels, and malformed drag data.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include "admin/dragdroplistwidget.h"
#include "foundation/mimeclientitem.h"

namespace {

// Builds small member and group models, puts views on them, and drives the views with hand-made
// drag events, key clicks and direct calls, then compares emitted signals, clipboard text or
// rendered pixels. A drop case goes from (name, uid) pairs through encoded drag data to events on
// the viewport, in the order enter, move for groups, drop. The result is read back from the
// event's accepted flag and from a signal spy that must exist before the first event. Each case
// creates its own views and models; the clipboard is the one thing that outlives a case.
QStandardItem* member(const QString& name, const QString& uid, quint64 dbid = 0)
{
    auto* item = new QStandardItem(name);
    item->setData(dbid, PermClientsDragDropListView::DatabaseIDRole);
    item->setData(uid, PermClientsDragDropListView::UniqueIDRole);
    return item;
}

// Client drag data of one format holding these (name, uid) records. The
// channel tree writes its records under "vmx/treeitem" and marks a client
// drag with an empty "vmx/treeitem_client".
std::unique_ptr<QMimeData> clients(const char* format, const QList<QPair<QString, QString>>& records)
{
    QList<ClientMimeItem> items;
    for (const auto& r : records) items.append(ClientMimeItem{5, r.first, r.second});
    auto data = std::make_unique<QMimeData>();
    // "vmx/treeitem_client" here asks for two formats at once: the records under "vmx/treeitem"
    // plus the empty marker. Passing "vmx/treeitem" gives the same records without the marker, so
    // the two cases differ in nothing else.
    const bool tree = qstrcmp(format, "vmx/treeitem_client") == 0;
    data->setData(QString::fromLatin1(tree ? "vmx/treeitem" : format), ClientMimeItem::encode(items));
    if (tree) data->setData(QStringLiteral("vmx/treeitem_client"), QByteArray());
    return data;
}

// Sends a drag event of the data at a viewport position; true when accepted.
template <typename Event>
bool send(QAbstractItemView* view, const QMimeData* data, QPoint pos = QPoint(5, 5))
{
    // The enter, move and drop event classes take the same leading constructor arguments, which is
    // what lets one template serve all three.
    Event event(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // Starting from refused means a true result can only come from a handler that accepted the
    // event.
    event.setAccepted(false);
    // A scroll area handles drag events that arrive at its viewport, so the view itself is not the
    // target. sendEvent returns after delivery, so an event on the stack is enough and its flag
    // can be read at once.
    QCoreApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
}

// Counts the pixels of the info text's grey in a rendering of the view.
// (the text is anti-aliased; the frame's few grey pixels lie on the border,
// which is left out).
int greyPixels(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // The white ground keeps any pixel the widget leaves unpainted out of the count.
    image.fill(Qt::white);
    widget->render(&image);
    int n = 0;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel must lie between 141 and 179: a pixel of 160, 160, 160 counts, while
            // 140 or white's 255 in one channel rules it out.
            if (qAbs(c.red() - 160) < 20 && qAbs(c.green() - 160) < 20 && qAbs(c.blue() - 160) < 20) ++n;
        }
    return n;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot's _data partner first,
// once, to fill the table; the slot then runs once per row. The pairing is by name alone, so both
// must be renamed together.
class TestDragDropLists : public QObject {
    Q_OBJECT

private slots:
    void dragWritesRecords();
    void dragWithoutItemsGivesNothing();
    void dropOnMembers_data();
    void dropOnMembers();
    void dropOnGroups_data();
    void dropOnGroups();
    void containsAndRemove();
    void contextMenuEntries();
    void copyUniqueIDs();
    void deleteKeyAlwaysAsks();
    void infoTextOnlyWhileEmpty();
    void malformedRecords_data();
    void malformedRecords();
};

void TestDragDropLists::dragWritesRecords()
{
    PermClientsDragDropListView view;
    // Created before the rows are added, so the insertions are watched too; a breach of the model
    // contract fails the running test.
    QAbstractItemModelTester tester(view.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.sourceModel()->appendRow(member(QStringLiteral("Al"), QStringLiteral("u1"), 11));
    view.sourceModel()->appendRow(member(QStringLiteral("Bö"), QStringLiteral("u2"), 12));
    // These indexes belong to the view's proxy model, so the drag data has to be found through the
    // mapping to the source rows.
    const QModelIndexList both{view.model()->index(0, 0), view.model()->index(1, 0)};
    // mimeData hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(view.model()->mimeData(both));
    QVERIFY(data != nullptr);
    // Comparing the whole list also shows that the standard item model's own drag format is not
    // offered beside this one.
    QCOMPARE(data->formats(), QStringList{QStringLiteral("vmx/clientUIDList")});
    // Qt 4.8 stream: qint64 0, then each QString as a 32-bit byte length
    // and UTF-16 big endian; no header, no count.
    const QByteArray expected = QByteArray::fromHex(
        "0000000000000000" "00000004" "0041006c" "00000004" "00750031"
        "0000000000000000" "00000004" "004200f6" "00000004" "00750032");
    // "Al" is two UTF-16 units, so its length is 4 and its bytes are 0041 006c; "Bö" ends in 00f6.
    // The leading 64-bit value is 0 in both records although the members hold database ids 11 and
    // 12, so those ids are not written.
    QCOMPARE(data->data(QStringLiteral("vmx/clientUIDList")), expected);
    // The same through the source model directly.
    std::unique_ptr<QMimeData> direct(view.sourceModel()->mimeData({view.sourceModel()->index(1, 0)}));
    // A record takes 8 + 4 + 4 + 4 + 4 = 24 bytes and the two make 48, so the second half is
    // exactly the record of source row 1.
    QCOMPARE(direct->data(QStringLiteral("vmx/clientUIDList")), expected.mid(expected.size() / 2));
}

void TestDragDropLists::dragWithoutItemsGivesNothing()
{
    PermClientsDragDropListView view;
    QVERIFY(view.model()->mimeData({}) == nullptr);
    // An invalid index must count as no item; an empty QMimeData object would not do, since a view
    // starts a drag for any non-null data.
    QVERIFY(view.model()->mimeData({QModelIndex()}) == nullptr);
}

void TestDragDropLists::dropOnMembers_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QStringList>("added");
    const QStringList listed{QStringLiteral("u1"), QStringLiteral("u2")};
    QTest::newRow("own list onto itself") << QByteArray("vmx/clientUIDList") << listed << QStringList();
    // Of u1, u9, u8, u9 only the member u1 is dropped. The order stays and u9 appears twice, so
    // repeated identifiers reach the receiver of the signal.
    QTest::newRow("mixture offers the new ones")
        << QByteArray("vmx/clientUIDList") << QStringList{"u1", "u9", "u8", "u9"} << QStringList{"u9", "u8", "u9"};
    QTest::newRow("contact") << QByteArray("vmx/contactitem") << QStringList{"c1"} << QStringList{"c1"};
    QTest::newRow("tree client") << QByteArray("vmx/treeitem_client") << QStringList{"t1", "u2"}
                                 << QStringList{"t1"};
    // A channel dragged from the tree has no client marker.
    QTest::newRow("tree channel") << QByteArray("vmx/treeitem") << QStringList{"t1"} << QStringList();
    // A member hidden by the filter is still a member.
    QTest::newRow("filtered member") << QByteArray("vmx/clientUIDList") << QStringList{"u2"} << QStringList();
}

void TestDragDropLists::dropOnMembers()
{
    QFETCH(QByteArray, format);
    QFETCH(QStringList, dragged);
    QFETCH(QStringList, added);
    PermClientsDragDropListView view;
    view.setAcceptDrops(true);
    view.resize(200, 200);
    view.sourceModel()->appendRow(member(QStringLiteral("Al"), QStringLiteral("u1")));
    view.sourceModel()->appendRow(member(QStringLiteral("Bo"), QStringLiteral("u2")));
    // Hides "Bo" (u2) in every row of the table, so each refusal of u2 rests on the source model
    // and not on what is visible.
    view.proxyModel()->setFilterFixedString(QStringLiteral("al"));
    QList<QPair<QString, QString>> records;
    for (const QString& uid : dragged) records.append({QStringLiteral("n"), uid});
    auto data = clients(format.constData(), records);
    QSignalSpy spy(&view, &PermClientsDragDropListView::addDroppedClients);
    // This view decides on entry already: a drag that would add nobody is refused before any drop.
    QCOMPARE(send<QDragEnterEvent>(&view, data.get()), !added.isEmpty());
    QCOMPARE(send<QDropEvent>(&view, data.get()), !added.isEmpty());
    if (added.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        // One signal carries the whole list, rather than one signal for each client.
        QCOMPARE(spy.at(0).at(0).toStringList(), added);
    }
}

void TestDragDropLists::dropOnGroups_data()
{
    QTest::addColumn<int>("row");  // -1: the empty area
    QTest::addColumn<bool>("current");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("empty area") << -1 << false << QStringList();
    QTest::newRow("default group") << 0 << false << QStringList();
    QTest::newRow("template group") << 1 << false << QStringList();
    QTest::newRow("query group") << 2 << false << QStringList();
    // The members list describes the current group only. For another group it cannot tell who
    // belongs already, so m1 is offered along with n1.
    QTest::newRow("regular, not current: all") << 3 << false << QStringList{"m1", "n1"};
    QTest::newRow("regular, current: new only") << 3 << true << QStringList{"n1"};
    QTest::newRow("current, members only") << 4 << true << QStringList();
}

void TestDragDropLists::dropOnGroups()
{
    QFETCH(int, row);
    QFETCH(bool, current);
    QFETCH(QStringList, added);
    QStandardItemModel groups;
    QAbstractItemModelTester tester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The table's row number is also the row in the view and the "row" column of the data. Rows 0,
    // 3 and 4 share type 1, and row 0 is set apart by its default flag; types 0 and 2 are the
    // template and query groups.
    const struct { int id; int type; bool isDefault; } table[] = {
        {8, 1, true}, {1, 0, false}, {2, 2, false}, {9, 1, false}, {10, 1, false}};
    for (const auto& g : table) {
        auto* item = new QStandardItem(QStringLiteral("group %1").arg(g.id));
        item->setData(quint64(g.id), PermGroupsListView::GroupIDRole);
        item->setData(g.type, PermGroupsListView::GroupTypeRole);
        item->setData(g.isDefault, PermGroupsListView::DefaultGroupRole);
        groups.appendRow(item);
    }
    PermGroupsListView view;
    view.setAcceptDrops(true);
    view.setModel(&groups);
    view.resize(200, 400);
    // The drop positions come from visualRect, so the view is shown and laid out first.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    PermClientsDragDropListView members;
    members.sourceModel()->appendRow(member(QStringLiteral("M"), QStringLiteral("m1")));
    view.setClientsListView(&members);
    // Without the flag row 0 is current, which makes the default group case a drop onto the
    // current group. It is refused even though n1 would be new there.
    if (current) view.setCurrentIndex(groups.index(row, 0));
    else view.setCurrentIndex(groups.index(0, 0));
    const QStringList dragged = row == 4 ? QStringList{"m1"} : QStringList{"m1", "n1"};
    QList<QPair<QString, QString>> records;
    for (const QString& uid : dragged) records.append({QStringLiteral("x"), uid});
    auto data = clients("vmx/treeitem_client", records);
    // Five rows end well above y = 390 in a view 400 high, so that point hits no group.
    const QPoint pos = row < 0 ? QPoint(5, 390) : view.visualRect(groups.index(row, 0)).center();
    QSignalSpy spy(&view, &PermGroupsListView::addDroppedClients);
    QVERIFY(send<QDragEnterEvent>(&view, data.get(), pos));  // judged while moving
    QCOMPARE(send<QDragMoveEvent>(&view, data.get(), pos), !added.isEmpty());
    // The drop is sent even after a refused move, so the drop handler has to reach the same
    // verdict by itself.
    QCOMPARE(send<QDropEvent>(&view, data.get(), pos), !added.isEmpty());
    if (added.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        // The signal names the group under the pointer by its id, not its row: row 3 must give 9.
        QCOMPARE(spy.at(0).at(0).toULongLong(), quint64(table[row].id));
        QCOMPARE(spy.at(0).at(1).toStringList(), added);
    }
    // A file drag is no client drag, on either view.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x"))});
    QVERIFY(!send<QDragEnterEvent>(&view, &file, pos));
    // With drops switched off the drag would be refused whatever its format, and the next check
    // would prove nothing.
    members.setAcceptDrops(true);
    QVERIFY(!send<QDragEnterEvent>(&members, &file));
}

void TestDragDropLists::containsAndRemove()
{
    PermClientsDragDropListView view;
    QAbstractItemModelTester tester(view.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStandardItem* al = member(QStringLiteral("Al"), QStringLiteral("u1"));
    QStandardItem* bo = member(QStringLiteral("Bo"), QStringLiteral("U2"));
    view.sourceModel()->appendRow(al);
    view.sourceModel()->appendRow(bo);
    QVERIFY(view.containsUniqueID(QStringLiteral("U2")));
    QVERIFY(!view.containsUniqueID(QStringLiteral("u2")));  // exact compare
    view.proxyModel()->setFilterFixedString(QStringLiteral("al"));
    QVERIFY(view.containsUniqueID(QStringLiteral("U2")));  // hidden rows count
    view.selectItem(bo);  // hidden: nothing
    QVERIFY(!view.currentIndex().isValid());
    view.selectItem(al);
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("Al"));
    view.selectItem(nullptr);
    view.removeItem(nullptr);
    // Belongs to no model and lives on the stack, so removeItem must neither take a row out for it
    // nor delete it.
    QStandardItem loose(QStringLiteral("loose"));
    view.removeItem(&loose);
    QCOMPARE(view.sourceModel()->rowCount(), 2);
    // Also a member the filter hides goes.
    view.removeItem(bo);
    QCOMPARE(view.sourceModel()->rowCount(), 1);
    QVERIFY(!view.containsUniqueID(QStringLiteral("U2")));
}

void TestDragDropLists::contextMenuEntries()
{
    PermClientsDragDropListView view;
    view.resize(200, 200);
    view.sourceModel()->appendRow(member(QStringLiteral("Al"), QStringLiteral("u1")));
    // The same four action objects are kept across both menu requests; only their visibility is
    // expected to change.
    const QList<QAction*> actions = view.contextMenu()->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Add"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Remove"));
    QVERIFY(actions.at(2)->isSeparator());
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Copy Unique ID to clipboard"));
    // One row leaves y = 190 in the empty area, where Add alone makes sense. The call has to
    // return while the menu is open, or the checks below would never run.
    view.onContextMenuRequested(QPoint(5, 190));
    QVERIFY(actions.at(0)->isVisible());
    QVERIFY(!actions.at(1)->isVisible() && !actions.at(2)->isVisible() && !actions.at(3)->isVisible());
    view.contextMenu()->hide();
    view.onContextMenuRequested(view.visualRect(view.model()->index(0, 0)).center());
    for (QAction* action : actions) QVERIFY(action->isVisible());
    view.contextMenu()->hide();
    QSignalSpy add(&view, &PermClientsDragDropListView::requestAddClient);
    QSignalSpy remove(&view, &PermClientsDragDropListView::requestDeleteClient);
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    QCOMPARE(add.count(), 1);
    QCOMPARE(remove.count(), 1);
}

void TestDragDropLists::copyUniqueIDs()
{
    PermClientsDragDropListView view;
    for (int i = 0; i < 4; ++i)
        view.sourceModel()->appendRow(member(QStringLiteral("n%1").arg(i), QStringLiteral("u%1").arg(i)));
    // A known text makes it visible if a copy without a selection clears or overwrites the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view.onCopyUniqueID();  // nothing selected: untouched
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Selected in the order 3, 0, 2 so that output in selection order would fail the comparison.
    view.selectionModel()->select(view.model()->index(3, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(view.model()->index(2, 0), QItemSelectionModel::Select);
    view.onCopyUniqueID();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("u0\nu2\nu3"));  // row order, no trailing break
    // With a filter only visible selected rows count.
    view.proxyModel()->setFilterRegularExpression(QStringLiteral("n[23]"));
    // The filter leaves n2 and n3, so row 0 of the proxy is now source row 2 and the copy must
    // give u2, not u0.
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    view.onCopyUniqueID();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("u2"));
}

void TestDragDropLists::deleteKeyAlwaysAsks()
{
    PermClientsDragDropListView view;
    QSignalSpy spy(&view, &PermClientsDragDropListView::requestDeleteClient);
    // The list is empty and nothing is selected, yet the request is emitted; whoever handles it
    // must cope with having no member to delete.
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(&view, Qt::Key_A);
    QCOMPARE(spy.count(), 1);
}

void TestDragDropLists::infoTextOnlyWhileEmpty()
{
    PermClientsDragDropListView view;
    view.resize(300, 200);
    QCOMPARE(greyPixels(&view), 0);  // no text: nothing drawn
    view.setInfoText(QStringLiteral("<b>Members are not shown</b>"));
    QVERIFY(greyPixels(&view) > 20);
    // A row shown: the info text is gone; the row's own anti-aliased text
    // gives a few grey pixels at most, not a centred line.
    view.sourceModel()->appendRow(member(QStringLiteral("Al"), QStringLiteral("u1")));
    QVERIFY(greyPixels(&view) < 10);
    // The source model still holds "Al". The text comes back because emptiness is judged by the
    // rows the filter lets through.
    view.proxyModel()->setFilterFixedString(QStringLiteral("nobody"));
    QVERIFY(greyPixels(&view) > 20);
}

void TestDragDropLists::malformedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("uids");
    QTest::newRow("empty") << QByteArray() << QStringList();
    // Three bytes where the leading 64-bit value needs eight.
    QTest::newRow("cut id") << QByteArray::fromHex("000000") << QStringList();
    // The length claims almost 2 GiB while two bytes follow, so the read must fail on the missing
    // data.
    QTest::newRow("huge length") << QByteArray::fromHex("0000000000000000" "7ffffff0" "0041") << QStringList();
    // Three bytes cannot be whole UTF-16 units, so the string is corrupt although enough bytes are
    // there.
    QTest::newRow("odd length") << QByteArray::fromHex("0000000000000000" "00000003" "004100" "00000000")
                                << QStringList();
    // One good record, then a cut one: the good one is read.
    QTest::newRow("good then cut") << QByteArray::fromHex("0000000000000000" "00000002" "0041" "00000002" "0075"
                                                          "00000000")
                                   << QStringList{"u"};
}

void TestDragDropLists::malformedRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, uids);
    PermClientsDragDropListView view;
    view.setAcceptDrops(true);
    QMimeData data;
    data.setData(QStringLiteral("vmx/clientUIDList"), bytes);
    QSignalSpy spy(&view, &PermClientsDragDropListView::addDroppedClients);
    // The reader is called directly first, so a failure here points at the parsing and one below
    // at the event handling.
    QCOMPARE(view.uniqueIDsFromDrop(&data), uids);
    // The view has no members, so every identifier that was read counts as new and acceptance
    // depends on the parsing alone.
    QCOMPARE(send<QDragEnterEvent>(&view, &data), !uids.isEmpty());
    QCOMPARE(send<QDropEvent>(&view, &data), !uids.isEmpty());
    QCOMPARE(spy.count(), uids.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestDragDropLists)
#include "tst_dragdroplists.moc"
