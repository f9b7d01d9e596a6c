// Received packets: the validity table, the header and voice readers,
// decompression of single commands and the merging of fragments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/compressor.h"
#include "common/packet/incomingpacket.h"

namespace {
// Only the family is set, so port and address stay zero. Packet constructors that take a sender
// need one, but no test here checks it.
sockaddr_in anyAddress() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    return a;
}

// A server-to-client datagram: tag, packet id, type byte, payload.
std::vector<uint8_t> datagram(uint8_t typeByte, uint16_t id, size_t totalLen) {
    // The buffer starts zeroed, so tag and payload are zero unless a test fills them. The length
    // guards allow datagrams cut off inside the header: with totalLen 10 the id is written, but
    // there is no type byte.
    std::vector<uint8_t> d(totalLen, 0);
    if (totalLen >= 10) {
        // The id is big-endian: 0xBEEF becomes 0xBE at offset 8 and 0xEF at offset 9.
        d[8] = uint8_t(id >> 8);
        d[9] = uint8_t(id);
    }
    if (totalLen >= 11) d[10] = typeByte;
    return d;
}

std::vector<uint8_t> initDatagram(uint8_t typeByte, uint8_t step, size_t totalLen) {
    auto d = datagram(typeByte, 0, totalLen);
    // The magic takes the place of the 8-byte tag, so totalLen must be at least 8. The copy has no
    // length guard of its own.
    std::memcpy(d.data(), "VMXINIT1", 8);
    // The step is the first byte after the 11-byte header; an 11-byte init datagram therefore
    // carries none.
    if (totalLen >= 12) d[11] = step;
    return d;
}

IncomingPacket make(const std::vector<uint8_t>& d) { return IncomingPacket(d.data(), d.size(), anyAddress()); }

// Puts the payload right behind an 11-byte header whose tag and id are zero. The tests use the
// packet after the local buffer is gone, so they rely on the packet holding its own bytes.
std::unique_ptr<IncomingPacket> makeCommandFragment(uint8_t typeByte, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> d(11, 0);
    d[10] = typeByte;
    d.insert(d.end(), payload.begin(), payload.end());
    return std::make_unique<IncomingPacket>(d.data(), d.size(), anyAddress());
}
}  // namespace

TEST(IncomingPacket, ValidityTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool valid;
    };
    // Rows sit on both sides of each size limit. A command needs one payload byte (11 + 1 = 12)
    // and may fill 500 bytes; a compressed one needs 20, which is the header plus 9 bytes. Voice
    // stops at 500 while a 600-byte whisper passes. For init packets the expected size depends on
    // the step, except with 0x40 set, where 16 bytes pass at step 0 and step 5 alike.
    const std::vector<Case> cases = {
        {"10 bytes", datagram(0x02, 1, 10), false},
        {"type 9", datagram(0x09, 1, 20), false},
        {"type 15", datagram(0x0F, 1, 20), false},
        {"voice 15 bytes", datagram(0x00, 1, 15), false},
        {"voice 16 bytes", datagram(0x00, 1, 16), true},
        {"whisper 600 bytes", datagram(0x01, 1, 600), true},
        {"voice 501 bytes", datagram(0x00, 1, 501), false},
        {"command 11 bytes", datagram(0x02, 1, 11), false},
        {"command 12 bytes", datagram(0x02, 1, 12), true},
        {"command 500 bytes", datagram(0x02, 1, 500), true},
        {"command 501 bytes", datagram(0x02, 1, 501), false},
        {"low command 12 bytes", datagram(0x03, 1, 12), true},
        {"compressed command 19 bytes", datagram(0x42, 1, 19), false},
        {"compressed command 20 bytes", datagram(0x42, 1, 20), true},
        {"ping 11", datagram(0x04, 1, 11), true},
        {"ping 12", datagram(0x04, 1, 12), true},
        {"ping 13", datagram(0x04, 1, 13), true},
        {"ping 14", datagram(0x04, 1, 14), false},
        {"pong 13", datagram(0x05, 1, 13), true},
        {"pong 12", datagram(0x05, 1, 12), false},
        {"ack 12", datagram(0x06, 1, 12), false},
        {"ack 13", datagram(0x06, 1, 13), true},
        {"ack 14", datagram(0x06, 1, 14), false},
        {"ack low 13", datagram(0x07, 1, 13), true},
        {"init step 1, 12 bytes", initDatagram(0x08, 1, 12), false},
        {"init step 1, 32 bytes", initDatagram(0x08, 1, 32), true},
        {"init step 1, 33 bytes", initDatagram(0x08, 1, 33), false},
        {"init step 3, 244 bytes", initDatagram(0x08, 3, 244), true},
        {"init step 5, 244 bytes", initDatagram(0x08, 5, 244), true},
        {"init step 3, 243 bytes", initDatagram(0x08, 3, 243), false},
        {"init step 2 from the server", initDatagram(0x08, 2, 32), false},
        {"init step 6", initDatagram(0x08, 6, 32), false},
        {"init error 16 bytes step 0", initDatagram(0x48, 0, 16), true},
        {"init error 16 bytes step 5", initDatagram(0x48, 5, 16), true},
        {"init error 17 bytes", initDatagram(0x48, 1, 17), false},
        {"init with top bit", initDatagram(0x88, 1, 32), true},
        {"init without magic", datagram(0x08, 0, 32), false},
        {"init 11 bytes", initDatagram(0x08, 1, 11), false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(make(c.bytes).isValidPacket(), c.valid) << c.name;
}

TEST(IncomingPacket, HeaderReaders) {
    // 0xD2 is 0x80 (unencrypted) + 0x40 (compressed) + 0x10 (fragment) + type 2 in the low nibble,
    // so one byte exercises the three flag readers and the type mask together.
    auto d = datagram(0xD2, 0xBEEF, 20);
    const auto p = make(d);
    EXPECT_EQ(p.getPacketID(), 0xBEEF);
    EXPECT_EQ(p.getType(), COMMAND);
    EXPECT_TRUE(p.isUnencrypted());
    EXPECT_TRUE(p.isCompressed());
    EXPECT_TRUE(p.hasFragmentFlag());
    EXPECT_EQ(p.getPacketSize(), 20u);
    EXPECT_EQ(p.getHeaderSize(), 11u);
    // The generation is not part of the datagram; a freshly received packet reports the unset
    // marker until something assigns one.
    EXPECT_EQ(p.getGenerationID(), IncomingPacket::GENERATION_UNSET);
}

TEST(IncomingPacket, VoiceReadersAndFrameCheck) {
    // dataLen counts voice bytes alone, without the count and trailing bytes. The expected frames
    // and celtExtra hold for refused rows too, since the readers report what the packet says
    // whether or not the check passes.
    struct Case {
        const char* name;
        uint8_t typeByte;
        uint8_t codec;
        int countByte;  // -1: none
        size_t dataLen;
        bool trailing;
        bool passes;
        uint32_t frames;
        uint8_t celtExtra;
    };
    // In voice packets 0x10 announces a count byte and 0x40 a trailing byte, the same bits that
    // mean fragment and compressed in commands. Most rows over a count limit keep the data
    // divisible, such as 162 / 81 = 2, so the limit alone refuses them. For codec 3 the low three
    // bits are the count and the next bit is the extra: 0x0A is binary 1010, giving 2 frames and
    // extra 1.
    const std::vector<Case> cases = {
        {"speex nb, count 80, 160 bytes", 0x10, 0, 80, 160, false, true, 80, 0},
        {"speex nb, count 81", 0x10, 0, 81, 162, false, false, 81, 0},
        {"speex wb 48", 0x10, 1, 48, 48, false, true, 48, 0},
        {"speex wb 49", 0x10, 1, 49, 49, false, false, 49, 0},
        {"speex uwb 43", 0x10, 2, 43, 43, false, true, 43, 0},
        {"speex uwb 44", 0x10, 2, 44, 44, false, false, 44, 0},
        {"celt 0x0A: 2 frames, extra 1", 0x10, 3, 0x0A, 20, false, true, 2, 1},
        {"celt 0x0F: 7 frames", 0x10, 3, 0x0F, 21, false, false, 7, 1},
        {"opus 6 frames", 0x10, 4, 6, 60, false, true, 6, 0},
        {"opus music 7 frames", 0x10, 5, 7, 70, false, false, 7, 0},
        {"codec 6 is invalid", 0x00, 6, -1, 10, false, false, 1, 0},
        {"codec 7 is invalid", 0x00, 7, -1, 10, false, false, 1, 0},
        {"count 0", 0x10, 4, 0, 10, false, false, 0, 0},
        {"data not a multiple", 0x10, 4, 3, 10, false, false, 3, 0},
        {"no count byte, trailing byte", 0x40, 4, -1, 100, true, true, 1, 0},
        {"count byte and trailing byte", 0x50, 4, 2, 100, true, true, 2, 0},
        {"empty voice data", 0x00, 4, -1, 0, false, true, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> d(16, 0);
        d[10] = c.typeByte;
        // The voice header follows the type byte: packet id at 11 and 12, client id at 13 and 14,
        // both big-endian, then the codec at 15. The id at offsets 8 and 9 stays zero, so reading
        // the wrong one would show.
        d[11] = 0x12;
        d[12] = 0x34;
        d[13] = 0x00;
        d[14] = 0x07;
        d[15] = c.codec;
        // A count byte takes offset 16 and pushes the voice data to 17. Without one the data
        // starts at 16 and the frame count reads as 1.
        if (c.countByte >= 0) d.push_back(uint8_t(c.countByte));
        for (size_t i = 0; i < c.dataLen; ++i) d.push_back(uint8_t(i));
        if (c.trailing) d.push_back(42);
        const auto p = make(d);
        EXPECT_EQ(p.voiceFrameCheck(), c.passes) << c.name;
        EXPECT_EQ(p.getVoiceFrameCount(), c.frames) << c.name;
        EXPECT_EQ(p.getCeltExtra(), c.celtExtra) << c.name;
        // Both extra bytes must be left out: the row with count and trailing byte is 16 + 1 + 100
        // + 1 = 118 bytes long, yet holds 100 bytes of voice.
        EXPECT_EQ(p.getVoiceDataSize(), c.dataLen) << c.name;
        EXPECT_EQ(p.getVoicePacketID(), 0x1234) << c.name;
        EXPECT_EQ(p.getVoiceClientID(), 7) << c.name;
        // 255 is the answer when the flag for a trailing byte is clear.
        EXPECT_EQ(p.getTrailingByte(), c.trailing ? 42 : 255) << c.name;
        EXPECT_EQ(p.getVoicePayload(), p.data() + (c.countByte >= 0 ? 17 : 16)) << c.name;
    }
}

// The flag promises a count at offset 16, one past the end of this packet. Codec 4 is acceptable,
// so the refusal comes from the length.
TEST(IncomingPacket, VoiceWithCountFlagNeedsSeventeenBytes) {
    auto d = datagram(0x10, 1, 16);
    d[15] = 4;
    EXPECT_FALSE(make(d).voiceFrameCheck());
}

TEST(IncomingPacket, ClearVoiceDataKeepsCountAndTrailingByte) {
    std::vector<uint8_t> d(16, 0);
    d[10] = 0x50;
    d[15] = 4;
    d.push_back(2);  // count
    for (int i = 0; i < 20; ++i) d.push_back(uint8_t(i));
    d.push_back(99);  // trailing
    auto p = make(d);
    p.clearVoiceData();
    // The packet shrinks from 16 + 1 + 20 + 1 = 38 bytes to 18. The trailing byte has to move from
    // offset 37 to 17, directly behind the count.
    EXPECT_EQ(p.getPacketSize(), 18u);
    EXPECT_EQ(p.getVoiceDataSize(), 0u);
    EXPECT_EQ(p.getTrailingByte(), 99);
    EXPECT_EQ(p.getVoiceFrameCount(), 2u);
}

TEST(IncomingPacket, LocalPackets) {
    const uint8_t voice[3] = {1, 2, 3};
    // Arguments are data, length, voice packet id and codec. The packet gets the same 16-byte
    // voice header as a received one, hence 19 bytes, and is READABLE at once.
    IncomingPacket v(voice, 3, 0x0102, 4);
    ASSERT_EQ(v.getPacketSize(), 19u);
    EXPECT_EQ(v.getState(), IncomingPacket::READABLE);
    EXPECT_EQ(v.getType(), VOICE);
    EXPECT_EQ(v.getVoicePacketID(), 0x0102);
    EXPECT_EQ(v.getVoiceClientID(), 0);
    EXPECT_EQ(v.getVoiceCodec(), 4);
    EXPECT_EQ(std::memcmp(v.data() + 16, voice, 3), 0);

    IncomingPacket c("dummy_timerevent", 3, anyAddress());
    EXPECT_EQ(c.getType(), COMMAND);
    EXPECT_EQ(c.getCommandText(), "dummy_timerevent");
    EXPECT_TRUE(c.isDummyCommand());
    EXPECT_EQ(c.getSocketID(), 3);
    // The bare word is not enough to count as a dummy command.
    EXPECT_FALSE(IncomingPacket("dummy", 0, anyAddress()).isDummyCommand());
    EXPECT_FALSE(IncomingPacket("initserver", 0, anyAddress()).isDummyCommand());
}

TEST(IncomingPacket, InitReaders) {
    auto d = initDatagram(0x48, 1, 16);
    d[12] = 0;
    d[13] = 0;
    d[14] = 0x04;
    d[15] = 0x05;
    auto p = make(d);
    EXPECT_EQ(p.getInitStep(), 1);
    // The status is a big-endian 32-bit value at offsets 12 to 15: 0x0405 = 4 * 256 + 5 = 1029.
    EXPECT_EQ(p.getInitStatus(), 1029u);
    // Changing d does not touch p, so a new packet is built. A step out of range reads as 255.
    d[11] = 7;
    EXPECT_EQ(make(d).getInitStep(), 255);
}

TEST(IncomingPacket, SingleCompressedCommandExpands) {
    const std::string text(300, 'z');
    // QuickLZ may need up to 400 bytes more than the input for its output. The returned length
    // then trims the buffer to the real block.
    std::vector<uint8_t> block(text.size() + 400);
    qlz_state_compress st;
    block.resize(compressor::compressBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), block.data(), st));
    auto p = makeCommandFragment(0x42, block);
    ASSERT_TRUE(p->isValidPacket());
    p->decompress();
    EXPECT_EQ(p->getCommandText(), text);
    // Because the flag survives, it cannot tell whether the text is already expanded; the second
    // call must still leave the text alone.
    EXPECT_TRUE(p->isCompressed());  // the flag stays in the header
    p->decompress();                 // expanding twice is harmless
    EXPECT_EQ(p->getCommandText(), text);
}

TEST(IncomingPacket, UnfitCompressedCommandBecomesEmpty) {
    const std::string text(300, 'z');
    std::vector<uint8_t> block(text.size() + 400);
    qlz_state_compress st;
    block.resize(compressor::compressBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), block.data(), st));
    auto extra = block;
    extra.push_back(0);  // stored size no longer equals the payload length
    auto p = makeCommandFragment(0x42, extra);
    p->decompress();
    // A refused block leaves the bare 11-byte header. That is below the minimum for a command, so
    // the validity check also rejects the packet.
    EXPECT_EQ(p->getPacketSize(), 11u);
    EXPECT_FALSE(p->isValidPacket());

    // Announced 0x40001 bytes: too large for one packet.
    std::vector<uint8_t> big = {0x47, 20, 0, 0, 0, 0x01, 0x00, 0x04, 0x00};
    // Padding to 20 bytes makes the stored size match the payload, so this half does not repeat
    // the length mismatch above.
    big.resize(20, 0);
    auto q = makeCommandFragment(0x42, big);
    q->decompress();
    EXPECT_EQ(q->getPacketSize(), 11u);
}

TEST(IncomingPacket, MergesUncompressedFragments) {
    // 489 payload bytes plus the 11-byte header make a full 500-byte command. Different letters
    // reveal a wrong order or a lost piece.
    std::vector<uint8_t> a(489, 'a'), b(489, 'b'), c(9, 'c');
    // 0x10 marks the first and the last fragment; those in between carry the plain type.
    auto f1 = makeCommandFragment(0x12, a);
    auto f2 = makeCommandFragment(0x02, b);
    auto f3 = makeCommandFragment(0x12, c);
    ASSERT_EQ(f1->getPacketSize(), 500u);
    ASSERT_EQ(f3->getPacketSize(), 20u);
    // The list holds plain pointers, so the unique_ptrs must keep the fragments alive while the
    // merge reads them.
    IncomingPacket merged(std::vector<const IncomingPacket*>{f1.get(), f2.get(), f3.get()});
    // One header is kept: 11 + 489 + 489 + 9 = 998. The result must still be valid, although a
    // received command of that size is over the 500-byte limit.
    EXPECT_EQ(merged.getPacketSize(), 998u);
    EXPECT_EQ(merged.getState(), IncomingPacket::READABLE);
    EXPECT_TRUE(merged.isValidPacket());
    EXPECT_EQ(merged.getCommandText(), std::string(489, 'a') + std::string(489, 'b') + std::string(9, 'c'));
}

TEST(IncomingPacket, MergesCompressedFragments) {
    std::string text;
    for (int i = 0; text.size() < 20000; ++i) text += "clid=" + std::to_string(i) + " client_nickname=User" + std::to_string(i) + "|";
    std::vector<uint8_t> block(text.size() + 400);
    qlz_state_compress st;
    block.resize(compressor::compressBlock(reinterpret_cast<const uint8_t*>(text.data()), text.size(), block.data(), st));
    // The block must span at least two fragments, otherwise a single piece would be both first and
    // last and nothing would be merged.
    ASSERT_GT(block.size(), 489u);
    std::vector<std::unique_ptr<IncomingPacket>> frags;
    for (size_t at = 0; at < block.size(); at += 489) {
        const size_t n = std::min<size_t>(489, block.size() - at);
        const bool first = at == 0, last = at + n == block.size();
        uint8_t t = 0x02;
        // This yields 0x52 for the first piece, 0x02 in the middle and 0x12 for the last. The
        // compressed flag sits on the first piece alone but applies to the joined payload, as the
        // block is cut without regard to its contents.
        if (first || last) t |= 0x10;
        if (first) t |= 0x40;
        frags.push_back(makeCommandFragment(t, std::vector<uint8_t>(block.begin() + at, block.begin() + at + n)));
    }
    std::vector<const IncomingPacket*> list;
    for (auto& f : frags) list.push_back(f.get());
    IncomingPacket merged(list);
    EXPECT_TRUE(merged.isValidPacket());
    EXPECT_EQ(merged.getCommandText(), text);
}

// A peer may flag a block "compressed" yet store its body as it is (flag bit 0
// clear). Such a body is as long as the text, so it must be copied out of a
// buffer of its own: expanded in place it ran over its own bytes.
TEST(IncomingPacket, MergesStoredBlockFragments) {
    std::string text;
    // The repeating alphabet makes an overlapping or shifted copy visible; a shift by the 9-byte
    // block header would change the letters.
    for (int i = 0; text.size() < 3000; ++i) text += char('a' + i % 26);
    std::vector<uint8_t> block = {0x46};  // level 1, long header, stored body
    // The stored size includes the 9-byte block header: 3009 for 3000 bytes of text. Cut at 489
    // bytes, that gives six full pieces and one of 75.
    const uint32_t stored = uint32_t(text.size() + 9), dsize = uint32_t(text.size());
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(stored >> (8 * i)));
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(dsize >> (8 * i)));
    block.insert(block.end(), text.begin(), text.end());
    std::vector<std::unique_ptr<IncomingPacket>> frags;
    for (size_t at = 0; at < block.size(); at += 489) {
        const size_t n = std::min<size_t>(489, block.size() - at);
        const bool first = at == 0, last = at + n == block.size();
        uint8_t t = 0x02;
        if (first || last) t |= 0x10;
        if (first) t |= 0x40;
        frags.push_back(makeCommandFragment(t, std::vector<uint8_t>(block.begin() + at, block.begin() + at + n)));
    }
    std::vector<const IncomingPacket*> list;
    for (auto& f : frags) list.push_back(f.get());
    IncomingPacket merged(list);
    EXPECT_TRUE(merged.isValidPacket());
    EXPECT_EQ(merged.getCommandText(), text);
}

TEST(IncomingPacket, RefusesBadCompressedFragments) {
    struct Case {
        const char* name;
        std::vector<uint8_t> firstPayload;
    };
    // Long header: flag, stored size LE32, decompressed size LE32.
    auto header = [](uint32_t stored, uint32_t dsize) {
        std::vector<uint8_t> h = {0x47};
        for (int i = 0; i < 4; ++i) h.push_back(uint8_t(stored >> (8 * i)));
        for (int i = 0; i < 4; ++i) h.push_back(uint8_t(dsize >> (8 * i)));
        // Filler brings the first payload to 100 bytes; with the 20 of the second fragment the
        // joined payload is 120.
        h.resize(100, 0x11);
        return h;
    };
    // Rows storing 120 match the joined length, so their announced size is what is wrong. The 500
    // and 50 rows announce a plausible 1000 and break the length match instead.
    const std::vector<Case> cases = {
        {"announces 2 000 000 bytes", header(120, 2000000)},
        {"stored size above the joined payload", header(500, 1000)},
        {"stored size below the joined payload", header(50, 1000)},
        // Joined payload (120) far longer than the 1-byte result it announces.
        {"tiny announced size", header(120, 1)},
        {"zero announced size", header(120, 0)},
    };
    for (const auto& c : cases) {
        auto f1 = makeCommandFragment(0x52, c.firstPayload);
        auto f2 = makeCommandFragment(0x12, std::vector<uint8_t>(20, 0x22));
        IncomingPacket merged(std::vector<const IncomingPacket*>{f1.get(), f2.get()});
        // The merging constructor reports a refusal through the validity check, so a caller has to
        // ask before using the text.
        EXPECT_FALSE(merged.isValidPacket()) << c.name;
    }
}
