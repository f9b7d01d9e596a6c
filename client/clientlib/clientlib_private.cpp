#include "client/clientlib/clientlib_private.h"

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/asynccallbacks.h"
#include "common/cryptosetup.h"
#include "common/filehelp.h"
// A build without the sound or file-transfer subsystems keeps their members
// null; the empty types only let the owning pointers be destroyed.
#if VMXCLIENT_HAVE_FILETRANSFER
#include "common/filetransfer/filemanager.h"
#else
class FileManager {};
#endif
#if VMXCLIENT_HAVE_SOUND
#include "client/clientlib/sound/soundwiring.h"
#else
class SoundWiring {};
#endif
#include "common/log/log.h"
#include "common/log/logconsole.h"
#include "common/log/logfile.h"
#include "common/log/loguser.h"
#include "common/net/udpsockets.h"
#include "common/parameter/commandbuilder.h"
#include "common/randomnumber.h"
#include "common/randomnumberstore.h"
#include "common/systeminfo.h"
#include "common/time/timerthread.h"
#include "common/version.h"

ClientLibPrivate* smile = nullptr;

namespace {

void logLib(const std::string& message, int level) { logMessage(message, level, "", 0); }

}  // namespace

ClientLibPrivate::ClientLibPrivate(const EventCallbackTable* eventCallbacks,
                                   const ExtraEventCallbackTable* extraEventCallbacks, uint32_t logTypes,
                                   const char* logFolder, const char* programFolder)
    : m_RandomNumber(std::make_unique<RandomNumberStore>()), m_programFolder(programFolder ? programFolder : "") {
    if (eventCallbacks) m_EventCallbacks = *eventCallbacks;
    if (extraEventCallbacks) m_ExtraEventCallbacks = *extraEventCallbacks;

    AsyncCallbacks::start();
    createLogSinks(logTypes, logFolder);

    logLib(std::string(clientlibconstants::kBannerPrefix) + buildClientVersionString(), LogLevel_INFO);
    registerCrypto();

    m_pUDPServer = std::make_unique<UDPServer>(clientlibconstants::kUdpWorkerPoolSize,
                                               m_EventCallbacks.onIncomingPacketTransform,
                                               m_EventCallbacks.onOutgoingPacketTransform);
#if VMXCLIENT_HAVE_SOUND
    // Capture, playback and sound devices (the backends are loaded below the
    // program folder).
    m_pSound = std::make_unique<SoundWiring>(&m_EventCallbacks, m_programFolder);
    m_pPlaybackManager = m_pSound->playbackManager();
    m_pSoundDeviceManager = m_pSound->soundDeviceManager();
    m_pCaptureManager = m_pSound->captureManager();
#endif
#if VMXCLIENT_HAVE_FILETRANSFER
    m_fileManager = std::make_unique<FileManager>(&ClientLibPrivate::onFileTransferStatus, this);
    m_pFileManager = m_fileManager.get();
#endif
    fillNameSets();
}

void ClientLibPrivate::createLogSinks(uint32_t logTypes, const char* logFolder) {
    if (logTypes & 2u) m_pLogConsole = std::make_unique<LogConsole>();

    if (logTypes & 1u) {
        const std::string folder = logFolder ? std::string(logFolder) : std::string(clientlibconstants::kDefaultLogFolder);
        if (!isDirectory(folder) && createDirectoryUtf8(folder) != 0) {
            logLib("Failed to create \"" + folder + "\" directory", LogLevel_ERROR);
        }
        m_pLogFile = std::make_unique<LogFile>();
        m_logFilePath = folder;
        // The separator follows the folder even when the folder already ends
        // in one. An empty folder gets none: the file would otherwise be
        // placed at the root of the file system, where a user may not write,
        // and every line of the run would be lost; it goes to the current
        // directory instead.
        if (!m_logFilePath.empty()) m_logFilePath += getPathSeparator();
        m_logFilePath += logFileNameForDateTime(currentDateTimeString());
        CommandBuilder options;
        options.add("filename", m_logFilePath);
        options.addInt("append", 0);
        m_pLogFile->setOptionString(options.toString());
    }

    if (logTypes & 4u) {
        if (m_EventCallbacks.onUserLoggingMessageEvent) {
            m_pLogUser = std::make_unique<LogUser>(m_EventCallbacks.onUserLoggingMessageEvent);
        } else {
            logLib("User-Logging enabled but onUserLoggingMessageEvent callback is NULL. No User-Logging will take "
                   "place",
                   LogLevel_WARNING);
        }
    }
}

std::string ClientLibPrivate::logFileNameForDateTime(const std::string& dateTime) {
    std::string stamp = dateTime;
    for (size_t position : {size_t{10}, size_t{13}, size_t{16}}) {
        if (position < stamp.size()) stamp[position] = '_';
    }
    if (stamp.size() >= 10) stamp.insert(10, "_");
    return std::string(clientlibconstants::kLogFilePrefix) + stamp + clientlibconstants::kLogFileSuffix;
}

void ClientLibPrivate::registerCrypto() {
    selectBigNumberBackend();
    logLib(getSystemInformationText(), LogLevel_INFO);
    // Registers the cipher
    // ("rijndael", hardware when the processor has it), the two hashes and the
    // random generator. Each failure has its own line there and start-up
    // goes on: the connections then fail with their own errors instead of
    // the whole program ending here.
    registerCryptoForLibraryObject();
}

void ClientLibPrivate::fillNameSets() {
    static const char* const kAllowedRawCommands[] = {
        "clientmove", "clientpoke", "clientkick", "clientgetids", "clientgetdbidfromuid", "clientgetnamefromuid",
        "clientgetnamefromdbid", "clientgetuidfromclid", "clientdbedit", "clientdblist", "clientdbdelete",
        "channelcreate", "channeledit", "channeldelete", "channelmove", "channelsubscribe", "channelunsubscribe",
        "channelsubscribeall", "channelunsubscribeall", "sendtextmessage", "servergrouplist", "servergroupadd",
        "servergroupdel", "servergroupaddclient", "servergroupdelclient", "servergroupsbyclientid",
        "servergroupaddperm", "servergroupdelperm", "servergrouppermlist", "servergroupclientlist", "clientaddperm",
        "clientdelperm", "clientpermlist", "channelgrouplist", "channelgroupadd", "channelgroupdel",
        "channelgroupaddperm", "channelgroupdelperm", "channelgrouppermlist", "setclientchannelgroup",
        "channelgroupclientlist", "channeladdperm", "channeldelperm", "channelpermlist", "channelclientaddperm",
        "channelclientdelperm", "channelclientpermlist", "permoverview", "tokenuse", "tokenadd", "tokendelete",
        "tokenlist", "messageadd", "messagedel", "messageget", "messagelist", "messageupdateflag", "banadd",
        "banclient", "banlist", "bandel", "bandelall", "complainadd", "complaindel", "complaindelall",
        "complainlist", "ftinitupload", "ftinitdownload", "ftgetfilelist", "ftgetfileinfo", "ftlist", "ftstop",
        "ftdeletefile", "ftcreatedir", "ftrenamefile"};
    static const char* const kForwardedNotifications[] = {
        "notifymessage", "notifymessagelist", "notifycomplainlist", "notifybanlist", "notifyclientmoved",
        "notifyclientleftview", "notifycliententerview", "notifyclientpoke", "notifyclientchatclosed",
        "notifyclientchatcomposing", "notifyclientupdated", "notifyclientids", "notifyclientdbidfromuid",
        "notifyclientdblist", "notifyclientnamefromuid", "notifyclientnamefromdbid", "notifyclientuidfromclid",
        "notifyconnectioninfo", "notifychannelcreated", "notifychanneledited", "notifychanneldeleted",
        "notifychannelmoved", "notifychannelclientpermlist", "notifyserveredited", "notifyserverupdated",
        "channellist", "channellistfinished", "notifytextmessage", "notifychanneldescriptionchanged",
        "notifychannelpasswordchanged", "notifychannelsubscribed", "notifychannelunsubscribed",
        "notifymutedclientdisconnected", "notifystartupload", "notifystartdownload", "notifystatusfiletransfer",
        "notifyfiletransferlist", "notifyfilelist", "notifyfilelistfinished", "notifyfileinfo",
        "notifyservergrouplist", "notifyservergroupsbyclientid", "notifyservergrouppermlist",
        "notifyservergroupclientlist", "notifychannelgrouplist", "notifychannelgrouppermlist",
        "notifychannelpermlist", "notifypermissionlist", "notifyclientpermlist", "notifyclientchannelgroupchanged",
        "notifyservergroupclientadded", "notifyservergroupclientdeleted", "notifypermoverview",
        "notifyclientneededpermissions", "notifytokenadd", "notifytokenlist", "notifychannelgroupclientlist"};
    for (const char* name : kAllowedRawCommands) m_AllowedRawCommands.emplace(name);
    for (const char* name : kForwardedNotifications) m_ForwardedNotifications.emplace(name);
}

ClientLibPrivate::~ClientLibPrivate() {
    // No posted callback may run while the rest goes away.
    AsyncCallbacks::stop();

    // Handlers first, and completely: each one's transport and timer threads
    // must have left it before the UDP server, the timer thread and the log
    // sinks they use are gone, even when the caller never stopped the
    // connection.
    std::map<uint64_t, HandlerPtr> handlers;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        handlers.swap(m_ServerConnectionHandlerMap);
        m_lastFound = nullptr;
    }
    for (auto& entry : handlers) {
        if (!entry.second) continue;
        closeSoundDevicesOf(*entry.second);
        entry.second->destroy();
    }
    handlers.clear();
    ServerConnectionHandler::waitForDeferredDestruction();

    // No handler is left to use the sound and file services: their threads
    // (playback, capture, backends, transfers) are joined here.
    m_pPlaybackManager = nullptr;
    m_pSoundDeviceManager = nullptr;
    m_pCaptureManager = nullptr;
    m_pSound.reset();
    m_pFileManager = nullptr;
    m_fileManager.reset();
    TimerThread::shutdown();

    // The transport keeps its traffic counters in each connection, which went
    // with its handler: there are no process-wide statistics to release here.

    // From here on log lines reach no sink of this object.
    m_pLogFile.reset();
    m_pLogConsole.reset();
    m_pLogUser.reset();

    if (m_pUDPServer) m_pUDPServer->stop();
    m_pUDPServer.reset();

    // Last: this thread's generator goes at once (those of the library's own
    // threads went when they were joined above).
    m_RandomNumber.reset();
}

bool ClientLibPrivate::findServerConnectionHandlerLocked(uint64_t serverConnectionHandlerID) {
    auto it = m_ServerConnectionHandlerMap.find(serverConnectionHandlerID);
    if (it == m_ServerConnectionHandlerMap.end()) return false;
    m_lastFound = &*it;
    return true;
}

uint64_t ClientLibPrivate::takeNextServerConnectionHandlerID() {
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return m_NextServerConnectionHandlerID++;
}

void ClientLibPrivate::insertServerConnectionHandler(uint64_t serverConnectionHandlerID, HandlerPtr handler) {
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    // The ids come from a counter: a second handler under one id is a fault of the library.
    if (m_ServerConnectionHandlerMap.find(serverConnectionHandlerID) != m_ServerConnectionHandlerMap.end())
        logMessage(buildAssertionMessage(
                       "smile->m_ServerConnectionHandlerMap.find(scHandlerID) == smile->m_ServerConnectionHandlerMap.end()",
                       clientlibconstants::kSourcePath, clientlibconstants::kSpawnAssertionLine, ""),
                   LogLevel_CRITICAL, clientlibconstants::kLogChannel, serverConnectionHandlerID);
    m_ServerConnectionHandlerMap[serverConnectionHandlerID] = std::move(handler);
}

ClientLibPrivate::HandlerPtr ClientLibPrivate::removeServerConnectionHandler(uint64_t serverConnectionHandlerID) {
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    auto it = m_ServerConnectionHandlerMap.find(serverConnectionHandlerID);
    if (it == m_ServerConnectionHandlerMap.end()) return {};
    HandlerPtr handler = std::move(it->second);
    if (m_lastFound == &*it) m_lastFound = nullptr;
    m_ServerConnectionHandlerMap.erase(it);
    return handler;
}

std::vector<uint64_t> ClientLibPrivate::getServerConnectionHandlerIDs() {
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    std::vector<uint64_t> ids;
    ids.reserve(m_ServerConnectionHandlerMap.size());
    for (const auto& entry : m_ServerConnectionHandlerMap) ids.push_back(entry.first);
    return ids;
}

ClientLibPrivate::HandlerPtr ClientLibPrivate::createServerConnectionHandler(uint64_t serverConnectionHandlerID,
                                                                             uint32_t localPort, uint32_t& error) {
    return ServerConnectionHandler::create(serverConnectionHandlerID, m_pUDPServer.get(), &m_EventCallbacks,
                                           &m_ExtraEventCallbacks, &m_PrivateChannelCallback, m_RandomNumber.get(),
                                           m_pCaptureManager, m_pPlaybackManager, m_pFileManager, localPort,
                                           m_pSoundDeviceManager, &m_ForwardedNotifications, error);
}

void ClientLibPrivate::closeSoundDevicesOf(ServerConnectionHandler& handler) {
#if VMXCLIENT_HAVE_SOUND
    if (m_pSound) SoundWiring::closeDevicesOf(handler);
#else
    (void)handler;
#endif
}

void ClientLibPrivate::setExtraCallbacks(const PrivateChannelCallbackTable* table) {
    m_PrivateChannelCallback.onPrivateChannelCreatedEvent = table ? table->onPrivateChannelCreatedEvent : nullptr;
}

RandomNumber* ClientLibPrivate::getRandomNumber() { return getThreadPrng(m_RandomNumber.get()); }

std::string ClientLibPrivate::getVersionString() const { return buildLibraryVersionString(); }

void ClientLibPrivate::onFileTransferStatus(void* context, uint16_t transferID, uint32_t status,
                                            const char* statusMessage, uint64_t remoteFileSize,
                                            uint64_t serverConnectionHandlerID, uint16_t, uint16_t) {
    auto* self = static_cast<ClientLibPrivate*>(context);
    if (!self || !self->m_ExtraEventCallbacks.onFileTransferStatusEvent) return;
    self->m_ExtraEventCallbacks.onFileTransferStatusEvent(transferID, status, statusMessage ? statusMessage : "",
                                                          remoteFileSize, serverConnectionHandlerID);
}
