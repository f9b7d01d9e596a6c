// The inbox's list: rows and their look, the order of the proxy, the drag
// data of senders and the view's cursor, under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QDrag>
#include <QTimer>
#include <QMimeData>
#include <QtTest>

#include "chat/offlinemessages/offlinemessagesmodel.h"
#include "chat/offlinemessages/offlinemessagessortproxy.h"
#include "chat/offlinemessages/offlinemessagesview.h"

namespace {

// Widens access to two protected members of the view so that tests can call them directly:
// moveCursor through move(), and startDrag through the using declaration.
class ExposedView : public OfflineMessagesView {
public:
    // CursorAction is a protected enum of QAbstractItemView, so test code outside the class can't
    // name its values. They leave here as plain ints, and move() casts them back.
    static QList<int> actions() { return {MoveDown, MoveEnd, MoveHome, MoveRight, MovePageDown}; }
    QModelIndex move(int action) { return moveCursor(CursorAction(action), Qt::NoModifier); }
    using OfflineMessagesView::startDrag;
};

// Makes lessThan callable from a test, which can then check a single comparison apart from the
// order that a whole sort produces.
class ExposedProxy : public OfflineMessagesSortProxy {
public:
    using OfflineMessagesSortProxy::lessThan;
};

// One row's input, in the order in which add() hands it to makeRow. The timestamp and the date
// text are independent, so a test can make them disagree. An empty uid stands for a sender that
// can't be put into drag data.
struct Message {
    quint64 id;
    QString subject;
    QString sender;
    QString uid;
    quint64 timestamp;
    QString date;
    int read;
};

// Model and proxy wired together, with a tester on both that reports a broken model rule as a test
// failure. The declaration order matters: the testers come last, so they are built after the
// models they watch and destroyed before them.
struct List {
    OfflineMessagesModel model{0, 4};
    ExposedProxy proxy;
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
    // Both testers are already attached when this body runs, so the proxy's change to its new
    // source model is checked as well.
    List() {
        proxy.setDynamicSortFilter(true);
        proxy.setSortLocaleAware(true);
        proxy.setSourceModel(&model);
    }
    // Appends the row first, then applies the read look to it by position. rowCount() - 1 is the
    // new row only because appending puts it at the end.
    void add(const Message& m) {
        model.appendRow(OfflineMessagesModel::makeRow(m.id, m.subject, m.sender, m.uid, m.timestamp, m.date, m.read));
        model.setReadLook(model.rowCount() - 1, m.read);
    }
    // Walks the proxy rather than the model, so the ids come out in the displayed order, whatever
    // order the messages were added in.
    QList<quint64> idsInOrder() const {
        QList<quint64> ids;
        for (int r = 0; r < proxy.rowCount(); ++r)
            ids << proxy.index(r, OfflineMessagesModel::DataColumn).data(OfflineMessagesModel::MessageIdRole).toULongLong();
        return ids;
    }
};

// The records of client drag data, as the drop side reads them.
QList<QPair<QString, QString>> records(const QMimeData* data) {
    QList<QPair<QString, QString>> out;
    // If the format is absent, data() returns an empty array, the stream is at its end at once and
    // the result is an empty list.
    QDataStream in(data->data(QStringLiteral("vmx/clientUIDList")));
    while (!in.atEnd()) {
        qint64 id = -1;
        QString name, uid;
        in >> id >> name >> uid;
        // The status is checked after all three reads, so a record cut short is dropped instead of
        // being added half filled. A nonzero id also ends the reading, and the records before it
        // are kept.
        if (in.status() != QDataStream::Ok || id != 0) break;
        out.append({name, uid});
    }
    return out;
}

}  // namespace

class TestOfflineMessagesList : public QObject {
    Q_OBJECT
private slots:
    void rowLook_data();
    void rowLook();
    void ordering_data();
    void ordering();
    void sameFlagComparesLessBothWays();
    void dragDataHasDistinctSenders();
    void viewDragCarriesSelectedSenders_data();
    void viewDragCarriesSelectedSenders();
    void cursorStaysInColumnZero();
    void messageRowsAreFound();
};

void TestOfflineMessagesList::rowLook_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<int>("weight");
    QTest::newRow("unread") << QStringLiteral("Hi") << 0 << QStringLiteral("Hi") << int(QFont::Bold);
    QTest::newRow("read") << QStringLiteral("Hi") << 1 << QStringLiteral("Hi") << int(QFont::Normal);
    // A null subject must show the placeholder text. This is also the row for which rowLook
    // expects a foreground colour of its own.
    QTest::newRow("no subject") << QString() << 1 << QStringLiteral("<no Subject>") << int(QFont::Normal);
}

void TestOfflineMessagesList::rowLook() {
    QFETCH(QString, subject);
    QFETCH(int, read);
    QFETCH(QString, shownSubject);
    QFETCH(int, weight);
    List list;
    list.add({7, subject, QStringLiteral("Bob"), QStringLiteral("uidB="), 100, QStringLiteral("d"), read});
    // The model is constructed with 0 and 4, yet five columns are expected once a row has been
    // added. The fifth, column 4, holds the read flag checked below.
    QCOMPARE(list.model.columnCount(), 5);
    QCOMPARE(list.model.item(0, 1)->text(), shownSubject);
    QCOMPARE(list.model.item(0, 1)->data(Qt::ForegroundRole).isValid(), subject.isEmpty());
    for (int column : {1, 2, 3}) QCOMPARE(list.model.item(0, column)->font().weight(), QFont::Weight(weight));
    QCOMPARE(list.model.item(0, 4)->data(OfflineMessagesModel::ReadFlagRole).toInt(), read);
    QVERIFY(list.model.item(0, 2)->flags().testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(!list.model.item(0, 1)->flags().testFlag(Qt::ItemIsEditable));
    // Restyling turns the other way.
    list.model.setReadLook(0, read == 0 ? 1 : 0);
    QCOMPARE(list.model.item(0, 2)->font().weight(), read == 0 ? QFont::Normal : QFont::Bold);
    QCOMPARE(list.model.item(0, 4)->data(OfflineMessagesModel::ReadFlagRole).toInt(), read == 0 ? 1 : 0);
}

void TestOfflineMessagesList::ordering_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<quint64>>("ids");
    // Dates whose texts sort the other way round from their time stamps.
    QTest::newRow("date descending") << 3 << int(Qt::DescendingOrder) << QList<quint64>{2, 3, 1};
    QTest::newRow("date ascending") << 3 << int(Qt::AscendingOrder) << QList<quint64>{1, 3, 2};
    QTest::newRow("subject ascending") << 1 << int(Qt::AscendingOrder) << QList<quint64>{3, 1, 2};
}

void TestOfflineMessagesList::ordering() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<quint64>, ids);
    List list;
    list.add({1, QStringLiteral("beta"), QStringLiteral("A"), QStringLiteral("a="), 1000, QStringLiteral("9"), 1});
    list.add({2, QStringLiteral("gamma"), QStringLiteral("B"), QStringLiteral("b="), 3000, QStringLiteral("1"), 0});
    list.add({3, QStringLiteral("Alpha"), QStringLiteral("C"), QStringLiteral("c="), 2000, QStringLiteral("5"), 1});
    list.proxy.sort(column, Qt::SortOrder(order));
    QCOMPARE(list.idsInOrder(), ids);
}

void TestOfflineMessagesList::sameFlagComparesLessBothWays() {
    List list;
    list.add({1, QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a="), 1, QStringLiteral("x"), 1});
    list.add({2, QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b="), 2, QStringLiteral("x"), 1});
    list.add({3, QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("c="), 3, QStringLiteral("x"), 0});
    list.proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(list.idsInOrder().first(), quint64(3));  // unread first
    // lessThan takes indexes of the source model, so these come from the model and stay at rows 0,
    // 1 and 2 although the proxy has been sorted.
    const QModelIndex a = list.model.index(0, 0), b = list.model.index(1, 0), unread = list.model.index(2, 0);
    QVERIFY(list.proxy.lessThan(a, b));
    QVERIFY(list.proxy.lessThan(b, a));
    QVERIFY(list.proxy.lessThan(unread, a));
    QVERIFY(!list.proxy.lessThan(a, unread));
}

void TestOfflineMessagesList::dragDataHasDistinctSenders() {
    List list;
    list.add({1, QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("ann="), 1, QString(), 0});
    list.add({2, QStringLiteral("b"), QStringLiteral("Bob"), QStringLiteral("bob="), 2, QString(), 0});
    list.add({3, QStringLiteral("c"), QStringLiteral("Ann"), QStringLiteral("ann="), 3, QString(), 0});
    list.add({4, QStringLiteral("d"), QStringLiteral("Nobody"), QString(), 4, QString(), 0});
    // Row 1 appears twice through different columns, Ann appears in rows 0 and 2, and the last
    // index is invalid. Two records must remain, in order of first appearance: Ann, then Bob.
    const QModelIndexList senders{list.model.index(0, 2), list.model.index(1, 1), list.model.index(1, 2),
                                  list.model.index(2, 2), QModelIndex()};
    // mimeData hands its result over to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(list.model.mimeData(senders));
    QVERIFY(data);
    const QList<QPair<QString, QString>> expected{{QStringLiteral("Ann"), QStringLiteral("ann=")},
                                                  {QStringLiteral("Bob"), QStringLiteral("bob=")}};
    QCOMPARE(records(data.get()), expected);
    // Through the proxy the same records come out.
    std::unique_ptr<QMimeData> viaProxy(list.proxy.mimeData({list.proxy.mapFromSource(list.model.index(1, 2))}));
    QVERIFY(viaProxy);
    QCOMPARE(records(viaProxy.get()).size(), 1);
    // Rows without a sender identifier and empty lists give no data.
    QVERIFY(!list.model.mimeData({list.model.index(3, 2)}));
    QVERIFY(!list.model.mimeData({}));

    OfflineMessagesView view;
    view.setModel(&list.proxy);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // No sort is requested in this test, so proxy rows 0 to 2 are taken to be the messages in the
    // order they were added: Ann, Bob, Ann.
    for (int row : {0, 1, 2}) view.selectionModel()->select(list.proxy.index(row, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndexList selected = view.selectedSenderIndexes();
    QCOMPARE(selected.size(), 3);
    const QPixmap pixmap = view.dragPixmap(selected);
    const QFontMetrics metrics(view.font());
    // Three indexes are selected but they name two senders, so the picture is two text lines high
    // plus 6. A sender without an identifier gives a null pixmap.
    QCOMPARE(pixmap.height(), metrics.height() * 2 + 6);
    QVERIFY(view.dragPixmap({list.proxy.mapFromSource(list.model.index(3, 2))}).isNull());
}

void TestOfflineMessagesList::viewDragCarriesSelectedSenders_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("records");  // 0: no drag starts
    QTest::newRow("three rows of two senders") << QList<int>{0, 1, 2} << 2;
    QTest::newRow("one sender") << QList<int>{2} << 1;
    QTest::newRow("no sender identifier") << QList<int>{3} << 0;
    QTest::newRow("nothing selected") << QList<int>{} << 0;
}

// A drag out of the view as the user starts it: the selected rows'
// distinct senders as client data, one line each in the picture.
void TestOfflineMessagesList::viewDragCarriesSelectedSenders() {
    QFETCH(QList<int>, rows);
    // This local hides the function of the same name, which is why the lambda below has to write
    // ::records.
    QFETCH(int, records);
    List list;
    list.add({1, QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("ann="), 1, QString(), 0});
    list.add({2, QStringLiteral("b"), QStringLiteral("Bob"), QStringLiteral("bob="), 2, QString(), 1});
    list.add({3, QStringLiteral("c"), QStringLiteral("Ann"), QStringLiteral("ann="), 3, QString(), 0});
    list.add({4, QStringLiteral("d"), QStringLiteral("Nobody"), QString(), 4, QString(), 0});
    ExposedView view;
    view.setModel(&list.proxy);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int row : rows)
        view.selectionModel()->select(list.proxy.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    bool started = false;
    QList<QPair<QString, QString>> carried;
    QSize picture;
    // Looks for a running drag among the view's children and copies out what it carries before
    // cancelling, because the drag and its data may be gone once startDrag returns. The started
    // flag keeps later timer ticks from recording the drag twice.
    auto look = [&] {
        QDrag* drag = view.findChild<QDrag*>();
        if (drag == nullptr || started) return;
        started = true;
        carried = ::records(drag->mimeData());
        picture = drag->pixmap().size();
        QDrag::cancel();
    };
    // The platform's drag loop may run until cancelled.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, look);
    // The timer must run before startDrag, which may not return until the drag ends. Its ticks are
    // then delivered inside the drag's own event loop.
    poll.start();
    view.startDrag(Qt::CopyAction);
    poll.stop();
    // Covers a platform where startDrag returns before the first tick: the drag may still be a
    // child of the view. If a tick has already seen it, this call does nothing.
    look();
    QCOMPARE(started, records > 0);
    // Without a drag, carried is empty, and calling first() on it below would be invalid.
    if (records == 0) return;
    QCOMPARE(carried.size(), records);
    QCOMPARE(carried.first(), (QPair<QString, QString>{QStringLiteral("Ann"), QStringLiteral("ann=")}));
    const QFontMetrics metrics(view.font());
    QCOMPARE(picture.height(), metrics.height() * records + 6);
}

void TestOfflineMessagesList::cursorStaysInColumnZero() {
    List list;
    for (quint64 i = 1; i <= 3; ++i)
        list.add({i, QStringLiteral("s%1").arg(i), QStringLiteral("x"), QStringLiteral("u="), i, QString(), 1});
    ExposedView view;
    view.setModel(&list.proxy);
    // Starts in column 2 so that a result in column 0 shows a real change of column. The loop
    // never makes the returned index current, so each action starts from this same cell.
    view.setCurrentIndex(list.proxy.index(0, 2));
    for (int action : ExposedView::actions()) {
        const QModelIndex moved = view.move(action);
        QVERIFY(moved.isValid());
        QCOMPARE(moved.column(), 0);
    }
    view.setCurrentIndex(list.proxy.index(0, 0));
    QCOMPARE(view.rowBelowCurrent().row(), 1);
}

void TestOfflineMessagesList::messageRowsAreFound() {
    List list;
    list.add({5, QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a="), 1, QString(), 1});
    list.add({9, QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b="), 2, QString(), 1});
    QCOMPARE(list.model.rowOfMessage(9), 1);
    QCOMPARE(list.model.rowOfMessage(6), -1);
    // Message 9 moves from row 1 to row 0, so the lookup must follow removals and not return a row
    // remembered from earlier.
    list.model.removeRow(0);
    QCOMPARE(list.model.rowOfMessage(9), 0);
}

// Supplies the QApplication that the views, fonts and pixmaps above need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOfflineMessagesList)
#include "tst_offlinemessages_list.moc"
