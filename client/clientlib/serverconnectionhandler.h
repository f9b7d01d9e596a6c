#pragma once
// One connection to one voice server: logs in over the transport, keeps the
// channel/client model current from the server's notifications, sends the
// caller's requests with return codes, stages and flushes edits, and reports
// every event through the caller's callback tables.
//
// Ownership: always created through create() and held by std::shared_ptr.
// A transport thread that enters the handler holds a strong reference while
// it is inside, so dropping the last outside reference during a callback is
// safe; the object is then torn down on another thread once the transport
// thread has left. destroy() (also run by the destructor) waits until no
// transport thread is inside; after it returns no callback of this handler
// runs any more.
//
// Locks: m_soundLock before m_modelLock where both are held; m_encoderLock
// after the capture manager's lock. All three are recursive, so a callback
// raised under a lock may call back into the same handler on its thread.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientlib/include/vmxclient/vmxclient_callbacks.h"
#include "client/clientlib/include/vmxclient/vmxclient_types.h"
#include "client/clientlib/pendingtransferstarts.h"
#include "client/clientlib/schandlerconstants.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "common/scbody.h"
#include "common/variables.h"

// The voice path (talk status, whisper targets, voice send and receive,
// per-connection devices) lives in serverconnectionhandler_voice*.cpp; the
// build defines VMX_SCHANDLER_HAVE_VOICEPATH when those files are present.
#if VMX_SCHANDLER_HAVE_VOICEPATH
#include "client/clientlib/sound/playback/playbackconnection.h"
#endif

class ChanClients;
class KeyManager;
class RandomNumberStore;
class PacketHandler;
class Transmission;
class IncomingPacket;
// Library-wide services of the sound, capture and file-transfer subsystems;
// the handler only keeps the pointers it is given.
class CaptureManager;
class PlaybackManager;
class FileManager;
class SoundDeviceManager;
class DecodeManager;
class PlaybackBase;
class PreProcessSpeex;
class Encoder;
class EncodeBase;
class PreProcessBase;
class CaptureConnection;
class OutgoingPacket;
class VoicePacket;
class FileTransferEngine;

// Talk target of the own voice and its whisper lists.
struct TalkSettings {
    int32_t talkTarget = TALK_NORMAL;
    std::vector<uint64_t> channelIDs;
    std::vector<uint16_t> clientIDs;
    int32_t groupWhisperType = 0;
    int32_t groupWhisperTargetMode = 0;
    uint64_t groupWhisperTargetID = 0;
};

// Counters of one client heard talking.
struct ClientTalkStatus {
    uint32_t m_TalkingNormally = 0;
    uint32_t m_Whispering = 0;
};

// Layout of the frames collected for one outgoing voice packet.
struct VoiceDataBufferInformation {
    uint8_t codec = 0;
    uint32_t chunkSize = 0;
    uint32_t numberChunks = 0;
};

// "invokerid", "invokername" and (only when the id is not 0) "invokeruid" of
// a notification.
struct Invoker {
    uint16_t id = 0;
    std::string name;
    std::string uniqueIdentifier;
};

#if VMX_SCHANDLER_HAVE_VOICEPATH
#define VMX_SCH_OVERRIDE override
#else
#define VMX_SCH_OVERRIDE
#endif

class ServerConnectionHandler : public SCBody,
#if VMX_SCHANDLER_HAVE_VOICEPATH
                                public PlaybackConnection,
#endif
                                public std::enable_shared_from_this<ServerConnectionHandler> {
public:
    using CommandHandler = std::function<uint32_t(ServerConnectionHandler&, ParameterParser&)>;
    // Ordered by name; looked up once per received command by the name's view
    // into the text (transparent comparison: no string is made for the key).
    using CommandHandlerMap = std::map<std::string, CommandHandler, std::less<>>;
    using Lock = std::unique_lock<std::recursive_mutex>;

    // Arguments in the library's order. `error` receives 0, or 0x0101 when
    // the UDP socket could not be bound (the object is complete either way).
    // Pointers are the library's and must outlive the handler; any of the
    // service pointers may be null, the random source too (each thread's own
    // generator is used then).
    static std::shared_ptr<ServerConnectionHandler> create(
        uint64_t serverConnectionHandlerID, Transmission* transmission, const EventCallbackTable* eventCallbacks,
        const ExtraEventCallbackTable* extraEventCallbacks, const PrivateChannelCallbackTable* privateChannelCallbacks,
        RandomNumberStore* randomSource, CaptureManager* captureManager, PlaybackManager* playbackManager,
        FileTransferEngine* fileManager, uint32_t localPort, SoundDeviceManager* soundDeviceManager,
        const std::set<std::string, std::less<>>* forwardedCommandNames, uint32_t& error);

    ~ServerConnectionHandler() override;
    ServerConnectionHandler(const ServerConnectionHandler&) = delete;
    ServerConnectionHandler& operator=(const ServerConnectionHandler&) = delete;

    // Idempotent teardown; see the top of this file.
    void destroy();
    // Waits until every handler whose last reference was dropped on one of
    // its own transport threads has been torn down, including one whose owner
    // let go while a transport thread was still inside it (library shutdown,
    // tests). Not to be called from a callback: that thread holds its handler.
    static void waitForDeferredDestruction();

    uint64_t getServerConnectionHandlerID() const VMX_SCH_OVERRIDE { return m_serverConnectionHandlerID; }
    uint64_t getPlaybackShutdownTime() const { return m_playbackShutdownTime; }
    int32_t getSocketID() const { return m_socketID; }

    // ---- transport entries (SCBody)
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler, uint64_t handlerId,
                                 bool flag) override;
    void processVoiceData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler, uint64_t handlerId,
                          bool flag) override;
    void processCommandData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler, uint64_t handlerId,
                            bool flag) override;
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}

    // ---- outgoing commands and return codes
    uint32_t sendCommand(const CommandBuilder& command, const char* returnCode, const char* internalReturnCode,
                         bool allowBeforeLogin, bool lastPacket);
    uint32_t sendCommandText(const CommandBuilder& command, const char* returnCode);
    std::string hashPassword(const std::string& password) const;
    uint32_t requestConnectionInfo(uint16_t clientID, const char* returnCode);
    // Sends a transfer start request (ftinitupload, ftinitdownload) with the
    // caller's return code (may be null) and the library's own tag, so that
    // its error answer, with or without a caller's code, ends the local
    // transfer at once with the server's reason. The tag is remembered under
    // the model lock held through the send, so no answer can come first; it
    // is forgotten again when the send fails.
    uint32_t sendTransferStart(const CommandBuilder& command, const char* returnCode, uint16_t clientTransferID);

    // ---- connection states and login
    uint32_t startConnection(std::unique_ptr<KeyManager> identity, uint64_t keyOffset, const std::string& serverAddress,
                             uint16_t port, const std::string& nickname, const std::string& defaultChannel,
                             const std::string& defaultChannelPassword, const std::string& serverPassword,
                             const std::string& hardwareID, const char* metaData);
    uint32_t resolveServerAddress(const std::string& address, in_addr& out);
    uint32_t stopConnection(const std::string& quitMessage);
    void setDisconnected(uint32_t error);
    void disconnectAfterError();

    // ---- command table: login and pseudo-commands
    uint32_t processInitivexpand(ParameterParser& parser);
    uint32_t processInitserver(ParameterParser& parser);
    uint32_t processChannelList(ParameterParser& parser);
    uint32_t processChannelListFinished(ParameterParser& parser);
    uint32_t processClientDebugPacket(ParameterParser& parser);
    uint32_t processConnectionLost(ParameterParser& parser);
    uint32_t processConnectFailed(ParameterParser& parser);
    uint32_t processNewIP(ParameterParser& parser);
    uint32_t processTimerEvent(ParameterParser& parser);
    // ---- command table: dispatch
    uint32_t processError(ParameterParser& parser);
    uint32_t ignoreCommand(ParameterParser& parser);

    // ---- command table: notifications (serverconnectionhandler_notify_*.cpp)
    // clients
    uint32_t processClientMove(ParameterParser& parser, int32_t visibility);
    uint32_t processClientUpdate(ParameterParser& parser);
    uint32_t processClientIDs(ParameterParser& parser);
    uint32_t processTextMessage(ParameterParser& parser);
    uint32_t processClientPoke(ParameterParser& parser);
    uint32_t processMutedClientDisconnected(ParameterParser& parser);
    uint32_t processClientChannelGroupChanged(ParameterParser& parser);
    // channels
    uint32_t processChannelCreated(ParameterParser& parser);
    uint32_t processChannelEdited(ParameterParser& parser);
    uint32_t processChannelUpdateReason(uint64_t channelId, ParameterParser& parser);
    uint32_t processChannelDeleted(ParameterParser& parser);
    uint32_t processChannelMoved(ParameterParser& parser);
    uint32_t processChannelDescriptionChanged(ParameterParser& parser);
    uint32_t processChannelPasswordChanged(ParameterParser& parser);
    uint32_t processChannelSubscribed(ParameterParser& parser);
    uint32_t processChannelUnsubscribed(ParameterParser& parser);
    uint32_t processChannelPrivateCreated(ParameterParser& parser);
    // server and connection info
    uint32_t processServerEdited(ParameterParser& parser);
    uint32_t processServerUpdated(ParameterParser& parser);
    uint32_t processConnectionInfo(ParameterParser& parser);
    uint32_t processConnectionInfoRequest(ParameterParser& parser);
    uint32_t processServerConnectionInfo(ParameterParser& parser);
    // file transfer, plug-ins, offline messages
    uint32_t processStartUpload(ParameterParser& parser);
    uint32_t processStartDownload(ParameterParser& parser);
    uint32_t processStatusFileTransfer(ParameterParser& parser);
    uint32_t processFileList(ParameterParser& parser);
    uint32_t processFileListFinished(ParameterParser& parser);
    uint32_t processFileInfo(ParameterParser& parser);
    uint32_t processClientChatComposing(ParameterParser& parser);
    uint32_t processMessage(ParameterParser& parser);
    uint32_t processMessageList(ParameterParser& parser);
    uint32_t processPluginCmd(ParameterParser& parser);
    // groups and permissions
    uint32_t processServerGroupList(ParameterParser& parser);
    uint32_t processServerGroupsByClientID(ParameterParser& parser);
    uint32_t processServerGroupPermList(ParameterParser& parser);
    uint32_t processChannelGroupList(ParameterParser& parser);
    uint32_t processChannelGroupClientList(ParameterParser& parser);
    uint32_t processChannelGroupPermList(ParameterParser& parser);
    uint32_t processChannelPermList(ParameterParser& parser);
    uint32_t processClientPermList(ParameterParser& parser);
    uint32_t processChannelClientPermList(ParameterParser& parser);
    uint32_t processPermissionList(ParameterParser& parser);
    uint32_t processServerGroupClientList(ParameterParser& parser);
    uint32_t processPermOverview(ParameterParser& parser);
    uint32_t processServerGroupClientAdded(ParameterParser& parser);
    uint32_t processServerGroupClientDeleted(ParameterParser& parser);
    uint32_t processClientNeededPermissions(ParameterParser& parser);
    uint32_t processClientChatClosed(ParameterParser& parser);
    uint32_t processServerLog(ParameterParser& parser);
    // database, bans, complaints, privilege keys, passwords
    uint32_t processClientDBIDFromUID(ParameterParser& parser);
    uint32_t processClientNameFromUID(ParameterParser& parser);
    uint32_t processClientNameFromDBID(ParameterParser& parser);
    uint32_t processClientUIDFromClid(ParameterParser& parser);
    uint32_t processBanList(ParameterParser& parser);
    uint32_t processComplainList(ParameterParser& parser);
    uint32_t processClientServerQueryLoginPassword(ParameterParser& parser);
    uint32_t processTokenAdd(ParameterParser& parser);
    uint32_t processTokenList(ParameterParser& parser);
    uint32_t processClientDBList(ParameterParser& parser);
    uint32_t processClientDBFind(ParameterParser& parser);
    uint32_t processServerTempPasswordList(ParameterParser& parser);

    // The shared invoker reader of notifications; 0 or the parser's error.
    static uint32_t readInvoker(ParameterParser& parser, Invoker& out);

    // ---- staged edits
    uint32_t setServerVariableAsInt(uint64_t serverID, uint64_t property, int32_t value);
    uint32_t setServerVariableAsUInt64(uint64_t serverID, uint64_t property, uint64_t value);
    uint32_t setServerVariableAsString(uint64_t serverID, uint64_t property, const std::string& value);
    uint32_t flushServerUpdates(uint64_t serverID, const char* returnCode);
    uint32_t setChannelVariableAsInt(uint64_t channelID, uint64_t property, int32_t value);
    uint32_t setChannelVariableAsUInt64(uint64_t channelID, uint64_t property, uint64_t value);
    uint32_t setChannelVariableAsString(uint64_t channelID, uint64_t property, const std::string& value);
    uint32_t flushChannelUpdates(uint64_t channelID, const char* returnCode);
    uint32_t flushChannelCreation(uint64_t parentChannelID, const char* returnCode, bool isPrivate);
    uint32_t setClientSelfVariableAsInt(uint64_t property, int32_t value);
    uint32_t setClientSelfVariableAsString(uint64_t property, const std::string& value);
    uint32_t flushClientSelfUpdates(const char* returnCode);
    uint32_t setRecordingStatus(bool recording);
    void onCaptureDeviceReleased();

    // ---- queries (no callbacks, nothing sent)
    uint32_t getClientVariableAsInt(uint16_t clientID, uint64_t property, int32_t& out);
    uint32_t getClientVariableAsUInt64(uint16_t clientID, uint64_t property, uint64_t& out);
    uint32_t getClientVariableAsString(uint16_t clientID, uint64_t property, std::string& out);
    uint32_t getChannelVariableAsInt(uint64_t channelID, uint64_t property, int32_t& out);
    uint32_t getChannelVariableAsUInt64(uint64_t channelID, uint64_t property, uint64_t& out);
    uint32_t getChannelVariableAsString(uint64_t channelID, uint64_t property, std::string& out);
    uint32_t getServerVariableAsInt(uint64_t property, int32_t& out);
    uint32_t getServerVariableAsUInt64(uint64_t property, uint64_t& out);
    uint32_t getServerVariableAsString(uint64_t property, std::string& out);
    // What the nine getters above run, defined in
    // serverconnectionhandler_variablereads.h: a caller that includes it gets
    // the whole read inline (the library's public getters, called per row by
    // the interface). `Getter` is one of the readers defined there.
    template <typename T, typename Getter>
    uint32_t readClientVariable(uint16_t clientID, uint64_t property, T& out, Getter getter);
    template <typename T, typename Getter>
    uint32_t readChannelVariable(uint64_t channelID, uint64_t property, T& out, Getter getter);
    template <typename T, typename Getter>
    uint32_t readServerVariable(uint64_t property, T& out, Getter getter);
    uint32_t getClientSelfVariableAsInt(uint64_t property, int32_t& out);
    uint32_t getClientSelfVariableAsString(uint64_t property, std::string& out);
    uint32_t getClientList(std::vector<uint16_t>& out);
    uint32_t getChannelOfClient(uint16_t clientID, uint64_t& out);
    uint32_t getChannelList(std::vector<uint64_t>& out);
    uint32_t getChannelClientList(uint64_t channelID, std::vector<uint16_t>& out);
    uint32_t getParentChannelOfChannel(uint64_t channelID, uint64_t& out);
    uint32_t getConnectionStatus(int32_t& out);
    uint32_t getConnectionVariableAsUInt64(uint16_t clientID, uint64_t property, uint64_t& out);
    uint32_t getConnectionVariableAsDouble(uint16_t clientID, uint64_t property, double& out);
    uint32_t getConnectionVariableAsString(uint16_t clientID, uint64_t property, std::string& out);
    uint32_t cleanUpConnectionInfo(uint16_t clientID);
    uint32_t getServerConnectionVariableAsUInt64(uint64_t property, uint64_t& out);
    uint32_t getServerConnectionVariableAsFloat(uint64_t property, float& out);
    uint32_t markClientVariablesRequested(uint16_t clientID);
    uint32_t getChannelIDFromChannelNames(const std::string& channelPath, uint64_t& out);
    uint32_t getChannelEmptySecs(uint64_t channelID, uint32_t& out);
    uint16_t getClientID() VMX_SCH_OVERRIDE;
    bool isLocalTestMode() VMX_SCH_OVERRIDE;

    // ---- kick and mute
    uint32_t requestClientKick(uint16_t clientID, const std::string& reason, uint16_t reasonID,
                               const char* returnCode);
    // Lists end with a 0 entry.
    uint32_t requestMuteClients(const uint16_t* clientIDs, const char* returnCode);
    uint32_t requestUnmuteClients(const uint16_t* clientIDs, const char* returnCode);

#if VMX_SCHANDLER_HAVE_VOICEPATH
    // ---- PlaybackConnection (voice path files)
    uint32_t getClientVariableAsInt(uint16_t clientId, uint64_t flag, int* result) override;
    uint32_t getClientVariableAsString(uint16_t clientId, uint64_t flag, std::string* result) override;
    uint32_t getConnectionVariableAsDouble(uint16_t clientId, uint64_t flag, double* result) override;
    void getInfos3D(float position[3], uint16_t clientId) override;
    void clientStartedTalking(uint16_t clientId, bool whisper) override;
    void clientStoppedTalking(uint16_t clientId, bool whisper) override;
    uint64_t getPlaybackShutdownStartTime() override;
    void reportPlaybackShutdownComplete() override;
    // ---- talk status and whisper targets
    void setOwnTalkStatus(uint32_t status);
    uint32_t setWhisperList(const std::vector<uint64_t>& channelIDs, const std::vector<uint16_t>& clientIDs,
                            bool talkNormally);
    uint32_t setWhisperGroupTarget(uint8_t groupWhisperType, uint8_t targetMode, uint64_t targetID);
    uint32_t allowWhispersFrom(uint16_t clientID);
    uint32_t removeFromAllowedWhispersFrom(uint16_t clientID);
    // ---- voice send path (capture thread)
    uint32_t sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec);
    bool isVoiceSendAllowed(bool transmitting, bool& talkSettingsChanged, bool& blockedByInputMuteOnly);
    // ---- per-connection devices, playback and 3D
    uint32_t openPlaybackDevice(const std::string& mode, const std::string& deviceID);
    uint32_t openCaptureDevice(const std::string& mode, const std::string& deviceID);
    void closePlaybackDevice();
    void closeCaptureDevice();
    uint32_t deactivatePlayback();
    uint32_t reactivatePlayback();
    uint32_t getCurrentPlaybackDeviceName(char** name, int32_t* isDefault);
    // The capture side, through the capture chain the capture wiring built
    // (see setCaptureChain). Without a capture device: 0x0904, and 0x0900
    // for the preprocessor values.
    uint32_t getCurrentCaptureDeviceName(char** name, int32_t* isDefault);
    // 0x0003 when the connection already captures. activateCaptureDevice
    // holds the DSP lock around doActivateCaptureDevice; the sound device
    // layer calls the latter from a device event, which holds it already.
    uint32_t activateCaptureDevice();
    uint32_t doActivateCaptureDevice();
    uint32_t getPreProcessorInfoValueFloat(const std::string& identifier, float& value);
    uint32_t getPreProcessorConfigValue(const std::string& identifier, std::string& value);
    // Switching "echo_canceling" pairs the capture device with the playback
    // device of the same sound mode, or removes the pairing.
    uint32_t setPreProcessorConfigValue(const std::string& identifier, const std::string& value);
    uint32_t getEncodeConfigValue(const std::string& identifier, std::string& value);
    uint32_t playWaveFile(const std::string& path);
    uint32_t playWaveFileHandle(uint64_t handlerID, const std::string& path, int32_t loop, uint64_t* waveHandle);
    uint32_t pauseWaveFileHandle(uint64_t waveHandle, uint8_t pause);
    uint32_t closeWaveFileHandle(uint64_t waveHandle);
    uint32_t set3DListenerAttributes(const VmxVector* position, const VmxVector* forward, const VmxVector* up);
    uint32_t set3DWaveAttributes(uint64_t waveHandle, const VmxVector* position);
    uint32_t set3DSettings(float distanceFactor, float rolloffScale);
    uint32_t set3DClientAttributes(uint16_t clientID, const VmxVector* position);
    uint32_t setClientVolumeModifier(uint16_t clientID, float value);
    uint32_t getPlaybackConfigValueAsFloat(const std::string& identifier, float* result);
    uint32_t setPlaybackConfigValue(const std::string& identifier, const std::string& value);
    void setLocalTestMode(bool on);
    void initiateGracefulPlaybackShutdown();
    // The capture chain of this connection as the capture manager knows it:
    // the connection object the chain is registered under and the slot in
    // which the capture wiring keeps the chain's encoder (null, null: no
    // chain). Set by the capture wiring when it builds or removes the chain,
    // holding the capture manager's processing lock; read under that lock.
    void setCaptureChain(CaptureConnection* connection, PreProcessBase* preprocessor, EncodeBase** encoderSlot);
    // Test seam: packets handed to the packet handler's voice send (the transport's bytes).
    using OutgoingVoiceObserver = std::function<void(const OutgoingPacket& packet)>;
    void setOutgoingVoiceObserverForTesting(OutgoingVoiceObserver observer);
    // Sees each received voice packet as it is handed to the decode manager.
    using IncomingVoiceObserver = std::function<void(const VoicePacket& packet)>;
    void setIncomingVoiceObserverForTesting(IncomingVoiceObserver observer);
    // Attaches a connection playback without a sound device (receive-path tests).
    void attachPlaybackForTesting(PlaybackBase* playback, DecodeManager* decodeManager);
    PlaybackBase* playbackForTesting() const { return m_pPlayBack; }
    // Called by openCaptureDevice once it has read the own channel's codec and
    // before the chain is built (no handler lock held): a test handles a move
    // there to land in that window for certain.
    void setCaptureCodecReadHookForTesting(std::function<void()> hook);
#endif

    // ---- seams for tests
    // Sees every command text as it is handed to the packet handler
    // (lowPriority: the COMMAND_LOW channel).
    using OutgoingCommandObserver =
        std::function<void(const std::string& text, bool lowPriority, bool allowBeforeLogin, bool lastPacket)>;
    void setOutgoingCommandObserverForTesting(OutgoingCommandObserver observer);
    // Bench seam: while set, the thread CPU time spent inside each
    // processCommandData call is added to *sink (nanoseconds), and each such
    // call adds 1 to *calls when given (a bench takes the clock reads' own
    // cost outside the calls out of its figures).
    void setCommandCpuSinkForTesting(std::atomic<uint64_t>* sink, std::atomic<uint64_t>* calls = nullptr) {
        m_commandCpuSink.store(nullptr);
        m_commandCallSink.store(calls);
        m_commandCpuSink.store(sink);
    }
    // The same for the calls whose command is one of `names` only (a bench
    // that compares the calls with a model fed the same commands). `names`
    // must outlive the setting; null sink: off.
    void setNamedCommandCpuSinkForTesting(std::atomic<uint64_t>* sink, const std::set<std::string, std::less<>>* names) {
        m_namedCommandCpuSink.store(nullptr);
        m_namedCommandCpuNames.store(names);
        m_namedCommandCpuSink.store(sink);
    }
    // Puts the handler into a state without a real login (dispatcher tests).
    void setConnectStatusForTesting(int32_t status);
    void setClientIDForTesting(uint16_t clientID);
    PacketHandler* getPacketHandlerForTesting() const { return m_pPacketHandler.get(); }
    size_t getCommandTableSizeForTesting() const { return m_commandHandlers.size(); }
    bool hasCommandForTesting(const std::string& name) const { return m_commandHandlers.count(name) != 0; }
    size_t getPendingClientUpdateCountForTesting();
    size_t getPendingTransferStartCountForTesting();
    // Streams whose stop was reported ahead of the playback and whose end
    // has not come yet.
    size_t getEndedTalkStreamCountForTesting();
    uint64_t getServerBuildForTesting();
    int32_t getServerProtocolVersionForTesting();
    const Variables& ownClientVariablesForTesting() const { return *m_pOwnClientVariables; }
    const Variables* sentClientVariablesForTesting() const { return m_pSentClientVariables.get(); }
    const Variables* confirmedClientVariablesForTesting() const { return m_pConfirmedClientVariables.get(); }
    // The same value read under the model lock, for tests whose transport
    // threads may still be working on the tables.
    std::string getConfirmedClientVariableForTesting(uint64_t property);
    ChanClients* chanClientsForTesting() const { return m_pChanClients.get(); }

private:
    ServerConnectionHandler(uint64_t serverConnectionHandlerID, Transmission* transmission,
                            const EventCallbackTable* eventCallbacks,
                            const ExtraEventCallbackTable* extraEventCallbacks,
                            const PrivateChannelCallbackTable* privateChannelCallbacks, RandomNumberStore* randomSource,
                            CaptureManager* captureManager, PlaybackManager* playbackManager,
                            FileTransferEngine* fileManager, uint32_t localPort, SoundDeviceManager* soundDeviceManager,
                            const std::set<std::string, std::less<>>* forwardedCommandNames, uint32_t& error);
#if VMX_SCHANDLER_HAVE_VOICEPATH
    void receiveVoicePacket(std::unique_ptr<IncomingPacket> packet);
    // The encoder of the capture chain follows the own channel's codec and
    // quality. Takes the capture manager's processing lock, then the encoder
    // lock, so it must be called holding none of the handler's locks (the
    // capture thread takes the sound and model locks inside the processing
    // lock). `framing`, when given, is stored under both locks and the model
    // lock: the own channel's voice framing changes with its codec.
    struct VoiceFraming {
        uint32_t latencyFactor;
        bool unencrypted;
    };
    void switchCaptureCodec(uint32_t codec, uint32_t quality, const VoiceFraming* framing);
    // Pairs the capture device with the playback device for the echo
    // canceller (echo on), or removes the pairing (echo off). DSP lock held.
    void pairEchoDevices(bool echoOn);
    void sendVoicePacket(const uint8_t* data, uint32_t size, uint8_t codec, uint32_t frameCount);
    uint8_t readPingDeviationByte();
    OutgoingVoiceObserver m_outgoingVoiceObserver;  // guarded by m_modelLock
    IncomingVoiceObserver m_incomingVoiceObserver;  // guarded by m_modelLock
    std::function<void()> m_captureCodecReadHook;   // set before the device opens
#endif
    // Ends the talk status of everyone still shown talking: takes the table
    // out under the model lock, then reports a stop for each kind (normal,
    // whisper) still counted. Called without the model lock held.
    void endAllClientTalkStatus();
    void fillCommandTable();
    uint32_t sendInitPacket();
    std::string buildClientInit() const;
    // Sends `clientinit` and starts the own client's sent and confirmed
    // tables afresh from the own table (the answer to `initivexpand`).
    void sendClientInit();
    void resetConnectionDecoders();
    // Drops what the handler keeps about a client that leaves the view: ends
    // its talk status (reported), prunes the caches keyed by its id.
    void forgetLeavingClient(uint16_t clientID);
    // Guard of every transport entry: false when the handler is being
    // destroyed (the packet is then dropped).
    bool enterTransport();
    void leaveTransport();
    void log(const std::string& message, int level) const;
    // `isNamed`, when given, is set to whether the command's name is in
    // `names` (the named CPU seam).
    uint32_t dispatchCommand(std::string_view text, const std::set<std::string, std::less<>>* names = nullptr,
                             bool* isNamed = nullptr);
    // The error answer under the sound and model locks; names the transfer
    // whose start the answer refused, if any.
    struct RefusedTransferStart {
        uint16_t clientTransferID = 0;
        uint32_t error = 0;
        std::string message;
    };
    uint32_t reportServerError(ParameterParser& parser, RefusedTransferStart& refused);
    uint32_t readConnectionValue(uint16_t clientID, uint64_t property, int form, uint64_t* u, double* d,
                                 std::string* s);
    // Under the model lock; sets fromTransfers (and returns 0) for an own
    // file-transfer value, which is read afterwards without the lock.
    uint32_t readConnectionValueLocked(uint16_t clientID, uint64_t property, int form, uint64_t* u, double* d,
                                       std::string* s, bool& fromTransfers);

    // ---- members, in the order the object is described
    std::map<uint16_t, ClientTalkStatus> m_clientTalkStatus;
    // Streams whose stop was reported ahead of the playback: of a client
    // that left, or of everyone when the connection or its playback ended.
    // The playback still ends each of them; that end only counts down here.
    std::map<uint16_t, ClientTalkStatus> m_endedTalkStreams;
    const uint64_t m_serverConnectionHandlerID;
    Transmission* m_pTransmission;
    const EventCallbackTable* m_pEventCallbacks;
    const ExtraEventCallbackTable* m_pExtraEventCallbacks;
    // The library's copy of the one-entry table; it is filled after the
    // library's initialisation, so its slot is read at every use.
    const PrivateChannelCallbackTable* m_pPrivateChannelCallbacks;
    std::unique_ptr<KeyManager> m_pIdentityKey;
    // The library's per-thread random generators (null: each thread's own).
    RandomNumberStore* m_pRandomSource;
    CaptureManager* m_pCaptureManager;
    PlaybackManager* m_pPlaybackManager;
    FileTransferEngine* m_pFileManager;
    // Per-connection playback, decoding and capture chain: attached by the
    // sound subsystems; none of them exists until then.
    PlaybackBase* m_pPlayBack = nullptr;
    DecodeManager* m_pDecodeManager = nullptr;
    PreProcessSpeex* m_pPreProcessor = nullptr;
    Encoder* m_pEncoder = nullptr;
    // Guarded by the capture manager's processing lock; see setCaptureChain.
    CaptureConnection* m_pCaptureConnection = nullptr;
    PreProcessBase* m_pCapturePreProcessor = nullptr;
    EncodeBase** m_ppCaptureEncoder = nullptr;
    std::unique_ptr<ChanClients> m_pChanClients;
    std::unique_ptr<PacketHandler> m_pPacketHandler;
    int32_t m_socketID = 0;
    uint16_t m_clientID = 0;
    uint64_t m_ownChannelID = 0;
    uint32_t m_codecLatencyFactor = 1;
    bool m_codecIsUnencrypted = false;
    int32_t m_connectStatus = STATUS_DISCONNECTED;
    sockaddr_in m_serverAddress{};
    std::unique_ptr<Variables> m_pOwnClientVariables;
    std::unique_ptr<Variables> m_pSentClientVariables;
    std::unique_ptr<Variables> m_pConfirmedClientVariables;
    std::unique_ptr<Variables> m_pcurServerVariables;
    std::unique_ptr<Variables> m_pServerConnectionVariables;
    bool m_localTestMode = false;
    uint16_t m_voicePacketID = 1;
    uint32_t m_pingDeviationPacketCount = 0;
    bool m_talkSettingsChanged = false;
    bool m_talkSettingsDeferred = false;
    std::unique_ptr<Variables> m_pPendingChannelVariables;
    uint64_t m_pendingChannelID = 0;
    std::unique_ptr<Variables> m_pPendingServerVariables;
    uint64_t m_pendingServerID = 0;
    int32_t m_serverProtocolVersion = -1;
    uint64_t m_serverBuild = UINT64_MAX;
    bool m_nicknameChanged = false;
    bool m_channelCommanderChanged = false;
    std::string m_hardwareID;
    // The alpha, beta and omega texts of the `initivexpand` this connection
    // agreed its key with; empty until then (cleared by a connection start).
    // A repeat is compared against them: the transport keys a connection once.
    struct InitivexpandTexts {
        std::string alpha, beta, omega;
        bool operator==(const InitivexpandTexts&) const = default;
    };
    std::optional<InitivexpandTexts> m_answeredInitivexpand;
    TalkSettings m_CurrentTalkSettings;
    TalkSettings m_pendingTalkSettings;
    std::atomic<uint64_t> m_playbackShutdownTime{0};
    CommandHandlerMap m_commandHandlers;
    std::map<uint16_t, std::unique_ptr<Variables>> m_connectionInfoCache;
    std::set<uint16_t> m_mutedClients;
    std::set<uint16_t> m_allowedWhispersFrom;
    const std::set<std::string, std::less<>>* m_pForwardedCommandNames;
    std::map<uint16_t, uint64_t> m_ignoredWhisperTimes;
    std::map<uint16_t, std::string> m_pendingClientUpdates;
    uint16_t m_clientUpdateCounter = 0;
    PendingTransferStarts m_pendingTransferStarts{schandlerconstants::MAX_PENDING_TRANSFER_STARTS};  // model lock
    std::atomic<int32_t> m_timerTickCount{0};
    std::vector<uint8_t> m_voiceDataBuffer;
    uint32_t m_voiceDataBufferForLatencyFactorSize = 0;
    VoiceDataBufferInformation m_voiceDataBufferInformation;
    mutable std::recursive_mutex m_modelLock;
    std::atomic<std::atomic<uint64_t>*> m_commandCpuSink{nullptr};
    std::atomic<std::atomic<uint64_t>*> m_commandCallSink{nullptr};
    std::atomic<std::atomic<uint64_t>*> m_namedCommandCpuSink{nullptr};
    std::atomic<const std::set<std::string, std::less<>>*> m_namedCommandCpuNames{nullptr};
    mutable std::recursive_mutex m_soundLock;
    mutable std::recursive_mutex m_encoderLock;
    SoundDeviceManager* m_pSoundDeviceManager;
    bool m_playbackShutdownReported = false;

    // ---- teardown bookkeeping
    std::mutex m_insideLock;
    std::condition_variable m_insideIdle;
    int32_t m_insideCount = 0;
    bool m_destroying = false;
    bool m_destroyed = false;
    std::mutex m_observerLock;
    OutgoingCommandObserver m_outgoingObserver;

    friend struct ServerConnectionHandlerDeleter;
};
