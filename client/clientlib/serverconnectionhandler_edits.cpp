// Staged edits of the virtual server, a channel and the own client, and the
// flushes that send only what changed.

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/properties.h"
#include "common/propertytables.h"

namespace {

// A property number from a caller that the table does not have would end
// the process inside the property store; refuse it here instead.
bool validProperty(const Variables& table, uint64_t property) { return table.isValidVariable(property); }

}  // namespace

// ---------------------------------------------------------------------------
// Virtual server

uint32_t ServerConnectionHandler::setServerVariableAsInt(uint64_t serverID, uint64_t property, int32_t value) {
    return setServerVariableAsString(serverID, property, std::to_string(value));
}

uint32_t ServerConnectionHandler::setServerVariableAsUInt64(uint64_t serverID, uint64_t property, uint64_t value) {
    return setServerVariableAsString(serverID, property, std::to_string(value));
}

uint32_t ServerConnectionHandler::setServerVariableAsString(uint64_t serverID, uint64_t property,
                                                            const std::string& value) {
    Lock model(m_modelLock);
    if (!m_pPendingServerVariables) {
        m_pendingServerID = serverID;
        m_pPendingServerVariables = std::make_unique<Variables>(getVirtualServerPrototype());
    }
    if (serverID != m_pendingServerID) {
        log("Invalid server edit, did you forget to flush()?", LogLevel_WARNING);
        return ERROR_invalid_serverid;
    }
    if (!validProperty(*m_pPendingServerVariables, property)) return ERROR_invalid_parameter;
    m_pPendingServerVariables->setVariableAsString(property, value);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::flushServerUpdates(uint64_t serverID, const char* returnCode) {
    Lock model(m_modelLock);
    if (!m_pPendingServerVariables) {
        log("Invalid server flush, did you edit it first?", LogLevel_WARNING);
        return ERROR_invalid_serverid;
    }
    if (serverID != m_pendingServerID) {
        log("Invalid serverID passed to flush", LogLevel_WARNING);
        return ERROR_invalid_serverid;
    }
    const bool sameServer = m_pcurServerVariables->getVariableAsUInt64(virtualserver_id) == serverID;
    CommandBuilder cb("serveredit");
    cb.addUInt64("sid", serverID);
    if (sameServer) {
        cb.addRaw(Variables::getUpdateDiff(*m_pcurServerVariables, *m_pPendingServerVariables, PROPERTY_MASK_ALL));
        // A password equal to the current one is still sent: the server only
        // knows its hash, so "unchanged" cannot be judged here.
        if (m_pPendingServerVariables->isVariableSet(virtualserver_password))
            cb.add("virtualserver_password",
                   m_pPendingServerVariables->getVariableAsString(virtualserver_password));
    } else {
        cb.addRaw(m_pPendingServerVariables->getParameterText(PROPERTY_MASK_ALL, true));
    }
    const uint32_t result = sendCommand(cb, returnCode, nullptr, false, false);
    m_pPendingServerVariables.reset();
    return result;
}

// ---------------------------------------------------------------------------
// Channels

uint32_t ServerConnectionHandler::setChannelVariableAsInt(uint64_t channelID, uint64_t property, int32_t value) {
    return setChannelVariableAsString(channelID, property, std::to_string(value));
}

uint32_t ServerConnectionHandler::setChannelVariableAsUInt64(uint64_t channelID, uint64_t property,
                                                             uint64_t value) {
    return setChannelVariableAsString(channelID, property, std::to_string(value));
}

uint32_t ServerConnectionHandler::setChannelVariableAsString(uint64_t channelID, uint64_t property,
                                                             const std::string& value) {
    Lock model(m_modelLock);
    if (!m_pPendingChannelVariables) {
        m_pendingChannelID = channelID;
        m_pPendingChannelVariables = std::make_unique<Variables>(getChannelPrototype());
    }
    if (channelID != m_pendingChannelID) {
        log("Invalid channel edit, did you forget to flush()?", LogLevel_WARNING);
        return ERROR_invalid_channelid;
    }
    if (!validProperty(*m_pPendingChannelVariables, property)) return ERROR_invalid_parameter;
    m_pPendingChannelVariables->setVariableAsString(property, value);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::flushChannelUpdates(uint64_t channelID, const char* returnCode) {
    Lock model(m_modelLock);
    if (!m_pPendingChannelVariables) {
        log("Invalid channel flush, did you edit it first?", LogLevel_WARNING);
        return ERROR_invalid_channelid;
    }
    if (channelID != m_pendingChannelID) {
        log("Invalid channelID passed to flush", LogLevel_WARNING);
        return ERROR_invalid_channelid;
    }
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (!m_pChanClients)
        VMX_CHECK_FAILED("m_pChanClients", schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
    Channel* channel = m_pChanClients ? m_pChanClients->getChannel(channelID) : nullptr;
    if (!channel) {
        log("Channel not found, unable to edit", LogLevel_WARNING);
        m_pPendingChannelVariables.reset();
        return ERROR_invalid_channelid;
    }
    const std::string changes =
        Variables::getUpdateDiff(*channel, *m_pPendingChannelVariables, PROPERTY_MASK_CHANNEL_EDIT);
    if (changes.empty()) {
        m_pPendingChannelVariables.reset();
        return ERROR_ok_0003;
    }
    CommandBuilder cb("channeledit");
    cb.addUInt64("cid", channelID);
    cb.addRaw(changes);
    const uint32_t result = sendCommand(cb, returnCode, nullptr, false, false);
    m_pPendingChannelVariables.reset();
    return result;
}

uint32_t ServerConnectionHandler::flushChannelCreation(uint64_t parentChannelID, const char* returnCode,
                                                       bool isPrivate) {
    Lock model(m_modelLock);
    if (!m_pPendingChannelVariables) {
        log("Invalid create channel, did you edit it first?", LogLevel_WARNING);
        return ERROR_invalid_channelid;
    }
    if (m_pendingChannelID != 0) {
        log("Invalid create channel, annother channel is being edited", LogLevel_WARNING);
        return ERROR_invalid_channelid;
    }
    CommandBuilder cb;
    if (isPrivate) {
        if (!m_pPendingChannelVariables->getVariableAsBool(channel_flag_private))
            setChannelVariableAsInt(0, channel_flag_private, 1);
        cb.addRaw("channelcreateprivate ");
    } else {
        cb.addRaw("channelcreate ");
    }
    cb.addUInt64("cpid", parentChannelID);
    cb.addRaw(m_pPendingChannelVariables->getParameterText(PROPERTY_MASK_CHANNEL_EDIT, true));
    m_pPendingChannelVariables.reset();
    return sendCommand(cb, returnCode, nullptr, false, false);
}

// ---------------------------------------------------------------------------
// Own client

uint32_t ServerConnectionHandler::setClientSelfVariableAsInt(uint64_t property, int32_t value) {
    Lock model(m_modelLock);
    if (!validProperty(*m_pOwnClientVariables, property)) return ERROR_invalid_parameter;
    const std::string before = m_pOwnClientVariables->getVariableAsString(property);
    m_pOwnClientVariables->setVariableAsInt(property, value);
    if (property == client_nickname) m_nicknameChanged = true;
    if (property == client_is_channel_commander) m_channelCommanderChanged = true;
    const std::string after = m_pOwnClientVariables->getVariableAsString(property);
    if (before != after && m_pExtraEventCallbacks && m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent)
        m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent(m_serverConnectionHandlerID,
                                                               static_cast<int>(property), before.c_str(),
                                                               after.c_str());
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::setClientSelfVariableAsString(uint64_t property, const std::string& value) {
    Lock model(m_modelLock);
    if (!validProperty(*m_pOwnClientVariables, property)) return ERROR_invalid_parameter;
    const std::string before = m_pOwnClientVariables->getVariableAsString(property);
    // A text that does not convert leaves the value as it was. Stored as the
    // table's setter stores it, the slot would take 0 while the caller is
    // told the call failed, and the next flush would send that 0: a refused
    // "maybe" for the away flag would bring an away user back, a refused
    // text for the input mute would open the microphone.
    Variables probe(getClientPrototype());
    const uint32_t error = probe.setVariableAsString(property, value);
    if (error == ERROR_ok) m_pOwnClientVariables->setVariableAsString(property, value);
    if (property == client_nickname) m_nicknameChanged = true;
    if (property == client_is_channel_commander) m_channelCommanderChanged = true;
    if (error == ERROR_ok && before != value && m_pExtraEventCallbacks &&
        m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent)
        m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent(m_serverConnectionHandlerID,
                                                               static_cast<int>(property), before.c_str(),
                                                               value.c_str());
    return error;
}

uint32_t ServerConnectionHandler::flushClientSelfUpdates(const char* returnCode) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED || !m_pSentClientVariables) return ERROR_ok;
    if ((m_pOwnClientVariables->getVariableAsBool(client_output_muted) &&
         !m_pSentClientVariables->getVariableAsBool(client_output_muted)) ||
        (m_pOwnClientVariables->getVariableAsBool(client_outputonly_muted) &&
         !m_pSentClientVariables->getVariableAsBool(client_outputonly_muted)))
        resetConnectionDecoders();
    if (m_nicknameChanged) {
        m_pSentClientVariables->setVariableAsString(client_nickname, "");
        m_nicknameChanged = false;
    } else {
        m_pSentClientVariables->setVariableAsString(client_nickname,
                                                    m_pOwnClientVariables->getVariableAsString(client_nickname));
    }
    if (m_channelCommanderChanged) {
        m_pSentClientVariables->setVariableAsInt(client_is_channel_commander, -1);
        m_channelCommanderChanged = false;
    } else {
        m_pSentClientVariables->setVariableAsString(
            client_is_channel_commander, m_pOwnClientVariables->getVariableAsString(client_is_channel_commander));
    }
    const std::string changes =
        Variables::getUpdateDiff(*m_pSentClientVariables, *m_pOwnClientVariables, PROPERTY_MASK_CLIENT_UPDATE);
    if (changes.empty()) return ERROR_ok_0003;

    const uint16_t start = m_clientUpdateCounter;
    do {
        m_clientUpdateCounter = static_cast<uint16_t>(m_clientUpdateCounter + 1);
        if (m_clientUpdateCounter == start) return ERROR_currently_not_possible;
    } while (m_pendingClientUpdates.count(m_clientUpdateCounter) != 0);
    m_pendingClientUpdates[m_clientUpdateCounter] = changes;

    CommandBuilder cb("clientupdate");
    cb.addRaw(changes);
    const std::string number = std::to_string(m_clientUpdateCounter);
    const uint32_t result = sendCommand(cb, returnCode, number.c_str(), false, false);
    m_pSentClientVariables->setFromCommandText(changes);
    return result;
}

uint32_t ServerConnectionHandler::setRecordingStatus(bool recording) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_ok;
    CommandBuilder cb("clientupdate");
    cb.add(std::string(getClientPrototype().getVariableName(client_is_recording)), recording ? "1" : "0");
    return sendCommand(cb, nullptr, nullptr, false, false);
}

void ServerConnectionHandler::onCaptureDeviceReleased() {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    m_pOwnClientVariables->setVariableAsUInt(client_input_hardware, 0);
    flushClientSelfUpdates(nullptr);
}
