#include "client/clientlib/serverconnectionhandler.h"

#include <time.h>

#include <algorithm>
#include <thread>

#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/chanclients/chanclients.h"
#include "common/encryption/keymanager.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/net/transmission.h"
#include "common/packet/incomingpacket.h"
#include "common/packethandler.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/stringhelp.h"
#include "common/version.h"

namespace {

// Handlers whose transport entry is running on this thread, innermost last.
// Only this thread reads or writes it.
thread_local std::vector<const ServerConnectionHandler*> t_transportScopes;

struct TransportScope {
    explicit TransportScope(const ServerConnectionHandler* h) { t_transportScopes.push_back(h); }
    ~TransportScope() { t_transportScopes.pop_back(); }
    TransportScope(const TransportScope&) = delete;
    TransportScope& operator=(const TransportScope&) = delete;
};

bool insideTransportOf(const ServerConnectionHandler* h) {
    return std::find(t_transportScopes.begin(), t_transportScopes.end(), h) != t_transportScopes.end();
}

// Bookkeeping of deletions that may still be pending. Never destroyed: a
// helper thread may still report to it while the process exits.
struct DeferredState {
    std::mutex lock;
    std::condition_variable idle;
    int deferredCount = 0;   // deletions handed to a helper thread, not yet done
    int transportHolds = 0;  // strong references held by transport entries
};

DeferredState& deferred() {
    static DeferredState* state = new DeferredState;
    return *state;
}

// The strong reference a transport entry keeps while it works in the handler.
// It is counted: when the owner drops its reference during the entry, the last
// reference goes away here, and waitForDeferredDestruction must not return in
// between. The reference is taken under the same lock the wait reads, so the
// owner's drop and its wait cannot both slip between taking and counting it.
class TransportHold {
public:
    explicit TransportHold(ServerConnectionHandler* h) {
        std::lock_guard<std::mutex> g(deferred().lock);
        m_self = h->weak_from_this().lock();
        if (m_self) ++deferred().transportHolds;
    }
    ~TransportHold() {
        if (!m_self) return;
        // A last reference going away here is counted as deferred first.
        m_self.reset();
        std::lock_guard<std::mutex> g(deferred().lock);
        --deferred().transportHolds;
        deferred().idle.notify_all();
    }
    TransportHold(const TransportHold&) = delete;
    TransportHold& operator=(const TransportHold&) = delete;
    explicit operator bool() const { return static_cast<bool>(m_self); }

private:
    std::shared_ptr<ServerConnectionHandler> m_self;
};

}  // namespace

// Deletes a handler. When the last reference goes away on one of the
// handler's own transport threads, the packet handler is still on that
// thread's stack; the object is then torn down on a helper thread, whose
// teardown waits until the transport thread has left.
struct ServerConnectionHandlerDeleter {
    void operator()(ServerConnectionHandler* h) const {
        if (!insideTransportOf(h)) {
            delete h;
            return;
        }
        {
            std::lock_guard<std::mutex> g(deferred().lock);
            ++deferred().deferredCount;
        }
        std::thread([h]() {
            delete h;
            std::lock_guard<std::mutex> g(deferred().lock);
            --deferred().deferredCount;
            deferred().idle.notify_all();
        }).detach();
    }
};

void ServerConnectionHandler::waitForDeferredDestruction() {
    DeferredState& state = deferred();
    std::unique_lock<std::mutex> l(state.lock);
    state.idle.wait(l, [&]() { return state.deferredCount == 0 && state.transportHolds == 0; });
}

std::shared_ptr<ServerConnectionHandler> ServerConnectionHandler::create(
    uint64_t serverConnectionHandlerID, Transmission* transmission, const EventCallbackTable* eventCallbacks,
    const ExtraEventCallbackTable* extraEventCallbacks, const PrivateChannelCallbackTable* privateChannelCallbacks,
    RandomNumberStore* randomSource, CaptureManager* captureManager, PlaybackManager* playbackManager,
    FileTransferEngine* fileManager, uint32_t localPort, SoundDeviceManager* soundDeviceManager,
    const std::set<std::string, std::less<>>* forwardedCommandNames, uint32_t& error) {
    return std::shared_ptr<ServerConnectionHandler>(
        new ServerConnectionHandler(serverConnectionHandlerID, transmission, eventCallbacks, extraEventCallbacks,
                                    privateChannelCallbacks, randomSource, captureManager, playbackManager, fileManager,
                                    localPort, soundDeviceManager, forwardedCommandNames, error),
        ServerConnectionHandlerDeleter());
}

ServerConnectionHandler::ServerConnectionHandler(
    uint64_t serverConnectionHandlerID, Transmission* transmission, const EventCallbackTable* eventCallbacks,
    const ExtraEventCallbackTable* extraEventCallbacks, const PrivateChannelCallbackTable* privateChannelCallbacks,
    RandomNumberStore* randomSource, CaptureManager* captureManager, PlaybackManager* playbackManager,
    FileTransferEngine* fileManager, uint32_t localPort, SoundDeviceManager* soundDeviceManager,
    const std::set<std::string, std::less<>>* forwardedCommandNames, uint32_t& error)
    : m_serverConnectionHandlerID(serverConnectionHandlerID),
      m_pTransmission(transmission),
      m_pEventCallbacks(eventCallbacks),
      m_pExtraEventCallbacks(extraEventCallbacks),
      m_pPrivateChannelCallbacks(privateChannelCallbacks),
      m_pRandomSource(randomSource),
      m_pCaptureManager(captureManager),
      m_pPlaybackManager(playbackManager),
      m_pFileManager(fileManager),
      m_pForwardedCommandNames(forwardedCommandNames),
      m_voiceDataBuffer(schandlerconstants::VOICE_DATA_BUFFER_SIZE),
      m_pSoundDeviceManager(soundDeviceManager) {
    m_pOwnClientVariables = std::make_unique<Variables>(getClientPrototype());
    m_pOwnClientVariables->setVariableAsString(client_version, getClientLibVersionText());
    m_pOwnClientVariables->setVariableAsString(client_version_sign, getClientVersionSignature());
    m_pOwnClientVariables->setVariableAsString(client_platform, getClientPlatformText());
    m_pOwnClientVariables->setVariableAsUInt(client_flag_talking, 0);
    // The connection's own transfer limits start unlimited; the engine keeps
    // them by handler id and asks for them in every bandwidth pass.
    if (m_pFileManager != nullptr) {
        m_pFileManager->setBandwidthLimitVirtualServerDown(serverConnectionHandlerID, ~uint64_t(0));
        m_pFileManager->setBandwidthLimitVirtualServerUp(serverConnectionHandlerID, ~uint64_t(0));
    }
    m_pcurServerVariables = std::make_unique<Variables>(getVirtualServerPrototype());
    m_pServerConnectionVariables = std::make_unique<Variables>(getConnectionPrototype());
    m_pPacketHandler = std::make_unique<PacketHandler>(transmission, this, serverConnectionHandlerID, 1, true);
    fillCommandTable();

    m_socketID = transmission ? transmission->openSocket(m_pPacketHandler.get(), "0.0.0.0",
                                                         static_cast<uint16_t>(localPort), false)
                              : -1;
    if (m_socketID < 0) {
        if (localPort == 0) log("Error during bind", LogLevel_WARNING);
        error = ERROR_unable_to_bind_network_port;
    } else {
        error = ERROR_ok;
    }
}

ServerConnectionHandler::~ServerConnectionHandler() { destroy(); }

void ServerConnectionHandler::destroy() {
    const bool inside = insideTransportOf(this);
    {
        std::unique_lock<std::mutex> l(m_insideLock);
        if (m_destroyed) return;
        m_destroying = true;
        // Entries of this thread cannot finish while we wait for them.
        const int32_t own = static_cast<int32_t>(
            std::count(t_transportScopes.begin(), t_transportScopes.end(), this));
        m_insideIdle.wait(l, [&]() { return m_insideCount <= own; });
        if (inside) return;  // the destructor finishes once the thread has left
        m_destroyed = true;
    }
    // The playback manager and the sound backends key their records by this
    // object's address: no device may outlive it (both closes are no-ops
    // without open devices). The capture goes first, while the connection
    // still counts as connected, so that no more voice is sent; the playback
    // goes once the transport is gone, when no more voice can arrive.
#if VMX_SCHANDLER_HAVE_VOICEPATH
    closeCaptureDevice();
#endif
    {
        Lock model(m_modelLock);
        m_connectStatus = STATUS_DISCONNECTED;
    }
    // No transport thread is inside any more (closeSockets waits for the
    // socket workers, the packet handler's destructor for its timer).
    if (m_pPacketHandler && m_pTransmission) m_pTransmission->closeSockets(m_pPacketHandler.get());
    // Taken out under the model lock so that no sender uses it any more, but
    // deleted outside it: its destructor waits for the timer thread, which
    // takes the model lock when it delivers a pseudo-command.
    std::unique_ptr<PacketHandler> packetHandler;
    {
        Lock model(m_modelLock);
        packetHandler = std::move(m_pPacketHandler);
    }
    packetHandler.reset();
#if VMX_SCHANDLER_HAVE_VOICEPATH
    closePlaybackDevice();
#endif
    Lock model(m_modelLock);
    // The property tables stay until the object goes: a caller that still
    // holds a reference may keep asking for them.
    m_pChanClients.reset();
    m_pPendingChannelVariables.reset();
    m_pPendingServerVariables.reset();
    m_connectionInfoCache.clear();
    m_pIdentityKey.reset();
}

bool ServerConnectionHandler::enterTransport() {
    std::lock_guard<std::mutex> g(m_insideLock);
    if (m_destroying) return false;
    ++m_insideCount;
    return true;
}

void ServerConnectionHandler::leaveTransport() {
    std::lock_guard<std::mutex> g(m_insideLock);
    --m_insideCount;
    m_insideIdle.notify_all();
}

void ServerConnectionHandler::log(const std::string& message, int level) const {
    logMessage(message, level, schandlerconstants::LOG_CHANNEL, m_serverConnectionHandlerID);
}

// ---------------------------------------------------------------------------
// Transport entries

void ServerConnectionHandler::processVoiceWhisperData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler,
                                                      uint64_t handlerId, bool flag) {
    processVoiceData(std::move(packet), handler, handlerId, flag);
}

void ServerConnectionHandler::processVoiceData(std::unique_ptr<IncomingPacket> packet, PacketHandler*, uint64_t,
                                               bool) {
    TransportScope scope(this);
    TransportHold self(this);
    if (!self || !enterTransport()) return;
#if VMX_SCHANDLER_HAVE_VOICEPATH
    receiveVoicePacket(std::move(packet));
#else
    // Without the voice path in the build received voice has nowhere to go.
    if (packet) log("Voice packet dropped: no voice receive path attached", LogLevel_DEBUG);
    packet.reset();
#endif
    leaveTransport();
}

namespace {
// Thread CPU time spent inside one call, added to a bench's sink, and to its
// second sink when the call's command is one the bench names.
class CommandCpuMeter {
public:
    CommandCpuMeter(std::atomic<uint64_t>* sink, std::atomic<uint64_t>* calls, std::atomic<uint64_t>* namedSink)
        : m_sink(sink), m_calls(calls), m_namedSink(namedSink) {
        if (m_sink || m_namedSink) m_start = threadCpuNanos();
    }
    ~CommandCpuMeter() {
        if (!m_sink && !m_namedSink) return;
        const uint64_t spent = threadCpuNanos() - m_start;
        if (m_sink) m_sink->fetch_add(spent, std::memory_order_relaxed);
        if (m_sink && m_calls) m_calls->fetch_add(1, std::memory_order_relaxed);
        if (m_namedSink && named) m_namedSink->fetch_add(spent, std::memory_order_relaxed);
    }
    CommandCpuMeter(const CommandCpuMeter&) = delete;
    CommandCpuMeter& operator=(const CommandCpuMeter&) = delete;

    bool wantsName() const { return m_namedSink != nullptr; }
    bool named = false;

private:
    static uint64_t threadCpuNanos() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
    std::atomic<uint64_t>* m_sink;
    std::atomic<uint64_t>* m_calls;
    std::atomic<uint64_t>* m_namedSink;
    uint64_t m_start = 0;
};
}  // namespace

void ServerConnectionHandler::processCommandData(std::unique_ptr<IncomingPacket> packet, PacketHandler*, uint64_t,
                                                 bool) {
    CommandCpuMeter cpu(m_commandCpuSink.load(std::memory_order_relaxed),
                        m_commandCallSink.load(std::memory_order_relaxed), m_namedCommandCpuSink.load());
    TransportScope scope(this);
    TransportHold self(this);
    if (!self || !enterTransport()) return;
    struct Leave {
        ServerConnectionHandler* h;
        ~Leave() { h->leaveTransport(); }
    } leave{this};
    if (!packet) return;
    {
        Lock model(m_modelLock);
        if (m_connectStatus == STATUS_DISCONNECTED) {
            log("Got command data while disconnected, dropping", LogLevel_WARNING);
            return;
        }
        if (m_connectStatus == STATUS_CONNECTING) {
            const sockaddr_in& from = packet->getSenderAddress();
            if (from.sin_port != m_serverAddress.sin_port ||
                from.sin_addr.s_addr != m_serverAddress.sin_addr.s_addr ||
                from.sin_family != m_serverAddress.sin_family) {
                log("Got command data from unexpected IP/Port, using new IP", LogLevel_WARNING);
                log("Expected answer from: " + endpointToString(m_serverAddress) +
                        ", but received answer from: " + endpointToString(from),
                    LogLevel_INFO);
            }
        }
    }
    // Parsed straight from the datagram: the parser makes the one copy of
    // the text that its records share (a list command is megabytes).
    const uint32_t size = packet->getPacketSize();
    constexpr uint32_t header = IncomingPacket::getHeaderSize();
    dispatchCommand(size > header ? std::string_view(reinterpret_cast<const char*>(packet->data()) + header, size - header)
                                  : std::string_view(),
                    cpu.wantsName() ? m_namedCommandCpuNames.load() : nullptr, &cpu.named);
}

uint32_t ServerConnectionHandler::dispatchCommand(std::string_view text, const std::set<std::string, std::less<>>* names,
                                                  bool* isNamed) {
    bool ok = false;
    ParameterParser parser(text, ok);
    if (!ok || parser.getParamCount() == 0) {
        log("Invalid command packet structure", LogLevel_ERROR);
        if (m_pPacketHandler) m_pPacketHandler->removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
        setDisconnected(ERROR_invalid_parameter);
        return ERROR_invalid_parameter;
    }
    // A view into the parser's text, which lives until the end of the call.
    const std::string_view name = parser.getParamByIndex(0);
    if (names && isNamed) *isNamed = names->count(name) != 0;
    if (m_pExtraEventCallbacks && m_pExtraEventCallbacks->onIncomingClientQueryEvent && m_pForwardedCommandNames &&
        m_pForwardedCommandNames->count(name) != 0) {
        m_pExtraEventCallbacks->onIncomingClientQueryEvent(m_serverConnectionHandlerID, parser.wholeText());
    }
    auto it = m_commandHandlers.find(name);
    if (it == m_commandHandlers.end()) {
        log("Received unknown packet", LogLevel_WARNING);
        return ERROR_ok;
    }
    const uint32_t error = it->second(*this, parser);
    if (error != ERROR_ok) {
        log("Error while parsing packet: " + errorCodeToMessage(error), LogLevel_WARNING);
        if (m_pPacketHandler) m_pPacketHandler->removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
        setDisconnected(error);
    }
    return error;
}

// ---------------------------------------------------------------------------
// Command table

void ServerConnectionHandler::fillCommandTable() {
    using S = ServerConnectionHandler;
    auto add = [this](const char* name, uint32_t (S::*op)(ParameterParser&)) {
        m_commandHandlers.emplace(name, [op](S& h, ParameterParser& p) { return (h.*op)(p); });
    };
    auto addMove = [this](const char* name, int32_t visibility) {
        m_commandHandlers.emplace(name,
                                  [visibility](S& h, ParameterParser& p) { return h.processClientMove(p, visibility); });
    };
    add("initivexpand", &S::processInitivexpand);
    add("initserver", &S::processInitserver);
    add("channellist", &S::processChannelList);
    add("channellistfinished", &S::processChannelListFinished);
    addMove("notifyclientmoved", RETAIN_VISIBILITY);
    addMove("notifycliententerview", ENTER_VISIBILITY);
    addMove("notifyclientleftview", LEAVE_VISIBILITY);
    add("notifyclientupdated", &S::processClientUpdate);
    add("notifyclientids", &S::processClientIDs);
    add("notifyserveredited", &S::processServerEdited);
    add("notifyserverupdated", &S::processServerUpdated);
    add("error", &S::processError);
    add("notifychannelcreated", &S::processChannelCreated);
    add("notifychanneledited", &S::processChannelEdited);
    add("notifychanneldeleted", &S::processChannelDeleted);
    add("notifychannelmoved", &S::processChannelMoved);
    add("notifytextmessage", &S::processTextMessage);
    add("notifyconnectioninfo", &S::processConnectionInfo);
    add("notifyconnectioninforequest", &S::processConnectionInfoRequest);
    add("notifyclientpoke", &S::processClientPoke);
    add("notifychanneldescriptionchanged", &S::processChannelDescriptionChanged);
    add("notifychannelpasswordchanged", &S::processChannelPasswordChanged);
    add("notifychannelsubscribed", &S::processChannelSubscribed);
    add("notifychannelunsubscribed", &S::processChannelUnsubscribed);
    add("setwhisperlist", &S::ignoreCommand);
    add("notifyserverconnectioninfo", &S::processServerConnectionInfo);
    add("notifymutedclientdisconnected", &S::processMutedClientDisconnected);
    add("notifychannelprivatecreated", &S::processChannelPrivateCreated);
    add("notifystartupload", &S::processStartUpload);
    add("notifystartdownload", &S::processStartDownload);
    add("notifystatusfiletransfer", &S::processStatusFileTransfer);
    add("notifyfilelist", &S::processFileList);
    add("notifyfilelistfinished", &S::processFileListFinished);
    add("notifyfileinfo", &S::processFileInfo);
    add("notifyservergrouplist", &S::processServerGroupList);
    add("notifyservergroupsbyclientid", &S::processServerGroupsByClientID);
    add("notifyservergrouppermlist", &S::processServerGroupPermList);
    add("notifychannelgrouplist", &S::processChannelGroupList);
    add("notifychannelgroupclientlist", &S::processChannelGroupClientList);
    add("notifychannelgrouppermlist", &S::processChannelGroupPermList);
    add("notifychannelpermlist", &S::processChannelPermList);
    add("notifyclientpermlist", &S::processClientPermList);
    add("notifychannelclientpermlist", &S::processChannelClientPermList);
    add("notifypermissionlist", &S::processPermissionList);
    add("notifyservergroupclientlist", &S::processServerGroupClientList);
    add("notifyclientchannelgroupchanged", &S::processClientChannelGroupChanged);
    add("notifypermoverview", &S::processPermOverview);
    add("notifyservergroupclientadded", &S::processServerGroupClientAdded);
    add("notifyservergroupclientdeleted", &S::processServerGroupClientDeleted);
    add("notifyclientneededpermissions", &S::processClientNeededPermissions);
    add("notifyclientchatclosed", &S::processClientChatClosed);
    add("notifyclientchatcomposing", &S::processClientChatComposing);
    add("notifyserverlog", &S::processServerLog);
    add("notifymessage", &S::processMessage);
    add("notifymessagelist", &S::processMessageList);
    add("notifyclientdbidfromuid", &S::processClientDBIDFromUID);
    add("notifyclientnamefromuid", &S::processClientNameFromUID);
    add("notifyclientnamefromdbid", &S::processClientNameFromDBID);
    add("notifyclientuidfromclid", &S::processClientUIDFromClid);
    add("notifybanlist", &S::processBanList);
    add("notifycomplainlist", &S::processComplainList);
    add("notifyclientserverqueryloginpassword", &S::processClientServerQueryLoginPassword);
    add("notifyplugincmd", &S::processPluginCmd);
    add("notifytokenadd", &S::processTokenAdd);
    add("notifytokenlist", &S::processTokenList);
    add("notifyclientdblist", &S::processClientDBList);
    add("notifyclientdbfind", &S::processClientDBFind);
    add("rd", &S::processClientDebugPacket);
    add("notifyservertemppasswordlist", &S::processServerTempPasswordList);
    add("dummy_connectionlost", &S::processConnectionLost);
    add("dummy_connectfailed", &S::processConnectFailed);
    add("dummy_newip", &S::processNewIP);
    add("dummy_timerevent", &S::processTimerEvent);
}

uint32_t ServerConnectionHandler::ignoreCommand(ParameterParser&) { return ERROR_ok; }

uint32_t ServerConnectionHandler::readInvoker(ParameterParser& parser, Invoker& out) {
    uint64_t hint = 0;
    out.id = parser.getParamAsAnyID("invokerid", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    out.name = parser.getParamAsString("invokername", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    out.uniqueIdentifier.clear();
    if (out.id != 0) {
        out.uniqueIdentifier = parser.getParamAsString("invokeruid", hint);
        if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    }
    return ERROR_ok;
}

// ---------------------------------------------------------------------------
// The server's error answer

uint32_t ServerConnectionHandler::processError(ParameterParser& parser) {
    RefusedTransferStart refused;
    const uint32_t result = reportServerError(parser, refused);
    // The engine is driven without the handler's locks, as by the transfer
    // notifications: its status reports can reach code that takes them.
    if (refused.clientTransferID != 0 && m_pFileManager != nullptr)
        notify::refusedTransferStart(*m_pFileManager, refused.clientTransferID, refused.error, refused.message,
                                     m_serverConnectionHandlerID, m_pExtraEventCallbacks);
    return result;
}

uint32_t ServerConnectionHandler::reportServerError(ParameterParser& parser, RefusedTransferStart& refused) {
    Lock sound(m_soundLock);
    Lock model(m_modelLock);
    uint64_t hint = 0;
    const uint32_t id = parser.getParamAsUInt("id", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
    const std::string msg = parser.getParamAsString("msg", hint);
    if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();

    bool hasReturnCode = false;
    std::string returnCode;
    uint64_t probe = 0;
    if (parser.hasParam("return_code", probe)) {
        hasReturnCode = true;
        returnCode = parser.getParamAsString("return_code", probe);
    }
    if (hasReturnCode && returnCode.size() >= 3 && returnCode.compare(0, 2, "__") == 0 &&
        returnCode[2] == schandlerconstants::TRANSFER_START_TAG_MARK) {
        // The answer to a transfer start request. Unlike a lost own-client
        // update, nothing of the connection's state hangs on these tags, so
        // a tag that does not read is logged and its answer dropped, and an
        // unknown one (its entry dropped by the bound) only ends no transfer.
        const size_t underscore = returnCode.find('_', 3);
        bool failed = underscore == std::string::npos || underscore == 3;
        // Only the plain decimal number the library wrote (no sign, blank or
        // other base) names a request.
        const std::string_view number =
            failed ? std::string_view() : std::string_view(returnCode).substr(3, underscore - 3);
        for (const char c : number) failed = failed || c < '0' || c > '9';
        const uint16_t tag = failed ? 0 : stringToUShort(number, failed);
        if (failed) {
            log("Ignored error answer with an unreadable transfer tag \"" + returnCode + "\"", LogLevel_WARNING);
            return ERROR_ok;
        }
        const std::optional<PendingTransferStarts::Start> start = m_pendingTransferStarts.take(tag);
        if (start && id != ERROR_ok) {
            refused.clientTransferID = start->clientTransferID;
            refused.error = id;
            refused.message = msg;
        }
        returnCode.erase(0, underscore + 1);
        // An empty rest is no caller's code, unless the request says the
        // caller gave the empty one.
        if (returnCode.empty() && !(start && start->hasCallerCode)) {
            if (id == ERROR_ok) return ERROR_ok;
            hasReturnCode = false;
        }
    } else if (hasReturnCode && returnCode.size() >= 2 && returnCode.compare(0, 2, "__") == 0) {
        const size_t underscore = returnCode.size() < 3 ? std::string::npos : returnCode.find('_', 2);
        if (underscore == std::string::npos) return ERROR_invalid_parameter;
        bool failed = false;
        const uint16_t number = stringToUShort(std::string_view(returnCode).substr(2, underscore - 2), failed);
        auto entry = m_pendingClientUpdates.find(number);
        if (failed || entry == m_pendingClientUpdates.end()) return ERROR_invalid_parameter;
        if (id == ERROR_ok) {
            if (m_pConfirmedClientVariables) m_pConfirmedClientVariables->setFromCommandText(entry->second);
        } else {
            bool parsed = false;
            ParameterParser update(entry->second, parsed);
            if (!parsed) return ERROR_invalid_parameter;
            const VariablesPrototype& proto = getClientPrototype();
            if (m_pSentClientVariables && m_pConfirmedClientVariables) {
                for (uint64_t i = 0; i < update.getParamCount(); ++i) {
                    const uint64_t property = proto.findIndexByName(update.getParamByIndex(i));
                    if (property == VariablesPrototype::kNotFound) continue;
                    const uint32_t e = m_pSentClientVariables->setVariableAsString(
                        property, m_pConfirmedClientVariables->getVariableAsString(property));
                    if (e != ERROR_ok) return e;
                }
            }
        }
        m_pendingClientUpdates.erase(entry);
        if (underscore + 1 < returnCode.size()) {
            returnCode = returnCode.substr(underscore + 1);
        } else {
            if (id == ERROR_ok) return ERROR_ok;
            hasReturnCode = false;
            returnCode.clear();
        }
    }
    const char* rc = hasReturnCode ? returnCode.c_str() : nullptr;
    uint64_t extraHint = 0;
    if (parser.hasParam("extra_msg", extraHint)) {
        const std::string extra = parser.getParamAsString("extra_msg", extraHint);
        if (m_pEventCallbacks && m_pEventCallbacks->onServerErrorEvent)
            m_pEventCallbacks->onServerErrorEvent(m_serverConnectionHandlerID, msg.c_str(), id, rc, extra.c_str());
    } else if (uint64_t permHint = 0; parser.hasParam("failed_permid", permHint)) {
        const uint32_t permission = parser.getParamAsUInt("failed_permid", permHint);
        if (parser.getErrorCode() != ERROR_ok) return parser.getErrorCode();
        if (m_pExtraEventCallbacks && m_pExtraEventCallbacks->onServerPermissionErrorEvent)
            m_pExtraEventCallbacks->onServerPermissionErrorEvent(m_serverConnectionHandlerID, msg.c_str(), id, rc,
                                                                 permission);
    } else {
        if (m_pEventCallbacks && m_pEventCallbacks->onServerErrorEvent)
            m_pEventCallbacks->onServerErrorEvent(m_serverConnectionHandlerID, msg.c_str(), id, rc, nullptr);
    }
    if (m_connectStatus == STATUS_CONNECTING) disconnectAfterError();
    return ERROR_ok;
}

// ---------------------------------------------------------------------------
// Test seams

void ServerConnectionHandler::setOutgoingCommandObserverForTesting(OutgoingCommandObserver observer) {
    std::lock_guard<std::mutex> g(m_observerLock);
    m_outgoingObserver = std::move(observer);
}

void ServerConnectionHandler::setConnectStatusForTesting(int32_t status) {
    Lock model(m_modelLock);
    m_connectStatus = status;
    if (status >= STATUS_CONNECTED && !m_pSentClientVariables) {
        m_pSentClientVariables = std::make_unique<Variables>(*m_pOwnClientVariables);
        m_pConfirmedClientVariables = std::make_unique<Variables>(*m_pOwnClientVariables);
    }
}

void ServerConnectionHandler::setClientIDForTesting(uint16_t clientID) {
    Lock model(m_modelLock);
    m_clientID = clientID;
}

size_t ServerConnectionHandler::getPendingTransferStartCountForTesting() {
    Lock model(m_modelLock);
    return m_pendingTransferStarts.size();
}

size_t ServerConnectionHandler::getEndedTalkStreamCountForTesting() {
    Lock model(m_modelLock);
    size_t streams = 0;
    for (const auto& [clientId, status] : m_endedTalkStreams) streams += status.m_TalkingNormally + status.m_Whispering;
    return streams;
}

size_t ServerConnectionHandler::getPendingClientUpdateCountForTesting() {
    Lock model(m_modelLock);
    return m_pendingClientUpdates.size();
}

uint64_t ServerConnectionHandler::getServerBuildForTesting() {
    Lock model(m_modelLock);
    return m_serverBuild;
}

std::string ServerConnectionHandler::getConfirmedClientVariableForTesting(uint64_t property) {
    Lock model(m_modelLock);
    if (!m_pConfirmedClientVariables || !m_pConfirmedClientVariables->isValidVariable(property)) return {};
    return m_pConfirmedClientVariables->getVariableAsString(property);
}

int32_t ServerConnectionHandler::getServerProtocolVersionForTesting() {
    Lock model(m_modelLock);
    return m_serverProtocolVersion;
}
