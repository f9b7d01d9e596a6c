// The Hotkeys page's table: keys and context requests with and without a
// selection, removal of selected rows, the delegate's two lines drawn into
// an image, and the options page base's changed flag.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "widgets/abstractoptionspage.h"
#include "hotkeys/setup/hotkeytablewidget.h"
#include "hotkeys/setup/hotkeytablewidgetdelegate.h"

namespace {

// A concrete page for the test: it makes setChanged callable from outside and counts the calls
// that reach its overrides of apply and restore.
class Page : public AbstractOptionsPage {
public:
    using AbstractOptionsPage::AbstractOptionsPage;
    using AbstractOptionsPage::setChanged;
    void apply() override { ++applied; }
    void restore() override { ++restored; }
    int applied = 0;
    int restored = 0;
};

// Expects an empty table. Row r shows "F" plus r + 1 and "Action" plus r, so row 0 reads F1 and
// Action 0; the tests tell rows apart by these texts after a removal. setItem hands each item to
// the table, which deletes it.
void fill(HotkeyTableWidget& table, int rows) {
    // The columns must exist before setItem is called, or there is no cell to put an item in.
    table.setColumnCount(2);
    for (int r = 0; r < rows; ++r) {
        table.insertRow(r);
        auto* hotkey = new QTableWidgetItem(QStringLiteral("F%1").arg(r + 1));
        // The zero-based row at the time of filling, kept with the cell.
        hotkey->setData(HotkeyTableWidget::RowNumberRole, r);
        auto* action = new QTableWidgetItem(QStringLiteral("Action %1").arg(r));
        // The page's cells: selectable and enabled, never edited in place.
        hotkey->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        action->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table.setItem(r, 0, hotkey);
        table.setItem(r, 1, action);
    }
}

}  // namespace

class HotkeyTableTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keys_data();
    void keys();
    void contextRequests_data();
    void contextRequests();
    void contextMenuOnlyOverRows();
    void deleteSelectedRows();
    void delegateLines();
    void optionsPageChanged();

private:
    // Number of beeps since the current test or data row began.
    int m_beeps = 0;
};

// QtTest runs this before each test function and each data row, so counts do not carry over. The
// beeper is set on the class, not on one table, and so must be in place before a test creates its
// own; it captures this, and the count lands in m_beeps.
void HotkeyTableTest::init() {
    m_beeps = 0;
    HotkeyTableWidget::setBeeper([this] { ++m_beeps; });
}

// The deletes column counts signals, not rows: two selected rows still give one request. The edits
// column lists the row numbers sent, and an edit needs exactly one selected row.
void HotkeyTableTest::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selectedRows");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<QList<int>>("edits");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 1 << 1 << QList<int>{};
    QTest::newRow("Backspace, two rows") << int(Qt::Key_Backspace) << 2 << 1 << QList<int>{};
    QTest::newRow("Return") << int(Qt::Key_Return) << 1 << 0 << QList<int>{1};
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 1 << 0 << QList<int>{1};
    QTest::newRow("Space") << int(Qt::Key_Space) << 1 << 0 << QList<int>{1};
    QTest::newRow("Return, two rows") << int(Qt::Key_Return) << 2 << 0 << QList<int>{};
    QTest::newRow("Delete, nothing selected") << int(Qt::Key_Delete) << 0 << 0 << QList<int>{};
    QTest::newRow("Return, nothing selected") << int(Qt::Key_Return) << 0 << 0 << QList<int>{};
}

void HotkeyTableTest::keys() {
    QFETCH(int, key);
    QFETCH(int, selectedRows);
    QFETCH(int, deletes);
    QFETCH(QList<int>, edits);
    HotkeyTableWidget table;
    // Also watches the table's own model while fill inserts the rows.
    QAbstractItemModelTester tester(table.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(table, 3);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode each selectRow call adds to the selection; in a single-selection mode a later
    // call would replace the earlier row.
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    // Selection starts at row 1, so the expected edit row 1 cannot be mistaken for a default of 0.
    // With two rows selected these are 1 and 2.
    for (int r = 1; r < 1 + selectedRows; ++r) table.selectRow(r);
    // The spies are created after the selection is made, so they record nothing but the effect of
    // the key press.
    QSignalSpy del(&table, &HotkeyTableWidget::deleteSelectedRowsEx);
    QSignalSpy edit(&table, &HotkeyTableWidget::editItem);
    // The event goes straight to the table, so the window needs neither to be shown nor to have
    // focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&table, &press);
    QCOMPARE(del.size(), deletes);
    QList<int> editRows;
    for (const auto& args : edit) editRows.append(args.first().toInt());
    QCOMPARE(editRows, edits);
    // A key that finds no fitting selection is ignored silently, unlike the menu actions in
    // contextRequests, which beep.
    QCOMPARE(m_beeps, 0);
}

// Edit wants exactly one selected row and delete at least one. A request that does not fit gives
// one beep and no signal.
void HotkeyTableTest::contextRequests_data() {
    QTest::addColumn<int>("selectedRows");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<int>("beeps");
    QTest::newRow("edit one row") << 1 << true << 1 << 0 << 0;
    QTest::newRow("edit two rows beeps") << 2 << true << 0 << 0 << 1;
    QTest::newRow("edit nothing beeps") << 0 << true << 0 << 0 << 1;
    QTest::newRow("delete two rows") << 2 << false << 0 << 1 << 0;
    QTest::newRow("delete nothing beeps") << 0 << false << 0 << 0 << 1;
}

// Triggers the two actions directly, so the rules for the selection are checked without opening a
// menu. The actions' texts and the bold font are the same whatever is selected.
void HotkeyTableTest::contextRequests() {
    QFETCH(int, selectedRows);
    QFETCH(bool, edit);
    QFETCH(int, edits);
    QFETCH(int, deletes);
    QFETCH(int, beeps);
    HotkeyTableWidget table;
    fill(table, 3);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r = 0; r < selectedRows; ++r) table.selectRow(r);
    QSignalSpy del(&table, &HotkeyTableWidget::deleteSelectedRowsEx);
    QSignalSpy editSpy(&table, &HotkeyTableWidget::editItem);
    (edit ? table.editAction() : table.deleteAction())->trigger();
    QCOMPARE(editSpy.size(), edits);
    QCOMPARE(del.size(), deletes);
    QCOMPARE(m_beeps, beeps);
    QVERIFY(table.editAction()->font().bold());
    QCOMPARE(table.editAction()->text(), QString("Edit Hotkey"));
    QCOMPARE(table.deleteAction()->text(), QString("Delete Hotkey"));
}

void HotkeyTableTest::contextMenuOnlyOverRows() {
    HotkeyTableWidget table;
    fill(table, 1);
    table.resize(300, 300);
    table.show();
    // The row position and the popup are wanted from a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QStringList shown;
    // Runs from a timer, so it can act while a menu is open. It notes the entries and closes the
    // menu; without a popup it leaves the list empty.
    auto closeMenu = [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) shown.append(a->text());
            menu->close();
        }
    };
    const int rowY = table.rowViewportPosition(0) + 2;
    // Must be queued before the event is sent: a menu that runs its own event loop would hold up
    // sendEvent until something closes it.
    QTimer::singleShot(0, &table, closeMenu);
    QContextMenuEvent overRow(QContextMenuEvent::Mouse, QPoint(5, rowY), table.viewport()->mapToGlobal(QPoint(5, rowY)));
    QApplication::sendEvent(table.viewport(), &overRow);
    QCOMPARE(shown, (QStringList{"Edit Hotkey", "Delete Hotkey"}));

    shown.clear();
    QTimer::singleShot(0, &table, closeMenu);
    // The table has a single row at the top, so y 280 lies well below it.
    QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(5, 280), table.viewport()->mapToGlobal(QPoint(5, 280)));
    QApplication::sendEvent(table.viewport(), &below);
    // With no menu to run an event loop the timer is still pending, and this lets it fire. Without
    // it the list would be empty whether or not a popup had opened.
    QCoreApplication::processEvents();
    QVERIFY(shown.isEmpty());
}

void HotkeyTableTest::deleteSelectedRows() {
    HotkeyTableWidget table;
    QAbstractItemModelTester tester(table.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(table, 4);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.selectRow(1);
    table.selectRow(3);
    QSignalSpy removed(&table, &HotkeyTableWidget::itemRemoved);
    table.deleteSelectedRows();
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.item(0, 0)->text(), QString("F1"));
    QCOMPARE(table.item(1, 0)->text(), QString("F3"));
    // Rows 1 and 3 are removed. Going upwards reports 3 and then 1; going downwards reports 1 and
    // then 2, as the old row 3 has moved up. Sorting allows either order.
    QList<int> rows;
    for (const auto& args : removed) rows.append(args.first().toInt());
    std::sort(rows.begin(), rows.end());
    // Each row number as it was when that row went.
    QVERIFY2(rows == (QList<int>{1, 2}) || rows == (QList<int>{1, 3}), qPrintable(QString::number(rows.size())));
    QCOMPARE(rows.size(), 2);
}

void HotkeyTableTest::delegateLines() {
    HotkeyTableWidget table;
    fill(table, 1);
    table.item(0, 1)->setData(HotkeyTableWidget::SecondLineRole, "(Default only)");
    HotkeyTableWidgetDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 40);
    // The state matches the Active colour group set below, so black text on white is what the
    // pixel test looks for.
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    option.palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    option.font = QFont();

    // Paints one cell into an image of the same size as option.rect and returns whether the upper
    // and lower halves hold dark pixels.
    auto render = [&](const QModelIndex& index) {
        QImage image(200, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        delegate.paint(&p, option, index);
        // The painter must be finished before the image is read.
        p.end();
        // Rows holding ink in the top and bottom halves.
        bool top = false, bottom = false;
        // Rows 0 to 19 count as top and 20 to 39 as bottom; a grey value below 128 counts as ink,
        // which leaves out faint edges of the letters.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(image.pixel(x, y)) < 128) (y < 20 ? top : bottom) = true;
        return qMakePair(top, bottom);
    };
    const auto twoLines = render(table.model()->index(0, 1));
    QVERIFY(twoLines.first);
    QVERIFY(twoLines.second);
    // Without a second line the text is one centred line across the middle.
    table.item(0, 1)->setData(HotkeyTableWidget::SecondLineRole, QString());
    const auto oneLine = render(table.model()->index(0, 1));
    QVERIFY(oneLine.first && oneLine.second);

    // Asked after the second line was cleared and still two lines high, so a row keeps its height
    // whether or not it has a second line.
    const QSize hint = delegate.sizeHint(option, table.model()->index(0, 1));
    QCOMPARE(hint.height(), 2 * QFontMetrics(option.font).height());
}

void HotkeyTableTest::optionsPageChanged() {
    Page page("Hotkeys", QIcon(), nullptr);
    QCOMPARE(page.name(), QString("Hotkeys"));
    QVERIFY(page.description().isEmpty());
    page.setDescription("Keys for actions");
    QCOMPARE(page.description(), QString("Keys for actions"));
    bool seenInside = false;
    // The lambda runs inside setChanged, so it sees what hasChanged gives at the moment of the
    // signal. The later setChanged(false) turns seenInside off again, hence the check between the
    // two calls.
    connect(&page, &AbstractOptionsPage::changed, this, [&](bool on) { seenInside = on && page.hasChanged(); });
    QSignalSpy changed(&page, &AbstractOptionsPage::changed);
    page.setChanged(true);
    QVERIFY(seenInside);  // stored before it is told
    page.setChanged(false);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).first().toBool(), false);
    // Calling by name works because the base class makes both methods known to the meta-object
    // system; the virtual call then lands in Page, which has no Q_OBJECT of its own.
    QMetaObject::invokeMethod(&page, "apply");
    QMetaObject::invokeMethod(&page, "restore");
    QCOMPARE(page.applied, 1);
    QCOMPARE(page.restored, 1);
}

QTEST_MAIN(HotkeyTableTest)
#include "tst_hotkeytable.moc"
