#pragma once
// The one owner of every file transfer of the client library, for all server
// connections: registration with the rules on files in use, the client
// transfer ids, a manager thread that ticks the transfers once a second and
// shares the bandwidth every 200 ms, statistics per connection, shutdown.
//
// Lock order: m_transferMutex before any lock of a FileTransfer. The status
// callback runs on whichever thread stops a transfer (sometimes under
// m_transferMutex) and must not wait for a thread that needs this lock.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/filetransfer/filetransfer.h"
#include "common/filetransfer/filetransferengine.h"

using FileTransferStatusCallback = void (*)(void* userData, uint16_t clientTransferID, uint32_t status,
                                            const char* statusText, uint64_t value, uint64_t handlerID,
                                            uint16_t ownerClientID, uint16_t serverTransferID);

class FileManager : public FileTransferEngine {
public:
    using TransferPtr = std::shared_ptr<FileTransfer>;
    // Demand-limited transfers with their uses, kept ordered by use (equal
    // uses in insertion order, i.e. client transfer id order).
    using DemandList = std::vector<std::pair<uint64_t, FileTransfer*>>;

    // startManagerThread false leaves the periodic work to runManagerCycle(),
    // so tests can step it under an injected clock.
    FileManager(FileTransferStatusCallback callback, void* userData, bool startManagerThread = true);
    ~FileManager() override;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Creation: client transfer id, or 0 with error set.
    uint16_t sendFile(const std::string& localFolder, const std::string& fileName, uint64_t handlerID,
                      uint32_t& error, const std::string& remoteFolder);
    uint16_t requestFile(const std::string& localFolder, const std::string& serverFileName, uint64_t handlerID,
                         bool overwrite, bool resume, uint32_t& error, const std::string& remoteFolder);
    uint16_t addTransfer(const std::string& localFolder, const std::string& fileName, uint64_t handlerID,
                         bool overwrite, bool resume, bool upload, uint32_t& error, const std::string& remoteFolder);
    // Called by FileTransfer::stop only.
    uint32_t removeTransfer(uint16_t clientTransferID, const std::string& transferKey);

    // Steering a running transfer (0x0805 when it is not running).
    uint32_t stopTransfer(uint16_t clientTransferID, bool removeFile, uint32_t statusCode) override;
    bool hasUnfinishedTransfer(uint16_t clientTransferID) override;
    uint32_t startTransfer(uint16_t clientTransferID, const std::string& key, const std::string& host,
                           uint32_t port) override;
    uint32_t setServerTransferID(uint16_t clientTransferID, uint16_t serverTransferID) override;
    uint32_t setTransferSeekPosition(uint16_t clientTransferID, uint64_t position) override;
    uint32_t setTransferFileSize(uint16_t clientTransferID, uint64_t size) override;
    uint32_t setTransferHaltRequested(uint16_t clientTransferID, bool deleteFile);

    // Queries: running table first, then the finished one; error 0x0805 when in neither.
    std::string getTransferFileName(uint16_t id, uint32_t& error);
    std::string getTransferFilePath(uint16_t id, uint32_t& error);
    uint64_t getTransferFileSize(uint16_t id, uint32_t& error);
    uint64_t getTransferSeekPosition(uint16_t id, uint32_t& error);
    uint16_t getTransferOwnerValue(uint16_t id, uint32_t& error);
    uint16_t getServerTransferID(uint16_t id, uint32_t& error);
    bool isTransferSender(uint16_t id, uint32_t& error);
    uint32_t getTransferStatus(uint16_t id, uint32_t& error);
    float getTransferCurrentSpeed(uint16_t id, uint32_t& error);
    float getTransferAverageSpeed(uint16_t id, uint32_t& error);
    uint64_t getTransferRunTime(uint16_t id, uint32_t& error);

    // Limits in bytes per second; all ones = unlimited, 0 stops the direction.
    uint32_t setInstanceSpeedLimitUp(uint64_t bytesPerSecond);
    uint32_t setInstanceSpeedLimitDown(uint64_t bytesPerSecond);
    uint32_t setBandwidthLimitVirtualServerUp(uint64_t handlerID, uint64_t bytesPerSecond) override;
    uint32_t setBandwidthLimitVirtualServerDown(uint64_t handlerID, uint64_t bytesPerSecond) override;

    // Statistics: pairs (received/download, sent/upload).
    std::pair<uint64_t, uint64_t> getConnectionTransferStats(uint64_t handlerID, uint32_t& error) override;
    std::pair<uint64_t, uint64_t> sumTransferStats(uint64_t handlerID, uint32_t& error) override;

    // What a FileTransfer needs of its manager.
    bool isShuttingDown() const { return m_stop.load(); }
    FileTransferStatusCallback statusCallback() const { return m_statusCallback; }
    void* statusCallbackUserData() const { return m_statusCallbackUserData; }
    void transferCreated() { m_transferObjectCount.fetch_add(1); }
    void transferDestroyed() { m_transferObjectCount.fetch_sub(1); }
    // The lock of the tables; a transfer takes it to finish its local file
    // and leave the tables in one step. Taken before any lock of a transfer.
    std::recursive_mutex& tableMutex() { return m_transferMutex; }

    // The periodic work of one manager-thread cycle (without its sleep).
    void runManagerCycle();
    void bandwidthPass(uint64_t elapsedMs);
    static void distributeBandwidth(const DemandList& demandLimited, const std::vector<FileTransfer*>& saturated,
                                    uint64_t budget, bool openPeriod);
    static uint64_t budgetOf(uint64_t limit, uint64_t elapsedMs);
    // Next id after last (wrapping, never 0) that inUse rejects; false when
    // every id is taken. last is left unchanged.
    template <class InUse>
    static bool allocateTransferID(uint16_t last, InUse inUse, uint16_t& out) {
        uint16_t id = last;
        for (uint32_t tries = 0; tries < 65536u; ++tries) {
            ++id;
            if (id != 0 && !inUse(id)) {
                out = id;
                return true;
            }
        }
        return false;
    }

    size_t activeTransferCount();
    size_t retiredTransferCount();
    int32_t transferObjectCount() const { return m_transferObjectCount.load(); }

    // Lookups under the lock; the caller acts on the reference without it.
    TransferPtr findRunningTransfer(uint16_t id, uint32_t& error);
    TransferPtr findTransfer(uint16_t id, uint32_t& error);

private:
    void managerThread();
    void openFirstGrantPeriod(FileTransfer& transfer);
    std::string fullLocalPath(const std::string& folder, const std::string& fileName) const;
    std::pair<uint64_t, uint64_t> sumOneConnection(uint64_t handlerID, uint32_t& error);
    static void logAssert(bool ok, const char* expression, int line);

    std::map<uint16_t, TransferPtr> m_transfersByID;
    std::map<uint16_t, TransferPtr> m_retiredTransfers;
    std::map<uint64_t, std::list<TransferPtr>> m_transfersByConnection;
    std::map<std::string, TransferPtr> m_FileWriterMap;
    std::map<std::string, std::map<uint16_t, TransferPtr>> m_FileReaderMap;
    uint16_t m_lastTransferID = 0;
    std::recursive_mutex m_transferMutex;
    std::unique_ptr<std::thread> m_pThread;
    std::atomic<bool> m_stop{false};
    FileTransferStatusCallback m_statusCallback;
    void* m_statusCallbackUserData;
    std::atomic<uint64_t> m_bandwidthLimitInstanceUp{~uint64_t(0)};
    std::atomic<uint64_t> m_bandwidthLimitInstanceDown{~uint64_t(0)};
    std::map<uint64_t, uint64_t> m_bandwidthLimitVirtualServerUp;
    std::map<uint64_t, uint64_t> m_bandwidthLimitVirtualServerDown;
    std::map<uint64_t, uint64_t> m_bytesSentFinished;
    std::map<uint64_t, uint64_t> m_bytesReceivedFinished;
    std::atomic<int32_t> m_transferObjectCount{0};
    uint64_t m_lastSecondTick = 0;
    // Written by the manager thread; a transfer's start reads it.
    std::atomic<uint64_t> m_lastBandwidthPass{0};
};
