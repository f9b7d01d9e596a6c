// The program puts the icon cache on top of the transfers behind the server
// view's file-transfer seam. Every transfer call must still reach the
// transfers below: one that stops at the icon layer gets the seam's absent
// answer, and the program then silently does nothing (a taken upload that
// is never skipped stays "started" in its batch for good).
#include <QMessageBox>
#include <QtTest>

#include <functional>
#include <memory>

#include "program/install.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svfiletransfer.h"

namespace {

// The transfers below the icon layer: records each call that arrives.
class RecordingTransfers : public SvFileTransfer {
public:
    // Names in the order they arrive. The test compares the whole list, so a call passed down
    // twice, or one that sets off a second transfer call, fails its row just like a call that
    // never arrives.
    QStringList calls;
    void stopTransfers(uint64) override { calls << "stopTransfers"; }
    // note() returns nothing, so the comma expression runs it first and then yields the value
    // after it. The fixed answers here and below (true, 3, 7, 5) are what the rows expect back,
    // which checks the return path as well as the arrival.
    bool isStoppingTransfers(uint64) const override { return note("isStoppingTransfers"), true; }
    int countUnfinishedTransfers(uint64) const override { return note("countUnfinishedTransfers"), 3; }
    void restoreTransfers(uint64) override { calls << "restoreTransfers"; }
    QMessageBox* makeUnfinishedBox(uint64, QMessageBox::Icon, const QString&, const QString&,
                                   QMessageBox::StandardButtons, QWidget*, Qt::WindowFlags) override {
        calls << "makeUnfinishedBox";
        // No box is built, so the row for this call can only check that it arrived.
        return nullptr;
    }
    uint64 unfinishedBoxConnection(const QWidget*) const override { return note("unfinishedBoxConnection"), 7; }
    uint64 recursiveDownloadChannel(uint64) const override { return note("recursiveDownloadChannel"), 5; }
    void onRecursiveFileListEntry(uint64, uint64, const QString&, const QString&, int, uint64, uint64,
                                  uint64) override {
        calls << "onRecursiveFileListEntry";
    }
    void onRecursiveFileListFinished(uint64, uint64, const QString&, QWidget*) override {
        calls << "onRecursiveFileListFinished";
    }
    bool restoredTransfersWaiting() const override { return note("restoredTransfersWaiting"), true; }
    bool takeTransfer(anyID, TransferInfo*) override { return calls << "takeTransfer", true; }
    void skipTakenTransfer(anyID, const QString&) override { calls << "skipTakenTransfer"; }
    QWidget* transferViewWindow() const override { return note("transferViewWindow"), nullptr; }
    void onFileExists(anyID, uint64, const QString&, quint64, uint64, const QString&, QWidget*) override {
        calls << "onFileExists";
    }
    void connectTransferEnds(QObject*) override { calls << "connectTransferEnds"; }
    void clearFailedIcons(const QString&) override { calls << "clearFailedIcons"; }

private:
    // The const overrides cannot append to `calls` themselves. Casting const away is allowed
    // because the test creates the object as non-const; a recorder declared const must not be used
    // with this.
    void note(const char* call) const { const_cast<RecordingTransfers*>(this)->calls << QString::fromLatin1(call); }
};

using Call = std::function<void(SvFileTransfer&)>;

}  // namespace

// QFETCH and the data column carry a Call inside the meta-type system, which needs this
// declaration. It has to stand at global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(Call)

class TstTransferSeamLayers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows by name: this slot must be called like the test function plus
    // "_data".
    void transferCallsReachTheTransfersBelow_data();
    void transferCallsReachTheTransfersBelow();
};

// Each row's name is also the expected result: the test compares it with the recorded call. It
// must therefore be spelled exactly like the string the recorder notes for that method, and a new
// seam method needs both an override there and a row here.
void TstTransferSeamLayers::transferCallsReachTheTransfersBelow_data() {
    QTest::addColumn<Call>("call");
    QTest::newRow("stopTransfers") << Call([](SvFileTransfer& t) { t.stopTransfers(1); });
    // A failing QVERIFY or QCOMPARE in a lambda leaves only the lambda. The failure is recorded,
    // and the test function goes on to compare the recorded calls.
    QTest::newRow("isStoppingTransfers") << Call([](SvFileTransfer& t) { QVERIFY(t.isStoppingTransfers(1)); });
    QTest::newRow("countUnfinishedTransfers")
        << Call([](SvFileTransfer& t) { QCOMPARE(t.countUnfinishedTransfers(1), 3); });
    QTest::newRow("restoreTransfers") << Call([](SvFileTransfer& t) { t.restoreTransfers(1); });
    QTest::newRow("makeUnfinishedBox") << Call([](SvFileTransfer& t) {
        (void)t.makeUnfinishedBox(1, QMessageBox::Question, QString(), QString(), QMessageBox::Yes, nullptr, {});
    });
    QTest::newRow("unfinishedBoxConnection")
        << Call([](SvFileTransfer& t) { QCOMPARE(t.unfinishedBoxConnection(nullptr), uint64(7)); });
    QTest::newRow("recursiveDownloadChannel")
        << Call([](SvFileTransfer& t) { QCOMPARE(t.recursiveDownloadChannel(1), uint64(5)); });
    QTest::newRow("onRecursiveFileListEntry")
        << Call([](SvFileTransfer& t) { t.onRecursiveFileListEntry(1, 2, "/", "a", 1, 3, 0, 0); });
    QTest::newRow("onRecursiveFileListFinished")
        << Call([](SvFileTransfer& t) { t.onRecursiveFileListFinished(1, 2, "/", nullptr); });
    QTest::newRow("restoredTransfersWaiting") << Call([](SvFileTransfer& t) { QVERIFY(t.restoredTransfersWaiting()); });
    QTest::newRow("takeTransfer") << Call([](SvFileTransfer& t) {
        // The recorder leaves this untouched, so only the returned true is checked.
        SvFileTransfer::TransferInfo info;
        QVERIFY(t.takeTransfer(4, &info));
    });
    QTest::newRow("skipTakenTransfer") << Call([](SvFileTransfer& t) { t.skipTakenTransfer(4, "/tmp/x"); });
    QTest::newRow("transferViewWindow") << Call([](SvFileTransfer& t) { (void)t.transferViewWindow(); });
    QTest::newRow("onFileExists") << Call([](SvFileTransfer& t) { t.onFileExists(4, 2, "/a", 10, 1, "/tmp", nullptr); });
    QTest::newRow("connectTransferEnds") << Call([](SvFileTransfer& t) { t.connectTransferEnds(nullptr); });
    QTest::newRow("clearFailedIcons") << Call([](SvFileTransfer& t) { t.clearFailedIcons("uid"); });
}

void TstTransferSeamLayers::transferCallsReachTheTransfersBelow() {
    QFETCH(Call, call);
    auto below = std::make_shared<RecordingTransfers>();
    ServerViewSeams& seams = ServerViewSeams::current();
    // The seams object is shared by the whole process, so what it held is kept and put back below.
    const std::shared_ptr<SvFileTransfer> before = seams.fileTransfer;
    seams.fileTransfer = below;
    // The layer wraps whatever transfers are installed at this moment, so the recorder has to be
    // in place before this call.
    program::installRemoteIcons();
    const std::shared_ptr<SvFileTransfer> layered = seams.fileTransfer;
    // Restored before the first check: a failing QVERIFY returns at once and would otherwise leave
    // the layered recorder in place for the next row.
    seams.fileTransfer = before;
    // Without this check every row would pass even if no layer was added, because the call would
    // go straight to the recorder.
    QVERIFY(layered != below);
    call(*layered);
    // Exactly one entry, named like the row: for "takeTransfer" the list must be {"takeTransfer"}.
    QCOMPARE(below->calls, QStringList{QString::fromLatin1(QTest::currentDataTag())});
}

QTEST_MAIN(TstTransferSeamLayers)
#include "tst_transferseamlayers.moc"
