// The client side of the connect handshake: the server's answers to steps
// 0, 2 and 4 (cookie, puzzles, error reports) in any order and shape, with
// the retransmission tick in between. Puzzle levels stay small enough that
// a run is quick; negative and zero levels are reachable. Nothing may
// crash, hang or end the process, and nothing larger than a datagram may
// be sent.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/packet/outgoingpacket.h"
#include "harness/connectedhandler.h"

using namespace fuzzpeer;

namespace {

enum Op : uint8_t { Raw, Cookie, Puzzle, ErrorReport, Tick, FirstCommand, OpCount };

// 11-byte server header of an init packet, then step and data.
std::vector<uint8_t> initPacket(uint8_t typeByte, uint8_t step, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> d = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x07, typeByte, step};
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Reader in(data, size);
    ConnectedHandler run;
    PacketHandler& ph = run.ph;

    // The first command rides inside the puzzle answer; its length decides
    // whether the answer still fits a datagram.
    ph.setInitCommand(std::string(in.u8() * 2u % 260, 'c'));
    const uint8_t step0[16] = {};
    ph.sendInitPacket(OutgoingPacket::createInit(0, 0, step0, sizeof step0));

    for (int ops = 0; !in.done() && ops < 32; ++ops) {
        const uint8_t op = in.u8() % OpCount;
        std::vector<uint8_t> d;
        switch (op) {
            case Raw:
                d = in.bytes(in.u16() % 600);
                break;
            case Cookie:
                d = initPacket(0x08, 1, in.bytes(in.u8()));
                break;
            case Puzzle: {
                const uint8_t shape = in.u8();
                const uint8_t step = shape & 1 ? 5 : 3;
                std::vector<uint8_t> body = in.bytes(128);  // x and n as the fuzzer gives them
                body.resize(128);
                if (shape & 2) body[127] |= 1;  // an odd modulus gets past the argument checks
                if (shape & 4) body[64] |= 0x80;
                // Small levels only: the cost of a puzzle doubles with every level.
                const int32_t level = int32_t(int8_t(in.u8())) * 3;
                const uint32_t raw = shape & 8 ? 0x80000000u : uint32_t(level);
                for (int i = 0; i < 4; ++i) body.push_back(uint8_t(raw >> (24 - 8 * i)));
                const auto server = in.bytes(shape & 16 ? in.u8() : 100);
                body.insert(body.end(), server.begin(), server.end());
                d = initPacket(0x08 | (shape & 0x40), step, body);
                break;
            }
            case ErrorReport: {
                const uint8_t step = in.u8();
                std::vector<uint8_t> code = in.bytes(in.u8() % 8);
                d = initPacket(0x48, step, code);
                break;
            }
            case Tick:
                run.clock.advance(uint64_t(in.u8()) * 40);
                ph.onTimerEvent(run.clock.value());
                break;
            case FirstCommand:
                // The server's first command has arrived: the handshake copy goes.
                ph.clearInitPacket();
                break;
        }
        if (!d.empty()) ph.receivePacket(std::make_unique<IncomingPacket>(d.data(), d.size(), serverAddress()));
        if (run.tx.lastSize > 500) std::abort();
    }
    return 0;
}
