// The icon viewer on a real server view logged in to the loopback server:
// the "/icons" listing of channel 0 and the names it holds, the icon pack's
// images, uploads named by CRC-32 and their refusals, deletes, the picked
// icon and the replaced receiver. The library's transfer ends are played
// as the main window's two signals.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

#include <zlib.h>

#include "bridgetestserver.h"
#include "channelfilestore.h"
#include "filebrowsertestsupport.h"
#include "files/iconviewer.h"
#include "files/remoteiconsmanager.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "liveviewfixture.h"
#include "program/install.h"
#include "serverview/pendinglistreturncodes.h"
#include "servertabs/virtualservereditdialog.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;

namespace {

// Builds a one-colour PNG in memory. The buffer has to be open for writing before save() can
// encode into it. Equal arguments give equal bytes within a run, so a test can build an image once
// and derive both the file and its expected name from it.
QByteArray pngOf(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// zlib's CRC-32 over the whole encoded file, not over the pixels. Calling crc32() with Z_NULL
// yields the start value, which the outer call continues over the bytes. The result is the icon
// id: it appears as "icon_" plus the decimal number in the store and as the tooltip in the
// viewer's lists.
quint32 crcOf(const QByteArray& bytes) {
    return static_cast<quint32>(
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()));
}

// Stands in for the file dialog, the message box and the beep, so that no modal window blocks the
// test. A test fills files before it clicks upload and reads warnings afterwards. The overridden
// methods are const, hence the mutable fields they record into.
class TablePrompts : public IconViewerPrompts {
public:
    mutable QStringList files;
    mutable QStringList warnings;
    mutable int beeps = 0;
    // Hands out the prepared list without consuming it, so a second click on upload picks the same
    // files again until cleanup() clears them.
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString& filter) const override {
        lastFilter = filter;
        return files;
    }
    void warning(QWidget*, const QString&, const QString& text) const override { warnings.append(text); }
    void beep() const override { ++beeps; }
    mutable QString lastFilter;
};

// The own client's icon size limit, as the permission manager reads it.
class LimitManager : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // Static because the managers are created by makeManager() out of the tests' reach; a test
    // sets the limit here for whichever instance gets asked.
    static inline int limit = 0;
    // While this is false the permission is reported as unknown with the value 0, so the tests
    // that don't deal with the limit run without one.
    static inline bool known = false;
    int getNeededPermission(const QString& name, bool* isKnown = nullptr) const override {
        const bool have = known && name == QLatin1String("i_max_icon_filesize");
        if (isKnown) *isKnown = have;
        return have ? limit : 0;
    }
};

// Hands out a LimitManager in place of the normal permission manager, whatever the connection. The
// parent passed in owns it, as with any QObject child.
class LimitPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new LimitManager(parent); }
};

// Turns the library's transfer status callback into the two signals that the icon code and the
// viewer listen to. One instance lives from initTestCase() to cleanupTestCase().
class TransferEnds : public QObject {
    Q_OBJECT
signals:
    void transferCompleted(anyID transferID);
    void transferFailed(anyID transferID, bool& handled);

public:
    TransferEnds() {
        bridgetest::setTransferStatusHook([this](anyID id, unsigned int status, uint64) {
            // Queued, so the signals are emitted from the event loop of this object's thread and
            // not from inside the hook. With this object as the context, Qt drops calls still
            // waiting when it is destroyed.
            QMetaObject::invokeMethod(
                this,
                [this, id, status] {
                    // This one status counts as a completed transfer; all others go out as failed.
                    if (status == 0x0811) {
                        emit transferCompleted(id);
                        return;
                    }
                    // The signal carries a reference, so the flag must outlive the emit. Its final
                    // value isn't used here.
                    bool handled = false;
                    emit transferFailed(id, handled);
                },
                Qt::QueuedConnection);
        });
    }
    // The hook's lambda holds this object's address, so an empty hook has to replace it before the
    // object goes.
    ~TransferEnds() override { bridgetest::setTransferStatusHook({}); }
};

// A receiver of the slot form.
class Receiver : public QObject {
    Q_OBJECT
public:
    QList<quint32> picked;
    int cancelledCount = 0;
public slots:
    void onIconDoubleClicked(quint32 id) { picked.append(id); }
    void onCancelled() { ++cancelledCount; }
};

// Reads the ids from the tooltips, as the items have no caption. They are sorted as text so that
// comparisons don't depend on the order of arrival: "100" comes before "300", but "1000" would
// too.
QStringList idsOf(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->toolTip());
    out.sort();
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and they share one server, one
// login and one file store. A test that changes the stored icons or the command counts therefore
// affects those after it.
class TestIconViewerLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void listsTheServersIconsAndThePack();
    void emptyIconFolderWithoutMessage();
    void uploadNamesTheFileByItsCrc();
    void sevenFilesStartFive();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void uploadRefusals_data();
    void uploadRefusals();
    void deleteRemovesFromServerListAndCache();
    void pickingAndTheReplacedReceiver();
    void closingWithoutPickCancelsOnce();
    void virtualServerDialogPicksThroughTheViewer();
    // Last: the store's listing of "/icons" is scripted from here on.
    void listedNames();

private:
    IconViewer* openViewer(QObject* receiver = nullptr);
    QString writeFile(const QString& name, const QByteArray& bytes);

    // Held by pointer so that cleanupTestCase() can take these parts down in a chosen order and
    // not in that of the members.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LiveView> m_lv;
    std::shared_ptr<ChannelFileStore> m_store;
    std::unique_ptr<TransferEnds> m_ends;
    TablePrompts m_prompts;
    QTemporaryDir m_pack;
    QTemporaryDir m_files;
    // The icon the server starts with. Tests that remove it put it back, as later ones expect to
    // find it listed.
    QByteArray m_red = pngOf(16, 16, QColor(255, 0, 0));
};

// Builds the whole environment before logging in: the icon pack, the store with its first icon,
// the seams and the prompts are all in place when connect() runs.
void TestIconViewerLive::initTestCase() {
    Process::get();
    m_settings = std::make_unique<TempSettings>();
    // The active pack: two group images and a file that is none.
    IconManager::iconPackPath = m_pack.path() + QLatin1Char('/');
    for (const char* name : {"group_300.png", "group_100.png"}) {
        QFile f(m_pack.path() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngOf(16, 16, Qt::green));
    }
    m_store = std::make_shared<ChannelFileStore>();
    // The file is stored in channel 0 under "/icon_" and its CRC, while the viewer asks for the
    // listing of "/icons".
    m_store->put(0, "/icon_" + std::to_string(crcOf(m_red)), m_red.toStdString(), 1);
    m_lv = std::make_unique<LiveView>();
    m_lv->config.fileStore = m_store;
    program::installRemoteIcons();
    m_ends = std::make_unique<TransferEnds>();
    // Gives the installed icon transfer code the same signal source the viewers get in
    // openViewer(), so downloads into the cache learn of their end as well.
    ServerViewSeams::current().fileTransfer->connectTransferEnds(m_ends.get());
    IconViewerPrompts::setCurrent(&m_prompts);
    ServerViewSeams::current().permissions = std::make_shared<LimitPermissions>();
    QVERIFY(m_lv->connect());
}

void TestIconViewerLive::cleanupTestCase() {
    // The viewer goes first, while the view and connection it belongs to still exist.
    if (IconViewer* v = IconViewer::viewerOf(m_lv->handler())) delete v;
    // Takes back the address of m_prompts, a member that dies with this test object.
    IconViewerPrompts::setCurrent(nullptr);
    // The view is taken down while the transfer hook is still installed; the singletons follow
    // once both are gone, and the temporary settings come last.
    m_lv.reset();
    m_ends.reset();
    SingletonBase::destroyAll();
    m_settings.reset();
}

// Leaves no viewer behind, so that the next test opens a fresh one with no receiver left from a
// finished test. Warnings are cleared because tests compare the whole list.
void TestIconViewerLive::cleanup() {
    if (IconViewer* v = IconViewer::viewerOf(m_lv->handler())) delete v;
    m_prompts.files.clear();
    m_prompts.warnings.clear();
}

// Opens the viewer, or raises the one the connection already has, and wires it to the transfer
// signals. With a receiver it uses the slot form, which reports picks and cancels; without one it
// goes through the installed seam, as a plain look at the icons.
IconViewer* TestIconViewerLive::openViewer(QObject* receiver) {
    // The test's own pack (the program's pack folder is set on start-up).
    IconManager::iconPackPath = m_pack.path() + QLatin1Char('/');
    if (receiver)
        IconViewer::showIconViewer(m_lv->view, nullptr, 0, receiver, SLOT(onIconDoubleClicked(quint32)),
                                   SLOT(onCancelled()));
    else
        ServerViewSeams::current().fileTransfer->showIconViewer(m_lv->view, nullptr);
    // The viewer is looked up by connection handler, as neither way of opening returns it here.
    IconViewer* viewer = IconViewer::viewerOf(m_lv->handler());
    if (viewer) {
        // Opening twice returns the same viewer, so a plain connect would deliver each transfer's
        // end twice. UniqueConnection refuses the second one.
        connect(m_ends.get(), SIGNAL(transferCompleted(anyID)), viewer, SLOT(onTransferCompleted(anyID)),
                Qt::UniqueConnection);
        // The slot takes fewer arguments than the signal, which Qt allows: the handled flag is
        // left out.
        connect(m_ends.get(), SIGNAL(transferFailed(anyID, bool&)), viewer, SLOT(onTransferFailed(anyID)),
                Qt::UniqueConnection);
    }
    return viewer;
}

// Returns the full path of the written file, or an empty string if it can't be opened. Writing a
// name again replaces the old content.
QString TestIconViewerLive::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = m_files.path() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

void TestIconViewerLive::listsTheServersIconsAndThePack() {
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Icons"));
    // The server's icon arrives through the cache, downloaded on the way.
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(viewer->remoteList()), QStringList{QString::number(crcOf(m_red))}, 30000);
    QCOMPARE(idsOf(viewer->localList()), (QStringList{QStringLiteral("100"), QStringLiteral("300")}));
    QListWidgetItem* item = viewer->remoteList()->item(0);
    // The three roles tie an item together: the key is the server's file name, the id is its
    // number, and the path leads to the local image, which must hold the same bytes as the
    // server's file.
    QCOMPARE(item->data(IconViewer::IconKeyRole).toString(), QStringLiteral("icon_%1").arg(crcOf(m_red)));
    QCOMPARE(item->data(IconViewer::IconIdRole).toUInt(), crcOf(m_red));
    QFile cached(item->data(IconViewer::IconPathRole).toString());
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), m_red);
    // Opening again raises the same window.
    QCOMPARE(openViewer(), viewer);
}

void TestIconViewerLive::listedNames() {
    std::vector<ChannelFileStore::ListedEntry> names;
    // The rejected names are near misses. "icon_12_old" and "icon_1_2" would give 12 and 1 if
    // parsing stopped at the first non-digit, and 99999999999 exceeds the largest 32-bit id,
    // 4294967295.
    for (const char* n : {"icon_300", "icon_12_old", "readme", "icon_abc", "icon_../x", "icon_1_2", "icon_99999999999"})
        names.push_back({n, 10, 1, 1, 0});
    m_store->scriptListing(0, "/icons", names);
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    // Only icon_300 names an id: shown with the pack's image. (The server's
    // own icons, cached by the tests before, may be listed beside it.)
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(viewer->remoteList()).contains(QStringLiteral("300")), 30000);
    // The check above ends as soon as 300 shows up. This pause gives wrongly accepted names the
    // time to appear before the list is searched for them.
    QTest::qWait(500);
    for (int row = 0; row < viewer->remoteList()->count(); ++row) {
        const QListWidgetItem* item = viewer->remoteList()->item(row);
        const QString path = item->data(IconViewer::IconPathRole).toString();
        if (item->data(IconViewer::IconIdRole).toUInt() == 300u)
            QCOMPARE(path, IconManager::iconPackPath + QStringLiteral("group_300.png"));
        else
            QVERIFY2(path.contains(QStringLiteral("/icons/icon_")), qPrintable(path));
    }
    for (const QString& junk : {QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("99999999999")})
        QVERIFY(!idsOf(viewer->remoteList()).contains(junk));

    // 10,000 listed icons, listed twice: five downloads, one waiting request
    // per icon. The server leaves the downloads unanswered, so that they hold
    // their slots (a refusal would end each at once and drain the queue).
    m_lv->server->leaveUnanswered("ftinitdownload", 10000);
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    // The manager is a singleton shared by all tests, so its queue may not be empty at this point;
    // the upper bound below is taken relative to this count.
    const int queuedBefore = icons->queuedCountForTesting();
    std::vector<ChannelFileStore::ListedEntry> many;
    // Ids 500000 to 509999, none of which is in the pack or was stored by an earlier test, so each
    // one needs a download.
    for (int i = 0; i < 10000; ++i) many.push_back({"icon_" + std::to_string(500000 + i), 10, 1, 1, 0});
    m_store->scriptListing(0, "/icons", many);
    const int listsBefore = static_cast<int>(m_lv->commands("ftgetfilelist").size());
    viewer->on_reloadButton_clicked();
    // Waits until the first listing has filled the queue, so that the second reload meets icons
    // that are already requested.
    QTRY_VERIFY_WITH_TIMEOUT(icons->queuedCountForTesting() > queuedBefore, 60000);
    viewer->on_reloadButton_clicked();
    // Both reloads must have reached the server. Without this the test could pass with just one
    // listing and prove nothing about duplicates.
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_lv->commands("ftgetfilelist").size()), listsBefore + 2, 60000);
    QTest::qWait(500);
    QCOMPARE(icons->pendingCountForTesting(), RemoteIconsManager::MaxParallelTransfers);
    // Requests still waiting from the rows before come on top.
    QVERIFY(icons->queuedCountForTesting() <= queuedBefore + 10000);
    QVERIFY(icons->queuedCountForTesting() >= 10000 - RemoteIconsManager::MaxParallelTransfers);
}

void TestIconViewerLive::emptyIconFolderWithoutMessage() {
    // Leaves the server's icon folder empty for this test; the icon returns at the end.
    m_store->remove(0, "/icon_" + std::to_string(crcOf(m_red)));
    // The chat lines are counted before the viewer opens, so that any message about the empty
    // listing would show as a difference.
    const int linesBefore = static_cast<int>(m_lv->seams.chat->linesOf(m_lv->handler()).size());
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->commands("ftgetfilelist").size() >= 1, 20000);
    // An absence can't be waited for, so the test allows some time for an icon or a message that
    // shouldn't come.
    QTest::qWait(500);
    QCOMPARE(viewer->remoteList()->count(), 0);
    QCOMPARE(static_cast<int>(m_lv->seams.chat->linesOf(m_lv->handler()).size()), linesBefore);
    m_store->put(0, "/icon_" + std::to_string(crcOf(m_red)), m_red.toStdString(), 1);
}

void TestIconViewerLive::uploadNamesTheFileByItsCrc() {
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    const QByteArray blue = pngOf(16, 16, QColor(0, 0, 255));
    // The local name "blue.png" must not matter: the server's file is named after the content
    // alone.
    m_prompts.files = {writeFile(QStringLiteral("blue.png"), blue)};
    viewer->on_iconUploadButton_clicked();
    QVERIFY(m_prompts.lastFilter.startsWith(QStringLiteral("Images (")));
    const std::string name = "/icon_" + std::to_string(crcOf(blue));
    // The library ends an upload when the server's side has closed.
    QTRY_VERIFY_WITH_TIMEOUT(m_store->hasFile(0, name), 150000);
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(viewer->remoteList()).contains(QString::number(crcOf(blue))), 150000);
    QCOMPARE(viewer->pendingUploadCount(), 0);
    // The same image again: the same id, the server's file overwritten.
    viewer->on_iconUploadButton_clicked();
    // This is the count since login and not a difference: 2 means the two clicks in this test. An
    // upload made by a test declared earlier would break it, and at(1) below as well.
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_lv->commands("ftinitupload").size()), 2, 30000);
    QCOMPARE(m_lv->commands("ftinitupload").at(1).get("name").value_or(""), name);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->pendingUploadCount(), 0, 150000);
    // The upload of a known image must not add a second item for the same id.
    QCOMPARE(idsOf(viewer->remoteList()).count(QString::number(crcOf(blue))), 1);
    QDir().mkpath(qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots"));
    viewer->resize(420, 280);
    viewer->grab().save(qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) +
                        QStringLiteral("/screenshots/icon_viewer.png"));

    // An icon has no caption: the current one, in the focused list, shows
    // no focus frame around the empty caption under it.
    QListWidget* list = viewer->remoteList();
    viewer->activateWindow();
    list->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 5000);
    list->clearSelection();
    // Makes the item current without selecting it, so that a selection highlight can't be counted
    // as a frame.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    const QImage shot = list->viewport()->grab().toImage();
    const QRect item = list->visualItemRect(list->item(0));
    const QColor background = list->viewport()->palette().color(list->viewport()->backgroundRole());
    int marked = 0;
    // Scans the strip below the icon, where the caption would be, starting 2 pixels under the
    // icon's height. Any pixel there that differs from the background counts as a mark.
    for (int y = item.top() + list->iconSize().height() + 2; y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (shot.pixelColor(x * shot.width() / list->viewport()->width(),
                                y * shot.height() / list->viewport()->height()) != background)
                ++marked;
    QCOMPARE(marked, 0);
}

void TestIconViewerLive::sevenFilesStartFive() {
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    const int before = static_cast<int>(m_lv->commands("ftinitupload").size());
    QStringList files;
    // The red value runs from 0 to 60 in steps of 10, so the seven files differ in content and
    // don't collapse into one id.
    for (int i = 0; i < 7; ++i)
        files.append(writeFile(QStringLiteral("seven%1.png").arg(i), pngOf(16, 16, QColor(10 * i, 20, 30))));
    m_prompts.files = files;
    viewer->on_iconUploadButton_clicked();
    // Checked straight after the click, before the event loop can deliver any transfer end: five
    // of the seven are running and two wait.
    QCOMPARE(viewer->pendingUploadCount(), RemoteIconsManager::MaxParallelTransfers);
    QCOMPARE(viewer->queuedUploadCount(), 2);
    // Each ended upload starts the next.
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_lv->commands("ftinitupload").size()) - before, 7, 150000);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->pendingUploadCount(), 0, 150000);
    QCOMPARE(viewer->queuedUploadCount(), 0);
}

void TestIconViewerLive::fileSizeLimit_data() {
    // The limit itself is still allowed; one byte more is refused. These two rows pin down that
    // edge.
    QTest::addColumn<int>("extra");  // bytes above the limit of 1000
    QTest::addColumn<bool>("refused");
    QTest::newRow("1000 bytes") << 0 << false;
    QTest::newRow("1001 bytes") << 1 << true;
}

void TestIconViewerLive::fileSizeLimit() {
    QFETCH(int, extra);
    QFETCH(bool, refused);
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    // A 16x16 PNG padded with trailing bytes to the size the row needs.
    QByteArray bytes = pngOf(16, 16, QColor(1, 2, 3 + extra));
    QVERIFY(bytes.size() < 1000);
    // PNG data ends with its own end chunk, so the zeros after it change the file size but not the
    // image. For extra = 1 the file is filled up to 1001 bytes.
    bytes.append(QByteArray(1000 + extra - bytes.size(), '\0'));
    m_prompts.files = {writeFile(QStringLiteral("limit%1.png").arg(extra), bytes)};
    LimitManager::limit = 1000;
    LimitManager::known = true;
    const int before = static_cast<int>(m_lv->commands("ftinitupload").size());
    viewer->on_iconUploadButton_clicked();
    // Reset straight after the click and before the branches, so that the early return of the
    // refused row can't leave the limit on for later tests. The size is thus checked within the
    // click itself.
    LimitManager::known = false;
    if (refused) {
        QCOMPARE(m_prompts.warnings,
                 QStringList{QStringLiteral("Selected icon file is too large.\nThe maximum allowed file size is 1 kB.")});
        QCOMPARE(viewer->pendingUploadCount(), 0);
        return;
    }
    QVERIFY(m_prompts.warnings.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_lv->commands("ftinitupload").size()), before + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->pendingUploadCount(), 0, 150000);
}

void TestIconViewerLive::uploadRefusals_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    // One pixel too high, with the width just at the limit, so both dimensions have to be checked.
    QTest::newRow("16x17") << pngOf(16, 17, Qt::red)
                           << QStringLiteral("Selected icon is too large.\nThe maximum size is 16x16 pixels.");
    // The content starts like a GIF but can't be decoded, and the file is named .png: neither the
    // name nor the first bytes may be enough.
    QTest::newRow("no image") << QByteArray("GIF89a but not really")
                              << QStringLiteral("Invalid image selected.\nFailed to upload icon.");
}

void TestIconViewerLive::uploadRefusals() {
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    const int before = static_cast<int>(m_lv->commands("ftinitupload").size());
    m_prompts.files = {writeFile(QStringLiteral("refused.png"), content)};
    viewer->on_iconUploadButton_clicked();
    QCOMPARE(m_prompts.warnings, QStringList{warning});
    QCOMPARE(viewer->pendingUploadCount(), 0);
    // Gives an upload that was wrongly started the time to reach the server before the commands
    // are counted again.
    QTest::qWait(300);
    QCOMPARE(static_cast<int>(m_lv->commands("ftinitupload").size()), before);
}

void TestIconViewerLive::deleteRemovesFromServerListAndCache() {
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    const QString id = QString::number(crcOf(m_red));
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(viewer->remoteList()).contains(id), 30000);
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < viewer->remoteList()->count(); ++i)
        if (viewer->remoteList()->item(i)->toolTip() == id) item = viewer->remoteList()->item(i);
    QVERIFY(item);
    // Copied now because the item is gone from the list once the delete has worked, while the path
    // is still needed to check the cache.
    const QString cached = item->data(IconViewer::IconPathRole).toString();
    viewer->remoteList()->setCurrentItem(item);
    // The Delete key in the list is the delete action.
    QTest::keyClick(viewer->remoteList(), Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasFile(0, "/icon_" + id.toStdString()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!idsOf(viewer->remoteList()).contains(id), 20000);
    QVERIFY(!QFileInfo::exists(cached));
    // The delete may touch the cached copy but not the images of the icon pack.
    QVERIFY(QFileInfo::exists(IconManager::iconPackPath + QStringLiteral("group_300.png")));
    m_store->put(0, "/icon_" + id.toStdString(), m_red.toStdString(), 1);
}

void TestIconViewerLive::pickingAndTheReplacedReceiver() {
    Receiver first, second;
    IconViewer* viewer = openViewer(&first);
    QVERIFY(viewer);
    QCOMPARE(openViewer(&second), viewer);
    // The replaced receiver's choice has ended: it hears that once.
    QCOMPARE(first.cancelledCount, 1);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->localList()->count() == 2, 20000);
    // Emits the list's own signal, which is what a real double click leads to, without depending
    // on where the item is drawn.
    emit viewer->localList()->itemDoubleClicked(viewer->localList()->item(0));
    QCOMPARE(second.picked.size(), 1);
    QVERIFY(first.picked.isEmpty());
    // The slot form is closed by hand here, while both receivers on the stack are still alive.
    // Closing after a pick must not count as a cancel.
    delete viewer;
    // Picked: no cancel.
    QCOMPARE(second.cancelledCount, 0);
    QCOMPARE(first.cancelledCount, 1);

    // The function form closes the viewer with the pick. It is reached the
    // way the permission tree's icon cells reach it: through the installed
    // seam, which must say a picker exists (without that the cells keep a
    // plain number editor).
    quint32 chosen = 0;
    int cancels = 0;
    IconManager::iconPackPath = m_pack.path() + QLatin1Char('/');
    SvFileTransfer& seam = *ServerViewSeams::current().fileTransfer;
    QVERIFY(seam.hasIconPicker());
    // A first caller (another permission tree of the connection) whose
    // choice the second takes over: it is cancelled once and gets no icon.
    quint32 firstChosen = 0;
    int firstCancels = 0;
    seam.pickIcon(m_lv->view, nullptr, 0, [&](quint32 id) { firstChosen = id; }, [&] { ++firstCancels; });
    QCOMPARE(firstCancels, 0);
    // 300 is passed as the current icon, which the viewer must preselect. Taking over the open
    // viewer cancels the first caller within this call, as the check right after it shows.
    seam.pickIcon(m_lv->view, nullptr, 300, [&](quint32 id) { chosen = id; }, [&] { ++cancels; });
    QCOMPARE(firstCancels, 1);
    viewer = IconViewer::viewerOf(m_lv->handler());
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->localList()->count() == 2, 20000);
    // The current icon is selected.
    QCOMPARE(viewer->localList()->currentItem()->toolTip(), QStringLiteral("300"));
    emit viewer->localList()->itemDoubleClicked(viewer->localList()->currentItem());
    QCOMPARE(chosen, 300u);
    // The viewer closes itself after the pick, which may take a turn of the event loop. Waiting
    // here also keeps the callbacks from outliving the local variables they refer to.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(cancels, 0);
    QCOMPARE(firstCancels, 1);
    QCOMPARE(firstChosen, 0u);
}

void TestIconViewerLive::closingWithoutPickCancelsOnce() {
    Receiver receiver;
    IconViewer* viewer = openViewer(&receiver);
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    // The key goes to the list and not to the window, so this also covers Escape being passed on
    // from the child that has the focus.
    QTest::keyClick(viewer->remoteList(), Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(receiver.cancelledCount, 1);
    QVERIFY(receiver.picked.isEmpty());
}

void TestIconViewerLive::virtualServerDialogPicksThroughTheViewer() {
    VirtualServerEditDialog dialog(m_lv->view);
    // The dialog opens the viewer itself and not through openViewer(), so the test's pack has to
    // be set here.
    IconManager::iconPackPath = m_pack.path() + QLatin1Char('/');
    dialog.onIconEdit();
    IconViewer* viewer = IconViewer::viewerOf(m_lv->handler());
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->localList()->count() == 2, 20000);
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < viewer->localList()->count(); ++i)
        if (viewer->localList()->item(i)->toolTip() == QLatin1String("100")) item = viewer->localList()->item(i);
    QVERIFY(item);
    emit viewer->localList()->itemDoubleClicked(item);
    // The dialog takes over the id during the double click, before the viewer has closed.
    QCOMPARE(dialog.currentIconID(), uint64(100));
    QTRY_VERIFY(guard.isNull());
    // Opened again and closed without a pick: the icon the dialog had.
    dialog.onIconEdit();
    viewer = IconViewer::viewerOf(m_lv->handler());
    QVERIFY(viewer);
    // Destroying the viewer counts as closing without a pick. The dialog then falls back to 0, the
    // icon it was opened with, and doesn't keep the 100 picked before.
    delete viewer;
    QCOMPARE(dialog.currentIconID(), uint64(0));
}

QTEST_MAIN(TestIconViewerLive)
#include "tst_iconviewerlive.moc"
