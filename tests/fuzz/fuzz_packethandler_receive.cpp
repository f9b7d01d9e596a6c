// The packet handler's receive path over a live connection: what a server
// sends after the handshake, as a sequence of datagrams. Most are sealed
// the way a server seals them (derived key, fixed key, plain tag), so the
// fuzzer reaches the ordering of commands, the joining and decompression of
// fragments, acknowledgements, pongs and voice, and not only the tag check.
// Nothing a server sends may crash, hang or end the process.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/compressor.h"
#include "common/packet/outgoingresendingpacket.h"
#include "harness/connectedhandler.h"

using namespace fuzzpeer;

namespace {

enum Op : uint8_t { Raw, Derived, Fixed, Plain, BadTag, Tick, Compressed, Fragments, ClientCommand, OpCount };

constexpr uint8_t kCompressedFlag = 0x40;
constexpr uint8_t kFragmentFlag = 0x10;

void sealAndReceive(PacketHandler& ph, const Connection& c, uint8_t typeByte, uint16_t pid, uint32_t gen,
                    const std::vector<uint8_t>& payload, Seal seal) {
    const auto d = serverDatagram(c, typeByte, pid, gen, payload.data(), payload.size(), seal);
    ph.receivePacket(std::make_unique<IncomingPacket>(d.data(), d.size(), serverAddress()));
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size() + compressor::COMPRESS_OVERHEAD);
    out.resize(compressor::compressBlock(in.data(), in.size(), out.data(), compressor::threadCompressState()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Reader in(data, size);
    ConnectedHandler run;
    PacketHandler& ph = run.ph;

    // The handshake has agreed keys; the set-up byte decides what else holds.
    const uint8_t setup = in.u8();
    const uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, beta[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    const uint8_t secret[32] = {7, 7, 7};
    ph.setHandshakeValue(alpha, true);
    ph.setHandshakeValue(beta, false);
    if (!ph.initCrypto(secret, sizeof secret, "omega")) std::abort();
    if (setup & 1) ph.setOwnClientId(uint16_t(1 + (setup >> 4)), setup & 2, setup & 4);
    const std::shared_ptr<Connection> conn = ph.getConnection();

    uint16_t nextCommandId = 1;  // the server's id 0 was its first command
    for (int ops = 0; !in.done() && ops < 64; ++ops) {
        const uint8_t op = in.u8() % OpCount;
        switch (op) {
            case Raw: {
                const auto d = in.bytes(in.u16() % 600);
                ph.receivePacket(std::make_unique<IncomingPacket>(d.data(), d.size(), serverAddress()));
                break;
            }
            case Derived:
            case Fixed:
            case Plain:
            case BadTag: {
                const uint8_t typeByte = in.u8();
                const uint16_t pid = in.u16();
                const uint32_t gen = in.u8() & 3;
                const auto payload = in.bytes(in.u16() % 520);
                const Seal seal = op == Derived ? Seal::Derived
                                  : op == Fixed ? Seal::Fixed
                                  : op == Plain ? Seal::Plain
                                                : Seal::BadTag;
                sealAndReceive(ph, *conn, typeByte, pid, gen, payload, seal);
                break;
            }
            case Tick:
                run.clock.advance(uint64_t(in.u8()) * 50);
                ph.onTimerEvent(run.clock.value());
                break;
            case Compressed: {
                // A whole command compressed into one packet, the next id in order
                // unless the fuzzer moves it.
                const uint8_t type = 2 + (in.u8() & 1);
                const uint16_t pid = uint16_t(nextCommandId + (in.u8() & 3));
                const auto block = compress(in.bytes(in.u16() % 1200));
                if (block.size() > 489) break;
                sealAndReceive(ph, *conn, type | kCompressedFlag, pid, 0, block, Seal::Derived);
                nextCommandId = uint16_t(pid + 1);
                break;
            }
            case Fragments: {
                // One command over several packets: the first and the last carry
                // the fragment flag, the first also the compression flag.
                const uint8_t shape = in.u8();
                const uint8_t type = 2 + (shape & 1);
                const bool compressed = shape & 2;
                const size_t pieces = 2 + (shape >> 2) % 4;
                std::vector<uint8_t> body = in.bytes(in.u16() % 3000);
                if (compressed) body = compress(body);
                if (body.size() < pieces) break;
                std::vector<std::vector<uint8_t>> parts;
                for (size_t i = 0; i < pieces; ++i)
                    parts.emplace_back(body.begin() + i * body.size() / pieces,
                                       body.begin() + (i + 1) * body.size() / pieces);
                if (parts[0].size() > 489) break;
                // Delivered in the order the fuzzer picks; ordering must rebuild it.
                const uint8_t order = in.u8();
                for (size_t k = 0; k < pieces; ++k) {
                    const size_t i = (k + order) % pieces;
                    uint8_t flags = 0;
                    if (i == 0 || i == pieces - 1) flags |= kFragmentFlag;
                    if (i == 0 && compressed) flags |= kCompressedFlag;
                    sealAndReceive(ph, *conn, type | flags, uint16_t(nextCommandId + i), 0, parts[i],
                                   Seal::Derived);
                }
                nextCommandId = uint16_t(nextCommandId + pieces);
                break;
            }
            case ClientCommand: {
                // Something of the client's own in flight, so acknowledgements find it.
                // A command that fits one packet (longer ones are split before they get here).
                const auto text = in.bytes(2 + in.u16() % 486);
                if (text.size() < 2) break;
                ph.sendPacket(std::make_unique<OutgoingResendingPacket>(std::string(text.begin(), text.end()),
                                                                        uint16_t(setup >> 4)));
                break;
            }
        }
    }
    ph.removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
    return 0;
}
