#pragma once
// The one object of the client library: the caller's callback tables, the log
// sinks, the services every server connection shares and the registry of
// server connection handlers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/clientlib/include/vmxclient/vmxclient_callbacks.h"

class ServerConnectionHandler;
class UDPServer;
class LogFile;
class LogConsole;
class LogUser;
class RandomNumber;
class RandomNumberStore;
// Library-wide sound services; null in a build without them (handlers accept
// null ones).
class CaptureManager;
class PlaybackManager;
class SoundDeviceManager;
class FileTransferEngine;
class FileManager;
class SoundWiring;

class ClientLibPrivate {
public:
    using NameSet = std::set<std::string, std::less<>>;
    using HandlerPtr = std::shared_ptr<ServerConnectionHandler>;

    // Null tables are taken as tables of null entries.
    ClientLibPrivate(const EventCallbackTable* eventCallbacks, const ExtraEventCallbackTable* extraEventCallbacks,
                     uint32_t logTypes, const char* logFolder, const char* programFolder);
    ~ClientLibPrivate();
    ClientLibPrivate(const ClientLibPrivate&) = delete;
    ClientLibPrivate& operator=(const ClientLibPrivate&) = delete;

    // Shared reference and error 0, or an empty reference and 0x0707.
    // Inline: every public call about a connection starts here.
    HandlerPtr getServerConnectionHandler(uint64_t serverConnectionHandlerID, uint32_t& error) {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        if ((m_lastFound == nullptr || m_lastFound->first != serverConnectionHandlerID) &&
            !findServerConnectionHandlerLocked(serverConnectionHandlerID)) {
            error = 0x0707;
            return {};
        }
        error = 0;
        return m_lastFound->second;
    }

    // Spawn bookkeeping: the next id (under the lock), and the insertion of a
    // constructed handler under it.
    uint64_t takeNextServerConnectionHandlerID();
    void insertServerConnectionHandler(uint64_t serverConnectionHandlerID, HandlerPtr handler);
    // Removes the entry and returns its reference (empty when absent).
    HandlerPtr removeServerConnectionHandler(uint64_t serverConnectionHandlerID);
    std::vector<uint64_t> getServerConnectionHandlerIDs();

    // Builds a handler with the library's services; error as the handler's
    // constructor reports it.
    HandlerPtr createServerConnectionHandler(uint64_t serverConnectionHandlerID, uint32_t localPort,
                                             uint32_t& error);

    void setExtraCallbacks(const PrivateChannelCallbackTable* table);
    // The calling thread's generator of the library's store.
    RandomNumber* getRandomNumber();
    RandomNumberStore* getRandomNumberStore() const { return m_RandomNumber.get(); }
    std::string getVersionString() const;
    const NameSet& allowedRawCommands() const { return m_AllowedRawCommands; }
    const NameSet& forwardedNotifications() const { return m_ForwardedNotifications; }
    const EventCallbackTable& eventCallbacks() const { return m_EventCallbacks; }
    const ExtraEventCallbackTable& extraEventCallbacks() const { return m_ExtraEventCallbacks; }
    const PrivateChannelCallbackTable& privateChannelCallbacks() const { return m_PrivateChannelCallback; }
    UDPServer* udpServer() const { return m_pUDPServer.get(); }
    FileManager* fileManager() const { return m_fileManager.get(); }
    SoundDeviceManager* soundDeviceManager() const { return m_pSoundDeviceManager; }
    PlaybackManager* playbackManager() const { return m_pPlaybackManager; }
    CaptureManager* captureManager() const { return m_pCaptureManager; }
    // Null without the sound services.
    SoundWiring* soundWiring() const { return m_pSound.get(); }

    // Stops the sound devices of a handler that is about to go (no-op
    // without the sound services).
    void closeSoundDevicesOf(ServerConnectionHandler& handler);

    // Path of this run's log file; empty without file logging.
    const std::string& getLogFilePath() const { return m_logFilePath; }

    // Status of a file transfer from the file manager, forwarded to the
    // caller's onFileTransferStatusEvent.
    static void onFileTransferStatus(void* context, uint16_t transferID, uint32_t status, const char* statusMessage,
                                     uint64_t remoteFileSize, uint64_t serverConnectionHandlerID, uint16_t,
                                     uint16_t);

    // The log file name for a local date-time text "YYYY-MM-DD HH:MM:SS.ffffff":
    // "vmxclient_YYYY-MM-DD__HH_MM_SS.ffffff.log".
    static std::string logFileNameForDateTime(const std::string& dateTime);

private:
    // Under m_Mutex: points m_lastFound at the id's entry; false when the map
    // has none.
    bool findServerConnectionHandlerLocked(uint64_t serverConnectionHandlerID);
    void createLogSinks(uint32_t logTypes, const char* logFolder);
    void registerCrypto();
    void fillNameSets();

    EventCallbackTable m_EventCallbacks{};
    ExtraEventCallbackTable m_ExtraEventCallbacks{};
    // Handlers keep the address of this table, so a callback registered after
    // a spawn still reaches that handler.
    PrivateChannelCallbackTable m_PrivateChannelCallback{};
    std::unique_ptr<LogFile> m_pLogFile;
    std::unique_ptr<LogConsole> m_pLogConsole;
    std::unique_ptr<LogUser> m_pLogUser;
    std::unique_ptr<UDPServer> m_pUDPServer;
    // Owns the playback, capture and sound device managers and stops them in
    // a safe order; the raw pointers below are what handlers are given.
    std::unique_ptr<SoundWiring> m_pSound;
    PlaybackManager* m_pPlaybackManager = nullptr;
    CaptureManager* m_pCaptureManager = nullptr;
    SoundDeviceManager* m_pSoundDeviceManager = nullptr;
    std::unique_ptr<FileManager> m_fileManager;
    FileTransferEngine* m_pFileManager = nullptr;
    std::recursive_mutex m_Mutex;
    uint64_t m_NextServerConnectionHandlerID = 1;
    std::map<uint64_t, HandlerPtr> m_ServerConnectionHandlerMap;
    // The entry the last lookup found: calls come in runs for one connection.
    // Guarded by m_Mutex; null whenever an entry is taken out of the map.
    std::pair<const uint64_t, HandlerPtr>* m_lastFound = nullptr;
    NameSet m_AllowedRawCommands;
    NameSet m_ForwardedNotifications;
    // Each thread's random generator for the library (handlers and identity
    // creation); released last in the teardown.
    std::unique_ptr<RandomNumberStore> m_RandomNumber;
    std::string m_programFolder;
    std::string m_logFilePath;
};

// The process-wide library object; null before initialisation and after
// destruction. Read without a lock: initialisation and destruction must not
// overlap any other library call.
extern ClientLibPrivate* smile;
