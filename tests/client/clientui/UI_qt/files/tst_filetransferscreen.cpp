// The File Transfers window and the existing-file question under a private
// X server: build/screenshots/transfer_view.png with a 42 % bar whose
// filled part is found in the pixels, and resume_dialog.png.
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QtTest>

#include "filebrowsertestsupport.h"
#include "files/filetransfertreeview.h"
#include "files/filetransferview.h"
#include "files/transferresumedialog.h"

namespace {

// The mean colour of a rectangle.
QColor mean(const QImage& image, const QRect& rect) {
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // Pixels outside the image are left out, so a rectangle that runs over an edge yields
            // the mean of the part inside.
            if (!image.rect().contains(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    // With no pixel inside the image this returns an invalid colour instead of dividing by zero;
    // its components read as 0, so distance() treats it as black.
    return n == 0 ? QColor() : QColor(int(r / n), int(g / n), int(b / n));
}

// The sum of the channel differences, from 0 for equal colours to 765 for black against white.
// (10, 20, 30) and (40, 20, 60) are 60 apart, which satisfies neither of the two checks in
// screenshots().
int distance(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The first item carries state, progress and counter in the view's own roles and has no text; the
// second holds the line to read. The model takes ownership of both items.
void addRow(QStandardItemModel* model, const QString& state, int progress, const QString& text) {
    auto* p = new QStandardItem;
    p->setData(state, FileTransferTreeView::StatusTextRole);
    p->setData(progress, FileTransferTreeView::ProgressRole);
    p->setData(0, FileTransferTreeView::UpdateCounterRole);
    model->appendRow({p, new QStandardItem(text)});
}

}  // namespace

class TestFileTransferScreen : public QObject {
    Q_OBJECT

private slots:
    void screenshots();
};

void TestFileTransferScreen::screenshots() {
    TempSettings settings;
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    FileTransferView window;
    window.resize(700, 300);
    FileTransferTreeView* view = window.treeView();
    addRow(view->itemModel(), QStringLiteral("downloading"), 42,
           QStringLiteral("\"/home/user/Downloads/holiday.mkv\" [ 1/1  42.0 MiB/100 MiB 3 s remaining - 20.0 MiB/s ] "));
    addRow(view->itemModel(), QStringLiteral("finished"), 100,
           QStringLiteral("\"/home/user/Downloads/notes.txt\"  - finished in 1 second (average 4.00 KiB/s)"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set before visualRect() is asked, because the bar's rectangle follows from the section's
    // width.
    view->header()->resizeSection(view->header()->logicalIndex(0), 150);
    QApplication::processEvents();

    // The list sorts its rows: find them by their state.
    auto rowOf = [view](const QString& state) {
        // Searches the view's own model, not the item model the rows went into, since visualRect()
        // needs an index of the model the view shows.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(FileTransferTreeView::StatusTextRole).toString() == state)
                return view->model()->index(r, 0);
        // An unknown state gives an invalid index, whose progress reads as 0, so the comparison
        // with 42 below fails.
        return QModelIndex();
    };
    const QModelIndex running = rowOf(QStringLiteral("downloading"));
    QCOMPARE(running.data(FileTransferTreeView::ProgressRole).toInt(), 42);
    const QRect bar = view->visualRect(running).adjusted(3, 3, -3, -3);
    QVERIFY(bar.width() > 50);
    // The viewport is grabbed, not the window, because visualRect() answers in viewport
    // coordinates.
    const QImage pixels = view->viewport()->grab().toImage();
    QVERIFY(window.grab().save(folder + QStringLiteral("/transfer_view_running.png")));
    // Away from the centred text: a strip at the bar's bottom edge, well
    // inside the filled part and well inside the empty part.
    const int y = bar.bottom() - 2;
    // For a bar 144 pixels wide this strip is 43 pixels long and ends near 45, short of the 42 %
    // mark at 60. The empty strip runs from 86 to 135, so rounding or a border cannot move either
    // across the mark.
    const QRect filled(bar.left() + 2, y - 1, bar.width() * 30 / 100, 2);
    const QRect empty(bar.left() + bar.width() * 60 / 100, y - 1, bar.width() * 35 / 100, 2);
    QVERIFY2(distance(mean(pixels, filled), mean(pixels, empty)) > 60, "no filled part of the bar");
    // The finished row's bar is full: its right end is filled too.
    const QRect fullBar = view->visualRect(rowOf(QStringLiteral("finished"))).adjusted(3, 3, -3, -3);
    const QRect fullEnd(fullBar.left() + fullBar.width() * 60 / 100, fullBar.bottom() - 3, fullBar.width() * 35 / 100, 2);
    // The running row's fill is the reference, so no particular colour is demanded.
    QVERIFY2(distance(mean(pixels, fullEnd), mean(pixels, filled)) < 60, "the full bar is not filled");
    QVERIFY(window.grab().save(folder + QStringLiteral("/transfer_view.png")));

    // The sizes match the running row above: 42 MiB of 100 MiB. The two times are one hour apart.
    TransferResumeDialog question(QStringLiteral("holiday.mkv"), 44040192, QDateTime::fromSecsSinceEpoch(1700000000),
                                  104857600, QDateTime::fromSecsSinceEpoch(1700003600), true, false, true, nullptr);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    QVERIFY(question.grab().save(folder + QStringLiteral("/resume_dialog.png")));
}

QTEST_MAIN(TestFileTransferScreen)
#include "tst_filetransferscreen.moc"
