// The file browser on a real server view logged in to the loopback server
// through the real library: listings, navigation, the answers the server
// gives (empty, refused, password), create, rename, delete and moves that
// change the server's store, hostile listings, and peeks.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QStandardItem>
#include <QtTest>

#include <cstdio>

#include "channelfilestore.h"
#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowserroles.h"
#include "files/filebrowserseam.h"
#include "files/filebrowsersupport.h"
#include "files/filebrowserviews.h"
#include "files/peekfilesthread.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "liveviewfixture.h"
#include "serverview/clientidcallbacks.h"
#include "serverview/pendinglistreturncodes.h"
#include "tree/treemodel.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;
using fbtest::proxyIndexOf;
using fbtest::select;
using fbtest::shownNames;

namespace {

constexpr uint64 kLocked = kOther;  // has a channel password
const std::string kLockedPassword = "open sesame";

}  // namespace

class TestFileBrowserLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void opensOnFoldersAndFiles();
    void navigation();
    void addressField();
    void emptyFolderWithoutMessage();
    void refusedListingDisablesControls();
    void laterListingUndoesARefusal();
    void passwordAskedThenListed();
    void createRenameDelete();
    void refusalsKeepTheRows();
    void renamedRowStaysWhereItIs_data();
    void renamedRowStaysWhereItIs();
    void copyUrlGivesChatLinks();
    void moveBetweenChannels();
    void hostileListing();
    void longListing();
    void peekTakesOnlyItsOwnFolder();
    void lateAnswerOfAGivenUpPeekLeavesTheCode();
    void dropWidgetsPeekOnTheirOwn();
    void channelPeekCountsFiles();
    void connectionLostDisablesTheWindow();
    void finishedUploadShowsInTheWindow();
    void clientIdLookups();
    void deletedChannelClosesItsWindow();

private:
    FileBrowser* open(uint64 channelID);
    bool listed(FileBrowser* b, const QString& path);

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<LiveView> m_lv;
    std::shared_ptr<ChannelFileStore> m_store;
    std::unique_ptr<ScopedPrompts> m_prompts;
    std::shared_ptr<RecordingTransfers> m_transfers;
};

void TestFileBrowserLive::initTestCase() {
    Process::get();
    m_settings = std::make_unique<TempSettings>();
    m_downloads = std::make_unique<QTemporaryDir>();
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                           m_downloads->path());
    m_store = std::make_shared<ChannelFileStore>();
    for (const char* folder : {"/alpha", "/beta", "/gamma", "/alpha/inner", "/empty"}) m_store->makeFolder(kParent, folder, 100);
    m_store->put(kParent, "/one.txt", "11", 1700000000);
    m_store->put(kParent, "/two.bin", "2222", 1700000001);
    m_store->put(kParent, "/alpha/x.txt", "x", 1700000002);
    m_store->put(kLocked, "/secret.txt", "s", 1700000003);
    m_lv = std::make_unique<LiveView>();
    m_lv->config.fileStore = m_store;
    m_lv->config.channels[3].password = kLockedPassword;
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    m_transfers = std::make_shared<RecordingTransfers>();
    TransferManagerSeam::install(m_transfers);
    QVERIFY(m_lv->connect());
}

void TestFileBrowserLive::cleanupTestCase() {
    for (uint64 id : {kDefault, kParent, kChild, kLocked})
        if (QObject* b = m_lv->view->browserOf(id)) delete b;
    m_lv.reset();
    TransferManagerSeam::install(nullptr);
    m_prompts.reset();
    m_settings.reset();
}

void TestFileBrowserLive::init() {
    m_prompts.reset();
    m_prompts = std::make_unique<ScopedPrompts>();
    m_lv->seams.prompts->clear();
}

// The view lists the channel (at the folder its window shows) and the
// window fills; done when that listing has ended.
FileBrowser* TestFileBrowserLive::open(uint64 channelID) {
    QSignalSpy finished(m_lv->view, &ServerView::filebrowserListFinished);
    m_lv->view->onFileBrowserRequest(m_lv->view->treeModel()->getChannelItem(channelID));
    const bool ended = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : finished)
                if (args.at(1).toULongLong() == channelID) return true;
            return false;
        },
        20000);
    if (!ended) return nullptr;
    return qobject_cast<FileBrowser*>(m_lv->view->browserOf(channelID));
}

bool TestFileBrowserLive::listed(FileBrowser* b, const QString& path) {
    return fbtest::listed(b, path, 20000);
}

void TestFileBrowserLive::opensOnFoldersAndFiles() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QAbstractItemModelTester tester(b->proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shownNames(b->proxyModel()), QStringList({"alpha", "beta", "empty", "gamma", "one.txt", "two.bin"}));
    QCOMPARE(b->counterLabel->text(), QStringLiteral("4 directory(s) and 2 file(s)"));
    QVERIFY(b->windowTitle().contains(QStringLiteral("Parent")));
    // The same channel again: the one window.
    QCOMPARE(open(kParent), b);
}

void TestFileBrowserLive::navigation() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->onActivated(proxyIndexOf(b, QStringLiteral("alpha")));
    QVERIFY(listed(b, QStringLiteral("/alpha")));
    QTRY_COMPARE(shownNames(b->proxyModel()), QStringList({"inner", "x.txt"}));
    QVERIFY(b->fbDirUpButton->isEnabled());
    b->onActivated(proxyIndexOf(b, QStringLiteral("inner")));
    QVERIFY(listed(b, QStringLiteral("/alpha/inner")));
    b->on_fbDirUpButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/alpha")));
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_COMPARE(b->proxyModel()->rowCount(), 6);
    QVERIFY(!b->fbDirUpButton->isEnabled());
    // Refresh within a second of the listing does nothing; forced it lists.
    const int before = static_cast<int>(m_lv->commands("ftgetfilelist").size());
    b->onRefresh();
    QCOMPARE(static_cast<int>(m_lv->commands("ftgetfilelist").size()), before);
    b->refresh(true);
    QVERIFY(m_lv->waitCommand("ftgetfilelist", before + 1));
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::addressField() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->addressLineEdit->setText(QStringLiteral("alpha/inner/"));
    b->on_addressLineEdit_returnPressed();
    QVERIFY(listed(b, QStringLiteral("/alpha/inner")));
    // A file is no folder to go to; "../.." leaves nothing.
    b->addressLineEdit->setText(QStringLiteral("/one.txt"));
    b->on_addressLineEdit_returnPressed();
    QTRY_COMPARE(b->addressLineEdit->text(), QStringLiteral("/alpha/inner"));
    QCOMPARE(b->currentPath(), QStringLiteral("/alpha/inner"));
    b->addressLineEdit->setText(QStringLiteral("../.."));
    b->on_addressLineEdit_returnPressed();
    QCOMPARE(m_prompts->answers.beeps, 1);
    QCOMPARE(b->currentPath(), QStringLiteral("/alpha/inner"));
    b->addressLineEdit->setText(QStringLiteral("///"));
    b->on_addressLineEdit_returnPressed();
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::emptyFolderWithoutMessage() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    const int lines = static_cast<int>(m_lv->seams.chat->linesOf(m_lv->handler()).size());
    b->changeDirectory(QStringLiteral("/empty"));
    QVERIFY(listed(b, QStringLiteral("/empty")));
    QCOMPARE(b->model()->rowCount(), 0);
    QVERIFY(!b->counterLabel->isVisibleTo(b));
    QVERIFY(b->fbRefreshButton->isEnabled());
    QTest::qWait(200);
    QCOMPARE(static_cast<int>(m_lv->seams.chat->linesOf(m_lv->handler()).size()), lines);
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::refusedListingDisablesControls() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->changeDirectory(QStringLiteral("/alpha"));
    QVERIFY(listed(b, QStringLiteral("/alpha")));
    m_lv->server->failNext("ftgetfilelist", 0x0a08, "insufficient client permissions");
    b->refresh(true);
    QTRY_VERIFY(!b->isRefreshing() && !b->fbUploadButton->isEnabled());
    QVERIFY(!b->fbDownloadButton->isEnabled() && !b->fbDeleteButton->isEnabled() && !b->fbFilterButton->isEnabled());
    QVERIFY(!b->addressLineEdit->isEnabled() && !b->m_actionRefresh->isEnabled());
    QVERIFY(b->fbDirUpButton->isEnabled() && b->fbRootButton->isEnabled());
    // Back to a working state for the next rows.
    b->setControlsEnabled(true);
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
}

// A refused listing (a folder the user may not browse) disables upload,
// download, delete and the filter; the next listing the server grants
// (back in the folder above) gives them back, as a fresh window has them.
void TestFileBrowserLive::laterListingUndoesARefusal() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->changeDirectory(QStringLiteral("/alpha"));
    QVERIFY(listed(b, QStringLiteral("/alpha")));
    m_lv->server->failNext("ftgetfilelist", 0x0a08, "insufficient client permissions");
    b->refresh(true);
    QTRY_VERIFY(!b->isRefreshing() && !b->fbUploadButton->isEnabled() && !b->m_actionUpload->isEnabled());
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_VERIFY(proxyIndexOf(b, QStringLiteral("one.txt")).isValid());
    for (QWidget* w : std::initializer_list<QWidget*>{b->fbUploadButton, b->fbDownloadButton, b->fbDeleteButton,
                                                      b->fbFilterButton, b->fbRefreshButton, b->addressLineEdit,
                                                      b->fbCreateDirectoryButton})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    for (QAction* a : {b->m_actionUpload, b->m_actionRefresh, b->m_actionCreateFolder})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    // Upload works again: it asks for the files.
    b->fbUploadButton->click();
    QCOMPARE(m_prompts->answers.asked, QStringList({"Upload Files"}));
}

void TestFileBrowserLive::passwordAskedThenListed() {
    m_lv->seams.prompts->answer(QStringLiteral("channelPassword"), 0, QString::fromStdString(kLockedPassword));
    FileBrowser* b = open(kLocked);
    QVERIFY(b);
    QTRY_COMPARE(shownNames(b->model()), QStringList({"secret.txt"}));
    QCOMPARE(m_lv->seams.prompts->askedKeys(), QStringList({"channelPassword"}));
    // The remembered password goes with the browser's own requests too.
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_COMPARE(b->model()->rowCount(), 1);
    QCOMPARE(m_lv->seams.prompts->askedKeys().size(), 1);
}

void TestFileBrowserLive::createRenameDelete() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    m_prompts->answers.texts.enqueue({true, QStringLiteral("made")});
    b->onCreateDirectory();
    QTRY_VERIFY(m_store->hasFolder(kParent, "/made"));
    QTRY_VERIFY(b->model()->findItems(QStringLiteral("made")).size() == 1);

    QStandardItem* one = b->model()->findItems(QStringLiteral("one.txt")).value(0);
    QVERIFY(one);
    const int listings = static_cast<int>(m_lv->commands("ftgetfilelist").size());
    one->setText(QStringLiteral("renamed.txt"));
    QTRY_VERIFY(m_store->hasFile(kParent, "/renamed.txt"));
    // The typed text shows "renamed.txt" at once and the server's store
    // changes before its answer reaches the client, so neither says the
    // answer has come. The icon view lists the folder again after the
    // answer (the item goes): wait for that listing and for its end.
    QVERIFY(m_lv->waitCommand("ftgetfilelist", listings + 1));
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_VERIFY(!b->isRefreshing() && b->model()->findItems(QStringLiteral("renamed.txt")).size() == 1);
    QStandardItem* renamed = b->model()->findItems(QStringLiteral("renamed.txt")).value(0);
    QVERIFY(renamed);
    QCOMPARE(renamed->data(fbrole::Name).toString(), QStringLiteral("renamed.txt"));

    select(b, {"renamed.txt", "made"});
    m_prompts->answers.questions.enqueue(QMessageBox::Yes);
    b->onDelete();
    QTRY_VERIFY(!m_store->hasFile(kParent, "/renamed.txt"));
    QVERIFY(!m_store->hasFolder(kParent, "/made"));
    const auto del = m_lv->commands("ftdeletefile").last();
    QCOMPARE(del.get("name", 0).value_or(""), std::string("/made"));  // row order: the folder came first
    QCOMPARE(del.get("name", 1).value_or(""), std::string("/renamed.txt"));
    QTRY_COMPARE(b->model()->findItems(QStringLiteral("renamed.txt")).size(), 0);
    QCOMPARE(b->model()->findItems(QStringLiteral("made")).size(), 0);
    m_store->put(kParent, "/one.txt", "11", 1700000000);
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::refusalsKeepTheRows() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QTRY_COMPARE(b->model()->rowCount(), 6);
    // Each wait is for the command after those counted before the action: counted
    // afterwards, the count may or may not already hold it.
    const int creates = static_cast<int>(m_lv->commands("ftcreatedir").size());
    m_prompts->answers.texts.enqueue({true, QStringLiteral("beta")});  // exists: 0x0802
    b->onCreateDirectory();
    QVERIFY(m_lv->waitCommand("ftcreatedir", creates + 1));
    QTest::qWait(300);
    QCOMPARE(b->model()->rowCount(), 6);
    QStandardItem* two = b->model()->findItems(QStringLiteral("two.bin")).value(0);
    QVERIFY(two);
    m_lv->server->failNext("ftrenamefile", 0x0a08, "insufficient client permissions");
    const int renames = static_cast<int>(m_lv->commands("ftrenamefile").size());
    two->setText(QStringLiteral("three.bin"));
    QVERIFY(m_lv->waitCommand("ftrenamefile", renames + 1));
    QTRY_VERIFY(!b->isRefreshing() && b->model()->findItems(QStringLiteral("two.bin")).size() == 1);
    QVERIFY(b->model()->findItems(QStringLiteral("three.bin")).isEmpty());
    QVERIFY(m_store->hasFile(kParent, "/two.bin"));
    m_lv->server->failNext("ftdeletefile", 0x0a08, "insufficient client permissions");
    select(b, {"two.bin"});
    b->deleteFiles(true);
    QTest::qWait(300);
    QCOMPARE(b->model()->findItems(QStringLiteral("two.bin")).size(), 1);
}

void TestFileBrowserLive::renamedRowStaysWhereItIs_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("newName");
    // Sorted by name, "zz.txt" belongs after "two.bin".
    QTest::newRow("sorted") << QString() << QStringLiteral("zz.txt");
    // A name the typed filter no longer matches.
    QTest::newRow("filtered") << QStringLiteral("one") << QStringLiteral("renamed.txt");
}

// The rows are sorted and filtered when a listing ends: a rename, typed and
// then confirmed by the server, leaves its row where it was (in the details
// view, which lists nothing again after a rename) until the next listing.
void TestFileBrowserLive::renamedRowStaysWhereItIs() {
    QFETCH(QString, filter);
    QFETCH(QString, newName);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
    b->onViewChange(1);
    auto restore = qScopeGuard([&] {
        b->searchLineEdit->clear();
        b->onViewChange(0);
        m_store->remove(kParent, "/" + newName.toStdString());
        m_store->put(kParent, "/one.txt", "11", 1700000000);
        b->refresh(true);
        (void)listed(b, QStringLiteral("/"));
    });
    QTRY_VERIFY(proxyIndexOf(b, QStringLiteral("one.txt")).isValid());
    b->searchLineEdit->setText(filter);
    const QStringList before = shownNames(b->proxyModel());
    const int row = proxyIndexOf(b, QStringLiteral("one.txt")).row();
    QVERIFY(row >= 0);
    // What the editor does as it commits.
    QVERIFY(b->proxyModel()->setData(b->proxyModel()->index(row, 0), newName, Qt::EditRole));
    QCOMPARE(proxyIndexOf(b, newName).row(), row);
    QTRY_VERIFY(m_store->hasFile(kParent, "/" + newName.toStdString()));
    QStandardItem* renamed = b->model()->findItems(newName).value(0);
    QVERIFY(renamed);
    QTRY_COMPARE(renamed->data(fbrole::Name).toString(), newName);
    QCOMPARE(proxyIndexOf(b, newName).row(), row);
    QStringList expected = before;
    expected[row] = newName;
    QCOMPARE(shownNames(b->proxyModel()), expected);
    // The next listing sorts and filters it.
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_VERIFY(b->model()->findItems(newName).size() == 1);
    QCOMPARE(proxyIndexOf(b, newName).isValid(), filter.isEmpty());
    if (filter.isEmpty()) QCOMPARE(shownNames(b->proxyModel()).last(), newName);
}

void TestFileBrowserLive::copyUrlGivesChatLinks() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    FileBrowser::setRunMenusForTesting(false);
    b->resize(600, 400);
    QApplication::processEvents();
    const QModelIndex one = proxyIndexOf(b, QStringLiteral("one.txt"));
    b->onContextMenu(b->fileListView->visualRect(one).center());
    select(b, {"one.txt", "alpha"});
    b->onContextCopyURL();
    FileBrowser::setRunMenusForTesting(true);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("[URL=vmxfile://127.0.0.1?port=")));
    QVERIFY(lines.at(0).endsWith(QStringLiteral("]alpha[/URL]")));
    QVERIFY(lines.at(0).contains(QStringLiteral("&channel=2&path=/&filename=alpha&isDir=1&")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("&isDir=0&size=2&fileDateTime=1700000000]one.txt[/URL]")));
    const QString uid = getServerVariableAsQString(m_lv->handler(), kServerVariableUniqueIdentifier);
    QVERIFY(!uid.isEmpty());
    QVERIFY2(lines.at(1).contains(QStringLiteral("&serverUID=") + uid + QLatin1Char('&')), qPrintable(lines.at(1)));
}

void TestFileBrowserLive::moveBetweenChannels() {
    FileBrowser* source = open(kParent);
    QVERIFY(source);
    m_lv->seams.prompts->answer(QStringLiteral("channelPassword"), 0, QString::fromStdString(kLockedPassword));
    FileBrowser* target = open(kLocked);
    QVERIFY(target);
    QTRY_COMPARE(target->model()->rowCount(), 1);
    m_store->put(kLocked, "/two.bin", "old", 1);  // a clash
    target->refresh(true);
    QVERIFY(listed(target, QStringLiteral("/")));
    QTRY_COMPARE(target->model()->rowCount(), 2);

    // No drag (and a failed QVERIFY at the caller) when a row is missing,
    // rather than a call on a null item.
    auto dragOf = [&](const QStringList& names) {
        QModelIndexList indexes;
        for (const QString& n : names) {
            QStandardItem* item = source->model()->findItems(n).value(0);
            if (!item) return std::unique_ptr<QMimeData>();
            indexes << item->index();
        }
        return std::unique_ptr<QMimeData>(source->model()->mimeData(indexes));
    };
    // Skip: nothing moves.
    m_prompts->answers.clashes.enqueue({FileBrowserPrompts::Clash::Skip, false});
    auto skip = dragOf({"two.bin"});
    QVERIFY(skip);
    target->dropFileLinks(skip.get(), QStringLiteral("/"));
    QTRY_COMPARE(m_prompts->answers.clashFacts.size(), 1);
    QCOMPARE(m_prompts->answers.clashFacts.at(0).fileName, QStringLiteral("two.bin"));
    QCOMPARE(m_prompts->answers.clashFacts.at(0).existingSize, 3u);
    QCOMPARE(m_prompts->answers.clashFacts.at(0).newSize, 4u);
    QVERIFY(!m_prompts->answers.clashFacts.at(0).offerApplyToAll);
    QTest::qWait(300);
    QVERIFY(m_store->hasFile(kParent, "/two.bin"));
    // Rename: moved under the new name, into the other channel.
    m_prompts->answers.clashes.enqueue({FileBrowserPrompts::Clash::Rename, false});
    m_prompts->answers.texts.enqueue({true, QStringLiteral("two-moved.bin")});
    auto rename = dragOf({"two.bin"});
    QVERIFY(rename);
    target->dropFileLinks(rename.get(), QStringLiteral("/"));
    QTRY_VERIFY(m_store->hasFile(kLocked, "/two-moved.bin"));
    QVERIFY(!m_store->hasFile(kParent, "/two.bin"));
    const auto move = m_lv->commands("ftrenamefile").last();
    QCOMPARE(move.get("tcid").value_or(""), std::to_string(kLocked));
    QCOMPARE(move.get("oldname").value_or(""), std::string("/two.bin"));
    QTRY_COMPARE(target->model()->findItems(QStringLiteral("two-moved.bin")).size(), 1);
    QTRY_COMPARE(source->model()->findItems(QStringLiteral("two.bin")).size(), 0);
    // No clash: moved without a question.
    const int asked = static_cast<int>(m_prompts->answers.clashFacts.size());
    auto plain = dragOf({"one.txt"});
    QVERIFY(plain);
    target->dropFileLinks(plain.get(), QStringLiteral("/"));
    QTRY_VERIFY(m_store->hasFile(kLocked, "/one.txt"));
    QCOMPARE(static_cast<int>(m_prompts->answers.clashFacts.size()), asked);
    // Into the folder and channel the links come from: nothing.
    auto same = dragOf({"alpha"});
    QVERIFY(same);
    source->dropFileLinks(same.get(), QStringLiteral("/"));
    QTest::qWait(300);
    QVERIFY(m_store->hasFolder(kParent, "/alpha"));
    // Overwrite: the existing file of that name goes.
    m_store->put(kParent, "/two-moved.bin", "new!!", 5);
    source->refresh(true);
    QVERIFY(listed(source, QStringLiteral("/")));
    QTRY_VERIFY(source->model()->findItems(QStringLiteral("two-moved.bin")).size() == 1);
    m_prompts->answers.clashes.enqueue({FileBrowserPrompts::Clash::Overwrite, false});
    auto overwrite = dragOf({"two-moved.bin"});
    QVERIFY(overwrite);
    m_store->remove(kLocked, "/two-moved.bin");  // the server lets the move through
    target->dropFileLinks(overwrite.get(), QStringLiteral("/"));
    QTRY_VERIFY(m_store->hasFile(kLocked, "/two-moved.bin"));
    // Move the files back for the rows after this one.
    m_store->put(kParent, "/one.txt", "11", 1700000000);
    m_store->put(kParent, "/two.bin", "2222", 1700000001);
    m_store->remove(kLocked, "/one.txt");
    source->refresh(true);
    QVERIFY(listed(source, QStringLiteral("/")));
}

void TestFileBrowserLive::hostileListing() {
    std::vector<ChannelFileStore::ListedEntry> entries{
        {"..", 1, 1, 0, 0},
        {".", 1, 1, 1, 0},
        {"a/b", 1, 1, 1, 0},
        {"", 1, 1, 1, 0},
        {std::string(65536, 'n'), 1, 1, 1, 0},
        {"\xe2\x80\xae" "abc.exe", 1, 1, 1, 0},
        {"<b>x<b>", 1, 1, 1, 0},
        {"a?b", 1, 1, 1, 0},
        {"bad\xff\xfe", 1, 1, 1, 0},
        {"huge", UINT64_MAX, UINT64_MAX, 1, UINT64_MAX},
        {"incomplete", 10, 1, 1, 20},
        {"type7", 1, 1, 7, 0},
        {"dup", 1, 1, 1, 0},
        {"dup", 2, 2, 1, 0},
    };
    m_store->scriptListing(kParent, "/gamma", entries);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    b->changeDirectory(QStringLiteral("/gamma"));
    QVERIFY(listed(b, QStringLiteral("/gamma")));
    QTRY_COMPARE(b->model()->rowCount(), 8);
    QStringList names = shownNames(b->model());
    QVERIFY(!names.contains(QStringLiteral("..")) && !names.contains(QStringLiteral("a/b")));
    QCOMPARE(names.count(QStringLiteral("dup")), 1);
    QCOMPARE(b->getFileSize(QStringLiteral("dup")), 1u);
    QCOMPARE(b->getFileSize(QStringLiteral("huge")), std::numeric_limits<quint64>::max());
    QCOMPARE(b->getFileSize(QStringLiteral("incomplete")), 20u);
    QStandardItem* type7 = b->model()->findItems(QStringLiteral("type7")).value(0);
    QVERIFY(type7 && !type7->data(fbrole::IsDir).toBool());
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::longListing() {
    std::vector<ChannelFileStore::ListedEntry> entries;
    for (int i = 0; i < 10000; ++i) entries.push_back({"f" + std::to_string(i), 1, 1, 1, 0});
    m_store->scriptListing(kParent, "/beta", entries);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QElapsedTimer clock;
    clock.start();
    b->changeDirectory(QStringLiteral("/beta"));
    QVERIFY(listed(b, QStringLiteral("/beta")));
    QTRY_COMPARE_WITH_TIMEOUT(b->model()->rowCount(), 10000, 60000);
    // For the record of how long a long listing takes on this build.
    std::printf("long listing: 10000 entries in %lld ms\n", static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
    QCOMPARE(b->counterLabel->text(), QStringLiteral("10000 file(s)"));
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/")));
}

void TestFileBrowserLive::peekTakesOnlyItsOwnFolder() {
    auto* first = new PeekFilesThread(m_lv->view, nullptr);
    auto* second = new PeekFilesThread(m_lv->view, nullptr);
    QPointer<PeekFilesThread> a(first), b(second);
    int countA = -2, countB = -2;
    bool aIsFile = false, bHasAlpha = true;
    connect(first, &SvFilePeek::ready, this, [&] { countA = first->entryCount(); aIsFile = first->isFile("x.txt"); });
    connect(second, &SvFilePeek::ready, this, [&] { countB = second->entryCount(); bHasAlpha = second->isFolder("alpha"); });
    first->start(kParent, QStringLiteral("/alpha"), nullptr);
    second->start(kParent, QStringLiteral("/"), nullptr);
    QTRY_VERIFY(countA != -2 && countB != -2);
    QCOMPARE(countA, 2);
    QVERIFY(aIsFile);
    QCOMPARE(countB, 6);
    QVERIFY(bHasAlpha);
    QTRY_VERIFY(a.isNull() && b.isNull());  // they go by themselves
}

namespace {
// Keeps a peek, as a drop helper does, and hears how it ended.
class PeekReceiver : public QObject {
    Q_OBJECT
public:
    int timeouts = 0;
public slots:
    void peekReady(const QMimeData*, const QString&) {}
    void peekTimeout() { ++timeouts; }
};
}  // namespace

// A peek whose listing never ends gives its return code back when it gives
// up. The listing's answer may still come later: it must not take the code
// from another tab that awaits the same one (every tab numbers its codes
// itself).
void TestFileBrowserLive::lateAnswerOfAGivenUpPeekLeavesTheCode() {
    PeekReceiver receiver;
    auto* peek = new PeekFilesThread(m_lv->view, &receiver, &receiver);
    const int before = int(m_lv->commands("ftgetfilelist").size());
    m_lv->server->leaveUnanswered("ftgetfilelist");
    peek->start(kParent, QStringLiteral("/"), nullptr);
    const auto request = m_lv->waitCommand("ftgetfilelist", before + 1);
    QVERIFY(request.has_value());
    const QString code = QString::fromStdString(request->get("return_code").value_or(""));
    QVERIFY(!code.isEmpty());
    PendingListReturnCodes::add(code);  // another tab's request
    QTRY_COMPARE_WITH_TIMEOUT(receiver.timeouts, 1, 20000);
    QVERIFY(PendingListReturnCodes::contains(code));
    // The late answer, as the bridge hands it to the tab's callbacks.
    QString message;
    QVERIFY(m_lv->view->errorCallbackList2()->handleServerError(code, message, 0, nullptr));
    QVERIFY(PendingListReturnCodes::contains(code));
    PendingListReturnCodes::remove(code);
    QVERIFY(!PendingListReturnCodes::contains(code));
}

// Every drop widget of a window peeks with a helper of its own, made with
// its first drop. A second drop on the same widget while the first is
// still peeked waits for it instead of taking its place, so both are
// moved; a drop whose listing never ends is given up after the timeout
// and its copy of the links released.
void TestFileBrowserLive::dropWidgetsPeekOnTheirOwn() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) {
        b->changeDirectory(QStringLiteral("/"));
        QVERIFY(listed(b, QStringLiteral("/")));
    }
    auto dragOf = [&](const QString& name) {
        QStandardItem* item = b->model()->findItems(name).value(0);
        return item ? std::unique_ptr<QMimeData>(b->model()->mimeData({item->index()})) : nullptr;
    };
    auto one = dragOf(QStringLiteral("one.txt"));
    auto two = dragOf(QStringLiteral("two.bin"));
    QVERIFY(one && two);
    // (The list view has peeked before: the moves above were dropped there.)
    QVERIFY(b->fileListView->currentPeekFilesHelper());
    QVERIFY(!b->fileTableView->currentPeekFilesHelper());
    b->dropFileLinks(b->fileTableView, one.get(), QStringLiteral("/alpha"));
    PeekFilesHelper* list = b->fileTableView->currentPeekFilesHelper();
    QVERIFY(list && list != b->fileListView->currentPeekFilesHelper());
    b->dropFileLinks(b->fileTableView, two.get(), QStringLiteral("/alpha"));
    QCOMPARE(b->fileTableView->currentPeekFilesHelper(), list);
    QCOMPARE(list->waitingDrops(), 1);
    QTRY_VERIFY(m_store->hasFile(kParent, "/alpha/one.txt") && m_store->hasFile(kParent, "/alpha/two.bin"));
    QTRY_VERIFY(!list->isBusy());
    QCOMPARE(list->waitingDrops(), 0);
    QVERIFY(!list->peekThread()->heldData());
    // The other widgets have none of their own yet.
    QVERIFY(!b->fbRootButton->currentPeekFilesHelper());
    QVERIFY(!b->fbDirUpButton->currentPeekFilesHelper());
    // Back where they were, for the tests after this one.
    m_store->remove(kParent, "/alpha/one.txt");
    m_store->remove(kParent, "/alpha/two.bin");
    m_store->put(kParent, "/one.txt", "11", 1700000000);
    m_store->put(kParent, "/two.bin", "2222", 1700000001);
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/")));
    QTRY_VERIFY(b->model()->findItems(QStringLiteral("one.txt")).size() == 1);

    // A listing answered with nothing the peek waits for never ends.
    m_lv->server->failNext("ftgetfilelist", 0x0001, "undefined error");
    auto three = dragOf(QStringLiteral("one.txt"));
    QVERIFY(three);
    b->dropFileLinks(b->fbRootButton, three.get(), QStringLiteral("/alpha"));
    PeekFilesHelper* button = b->fbRootButton->currentPeekFilesHelper();
    QVERIFY(button && button != list);
    const QMimeData* held = button->peekThread()->heldData();
    QVERIFY(held);
    QSignalSpy released(held, &QObject::destroyed);
    QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 20000);
    QTRY_VERIFY(!button->isBusy());
    QVERIFY(!m_store->hasFile(kParent, "/alpha/one.txt"));
    QVERIFY(m_store->hasFile(kParent, "/one.txt"));
}

void TestFileBrowserLive::channelPeekCountsFiles() {
    // The peek a channel deletion uses: the channel and its sub-channels.
    SvFilePeek* peek = ServerViewSeams::current().fileBrowser->makeFilePeek(m_lv->view, m_lv->handler());
    int count = -2;
    connect(peek, &SvFilePeek::ready, this, [&] { count = peek->fileCount(); });
    peek->start(QList<uint64>{kParent, kChild}, QStringLiteral("/"), 0);
    QTRY_VERIFY(count != -2);
    QCOMPARE(count, 6);  // kChild is empty: 0x0501 ends it
    m_lv->server->failNext("ftgetfilelist", 0x0a08, "insufficient client permissions");
    SvFilePeek* refused = ServerViewSeams::current().fileBrowser->makeFilePeek(m_lv->view, m_lv->handler());
    int refusedCount = -2;
    connect(refused, &SvFilePeek::ready, this, [&] { refusedCount = refused->fileCount(); });
    refused->start(QList<uint64>{kParent}, QStringLiteral("/"), 0);
    QTRY_VERIFY(refusedCount != -2);
    QCOMPARE(refusedCount, -1);
}

void TestFileBrowserLive::connectionLostDisablesTheWindow() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    emit m_lv->view->connectionLost(m_lv->handler());
    QVERIFY(!b->fileListView->isEnabled() && !b->fbRefreshButton->isEnabled());
    emit m_lv->view->connected(m_lv->handler());  // the same server again
    QVERIFY(b->fileListView->isEnabled() && b->fbRefreshButton->isEnabled());
}

void TestFileBrowserLive::finishedUploadShowsInTheWindow() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    const int rows = b->model()->rowCount();
    m_lv->view->onUploadFinished(m_lv->handler() + 1, kParent, 0, QStringLiteral("elsewhere.txt"), QStringLiteral("/"));
    m_lv->view->onUploadFinished(m_lv->handler(), kParent, 0, QStringLiteral("other.txt"), QStringLiteral("/alpha/"));
    QCOMPARE(b->model()->rowCount(), rows);  // another connection's, another folder's
    m_lv->view->onUploadFinished(m_lv->handler(), kParent, 0, QStringLiteral("up.txt"), QStringLiteral("/"));
    QCOMPARE(b->model()->rowCount(), rows + 1);
    QStandardItem* up = b->model()->findItems(QStringLiteral("up.txt")).value(0);
    QVERIFY(up && !up->data(fbrole::IsDir).toBool());
    QVERIFY(up->data(fbrole::DateTime).toULongLong() > 1700000000u);

    // An upload that replaced a listed file (Overwrite or Resume answered
    // for it) shows the finished file's size and time in that row, not the
    // old file's; no second row of the name.
    QStandardItem* one = b->model()->findItems(QStringLiteral("one.txt")).value(0);
    QVERIFY(one);
    QCOMPARE(one->data(fbrole::DateTime).toULongLong(), quint64(1700000000u));
    m_lv->view->onUploadFinished(m_lv->handler(), kParent, 0, QStringLiteral("one.txt"), QStringLiteral("/"));
    QCOMPARE(b->model()->rowCount(), rows + 1);
    QCOMPARE(b->model()->findItems(QStringLiteral("one.txt")).size(), 1);
    // No transfer of that ID: the library tells no size, so 0.
    QCOMPARE(one->data(fbrole::Size).toULongLong(), quint64(0));
    QCOMPARE(b->model()->item(one->row(), 1)->text(), QStringLiteral("0 Bytes"));
    QCOMPARE(b->model()->item(one->row(), 1)->data(fbrole::SortKey).toULongLong(), quint64(0));
    const quint64 when = one->data(fbrole::DateTime).toULongLong();
    QVERIFY(when > 1700000000u);
    QCOMPARE(b->model()->item(one->row(), 3)->data(fbrole::SortKey).toULongLong(), when);
    // A folder of the name stays a folder.
    m_lv->view->onUploadFinished(m_lv->handler(), kParent, 0, QStringLiteral("alpha"), QStringLiteral("/"));
    QCOMPARE(b->model()->findItems(QStringLiteral("alpha")).size(), 1);
    QVERIFY(b->model()->findItems(QStringLiteral("alpha")).value(0)->data(fbrole::IsDir).toBool());
    QCOMPARE(b->model()->rowCount(), rows + 1);
}

namespace {
struct IdTask : QObject {
    QList<QList<anyID>> calls;
    QList<unsigned int> errors;
    void run(const ClientIDCallbackData& data, int) {
        QList<anyID> ids;
        for (const ClientIDCallbacks::ClientIDEntry& e : data.clients) ids << e.clientID;
        calls << ids;
        errors << data.answer.error;
    }
};
}  // namespace

void TestFileBrowserLive::clientIdLookups() {
    ClientIDCallbacks* lookups = m_lv->view->clientIDCallbacks();
    QVERIFY(lookups);
    IdTask task;
    lookups->request(m_lv->handler(), Process::get().ownUid, VMXBindings::bind(&task, &IdTask::run, 1), false, &task);
    QTRY_COMPARE(task.calls.size(), 1);
    QCOMPARE(task.calls.at(0), QList<anyID>{m_lv->ownId()});
    // Nobody under that identifier: "empty result", the task runs with no ids.
    lookups->request(m_lv->handler(), QStringLiteral("nobody="), VMXBindings::bind(&task, &IdTask::run, 2), false, &task);
    QTRY_COMPARE(task.calls.size(), 2);
    QVERIFY(task.calls.at(1).isEmpty());
    QCOMPARE(task.errors.at(1), 0x0501u);
}

void TestFileBrowserLive::deletedChannelClosesItsWindow() {
    FileBrowser* b = open(kChild);
    QVERIFY(b);
    QPointer<FileBrowser> watch(b);
    QVERIFY(vmxclient_requestChannelDelete(m_lv->handler(), kChild, 1, nullptr) == ERROR_ok);
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 20000);
    QVERIFY(!m_lv->view->browserOf(kChild));
}

QTEST_MAIN(TestFileBrowserLive)
#include "tst_filebrowserlive.moc"
