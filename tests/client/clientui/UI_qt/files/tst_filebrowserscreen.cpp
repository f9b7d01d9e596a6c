// The file browser under a private X server: pictures of the icon and the
// details view under <build>/screenshots/, folders first in the rows and
// the folder icon painted where the first row's icon is.
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QtTest>

#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowserroles.h"

namespace {

// Pixels inside rect that differ from the view's own background.
int inked(const QImage& image, const QRect& rect, const QColor& background) {
    // QRect's bottom() and right() name the last row and column inside it, so both loops run with
    // <=. Points outside the image are skipped, so a rect reaching past the edge still gives a
    // count.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) != background) ++count;
    return count;
}

}  // namespace

class TestFileBrowserScreen : public QObject {
    Q_OBJECT

private slots:
    void screenshots();
};

void TestFileBrowserScreen::screenshots() {
    TempSettings settings;
    QTemporaryDir downloads;
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), downloads.path());
    // Without VMX_BINARY_DIR in the environment the pictures go under the system's temporary
    // folder.
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.resize(640, 360);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Files and folders are added alternately and out of alphabetical order, so the row order
    // checked below cannot come from the order of insertion.
    b.addFileEntry(QStringLiteral("zebra.txt"), QStringLiteral("/"), 1234, 1700000000, false, 0);
    b.addFileEntry(QStringLiteral("Music"), QStringLiteral("/"), 0, 1700000000, true, 0);
    b.addFileEntry(QStringLiteral("archive.tar.gz"), QStringLiteral("/"), 1 << 20, 1700000000, false, 0);
    b.addFileEntry(QStringLiteral("Pictures"), QStringLiteral("/"), 0, 1700000000, true, 0);
    b.onListFinished(QStringLiteral("/"));
    QApplication::processEvents();

    // Sorted by name alone, "archive.tar.gz" would be row 0; finding the two folders there shows
    // that they are placed ahead of the files.
    QCOMPARE(b.proxyModel()->index(0, 0).data().toString(), QStringLiteral("Music"));
    QCOMPARE(b.proxyModel()->index(1, 0).data().toString(), QStringLiteral("Pictures"));
    const QModelIndex first = b.proxyModel()->index(0, 0);
    const QRect itemRect = b.fileListView->visualRect(first);
    QVERIFY(!itemRect.isEmpty());
    const QImage icons = b.fileListView->viewport()->grab().toImage();
    // Whatever is painted two pixels in from the bottom right corner counts as background, so the
    // window must stay large enough for four items to leave that corner bare.
    const QColor background = icons.pixelColor(icons.width() - 2, icons.height() - 2);
    // The icon sits in the upper part of the item, above its name.
    const QRect iconRect(itemRect.left(), itemRect.top(), itemRect.width(), itemRect.height() / 2);
    QVERIFY2(inked(icons, iconRect, background) > 20, "no folder icon painted");
    QVERIFY(b.grab().save(folder + QStringLiteral("/filebrowser_icons.png")));

    b.fbViewListButton->click();
    QTRY_VERIFY(b.fileTableView->isVisible());
    QApplication::processEvents();
    // Rows 0 and 1 are the folders, so row 2 is the first file.
    QCOMPARE(b.fileTableView->model()->index(0, 2).data().toString(), QStringLiteral("Directory"));
    QCOMPARE(b.fileTableView->model()->index(2, 2).data().toString(), QStringLiteral("File"));
    const QImage details = b.fileTableView->viewport()->grab().toImage();
    const QRect row0 = b.fileTableView->visualRect(b.fileTableView->model()->index(0, 0));
    // The name stands in the same cell as the icon. Counting at most the left 24 pixels keeps a
    // long name from passing for an icon.
    const QRect folderIcon(row0.left(), row0.top(), qMin(24, row0.width()), row0.height());
    QVERIFY2(inked(details, folderIcon, details.pixelColor(details.width() - 2, details.height() - 2)) > 10,
             "no folder icon in the first row");
    QVERIFY(b.grab().save(folder + QStringLiteral("/filebrowser_details.png")));
}

QTEST_MAIN(TestFileBrowserScreen)
#include "tst_filebrowserscreen.moc"
