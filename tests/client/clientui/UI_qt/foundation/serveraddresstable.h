#pragma once
// IPv6 addresses as a user types them, with what every place that reads a
// typed server address must make of them: the connect dialog, the bookmark
// manager's address field and server links share this one table, so they
// cannot drift apart.
//
// Columns: typed text; host and port connected to; "LastUsedServer" as the
// connect dialog stores it (the bookmark's "Address" is always the host,
// without brackets); the text shown when the stored values are read back.

#include <QString>
#include <QTest>

namespace serveraddresstable {

inline void addColumns() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("lastUsedServer");
    QTest::addColumn<QString>("shown");
}

inline void addRows() {
    QTest::newRow("bare IPv6") << "2001:db8::1" << "2001:db8::1" << 9987 << "2001:db8::1" << "2001:db8::1";
    QTest::newRow("bare loopback") << "::1" << "::1" << 9987 << "::1" << "::1";
    QTest::newRow("bare, all groups") << "2001:0db8:0:0:0:0:0:1" << "2001:0db8:0:0:0:0:0:1" << 9987
                                      << "2001:0db8:0:0:0:0:0:1" << "2001:0db8:0:0:0:0:0:1";
    QTest::newRow("bare, mapped IPv4") << "::ffff:192.0.2.1" << "::ffff:192.0.2.1" << 9987 << "::ffff:192.0.2.1"
                                       << "::ffff:192.0.2.1";
    QTest::newRow("bracketed with port") << "[2001:db8::1]:9988" << "2001:db8::1" << 9988 << "[2001:db8::1]:9988"
                                         << "[2001:db8::1]:9988";
    QTest::newRow("bracketed loopback with port") << "[::1]:1234" << "::1" << 1234 << "[::1]:1234" << "[::1]:1234";
    QTest::newRow("bracketed, default port") << "[::1]:9987" << "::1" << 9987 << "::1" << "::1";
    QTest::newRow("bracketed, no port") << "[2001:db8::1]" << "2001:db8::1" << 9987 << "2001:db8::1" << "2001:db8::1";
    QTest::newRow("bracketed, colon and nothing") << "[::1]:" << "::1" << 9987 << "::1" << "::1";
    QTest::newRow("bracketed, colon and letters") << "[::1]:abc" << "::1" << 9987 << "::1" << "::1";
}

}  // namespace serveraddresstable
