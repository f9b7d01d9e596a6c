// Channel tree changes after the initial channel list: created, edited,
// moved, deleted channels, description and password news, subscriptions and
// private channels.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/chanclients/chanclients.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/time/customtime.h"

using notify::raise;

namespace {

// Servers before this protocol version cannot send voice unencrypted.
constexpr int32_t kFirstProtocolWithUnencryptedVoice = 6;

}  // namespace

// The properties, both channel ids and the invoker are parsed before the model is touched, so a
// notification that fails to parse returns its error with no channel added and no event raised.
// The model lock stays held until the method returns, which means the event callback runs under
// it.
uint32_t ServerConnectionHandler::processChannelCreated(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    Variables props(getChannelPrototype());
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint64_t parent = pp.getParamAsUInt64("cpid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    if (uint32_t err = props.setFromParameters(pp)) return err;
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    uint32_t err = 0;
    // The property set is moved into the call, so `props` must not be read afterwards. A refusal
    // comes back through `err`, not through a return value, and ends the notification before the
    // event.
    m_pChanClients->addChannel(cid, parent, std::move(props), err);
    if (err) return err;
    Channel* channel = m_pChanClients->getChannel(cid);
    // A channel that cannot be found right after a successful add is only logged; the event is
    // still raised for it.
    if (channel == nullptr) {
        notify::logBrokenExpectation("m_pChanClients->getChannel(cID) != 0", m_serverConnectionHandlerID);
    } else if (m_serverProtocolVersion < kFirstProtocolWithUnencryptedVoice) {
        // Overrides whatever the server sent or the prototype holds. With protocol version 5 the
        // flag is forced to false, with version 6 the received value stays.
        channel->setVariableAsBool(channel_codec_is_unencrypted, false);
    }
    // The text pointers lead into the local `invoker`, so they are valid only while the callback
    // runs; a receiver that needs the texts later has to copy them. The same holds for the other
    // events here that pass `c_str()`.
    raise(VMX_EVENT_SLOT(onNewChannelCreatedEvent), m_serverConnectionHandlerID, cid, parent, invoker.id,
          invoker.name.c_str(), invoker.uniqueIdentifier.c_str());
    return 0;
}

// The shared tail of a channel edit: its reason decides which event reports it.
uint32_t ServerConnectionHandler::processChannelUpdateReason(uint64_t cid, ParameterParser& pp) {
    // processChannelEdited calls this with the model lock held and after the edit was applied, so
    // a callback raised from here sees the new channel values. An invoker that cannot be read
    // suppresses the event but does not undo the edit.
    const uint64_t handlerId = m_serverConnectionHandlerID;
    const EventCallbackTable* table = m_pEventCallbacks;
    uint64_t h = 0;
    const uint16_t reason = pp.getParamAsAnyID("reasonid", h);
    if (reason == REASON_CHANNELEDIT) {
        Invoker invoker;
        if (uint32_t err = readInvoker(pp, invoker)) return err;
        if (table) {
            raise(table->onUpdateChannelEditedEvent, handlerId, cid, invoker.id, invoker.name.c_str(),
                  invoker.uniqueIdentifier.c_str());
        }
        return 0;
    }
    // A reason that is neither of the two is logged and then reported like a plain update, so the
    // caller still hears of the changed channel.
    if (reason != REASON_CHANNELUPDATE) notify::logBrokenExpectation("reasonID == REASON_CHANNELUPDATE", handlerId);
    if (table) raise(table->onUpdateChannelEvent, handlerId, cid);
    return 0;
}

// Works in two phases. Under the model lock it applies the edit, raises the event and copies what
// the second phase needs; after releasing it, it resets the decoding of silenced clients and
// adapts the encoder, which need other locks.
uint32_t ServerConnectionHandler::processChannelEdited(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    Variables changes(getChannelPrototype());
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    // Remembered while the lock is held, because the comparison near the end runs after the
    // unlock, when a move of the own client may already have changed the member.
    const uint64_t ownChannelBefore = m_ownChannelID;
    if (uint32_t err = changes.setFromParameters(pp)) return err;
    Channel* channel = m_pChanClients->getChannel(cid);
    // An edit of a channel unknown here counts as handled: it returns 0 without an event.
    if (channel == nullptr) return 0;
    // Has to be read before editChannel, which may overwrite the value; the comparison below needs
    // both the old and the new requirement.
    const int32_t neededBefore = channel->getVariableAsInt(channel_needed_talk_power);
    if (uint32_t err = m_pChanClients->editChannel(cid, changes)) {
        // The model's own error code appears only in the log; the caller gets the general error
        // instead.
        log("Error from ChanClients: " + errorCodeToMessage(err), LogLevel_WARNING);
        return ERROR_undefined_error;
    }
    // A raised talk power requirement silences the clients below it.
    std::vector<uint16_t> silenced;
    // Only a rise matters. If the requirement goes from 10 to 50, a member with talk power 30 is
    // collected and one with exactly 50 is not; if it drops from 50 to 10, nobody is collected.
    const int32_t neededNow = channel->getVariableAsInt(channel_needed_talk_power);
    if (m_pDecodeManager != nullptr && neededNow > neededBefore) {
        std::vector<uint16_t> members;
        channel->collectClientIds(members);
        for (uint16_t clid : members) {
            const Client* member = m_pChanClients->findClient(clid);
            if (member == nullptr) {
                notify::logBrokenExpectation("client", m_serverConnectionHandlerID);
                continue;
            }
            if (member->getVariableAsInt(client_talk_power) < neededNow) silenced.push_back(clid);
        }
    }
    // Done after editChannel, since the edit itself may have set the flag from the server's
    // parameters.
    if (m_serverProtocolVersion < kFirstProtocolWithUnencryptedVoice) {
        channel->setVariableAsBool(channel_codec_is_unencrypted, false);
    }
    // These four values are copied while the lock still protects `channel`. After the unlock
    // another thread could change or delete the channel, so the code below uses the copies and
    // never the pointer.
    const uint32_t codec = static_cast<uint32_t>(channel->getVariableAsInt(channel_codec));
    const uint32_t quality = channel->getVariableAsUInt(channel_codec_quality);
    const uint32_t latencyFactor = channel->getVariableAsUInt(channel_codec_latency_factor);
    const bool unencrypted = channel->getVariableAsBool(channel_codec_is_unencrypted);
    // The result is kept rather than returned at once: the edit is already in the model, so the
    // decoding resets and the encoder update must follow even when the invoker could not be read.
    const uint32_t result = processChannelUpdateReason(cid, pp);
    // The model lock must go before the sound lock is taken. processClientMove and
    // processClientUpdate take the sound lock first and the model lock second; taking them the
    // other way round here could deadlock against those methods.
    modelLock.unlock();

    if (!silenced.empty()) {
        Lock soundLock(m_soundLock);
        for (uint16_t clid : silenced) notify::resetClientDecoding(m_pDecodeManager, m_serverConnectionHandlerID, clid);
    }
    if (cid == ownChannelBefore) {
        // The encoder follows the edited codec and quality, and the send
        // path's framing values change with it. The send path reads them
        // holding the model lock, so they are written under it too (taken
        // after the capture manager's and the encoder lock, in the handler's
        // lock order).
#if VMX_SCHANDLER_HAVE_VOICEPATH
        const VoiceFraming framing{latencyFactor, unencrypted};
        // The framing values travel with the switch, unlike in processClientMove, which stores
        // them itself under the model lock and passes null here.
        switchCaptureCodec(codec, quality, &framing);
#else
        (void)codec;
        (void)quality;
        Lock encoderLock(m_encoderLock);
        Lock modelAgain(m_modelLock);
        m_codecLatencyFactor = latencyFactor;
        m_codecIsUnencrypted = unencrypted;
#endif
    }
    return result;
}

// Records are applied one at a time. If the third of three fails, the first two channels are
// already reported and deleted, and the error is returned without restoring them.
uint32_t ServerConnectionHandler::processChannelDeleted(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    notify::Records records(pp);
    if (records.empty()) {
        notify::logBrokenExpectation("pp != 0", m_serverConnectionHandlerID);
        return 0;
    }
    // Read once from the whole notification, because one invoker stands for the deletion of every
    // listed channel.
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        const uint64_t cid = rec->getParamAsUInt64("cid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        // Raised before delChannel, so the channel is still in the model while the callback runs.
        // If the model then refuses the deletion, the event has already gone out.
        raise(VMX_EVENT_SLOT(onDelChannelEvent), m_serverConnectionHandlerID, cid, invoker.id, invoker.name.c_str(),
              invoker.uniqueIdentifier.c_str());
        if (uint32_t err = m_pChanClients->delChannel(cid)) return err;
    }
    return 0;
}

uint32_t ServerConnectionHandler::processChannelMoved(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint64_t parent = pp.getParamAsUInt64("cpid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint64_t order = pp.getParamAsUInt64("order", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    // The model decides whether the move is possible. On refusal its error is logged and returned,
    // and no move event is raised.
    if (uint32_t err = m_pChanClients->moveChannel(cid, parent, order)) {
        log("Error moving channel: " + errorCodeToMessage(err), LogLevel_ERROR);
        return err;
    }
    raise(VMX_EVENT_SLOT(onChannelMoveEvent), m_serverConnectionHandlerID, cid, parent, invoker.id,
          invoker.name.c_str(), invoker.uniqueIdentifier.c_str());
    return 0;
}

namespace {

// News about a channel that changes nothing here: the channel id goes to the event.
template <typename Slot>
uint32_t channelNews(ParameterParser& pp, uint64_t handlerId, Slot slot) {
    // Neither the connection status nor the model is checked, as only the id is read. An
    // unreadable id returns the parser's error without an event.
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(slot, handlerId, cid);
    return 0;
}

}  // namespace

uint32_t ServerConnectionHandler::processChannelDescriptionChanged(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    return channelNews(pp, m_serverConnectionHandlerID, VMX_EVENT_SLOT(onChannelDescriptionUpdateEvent));
}

uint32_t ServerConnectionHandler::processChannelPasswordChanged(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    return channelNews(pp, m_serverConnectionHandlerID, VMX_EVENT_SLOT(onChannelPasswordChangedEvent));
}

namespace {

// The subscription answers name one channel per record. A channel unknown
// here is logged and skipped: the other records still apply. An answer
// without records is logged and ends without the finished event.
template <typename Model, typename OnChannel, typename OnFinished>
uint32_t forEachListedChannel(ParameterParser& pp, Model& model, uint64_t handlerId, OnChannel onChannel,
                              OnFinished onFinished) {
    notify::Records records(pp);
    if (records.empty()) {
        notify::logBrokenExpectation("pp != 0", handlerId);
        return 0;
    }
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        const uint64_t cid = rec->getParamAsUInt64("cid", h);
        // Ends the walk without the finished event, while the records before it stay applied. An
        // error returned by `onChannel` has the same effect.
        if (rec->getErrorCode()) return rec->getErrorCode();
        Channel* channel = model.getChannel(cid);
        if (channel == nullptr) {
            notify::logBrokenExpectation("channel", handlerId);
            continue;
        }
        if (uint32_t err = onChannel(*rec, h, cid, *channel)) return err;
    }
    // Reached once the records are used up, even if each of them named an unknown channel and was
    // skipped.
    onFinished();
    return 0;
}

}  // namespace

uint32_t ServerConnectionHandler::processChannelSubscribed(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    // The channels' empty-since times are on the wide clock (see Channel).
    const uint64_t now = CustomTime::wideNow();
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    const auto onChannel = [&](ParameterParser& rec, uint64_t& h, uint64_t cid, Channel& channel) -> uint32_t {
        channel.setVariableAsBool(channel_flag_are_subscribed, true);
        uint64_t emptySince = 0;
        if (rec.hasParam("es", h)) {
            const int32_t seconds = rec.getParamAsInt("es", h);
            if (rec.getErrorCode()) return rec.getErrorCode();
            // Turns the record's seconds into a time relative to `now`. That was read once before
            // the walk, so the channels of one answer are measured from the same moment. A record
            // without "es" passes 0 on instead.
            emptySince = Channel::emptySinceSecondsBefore(now, seconds);
        }
        channel.updateEmptySince(emptySince, true);
        raise(VMX_EVENT_SLOT(onChannelSubscribeEvent), m_serverConnectionHandlerID, cid);
        return 0;
    };
    return forEachListedChannel(pp, *m_pChanClients, m_serverConnectionHandlerID, onChannel, [&] {
        raise(VMX_EVENT_SLOT(onChannelSubscribeFinishedEvent), m_serverConnectionHandlerID);
    });
}

uint32_t ServerConnectionHandler::processChannelUnsubscribed(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (uint32_t err = notify::modelReady(m_connectStatus, m_pChanClients.get(), m_serverConnectionHandlerID))
        return err;
    const auto onChannel = [&](ParameterParser&, uint64_t&, uint64_t cid, Channel& channel) -> uint32_t {
        channel.setVariableAsBool(channel_flag_are_subscribed, false);
        std::vector<uint16_t> clients;
        // The ids are copied out first, because delClient below changes the channel's membership
        // while the loop is running.
        channel.collectClientIds(clients);
        // The caller learns of the silently removed clients through the
        // leave notification the server would have sent for them.
        const auto rawEvent = VMX_EXTRA_SLOT(onIncomingClientQueryEvent);
        CommandBuilder leave("notifyclientleftview");
        // These fields are added before the first separator, so they stand in the first record
        // only. For clients 5 and 9 the first record holds the three fields and clid 5, the second
        // just clid 9. processClientMove reads its shared fields in the same way.
        leave.addUInt64("cfid", cid);
        leave.addUInt64("ctid", 0);
        leave.addInt("reasonid", REASON_SUBSCRIPTION);
        bool appended = false;
        for (uint16_t clid : clients) {
            if (rawEvent) {
                leave.addUShort("clid", clid);
                leave.addSeparator();
                appended = true;
            }
            // Comes before delClient so that a "stopped talking" event raised in there still finds
            // the client in the model.
            notify::forgetLeavingClient(clid, m_clientTalkStatus, m_endedTalkStreams, m_connectionInfoCache,
                                        m_ignoredWhisperTimes, m_allowedWhispersFrom, m_serverConnectionHandlerID, m_pEventCallbacks);
            m_pChanClients->delClient(clid);
        }
        // An empty channel produces no raw text, as a leave notification without a client would be
        // meaningless. By now the listed clients are already out of the model.
        if (rawEvent && appended) {
            // Every record of this text ends with the separator.
            const std::string text = leave.toString() + "|";
            rawEvent(m_serverConnectionHandlerID, text.c_str());
        }
        raise(VMX_EVENT_SLOT(onChannelUnsubscribeEvent), m_serverConnectionHandlerID, cid);
        return 0;
    };
    return forEachListedChannel(pp, *m_pChanClients, m_serverConnectionHandlerID, onChannel, [&] {
        raise(VMX_EVENT_SLOT(onChannelUnsubscribeFinishedEvent), m_serverConnectionHandlerID);
    });
}

uint32_t ServerConnectionHandler::processChannelPrivateCreated(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    // Tested by hand instead of through modelReady, which would also end the notification when the
    // model is missing.
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    // The model is not touched here, so a missing one is only reported.
    if (!m_pChanClients) notify::logBrokenExpectation("m_pChanClients", m_serverConnectionHandlerID);
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string password = pp.getParamAsString("spw", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    // This event has a callback table of its own, which may be absent; the fields are parsed
    // either way, so parser errors are returned even when nobody listens.
    if (m_pPrivateChannelCallbacks) {
        raise(m_pPrivateChannelCallbacks->onPrivateChannelCreatedEvent, m_serverConnectionHandlerID, cid,
              password.c_str(), invoker.id, invoker.name.c_str(), invoker.uniqueIdentifier.c_str());
    }
    return 0;
}
