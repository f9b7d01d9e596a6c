// The loopback server's own wire code against bytes worked out by hand (or
// with an independent tool) from the protocol's rules, so that a fault the
// server shares with the client cannot pass the end-to-end tests.
#include "servercommand.h"
#include "serverwire.h"

#include "common/cpu_aes.h"
#include "common/transportconstants.h"

#include <tomcrypt.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;

namespace {
// Takes ints so that plain hex literals and uint8_t variables can be mixed in one list; the cast
// keeps the low eight bits of each.
Bytes bytesOf(std::initializer_list<int> l)
{
    Bytes b;
    for (int v : l)
        b.push_back(uint8_t(v));
    return b;
}
// The first argument is taken by value, so kMagic can be passed again and again without growing.
Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Bytes kMagic = bytesOf({0x56, 0x4d, 0x58, 0x49, 0x4e, 0x49, 0x54, 0x31}); // "VMXINIT1"
// The known answers for keyNonce, plainTag and the sealed packets were worked out from exactly
// these 20 bytes; changing one means working out all those expectations again.
const Seed kSeed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
} // namespace

TEST(ServerCommandText, EscapeTable)
{
    struct Case {
        std::string plain, escaped;
    } cases[] = {
        {"a b|c/d\\e", "a\\sb\\pc\\/d\\\\e"},
        {std::string("\a\b\f\n\r\t\v"), "\\a\\b\\f\\n\\r\\t\\v"},
        {"plain", "plain"},
        {"", ""},
        {"ab+/cd==", "ab+\\/cd=="}, // base64 as it travels in alpha/omega
    };
    // Each row runs in both directions, so the table also proves that unescaping undoes escaping
    // for these texts.
    for (const Case &c : cases) {
        EXPECT_EQ(escapeText(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(unescapeText(c.escaped), c.plain) << c.escaped;
    }
    // A backslash with nothing after it is dropped instead of reading past the end.
    EXPECT_EQ(unescapeText("abc\\"), "abc");
    // A letter with no escape meaning stands for itself, and the match is case-sensitive: "\S"
    // gives "S", not the space that "\s" gives.
    EXPECT_EQ(unescapeText("\\x"), "x");
    EXPECT_EQ(unescapeText("\\S"), "S");
    // A backslash before a non-ASCII byte swallows both. The literal is split in two because
    // "\xe4b" would be read as one longer hex escape.
    EXPECT_EQ(unescapeText(std::string("a\\\xe4" "b")), "ab");
}

TEST(ServerCommandText, ParsesNameRecordsAndRepeatedKeys)
{
    ServerCommand c = ServerCommand::parse(
        "clientupdate client_nickname=a\\sb return_code=1 return_code=__3_1|clid=4 flag");
    EXPECT_EQ(c.name, "clientupdate");
    ASSERT_EQ(c.records.size(), 2u);
    // Without an index, get reads record 0; the second argument picks a later record, counted from
    // 0.
    EXPECT_EQ(c.get("client_nickname"), "a b");
    // A repeated key keeps each of its values, in the order they came.
    EXPECT_EQ(c.getAll("return_code"), (std::vector<std::string>{"1", "__3_1"}));
    EXPECT_EQ(c.get("clid", 1), "4");
    // A key without "=" counts as present with an empty value, so has is what tells it from a
    // missing key, as the check on "clid" in record 0 shows.
    EXPECT_TRUE(c.has("flag", 1));
    EXPECT_EQ(c.get("flag", 1), "");
    EXPECT_FALSE(c.has("clid", 0));

    ServerCommand empty = ServerCommand::parse("channellistfinished");
    EXPECT_EQ(empty.name, "channellistfinished");
    // A command with no parameters still has one record, an empty one, so record 0 can be read
    // without a check.
    EXPECT_EQ(empty.records.size(), 1u);
    EXPECT_TRUE(empty.records[0].empty());
}

// Numbers a test client sends are read strictly: anything but plain
// digits that fit 64 bits is no number, never a wrapped or partial one.
TEST(ServerCommandText, UnsignedValues)
{
    // b is 2^64 - 1, the largest value that fits. c has just as many digits and is one greater, so
    // counting digits is not enough to refuse it.
    ServerCommand c = ServerCommand::parse("x a=0 b=18446744073709551615 c=18446744073709551616 d=-1 e= f=12x g "
                                           "h=000000000000000000007 i=99999999999999999999|a=5");
    EXPECT_EQ(c.getUnsigned("a"), 0u);
    EXPECT_EQ(c.getUnsigned("b"), UINT64_MAX);
    EXPECT_EQ(c.getUnsigned("c"), std::nullopt); // one past 64 bits
    EXPECT_EQ(c.getUnsigned("d"), std::nullopt);
    EXPECT_EQ(c.getUnsigned("e"), std::nullopt);
    EXPECT_EQ(c.getUnsigned("f"), std::nullopt);
    EXPECT_EQ(c.getUnsigned("g"), std::nullopt); // a bare key
    // The value would be 7, but leading zeros count towards the length and 21 digits are more than
    // any 64-bit number needs.
    EXPECT_EQ(c.getUnsigned("h"), std::nullopt); // 21 digits
    EXPECT_EQ(c.getUnsigned("i"), std::nullopt);
    EXPECT_EQ(c.getUnsigned("missing"), std::nullopt);
    EXPECT_EQ(c.getUnsigned("a", 1), 5u);
    // There are only records 0 and 1; an index past the end gives no value, just as a missing key
    // does.
    EXPECT_EQ(c.getUnsigned("a", 2), std::nullopt);
}

TEST(ServerCommandText, WriterEscapesValuesAndSeparatesRecords)
{
    CommandText t("notifycliententerview");
    t.add("cfid", 0LL).add("ctid", 1LL).add("clid", 2LL).add("client_nickname", "a b");
    // nextRecord writes "|" with no space on either side, and addKey writes a key without "=", the
    // form that parse reads back as a bare flag.
    t.nextRecord().add("clid", 3LL).addKey("client_flag");
    EXPECT_EQ(t.str(),
              "notifycliententerview cfid=0 ctid=1 clid=2 client_nickname=a\\sb|clid=3 client_flag");
}

TEST(ServerInitPackets, Step1IsExactly32Bytes)
{
    std::array<uint8_t, 20> cookie{};
    for (int i = 0; i < 20; ++i)
        cookie[i] = uint8_t(0xa0 + i);
    // Eight bytes of magic, packet id 1 in two bytes, type byte 0x08, step 1, then the cookie: 8 +
    // 2 + 1 + 1 + 20 = 32.
    Bytes expect = concat(kMagic, bytesOf({0x00, 0x01, 0x08, 0x01, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4,
                                           0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad,
                                           0xae, 0xaf, 0xb0, 0xb1, 0xb2, 0xb3}));
    EXPECT_EQ(initStep1(1, cookie), expect);
}

TEST(ServerInitPackets, PuzzleLayoutIs244Bytes)
{
    std::array<uint8_t, 64> x{}, n{};
    std::array<uint8_t, 100> data{};
    // Each field gets its own fill byte, so a field that is swapped or shifted shows at its edges.
    // The edges follow from the sizes: header 0..11, x 12..75, n 76..139, level 140..143, data
    // 144..243.
    x.fill(0x11);
    n.fill(0x22);
    data.fill(0x33);
    // Steps 3 and 5 share one layout and differ in byte 11 alone.
    for (uint8_t step : {uint8_t(3), uint8_t(5)}) {
        Bytes p = initPuzzle(step, 0x0203, x, n, -2, data);
        ASSERT_EQ(p.size(), 244u);
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 12),
                  concat(kMagic, bytesOf({0x02, 0x03, 0x08, step})));
        EXPECT_EQ(p[12], 0x11);
        EXPECT_EQ(p[75], 0x11);
        EXPECT_EQ(p[76], 0x22);
        EXPECT_EQ(p[139], 0x22);
        // Level -2 as a signed 32-bit number, big-endian.
        EXPECT_EQ(Bytes(p.begin() + 140, p.begin() + 144), bytesOf({0xff, 0xff, 0xff, 0xfe}));
        EXPECT_EQ(p[144], 0x33);
        EXPECT_EQ(p[243], 0x33);
    }
}

TEST(ServerInitPackets, ErrorReportCarriesStatus)
{
    // After the magic come the packet id, type byte 0x48 and the step; the status 0x0405 is
    // widened to four big-endian bytes.
    Bytes expect = concat(kMagic, bytesOf({0x00, 0x05, 0x48, 0x05, 0x00, 0x00, 0x04, 0x05}));
    EXPECT_EQ(initError(5, 5, 0x0405), expect);
}

TEST(ServerInitPackets, ClientInitHeaderChecks)
{
    // Step 0 as a client sends it: magic, pid 101, client id 0, 0x88, version 1, step 0.
    Bytes step0 = concat(kMagic, bytesOf({0x00, 0x65, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00, 0x01,
                                          0x00}));
    // The header takes 8 + 2 + 2 + 1 + 4 + 1 = 18 bytes, so growing the packet to 34 leaves 16
    // bytes of 0xee as the step's data.
    step0.resize(34, 0xee);
    auto ok = parseClientInit(step0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->version, 1u);
    EXPECT_EQ(ok->step, 0);
    EXPECT_EQ(ok->data, Bytes(16, 0xee));

    struct Case {
        const char *what;
        size_t offset;
        uint8_t value;
    } bad[] = {
        {"magic", 7, '2'},   {"packet id", 9, 0x66}, {"client id", 11, 0x01},
        {"type byte", 12, 0x08},
    };
    for (const Case &c : bad) {
        // A fresh copy for each row keeps exactly one field wrong at a time, so a refusal can be
        // pinned on that field.
        Bytes b = step0;
        b[c.offset] = c.value;
        EXPECT_FALSE(parseClientInit(b)) << c.what;
    }
    EXPECT_FALSE(parseClientInit(ByteView(step0.data(), 17))) << "shorter than 18";
    // A bare header is enough: 18 bytes parse, with no data behind them.
    EXPECT_TRUE(parseClientInit(ByteView(step0.data(), 18)));
}

TEST(ServerProtection, KeyNonceKnownAnswers)
{
    // SHA-256 over direction, type, generation (big-endian) and the seed; then
    // the packet id XORed into key bytes 0 and 1.
    KeyNonce s2c = {0x2c, 0x8b, 0xc4, 0xef, 0x4d, 0x91, 0x67, 0x4e, 0x6e, 0x96, 0x55,
                    0x6e, 0x3d, 0xd7, 0x6e, 0x5d, 0x79, 0x4e, 0x64, 0x3d, 0xf8, 0xc7,
                    0x5b, 0x95, 0x76, 0xb8, 0x29, 0x1a, 0xf4, 0x16, 0x1b, 0x46};
    // Same inputs as the one above except for the direction, which alone changes the whole hash.
    KeyNonce c2s = {0x18, 0x18, 0x46, 0xe6, 0x0d, 0xf4, 0x1b, 0x89, 0x8b, 0x98, 0xe7,
                    0xd6, 0x8b, 0xb4, 0xf7, 0x73, 0x3a, 0xf0, 0xc7, 0xa7, 0x81, 0xf7,
                    0x50, 0xaa, 0xf1, 0x59, 0x7f, 0xf1, 0xa2, 0x01, 0xf3, 0x65};
    KeyNonce ackGen2 = {0xeb, 0xb0, 0x1c, 0x33, 0xb4, 0xa6, 0x71, 0x0f, 0x06, 0x12, 0x77,
                        0x52, 0x3e, 0x72, 0x83, 0xec, 0x4a, 0x5e, 0xca, 0x3b, 0x7f, 0xf6,
                        0xd3, 0xee, 0x3c, 0xe8, 0x07, 0x55, 0x75, 0x83, 0xe5, 0xa5};
    EXPECT_EQ(keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1), s2c);
    EXPECT_EQ(keyNonce(kDirectionToServer, kCommand, 0, kSeed, 1), c2s);
    // Both bytes of packet id 0x1234 are non-zero, so this answer covers the XOR into key byte 0
    // as well as byte 1; with id 1 the high byte changes nothing.
    EXPECT_EQ(keyNonce(kDirectionToClient, kAck, 2, kSeed, 0x1234), ackGen2);

    // Neighbouring ids differ only in the first two key bytes.
    KeyNonce a = keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1);
    KeyNonce b = keyNonce(kDirectionToClient, kCommand, 0, kSeed, 2);
    // Ids 1 and 2 differ only in their low byte (1 ^ 2 = 3), so just one of the two key bytes
    // changes; the OR accepts a change in either.
    EXPECT_NE((a[0] ^ b[0]) | (a[1] ^ b[1]), 0);
    EXPECT_TRUE(std::equal(a.begin() + 2, a.end(), b.begin() + 2));
}

TEST(ServerProtection, SeedAndPlainTagKnownAnswers)
{
    // The three inputs are filled with byte ranges that do not overlap (0..9, 10..19, 0x20..0x3f),
    // so mixing up alpha and beta would give another seed.
    Bytes alpha(10), beta(10), secret(32);
    for (int i = 0; i < 10; ++i) {
        alpha[i] = uint8_t(i);
        beta[i] = uint8_t(10 + i);
    }
    for (int i = 0; i < 32; ++i)
        secret[i] = uint8_t(0x20 + i);
    Seed expect = {0x95, 0x03, 0x73, 0x19, 0x5f, 0x61, 0x6e, 0xa7, 0x48, 0x04,
                   0x03, 0x5f, 0x8c, 0x5c, 0x53, 0x99, 0x00, 0xe2, 0x35, 0xbf};
    EXPECT_EQ(makeSeed(alpha, beta, secret), expect);
    // This tag is taken from kSeed, not from the seed made just above, so the two checks fail
    // independently.
    EXPECT_EQ(plainTag(kSeed), (Tag{0x05, 0x67, 0x0b, 0x9c, 0x09, 0xf7, 0x94, 0x06}));
}

TEST(ServerProtection, SealedServerCommandKnownAnswer)
{
    // COMMAND, packet id 1, generation 0, payload "initserver".
    std::string text = "initserver";
    // The server header is 11 bytes: an 8-byte tag that sealing fills in, the packet id in two
    // bytes and the type byte. The payload starts at 11 and keeps its length when encrypted,
    // giving 11 + 10 = 21 bytes.
    Bytes p = serverPacket(kCommand, 1, Bytes(text.begin(), text.end()));
    sealServerPacket(p, keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1));
    EXPECT_EQ(p, bytesOf({0x48, 0x02, 0x2b, 0xab, 0x40, 0x4c, 0xab, 0x85, 0x00, 0x01, 0x02,
                          0x50, 0x8f, 0x7a, 0x88, 0xec, 0x3c, 0x4e, 0xad, 0x03, 0x0a}));

    // The associated data is bytes 8..10: any change there breaks the tag.
    for (size_t off : {size_t(8), size_t(9), size_t(10), size_t(11)}) {
        // Opening decrypts in place, so each attempt works on its own copy of the sealed packet.
        // Offset 11 is the first ciphertext byte, which the tag covers too.
        Bytes q = p;
        q[off] ^= 0x01;
        EXPECT_FALSE(openServerPacket(q, keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1)))
            << off;
    }
    Bytes q = p;
    ASSERT_TRUE(openServerPacket(q, keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1)));
    EXPECT_EQ(std::string(q.begin() + 11, q.end()), text);
}

TEST(ServerProtection, FixedKeyFirstCommandKnownAnswer)
{
    // The 32 bytes both peers share: "vmx3:first-cmd:k" then "vmx3:first-cmd:n".
    KeyNonce fixed{};
    // Each half is 16 characters, key first and then nonce; copying exactly 32 bytes leaves out
    // the literal's terminating zero.
    std::memcpy(fixed.data(), "vmx3:first-cmd:kvmx3:first-cmd:n", 32);
    ASSERT_TRUE(std::equal(fixed.begin(), fixed.end(),
                           transportconstants::FIXED_KEY_NONCE.begin()));
    std::string text = "initivexpand";
    Bytes p = serverPacket(kCommand, 0, Bytes(text.begin(), text.end()));
    // The fixed bytes are used directly, without keyNonce: no seed goes into them.
    sealServerPacket(p, fixed);
    EXPECT_EQ(p, bytesOf({0x8f, 0x51, 0x0a, 0x45, 0xa4, 0xed, 0x5e, 0xf7, 0x00, 0x00, 0x02, 0x47,
                          0x69, 0x59, 0xe0, 0x53, 0x98, 0x40, 0x6f, 0x1a, 0xd0, 0xe3, 0xd5}));
}

TEST(ServerProtection, OpensClientCommandKnownAnswer)
{
    // A client COMMAND, packet id 1, client id 0, type byte 0x22, "clientinit":
    // associated data bytes 8..12, ciphertext from 13.
    Bytes wireBytes = bytesOf({0xb8, 0x36, 0x1e, 0x2f, 0xbb, 0xbb, 0xb6, 0x58, 0x00, 0x01, 0x00,
                               0x00, 0x22, 0x2a, 0xd6, 0xd8, 0xbc, 0xe9, 0xbd, 0x1a, 0x65, 0x71,
                               0xc7});
    KeyNonce kn = keyNonce(kDirectionToServer, kCommand, 0, kSeed, 1);
    Bytes p = wireBytes;
    ASSERT_TRUE(openClientPacket(p, kn));
    EXPECT_EQ(std::string(p.begin() + 13, p.end()), "clientinit");
    // Flips the top bit of each associated byte in turn: packet id (8, 9), client id (10, 11) and
    // type byte (12). The client header is two bytes longer than the server's because it carries
    // the client id.
    for (size_t off = 8; off < 13; ++off) {
        Bytes q = wireBytes;
        q[off] ^= 0x80;
        EXPECT_FALSE(openClientPacket(q, kn)) << off;
    }
    // The wrong direction byte gives a key that does not verify.
    Bytes r = wireBytes;
    EXPECT_FALSE(openClientPacket(r, keyNonce(kDirectionToClient, kCommand, 0, kSeed, 1)));

    // And the server's stand-in client seals to the same bytes.
    std::string text = "clientinit";
    Bytes c = clientPacket(0x22, 1, 0, Bytes(text.begin(), text.end()));
    sealClientPacket(c, kn);
    EXPECT_EQ(c, wireBytes);
}

TEST(ServerPuzzle, AnswersAgainstIndependentArithmetic)
{
    std::array<uint8_t, 64> n{}, x{};
    n.fill(0x5a);
    n[0] = 0xc3;
    n[63] = 0x97;
    // x begins with 0x12 and n with 0xc3, so x is already below the modulus and comes back
    // unchanged when nothing is squared.
    x.fill(0x12);
    struct Case {
        int32_t level;
        std::array<uint8_t, 4> head, tail; // first and last four bytes of y
    } cases[] = {
        {0, {0x12, 0x12, 0x12, 0x12}, {0x12, 0x12, 0x12, 0x12}},
        {-5, {0x12, 0x12, 0x12, 0x12}, {0x12, 0x12, 0x12, 0x12}}, // no squaring
        {1, {0x1a, 0x50, 0x35, 0x91}, {0x90, 0x50, 0x35, 0xba}},
        {10, {0x06, 0x1b, 0x51, 0xc7}, {0x6a, 0x27, 0x3c, 0x1a}},
        {1000, {0x1a, 0x07, 0x48, 0x1f}, {0xa8, 0xc1, 0x89, 0x7b}},
    };
    for (const Case &c : cases) {
        // The level is the number of squarings: y = x^(2^level) mod n. Level 0 and negative levels
        // square nothing and still give an answer, not a failure.
        auto y = puzzleAnswer(x, n, c.level);
        ASSERT_TRUE(y) << c.level;
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), y->begin())) << c.level;
        EXPECT_TRUE(std::equal(c.tail.begin(), c.tail.end(), y->end() - 4)) << c.level;
    }

    // 2^(2^3) mod 11 = 3, left-padded to 64 bytes.
    std::array<uint8_t, 64> small{}, two{};
    // The numbers are big-endian, so a small value sits in the last byte. Three squarings of 2
    // modulo 11 go 4, then 16 = 5, then 25 = 3.
    small[63] = 0x0b;
    two[63] = 0x02;
    auto y = puzzleAnswer(two, small, 3);
    ASSERT_TRUE(y);
    std::array<uint8_t, 64> expect{};
    expect[63] = 0x03;
    EXPECT_EQ(*y, expect);

    EXPECT_FALSE(puzzleAnswer(x, std::array<uint8_t, 64>{}, 3)) << "zero modulus";
}

TEST(ServerPuzzle, GeneratedModulusIsOdd512Bit)
{
    // Several rounds, since a single puzzle could have the right top or low bit by chance.
    for (int i = 0; i < 8; ++i) {
        std::array<uint8_t, 64> x{}, n{};
        makePuzzle(x, n);
        EXPECT_TRUE(n[0] & 0x80);
        EXPECT_TRUE(n[63] & 0x01);
        // Arrays compare byte by byte from the front, which for big-endian numbers of equal length
        // is numeric order: x must lie below the modulus.
        EXPECT_LT(x, n);
    }
}

TEST(ServerKeyAgreement, BothSidesDeriveTheSameSecret)
{
    ServerKey a, b;
    // The public export is a short DER record of about 78 bytes; its integers
    // grow by a pad byte when their top bit is set.
    auto raw = unbase64(a.publicText());
    ASSERT_TRUE(raw);
    EXPECT_GE(raw->size(), 76u);
    EXPECT_LE(raw->size(), 81u);
    auto ab = a.sharedSecret(b.publicText());
    auto ba = b.sharedSecret(a.publicText());
    // Both results must exist before they are dereferenced below.
    ASSERT_TRUE(ab && ba);
    EXPECT_EQ(ab->size(), 32u);
    EXPECT_EQ(*ab, *ba);

    EXPECT_FALSE(a.sharedSecret("")) << "empty";
    EXPECT_FALSE(a.sharedSecret("!!!!")) << "not base64";
    // This text decodes to 78 bytes, a believable length for a key, so the refusal has to come
    // from reading the key and not from the base64 step.
    EXPECT_FALSE(a.sharedSecret(base64(Bytes(78, 0x01)))) << "not a key";
}

TEST(ServerCrypto, TheProgramsOwnAesChoiceIsTheRegisteredOne)
{
    // LibTomCrypt keeps one "rijndael" for the whole process: the server must
    // leave that choice (hardware or software AES) to the program's set-up.
    ensureCrypto();
    // The search gives -1 when nothing is registered, so it must follow ensureCrypto, and the
    // index has to be checked before it is used on cipher_descriptor.
    int idx = find_cipher("rijndael");
    ASSERT_GE(idx, 0);
    // Descriptors registered under the same name are told apart by their function pointers, so
    // those are compared and not the name.
    EXPECT_EQ(cipher_descriptor[idx].setup, selectedAesDescriptor().setup);
    EXPECT_EQ(cipher_descriptor[idx].ecb_encrypt, selectedAesDescriptor().ecb_encrypt);
    EXPECT_GE(find_hash("sha1"), 0);
    EXPECT_GE(find_prng("sprng"), 0);
}
