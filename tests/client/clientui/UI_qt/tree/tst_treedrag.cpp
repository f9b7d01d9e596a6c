// A drag started in the channel tree, run by the platform's real drag loop
// (X11): the picture and data it carries, and the dragged item the view
// remembers for a drop inside the same view, which is known only while that
// drag runs.

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "foundation/singleton.h"
#include "foundation/settings/settingsdatabase.h"
#include "treemodelfixture.h"
#include "treeview.h"

using namespace treetest;

namespace {

// The using declarations make the view's protected handlers public, so a test can start a drag and
// hand it move and drop events directly, without steering a real pointer.
class DragTreeView : public TreeView {
public:
    using TreeView::TreeView;
    using TreeView::dragMoveEvent;
    using TreeView::dropEvent;
    using TreeView::startDrag;
};

// Builds the server row with Alpha and Delta at the top level and Anna and Charlie inside Alpha.
// The view's three move signals are written down as text in requests, so a test can compare the
// whole list and also notice a request too many.
struct DragFixture : ModelFixture {
    DragTreeView tree;
    QStringList requests;
    DragFixture() : tree(model.get(), &view) {
        view.m_connectStatus = 4;
        channel(1, 0, QStringLiteral("Alpha"));
        client(10, 1, QStringLiteral("Anna"));
        channel(3, 1, QStringLiteral("Charlie"));
        channel(4, 0, QStringLiteral("Delta"), 1);
        tree.resize(400, 300);
        tree.expandAll();
        tree.show();
        QObject::connect(&tree, &TreeView::moveClient,
                         [this](anyID c, uint64 ch) { requests << QStringLiteral("moveClient %1 %2").arg(c).arg(ch); });
        QObject::connect(&tree, &TreeView::moveChannel, [this](uint64 c, uint64 p, uint64 o) {
            requests << QStringLiteral("moveChannel %1 %2 %3").arg(c).arg(p).arg(o);
        });
        QObject::connect(&tree, &TreeView::setChannelOrder,
                         [this](uint64 c, uint64 o) { requests << QStringLiteral("setChannelOrder %1 %2").arg(c).arg(o); });
    }
    // Codes from 100 up are clients, lower ones channels: 110 gives client 10, 3 gives channel 3,
    // and 0 gives the item the model keeps under channel id 0, which is the server row. Channel
    // ids in these tests must therefore stay below 100.
    QModelIndex rowOf(int code) const {
        if (code >= 100) return model->indexOf(model->getClientItem(static_cast<anyID>(code - 100)));
        return model->indexOf(model->getChannelItem(static_cast<uint64>(code)));
    }
};

// One pixel at the centre stands for the whole icon, so two icons can be told apart only if they
// differ there. A decoration without a picture gives 0.
QRgb iconColour(const QVariant& decoration) {
    const QImage image = qvariant_cast<QIcon>(decoration).pixmap(16, 16).toImage();
    return image.isNull() ? 0 : image.pixel(8, 8);
}

// QRect's bottom() and right() are the last row and column inside the area, hence the <= in both
// loops. The area must lie within the image: QRect(38, 0, 212, 4) ends at x 249, the last column
// of a picture 250 wide.
bool anyPainted(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

}  // namespace

class TestTreeDrag : public QObject {
    Q_OBJECT
    QTemporaryDir m_pack;

private slots:
    void initTestCase() {
        QVERIFY(m_pack.isValid());
        QVERIFY(QDir().mkpath(m_pack.filePath(QStringLiteral("config"))));
        // Set after the directory exists and before this test first calls
        // SettingsDatabase::instance().
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_pack.filePath(QStringLiteral("config"))));
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
        writeIconPack(m_pack.path(), iconNames());
    }
    void cleanupTestCase() {
        SingletonBase::destroyAll();
        SettingsDatabase::destroy();
    }

    void nothingWithoutCurrentRow() {
        DragFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        f.tree.setCurrentIndex(QModelIndex());
        bool ran = false;
        // A zero timer fires only when an event loop runs. With no current row startDrag must
        // return without one, so the flag stays false. The tree is the timer's context object, so
        // the pending call dies with the fixture and never touches the locals it captured.
        QTimer::singleShot(0, &f.tree, [&] {
            ran = true;
            QDrag::cancel();
        });
        f.tree.startDrag(Qt::MoveAction);
        QVERIFY(!f.tree.findChild<QDrag*>());
        QVERIFY(!ran);  // no drag loop ran
    }

    // Dragged row, drop target row (channel id, 100 + client id, 0 the
    // server), what happens to the dragged item meanwhile (0 nothing, 1 its
    // row removed, 2 the whole tree emptied and built again, as a lost and
    // re-established connection does), the request.
    void dragCarriesRowAndRemembersItem_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("requests");
        // Traced: 110 is client 10, dropped on the row of channel 4, so the single request reads
        // "moveClient 10 4".
        QTest::newRow("client onto a channel") << 110 << 4 << 0 << QStringList{"moveClient 10 4"};
        QTest::newRow("channel onto the server") << 3 << 0 << 0 << QStringList{"moveChannel 3 0 0"};
        QTest::newRow("channel onto a channel") << 3 << 4 << 0 << QStringList{"moveChannel 3 4 0"};
        QTest::newRow("client deleted during the drag") << 110 << 4 << 1 << QStringList{};
        QTest::newRow("client gone with the tree during the drag") << 110 << 4 << 2 << QStringList{};
    }
    void dragCarriesRowAndRemembersItem() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(int, deleted);
        QFETCH(QStringList, requests);
        DragFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        const QModelIndex row = f.rowOf(dragged);
        f.tree.setCurrentIndex(row);
        // mimeData() hands its result to the caller, so it is owned here. It is taken before the
        // drag because the model may lose the row while the drag runs.
        const std::unique_ptr<QMimeData> expected(f.model->mimeData({row}));
        QVERIFY(expected);
        const QRgb rowIcon = iconColour(f.model->data(row, Qt::DecorationRole));
        const QPoint drop = f.tree.visualRect(f.rowOf(target)).center();

        bool ran = false;
        QImage picture;
        QStringList formats, expectedFormats = expected->formats();
        bool sameData = true;
        // startDrag blocks until the drag ends and the QDrag exists only meanwhile, so everything
        // is read from inside its loop. Results go into locals and are checked afterwards: a
        // failing QCOMPARE in here would return before the cancel and leave the loop running.
        QTimer::singleShot(0, &f.tree, [&] {
            ran = true;
            auto* drag = f.tree.findChild<QDrag*>();
            if (drag) {
                picture = drag->pixmap().toImage();
                formats = drag->mimeData()->formats();
                for (const QString& format : expectedFormats)
                    sameData &= drag->mimeData()->data(format) == expected->data(format);
                if (deleted == 1) f.model->removeClient(static_cast<anyID>(dragged - 100));
                if (deleted == 2) {
                    f.model->clear(true);
                    f.model->addServer(QStringLiteral("Server"));
                    f.channel(1, 0, QStringLiteral("Alpha"));
                    f.client(10, 1, QStringLiteral("Anna"));
                    f.channel(4, 0, QStringLiteral("Delta"), 1);
                    f.tree.expandAll();
                    // The new Anna has id 10 and is the current row, just as before the drag, yet
                    // no request is expected: neither the id nor the current row may stand in for
                    // the item that was dragged.
                    f.tree.setCurrentIndex(f.rowOf(110));
                }
                // The event borrows the drag's own mime data, so it must be delivered before the
                // cancel below ends the drag.
                QDropEvent event(QPointF(drop), Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton,
                                 Qt::NoModifier);
                f.tree.dropEvent(&event);
            }
            QDrag::cancel();
        });
        f.tree.startDrag(Qt::MoveAction | Qt::CopyAction);
        QVERIFY2(ran, "the platform ran no drag loop");

        QCOMPARE(formats, expectedFormats);
        QVERIFY(sameData);
        QCOMPARE(f.requests, requests);

        // 250 x 24, transparent but for the 16 x 16 icon at (18, 5) and the
        // text from x 38 within y 4..21.
        QCOMPARE(picture.size(), QSize(250, 24));
        QCOMPARE(qAlpha(picture.pixel(2, 12)), 0);
        QCOMPARE(qAlpha(picture.pixel(17, 12)), 0);
        // The two icon corners are (18, 5) and (18 + 15, 5 + 15) = (33, 20). The transparent
        // pixels at x 17 and x 34 lie directly beside them, which pins down the icon's place and
        // width.
        QCOMPARE(picture.pixel(18, 5), rowIcon);
        QCOMPARE(picture.pixel(33, 20), rowIcon);
        QCOMPARE(qAlpha(picture.pixel(34, 12)), 0);
        QCOMPARE(qAlpha(picture.pixel(26, 22)), 0);
        QVERIFY(anyPainted(picture, QRect(38, 4, 100, 18)));
        QVERIFY(!anyPainted(picture, QRect(38, 0, 212, 4)));
        QVERIFY(!anyPainted(picture, QRect(35, 0, 3, 24)));
    }

    // A channel dragged over a row near the top edge scrolls the tree and
    // shows no drop indicator there; dropped at that place it lands on no
    // row, so nothing is asked. Away from the edge the indicator is shown
    // and the drop asks as usual. Target channel, whether it is at the top
    // edge, the request.
    void dropWhileScrollingFollowsTheHiddenIndicator_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("atEdge");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("channel at the top edge") << 1 << true << QStringList{};
        QTest::newRow("channel away from the edges") << 3 << false << QStringList{"moveChannel 4 3 0"};
    }
    void dropWhileScrollingFollowsTheHiddenIndicator() {
        QFETCH(int, target);
        QFETCH(bool, atEdge);
        QFETCH(QStringList, requests);
        DragFixture f;
        // Thirty clients below Delta make the tree taller than the 300 pixel view, so it can
        // scroll.
        for (anyID id = 30; id < 60; ++id) f.client(id, 4, QStringLiteral("c%1").arg(id));
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        f.tree.setCurrentIndex(f.rowOf(4));
        QTRY_VERIFY(f.tree.verticalScrollBar()->maximum() > 0);
        // Puts channel 1 at the top of the viewport with the server row scrolled out above it, so
        // its centre falls inside the scroll margin while channel 3 lies further down.
        f.tree.scrollTo(f.rowOf(1), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(f.tree.verticalScrollBar()->value() > 0);
        const int margin = f.tree.autoScrollMargin();
        const QPoint at = f.tree.visualRect(f.rowOf(target)).center();
        // Proves that the geometry fits the row's name before anything is dragged; the next check
        // keeps both targets clear of the bottom margin.
        QCOMPARE(at.y() <= margin, atEdge);
        QVERIFY(at.y() < f.tree.viewport()->height() - margin);

        bool ran = false, moveTaken = false, dropTaken = false;
        QTimer::singleShot(0, &f.tree, [&] {
            ran = true;
            if (auto* drag = f.tree.findChild<QDrag*>()) {
                QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton,
                                    Qt::NoModifier);
                // Cleared first, so that an accepted event afterwards can only be the handler's
                // doing. The move comes before the drop because it settles the indicator the drop
                // has to follow.
                move.setAccepted(false);
                f.tree.dragMoveEvent(&move);
                moveTaken = move.isAccepted();
                QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton,
                                Qt::NoModifier);
                drop.setAccepted(false);
                f.tree.dropEvent(&drop);
                dropTaken = drop.isAccepted();
            }
            QDrag::cancel();
        });
        f.tree.startDrag(Qt::MoveAction | Qt::CopyAction);
        QVERIFY2(ran, "the platform ran no drag loop");
        QVERIFY(moveTaken);
        // The drop is accepted at the edge too; only the request is missing there.
        QVERIFY(dropTaken);
        QCOMPARE(f.requests, requests);
    }
};

QTEST_MAIN(TestTreeDrag)
#include "tst_treedrag.moc"
