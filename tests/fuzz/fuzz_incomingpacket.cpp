// Every received datagram goes through these readers before anything trusts it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/packet/incomingpacket.h"
#include "common/packetprotection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static const bool registered = (packetprotection::ensureCryptoRegistered(), true);
    (void)registered;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    IncomingPacket p(data, size, from);
    uint32_t sink = 0;
    if (!p.isValidPacket()) return 0;
    sink += p.getPacketID() + p.getType() + p.isUnencrypted();
    switch (p.getType()) {
        case VOICE:
        case VOICE_WHISPER:
            sink += p.voiceFrameCheck() + p.getVoiceFrameCount() + p.getVoiceDataSize() + p.getTrailingByte() +
                    p.getCeltExtra() + p.getVoiceClientID();
            p.clearVoiceData();
            break;
        case INIT1:
            sink += p.getInitStep() + p.getInitStatus();
            break;
        case COMMAND:
        case COMMAND_LOW: {
            // Decrypt as a fixed-key command (fails on almost every input but walks the path).
            {
                IncomingPacket copy(data, size, from);
                sink += copy.decrypt(nullptr, nullptr);
            }
            // Split the datagram into up to three fragments of one command and merge them.
            std::vector<std::unique_ptr<IncomingPacket>> frags;
            const size_t payload = size - 11;
            const size_t cut1 = payload / 3, cut2 = 2 * payload / 3;
            const size_t bounds[4] = {0, cut1, cut2, payload};
            for (int i = 0; i < 3; ++i) {
                std::vector<uint8_t> f(data, data + 11);
                f.insert(f.end(), data + 11 + bounds[i], data + 11 + bounds[i + 1]);
                frags.push_back(std::make_unique<IncomingPacket>(f.data(), f.size(), from));
            }
            std::vector<const IncomingPacket*> list;
            for (auto& f : frags) list.push_back(f.get());
            IncomingPacket merged(list);
            sink += merged.isValidPacket() + merged.getPacketSize();
            p.decompress();
            sink += uint32_t(p.getCommandText().size()) + p.isDummyCommand();
            break;
        }
        default:
            break;
    }
    // Keep the reads from being optimised away.
    asm volatile("" : : "r"(sink));
    return 0;
}
