// The library helpers that need no server: command-text lengths and splits,
// channel name arrays, pasted privilege keys, channel paths over the tree
// seam, contact volumes, the hardware identifier and address literals.
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QtTest>

#include "foundation/clienthelpers.h"
#include "foundation/seams.h"
#include "widgets/widgetseams.h"

// The channel tree's node, as this test builds it.
class TreeItem {
public:
    int type = 0;
    quint64 id = 0;
    QString name;
    QList<const TreeItem*> children;
};

namespace {

class TreeDouble : public ChannelTreeSeam {
public:
    int itemType(const TreeItem* item) const override { return item->type; }
    quint64 itemId(const TreeItem* item) const override { return item->id; }
    QString itemName(const TreeItem* item) const override { return item->name; }
    QList<const TreeItem*> itemChildren(const TreeItem* item) const override { return item->children; }
};

class ContactsDouble : public ContactSeam {
public:
    bool hasVolumeModifier(const FriendFoeListItem*) const override { return has; }
    float volumeModifier(const FriendFoeListItem*) const override { return modifier; }
    void setVolumeModifier(FriendFoeListItem*, float decibels) const override { stored.append(decibels); }
    bool has = true;
    float modifier = 0;
    mutable QList<float> stored;
};

class VolumeWindowsDouble : public VolumeWindowSeam {
public:
    bool hasVolumeWindow(quint64 handler, quint16 client) const override { return handler == 1 && client == 2; }
};

FriendFoeListItem* someEntry() { return reinterpret_cast<FriendFoeListItem*>(quintptr(0x10)); }

}  // namespace

class TestClientHelpers : public QObject {
    Q_OBJECT
private slots:
    void escapedTextLength_data();
    void escapedTextLength();
    void splitEscaped_data();
    void splitEscaped();
    void channelPathToArray();
    void extractTokenFromLog_data();
    void extractTokenFromLog();
    void collectChannelPaths();
    void applyContactVolume_data();
    void applyContactVolume();
    void hardwareId();
    void machineHardwareIdParts();
    void isIpAddressLiteral_data();
    void isIpAddressLiteral();
    void gettersWithoutLibrary();
};

void TestClientHelpers::escapedTextLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("blank") << "a b" << 4;
    QTest::newRow("umlaut") << QString::fromUtf8("ä") << 2;
    QTest::newRow("every escaped character") << QString::fromLatin1("\v\t\r\n\f\b\a| /\\") << 22;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("emoji") << QString::fromUtf8("😀") << 4;
}

void TestClientHelpers::escapedTextLength() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(::escapedTextLength(text), length);
}

void TestClientHelpers::splitEscaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("escaped separator") << "a\\/b/c" << QStringList{"a\\/b", "c"};
    QTest::newRow("empty parts kept") << "a//b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing backslash on the last part") << "a/b\\" << QStringList{"a", "b\\"};
    QTest::newRow("two escapes in a row") << "a\\/b\\/c/d" << QStringList{"a\\/b\\/c", "d"};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
}

void TestClientHelpers::splitEscaped() {
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(::splitEscaped(text, QStringLiteral("/")), parts);
}

void TestClientHelpers::channelPathToArray() {
    QList<QByteArray> storage;
    QVERIFY(::channelPathToArray(QString(), QStringLiteral("/"), storage) == nullptr);
    storage.append("already there");
    char** array = ::channelPathToArray(QString::fromUtf8("a\\/b/Zoë"), QStringLiteral("/"), storage);
    QVERIFY(array);
    QCOMPARE(QByteArray(array[0]), QByteArray("a/b"));
    QCOMPARE(QByteArray(array[1]), QString::fromUtf8("Zoë").toUtf8());
    QCOMPARE(QByteArray(array[2]), QByteArray());
    QCOMPARE(storage.size(), 4);
    QCOMPARE(storage.first(), QByteArray("already there"));
    delete[] array;
}

void TestClientHelpers::extractTokenFromLog_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("token");
    QTest::newRow("server log line") << "2026-01-01 12:00:00.000000|WARNING |VirtualServer |  1| token=ab\\scd"
                                     << "ab cd";
    QTest::newRow("bare key with blanks") << "  Key+/=  " << "Key+/=";
    QTest::newRow("token= anywhere") << "look token=xyz " << "xyz";
    QTest::newRow("trailing backslash dropped") << "abc\\" << "abc";
    QTest::newRow("pipe escape") << "a\\pb" << "a|b";
}

void TestClientHelpers::extractTokenFromLog() {
    QFETCH(QString, pasted);
    QFETCH(QString, token);
    QCOMPARE(::extractTokenFromLog(pasted), token);
}

void TestClientHelpers::collectChannelPaths() {
    TreeDouble seam;
    foundationseams::setChannelTree(&seam);
    TreeItem root, lobby, games, chess, client, hidden, under;
    root.name = "server";
    lobby = {1, 10, "Lobby", {}};
    games = {1, 20, "Games", {}};
    chess = {1, 21, "Chess", {}};
    client = {2, 5, "alice", {}};
    hidden = {2, 6, "bob", {}};
    under = {1, 99, "Never", {}};
    hidden.children = {&under};
    games.children = {&chess, &client};
    root.children = {&lobby, &hidden, &games};

    QList<ChannelPathEntry> list;
    ::collectChannelPaths(list, &root, QString());
    QCOMPARE(list, (QList<ChannelPathEntry>{{10, "Lobby"}, {20, "Games"}, {21, "Games/Chess"}}));
    list.clear();
    ::collectChannelPaths(list, &games, QStringLiteral("Top"));
    QCOMPARE(list, (QList<ChannelPathEntry>{{21, "Top/Chess"}}));

    // Without a channel tree there is nothing to walk.
    foundationseams::setChannelTree(nullptr);
    list.clear();
    ::collectChannelPaths(list, &root, QString());
    QVERIFY(list.isEmpty());
}

void TestClientHelpers::applyContactVolume_data() {
    QTest::addColumn<bool>("has");
    QTest::addColumn<float>("modifier");
    QTest::addColumn<float>("gain");
    QTest::addColumn<quint16>("client");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QList<float>>("stored");
    QTest::newRow("too loud is stored back") << true << 40.0f << 0.0f << quint16(3) << false << QList<float>{20.0f};
    QTest::newRow("too quiet is limited only") << true << -45.0f << 0.0f << quint16(3) << false << QList<float>{};
    QTest::newRow("gain counts") << true << 10.0f << 15.0f << quint16(3) << false << QList<float>{5.0f};
    QTest::newRow("within limits") << true << 5.0f << 0.0f << quint16(3) << false << QList<float>{};
    QTest::newRow("no modifier") << false << 40.0f << 0.0f << quint16(3) << false << QList<float>{};
    QTest::newRow("volume window open") << true << 40.0f << 0.0f << quint16(2) << false << QList<float>{};
    QTest::newRow("forced past the window") << true << 40.0f << 0.0f << quint16(2) << true << QList<float>{20.0f};
}

void TestClientHelpers::applyContactVolume() {
    QFETCH(bool, has);
    QFETCH(float, modifier);
    QFETCH(float, gain);
    QFETCH(quint16, client);
    QFETCH(bool, force);
    QFETCH(QList<float>, stored);
    ContactsDouble contacts;
    contacts.has = has;
    contacts.modifier = modifier;
    VolumeWindowsDouble windows;
    foundationseams::setContacts(&contacts);
    widgetseams::setVolumeWindows(&windows);
    ::applyContactVolume(1, client, someEntry(), gain, force);
    ::applyContactVolume(1, client, nullptr, gain, force);
    QCOMPARE(contacts.stored, stored);
    foundationseams::setContacts(nullptr);
    widgetseams::setVolumeWindows(nullptr);
}

void TestClientHelpers::hardwareId() {
    setHardwareIdPartsForTesting([](QByteArray& first, QByteArray& second) {
        first = "0A1B2C3D4E5F";
        second = "machine";
    });
    QVERIFY(::hardwareId().isEmpty());
    computeHardwareId();
    const QByteArray expected = QCryptographicHash::hash("0A1B2C3D4E5F", QCryptographicHash::Md5).toHex() + "," +
                                QCryptographicHash::hash("machine", QCryptographicHash::Md5).toHex();
    QCOMPARE(::hardwareId(), expected);
    QCOMPARE(::hardwareId().size(), 65);
    // A part that cannot be read leaves the identifier as it was.
    setHardwareIdPartsForTesting([](QByteArray& first, QByteArray&) { first = "0A1B2C3D4E5F"; });
    computeHardwareId();
    QVERIFY(::hardwareId().isEmpty());
    setHardwareIdPartsForTesting([](QByteArray& first, QByteArray& second) {
        first = "a";
        second = "b";
    });
    computeHardwareId();
    QVERIFY(!::hardwareId().isEmpty());
    setHardwareIdPartsForTesting([](QByteArray&, QByteArray& second) { second = "b"; });
    const QByteArray before = ::hardwareId();
    QVERIFY(before.isEmpty());  // the setter forgets the old identifier
    setHardwareIdPartsForTesting(nullptr);
}

void TestClientHelpers::machineHardwareIdParts() {
    QByteArray first, second;
    getHardwareIdParts(first, second);
    if (!first.isEmpty()) {
        QCOMPARE(first.size(), 12);
        QCOMPARE(first, first.toUpper());
        bool ok = false;
        first.toULongLong(&ok, 16);
        QVERIFY(ok);
    }
    QFile machine(QStringLiteral("/etc/machine-id"));
    if (machine.open(QIODevice::ReadOnly)) {
        const QByteArray raw = machine.readAll().trimmed();
        if (!raw.isEmpty()) {
            QCOMPARE(second.size(), 64);
            QVERIFY(!second.contains(raw));  // never the raw id
        }
    }
}

void TestClientHelpers::isIpAddressLiteral_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("literal");
    QTest::newRow("ipv4") << "127.0.0.1" << true;
    QTest::newRow("ipv6 with blanks") << " ::1 " << true;
    QTest::newRow("ipv6 full") << "2001:db8::8a2e:370:7334" << true;
    QTest::newRow("host name") << "voice.example.com" << false;
    QTest::newRow("with port") << "127.0.0.1:9987" << false;
    QTest::newRow("empty") << "" << false;
}

void TestClientHelpers::isIpAddressLiteral() {
    QFETCH(QString, text);
    QFETCH(bool, literal);
    QCOMPARE(::isIpAddressLiteral(text), literal);
}

void TestClientHelpers::gettersWithoutLibrary() {
    QCOMPARE(getServerVariableAsQString(1, kServerVariableVersion), QString());
    QCOMPARE(getServerVariableAsInt(1, 1), 0);
    QCOMPARE(getServerVariableAsUInt64(1, 1), quint64(0));
    QCOMPARE(getChannelVariableAsQString(1, 1, 0), QString());
    QCOMPARE(getChannelVariableAsInt(1, 1, 0), 0);
    QCOMPARE(getClientVariableAsQString(1, 1, 0), QString());
    QCOMPARE(getClientVariableAsInt(1, 1, 0), 0);
    QCOMPARE(getClientVariableAsUInt64(1, 1, 0), quint64(0));
    QCOMPARE(muteClient(1, 1), 0x0709u);  // the library is not initialised
    QCOMPARE(unmuteClient(1, 1), 0x0709u);
}

QTEST_MAIN(TestClientHelpers)
#include "tst_clienthelpers.moc"
