// Host name conversion, Punycode, SRV answer reading and choice, VMDNS
// answer reading and the candidate domains of the address lookup.
#include "punycode.h"
#include "srvanswer.h"
#include "vmdnsclient.h"
#include "vmdnstestsupport.h"

#include "foundation/uilog.h"

#include <QtTest>

#include <arpa/inet.h>

using Bytes = std::vector<unsigned char>;
using Pairs = QList<QPair<int, int>>;
// QTest keeps table cells in a QVariant, so a type used in addColumn and QFETCH must be known to
// the meta-type system. The macro takes one argument, so a type with a comma in it, such as the
// list of pairs, has to go through an alias.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Pairs)

namespace {
// In a message this name starts at offset 12, right after the fixed DNS header. Its labels _vmx
// and _udp take 5 bytes each, so game.test starts at offset 22, which a parse row uses as a
// compression target.
const std::string kOwner = "_vmx._udp.game.test";
constexpr uint16_t kId = 0x1234;
// Response bit 0x8000, recursion desired 0x0100, recursion available 0x0080 and a response code of
// 0. The failing rows differ from this by a few bits: 0x0100 lacks the response bit, 0x8183
// carries code 3.
constexpr uint16_t kAnswerFlags = 0x8180;

// Passes the size along, so that a NUL inside the string does not end the copy and hide a
// difference in a comparison.
QByteArray b(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// QTest runs each function here once for every row that its _data partner adds. To add a case, add
// a row; the checks stay in the function without the suffix. The expected results are plain status
// numbers: 0 is success, and the other values depend on the method under test.
class TestVmdnsPrimitives : public QObject {
    Q_OBJECT

private slots:
    void toAscii_data();
    void toAscii();
    void punycodeSamples_data();
    void punycodeSamples();
    void punycodeBigOutput();
    void resolveHost_data();
    void resolveHost();
    void choose_data();
    void choose();
    void parse_data();
    void parse();
    void querySrvVia_data();
    void querySrvVia();
    void vmdnsAnswer_data();
    void vmdnsAnswer();
    void candidates_data();
    void candidates();
};

// The rc column is 0 for a converted name and 2 for one that is refused. The output cell of a
// refused row is left empty and is not compared.
void TestVmdnsPrimitives::toAscii_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QByteArray>("output");
    // The literal is split after \xBC because the following c is a hex digit and would become part
    // of the escape. The label becomes bcher plus the place of U+00FC: (0xFC - 0x80) * 6 + 1 =
    // 745, written as kva. The second label has no byte above 0x7F and keeps its capital E.
    QTest::newRow("only the non-ascii label is lowered and encoded") << QByteArray("B\xC3\xBC" "cher.Example") << 0 << QByteArray("xn--bcher-kva.Example");
    QTest::newRow("ascii label keeps its case") << QByteArray("Game.Example.COM") << 0 << QByteArray("Game.Example.COM");
    // An empty label between two dots is passed through and is no error, just like the one after a
    // trailing dot in the next row.
    QTest::newRow("empty labels stay") << QByteArray("a..b") << 0 << QByteArray("a..b");
    QTest::newRow("trailing dot stays") << QByteArray("example.com.") << 0 << QByteArray("example.com.");
    QTest::newRow("empty name") << QByteArray("") << 0 << QByteArray("");
    QTest::newRow("two-byte sequence") << QByteArray("M\xC3\xBCnchen.de") << 0 << QByteArray("xn--mnchen-3ya.de");
    // U+00C4 must not turn into U+00E4. With one basic letter after it the delta is (0xC4 - 0x80)
    // * 2 = 136, which gives 5da; the small letter would give another ending. The B beside it is
    // still lowered.
    QTest::newRow("non-ascii capitals are not lowered") << QByteArray("\xC3\x84" "B") << 0 << QByteArray("xn--b-5da");
    // The same word in small letters gave 3ya above. Here the letter stays U+00DC, so the delta is
    // (0xDC - 0x80) * 7 + 1 = 645 and the ending is psa, although the basic part mnchen is the
    // same.
    QTest::newRow("ascii capitals lowered inside an encoded label") << QByteArray("M\xC3\x9CNCHEN") << 0 << QByteArray("xn--mnchen-psa");
    QTest::newRow("three-byte sequences") << QByteArray("\xE4\xBB\x96\xE4\xBB\xAC.com") << 0 << QByteArray("xn--8mqxb.com");
    // The longest accepted run is 127 characters; the next row holds the first length that fails.
    // Keep both rows when the limit is touched, since an error of one shows up in just one of
    // them.
    QTest::newRow("127 ascii characters") << QByteArray(127, 'a') << 0 << QByteArray(127, 'a');
    QTest::newRow("128 ascii characters fail") << QByteArray(128, 'a') << 2 << QByteArray();
    // The letter takes two bytes, so 127 of them are 254 bytes. The row below adds one more to
    // reach 128 code points in 256 bytes.
    QByteArray u127;
    for (int i = 0; i < 127; ++i) u127 += "\xC3\xBC";
    QTest::newRow("128th code point fails") << (u127 + "\xC3\xBC") << 2 << QByteArray();
    QTest::newRow("lone C0") << QByteArray("\xC0") << 2 << QByteArray();
    // C1 81 would decode to 0x41, the letter A, which has a one-byte form. Accepting it would give
    // two spellings of one name, so C0 and C1 are refused as lead bytes.
    QTest::newRow("C1 lead") << QByteArray("a\xC1\x81") << 2 << QByteArray();
    // The byte after the lead is the dot, which is no continuation byte. The sequence must not
    // reach across the label's end and swallow it.
    QTest::newRow("lead cut by label end") << QByteArray("ab\xC3.com") << 2 << QByteArray();
    // The three bytes would decode to U+0000, far below U+0800, the first code point that needs
    // three bytes.
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\x80") << 2 << QByteArray();
    // Decodes to 0x110000, the first value after the Unicode range. F4 is a valid lead byte, so
    // the check has to look at the second byte or at the decoded value.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 2 << QByteArray();
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << 2 << QByteArray();
    QTest::newRow("stray continuation") << QByteArray("a\x80") << 2 << QByteArray();
    QTest::newRow("four-byte sequence") << QByteArray("\xF0\x9F\x98\x80") << 0 << QByteArray("xn--e28h");
}

// The method changes the string in place. Its content is compared after a success alone, so these
// rows promise nothing about what a failed call leaves in it.
void TestVmdnsPrimitives::toAscii() {
    QFETCH(QByteArray, input);
    QFETCH(int, rc);
    QFETCH(QByteArray, output);
    std::string name(input.constData(), static_cast<size_t>(input.size()));
    QCOMPARE(VMDNSClient::toAsciiHostName(name), rc);
    if (rc == 0) QCOMPARE(b(name), output);
}

// These rows feed the bare encoder: one list of code points, no splitting at dots and no xn-- in
// front of the result.
void TestVmdnsPrimitives::punycodeSamples_data() {
    QTest::addColumn<QList<uint>>("codePoints");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("Arabic (Egyptian)") << QList<uint>{0x0644, 0x064A, 0x0647, 0x0645, 0x0627, 0x0628, 0x062A, 0x0643, 0x0644,
                                                      0x0645, 0x0648, 0x0634, 0x0639, 0x0631, 0x0628, 0x064A, 0x061F}
                                       << QByteArray("egbpdaj6bu4bxfgehfvwxn");
    QTest::newRow("Chinese (simplified)") << QList<uint>{0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587}
                                          << QByteArray("ihqwcrb4cv8a8dqg056pqjye");
    QTest::newRow("Russian, no case annotation")
        << QList<uint>{0x043F, 0x043E, 0x0447, 0x0435, 0x043C, 0x0443, 0x0436, 0x0435, 0x043E, 0x043D,
                       0x0438, 0x043D, 0x0435, 0x0433, 0x043E, 0x0432, 0x043E, 0x0440, 0x044F, 0x0442,
                       0x043F, 0x043E, 0x0440, 0x0443, 0x0441, 0x0441, 0x043A, 0x0438}
        << QByteArray("b1abfaaepdrnnbgefbadotcwatmq2g4l");
    // The basic characters 3 and B are copied first, then the delimiter, then the digits for the
    // others. B stays a capital here, so the lowering seen in the toAscii rows is not the
    // encoder's work.
    QTest::newRow("mixed basic code points keep their case")
        << QList<uint>{0x0033, 0x5E74, 0x0042, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F} << QByteArray("3B-ww4c5e180e575a65lsy2b");
    // With nothing to encode, the 11 characters are copied and the delimiter still follows them.
    // The output is therefore 12 characters long and ends in two hyphens, one from the input and
    // one from the encoder.
    QList<uint> s;
    for (char c : std::string("-> $1.00 <-")) s << static_cast<uint>(c);
    QTest::newRow("all basic") << s << QByteArray("-> $1.00 <--");
}

void TestVmdnsPrimitives::punycodeSamples() {
    QFETCH(QList<uint>, codePoints);
    QFETCH(QByteArray, encoded);
    std::vector<uint32_t> in(codePoints.begin(), codePoints.end());
    char out[512];
    // Goes in as the room in the buffer and comes back as the number of characters written. The
    // result is built from that count and not from a terminating NUL.
    size_t length = sizeof out;
    // QCOMPARE wants the same type on both sides, hence the cast of the enumerator to int.
    QCOMPARE(punycodeEncode(in.data(), in.size(), out, &length), int(PunycodeSuccess));
    QCOMPARE(QByteArray(out, static_cast<qsizetype>(length)), encoded);
}

// The smallest of the four code points, 0x4E3A, already needs three digits: 19898 leaves 568, then
// 16, which is below the threshold of 26 and ends the number. The other three need at least one
// digit each, so four bytes cannot hold the result.
void TestVmdnsPrimitives::punycodeBigOutput() {
    std::vector<uint32_t> in{0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0};
    char out[4];
    size_t length = sizeof out;
    QCOMPARE(punycodeEncode(in.data(), in.size(), out, &length), int(PunycodeBigOutput));
    std::vector<uint32_t> basic{'a', 'b', 'c'};
    // The variable is set again because the call before may have changed it. The array has four
    // bytes, but the encoder must go by the 3 it is told: abc fills them and abc- would need a
    // fourth.
    length = 3;  // no room left for the delimiter
    QCOMPARE(punycodeEncode(basic.data(), basic.size(), out, &length), int(PunycodeBigOutput));
}

// The first row depends on the machine, whose resolver must map localhost to 127.0.0.1. The last
// two fail in the name conversion, with the same code 2 that toAsciiHostName gives.
void TestVmdnsPrimitives::resolveHost_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("address");
    QTest::newRow("localhost from the hosts file") << QByteArray("localhost") << 0 << QStringLiteral("127.0.0.1");
    QTest::newRow("numeric") << QByteArray("127.0.0.7") << 0 << QStringLiteral("127.0.0.7");
    QTest::newRow("label too long") << (QByteArray(128, 'a') + ".test") << 2 << QString();
    QTest::newRow("bad byte") << QByteArray("\xC0.test") << 2 << QString();
}

// The observer gathers the text of every log line written during the call. The list must be empty
// for the rows that succeed as well as for those that fail.
void TestVmdnsPrimitives::resolveHost() {
    QFETCH(QByteArray, host);
    QFETCH(int, rc);
    QFETCH(QString, address);
    QStringList lines;
    uilog::setObserverForTesting([&](int, const QString& t, const QString&) { lines << t; });
    in_addr a{};
    QCOMPARE(VMDNSClient::resolveHostIPv4(host.toStdString(), a), rc);
    uilog::setObserverForTesting({});
    if (rc == 0) {
        char buf[INET_ADDRSTRLEN];
        // Turns the binary address back into text to compare it. INET_ADDRSTRLEN has room for the
        // longest dotted form and its NUL.
        inet_ntop(AF_INET, &a, buf, sizeof buf);
        QCOMPARE(QString::fromLatin1(buf), address);
    }
    // A name that cannot be converted never reaches getaddrinfo: no line.
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// The draw runs from 0 to 32767 and stands in for a random number, so the weighted choice can be
// checked exactly. The chosen column is an index into the list as given, or -1 when there is
// nothing to choose.
void TestVmdnsPrimitives::choose_data() {
    QTest::addColumn<Pairs>("records");  // priority, weight
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("chosen");
    using R = QList<QPair<int, int>>;
    QTest::newRow("lowest priority only") << R{{20, 0}, {10, 0}, {10, 0}} << 32767 << 1;
    // With a weight sum of zero there is no share to divide by. The first record of the lowest
    // priority is taken whatever the draw is, as the next row shows for the other end of the
    // range.
    QTest::newRow("weights 0/0 draw 0") << R{{10, 0}, {10, 0}} << 0 << 0;
    QTest::newRow("weights 0/0 draw 32767") << R{{10, 0}, {10, 0}} << 32767 << 0;
    QTest::newRow("weights 1/3 draw 0") << R{{10, 1}, {10, 3}} << 0 << 0;
    // The weights add up to 4, so the first record owns a quarter of the 32768 draws: 0 to 8191.
    // The draw 8192 in the next row is the first that falls to the second record.
    QTest::newRow("weights 1/3 draw 8191") << R{{10, 1}, {10, 3}} << 8191 << 0;
    QTest::newRow("weights 1/3 draw 8192") << R{{10, 1}, {10, 3}} << 8192 << 1;
    QTest::newRow("weights 1/3 draw 32767") << R{{10, 1}, {10, 3}} << 32767 << 1;
    // The largest draw must land on the last record, index 5, and not behind it.
    QTest::newRow("six equal weights draw 32767") << R{{5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}} << 32767 << 5;
    QTest::newRow("six equal weights draw 0") << R{{5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}} << 0 << 0;
    // Priority 20 drops out in spite of its weight of 50. The answer is 2, the place in the full
    // list; among the two records kept it would have been 1.
    QTest::newRow("higher priority between kept ones") << R{{10, 1}, {20, 50}, {10, 3}} << 32767 << 2;
    // The best priority so far is 10 until the second record brings 5. What was gathered before
    // must then be dropped with its weight of 9, or the shares would be wrong.
    QTest::newRow("lower priority later empties the list") << R{{10, 9}, {5, 1}, {5, 1}} << 32767 << 2;
    QTest::newRow("empty") << R{} << 0 << -1;
}

// Fills in just what the choice depends on, plus a target that is neither empty nor a single dot.
void TestVmdnsPrimitives::choose() {
    QFETCH(Pairs, records);
    QFETCH(int, draw);
    QFETCH(int, chosen);
    std::vector<SrvRecord> list;
    for (const auto& p : records) {
        SrvRecord r;
        r.priority = static_cast<uint16_t>(p.first);
        r.weight = static_cast<uint16_t>(p.second);
        r.target = "t";
        list.push_back(r);
    }
    QCOMPARE(SrvAnswer::choose(list, draw), chosen);
}

// Failing rows expect 0x0706. An answer without a matching record is no failure here: it gives 0
// and an empty list.
void TestVmdnsPrimitives::parse_data() {
    QTest::addColumn<Bytes>("message");
    QTest::addColumn<unsigned>("rc");
    QTest::addColumn<QStringList>("records");  // "priority weight port target"

    // Writes the header and the question for kOwner; the rows append their records behind it. The
    // answer count is just the number told to the header, so a row can promise more records than
    // it holds.
    auto base = [](uint16_t an, uint16_t id = kId, uint16_t flags = kAnswerFlags) {
        DnsMessage m;
        m.header(id, flags, 1, an).question(kOwner);
        return m;
    };
    QTest::newRow("two records") << base(2).srv(kOwner, 10, 5, 9000, "a.game.test").srv(kOwner, 20, 0, 9001, "b.game.test").bytes
                                 << 0u << QStringList{"10 5 9000 a.game.test", "20 0 9001 b.game.test"};
    // DNS names compare without regard to ASCII letter case, so this record belongs to the
    // question even though its spelling differs.
    QTest::newRow("owner in other letter case") << base(1).srv("_VMX._UDP.Game.Test", 1, 1, 7, "x.test").bytes << 0u
                                                << QStringList{"1 1 7 x.test"};
    {
        DnsMessage m = base(1);
        // A record written by hand: type 33 (SRV), class 1, a lifetime of 60 and 8 bytes of data.
        // These are three 16-bit numbers and a 2-byte pointer to offset 22, where game.test stands
        // inside the question.
        m.name(kOwner).put16(33).put16(1).put32(60).put16(8).put16(1).put16(2).put16(3).pointer(22);
        QTest::newRow("target compressed to the question") << m.bytes << 0u << QStringList{"1 2 3 game.test"};
    }
    // A record under a foreign name is passed over and the reading goes on, so that evil.test does
    // not get into the list and good.test still does.
    QTest::newRow("other owner skipped") << base(2).srv("_vmx._udp.other.test", 1, 0, 1, "evil.test").srv(kOwner, 2, 0, 2, "good.test").bytes
                                         << 0u << QStringList{"2 0 2 good.test"};
    // Type 5 is a CNAME. Its one data byte is skipped by the record's length and not read as SRV
    // data.
    QTest::newRow("other type skipped") << base(2).record(kOwner, 5, {0}).srv(kOwner, 2, 0, 2, "good.test").bytes << 0u
                                        << QStringList{"2 0 2 good.test"};
    QTest::newRow("no answers") << base(0).bytes << 0u << QStringList{};
    // The record itself would match; the id alone differs from kId and makes the whole message
    // fail.
    QTest::newRow("wrong id") << base(1, 0x4321).srv(kOwner, 1, 0, 1, "a.test").bytes << 0x0706u << QStringList{};
    QTest::newRow("not a response") << base(1, kId, 0x0100).srv(kOwner, 1, 0, 1, "a.test").bytes << 0x0706u << QStringList{};
    QTest::newRow("name error") << base(0, kId, 0x8183).bytes << 0x0706u << QStringList{};
    {
        DnsMessage m;
        // Question and record agree with each other but not with the name that was asked for, so
        // the message is no answer to this query.
        m.header(kId, kAnswerFlags, 1, 1).question("_vmx._udp.other.test").srv("_vmx._udp.other.test", 1, 0, 1, "a.test");
        QTest::newRow("other question") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m;
        m.header(kId, kAnswerFlags, 1, 1).question(kOwner, 1).srv(kOwner, 1, 0, 1, "a.test");
        QTest::newRow("question of another type") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m;
        m.header(kId, kAnswerFlags, 0, 1).srv(kOwner, 1, 0, 1, "a.test");
        QTest::newRow("no question") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m;
        m.header(kId, kAnswerFlags, 2, 0).question(kOwner).question(kOwner);
        QTest::newRow("two questions") << m.bytes << 0x0706u << QStringList{};
    }
    // The header promises three records and the message ends after two. The two good ones do not
    // save it: the call fails as a whole.
    QTest::newRow("answer count past the end") << base(3).srv(kOwner, 1, 0, 1, "a.test").srv(kOwner, 1, 0, 1, "b.test").bytes
                                               << 0x0706u << QStringList{};
    {
        DnsMessage m;
        // The answer count of 0 is correct here. The 5 and 5 for the later sections are what the
        // message cannot keep, so those counts matter too although no record is taken from there.
        m.header(kId, kAnswerFlags, 1, 0, 5, 5).question(kOwner);
        QTest::newRow("authority and extra counts past the end") << m.bytes << 0x0706u << QStringList{};
    }
    {
        Bytes cut = base(1).srv(kOwner, 1, 0, 1, "abcdef.test").bytes;
        // Leaves the record five bytes shorter than its length field says.
        cut.resize(cut.size() - 5);
        QTest::newRow("truncated record") << cut << 0x0706u << QStringList{};
    }
    {
        Bytes cut = base(1).bytes;
        // Less than the 12 bytes of a DNS header, so even the counts cannot be read in full.
        cut.resize(7);
        QTest::newRow("truncated header") << cut << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        // Four data bytes hold the priority and the weight; the port and the target are missing.
        m.name(kOwner).put16(33).put16(1).put32(60).put16(4).put16(1).put16(2);
        QTest::newRow("SRV data too short") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        // The present size is the offset at which the next bytes will stand, so the pointer
        // written there names itself. A reader that follows pointers without a limit would not
        // come back.
        const uint16_t self = static_cast<uint16_t>(m.bytes.size());
        m.pointer(self).put16(33).put16(1).put32(60).put16(7).put16(1).put16(2).put16(3).put16(0);
        QTest::newRow("owner pointer loop") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        m.name(kOwner).put16(33).put16(1).put32(60).put16(8).put16(1).put16(2).put16(3);
        // Taken after the three numbers, so it is the offset of the target name itself. The owner
        // is in order here; the loop sits in the record's data.
        const uint16_t self = static_cast<uint16_t>(m.bytes.size());
        m.pointer(self);
        QTest::newRow("target pointer loop") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        m.name(kOwner).put16(33).put16(1).put32(60).put16(8).put16(1).put16(2).put16(3);
        // The first pointer leads forward to the second and that one back to the first. Neither
        // names itself, so a check for a pointer to its own place would not end this ring.
        const uint16_t here = static_cast<uint16_t>(m.bytes.size());
        m.pointer(static_cast<uint16_t>(here + 2));  // points at the pointer that follows, which points back
        m.pointer(here);
        QTest::newRow("two pointers in a ring") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        // 0x3fff is the largest offset the 14 bits of a pointer can hold, 16383, far behind the
        // end of this short message.
        m.name(kOwner).put16(33).put16(1).put32(60).put16(8).put16(1).put16(2).put16(3).pointer(0x3fff);
        QTest::newRow("target pointer past the end") << m.bytes << 0x0706u << QStringList{};
    }
    {
        DnsMessage m = base(1);
        // The length field claims 200 bytes, but 8 follow. It has to be checked against the end of
        // the message before the data is read or skipped.
        m.name(kOwner).put16(33).put16(1).put32(60).put16(200).put16(1).put16(2).put16(3).put16(0);
        QTest::newRow("record length past the end") << m.bytes << 0x0706u << QStringList{};
    }
}

void TestVmdnsPrimitives::parse() {
    QFETCH(Bytes, message);
    QFETCH(unsigned, rc);
    QFETCH(QStringList, records);
    std::vector<SrvRecord> out;
    QCOMPARE(SrvAnswer::parse(message.data(), message.size(), kId, kOwner, out), rc);
    // The list is left unchecked after a failure, so a caller cannot conclude from these rows that
    // it is empty then.
    if (rc != 0) return;
    QStringList got;
    for (const SrvRecord& r : out)
        got << QStringLiteral("%1 %2 %3 %4").arg(r.priority).arg(r.weight).arg(r.port).arg(QString::fromStdString(r.target));
    QCOMPARE(got, records);
}

// Every answer holds two records of equal priority: the target column with weight 1 on port 9000
// and second.test with weight 3 on port 9001. An empty asked cell means that the transport must
// not be called.
void TestVmdnsPrimitives::querySrvVia_data() {
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<int>("reportedLength");  // -2: the message's own length
    QTest::addColumn<bool>("answerUnderAsked");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("draw");
    QTest::addColumn<unsigned>("rc");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("internationalised owner is converted")
        << QByteArray("_vmx._udp.b\xC3\xBC" "cher.test") << QByteArray("_vmx._udp.xn--bcher-kva.test") << -2 << true
        << QByteArray("voice.test") << 0 << 0u << QStringLiteral("voice.test:9000");
    // The largest draw falls into the share of weight 3, as in the choose rows, so the second
    // record wins.
    QTest::newRow("weights 1/3, the draw decides")
        << QByteArray("_vmx._udp.game.test") << QByteArray("_vmx._udp.game.test") << -2 << true << QByteArray("voice.test")
        << 32767 << 0u << QStringLiteral("second.test:9001");
    // The records carry the raw UTF-8 name while the question asks for its xn-- form. None of them
    // matches, and a query without a usable record is an error, unlike in SrvAnswer::parse, where
    // an empty list is a success.
    QTest::newRow("records under the unconverted owner are not the answer")
        << QByteArray("_vmx._udp.b\xC3\xBC" "cher.test") << QByteArray("_vmx._udp.xn--bcher-kva.test") << -2 << false
        << QByteArray("voice.test") << 0 << 0x0706u << QString();
    // The message in the buffer is good and just the returned count is too large. The count must
    // be checked before anything is read by it.
    QTest::newRow("reported length past the buffer") << QByteArray("_vmx._udp.game.test") << QByteArray("_vmx._udp.game.test")
                                                     << 65537 << true << QByteArray("voice.test") << 0 << 0x0706u << QString();
    QTest::newRow("transport failed") << QByteArray("_vmx._udp.game.test") << QByteArray("_vmx._udp.game.test") << -1
                                      << true << QByteArray("voice.test") << 0 << 0x0706u << QString();
    // Draw 0 picks the record with the dot. The query then fails and does not fall back to
    // second.test.
    QTest::newRow("target . means no service") << QByteArray("_vmx._udp.game.test") << QByteArray("_vmx._udp.game.test") << -2
                                               << true << QByteArray(".") << 0 << 0x0706u << QString();
    QTest::newRow("owner that cannot be converted") << QByteArray("_vmx._udp.\xC0") << QByteArray() << -2 << true
                                                    << QByteArray("voice.test") << 0 << 0x0706u << QString();
}

void TestVmdnsPrimitives::querySrvVia() {
    QFETCH(QByteArray, owner);
    QFETCH(QByteArray, asked);
    QFETCH(int, reportedLength);
    QFETCH(bool, answerUnderAsked);
    QFETCH(QByteArray, target);
    QFETCH(int, draw);
    QFETCH(unsigned, rc);
    QFETCH(QString, chosen);
    std::string seen;
    bool called = false;
    // Plays the name server: notes the name it was asked for, writes a complete answer into the
    // caller's buffer and returns its length. A negative return means failure.
    const VMDNSClient::SrvTransport transport = [&](const std::string& ascii, unsigned char* answer, int capacity,
                                                    int& queryId) -> int {
        called = true;
        seen = ascii;
        // The caller learns the query's id through this reference and the header below carries the
        // same one. With different values the answer would be refused for its id.
        queryId = 0x2222;
        const std::string recordOwner = answerUnderAsked ? ascii : owner.toStdString();
        DnsMessage m;
        m.header(0x2222, kAnswerFlags, 1, 2).question(ascii).srv(recordOwner, 1, 1, 9000, target.toStdString())
            .srv(recordOwner, 1, 3, 9001, "second.test");
        if (static_cast<int>(m.bytes.size()) > capacity) return -1;
        std::memcpy(answer, m.bytes.data(), m.bytes.size());
        return reportedLength == -2 ? static_cast<int>(m.bytes.size()) : reportedLength;
    };
    std::string t;
    uint16_t port = 0;
    QCOMPARE(VMDNSClient::querySrvRecordVia(owner.toStdString(), t, port, transport, [draw] { return draw; }), rc);
    // For an owner that cannot be converted the failure has to come before the transport is used.
    if (!asked.isEmpty()) QCOMPARE(b(seen), asked);
    else QVERIFY(!called);
    if (rc == 0) QCOMPARE(QString::fromStdString(t) + QLatin1Char(':') + QString::number(port), chosen);
}

// The port the lookup was started with is 5000 in every row, the value that $PORT stands for. An
// answer that names no port gives 9987 instead. Status 1 covers the 404 answer and a port that
// cannot be read, status 2 an answer that is refused or missing.
void TestVmdnsPrimitives::vmdnsAnswer_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<unsigned>("status");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("unusable");
    QTest::newRow("address and port") << QByteArray("1.2.3.4:9000") << 0u << QByteArray("1.2.3.4") << 9000 << false;
    QTest::newRow("address only") << QByteArray("1.2.3.4") << 0u << QByteArray("1.2.3.4") << 9987 << false;
    QTest::newRow("$PORT") << QByteArray("1.2.3.4:$PORT") << 0u << QByteArray("1.2.3.4") << 5000 << false;
    QTest::newRow("404") << QByteArray("404") << 1u << QByteArray() << 0 << false;
    // Only the exact text 404 means not found; a longer text that begins with it is taken as an
    // address.
    QTest::newRow("4040 is an address") << QByteArray("4040") << 0u << QByteArray("4040") << 9987 << false;
    QTest::newRow("port no number") << QByteArray("1.2.3.4:abc") << 1u << QByteArray() << 0 << false;
    // The line end keeps the text from being equal to $PORT. It is then read as a number, and that
    // fails at the dollar sign.
    QTest::newRow("$PORT and a line end") << QByteArray("1.2.3.4:$PORT\n") << 1u << QByteArray() << 0 << false;
    // Leading space is skipped and the reading stops at the first character that is no digit, so
    // 42 is left over from the text.
    QTest::newRow("port read like a stream") << QByteArray("1.2.3.4: 42x") << 0u << QByteArray("1.2.3.4") << 42 << false;
    // The number does not fit an int, whose largest value is 2147483647 on the usual platforms. It
    // counts as no port and is not cut down to some other one.
    QTest::newRow("port overflow") << QByteArray("1.2.3.4:99999999999") << 1u << QByteArray() << 0 << false;
    QTest::newRow("line end in the address") << QByteArray("1.2.3.4\r\n") << 2u << QByteArray() << 0 << true;
    // The length is given because the constructor would otherwise stop at the NUL: 7 characters,
    // the NUL and 5 more make 13.
    QTest::newRow("NUL in the address") << QByteArray("1.2.3.4\0:9000", 13) << 2u << QByteArray() << 0 << true;
    QTest::newRow("DEL in the address") << QByteArray("1.2\x7f.4") << 2u << QByteArray() << 0 << true;
    QTest::newRow("empty address") << QByteArray(":9000") << 2u << QByteArray() << 0 << true;
    // 1024 bytes are the longest answer taken; one more in the next row makes it unusable.
    QTest::newRow("1024 bytes") << QByteArray(1024, 'a') << 0u << QByteArray(1024, 'a') << 9987 << false;
    QTest::newRow("1025 bytes") << QByteArray(1025, 'a') << 2u << QByteArray() << 0 << true;
    // An empty answer has the same status as a refused one, but the flag stays false: nothing
    // arrived, so there is nothing to call unusable.
    QTest::newRow("nothing") << QByteArray() << 2u << QByteArray() << 0 << false;
}

// All four fields are compared in failing rows too, so a failure must leave the address empty and
// the port at 0.
void TestVmdnsPrimitives::vmdnsAnswer() {
    QFETCH(QByteArray, answer);
    QFETCH(unsigned, status);
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(bool, unusable);
    const auto a = VMDNSClient::interpretVmdnsAnswer(std::string(answer.constData(), static_cast<size_t>(answer.size())), 5000);
    QCOMPARE(a.status, status);
    QCOMPARE(b(a.address), address);
    QCOMPARE(a.port, port);
    QCOMPARE(a.unusable, unusable);
}

// The order of the lists counts: the shortest domain comes first and each further one adds a label
// on the left.
void TestVmdnsPrimitives::candidates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("domains");
    QTest::newRow("three labels") << "a.b.example.com" << QStringList{"example.com", "b.example.com", "a.b.example.com"};
    // With a known top-level domain the list starts at two labels and ends after three entries, so
    // w and v are not reached.
    QTest::newRow("at most three suffixes") << "v.w.x.y.example.com" << QStringList{"example.com", "y.example.com", "x.y.example.com"};
    QTest::newRow("unknown top-level domain") << "myhost.lan" << QStringList{"lan", "myhost.lan"};
    QTest::newRow("server.lan") << "server.lan" << QStringList{"lan", "server.lan"};
    QTest::newRow("single candidate") << "example.com" << QStringList{"example.com"};
    QTest::newRow("no dot") << "myhost" << QStringList{"myhost"};
    // For an unknown top-level domain that label itself comes first and up to three longer names
    // follow, which makes four.
    QTest::newRow("unknown tld, four candidates") << "a.b.c.lan" << QStringList{"lan", "c.lan", "b.c.lan", "a.b.c.lan"};
    // The empty label before the leading dot counts like any other and gives a second candidate
    // that begins with the dot.
    QTest::newRow("leading dot") << ".example.com" << QStringList{"example.com", ".example.com"};
    // The xn-- form is found among the known top-level domains, so it is not a candidate by
    // itself, as lan is.
    QTest::newRow("idn tld in the table") << "x.xn--p1ai" << QStringList{"x.xn--p1ai"};
}

void TestVmdnsPrimitives::candidates() {
    QFETCH(QString, name);
    QFETCH(QStringList, domains);
    VMDNSClient client;
    QStringList got;
    for (const std::string& d : client.candidateDomains(name.toStdString())) got << QString::fromStdString(d);
    QCOMPARE(got, domains);
}

// Creates a QCoreApplication without any GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVmdnsPrimitives)
#include "tst_vmdnsprimitives.moc"
