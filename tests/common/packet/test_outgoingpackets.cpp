// Outgoing packets byte for byte: every form the client sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/packet/outgoingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/packet/outgoingvoicepacket.h"
#include "common/transportconstants.h"

namespace {
// Copies getPacketSize() bytes from getData(), so the 13 header bytes are part of what is
// compared, and the copy stays valid after the packet is gone.
std::vector<uint8_t> bytes(const OutgoingPacket& p) { return {p.getData(), p.getData() + p.getPacketSize()}; }
// Counting bytes make shifted or dropped data show up in a comparison. A value past 0xFF wraps to
// 0; seq(100, 0x40) runs from 0x40 to 0xA3 without a repeat.
std::vector<uint8_t> seq(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(start + i);
    return v;
}
}  // namespace

// In the goldens the packet id sits at bytes 8 and 9, the client id at 10 and 11, and the type
// byte at 12, with the type in its low four bits and flags above. ACK is type 6, so 0x86 is the
// plain form and 0x06 the one still to be encrypted. The answered id follows from byte 13, high
// byte first: 0x1234 gives 0x12, 0x34.
TEST(OutgoingPacket, AnswerPingAndInitGoldens) {
    struct Case {
        const char* name;
        std::vector<uint8_t> got;
        std::vector<uint8_t> expected;
    };
    const uint8_t step1Cookie[20] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
                                     0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3};
    const uint8_t zero16[16] = {};
    // INIT1 has fixed text in the first 8 bytes, where the other forms have zeros, then packet id
    // 0x0065, client id 0 and type byte 0x88. Four version bytes follow, and the step is the last
    // byte, at index 17.
    std::vector<uint8_t> init0 = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x65, 0x00, 0x00, 0x88,
                                  // version: 1700000000 - 1356998400 = 343001600 = 0x1471CA00
                                  0x14, 0x71, 0xCA, 0x00, 0x00};
    // The 18 bytes above plus the 16 zero bytes of zero16 make 34.
    init0.resize(34, 0);
    std::vector<uint8_t> init2 = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x65, 0x00, 0x00, 0x88,
                                  0x14, 0x71, 0xCA, 0x00, 0x02};
    init2.insert(init2.end(), step1Cookie, step1Cookie + 20);
    // Selects the createAnswer overload that takes an address: its packet has client id 0 and
    // leaves the 0x80 bit clear.
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    const std::vector<Case> cases = {
        {"ACK plain", bytes(*OutgoingPacket::createAnswer(ACK, 0x1234, 0x0005, true)),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x86, 0x12, 0x34}},
        {"ACK_LOW plain", bytes(*OutgoingPacket::createAnswer(ACK_LOW, 7, 0x0102, true)),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x87, 0x00, 0x07}},
        {"PONG plain", bytes(*OutgoingPacket::createAnswer(PONG, 0xFFFF, 9, true)),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x09, 0x85, 0xFF, 0xFF}},
        {"handshake ACK (to be encrypted)", bytes(*OutgoingPacket::createAnswer(ACK, 3, dest)),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x06, 0x00, 0x03}},
        {"PING", bytes(*OutgoingPacket::createPing(0x0A0B, true)),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B, 0x84}},
        {"INIT1 step 0", bytes(*OutgoingPacket::createInit(0, 0, zero16, 16)), init0},
        {"INIT1 step 2", bytes(*OutgoingPacket::createInit(0, 2, step1Cookie, 20)), init2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(OutgoingPacket, VersionFieldRules) {
    EXPECT_EQ(transportconstants::clientVersionField(1356998400ULL + 42), 42u);
    // 5680278000 - 1356998400 = 4323279600 no longer fits 32 bits. The field must then be 1;
    // cutting off the high bits would give 28312304 instead.
    EXPECT_EQ(transportconstants::clientVersionField(5680278000ULL), 1u);
}

TEST(OutgoingPacket, InitStepAndSize) {
    const uint8_t zero16[16] = {};
    auto p = OutgoingPacket::createInit(0, 0, zero16, 16);
    // 13 header bytes + 4 version bytes + 1 step byte + 16 data bytes = 34.
    EXPECT_EQ(p->getPacketSize(), 34u);
    EXPECT_EQ(p->getTypeByte(), 0x88);
    EXPECT_EQ(p->getInitStep(), 0);
}

TEST(OutgoingResendingPacket, CommandGolden) {
    OutgoingResendingPacket c("clientinit", 5);
    c.setPacketID(0x0102);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x00, 0x05, 0x22,
                                           'c', 'l', 'i', 'e', 'n', 't', 'i', 'n', 'i', 't'};
    EXPECT_EQ(bytes(c), expected);
    OutgoingResendingPacket low("x y", 1, COMMAND_LOW);
    // COMMAND_LOW is type 3 and gets the same 0x20 bit as the default COMMAND, whose type byte
    // above is 0x22.
    EXPECT_EQ(low.getTypeByte(), 0x23);
}

TEST(OutgoingResendingPacket, SplitSizes) {
    struct Case {
        uint32_t payload;
        std::vector<uint32_t> fragments;
    };
    // A fragment holds at most 487 payload bytes, 500 less the header. When the last one would get
    // only 1 or 2 bytes, the fragment before it gives up 2: 488 would split into 487 and 1, so it
    // becomes 485 and 3, while 490 leaves 3 and needs no shift.
    const std::vector<Case> cases = {
        {488, {485, 3}}, {489, {485, 4}}, {490, {487, 3}}, {974, {487, 487}}, {975, {487, 485, 3}},
    };
    for (const auto& c : cases) {
        OutgoingResendingPacket p(std::string(c.payload, 'q'), 1);
        auto parts = p.split();
        ASSERT_EQ(parts.size(), c.fragments.size()) << c.payload;
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i]->getPacketSize() - 13, c.fragments[i]) << c.payload << " #" << i;
    }
    // Cutting at 487 would leave 2 bytes at the end, so the middle fragment, not the first,
    // shrinks to 485 and the last gets 4.
    OutgoingResendingPacket p(std::string(976, 'q'), 1);
    auto parts = p.split();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2]->getPacketSize() - 13, 4u);
    EXPECT_EQ(parts[1]->getPacketSize() - 13, 485u);
}

TEST(OutgoingResendingPacket, SplitFlagsMarksAndPayload) {
    // The alphabet does not repeat at fragment length, so fragments joined in the wrong order
    // would not give the text back: the second starts at index 487 with 't', the third at 972 with
    // 'k'.
    std::string text(975, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    OutgoingResendingPacket p(text, 0x33);
    p.setHandshakeMark();
    p.setFlag(FLAG_COMPRESSED, true);  // as after compress()
    auto parts = p.split();
    ASSERT_EQ(parts.size(), 3u);
    // The fragment bit 0x10 marks only the first and last fragment, and the compressed bit 0x40
    // only the first: 0x72 is 0x40 + 0x20 + 0x10 + type 2. A middle fragment looks like a whole
    // command, so a reader has to rely on the order of packet ids.
    const uint8_t expectTypes[3] = {0x72, 0x22, 0x32};
    std::string joined;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i]->getTypeByte(), expectTypes[i]) << i;
        EXPECT_EQ(parts[i]->getClientID(), 0x33);
        EXPECT_TRUE(parts[i]->hasHandshakeMark());
        joined.append(reinterpret_cast<const char*>(parts[i]->getData()) + 13, parts[i]->getPacketSize() - 13);
    }
    EXPECT_EQ(joined, text);
    // The handshake mark is copied from the source packet; a packet without it must not gain it by
    // splitting.
    OutgoingResendingPacket low(std::string(600, 'l'), 1, COMMAND_LOW);
    for (auto& f : low.split()) EXPECT_FALSE(f->hasHandshakeMark());
}

TEST(OutgoingResendingPacket, CompressOnlyAboveMtu) {
    // 487 + 13 = 500 is exactly the limit, so compress() has to leave the packet untouched, flag
    // included. One byte more, as below, makes it compress.
    OutgoingResendingPacket at(std::string(487, 'a'), 1);
    ASSERT_EQ(at.getPacketSize(), 500u);
    at.compress();
    EXPECT_EQ(at.getPacketSize(), 500u);
    EXPECT_FALSE(at.hasFlag(FLAG_COMPRESSED));
    OutgoingResendingPacket over(std::string(488, 'a'), 1);
    over.compress();
    EXPECT_TRUE(over.hasFlag(FLAG_COMPRESSED));
    EXPECT_LT(over.getPacketSize(), 100u);
    // 0x62 is the command's 0x22 with the compressed bit 0x40 added.
    EXPECT_EQ(over.getTypeByte(), 0x62);
}

TEST(OutgoingResendingPacket, ResendCopyDropsMarks) {
    OutgoingResendingPacket p("clientdisconnect", 2);
    p.setClosingMark();
    p.setPacketID(77);
    auto copy = p.resendCopy();
    EXPECT_FALSE(copy->hasClosingMark());
    // The marks are kept beside the data, not in it, so dropping one leaves the bytes, packet id
    // 77 included, the same.
    EXPECT_EQ(bytes(*copy), bytes(p));
}

TEST(OutgoingVoicePacket, PlainForms) {
    const auto data = seq(100, 0x40);
    // A voice payload starts at byte 16: after the header come the two-byte voice id, here 0x0102,
    // and the codec number. 16 + 100 bytes give the 116 checked below.
    OutgoingVoicePacket plain(data.data(), 100, 0x0005, 0x0102, 4, 1, 1, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    ASSERT_EQ(plain.getPacketSize(), 116u);
    std::vector<uint8_t> head = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x00, 0x01, 0x02, 0x04};
    auto got = bytes(plain);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 16), head);
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 16, got.end()), data);

    OutgoingVoicePacket trailing(data.data(), 100, 5, 0x0102, 4, 1, 1, true, 7);
    ASSERT_EQ(trailing.getPacketSize(), 117u);
    // 0x80 is the plain bit, set by the true argument, and 0x40 tells that a trailing byte follows
    // the data. That byte is at index 116, right behind the 100 data bytes.
    EXPECT_EQ(trailing.getTypeByte(), 0xC0);
    EXPECT_EQ(trailing.getData()[116], 7);

    const uint8_t celtData[5] = {9, 9, 9, 9, 9};
    OutgoingVoicePacket celt(celtData, 5, 5, 1, 3, 1, 1, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    EXPECT_EQ(celt.getTypeByte(), 0x10);
    // Codec 3 puts an additional byte ahead of the data and sets 0x10: the extra value goes into
    // the upper five bits and the frame count into the lower three, so (1 << 3) | 1 = 0x09.
    EXPECT_EQ(celt.getData()[16], 0x09);
    EXPECT_EQ(celt.getData()[17], 9);
    EXPECT_EQ(celt.getPacketSize(), 22u);
    OutgoingVoicePacket celt8(celtData, 5, 5, 1, 3, 1, 8, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    EXPECT_EQ(celt8.getData()[16], 0x09);  // 8 frames are written as 1
    OutgoingVoicePacket celtBigExtra(celtData, 5, 5, 1, 3, 40, 2, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    EXPECT_EQ(celtBigExtra.getData()[16], 0x02);  // extra of 32 or more counts as 0

    OutgoingVoicePacket speex(celtData, 4, 5, 1, 0, 1, 4, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    EXPECT_EQ(speex.getTypeByte(), 0x10);
    // Codec 0 writes the frame count alone. With the extra value mixed in as for codec 3 it would
    // be (1 << 3) | 4 = 12.
    EXPECT_EQ(speex.getData()[16], 4);
}

TEST(OutgoingVoicePacket, GroupWhisperGolden) {
    const uint8_t d[2] = {0xAA, 0xBB};
    OutgoingVoicePacket p(d, 2, 0x0005, 0x0010, 4, 1, 1, false, OutgoingVoicePacket::NO_TRAILING_BYTE, 2, 3,
                          0x0102030405060708ULL);
    // Bit 0x20 on whisper type 1 selects the group form: two single bytes and one 64-bit target,
    // high byte first, with the data from byte 26. The list form in the next test has type byte
    // 0x01.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x21, 0x00, 0x10, 0x04,
                                           0x02, 0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAA, 0xBB};
    EXPECT_EQ(bytes(p), expected);
}

TEST(OutgoingVoicePacket, WhisperListGolden) {
    const uint8_t d[1] = {0xEE};
    // The counts 2 and 3 are passed beside the lists and must equal their sizes. Channels take 8
    // bytes each and clients 2, so the data starts at 18 + 16 + 6 = 40.
    OutgoingVoicePacket p(d, 1, 0x0005, 0x0001, 4, 1, 1, false, OutgoingVoicePacket::NO_TRAILING_BYTE, 2, 3,
                          std::vector<uint64_t>{0x11, 0x2233}, std::vector<uint16_t>{1, 0x0203, 0xFFFF});
    std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x01, 0x00, 0x01, 0x04,
                                     0x02, 0x03,                                              // counts at 16, 17
                                     0, 0, 0, 0, 0, 0, 0x00, 0x11, 0, 0, 0, 0, 0, 0, 0x22, 0x33,  // channels from 18
                                     0x00, 0x01, 0x02, 0x03, 0xFF, 0xFF,                      // clients from 34
                                     0xEE};                                                   // data at 40
    EXPECT_EQ(bytes(p), expected);
}

TEST(OutgoingVoicePacket, RemoveTrailingByte) {
    const uint8_t d[4] = {1, 2, 3, 4};
    OutgoingVoicePacket without(d, 4, 1, 1, 4, 1, 1, false, OutgoingVoicePacket::NO_TRAILING_BYTE);
    // Without a trailing byte the call must change nothing; cutting blindly would lose the last
    // data byte and give 19.
    without.removeTrailingByte();
    EXPECT_EQ(without.getPacketSize(), 20u);
    OutgoingVoicePacket with(d, 4, 1, 1, 4, 1, 1, false, 9);
    with.removeTrailingByte();
    EXPECT_EQ(with.getPacketSize(), 20u);
    // The 0x40 bit has to go together with the byte, or a reader would take the last data byte for
    // a trailing one.
    EXPECT_EQ(with.getTypeByte(), 0x00);
}
