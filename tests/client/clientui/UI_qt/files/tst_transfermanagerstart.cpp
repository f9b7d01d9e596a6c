// The program puts its services into the seams before the application
// object exists (main.cpp), and the transfer manager is made then. Its
// once-a-second poll, which moves every record and batch on, must still
// run once the application's event loop does.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include "files/uifiletransfer.h"

class TestTransferManagerStart : public QObject {
    Q_OBJECT
private slots:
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
    // Made first, as the program's start does.
    UIFileTransferManager* early = UIFileTransferManager::instance();
    if (early == nullptr || early->isPolling()) return 1;
    QApplication app(argc, argv);
    TestTransferManagerStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfermanagerstart.moc"
