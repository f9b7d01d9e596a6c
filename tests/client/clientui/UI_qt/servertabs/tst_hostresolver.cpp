// The host resolver answers a drag-over at once: literals trimmed, names
// from its cache, a lookup in the background otherwise, one at a time per
// name, and again only once the cached answer is old.

#include <QtTest>

#include <functional>

#include "hostresolver.h"

using servertabs::HostResolver;

class TestHostResolver : public QObject {
    Q_OBJECT

private slots:
    void literals_data();
    void literals();
    void namesAreLookedUpOnceAndCached();
};

void TestHostResolver::literals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("v4") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("v4 padded") << "  10.1.2.3 \t" << "10.1.2.3";
    QTest::newRow("v6") << " ::1 " << "::1";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "   " << "";
}

void TestHostResolver::literals() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    HostResolver resolver;
    resolver.setLookup([](const QString&, QObject*, std::function<void(QString)>) { QFAIL("no lookup for a literal"); });
    QCOMPARE(resolver.resolve(text), expected);
    QCOMPARE(resolver.lookupsStarted(), 0);
}

void TestHostResolver::namesAreLookedUpOnceAndCached() {
    HostResolver resolver;
    qint64 now = 0;
    resolver.setClock([&now] { return now; });
    QList<std::function<void(QString)>> pending;
    QStringList asked;
    resolver.setLookup([&](const QString& name, QObject*, std::function<void(QString)> done) {
        asked << name;
        pending << done;
    });
    QSignalSpy resolved(&resolver, &HostResolver::resolved);

    // The UI does not wait: empty now, one lookup of the trimmed name.
    QCOMPARE(resolver.resolve(QStringLiteral(" voice.example ")), QString());
    QCOMPARE(resolver.resolve(QStringLiteral("voice.example")), QString());
    QCOMPARE(asked, QStringList{QStringLiteral("voice.example")});
    pending.takeFirst()(QStringLiteral("192.0.2.7"));
    QCOMPARE(resolved.size(), 1);
    QCOMPARE(resolver.resolve(QStringLiteral("voice.example")), QStringLiteral("192.0.2.7"));

    // A failed lookup is remembered too.
    QCOMPARE(resolver.resolve(QStringLiteral("gone.example")), QString());
    pending.takeFirst()(QString());
    QCOMPARE(resolver.resolve(QStringLiteral("gone.example")), QString());
    QCOMPARE(resolver.lookupsStarted(), 2);

    // Once old, the cached address still answers while a new lookup runs.
    now += servertabs::kResolveCacheMs;
    QCOMPARE(resolver.resolve(QStringLiteral("voice.example")), QStringLiteral("192.0.2.7"));
    QCOMPARE(resolver.lookupsStarted(), 3);
    pending.takeFirst()(QStringLiteral("192.0.2.8"));
    QCOMPARE(resolver.resolve(QStringLiteral("voice.example")), QStringLiteral("192.0.2.8"));
    QCOMPARE(resolver.lookupsStarted(), 3);
}

QTEST_GUILESS_MAIN(TestHostResolver)
#include "tst_hostresolver.moc"
