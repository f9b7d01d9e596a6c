// The transfer list's two models (the rows and the sorting proxy above
// them) checked by Qt's model tester while batches come, change, go and
// rows are removed; the list's header layout: stored as lower-case
// hexadecimal text, restored on the first show, and replaced by the
// default layout when the stored state is foreign or broken; and its
// "Open" and "Open Folder", which hand the desktop a file URL (caught here
// as the desktop's handler of file URLs).
#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "filebrowsertestsupport.h"
#include "files/filetransferproxymodel.h"
#include "files/filetransfertreeview.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"

Q_DECLARE_METATYPE(UIFileTransfer*)

namespace {

const QString kTables = QStringLiteral("Tables");
const QString kHeaderKey = QStringLiteral("FileTransferTreeViewHeader");

TransferItem* download(const QString& source, const QString& folder) {
    auto* item = new TransferItem;
    item->source = source;
    item->targetFolder = folder;
    item->size = 10;
    return item;
}

QString storedHeader() {
    return SettingsDatabase::instance()->getValue(kTables, kHeaderKey).toString();
}

// What the desktop was asked to open.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

class TestFileTransferModels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void bothModelsUnderTheTester();
    void sortsWhenTheListInvalidates();
    void headerStoredAsLowerCaseHex();
    void headerFallback_data();
    void headerFallback();
    void openAndOpenFolder_data();
    void openAndOpenFolder();

private:
    std::unique_ptr<TempSettings> m_settings;
};

void TestFileTransferModels::initTestCase() {
    qRegisterMetaType<UIFileTransfer*>();
    EventCallbackTable events{};
    QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, ""), 0u);
    m_settings = std::make_unique<TempSettings>();
    TransferThread::setSleep([](int) { QThread::msleep(5); });
}

void TestFileTransferModels::cleanupTestCase() {
    delete TransferThreadManager::instance();
    UIFileTransferManager::destroyInstance();
    TransferThread::setSleep({});
    m_settings.reset();
    vmxclient_destroyClientLib();
}

void TestFileTransferModels::cleanup() {
    for (TransferThread* t : TransferThreadManager::instance()->getTransferThreads()) {
        t->stopTransfers(false);
        TransferThreadManager::instance()->removeTransferThread(t->getUuid());
    }
    QTRY_VERIFY_WITH_TIMEOUT(TransferThreadManager::instance()->getTransferThreads().isEmpty(), 20000);
}

void TestFileTransferModels::bothModelsUnderTheTester() {
    UIFileTransferManager::instance()->setPolling(false);
    TransferThreadManager* m = TransferThreadManager::instance();
    // A batch made before the view: its row is added on construction.
    TransferThread* early = m->addTransferThread(5, 6, {download("/early.txt", "/dl")}, QString());
    QVERIFY(early);
    FileTransferTreeView view;
    QAbstractItemModelTester rows(view.itemModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester sorted(view.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(view.itemModel()->rowCount(), 1);
    // Batches come and their rows change in every state the list shows.
    QList<TransferThread*> batches{early};
    for (int i = 0; i < 4; ++i) {
        TransferThread* b = m->addTransferThread(
            5, 6, {download(QStringLiteral("/f%1.bin").arg(i), QStringLiteral("/dl"))}, QString());
        QVERIFY(b);
        batches << b;
    }
    QCOMPARE(view.itemModel()->rowCount(), 5);
    QCOMPARE(view.proxy()->rowCount(), 5);
    for (TransferThread* b : std::as_const(batches)) QTRY_VERIFY_WITH_TIMEOUT(b->isFinished(), 20000);
    const QList<unsigned int> states{0x400u, 0x208u, 0x1u, 0x20u, 0x80u};
    for (int i = 0; i < batches.size(); ++i) {
        batches[i]->clearStatus(0xFFFFFFFF);
        batches[i]->setStatus(states.at(i));
        view.onTransferThreadUpdated(batches[i], nullptr);
    }
    // The proxy sorts by either column, both ways.
    for (int column : {0, 1})
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            view.proxy()->sort(column, order);
            QCOMPARE(view.proxy()->rowCount(), 5);
        }
    // Rows removed through the list go (the question answered yes);
    // released batches keep theirs.
    FileTransferTreeView::setAskRemove([](QWidget*, const QString&, const QString&) { return true; });
    view.removeTransferRow(0);
    QTRY_COMPARE_WITH_TIMEOUT(view.itemModel()->rowCount(), 4, 20000);
    view.removeTransferRow(view.itemModel()->rowCount() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(view.itemModel()->rowCount(), 3, 20000);
    FileTransferTreeView::setAskRemove({});
    QCOMPARE(view.proxy()->rowCount(), 3);
    for (TransferThread* b : m->getTransferThreads()) m->removeTransferThread(b->getUuid());
    QTRY_VERIFY_WITH_TIMEOUT(m->getTransferThreads().isEmpty(), 20000);
    QCOMPARE(view.itemModel()->rowCount(), 3);
    QCOMPARE(view.proxy()->rowCount(), 3);
}

// The rows move when the list invalidates the proxy (a state or progress
// change), not on every other value stored in a row.
void TestFileTransferModels::sortsWhenTheListInvalidates() {
    QStandardItemModel rows;
    for (const char* text : {"\"a\" - waiting", "\"b\" - waiting"})
        rows.appendRow({new QStandardItem, new QStandardItem(QString::fromLatin1(text))});
    FiletransferProxyModel proxy;
    proxy.setSourceModel(&rows);
    proxy.sort(1, Qt::AscendingOrder);
    QCOMPARE(proxy.mapToSource(proxy.index(0, 1)).row(), 0);
    rows.item(0, 1)->setText(QStringLiteral("\"z\" - waiting"));
    QCOMPARE(proxy.mapToSource(proxy.index(0, 1)).row(), 0);
    proxy.invalidate();
    QCOMPARE(proxy.mapToSource(proxy.index(0, 1)).row(), 1);
}

void TestFileTransferModels::headerStoredAsLowerCaseHex() {
    SettingsDatabase::instance()->setValue(kTables, kHeaderKey, QString());
    QByteArray state;
    {
        FileTransferTreeView view;
        view.resize(500, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.header()->resizeSection(1, 123);
        state = view.header()->saveState();
    }
    const QString stored = storedHeader();
    QCOMPARE(stored, QString::fromLatin1(state.toHex()));
    QCOMPARE(stored, stored.toLower());
    QVERIFY(stored.contains(QRegularExpression(QStringLiteral("[a-f]"))));
    // The next window's first show takes it back.
    FileTransferTreeView next;
    next.resize(500, 200);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.header()->sectionSize(1), 123);
    QCOMPARE(next.header()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(next.header()->sectionsMovable());
}

void TestFileTransferModels::headerFallback_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing stored") << QString();
    QTest::newRow("not hexadecimal") << QStringLiteral("not a header at all");
    QTest::newRow("another header's state") << QString::fromLatin1(QByteArray("\x00\x00\x00\xff\x00\x00", 6).toHex());
    QTest::newRow("cut short") << QStringLiteral("000000ff0000000000000001");
}

void TestFileTransferModels::headerFallback() {
    QFETCH(QString, stored);
    SettingsDatabase::instance()->setValue(kTables, kHeaderKey, stored);
    FileTransferTreeView view;
    view.resize(600, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The default: "Progress" behind "Description" (as the last section
    // it stretches over what "Description" leaves).
    QCOMPARE(view.header()->visualIndex(0), 1);
    QCOMPARE(view.header()->visualIndex(1), 0);
    QCOMPARE(view.header()->sectionResizeMode(1), QHeaderView::Interactive);
    QVERIFY(view.header()->stretchLastSection());
}

void TestFileTransferModels::openAndOpenFolder_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("downloaded file") << true << true;
    QTest::newRow("file gone, folder there") << false << true;
    QTest::newRow("folder gone") << false << false;
}

void TestFileTransferModels::openAndOpenFolder() {
    QFETCH(bool, fileThere);
    QFETCH(bool, folderThere);
    UIFileTransferManager::instance()->setPolling(false);
    QTemporaryDir dir;
    const QString folder = folderThere ? dir.path() : dir.path() + QStringLiteral("/missing");
    const QString file = folder + QStringLiteral("/a.txt");
    if (fileThere) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a");
    }
    Opener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    FileTransferTreeView view;
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(5, 6, {download(QStringLiteral("/a.txt"), folder)}, QString());
    QVERIFY(batch);
    QCOMPARE(view.itemModel()->rowCount(), 1);
    const QModelIndex row = view.proxy()->index(0, 0);
    view.setCurrentIndex(row);
    view.selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.onContextOpenFile();
    view.onContextOpenFolder();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QList<QUrl> expected;
    if (fileThere) expected << QUrl::fromLocalFile(file);
    if (folderThere) expected << QUrl::fromLocalFile(folder);
    QCOMPARE(opener.opened, expected);
}

QTEST_MAIN(TestFileTransferModels)
#include "tst_filetransfermodels.moc"
