// Talk status, whisper targets and the voice send and receive path of one
// server connection.
#include <cmath>
#include <cstring>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/voicepacket.h"
#include "client/clientlib/voicepathconstants.h"
#include "common/chanclients/channel.h"
#include "common/chanclients/chanclients.h"
#include "common/chanclients/client.h"
#include "common/connection.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingvoicepacket.h"
#include "common/packet/packettypes.h"
#include "common/packethandler.h"
#include "common/properties.h"
#include "common/time/customtime.h"

namespace {

// Broken invariants are logged, never ended on: several of them can be
// reached by the order in which the network and the audio threads report.
// Logged with the caller's source path and line.
void logBrokenInvariant(uint64_t handlerId, const char* condition, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) {
    // Execution continues after the report, so the calling code still has to cope with the bad
    // state itself, as clientStoppedTalking() does by skipping the decrement.
    vmxReportAssertionText(condition, file, line, LogLevel_ERROR, schandlerconstants::LOG_CHANNEL, handlerId, "");
}

}  // namespace

// ---------------------------------------------------------------------------
// Talk status

void ServerConnectionHandler::setOwnTalkStatus(uint32_t status) {
    // The lock is held to the end of the function, so both callbacks below run under it, unlike
    // those for other clients' talk status.
    Lock model(m_modelLock);
    if (!m_pOwnClientVariables) return;  // torn down
    const bool oldValue = m_pOwnClientVariables->getVariableAsBool(client_flag_talking);
    // Only STATUS_TALKING counts as talking; every other status clears the flag.
    const bool talking = status == STATUS_TALKING;
    m_pOwnClientVariables->setVariableAsBool(client_flag_talking, talking);
    if (m_pChanClients) {
        // The own client also has an entry in the model, which is kept in step with the own
        // variables. It may be missing, for example before the model holds the own client.
        if (Client* own = m_pChanClients->findClient(m_clientID)) own->setVariableAsBool(client_flag_talking, talking);
    }
    const bool newValue = m_pOwnClientVariables->getVariableAsBool(client_flag_talking);
    // This event follows the stored flag and is raised only when the flag really changed. The talk
    // status event further down is raised on every call.
    if (newValue != oldValue && m_pExtraEventCallbacks && m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent)
        m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent(m_serverConnectionHandlerID,
                                                                static_cast<int>(client_flag_talking),
                                                                oldValue ? "1" : "0", newValue ? "1" : "0");
    // Starting the count again lets the first packets of the next transmission carry a fresh ping
    // deviation, which sendVoicePacket() adds while the count is below its limit.
    if (status == STATUS_NOT_TALKING) m_pingDeviationPacketCount = 0;
    if (m_pEventCallbacks && m_pEventCallbacks->onTalkStatusChangeEvent)
        m_pEventCallbacks->onTalkStatusChangeEvent(m_serverConnectionHandlerID, static_cast<int>(status),
                                                   m_CurrentTalkSettings.talkTarget != TALK_NORMAL ? 1 : 0,
                                                   m_clientID);
}

void ServerConnectionHandler::clientStartedTalking(uint16_t clientId, bool whisper) {
    // Id 0 is the sender that sendVoiceData() gives to local test voice. It belongs to no client,
    // so it is not counted.
    if (clientId == 0) return;
    uint32_t oldValue = 0;
    {
        // The inner block ends the lock before the callback is raised. Only oldValue is carried
        // out of it, which is enough to decide about the event.
        Lock model(m_modelLock);
        auto it = m_clientTalkStatus.find(clientId);
        if (it != m_clientTalkStatus.end()) {
            // Streams are counted per kind, since several from one client can overlap. With one
            // normal stream running, a first whisper finds 0 and is reported, while a second
            // normal stream finds 1 and is only counted.
            oldValue = whisper ? it->second.m_Whispering : it->second.m_TalkingNormally;
            if (oldValue >= voicepathconstants::MAX_EXPECTED_STREAMS_PER_KIND)
                logBrokenInvariant(m_serverConnectionHandlerID, "oldTalkStatus < 25");
            // An entry with both counters at 0 must not exist, because readClientVariable()
            // answers client_flag_talking from the mere presence of an entry.
            if (it->second.m_Whispering == 0 && it->second.m_TalkingNormally == 0)
                logBrokenInvariant(m_serverConnectionHandlerID,
                                   "iter->second.m_Whispering != 0 || iter->second.m_TalkingNormally != 0");
        } else {
            it = m_clientTalkStatus.emplace(clientId, ClientTalkStatus{}).first;
        }
        if (whisper)
            ++it->second.m_Whispering;
        else
            ++it->second.m_TalkingNormally;
    }
    // Only the step from 0 to 1 of this kind is reported, so listeners get one start however many
    // streams overlap.
    if (oldValue == 0 && m_pEventCallbacks && m_pEventCallbacks->onTalkStatusChangeEvent)
        m_pEventCallbacks->onTalkStatusChangeEvent(m_serverConnectionHandlerID, STATUS_TALKING, whisper ? 1 : 0,
                                                   clientId);
}

void ServerConnectionHandler::clientStoppedTalking(uint16_t clientId, bool whisper) {
    if (clientId == 0) return;
    uint32_t oldValue = 0;
    {
        Lock model(m_modelLock);
        // The end of a stream whose stop was reported already (its client
        // left, or the connection ended) is expected and changes nothing
        // else: the id may belong to a new client by now.
        auto ended = m_endedTalkStreams.find(clientId);
        if (ended != m_endedTalkStreams.end()) {
            uint32_t& streams = whisper ? ended->second.m_Whispering : ended->second.m_TalkingNormally;
            // A stop is taken off the ended streams first and returns without an event. Once none
            // of this kind is left there, the stop counts against the live entry below.
            if (streams > 0) {
                --streams;
                // The record goes away with its last stream of either kind, so that later stops
                // for this id go straight to the live counters.
                if (ended->second.m_Whispering == 0 && ended->second.m_TalkingNormally == 0)
                    m_endedTalkStreams.erase(ended);
                return;
            }
        }
        auto it = m_clientTalkStatus.find(clientId);
        if (it == m_clientTalkStatus.end()) {
            logBrokenInvariant(m_serverConnectionHandlerID, "iter != m_clientTalkStatus.end()");
            return;
        }
        uint32_t& counter = whisper ? it->second.m_Whispering : it->second.m_TalkingNormally;
        oldValue = counter;
        if (oldValue < 1)
            logBrokenInvariant(m_serverConnectionHandlerID, "oldTalkStatus > 0");
        else
            --counter;  // an unsigned counter below 0 would keep the client talking for ever
        // Removing the entry when both counters reach 0 is what makes the client read as no longer
        // talking. While the other kind is still running, the entry stays.
        if (it->second.m_Whispering == 0 && it->second.m_TalkingNormally == 0) m_clientTalkStatus.erase(it);
    }
    // This mirrors the start: only the step from 1 to 0 raises the event. With two overlapping
    // streams the first stop finds 2 and stays silent, and the second finds 1 and reports.
    if (oldValue == 1 && m_pEventCallbacks && m_pEventCallbacks->onTalkStatusChangeEvent)
        m_pEventCallbacks->onTalkStatusChangeEvent(m_serverConnectionHandlerID, STATUS_NOT_TALKING, whisper ? 1 : 0,
                                                   clientId);
}

// ---------------------------------------------------------------------------
// Whisper targets

uint32_t ServerConnectionHandler::setWhisperList(const std::vector<uint64_t>& channelIDs,
                                                 const std::vector<uint16_t>& clientIDs, bool talkNormally) {
    Lock model(m_modelLock);
    // Each list is held to the limit on its own. The test comes before any assignment, so a
    // refused call leaves the earlier pending targets in place.
    if (channelIDs.size() > voicepathconstants::MAX_WHISPER_TARGETS ||
        clientIDs.size() > voicepathconstants::MAX_WHISPER_TARGETS)
        return ERROR_invalid_parameter_size;
    m_pendingTalkSettings.channelIDs = channelIDs;
    m_pendingTalkSettings.clientIDs = clientIDs;
    // With talkNormally the lists are stored but not used, as sendVoicePacket() does not read them
    // for TALK_NORMAL.
    m_pendingTalkSettings.talkTarget = talkNormally ? TALK_NORMAL : WHISPER_LIST;
    // The new targets are only pending at this point. isVoiceSendAllowed() picks up the flag and
    // either applies them at once or defers them past the next voice packet.
    m_talkSettingsChanged = true;
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::setWhisperGroupTarget(uint8_t groupWhisperType, uint8_t targetMode,
                                                        uint64_t targetID) {
    Lock model(m_modelLock);
    m_pendingTalkSettings.groupWhisperType = groupWhisperType;
    m_pendingTalkSettings.groupWhisperTargetMode = targetMode;
    m_pendingTalkSettings.groupWhisperTargetID = targetID;
    // List and group whisper share the same pending talkTarget, so the later of the two calls
    // decides. The stored lists stay as they are but are not used for a group whisper.
    m_pendingTalkSettings.talkTarget = WHISPER_GROUP;
    m_talkSettingsChanged = true;
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::allowWhispersFrom(uint16_t clientID) {
    Lock model(m_modelLock);
    // Allowing the same client again also returns ERROR_ok. The entry is tested for each whisper
    // packet in receiveVoicePacket(), so it takes effect with the next one.
    m_allowedWhispersFrom.insert(clientID);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::removeFromAllowedWhispersFrom(uint16_t clientID) {
    Lock model(m_modelLock);
    return m_allowedWhispersFrom.erase(clientID) != 0 ? ERROR_ok : ERROR_invalid_clientid;
}

// ---------------------------------------------------------------------------
// Send path (capture thread)

uint32_t ServerConnectionHandler::sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec) {
    // Null data is treated as size 0, which marks the end of a transmission, whatever size the
    // caller passed.
    if (!data) size = 0;
    // The sound lock is taken before the model lock. Code that needs both at once must keep this
    // order, or two threads could each wait for the lock the other holds.
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_localTestMode) {
        if (!m_pDecodeManager) return ERROR_ok;
        auto packet = std::make_unique<VoicePacket>(VoicePacket::TYPE_VOICE, m_voicePacketID, 0, codec, 1, data, size);
        ++m_voicePacketID;
        // The model lock is given up before the decode manager runs, while the sound lock stays
        // held and keeps m_pDecodeManager in place during the call.
        model.unlock();
        m_pDecodeManager->addVoicePacket(m_serverConnectionHandlerID, *this, std::move(packet));
        return ERROR_ok;
    }
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;
    if (m_voiceDataBuffer.size() < schandlerconstants::VOICE_DATA_BUFFER_SIZE) return ERROR_ok;  // torn down

    const uint32_t limit = schandlerconstants::VOICE_DATA_BUFFER_SIZE;
    VoiceDataBufferInformation& group = m_voiceDataBufferInformation;

    // The end of a transmission goes out at once on its own, so the
    // listeners' playback learns that the stream ended instead of waiting
    // for it to go stale.
    if (size == 0) {
        // Frames still waiting in the group go out first with their own codec and frame count. The
        // empty end packet follows, so the receivers do not see the end before the last speech.
        if (m_voiceDataBufferForLatencyFactorSize != 0) {
            sendVoicePacket(m_voiceDataBuffer.data(), m_voiceDataBufferForLatencyFactorSize, group.codec,
                            group.numberChunks);
            m_voiceDataBufferForLatencyFactorSize = 0;
        }
        group = VoiceDataBufferInformation{codec, 0, 0};
        sendVoicePacket(nullptr, 0, codec, 1);
        return ERROR_ok;
    }

    // An empty buffer starts a new group. With a latency factor of 1 there is nothing to collect
    // and the frame is sent without being copied into the buffer.
    if (m_voiceDataBufferForLatencyFactorSize == 0) {
        if (m_codecLatencyFactor == 1) {
            sendVoicePacket(data, size, codec, 1);
            return ERROR_ok;
        }
        group = VoiceDataBufferInformation{codec, size, 0};
    }
    if (group.chunkSize * group.numberChunks != m_voiceDataBufferForLatencyFactorSize)
        logBrokenInvariant(m_serverConnectionHandlerID,
                           "m_voiceDataBufferInformation.chunkSize * m_voiceDataBufferInformation.numberChunks == "
                           "m_voiceDataBufferForLatencyFactorSize");

    // One packet carries a single codec and equally long frames. If two 50-byte frames are waiting
    // and a 60-byte frame comes in, the 100 bytes are sent as 2 frames and the new frame opens its
    // own group.
    const bool sameFormat = size == group.chunkSize && codec == group.codec;
    if (!sameFormat || m_voiceDataBufferForLatencyFactorSize + size > limit) {
        if (m_voiceDataBufferForLatencyFactorSize != 0)
            sendVoicePacket(m_voiceDataBuffer.data(), m_voiceDataBufferForLatencyFactorSize, group.codec,
                            group.numberChunks);
        m_voiceDataBufferForLatencyFactorSize = 0;
        group = VoiceDataBufferInformation{codec, size, 0};
        // With an unchanged format the only way into this branch is the size limit, so this is
        // where that case is logged.
        if (sameFormat) log("Tried to send oversized voice packet", LogLevel_ERROR);
        if (size > limit) {
            // It cannot be collected in the group buffer, and a packet of it
            // would exceed what one datagram carries.
            logBrokenInvariant(m_serverConnectionHandlerID, "size <= 483");
            log("Voice frame of " + std::to_string(size) + " bytes dropped: larger than one voice packet",
                LogLevel_ERROR);
            return ERROR_ok;
        }
    }

    // The branch above guarantees that the frame fits: either there was room behind the collected
    // bytes, or the buffer was emptied and the frame itself is within the limit.
    std::memcpy(m_voiceDataBuffer.data() + m_voiceDataBufferForLatencyFactorSize, data, size);
    ++group.numberChunks;
    m_voiceDataBufferForLatencyFactorSize += size;

    // With a factor of 3 and 60-byte frames, the third call sends 180 bytes as 3 frames. The test
    // is >= because the factor may have been lowered while frames were waiting.
    if (group.numberChunks >= m_codecLatencyFactor) {
        sendVoicePacket(m_voiceDataBuffer.data(), m_voiceDataBufferForLatencyFactorSize, codec, group.numberChunks);
        m_voiceDataBufferForLatencyFactorSize = 0;
    }
    return ERROR_ok;
}

uint8_t ServerConnectionHandler::readPingDeviationByte() {
    // A missing handler, a missing connection and a deviation that cannot be read all give the
    // marker for no trailing byte, so the voice packet is still sent, just without the figure.
    if (!m_pPacketHandler) return OutgoingVoicePacket::NO_TRAILING_BYTE;
    std::shared_ptr<Connection> connection = m_pPacketHandler->getConnection(PacketHandler::SERVER_CONNECTION_KEY);
    if (!connection) return OutgoingVoicePacket::NO_TRAILING_BYTE;
    float deviation = 0.0f;
    if (connection->getPingDeviation(deviation) != ERROR_ok) return OutgoingVoicePacket::NO_TRAILING_BYTE;
    return voicepathconstants::pingDeviationByte(deviation);
}

void ServerConnectionHandler::sendVoicePacket(const uint8_t* data, uint32_t size, uint8_t codec, uint32_t frameCount) {
    uint8_t trailing = OutgoingVoicePacket::NO_TRAILING_BYTE;
    if (m_pingDeviationPacketCount < voicepathconstants::PING_DEVIATION_PACKETS) {
        // The packet is counted even if no deviation could be read, so the attempts stop after the
        // same number of packets either way.
        ++m_pingDeviationPacketCount;
        trailing = readPingDeviationByte();
    }
    static const uint8_t kNoData = 0;
    // The end packet has no data, so a valid address is supplied in place of null; with size 0
    // nothing at it belongs to the voice.
    if (!data) data = &kNoData;
    const TalkSettings& target = m_CurrentTalkSettings;
    std::unique_ptr<OutgoingPacket> packet;
    switch (target.talkTarget) {
        case TALK_NORMAL:
            packet = std::make_unique<OutgoingVoicePacket>(data, size, m_clientID, m_voicePacketID, codec,
                                                           voicepathconstants::CODEC3_MARKER, frameCount,
                                                           m_codecIsUnencrypted, trailing);
            break;
        case WHISPER_LIST:
            // A whisper list without any target has no receiver, so no packet is built. The packet
            // id below still moves on.
            if (target.channelIDs.empty() && target.clientIDs.empty()) break;
            packet = std::make_unique<OutgoingVoicePacket>(
                data, size, m_clientID, m_voicePacketID, codec, voicepathconstants::CODEC3_MARKER, frameCount,
                m_codecIsUnencrypted, trailing, static_cast<uint32_t>(target.channelIDs.size()),
                static_cast<uint32_t>(target.clientIDs.size()), target.channelIDs, target.clientIDs);
            break;
        default:
            // Any other value is logged and then handled like a group whisper, so it goes to the
            // stored group target and not to the channel.
            if (target.talkTarget != WHISPER_GROUP)
                logBrokenInvariant(m_serverConnectionHandlerID, "m_CurrentTalkSettings.m_talkTarget == WHISPER_GROUP");
            packet = std::make_unique<OutgoingVoicePacket>(
                data, size, m_clientID, m_voicePacketID, codec, voicepathconstants::CODEC3_MARKER, frameCount,
                m_codecIsUnencrypted, trailing, static_cast<uint8_t>(target.groupWhisperType),
                static_cast<uint8_t>(target.groupWhisperTargetMode), target.groupWhisperTargetID);
            break;
    }
    if (packet) {
        if (m_outgoingVoiceObserver) m_outgoingVoiceObserver(*packet);
        if (m_pPacketHandler) m_pPacketHandler->sendPacket(std::move(packet));
    }
    // The id advances by the number of frames, not packets, and wraps at 16 bits: 65534 plus 3
    // frames becomes 1.
    m_voicePacketID = static_cast<uint16_t>(m_voicePacketID + frameCount);
    // Targets changed during a transmission take over only after this packet has gone to the old
    // ones. The pending settings are copied at this moment, so the latest change is the one that
    // counts.
    if (m_talkSettingsDeferred) {
        m_CurrentTalkSettings = m_pendingTalkSettings;
        m_talkSettingsDeferred = false;
    }
}

bool ServerConnectionHandler::isVoiceSendAllowed(bool transmitting, bool& talkSettingsChanged,
                                                 bool& blockedByInputMuteOnly) {
    Lock model(m_modelLock);
    talkSettingsChanged = m_talkSettingsChanged;
    blockedByInputMuteOnly = false;
    // Changed targets are taken over before any of the refusals below, so they are not lost while
    // sending is not allowed. The caller learns of each change once, as the flag is cleared here.
    if (m_talkSettingsChanged) {
        if (transmitting)
            m_talkSettingsDeferred = true;
        else
            m_CurrentTalkSettings = m_pendingTalkSettings;
        m_talkSettingsChanged = false;
    }
    if (m_connectStatus != STATUS_CONNECTION_ESTABLISHED && !m_localTestMode) return false;
    if (!m_pOwnClientVariables) return false;
    const Variables& own = *m_pOwnClientVariables;
    const bool away = own.getVariableAsBool(client_away);
    const bool inputMuted = own.getVariableAsBool(client_input_muted);
    const bool inputHardware = own.getVariableAsBool(client_input_hardware);
    const bool inputDeactivated = own.getVariableAsBool(client_input_deactivated);
    const bool outputMuted = own.getVariableAsBool(client_output_muted);
    if (away || inputMuted || !inputHardware || inputDeactivated || outputMuted) {
        // This point is reached only if at least one condition blocks. If the other four are all
        // in order, the input mute must be the cause.
        blockedByInputMuteOnly = !away && inputHardware && !inputDeactivated && !outputMuted;
        return false;
    }
    // Local test voice is not sent to a server, so neither the channel nor talk power matters for
    // it.
    if (m_localTestMode) return true;
    if (!m_pChanClients) logBrokenInvariant(m_serverConnectionHandlerID, "m_pChanClients");
    Channel* channel = m_pChanClients ? m_pChanClients->getChannel(m_ownChannelID) : nullptr;
    if (!channel) logBrokenInvariant(m_serverConnectionHandlerID, "channel");
    // A client marked as talker may speak whatever its talk power, and even when the own channel
    // is not known.
    if (own.getVariableAsBool(client_is_talker)) return true;
    // Without the own channel there is no needed talk power to compare with
    // (reading it would end the process): the voice is held back until the
    // own channel is known.
    if (!channel) return false;
    // Equal power is enough: 50 in a channel that needs 50 may speak, 49 may not.
    return own.getVariableAsInt(client_talk_power) >= channel->getVariableAsInt(channel_needed_talk_power);
}

void ServerConnectionHandler::setCaptureCodecReadHookForTesting(std::function<void()> hook) {
    m_captureCodecReadHook = std::move(hook);
}

void ServerConnectionHandler::setOutgoingVoiceObserverForTesting(OutgoingVoiceObserver observer) {
    Lock model(m_modelLock);
    // The observer is set under the model lock because sendVoiceData() holds that lock while
    // sendVoicePacket() calls it, right before the packet is handed to the packet handler.
    m_outgoingVoiceObserver = std::move(observer);
}

// ---------------------------------------------------------------------------
// Receive path (transport worker threads)

void ServerConnectionHandler::receiveVoicePacket(std::unique_ptr<IncomingPacket> packet) {
    // The size is tested first, as the sender, codec and payload are read from the packet
    // afterwards.
    if (!packet || packet->getPacketSize() < voicepathconstants::MIN_RECEIVED_VOICE_PACKET_SIZE) return;
    Lock model(m_modelLock);
    if (!m_pDecodeManager) return;
    const uint16_t sender = packet->getVoiceClientID();
    if (sender == m_clientID) return;
    const bool whisper = packet->getType() == VOICE_WHISPER;

    bool mayBeHeard = true;
    if (m_playbackShutdownTime != 0 || m_connectStatus < STATUS_CONNECTION_ESTABLISHING) {
        mayBeHeard = false;
    } else {
        if (!m_pChanClients) logBrokenInvariant(m_serverConnectionHandlerID, "m_pChanClients");
        Client* client = m_pChanClients ? m_pChanClients->findClient(sender) : nullptr;
        const uint8_t trailing = packet->getTrailingByte();
        // The byte is stored before it is decided whether the voice may be heard, so the ping
        // deviation of a muted client stays up to date as well.
        if (client && trailing != OutgoingVoicePacket::NO_TRAILING_BYTE) client->setVoiceTrailingByte(trailing);

        const bool mutedLocally = m_mutedClients.count(sender) != 0;
        const bool senderSilent = client && (client->getVariableAsBool(client_input_muted) ||
                                             client->getVariableAsBool(client_away) ||
                                             !client->getVariableAsBool(client_input_hardware) ||
                                             client->getVariableAsBool(client_output_muted));
        const bool ownOutputMuted =
            m_pOwnClientVariables && (m_pOwnClientVariables->getVariableAsBool(client_output_muted) ||
                                      m_pOwnClientVariables->getVariableAsBool(client_outputonly_muted));
        // Normal voice must come from a known client in the own channel. Whispers may cross
        // channels, and their sender may be missing from the model.
        const bool otherChannel = !whisper && (!client || client->getClientChannelID() != m_ownChannelID);
        bool lowTalkPower = false;
        if (!whisper && client && !client->getVariableAsBool(client_is_talker)) {
            const Channel* channel = client->getChannel();
            const int32_t needed = channel ? channel->getVariableAsInt(channel_needed_talk_power) : 0;
            // Talk power is checked for normal voice only, and a client marked as talker is
            // exempt. Without a channel the needed power counts as 0; otherwise power 10 against a
            // needed 25 silences the sender.
            lowTalkPower = client->getVariableAsInt(client_talk_power) < needed;
        }
        const bool whisperNotAllowed = whisper && m_allowedWhispersFrom.count(sender) == 0;
        const bool oldCodec3Stream = packet->getVoiceCodec() == voicepathconstants::CODEC_WITH_MARKER &&
                                     packet->getCeltExtra() != voicepathconstants::CODEC3_MARKER &&
                                     m_serverBuild >= voicepathconstants::SERVER_BUILD_CODEC3_MARKER;
        mayBeHeard = !(mutedLocally || senderSilent || ownOutputMuted || otherChannel || lowTalkPower ||
                       whisperNotAllowed || oldCodec3Stream);

        // The event depends on the missing permission alone, so it is also raised for a sender
        // that is silenced for another reason.
        if (whisperNotAllowed && m_pEventCallbacks && m_pEventCallbacks->onIgnoredWhisperEvent) {
            const uint64_t now = CustomTime::now();
            // emplace() keeps a time already stored for the sender, so a first ignored whisper
            // starts the interval and later ones are measured against it. A stored time ahead of
            // now, as after a clock reset, counts as elapsed.
            auto it = m_ignoredWhisperTimes.emplace(sender, now).first;
            const uint64_t stored = it->second;
            if (stored + voicepathconstants::IGNORED_WHISPER_REPORT_INTERVAL_MS <= now || stored > now) {
                m_pEventCallbacks->onIgnoredWhisperEvent(m_serverConnectionHandlerID, sender);
                it->second = now;
            }
        }
    }
    // Voice that may not be heard is emptied but not dropped, so the decode manager still gets its
    // packet id, sender and codec. This has to happen before the payload and its size are read
    // below.
    if (!mayBeHeard) packet->clearVoiceData();

    // The count is held at 255 because it is narrowed to 8 bits: without the limit, 256 frames
    // would turn into 0.
    const uint32_t frames = packet->getVoiceFrameCount();
    auto voice = std::make_unique<VoicePacket>(whisper ? VoicePacket::TYPE_WHISPER : VoicePacket::TYPE_VOICE,
                                               packet->getVoicePacketID(), sender, packet->getVoiceCodec(),
                                               static_cast<uint8_t>(frames > 255 ? 255 : frames),
                                               packet->getVoicePayload(), packet->getVoiceDataSize(),
                                               packet->getTrailingByte());
    packet.reset();
    IncomingVoiceObserver observer = m_incomingVoiceObserver;
    // The model lock must be released before the sound lock is taken, as sendVoiceData() takes
    // them in the opposite order. The observer is copied beforehand because its setter writes it
    // under the model lock.
    model.unlock();

    Lock sound(m_soundLock);
    // Neither lock was held for a moment, so the decode manager may have been detached since the
    // first test and has to be checked again.
    if (!m_pDecodeManager) return;
    if (observer) observer(*voice);
    m_pDecodeManager->addVoicePacket(m_serverConnectionHandlerID, *this, std::move(voice));
}

void ServerConnectionHandler::setIncomingVoiceObserverForTesting(IncomingVoiceObserver observer) {
    Lock model(m_modelLock);
    m_incomingVoiceObserver = std::move(observer);
}

void ServerConnectionHandler::attachPlaybackForTesting(PlaybackBase* playback, DecodeManager* decodeManager) {
    // Both locks are held while the pointers change, so a thread that holds either one sees a
    // stable m_pDecodeManager. The order is the same as in sendVoiceData().
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    m_pPlayBack = playback;
    m_pDecodeManager = decodeManager;
}
