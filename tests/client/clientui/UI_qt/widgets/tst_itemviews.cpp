// Views: the empty-view text painted into an image, selection reports,
// client drags with one line per client, whisper-list drop rules, and the
// delegate without focus frame.

#include "foundation/mimeclientitem.h"
#include "widgets/clientdragtableview.h"
#include "widgets/improveditemdelegate.h"
#include "widgets/improvedlistview.h"
#include "widgets/improvedtableview.h"
#include "widgets/improvedtreeview.h"
#include "widgets/improvedwhisperlistview.h"
#include "widgettestenv.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

// Stands for the channel tree's view class.
class TreeView : public QTreeView {
    Q_OBJECT
};

namespace {

// Compared exactly, so it has to equal the colour the views paint their empty text with.
const QRgb kEmptyTextGrey = qRgb(160, 160, 160);

// Renders the view into a white image and counts the pixels of exactly the text's grey. Blended
// pixels at the glyph edges do not count, so the number is a lower bound on the painted text. The
// view need not be shown.
int greyPixels(QWidget& view) {
    view.resize(300, 200);
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    view.render(&image);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == kEmptyTextGrey;
    return count;
}

// The same sequence for each view class: no text set, text without a model, an empty model, a
// model with one row. A failed check returns from this helper only, so the tests do nothing after
// calling it.
template <class View>
void checkEmptyText() {
    View view;
    // The baseline: frame, header and background must not contain this grey themselves, or the
    // later counts would mean nothing.
    QCOMPARE(greyPixels(view), 0);
    view.setEmptyText(QStringLiteral("This list is empty"));
    // A threshold and not an exact count, because the number of grey pixels depends on the font.
    QVERIFY(greyPixels(view) > 20);

    QStandardItemModel model;
    view.setModel(&model);
    QVERIFY(greyPixels(view) > 20);
    // A single row is enough to make the text disappear completely.
    model.appendRow(new QStandardItem(QStringLiteral("row")));
    QCOMPARE(greyPixels(view), 0);
}

}  // namespace

class TestItemViews : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase() { widgettest::setUpEnvironment(m_config); }

    void emptyTextInTheListView() { checkEmptyText<ImprovedListView>(); }
    void emptyTextInTheTableView() { checkEmptyText<ImprovedTableView>(); }
    void emptyTextInTheTreeView() { checkEmptyText<ImprovedTreeView>(); }

    void selectedRowReports() {
        QStandardItemModel model(3, 2);
        ImprovedTableView view;
        view.setModel(&model);
        // Both cells of the row change together, and still one report is expected for the row, not
        // one per cell.
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        QSignalSpy spy(&view, &ImprovedTableView::selectedRow);
        view.selectRow(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        // Clearing is reported as well, with false, so a listener can follow the state from this
        // signal alone.
        view.clearSelection();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void dragTakesEachClientOnce() {
        // Columns: name, unique identifier (under user role + 2).
        QStandardItemModel model;
        const int uidRole = Qt::UserRole + 2;
        auto addRow = [&](const QString& name, const QString& uid) {
            // The identifier is both the visible text and the data under uidRole; the view is told
            // to use the role.
            auto* uidItem = new QStandardItem(uid);
            uidItem->setData(uid, uidRole);
            model.appendRow({new QStandardItem(name), uidItem});
        };
        // The first two rows are one client listed twice: same name, same identifier.
        addRow(QStringLiteral("Alice"), QStringLiteral("a="));
        addRow(QStringLiteral("Alice"), QStringLiteral("a="));
        addRow(QStringLiteral("Bob"), QStringLiteral("b="));
        ClientDragTableView view;
        view.setModel(&model);
        view.setClientColumns(0, 1, uidRole);
        view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
        view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
        // Row 2 is selected only outside the name column.
        view.selectionModel()->select(model.index(2, 1), QItemSelectionModel::Select);

        // Both Alice rows are in the list, so duplicates are still present at this stage. Bob's
        // row is not, because its name cell is not selected.
        const QModelIndexList indexes = view.dragIndexes();
        QCOMPARE(indexes.size(), 2);
        const QFontMetrics metrics(view.font());
        // Here the duplicates fall away: two indexes with the identifier "a=" give one line of
        // text. The image is 6 px higher and 24 px wider than that line.
        const QPixmap pixmap = view.dragPixmap(indexes);
        QCOMPARE(pixmap.height(), metrics.height() + 6);
        QCOMPARE(pixmap.width(), metrics.horizontalAdvance(QStringLiteral("Alice")) + 24);

        // The first index lies in the identifier column and still stands for its row's client. Two
        // clients give two lines, and the 6 px are added once, not per line: with a line height of
        // 15 that makes 36.
        const QPixmap both = view.dragPixmap({model.index(0, 1), model.index(2, 0)});
        QCOMPARE(both.height(), 2 * metrics.height() + 6);
    }

    // The names come from the server: a list of thousands of clients, or
    // one very long name, must not make a drag image of hundreds of
    // megabytes (taller or wider than any screen, and than X11 windows go).
    void dragImageStaysBounded_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("nameLength");
        // One row drives the height and the other the width, so each bound is tested by itself.
        QTest::newRow("many clients") << 5000 << 8;
        QTest::newRow("one long name") << 1 << 20000;
    }
    void dragImageStaysBounded() {
        QFETCH(int, rows);
        QFETCH(int, nameLength);
        QStandardItemModel model;
        const int uidRole = Qt::UserRole + 2;
        for (int row = 0; row < rows; ++row) {
            // The names are all the same, so it is the row number as identifier that keeps the
            // clients from being merged into one line.
            auto* uidItem = new QStandardItem(QString::number(row));
            uidItem->setData(QString::number(row), uidRole);
            model.appendRow({new QStandardItem(QString(nameLength, QLatin1Char('W'))), uidItem});
        }
        ClientDragTableView view;
        view.setModel(&model);
        view.setClientColumns(0, 1, uidRole);
        view.selectAll();
        // Every row is dragged; only the image is bounded.
        const QModelIndexList indexes = view.dragIndexes();
        QCOMPARE(indexes.size(), rows);
        const QPixmap pixmap = view.dragPixmap(indexes);
        // A null pixmap has size 0x0 and would pass both limits below.
        QVERIFY(!pixmap.isNull());
        // The limit applies to the text area; the 6 px and 24 px of padding seen in
        // dragTakesEachClientOnce come on top.
        QVERIFY2(pixmap.height() <= ClientDragTableView::kMaximumDragImageSide + 6,
                 qPrintable(QString::number(pixmap.height())));
        QVERIFY2(pixmap.width() <= ClientDragTableView::kMaximumDragImageSide + 24,
                 qPrintable(QString::number(pixmap.width())));
    }

    // The answer depends on the data format together with the source widget. A null source is what
    // Qt reports for a drag from another program.
    void whisperListDropRules() {
        QMimeData plain;
        plain.setText(QStringLiteral("from another program"));
        QMimeData contact;
        contact.setData(QString::fromLatin1(clientmime::kContactItem), ClientMimeItem::encode({ClientMimeItem{}}));
        QMimeData treeItem;
        treeItem.setData(QString::fromLatin1(clientmime::kTreeItem), "x");

        QWidget contactManager;
        QWidget quickAccess;
        // The object name is what sets this widget apart from the contact manager, which is an
        // otherwise equal QWidget.
        quickAccess.setObjectName(QStringLiteral("treeViewQuickAccess"));
        QStandardItemModel model(2, 1);
        TreeView channelTree;
        channelTree.setModel(&model);

        QVERIFY(ImprovedWhisperListView::acceptsDrag(&plain, nullptr));
        // The same contact data is refused or accepted by its source alone: refused from any old
        // widget and from outside, accepted from the quick access view.
        QVERIFY(!ImprovedWhisperListView::acceptsDrag(&contact, &contactManager));
        QVERIFY(!ImprovedWhisperListView::acceptsDrag(&contact, nullptr));
        QVERIFY(ImprovedWhisperListView::acceptsDrag(&contact, &quickAccess));
        QVERIFY(!ImprovedWhisperListView::acceptsDrag(&treeItem, &channelTree));  // no current item
        // Selecting a current item is the only change between the refusal above and the acceptance
        // below.
        channelTree.setCurrentIndex(model.index(1, 0));
        QVERIFY(ImprovedWhisperListView::acceptsDrag(&treeItem, &channelTree));
        // Plain text is taken from outside but not from the channel tree, where only the tree's
        // own format counts.
        QVERIFY(!ImprovedWhisperListView::acceptsDrag(&plain, &channelTree));
        QVERIFY(!ImprovedWhisperListView::acceptsDrag(nullptr, nullptr));
    }

    // Paints the same item with and without the focus flag and compares the images pixel by pixel,
    // so no knowledge of the style's focus frame is needed.
    void delegatePaintsNoFocusFrame() {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Page")));
        QListView view;
        view.setModel(&model);
        ImprovedItemDelegate delegate;
        auto paint = [&](QStyle::State state) {
            QImage image(120, 24, QImage::Format_RGB32);
            // A new QImage has undefined content; without the fill two equal paintings could
            // differ.
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.rect = image.rect();
            // Replaces the state that initFrom took from the view, so the two calls differ in the
            // focus flag and nothing else.
            option.state = state;
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        const QStyle::State base = QStyle::State_Enabled | QStyle::State_Active;
        QCOMPARE(paint(base | QStyle::State_HasFocus), paint(base));
    }
};

QTEST_MAIN(TestItemViews)
#include "tst_itemviews.moc"
