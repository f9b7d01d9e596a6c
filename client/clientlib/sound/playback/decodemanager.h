#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "client/clientlib/sound/playback/decodebase.h"
#include "client/clientlib/sound/playback/voicepacket.h"

class PlaybackBase;
class PlaybackConnection;

// Registry of the voice decoders of every connection, one per sender key
// (client id for voice, negated client id for whispers).
class DecodeManager {
public:
    DecodeManager(PlaybackBase* playback, bool lowRate, bool speexEnhancer);

    // The voice entry of the connection handler; takes ownership of the packet.
    void addVoicePacket(uint64_t handlerId, PlaybackConnection& handler, std::unique_ptr<VoicePacket> packet);
    void resetClientDecoder(uint64_t handlerId);
    void clientStateChanged(uint64_t handlerId, uint16_t clientId, bool alsoWhisper);
    bool hasClientDecoders(uint64_t handlerId, uint16_t clientId);
    std::shared_ptr<DecodeBase> getDecoder(uint64_t handlerId, int32_t key);
    // With expected set, only that decoder is removed: a key whose entry is
    // another (newer) decoder counts as removed for the caller.
    bool removeDecoder(uint64_t handlerId, int32_t key, bool force, const DecodeBase* expected = nullptr);

    static int32_t senderKey(const VoicePacket& packet);

private:
    std::recursive_mutex m_Lock;
    std::map<uint64_t, std::map<int32_t, std::shared_ptr<DecodeBase>>> m_Decoders;
    PlaybackBase* m_pPlaybackBase;
    bool m_LowRate;
    bool m_SpeexEnhancer;
};
