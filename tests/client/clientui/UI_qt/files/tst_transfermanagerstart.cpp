// The program makes the transfer manager when its main window attaches to
// the transfers. Made before the application object exists (a program put
// together wrongly), the manager names the broken invariant under its own
// path and stays unconnected, and its once-a-second poll, which moves every
// record and batch on, still runs once the application's event loop does.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include "files/uifiletransfer.h"
#include "foundation/uilog.h"

namespace {
QStringList& earlyLines() {
    static QStringList lines;
    return lines;
}
}  // namespace

class TestTransferManagerStart : public QObject {
    Q_OBJECT
private slots:
    void madeWithoutTheApplicationIsTheManagersAssertion() {
        int found = 0;
        for (const QString& line : earlyLines())
            if (uilog::isAssertionLineOf(line, QStringLiteral("vmxApp"),
                                         QStringLiteral("client/clientui/UI_qt/tools/uifiletransfer")))
                ++found;
        QCOMPARE(found, 1);
    }
    void pollRunsOnceTheApplicationExists() {
        UIFileTransferManager* manager = UIFileTransferManager::instance();
        QVERIFY(manager != nullptr);
        QVERIFY(manager->isPolling());
        QSignalSpy polls(manager, &UIFileTransferManager::updateTransferCount);
        QVERIFY(polls.wait(5000));
    }
    void switchedOffStaysOff() {
        UIFileTransferManager* manager = UIFileTransferManager::instance();
        manager->setPolling(false);
        QVERIFY(!UIFileTransferManager::instance()->isPolling());
        manager->setPolling(true);
        QVERIFY(manager->isPolling());
    }
    void cleanupTestCase() { UIFileTransferManager::destroyInstance(); }
};

int main(int argc, char** argv) {
    // Made first, before the application object.
    uilog::setObserverForTesting([](int, const QString& text, const QString&) { earlyLines() << text; });
    UIFileTransferManager* early = UIFileTransferManager::instance();
    uilog::setObserverForTesting({});
    if (early == nullptr || early->isPolling()) return 1;
    QApplication app(argc, argv);
    TestTransferManagerStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfermanagerstart.moc"
