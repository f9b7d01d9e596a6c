// Connection states, the login handshake, the disconnect and the transport's
// pseudo-commands.

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/common_crypt_functions.h"
#include "common/encryption/keymanager.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/packet/outgoingpacket.h"
#include "common/packethandler.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/randomnumber.h"
#include "common/randomnumberstore.h"
#include "common/time/customtime.h"
#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#endif

namespace {

// Addresses the server sees as they are anyway are not worth sending.
bool isLocalAddressText(const std::string& address) {
    return address == "127.0.0.1" || address.rfind("10.", 0) == 0 || address.rfind("192.168.", 0) == 0;
}

}  // namespace

uint32_t ServerConnectionHandler::startConnection(std::unique_ptr<KeyManager> identity, uint64_t keyOffset,
                                                  const std::string& serverAddress, uint16_t port,
                                                  const std::string& nickname, const std::string& defaultChannel,
                                                  const std::string& defaultChannelPassword,
                                                  const std::string& serverPassword, const std::string& hardwareID,
                                                  const char* metaData) {
    Lock model(m_modelLock);
    m_hardwareID = hardwareID;
    if (m_connectStatus != STATUS_DISCONNECTED) return ERROR_failed_connection_initialization;
    if (!m_pPacketHandler) return ERROR_failed_connection_initialization;  // destroyed
    if (!identity) return ERROR_invalid_parameter;

    // Refuse what the transport could never carry before anything changes.
    const std::string ipText = isLocalAddressText(serverAddress) ? std::string() : serverAddress;
    {
        CommandBuilder probe("clientinitiv");
        probe.add("alpha", std::string(16, 'A'));
        probe.add("omega", identity->getPublicKey());
        probe.add("ip", ipText);
        if (probe.toString().size() > schandlerconstants::MAX_INIT_COMMAND_LENGTH) {
            log("clientinitiv does not fit into the init packet (" + std::to_string(probe.toString().size()) +
                    " bytes, at most " + std::to_string(schandlerconstants::MAX_INIT_COMMAND_LENGTH) +
                    "); server address too long",
                LogLevel_ERROR);
            return ERROR_invalid_parameter_size;
        }
    }

    const std::string oldNickname = m_pOwnClientVariables->getVariableAsString(client_nickname);
    const std::string oldDefaultChannel = m_pOwnClientVariables->getVariableAsString(client_default_channel);
    const std::string oldUniqueIdentifier = m_pOwnClientVariables->getVariableAsString(client_unique_identifier);
    const std::string oldMetaData = m_pOwnClientVariables->getVariableAsString(client_meta_data);

    m_pIdentityKey = std::move(identity);
    m_connectStatus = STATUS_CONNECTING;
    m_answeredInitivexpand.reset();

    const std::string newMetaData = metaData ? metaData : "";
    m_pOwnClientVariables->setVariableAsString(client_nickname, nickname);
    m_pOwnClientVariables->setVariableAsString(client_default_channel, defaultChannel);
    m_pOwnClientVariables->setVariableAsString(client_default_channel_password, hashPassword(defaultChannelPassword));
    m_pOwnClientVariables->setVariableAsString(client_server_password, hashPassword(serverPassword));
    m_pOwnClientVariables->setVariableAsUInt64(client_key_offset, keyOffset);
    const std::string newUniqueIdentifier = sha1Base64(m_pIdentityKey->getPublicKey());
    m_pOwnClientVariables->setVariableAsString(client_unique_identifier, newUniqueIdentifier);
    m_pOwnClientVariables->setVariableAsString(client_meta_data, newMetaData);

    in_addr resolved{};
    const uint32_t resolveError = resolveServerAddress(serverAddress, resolved);
    if (resolveError != ERROR_ok) {
        m_connectStatus = STATUS_DISCONNECTED;
        return resolveError;
    }

    if (m_pExtraEventCallbacks && m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent) {
        const struct {
            int property;
            const std::string& before;
            const std::string& after;
        } changes[] = {{client_nickname, oldNickname, nickname},
                       {client_default_channel, oldDefaultChannel, defaultChannel},
                       {client_unique_identifier, oldUniqueIdentifier, newUniqueIdentifier},
                       {client_meta_data, oldMetaData, newMetaData}};
        for (const auto& c : changes) {
            if (c.before != c.after)
                m_pExtraEventCallbacks->onClientSelfVariableUpdateEvent(m_serverConnectionHandlerID, c.property,
                                                                       c.before.c_str(), c.after.c_str());
        }
    }

    m_serverAddress = sockaddr_in{};
    m_serverAddress.sin_family = AF_INET;
    m_serverAddress.sin_port = htons(port);
    m_serverAddress.sin_addr = resolved;

    uint8_t alpha[schandlerconstants::HANDSHAKE_RANDOM_SIZE];
    getThreadPrng(m_pRandomSource)->getBytes(alpha, sizeof(alpha));

    m_pPacketHandler->connect(m_serverAddress, m_socketID);
    m_pPacketHandler->setHandshakeValue(alpha, true);

    CommandBuilder initiv("clientinitiv");
    initiv.add("alpha", base64Encode(alpha, sizeof(alpha)));
    initiv.add("omega", m_pIdentityKey->getPublicKey());
    initiv.add("ip", ipText);
    m_pPacketHandler->setInitCommand(initiv.toString());

    sendInitPacket();
    const uint32_t sent = sendCommand(initiv, nullptr, nullptr, true, false);
    if (sent == ERROR_ok && m_pEventCallbacks && m_pEventCallbacks->onConnectStatusChangeEvent)
        m_pEventCallbacks->onConnectStatusChangeEvent(m_serverConnectionHandlerID, STATUS_CONNECTING, ERROR_ok);
    return sent;
}

uint32_t ServerConnectionHandler::sendInitPacket() {
    Lock model(m_modelLock);
    if (m_connectStatus != STATUS_CONNECTING) return ERROR_not_connected;
    uint8_t zero[16] = {};
    m_pPacketHandler->sendInitPacket(OutgoingPacket::createInit(0, 0, zero, sizeof(zero)));
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::resolveServerAddress(const std::string& address, in_addr& out) {
    Lock model(m_modelLock);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    out.s_addr = 0;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &result) != 0 || !result) return ERROR_could_not_resolve_hostname;
    uint32_t error = ERROR_could_not_resolve_hostname;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            out = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr;
            error = ERROR_ok;
            break;
        }
    }
    freeaddrinfo(result);
    return error;
}

std::string ServerConnectionHandler::buildClientInit() const {
    CommandBuilder cb("clientinit");
    cb.addRaw(m_pOwnClientVariables->getParameterText(PROPERTY_MASK_CLIENT_INIT, true));
    cb.add("hwid", m_hardwareID);
    return cb.toString();
}

uint32_t ServerConnectionHandler::processInitivexpand(ParameterParser& parser) {
    Lock model(m_modelLock);
    if (m_connectStatus != STATUS_CONNECTING) return ERROR_undefined_error;
    uint64_t hint = 0;
    const std::string alpha = parser.getParamAsString("alpha", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    const std::string beta = parser.getParamAsString("beta", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    const std::string omega = parser.getParamAsString("omega", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();

    // The transport checks the alpha and agrees the key once per connection:
    // by now the handshake values have become key material, so a repeat is
    // answered again, not agreed again. Only the same answer can be the
    // server's; another one could never match the keys in use.
    const InitivexpandTexts received{alpha, beta, omega};
    if (m_answeredInitivexpand) {
        if (received != *m_answeredInitivexpand) {
            log("Received invalid response from server: initivexpand again with other content", LogLevel_ERROR);
            return ERROR_connection_lost;
        }
        sendClientInit();
        return ERROR_ok;
    }

    uint8_t betaBytes[schandlerconstants::HANDSHAKE_RANDOM_SIZE] = {};
    int decodeError = 0;
    base64Decode(beta, betaBytes, sizeof(betaBytes), decodeError);
    if (decodeError != 0) return ERROR_connection_lost;
    m_pPacketHandler->setHandshakeValue(betaBytes, false);

    uint8_t alphaBytes[schandlerconstants::HANDSHAKE_RANDOM_SIZE] = {};
    int alphaError = 0;
    const uint32_t alphaLength = base64Decode(alpha, alphaBytes, sizeof(alphaBytes), alphaError);
    if (alphaError != 0 ||
        !m_pPacketHandler->confirmHandshake(
            std::string_view(reinterpret_cast<const char*>(alphaBytes), alphaLength), true)) {
        log("Received invalid response from server", LogLevel_ERROR);
        return ERROR_connection_lost;
    }

    uint8_t secret[schandlerconstants::SHARED_SECRET_CAPACITY];
    uint32_t secretLength = sizeof(secret);
    const uint32_t agreed = m_pIdentityKey ? m_pIdentityKey->deriveSharedSecret(omega, secret, secretLength)
                                           : ERROR_invalid_parameter;
    if (agreed != ERROR_ok) return agreed;
    if (!m_pPacketHandler->initCrypto(secret, secretLength, omega)) return ERROR_connection_lost;
    m_pPacketHandler->clearInitPacket();
    m_answeredInitivexpand = received;
    sendClientInit();
    return ERROR_ok;
}

void ServerConnectionHandler::sendClientInit() {
    Lock model(m_modelLock);
    CommandBuilder init;
    init.addRaw(buildClientInit());
    m_pSentClientVariables = std::make_unique<Variables>(*m_pOwnClientVariables);
    m_pConfirmedClientVariables = std::make_unique<Variables>(*m_pOwnClientVariables);
    sendCommand(init, nullptr, nullptr, true, false);
    m_nicknameChanged = false;
    m_channelCommanderChanged = false;
}

uint32_t ServerConnectionHandler::processInitserver(ParameterParser& parser) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_connectStatus != STATUS_CONNECTING) {
        log("Received Error (2)", LogLevel_WARNING);
        return ERROR_ok;
    }
    auto connection = m_pPacketHandler->getConnection();
    if (!connection) return ERROR_connection_lost;

    m_pcurServerVariables->setFromParameters(parser);
    m_pcurServerVariables->setVariableAsString(virtualserver_unique_identifier,
                                               sha1Base64(connection->getServerPublicKey()));

    uint64_t hint = 0;
    const std::string acceptedNickname = parser.getParamAsString("acn", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    m_clientID = parser.getParamAsAnyID("aclid", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    const uint16_t protocolVersion = parser.getParamAsAnyID("pv", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    const int32_t talkPower = parser.getParamAsInt("client_talk_power", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    m_serverProtocolVersion = protocolVersion;

    // Build number: the digits that start two characters past the first ':'
    // of "virtualserver_version" (e.g. "3.0.0 [Build: 1500000000]").
    {
        uint64_t versionHint = 0;
        std::string version;
        if (parser.hasParam("virtualserver_version", versionHint))
            version = parser.getParamAsString("virtualserver_version", versionHint);
        const size_t colon = version.find(':');
        const size_t start = colon == std::string::npos ? 1 : colon + 2;
        uint64_t build = 0;
        bool digits = false;
        for (size_t i = start; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
            digits = true;
            build = build * 10 + static_cast<uint64_t>(version[i] - '0');
        }
        m_serverBuild = digits ? build : UINT64_MAX;
    }

    const uint32_t idError =
        m_pPacketHandler->setOwnClientId(m_clientID,
                                         m_serverBuild >= schandlerconstants::SERVER_BUILD_VOICE_CAPABILITY,
                                         m_serverBuild >= schandlerconstants::SERVER_BUILD_COMPRESSION_CAPABILITY);
    if (idError != ERROR_ok) return idError;

    m_connectStatus = STATUS_CONNECTED;
    flushClientSelfUpdates(nullptr);

    m_pOwnClientVariables->setVariableAsString(client_nickname, acceptedNickname);
    if (m_pSentClientVariables) m_pSentClientVariables->setVariableAsString(client_nickname, acceptedNickname);
    if (m_pConfirmedClientVariables)
        m_pConfirmedClientVariables->setVariableAsString(client_nickname, acceptedNickname);
    m_pOwnClientVariables->setVariableAsInt(client_talk_power, talkPower);
    // A playback opened before the connect was given the default dimming of
    // the tables it found; from here on the server's own value holds.
    uint32_t dimmError = ERROR_ok;
    const double dimm = m_pcurServerVariables->getVariableAsDouble(virtualserver_priority_speaker_dimm_modificator,
                                                                   &dimmError);
    // The value is the server's text: a broken one must not end the process.
    if (dimmError != ERROR_ok) log(buildAssertionMessage("error == ERROR_ok", __FILE__, __LINE__, ""), LogLevel_ERROR);
#if VMX_SCHANDLER_HAVE_VOICEPATH
    if (m_pPlayBack) m_pPlayBack->setPrioritySpeakerDimmModificator(this, static_cast<float>(dimm));
#else
    (void)dimm;
#endif

    if (m_pEventCallbacks && m_pEventCallbacks->onConnectStatusChangeEvent)
        m_pEventCallbacks->onConnectStatusChangeEvent(m_serverConnectionHandlerID, STATUS_CONNECTED, ERROR_ok);
    if (m_pEventCallbacks && m_pEventCallbacks->onServerProtocolVersionEvent)
        m_pEventCallbacks->onServerProtocolVersionEvent(m_serverConnectionHandlerID, protocolVersion);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processChannelList(ParameterParser& parser) {
    Lock model(m_modelLock);
    // The channels' empty-since times are on the wide clock (see Channel).
    const uint64_t now = CustomTime::wideNow();
    if (m_connectStatus != STATUS_CONNECTED && m_connectStatus != STATUS_CONNECTION_ESTABLISHING) {
        // Out of order from the server: noted, and the list is taken anyway.
        VMX_CHECK_FAILED("m_connectStatus == STATUS_CONNECTED || m_connectStatus == STATUS_CONNECTION_ESTABLISHING",
                         schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
    }
    const bool first = m_connectStatus == STATUS_CONNECTED;
    m_connectStatus = STATUS_CONNECTION_ESTABLISHING;

    ParameterPieces records(parser);
    // Channels of the first packet are placed one after the other in the
    // order the server lists them: each follows the previous sibling listed
    // under the same parent (order 0 for every record would put each new
    // channel first and reverse the server's order). Later packets keep the
    // order they carry, so only the first one keeps this list: the last
    // child listed per parent, ascending by parent (a packet names a few
    // dozen parents, so one block searched by halves beats a node per parent).
    std::vector<std::pair<uint64_t, uint64_t>> lastChildOfParent;
    // A bare "channellist" has a first record that holds only the name.
    const bool noRecord = parser.getParamCount() <= 1;
    while (ParameterParser* record = noRecord ? nullptr : records.next()) {
        // Built in the model's memory once there is a model, so that the
        // model takes the table over instead of copying it.
        Variables properties(getChannelPrototype(), m_pChanClients ? m_pChanClients->getMemory() : nullptr);
        uint64_t hint = 0;
        const uint64_t cid = record->getParamAsUInt64("cid", hint);
        if (record->getErrorCode() != ERROR_ok) return record->getErrorCode();
        const uint64_t cpid = record->getParamAsUInt64("cpid", hint);
        if (record->getErrorCode() != ERROR_ok) return record->getErrorCode();
        // A property value this client cannot read leaves that property (and
        // the record's later ones) at its default; the channel is listed all
        // the same, since a login must not fail over one odd number.
        (void)properties.setFromParameters(*record);
        uint64_t emptySince = 0;
        uint64_t esHint = 0;
        if (record->hasParam("es", esHint)) {
            const int32_t emptySeconds = record->getParamAsInt("es", esHint);
            if (record->getErrorCode() != ERROR_ok) return record->getErrorCode();
            emptySince = Channel::emptySinceSecondsBefore(now, emptySeconds);
        }
        if (!m_pChanClients) m_pChanClients = std::make_unique<ChanClients>(m_serverConnectionHandlerID);
        auto last = lastChildOfParent.end();
        if (first) {
            last = std::lower_bound(lastChildOfParent.begin(), lastChildOfParent.end(), cpid,
                                    [](const std::pair<uint64_t, uint64_t>& e, uint64_t parent) {
                                        return e.first < parent;
                                    });
            const bool known = last != lastChildOfParent.end() && last->first == cpid;
            properties.setVariableAsUInt64(channel_order, known ? last->second : 0);
        }
        uint32_t error = ERROR_ok;
        m_pChanClients->addChannel(cid, cpid, std::move(properties), error, emptySince);
        if (error != ERROR_ok) {
            log("Error from ChanClients: " + errorCodeToMessage(error), LogLevel_ERROR);
            return error;
        }
        if (first) {
            if (last != lastChildOfParent.end() && last->first == cpid)
                last->second = cid;
            else
                lastChildOfParent.emplace(last, cpid, cid);
        }
        Channel* channel = m_pChanClients->getChannel(cid);
        if (!channel) {
            VMX_CHECK_FAILED("m_pChanClients->getChannel(cID) != 0", schandlerconstants::LOG_CHANNEL,
                             m_serverConnectionHandlerID);
        } else if (m_serverProtocolVersion < schandlerconstants::PROTOCOL_VERSION_CODEC_ENCRYPTION) {
            channel->setVariableAsBool(channel_codec_is_unencrypted, false);
        }
        if (m_pEventCallbacks && m_pEventCallbacks->onNewChannelEvent)
            m_pEventCallbacks->onNewChannelEvent(m_serverConnectionHandlerID, cid, cpid);
    }
    if (!m_pChanClients) {
        log("We got no valid tree structure from the server", LogLevel_ERROR);
        return ERROR_invalid_parameter;
    }
    if (first && m_pEventCallbacks && m_pEventCallbacks->onConnectStatusChangeEvent)
        m_pEventCallbacks->onConnectStatusChangeEvent(m_serverConnectionHandlerID, STATUS_CONNECTION_ESTABLISHING,
                                                      ERROR_ok);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processChannelListFinished(ParameterParser&) {
    Lock model(m_modelLock);
    m_connectStatus = STATUS_CONNECTION_ESTABLISHED;
    if (m_pEventCallbacks && m_pEventCallbacks->onConnectStatusChangeEvent)
        m_pEventCallbacks->onConnectStatusChangeEvent(m_serverConnectionHandlerID, STATUS_CONNECTION_ESTABLISHED,
                                                      ERROR_ok);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::stopConnection(const std::string& quitMessage) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_connectStatus == STATUS_DISCONNECTED) return ERROR_ok;
    if (m_connectStatus == STATUS_CONNECTING) {
        disconnectAfterError();
        return ERROR_ok;
    }
    CommandBuilder cb("clientdisconnect");
    if (!quitMessage.empty()) {
        cb.addUShort("reasonid", REASON_CLIENTDISCONNECT);
        cb.add("reasonmsg", quitMessage);
    }
    return sendCommand(cb, nullptr, nullptr, false, true);
}

void ServerConnectionHandler::disconnectAfterError() {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_pPacketHandler) m_pPacketHandler->removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
    setDisconnected(ERROR_ok);
}

void ServerConnectionHandler::resetConnectionDecoders() {
#if VMX_SCHANDLER_HAVE_VOICEPATH
    // What the decoders still buffer (jitter buffers, decoder state) belongs
    // to a stream that has ended.
    Lock sound(m_soundLock);
    if (m_pDecodeManager) m_pDecodeManager->resetClientDecoder(m_serverConnectionHandlerID);
#endif
}

void ServerConnectionHandler::setDisconnected(uint32_t error) {
    Lock sound(m_soundLock);
    int32_t oldStatus;
    {
        Lock model(m_modelLock);
        oldStatus = m_connectStatus;
        m_connectStatus = STATUS_DISCONNECTED;
        resetConnectionDecoders();
        m_pChanClients.reset();
        m_clientID = 0;
        m_ownChannelID = 0;
        m_codecLatencyFactor = 1;
        m_codecIsUnencrypted = false;
        m_serverProtocolVersion = -1;
        m_mutedClients.clear();
        m_allowedWhispersFrom.clear();
        m_pendingClientUpdates.clear();
        m_clientUpdateCounter = 0;
        // No answer comes for a request of a connection that is gone.
        m_pendingTransferStarts.clear();
        m_voiceDataBufferForLatencyFactorSize = 0;
        m_pcurServerVariables = std::make_unique<Variables>(getVirtualServerPrototype());
        m_pServerConnectionVariables = std::make_unique<Variables>(getConnectionPrototype());
    }
    // Nobody is heard talking on a connection that is gone; the user sees
    // the stops before the disconnection.
    endAllClientTalkStatus();
    if (oldStatus != STATUS_DISCONNECTED && m_pEventCallbacks && m_pEventCallbacks->onConnectStatusChangeEvent)
        m_pEventCallbacks->onConnectStatusChangeEvent(m_serverConnectionHandlerID, STATUS_DISCONNECTED, error);
}

void ServerConnectionHandler::endAllClientTalkStatus() {
    std::map<uint16_t, ClientTalkStatus> ended;
    {
        Lock model(m_modelLock);
        ended.swap(m_clientTalkStatus);
        for (const auto& [clientId, status] : ended) {
            ClientTalkStatus& streams = m_endedTalkStreams[clientId];
            streams.m_TalkingNormally += status.m_TalkingNormally;
            streams.m_Whispering += status.m_Whispering;
        }
    }
    if (!m_pEventCallbacks || !m_pEventCallbacks->onTalkStatusChangeEvent) return;
    for (const auto& [clientId, status] : ended) {
        if (status.m_TalkingNormally > 0)
            m_pEventCallbacks->onTalkStatusChangeEvent(m_serverConnectionHandlerID, STATUS_NOT_TALKING, 0, clientId);
        if (status.m_Whispering > 0)
            m_pEventCallbacks->onTalkStatusChangeEvent(m_serverConnectionHandlerID, STATUS_NOT_TALKING, 1, clientId);
    }
}

uint32_t ServerConnectionHandler::processConnectionLost(ParameterParser&) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    setDisconnected(ERROR_connection_lost);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processConnectFailed(ParameterParser& parser) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    if (m_connectStatus == STATUS_DISCONNECTED) return ERROR_ok;
    uint64_t hint = 0;
    const uint32_t status = parser.getParamAsUInt("status", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    setDisconnected(status);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processNewIP(ParameterParser&) {
    Lock model(m_modelLock);
    if (auto connection = m_pPacketHandler->getConnection())
        log("Server changed IP, new IP: " + connection->getPeerAddressText(), LogLevel_WARNING);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processTimerEvent(ParameterParser&) {
    // Normally only the transport's timer delivers this; the counter is
    // atomic so that no other delivery can tear it.
    const int32_t count = ++m_timerTickCount;
    if (count % schandlerconstants::TIMER_FLUSH_INTERVAL == 0) flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::processClientDebugPacket(ParameterParser& parser) {
    Lock model(m_modelLock);
    uint64_t hint = 0;
    const std::string message = parser.getParamAsString("msg", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    if (m_pExtraEventCallbacks && m_pExtraEventCallbacks->onClientDebugPacketEvent)
        m_pExtraEventCallbacks->onClientDebugPacketEvent(m_serverConnectionHandlerID, 2, message.c_str());
    return ERROR_ok;
}
