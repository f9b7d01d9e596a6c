// The device-change notifier: the two-second rescan throttle with a change
// inside the quiet time kept for one rescan at its end, the source it
// starts, and the udev monitor starting on this machine.

#include <QtTest>

#include <memory>

#include "input/devicechangenotifier.h"
#include "input/devicechangesource.h"
#include "input/udevdevicesource.h"

namespace {

class FakeSource : public DeviceChangeSource {
public:
    explicit FakeSource(bool works = true) : m_works(works) {}
    bool start(std::function<void()> changed, QString* reason) override {
        if (!m_works) {
            if (reason) *reason = QStringLiteral("fake refuses");
            return false;
        }
        fire = std::move(changed);
        return true;
    }
    std::function<void()> fire;

private:
    bool m_works;
};

}  // namespace

class DeviceChangeTest : public QObject {
    Q_OBJECT

private slots:
    void throttle_data();
    void throttle();
    void trailingRescan();
    void sourceStarts();
    void udevMonitorStarts();
};

void DeviceChangeTest::throttle_data() {
    QTest::addColumn<QList<int>>("changesAt");
    QTest::addColumn<int>("rescans");
    QTest::addColumn<bool>("pending");
    QTest::newRow("first change at once") << QList<int>{0} << 1 << false;
    QTest::newRow("inside the quiet time waits") << QList<int>{0, 500} << 1 << true;
    QTest::newRow("just before its end waits") << QList<int>{0, 1999} << 1 << true;
    QTest::newRow("at its end at once") << QList<int>{0, 2000} << 2 << false;
    QTest::newRow("a burst keeps one rescan") << QList<int>{0, 10, 20, 30, 40} << 1 << true;
    QTest::newRow("quiet times chain") << QList<int>{0, 2000, 3000, 4000} << 3 << false;
}

void DeviceChangeTest::throttle() {
    QFETCH(QList<int>, changesAt);
    QFETCH(int, rescans);
    QFETCH(bool, pending);
    std::int64_t now = 100000;
    const std::int64_t start = now;
    int calls = 0;
    DeviceChangeNotifier notifier(nullptr, [&] { ++calls; }, [&] { return now; });
    for (int at : changesAt) {
        now = start + at;
        notifier.onDeviceChange();
    }
    QCOMPARE(calls, rescans);
    QCOMPARE(notifier.rescanPending(), pending);
}

void DeviceChangeTest::trailingRescan() {
    std::int64_t now = 0;
    int calls = 0;
    DeviceChangeNotifier notifier(nullptr, [&] { ++calls; }, [&] { return now; });
    notifier.onDeviceChange();
    now = 1990;
    notifier.onDeviceChange();
    notifier.onDeviceChange();
    QCOMPARE(calls, 1);
    // The rest of the quiet time (10 ms here) runs on a real timer.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 10000);
    QVERIFY(!notifier.rescanPending());
    // The trailing rescan starts a quiet time of its own.
    now = 2500;
    notifier.onDeviceChange();
    QCOMPARE(calls, 2);
    QVERIFY(notifier.rescanPending());
}

void DeviceChangeTest::sourceStarts() {
    auto source = std::make_unique<FakeSource>();
    FakeSource* fake = source.get();
    int calls = 0;
    DeviceChangeNotifier notifier(std::move(source), [&] { ++calls; });
    QString reason;
    QVERIFY(notifier.start(&reason));
    QVERIFY(fake->fire);
    fake->fire();
    QCOMPARE(calls, 1);

    DeviceChangeNotifier refused(std::make_unique<FakeSource>(false), [&] { ++calls; });
    QVERIFY(!refused.start(&reason));
    QCOMPARE(reason, QString("fake refuses"));
    DeviceChangeNotifier none(nullptr, [&] { ++calls; });
    QVERIFY(!none.start(&reason));
}

void DeviceChangeTest::udevMonitorStarts() {
    UdevDeviceSource source;
    QString reason;
    if (!source.start([] {}, &reason)) QSKIP(qPrintable("no udev monitor here: " + reason));
    // A second start on the same source is refused, not doubled.
    QVERIFY(!source.start([] {}, &reason));
}

QTEST_MAIN(DeviceChangeTest)
#include "tst_devicechange.moc"
