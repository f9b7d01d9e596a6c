// "Collected URLs": the table and its search/sort proxy under the model
// tester while it is filled, updated live, searched, deleted from and
// cleared; Open through the program's link rules (only web links reach the
// desktop); the header kept across windows; the main window's seams; and a
// screenshot for review.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include "toolwindowstestsupport.h"
#include "foundation/seams.h"
#include "shell/linkopener.h"
#include "toolwindows/toolwindowsseams.h"
#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatcherfilter.h"
#include "toolwindows/urlcatcherviewer.h"

namespace {
// The fixed base of the test clock. mention() counts its seconds from here, so the order of the
// rows and the times they show do not depend on when the test runs.
const QDateTime kNow(QDate(2026, 12, 29), QTime(12, 0, 0));

// Answers the one question of the window from a queue, and counts it.
class AnsweringPrompts : public PromptSeam {
public:
    // The object is the program's prompt for as long as it lives. A test that may bring up the
    // question must create it before the click, since askButtons() answers at once where a real
    // dialog would wait for a user.
    AnsweringPrompts() { foundationseams::setPrompts(this); }
    ~AnsweringPrompts() override { foundationseams::setPrompts(nullptr); }
    // The interface makes this method const, which is why the recorded fields are mutable. The
    // whole list of texts is kept, so a test can tell one question from two; of the icon, buttons
    // and modality the latest values remain.
    int askButtons(QWidget*, const Message& message, int buttons, int, bool windowModal) const override {
        asked << message.text;
        lastIcon = message.icon;
        lastButtons = buttons;
        lastWindowModal = windowModal;
        return answer;
    }
    // No is the starting value, so a question that a test did not prepare for leaves the list as
    // it is.
    int answer = No;
    mutable QStringList asked;
    mutable int lastButtons = 0;
    mutable int lastIcon = -1;
    mutable bool lastWindowModal = false;
};

// The folder comes from VMX_BINARY_DIR, or is the current one if that variable is not set. The
// result of mkpath() is not looked at here; a folder that cannot be made shows up later, when
// saving the picture returns false.
QString screenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// The texts come in the row order of the model passed in. The table's model() gives the rows as
// searched and sorted, while urlModel() gives them in the order they were added. An empty model
// gives an empty list, on which first() or at(0) must not be called.
QStringList column(const QAbstractItemModel* model, int col) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, col).data().toString();
    return texts;
}
}  // namespace

// Each test starts with its own folders, clock and catcher, because QtTest runs init() and
// cleanup() around each test function and also around each row of its data. The mentions go into
// the one shared UrlCatcher, and an open viewer follows it live, so whether a link is mentioned
// before or after makeViewer() decides which path is tested: filling from a collection or
// updating.
class TestUrlCatcherViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillsAndSortsNewestFirst();
    void liveUpdateMovesToTop();
    void letterCaseUpdatesTheSameRow();
    void searchByName();
    void escapeClearsTheSearchBeforeClosing();
    // QtTest calls the function with the _data ending first and then runs the test of the same
    // name once for each row it added.
    void sortsByColumn_data();
    void sortsByColumn();
    void deleteSelected();
    void deleteTakesEveryLetterCaseOfItsRow_data();
    void deleteTakesEveryLetterCaseOfItsRow();
    void copySelected();
    void contextMenuAndDeleteKey();
    void clearList();
    void headerStateKept();
    void openOnlyWebLinksOnDesktop();
    void manyLiveLinks();
    void burstOfLinksShownTogether();
    void hugeLinkIsDrawn();
    void mainWindowSeams();
    void screenshot();

private:
    UrlCatcherViewer* makeViewer();
    void mention(const QString& link, const QString& name, int secondsLater);

    ToolWindowsFolders* m_folders = nullptr;
    // The catcher's clock reads this member at the moment a link is caught, through the function
    // set in init(). Changing it therefore affects later mentions and leaves the stored times
    // alone.
    QDateTime m_now;
    // Owned here: the testers have no parent, so deleting a viewer does not delete them and these
    // pointers stay valid until cleanup().
    QList<QAbstractItemModelTester*> m_testers;
};

// The folders must stand before the first UrlCatcher::instance(), since the catcher reads and
// writes urls.dat there. The clock function captures this object, so cleanup() has to take it
// back.
void TestUrlCatcherViewer::init() {
    m_folders = new ToolWindowsFolders;
    m_now = kNow;
    UrlCatcher::setClockForTesting([this] { return m_now; });
}

// The order matters. The testers go before the viewers whose models they watch, and the viewers
// before the catcher that feeds them. The end of the catcher writes urls.dat, so the folders are
// deleted last.
void TestUrlCatcherViewer::cleanup() {
    qDeleteAll(m_testers);
    m_testers.clear();
    // topLevelWidgets() returns a list of its own, so deleting widgets does not disturb the loop.
    // A viewer that the test has already deleted is no longer in it, which lets tests end their
    // viewer early.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<UrlCatcherViewer*>(w)) delete w;
    UrlCatcher::destroyInstance();
    UrlCatcher::setClockForTesting({});
    LinkOpener::resetToDefaults();
    delete m_folders;
    m_folders = nullptr;
}

// Builds the window from what the catcher holds at this moment. Both the source model and the
// proxy get a tester, because a wrong signal in one layer can stay unnoticed in the other. The
// caller may delete the viewer; otherwise cleanup() does.
UrlCatcherViewer* TestUrlCatcherViewer::makeViewer() {
    auto* viewer = new UrlCatcherViewer(UrlCatcher::instance()->urls());
    m_testers << new QAbstractItemModelTester(viewer->tableView->urlModel(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_testers << new QAbstractItemModelTester(viewer->tableView->model(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    return viewer;
}

void TestUrlCatcherViewer::mention(const QString& link, const QString& name, int secondsLater) {
    m_now = kNow.addSecs(secondsLater);
    UrlCatcher::instance()->parseText(link, name);
}

// The mentions are deliberately out of time order. The link mid is mentioned at 10 and 11 seconds,
// which makes one row with the count 2, both names and the later time, so it stands between new at
// 20 and old at 0.
void TestUrlCatcherViewer::fillsAndSortsNewestFirst() {
    mention("http://old.example", "Ann", 0);
    mention("http://new.example", "Bob", 20);
    mention("http://mid.example", "Cid", 10);
    mention("http://mid.example", "Dan", 11);
    UrlCatcherViewer* viewer = makeViewer();
    QCOMPARE(viewer->windowTitle(), QString("Collected URLs"));
    QCOMPARE(viewer->objectName(), QString("UrlCatcherViewer"));
    QCOMPARE(viewer->size(), QSize(500, 400));
    QHeaderView* header = viewer->tableView->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // An integer division: with the width of 500 checked above, the first column gets 166 pixels.
    QCOMPARE(viewer->tableView->columnWidth(0), viewer->width() / 3);
    const QAbstractItemModel* shown = viewer->tableView->model();
    QCOMPARE(column(shown, 0), QStringList({"http://new.example", "http://mid.example", "http://old.example"}));
    QCOMPARE(column(shown, 1), QStringList({"1", "2", "1"}));
    // The expected text is formatted with the same locale as the table, so the test does not
    // depend on the language of the machine.
    QCOMPARE(column(shown, 2).at(0), QLocale().toString(kNow.addSecs(20), QLocale::ShortFormat));
    QCOMPARE(column(shown, 3).at(1), QString("Cid, Dan"));
    QCOMPARE(shown->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(viewer->tableView->model()->headerData(1, Qt::Horizontal).toString(), QString("Times Mentioned"));
}

void TestUrlCatcherViewer::liveUpdateMovesToTop() {
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    UrlCatcherViewer* viewer = makeViewer();
    const QAbstractItemModel* shown = viewer->tableView->model();
    QCOMPARE(column(shown, 0), QStringList({"http://b.example", "http://a.example"}));
    // The closing slash does not make a new link: the mention counts for the existing row, which
    // goes from 1 to 2. Its time of 30 seconds is now later than b's 10, and the row has to move
    // up without the test sorting again.
    mention("http://a.example/", "Cid", 30);
    QCOMPARE(column(shown, 0), QStringList({"http://a.example", "http://b.example"}));
    QCOMPARE(shown->index(0, 1).data().toString(), QString("2"));
    QCOMPARE(shown->index(0, 3).data().toString(), QString("Ann, Cid"));
    QCOMPARE(shown->index(0, 2).data().toString(), QLocale().toString(kNow.addSecs(30), QLocale::ShortFormat));
    // A new link arrives as a new row, at the top.
    mention("www.c.example", "Dan", 40);
    QCOMPARE(column(shown, 0).first(), QString("http://www.c.example"));
    QCOMPARE(shown->rowCount(), 3);
}

void TestUrlCatcherViewer::letterCaseUpdatesTheSameRow() {
    // The catcher keeps the two spellings under separate keys, while the table joins them. The row
    // keeps the spelling it was created with and adds up the counts, here 1 + 1 = 2.
    mention("http://Example.org/Path", "Ann", 0);
    UrlCatcherViewer* viewer = makeViewer();
    mention("http://example.org/path", "Bob", 10);
    // Two entries in the catcher, one row in the table.
    QCOMPARE(UrlCatcher::instance()->urls().size(), 2);
    const QAbstractItemModel* shown = viewer->tableView->model();
    QCOMPARE(shown->rowCount(), 1);
    QCOMPARE(shown->index(0, 0).data().toString(), QString("http://Example.org/Path"));
    QCOMPARE(shown->index(0, 1).data().toString(), QString("2"));
}

void TestUrlCatcherViewer::searchByName() {
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    mention("http://annex.example", "Cid", 20);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->show();
    const QAbstractItemModel* shown = viewer->tableView->model();
    // The search looks at the link as well as the names and ignores case: ANN finds annex.example
    // by its address and a.example by its sender Ann. The result keeps the sorting, newest first.
    QTest::keyClicks(viewer->searchLineEdit, "ANN");
    QCOMPARE(column(shown, 0), QStringList({"http://annex.example", "http://a.example"}));
    QTest::keyClicks(viewer->searchLineEdit, ".*");  // a fixed text, not a pattern
    QCOMPARE(shown->rowCount(), 0);
    QTest::keyClick(viewer->searchLineEdit, Qt::Key_Escape);
    QVERIFY(viewer->searchLineEdit->text().isEmpty());
    QCOMPARE(shown->rowCount(), 3);
    // The text is set here without key presses, so the filter must follow the change of the text
    // and not the keyboard.
    viewer->searchLineEdit->setText("bob");
    QCOMPARE(shown->rowCount(), 1);
    viewer->searchClearButton->click();
    QCOMPARE(shown->rowCount(), 3);
}

// In the active window (its Escape closes it) Escape in the search field
// with text clears the text and the window stays; the next Escape closes.
void TestUrlCatcherViewer::escapeClearsTheSearchBeforeClosing() {
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    // The last Escape may either hide the window or delete it. The guarded pointer becomes null on
    // deletion, so the checks below can accept both without touching a dead object.
    QPointer<UrlCatcherViewer> viewer(makeViewer());
    viewer->show();
    QApplication::setActiveWindow(viewer);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    viewer->searchLineEdit->setFocus();
    QTRY_VERIFY(viewer->searchLineEdit->hasFocus());
    QTest::keyClicks(viewer->searchLineEdit, "ann");
    QCOMPARE(viewer->tableView->model()->rowCount(), 1);
    QTest::keyClick(viewer->searchLineEdit, Qt::Key_Escape);
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(viewer->searchLineEdit->text().isEmpty());
    QCOMPARE(viewer->tableView->model()->rowCount(), 2);
    QTest::keyClick(viewer->searchLineEdit, Qt::Key_Escape);
    QTRY_VERIFY(viewer.isNull() || !viewer->isVisible());
}

void TestUrlCatcherViewer::sortsByColumn_data() {
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QStringList>("ascending");
    // Counts as numbers (10 after 9), texts ignoring case.
    QTest::newRow("times") << 1 << QStringList({"http://b.example", "http://A.example", "http://c.example"});
    QTest::newRow("url") << 0 << QStringList({"http://A.example", "http://b.example", "http://c.example"});
    // The names are adam for c, Mia for b and Zed for A. Compared by character code, the small a
    // of adam would come after the capitals and c would be last; ignoring case puts it first.
    QTest::newRow("names") << 3 << QStringList({"http://c.example", "http://b.example", "http://A.example"});
    QTest::newRow("last") << 2 << QStringList({"http://c.example", "http://A.example", "http://b.example"});
}

void TestUrlCatcherViewer::sortsByColumn() {
    QFETCH(int, sortColumn);
    QFETCH(QStringList, ascending);
    mention("http://c.example", "adam", 0);
    // A mention without a name still counts. Link c reaches 1 + 10 = 11, A reaches 1 + 8 = 9 and b
    // stays at 1. As texts, 11 would sort before 9 and give b, c, A; the expected order b, A, c
    // holds only if the counts are compared as numbers.
    for (int i = 0; i < 10; ++i) mention("http://c.example", QString(), 1);
    mention("http://A.example", "Zed", 5);
    for (int i = 0; i < 8; ++i) mention("http://A.example", QString(), 5);
    mention("http://b.example", "Mia", 9);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->tableView->sortByColumn(sortColumn, Qt::AscendingOrder);
    QCOMPARE(column(viewer->tableView->model(), 0), ascending);
}

void TestUrlCatcherViewer::deleteSelected() {
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    mention("http://c.example", "Cid", 20);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->show();
    QAbstractItemModel* shown = viewer->tableView->model();
    // The rows shown are c, b, a. Rows 0 and 2 are selected with a gap between them, so removing
    // one moves the other to a new row number; a deletion by remembered numbers could hit b.
    viewer->tableView->selectionModel()->select(shown->index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->tableView->selectionModel()->select(shown->index(2, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->tableView->deleteAction()->trigger();
    QCOMPARE(column(shown, 0), QStringList{"http://b.example"});
    QCOMPARE(UrlCatcher::instance()->urls().keys(), QStringList{UrlCatcher::keyFor("http://b.example")});
    // A deleted link mentioned again is a new row.
    mention("http://c.example", "Eve", 30);
    QCOMPARE(shown->rowCount(), 2);
    QCOMPARE(shown->index(0, 1).data().toString(), QString("1"));
    // Ending the catcher and asking for it again makes it read the file. The two entries are b and
    // the newly mentioned c, so the deletion of a has reached the file and not just the table.
    delete viewer;
    UrlCatcher::destroyInstance();
    QCOMPARE(UrlCatcher::instance()->urls().size(), 2);
    QVERIFY(!UrlCatcher::instance()->urls().contains(UrlCatcher::keyFor("http://a.example")));
}

void TestUrlCatcherViewer::deleteTakesEveryLetterCaseOfItsRow_data() {
    // The table shows links that differ only in letter case as one row,
    // the catcher keeps each spelling; deleting the row removed one key,
    // and the link came back at the next start.
    QTest::addColumn<bool>("waiting");
    QTest::newRow("row shown at once") << false;
    QTest::newRow("row shown at the end of the turn") << true;
}

void TestUrlCatcherViewer::deleteTakesEveryLetterCaseOfItsRow() {
    QFETCH(bool, waiting);
    mention("http://keep.example", "Ann", 0);
    UrlCatcherViewer* viewer = makeViewer();
    UrlCatcherTableView* table = viewer->tableView;
    // Enough new links in this turn that the next ones wait.
    if (waiting)
        for (int i = 0; i < UrlCatcherTableView::kImmediateRowsPerTurn; ++i)
            mention(QStringLiteral("http://other.example/%1").arg(i), "Eve", 1);
    // Three spellings of one address: the catcher stores three entries and the table shows one row
    // with the first spelling. In the waiting case they arrive after the turn's immediate rows are
    // used up, so they have to be joined before their row exists.
    mention("www.Example.com", "Bob", 10);
    mention("www.example.com", "Cid", 20);
    mention("HTTP://WWW.EXAMPLE.COM/", "Dan", 30);
    // The two fixed rows are keep.example and the joined one. Retrying runs the event loop, which
    // ends the turn and lets the waiting rows in.
    QTRY_COMPARE(table->urlModel()->rowCount(), 2 + (waiting ? UrlCatcherTableView::kImmediateRowsPerTurn : 0));
    // The joined row stands for three entries, two more than rows. Without the extra links that is
    // 4 entries against 2 rows.
    QCOMPARE(UrlCatcher::instance()->urls().size(), table->urlModel()->rowCount() + 2);
    const QList<QStandardItem*> found = table->urlModel()->findItems("http://www.Example.com");
    QCOMPARE(found.size(), 1);
    // The item was found in the source model, but the selection belongs to the proxy, which has
    // its own indexes. The index must be mapped first.
    table->selectionModel()->select(table->filter()->mapFromSource(found.first()->index()),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->deleteAction()->trigger();
    QVERIFY(table->urlModel()->findItems("http://www.Example.com").isEmpty());
    const auto keys = UrlCatcher::instance()->urls().keys();
    for (const QString& key : keys)
        QVERIFY2(!UrlCatcher::readableLink(key).contains("example.com", Qt::CaseInsensitive), qPrintable(key));
    // One entry per row again: the two surplus spellings went together with the row's own.
    QCOMPARE(UrlCatcher::instance()->urls().size(), table->urlModel()->rowCount());
    // And it stays gone after a restart.
    delete viewer;
    UrlCatcher::destroyInstance();
    QVERIFY(UrlCatcher::instance()->urls().contains(UrlCatcher::keyFor("http://keep.example")));
    for (const QString& key : UrlCatcher::instance()->urls().keys())
        QVERIFY2(!UrlCatcher::readableLink(key).contains("example.com", Qt::CaseInsensitive), qPrintable(key));
}

void TestUrlCatcherViewer::copySelected() {
    // Live mentions: the rows are added in this order.
    UrlCatcherViewer* viewer = makeViewer();
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    mention("http://c.example", "Cid", 20);
    QAbstractItemModel* shown = viewer->tableView->model();
    // Shown in descending order the rows are c, b, a, so rows 0 and 2 are c and a. The clipboard
    // must still name a first.
    viewer->tableView->sortByColumn(0, Qt::DescendingOrder);
    viewer->tableView->selectionModel()->select(shown->index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->tableView->selectionModel()->select(shown->index(2, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->tableView->copyAction()->trigger();
    // In the order the rows were added, not as shown.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://a.example\nhttp://c.example"));
}

void TestUrlCatcherViewer::contextMenuAndDeleteKey() {
    UrlCatcherViewer* viewer = makeViewer();
    UrlCatcherTableView* table = viewer->tableView;
    // With this policy Qt builds the context menu from the table's own actions, so the order of
    // actions() compared below is the order of the menu.
    QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (const QAction* action : table->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({"Open in Webbrowser", "Copy to clipboard", "Delete"}));
    QVERIFY(table->openAction()->font().bold());
    QVERIFY(!table->copyAction()->font().bold());
    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    viewer->show();
    // A shortcut bound to the window works only while that window is active, so the key press has
    // to wait for the activation.
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    table->setFocus();
    table->selectRow(0);
    // The key deletes within the window; in the search field it edits.
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(column(table->model(), 0), QStringList{"http://a.example"});
    viewer->searchLineEdit->setFocus();
    viewer->searchLineEdit->setText("a");
    // Delete removes the character after the cursor, so the cursor must stand before the letter. A
    // table row is selected as well: if the key reached the table, the row count at the end would
    // be 0 instead of 1.
    viewer->searchLineEdit->setCursorPosition(0);
    table->selectRow(0);
    QTest::keyClick(viewer->searchLineEdit, Qt::Key_Delete);
    QVERIFY(viewer->searchLineEdit->text().isEmpty());
    QCOMPARE(table->model()->rowCount(), 1);
}

void TestUrlCatcherViewer::clearList() {
    AnsweringPrompts prompts;
    UrlCatcherViewer* viewer = makeViewer();
    // Nothing to clear: nothing asked.
    viewer->clearButton->click();
    QVERIFY(prompts.asked.isEmpty());

    mention("http://a.example", "Ann", 0);
    mention("http://b.example", "Bob", 10);
    // Two links exist but the search hides both. The button then asks nothing, so what counts for
    // the question is the rows shown and not the rows stored.
    viewer->searchLineEdit->setText("nobody");
    viewer->clearButton->click();
    QVERIFY(prompts.asked.isEmpty());
    viewer->searchLineEdit->setText("Ann");
    // Width and sorting are set away from their defaults here, to be compared after the clearing.
    // The viewer is replaced in between, so they also have to pass through the stored header
    // state.
    viewer->tableView->setColumnWidth(1, 77);
    viewer->tableView->sortByColumn(0, Qt::AscendingOrder);

    prompts.answer = PromptSeam::No;
    viewer->clearButton->click();
    // Exactly one text in the list also proves that the two earlier clicks asked nothing.
    QCOMPARE(prompts.asked, QStringList{"Delete all URL entries?"});
    QCOMPARE(prompts.lastButtons, PromptSeam::Yes | PromptSeam::No);
    QCOMPARE(prompts.lastIcon, int(PromptSeam::Question));
    QVERIFY(prompts.lastWindowModal);
    QCOMPARE(viewer->tableView->urlModel()->rowCount(), 2);
    QCOMPARE(UrlCatcher::instance()->urls().size(), 2);

    // Yes also removes the rows the search hides, and the file.
    UrlCatcher::destroyInstance();
    // The catcher has just ended and written its file, and the new viewer is filled from a catcher
    // that reads it. This puts urls.dat on disk, so that its removal after Yes can be seen.
    delete viewer;
    viewer = makeViewer();
    QVERIFY(QFile::exists(m_folders->configDir() + "urls.dat"));
    viewer->searchLineEdit->setText("Ann");
    prompts.answer = PromptSeam::Yes;
    viewer->clearButton->click();
    QCOMPARE(viewer->tableView->urlModel()->rowCount(), 0);
    QVERIFY(UrlCatcher::instance()->urls().isEmpty());
    QVERIFY(!QFile::exists(m_folders->configDir() + "urls.dat"));
    // Widths, sort column and labels survive.
    QCOMPARE(viewer->tableView->columnWidth(1), 77);
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(viewer->tableView->model()->headerData(3, Qt::Horizontal).toString(), QString("Mentioned by"));
    // The search still holds Ann, so the new link has to contain it to be shown. It also proves
    // that the filter and the live updates still work after the clearing.
    mention("http://ann.example", "Zoe", 20);
    QCOMPARE(viewer->tableView->model()->rowCount(), 1);
    UrlCatcher::instance()->clear();
}

void TestUrlCatcherViewer::headerStateKept() {
    UrlCatcherViewer* viewer = makeViewer();
    viewer->tableView->sortByColumn(1, Qt::AscendingOrder);
    viewer->tableView->setColumnWidth(2, 111);
    delete viewer;
    // Filled from a collection this time: the rows come sorted by the
    // stored column, and the widths stay.
    for (int i = 0; i < 1000; ++i)
        for (int n = 0; n <= i % 7; ++n) mention(QStringLiteral("http://example.org/%1").arg(i), "Ann", i);
    // Link number i was mentioned i % 7 + 1 times: 0 once, 6 seven times, 7 once again. The counts
    // thus run from 1 to 7 with many equal ones, and the loop below compares neighbours with <=
    // because the order among equals is left open.
    viewer = makeViewer();
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(viewer->tableView->columnWidth(2), 111);
    const QAbstractItemModel* shown = viewer->tableView->model();
    QCOMPARE(shown->rowCount(), 1000);
    for (int row = 1; row < shown->rowCount(); ++row)
        QVERIFY(shown->index(row - 1, 1).data().toInt() <= shown->index(row, 1).data().toInt());
    QCOMPARE(shown->index(0, 1).data().toString(), QString("1"));
    QCOMPARE(shown->index(999, 1).data().toString(), QString("7"));
    // The viewer must be gone before the damaged value is written, because the state of a deleted
    // viewer ends up in the settings and would replace it.
    delete viewer;
    UrlCatcher::instance()->clear();
    // A damaged stored state gives the defaults.
    SettingsDatabase::instance()->setValue("Tables", "UrlCatcherHeaderState", "00ff00");
    viewer = makeViewer();
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(viewer->tableView->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestUrlCatcherViewer::openOnlyWebLinksOnDesktop() {
    QList<QUrl> desktop;
    QList<QUrl> asked;
    // This function and the prompt below hold references to local lists. cleanup() resets
    // LinkOpener after the test, so that no later test writes into lists that no longer exist.
    LinkOpener::setDesktopOpener([&desktop](const QUrl& url) {
        desktop << url;
        return true;
    });
    LinkOpener::setPrompt([&asked](const QUrl& url) {
        asked << url;
        return false;
    });
    const QStringList links{"javascript:alert(1)", "file:///etc/passwd", "FILE:///etc/passwd", "smb://host/share",
                            "http://example.org/a", "HTTPS://example.org/b", " javascript:alert(2)",
                            "data:text/html,x"};
    int second = 0;
    for (const QString& link : links) mention(link, "Eve", ++second);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->tableView->selectAll();
    viewer->tableView->openAction()->trigger();
    // Of the eight texts the two web links reach the desktop and the smb one reaches the prompt.
    // The remaining five, with file, javascript and data, reach neither, whatever their letter
    // case or leading space.
    QCOMPARE(desktop.size(), 2);
    // QUrl turns the scheme into small letters, so the link written with HTTPS compares equal to
    // https.
    for (const QUrl& url : desktop) QVERIFY(url.scheme() == "http" || url.scheme() == "https");
    // The one other scheme is asked about, and refused by the answer.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().scheme(), QString("smb"));

    // Activating a row opens it too.
    desktop.clear();
    // selectAll() is still in effect from the first part. Without clearing it, more rows than the
    // one under test would count as selected.
    viewer->tableView->clearSelection();
    viewer->searchLineEdit->setText("example.org/a");
    const QModelIndex row = viewer->tableView->model()->index(0, 0);
    viewer->tableView->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    emit viewer->tableView->activated(row);
    QCOMPARE(desktop, QList<QUrl>{QUrl("http://example.org/a")});
}

void TestUrlCatcherViewer::manyLiveLinks() {
    // A chat line with a great many links while the window is open: every
    // one becomes a row, without a walk over the table per link.
    UrlCatcherViewer* viewer = makeViewer();
    qDeleteAll(m_testers);  // the tester checks the whole model per change
    // The list must be emptied along with the deletion, or cleanup() would delete the same testers
    // a second time.
    m_testers.clear();
    for (int i = 0; i < 100000; ++i) mention(QStringLiteral("http://example.org/%1").arg(i), "Eve", i);
    // Beyond the first ones, the rows of one turn arrive together at its end.
    QTRY_COMPARE(viewer->tableView->model()->rowCount(), 100000);
    QCOMPARE(viewer->tableView->model()->index(0, 0).data().toString(), QString("http://example.org/99999"));
    // Link 5 already has its row, so the new count shows without waiting for the end of the turn.
    // Its time of 100001 seconds is later than that of link 99999 and takes it to the top.
    mention("http://example.org/5", "Eve", 100001);
    QCOMPARE(viewer->tableView->model()->index(0, 1).data().toString(), QString("2"));
}

void TestUrlCatcherViewer::burstOfLinksShownTogether() {
    // More new links in one turn than are shown at once, under the model
    // tester and a search: the first ones show at once, the rest at the end
    // of the turn, searched and sorted; a link mentioned again while it
    // waits (also in other letter case) is one row with its count; the
    // selection of an older row stays.
    mention("http://old.example/2", "Ann", 0);
    UrlCatcherViewer* viewer = makeViewer();
    UrlCatcherTableView* table = viewer->tableView;
    table->selectRow(0);
    viewer->searchLineEdit->setText("/2");
    // The burst is measured from the table's own limit, so 200 links have to wait whatever that
    // limit is.
    const int immediate = UrlCatcherTableView::kImmediateRowsPerTurn;
    const int burst = immediate + 200;
    for (int i = 0; i < burst; ++i) mention(QStringLiteral("http://example.org/%1").arg(i), "Eve", i + 1);
    // A link of the waiting ones that the search shows.
    int waitingNumber = immediate;
    while (!QString::number(waitingNumber).startsWith('2')) ++waitingNumber;
    // The loop above looks for the first waiting number that begins with 2; with a limit of 100 it
    // would be 200. This check stops the test if a changed limit pushes that number out of the
    // burst.
    QVERIFY(waitingNumber < burst);
    const QString waiting = QStringLiteral("http://example.org/%1").arg(waitingNumber);
    mention(waiting, "Bob", burst + 1);
    mention(waiting.toUpper(), "Cid", burst + 2);
    mention("http://example.org/0", "Dan", burst + 3);  // shown at once: its row changes at once
    // The event loop has not run since the burst, so the table holds the old link and the
    // immediate ones. Row 1 of the source is link 0, right after the old link, and its second
    // mention already shows.
    QCOMPARE(table->urlModel()->rowCount(), 1 + immediate);
    QCOMPARE(table->urlModel()->item(1, 1)->text(), QString("2"));

    QTRY_COMPARE(table->urlModel()->rowCount(), 1 + burst);
    const QAbstractItemModel* shown = table->model();
    QStringList expected;
    for (int i = 0; i < burst; ++i) {
        const QString link = QStringLiteral("http://example.org/%1").arg(i);
        if (link.contains("/2")) expected << link;
    }
    expected << "http://old.example/2";
    QStringList links = column(shown, 0);
    // Newest first; the waiting link went to the top by its later mentions.
    QCOMPARE(links.takeFirst(), waiting);
    expected.removeOne(waiting);
    // The list was built from the oldest link to the newest and is turned round to match the
    // table. The last element stays out of it: old.example has the time 0 and belongs at the
    // bottom.
    std::reverse(expected.begin(), expected.end() - 1);
    QCOMPARE(links, expected);
    // The three mentions are Eve's in the burst, Bob's, and Cid's in capital letters. The count
    // adds up both spellings, while the names come from the capital entry alone, which knows only
    // Cid.
    QCOMPARE(shown->index(0, 1).data().toString(), QString("3"));
    QCOMPARE(shown->index(0, 1).data(UrlCatcherFilter::SortRole).toInt(), 3);
    // The names and time of the latest mention's entry (its own key).
    QCOMPARE(shown->index(0, 3).data().toString(), QString("Cid"));
    QCOMPARE(shown->index(0, 2).data(UrlCatcherFilter::SortRole).toDateTime(), kNow.addSecs(burst + 2));
    // The row was selected before the burst, and the insertions and the new sorting have moved it
    // since. The selection must follow the link and not the row number.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().data().toString(), QString("http://old.example/2"));
    viewer->searchLineEdit->clear();
    QCOMPARE(shown->rowCount(), 1 + burst);
    // The next turn shows a new link at once again.
    mention("http://new.example", "Eve", burst + 4);
    QCOMPARE(shown->index(0, 0).data().toString(), QString("http://new.example"));
}

void TestUrlCatcherViewer::hugeLinkIsDrawn() {
    // A 1 MiB link and a sender name with markup: shown as text, drawn.
    const QString link = QStringLiteral("http://example.org/") + QString(1024 * 1024, QLatin1Char('a'));
    mention(link, "<b>Eve</b>", 0);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QVERIFY(!viewer->grab().isNull());
    // The model and the clipboard must hold the link in full length, over a million characters, so
    // nothing may be shortened before it is drawn.
    QCOMPARE(viewer->tableView->model()->index(0, 0).data().toString(), link);
    QCOMPARE(viewer->tableView->model()->index(0, 3).data().toString(), QString("<b>Eve</b>"));
    viewer->tableView->selectAll();
    viewer->tableView->copyAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
}

void TestUrlCatcherViewer::mainWindowSeams() {
    // The chat's links reach the catcher; the main window's request makes
    // the window once and raises it later.
    ServerViewToolWindowsProgramSeam chat;
    // The catcher comes into being with the first link from the chat, before there is a window.
    // The window opened afterwards has to show what was collected until then.
    chat.catchUrl("www.example.org/", "Bob");
    QVERIFY(UrlCatcher::exists());
    ToolWindowsProgramSeam tools;
    QWidget* window = tools.showUrlCatcher(nullptr);
    QVERIFY(qobject_cast<UrlCatcherViewer*>(window));
    QVERIFY(window->isVisible());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    auto* viewer = static_cast<UrlCatcherViewer*>(window);
    QCOMPARE(viewer->tableView->model()->index(0, 0).data().toString(), QString("http://www.example.org"));
    window->showMinimized();
    QCOMPARE(tools.showUrlCatcher(window), window);
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    // Without the slash it is still the link caught at the start, so the open window adds Ann to
    // the names of that row.
    chat.catchUrl("www.example.org", "Ann");
    QCOMPARE(viewer->tableView->model()->index(0, 3).data().toString(), QString("Bob, Ann"));
    QPointer<QWidget> guard(window);
    window->close();
    // Deletion on close is carried out later by the event loop, so the check has to retry. After
    // this the viewer pointer must not be used.
    QTRY_VERIFY(guard.isNull());
    tools.destroyUrlCatcher();
    QVERIFY(!UrlCatcher::exists());
    QVERIFY(QFile::exists(m_folders->configDir() + "urls.dat"));
}

void TestUrlCatcherViewer::screenshot() {
    mention("www.example.org/", "Bob", 0);
    mention("https://example.net/news", "Ann", 60);
    mention("https://example.net/news", "Cid", 120);
    mention("ftp.example.com/pub/file.tar.gz", QString(), 180);
    UrlCatcherViewer* viewer = makeViewer();
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    // The result of save() is checked, so the test fails if the picture or its folder cannot be
    // written. What the picture shows is not compared.
    QVERIFY(viewer->grab().save(screenshotPath("collected_urls.png")));
}

// Provides main() with a QApplication, which the widgets need before they are created, and runs
// the private slots in their declared order.
QTEST_MAIN(TestUrlCatcherViewer)
#include "tst_urlcatcherviewer.moc"
