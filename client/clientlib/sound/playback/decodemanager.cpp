/*
 * Routes each received voice packet to the decoder of its sender and creates that decoder when the
 * sender is new. The registry map is touched under m_Lock, but packets are fed and the playback is
 * called after the lock is released, so entries are checked again before they are erased.
 * terminate() leaves an entry in the map; it goes when a decoder refuses a packet, when setting up
 * a new sender fails, or through removeDecoder.
 */
#include "client/clientlib/sound/playback/decodemanager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/clientlib/sound/codec/codecids.h"
#include "client/clientlib/sound/playback/decode.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "common/properties.h"

namespace {
const char* const kWord = "DecodeMgr";
constexpr double kDefaultDeviation = 16.0;
}  // namespace

DecodeManager::DecodeManager(PlaybackBase* playback, bool lowRate, bool speexEnhancer)
    : m_pPlaybackBase(playback), m_LowRate(lowRate), m_SpeexEnhancer(speexEnhancer) {
    PB_ASSERT(m_pPlaybackBase, kWord);
}

// The sign lets one client have a voice and a whisper decoder side by side: client 7 is stored
// under 7 and -7.
int32_t DecodeManager::senderKey(const VoicePacket& packet) {
    const int32_t id = packet.getVoiceClientID();
    return packet.getPacketType() == VoicePacket::TYPE_VOICE ? id : -id;
}

void DecodeManager::addVoicePacket(uint64_t handlerId, PlaybackConnection& handler,
                                   std::unique_ptr<VoicePacket> packet) {
    if (!packet) return;
    const int32_t key = senderKey(*packet);
    std::shared_ptr<DecodeBase> decoder;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // operator[] adds the connection's map with its first packet, even if that packet then
        // leads to no decoder.
        auto& senders = m_Decoders[handlerId];
        auto it = senders.find(key);
        // The copied reference keeps the decoder alive after the lock is released, even if another
        // thread erases the entry.
        if (it != senders.end()) decoder = it->second;
    }
    if (decoder) {
        if (!decoder->addPacket(std::move(packet))) {
            // A stale decoder is dropped from the registry at once (and logged
            // once by the decoder); a playback still reading it keeps it alive
            // through its own reference until it lets go.
            decoder->terminate();
            std::lock_guard<std::recursive_mutex> guard(m_Lock);
            // The lock was free meanwhile, so the key may already hold a newer decoder; comparing
            // pointers keeps that one in place.
            auto& senders = m_Decoders[handlerId];
            auto it = senders.find(key);
            if (it != senders.end() && it->second == decoder) senders.erase(it);
        }
        return;
    }

    if (packet->getVoicePayloadSize() == 0) return;  // end of a burst nobody heard
    const int32_t codec = packet->getVoiceCodec();
    // A sender's packets of an undefined codec (6 or 7) get no decoder. Their
    // decoder would drop every packet as undecodable, but the new sender would
    // still be reported as talking: the client would show as speaking while
    // nothing of it can be heard. Such packets are dropped here with a line.
    if (codec < CODEC_SPEEX_NARROWBAND || codec > CODEC_OPUS_MUSIC) {
        pbsvc::log("Voice packet with unknown codec " + std::to_string(codec) + " dropped", pbsvc::WARNING, kWord,
                   handlerId);
        return;
    }
    // Built outside the lock, so other senders do not wait for codec setup; the price is a spare
    // object when two threads race.
    auto created = std::make_shared<Decode>(codec, false, m_LowRate, m_SpeexEnhancer);
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        auto& senders = m_Decoders[handlerId];
        auto it = senders.find(key);
        if (it != senders.end()) {
            // Another thread created the decoder meanwhile; feed that one.
            decoder = it->second;
        } else {
            senders[key] = created;
        }
    }
    if (decoder) {
        decoder->addPacket(std::move(packet));
        return;
    }
    // Undoes the registration on the failure paths below, but leaves an entry that has since been
    // replaced.
    auto eraseCreated = [&]() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        auto& senders = m_Decoders[handlerId];
        auto it = senders.find(key);
        if (it != senders.end() && it->second == created) senders.erase(it);
    };

    // The plain client id, not the key: for a whisper the key is negative and would not name a
    // client in the lookups below.
    const uint16_t clientId = packet->getVoiceClientID();
    float volumeModifier = 1.0f;
    bool prioritySpeaker = false;
    if (key != static_cast<int32_t>(handler.getClientID())) {
        int priority = 0;
        std::string modifier;
        const uint32_t e1 = handler.getClientVariableAsInt(clientId, client_is_priority_speaker, &priority);
        // A failed first lookup passes its error on, so the second is skipped and one test covers
        // both.
        const uint32_t e2 = e1 == 0 ? handler.getClientVariableAsString(clientId, client_volume_modificator, &modifier)
                                    : e1;
        if (e1 == 0 && e2 == 0) {
            prioritySpeaker = priority != 0;
            float v = pbsvc::stringToFloat(modifier);
            // NaN has to go before the clamp: its comparisons are false, so min and max would both
            // hand it through.
            if (std::isnan(v)) v = 0.0f;
            volumeModifier = std::max(std::min(v, playback_constants::kMaxVolumeModifierDb),
                                      playback_constants::kMinVolumeModifierDb);
        } else if (key > 0) {
            // A voice sender whose variables cannot be read is given up together with this packet;
            // a whisper, with its negative key, goes on with the defaults.
            eraseCreated();
            return;
        }
    }

    double ownDeviation = 0.0;
    if (!handler.isLocalTestMode()) {
        if (handler.getConnectionVariableAsDouble(0, connection_ping_deviation, &ownDeviation) != 0)
            ownDeviation = kDefaultDeviation;
    }
    double senderDeviation = 0.0;
    const uint8_t trailing = packet->getTrailingByte();
    // 0xFF marks a packet without a deviation; other values are thirds, so 30 means 10.0.
    if (trailing != 0xFF) {
        senderDeviation = trailing / 3.0;
    } else if (handler.getConnectionVariableAsDouble(clientId, connection_ping_deviation, &senderDeviation) != 0) {
        senderDeviation = kDefaultDeviation;
    }
    // Four times the larger deviation, at most 250: 10.0 and 16.0 give 64, while a trailing byte
    // of 254 gives about 338.7 and is cut to 250.
    const double buffer = std::min(std::max(ownDeviation, senderDeviation) * 4.0, 250.0);
    // Converting NaN to an integer is undefined, so it becomes 0 first.
    const int32_t bufferTimeMs = static_cast<int32_t>(std::isnan(buffer) ? 0.0 : std::max(buffer, 0.0));

    // The playback must accept the sender before the first packet is fed. On refusal the entry is
    // removed, so the sender's next packet starts afresh.
    if (m_pPlaybackBase && m_pPlaybackBase->addSender(&handler, handlerId, key, volumeModifier, prioritySpeaker,
                                                      created, false, bufferTimeMs)) {
        created->addPacket(std::move(packet));
    } else {
        eraseCreated();
    }
}

void DecodeManager::resetClientDecoder(uint64_t handlerId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_Decoders.find(handlerId);
    if (it == m_Decoders.end()) return;
    for (auto& entry : it->second) entry.second->terminate();
}

void DecodeManager::clientStateChanged(uint64_t handlerId, uint16_t clientId, bool alsoWhisper) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_Decoders.find(handlerId);
    if (it == m_Decoders.end()) return;
    auto voice = it->second.find(static_cast<int32_t>(clientId));
    if (voice != it->second.end()) voice->second->terminate();
    if (alsoWhisper) {
        auto whisper = it->second.find(-static_cast<int32_t>(clientId));
        if (whisper != it->second.end()) whisper->second->terminate();
    }
}

bool DecodeManager::hasClientDecoders(uint64_t handlerId, uint16_t clientId) {
    // True when both the voice and the whisper decoder exist. Each lookup locks on its own, so the
    // pair is not one snapshot.
    return getDecoder(handlerId, clientId) && getDecoder(handlerId, -static_cast<int32_t>(clientId));
}

std::shared_ptr<DecodeBase> DecodeManager::getDecoder(uint64_t handlerId, int32_t key) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_Decoders.find(handlerId);
    if (it == m_Decoders.end()) return nullptr;
    auto d = it->second.find(key);
    return d == it->second.end() ? nullptr : d->second;
}

// True tells the caller that its decoder is no longer registered; false means it still has
// buffered sound and force was not set.
bool DecodeManager::removeDecoder(uint64_t handlerId, int32_t key, bool force, const DecodeBase* expected) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_Decoders.find(handlerId);
    if (it == m_Decoders.end()) {
        // Entries per connection are made with its first decoder and never
        // removed, so an unknown connection here is a broken invariant.
        pbsvc::log("removing an invalid client", pbsvc::CRITICAL, kWord, 0);
        return true;
    }
    auto d = it->second.find(key);
    if (d == it->second.end() || (expected && d->second.get() != expected)) {
        // With expected set, a missing or newer entry is a normal outcome and is not logged.
        if (!expected) {
            pbsvc::log("clID = '" + std::to_string(key) + "'", pbsvc::DEBUG, "", 0);
            pbsvc::log("removing an invalid client.", pbsvc::ERROR, kWord, 0);
        }
        return true;
    }
    if (!force && d->second->getBufferedSpan() != 0) return false;
    // Drops the registry's reference; a holder of another shared_ptr can go on using the decoder.
    it->second.erase(d);
    return true;
}
