// Server links: syntax, escapes, ports, IPv6 and what the log line keeps.

#include "logcapture.h"
#include "shell/serverlink.h"
#include "foundation/serveraddress.h"
#include "../foundation/serveraddresstable.h"

#include <QTest>

class ServerLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(logcapture::start()); }
    void cleanupTestCase() { logcapture::stop(); }
    void parse_data();
    void parse();
    void ipv6AddressTable_data();
    void ipv6AddressTable();
    void presetFieldsSurvive();
    void serverUidOnlyWhenAsked();
    void portAbove16BitsIsRefused_data();
    void portAbove16BitsIsRefused();
    void unescape_data();
    void unescape();
    void logLineLeavesSecretsOut_data();
    void logLineLeavesSecretsOut();
    void storedFormDropsSecretKeys_data();
    void storedFormDropsSecretKeys();
};

void ServerLinkTest::parse_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<qulonglong>("cid");
    QTest::addColumn<QString>("bookmark");

    const QString none;
    QTest::newRow("host alone") << "host" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("port, trailing slash") << "host:1234/" << "host" << 1234 << none << none << none << 0ull << none;
    QTest::newRow("several trailing slashes") << "host:1234///" << "host" << 1234 << none << none << none << 0ull << none;
    QTest::newRow("port no number") << "host:abc" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("empty port") << "host:" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("largest port") << "host:65535" << "host" << 65535 << none << none << none << 0ull << none;
    QTest::newRow("query port wins") << "host:1234?port=5678" << "host" << 5678 << none << none << none << 0ull << none;
    QTest::newRow("query port no number") << "host:1234?port=x" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("percent-decoded nickname") << "host?nickname=a%20b" << "host" << 9987 << "a b" << none << none << 0ull << none;
    QTest::newRow("utf-8 percent escapes") << "host?nickname=%C3%A4%E2%82%AC" << "host" << 9987 << QString::fromUtf8("ä€")
                                           << none << none << 0ull << none;
    QTest::newRow("escaped ampersand") << "host?password=x\\&y&channel=c" << "host" << 9987 << none << "x&y" << "c" << 0ull
                                       << none;
    QTest::newRow("percent ampersand") << "host?password=x%26y&channel=c" << "host" << 9987 << none << "x&y" << "c" << 0ull
                                       << none;
    QTest::newRow("escaped backslash") << "host?nickname=a\\\\b" << "host" << 9987 << "a\\b" << none << none << 0ull << none;
    QTest::newRow("last cid wins") << "host?cid=12&cid=13" << "host" << 9987 << none << none << none << 13ull << none;
    QTest::newRow("cid no number") << "host?cid=x" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("piece without =") << "host?nickname&channel=c" << "host" << 9987 << none << none << "c" << 0ull << none;
    QTest::newRow("keys are case-sensitive") << "host?Nickname=a&foo=b" << "host" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("value holding =") << "host?password=a=b" << "host" << 9987 << none << "a=b" << none << 0ull << none;
    QTest::newRow("addbookmark") << "host/?addbookmark=My%20Server" << "host" << 9987 << none << none << none << 0ull
                                 << "My Server";
    QTest::newRow("backslash at the end") << "host?nickname=a\\" << "host" << 9987 << "a\\" << none << none << 0ull << none;
    QTest::newRow("begins with ?") << "?nickname=a" << "" << 9987 << "a" << none << none << 0ull << none;
    QTest::newRow("bracketed IPv6, port") << "[2001:db8::1]:9988" << "2001:db8::1" << 9988 << none << none << none << 0ull
                                          << none;
    QTest::newRow("bracketed IPv6, no port") << "[2001:db8::1]/" << "2001:db8::1" << 9987 << none << none << none << 0ull
                                             << none;
    QTest::newRow("bracketed IPv6, query") << "[::1]:1234?port=77" << "::1" << 77 << none << none << none << 0ull << none;
    QTest::newRow("bare IPv6 stays whole") << "2001:db8::1" << "2001:db8::1" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("unclosed bracket") << "[2001:db8::1:9987" << "" << 9987 << none << none << none << 0ull << none;
    QTest::newRow("host, two colons") << "host:12:34" << "host" << 12 << none << none << none << 0ull << none;
}

void ServerLinkTest::ipv6AddressTable_data() {
    serveraddresstable::addColumns();
    serveraddresstable::addRows();
}

// The table the connect dialog and the bookmark manager answer the same way:
// the link names the host and port, and the shown text, joined the way a
// link writes host and port, leads to them again.
void ServerLinkTest::ipv6AddressTable() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    ServerLinkFields fields;
    serverlink::parseServerLink(typed + QStringLiteral("?nickname=n"), fields);
    QCOMPARE(fields.address, host);
    QCOMPARE(int(fields.port), port);
    QCOMPARE(fields.nickname, QStringLiteral("n"));
    QCOMPARE(serveraddress::join(host, quint32(port)), shown);
    ServerLinkFields again;
    serverlink::parseServerLink(shown + QStringLiteral("/"), again);
    QCOMPARE(again.address, host);
    QCOMPARE(int(again.port), port);
}

void ServerLinkTest::parse() {
    QFETCH(QString, link);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, nickname);
    QFETCH(QString, password);
    QFETCH(QString, channel);
    QFETCH(qulonglong, cid);
    QFETCH(QString, bookmark);

    ServerLinkFields fields;
    QCOMPARE(serverlink::parseServerLink(link, fields), bookmark);
    QCOMPARE(fields.address, address);
    QCOMPARE(int(fields.port), port);
    QCOMPARE(fields.nickname, nickname);
    QCOMPARE(fields.serverPassword, password);
    QCOMPARE(fields.defaultChannel, channel);
    QCOMPARE(fields.defaultChannelId, quint64(cid));
}

void ServerLinkTest::presetFieldsSurvive() {
    ServerLinkFields fields;
    fields.nickname = QStringLiteral("preset");
    fields.serverPassword = QStringLiteral("typed");
    fields.defaultChannelPassword = QStringLiteral("typedchannel");
    fields.privilegeKey = QStringLiteral("key");
    fields.defaultChannelId = 7;
    fields.port = 1;
    // Parameters left empty keep the presets as absent ones do.
    serverlink::parseServerLink(QStringLiteral("host?channel=c&nickname=&password=&channelpassword="), fields);
    QCOMPARE(fields.nickname, QStringLiteral("preset"));
    QCOMPARE(fields.serverPassword, QStringLiteral("typed"));
    QCOMPARE(fields.defaultChannelPassword, QStringLiteral("typedchannel"));
    QCOMPARE(fields.privilegeKey, QStringLiteral("key"));
    QCOMPARE(fields.defaultChannelId, quint64(7));
    // The port is always written.
    QCOMPARE(fields.port, quint16(9987));
    QCOMPARE(fields.defaultChannel, QStringLiteral("c"));
}

void ServerLinkTest::serverUidOnlyWhenAsked() {
    const QString link = QStringLiteral("host?server_uid=abc%3D&token=t");
    ServerLinkFields fields;
    serverlink::parseServerLink(link, fields, false);
    QVERIFY(fields.serverUniqueIdentifier.isEmpty());
    QCOMPARE(fields.privilegeKey, QStringLiteral("t"));
    serverlink::parseServerLink(link, fields, true);
    QCOMPARE(fields.serverUniqueIdentifier, QStringLiteral("abc="));
}

void ServerLinkTest::portAbove16BitsIsRefused_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("address port 70000") << "host:70000";
    QTest::newRow("address port 65536") << "host:65536";
    QTest::newRow("query port 70000") << "host?port=70000";
    QTest::newRow("IPv6 port 70000") << "[::1]:70000";
    QTest::newRow("huge port") << "host:99999999999999999999999";
}

void ServerLinkTest::portAbove16BitsIsRefused() {
    QFETCH(QString, link);
    ServerLinkFields fields;
    QString error;
    serverlink::parseServerLink(link, fields, false, &error);
    // An empty address makes the caller drop the link instead of connecting
    // to the port cut to 16 bits.
    QVERIFY(fields.address.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("65535")), qPrintable(error));
}

void ServerLinkTest::unescape_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc" << "abc";
    QTest::newRow("percent space") << "a%20b" << "a b";
    QTest::newRow("escaped ampersand") << "x\\&y" << "x&y";
    QTest::newRow("escaped backslash") << "a\\\\b" << "a\\b";
    QTest::newRow("percent backslash before ampersand") << "a%5C&b" << "a&b";
    QTest::newRow("non-ascii as typed") << QString::fromUtf8("Jörg") << QString::fromUtf8("Jörg");
    QTest::newRow("bad percent stays") << "100%" << "100%";
}

void ServerLinkTest::unescape() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(serverlink::unescapeLinkValue(value), expected);
}

void ServerLinkTest::logLineLeavesSecretsOut_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QStringList>("secrets");
    QTest::newRow("escaped ampersand in password")
        << "host?password=s3\\&cr3t&nickname=n" << "host?password=&nickname=n" << QStringList{"s3", "cr3t"};
    QTest::newRow("percent ampersand in password")
        << "host?password=s3%26cr3t&nickname=n" << "host?password=&nickname=n" << QStringList{"s3", "cr3t"};
    QTest::newRow("all three secrets") << "host:1?channelpassword=cpw1&token=tok1&password=pw1&channel=c"
                                       << "host:1?channelpassword=&token=&password=&channel=c"
                                       << QStringList{"cpw1", "tok1", "pw1"};
    QTest::newRow("repeated password") << "host?password=one&password=two" << "host?password=&password="
                                       << QStringList{"one", "two"};
    QTest::newRow("secret last, trailing backslash") << "host?password=pw\\" << "host?password=" << QStringList{"pw"};
    QTest::newRow("no query") << "host:9987" << "host:9987" << QStringList{};
}

void ServerLinkTest::logLineLeavesSecretsOut() {
    QFETCH(QString, link);
    QFETCH(QString, logged);
    QFETCH(QStringList, secrets);
    QCOMPARE(serverlink::redactedServerLink(link), logged);

    logcapture::clear();
    ServerLinkFields fields;
    serverlink::parseServerLink(link, fields);
    QVERIFY(logcapture::waitForLineContaining(QStringLiteral("vmxserver: ") + logged));
    for (const QString& line : logcapture::lines())
        for (const QString& secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
}

void ServerLinkTest::storedFormDropsSecretKeys_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("stored");
    QTest::newRow("all three among others")
        << "host:1?nickname=n&password=pw&channel=c&channelpassword=cpw&token=t&cid=7"
        << "host:1?nickname=n&channel=c&cid=7";
    QTest::newRow("only secrets: no query left") << "host?password=pw&token=t" << "host";
    QTest::newRow("escaped ampersand inside a password") << "host?password=a\\&b&channel=c" << "host?channel=c";
    QTest::newRow("empty secret") << "host?password=&nickname=n" << "host?nickname=n";
    QTest::newRow("other pieces as written")
        << "host?nickname=a%20b&flag&channel=x\\&y" << "host?nickname=a%20b&flag&channel=x\\&y";
    QTest::newRow("no query") << "host:9987" << "host:9987";
}

// The form a link is remembered in: what is left reads back with nothing
// of the secrets, and the rest of the link means what it meant.
void ServerLinkTest::storedFormDropsSecretKeys() {
    QFETCH(QString, link);
    QFETCH(QString, stored);
    QCOMPARE(serverlink::linkWithoutSecrets(link), stored);
    ServerLinkFields fromLink;
    ServerLinkFields fromStored;
    serverlink::parseServerLink(link, fromLink);
    serverlink::parseServerLink(stored, fromStored);
    QVERIFY(fromStored.serverPassword.isEmpty());
    QVERIFY(fromStored.defaultChannelPassword.isEmpty());
    QVERIFY(fromStored.privilegeKey.isEmpty());
    QCOMPARE(fromStored.address, fromLink.address);
    QCOMPARE(fromStored.port, fromLink.port);
    QCOMPARE(fromStored.nickname, fromLink.nickname);
    QCOMPARE(fromStored.defaultChannel, fromLink.defaultChannel);
    QCOMPARE(fromStored.defaultChannelId, fromLink.defaultChannelId);
}

QTEST_GUILESS_MAIN(ServerLinkTest)
#include "tst_serverlink.moc"
