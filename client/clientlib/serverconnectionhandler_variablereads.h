#pragma once
// The property reads of visible clients, channels and the virtual server, as
// templates: the handler's getters instantiate them, and the library's public
// getters include this header so that the frame, the checks and the read of
// the value are one function without calls in between (the locks aside).

#include <mutex>
#include <string>
#include <type_traits>

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/properties.h"
#include "common/variables.h"

namespace schandlerreads {

// The answer for client_is_muted and client_flag_talking, which the handler
// keeps outside the model: both are numbers, so read as any access type they
// are 1 or 0 ("1" or "0" as text).
template <typename T>
T flagAnswer(bool on) {
    if constexpr (std::is_same_v<T, std::string>) {
        return on ? "1" : "0";
    } else {
        return static_cast<T>(on ? 1 : 0);
    }
}

// The readers below run after isValidVariable() has accepted the number.
struct AsInt {
    int32_t operator()(const Variables& v, uint64_t p, uint32_t* e) const { return v.getValidVariableAsInt(p, e); }
};
struct AsUInt64 {
    uint64_t operator()(const Variables& v, uint64_t p, uint32_t* e) const {
        return v.getValidVariableAsUInt64(p, e);
    }
};
struct AsString {
    std::string operator()(const Variables& v, uint64_t p, uint32_t* e) const {
        return v.getValidVariableAsString(p, e);
    }
};

}  // namespace schandlerreads

// One lock_guard each: these run for every getter call, where the lock is
// most of the cost.
template <typename T, typename Getter>
uint32_t ServerConnectionHandler::readClientVariable(uint16_t clientID, uint64_t property, T& out, Getter getter) {
    std::lock_guard<std::recursive_mutex> model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (property == client_is_muted || property == client_flag_talking) {
        const bool on = property == client_is_muted ? m_mutedClients.count(clientID) != 0
                                                    : m_clientTalkStatus.count(clientID) != 0;
        out = schandlerreads::flagAnswer<T>(on);
        return ERROR_ok;
    }
    if (!m_pChanClients) {
        // The state promises a model; a server that sent no channels leaves none.
        VMX_CHECK_FAILED("m_pChanClients", schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
        return ERROR_not_connected;
    }
    Client* client = m_pChanClients->findClient(clientID);
    if (!client) return ERROR_invalid_clientid;
    if (!client->isValidVariable(property)) return ERROR_invalid_parameter;
    uint32_t error = ERROR_ok;
    T value = getter(*client, property, &error);
    if (error == ERROR_ok) out = std::move(value);
    return error;
}

template <typename T, typename Getter>
uint32_t ServerConnectionHandler::readChannelVariable(uint64_t channelID, uint64_t property, T& out,
                                                      Getter getter) {
    std::lock_guard<std::recursive_mutex> model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (!m_pChanClients) {
        VMX_CHECK_FAILED("m_pChanClients", schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
        return ERROR_not_connected;
    }
    Channel* channel = m_pChanClients->getChannel(channelID);
    if (!channel) return ERROR_invalid_channelid;
    if (!channel->isValidVariable(property)) return ERROR_invalid_parameter;
    uint32_t error = ERROR_ok;
    T value = getter(*channel, property, &error);
    if (error == ERROR_ok) out = std::move(value);
    return error;
}

template <typename T, typename Getter>
uint32_t ServerConnectionHandler::readServerVariable(uint64_t property, T& out, Getter getter) {
    std::lock_guard<std::recursive_mutex> model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;
    if (!m_pcurServerVariables->isValidVariable(property)) return ERROR_invalid_parameter;
    uint32_t error = ERROR_ok;
    T value = getter(*m_pcurServerVariables, property, &error);
    if (error == ERROR_ok) out = std::move(value);
    return error;
}
