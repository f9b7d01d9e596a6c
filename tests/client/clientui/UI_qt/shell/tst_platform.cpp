// Platform helpers on Linux against files of the test's own: the hardware
// id parts and the memory line.

#include "logcapture.h"
#include "shell/platform/fakeplatform.h"
#include "shell/platform/linuxplatform.h"

#include "foundation/textformat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One adapter folder as /sys/class/net has it.
void writeAdapter(const QString& root, const QString& name, const QByteArray& type, const QByteArray& address) {
    QDir().mkpath(root + "/" + name);
    QFile typeFile(root + "/" + name + "/type");
    typeFile.open(QIODevice::WriteOnly);
    typeFile.write(type + "\n");
    QFile addressFile(root + "/" + name + "/address");
    addressFile.open(QIODevice::WriteOnly);
    addressFile.write(address + "\n");
}

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(logcapture::start()); }
    void cleanupTestCase() { logcapture::stop(); }
    void adapterPart_data();
    void adapterPart();
    void adapterPartUnreadableStaysAsItWas();
    void productPartIsHashNotRawId();
    void productPartUnreadableStaysAsItWas();
    void residentMemory_data();
    void residentMemory();
    void memoryUsageLine();
    void sseOnThisMachine();
    void fileTypeIconEmptySuffix();
    void fullscreenUnknownOffscreen();
};

void PlatformTest::adapterPart_data() {
    QTest::addColumn<QStringList>("adapters");  // name,type,address
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("one ethernet adapter") << QStringList{"eth0,1,0a:1b:2c:3d:4e:5f"} << QByteArray("0A1B2C3D4E5F");
    QTest::newRow("virtual ones skipped")
        << QStringList{"docker0,1,02:42:00:00:00:01", "lo,772,00:00:00:00:00:00", "veth12,1,aa:aa:aa:aa:aa:aa",
                       "vboxnet0,1,0a:00:27:00:00:00", "virbr0,1,52:54:00:00:00:01", "tap0,1,12:34:56:78:9a:bc",
                       "wlp2s0,1,00:11:22:33:44:55"}
        << QByteArray("001122334455");
    QTest::newRow("first by name") << QStringList{"enp3s0,1,00:00:00:00:00:03", "enp1s0,1,00:00:00:00:00:01"}
                                   << QByteArray("000000000001");
    QTest::newRow("only virtual adapters") << QStringList{"vboxnet0,1,0a:00:27:00:00:00", "lo,772,00:00:00:00:00:00"}
                                           << QByteArray();
    QTest::newRow("not ethernet") << QStringList{"ib0,32,80:00:00:48:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01"}
                                  << QByteArray();
    QTest::newRow("all-zero address") << QStringList{"eth0,1,00:00:00:00:00:00"} << QByteArray();
    QTest::newRow("no adapters") << QStringList{} << QByteArray();
}

void PlatformTest::adapterPart() {
    QFETCH(QStringList, adapters);
    QFETCH(QByteArray, expected);
    QTemporaryDir root;
    const QString net = root.path() + "/net";
    QDir().mkpath(net);
    for (const QString& adapter : adapters) {
        const QStringList f = adapter.split(',');
        writeAdapter(net, f.at(0), f.at(1).toLatin1(), f.at(2).toLatin1());
    }
    LinuxPlatform::Sources sources;
    sources.networkClassFolder = net;
    sources.machineIdFile = root.path() + "/none";
    QByteArray adapter = "before";
    QByteArray product = "before";
    LinuxPlatform(sources).getHardwareIdParts(adapter, product);
    QCOMPARE(adapter, expected);
    QCOMPARE(product, QByteArray("before"));
}

void PlatformTest::adapterPartUnreadableStaysAsItWas() {
    LinuxPlatform::Sources sources;
    sources.networkClassFolder = QStringLiteral("/nonexistent/net");
    QByteArray adapter = "before";
    QByteArray product;
    LinuxPlatform(sources).getHardwareIdParts(adapter, product);
    QCOMPARE(adapter, QByteArray("before"));
}

void PlatformTest::productPartIsHashNotRawId() {
    QTemporaryDir root;
    QFile id(root.path() + "/machine-id");
    QVERIFY(id.open(QIODevice::WriteOnly));
    id.write("0123456789abcdef0123456789abcdef\n");
    id.close();
    LinuxPlatform::Sources sources;
    sources.networkClassFolder = root.path() + "/net";
    sources.machineIdFile = id.fileName();
    QByteArray adapter;
    QByteArray product;
    LinuxPlatform(sources).getHardwareIdParts(adapter, product);
    QVERIFY(!product.contains("0123456789abcdef"));
    QCOMPARE(product, QCryptographicHash::hash("VMXClient hardware id\n0123456789abcdef0123456789abcdef",
                                               QCryptographicHash::Sha256)
                          .toHex());
}

void PlatformTest::productPartUnreadableStaysAsItWas() {
    LinuxPlatform::Sources sources;
    sources.machineIdFile = QStringLiteral("/nonexistent/machine-id");
    sources.networkClassFolder = QStringLiteral("/nonexistent/net");
    QByteArray adapter;
    QByteArray product = "before";
    LinuxPlatform(sources).getHardwareIdParts(adapter, product);
    QCOMPARE(product, QByteArray("before"));
}

void PlatformTest::residentMemory_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<qint64>("bytes");  // -1: unreadable
    QTest::newRow("normal") << QByteArray("Name:\tx\nVmPeak:\t  9000 kB\nVmRSS:\t   12345 kB\nThreads:\t1\n")
                            << qint64(12345) * 1024;
    QTest::newRow("no VmRSS") << QByteArray("Name:\tx\nThreads:\t1\n") << qint64(-1);
    QTest::newRow("garbled") << QByteArray("VmRSS:\t lots\n") << qint64(-1);
}

void PlatformTest::residentMemory() {
    QFETCH(QByteArray, status);
    QFETCH(qint64, bytes);
    QTemporaryDir root;
    QFile file(root.path() + "/status");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(status);
    file.close();
    LinuxPlatform::Sources sources;
    sources.processStatusFile = file.fileName();
    const std::optional<quint64> result = LinuxPlatform(sources).residentMemoryBytes();
    if (bytes < 0)
        QVERIFY(!result);
    else
        QCOMPARE(result.value_or(0), quint64(bytes));
    // And the process's own figure.
    QVERIFY(LinuxPlatform().residentMemoryBytes().value_or(0) > 0);
}

void PlatformTest::memoryUsageLine() {
    FakePlatform fake;
    fake.residentBytes = 5 * 1024 * 1024;
    platform::setHelpers(&fake);
    logcapture::clear();
    platform::logMemoryUsage();
    QVERIFY(logcapture::waitForLineContaining(QStringLiteral("Memory usage: ") + formatByteSize(5 * 1024 * 1024)));
    // Unreadable counters: no line at all.
    fake.residentBytes.reset();
    logcapture::clear();
    platform::logMemoryUsage();
    platform::setHelpers(nullptr);
    platform::logMemoryUsage();  // the real one writes a line after it
    QVERIFY(logcapture::waitForLineContaining(QStringLiteral("Memory usage: ")));
    QCOMPARE(logcapture::lines().filter(QStringLiteral("Memory usage: ")).size(), 1);
}

void PlatformTest::sseOnThisMachine() { QVERIFY(LinuxPlatform().hasSSE()); }

void PlatformTest::fileTypeIconEmptySuffix() { QVERIFY(LinuxPlatform().fileTypeIcon(QString()).isNull()); }

void PlatformTest::fullscreenUnknownOffscreen() { QVERIFY(!LinuxPlatform().isForegroundWindowFullscreen()); }

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
