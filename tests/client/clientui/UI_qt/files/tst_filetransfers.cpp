// The transfer machinery without a server: the batch manager's slot and
// limit rules and its batching, the record manager's poll, the batch's own
// queries and skip handling, the existing-file question in both forms and
// its stored answers, and the transfer list's rows, order and bars. The
// library runs without a connection, so it answers for unknown transfers
// as it does for ended ones.
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_filetransfer.h>

#include "filebrowsertestsupport.h"
#include "files/filetransferdelegate.h"
#include "files/filetransferservices.h"
#include "files/filetransferproxymodel.h"
#include "files/filetransfertreeview.h"
#include "files/filetransferview.h"
#include "files/taskbarprogress.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "bridge/ecbdata.h"
#include "files/uifiletransfer.h"
#include "foundation/uilog.h"
#include "shell/quitsequence.h"
#include "widgets/widgetseams.h"
#include "ui_filetransferview.h"

// Drives the batch manager, the record manager and the transfer widgets by direct calls and reads
// the outcome from signals, log lines, model rows and getters. Both managers are singletons that
// live on between tests, so slot counts, speed limits and the upload count carry over and a test
// that depends on them sets them first. Replaceable hooks for pauses, status queries, folder
// listings, dialogs, the main window and the log stand between that code and the library or the
// user. Hook callbacks often refer to a test's locals, so a hook has to be cleared before those
// locals go. Answers are queued on the event loop, which is why results are mostly waited for with
// the QTRY macros.
Q_DECLARE_METATYPE(UIFileTransfer*)

namespace {

// Makes an item on the heap; the tests hand it on to a batch and do not delete it themselves. A
// source ending in a slash stands for a folder, which changes how batches and records treat it.
TransferItem* download(const QString& source, const QString& folder, qint64 size = 10) {
    auto* item = new TransferItem;
    item->source = source;
    item->targetFolder = folder;
    item->size = size;
    return item;
}

// Differs from download() by the flag alone, but the meaning of the paths turns round: the source
// is now the local file and targetFolder the folder on the server.
TransferItem* upload(const QString& source, const QString& folder, qint64 size = 10) {
    TransferItem* item = download(source, folder, size);
    item->upload = true;
    return item;
}

// Log lines written while it lives.
struct LogCapture {
    QStringList lines;
    // The observer holds this pointer, so a capture must stay where it was constructed for as long
    // as it listens.
    LogCapture() {
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { lines << text; });
    }
    // Clears the observer, as a log line written after this scope would otherwise be appended to a
    // list that is gone.
    ~LogCapture() { uilog::setObserverForTesting({}); }
    // Compares by substring, so a test can name the telling part of a line and leave out whatever
    // the log puts around it.
    bool has(const QString& part) const {
        for (const QString& l : lines)
            if (l.contains(part)) return true;
        return false;
    }
};

// Reduces each recorded emission to its first argument. For the slot and limit signals that is the
// direction, 1 for downloads and 0 for uploads, so the result shows which direction was announced
// and in which order.
QList<int> ints(const QSignalSpy& spy) {
    QList<int> out;
    for (const QList<QVariant>& args : spy) out << args.at(0).toInt();
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each data row, and feeds a test from the slot of the same name ending in _data. A test
// may leave batches and records behind, since cleanup() clears them, but changed slot counts stay
// for the tests that follow.
class TestFileTransfers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void slotSettingsAreRead_data();
    void slotSettingsAreRead();
    void slotSetters_data();
    void slotSetters();
    void speedLimitsAndSlots();
    void batching_data();
    void batching();
    void unknownBatchAddsNothing();
    void missingMainWindowIsAnAssertion_data();
    void missingMainWindowIsAnAssertion();

    void pollRetiresFolderEntries();
    void pollKeepsRecordsWithoutTransferID();
    void pollDropsTransfersTheLibraryForgot();
    void removeTransferOfAForeignPointerDeletesNothing();
    void pollFollowsTheLibrarysState_data();
    void pollFollowsTheLibrarysState();

    void batchQueries();
    void containsTransferComparesFolders();
    void skipCountsAsDone();
    void putBackFilesLetEventsRun();
    void recordsOfOtherBatchesChangeNothing();

    void resumeDialogForms();
    void existingFileAnswers_data();
    void existingFileAnswers();
    void questionClosedByTheQuit_data();
    void questionClosedByTheQuit();
    void refusedUploadsAreGathered_data();
    void refusedUploadsAreGathered();

    void barTexts_data();
    void barTexts();
    void stateRanks();
    void rowsFollowTheBatches_data();
    void rowsFollowTheBatches();
    void contextMenus();
    void windowLimitsAndToolTips();
    void taskbarStates_data();
    void taskbarStates();

    void folderWalk_data();
    void folderWalk();
    void folderWalkLimits_data();
    void folderWalkLimits();
    void folderWalkUnsendableRequestEndsTheWalk();
    void folderWalkStrayEventsChangeNothing();

private:
    // Calls for a fresh batch manager: after it, the next instance() builds one that reads the
    // settings again.
    void resetManager();

    // Lives as long as the test object, and so past cleanupTestCase(): the settings are still
    // there when the batch manager writes its slot values at its end.
    std::unique_ptr<TempSettings> m_settings;
    // Replaced by init() for each data row, which deletes the folder of the row before. It still
    // exists during cleanup(), while batches are winding down that may use it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs once before the first test. A failed check here makes Qt Test skip the tests, so nothing
// runs on a library that did not start.
void TestFileTransfers::initTestCase() {
    // QSignalSpy stores signal arguments as QVariant and needs the pointer type registered at run
    // time; the macro above declares it only at compile time.
    qRegisterMetaType<UIFileTransfer*>();
    // The table is empty, so the library has no callback to report through. Tests that need an
    // event, such as a refused upload or a folder listing, call the manager's handler themselves.
    EventCallbackTable events{};
    QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, ""), 0u);
    m_settings = std::make_unique<TempSettings>();
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("ShowFileTransfersOnStart"),
                                           false);
    // The dispatch rounds' pauses are short here; nothing waits on them.
    TransferThread::setSleep([](int) { QThread::msleep(5); });
}

// Takes things down in reverse order of need: the batch manager, then the record manager, and the
// library last. The short pause is kept until the batch manager is gone.
void TestFileTransfers::cleanupTestCase() {
    delete TransferThreadManager::instance();
    UIFileTransferManager::destroyInstance();
    // Once gone the manager is not made again.
    QVERIFY(UIFileTransferManager::instance() == nullptr);
    TransferThread::setSleep({});
    vmxclient_destroyClientLib();
}

// With polling off, a tick happens when a test calls pollTransfers() and at no other time, so the
// exact numbers of signals that the poll tests compare cannot be upset by a timer.
void TestFileTransfers::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    UIFileTransferManager::instance()->setPolling(false);
}

// Runs even when a test body returned early at a failed check. The dialog runner and the status
// query go first: they refer to locals of the finished test, and stopping batches must not be able
// to reach them.
void TestFileTransfers::cleanup() {
    TransferResumeDialog::setRunner({});
    UIFileTransferManager::setTransferStatusQuery({});
    for (TransferThread* t : TransferThreadManager::instance()->getTransferThreads()) {
        t->stopTransfers(false);
        TransferThreadManager::instance()->removeTransferThread(t->getUuid());
    }
    // A removed batch leaves the list after a delay. The wait lets events run meanwhile and keeps
    // one test's batches from being counted in the next.
    QTRY_VERIFY_WITH_TIMEOUT(TransferThreadManager::instance()->getTransferThreads().isEmpty(), 20000);
    for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
        UIFileTransferManager::instance()->removeTransfer(r);
}

// A failed check in here returns from this helper and not from the calling test, which goes on.
void TestFileTransfers::resetManager() {
    delete TransferThreadManager::instance();
    QVERIFY(!TransferThreadManager::hasInstance());
}

// ---------------------------------------------------------------- slots and limits

void TestFileTransfers::slotSettingsAreRead_data() {
    QTest::addColumn<int>("storedDown");
    QTest::addColumn<int>("storedUp");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("up");
    // Each direction is held to 0 to 10 and the sum to ten, with downloads served first: 7 and 6
    // make 13, so downloads keep 7 and uploads get the remaining 3.
    QTest::newRow("sum above ten") << 7 << 6 << 7 << 3;
    // 15 is cut to 10, which leaves nothing for uploads.
    QTest::newRow("above ten") << 15 << 0 << 10 << 0;
    // A negative count reads as 0 and takes nothing from the other direction.
    QTest::newRow("negative") << -2 << 4 << 0 << 4;
    QTest::newRow("defaults") << 2 << 2 << 2 << 2;
}

void TestFileTransfers::slotSettingsAreRead() {
    QFETCH(int, storedDown);
    QFETCH(int, storedUp);
    QFETCH(int, down);
    QFETCH(int, up);
    // Has to come before the values are stored: the old manager writes its own counts when it is
    // deleted and would overwrite them.
    resetManager();
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("SimultaneousDownloads"), storedDown);
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("SimultaneousUploads"), storedUp);
    QCOMPARE(TransferThreadManager::instance()->getSimultaneousDownloads(), down);
    QCOMPARE(TransferThreadManager::instance()->getSimultaneousUploads(), up);
    // Written back at the end, the values read again are the same.
    resetManager();
    QCOMPARE(TransferThreadManager::instance()->getSimultaneousDownloads(), down);
    QCOMPARE(TransferThreadManager::instance()->getSimultaneousUploads(), up);
}

void TestFileTransfers::slotSetters_data() {
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("setDown");
    QTest::addColumn<int>("newDown");
    QTest::addColumn<int>("newUp");
    // The directions announced by transferSlotsChanged, in order: 1 for downloads, 0 for uploads.
    QTest::addColumn<QList<int>>("emitted");
    // 9 downloads and 2 uploads would make 11, so uploads drop to 1. The cut direction is
    // announced before the one that was set.
    QTest::newRow("cuts uploads") << 2 << 2 << 9 << 9 << 1 << QList<int>{0, 1};
    // 3 and 7 already make ten. Downloads do not change and are not announced, yet the uploads are
    // set to the remaining 7 and announced, so the cut applies from a sum of ten and not just
    // above it.
    QTest::newRow("same value, sum ten") << 3 << 7 << 3 << 3 << 7 << QList<int>{0};
    QTest::newRow("plain change") << 2 << 2 << 4 << 4 << 2 << QList<int>{1};
    // With 0 downloads the 8 uploads stay, and the downloads' own change is the one signal.
    QTest::newRow("zero never cuts") << 2 << 8 << 0 << 0 << 8 << QList<int>{1};
}

void TestFileTransfers::slotSetters() {
    QFETCH(int, down);
    QFETCH(int, up);
    QFETCH(int, setDown);
    QFETCH(int, newDown);
    QFETCH(int, newUp);
    QFETCH(QList<int>, emitted);
    TransferThreadManager* m = TransferThreadManager::instance();
    // With uploads at 0 the next line has nothing to cut, so each row starts from exactly its own
    // pair whatever an earlier test left. The pairs add up to ten at most, so setting the uploads
    // cuts nothing either.
    m->setSimultaneousUploads(0);
    m->setSimultaneousDownloads(down);
    m->setSimultaneousUploads(up);
    // Made after the preparation, so that it records the signals of the one call under test.
    QSignalSpy spy(m, &TransferThreadManager::transferSlotsChanged);
    m->setSimultaneousDownloads(setDown);
    QCOMPARE(m->getSimultaneousDownloads(), newDown);
    QCOMPARE(m->getSimultaneousUploads(), newUp);
    QCOMPARE(ints(spy), emitted);
}

// Slots and speed limit hold each other in both directions: more slots raise a limit that is too
// low, and a lower limit takes slots away. The steps build on each other and cannot be reordered.
void TestFileTransfers::speedLimitsAndSlots() {
    TransferThreadManager* m = TransferThreadManager::instance();
    // An old limit would be raised or kept by the slot changes that follow, so it is taken away
    // first; 0 means no limit.
    m->setDownloadSpeedLimit(0);
    m->setSimultaneousUploads(2);
    m->setSimultaneousDownloads(2);
    // Each slot gets at least 5 KiB/s.
    m->setDownloadSpeedLimit(8);
    // Four slots at 5 KiB/s need 20, so the limit of 8 is raised to 20 and the four slots stand.
    m->setSimultaneousDownloads(4);
    QCOMPARE(m->getDownloadSpeedLimit(), quint64(20));

    m->setDownloadSpeedLimit(0);
    m->setSimultaneousDownloads(6);
    m->setSimultaneousUploads(2);
    QSignalSpy slotSpy(m, &TransferThreadManager::transferSlotsChanged);
    QSignalSpy limits(m, &TransferThreadManager::transferSpeedLimitChanged);
    // 12 divided by 5 gives two whole shares, so six slots become two. Slots and limit are
    // announced once each, both for downloads.
    m->setDownloadSpeedLimit(12);
    QCOMPARE(m->getSimultaneousDownloads(), 2);
    QCOMPARE(ints(slotSpy), QList<int>{1});
    QCOMPARE(ints(limits), QList<int>{1});
    // A limit below one slot's share leaves the slots.
    m->setDownloadSpeedLimit(3);
    QCOMPARE(m->getSimultaneousDownloads(), 2);
    QCOMPARE(limits.size(), 2);
    // The same limit again reaches the library once only.
    m->setDownloadSpeedLimit(3);
    QCOMPARE(limits.size(), 2);
    // Stored limits whose low 32 bits are all ones read as none.
    m->setUploadSpeedLimit(0xFFFFFFFFull);
    QCOMPARE(m->getUploadSpeedLimit(), quint64(0));
    m->setUploadSpeedLimit(0);
    m->setDownloadSpeedLimit(0);
    // The spy saw both directions. The last change was taking away the download limit, so the last
    // entry is 1.
    QCOMPARE(ints(limits).last(), 1);
}

void TestFileTransfers::batching_data() {
    QTest::addColumn<bool>("uploads");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<int>("batches");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<QString>("firstPath");
    // More files than slots become one queue. A queue has no single file to name, so its path is
    // the target folder.
    QTest::newRow("three downloads, two slots")
        << false << QStringList{"/a.txt", "/b.txt", "/c.txt"} << 1 << true << QStringLiteral("/dl");
    // With a slot for each file, each gets a batch of its own, whose path is the local file: the
    // target folder and the name from the source.
    QTest::newRow("two downloads, two slots")
        << false << QStringList{"/a.txt", "/b.txt"} << 2 << false << QStringLiteral("/dl/a.txt");
    // The trailing slash marks a folder. Even as the single item it makes a queue, since its files
    // are still to come, and for uploads the path is the local source.
    QTest::newRow("one upload folder") << true << QStringList{"/home/u/docs/"} << 1 << true
                                       << QStringLiteral("/home/u/docs/");
    QTest::newRow("one upload file") << true << QStringList{"/home/u/x.txt"} << 1 << false
                                     << QStringLiteral("/home/u/x.txt");
}

void TestFileTransfers::batching() {
    QFETCH(bool, uploads);
    QFETCH(QStringList, sources);
    QFETCH(int, batches);
    QFETCH(bool, queue);
    QFETCH(QString, firstPath);
    TransferThreadManager* m = TransferThreadManager::instance();
    // Whether files share a batch depends on their number against the slots, and earlier tests may
    // have changed those.
    m->setSimultaneousDownloads(2);
    m->setSimultaneousUploads(2);
    QList<TransferItem*> items;
    for (const QString& s : sources) items << (uploads ? upload(s, QStringLiteral("/")) : download(s, QStringLiteral("/dl")));
    QSignalSpy created(m, &TransferThreadManager::transferThreadCreated);
    // Without an id the items form new batches, possibly several, though one pointer comes back.
    // The spy is what gives access to all of them.
    TransferThread* last = m->addTransferThread(5, 6, items, QString());
    QVERIFY(last);
    QCOMPARE(created.size(), batches);
    auto* first = created.first().first().value<TransferThread*>();
    QCOMPARE(first->isQueue(), queue);
    QCOMPARE(first->getPath(), firstPath);
    QCOMPARE(first->getType(), uploads);
    // Without a server tab the batches stop themselves; all end.
    for (const QList<QVariant>& args : created) {
        // QTRY lets the event loop run, so the threads can start, find no server tab and end
        // before the active count below is taken.
        auto* t = args.first().value<TransferThread*>();
        QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), 20000);
    }
    QCOMPARE(m->getActiveTransferCount(UIFileTransfer::BOTH), 0);
}

// Items meant for a batch that is not there must not turn into a new one: the call gives null,
// logs the failed expression and announces nothing.
void TestFileTransfers::unknownBatchAddsNothing() {
    LogCapture log;
    QSignalSpy created(TransferThreadManager::instance(), &TransferThreadManager::transferThreadCreated);
    QVERIFY(TransferThreadManager::instance()->addTransferThread(5, 6, {download("/a", "/dl")},
                                                                 QStringLiteral("{no-such-batch}")) == nullptr);
    QVERIFY(log.has(QStringLiteral("tth")));
    QCOMPARE(created.size(), 0);
    QVERIFY(TransferThreadManager::instance()->getTransferThreads().isEmpty());
    // Without items there is nothing to make a batch of, and the result is null as well.
    QVERIFY(TransferThreadManager::instance()->addTransferThread(5, 6, {}, QString()) == nullptr);
}

// ---------------------------------------------------------------- poll

namespace {
// Stands in for the program's shell. The pointer is not owned, and its null default is the case of
// the missing main window.
class WindowShell : public ShellSeam {
public:
    QWidget* mainWindow() const override { return window; }
    QWidget* window = nullptr;
};
// Leaves the recognition of an assertion line to uilog, so the tests do not depend on how such a
// line is laid out, and counts so that a doubled line is noticed too.
int assertionsOf(const QStringList& lines, const QString& expression, const QString& path) {
    int n = 0;
    for (const QString& l : lines)
        if (uilog::isAssertionLineOf(l, expression, path)) ++n;
    return n;
}
}  // namespace

// The batches and their manager reach server tabs, the tray and the taskbar
// through the main window: a batch made, a list handed to the manager, or
// the manager made, without it is an assertion line ("mw"; the manager's
// under its own path), and a batch's tray message after the window has gone
// is one under the batch's path ("mainWindow"). The program makes the
// manager once the window has announced itself.
void TestFileTransfers::missingMainWindowIsAnAssertion_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("withMainWindow");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("assertions");
    const QString batch = QStringLiteral("client/clientui/UI_qt/transferthread");
    const QString manager = QStringLiteral("client/clientui/UI_qt/transferthreadmanager");
    // Each step runs with and without the window. The runs with it expect 0 lines and show that
    // the line comes from the missing window and not from the step itself.
    for (bool with : {true, false}) {
        const char* tag = with ? "with main window" : "without main window";
        const int n = with ? 0 : 1;
        QTest::addRow("batch, %s", tag) << QStringLiteral("batch") << with << QStringLiteral("mw") << batch << n;
        QTest::addRow("list handed over, %s", tag)
            << QStringLiteral("add") << with << QStringLiteral("mw") << manager << n;
        QTest::addRow("manager made, %s", tag) << QStringLiteral("manager") << with << QStringLiteral("mw") << manager << n;
        QTest::addRow("tray message, %s", tag)
            << QStringLiteral("tray") << with << QStringLiteral("mainWindow") << batch << n;
    }
}

void TestFileTransfers::missingMainWindowIsAnAssertion() {
    QFETCH(QString, step);
    QFETCH(bool, withMainWindow);
    QFETCH(QString, expression);
    QFETCH(QString, path);
    QFETCH(int, assertions);
    auto window = std::make_unique<QWidget>();
    WindowShell shell;
    if (withMainWindow) shell.window = window.get();
    // The shell is handed over as a plain pointer to a local, so it must be taken back before this
    // function returns.
    widgetseams::setShell(&shell);
    // Declared after the window and the shell and therefore run before either is destroyed, also
    // when a failed check returns early.
    const auto restore = qScopeGuard([] {
        widgetseams::setShell(nullptr);
        TransferThreadManager::setTrayMessage({});
    });
    // Only the "manager" step makes it under the test's window.
    if (step != QLatin1String("manager")) TransferThreadManager::instance();
    LogCapture log;
    if (step == QLatin1String("batch")) {
        // Constructing the batch is the whole step; it is not started and is gone at the end of
        // the block.
        TransferThread batch({}, 5, 6);
    } else if (step == QLatin1String("add")) {
        // The unknown id keeps the manager from making a batch, so no line of a batch mixes with
        // the manager's own.
        QVERIFY(TransferThreadManager::instance()->addTransferThread(5, 6, {download("/a", "/dl")},
                                                                     QStringLiteral("{no-such-batch}")) == nullptr);
    } else if (step == QLatin1String("manager")) {
        // The old manager goes and the next instance() makes one under this test's shell, with the
        // capture already listening.
        resetManager();
        QVERIFY(TransferThreadManager::instance() != nullptr);
    } else {
        // The tray of a main window that is gone (with one, the message is
        // asked of it, which this plain widget cannot show).
        MainWindowTransfers services;
        // The window is attached while it exists and destroyed afterwards, which gives the state
        // of a message arriving after the main window has gone.
        services.attachMainWindow(window.get());
        if (!withMainWindow) window.reset();
        if (!withMainWindow) TransferThreadManager::instance()->showTrayMessage(QStringLiteral("t"), QStringLiteral("x"));
    }
    QCOMPARE(assertionsOf(log.lines, expression, path), assertions);
    QCOMPARE(assertionsOf(log.lines, QStringLiteral("vmxApp"), QString()), 0);
}

void TestFileTransfers::pollRetiresFolderEntries() {
    UIFileTransferManager* m = UIFileTransferManager::instance();
    QSignalSpy added(m, &UIFileTransferManager::transferAdded);
    QSignalSpy updated(m, &UIFileTransferManager::transferUpdate);
    QSignalSpy removed(m, &UIFileTransferManager::transferRemoved);
    // Neither "made" nor "below" exists yet, so the record has to create the whole path.
    const QString folder = m_dir->path() + QStringLiteral("/made/below/");
    // The source ends in a slash, so this is a folder entry with nothing for the library to
    // transfer: the local folder is made inside the call and the record is finished when it comes
    // back.
    UIFileTransfer* r = m->addTransfer(0, 6, 5, false, QStringLiteral("/remote/dir/"), QStringLiteral("{b}"), folder,
                                       QStringLiteral("/remote/"));
    QVERIFY(r->m_dirOnly);
    QVERIFY(r->m_finished);
    QCOMPARE(r->m_status, 0x0811u);
    QVERIFY(QDir(folder).exists());
    QCOMPARE(added.size(), 1);
    // Handed over again: no second record.
    QCOMPARE(m->addTransfer(0, 6, 5, false, QStringLiteral("/remote/dir/"), QStringLiteral("{b}"), folder,
                            QStringLiteral("/remote/")),
             r);
    QCOMPARE(updated.size(), 1);
    // A finished record is updated once more and then removed within the same tick, so listeners
    // see its last state before it goes. The record is not read after this point.
    m->pollTransfers();
    QCOMPARE(updated.size(), 2);
    QCOMPARE(removed.size(), 1);
    QVERIFY(m->getTransfers().isEmpty());
}

// A record that never got a transfer has nothing to ask the library about. The tick finishes it in
// silence and leaves it in the list, and it takes removeTransfer() to get rid of it.
void TestFileTransfers::pollKeepsRecordsWithoutTransferID() {
    UIFileTransferManager* m = UIFileTransferManager::instance();
    // The channel is 0 here, where the other records have 6, and the record comes back cancelled.
    UIFileTransfer* r = m->addTransfer(0, 0, 5, false, QStringLiteral("/x.txt"), QStringLiteral("{b}"),
                                       m_dir->path() + QLatin1Char('/'), QStringLiteral("/"));
    QVERIFY(r->m_cancelled);
    QSignalSpy updated(m, &UIFileTransferManager::transferUpdate);
    QSignalSpy removed(m, &UIFileTransferManager::transferRemoved);
    QSignalSpy counts(m, &UIFileTransferManager::updateTransferCount);
    m->pollTransfers();
    QVERIFY(r->m_finished);
    QCOMPARE(updated.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(m->getTransfers(), QList<UIFileTransfer*>{r});
    // The counts are sent once per tick, even when no record gave an update.
    QCOMPARE(counts.size(), 1);
    m->removeTransfer(r);
    QVERIFY(m->getTransfers().isEmpty());
}

void TestFileTransfers::pollDropsTransfersTheLibraryForgot() {
    UIFileTransferManager* m = UIFileTransferManager::instance();
    UIFileTransfer* r = m->addTransfer(0, 6, 5, false, QStringLiteral("/x.txt"), QStringLiteral("{b}"),
                                       m_dir->path() + QLatin1Char('/'), QStringLiteral("/"));
    r->m_transferID = 4321;  // never handed out by this library
    QSignalSpy updated(m, &UIFileTransferManager::transferUpdate);
    QSignalSpy removed(m, &UIFileTransferManager::transferRemoved);
    // A halted record is not asked about.
    r->m_halted = true;
    m->pollTransfers();
    QCOMPARE(removed.size(), 0);
    r->m_halted = false;
    LogCapture log;
    m->pollTransfers();
    // The record is dropped without a last update, unlike a finished one, since there is no state
    // left to show. The log line names the id.
    QCOMPARE(updated.size(), 0);
    QCOMPARE(removed.size(), 1);
    QVERIFY(log.has(QStringLiteral("Poll: Invalid filetransfer ID 4321")));
    QVERIFY(m->getTransfers().isEmpty());
}

void TestFileTransfers::removeTransferOfAForeignPointerDeletesNothing() {
    UIFileTransfer foreign(0, 6, 5, false, QStringLiteral("/x"), QStringLiteral("/d/"), QStringLiteral("/s/"), false,
                           false);
    LogCapture log;
    // On the stack: deleting it would crash under the sanitizer.
    UIFileTransferManager::instance()->removeTransfer(&foreign);
    QVERIFY(log.has(QStringLiteral("n == 1")));
    // Null must be taken too; returning from the call is all that is checked here.
    UIFileTransferManager::instance()->removeTransfer(nullptr);
}

// Two running records, A then B, through two ticks; the library reports
// B as running and A as the row says. The signals of each tick in order.
void TestFileTransfers::pollFollowsTheLibrarysState_data() {
    QTest::addColumn<unsigned int>("status");  // A's status before the ticks
    QTest::addColumn<unsigned int>("error");   // the library's answer for A
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("firstTick");
    QTest::addColumn<QStringList>("secondTick");
    // A full tick handles the records in the order they were added, then gives the total speed and
    // last the counts, so these two entries also show that a tick ran to its end.
    const QStringList both{"update:A", "update:B", "speed", "counts"};
    const QStringList retired{"update:A", "removed:A", "update:B", "speed", "counts"};
    const QStringList onlyB{"update:B", "speed", "counts"};
    QTest::newRow("running") << 0u << 0u << 1 << both << both;
    // Finishing and retiring are two steps: the first tick notes the end and updates the row, the
    // second updates it once more and removes it. Listeners thus see the ended record for a whole
    // interval.
    QTest::newRow("ended: updated now, retired next tick") << 0u << 0u << 2 << both << retired;
    QTest::newRow("ended after a refused password: kept, updated every tick") << 0x030Du << 0u << 2 << both << both;
    // The first tick stops at A without any signal, so B, the speed and the counts wait for the
    // second, which then retires A in the usual way.
    QTest::newRow("ended with file not found: the tick ends there") << 0x0803u << 0u << 2 << QStringList{} << retired;
    QTest::newRow("forgotten by the library: dropped without an update")
        << 0u << 0x0805u << 0 << QStringList{"removed:A", "update:B", "speed", "counts"} << onlyB;
    // An error of another kind says nothing about the transfer, so A is neither updated nor
    // removed and stays in the list through both ticks.
    QTest::newRow("other library error: kept for the next tick") << 0u << 0x0001u << 0 << onlyB << onlyB;
}

void TestFileTransfers::pollFollowsTheLibrarysState() {
    QFETCH(unsigned int, status);
    QFETCH(unsigned int, error);
    QFETCH(int, state);
    QFETCH(QStringList, firstTick);
    QFETCH(QStringList, secondTick);
    UIFileTransferManager* m = UIFileTransferManager::instance();
    const QString dir = m_dir->path() + QLatin1Char('/');
    UIFileTransfer* a = m->addTransfer(0, 6, 5, false, QStringLiteral("/a.bin"), QStringLiteral("{b}"), dir, QStringLiteral("/"));
    UIFileTransfer* b = m->addTransfer(0, 6, 5, false, QStringLiteral("/b.bin"), QStringLiteral("{b}"), dir, QStringLiteral("/"));
    // The ids are set by hand, since the library gives none without a connection. The query below
    // tells A and B apart by them.
    a->m_transferID = 101;
    a->m_status = status;
    b->m_transferID = 102;
    QList<anyID> asked;
    // Answers for the library: the return value is the error, the state goes through the pointer.
    // The ids asked about are kept, which shows how far a tick got.
    UIFileTransferManager::setTransferStatusQuery([&](anyID id, int* s) -> unsigned int {
        asked << id;
        if (id == 101) {
            *s = state;
            return error;
        }
        *s = 1;
        return 0;
    });
    QStringList events;
    // The pointers serve as keys and are not followed, so a record can still be named in the
    // removed signal and after it.
    QHash<UIFileTransfer*, QString> names{{a, QStringLiteral("A")}, {b, QStringLiteral("B")}};
    QList<QMetaObject::Connection> links;
    // All signals write into one list, which makes their order across the four kinds comparable.
    // Separate spies would give the counts but not the order.
    links << connect(m, &UIFileTransferManager::transferUpdate, this,
                     [&](UIFileTransfer* r) { events << QStringLiteral("update:") + names.value(r); });
    links << connect(m, &UIFileTransferManager::transferRemoved, this,
                     [&](UIFileTransfer* r) { events << QStringLiteral("removed:") + names.value(r); });
    links << connect(m, &UIFileTransferManager::displayTotalSpeed, this,
                     [&](QString&, QString&) { events << QStringLiteral("speed"); });
    links << connect(m, &UIFileTransferManager::updateTransferCount, this,
                     [&] { events << QStringLiteral("counts"); });
    LogCapture log;
    m->pollTransfers();
    QCOMPARE(events, firstTick);
    // A tick that ends early asks nothing about the records behind.
    QCOMPARE(asked.contains(102), !firstTick.isEmpty());
    if (status == 0x030D) QVERIFY(!a->m_finished);
    if (error == 0x0001) QVERIFY(log.has(QStringLiteral("Error getting transfer status when polling: 1")));
    events.clear();
    m->pollTransfers();
    // The manager outlives this test and the lambdas refer to its locals, so the links are cut as
    // soon as the last tick is over.
    for (const QMetaObject::Connection& c : links) disconnect(c);
    QCOMPARE(events, secondTick);
    const bool gone = secondTick.contains(QStringLiteral("removed:A")) || firstTick.contains(QStringLiteral("removed:A"));
    // Compares the pointer with the list without reading the record, so it also holds for one that
    // has been removed.
    QCOMPARE(m->getTransfers().contains(a), !gone);
    QVERIFY(m->getTransfers().contains(b));
}

// ---------------------------------------------------------------- batch

void TestFileTransfers::batchQueries() {
    LogCapture log;
    // Stands alone: it is not entered in the manager and its thread is not started, so each query
    // answers from an empty batch.
    TransferThread empty({}, 5, 6);
    QCOMPARE(empty.fileCount(), 0);
    QCOMPARE(empty.getType(), false);
    QCOMPARE(empty.getChannelName(), QStringLiteral("Invalid channel"));
    QVERIFY(log.has(QStringLiteral("Error querying channel name")));
    QVERIFY(!empty.getUuid().isEmpty());
    QVERIFY(empty.getUuid().startsWith(QLatin1Char('{')));
    // -1 means that there is no percentage, as with a batch whose size is not known to be more
    // than nothing.
    QCOMPARE(empty.getProgressPercent(), -1);
    // A thread never started has not finished: not done.
    QVERIFY(!empty.isDone());
    // hasStatus() wants all the bits it is asked for: 0x20 alone does not answer to 0x21, it does
    // once 0x1 is added, and no longer when 0x20 is cleared.
    empty.setStatus(0x20);
    QVERIFY(!empty.hasStatus(0x21));
    empty.setStatus(0x1);
    QVERIFY(empty.hasStatus(0x21));
    empty.clearStatus(0x20);
    QVERIFY(!empty.hasStatus(0x21));
    // A thread that never ran cannot finish, so the stop itself has to make the batch done and
    // ready to remove.
    empty.stopTransfers(false);
    QVERIFY(empty.isDone());
    QVERIFY(empty.isReadyToRemove());
    QVERIFY(empty.hasStatus(TransferThread::Cancelled));
}

// All four values have to agree: connection, channel, source and target folder.
void TestFileTransfers::containsTransferComparesFolders() {
    TransferThread batch({download(QStringLiteral("/a.txt"), QStringLiteral("/dl")),
                          download(QStringLiteral("/sub/"), QStringLiteral("/dl/"))},
                         5, 6);
    // The batch holds the target as "/dl/", although it was given without the slash, and the query
    // is compared as it stands. A caller has to add the slash.
    QVERIFY(!batch.containsTransfer(5, 6, QStringLiteral("/a.txt"), QStringLiteral("/dl")));
    QVERIFY(batch.containsTransfer(5, 6, QStringLiteral("/a.txt"), QStringLiteral("/dl/")));
    QVERIFY(!batch.containsTransfer(5, 7, QStringLiteral("/a.txt"), QStringLiteral("/dl/")));
    QVERIFY(!batch.containsTransfer(4, 6, QStringLiteral("/a.txt"), QStringLiteral("/dl/")));
    // A folder is compared below its target: "/dl/" + "/sub/" without "//".
    QVERIFY(!batch.containsTransfer(5, 6, QStringLiteral("/sub/"), QStringLiteral("/dl/")));
}

void TestFileTransfers::skipCountsAsDone() {
    TransferThread batch({download(QStringLiteral("/a.txt"), QStringLiteral("/dl"), 100),
                          download(QStringLiteral("/b.txt"), QStringLiteral("/dl"), 300)},
                         5, 6);
    QCOMPARE(batch.getTotalBytes(), quint64(400));
    QCOMPARE(batch.getProgressPercent(), -1);
    // Nothing was started: a skip of a file not started changes no count.
    batch.onTransferSkipped(batch.getUuid(), QStringLiteral("/a.txt"), 100);
    QCOMPARE(batch.getTransferredBytes(), quint64(0));
    QSignalSpy updated(&batch, &TransferThread::transferUpdated);
    // With this choice stored, the next skip speaks for the rest of the batch: it is marked as
    // skipped as a whole, may be removed, and says so once.
    batch.setResumeChoice(TransferResumeDialog::SKIP_ALL);
    batch.onTransferSkipped(batch.getUuid(), QStringLiteral("/a.txt"), 100);
    QVERIFY(batch.hasStatus(TransferThread::SkippedAll));
    QVERIFY(batch.isReadyToRemove());
    QCOMPARE(updated.size(), 1);
    // The same skip under an abort ends the batch. Both bits are asked for in one call, so neither
    // may be missing.
    batch.setResumeChoice(TransferResumeDialog::ABORT);
    batch.onTransferSkipped(batch.getUuid(), QStringLiteral("/a.txt"), 100);
    QVERIFY(batch.hasStatus(TransferThread::Aborted | TransferThread::Finished));
}

void TestFileTransfers::recordsOfOtherBatchesChangeNothing() {
    TransferThread batch({download(QStringLiteral("/a.txt"), QStringLiteral("/dl"))}, 5, 6);
    // Agrees with the batch in file, channel and connection and differs by its batch id alone.
    UIFileTransfer other(0, 6, 5, false, QStringLiteral("/a.txt"), QStringLiteral("/dl/"), QStringLiteral("/"), false,
                         false);
    other.m_uuid = QStringLiteral("{another}");
    // The opposite case, with the batch's own id but connection 9. The two records together show
    // that id and connection must both match.
    UIFileTransfer sameIdOtherServer(0, 6, 9, false, QStringLiteral("/a.txt"), QStringLiteral("/dl/"),
                                     QStringLiteral("/"), false, false);
    sameIdOtherServer.m_uuid = batch.getUuid();
    QSignalSpy updated(&batch, &TransferThread::transferUpdated);
    for (UIFileTransfer* r : {&other, &sameIdOtherServer}) {
        // If one of the calls below accepted the record, this text would turn up in
        // getErrorMessage() and the batch would count as failed.
        r->m_errorMessage = QStringLiteral("boom");
        batch.onTransferUpdate(r);
        batch.onTransferRemoved(r);
        batch.onTransferAdded(r);
    }
    batch.onTransferAdded(nullptr);
    QCOMPARE(updated.size(), 0);
    QVERIFY(!batch.hasFailed());
    // Still queued, so no foreign record was taken for the start of the batch's own file.
    QCOMPARE(batch.queuedItemCount(), 1);
    QVERIFY(batch.getErrorMessage().isEmpty());
}

// ---------------------------------------------------------------- question

void TestFileTransfers::resumeDialogForms() {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    // The name carries markup on purpose. The message is rich text, so a file name has to appear
    // escaped and must not format the question.
    TransferResumeDialog plain(QStringLiteral("<b>x</b>.txt"), 1000, when, 2048, QDateTime(), true, false, false,
                               nullptr);
    const QString text = plain.message();
    QVERIFY(text.contains(QStringLiteral("<strong>&lt;b&gt;x&lt;/b&gt;.txt</strong>")));
    QVERIFY(text.contains(QStringLiteral("resume or overwrite")));
    // The second date is invalid and is shown as unknown, itself escaped because of its angle
    // brackets.
    QVERIFY(text.contains(QStringLiteral("Date: <strong>&lt;unknown&gt;</strong>")));
    // The existing file first (pair A), the new one after "with this file".
    QVERIFY(text.indexOf(QStringLiteral("1000")) < text.indexOf(QStringLiteral("with this file")));
    // 2048 bytes are shown as 2.00 KiB while 1000 stay in bytes, so the two sizes can be told
    // apart in the text and their positions compared.
    QVERIFY(text.indexOf(QStringLiteral("2.00 KiB")) > text.indexOf(QStringLiteral("with this file")));
    // The dialog is never shown, so isVisible() would be false for each button. isVisibleTo()
    // tells whether the button would show along with the dialog.
    QVERIFY(!plain.findChild<QPushButton*>(QStringLiteral("renameButton"))->isVisibleTo(&plain));
    QVERIFY(!plain.findChild<QCheckBox*>(QStringLiteral("applyToAllCheckbox"))->isVisibleTo(&plain));
    QVERIFY(!plain.findChild<QPushButton*>(QStringLiteral("skipAllButton"))->isVisibleTo(&plain));
    QVERIFY(plain.findChild<QPushButton*>(QStringLiteral("resumeButton"))->isVisibleTo(&plain));

    // With the three flags turned round, the second file comes first in the text, and without
    // resuming both the button and the wording about it are gone.
    TransferResumeDialog swapped(QStringLiteral("y"), 1000, when, 2048, QDateTime(), false, true, true, nullptr);
    QVERIFY(swapped.message().indexOf(QStringLiteral("2.00 KiB")) < swapped.message().indexOf(QStringLiteral("with this file")));
    QVERIFY(!swapped.findChild<QPushButton*>(QStringLiteral("resumeButton"))->isVisibleTo(&swapped));
    QVERIFY(swapped.message().contains(QStringLiteral("Do you want to overwrite the existing file")));

    // The shorter constructor makes the second form, the one that offers a new name. Ticking the
    // box for all files takes that offer away, and unticking brings it back.
    TransferResumeDialog rename(QStringLiteral("z"), 1, when, 2, when, true, nullptr);
    auto* renameButton = rename.findChild<QPushButton*>(QStringLiteral("renameButton"));
    auto* box = rename.findChild<QCheckBox*>(QStringLiteral("applyToAllCheckbox"));
    QVERIFY(renameButton->isVisibleTo(&rename));
    box->setChecked(true);
    QVERIFY(!renameButton->isEnabled());
    box->setChecked(false);
    QVERIFY(renameButton->isEnabled());
    // The dialogs are listed from their construction on, as none of these three was shown. The
    // quit relies on this list to find open questions.
    QCOMPARE(TransferResumeDialog::openDialogs().size(), 3);
}

void TestFileTransfers::existingFileAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("applyToAll");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");
    // "All" is already in the answer, so it is stored for the batch without the box.
    QTest::newRow("skip all, box unchecked") << int(TransferResumeDialog::SKIP_ALL) << false
                                             << int(TransferResumeDialog::SKIP_ALL) << int(TransferResumeDialog::SKIP_ALL);
    // The plain skip is stored because of the box, and stays a plain skip.
    QTest::newRow("skip, box checked") << int(TransferResumeDialog::SKIP) << true << int(TransferResumeDialog::SKIP)
                                       << int(TransferResumeDialog::SKIP);
    // An answer for one file leaves NO_CHOICE behind, so the next existing file is asked about
    // again.
    QTest::newRow("resume, box unchecked") << int(TransferResumeDialog::RESUME) << false
                                           << int(TransferResumeDialog::RESUME) << int(TransferResumeDialog::NO_CHOICE);
    // 0 is what QDialog gives when it is rejected, for example by closing it. It is turned into an
    // abort, and an abort is stored for the whole batch.
    QTest::newRow("rejected is abort") << 0 << false << int(TransferResumeDialog::ABORT)
                                       << int(TransferResumeDialog::ABORT);
}

void TestFileTransfers::existingFileAnswers() {
    QFETCH(int, answer);
    QFETCH(bool, applyToAll);
    QFETCH(int, result);
    QFETCH(int, stored);
    TransferThreadManager* m = TransferThreadManager::instance();
    // Two files for one slot make a queue.
    m->setSimultaneousDownloads(1);
    // A queue of two, so the box is offered; halted before it starts.
    TransferThread* batch = m->addTransferThread(5, 6, {download("/a", "/dl"), download("/b", "/dl")}, QString());
    QVERIFY(batch);
    QVERIFY(batch->isQueue());
    // Its run is over (a run's start resets the status word).
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    int asked = 0;
    bool waitingWhileAsked = false;
    // Takes the place of the modal dialog: it receives the finished dialog, sets the box as a user
    // would and returns the row's answer at once. The batch's mark is read in here, as it is set
    // just for the time of the question.
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        ++asked;
        waitingWhileAsked = batch->hasStatus(TransferThread::WaitingForUser);
        d->findChild<QCheckBox*>(QStringLiteral("applyToAllCheckbox"))->setChecked(applyToAll);
        return answer;
    });
    UIFileTransferManager* u = UIFileTransferManager::instance();
    const int first = u->handleExistingFile(QStringLiteral("a"), QDateTime(), 1, QDateTime(), 2, true, false,
                                            batch->getUuid(), nullptr);
    QCOMPARE(first, result);
    QCOMPARE(asked, 1);
    QVERIFY(waitingWhileAsked);
    QVERIFY(!batch->hasStatus(TransferThread::WaitingForUser));
    QCOMPARE(batch->getResumeChoice(), stored);
    // A stored answer is given without a question.
    u->handleExistingFile(QStringLiteral("b"), QDateTime(), 1, QDateTime(), 2, true, false, batch->getUuid(), nullptr);
    // Each stored answer keeps the runner from being called again, so the count stays at 1; after
    // a plain resume it goes to 2.
    QCOMPARE(asked, stored == TransferResumeDialog::NO_CHOICE ? 2 : 1);
    // No batch: no question.
    QCOMPARE(u->handleExistingFile(QStringLiteral("c"), QDateTime(), 1, QDateTime(), 2, true, false,
                                   QStringLiteral("{gone}"), nullptr),
             int(TransferResumeDialog::NO_CHOICE));
    m->setSimultaneousDownloads(2);
}

// The main window's quit closes an open existing-file question before it
// asks whether to quit. Closed so, the question is neither an Overwrite nor
// an abort (which would delete the unfinished files): after No it is asked
// again; after Save or Quit it leaves the batch to the quit (stopped, and
// stored by Save) and nothing more is asked. The quit runs through the
// program's own transfer calls; the box's answer is given.
// Files put back into a batch (those it had started) are taken one by one,
// and the window's pending events run after each, with the batch's lists
// unlocked: a query of the list from those events sees the files put back
// so far, and nothing waits for the whole list.
void TestFileTransfers::putBackFilesLetEventsRun() {
    TransferThreadManager* m = TransferThreadManager::instance();
    TransferThread* batch = m->addTransferThread(5, 6, {download(QStringLiteral("/back"), m_dir->path())}, QString());
    QVERIFY(batch);
    // Its start found no server tab: the file stays among the started ones.
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    const QList<TransferItem> started = batch->startedItems();
    QCOMPARE(started.size(), 1);
    QStringList seen;
    bool ran = false;
    // Posted and not called, so it runs when events are next handled. No loop runs between here
    // and the check, and addFiles() alone can have let it through.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            for (const TransferItem& q : batch->queuedItems()) seen << q.source;
        },
        Qt::QueuedConnection);
    // The copy has the source of the started file, which makes it one put back; the other is new.
    // Events run after the first is queued and before the second is added, so the posted call sees
    // "/back" without "/new".
    batch->addFiles({new TransferItem(started.first()), download(QStringLiteral("/new"), m_dir->path())});
    QVERIFY(ran);
    QVERIFY2(seen.contains(QStringLiteral("/back")) && !seen.contains(QStringLiteral("/new")),
             qPrintable(seen.join(QLatin1Char(','))));
}

void TestFileTransfers::questionClosedByTheQuit_data() {
    QTest::addColumn<int>("quitAnswer");  // QuitConfirmation::Answer; -1: closed without a box
    QTest::newRow("No: asked again") << int(QuitConfirmation::Answer::No);
    QTest::newRow("Save: kept for the restore") << int(QuitConfirmation::Answer::Save);
    QTest::newRow("Quit: left to the quit") << int(QuitConfirmation::Answer::Yes);
    QTest::newRow("closed without a box") << -1;
}

void TestFileTransfers::questionClosedByTheQuit() {
    QFETCH(int, quitAnswer);
    // The quit state is shared by the whole process, so it is reset at each way out, including the
    // early return after No.
    auto cleanupQuit = qScopeGuard([] {
        QuitConfirmation::resetForTesting();
        // A quit that went on stays with the manager (the program ends).
        UIFileTransferManager::instance()->resetQuitForTesting();
    });
    QuitConfirmation::resetForTesting();
    TransferThreadManager* m = TransferThreadManager::instance();
    // The batch's unfinished file, which an abort would delete.
    const QString kept = m_dir->path() + QStringLiteral("/a");
    {
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    TransferThread* batch = m->addTransferThread(5, 6, {download(QStringLiteral("/a"), m_dir->path())}, QString());
    QVERIFY(batch);
    // Its run is over (a run's start resets the status word).
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    MainWindowTransfers seam;
    // Passes the quit's steps on to the program's own transfer calls. Each function refers to the
    // seam, which must outlive the quit.
    QuitConfirmation::Transfers transfers;
    // The quit's box is asked only with something running.
    transfers.activeCount = [] { return 1; };
    transfers.closeOpenQuestions = [&seam] { seam.closeOpenQuestions(); };
    transfers.quitRefused = [&seam] { seam.quitRefused(); };
    transfers.markWaitingForUser = [&seam] { seam.markWaitingForUser(); };
    transfers.saveForResume = [&seam] { seam.saveForResume(); };
    transfers.stopAll = [&seam] { seam.stopAll(); };
    int asked = 0;
    bool quitGoesOn = false;
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        // The second question is the one asked after No. Skipping it ends the loop; running it for
        // real would leave the dialog open with nobody to close it.
        if (++asked > 1) return int(TransferResumeDialog::SKIP);
        // The main window quits while the question is open.
        QTimer::singleShot(0, [&] {
            if (quitAnswer < 0) {
                seam.closeOpenQuestions();
                quitGoesOn = true;
                return;
            }
            // The last argument stands for the quit's own box and gives the row's answer without
            // showing one.
            quitGoesOn = QuitConfirmation::confirmQuit(
                transfers, [&](int) { return QuitConfirmation::Answer(quitAnswer); });
        });
        return d->exec();
    });
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    const auto ask = [&] {
        return manager->handleExistingFile(QStringLiteral("a"), QDateTime(), 1, QDateTime(), 2, true, false,
                                           batch->getUuid(), nullptr);
    };
    // Comes back after the quit has been decided. After No, the repeated question runs inside this
    // same call, so the value is the second answer and not that of the closed dialog.
    const int answer = ask();
    // Never an abort: nothing is cancelled or deleted.
    QVERIFY(!batch->hasStatus(TransferThread::Aborted));
    // Being closed by the quit must not be stored as a choice, since a stored one would settle the
    // batch's later files without a question.
    QCOMPARE(batch->getResumeChoice(), int(TransferResumeDialog::NO_CHOICE));
    QVERIFY(QFileInfo::exists(kept));
    if (quitAnswer == int(QuitConfirmation::Answer::No)) {
        QVERIFY(!quitGoesOn);
        // The same question once more, answered this time.
        QCOMPARE(asked, 2);
        QCOMPARE(answer, int(TransferResumeDialog::SKIP));
        QVERIFY(!manager->isQuitting());
        QVERIFY(!batch->hasStatus(TransferThread::WaitingForUser));
        return;
    }
    QVERIFY(quitGoesOn);
    QCOMPARE(asked, 1);
    QCOMPARE(answer, int(TransferResumeDialog::NO_CHOICE));
    QVERIFY(manager->isQuitting());
    // Yes and Save stop the batches and clear their marks; without a box
    // the batch simply stays as the question left it.
    QCOMPARE(batch->hasStatus(TransferThread::WaitingForUser), quitAnswer < 0);
    // Later files are not asked about during the quit.
    QCOMPARE(ask(), int(TransferResumeDialog::NO_CHOICE));
    QCOMPARE(asked, 1);
}

// ---------------------------------------------------------------- list

// Uploads refused because the server holds the file are gathered: the
// refusal that makes as many as there are uploads starts the pass at once,
// fewer wait until a second has passed without a further refusal. The
// refused transfers are unknown to the library here, so a pass shows as
// one log line per entry it takes.
void TestFileTransfers::refusedUploadsAreGathered_data() {
    QTest::addColumn<bool>("asManyAsUploads");
    QTest::newRow("as many as uploads: at once") << true;
    QTest::newRow("fewer: a second after the last refusal") << false;
}

void TestFileTransfers::refusedUploadsAreGathered() {
    QFETCH(bool, asManyAsUploads);
    UIFileTransferManager* m = UIFileTransferManager::instance();
    // At least three uploads so far, whatever ran before.
    for (int i = 0; i < 3; ++i)
        m->removeTransfer(m->addTransfer(0, 6, 5, true, QStringLiteral("/u%1.bin").arg(i), QStringLiteral("{b}"),
                                         QStringLiteral("/"), m_dir->path() + QLatin1Char('/')));
    // Uploads that have been removed still count, which is why adding and removing three is
    // enough, and the number depends on the tests before.
    const int uploads = m->uploadCount();
    QVERIFY(uploads >= 3);
    LogCapture log;
    // Counts the log lines of a pass, one for each refusal it takes, so 0 means that no pass has
    // run yet.
    auto taken = [&] { return log.lines.filter(QStringLiteral("resending: Error getting filename")).size(); };
    auto refuse = [&](int i) {
        // Each refusal needs its own id. The batch id names no existing batch.
        m->onFileExists(static_cast<anyID>(40000 + i), 6, QStringLiteral("{b}"), 10, 5, QStringLiteral("/"));
    };
    if (asManyAsUploads) {
        for (int i = 0; i < uploads - 1; ++i) refuse(i);
        QCOMPARE(taken(), 0);
        // The refusal that completes the number starts the pass within this call. No event is
        // handled between the two checks, so a timer cannot be what started it.
        refuse(uploads - 1);
        QCOMPARE(taken(), uploads);
        return;
    }
    refuse(0);
    // No event is handled meanwhile, so the first refusal's wait is over
    // by the time the second comes: only a wait started anew keeps the
    // pass back for another second.
    QThread::msleep(600);
    refuse(1);
    // Started after the second refusal: the second of waiting is measured from the last refusal
    // and not from the first, which lies 600 ms further back.
    QElapsedTimer sinceLast;
    sinceLast.start();
    QCOMPARE(taken(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(taken() > 0, 10000);
    // A coarse timer may fire up to 5% early.
    QVERIFY2(sinceLast.elapsed() >= 950, qPrintable(QString::number(sinceLast.elapsed())));
    // One pass took both.
    QCOMPARE(taken(), 2);
}

void TestFileTransfers::barTexts_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // -1 stands for an unknown share: the text goes without a number and the bar is drawn full.
    QTest::newRow("no percentage") << -1 << 0 << QStringLiteral("downloading") << 100;
    QTest::newRow("42") << 42 << 0 << QStringLiteral("downloading (42%)") << 42;
    // Just -1 is special. Another negative value goes through unchanged into both the text and the
    // bar.
    QTest::newRow("other negative") << -5 << 0 << QStringLiteral("downloading (-5%)") << -5;
    // Above 100 the bar stays at 100 and the text alternates with the update counter: dots around
    // it at 2, none at 3. A row thus shows that it is alive although its percentage no longer
    // moves.
    QTest::newRow("above, even") << 120 << 2 << QStringLiteral("...downloading...") << 100;
    QTest::newRow("above, odd") << 120 << 3 << QStringLiteral("downloading") << 100;
}

void TestFileTransfers::barTexts() {
    QFETCH(int, progress);
    QFETCH(int, counter);
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(FiletransferDelegate::barText(progress, QStringLiteral("downloading"), counter), text);
    QCOMPARE(FiletransferDelegate::barValue(progress), value);
}

void TestFileTransfers::stateRanks() {
    QStandardItemModel model;
    // Two rows share a state and differ in progress, 70 before 20, so that the second sorting key
    // shows as well.
    const QList<QPair<QString, int>> rows = {{"finished", 10}, {"downloading", 70}, {"", 0},
                                             {"loading", 5},   {"downloading", 20}, {"error", -1}};
    for (const auto& r : rows) {
        auto* item = new QStandardItem;
        item->setData(r.first, FileTransferTreeView::StatusTextRole);
        item->setData(r.second, FileTransferTreeView::ProgressRole);
        model.appendRow({item, new QStandardItem(r.first)});
    }
    FiletransferProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.index(r, 0).data(FileTransferTreeView::StatusTextRole).toString() + QLatin1Char(':') +
                     proxy.index(r, 0).data(FileTransferTreeView::ProgressRole).toString();
    // The states have an order of their own and do not follow the alphabet: "loading" comes before
    // "downloading", and "error" before "finished". Within "downloading" the lower progress comes
    // first, 20 before 70.
    QCOMPARE(order, QStringList({":0", "loading:5", "downloading:20", "downloading:70", "error:-1", "finished:10"}));
    proxy.sort(1, Qt::AscendingOrder);
    // By state, "loading" would stand in row 1. Finding "downloading" there shows that the rank
    // does not apply to this column.
    QCOMPARE(proxy.index(1, 1).data().toString(), QStringLiteral("downloading"));
}

void TestFileTransfers::rowsFollowTheBatches_data() {
    QTest::addColumn<unsigned int>("bits");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("suffix");
    // No status bit is set; the error text alone makes the row an error.
    QTest::newRow("error text alone") << 0u << QStringLiteral("boom") << QStringLiteral("error") << -1
                                      << QStringLiteral(" - failed: boom");
    QTest::newRow("aborted") << 0x400u << QString() << QStringLiteral("aborted") << -1 << QStringLiteral(" - aborted");
    QTest::newRow("skipped all") << 0x208u << QString() << QStringLiteral("skipped") << -1
                                 << QStringLiteral(" - completely skipped");
    QTest::newRow("blocked") << 0x1u << QString() << QStringLiteral("blocked") << -1 << QStringLiteral(" - blocked");
    QTest::newRow("halted") << 0x20u << QString() << QStringLiteral("halted") << -1 << QStringLiteral(" - halted");
    QTest::newRow("cancelled") << 0x80u << QString() << QStringLiteral("cancelled") << -1
                               << QStringLiteral(" - cancelled");
}

void TestFileTransfers::rowsFollowTheBatches() {
    QFETCH(unsigned int, bits);
    QFETCH(QString, error);
    QFETCH(QString, state);
    QFETCH(int, progress);
    QFETCH(QString, suffix);
    // Made before the batch, so the row has to come from the manager's signal about the new batch.
    FileTransferTreeView view;
    TransferThreadManager* m = TransferThreadManager::instance();
    // Not started: the thread is never run (no server), the row is all
    // that is tested.
    TransferThread* batch = m->addTransferThread(5, 6, {download("/a.txt", "/dl")}, QString());
    QVERIFY(batch);
    QStandardItemModel* model = view.itemModel();
    QCOMPARE(model->rowCount(), 1);
    // Kept for the whole test: updates have to change this item in place, as a replaced row would
    // leave the pointer behind.
    QStandardItem* p = model->item(0, 0);
    QCOMPARE(p->data(FileTransferTreeView::BatchUuidRole).toString(), batch->getUuid());
    QCOMPARE(p->data(FileTransferTreeView::BatchPathRole).toString(), QStringLiteral("/dl/a.txt"));
    QCOMPARE(model->item(0, 1)->text(), QStringLiteral("\"/dl/a.txt\" - waiting"));
    QCOMPARE(p->data(FileTransferTreeView::StatusTextRole).toString(), QStringLiteral("waiting"));
    // The row can be selected and dragged but not edited, and nothing can be dropped on it.
    QCOMPARE(p->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    // The start of the run resets the status word and its end leaves bits of its own, so all are
    // cleared after the run and the row's bits stand alone.
    batch->clearStatus(0xFFFFFFFF);
    batch->setStatus(bits);
    if (!error.isEmpty()) m->setThreadError(batch, error);
    view.onTransferThreadUpdated(batch, nullptr);
    QCOMPARE(p->data(FileTransferTreeView::StatusTextRole).toString(), state);
    // The progress of a halted batch is left unchecked, since a halt keeps whatever progress there
    // was.
    if (progress == -1 && bits != 0x20u) QCOMPARE(p->data(FileTransferTreeView::ProgressRole).toInt(), -1);
    // The suffix starts with a blank of its own, so the ended row has two after the path:
    // "/dl/a.txt" in quotes, two blanks, "- aborted". The waiting text above has one.
    QCOMPARE(model->item(0, 1)->text(), QStringLiteral("\"/dl/a.txt\" ") + suffix);
    // A second row above: an update of this row raises both counters.
    const int counter = p->data(FileTransferTreeView::UpdateCounterRole).toInt();
    // Nothing about the batch changed since the last update, and the counter still goes up by one.
    // The alternating bar text depends on a counter that moves with each update.
    view.onTransferThreadUpdated(batch, nullptr);
    QCOMPARE(p->data(FileTransferTreeView::UpdateCounterRole).toInt(), counter + 1);
    // A released batch keeps its row.
    m->removeTransferThread(batch->getUuid());
    QTRY_VERIFY_WITH_TIMEOUT(m->getTransferThreads().isEmpty(), 20000);
    QCOMPARE(model->rowCount(), 1);
}

void TestFileTransfers::contextMenus() {
    FileTransferTreeView view;
    view.resize(600, 300);
    TransferThreadManager* m = TransferThreadManager::instance();
    // The download's file is there (a finished download).
    const QString local = m_dir->path() + QStringLiteral("/a.txt");
    {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TransferThread* batch = m->addTransferThread(5, 6, {download("/a.txt", m_dir->path())}, QString());
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    QVERIFY(view.contextActions().isEmpty());  // no current row
    view.setCurrentIndex(view.model()->index(0, 0));
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A null entry in the list is a separator and is written as "-", so the grouping of the menu
    // is compared too.
    auto texts = [&view] {
        QStringList out;
        for (QAction* a : view.contextActions()) out << (a ? a->text() : QStringLiteral("-"));
        return out;
    };
    // Stopped without a server tab: ended, not failed.
    QCOMPARE(texts(), QStringList({"Open", "Open Folder", "-", "Remove"}));
    // An error on the ended batch adds Resume and Retry, and leaves the other entries as they
    // were.
    batch->setThreadError(QStringLiteral("boom"));
    QCOMPARE(texts(), QStringList({"Open", "Open Folder", "-", "Resume", "Retry", "Remove"}));
    // Its file gone (a cancelled download's is deleted): still offered, and
    // opening it opens nothing.
    QVERIFY(QFile::remove(local));
    QCOMPARE(texts(), QStringList({"Open", "Open Folder", "-", "Resume", "Retry", "Remove"}));
    // An ended queue selected beside it, walked before or after it: the
    // single file's open stays offered (a queue's own rows offer none).
    const int downloadSlots = m->getSimultaneousDownloads();
    // The slots are lowered just while the queue is made; they matter when the items are handed
    // over, so they can be put back at once.
    m->setSimultaneousDownloads(1);  // two files, one slot: a queue
    TransferThread* queue =
        m->addTransferThread(5, 6, {download("/b.txt", m_dir->path()), download("/c.txt", m_dir->path())}, QString());
    m->setSimultaneousDownloads(downloadSlots);
    QVERIFY(queue && queue->isQueue());
    QTRY_VERIFY_WITH_TIMEOUT(queue->isFinished(), 20000);
    QCOMPARE(view.model()->rowCount(), 2);
    // Selects row by row and adds to the selection, so the single download and the queue are both
    // in it whichever the view puts first.
    for (int r = 0; r < 2; ++r)
        view.selectionModel()->select(view.model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 2);
    QCOMPARE(texts().first(), QStringLiteral("Open"));
    view.clearSelection();
    // The row is found by its batch id, since the position in the view depends on the sorting.
    for (int r = 0; r < view.model()->rowCount(); ++r) {
        const QModelIndex index = view.model()->index(r, 0);
        if (index.data(FileTransferTreeView::BatchUuidRole).toString() == queue->getUuid()) {
            view.setCurrentIndex(index);
            view.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Alone, the queue has no single file to open, and its menu begins with the folder.
    QCOMPARE(texts().first(), QStringLiteral("Open Folder"));
}

void TestFileTransfers::windowLimitsAndToolTips() {
    TransferThreadManager* m = TransferThreadManager::instance();
    m->setUploadSpeedLimit(0);
    // Set before the window is made, because the window takes its starting values from the
    // manager.
    m->setSimultaneousUploads(3);
    FileTransferView window;
    Ui::FileTransferView* ui = window.ui();
    QCOMPARE(ui->uploadSlotsSpinBox->value(), 3);
    QVERIFY(!ui->uploadSpeedCheckBox->isChecked());
    QVERIFY(!ui->uploadSpeedSpinBox->isEnabled());
    QVERIFY(ui->uploadLimitFrame->toolTip().contains(QStringLiteral(" and <strong>unlimited</strong> speed.")));
    QVERIFY(ui->uploadLimitFrame->toolTip().contains(QStringLiteral("<strong>3</strong> slot")));
    // Setting the number while the box is unticked limits nothing yet; ticking the box passes the
    // 50 on. Over three slots that leaves each more than 5 KiB/s, so no slot is taken away.
    ui->uploadSpeedSpinBox->setValue(50);
    ui->uploadSpeedCheckBox->setChecked(true);
    QCOMPARE(m->getUploadSpeedLimit(), quint64(50));
    QVERIFY(ui->uploadSpeedSpinBox->isEnabled());
    QVERIFY(ui->uploadLimitFrame->toolTip().contains(QStringLiteral("max speed of <strong>50</strong> KiB/s.")));
    ui->uploadSpeedCheckBox->setChecked(false);
    QCOMPARE(m->getUploadSpeedLimit(), quint64(0));
    // The manager has no limit any more, but the number stays in its field, ready for the next
    // tick of the box.
    QCOMPARE(ui->uploadSpeedSpinBox->value(), 50);
    // The manager's cut of the other direction comes back to its box.
    ui->downloadSlotsSpinBox->setValue(9);
    QCOMPARE(ui->uploadSlotsSpinBox->value(), 1);
    m->setSimultaneousDownloads(2);
    m->setSimultaneousUploads(2);
    // Without transfers the title has no progress and the speeds are empty.
    QString down = QStringLiteral("x");
    QString up = QStringLiteral("y");
    // The slot takes both strings by reference and empties them, which is how listeners of the
    // speed signal can change the text for each other.
    window.onDisplayTotalSpeed(down, up);
    QVERIFY(down.isEmpty() && up.isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("File Transfers"));
}

void TestFileTransfers::taskbarStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("value");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("none") << 0 << 0 << QVariantMap{{"progress-visible", false}, {"urgent", false}};
    // A value of 40 percent is sent as the fraction 0.4.
    QTest::newRow("normal") << 2 << 40
                            << QVariantMap{{"progress-visible", true}, {"progress", 0.4}, {"urgent", false}};
    // No "progress" entry is sent, so the bar keeps what it last showed.
    QTest::newRow("paused keeps the bar") << 32 << 40 << QVariantMap{{"progress-visible", true}, {"urgent", false}};
    // The user is needed: the entry asks for attention and says nothing about the bar.
    QTest::newRow("waiting for the user") << 1 << 40 << QVariantMap{{"urgent", true}};
    QTest::newRow("error") << 4 << 40 << QVariantMap{{"urgent", true}};
}

void TestFileTransfers::taskbarStates() {
    QFETCH(int, state);
    QFETCH(int, value);
    QFETCH(QVariantMap, expected);
    TaskbarProgress bar;
    // The value comes first, so that setting the state sends a set of properties that already has
    // it. The whole map is compared, and an entry too many fails as much as a missing one.
    bar.setValue(value);
    bar.setState(state);
    QCOMPARE(bar.lastProperties(), expected);
    QCOMPARE(TaskbarProgress::appUri(), QStringLiteral("application://vmxclient.desktop"));
    // With no batch the manager gives state 0 and both directions 0.
    QCOMPARE(TransferThreadManager::instance()->getTaskbarState(), 0);
    QCOMPARE(TransferThreadManager::instance()->updateTaskbarProgress(UIFileTransfer::DOWNLOAD), 0);
    QCOMPARE(TransferThreadManager::instance()->updateTaskbarProgress(UIFileTransfer::UPLOAD), 0);
}


// ---------------------------------------------------------------- folder walk

namespace {

// One listing as the server gives it: entries (name, type 0 folder or 1
// file), or an error answer instead.
struct Listing {
    QList<QPair<QString, int>> entries;
    // Anything but 0 replaces the entries: the walk then gets the error answer and no listing.
    unsigned int error = 0;
};
using Listings = QMap<QString, Listing>;

// Stands in for the tab and the library: records the folders asked for and
// answers each request after the event loop turns, as the server would.
struct WalkServer {
    // A folder that is not entered here gets an empty listing without an error.
    Listings listings;
    QStringList requested;
    // Anything but 0 makes the request itself fail on the spot, without a record of it and without
    // an answer.
    unsigned int sendError = 0;
    uint64 sc = 5;
    uint64 cid = 6;
    // Installs itself as the source of folder listings in place of the library. The function holds
    // this pointer, so the server must stay in its place until its destructor takes the function
    // back.
    WalkServer() {
        UIFileTransferManager::setFileListRequester(
            [this](uint64 h, uint64 c, const QString& folder, std::function<void(const ECBData&)> answer) {
                if (sendError != 0) return sendError;
                requested << folder;
                // Queued, so that the answer comes after the requesting call has returned. The
                // arguments are copied, as they have to last until then.
                QMetaObject::invokeMethod(qApp, [this, h, c, folder, answer] { reply(h, c, folder, answer); },
                                          Qt::QueuedConnection);
                return 0u;
            });
    }
    ~WalkServer() { UIFileTransferManager::setFileListRequester({}); }
    // Keeps the order of a good listing: its entries, then the end of the listing, then the answer
    // without an error. An error comes as the answer alone.
    void reply(uint64 h, uint64 c, const QString& folder, const std::function<void(const ECBData&)>& answer) {
        UIFileTransferManager* m = UIFileTransferManager::instance();
        const Listing l = listings.value(folder);
        QString message = QStringLiteral("server text");
        const QString code = QStringLiteral("1:walk");
        if (l.error != 0) {
            answer(ECBData{message, l.error, nullptr, code});
            // Copied after the call, because the receiver may change the message through ECBData;
            // an emptied one means that nothing is to be shown in the chat.
            lastMessage = message;
            return;
        }
        for (const auto& e : l.entries) m->onRecursiveFileListEntry(h, c, folder, e.first, e.second, 7, 0, 1700000000);
        m->onRecursiveFileListFinished(h, c, folder);
        answer(ECBData{message, 0, nullptr, code});
    }
    QString lastMessage;
};

// Every (source, target folder) a batch holds.
QStringList itemsOf(const TransferThread* batch, const QString& base) {
    QStringList out;
    QList<TransferItem> all = batch->queuedItems();
    all << batch->startedItems() << batch->failedItems();
    for (const TransferItem& i : all) {
        if (i.source.endsWith(QLatin1Char('/'))) continue;  // the folder entry itself
        QString folder = i.targetFolder;
        // The temporary folder has another name in each run; with "L" in its place the expected
        // lists can be written down.
        folder.replace(base, QStringLiteral("L"));
        out << i.source + QStringLiteral(" -> ") + folder;
    }
    out.sort();
    return out;
}

// Gives paths relative to the folder, which must be named without a trailing slash, as one
// character more than its length is cut off. Hidden entries are included so that nothing made
// there goes unseen.
QStringList entriesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(dir.size() + 1);
    out.sort();
    return out;
}

}  // namespace

// Needed for a data column of this type. It stands here because the macro has to be at global
// scope and after the type itself.
Q_DECLARE_METATYPE(Listings)

void TestFileTransfers::folderWalk_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<Listings>("listings");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("localFolders");  // below the download folder, sorted
    QTest::addColumn<QStringList>("handed");         // remote file -> local folder, sorted
    QTest::addColumn<bool>("failed");  // when the walk has ended

    Listings empty;
    // The server's way of saying that the folder is empty is an error answer, and the walk must
    // not count it as a failure.
    empty["/docs/a"].error = 0x0501;
    QTest::newRow("one empty folder") << QStringList{"/docs/a"} << "/docs" << empty << QStringList{"/docs/a"}
                                      << QStringList{} << QStringList{} << false;

    // The walk goes level by level: "x" is found while listing "a", but its request waits until
    // "b" has been asked for. In the local paths the part up to "/docs" is dropped, so
    // "/docs/a/x/f3" goes to "a/x".
    Listings two;
    two["/docs/a"].entries = {{"x", 0}, {"f1", 1}};
    two["/docs/b"].entries = {{"f2", 1}};
    two["/docs/a/x"].entries = {{"f3", 1}};
    QTest::newRow("two folders, sub-folders last")
        << QStringList{"/docs/a", "/docs/b"} << "/docs" << two << QStringList{"/docs/a", "/docs/b", "/docs/a/x"}
        << QStringList{"a", "a/x", "b"}
        << QStringList{"/docs/a/f1 -> L/a", "/docs/a/x/f3 -> L/a/x", "/docs/b/f2 -> L/b"} << false;

    // With "/" as the base there is just the slash to drop, and "/pics" has to become "pics"
    // without losing a letter.
    Listings top;
    top["/pics"].entries = {{"p.png", 1}, {"2019", 0}};
    top["/pics/2019"].entries = {{"b.png", 1}};
    QTest::newRow("base folder is the root") << QStringList{"/pics"} << "/" << top
                                             << QStringList{"/pics", "/pics/2019"} << QStringList{"pics", "pics/2019"}
                                             << QStringList{"/pics/2019/b.png -> L/pics/2019", "/pics/p.png -> L/pics"}
                                             << false;

    // The batch that still gets files fails after they have ended (the
    // live test shows that); one that gets none fails at once.
    Listings removed = two;
    // One folder of several fails while the others go on: f1 and f3 are still handed over, and f2
    // is missing.
    removed["/docs/b"] = Listing{{}, 0x0803};
    QTest::newRow("folder removed between listings")
        << QStringList{"/docs/a", "/docs/b"} << "/docs" << removed << QStringList{"/docs/a", "/docs/b", "/docs/a/x"}
        << QStringList{"a", "a/x", "b"} << QStringList{"/docs/a/f1 -> L/a", "/docs/a/x/f3 -> L/a/x"} << false;
    Listings onlyRemoved;
    // Here no file is left to hand over, so the error of the one folder becomes the error of the
    // batch.
    onlyRemoved["/docs/b"] = Listing{{}, 0x0803};
    QTest::newRow("the only folder removed") << QStringList{"/docs/b"} << "/docs" << onlyRemoved
                                             << QStringList{"/docs/b"} << QStringList{} << QStringList{} << true;

    Listings hostile;
    // Names come from the server and become part of local paths. Empty ones, "." and "..", and
    // those with a slash are dropped, folders and files alike, and no listing is asked for below
    // them. A backslash is an ordinary character here and stays.
    hostile["/docs/a"].entries = {{"..", 0}, {".", 0}, {"a/b", 0}, {"", 1}, {"..", 1}, {"../x", 1},
                                  {"ok", 1},  {"x\\y", 1}};
    QTest::newRow("names that would leave the folder")
        << QStringList{"/docs/a"} << "/docs" << hostile << QStringList{"/docs/a"} << QStringList{}
        << QStringList{"/docs/a/ok -> L/a", "/docs/a/x\\y -> L/a"} << false;
}

void TestFileTransfers::folderWalk() {
    QFETCH(QStringList, paths);
    QFETCH(QString, remoteDir);
    QFETCH(Listings, listings);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, localFolders);
    QFETCH(QStringList, handed);
    QFETCH(bool, failed);
    WalkServer server;
    server.listings = listings;
    UIFileTransferManager* m = UIFileTransferManager::instance();
    // The download folder sits in a folder of its own, so anything made
    // beside it shows.
    const QString base = m_dir->path() + QStringLiteral("/down");
    QVERIFY(QDir().mkpath(base));
    QList<TransferItem*> entries;
    // The folder entries have size 0 and a trailing slash; the files found by the walk are added
    // to the same batch later.
    for (const QString& p : paths) entries << download(p + QLatin1Char('/'), base + QLatin1Char('/'), 0);
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(server.sc, server.cid, entries, QString());
    QVERIFY(batch);
    m->startRecursiveDownload(server.sc, server.cid, paths, base, remoteDir, batch);
    // The walk is pending from the start call on: answers are queued, so none can have come yet.
    QCOMPARE(m->getRecursiveDownloadChannel(server.sc), server.cid);
    // The channel goes back to 0 when the walk ends. The wait also runs the event loop, without
    // which no queued answer would be delivered.
    QTRY_COMPARE_WITH_TIMEOUT(m->getRecursiveDownloadChannel(server.sc), uint64(0), 20000);
    QCOMPARE(server.requested, requests);
    QStringList made;
    for (const QString& e : entriesBelow(base)) made << e;
    QCOMPARE(made, localFolders);
    // Compares everything below the test's folder, with "down" itself and each expected folder
    // under it. A folder made beside "down" would be one entry too many.
    QCOMPARE(entriesBelow(m_dir->path()), QStringList(QStringList{"down"} + [&] {
                 QStringList p;
                 for (const QString& f : localFolders) p << QStringLiteral("down/") + f;
                 return p;
             }()));
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    QCOMPARE(itemsOf(batch, base), handed);
    QCOMPARE(batch->hasFailed(), failed);
    if (failed) QCOMPARE(batch->getErrorMessage(), UIFileTransferManager::libraryErrorText(0x0803));
    // An empty folder is no error worth a chat line.
    if (listings.value(paths.first()).error == 0x0501) QVERIFY(server.lastMessage.isEmpty());
}

void TestFileTransfers::folderWalkLimits_data() {
    QTest::addColumn<bool>("deep");
    QTest::newRow("a folder inside every folder") << true;
    QTest::newRow("a listing that never ends") << false;
}

void TestFileTransfers::folderWalkLimits() {
    QFETCH(bool, deep);
    UIFileTransferManager* m = UIFileTransferManager::instance();
    // Every folder asked for holds one more folder, or the same file again
    // and again.
    QStringList requested;
    // Gives entries and ends of listings but never calls the answer, so the walk is driven by
    // these events alone.
    UIFileTransferManager::setFileListRequester(
        [&](uint64 h, uint64 c, const QString& folder, std::function<void(const ECBData&)>) {
            requested << folder;
            QMetaObject::invokeMethod(
                qApp,
                [=] {
                    if (deep) {
                        // Each folder holds another "d", so the requests would go on as /d, /d/d,
                        // /d/d/d without end if the depth were not limited.
                        m->onRecursiveFileListEntry(h, c, folder, QStringLiteral("d"), 0, 0, 0, 0);
                    } else {
                        // Goes one entry past the limit if the walk allows it, and stops as soon
                        // as the walk has been given up.
                        for (qint64 i = 0; i <= UIFileTransferManager::kMaxWalkEntries && m->hasRecursiveDownload(h);
                             ++i)
                            m->onRecursiveFileListEntry(h, c, folder, QStringLiteral("f"), 1, 1, 0, 0);
                    }
                    // An end reported after the walk has been given up would be a stray event and
                    // log a line of its own.
                    if (m->hasRecursiveDownload(h)) m->onRecursiveFileListFinished(h, c, folder);
                },
                Qt::QueuedConnection);
            return 0u;
        });
    const QString base = m_dir->path() + QStringLiteral("/down");
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(
        5, 6, {download(QStringLiteral("/d/"), base + QLatin1Char('/'), 0)}, QString());
    QVERIFY(batch);
    LogCapture log;
    m->startRecursiveDownload(5, 6, {QStringLiteral("/d")}, base, QStringLiteral("/"), batch);
    // Longer than the other waits, since one listing may bring as many entries as the limit
    // allows.
    QTRY_VERIFY_WITH_TIMEOUT(!m->hasRecursiveDownload(5), 60000);
    // The function refers to locals of this test and must not stay installed.
    UIFileTransferManager::setFileListRequester({});
    QVERIFY(batch->hasFailed());
    QVERIFY(!batch->getErrorMessage().isEmpty());
    QVERIFY(log.has(QStringLiteral("Folder download failed")));
    // The deep walk fails after exactly as many requests as levels are allowed; the endless
    // listing fails within its first.
    QCOMPARE(requested.size(), deep ? UIFileTransferManager::kMaxWalkDepth : 1);
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), 20000);
    // A walk that is given up hands over nothing, not even the files it had already gathered.
    QCOMPARE(itemsOf(batch, base), QStringList());
}

void TestFileTransfers::folderWalkUnsendableRequestEndsTheWalk() {
    WalkServer server;
    // Makes the request fail when it is sent, so no answer will ever come and the walk cannot wait
    // for one.
    server.sendError = 0x0702;
    UIFileTransferManager* m = UIFileTransferManager::instance();
    const QString base = m_dir->path();
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(
        5, 6, {download(QStringLiteral("/d/"), base + QLatin1Char('/'), 0)}, QString());
    QVERIFY(batch);
    LogCapture log;
    m->startRecursiveDownload(5, 6, {QStringLiteral("/d")}, base, QStringLiteral("/"), batch);
    // Checked without a wait: the failure is dealt with inside the start call.
    QVERIFY(log.has(QStringLiteral("Error requesting recursive file list")));
    // Not pending: the next folder download of the connection may start.
    QCOMPARE(m->getRecursiveDownloadChannel(5), uint64(0));
    QVERIFY(batch->hasFailed());
    QCOMPARE(batch->getErrorMessage(), UIFileTransferManager::libraryErrorText(0x0702));
    server.sendError = 0;
    server.listings["/e"].entries = {{"f", 1}};
    // Started on the same connection right after the failure, this time without a batch; a walk
    // still entered as pending would stand in its way.
    m->startRecursiveDownload(5, 6, {QStringLiteral("/e")}, base, QStringLiteral("/"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(m->getRecursiveDownloadChannel(5), uint64(0), 20000);
    // The failed request was never recorded, so the list holds the second walk's folder alone.
    QCOMPARE(server.requested, QStringList{"/e"});
}

void TestFileTransfers::folderWalkStrayEventsChangeNothing() {
    UIFileTransferManager* m = UIFileTransferManager::instance();
    LogCapture log;
    // No walk is pending on this connection, so both events must end at the check that is logged.
    m->onRecursiveFileListEntry(5, 6, QStringLiteral("/"), QStringLiteral("x"), 1, 1, 0, 0);
    m->onRecursiveFileListFinished(5, 6, QStringLiteral("/"));
    QVERIFY(log.has(QStringLiteral("m_requestedRecursiveDownloads.contains(scHandlerID)")));
    // Another channel's entries do not reach a pending walk; a late answer
    // of an ended walk is ignored.
    std::function<void(const ECBData&)> firstAnswer;
    // Keeps the first answer function and calls none, which leaves the test to decide when an
    // event arrives.
    UIFileTransferManager::setFileListRequester(
        [&](uint64, uint64, const QString&, std::function<void(const ECBData&)> answer) {
            if (!firstAnswer) firstAnswer = answer;
            return 0u;
        });
    m->startRecursiveDownload(5, 6, {QStringLiteral("/d")}, m_dir->path(), QStringLiteral("/"), nullptr);
    // The walk runs on channel 6, the entry names channel 7.
    m->onRecursiveFileListEntry(5, 7, QStringLiteral("/d"), QStringLiteral("x"), 1, 1, 0, 0);
    QVERIFY(log.has(QStringLiteral("rd && rd->channelID == channelID")));
    // The right channel's end still closes the walk, so the foreign entry did not disturb it.
    m->onRecursiveFileListFinished(5, 6, QStringLiteral("/d"));
    QCOMPARE(m->getRecursiveDownloadChannel(5), uint64(0));
    // Same connection, channel and folder as before, so the late answer cannot be told from a
    // current one by these values.
    m->startRecursiveDownload(5, 6, {QStringLiteral("/d")}, m_dir->path(), QStringLiteral("/"), nullptr);
    QString message = QStringLiteral("gone");
    const QString code = QStringLiteral("1:x");
    // Belongs to the first walk and carries an error. If it were taken for the second, that walk
    // would end here; the channel still being 6 shows that it goes on.
    firstAnswer(ECBData{message, 0x0803, nullptr, code});
    QCOMPARE(m->getRecursiveDownloadChannel(5), uint64(6));
    // Ends the second walk, so that none is left pending on this connection for another test.
    m->onRecursiveFileListFinished(5, 6, QStringLiteral("/d"));
    UIFileTransferManager::setFileListRequester({});
    QCOMPARE(m->getRecursiveDownloadChannel(5), uint64(0));
}

// Makes the application object that the widgets and queued calls need and runs the slots of the
// class. The include below brings in the meta-object code, which a class declared in a source file
// needs there.
QTEST_MAIN(TestFileTransfers)
#include "tst_filetransfers.moc"
