// What the handler knows, for the library's getters: properties of clients,
// channels, the server and the own client, model lists, and the statistics
// of the connection. Nothing here sends or raises an event.

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_variablereads.h"
#include "common/chanclients/chanclients.h"
#include "common/errorcodes.h"
#include "common/filetransfer/filetransferengine.h"
#include "common/log/log.h"
#include "common/packet/packettypes.h"
#include "common/packethandler.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/time/customtime.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Getters here take m_modelLock, check that the connection or model they rely on is there, and
// hand results out by value, so callers keep no pointer into the model. Connection statistics take
// a longer path: three typed getters pass a ConnectionValueForm to readConnectionValue(), and the
// form tells which one of its three output pointers is set. readConnectionValueLocked() then
// answers from m_connectionInfoCache for other clients and from the live connection for the own
// one. File-transfer figures are only flagged there and fetched after the lock is released. A few
// functions also change state, such as dropping a cached answer or stamping a request time.
enum ConnectionValueForm { FORM_UINT64, FORM_DOUBLE, FORM_STRING };

}  // namespace

// ---------------------------------------------------------------------------
// Properties

uint32_t ServerConnectionHandler::getClientVariableAsInt(uint16_t clientID, uint64_t property, int32_t& out) {
    // The last argument picks the conversion at compile time. The template writes out only when
    // the read succeeds, so on an error the caller's variable keeps its old value.
    return readClientVariable(clientID, property, out, schandlerreads::AsInt{});
}
uint32_t ServerConnectionHandler::getClientVariableAsUInt64(uint16_t clientID, uint64_t property, uint64_t& out) {
    return readClientVariable(clientID, property, out, schandlerreads::AsUInt64{});
}
uint32_t ServerConnectionHandler::getClientVariableAsString(uint16_t clientID, uint64_t property, std::string& out) {
    return readClientVariable(clientID, property, out, schandlerreads::AsString{});
}
uint32_t ServerConnectionHandler::getChannelVariableAsInt(uint64_t channelID, uint64_t property, int32_t& out) {
    // An unknown channel gives ERROR_invalid_channelid and an unknown property
    // ERROR_invalid_parameter. The channel is looked up first, so when both are wrong the channel
    // error is the one returned.
    return readChannelVariable(channelID, property, out, schandlerreads::AsInt{});
}
uint32_t ServerConnectionHandler::getChannelVariableAsUInt64(uint64_t channelID, uint64_t property, uint64_t& out) {
    return readChannelVariable(channelID, property, out, schandlerreads::AsUInt64{});
}
uint32_t ServerConnectionHandler::getChannelVariableAsString(uint64_t channelID, uint64_t property,
                                                             std::string& out) {
    return readChannelVariable(channelID, property, out, schandlerreads::AsString{});
}
uint32_t ServerConnectionHandler::getServerVariableAsInt(uint64_t property, int32_t& out) {
    // Server properties are guarded by STATUS_CONNECTED, while the client and channel reads test
    // for STATUS_CONNECTION_ESTABLISHING and also need m_pChanClients.
    return readServerVariable(property, out, schandlerreads::AsInt{});
}
uint32_t ServerConnectionHandler::getServerVariableAsUInt64(uint64_t property, uint64_t& out) {
    return readServerVariable(property, out, schandlerreads::AsUInt64{});
}
uint32_t ServerConnectionHandler::getServerVariableAsString(uint64_t property, std::string& out) {
    return readServerVariable(property, out, schandlerreads::AsString{});
}

uint32_t ServerConnectionHandler::getClientSelfVariableAsInt(uint64_t property, int32_t& out) {
    Lock model(m_modelLock);
    // No connection status is tested, because the own client's variables are kept apart from the
    // channel and client model. The property number must be accepted before the typed read.
    if (!m_pOwnClientVariables->isValidVariable(property)) return ERROR_invalid_parameter;
    uint32_t error = ERROR_ok;
    const int32_t value = m_pOwnClientVariables->getVariableAsInt(property, &error);
    if (error == ERROR_ok) out = value;
    return error;
}

uint32_t ServerConnectionHandler::getClientSelfVariableAsString(uint64_t property, std::string& out) {
    Lock model(m_modelLock);
    if (!m_pOwnClientVariables->isValidVariable(property)) return ERROR_invalid_parameter;
    out = m_pOwnClientVariables->getVariableAsString(property);
    return ERROR_ok;
}

// ---------------------------------------------------------------------------
// Model lists and facts

uint32_t ServerConnectionHandler::getClientList(std::vector<uint16_t>& out) {
    Lock model(m_modelLock);
    // The model pointer doubles as the test for being connected. It is checked before out is
    // cleared, so a failed call leaves the caller's list as it was.
    if (!m_pChanClients) return ERROR_not_connected;
    out.clear();
    m_pChanClients->collectClientIds(out);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getChannelList(std::vector<uint64_t>& out) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    out.clear();
    m_pChanClients->collectChannelIds(out);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getChannelOfClient(uint16_t clientID, uint64_t& out) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    Client* client = m_pChanClients->findClient(clientID);
    if (!client) return ERROR_invalid_clientid;
    // The channel id is copied while the lock is held; the Client pointer must not be used after
    // the lock is gone, since the model may change then.
    out = client->getClientChannelID();
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getChannelClientList(uint64_t channelID, std::vector<uint16_t>& out) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    Channel* channel = m_pChanClients->getChannel(channelID);
    if (!channel) return ERROR_invalid_channelid;
    // Clearing waits until both the model and the channel are known to exist, so neither error
    // return empties the caller's list. An existing channel without clients gives an empty list
    // and ERROR_ok.
    out.clear();
    channel->collectClientIds(out);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getParentChannelOfChannel(uint64_t channelID, uint64_t& out) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    Channel* channel = m_pChanClients->getChannel(channelID);
    if (!channel) return ERROR_invalid_channelid;
    out = channel->getParentChannelID();
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getConnectionStatus(int32_t& out) {
    Lock model(m_modelLock);
    // This is answered in every state, so a caller can learn that there is no connection without
    // getting an error.
    out = m_connectStatus;
    return ERROR_ok;
}

uint16_t ServerConnectionHandler::getClientID() {
    Lock model(m_modelLock);
    return m_clientID;
}

bool ServerConnectionHandler::isLocalTestMode() {
    Lock model(m_modelLock);
    return m_localTestMode;
}

// ---------------------------------------------------------------------------
// Connection values

uint32_t ServerConnectionHandler::readConnectionValue(uint16_t clientID, uint64_t property, int form, uint64_t* u,
                                                      double* d, std::string* s) {
    bool fromTransfers = false;
    // The model lock is taken and released inside this call. ERROR_ok with fromTransfers set means
    // that no output has been written yet and the value must still be fetched below.
    const uint32_t error = readConnectionValueLocked(clientID, property, form, u, d, s, fromTransfers);
    if (error != ERROR_ok || !fromTransfers) return error;
    // The own file-transfer figures: the transfer engine sums this
    // connection's transfers. It is asked without the model lock, since its
    // status callback runs under the engine's own lock.
    if (m_pFileManager == nullptr) return ERROR_currently_not_possible;
    uint32_t engineError = ERROR_ok;
    // The two bandwidth properties ask for current rates, the other file-transfer properties for
    // summed byte counts. Both engine calls return a pair with the received figure first and the
    // sent figure second.
    const bool rate =
        property == connection_filetransfer_bandwidth_sent || property == connection_filetransfer_bandwidth_received;
    const std::pair<uint64_t, uint64_t> receivedSent =
        rate ? m_pFileManager->getConnectionTransferStats(m_serverConnectionHandlerID, engineError)
             : m_pFileManager->sumTransferStats(m_serverConnectionHandlerID, engineError);
    if (engineError != ERROR_ok) return engineError;
    const bool sent =
        property == connection_filetransfer_bandwidth_sent || property == connection_filetransfer_bytes_sent_total;
    const uint64_t value = sent ? receivedSent.second : receivedSent.first;
    // A string request cannot get this far, because readConnectionValueLocked() refuses
    // FORM_STRING for these properties. What is not FORM_UINT64 is therefore FORM_DOUBLE, and d is
    // set.
    if (form == FORM_UINT64) *u = value;
    else *d = static_cast<double>(value);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::readConnectionValueLocked(uint16_t clientID, uint64_t property, int form,
                                                            uint64_t* u, double* d, std::string* s,
                                                            bool& fromTransfers) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;

    // Client id 0 and the own id both mean the own connection, which is measured live further
    // down. Any other id can only be answered from what has been stored about that client.
    if (clientID != 0 && clientID != m_clientID) {
        auto it = m_connectionInfoCache.find(clientID);
        if (it == m_connectionInfoCache.end()) {
            // Without a cached answer one figure is still available: the ping deviation the client
            // sends along with its voice, which receiveVoicePacket() stores as the trailing byte.
            if (form == FORM_DOUBLE && property == connection_ping_deviation) {
                Client* client = m_pChanClients ? m_pChanClients->findClient(clientID) : nullptr;
                if (!client) return ERROR_no_cached_connection_info;
                const uint8_t deviation = client->getVoiceTrailingByte();
                // The byte counts thirds, so 30 is answered as 10.0. The value 255 is not a
                // measurement and must be sorted out before the division, or it would be reported
                // as 85.0.
                if (deviation == 255) return ERROR_currently_not_possible;
                *d = deviation / 3.0;
                return ERROR_ok;
            }
            return ERROR_no_cached_connection_info;
        }
        const Variables& info = *it->second;
        // A property that is valid but was not set in the cached answer is refused as well, so the
        // caller does not mistake a default for a measured value.
        if (!info.isValidVariable(property) || !info.isVariableSet(property)) return ERROR_currently_not_possible;
        uint32_t error = ERROR_ok;
        // Only the pointer belonging to the form may be written, as the typed getters pass nullptr
        // for the other two. Each branch converts into a local first and stores it on success.
        if (form == FORM_UINT64) {
            const uint64_t v = info.getVariableAsUInt64(property, &error);
            if (error == ERROR_ok) *u = v;
        } else if (form == FORM_DOUBLE) {
            const double v = info.getVariableAsDouble(property, &error);
            if (error == ERROR_ok) *d = v;
        } else {
            const std::string v = info.getVariableAsString(property, &error);
            if (error == ERROR_ok) *s = v;
        }
        return error;
    }

    // This range test relies on the file-transfer properties being numbered without a gap between
    // its two bounds. It stands before the connection lookup because the transfer engine, not the
    // packet handler, supplies these values.
    if (property >= connection_filetransfer_bandwidth_sent && property <= connection_filetransfer_bytes_sent_total) {
        if (form == FORM_STRING) return ERROR_invalid_parameter;
        fromTransfers = true;
        return ERROR_ok;
    }
    auto connection = m_pPacketHandler ? m_pPacketHandler->getConnection() : nullptr;
    if (!connection) return ERROR_not_connected;

    // Single counters answer as an integer only; asking for one as a double or a string is a
    // parameter error.
    auto uint64Value = [&](uint64_t v) -> uint32_t {
        if (form == FORM_UINT64) {
            *u = v;
            return ERROR_ok;
        }
        return ERROR_invalid_parameter;
    };
    // Totals also answer as a double.
    auto totalValue = [&](uint64_t v) -> uint32_t {
        if (form == FORM_UINT64) *u = v;
        else if (form == FORM_DOUBLE) *d = static_cast<double>(v);
        else return ERROR_invalid_parameter;
        return ERROR_ok;
    };
    auto sumOf = [](auto f) { return f(KIND_SPEECH) + f(KIND_KEEPALIVE) + f(KIND_CONTROL); };
    // Four consecutive properties form a block: offsets 0 to 2 are passed on as the packet kind,
    // and offset 3 is the sum over the three kinds. The property order must therefore match the
    // KIND_ numbers. With first at 100, property 102 reads kind 2 and property 103 adds up all
    // three.
    auto counter = [&](uint64_t first, auto get) -> uint32_t {
        const int kind = static_cast<int>(property - first);
        if (kind < 3) return uint64Value(get(kind));
        return totalValue(sumOf(get));
    };

    switch (property) {
    case connection_ping: {
        if (form != FORM_UINT64) return ERROR_invalid_parameter;
        uint32_t ping = 0;
        // The connection reports into a local, and the output is set only on ERROR_ok. The ping
        // deviation, idle time, address and port cases below follow the same pattern.
        const uint32_t e = connection->getPing(ping);
        if (e == ERROR_ok) *u = ping;
        return e;
    }
    case connection_ping_deviation: {
        if (form != FORM_DOUBLE) return ERROR_invalid_parameter;
        float deviation = 0;
        const uint32_t e = connection->getPingDeviation(deviation);
        if (e == ERROR_ok) *d = deviation;
        return e;
    }
    case connection_connected_time:
        return uint64Value(connection->getConnectedTime());
    case connection_idle_time: {
        if (form != FORM_UINT64) return ERROR_invalid_parameter;
        uint64_t idle = 0;
        const uint32_t e = connection->getIdleTime(idle);
        if (e == ERROR_ok) *u = idle;
        return e;
    }
    case connection_client_ip: {
        if (form != FORM_STRING) return ERROR_invalid_parameter;
        std::string ip;
        const uint32_t e = connection->getClientIp(ip);
        if (e == ERROR_ok) *s = ip;
        return e;
    }
    case connection_client_port: {
        if (form != FORM_UINT64) return ERROR_invalid_parameter;
        uint32_t port = 0;
        const uint32_t e = connection->getClientPort(port);
        if (e == ERROR_ok) *u = port;
        return e;
    }
    case connection_server_ip:
        if (form != FORM_STRING) return ERROR_invalid_parameter;
        *s = connection->getPeerAddressText();
        return ERROR_ok;
    case connection_server_port:
        return uint64Value(static_cast<uint64_t>(connection->getPeerPort()));
    default:
        break;
    }
    // The remaining properties come in numbered blocks, so they are matched by range after the
    // switch has dealt with the individual ones. Inserting a property into a block would shift the
    // offsets computed from it.
    if (property >= connection_packets_sent_speech && property <= connection_packets_sent_total)
        return counter(connection_packets_sent_speech, [&](int k) { return connection->getPacketsSent(k); });
    if (property >= connection_bytes_sent_speech && property <= connection_bytes_sent_total)
        return counter(connection_bytes_sent_speech, [&](int k) { return connection->getBytesSent(k); });
    if (property >= connection_packets_received_speech && property <= connection_packets_received_total)
        return counter(connection_packets_received_speech,
                       [&](int k) { return connection->getPacketsReceived(k); });
    if (property >= connection_bytes_received_speech && property <= connection_bytes_received_total)
        return counter(connection_bytes_received_speech, [&](int k) { return connection->getBytesReceived(k); });
    if (property >= connection_packetloss_speech && property <= connection_client2server_packetloss_total) {
        if (form != FORM_DOUBLE) return ERROR_invalid_parameter;
        // The block holds groups of four: group 0 is the overall loss, and the later groups are
        // the two directions. Offset 6 gives kind 2 in group 1, so the direction flag is true.
        // Kind 3 goes to the connection as it is, because loss ratios cannot be added up like
        // counters.
        const int kind = static_cast<int>((property - connection_packetloss_speech) % 4);
        const uint64_t group = (property - connection_packetloss_speech) / 4;
        float loss = 0;
        uint32_t e;
        if (group == 0) e = connection->getPacketLoss(kind, loss);
        else e = connection->getDirectionalPacketLoss(kind, group == 1, loss);
        if (e == ERROR_ok) *d = loss;
        return e;
    }
    if (property >= connection_bandwidth_sent_last_second_speech &&
        property <= connection_bandwidth_received_last_minute_total) {
        // The offset encodes direction, period and kind at once. From 8 on it is received traffic,
        // every second group of four is the last minute, and the remainder is the kind. Offset 13
        // is thus received, last minute, kind 1, and offset 3 is the sum of all kinds sent in the
        // last second.
        const uint64_t offset = property - connection_bandwidth_sent_last_second_speech;
        const bool received = offset >= 8;
        const bool minute = (offset / 4) % 2 == 1;
        auto rate = [&](int k) {
            const BandwidthPair p = minute ? connection->getBandwidthLastMinute(k) : connection->getBandwidthLastSecond(k);
            return received ? p.received : p.sent;
        };
        const int kind = static_cast<int>(offset % 4);
        if (kind < 3) return uint64Value(rate(kind));
        return totalValue(sumOf(rate));
    }
    return ERROR_invalid_parameter;
}

uint32_t ServerConnectionHandler::getConnectionVariableAsUInt64(uint16_t clientID, uint64_t property,
                                                                uint64_t& out) {
    // The numeric getters set out to 0 before asking, so it does not keep an old value after an
    // error. The string getter below leaves out untouched when it fails.
    out = 0;
    uint64_t value = 0;
    const uint32_t error = readConnectionValue(clientID, property, FORM_UINT64, &value, nullptr, nullptr);
    if (error == ERROR_ok) out = value;
    return error;
}

uint32_t ServerConnectionHandler::getConnectionVariableAsDouble(uint16_t clientID, uint64_t property, double& out) {
    out = 0;
    double value = 0;
    const uint32_t error = readConnectionValue(clientID, property, FORM_DOUBLE, nullptr, &value, nullptr);
    if (error == ERROR_ok) out = value;
    return error;
}

uint32_t ServerConnectionHandler::getConnectionVariableAsString(uint16_t clientID, uint64_t property,
                                                                std::string& out) {
    std::string value;
    const uint32_t error = readConnectionValue(clientID, property, FORM_STRING, nullptr, nullptr, &value);
    if (error == ERROR_ok) out = value;
    return error;
}

uint32_t ServerConnectionHandler::cleanUpConnectionInfo(uint16_t clientID) {
    Lock model(m_modelLock);
    // Once the entry is erased, further queries for that client give
    // ERROR_no_cached_connection_info, apart from the ping deviation taken from its voice.
    // ERROR_invalid_clientid here means that nothing was cached for the id.
    return m_connectionInfoCache.erase(clientID) != 0 ? ERROR_ok : ERROR_invalid_clientid;
}

uint32_t ServerConnectionHandler::getServerConnectionVariableAsUInt64(uint64_t property, uint64_t& out) {
    Lock model(m_modelLock);
    // Status comes before property: while not connected even an unknown property number is
    // answered with ERROR_not_connected.
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;
    if (!m_pServerConnectionVariables->isValidVariable(property)) return ERROR_invalid_parameter;
    out = m_pServerConnectionVariables->getVariableAsUInt64(property, nullptr);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getServerConnectionVariableAsFloat(uint64_t property, float& out) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTED) return ERROR_not_connected;
    if (!m_pServerConnectionVariables->isValidVariable(property)) return ERROR_invalid_parameter;
    uint32_t ignored = 0;
    out = static_cast<float>(m_pServerConnectionVariables->getVariableAsDouble(property, &ignored));
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::markClientVariablesRequested(uint16_t clientID) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    Client* client = m_pChanClients->findClient(clientID);
    if (!client) return ERROR_invalid_clientid;
    const uint64_t now = static_cast<uint64_t>(getUnixTime());
    // This limits requests to one per client for each value of getUnixTime(). The test is for
    // equality rather than for an elapsed span, so a clock that is set back does not block
    // requests until it has caught up.
    if (client->getVariableAsUInt64(client_last_var_request) == now) return ERROR_currently_not_possible;
    client->setVariableAsUInt64(client_last_var_request, now);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getChannelIDFromChannelNames(const std::string& channelPath, uint64_t& out) {
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (!m_pChanClients) {
        VMX_CHECK_FAILED("m_pChanClients", schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
        return ERROR_not_connected;
    }
    // ERROR_ok says only that the lookup ran. Its result is passed on without being judged, so the
    // caller has to look at out to learn whether the path led to a channel.
    out = m_pChanClients->getChannelIDFromPath(channelPath);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getChannelEmptySecs(uint64_t channelID, uint32_t& out) {
    Lock model(m_modelLock);
    if (!m_pChanClients) return ERROR_not_connected;
    // The server's build is tested before the channel id, so on an older server even an unknown
    // channel gives the version error.
    if (m_serverBuild < schandlerconstants::SERVER_BUILD_CHANNEL_EMPTY_SECS)
        return ERROR_server_version_is_too_old_for_command;
    Channel* channel = m_pChanClients->getChannel(channelID);
    if (!channel) return ERROR_invalid_channelid;
    uint32_t error = ERROR_ok;
    // A failed read also yields false, so the read error takes precedence over the answer that the
    // channel is not subscribed.
    if (!channel->getVariableAsBool(channel_flag_are_subscribed, &error)) {
        return error != ERROR_ok ? error : ERROR_client_is_not_subscribed_to_the_channel;
    }
    std::vector<uint64_t> subChannels;
    channel->collectSubchannelIDsInTreeOrder(subChannels);
    // The whole subtree must be subscribed, not just the channel asked for: a single unsubscribed
    // subchannel refuses the query. The ids come from the same model under the same lock, so one
    // that cannot be found is logged as a broken invariant.
    for (uint64_t id : subChannels) {
        Channel* sub = m_pChanClients->getChannel(id);
        if (!sub) {
            VMX_CHECK_FAILED("channel2", schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
            return ERROR_invalid_channelid;
        }
        if (!sub->getVariableAsBool(channel_flag_are_subscribed, &error))
            return error != ERROR_ok ? error : ERROR_client_is_not_subscribed_to_the_channel;
    }
    uint32_t seconds = 0;
    // A false return means that the channel is occupied, and seconds is not used then.
    if (!channel->getSecondsEmpty(CustomTime::wideNow(), seconds)) return ERROR_channel_not_empty;
    // The public interface hands the seconds out as an int: a longer time
    // (a server's largest count, a little later) must not turn negative.
    out = std::min<uint32_t>(seconds, INT32_MAX);
    return ERROR_ok;
}
