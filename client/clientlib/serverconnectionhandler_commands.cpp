// Outgoing commands with their return codes, and the kick and mute requests.

#include <cstring>

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/common_crypt_functions.h"
#include "common/commandtext.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/packethandler.h"
#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/decodemanager.h"
#endif

namespace {

bool beginsWithDoubleUnderscore(const char* code) { return code && code[0] == '_' && code[1] == '_'; }

}  // namespace

uint32_t ServerConnectionHandler::sendCommand(const CommandBuilder& command, const char* returnCode,
                                              const char* internalReturnCode, bool allowBeforeLogin,
                                              bool lastPacket) {
    Lock model(m_modelLock);
    const int32_t required = allowBeforeLogin ? STATUS_CONNECTING : STATUS_CONNECTED;
    if (m_connectStatus < required) return ERROR_not_connected;

    std::string text = command.toString();
    std::string internalTag;
    if (internalReturnCode) internalTag = "__" + escapeCommandText(internalReturnCode) + "_";
    if (returnCode) {
        // The server echoes the code in its answer, and an echo that begins
        // with "__" is taken for one of the library's own codes.
        if (beginsWithDoubleUnderscore(returnCode)) {
            log(std::string("Invalid return code \"") + returnCode +
                    "\", return codes may not begin with the sequence \"__\"",
                LogLevel_ERROR);
            return ERROR_invalid_parameter;
        }
        const std::string escaped = escapeCommandText(returnCode);
        if (!internalTag.empty()) internalTag += escaped;
        text += " return_code=" + escaped;
    }
    if (internalReturnCode) text += " return_code=" + internalTag;

    {
        std::lock_guard<std::mutex> g(m_observerLock);
        if (m_outgoingObserver) m_outgoingObserver(text, false, allowBeforeLogin, lastPacket);
    }
    auto packet = std::make_unique<OutgoingResendingPacket>(text, m_clientID, COMMAND);
    if (allowBeforeLogin) packet->setHandshakeMark();
    if (lastPacket) packet->setClosingMark();
    if (m_pPacketHandler) m_pPacketHandler->sendPacket(std::move(packet));
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::sendCommandText(const CommandBuilder& command, const char* returnCode) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;
    // The low-priority channel is answered with the same echo as the normal
    // one, so a caller's "__" code would be mistaken for an own-client
    // update tag there too (and end the connection).
    if (beginsWithDoubleUnderscore(returnCode)) {
        log(std::string("Invalid return code \"") + returnCode +
                "\", return codes may not begin with the sequence \"__\"",
            LogLevel_ERROR);
        return ERROR_invalid_parameter;
    }
    std::string text = command.toString();
    if (returnCode) text += " return_code=" + escapeCommandText(returnCode);
    {
        std::lock_guard<std::mutex> g(m_observerLock);
        if (m_outgoingObserver) m_outgoingObserver(text, true, false, false);
    }
    auto packet = std::make_unique<OutgoingResendingPacket>(text, m_clientID, COMMAND_LOW);
    if (m_pPacketHandler) m_pPacketHandler->sendPacket(std::move(packet));
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::sendTransferStart(const CommandBuilder& command, const char* returnCode,
                                                    uint16_t clientTransferID) {
    Lock model(m_modelLock);
    const uint16_t tag = m_pendingTransferStarts.nextTag();
    m_pendingTransferStarts.remember(tag, PendingTransferStarts::Start{clientTransferID, returnCode != nullptr});
    // "t" keeps these tags apart from the own-client update numbers.
    const std::string internal = std::string(1, schandlerconstants::TRANSFER_START_TAG_MARK) + std::to_string(tag);
    const uint32_t error = sendCommand(command, returnCode, internal.c_str(), false, false);
    if (error != ERROR_ok) m_pendingTransferStarts.forget(tag);
    return error;
}

std::string ServerConnectionHandler::hashPassword(const std::string& password) const {
    if (m_pEventCallbacks && m_pEventCallbacks->onPasswordTransform) {
        char buffer[schandlerconstants::PASSWORD_TRANSFORM_BUFFER_SIZE] = {};
        m_pEventCallbacks->onPasswordTransform(m_serverConnectionHandlerID, password.c_str(), buffer,
                                               schandlerconstants::PASSWORD_TRANSFORM_BUFFER_SIZE);
        // A hook that fills the whole buffer without a terminator is cut at
        // the buffer's end.
        return std::string(buffer, strnlen(buffer, sizeof(buffer)));
    }
    return sha1Base64(password);
}

uint32_t ServerConnectionHandler::requestConnectionInfo(uint16_t clientID, const char* returnCode) {
    CommandBuilder cb("getconnectioninfo");
    cb.addUShort("clid", clientID);
    return sendCommand(cb, returnCode, nullptr, false, false);
}

uint32_t ServerConnectionHandler::requestClientKick(uint16_t clientID, const std::string& reason, uint16_t reasonID,
                                                    const char* returnCode) {
    CommandBuilder cb("clientkick");
    cb.addUShort("reasonid", reasonID);
    cb.add("reasonmsg", reason);
    cb.addUShort("clid", clientID);
    cb.addSeparator();
    return sendCommand(cb, returnCode, nullptr, false, false);
}

uint32_t ServerConnectionHandler::requestMuteClients(const uint16_t* clientIDs, const char* returnCode) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    CommandBuilder cb("clientmute");
    bool any = false;
    for (const uint16_t* id = clientIDs; id && *id != 0; ++id) {
        if (!m_mutedClients.insert(*id).second) continue;
        cb.addUShort("clid", *id);
        cb.addSeparator();
        any = true;
#if VMX_SCHANDLER_HAVE_VOICEPATH
        // What is already buffered of the client's voice (and whispers) must
        // not play on once the user has muted it.
        if (m_pDecodeManager) m_pDecodeManager->clientStateChanged(m_serverConnectionHandlerID, *id, true);
#endif
        if (m_pEventCallbacks && m_pEventCallbacks->onUpdateClientEvent)
            m_pEventCallbacks->onUpdateClientEvent(m_serverConnectionHandlerID, *id, 0, nullptr, nullptr);
    }
    if (!any) return ERROR_ok;
    return sendCommand(cb, returnCode, nullptr, false, false);
}

uint32_t ServerConnectionHandler::requestUnmuteClients(const uint16_t* clientIDs, const char* returnCode) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    CommandBuilder cb("clientunmute");
    bool any = false;
    for (const uint16_t* id = clientIDs; id && *id != 0; ++id) {
        if (m_mutedClients.erase(*id) == 0) continue;
        cb.addUShort("clid", *id);
        cb.addSeparator();
        any = true;
        if (m_pEventCallbacks && m_pEventCallbacks->onUpdateClientEvent)
            m_pEventCallbacks->onUpdateClientEvent(m_serverConnectionHandlerID, *id, 0, nullptr, nullptr);
    }
    if (!any) return ERROR_ok;
    return sendCommand(cb, returnCode, nullptr, false, false);
}
