// Cache clearing on a temporary configuration tree: the counts and sizes the
// dialog shows, cancelling, nothing checked, the removal by kind with its
// patterns at any depth, the folders of connected servers spared at any
// depth, emptied folders removed, links to a canary folder outside left
// alone (neither followed, counted nor removed, also at quit), files this
// process holds open kept, a read-only bind mount whose files cannot go (in
// a private mount namespace), the quit path with its setting and its place
// in the application's quit hook, and hostile entries.

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "foundation/textformat.h"
#include "options/cacheclearer.h"
#include "pagequestions.h"

namespace {
bool g_privateMounts = false;
QString g_noMountsWhy;

// init() reports kServer as the one connected server and does not report kOther. Folders named
// after kServer are therefore expected to survive the dialog with what they hold, while those
// named after kOther are cleared like the rest.
const QString kServer = QStringLiteral("connectedServerUid=");
const QString kOther = QStringLiteral("otherServerUid=");
}  // namespace

// The cases share one temporary configuration folder: init() empties the three folders and
// rebuilds the canary, a case fills them with put() and link(), and comparing tree() before and
// after shows exactly which entries went. The database stays open across cases, so a setting
// written by one has to be removed again for the next.
class TstCacheClearer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countsShownBeforeAnything();
    void cancelChangesNothing();
    void nothingCheckedDeletesNothing();
    void removal_data();
    void removal();
    void linksAreLeftAlone();
    void emptySparedFolderGoes();
    void filesHeldOpenStay();
    void readOnlyFolderKeepsItsFiles();
    void clearCacheOnCloseFollowsItsSetting_data();
    void clearCacheOnCloseFollowsItsSetting();
    void hostileEntries();

private:
    QString config() const { return ConfigLocation::configPath(); }
    // The file is closed when this returns, which matters because a file still open in this
    // process would be kept by the clearing. A failed check leaves just this helper; the case is
    // marked as failed but runs on.
    void put(const QString& relative, int bytes) {
        const QString path = config() + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(bytes, 'x')), qint64(bytes));
    }
    void link(const QString& relative, const QString& target) {
        const QString path = config() + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(target, path));
    }
    // Everything below the configuration's three folders (links not entered),
    // and the canary's files.
    QStringList tree() const {
        // Paths are cut to start at the folder name, such as cache/x.bin, which relies on
        // configPath() ending in a slash. QDir::System is needed for FIFOs and dangling links,
        // which the iterator would otherwise leave out; without it hostileEntries() could not see
        // that they survived.
        QStringList entries;
        for (const char* folder : {"logs", "cache", "chats"}) {
            QDirIterator it(config() + QString::fromLatin1(folder),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) entries << it.next().mid(config().size());
        }
        // The temporary folder's path has no trailing slash, so entries read canary:/canary.log.
        // The prefix with its colon keeps them apart from cache/canaryfile when a case filters on
        // it.
        QDirIterator canary(m_canary.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        while (canary.hasNext()) entries << QStringLiteral("canary:") + canary.next().mid(m_canary.path().size());
        entries.sort();
        return entries;
    }
    // The standard tree: every kind, nested, patterns, two servers' folders
    // (one of them also deeper down), hidden entries and links out.
    void buildTree() {
        const QString served = fileNameToBase64(kServer);
        const QString other = fileNameToBase64(kOther);
        put(QStringLiteral("logs/a.log"), 10);
        put(QStringLiteral("logs/b.log"), 20);
        put(QStringLiteral("logs/notes.txt"), 5);
        put(QStringLiteral("logs/sub/deep/c.log"), 30);
        put(QStringLiteral("cache/x.bin"), 100);
        put(QStringLiteral("cache/.hidden"), 7);
        put(QStringLiteral("cache/") + served + QStringLiteral("/icons/i.png"), 50);
        put(QStringLiteral("cache/") + other + QStringLiteral("/subscribed_1"), 3);
        put(QStringLiteral("cache/deep/level/") + served + QStringLiteral("/f.bin"), 4);
        put(QStringLiteral("chats/") + served + QStringLiteral("/channel.txt"), 40);
        put(QStringLiteral("chats/") + served + QStringLiteral("/channel.html"), 60);
        put(QStringLiteral("chats/") + other + QStringLiteral("/server.txt"), 2);
        put(QStringLiteral("chats/") + other + QStringLiteral("/old.log"), 9);
        put(QStringLiteral("chats/s.html"), 1);
        // Entering this link would bring in four canary files of 1000 bytes each, so the 157 bytes
        // expected for the cache would become 4157.
        link(QStringLiteral("cache/outside"), m_canary.path());
        link(QStringLiteral("chats/") + other + QStringLiteral("/outside"), m_canary.path());
        link(QStringLiteral("cache/canaryfile"), m_canary.path() + QStringLiteral("/canary.log"));
    }
    static QString countText(int n) { return QStringLiteral("%1 file(s)").arg(n); }
    // click() runs the connected slots before it returns, so the deletion is over and its message
    // recorded when the caller goes on. The button box is looked up by object name, so renaming it
    // in the dialog breaks these cases.
    static void pressOk(CacheClearer& dialog) {
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }

    QTemporaryDir m_root;
    QTemporaryDir m_canary;
    std::unique_ptr<PageQuestions> m_questions;
};

void TstCacheClearer::initTestCase() {
    QVERIFY(m_root.isValid() && m_canary.isValid());
    // The folder is chosen and created before the first instance() call, since the database file
    // is opened inside it and must not land in the user's own configuration.
    useConfigFolder(m_root.path() + QStringLiteral("/config"));
    QVERIFY(QDir().mkpath(config()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void TstCacheClearer::init() {
    // removeRecursively() deletes a link itself and does not go through it, which this loop
    // depends on: hostileEntries() leaves cache/root pointing at the root folder. The settings
    // database lies beside these folders and is not touched.
    for (const char* folder : {"logs", "cache", "chats"}) {
        QDir(config() + QString::fromLatin1(folder)).removeRecursively();
        QVERIFY(QDir().mkpath(config() + QString::fromLatin1(folder)));
    }
    QDir(m_canary.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_canary.path() + QStringLiteral("/inner")));
    for (const char* name : {"canary.log", "canary.txt", "inner/canary.html", "inner/keep.bin"}) {
        QFile file(m_canary.path() + QLatin1Char('/') + QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'c'));
    }
    m_questions = std::make_unique<PageQuestions>();
    CacheClearer::setOpenServersSource([] { return QStringList{kServer}; });
    // The database outlives a case, and the "missing" row needs the key to be truly absent rather
    // than left at true by an earlier case.
    SettingsDatabase::instance()->remove(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"));
}

void TstCacheClearer::cleanup() {
    CacheClearer::setOpenServersSource({});
    m_questions.reset();
}

void TstCacheClearer::countsShownBeforeAnything() {
    buildTree();
    const QStringList before = tree();
    // Constructing the dialog is enough to fill the labels; it is neither shown nor run, and the
    // last comparison proves that counting alone removes nothing.
    CacheClearer dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Clear Settings"));
    for (const char* box : {"logsCheckBox", "cacheCheckBox", "chatsCheckBox"})
        QVERIFY(dialog.findChild<QCheckBox*>(QString::fromLatin1(box))->isChecked());
    // Connected servers are counted too; links, hidden files and files
    // outside the patterns are not.
    const struct {
        const char* count;
        const char* size;
        // Logs: 10 + 20 + 30 = 60, without notes.txt. Cache: 100 + 50 + 3 + 4 = 157, without
        // .hidden. Chats: 40 + 60 + 2 + 1 = 103, without old.log.
        int files;
        quint64 bytes;
    } expected[] = {{"collectLogsNumLabel", "collectLogsSizeLabel", 3, 60},
                    {"collectCacheNumLabel", "collectCacheSizeLabel", 4, 157},
                    {"collectChatsNumLabel", "collectChatsSizeLabel", 4, 103}};
    for (const auto& kind : expected) {
        QCOMPARE(dialog.findChild<QLabel*>(QString::fromLatin1(kind.count))->text(), countText(kind.files));
        QCOMPARE(dialog.findChild<QLabel*>(QString::fromLatin1(kind.size))->text(), formatByteSize(kind.bytes, true));
    }
    QCOMPARE(tree(), before);
}

void TstCacheClearer::cancelChangesNothing() {
    buildTree();
    const QStringList before = tree();
    CacheClearer dialog;
    dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(m_questions->asked.isEmpty());
    QCOMPARE(tree(), before);
}

void TstCacheClearer::nothingCheckedDeletesNothing() {
    buildTree();
    const QStringList before = tree();
    CacheClearer dialog;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(false);
    pressOk(dialog);
    QCOMPARE(m_questions->asked, QStringList{QStringLiteral("information|Information|No files deleted")});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(tree(), before);
}

void TstCacheClearer::removal_data() {
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("bytes");
    // The last column names every tree() entry that must disappear, folders included: clearing the
    // logs empties logs/sub/deep and then logs/sub, so both stand beside c.log.
    QTest::addColumn<QStringList>("gone");
    const QString served = fileNameToBase64(kServer);
    const QString other = fileNameToBase64(kOther);
    QTest::newRow("logs") << QStringList{"logsCheckBox"} << 3 << 60
                          << QStringList{"logs/a.log", "logs/b.log", "logs/sub", "logs/sub/deep",
                                         "logs/sub/deep/c.log"};
    // x.bin and subscribed_1 give 100 + 3 = 103. The other server's folder held just subscribed_1
    // and goes with it, while both folders of the connected server stay.
    QTest::newRow("cache") << QStringList{"cacheCheckBox"} << 2 << 103
                           << QStringList{"cache/x.bin", "cache/" + other, "cache/" + other + "/subscribed_1"};
    // s.html and server.txt give 1 + 2 = 3. The other server's folder is not listed because
    // old.log and a link keep it from becoming empty.
    QTest::newRow("chats") << QStringList{"chatsCheckBox"} << 2 << 3
                           << QStringList{"chats/s.html", "chats/" + other + "/server.txt"};
    // The sums of the rows above: 3 + 2 + 2 = 7 files and 60 + 103 + 3 = 166 bytes.
    QTest::newRow("all three") << QStringList{"logsCheckBox", "cacheCheckBox", "chatsCheckBox"} << 7 << 166
                               << QStringList{"logs/a.log", "logs/b.log", "logs/sub", "logs/sub/deep",
                                              "logs/sub/deep/c.log", "cache/x.bin", "cache/" + other,
                                              "cache/" + other + "/subscribed_1", "chats/s.html",
                                              "chats/" + other + "/server.txt"};
}

void TstCacheClearer::removal() {
    QFETCH(QStringList, checked);
    QFETCH(int, files);
    QFETCH(int, bytes);
    QFETCH(QStringList, gone);
    buildTree();
    QStringList survivors = tree();
    // removeOne() fails for an entry that is not in the tree, so a misspelt name in a data row is
    // caught here instead of passing as already gone.
    for (const QString& entry : gone) QVERIFY2(survivors.removeOne(entry), qPrintable(entry));
    CacheClearer dialog;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(checked.contains(box->objectName()));
    pressOk(dialog);
    QCOMPARE(m_questions->asked,
             QStringList{QStringLiteral("information|Information|Deleted %1 file(s) with a total size of %2.")
                             .arg(files)
                             .arg(formatByteSize(quint64(bytes), true))});
    // After OK these two give what was really deleted, 2 files for the cache row, not the 4 its
    // label showed.
    QCOMPARE(dialog.fileCount(), files);
    QCOMPARE(dialog.totalSize(), qint64(bytes));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The connected server's folders (also the deeper one), the files
    // outside the patterns, hidden files, links and the canary stay; so do
    // the three folders themselves.
    QCOMPARE(tree(), survivors);
    // tree() lists what lies below these folders but not the folders themselves, so they need a
    // check of their own.
    for (const char* folder : {"logs", "cache", "chats"}) QVERIFY(QFileInfo(config() + QString::fromLatin1(folder)).isDir());
}

// A connected server's folder keeps what it holds; once empty it goes like
// any other emptied folder.
void TstCacheClearer::emptySparedFolderGoes() {
    buildTree();
    const QString served = fileNameToBase64(kServer);
    QVERIFY(QDir().mkpath(config() + QStringLiteral("logs/") + served));
    // Two levels have to go here: the server's folder is empty from the start, and chats/deep
    // becomes empty once that is removed, which needs folders to be handled from the inside out.
    QVERIFY(QDir().mkpath(config() + QStringLiteral("chats/deep/") + served));
    CacheClearer dialog;
    pressOk(dialog);
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("logs/") + served));
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("chats/deep/") + served));
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("chats/deep")));
    // Not empty: spared with its files.
    QVERIFY(QFileInfo::exists(config() + QStringLiteral("cache/") + served + QStringLiteral("/icons/i.png")));
    QVERIFY(QFileInfo::exists(config() + QStringLiteral("chats/") + served + QStringLiteral("/channel.txt")));
}

void TstCacheClearer::linksAreLeftAlone() {
    buildTree();
    // A link that is the only thing in a folder keeps that folder.
    link(QStringLiteral("logs/only/out"), m_canary.path());
    const QStringList canaryBefore = tree().filter(QStringLiteral("canary:"));
    // These are canary.log, canary.txt, inner, inner/canary.html and inner/keep.bin; the folder
    // counts as an entry. The check guards against comparing two empty lists later.
    QCOMPARE(canaryBefore.size(), 5);
    {
        CacheClearer dialog;
        // Not counted either: the canary holds .log, .txt and .html files.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("collectLogsNumLabel"))->text(), countText(3));
        // Replaced after the dialog was built but before OK, so nothing is spared and all 3 + 4 +
        // 4 = 11 counted files go. The number holds only if the connected servers are asked for at
        // the moment of deletion.
        CacheClearer::setOpenServersSource([] { return QStringList(); });
        pressOk(dialog);
        QVERIFY(m_questions->asked.value(0).startsWith(QStringLiteral("information|Information|Deleted 11 file(s)")));
    }
    QCOMPARE(tree().filter(QStringLiteral("canary:")), canaryBefore);
    for (const char* entry : {"cache/outside", "cache/canaryfile", "logs/only/out"})
        QVERIFY2(QFileInfo(config() + QString::fromLatin1(entry)).isSymLink(), entry);

    // The quit path leaves them alone too.
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"), true);
    clearCacheOnClose();
    QCOMPARE(tree().filter(QStringLiteral("canary:")), canaryBefore);
    QVERIFY(QFileInfo(config() + QStringLiteral("cache/outside")).isSymLink());
}

void TstCacheClearer::filesHeldOpenStay() {
    put(QStringLiteral("logs/running.log"), 11);
    put(QStringLiteral("logs/old.log"), 13);
    put(QStringLiteral("chats/open/channel.txt"), 17);
    QFile running(config() + QStringLiteral("logs/running.log"));
    // Append leaves the 11 bytes in place. Both handles stay open until the close() calls below,
    // which is what keeps the two files from being deleted by the dialog.
    QVERIFY(running.open(QIODevice::Append));
    QFile chat(config() + QStringLiteral("chats/open/channel.txt"));
    QVERIFY(chat.open(QIODevice::Append));
    {
        CacheClearer dialog;
        // An open file is still counted in the label; it is left out of the result, which names
        // one file of 13 bytes.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("collectLogsNumLabel"))->text(), countText(2));
        pressOk(dialog);
        QCOMPARE(m_questions->asked.value(0),
                 QStringLiteral("information|Information|Deleted 1 file(s) with a total size of %1.")
                     .arg(formatByteSize(13, true)));
    }
    QVERIFY(QFileInfo::exists(running.fileName()));
    QVERIFY(QFileInfo::exists(chat.fileName()));
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("logs/old.log")));
    // Closed, they go.
    running.close();
    chat.close();
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"), true);
    clearCacheOnClose();
    QVERIFY(!QFileInfo::exists(running.fileName()));
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("chats/open")));
}

void TstCacheClearer::readOnlyFolderKeepsItsFiles() {
    if (!g_privateMounts) QSKIP(qPrintable(g_noMountsWhy));
    put(QStringLiteral("logs/locked/one.log"), 100);
    put(QStringLiteral("logs/locked/two.log"), 200);
    put(QStringLiteral("logs/free.log"), 7);
    const QByteArray folder = QFile::encodeName(config() + QStringLiteral("logs/locked"));
    // Binding the folder onto itself turns it into a mount point that can have flags of its own.
    // The first bind ignores MS_RDONLY, so a second call has to remount it read-only. Permission
    // bits would not do, as the case runs as root, who may delete regardless of them.
    QVERIFY(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
    QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    {
        CacheClearer dialog;
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("collectLogsNumLabel"))->text(), countText(3));
        pressOk(dialog);
    }
    // Unmounted before the comparisons below, so that a failing one does not leave a mount behind
    // that init() of the next case could not clear.
    QVERIFY(::umount(folder.constData()) == 0);
    // Only the file that went is counted, with its own size.
    QCOMPARE(m_questions->asked.value(0), QStringLiteral("information|Information|Deleted 1 file(s) with a total size of %1.")
                                              .arg(formatByteSize(7, true)));
    QVERIFY(QFileInfo::exists(config() + QStringLiteral("logs/locked/one.log")));
    QVERIFY(QFileInfo::exists(config() + QStringLiteral("logs/locked/two.log")));
    QVERIFY(!QFileInfo::exists(config() + QStringLiteral("logs/free.log")));
}

void TstCacheClearer::clearCacheOnCloseFollowsItsSetting_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("clears");
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("true") << "true" << true;
}

void TstCacheClearer::clearCacheOnCloseFollowsItsSetting() {
    QFETCH(QString, setting);
    QFETCH(bool, clears);
    buildTree();
    if (!setting.isEmpty())
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"), setting);
    const QStringList before = tree();
    clearCacheOnClose();
    if (!clears) {
        QCOMPARE(tree(), before);
        return;
    }
    // Nothing is spared at quit, not even a connected server's folders;
    // files outside the patterns, hidden files and links stay.
    const QString other = fileNameToBase64(kOther);
    // The other server's chat folder stays for old.log and its link. The server folders in the
    // cache and the connected server's chat folder have been emptied and are gone.
    QStringList expected{"cache/.hidden", "cache/canaryfile", "cache/outside", "chats/" + other,
                         "chats/" + other + "/old.log", "chats/" + other + "/outside", "logs/notes.txt"};
    expected << tree().filter(QStringLiteral("canary:"));
    expected.sort();
    QCOMPARE(tree(), expected);
    QVERIFY(m_questions->asked.isEmpty());
}

void TstCacheClearer::hostileEntries() {
    // Names as a server's text might make them, a FIFO nobody writes to, a
    // link to the root folder and a folder that looks like a log file.
    put(QStringLiteral("cache/<img src=x>/\u202e.log"), 1);
    put(QStringLiteral("cache/..%2f..%2fetc/passwd"), 1);
    put(QStringLiteral("logs/line\nfeed.log"), 1);
    // An empty folder whose name fits the log pattern: it is not counted as a file, but goes like
    // an emptied folder and is absent from the final list.
    QVERIFY(QDir().mkpath(config() + QStringLiteral("logs/folder.log")));
    // Opening a FIFO for reading blocks until a writer comes, so code that opened entries to
    // inspect them would hang here. pipe.log even fits the log pattern, yet it is not a regular
    // file and is neither counted nor removed.
    QVERIFY(::mkfifo(QFile::encodeName(config() + QStringLiteral("cache/pipe")).constData(), 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(config() + QStringLiteral("logs/pipe.log")).constData(), 0600) == 0);
    // Following this link would walk the whole file system, from a process that may be running as
    // root.
    link(QStringLiteral("cache/root"), QStringLiteral("/"));
    link(QStringLiteral("chats/dangling.txt"), config() + QStringLiteral("nowhere"));
    {
        CacheClearer dialog;
        // A name beginning with a dot is hidden, so its folder is left alone.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("collectCacheNumLabel"))->text(), countText(1));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("collectLogsNumLabel"))->text(), countText(1));
        pressOk(dialog);
    }
    QCOMPARE(m_questions->asked.value(0), QStringLiteral("information|Information|Deleted 2 file(s) with a total size of %1.")
                                              .arg(formatByteSize(2, true)));
    // The inner parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the list at its commas into further macro arguments.
    QCOMPARE(tree(), (QStringList{"cache/..%2f..%2fetc", "cache/..%2f..%2fetc/passwd", "cache/pipe", "cache/root",
                                  "canary:/canary.log", "canary:/canary.txt",
                                  "canary:/inner", "canary:/inner/canary.html", "canary:/inner/keep.bin",
                                  "chats/dangling.txt", "logs/pipe.log"}));
    // Neither the encoded slashes in a folder name nor the link to the root folder may lead the
    // deletion out to the real file.
    QVERIFY(QFileInfo(QStringLiteral("/etc/passwd")).exists());
}

int main(int argc, char** argv) {
    // Mounts of this test stay in a namespace of its own (root only; made
    // before any thread exists).
    if (::geteuid() != 0) {
        g_noMountsWhy = QStringLiteral("read-only folder test needs root for a private mount namespace");
    } else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_noMountsWhy = QStringLiteral("read-only folder test: mount namespaces are not available here");
    } else {
        // A new mount namespace copies the propagation of the old one, where the root mount is
        // often shared. Marking everything private from there downwards is what keeps the bind
        // mount from appearing in the rest of the system.
        g_privateMounts = true;
    }
    // main() is written out instead of using QTEST_MAIN because the namespace must be set up
    // before QApplication can start threads.
    QApplication app(argc, argv);
    TstCacheClearer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cacheclearer.moc"
