// The file browser window offscreen, without a connection: rows, sort and
// filter, counter, names it refuses, menus, settings for the next window,
// answers that arrive after the listing changed, and the transfer records
// it hands to the transfer manager.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStandardItem>
#include <QTableView>
#include <QMimeData>
#include <QTemporaryFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QtTest>

#include <sys/stat.h>

#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowsericoncache.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowserroles.h"
#include "files/filebrowsersupport.h"
#include "files/filebrowserviews.h"
#include "files/filelinks.h"
#include "../foundation/prompttestsupport.h"
#include "foundation/uilog.h"
#include "widgets/urlclicklabel.h"
#include "shell/platform/fakeplatform.h"

namespace {

// The order of the result depends on the model passed: the window's own model gives its stored row
// order, the proxy the sorted and filtered one. Comparing the whole list checks names, count and
// order together.
QStringList shownNames(QAbstractItemModel* model) {
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    return names;
}

// A null menu gives an empty list, so a menu that was never built shows up as a failed comparison
// and not as a crash. Actions without a text, separators among them, would add an empty string to
// the list.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    if (!menu) return texts;
    for (QAction* a : menu->actions()) texts << a->text();
    return texts;
}

// The centre of the entry in viewport coordinates. It is right only once the view has laid out its
// rows, which is why callers show the window and process events first. An unknown name gives the
// point (0, 0), not an error.
QPoint pointOf(QAbstractItemView* view, const QString& name) {
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data().toString() == name) return view->visualRect(index).center();
    }
    return {};
}

// The old selection is cleared first, so what is selected afterwards is exactly the rows named.
// Names are looked up in the proxy: one that is filtered out or misspelled is passed over in
// silence, and a test that relies on it sees a shorter selection.
void select(FileBrowser& b, const QStringList& names) {
    QItemSelectionModel* s = b.fileListView->selectionModel();
    s->clearSelection();
    for (int r = 0; r < b.proxyModel()->rowCount(); ++r) {
        const QModelIndex index = b.proxyModel()->index(r, 0);
        if (names.contains(index.data().toString())) s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The modification time given to most entries. It also serves as the lower bound for the time
// stamped on a folder made during a test, so it must not lie ahead of the clock of the machine
// running the tests.
constexpr uint64 kTime = 1700000000;

}  // namespace

// Qt Test calls the private slots in the order declared and wraps each of them, and each data row,
// in init() and cleanup(). A slot ending in _data is no test itself but fills the table of the
// slot it is named after. The tests build their own windows and drive them by direct calls in
// place of server answers; what a window asks or hands over is read back from m_prompts and
// m_transfers.
class TestFileBrowser : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void validNames_data();
    void validNames();
    void sortPutsFoldersFirst();
    void rowsOfAListing();
    void hostileListedNames_data();
    void hostileListedNames();
    void counter_data();
    void counter();
    void iconsBySuffix();
    void filterAndItsCloseButton();
    void menus();
    void actionsOnARowThatWentDoNothing();
    void windowGoesWhileItsMenuIsOpen();
    void settingsForTheNextWindow();
    void downloadFolderLabelOpensTheFolder();
    void deleteAnswerRemovesByNameInItsFolder();
    void createAndRenameRefuseNames_data();
    void createAndRenameRefuseNames();
    void linesCarryTheConnectionsHandlerId();
    void answersFromAMoveAndANewFolder();
    void downloadRecords();
    void windowGoesWhileADownloadFolderIsChosen_data();
    void windowGoesWhileADownloadFolderIsChosen();
    void uploadDialogTakesRegularFilesOnly();
    void uploadDialogOpensInAFolderWithNoNameFilledIn();
    void lookups();
    void detailsFollowEveryEntry();
    void nameWithALineFeedIsMeasured_data();
    void nameWithALineFeedIsMeasured();
    void pendingDetailsFitOutlivesItsRows();
    void iconSizesFollowTextAndFont();
    void dragPixmaps_data();
    void dragPixmaps();
    void dragEnterMatrix_data();
    void dragEnterMatrix();
    void droppedLocalFilesReachTheGatherer();

private:
    // Must exist before the settings database is first used in a test, since it decides which
    // folder the database opens in.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_downloads;
    // May be reset early by a test that wants the program's own dialogs; the reset in cleanup()
    // then does nothing.
    std::unique_ptr<ScopedPrompts> m_prompts;
    // Shared with the installed seam: the window calls the recorder through the seam, while the
    // test reads the batches and sets the active transfers through this pointer.
    std::shared_ptr<RecordingTransfers> m_transfers;
};

// Runs before each test and each data row, so no setting, queued answer or recorded batch carries
// over. The temporary settings come first: the download folder written below would otherwise land
// in whatever database was configured before.
void TestFileBrowser::init() {
    m_settings = std::make_unique<TempSettings>();
    // Downloads check (and make) their folder: never the real one.
    m_downloads = std::make_unique<QTemporaryDir>();
    // A test that needs another folder overwrites this value before it creates its window, as
    // downloadRecords() does.
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                           m_downloads->path());
    m_prompts = std::make_unique<ScopedPrompts>();
    m_transfers = std::make_shared<RecordingTransfers>();
    TransferManagerSeam::install(m_transfers);
}

// The seam is emptied before the recorder is let go, so no later call can reach it. Windows on a
// test's stack are already gone here, because the test function has returned.
void TestFileBrowser::cleanup() {
    TransferManagerSeam::install(nullptr);
    m_transfers.reset();
    m_prompts.reset();
    // The destructor destroys the database first and then, with its member, the folder the
    // database lives in. The next init() therefore starts with a new database in a new folder.
    m_settings.reset();
    m_downloads.reset();
}

// The two verdicts are independent, and a new name has to pass both. "a>b" is usable but not
// valid, because it holds a forbidden character; ".." is valid but not usable, because no
// character in it is forbidden and yet it cannot name a new entry.
void TestFileBrowser::validNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("usable");
    for (const QString& c : {QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("\""), QStringLiteral("/"),
                             QStringLiteral("\\"), QStringLiteral("*"), QStringLiteral(":"), QStringLiteral("?"),
                             QStringLiteral("|"), QStringLiteral("\n"), QString(QChar(0x00A0))})
        QTest::addRow("forbidden U+%04X", c.at(0).unicode()) << (QStringLiteral("a") + c + QStringLiteral("b")) << false
                                                             << true;
    QTest::newRow("space") << "a b" << true << true;
    QTest::newRow("leading dot") << ".profile" << true << true;
    QTest::newRow("trailing dot") << "x." << true << true;
    // Unlike the line feed in the list above, a lone carriage return passes both checks.
    QTest::newRow("carriage return") << "a\rb" << true << true;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("dot") << "." << true << false;
    QTest::newRow("dot dot") << ".." << true << false;
}

// QTEST compares with the named column of the current data row, so a change in either function
// fails on its own. Both are static and need no window.
void TestFileBrowser::validNames() {
    QFETCH(QString, name);
    QTEST(FileBrowser::isValidFileName(name), "valid");
    QTEST(FileBrowser::isUsableNewName(name), "usable");
}

// Grouping follows the sort direction. Ascending by name gives the folders alpha and beta, then
// the files Alpha and Zeta; descending is the exact reverse, so the folders end up last. The names
// differ in case on purpose, to show that a folder "alpha" and a file "Alpha" are two entries.
void TestFileBrowser::sortPutsFoldersFirst() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    // The testers listen to the models' signals and report a broken model contract as a test
    // failure. They have to be attached before the first entry is added, or those insertions go
    // unchecked.
    QAbstractItemModelTester modelTester(b.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(b.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    b.addFileEntry(QStringLiteral("Zeta"), QStringLiteral("/"), 1, kTime, false, 0);
    b.addFileEntry(QStringLiteral("beta"), QStringLiteral("/"), 0, kTime, true, 0);
    b.addFileEntry(QStringLiteral("Alpha"), QStringLiteral("/"), 1, kTime, false, 0);
    b.addFileEntry(QStringLiteral("alpha"), QStringLiteral("/"), 0, kTime, true, 0);
    b.proxyModel()->sort(0, Qt::AscendingOrder);
    QCOMPARE(shownNames(b.proxyModel()), QStringList({"alpha", "beta", "Alpha", "Zeta"}));
    b.proxyModel()->sort(0, Qt::DescendingOrder);
    QCOMPARE(shownNames(b.proxyModel()), QStringList({"Zeta", "Alpha", "beta", "alpha"}));
    // Other columns do not group folders.
    b.proxyModel()->sort(1, Qt::AscendingOrder);
    QCOMPARE(b.proxyModel()->index(0, 0).data(fbrole::Size).toULongLong(), 0u);
}

// Five entries are offered and three stay: "other" belongs to another folder, and the second
// "a.txt" is a repeat that neither adds a row nor changes the first, whose size remains 2048.
// Names are compared by case, so "A.txt" is a row of its own and "big" lands in row 2.
void TestFileBrowser::rowsOfAListing() {
    FileBrowser b(1, 2, QStringLiteral("/docs"), nullptr);
    QAbstractItemModelTester tester(b.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    b.addFileEntry(QStringLiteral("other"), QStringLiteral("/"), 1, kTime, false, 0);  // another folder's
    b.addFileEntry(QStringLiteral("a.txt"), QStringLiteral("/docs"), 2048, kTime, false, 100);
    b.addFileEntry(QStringLiteral("a.txt"), QStringLiteral("/docs"), 1, kTime, false, 0);  // twice
    b.addFileEntry(QStringLiteral("A.txt"), QStringLiteral("/docs"), 1, kTime, false, 0);  // case differs
    // The largest 64-bit value as size, time and unfinished size: the numbers must come back
    // unshortened, and the date column must still show some text.
    b.addFileEntry(QStringLiteral("big"), QStringLiteral("/docs"), std::numeric_limits<quint64>::max(),
                   std::numeric_limits<quint64>::max(), false, std::numeric_limits<quint64>::max());
    QCOMPARE(b.model()->rowCount(), 3);
    const QStandardItem* a = b.model()->item(0, 0);
    QCOMPARE(a->text(), QStringLiteral("a.txt"));
    QCOMPARE(a->data(fbrole::Size).toULongLong(), 2048u);
    QCOMPARE(a->data(fbrole::Name).toString(), QStringLiteral("a.txt"));
    QCOMPARE(a->data(fbrole::Folder).toString(), QStringLiteral("/docs"));
    QCOMPARE(a->data(fbrole::Incomplete).toULongLong(), 100u);
    QVERIFY(a->isEditable() && a->isDragEnabled() && !a->isDropEnabled());
    QCOMPARE(b.model()->item(0, 2)->text(), QStringLiteral("File"));
    // The size column carries the plain number beside its text, so sizes can be ordered by value.
    // As text, "10" would sort before "9".
    QCOMPARE(b.model()->item(0, 1)->data(fbrole::SortKey).toULongLong(), 2048u);
    const QStandardItem* big = b.model()->item(2, 0);
    QCOMPARE(big->data(fbrole::Size).toULongLong(), std::numeric_limits<quint64>::max());
    QVERIFY(!b.model()->item(2, 3)->text().isEmpty());
    // getFileSize() prefers a nonzero unfinished size to the full one, as lookups() shows; here
    // both are the same maximum, which must survive the lookup too.
    QCOMPARE(b.getFileSize(QStringLiteral("big")), std::numeric_limits<quint64>::max());
}

// Names as a server might list them. A refused name gets no row at all; a shown one keeps its text
// unchanged, however odd it looks. The rule is about whether the name can address exactly one
// entry of the folder, not about how it reads.
void TestFileBrowser::hostileListedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("empty") << "" << false;
    // Decoding replaces the broken bytes with replacement characters, so the resulting string no
    // longer spells the name the server holds, and a request made from it would ask for something
    // else.
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("a\xff\xfe") << false;
    QTest::newRow("64 KiB") << QString(65536, QLatin1Char('n')) << true;
    QTest::newRow("right-to-left override") << QString::fromUtf8("abc\u202Etxt.exe") << true;
    // A "/" cannot be part of one entry's name: every request made from it
    // would address another path.
    QTest::newRow("markup with a slash") << "<b>x</b>" << false;
    QTest::newRow("chat markup with a slash") << "x[/URL][URL=javascript:y]z" << false;
    QTest::newRow("markup") << "<b>x<b>&amp;" << true;
    QTest::newRow("chat markup") << "x[URL=javascript:y]z[URL]" << true;
    // A question mark is refused in a new name, see validNames_data(), but an entry that already
    // carries one is listed. The rule for listed names is the looser of the two.
    QTest::newRow("question mark") << "a?b" << true;
}

// The entry is added as a folder, because a folder's name becomes part of a local path when it is
// downloaded. After the row itself is checked, the name is followed through selection and download
// into the transfer record.
void TestFileBrowser::hostileListedNames() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.addFileEntry(name, QStringLiteral("/"), 5, kTime, true, 0);
    QCOMPARE(b.model()->rowCount(), shown ? 1 : 0);
    if (!shown) return;
    QStandardItem* item = b.model()->item(0, 0);
    QCOMPARE(item->text(), name);
    // Qt shows a tool tip that looks like markup as rich text, so a raw "<" from a listed name
    // must not reach it.
    QVERIFY(!item->toolTip().contains(QLatin1Char('<')));
    // Folders are listed later as names below the download folder: only as
    // one component.
    m_transfers->batches.clear();
    select(b, {name});
    b.onDownload();
    QCOMPARE(m_transfers->batches.size(), 1);
    const TransferItem r = m_transfers->batches.at(0).records.at(0);
    // A folder's source ends in a slash, which sets its record apart from that of a file.
    QCOMPARE(r.source, QStringLiteral("/") + name + QStringLiteral("/"));
    QVERIFY(r.targetFolder.startsWith(QDir::fromNativeSeparators(b.downloadDirectory()) + QLatin1Char('/')));
    // Two slashes more than the download folder: one before the name and one at the end. With
    // "/tmp/dl" (2 slashes) and the name "x" the target is "/tmp/dl/x/" (4). A name that split
    // into several path components would raise the count.
    QCOMPARE(r.targetFolder.count(QLatin1Char('/')), QDir::fromNativeSeparators(b.downloadDirectory()).count('/') + 2);
}

// A kind with no entries is left out of the text together with the "and"; with neither folders nor
// files the text is empty.
void TestFileBrowser::counter_data() {
    QTest::addColumn<int>("dirs");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << 3 << 2 << "3 directory(s) and 2 file(s)";
    QTest::newRow("files only") << 0 << 2 << "2 file(s)";
    QTest::newRow("folders only") << 1 << 0 << "1 directory(s)";
    QTest::newRow("empty") << 0 << 0 << "";
}

void TestFileBrowser::counter() {
    QFETCH(int, dirs);
    QFETCH(int, files);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    for (int i = 0; i < dirs; ++i) b.addFileEntry(QStringLiteral("d%1").arg(i), QStringLiteral("/"), 0, kTime, true, 0);
    for (int i = 0; i < files; ++i) b.addFileEntry(QStringLiteral("f%1").arg(i), QStringLiteral("/"), 1, kTime, false, 0);
    // Stands in for the server's message that the listing has ended; the label is read after it.
    b.onListFinished(QStringLiteral("/"));
    QTEST(b.counterLabel->text(), "text");
    // The window is never shown here, so isVisible() would be false in every row. isVisibleTo()
    // tells whether the label would show if the window did.
    QCOMPARE(b.counterLabel->isVisibleTo(&b), dirs + files > 0);
    QVERIFY(!b.fbDirUpButton->isEnabled());  // at the root
}

// Icons are compared by cacheKey(), which copies of one icon share: an equal key on the second
// request means the remembered icon was handed out. Suffixes are kept by exact case, so ".txt"
// does not answer for ".TXT".
void TestFileBrowser::iconsBySuffix() {
    FakePlatform platform;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    platform.icon = QIcon(red);
    platform::setHelpers(&platform);
    FileBrowserIconCache* cache = FileBrowserIconCache::instance();
    const QIcon a = cache->fileIcon(QStringLiteral(".txt"));
    QVERIFY(cache->isCached(QStringLiteral(".txt")));
    QCOMPARE(cache->fileIcon(QStringLiteral(".txt")).cacheKey(), a.cacheKey());
    QVERIFY(!cache->isCached(QStringLiteral(".TXT")));
    cache->fileIcon(QStringLiteral(".TXT"));
    QVERIFY(cache->isCached(QStringLiteral(".TXT")));
    // No suffix, or none known to the system: the generic icon, not cached.
    platform.icon = QIcon();
    // The platform now returns a null icon. The cache falls back to the generic file icon and
    // remembers nothing for the suffix, so the fallback is not mistaken for an icon of its own.
    const QIcon none = cache->fileIcon(QStringLiteral(".unknownsuffix"));
    QVERIFY(!cache->isCached(QStringLiteral(".unknownsuffix")));
    QCOMPARE(none.cacheKey(), cache->typeIcon(QFileIconProvider::File).cacheKey());
    // The fake lives on this function's stack, so the global pointer to it has to be cleared
    // before it goes.
    platform::setHelpers(nullptr);
}

void TestFileBrowser::filterAndItsCloseButton() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    // isVisible() on a child is true only while its window is shown, so the checks on the search
    // frame need a shown window.
    b.show();
    for (const char* n : {"report.pdf", "notes.txt", "xreport"}) b.addFileEntry(n, QStringLiteral("/"), 1, kTime, false, 0);
    QVERIFY(!b.searchFrame->isVisible());
    b.fbFilterButton->click();
    QVERIFY(b.searchFrame->isVisible());
    b.searchLineEdit->setText(QStringLiteral("REPORT"));
    QCOMPARE(b.proxyModel()->rowCount(), 2);  // anywhere in the name, any case
    // Closing must empty the text as well as hide the frame. Otherwise the filter would go on
    // hiding "notes.txt" with no field in sight to explain it; the row count going from 2 back to
    // 3 proves it is lifted.
    b.searchCloseButton->click();
    QVERIFY(!b.searchFrame->isVisible());
    QCOMPARE(b.searchLineEdit->text(), QString());
    QCOMPARE(b.proxyModel()->rowCount(), 3);
}

// The test inspects the menu kept in m_lastMenu after onContextMenu() has returned. The switch
// belongs to the class, not to the window, so it has to be set back at the end:
// windowGoesWhileItsMenuIsOpen() counts on menus that really show.
void TestFileBrowser::menus() {
    FileBrowser::setRunMenusForTesting(false);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.resize(600, 400);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.addFileEntry(QStringLiteral("folder"), QStringLiteral("/"), 0, kTime, true, 0);
    b.addFileEntry(QStringLiteral("file"), QStringLiteral("/"), 1, kTime, false, 0);
    b.onListFinished(QStringLiteral("/"));
    // Lets the view lay out the new rows; before that, pointOf() could compute a point that misses
    // them.
    QApplication::processEvents();
    // The far corner of a 600 x 400 window, away from the two entries, so this is the menu of the
    // empty area.
    b.onContextMenu(QPoint(590, 390));
    QCOMPARE(menuTexts(b.m_lastMenu), QStringList({"Upload Files", "Create Folder", "Refresh"}));
    b.onContextMenu(pointOf(b.fileListView, QStringLiteral("folder")));
    QCOMPARE(menuTexts(b.m_lastMenu), QStringList({"Open", "Download All", "Rename", "Copy URL", "Delete"}));
    // The bold entry depends on what was clicked: Open for a folder, Download for a file, which
    // has no Open at all.
    QVERIFY(b.m_actionOpen->font().bold());
    b.onContextMenu(pointOf(b.fileListView, QStringLiteral("file")));
    QCOMPARE(menuTexts(b.m_lastMenu), QStringList({"Download", "Rename", "Copy URL", "Delete"}));
    QVERIFY(b.m_actionDownload->font().bold());
    FileBrowser::setRunMenusForTesting(true);
}

// The actions belong to the entry the menu was opened on, not to a row number. "gone" is removed
// and "new" takes its place as row 0 and as a folder, so an action that had kept the number would
// rename, open or copy the wrong entry.
void TestFileBrowser::actionsOnARowThatWentDoNothing() {
    FileBrowser::setRunMenusForTesting(false);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.resize(600, 400);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.addFileEntry(QStringLiteral("gone"), QStringLiteral("/"), 0, kTime, true, 0);
    QApplication::processEvents();
    b.onContextMenu(pointOf(b.fileListView, QStringLiteral("gone")));
    // A listing arrives while the menu is open.
    b.removeFileEntry(QStringLiteral("gone"), QStringLiteral("/"));
    b.addFileEntry(QStringLiteral("new"), QStringLiteral("/"), 0, kTime, true, 0);
    b.m_actionRename->trigger();
    b.m_actionOpen->trigger();
    b.m_actionCopyURL->trigger();
    // An Open that hit the new row would have moved the window to "/new".
    QCOMPARE(b.currentPath(), QStringLiteral("/"));
    QCOMPARE(m_prompts->answers.beeps, 0);
    // No inline editor is open on the current entry, so Rename did not start on the row that took
    // the old one's place.
    QVERIFY(!b.fileListView->indexWidget(b.fileListView->currentIndex()));
    FileBrowser::setRunMenusForTesting(true);
}

// The window is created on the heap because closing it deletes it. The guards turn null when their
// objects are destroyed, which lets the test check both window and menu without touching freed
// memory.
void TestFileBrowser::windowGoesWhileItsMenuIsOpen() {
    auto* b = new FileBrowser(1, 2, QStringLiteral("/"), nullptr);
    const QPointer<FileBrowser> guard(b);
    b->resize(600, 400);
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(b));
    // Only so that a menu holding its own loop cannot hang the test.
    QTimer::singleShot(0, qApp, [] {
        // If onContextMenu() returns without running events, this has not fired yet and the menu
        // is still visible below. It can fire later, during the wait for the window, when no popup
        // may be left; hence the null check.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    b->onContextMenu(QPoint(590, 390));
    // Copied out now, because the window can no longer be asked once it has been closed.
    const QPointer<QMenu> menu = b->m_lastMenu;
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    // The channel is deleted while the menu shows.
    b->close();
    // Deletion may come through the event loop and not inside close(), so the test polls for it.
    // The menu is checked afterwards and must have gone with its window.
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    QVERIFY(!menu);
}

void TestFileBrowser::settingsForTheNextWindow() {
    {
        // The inner scope destroys this window before the next one is built, so the next one can
        // know the view and the sorting only from the stored settings.
        FileBrowser first(1, 2, QStringLiteral("/"), nullptr);
        QVERIFY(first.fileTableView->isHidden());  // a fresh installation shows icons
        QCOMPARE(first.fileTableView->horizontalHeader()->sortIndicatorSection(), 0);
        first.fbViewListButton->click();
        QVERIFY(first.fileListView->isHidden());
        first.fileTableView->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    }
    // Another channel of the same connection: the view mode and the sorting are kept for browsers
    // in general, not for each channel.
    FileBrowser next(1, 5, QStringLiteral("/"), nullptr);
    QVERIFY(next.fileListView->isHidden());
    QVERIFY(next.fbViewListButton->isChecked());
    QCOMPARE(next.fileTableView->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(next.fileTableView->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A stored mode that names no view. The window falls back to icons and also writes 0 back, so
    // the odd value does not stay in the settings.
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("ViewMode"), 7);
    FileBrowser odd(1, 6, QStringLiteral("/"), nullptr);
    QVERIFY(odd.fileTableView->isHidden());
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("FileTransfer"), QStringLiteral("ViewMode")).toInt(), 0);
}

void TestFileBrowser::downloadFolderLabelOpensTheFolder() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    // The window declares the label by a base type; the cast both checks the real type and gives
    // access to url().
    auto* label = dynamic_cast<UrlClickLabel*>(b.directoryLabel);
    QVERIFY(label);
    QVERIFY(dynamic_cast<UrlClickLabel*>(b.counterLabel));
    const QUrl folder = QUrl::fromLocalFile(m_downloads->path());
    QCOMPARE(label->url(), folder);
    QCOMPARE(label->text(), QDir::toNativeSeparators(m_downloads->path()));

    // One click opens the local folder once, although the label itself
    // opens no file links.
    QTest::mouseClick(label, Qt::LeftButton);
    // Comparing the whole list checks the address and that one click opened it a single time. The
    // empty list of questions below shows that a successful opening asks nothing.
    QCOMPARE(m_prompts->answers.opened, QList<QUrl>{folder});
    QVERIFY(m_prompts->answers.asked.isEmpty());

    // Refused by the desktop: the window asks whether to change the folder.
    m_prompts->answers.openSucceeds = false;
    QTest::mouseClick(label, Qt::LeftButton);
    // The double answers this question with no, so the list ends here. A yes would have led on to
    // the folder dialog and put its caption behind this entry.
    QCOMPARE(m_prompts->answers.asked, QStringList{QStringLiteral("change folder")});
}

// The answer to a deletion comes later than the request, when the rows may have changed. It
// therefore has to be matched by folder and name, never by a row remembered from the time of the
// request.
void TestFileBrowser::deleteAnswerRemovesByNameInItsFolder() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    for (const char* n : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"})
        b.addFileEntry(n, QStringLiteral("/"), 1, kTime, false, 0);
    QString message;
    const QString code;
    const ECBData ok{message, 0, nullptr, code};
    const ECBData refused{message, 0x0a08, nullptr, code};
    // With an error code nothing was deleted on the server, so the row of r1 has to stay.
    b.onDeleteFilesFinished(refused, QStringLiteral("/"), {QStringLiteral("r1")});
    QCOMPARE(b.model()->rowCount(), 8);
    // The names come in no particular order. Removing r1 moves every later row up by one, so row
    // numbers collected beforehand would hit the wrong entries: r4 would be at row 3 by then.
    b.onDeleteFilesFinished(ok, QStringLiteral("/"), {QStringLiteral("r7"), QStringLiteral("r1"), QStringLiteral("r4")});
    QCOMPARE(shownNames(b.model()), QStringList({"r0", "r2", "r3", "r5", "r6"}));
    // The listing was refreshed before the answer came: other rows stay.
    b.setDirectory(QStringLiteral("/"));
    for (const char* n : {"n0", "n1", "n2"}) b.addFileEntry(n, QStringLiteral("/"), 1, kTime, false, 0);
    // r0 was the first row of the old listing, and n0 is the first row now. Since no entry is
    // called r0 any more, all three rows stay.
    b.onDeleteFilesFinished(ok, QStringLiteral("/"), {QStringLiteral("r0")});
    QCOMPARE(b.model()->rowCount(), 3);
    // An answer about another folder removes nothing here.
    b.onDeleteFilesFinished(ok, QStringLiteral("/x"), {QStringLiteral("n1")});
    QCOMPARE(b.model()->rowCount(), 3);
}

// The details view is sized as the entries come, not only at the end of
// a listing: while entries arrive a pending fit leaves the size, type and
// date columns as wide as their contents and the name column stretching;
// each new row is fitted at once. Fitting every column per entry cost
// entries x rows, so the columns wait for the pending fit, and the end of
// the listing fits them at once.
// Rows of plain one-line text take the height measured once for their
// icon. A line feed is Latin-1 too, but makes the name two lines: such a
// row was cut to one line when a plain row came first, and made every later
// row two lines high when it came first itself.
void TestFileBrowser::nameWithALineFeedIsMeasured_data() {
    QTest::addColumn<QStringList>("names");
    const QString twoLines = QStringLiteral("two\nlines.txt");
    QTest::newRow("after a plain row") << QStringList{QStringLiteral("a.txt"), twoLines, QStringLiteral("b.txt")};
    QTest::newRow("as the first row") << QStringList{twoLines, QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    // This name holds a line feed too, so the test counts its row among the two-line ones.
    QTest::newRow("carriage return and line feed")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("dos\r\nname.txt"), QStringLiteral("b.txt")};
}

// Each height is compared with a fresh measurement, whatever order the rows came in, and then the
// two kinds with each other, so that measuring every row alike cannot pass.
void TestFileBrowser::nameWithALineFeedIsMeasured() {
    QFETCH(QStringList, names);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    QTableView* table = b.fileTableView;
    for (const QString& name : names) b.addFileEntry(name, QStringLiteral("/"), 3, kTime, false, 0);
    int oneLine = -1, twoLines = -1;
    for (int row = 0; row < b.proxyModel()->rowCount(); ++row) {
        const QString name = b.proxyModel()->index(row, 0).data().toString();
        // The larger of the contents' height and the row header's, which is how Qt fits a row to
        // its contents. The cast is needed because QTableView makes sizeHintForRow() protected,
        // while its base class has it public.
        QCOMPARE(table->rowHeight(row), qMax(static_cast<QAbstractItemView*>(table)->sizeHintForRow(row),
                                             table->verticalHeader()->sectionSizeHint(row)));
        (name.contains(QLatin1Char('\n')) ? twoLines : oneLine) = table->rowHeight(row);
    }
    // Both start at -1, so the test also fails when no two-line row was met at all.
    QVERIFY2(twoLines > oneLine, qPrintable(QStringLiteral("%1 %2").arg(twoLines).arg(oneLine)));
}

void TestFileBrowser::detailsFollowEveryEntry() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    QTableView* table = b.fileTableView;
    QHeaderView* header = table->horizontalHeader();
    // 77 and, below, 333 are marker sizes that the real contents are not expected to need. A row
    // or column that still has its marker has not been fitted.
    table->verticalHeader()->setDefaultSectionSize(77);
    for (int c = 1; c <= 3; ++c) header->resizeSection(c, 333);
    // Tells whether columns 1 to 3 already have the width of their contents: each is fitted again
    // and must not change. The call resizes what it checks, so after a false result the columns no
    // longer show the state that failed.
    const auto fitted = [&] {
        for (int c = 1; c <= 3; ++c) {
            const int width = table->columnWidth(c);
            table->resizeColumnToContents(c);
            if (table->columnWidth(c) != width || width == 333) return false;
            if (header->sectionResizeMode(c) != QHeaderView::Fixed) return false;
        }
        return header->sectionResizeMode(0) == QHeaderView::Stretch && !header->stretchLastSection();
    };
    b.addFileEntry(QStringLiteral("first.txt"), QStringLiteral("/"), 123456789, kTime, false, 0);
    // Read without returning to the event loop, so the row was fitted while the entry was being
    // added.
    QVERIFY(table->rowHeight(0) != 77);
    // Not per entry: the columns wait for the pending fit ...
    QVERIFY(b.detailsFitPending());
    QCOMPARE(table->columnWidth(1), 333);
    // ... which comes while the listing is still arriving.
    QTRY_VERIFY(!b.detailsFitPending());
    for (int c = 1; c <= 3; ++c) QVERIFY2(table->columnWidth(c) != 333, qPrintable(QString::number(c)));
    QVERIFY(fitted());
    b.addFileEntry(QStringLiteral("second"), QStringLiteral("/"), 0, kTime, true, 0);
    QCOMPARE(table->rowHeight(1), table->rowHeight(0));
    // Every row as high as its contents, those of other scripts included
    // (they may be drawn from a fallback font of another height).
    b.addFileEntry(QString::fromUtf8("\u540d\u524d.txt"), QStringLiteral("/"), 7, kTime, false, 0);
    b.addFileEntry(QString::fromUtf8("\u0627\u0633\u0645"), QStringLiteral("/"), 0, kTime, true, 0);
    b.addFileEntry(QStringLiteral("plain.txt"), QStringLiteral("/"), 3, kTime, false, 0);
    for (int row = 0; row < b.proxyModel()->rowCount(); ++row)
        QCOMPARE(table->rowHeight(row),
                 qMax(static_cast<QAbstractItemView*>(table)->sizeHintForRow(row),
                      table->verticalHeader()->sectionSizeHint(row)));
    // The end of the listing fits what is pending at once.
    for (int c = 1; c <= 3; ++c) header->resizeSection(c, 333);
    // The new entry leaves a fit pending again. No event runs between here and the checks after
    // onListFinished(), so it is that call itself that fits the columns and clears the pending
    // state, not the timer.
    b.addFileEntry(QStringLiteral("third"), QStringLiteral("/"), 1, kTime, false, 0);
    QVERIFY(b.detailsFitPending());
    b.onListFinished(QStringLiteral("/"));
    QVERIFY(!b.detailsFitPending());
    QVERIFY(fitted());
}

// A fit still pending when a refresh clears the rows runs over the rows
// there are then; one pending when the window goes never runs.
void TestFileBrowser::pendingDetailsFitOutlivesItsRows() {
    // On the heap, so that the window can be deleted at a chosen moment while a fit is pending.
    auto* b = new FileBrowser(1, 2, QStringLiteral("/"), nullptr);
    b->addFileEntry(QStringLiteral("a.txt"), QStringLiteral("/"), 1, kTime, false, 0);
    QVERIFY(b->detailsFitPending());
    b->setDirectory(QStringLiteral("/sub"));
    QCOMPARE(b->model()->rowCount(), 0);
    // The fit that was due for "a.txt" now runs over an empty model and must still end the pending
    // state; if it did not, the next entry could not be seen to start a new one.
    QTRY_VERIFY(!b->detailsFitPending());
    b->addFileEntry(QStringLiteral("b.txt"), QStringLiteral("/sub"), 1, kTime, false, 0);
    QVERIFY(b->detailsFitPending());
    delete b;
    // Past the interval: nothing of the window may run now (AddressSanitizer
    // reports a fit that touches the freed window).
    QTest::qWait(3 * FileBrowser::kDetailsFitIntervalMs);
}

// The icon view measures every item again whenever rows come, so its
// delegate remembers sizes; a size must still follow the item's own text
// and the view's font.
void TestFileBrowser::iconSizesFollowTextAndFont() {
    // A short name and a long one that wraps, so their sizes have to differ and one remembered
    // size cannot serve both.
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.addFileEntry(QStringLiteral("a"), QStringLiteral("/"), 1, kTime, false, 0);
    b.addFileEntry(QStringLiteral("a rather long name that wraps.txt"), QStringLiteral("/"), 1, kTime, false, 0);
    QAbstractItemDelegate* delegate = b.fileListView->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(b.fileListView);
    option.decorationSize = b.fileListView->iconSize();
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignHCenter;
    option.features = QStyleOptionViewItem::WrapText;
    // A plain delegate without a memory, used as the reference: it measures anew on every call.
    QStyledItemDelegate unremembered;
    // The expected size, with the limits the view's delegate applies. They are not a simple cap: a
    // width of 119 stays 119, while 120 or more becomes 110; likewise a height of 79 stays, and 80
    // or more becomes 70.
    const auto measured = [&](const QModelIndex& index) {
        QSize size = unremembered.sizeHint(option, index);
        if (size.width() >= 120) size.setWidth(110);
        if (size.height() >= 80) size.setHeight(70);
        return size;
    };
    for (int round = 0; round < 2; ++round) {
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = b.proxyModel()->index(row, 0);
            QCOMPARE(delegate->sizeHint(option, index), measured(index));
            // The same question again: the first call may measure and remember, the second may
            // answer from memory, and both must agree with the reference.
            QCOMPARE(delegate->sizeHint(option, index), measured(index));
        }
        QVERIFY(delegate->sizeHint(option, b.proxyModel()->index(0, 0)) !=
                delegate->sizeHint(option, b.proxyModel()->index(1, 0)));
        // The second round asks for the same names in a font twice as large. Sizes remembered by
        // text alone would now be wrong.
        option.font.setPointSizeF(option.font.pointSizeF() * 2);
    }
}

// The names cover both rules of validNames_data(): the empty name and the dots fail as unusable,
// the others for a forbidden character. Creating a folder refuses each of them; renaming treats
// the empty one apart.
void TestFileBrowser::createAndRenameRefuseNames_data() {
    QTest::addColumn<QString>("name");
    // A name cleared in the editor is no rename at all: nothing is asked of
    // the server, nothing sounds, the entry keeps the empty text.
    QTest::addColumn<bool>("renameIgnored");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("no-break space") << QString::fromUtf8("a\u00a0b") << false;
    QTest::newRow("line feed") << "a\nb" << false;
}

// Every "FileBrowser" line names the connection of its browser: without
// the id a log of several servers could not tell them apart.
void TestFileBrowser::linesCarryTheConnectionsHandlerId() {
    // The handler id 7 differs from the channel id 2, so a line carrying the wrong one of the two
    // would be noticed.
    FileBrowser b(7, 2, QStringLiteral("/"), nullptr);
    QStringList lines;
    uilog::setHandlerObserverForTesting(
        [&lines](int, const QString& text, const QString& channel, unsigned long long handler) {
            if (channel == QLatin1String("FileBrowser"))
                lines << channel + QLatin1Char('|') + QString::number(handler) + QLatin1Char('|') + text;
        });
    // The observer holds a reference to the local list, so it has to be removed on every way out,
    // including the early return of a failed comparison.
    auto unobserve = qScopeGuard([] { uilog::setHandlerObserverForTesting({}); });
    // Three refusals follow, one for each way a name comes in: from a listing, from the prompt for
    // a new folder, and from an edited entry. The exact list at the end also shows that each
    // writes one line.
    b.addFileEntry(QStringLiteral(".."), QStringLiteral("/"), 1, kTime, false, 0);
    m_prompts->answers.texts.enqueue({true, QStringLiteral("a/b")});
    b.onCreateDirectory();
    b.addFileEntry(QStringLiteral("old"), QStringLiteral("/"), 1, kTime, false, 0);
    // Changing the item's text is what committing the inline editor does to the model, so it sets
    // off the rename check.
    b.model()->item(0, 0)->setText(QStringLiteral("x/y"));
    QCOMPARE(lines, (QStringList{QStringLiteral("FileBrowser|7|Listed name refused: .."),
                                 QStringLiteral("FileBrowser|7|Folder name contains invalid characters"),
                                 QStringLiteral("FileBrowser|7|New name contains an invalid character.")}));
}

// The row keeps its true name in the Name role while its text is being edited, which gives a
// refused rename something to go back to. The entry is tested with the data row's name first, then
// with a name already taken.
void TestFileBrowser::createAndRenameRefuseNames() {
    QFETCH(QString, name);
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.addFileEntry(QStringLiteral("old"), QStringLiteral("/"), 1, kTime, false, 0);
    b.addFileEntry(QStringLiteral("taken"), QStringLiteral("/"), 1, kTime, false, 0);
    m_prompts->answers.texts.enqueue({true, name});
    b.onCreateDirectory();
    QCOMPARE(m_prompts->answers.asked, QStringList({"Create Folder"}));
    QCOMPARE(m_prompts->answers.beeps, 1);
    QFETCH(bool, renameIgnored);
    QStandardItem* item = b.model()->item(0, 0);
    QStringList logged;
    uilog::setObserverForTesting([&logged](int, const QString& text, const QString&) { logged << text; });
    auto unobserve = qScopeGuard([] { uilog::setObserverForTesting({}); });
    item->setText(name);
    // Traced for "a:b": the text returns to "old", the beeps go from 1 to 2 and a line is logged.
    // For the empty name the text stays empty, the beeps stay at 1 and nothing is logged.
    QCOMPARE(item->text(), renameIgnored ? QString() : QStringLiteral("old"));
    QCOMPARE(m_prompts->answers.beeps, renameIgnored ? 1 : 2);
    QCOMPARE(logged.isEmpty(), renameIgnored);
    // The count so far is 1 or 2 depending on the data row, so the next beep is measured against
    // it.
    const int beeps = m_prompts->answers.beeps;
    item->setText(QStringLiteral("taken"));  // another entry's name
    // This holds after the ignored empty name as well: the text was empty by then, but the entry
    // was still "old".
    QCOMPARE(item->text(), QStringLiteral("old"));
    QCOMPARE(item->data(fbrole::Name).toString(), QStringLiteral("old"));
    QCOMPARE(m_prompts->answers.beeps, beeps + 1);
}

// These answers carry a path, and the window takes up just what lies directly in its own folder.
// "/a/new" adds a row to the window showing "/a"; "/b/other" adds none.
void TestFileBrowser::answersFromAMoveAndANewFolder() {
    FileBrowser b(1, 2, QStringLiteral("/a"), nullptr);
    QString message;
    const QString code;
    const ECBData ok{message, 0, nullptr, code};
    b.onCreateDirectoryFinished(ok, QStringLiteral("/a/new"));
    QCOMPARE(b.model()->rowCount(), 1);
    QVERIFY(b.model()->item(0, 0)->data(fbrole::IsDir).toBool());
    // The answer brings no time with it, so the window stamps the new folder itself.
    QVERIFY(b.model()->item(0, 0)->data(fbrole::DateTime).toULongLong() >= kTime);
    b.onCreateDirectoryFinished(ok, QStringLiteral("/b/other"));  // another folder
    QCOMPARE(b.model()->rowCount(), 1);
    // "x" in the root became "y" in the shown folder. It was not listed here before, so the row is
    // built from the size and time that come with the answer.
    b.onMoveFileFinished(ok, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("/"), QStringLiteral("/a"), 9, 5,
                         false, 0);
    QCOMPARE(shownNames(b.model()), QStringList({"new", "y"}));
    b.onDirectoryCreated(QStringLiteral("/a/up"), 1, 3);  // another channel
    QCOMPARE(b.model()->rowCount(), 2);
    // Server 1 and channel 2 are those of this window; the call above had the same path but
    // channel 3 and was ignored.
    b.onDirectoryCreated(QStringLiteral("/a/up"), 1, 2);
    QCOMPARE(b.model()->rowCount(), 3);
}

// Four entries are selected and two records come out. f.bin is recorded with what is there of it,
// sub as a folder; g.bin is left out because its transfer is running, and the folder with a
// backslash in its name yields no record either.
void TestFileBrowser::downloadRecords() {
    QTemporaryDir downloads;
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), downloads.path());
    FileBrowser b(1, 2, QStringLiteral("/docs"), nullptr);
    b.addFileEntry(QStringLiteral("f.bin"), QStringLiteral("/docs"), 100, 11, false, 40);
    b.addFileEntry(QStringLiteral("g.bin"), QStringLiteral("/docs"), 7, 12, false, 0);
    b.addFileEntry(QStringLiteral("sub"), QStringLiteral("/docs"), 0, 13, true, 0);
    b.addFileEntry(QStringLiteral("a\\b"), QStringLiteral("/docs"), 0, 14, true, 0);
    // The key is built as the recorder builds it, from the remote path and the local folder. The
    // folder needs its closing slash here, or the lookup would miss and g.bin would be downloaded
    // twice.
    m_transfers->active.insert(QStringLiteral("/docs/g.bin|") + downloads.path() + QLatin1Char('/'));
    select(b, {"f.bin", "g.bin", "sub", "a\\b"});
    b.onDownload();
    QCOMPARE(m_transfers->batches.size(), 1);
    const QList<TransferItem> r = m_transfers->batches.at(0).records;
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).source, QStringLiteral("/docs/f.bin"));
    // A file's record has the download folder as it is stored; a folder's record has its own name
    // and a closing slash added, as checked below.
    QCOMPARE(r.at(0).targetFolder, downloads.path());
    QCOMPARE(r.at(0).size, 40);  // the unfinished part
    QCOMPARE(r.at(0).dateTime, 11u);
    QVERIFY(!r.at(0).upload);
    QCOMPARE(r.at(1).source, QStringLiteral("/docs/sub/"));
    QCOMPARE(r.at(1).targetFolder, downloads.path() + QStringLiteral("/sub/"));
    QCOMPARE(r.at(1).size, 0);
    QCOMPARE(r.at(1).dateTime, 13u);
    // The walk gets the folder's path without the closing slash that its record carries.
    QCOMPARE(m_transfers->recursiveFolders, QStringList({"/docs/sub"}));
    // A recursive download still listing: the notice, no second walk.
    m_transfers->recursiveChannel = 2;
    // Emptied so that a second walk would leave a trace.
    m_transfers->recursiveFolders.clear();
    select(b, {"sub"});
    b.onDownload();
    QCOMPARE(m_prompts->answers.asked.last(), QStringLiteral("Information"));
    QVERIFY(m_transfers->recursiveFolders.isEmpty());
}

// The download folder cannot be written: the user is asked for another one,
// and the window (its tab, its connection) may go while the folder dialog
// is open. The chosen folder then belongs to no window.
namespace {
// Deletes the browser window from inside the folder dialog, while the window's own method is still
// on the call stack. Whatever that method does after the dialog has to cope with the window being
// gone.
class ClosingFolderPrompt : public PromptDouble {
public:
    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) const override {
        // The answer is fetched first, because the parent passed on may be the window or belong to
        // it.
        const QString answer = PromptDouble::chooseFolder(parent, title, start);
        delete window.data();
        return answer;
    }
    // Turns null when the window goes by another way, and deleting null does nothing.
    QPointer<FileBrowser> window;
};
}  // namespace

// Three ways to the same dialog: the stored folder cannot be used, the folder asked for before
// saving cannot, or the user changes to one that cannot.
void TestFileBrowser::windowGoesWhileADownloadFolderIsChosen_data() {
    QTest::addColumn<bool>("askBeforeSave");
    QTest::addColumn<bool>("changeFolder");
    QTest::newRow("stored folder") << false << false;
    QTest::newRow("asked folder") << true << false;
    QTest::newRow("folder changed") << false << true;
}

void TestFileBrowser::windowGoesWhileADownloadFolderIsChosen() {
    QFETCH(bool, askBeforeSave);
    QFETCH(bool, changeFolder);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Below a plain file: no folder can be made there, not even by root.
    const QString unusable = dir.filePath(QStringLiteral("file/downloads"));
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), unusable);
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("AskBeforeSave"),
                                           askBeforeSave);
    // The first folder question in these two cases is answered by the window's prompts, again with
    // the unusable folder, so that the second dialog, the one that closes the window, is reached.
    if (askBeforeSave || changeFolder) m_prompts->answers.folders.enqueue(unusable);
    QPointer<FileBrowser> b = new FileBrowser(1, 2, QStringLiteral("/docs"), nullptr);
    b->addFileEntry(QStringLiteral("f.bin"), QStringLiteral("/docs"), 100, 11, false, 0);
    select(*b, {"f.bin"});
    ClosingFolderPrompt prompts;
    prompts.window = b;
    prompts.buttonAnswers = {0};  // "Change"
    prompts.folderAnswers = {dir.path()};
    if (changeFolder)
        b->onChangeDownloadFolder();
    else
        b->onDownload();
    // The window went during the call. That the next lines are reached, with one dialog shown and
    // no batch handed over, means the call stopped after the dialog.
    QVERIFY(b.isNull());
    QCOMPARE(prompts.folderTitles, QStringList({QStringLiteral("Select download folder")}));
    QVERIFY(m_transfers->batches.isEmpty());
}

void TestFileBrowser::uploadDialogTakesRegularFilesOnly() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe that has no writer would block, and reading from /dev/zero would never end.
    // The files therefore have to be judged by their type before they are opened.
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    const QString file = dir.filePath(QStringLiteral("real.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    FileBrowser b(1, 2, QStringLiteral("/up"), nullptr);
    QStringList log;
    // The skips; the notice about a missing upload folder is not counted.
    uilog::setObserverForTesting([&log](int level, const QString& text, const QString& channel) {
        if (level == LogLevel_INFO) log << QString::number(level) + QLatin1Char('|') + channel + QLatin1Char('|') + text;
    });
    const auto stopLog = qScopeGuard([] { uilog::setObserverForTesting({}); });
    m_prompts->answers.files.enqueue({fifo, QStringLiteral("/dev/zero"), dir.path()});
    b.onUpload();  // returns: nothing was opened
    QVERIFY(m_transfers->batches.isEmpty());
    // One beep for the whole choice, although three files were skipped.
    QCOMPARE(m_prompts->answers.beeps, 1);
    // Each is skipped as what it is, not for its name.
    const QString skipped = QStringLiteral("4|FileBrowser|Upload skipped, not a regular file: ");
    QCOMPARE(log, (QStringList{skipped + fifo, skipped + QStringLiteral("/dev/zero"), skipped + dir.path()}));
    log.clear();
    // One choice with three outcomes: the pipe is skipped for its type, the real file goes
    // through, and the last is skipped for the colon in its name. A skipped file does not stop
    // those after it.
    m_prompts->answers.files.enqueue({fifo, file, dir.filePath(QStringLiteral("bad:name"))});
    b.onUpload();
    QCOMPARE(log, (QStringList{skipped + fifo,
                               QStringLiteral("4|FileBrowser|Upload file contains an invalid character - skipping upload")}));
    QCOMPARE(m_transfers->batches.size(), 1);
    const QList<TransferItem> r = m_transfers->batches.at(0).records;
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.at(0).source, file);
    QCOMPARE(r.at(0).targetFolder, QStringLiteral("/up/"));
    QCOMPARE(r.at(0).size, 5);
    QVERIFY(r.at(0).upload);
    // The folder the files were picked from is remembered for the next upload.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("FileTransfer"), QStringLiteral("UploadDir")).toString(),
             dir.path());
}

// A fresh account without a last upload folder, a Downloads or a Documents
// folder: the real dialog opens in the home folder with nothing in its name
// field (a folder that does not exist was taken as a file to select).
void TestFileBrowser::uploadDialogOpensInAFolderWithNoNameFilledIn() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Kept to be put back further down; the environment belongs to the whole process, later tests
    // included.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    m_prompts.reset();  // the program's own dialog
    QString directory;
    // The expected field is empty, so the starting value must not be: if no dialog ever came up,
    // the test fails and says so.
    QString nameField = QStringLiteral("<no dialog>");
    QTimer watch;
    watch.setInterval(10);
    // onUpload() does not return while its dialog is open, so the dialog is read and closed from a
    // timer that ticks in the dialog's own event loop. Until it is up, the handler returns and
    // tries again 10 ms later.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        watch.stop();
        directory = dialog->directory().absolutePath();
        // The object name Qt gives the name field in its own file dialog; a native dialog has no
        // such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        nameField = edit != nullptr ? edit->text() : QStringLiteral("<no name field>");
        dialog->reject();
    });
    watch.start();
    FileBrowser b(1, 2, QStringLiteral("/up"), nullptr);
    b.onUpload();
    // Put back before the first comparison, since a failing one leaves the function at once.
    qputenv("HOME", oldHome);
    // A null value means the variable was not set, which is not the same as set to an empty
    // string, so it is removed again.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(nameField, QString());
    QCOMPARE(directory, QDir(home.path()).absolutePath());
    QVERIFY(m_transfers->batches.isEmpty());
}

// Lookups go by exact name. For "b" the unfinished size 3 wins over the full size 10; "A" is not
// "a" and gives 0, the answer for an unknown name; a folder that is not shown has no names.
void TestFileBrowser::lookups() {
    FileBrowser b(1, 2, QStringLiteral("/"), nullptr);
    b.addFileEntry(QStringLiteral("a"), QStringLiteral("/"), 10, 100, false, 0);
    b.addFileEntry(QStringLiteral("b"), QStringLiteral("/"), 10, 200, false, 3);
    QCOMPARE(b.getFileSize(QStringLiteral("a")), 10u);
    QCOMPARE(b.getFileSize(QStringLiteral("b")), 3u);
    QCOMPARE(b.getFileSize(QStringLiteral("A")), 0u);
    QCOMPARE(b.getFileDateTime(QStringLiteral("b")), 200u);
    QCOMPARE(b.getFileNamesInPath(QStringLiteral("/")), QStringList({"a", "b"}));
    QVERIFY(b.getFileNamesInPath(QStringLiteral("/x")).isEmpty());
}

// One line of text for each name, up to five: nine names make a pixmap as high as five do.
void TestFileBrowser::dragPixmaps_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lines");
    QTest::newRow("3 rows") << 3 << 3;
    QTest::newRow("5 rows") << 5 << 5;
    QTest::newRow("9 rows") << 9 << 5;
}

void TestFileBrowser::dragPixmaps() {
    QFETCH(int, rows);
    QFETCH(int, lines);
    QStringList names;
    for (int i = 0; i < rows; ++i) names << QStringLiteral("name%1").arg(i);
    QFont font;
    // The text starts at x = 20. The strip to its left must stay fully transparent on every line,
    // and the search for ink below begins right of it, so a line counts as painted only where its
    // text belongs.
    const QPixmap pixmap = filebrowserdrop::createDragPixmap(names, font);
    const int line = QFontMetrics(font).height();
    QCOMPARE(pixmap.width(), 250);
    QCOMPARE(pixmap.height(), line * lines);
    // Painted text on every line, nothing left of the text area.
    const QImage image = pixmap.toImage();
    for (int l = 0; l < lines; ++l) {
        bool inked = false;
        for (int y = l * line; y < (l + 1) * line && !inked; ++y)
            for (int x = 20; x < 250 && !inked; ++x) inked = qAlpha(image.pixel(x, y)) != 0;
        QVERIFY2(inked, qPrintable(QStringLiteral("line %1 is empty").arg(l)));
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 20; ++x) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    // Without names there is nothing to draw, and the result is a null pixmap.
    QVERIFY(filebrowserdrop::createDragPixmap({}, font).isNull());
}

namespace {
// The caller owns the result; drag events merely point at it. A kind that matches nothing gives
// data without a format.
QMimeData* mimeOf(const QString& kind, const QString& localFile) {
    auto* data = new QMimeData;
    if (kind == QLatin1String("local files")) data->setUrls({QUrl::fromLocalFile(localFile)});
    if (kind == QLatin1String("web url")) data->setUrls({QUrl(QStringLiteral("https://example.com/x"))});
    if (kind == QLatin1String("text")) data->setText(QStringLiteral("plain"));
    // The link goes through the program's own writer, so the views and buttons receive data in the
    // real format.
    if (kind == QLatin1String("links"))
        data->setData(vmxFileMimeType, filelinks::streamOf({filelinks::makeLink(QStringLiteral("h"), 1, QStringLiteral("u"),
                                                                                 3, QStringLiteral("/"), QStringLiteral("f"),
                                                                                 false, 1, 1)}));
    // The format is present but holds no bytes, which tells a target that looks at the format
    // alone from one that reads the links.
    if (kind == QLatin1String("empty links")) data->setData(vmxFileMimeType, QByteArray());
    if (kind == QLatin1String("broken links")) data->setData(vmxFileMimeType, QByteArray::fromHex("7fffffff00"));
    return data;
}
}  // namespace

// For a refused drag the action is a filler and is not compared. The views take local files as a
// copy and links as a move; the buttons take links alone.
void TestFileBrowser::dragEnterMatrix_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("action");
    for (const char* view : {"icons", "details"}) {
        QTest::addRow("%s, local files", view) << view << "local files" << true << int(Qt::CopyAction);
        QTest::addRow("%s, web url", view) << view << "web url" << false << 0;
        QTest::addRow("%s, text", view) << view << "text" << false << 0;
        QTest::addRow("%s, links", view) << view << "links" << true << int(Qt::MoveAction);
        // Links are weighed as the drag moves; entering takes any.
        QTest::addRow("%s, empty links", view) << view << "empty links" << true << int(Qt::MoveAction);
        QTest::addRow("%s, broken links", view) << view << "broken links" << true << int(Qt::MoveAction);
    }
    QTest::newRow("up button, links") << "up" << "links" << true << int(Qt::MoveAction);
    QTest::newRow("up button, local files") << "up" << "local files" << false << 0;
    QTest::newRow("root button, links") << "root" << "links" << true << int(Qt::MoveAction);
    // The views let the same data in. A button reads the links on entry already and refuses when
    // there are none.
    QTest::newRow("root button, empty links") << "root" << "empty links" << false << 0;
}

void TestFileBrowser::dragEnterMatrix() {
    QFETCH(QString, target);
    QFETCH(QString, kind);
    FileBrowser b(1, 2, QStringLiteral("/a/b"), nullptr);
    b.resize(600, 400);
    b.onViewChange(target == QLatin1String("details") ? 1 : 0);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Drag events of a scrolling view arrive at its viewport, so they are sent there; a button
    // receives them itself.
    QWidget* widget = target == QLatin1String("icons")     ? b.fileListView->viewport()
                      : target == QLatin1String("details") ? b.fileTableView->viewport()
                      : target == QLatin1String("up")      ? static_cast<QWidget*>(b.fbDirUpButton)
                                                           : static_cast<QWidget*>(b.fbRootButton);
    QTemporaryFile file;
    QVERIFY(file.open());
    std::unique_ptr<QMimeData> data(mimeOf(kind, file.fileName()));
    // Both actions are offered, so the one found afterwards is the widget's own choice.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // An event the widget leaves untouched then counts as refused.
    enter.setAccepted(false);
    QApplication::sendEvent(widget, &enter);
    QTEST(enter.isAccepted(), "accepted");
    if (enter.isAccepted()) QTEST(int(enter.dropAction()), "action");
    // The up button drops into the parent, the root button into the root.
    QCOMPARE(b.fbDirUpButton->targetFolder(), QStringLiteral("/a"));
    QCOMPARE(b.fbRootButton->targetFolder(), QStringLiteral("/"));
}

// Follows a drop to its end: enter and drop on the icon view, the gatherer that looks at the local
// file, and the record handed to the transfer manager with the shown folder as target and the
// file's real size of 3 bytes.
void TestFileBrowser::droppedLocalFilesReachTheGatherer() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drop.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    FileBrowser b(1, 2, QStringLiteral("/in"), nullptr);
    b.resize(600, 400);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    std::unique_ptr<QMimeData> data(mimeOf(QStringLiteral("local files"), file));
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.fileListView->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.fileListView->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // The files are gathered after the drop has returned, so the batch is waited for.
    QTRY_COMPARE(m_transfers->batches.size(), 1);
    const TransferItem r = m_transfers->batches.at(0).records.at(0);
    QCOMPARE(r.source, QFileInfo(file).absoluteFilePath());
    QCOMPARE(r.targetFolder, QStringLiteral("/in/"));
    QCOMPARE(r.size, 3);
    // Already being uploaded into the shown folder: no gatherer.
    m_transfers->active.insert(file + QStringLiteral("|/in/"));
    // The same drag once more, with the transfer now marked as running under its local path and
    // the shown folder. The drop is still taken, but must start nothing.
    QDragEnterEvent enterAgain(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.fileListView->viewport(), &enterAgain);
    QDropEvent again(QPointF(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.fileListView->viewport(), &again);
    QVERIFY(again.isAccepted());
    // Nothing signals that no batch will come, so the test gives a gatherer time to deliver one
    // before it counts again.
    QTest::qWait(300);
    QCOMPARE(m_transfers->batches.size(), 1);
}

// Supplies main() with an application object, which the widgets need. The generated file included
// below is required because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"
