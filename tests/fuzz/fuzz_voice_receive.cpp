// Received voice through the connection handler's voice receive path into
// the decoders of every codec (Speex narrow, wide and ultra-wide band, the
// codec-3 frames, Opus voice and music), with a decode manager and a
// playback that takes every decoder and pulls sound from it the way the
// mixer does. Senders, codecs, whisper layouts, count and trailing bytes and
// the frame bytes all come from the fuzzer; nothing may crash, hang or end
// the process, and no decoder may hand out more sound than it announces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/sound/playback/decodebase.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#include "common/cryptosetup.h"
#include "common/log/log.h"
#include "common/packet/incomingpacket.h"
#include "harness/fakepeer.h"
#include "tests/client/clientlib/voicepath/nullplayback.h"

namespace {

// Takes every decoder the decode manager offers, so the harness can pull
// from it as the mixer would.
class PullingPlayback : public voicetest::NullPlayback {
public:
    bool addSender(PlaybackConnection*, uint64_t, int32_t, float, bool, std::shared_ptr<DecodeBase> decoder, bool,
                   int32_t) override {
        decoders.push_back(std::move(decoder));
        return true;
    }
    uint32_t getPlaybackConfigValueAsFloat(PlaybackConnection*, const std::string&, float* v) override {
        if (v) *v = 0;
        return 0;
    }

    // One mixer pass over every decoder: a few frames each.
    void pull(unsigned frames) {
        for (auto& d : decoders) {
            for (unsigned i = 0; i < frames; ++i) {
                bool concealed = false, empty = false, waiting = false, ended = false;
                uint32_t count = 0;
                int32_t channels = 0;
                const std::vector<int16_t> pcm = d->decodeNext(concealed, empty, waiting, ended, count, channels);
                if (channels < 0 || channels > 2) std::abort();
                if (!pcm.empty() && pcm.size() < size_t(count) * size_t(channels)) std::abort();
                d->getBufferedSpan();
                if (empty || ended) break;
            }
        }
    }
    std::vector<std::shared_ptr<DecodeBase>> decoders;
};

enum Op : uint8_t { Voice, Whisper, Pull, State, OpCount };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzpeer::SinkTransmission tx;
    static const bool once = [] {
        registerCryptoFacilities();
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return true;
    }();
    (void)once;
    if (size > 16384) return 0;
    fuzzpeer::Reader in(data, size);

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    PrivateChannelCallbackTable priv{};
    PullingPlayback playback;
    const uint8_t setup = in.u8();
    DecodeManager decoders(&playback, setup & 1, setup & 2);
    {
        uint32_t error = 0;
        auto handler = ServerConnectionHandler::create(1, &tx, &events, &extra, &priv, nullptr, nullptr, nullptr,
                                                       nullptr, 0, nullptr, nullptr, error);
        if (!handler) std::abort();
        auto feed = [&](const std::string& text) {
            sockaddr_in from{};
            handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr, 1, false);
        };
        // Own client 5 and client 7 in the lobby, client 8 in another channel.
        // What the handler sends is taken here: without a transport behind it
        // a failed send would end the connection before the input arrives.
        handler->setOutgoingCommandObserverForTesting([](const std::string&, bool, bool, bool) {});
        handler->setConnectStatusForTesting(STATUS_CONNECTED);
        handler->setClientIDForTesting(5);
        feed("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1"
             "|cid=2 cpid=0 channel_name=Games channel_flag_permanent=1");
        feed("channellistfinished");
        feed("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=Me");
        feed("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=7 client_nickname=A client_input_hardware=1 "
             "client_is_priority_speaker=0 client_volume_modificator=0");
        feed("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=8 client_nickname=B client_input_hardware=1 "
             "client_is_priority_speaker=1 client_volume_modificator=-3");
        if (setup & 4) handler->allowWhispersFrom(8);
        int32_t status = 0;
        handler->getConnectionStatus(status);
        if (status != STATUS_CONNECTION_ESTABLISHED) std::abort();
        handler->attachPlaybackForTesting(&playback, &decoders);

        static const uint16_t talkers[] = {7, 8, 5, 99};
        uint16_t voiceId = 0;
        for (int ops = 0; !in.done() && ops < 128; ++ops) {
            const uint8_t op = in.u8();
            switch (op % OpCount) {
                case Voice:
                case Whisper: {
                    // Server layout: tag, packet id, type byte, then voice id,
                    // talker, codec, [count byte], data, [trailing byte].
                    const uint8_t flags = in.u8() & 0xF0;
                    const uint8_t type = op % OpCount == Voice ? 0 : 1;
                    std::vector<uint8_t> b(8, 0xAA);
                    voiceId = uint16_t(voiceId + 1 + (op >> 6));
                    b.push_back(uint8_t(voiceId >> 8));
                    b.push_back(uint8_t(voiceId));
                    b.push_back(uint8_t(type | flags));
                    b.push_back(uint8_t(voiceId >> 8));
                    b.push_back(uint8_t(voiceId));
                    const uint16_t talker = talkers[(op >> 2) & 3];
                    b.push_back(uint8_t(talker >> 8));
                    b.push_back(uint8_t(talker));
                    const uint8_t codec = in.u8();
                    b.push_back(codec % 8 == 7 ? codec : codec % 6);  // now and then an unknown codec
                    const auto rest = in.bytes(in.u16() % 600);
                    b.insert(b.end(), rest.begin(), rest.end());
                    sockaddr_in from{};
                    auto packet = std::make_unique<IncomingPacket>(b.data(), b.size(), from);
                    if (type == 0)
                        handler->processVoiceData(std::move(packet), nullptr, 1, false);
                    else
                        handler->processVoiceWhisperData(std::move(packet), nullptr, 1, false);
                    break;
                }
                case Pull:
                    playback.pull(1 + in.u8() % 8);
                    break;
                case State: {
                    // What decides who may be heard changes between packets.
                    static const char* const changes[] = {
                        "notifyclientupdated clid=7 client_input_muted=1",
                        "notifyclientupdated clid=7 client_input_muted=0",
                        "notifyclientmoved ctid=2 reasonid=0 clid=7",
                        "notifyclientmoved ctid=1 reasonid=0 clid=7",
                        "notifyclientleftview cfid=1 ctid=0 reasonid=8 clid=7",
                        "notifyclientupdated clid=8 client_away=1",
                    };
                    feed(changes[in.u8() % (sizeof changes / sizeof *changes)]);
                    break;
                }
            }
        }
        playback.pull(4);
        handler->attachPlaybackForTesting(nullptr, nullptr);
    }
    ServerConnectionHandler::waitForDeferredDestruction();
    for (auto& d : playback.decoders) d->terminate();
    return 0;
}
