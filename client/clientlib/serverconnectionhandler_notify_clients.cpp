// Clients coming into view, moving and leaving, and the news about single
// clients: updates, id look-ups, text messages, pokes, channel group changes
// and the end of a local mute.
//
// Order rule of the model: an entering or moving client is in its new place
// when its event is reported; a leaving client is still in the model, in the
// channel it leaves, when its event is reported, and is removed right after.

#include <mutex>
#include <string>
#include <utility>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/chanclients/chanclients.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/packethandler.h"
#include "common/properties.h"
#include "common/propertytables.h"

#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#endif

using notify::raise;

namespace {
// Text message target mode of a private message, the only one naming a
// receiving client.
constexpr uint16_t kTextMessageToClient = 1;
}  // namespace

// ---- helpers shared by the notification handlers

void notify::logBrokenExpectation(const char* condition, uint64_t handlerId, const char* file, int line) {
    // Reports and returns, so callers must handle the broken case themselves. The condition is
    // plain text that is not evaluated here; it may name variables that the calling code spells
    // differently.
    vmxReportAssertionText(condition, file, line, LogLevel_ERROR, kChannel, handlerId, "");
}

void notify::resetClientDecoding(DecodeManager* decodeManager, uint64_t handlerId, uint16_t clientID) {
#if VMX_SCHANDLER_HAVE_VOICEPATH
    if (decodeManager != nullptr) decodeManager->clientStateChanged(handlerId, clientID, false);
#else
    (void)decodeManager;
    (void)handlerId;
    (void)clientID;
#endif
}

bool notify::isClientDecoding(DecodeManager* decodeManager, uint64_t handlerId, uint16_t clientID) {
#if VMX_SCHANDLER_HAVE_VOICEPATH
    // Without a decode manager the null test ends the expression before the pointer is used, and
    // the answer is false.
    return decodeManager != nullptr && decodeManager->hasClientDecoders(handlerId, clientID);
#else
    (void)decodeManager;
    (void)handlerId;
    (void)clientID;
    return false;
#endif
}

notify::Records::Records(const ParameterParser& whole)
    : m_pieces(whole),
      // The first record starts with the command name; a command that has
      // nothing else carries no record.
      m_empty(whole.getPieceCount() == 0 || whole.getParamCount() <= 1) {}

ParameterParser* notify::Records::next() {
    // The flag is tested first, so a notification holding just its command name yields null at
    // once instead of a piece without fields.
    return m_empty ? nullptr : m_pieces.next();
}

// ---- client visibility and moves

namespace {

// What one reason id of a client move reads and reports.
struct MoveReason {
    bool readsInvoker;
    bool readsMessage;
};

// Must list the same reasons as the event switch in processClientMove. A reason added only there
// is refused before the switch; one added only here falls into the switch's default branch and is
// reported as a plain move.
bool moveReasonKnown(uint16_t reason) {
    switch (reason) {
        case REASON_NONE:
        case REASON_MOVED:
        case REASON_SUBSCRIPTION:
        case REASON_LOST_CONNECTION:
        case REASON_KICK_CHANNEL:
        case REASON_KICK_SERVER:
        case REASON_KICK_SERVER_BAN:
        case REASON_CLIENTDISCONNECT:
        case REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN: return true;
        default: return false;
    }
}

// Chooses the extra fields before the records are walked. A channel kick reads invoker and
// message, a move by somebody reads the invoker only, and a lost connection reads the message
// only.
MoveReason moveReasonFields(uint16_t reason) {
    MoveReason r{};
    r.readsInvoker = reason == REASON_MOVED || reason == REASON_KICK_CHANNEL || reason == REASON_KICK_SERVER ||
                     reason == REASON_KICK_SERVER_BAN;
    // Every reason but the three plain ones carries a message, the invalid
    // ones included.
    r.readsMessage = reason != REASON_NONE && reason != REASON_MOVED && reason != REASON_SUBSCRIPTION;
    return r;
}

}  // namespace

// Reads the shared fields first, then takes each record through the same steps: check client and
// channels, change the model for an entering or moving client, raise the event, and finally clean
// up or complete the client. An error in a later record returns at once and leaves the earlier
// records applied and reported.
uint32_t ServerConnectionHandler::processClientMove(ParameterParser& pp, int32_t visibility) {
    // Sound lock before model lock, the same order as in processClientUpdate. Both stay held
    // through the whole walk, so the events and the decoding resets run under them.
    Lock soundLock(m_soundLock);
    Lock modelLock(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (visibility != LEAVE_VISIBILITY && visibility != ENTER_VISIBILITY && visibility != RETAIN_VISIBILITY) {
        notify::logBrokenExpectation(
            "visibility == LEAVE_VISIBILITY || visibility == ENTER_VISIBILITY || visibility == RETAIN_VISIBILITY",
            m_serverConnectionHandlerID);
    }
    if (!m_pChanClients) {
        // Going on would look the clients up in a model that does not exist
        // and end the process; the notification ends here instead.
        notify::logBrokenExpectation("m_pChanClients", m_serverConnectionHandlerID);
        return ERROR_not_connected;
    }
    notify::Records records(pp);
    if (records.empty()) {
        notify::logBrokenExpectation("pp != 0", m_serverConnectionHandlerID);
        return 0;
    }
    // Taken out before the loop because the shared channel ids stand in it. The loop then starts
    // from this pointer, so the first record is not skipped.
    ParameterParser* first = records.next();

    // Fields shared by every record. Errors of the first record's channel
    // ids surface with that record, as the parser would report them there.
    uint64_t fh = 0;
    // The starting value is a placeholder. For a client that stays visible "cfid" is not read, and
    // the value shows up only in the log line about an unknown client; events use the channel
    // found in the model.
    uint64_t oldChannel = 0xFFFFFFFFu;
    uint32_t firstRecordError = 0;
    if (visibility != RETAIN_VISIBILITY) {
        oldChannel = first->getParamAsUInt64("cfid", fh);
        firstRecordError = first->getErrorCode();
    }
    const uint64_t newChannel = first->getParamAsUInt64("ctid", fh);
    // The first error wins: a failed "ctid" is noted only if "cfid" was read without one.
    if (firstRecordError == 0) firstRecordError = first->getErrorCode();

    uint16_t reason = REASON_NONE;
    uint64_t wh = 0;
    // The reason is optional; without it the move is handled as REASON_NONE, which reads neither
    // invoker nor message.
    if (pp.hasParam("reasonid", wh)) {
        reason = pp.getParamAsAnyID("reasonid", wh);
        if (pp.getErrorCode()) return pp.getErrorCode();
    }
    const MoveReason fields = moveReasonFields(reason);
    Invoker invoker;
    if (fields.readsInvoker) {
        // Returns before a record has been applied, so an unreadable invoker leaves the model
        // unchanged. The same goes for the message below.
        if (uint32_t err = readInvoker(pp, invoker)) return err;
    }
    std::string message;
    if (fields.readsMessage) {
        uint64_t mh = 0;
        message = pp.getParamAsString("reasonmsg", mh);
        if (pp.getErrorCode()) return pp.getErrorCode();
    }
    uint64_t banTime = 0;
    if (reason == REASON_KICK_SERVER_BAN) {
        uint64_t bh = 0;
        if (pp.hasParam("bantime", bh)) {
            banTime = pp.getParamAsUInt64("bantime", bh);
            // Unlike the other fields, an unreadable ban time does not end the notification: the
            // ban is still reported, with a time of 0.
            if (pp.getErrorCode()) banTime = 0;
        }
    }

    // The own client's last new channel brings its codec; the encoder
    // switches once, after every record, outside the model lock.
    bool codecSwitchDue = false;
    uint32_t switchCodec = 0, switchQuality = 0;
    // Every record goes to the same channel, and no record removes a
    // channel: it is looked up once, for the first record that needs it.
    Channel* target = nullptr;
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        uint64_t h = 0;
        const uint16_t clid = rec->getParamAsAnyID("clid", h);
        // An error noted for the shared channel ids takes precedence over an error in this
        // record's "clid".
        if (rec == first && firstRecordError) return firstRecordError;
        if (rec->getErrorCode()) return rec->getErrorCode();

        uint64_t recordOld = oldChannel;
        // The lookup must fail for an entering client and succeed for the other cases. Both
        // violations return ERROR_invalid_clientid before the model is changed for this record.
        Client* client = m_pChanClients->findClient(clid);
        if (visibility != ENTER_VISIBILITY) {
            if (client == nullptr) {
                log("Unknown Client moving clientID: " + std::to_string(clid) + ", from channelID: " +
                        std::to_string(oldChannel) + ", to channelID: " + std::to_string(newChannel),
                    LogLevel_ERROR);
                return ERROR_invalid_clientid;
            }
            // A disagreement about the old channel is only logged. If the server says 4 but the
            // model has the client in 7, processing goes on and the event names 7.
            if (visibility == LEAVE_VISIBILITY && oldChannel != client->getClientChannelID()) {
                notify::logBrokenExpectation(
                    "visibility == RETAIN_VISIBILITY || old_cID == pClient->getClientChannelID()",
                    m_serverConnectionHandlerID);
            }
            // Events carry the channel the client really left.
            recordOld = client->getClientChannelID();
        } else if (client != nullptr) {
            log("Already known Client entering", LogLevel_ERROR);
            return ERROR_invalid_clientid;
        }
        // 0 stands for no old channel and skips the lookup. For an entering client the value is
        // still the server's "cfid", so a nonzero id unknown to the model is refused here.
        if (recordOld != 0 && m_pChanClients->getChannel(recordOld) == nullptr) {
            log("Unknown \"from\"-channel in client move", LogLevel_ERROR);
            return ERROR_invalid_channelid;
        }
        if (newChannel != 0) {
            if (target == nullptr) target = m_pChanClients->getChannel(newChannel);
            if (target == nullptr) {
                log("Unknown \"to\"-channel in Client move", LogLevel_ERROR);
                return ERROR_invalid_channelid;
            }
            // The own client's new channel also sets the framing values of the voice being sent.
            // They are written here under the model lock, while the codec is only noted, because
            // switching it needs locks that may not be taken after this one.
            if (clid == m_clientID) {
                m_ownChannelID = newChannel;
                m_codecLatencyFactor = target->getVariableAsUInt(channel_codec_latency_factor);
                m_codecIsUnencrypted = target->getVariableAsBool(channel_codec_is_unencrypted);
                target->setVariableAsBool(channel_flag_are_subscribed, true);
                switchCodec = static_cast<uint32_t>(target->getVariableAsInt(channel_codec));
                switchQuality = target->getVariableAsUInt(channel_codec_quality);
                codecSwitchDue = true;
            }
        }

        if (visibility == ENTER_VISIBILITY) {
            // In the model's memory: the model takes it over without a copy.
            Variables props(getClientPrototype(), m_pChanClients->getMemory());
            // A property value this client cannot read (a number out of its
            // range, say) leaves that property and the record's later ones
            // at their defaults; the client still enters. Only the model's
            // refusal of the client ends the connection.
            (void)props.setFromParameters(*rec);
            uint32_t err = 0;
            // Takes over `props`, which must not be read afterwards. The client has to be in the
            // model before the event below, and the completion step after the event looks it up
            // again.
            m_pChanClients->addClient(clid, newChannel, std::move(props), err);
            if (err != 0) {
                log("Invalid Client entering: " + errorCodeToMessage(err), LogLevel_ERROR);
                return err;
            }
        } else if (visibility == RETAIN_VISIBILITY) {
            if (uint32_t err = m_pChanClients->moveClient(clid, newChannel)) {
                log("Invalid Client moving: " + errorCodeToMessage(err), LogLevel_ERROR);
                return err;
            }
        }

        // Keeps unknown reasons away from the switch below, whose default branch is therefore
        // reached by REASON_NONE alone.
        if (!moveReasonKnown(reason)) {
            log("Invalid client move", LogLevel_ERROR);
            return ERROR_invalid_parameter;
        }
        // These reasons take the client off the server, so a target channel contradicts them. The
        // contradiction is logged and the record is still processed.
        const bool leavesServer = reason == REASON_LOST_CONNECTION || reason == REASON_KICK_SERVER ||
                                  reason == REASON_KICK_SERVER_BAN || reason == REASON_CLIENTDISCONNECT ||
                                  reason == REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN;
        if (leavesServer && newChannel != 0) notify::logBrokenExpectation("new_cID == 0", m_serverConnectionHandlerID);
        if (reason == REASON_SUBSCRIPTION && visibility != ENTER_VISIBILITY) {
            notify::logBrokenExpectation("visibility == ENTER_VISIBILITY", m_serverConnectionHandlerID);
        }
        if (reason == REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN && clid != m_clientID) {
            notify::logBrokenExpectation("clID == m_clientID", m_serverConnectionHandlerID);
        }
        const uint64_t id = m_serverConnectionHandlerID;
        // Points into `invoker`, which is not changed during the walk, so the pointer stays valid
        // for every record.
        const char* uid = invoker.uniqueIdentifier.c_str();
        switch (reason) {
            case REASON_MOVED:
                // A client that moved itself is told apart from one moved by somebody else by
                // comparing ids. For client 5, invoker 5 gives the plain move event, while invoker
                // 8 gives the event that names the invoker.
                if (invoker.id == clid) {
                    raise(VMX_EVENT_SLOT(onClientMoveEvent), id, clid, recordOld, newChannel, visibility, "");
                } else {
                    raise(VMX_EVENT_SLOT(onClientMoveMovedEvent), id, clid, recordOld, newChannel, visibility,
                          invoker.id, invoker.name.c_str(), uid, "");
                }
                break;
            case REASON_SUBSCRIPTION:
                raise(VMX_EVENT_SLOT(onClientMoveSubscriptionEvent), id, clid, recordOld, newChannel, visibility);
                break;
            case REASON_LOST_CONNECTION:
                raise(VMX_EVENT_SLOT(onClientMoveTimeoutEvent), id, clid, recordOld, newChannel, visibility,
                      message.c_str());
                break;
            case REASON_KICK_CHANNEL:
                raise(VMX_EVENT_SLOT(onClientKickFromChannelEvent), id, clid, recordOld, newChannel, visibility,
                      invoker.id, invoker.name.c_str(), uid, message.c_str());
                break;
            case REASON_KICK_SERVER:
                raise(VMX_EVENT_SLOT(onClientKickFromServerEvent), id, clid, recordOld, newChannel, visibility,
                      invoker.id, invoker.name.c_str(), uid, message.c_str());
                break;
            case REASON_KICK_SERVER_BAN:
                // The ban is the one reason reported through the extra callback table. A caller
                // that registered only the normal table gets no move event for it, though the
                // client is still removed below.
                raise(VMX_EXTRA_SLOT(onClientBanFromServerEvent), id, clid, recordOld, newChannel, visibility,
                      invoker.id, invoker.name.c_str(), uid, banTime, message.c_str());
                break;
            case REASON_CLIENTDISCONNECT:
                raise(VMX_EVENT_SLOT(onClientMoveEvent), id, clid, recordOld, newChannel, visibility, message.c_str());
                break;
            case REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN:
                raise(VMX_EVENT_SLOT(onClientMoveEvent), id, clid, recordOld, newChannel, visibility, message.c_str());
                // Follows the move event, so the caller first learns that the client left and then
                // that the server stopped, both with the same message.
                raise(VMX_EVENT_SLOT(onServerStopEvent), id, message.c_str());
                break;
            default:  // REASON_NONE
                raise(VMX_EVENT_SLOT(onClientMoveEvent), id, clid, recordOld, newChannel, visibility, "");
                break;
        }

        // A client that changed channel has its decoding reset. A move of the own client resets
        // nothing here.
        if (visibility == RETAIN_VISIBILITY && clid != m_clientID) {
            notify::resetClientDecoding(m_pDecodeManager, m_serverConnectionHandlerID, clid);
        }
        if (visibility == LEAVE_VISIBILITY) {
            // The order matters: decoding is reset, then the kept state is dropped, which may
            // raise "stopped talking" events, and only then does the client leave the model. Those
            // events therefore come after the move event but still find the client.
            notify::resetClientDecoding(m_pDecodeManager, m_serverConnectionHandlerID, clid);
            forgetLeavingClient(clid);
            m_pChanClients->delClient(clid);
            if (clid == m_clientID) {
                if (m_pPacketHandler) m_pPacketHandler->removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
                // Stays 0 when the own client was kicked, banned or disconnected normally; only a
                // server shutdown and a lost connection hand a specific error to setDisconnected.
                uint32_t why = 0;
                if (reason == REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN) why = ERROR_server_is_shutting_down;
                if (reason == REASON_LOST_CONNECTION) why = ERROR_connection_lost;
                setDisconnected(why);
                // The model is gone with the connection; later records of
                // this notification have nothing left to apply to.
                return 0;
            }
        } else if (visibility == ENTER_VISIBILITY) {
            // A client that enters while its voice is still being decoded is
            // shown as talking.
            bool talking = false;
            // The own voice is not decoded here, so its talking flag comes from the own variables,
            // and only while an encoder exists. For other clients the decoders give the answer.
            if (clid == m_clientID) {
                if (m_pEncoder != nullptr && m_pOwnClientVariables) {
                    talking = m_pOwnClientVariables->getVariableAsBool(client_flag_talking);
                }
            } else {
                talking = notify::isClientDecoding(m_pDecodeManager, m_serverConnectionHandlerID, clid);
            }
            // Looked up anew, because the pointer found at the start of the record is null for a
            // client that is just entering.
            Client* entered = m_pChanClients->findClient(clid);
            if (entered == nullptr) {
                notify::logBrokenExpectation("client", m_serverConnectionHandlerID);
                // The client was already reported as entered, so only the completion of its values
                // is skipped and the next record follows.
                continue;
            }
            entered->setVariableAsBool(client_flag_talking, talking);
            // For the own client the locally kept talk power replaces what the model got from the
            // entering record.
            if (clid == m_clientID && m_pOwnClientVariables) {
                entered->setVariableAsInt(client_talk_power,
                                          m_pOwnClientVariables->getVariableAsInt(client_talk_power));
            }
        }
    }
    // Both locks are released before the codec switch, which takes the capture manager's and the
    // encoder lock; in the handler's lock order the model lock comes after those.
    modelLock.unlock();
    soundLock.unlock();
#if VMX_SCHANDLER_HAVE_VOICEPATH
    // Null framing, since the loop already stored the latency factor and the encryption flag. If
    // several records moved the own client, the values of the last one are used.
    if (codecSwitchDue) switchCaptureCodec(switchCodec, switchQuality, nullptr);
#else
    (void)codecSwitchDue;
    (void)switchCodec;
    (void)switchQuality;
#endif
    return 0;
}

// Binds the handler's own maps to the shared template, which changes them without locking. Callers
// must hold the model lock, as processClientMove does.
void ServerConnectionHandler::forgetLeavingClient(uint16_t clientID) {
    notify::forgetLeavingClient(clientID, m_clientTalkStatus, m_endedTalkStreams, m_connectionInfoCache,
                                m_ignoredWhisperTimes, m_allowedWhispersFrom, m_serverConnectionHandlerID, m_pEventCallbacks);
}

// ---- news about single clients

namespace {

// Whether the voice of a client may reach the own client at all.
bool canBeHeard(const Client& client) {
    // One of these four states is enough to silence the client, whatever its talk power. Note that
    // the hardware flag counts the other way round: it has to be set for the client to be heard.
    if (client.getVariableAsBool(client_input_muted) || client.getVariableAsBool(client_away) ||
        !client.getVariableAsBool(client_input_hardware) || client.getVariableAsBool(client_output_muted)) {
        return false;
    }
    // A client marked as talker passes without a look at its talk power. For others, with a
    // required power of 20, a client with 20 is heard and one with 19 is not.
    if (client.getVariableAsBool(client_is_talker)) return true;
    const Channel* channel = client.getChannel();
    // Without a channel the requirement is 0, so a client with negative talk power still cannot be
    // heard.
    const int32_t needed = channel ? channel->getVariableAsInt(channel_needed_talk_power) : 0;
    return client.getVariableAsInt(client_talk_power) >= needed;
}

// Values the server decides for the own client. Talk power is never staged
// by the caller, so only the local table takes it; the others also settle
// the staged copies.
void copyServerDecidedOwnValues(const Client& client, Variables* own, Variables* sent, Variables* confirmed) {
    if (own != nullptr) own->setVariableAsInt(client_talk_power, client.getVariableAsInt(client_talk_power));
    // Each of the three tables may be absent and is then skipped. The values come from the model's
    // client, so the model must have been edited before this runs.
    for (Variables* t : {own, sent, confirmed}) {
        if (t == nullptr) continue;
        t->setVariableAsInt(client_is_talker, client.getVariableAsInt(client_is_talker));
        t->setVariableAsInt(client_is_channel_commander, client.getVariableAsInt(client_is_channel_commander));
        t->setVariableAsUInt64(client_talk_request, client.getVariableAsUInt64(client_talk_request));
        t->setVariableAsString(client_talk_request_msg, client.getVariableAsString(client_talk_request_msg));
        t->setVariableAsString(client_flag_avatar, client.getVariableAsString(client_flag_avatar));
    }
}

}  // namespace

// Applies the changes to the model first and then derives the consequences from the edited client:
// its decoding, the own client's tables and the playback's priority speaker. Parser and model
// errors return before those steps and raise no event.
uint32_t ServerConnectionHandler::processClientUpdate(ParameterParser& pp) {
    Lock soundLock(m_soundLock);
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    uint64_t h = 0;
    const uint16_t clid = pp.getParamAsAnyID("clid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    Variables changes(getClientPrototype());
    if (uint32_t err = changes.setFromParameters(pp)) {
        log("Error during processClientUpdate", LogLevel_ERROR);
        return err;
    }
    Invoker invoker;
    uint64_t ih = 0;
    // The invoker is optional here. Without "invokerid" the event carries the values of an
    // untouched Invoker.
    if (pp.hasParam("invokerid", ih)) {
        if (uint32_t err = readInvoker(pp, invoker)) return err;
    }
    if (uint32_t err = m_pChanClients->editClient(clid, changes)) {
        log("Error during processClientUpdate", LogLevel_ERROR);
        return err;
    }
    Client* client = m_pChanClients->findClient(clid);
    if (client == nullptr) {
        // Only logged: the client-specific steps are skipped, but the update event is still
        // raised.
        notify::logBrokenExpectation("client", m_serverConnectionHandlerID);
    } else {
        // Judged from the values after the edit, on each update and not only when a mute or talk
        // power changed. A client that can no longer be heard has its decoding reset.
        if (m_pDecodeManager != nullptr && !canBeHeard(*client)) {
            notify::resetClientDecoding(m_pDecodeManager, m_serverConnectionHandlerID, clid);
        }
        if (clid == m_clientID) {
            copyServerDecidedOwnValues(*client, m_pOwnClientVariables.get(), m_pSentClientVariables.get(),
                                       m_pConfirmedClientVariables.get());
        }
    }
    // 0 or 1 switch the playback's priority speaker; other values leave it.
    int32_t prioritySpeaker = -1;
    // `changes` still tells which properties this notification set. If the property is not among
    // them the value stays -1, so an unrelated update cannot switch the priority speaker off.
    if (changes.isVariableSet(client_is_priority_speaker) && m_pPlayBack != nullptr) {
        prioritySpeaker = changes.getVariableAsInt(client_is_priority_speaker);
    }
    // From here on only the sound lock is held. The call into the playback and the update event
    // run without the model lock, so another thread may already have changed the client again when
    // the callback looks at it.
    modelLock.unlock();
#if VMX_SCHANDLER_HAVE_VOICEPATH
    if ((prioritySpeaker == 0 || prioritySpeaker == 1) && m_pPlayBack != nullptr) {
        m_pPlayBack->setClientPrioritySpeaker(this, clid, prioritySpeaker == 1);
    }
#else
    (void)prioritySpeaker;
#endif
    raise(VMX_EVENT_SLOT(onUpdateClientEvent), m_serverConnectionHandlerID, clid, invoker.id, invoker.name.c_str(),
          invoker.uniqueIdentifier.c_str());
    return 0;
}

// Answers an id look-up with one event per record and a closing event. The looked-up identifier is
// read once for the whole answer. The model is not used, so the connection status is not checked.
uint32_t ServerConnectionHandler::processClientIDs(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    uint64_t h = 0;
    const std::string cluid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    notify::Records records(pp);
    while (ParameterParser* rec = records.next()) {
        uint64_t rh = 0;
        const uint16_t clid = rec->getParamAsAnyID("clid", rh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const std::string name = rec->getParamAsString("name", rh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EVENT_SLOT(onClientIDsEvent), m_serverConnectionHandlerID, cluid.c_str(), clid, name.c_str());
    }
    // Also raised when the answer has no records, so a caller waiting for the end gets it. A
    // parser error above returns without it.
    raise(VMX_EVENT_SLOT(onClientIDsFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processTextMessage(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    uint64_t h = 0;
    const uint16_t mode = pp.getParamAsAnyID("targetmode", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string msg = pp.getParamAsString("msg", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    uint16_t target = 0;
    // Only mode 1 has a "target" to read. Other modes report target 0, and demanding the field
    // from them would make the notification fail.
    if (mode == kTextMessageToClient) {
        target = pp.getParamAsAnyID("target", h);
        if (pp.getErrorCode()) return pp.getErrorCode();
    }
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    raise(VMX_EVENT_SLOT(onTextMessageEvent), m_serverConnectionHandlerID, mode, target, invoker.id,
          invoker.name.c_str(), invoker.uniqueIdentifier.c_str(), msg.c_str());
    return 0;
}

// The poke needs nothing from the model, so there is no readiness check. Invoker and message must
// both be readable, otherwise the error is returned and no event is raised.
uint32_t ServerConnectionHandler::processClientPoke(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    uint64_t h = 0;
    const std::string msg = pp.getParamAsString("msg", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientPokeEvent), m_serverConnectionHandlerID, invoker.id, invoker.name.c_str(),
          invoker.uniqueIdentifier.c_str(), msg.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processMutedClientDisconnected(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    uint64_t h = 0;
    const uint16_t clid = pp.getParamAsAnyID("clid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    // The entry has to go when the client does: the server reuses ids, and a mute left under id 12
    // would hit the next client that gets 12. No event is raised for this.
    m_mutedClients.erase(clid);
    return 0;
}

// One invoker, read up front, stands for all records. Each record is checked completely before it
// changes its client, but an error in a later record does not take back the earlier ones.
uint32_t ServerConnectionHandler::processClientChannelGroupChanged(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    notify::Records records(pp);
    // Here a notification without records is an error for the caller, unlike in processClientMove,
    // which logs it and returns 0.
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        const uint64_t cgid = rec->getParamAsUInt64("cgid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t cid = rec->getParamAsUInt64("cid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint16_t clid = rec->getParamAsAnyID("clid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        // Stays 0 when the record has no "cgi", and is stored like that, so an inherited channel
        // id from an earlier change does not survive.
        uint64_t inherited = 0;
        if (rec->hasParam("cgi", h)) {
            inherited = rec->getParamAsUInt64("cgi", h);
            if (rec->getErrorCode()) return rec->getErrorCode();
        }
        Client* client = m_pChanClients->findClient(clid);
        if (client == nullptr) return ERROR_invalid_clientid;
        // The record must name the channel the client is in. If it says 4 while the model has the
        // client in 7, the group is not stored and the walk ends with this error.
        if (client->getClientChannelID() != cid) return ERROR_invalid_channelid;
        // Both values are stored before the event, so a callback that reads the client sees the
        // new group together with its inherited channel.
        client->setVariableAsUInt64(client_channel_group_id, cgid);
        client->setVariableAsUInt64(client_channel_group_inherited_channel_id, inherited);
        raise(VMX_EXTRA_SLOT(onClientChannelGroupChangedEvent), m_serverConnectionHandlerID, cgid, cid, clid,
              invoker.id, invoker.name.c_str(), invoker.uniqueIdentifier.c_str());
    }
    return 0;
}
