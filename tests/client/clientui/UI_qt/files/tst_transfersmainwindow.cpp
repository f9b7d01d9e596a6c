// Unfinished transfers kept over a quit, end to end in the real main window
// with the program's install functions, the real library and the loopback
// server: a login to a server with stored transfers offers them, Yes
// resumes a stored download at the end of its partial file once its
// folder's listing is in; and quitting while a download runs asks, No
// keeps everything running; a quit while an existing-file question is
// open closes the question without deleting anything, and Save stores
// both downloads in "transfers.dat", stops them at the server and keeps
// the partial files for the next login. Downloads in the same window show
// in the status bar and play the completion sound, a download onto an
// existing file asks (Resume, Overwrite, Skip, Abort), and a download
// halted goes on at the end of its partial file, one cancelled in the File
// Transfers window (opened from the status bar) loses its partial file.
// Uploads in the same window: one new, one onto a file the server keeps
// (refused, asked, resumed or overwritten), a folder dropped onto the
// browser. A folder download whose sub-folder goes between two listings,
// a download from a channel with a password, two download slots, a speed
// limit set in the File Transfers window, a disconnect with a running
// download. After the quit with Save, the program started again in a
// second process logs in, is offered the saved transfers and resumes them
// once their folders are listed, with the launcher-entry signal on a
// private session bus following the download.
#include <QApplication>
#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QProcess>
#include <QSpinBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QFile>
#include <QTextBlock>
#include <QTimer>
#include <QCryptographicHash>
#include <QtTest>

#include <vmxclient/vmxclient_filetransfer.h>

#include "bookmarks/passworddialog.h"
#include "channelfilestore.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filetransferservices.h"
#include "files/taskbarprogress.h"
#include "foundation/channelpasswordcache.h"
#include "files/filelinks.h"
#include "files/filebrowserviews.h"
#include "files/gatheruploadinformation.h"
#include "files/filetransfertreeview.h"
#include "files/filetransferview.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"
#include "files/unfinishedbox.h"
#include "files/unfinishedtransfer.h"
#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "shell/statustransferdisplay.h"

using namespace mainwindowsession;
using vmx::loopback::ChannelFileStore;
using vmx::loopback::FileTransferKnobs;

namespace {

constexpr uint64 kParent = 2;
constexpr uint64 kLocked = 3;
const char* const kLockedPassword = "open sesame";
// Set for the second process: the port of the loopback server the first
// one runs.
const char* const kNextLoginPortVar = "VMX_TRANSFERS_NEXT_LOGIN_PORT";

std::string pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 977) & 0xFF);
    return s;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The question about stored transfers is answered Yes; every other one is
// cancelled as the session's prompts do.
class AnsweringPrompts : public RecordingPrompts {
public:
    void showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered) override {
        if (request.key != QStringLiteral("unfinishedTransfers")) {
            RecordingPrompts::showQuestion(parent, request, std::move(answered));
            return;
        }
        keys << request.key;
        titles << request.title;
        if (showBox) {
            SvPrompts::showQuestion(parent, request, std::move(answered));
            return;
        }
        if (answered) answered(0);
    }
    QStringList titles;
    // The question about stored transfers is shown as the real box, for
    // the user (the test) to answer.
    bool showBox = false;
};

// The real boxes asking about stored transfers, as windows of their own.
QList<QMessageBox*> resumeQuestions() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box != nullptr && box->windowTitle().contains(QStringLiteral("unfinished filetransfer")))
            out << box;
    return out;
}

// The program's transfer calls of the server view with a hook at the end
// of each listing of a folder walk, before the walk asks for the next
// folder.
class HookedTransfers : public ServerViewTransfers {
public:
    std::function<void(const QString& path)> listFinished;
    void onRecursiveFileListFinished(uint64 h, uint64 channelID, const QString& path, QWidget* parent) override {
        if (listFinished) listFinished(path);
        ServerViewTransfers::onRecursiveFileListFinished(h, channelID, path, parent);
    }
};

// The launcher-entry signals seen on a bus.
class LauncherWatch : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString path;
        QString uri;
        QVariantMap properties;
    };
    QList<Update> updates;
public slots:
    void onUpdate(const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        Update u;
        u.path = message.path();
        if (args.size() >= 1) u.uri = args.at(0).toString();
        if (args.size() >= 2) u.properties = qdbus_cast<QVariantMap>(args.at(1));
        updates << u;
    }
};

}  // namespace

class TestTransfersMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginOffersStoredTransfersAndResumes();
    void openResumeQuestionComesToTheFront();
    void fileLinkClickedInTheChatTabDownloads();
    void downloadShowsInTheStatusBarAndPlaysTheSound();
    void existingLocalFileAsks_data();
    void existingLocalFileAsks();
    void overwriteThatCannotStartIsAnError();
    void haltResumeAndCancelFromTheTransfersWindow();
    void twoSlotsNeverOpenMoreThanTwoConnections();
    void uploadAndRefusedUpload_data();
    void uploadAndRefusedUpload();
    void droppedFolderCreatesItsFoldersFirst();
    void folderDownloadWithAFolderRemovedBetweenListings();
    void passwordAskedAndRetried();
    void speedLimitSetInTheTransfersWindow();
    void disconnectStopsTheBatches();
    void quitRefusedAsksTheClosedQuestionAgain_data();
    void quitRefusedAsksTheClosedQuestionAgain();
    void quitAsksAndSaveKeepsTheRunningDownload();
    void nextLoginOffersTheSavedTransfersAndResumes();
    void cleanupTestCase();

private:
    QList<vmx::loopback::ServerCommand> commands(const std::string& name) const {
        QList<vmx::loopback::ServerCommand> out;
        for (const auto& c : m_session.commands(m_sessionIndex, name)) out << c;
        return out;
    }
    bool waitCommand(const std::string& name, int n) const {
        return QTest::qWaitFor([&] { return commands(name).size() >= n; }, kWaitMs);
    }
    QString serverKey() const { return m_serverKey; }
    // A download of `name` from the channel into `folder`, queued as the
    // browser does.
    TransferThread* download(const QString& name, qint64 size, const QString& folder) {
        auto* item = new TransferItem;
        item->source = name;
        item->targetFolder = folder;
        item->size = size;
        return TransferThreadManager::instance()->addTransferThread(m_view->getServerConnectionHandlerID(), kParent,
                                                                    {item}, QString());
    }

    bool waitDone(TransferThread* batch) const {
        return QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs);
    }
    TransferThread* upload(const QString& local, const QString& remoteFolder) {
        auto* item = new TransferItem;
        item->source = local;
        item->targetFolder = remoteFolder;
        item->size = QFileInfo(local).size();
        item->upload = true;
        return TransferThreadManager::instance()->addTransferThread(m_view->getServerConnectionHandlerID(), kParent,
                                                                    {item}, QString());
    }
    // The channel's file browser of the current tab, listed again so that
    // files put since show.
    FileBrowser* browser(uint64 channelID);
    // The rows the browser shows now.
    static QStringList shownNames(FileBrowser* b);
    // The File Transfers window, opened as a click on the status bar does.
    FileTransferView* transfersWindow();
    // The newest batch made after `before` batches were seen.
    TransferThread* batchMadeSince(const QList<TransferThread*>& before) const {
        for (TransferThread* t : TransferThreadManager::instance()->getTransferThreads())
            if (!before.contains(t)) return t;
        return nullptr;
    }

    Session m_session;
    std::shared_ptr<HookedTransfers> m_hooked = std::make_shared<HookedTransfers>();
    QTemporaryDir m_uploads;
    // The download running at the quit with Save, for the next login.
    std::string m_savedContent;
    qint64 m_savedPartial = 0;
    // The refused upload whose question the quit with Save closed.
    QByteArray m_savedUpload;
    std::shared_ptr<AnsweringPrompts> m_prompts = std::make_shared<AnsweringPrompts>();
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QTemporaryDir m_downloads;
    QPointer<ServerView> m_view;
    QString m_serverKey;
    size_t m_sessionIndex = 0;
    QList<int> m_quitAsked;
    int m_quitAnswer = 1;
    // The stored download of the first test.
    std::string m_storedContent = pattern(400000, 3);
    QString m_storedLocal;
    qsizetype m_storedPartial = 98765;
};

void TestTransfersMainWindow::initTestCase() {
    m_session.prompts = m_prompts;
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    // The program's own transfer calls, with a hook for the folder walk.
    ServerViewSeams::current().fileTransfer = m_hooked;
    MainWindowSeams::current().askQuitWithTransfers = [this](QWidget*, int active) {
        m_quitAsked << active;
        return m_quitAnswer;
    };
    QVERIFY(m_downloads.isValid());
    // Nothing lands in the user's own download folder: a browser the
    // restore opens reads this when it is made.
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                           m_downloads.path());

    QVERIFY(m_session.makeWindow());
    QStringList identities;
    storeIdentities({{QStringLiteral("Carol"), QStringLiteral("Carol")}, {QStringLiteral("Dave"), QStringLiteral("Dave")}},
                    &identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.fileStore = m_store;
    for (vmx::loopback::ChannelSpec& c : config.channels)
        if (c.cid == kLocked) c.password = kLockedPassword;
    m_store->makeFolder(kParent, "/docs");
    m_store->put(kParent, "/docs/report.bin", m_storedContent, 1700000000);
    m_session.startServer(config);
}

void TestTransfersMainWindow::loginOffersStoredTransfersAndResumes() {
    // The first login finds nothing stored and is not asked.
    QPointer<ServerView> first = m_session.connectTab(QStringLiteral("Carol"), QStringLiteral("Carol"));
    QVERIFY(first);
    m_serverKey = TransferThreadManager::serverKeyOf(first->getServerConnectionHandlerID());
    QVERIFY(!m_serverKey.isEmpty());
    QVERIFY(m_prompts->keys.isEmpty());

    // Stored at an earlier quit: one download with its partial file on disk.
    QVERIFY(QDir(m_downloads.path()).mkpath(QStringLiteral("kept")));
    m_storedLocal = m_downloads.path() + QStringLiteral("/kept/report.bin");
    QVERIFY(writeFile(m_storedLocal, QByteArray::fromStdString(m_storedContent).left(m_storedPartial)));
    UnfinishedTransfer stored;
    stored.channelID = kParent;
    stored.targetFolder = m_downloads.path() + QStringLiteral("/kept/");
    stored.source = QStringLiteral("/docs/report.bin");
    stored.state = 1;
    UnfinishedTransferTable table;
    table.add(m_serverKey, {stored});
    // Another server's entries stay in the file.
    UnfinishedTransfer other = stored;
    other.source = QStringLiteral("/elsewhere.bin");
    table.add(fileNameToBase64(QStringLiteral("someOtherServer=")), {other});
    QVERIFY(unfinishedTransfersFilePath().startsWith(m_session.config.path()));
    QVERIFY(table.writeFile(unfinishedTransfersFilePath()));

    // The next login to the server is asked.
    m_view = m_session.connectTab(QStringLiteral("Dave"), QStringLiteral("Dave"));
    QVERIFY(m_view);
    QCOMPARE(TransferThreadManager::serverKeyOf(m_view->getServerConnectionHandlerID()), m_serverKey);
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    m_sessionIndex = *session;
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->keys.contains(QStringLiteral("unfinishedTransfers")), kWaitMs);
    QCOMPARE(m_prompts->titles, QStringList{QStringLiteral("Found 1 unfinished filetransfer(s)")});
    QVERIFY(waitCommand("ftinitdownload", 1));
    const vmx::loopback::ServerCommand init = commands("ftinitdownload").first();
    QCOMPARE(init.get("name").value_or(""), std::string("/docs/report.bin"));
    QCOMPARE(init.get("cid").value_or(""), std::to_string(kParent));
    QCOMPARE(init.get("seekpos").value_or(""), std::to_string(m_storedPartial));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(m_storedLocal), QByteArray::fromStdString(m_storedContent), kWaitMs);
    // This server's entries left the file; the other server's stayed.
    UnfinishedTransferTable left;
    QVERIFY(left.readFile(unfinishedTransfersFilePath()));
    QCOMPARE(left.countEntries(serverKey()), 0);
    QCOMPARE(left.lists.size(), 1);
    QCOMPARE(left.lists.first().entries.first().source, QStringLiteral("/elsewhere.bin"));
    TransferThreadManager* manager = TransferThreadManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(manager->getActiveTransferCount(2), 0, kWaitMs);
    for (TransferThread* batch : manager->getTransferThreads()) QVERIFY(!batch->hasFailed());
}

// Stored transfers asked about in the real box, which does not block:
// another login to the same server while it is open asks no second
// question but brings the open one up again, even hidden or behind the main
// window. No restores nothing and keeps the entries, so the login after
// asks again.
void TestTransfersMainWindow::openResumeQuestionComesToTheFront() {
    UnfinishedTransfer stored;
    stored.channelID = kParent;
    stored.targetFolder = m_downloads.path() + QStringLiteral("/again/");
    stored.source = QStringLiteral("/docs/report.bin");
    // Beside what is stored already (another server's entries), which the
    // end puts back as it was.
    const QString file = unfinishedTransfersFilePath();
    const QByteArray before = readAll(file);
    QVERIFY(!before.isEmpty());
    UnfinishedTransferTable table;
    QVERIFY(table.readFile(file));
    table.add(m_serverKey, {stored});
    QVERIFY(table.writeFile(file));
    m_prompts->showBox = true;
    QList<QPointer<ServerView>> logins;
    auto restore = qScopeGuard([&] {
        m_prompts->showBox = false;
        for (const QPointer<ServerView>& v : logins)
            if (v) v->onDisconnectRequest(false);
        const bool ended = QTest::qWaitFor(
            [&] {
                for (const QPointer<ServerView>& v : logins)
                    if (v && v->getConnectStatus() != ServerViewBase::Disconnected) return false;
                return true;
            },
            kWaitMs);
        if (!ended) qWarning("A login of this test did not end");
        writeFile(file, before);
        m_session.tabs()->setCurrentWidget(m_view);
    });
    const qsizetype asked = m_prompts->titles.size();
    // Downloads asked for by any login.
    auto downloadsAsked = [this] {
        size_t n = 0;
        for (size_t s = 0; s < m_session.server->sessionCount(); ++s)
            n += m_session.commands(s, "ftinitdownload").size();
        return n;
    };
    const size_t downloads = downloadsAsked();

    logins << m_session.connectTab(QStringLiteral("Carol"), QStringLiteral("Carol again"));
    QVERIFY(logins.last());
    QTRY_COMPARE_WITH_TIMEOUT(resumeQuestions().size(), 1, kWaitMs);
    QPointer<QMessageBox> box = resumeQuestions().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Found 1 unfinished filetransfer(s)"));
    // The transfers' own box, for the connection of the login that asked.
    auto* own = qobject_cast<UnfinishedBox*>(box.data());
    QVERIFY(own != nullptr);
    QCOMPARE(own->getServerConnectionHandlerID(), logins.last()->getServerConnectionHandlerID());
    QCOMPARE(box->icon(), QMessageBox::Question);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->windowType(), Qt::Dialog);
    QVERIFY(box->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QCOMPARE(box->parentWidget(), static_cast<QWidget*>(m_session.tabs()));
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(box->isActiveWindow(), kWaitMs);

    // Put away: hidden, the main window active.
    box->hide();
    m_session.window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.window->isActiveWindow(), kWaitMs);
    logins << m_session.connectTab(QStringLiteral("Carol"), QStringLiteral("Carol a third time"));
    QVERIFY(logins.last());
    QTRY_VERIFY_WITH_TIMEOUT(box && box->isVisible() && box->isActiveWindow(), kWaitMs);
    QCOMPARE(resumeQuestions().size(), 1);
    QCOMPARE(resumeQuestions().first(), box.data());
    QCOMPARE(m_prompts->titles.size(), asked + 1);

    QAbstractButton* no = box->button(QMessageBox::No);
    QVERIFY(no != nullptr);
    no->click();
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), kWaitMs);
    UnfinishedTransferTable left;
    QVERIFY(left.readFile(unfinishedTransfersFilePath()));
    QCOMPARE(left.countEntries(serverKey()), 1);
    logins.last()->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(logins.last()->getConnectStatus() == ServerViewBase::Disconnected, kWaitMs);
    logins << m_session.connectTab(QStringLiteral("Carol"), QStringLiteral("Carol once more"));
    QVERIFY(logins.last());
    QTRY_COMPARE_WITH_TIMEOUT(resumeQuestions().size(), 1, kWaitMs);
    QCOMPARE(m_prompts->titles.size(), asked + 2);
    box = resumeQuestions().first();
    box->reject();
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), kWaitMs);
    // Nothing was restored.
    QCOMPARE(downloadsAsked(), downloads);
}

// A file link in the channel's chat tab, clicked with the mouse, downloads
// the file into "DownloadDir" through the program's own composition.
void TestTransfersMainWindow::fileLinkClickedInTheChatTabDownloads() {
    QVERIFY(m_view);
    const std::string content = pattern(250000, 9);
    m_store->put(kParent, "/docs/linked.bin", content, 1700000000);
    const QString downloads = m_downloads.path() + QStringLiteral("/links");
    QVERIFY(QDir().mkpath(downloads));
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), downloads);
    m_session.tabs()->setCurrentWidget(m_view);
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat);
    ChatTab* tab = chat->widget()->getChannelTab(m_view->getServerConnectionHandlerID());
    QVERIFY(tab);
    chat->widget()->setCurrentWidget(tab);
    const QString link = filelinks::makeLink(m_view->host(), m_view->port(), m_view->getServerUniqueIdentifier(), kParent,
                                             QStringLiteral("/docs"), QStringLiteral("linked.bin"), false,
                                             content.size(), 1700000000);
    tab->appendHtml(QStringLiteral("<a href=\"%1\">linked.bin</a>").arg((QStringLiteral("vmxfile://") + link).toHtmlEscaped()));
    QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), kWaitMs);
    // Where the link's text is drawn, once the tab has shown its new line.
    QRect where;
    const auto findLink = [&] {
        for (QTextBlock b = tab->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref().startsWith(QLatin1String("vmxfile://"))) {
                    QTextCursor c(tab->document());
                    c.setPosition(it.fragment().position() + 1);
                    tab->setTextCursor(c);
                    tab->ensureCursorVisible();
                    where = tab->cursorRect(c);
                    return true;
                }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findLink(), kWaitMs);
    QVERIFY(!where.isNull());
    QTest::mouseClick(tab->viewport(), Qt::LeftButton, {}, where.center() + QPoint(2, 0));
    const QString local = downloads + QStringLiteral("/linked.bin");
    QTRY_COMPARE_WITH_TIMEOUT(readAll(local), QByteArray::fromStdString(content), kWaitMs);
    TransferThreadManager* manager = TransferThreadManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(manager->getActiveTransferCount(2), 0, kWaitMs);
}

// A 5 MiB download: the status bar shows it while it runs and goes away
// when it ends, the completion sound is played once, the bytes match.
void TestTransfersMainWindow::downloadShowsInTheStatusBarAndPlaysTheSound() {
    QVERIFY(m_view);
    const std::string content = pattern(5 * 1024 * 1024, 6);
    m_store->put(kParent, "/five.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 2 * 1024 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/five");
    QVERIFY(QDir().mkpath(folder));
    auto* display = m_session.window->findChild<StatusTransferDisplay*>();
    QVERIFY(display);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    const qsizetype playedBefore = m_session.notifications->played.count(std::make_pair(handler, 0xA002));
    // The tab plays from a pack of its own (the Self menu's choice).
    const QString packBefore = m_view->getSoundPackName();
    m_view->setSoundPackName(QStringLiteral("speech"));
    TransferThread* batch = download(QStringLiteral("/five.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    bool shownRunning = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!display->isHidden() && display->text().contains(QLatin1String("download"))) shownRunning = true;
            return batch->isReadyToRemove() && batch->isFinished();
        },
        kWaitMs));
    m_store->setKnobs({});
    QVERIFY2(shownRunning, qPrintable(display->text()));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(folder + QStringLiteral("/five.bin")), QByteArray::fromStdString(content));
    QTRY_VERIFY_WITH_TIMEOUT(display->isHidden(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.notifications->played.count(std::make_pair(handler, 0xA002)), playedBefore + 1,
                              kWaitMs);
    // Played from the tab's own sound pack, as its other notifications are.
    const qsizetype last = m_session.notifications->played.lastIndexOf(std::make_pair(handler, 0xA002));
    QCOMPARE(m_session.notifications->packs.at(last), QStringLiteral("speech"));
    m_view->setSoundPackName(packBefore);
}

void TestTransfersMainWindow::existingLocalFileAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QByteArray>("expected");  // the local file afterwards; empty when deleted
    const QByteArray full = QByteArray::fromStdString(pattern(300000, 7));
    QTest::newRow("resume") << int(TransferResumeDialog::RESUME) << true << full;
    QTest::newRow("overwrite") << int(TransferResumeDialog::OVERWRITE) << true << full;
    QTest::newRow("skip") << int(TransferResumeDialog::SKIP) << false << full.left(1000);
    QTest::newRow("abort") << 0 << false << full.left(1000);
}

// A download onto a file that is there asks; each answer does what it says
// at the server and on disk.
void TestTransfersMainWindow::existingLocalFileAsks() {
    QFETCH(int, answer);
    QFETCH(bool, requested);
    QFETCH(QByteArray, expected);
    QVERIFY(m_view);
    const std::string content = pattern(300000, 7);
    m_store->put(kParent, "/asked.bin", content, 1700000000);
    const QString folder = m_downloads.path() + QStringLiteral("/asked");
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + QStringLiteral("/asked.bin");
    QFile::remove(local);
    QVERIFY(writeFile(local, QByteArray::fromStdString(content).left(1000)));
    QStringList questions;
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        questions << d->message();
        return answer;
    });
    const int before = int(commands("ftinitdownload").size());
    TransferThread* batch = download(QStringLiteral("/asked.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    const bool done = QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs);
    TransferResumeDialog::setRunner({});
    QVERIFY(done);
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().contains(QStringLiteral("<strong>asked.bin</strong>")));
    const QList<vmx::loopback::ServerCommand> inits = commands("ftinitdownload");
    QCOMPARE(inits.size() > before, requested);
    if (answer == TransferResumeDialog::RESUME) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("1000"));
    if (answer == TransferResumeDialog::OVERWRITE) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("0"));
    QCOMPARE(readAll(local), expected);
    if (answer == 0) QVERIFY(batch->hasStatus(TransferThread::Aborted));
    if (answer == TransferResumeDialog::SKIP) QVERIFY(batch->hasStatus(TransferThread::Skipped));
    if (requested) QVERIFY(batch->hasStatus(TransferThread::Finished));
}

// Overwrite chosen, the second request fails at once (the partial file's
// name is taken by a folder): the record ends with the library's text, the
// chat says so, and the log has it as an error.
void TestTransfersMainWindow::overwriteThatCannotStartIsAnError() {
    QVERIFY(m_view);
    const std::string content = pattern(5000, 9);
    m_store->put(kParent, "/blocked.bin", content, 1700000000);
    const QString folder = m_downloads.path() + QStringLiteral("/blocked");
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + QStringLiteral("/blocked.bin");
    QVERIFY(writeFile(local, QByteArray("old")));
    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    TransferResumeDialog::setRunner([&](TransferResumeDialog*) {
        QDir().mkpath(UIFileTransferManager::partialFileOf(local));
        return int(TransferResumeDialog::OVERWRITE);
    });
    TransferThread* batch = download(QStringLiteral("/blocked.bin"), qint64(content.size()), folder);
    const auto redownloadLine = [&] {
        for (const auto& line : lines)
            if (line.second.startsWith(QLatin1String("Error redownloading file: newTransferID = 0, errormsg = ")))
                return line;
        return QPair<int, QString>{-1, QString()};
    };
    const bool logged = QTest::qWaitFor([&] { return redownloadLine().first != -1; }, kWaitMs);
    TransferResumeDialog::setRunner({});
    uilog::setObserverForTesting({});
    QDir(UIFileTransferManager::partialFileOf(local)).removeRecursively();
    QVERIFY(batch);
    QVERIFY(logged);
    QCOMPARE(redownloadLine().first, int(LogLevel_ERROR));
    QCOMPARE(readAll(local), QByteArray("old"));
}

// Halt stops the download at the server and keeps its partial file; going
// on asks the server for the rest from the partial file's end. Cancel in
// the File Transfers window, opened by a click on the status bar, deletes
// the partial file.
void TestTransfersMainWindow::haltResumeAndCancelFromTheTransfersWindow() {
    QVERIFY(m_view);
    const std::string content = pattern(3 * 1024 * 1024, 8);
    m_store->put(kParent, "/halted.bin", content, 1700000000);
    m_store->put(kParent, "/cancelled.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 512 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/halt");
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + QStringLiteral("/halted.bin");
    const auto partialSize = [](const QString& path) {
        for (const QString& p : {path + QStringLiteral(".vmxpart"), path})
            if (QFileInfo::exists(p)) return QFileInfo(p).size();
        return qint64(-1);
    };

    TransferThread* batch = download(QStringLiteral("/halted.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 100000, kWaitMs);
    const int stops = int(commands("ftstop").size());
    batch->toggleHalt();
    QVERIFY(waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(batch->hasStatus(TransferThread::Halted), kWaitMs);
    // Going on needs the server's answer to the stop.
    const auto haltAnswered = [batch] {
        for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
            if (r->getUuid() == batch->getUuid() && r->m_halted) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(haltAnswered(), kWaitMs);
    // Halted, it moves nothing: no download speed is shown for it.
    QTRY_COMPARE_WITH_TIMEOUT(TransferThreadManager::instance()->getTotalSpeed(UIFileTransfer::DOWNLOAD), quint64(0),
                              kWaitMs);
    const qint64 partial = partialSize(local);
    QVERIFY2(partial > 0 && partial < qint64(content.size()), qPrintable(QString::number(partial)));
    const int inits = int(commands("ftinitdownload").size());
    m_store->setKnobs({});
    batch->toggleHalt();
    QVERIFY(waitCommand("ftinitdownload", inits + 1));
    QCOMPARE(commands("ftinitdownload").last().get("seekpos").value_or(""), std::to_string(partial));
    QVERIFY(QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));

    // Halt and at once go on, before the server has answered the stop: the
    // download still goes on from its partial file's end.
    m_store->setKnobs(knobs);
    const QString quick = folder + QStringLiteral("/quick.bin");
    m_store->put(kParent, "/quick.bin", content, 1700000000);
    TransferThread* third = download(QStringLiteral("/quick.bin"), qint64(content.size()), folder);
    QVERIFY(third);
    QTRY_VERIFY_WITH_TIMEOUT(third->getTransferredBytes() > 100000, kWaitMs);
    const int quickInits = int(commands("ftinitdownload").size());
    third->toggleHalt();
    third->toggleHalt();
    QVERIFY(!third->isHalted());
    m_store->setKnobs({});
    QVERIFY(waitCommand("ftinitdownload", quickInits + 1));
    QVERIFY(commands("ftinitdownload").last().get("seekpos").value_or("0") != "0");
    QVERIFY(QTest::qWaitFor([third] { return third->isReadyToRemove() && third->isFinished(); }, kWaitMs));
    QVERIFY(third->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(quick), QByteArray::fromStdString(content));

    m_store->setKnobs(knobs);
    const QString cancelled = folder + QStringLiteral("/cancelled.bin");
    TransferThread* second = download(QStringLiteral("/cancelled.bin"), qint64(content.size()), folder);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->getTransferredBytes() > 50000, kWaitMs);
    auto* display = m_session.window->findChild<StatusTransferDisplay*>();
    QVERIFY(display);
    QTRY_VERIFY_WITH_TIMEOUT(!display->isHidden(), kWaitMs);
    QTest::mouseClick(display, Qt::LeftButton);
    FileTransferView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<FileTransferView*>(w); v && v->isVisible()) window = v;
            return window != nullptr;
        }(),
        kWaitMs);
    QStandardItemModel* model = window->treeView()->itemModel();
    int row = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->item(r, 0)->data(FileTransferTreeView::BatchUuidRole).toString() == second->getUuid()) row = r;
            return row >= 0;
        }(),
        kWaitMs);
    window->treeView()->stopTransferRow(row, true);
    QVERIFY(QTest::qWaitFor([second] { return second->isReadyToRemove() && second->isFinished(); }, kWaitMs));
    m_store->setKnobs({});
    QVERIFY(second->hasStatus(TransferThread::Cancelled));
    QTRY_COMPARE_WITH_TIMEOUT(partialSize(cancelled), qint64(-1), kWaitMs);
    // After Cancel the batch is ended at once: its menu offers "Open" (its
    // file is gone, so opening it opens nothing), as the finished
    // download's does.
    const auto menuOf = [&](const QString& uuid) {
        FileTransferTreeView* tree = window->treeView();
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(tree->model());
        QStringList texts;
        for (int r = 0; proxy && r < model->rowCount(); ++r) {
            if (model->item(r, 0)->data(FileTransferTreeView::BatchUuidRole).toString() != uuid) continue;
            const QModelIndex shown = proxy->mapFromSource(model->index(r, 0));
            tree->setCurrentIndex(shown);
            tree->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            for (QAction* a : tree->contextActions())
                if (a != nullptr) texts << a->text();
        }
        return texts;
    };
    const QStringList cancelledMenu = menuOf(second->getUuid());
    QVERIFY2(cancelledMenu.contains(QStringLiteral("Open")), qPrintable(cancelledMenu.join(QLatin1Char('|'))));
    const QStringList finishedMenu = menuOf(batch->getUuid());
    QVERIFY2(finishedMenu.contains(QStringLiteral("Open")), qPrintable(finishedMenu.join(QLatin1Char('|'))));
    window->close();
}

FileBrowser* TestTransfersMainWindow::browser(uint64 channelID) {
    if (auto* existing = qobject_cast<FileBrowser*>(m_view->browserOf(channelID))) {
        existing->refresh(true);
        if (!QTest::qWaitFor([&] { return !existing->isRefreshing(); }, kWaitMs)) return nullptr;
        return existing;
    }
    QSignalSpy finished(m_view.data(), &ServerView::filebrowserListFinished);
    m_view->onFileBrowserRequest(m_view->treeModel()->getChannelItem(channelID));
    const bool ended = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : finished)
                if (args.at(1).toULongLong() == channelID) return true;
            return false;
        },
        kWaitMs);
    return ended ? qobject_cast<FileBrowser*>(m_view->browserOf(channelID)) : nullptr;
}

QStringList TestTransfersMainWindow::shownNames(FileBrowser* b) {
    QStringList names;
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r) names << b->proxyModel()->index(r, 0).data().toString();
    return names;
}

FileTransferView* TestTransfersMainWindow::transfersWindow() {
    auto* display = m_session.window->findChild<StatusTransferDisplay*>();
    if (display == nullptr) return nullptr;
    emit display->showFileTransferView();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<FileTransferView*>(w); v && v->isVisible()) return v;
    return nullptr;
}

// Five files in one batch with two download slots: never more than two
// data connections open at the loopback endpoint at once, every file whole.
void TestTransfersMainWindow::twoSlotsNeverOpenMoreThanTwoConnections() {
    QVERIFY(m_view);
    TransferThreadManager* manager = TransferThreadManager::instance();
    manager->setSimultaneousDownloads(2);
    // The transfers before ran one at a time.
    QVERIFY(m_store->endpoint().peakOpenConnections() <= 2);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 400 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/slots");
    QVERIFY(QDir().mkpath(folder));
    QList<TransferItem*> items;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "/slot" + std::to_string(i) + ".bin";
        m_store->put(kParent, name, pattern(200000, 10 + i), 1700000000);
        auto* item = new TransferItem;
        item->source = QString::fromStdString(name);
        item->targetFolder = folder;
        item->size = 200000;
        items << item;
    }
    TransferThread* batch = manager->addTransferThread(m_view->getServerConnectionHandlerID(), kParent, items, QString());
    QVERIFY(batch);
    QVERIFY(batch->isQueue());
    const bool done = waitDone(batch);
    m_store->setKnobs({});
    QVERIFY(done);
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(readAll(folder + QStringLiteral("/slot%1.bin").arg(i)), QByteArray::fromStdString(pattern(200000, 10 + i)));
    QCOMPARE(m_store->endpoint().peakOpenConnections(), size_t(2));
}

void TestTransfersMainWindow::uploadAndRefusedUpload_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("atServer");  // what the server keeps before; empty: nothing
    QTest::addColumn<int>("answer");           // to the question after the refusal
    QTest::addColumn<qint64>("seekpos");       // where the server's bytes go on
    const QByteArray local = QByteArray::fromStdString(pattern(260000, 21));
    QTest::newRow("new file") << QStringLiteral("new.bin") << QByteArray() << -1 << qint64(0);
    QTest::newRow("refused, resumed") << QStringLiteral("resumed.bin") << local.left(70000)
                                      << int(TransferResumeDialog::RESUME) << qint64(70000);
    QTest::newRow("refused, overwritten") << QStringLiteral("overwritten.bin")
                                          << QByteArray::fromStdString(pattern(90000, 22))
                                          << int(TransferResumeDialog::OVERWRITE) << qint64(0);
}

// An upload arrives byte for byte at the server's store. Onto a file the
// server keeps, the server refuses it as existing (0x0802); the question
// asked then decides: Resume sends the rest from the server's size on,
// Overwrite sends the whole file again.
void TestTransfersMainWindow::uploadAndRefusedUpload() {
    QFETCH(QString, name);
    QFETCH(QByteArray, atServer);
    QFETCH(int, answer);
    QFETCH(qint64, seekpos);
    QVERIFY(m_view);
    QVERIFY(m_uploads.isValid());
    const QByteArray content = QByteArray::fromStdString(pattern(260000, 21));
    const QString local = m_uploads.path() + QLatin1Char('/') + name;
    QVERIFY(writeFile(local, content));
    const std::string remote = "/" + name.toStdString();
    if (!atServer.isEmpty()) m_store->put(kParent, remote, atServer.toStdString(), 1700000000);
    QStringList questions;
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        questions << d->message();
        return answer;
    });
    const int before = int(commands("ftinitupload").size());
    TransferThread* batch = upload(local, QStringLiteral("/"));
    QVERIFY(batch);
    const bool done = waitDone(batch);
    TransferResumeDialog::setRunner({});
    QVERIFY(done);
    QVERIFY2(!batch->hasFailed(), qPrintable(batch->getErrorMessage()));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, remote) == content.toStdString(), kWaitMs);
    const QList<vmx::loopback::ServerCommand> inits = commands("ftinitupload").mid(before);
    if (atServer.isEmpty()) {
        QVERIFY(questions.isEmpty());
        QCOMPARE(inits.size(), 1);
    } else {
        // Asked once, about this file; the first request went without
        // overwrite or resume, the second with the answer.
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains(QStringLiteral("<strong>%1</strong>").arg(name)));
        QCOMPARE(inits.size(), 2);
        QCOMPARE(inits.first().get("overwrite").value_or("0"), std::string("0"));
        QCOMPARE(inits.first().get("resume").value_or("0"), std::string("0"));
        const bool resumed = answer == int(TransferResumeDialog::RESUME);
        QCOMPARE(inits.last().get("resume").value_or("0"), std::string(resumed ? "1" : "0"));
        QCOMPARE(inits.last().get("overwrite").value_or("0"), std::string(resumed ? "0" : "1"));
    }
    const auto uploads = m_store->uploads();
    QVERIFY(!uploads.empty());
    QCOMPARE(uploads.back().name, remote);
    QCOMPARE(qint64(uploads.back().seekpos), seekpos);
}

// A local folder dropped onto the browser: the server's folders are made
// before the files that go into them (in the order the server got the
// commands), every file arrives, and the browser lists the new folders.
void TestTransfersMainWindow::droppedFolderCreatesItsFoldersFirst() {
    QVERIFY(m_view);
    const QString root = m_uploads.path() + QStringLiteral("/dropped");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/inner/deep")));
    QVERIFY(writeFile(root + QStringLiteral("/top.txt"), "top"));
    QVERIFY(writeFile(root + QStringLiteral("/inner/mid.txt"), "middle"));
    QVERIFY(writeFile(root + QStringLiteral("/inner/deep/low.txt"), "the lowest"));
    FileBrowser* b = browser(kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) {
        b->changeDirectory(QStringLiteral("/"));
        QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing() && b->currentPath() == QLatin1String("/"), kWaitMs);
    }
    const QList<TransferThread*> seen = TransferThreadManager::instance()->getTransferThreads();
    const size_t logBefore = m_session.server->commands(m_sessionIndex).size();
    // Onto an empty spot of the list, as from a desktop file manager.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(root)});
    QWidget* target = b->fileListView->viewport();
    const QPointF at(target->width() - 2, target->height() - 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // The gatherer's window shows the folders counted; Start once it is
    // ready (unless its autostart went first).
    const auto startGatherer = [&] {
        if (batchMadeSince(seen) != nullptr) return true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<GatherUploadInformation*>(w); g && g->isVisible() && g->pushButtonStart->isEnabled())
                g->pushButtonStart->click();
        return batchMadeSince(seen) != nullptr;
    };
    QVERIFY(QTest::qWaitFor(startGatherer, kWaitMs));
    TransferThread* batch = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((batch = batchMadeSince(seen)) != nullptr, kWaitMs);
    QVERIFY(waitDone(batch));
    QVERIFY2(!batch->hasFailed(), qPrintable(batch->getErrorMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, "/dropped/inner/deep/low.txt") == std::string("the lowest"),
                             kWaitMs);
    QCOMPARE(m_store->content(kParent, "/dropped/top.txt").value_or(""), std::string("top"));
    QCOMPARE(m_store->content(kParent, "/dropped/inner/mid.txt").value_or(""), std::string("middle"));
    std::vector<std::string> order;
    const auto log = m_session.server->commands(m_sessionIndex);
    for (size_t i = logBefore; i < log.size(); ++i) {
        const auto& c = log[i];
        if (c.name == "ftcreatedir") order.push_back("dir " + c.get("dirname").value_or(""));
        if (c.name == "ftinitupload") order.push_back("file " + c.get("name").value_or(""));
    }
    const auto pos = [&](const std::string& s) {
        return std::find(order.begin(), order.end(), s) - order.begin();
    };
    const auto n = std::ptrdiff_t(order.size());
    for (const char* entry : {"dir /dropped", "dir /dropped/inner", "dir /dropped/inner/deep", "file /dropped/top.txt",
                              "file /dropped/inner/mid.txt", "file /dropped/inner/deep/low.txt"})
        QVERIFY2(pos(entry) < n, entry);
    QVERIFY(pos("dir /dropped") < pos("dir /dropped/inner"));
    QVERIFY(pos("dir /dropped/inner") < pos("dir /dropped/inner/deep"));
    QVERIFY(pos("dir /dropped") < pos("file /dropped/top.txt"));
    QVERIFY(pos("dir /dropped/inner") < pos("file /dropped/inner/mid.txt"));
    QVERIFY(pos("dir /dropped/inner/deep") < pos("file /dropped/inner/deep/low.txt"));
    QVERIFY(m_store->hasFolder(kParent, "/dropped/inner/deep"));
    // The browser shows the new folder, and inside it its folder and file.
    QTRY_VERIFY_WITH_TIMEOUT(shownNames(b).contains(QStringLiteral("dropped")), kWaitMs);
    b->changeDirectory(QStringLiteral("/dropped"));
    QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing() && shownNames(b).contains(QStringLiteral("inner")) &&
                                 shownNames(b).contains(QStringLiteral("top.txt")),
                             kWaitMs);
    b->changeDirectory(QStringLiteral("/"));
    QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing() && b->currentPath() == QLatin1String("/"), kWaitMs);
}

// A folder downloaded from the browser whose sub-folder goes while the walk
// lists another one: the batch fails with the server's answer, every other
// file arrives, nothing is made for the removed folder.
void TestTransfersMainWindow::folderDownloadWithAFolderRemovedBetweenListings() {
    QVERIFY(m_view);
    for (const char* f : {"/walk", "/walk/a", "/walk/b", "/walk/a/x"}) m_store->makeFolder(kParent, f, 1700000000);
    const std::string a1 = pattern(70000, 31), b1 = pattern(500, 32), x1 = pattern(90000, 33);
    m_store->put(kParent, "/walk/a/a1.bin", a1, 1700000000);
    m_store->put(kParent, "/walk/b/b1.bin", b1, 1700000000);
    m_store->put(kParent, "/walk/a/x/x1.bin", x1, 1700000000);
    m_store->put(kParent, "/walk/top.txt", "top", 1700000000);
    m_hooked->listFinished = [this](const QString& path) {
        if (path == QLatin1String("/walk/a")) m_store->remove(kParent, "/walk/b");
    };
    FileBrowser* b = browser(kParent);
    QVERIFY(b);
    const QString folder = m_downloads.path() + QStringLiteral("/walkdown");
    QVERIFY(QDir().mkpath(folder));
    b->onDownloadFolderChanged(folder);
    QCOMPARE(QDir::fromNativeSeparators(b->downloadDirectory()), folder);
    QTRY_VERIFY_WITH_TIMEOUT(shownNames(b).contains(QStringLiteral("walk")), kWaitMs);
    QItemSelectionModel* selection = b->fileListView->selectionModel();
    selection->clearSelection();
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r)
        if (b->proxyModel()->index(r, 0).data().toString() == QLatin1String("walk"))
            selection->select(b->proxyModel()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QList<TransferThread*> seen = TransferThreadManager::instance()->getTransferThreads();
    b->onDownload();
    TransferThread* batch = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((batch = batchMadeSince(seen)) != nullptr, kWaitMs);
    const bool walked = QTest::qWaitFor(
        [&] { return !UIFileTransferManager::instance()->hasRecursiveDownload(m_view->getServerConnectionHandlerID()); },
        kWaitMs);
    m_hooked->listFinished = {};
    QVERIFY(walked);
    const QString local = folder + QStringLiteral("/walk");
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(local + QStringLiteral("/a/x/x1.bin")), QByteArray::fromStdString(x1));
    QCOMPARE(readAll(local + QStringLiteral("/a/a1.bin")), QByteArray::fromStdString(a1));
    QCOMPARE(readAll(local + QStringLiteral("/top.txt")), QByteArray("top"));
    QVERIFY(!QFileInfo::exists(local + QStringLiteral("/b/b1.bin")));
    QVERIFY(batch->hasFailed());
    QCOMPARE(batch->getErrorMessage(), UIFileTransferManager::libraryErrorText(0x0803));
}

// A download from a channel with a password not remembered: the server
// refuses it (0x030D), the password dialog asks, the same file is asked for
// again with the password and arrives.
void TestTransfersMainWindow::passwordAskedAndRetried() {
    QVERIFY(m_view);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    m_store->put(kLocked, "/secret.txt", "secret bytes", 1700000003);
    if (ChannelPasswordCache* cache = ChannelPasswordCache::forServer(handler)) cache->removePassword(kLocked);
    const QString folder = m_downloads.path() + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(folder));
    int asked = 0;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<PasswordDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("passwordlineEdit"));
            if (edit == nullptr) continue;
            ++asked;
            edit->setText(QString::fromLatin1(kLockedPassword));
            dialog->accept();
        }
    });
    answer.start();
    const int inits = int(commands("ftinitdownload").size());
    auto* item = new TransferItem;
    item->source = QStringLiteral("/secret.txt");
    item->targetFolder = folder;
    item->size = 12;
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(handler, kLocked, {item}, QString());
    QVERIFY(batch);
    const bool done = waitDone(batch);
    answer.stop();
    QVERIFY(done);
    QCOMPARE(asked, 1);
    QVERIFY2(!batch->hasFailed(), qPrintable(batch->getErrorMessage()));
    QCOMPARE(readAll(folder + QStringLiteral("/secret.txt")), QByteArray("secret bytes"));
    const QList<vmx::loopback::ServerCommand> sent = commands("ftinitdownload").mid(inits);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first().get("name").value_or(""), std::string("/secret.txt"));
    QCOMPARE(sent.last().get("name").value_or(""), std::string("/secret.txt"));
    QCOMPARE(sent.last().get("cid").value_or(""), std::to_string(kLocked));
    QVERIFY(!sent.last().get("cpw").value_or("").empty());
    QVERIFY(sent.last().get("cpw") != sent.first().get("cpw"));
}

// 256 KiB/s set in the File Transfers window: the bytes the loopback
// endpoint sent for a 4 MiB download, over the library's own run time of
// that transfer, stay under the limit plus one 200 ms grant. An upper
// bound only.
void TestTransfersMainWindow::speedLimitSetInTheTransfersWindow() {
    QVERIFY(m_view);
    const std::string content = pattern(4 * 1024 * 1024, 41);
    m_store->put(kParent, "/limited.bin", content, 1700000000);
    const QString folder = m_downloads.path() + QStringLiteral("/limited");
    QVERIFY(QDir().mkpath(folder));
    FileTransferView* window = transfersWindow();
    QVERIFY(window);
    auto* speed = window->findChild<QSpinBox*>(QStringLiteral("downloadSpeedSpinBox"));
    auto* limited = window->findChild<QCheckBox*>(QStringLiteral("downloadSpeedCheckBox"));
    QVERIFY(speed && limited);
    speed->setValue(256);
    limited->setChecked(true);
    TransferThreadManager* manager = TransferThreadManager::instance();
    QCOMPARE(manager->getDownloadSpeedLimit(), quint64(256));
    TransferThread* batch = download(QStringLiteral("/limited.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    // The library's id of the running transfer.
    anyID transferID = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
                if (r->getUuid() == batch->getUuid() && r->m_transferID != 0) transferID = r->m_transferID;
            return transferID != 0;
        }(),
        kWaitMs);
    const bool done = waitDone(batch);
    limited->setChecked(false);
    QCOMPARE(manager->getDownloadSpeedLimit(), quint64(0));
    window->close();
    QVERIFY(done);
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(folder + QStringLiteral("/limited.bin")), QByteArray::fromStdString(content));
    const auto downloads = m_store->downloads();
    QVERIFY(!downloads.empty());
    QCOMPARE(downloads.back().name, std::string("/limited.bin"));
    const vmx::loopback::FileTransferRecord rec = m_store->endpoint().record(downloads.back().key);
    QCOMPARE(rec.bytesSent, uint64_t(content.size()));
    uint64 runMs = 0;
    QCOMPARE(vmxclient_getTransferRunTime(transferID, &runMs), 0u);
    QVERIFY(runMs > 0);
    const double allowed = 256.0 * 1024.0 * (double(runMs) / 1000.0 + 0.2);
    QVERIFY2(double(rec.bytesSent) <= allowed,
             qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(rec.bytesSent).arg(runMs)));
}

// Disconnecting the tab while a download runs stops its batch: the stop
// goes to the server without waiting for an answer, the batch ends
// cancelled with its partial file kept. The next tests log in again.
void TestTransfersMainWindow::disconnectStopsTheBatches() {
    QVERIFY(m_view);
    const std::string content = pattern(2 * 1024 * 1024, 51);
    m_store->put(kParent, "/interrupted.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/interrupted");
    QVERIFY(QDir().mkpath(folder));
    TransferThread* batch = download(QStringLiteral("/interrupted.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 20000, kWaitMs);
    const int stops = int(commands("ftstop").size());
    const qsizetype asked = m_prompts->keys.size();
    m_view->onDisconnectRequest(false);
    QVERIFY(waitDone(batch));
    m_store->setKnobs({});
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == ServerViewBase::Disconnected, kWaitMs);
    QVERIFY(batch->isCancelled());
    QVERIFY(!batch->hasStatus(TransferThread::Finished));
    // Stopped, not failed: no error reaches the batch from the ended
    // connection.
    QVERIFY2(!batch->hasFailed() && batch->getErrorMessage().isEmpty(), qPrintable(batch->getErrorMessage()));
    const QList<vmx::loopback::ServerCommand> stopped = commands("ftstop").mid(stops);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(!stopped.first().has("return_code"));
    QCOMPARE(stopped.first().get("delete").value_or("0"), std::string("0"));
    QCOMPARE(m_prompts->keys.size(), asked);
    const qint64 partial = QFileInfo(folder + QStringLiteral("/interrupted.bin.vmxpart")).size();
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/interrupted.bin")));
    QVERIFY2(partial > 0 && partial < qint64(content.size()), qPrintable(QString::number(partial)));
    TransferThreadManager::instance()->removeTransferThread(batch->getUuid());

    // Logged in again for the quit below; the server may give the new
    // login the client id of the one that left, so its session is the
    // newest.
    const size_t sessions = m_session.server->sessionCount();
    m_view = m_session.connectTab(QStringLiteral("Dave"), QStringLiteral("Dave"));
    QVERIFY(m_view);
    QCOMPARE(m_session.server->sessionCount(), sessions + 1);
    m_sessionIndex = sessions;
    QCOMPARE(m_session.server->clientId(m_sessionIndex), m_view->getClientID());
}

void TestTransfersMainWindow::quitRefusedAsksTheClosedQuestionAgain_data() {
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("answer");  // to the question asked again
    QTest::newRow("download, then skipped") << false << int(TransferResumeDialog::SKIP);
    QTest::newRow("refused upload, then skipped") << true << int(TransferResumeDialog::SKIP);
    QTest::newRow("refused upload, then overwritten") << true << int(TransferResumeDialog::OVERWRITE);
}

// The user quits while an existing-file question is open and answers No
// to the quit. The quit closed the question, which is neither an answer
// nor an abort: it is asked again, and only the answer given then counts.
// Nothing goes to the server with overwrite that the user did not choose,
// and nothing is deleted.
void TestTransfersMainWindow::quitRefusedAsksTheClosedQuestionAgain() {
    QFETCH(bool, upload);
    QFETCH(int, answer);
    QVERIFY(m_view);
    // A refused upload is asked about over the channel's browser (without
    // one it is not sent again).
    QVERIFY(browser(kParent));
    // The quits of this test are its own.
    auto forget = qScopeGuard([this] { m_quitAsked.clear(); });
    const QString name = QStringLiteral("quitclash%1%2.bin").arg(upload ? "up" : "down").arg(answer);
    const std::string remote = "/" + name.toStdString();
    const std::string atServer = pattern(90000, 23);
    const QByteArray local = QByteArray::fromStdString(pattern(260000, 24));
    m_store->put(kParent, remote, atServer, 1700000000);
    const QString folder = upload ? m_uploads.path() : m_downloads.path() + QStringLiteral("/quitclash");
    QVERIFY(QDir().mkpath(folder));
    const QString localFile = folder + QLatin1Char('/') + name;
    QVERIFY(writeFile(localFile, local));

    QStringList questions;
    QPointer<MainWindow> window = m_session.window;
    m_quitAnswer = 1;
    const int quits = int(m_quitAsked.size());
    TransferResumeDialog::setRunner([&, window](TransferResumeDialog* d) {
        questions << d->message();
        if (questions.size() > 1) return answer;
        QTimer::singleShot(0, window, [window] { window->quit(); });
        return d->exec();
    });
    const std::string initCommand = upload ? "ftinitupload" : "ftinitdownload";
    const int before = int(commands(initCommand).size());
    TransferThread* batch = upload ? this->upload(localFile, QStringLiteral("/"))
                                   : download(QString::fromStdString(remote), qint64(atServer.size()), folder);
    QVERIFY(batch);
    const bool done = waitDone(batch);
    TransferResumeDialog::setRunner({});
    QVERIFY(done);
    QCOMPARE(m_quitAsked.size(), quits + 1);
    QVERIFY(!m_session.window->hasClosed());
    QCOMPARE(questions.size(), 2);
    QCOMPARE(questions.at(1), questions.at(0));
    QVERIFY(!batch->hasStatus(TransferThread::Aborted));
    const QList<vmx::loopback::ServerCommand> inits = commands(initCommand).mid(before);
    if (answer == int(TransferResumeDialog::OVERWRITE)) {
        QCOMPARE(inits.size(), 2);
        QCOMPARE(inits.last().get("overwrite").value_or("0"), std::string("1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, remote) == local.toStdString(), kWaitMs);
    } else {
        for (const auto& c : inits) QCOMPARE(c.get("overwrite").value_or("0"), std::string("0"));
        QVERIFY(batch->hasStatus(TransferThread::Skipped));
        QCOMPARE(m_store->content(kParent, remote).value_or(""), atServer);
    }
    QCOMPARE(readAll(localFile), local);
}

void TestTransfersMainWindow::quitAsksAndSaveKeepsTheRunningDownload() {
    QVERIFY(m_view);
    const std::string content = pattern(3 * 1024 * 1024, 4);
    m_store->put(kParent, "/big.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    const QString local = m_downloads.path() + QStringLiteral("/big.bin");
    auto* item = new TransferItem;
    item->source = QStringLiteral("/big.bin");
    item->targetFolder = m_downloads.path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(
        m_view->getServerConnectionHandlerID(), kParent, {item}, QString());
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 50000, kWaitMs);

    // No: the window stays, the download goes on, nothing is stored.
    m_quitAnswer = 1;
    const int stops = int(commands("ftstop").size());
    m_session.window->quit();
    QCOMPARE(m_quitAsked, QList<int>{1});
    QVERIFY(!m_session.window->hasClosed());
    QVERIFY(m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED);
    QVERIFY(!batch->isCancelled());
    const quint64 before = batch->getTransferredBytes();
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > before, kWaitMs);

    // A second download finds its file on disk and asks; while it asks, an
    // upload onto a file the server keeps is refused and asked about too,
    // and the user quits with both questions open. The quit closes them
    // without an answer, so their batches wait (the partial file stays, the
    // server's file is not overwritten) for Save.
    const QByteArray clashStart = QByteArray::fromStdString(pattern(300000, 5)).left(1000);
    m_store->put(kParent, "/clash.bin", pattern(300000, 5), 1700000000);
    const QString clash = m_downloads.path() + QStringLiteral("/clash.bin");
    QVERIFY(writeFile(clash, clashStart));
    const QByteArray upContent = QByteArray::fromStdString(pattern(260000, 25));
    const QString upLocal = m_uploads.path() + QStringLiteral("/kept-up.bin");
    QVERIFY(writeFile(upLocal, upContent));
    // What an earlier upload left: the start of the same file.
    m_store->put(kParent, "/kept-up.bin", upContent.left(90000).toStdString(), 1700000000);
    const int upInits = int(commands("ftinitupload").size());
    QVERIFY(browser(kParent));
    bool questionClosedByQuit = false;
    bool uploadQuestionClosedByQuit = false;
    int questionsOpened = 0;
    QPointer<MainWindow> window = m_session.window;
    QPointer<TransferThread> upBatch;
    TransferResumeDialog::setRunner([&, window](TransferResumeDialog* d) {
        if (++questionsOpened == 1) {
            QTimer::singleShot(0, [&] { upBatch = upload(upLocal, QStringLiteral("/")); });
            const int result = d->exec();
            questionClosedByQuit = d->closedByQuit();
            return result;
        }
        QTimer::singleShot(0, window, [window] { window->quit(); });
        const int result = d->exec();
        uploadQuestionClosedByQuit = d->closedByQuit();
        return result;
    });
    m_quitAnswer = 2;
    auto* clashItem = new TransferItem;
    clashItem->source = QStringLiteral("/clash.bin");
    clashItem->targetFolder = m_downloads.path();
    clashItem->size = 300000;
    TransferThread* clashBatch = TransferThreadManager::instance()->addTransferThread(
        m_view->getServerConnectionHandlerID(), kParent, {clashItem}, QString());
    QVERIFY(clashBatch);
    QTRY_COMPARE_WITH_TIMEOUT(m_quitAsked.size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(questionClosedByQuit && uploadQuestionClosedByQuit, kWaitMs);
    TransferResumeDialog::setRunner({});
    QCOMPARE(m_quitAsked, (QList<int>{1, 3}));
    QCOMPARE(questionsOpened, 2);
    // The refused upload's question, closed by the quit, gave no answer:
    // its batch was handed nothing to send again (sent again, it would go
    // with overwrite, onto the server's file).
    QVERIFY(upBatch);
    QList<TransferItem> upItems = upBatch->queuedItems();
    upItems << upBatch->startedItems();
    for (const TransferItem& item : upItems)
        QVERIFY2(!(item.source == upLocal && item.overwrite), qPrintable(item.source));

    // Save stored all three under this server, in the order they were made.
    UnfinishedTransferTable saved;
    QVERIFY(saved.readFile(unfinishedTransfersFilePath()));
    const QList<UnfinishedTransferList> lists = saved.listsOf(serverKey());
    QCOMPARE(lists.size(), 3);
    QCOMPARE(lists.at(0).entries.size(), 1);
    const UnfinishedTransfer& entry = lists.at(0).entries.first();
    QCOMPARE(entry.channelID, kParent);
    QCOMPARE(entry.source, QStringLiteral("/big.bin"));
    QCOMPARE(entry.targetFolder, m_downloads.path() + QStringLiteral("/"));
    QVERIFY(!entry.upload);
    // Accepted by the server: the restore resumes it.
    QCOMPARE(entry.state, qint32(TransferItem::Accepted));
    QCOMPARE(lists.at(1).entries.size(), 1);
    QCOMPARE(lists.at(1).entries.first().source, QStringLiteral("/clash.bin"));
    QCOMPARE(lists.at(2).entries.size(), 1);
    QCOMPARE(lists.at(2).entries.first().source, upLocal);
    QVERIFY(lists.at(2).entries.first().upload);
    // The other server's entries are still there.
    QCOMPARE(saved.lists.size(), 4);
    QVERIFY(clashBatch->isCancelled());
    QVERIFY(batch->isCancelled());
    QVERIFY(waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.window.isNull() || m_session.window->hasClosed(), kWaitMs);
    // Where a resumed download finds it: under the partial name, so that
    // the part is not taken for the whole file.
    const QString partialFile = local + QStringLiteral(".vmxpart");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(partialFile), kWaitMs);
    QVERIFY(!QFileInfo::exists(local));
    const qint64 partial = QFileInfo(partialFile).size();
    QVERIFY2(partial > 0 && partial < qint64(content.size()), qPrintable(QString::number(partial)));
    QCOMPARE(readAll(partialFile), QByteArray::fromStdString(content).left(partial));
    m_savedContent = content;
    m_savedPartial = partial;
    // The questions closed by the quit deleted nothing and sent nothing
    // with overwrite: the refused upload went once, without it.
    QCOMPARE(readAll(clash), clashStart);
    QCOMPARE(readAll(upLocal), upContent);
    const QList<vmx::loopback::ServerCommand> upSent = commands("ftinitupload").mid(upInits);
    QCOMPARE(upSent.size(), 1);
    QCOMPARE(upSent.first().get("overwrite").value_or("0"), std::string("0"));
    QCOMPARE(m_store->content(kParent, "/kept-up.bin").value_or(""), upContent.left(90000).toStdString());
    m_savedUpload = upContent;
    // The disconnects of the quit asked nothing more.
    QCOMPARE(m_quitAsked.size(), 2);
}

// The program started again after the quit with Save, in a second process
// on the same configuration folder and session bus of its own: its login
// is offered the saved transfers, Yes resumes them once the folders they
// are in are listed (the saved download at the end of its partial file,
// the one whose question the quit closed asked again), and the program's
// launcher entry on the session bus shows the download's progress and
// hides it at the end.
void TestTransfersMainWindow::nextLoginOffersTheSavedTransfersAndResumes() {
    QVERIFY(m_session.window.isNull() || m_session.window->hasClosed());
    QVERIFY(!m_savedContent.empty());
    QVERIFY(QFileInfo::exists(unfinishedTransfersFilePath()));
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(daemon.waitForStarted(10000), "dbus-daemon is not installed (scripts/install-deps installs dbus)");
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    QVERIFY(!address.isEmpty());
    LauncherWatch watch;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("launcherwatch"));
        QVERIFY(bus.isConnected());
        QVERIFY(bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &watch, SLOT(onUpdate(QDBusMessage))));
    }
    // Slow enough for the launcher entry to show the download running.
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 1024 * 1024;
    m_store->setKnobs(knobs);
    const size_t sessionsBefore = m_session.server->sessionCount();

    QProcess next;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VMX_CONFIG_DIR"), m_session.config.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QString::fromLatin1(kNextLoginPortVar), QString::number(m_session.server->port()));
    next.setProcessEnvironment(env);
    next.setProcessChannelMode(QProcess::SeparateChannels);
    next.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(next.waitForStarted(10000));
    // The bus's signals reach this process's own event loop.
    QVERIFY(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, 5 * kWaitMs));
    const QString out = QString::fromUtf8(next.readAllStandardOutput());
    const QString err = QString::fromUtf8(next.readAllStandardError());
    QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, qPrintable(out + err.right(6000)));
    QTRY_VERIFY_WITH_TIMEOUT(!watch.updates.isEmpty() && !watch.updates.last().properties.value(
                                                             QStringLiteral("progress-visible"), true).toBool(),
                             kWaitMs);
    QDBusConnection::disconnectFromBus(QStringLiteral("launcherwatch"));
    daemon.terminate();
    daemon.waitForFinished(10000);
    m_store->setKnobs({});

    // Offered once, and what the batches did in the order they did it.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral("asked ")),
             QStringList{QStringLiteral("asked unfinishedTransfers Found 3 unfinished filetransfer(s)")});
    const qsizetype listed = lines.indexOf(QStringLiteral("listed 2 /"));
    const qsizetype created = lines.indexOf(QRegularExpression(QStringLiteral("created .*")));
    QVERIFY2(listed >= 0 && created > listed, qPrintable(out + err.right(4000)));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^created "))).size(), 3);
    QVERIFY2(lines.contains(QStringLiteral("all finished")), qPrintable(out));

    // The saved download went on at the end of its partial file.
    QCOMPARE(m_session.server->sessionCount(), sessionsBefore + 1);
    const size_t session = sessionsBefore;
    std::optional<vmx::loopback::ServerCommand> init;
    for (const auto& c : m_session.commands(session, "ftinitdownload"))
        if (c.get("name").value_or("") == "/big.bin") init = c;
    QVERIFY(init);
    QCOMPARE(init->get("seekpos").value_or(""), std::to_string(m_savedPartial));
    const QByteArray resumed = readAll(m_downloads.path() + QStringLiteral("/big.bin"));
    QCOMPARE(QCryptographicHash::hash(resumed, QCryptographicHash::Md5).toHex(),
             QCryptographicHash::hash(QByteArray::fromStdString(m_savedContent), QCryptographicHash::Md5).toHex());
    QVERIFY(!QFileInfo::exists(m_downloads.path() + QStringLiteral("/big.bin.vmxpart")));
    // The one whose question the quit closed was asked again and resumed.
    QCOMPARE(readAll(m_downloads.path() + QStringLiteral("/clash.bin")), QByteArray::fromStdString(pattern(300000, 5)));
    // So was the refused upload: the server's start of it was resumed.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->content(kParent, "/kept-up.bin").value_or(""), m_savedUpload.toStdString(),
                              kWaitMs);
    // The stored entries of this server left the file; another server's
    // stayed.
    UnfinishedTransferTable left;
    QVERIFY(left.readFile(unfinishedTransfersFilePath()));
    QCOMPARE(left.countEntries(serverKey()), 0);
    QCOMPARE(left.lists.size(), 1);

    // The launcher entry: every signal names the program's desktop file on
    // its object path; the bar was shown partly filled while the download
    // ran and hidden at the end.
    bool partly = false;
    for (const LauncherWatch::Update& u : watch.updates) {
        QCOMPARE(u.uri, TaskbarProgress::appUri());
        QCOMPARE(u.path, QStringLiteral("/com/canonical/unity/launcherentry/vmxclient"));
        const double p = u.properties.value(QStringLiteral("progress"), -1.0).toDouble();
        if (u.properties.value(QStringLiteral("progress-visible")).toBool() && p > 0.0 && p < 1.0) partly = true;
    }
    QVERIFY2(partly, qPrintable(QString::number(watch.updates.size())));
    QCOMPARE(watch.updates.last().properties.value(QStringLiteral("progress-visible")).toBool(), false);
}

void TestTransfersMainWindow::cleanupTestCase() {
    MainWindowSeams::current().askQuitWithTransfers = {};
    delete m_session.window.data();
    if (m_session.server) m_session.server->stop();
}

namespace {

// The second process of nextLoginOffersTheSavedTransfersAndResumes: the
// program on the first process's configuration folder logs in to its
// server, answers the stored transfers' question Yes and every
// existing-file question Resume, and prints what happened in order.
int runNextLogin(quint16 port) {
    const QString config = qEnvironmentVariable("VMX_CONFIG_DIR");
    PasswordConfigFile::setFilePathForTesting(QDir(config).filePath(QStringLiteral("secrets.conf")));
    if (SettingsDatabase::instance() == nullptr) return 2;
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    program::installServerTabs();
    program::installBridge();
    program::installTree();
    program::installChat();
    program::installBookmarks();
    program::installAdmin();
    program::installPermissions();
    program::installIdentities();
    program::installFiles();
    program::installFileTransfers();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    auto prompts = std::make_shared<AnsweringPrompts>();
    ServerViewSeams::current().prompts = prompts;
    ServerViewSeams::current().notifications = std::make_shared<TextNotifications>();
    TransferResumeDialog::setRunner([](TransferResumeDialog*) { return int(TransferResumeDialog::RESUME); });
    QTextStream out(stdout);
    const auto say = [&out](const QString& line) { out << line << '\n' << Qt::flush; };

    VMXApplication* app = VMXApplication::instance();
    app->setSingleInstanceEnabled(false);
    app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
    app->init({QStringLiteral("vmxclient")});
    QPointer<MainWindow> window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    if (window == nullptr) return 3;
    window->show();
    TransferThreadManager* manager = TransferThreadManager::instance();
    QObject::connect(manager, &TransferThreadManager::transferThreadCreated, manager, [&](TransferThread* batch) {
        say(QStringLiteral("created ") + batch->getUuid());
    });
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager());
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = port;
    info.nickname = QStringLiteral("Carol");
    info.identity = QStringLiteral("Carol");
    tabs->addServerView(info);
    QPointer<ServerView> view = tabs->getCurrentServerView();
    if (!view) return 4;
    // Connected before the login asks for any listing.
    QObject::connect(view.data(), &ServerView::filebrowserListFinished, view.data(),
                     [&](uint64, uint64 channelID, const QString& path) {
                         say(QStringLiteral("listed %1 %2").arg(channelID).arg(path));
                     });
    if (!QTest::qWaitFor([&] { return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, kWaitMs))
        return 5;
    if (!QTest::qWaitFor([&] { return prompts->keys.contains(QStringLiteral("unfinishedTransfers")); }, kWaitMs))
        return 6;
    for (qsizetype i = 0; i < prompts->titles.size(); ++i)
        say(QStringLiteral("asked unfinishedTransfers ") + prompts->titles.at(i));
    const auto allDone = [manager] {
        const QList<TransferThread*> batches = manager->getTransferThreads();
        if (batches.size() < 2) return false;
        for (TransferThread* t : batches)
            if (!(t->isReadyToRemove() && t->isFinished())) return false;
        return true;
    };
    if (!QTest::qWaitFor(allDone, 3 * kWaitMs)) return 7;
    bool finished = true;
    for (TransferThread* t : manager->getTransferThreads())
        if (t->hasFailed() || !t->hasStatus(TransferThread::Finished)) finished = false;
    if (finished) say(QStringLiteral("all finished"));
    // Long enough for the poll that follows the last transfer's end to
    // hide the launcher entry's bar.
    (void)QTest::qWaitFor(
        [manager] {
            return manager->taskbarProgress() &&
                   !manager->taskbarProgress()->lastProperties().value(QStringLiteral("progress-visible"), true).toBool();
        },
        kWaitMs);
    view->onDisconnectRequest(false);
    (void)QTest::qWaitFor([&] { return !view || view->getConnectStatus() == ServerViewBase::Disconnected; }, 30000);
    window->quit();
    (void)QTest::qWaitFor([&] { return window.isNull() || window->hasClosed(); }, 30000);
    delete window.data();
    return finished ? 0 : 8;
}

}  // namespace

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    if (const QByteArray port = qgetenv(kNextLoginPortVar); !port.isEmpty()) return runNextLogin(port.toUShort());
    TestTransfersMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfersmainwindow.moc"
