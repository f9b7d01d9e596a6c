// Virtual server properties and connection statistics: the server's edits
// and updates, its own connection values, other clients' connection values
// (kept per client for the queries) and the exchange of the own connection's
// statistics with the transport.

#include <mutex>
#include <string>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/connection.h"
#include "common/errorcodes.h"
#include "common/packethandler.h"
#include "common/parameter/commandbuilder.h"
#include "common/properties.h"
#include "common/propertytables.h"

#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/playbackbase.h"
#endif

using notify::raise;

uint32_t ServerConnectionHandler::processServerEdited(ParameterParser& pp) {
    Lock soundLock(m_soundLock);
    Lock modelLock(m_modelLock);
    Invoker invoker;
    if (uint32_t err = readInvoker(pp, invoker)) return err;
    if (!m_pcurServerVariables) m_pcurServerVariables = std::make_unique<Variables>(getVirtualServerPrototype());
    uint32_t before = 0;
    const double dimmBefore =
        m_pcurServerVariables->getVariableAsDouble(virtualserver_priority_speaker_dimm_modificator, &before);
    // A value that does not read as its type is stored as 0 (the values
    // before it stay taken) and the notification goes on: the server's one
    // malformed value must not end the whole connection.
    (void)m_pcurServerVariables->setFromParameters(pp);
    uint32_t after = 0;
    const double dimmAfter =
        m_pcurServerVariables->getVariableAsDouble(virtualserver_priority_speaker_dimm_modificator, &after);
    if (before != 0 || after != 0) {
        notify::logBrokenExpectation("error == ERROR_ok", m_serverConnectionHandlerID);
    }
    modelLock.unlock();
    // The playback dims the others while a priority speaker talks.
    const bool dimmChanged = before != 0 || after != 0 || dimmBefore != dimmAfter;
#if VMX_SCHANDLER_HAVE_VOICEPATH
    if (dimmChanged && m_pPlayBack != nullptr) {
        m_pPlayBack->setPrioritySpeakerDimmModificator(this, static_cast<float>(dimmAfter));
    }
#else
    (void)dimmChanged;
#endif
    raise(VMX_EVENT_SLOT(onServerEditedEvent), m_serverConnectionHandlerID, invoker.id, invoker.name.c_str(),
          invoker.uniqueIdentifier.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processServerUpdated(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    // A malformed value is stored as 0 and ends nothing (see processServerEdited).
    if (m_pcurServerVariables) (void)m_pcurServerVariables->setFromParameters(pp);
    raise(VMX_EVENT_SLOT(onServerUpdatedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processServerConnectionInfo(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    if (!m_pServerConnectionVariables)
        m_pServerConnectionVariables = std::make_unique<Variables>(getConnectionPrototype());
    // A malformed value is stored as 0 and ends nothing (see processServerEdited).
    (void)m_pServerConnectionVariables->setFromParameters(pp);
    raise(VMX_EVENT_SLOT(onServerConnectionInfoEvent), m_serverConnectionHandlerID);
    return 0;
}

namespace {

// The "_total" values, each following its speech, keepalive and control
// values.
constexpr uint64_t kTotals[] = {connection_packets_sent_total,
                                connection_bytes_sent_total,
                                connection_packets_received_total,
                                connection_bytes_received_total,
                                connection_bandwidth_sent_last_second_total,
                                connection_bandwidth_sent_last_minute_total,
                                connection_bandwidth_received_last_second_total,
                                connection_bandwidth_received_last_minute_total};

// Values the server sends that carry no command flag and so are not taken
// over by the flag mask.
constexpr uint64_t kUnflaggedValues[] = {connection_idle_time, connection_connected_time,
                                         connection_filetransfer_bandwidth_sent,
                                         connection_filetransfer_bandwidth_received};

}  // namespace

uint32_t ServerConnectionHandler::processConnectionInfo(ParameterParser& pp) {
    Lock modelLock(m_modelLock);
    uint64_t h = 0;
    const uint16_t clid = pp.getParamAsAnyID("clid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    if (clid == m_clientID) {
        std::shared_ptr<Connection> connection =
            m_pPacketHandler ? m_pPacketHandler->getConnection(PacketHandler::SERVER_CONNECTION_KEY) : nullptr;
        if (!connection) return 0;
        return connection->applyConnectionInfo(pp);
    }
    Variables received(getConnectionPrototype());
    // A malformed value is stored as 0 and ends nothing (see processServerEdited).
    (void)received.setFromParameters(pp);
    std::unique_ptr<Variables>& entry = m_connectionInfoCache[clid];
    if (!entry) entry = std::make_unique<Variables>(getConnectionPrototype());
    entry->applyUpdate(received, PROPERTY_MASK_ALL);
    for (uint64_t n : kUnflaggedValues) entry->setVariableAsUInt64(n, received.getVariableAsUInt64(n));
    for (uint64_t total : kTotals) {
        entry->setVariableAsUInt64(total, entry->getVariableAsUInt64(total - 3) +
                                              entry->getVariableAsUInt64(total - 2) +
                                              entry->getVariableAsUInt64(total - 1));
    }
    // Loss of either direction combines as the chance that a packet is lost
    // on the way there or back.
    for (int k = 3; k >= 0; --k) {
        const double s = entry->getVariableAsDouble(connection_server2client_packetloss_speech + k);
        const double c = entry->getVariableAsDouble(connection_client2server_packetloss_speech + k);
        entry->setVariableAsDouble(connection_packetloss_speech + k, s + c - s * c);
    }
    raise(VMX_EVENT_SLOT(onConnectionInfoEvent), m_serverConnectionHandlerID, clid);
    return 0;
}

uint32_t ServerConnectionHandler::processConnectionInfoRequest(ParameterParser&) {
    Lock modelLock(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return 0;
    CommandBuilder command("setconnectioninfo");
    std::shared_ptr<Connection> connection =
        m_pPacketHandler ? m_pPacketHandler->getConnection(PacketHandler::SERVER_CONNECTION_KEY) : nullptr;
    if (!connection) return 0;
    std::string statistics;
    if (connection->buildConnectionInfoCommand(statistics) != 0) return 0;
    command.addRaw(statistics);
    sendCommand(command, nullptr, nullptr, false, false);
    return 0;
}
