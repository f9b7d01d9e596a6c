#pragma once
// One upload or download of one local file over its own TCP connection to
// the server's file-transfer port, run on its own thread.
//
// Wire: the client connects, writes the 32-byte transfer key, then an upload
// writes the raw bytes [done, size) and a download reads raw bytes until done
// reaches size. No framing; the end is the byte count.
//
// Threads: the transfer's own thread (the loops, and stop on completion or
// failure), the manager thread (ticks, time-outs, grants) and library callers.
// The last shared reference must not be dropped on the transfer's own thread.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "accounting/sockets.h"
#include "common/bandwidthcalculator.h"

class FileManager;
class FileTransfer;

using FileTransferHandle = std::list<std::shared_ptr<FileTransfer>>::iterator;

// How a download writes its file (chosen by the manager at creation).
struct DownloadTarget {
    std::string writePath;    // where the bytes go while the transfer runs
    std::string finalPath;    // where a complete file ends up
    bool usesPartialFile = false;
    bool replaceExisting = false;  // overwrite: completion may replace an existing file
};

class FileTransfer {
public:
    enum Status : uint32_t { kCreated = 0, kRunning = 1, kStopped = 2 };

    FileTransfer(FileManager* manager, uint64_t size, uint64_t sizeDone, uint16_t ownerValue, uint64_t handlerID,
                 uint16_t clientTransferID, bool isSender, int fileHandle, const std::string& fileName,
                 const std::string& localPath, FileTransferHandle managerHandle,
                 std::shared_ptr<FileTransfer> linkedWriter, const std::string& remoteFolder, uint64_t ownerValue64,
                 DownloadTarget target = {});
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // 0; 0x0602 for a key shorter than 32 bytes or a second start.
    uint32_t startThread(const std::string& key, const std::string& host, uint32_t port);
    void stop(uint32_t statusCode, bool removeFile);
    uint32_t setServerTransferID(uint16_t id);
    uint32_t setSeekPosition(uint64_t position);
    uint32_t setFileSize(uint64_t size);
    uint32_t setHaltRequested(bool deleteFile);

    void onSecondTick(uint64_t now);
    void checkTimeout();

    void resetBandwidthLimits();
    void lowerBandwidthLimits(uint64_t share, uint64_t cap);
    void startGrantPeriod();
    void getGrantUsage(uint64_t& actualUse, uint64_t& maxGrant);
    // The period a transfer gets at its start, before any pass saw it; the
    // next pass asks (and clears) whether the ending period was that one.
    void openFirstGrantPeriod(uint64_t share);
    bool takeFirstGrantPeriod();
    // Seams for the grant tests: what the loop would have taken, and the limits.
    void addGrantUseForTesting(uint64_t bytes);
    void getBandwidthLimits(uint64_t& share, uint64_t& cap);

    uint64_t getSize(uint32_t& error) const;
    bool isSender(uint32_t& error) const;
    uint64_t getHandlerID(uint32_t& error) const;
    uint16_t getServerTransferID(uint32_t& error) const;
    uint16_t getOwnerValue(uint32_t& error) const;
    FileTransferHandle getManagerHandle(uint32_t& error) const;
    std::string getFileName(uint32_t& error) const;
    std::string getLocalPath(uint32_t& error) const;
    uint16_t getClientTransferID() const { return m_clientTransferID.load(); }
    // Kept for the manager's callers; the transfer itself does not read them.
    const std::string& getRemoteFolder() const { return m_remoteFolder; }
    uint64_t getOwnerValue64() const { return m_ownerValue64; }
    const std::string& writePath() const { return m_target.writePath; }

    uint64_t getSizeDone(uint32_t& error) const;
    uint32_t getStatus(uint32_t& error) const;
    float getCurrentSpeed(uint32_t& error) const;
    float getAverageSpeed(uint32_t& error) const;
    uint64_t getRunTime(uint32_t& error) const;

    // Written and read only by the manager, under its lock.
    uint64_t m_retiredAt = 0;

private:
    struct LoopState {
        uint32_t chunk = 64;
        uint32_t tickCounter = 0;
        uint32_t growthCounter = 0;
        uint64_t credit = 0;
        bool lastTakeFull = false;
    };

    void run();
    uint32_t connectAndSendKey();
    void uploadLoop();
    void downloadLoop();
    void waitForPeerClose(uint32_t& completionCode);
    // false: no credit this iteration (slept), caller continues or returns on stop.
    bool takeCredit(LoopState& s);
    void reportStatus(uint32_t code);
    void closeSocket();
    void finishDownloadFile(uint32_t& code, bool removeFile);
    void logAssert(bool ok, const char* expression, int line);

    mutable std::recursive_mutex m_stateMutex;
    std::unique_ptr<std::thread> m_pTransferThread;
    std::atomic<uint32_t> m_transferThreadID{0};
    std::recursive_mutex m_stopMutex;
    std::atomic<bool> m_stop{false};
    FileManager* m_pFileManager;
    std::string m_transferKey;
    std::string m_host;
    int m_fileHandle;
    uint32_t m_port = 0;
    std::mutex m_socketMutex;  // orders a cancelling shutdown against the close
    std::atomic<Vocamesh3Accounting::SocketHandle> m_networkSocket{Vocamesh3Accounting::kInvalidSocket};
    bool m_isSender;
    std::atomic<uint64_t> m_size;
    uint64_t m_sizeDone;
    uint16_t m_ownerValue;
    uint64_t m_handlerID;
    std::atomic<uint16_t> m_clientTransferID;
    std::atomic<uint16_t> m_serverTransferID{0};
    std::string m_fileName;
    std::string m_localPath;
    FileTransferHandle m_managerHandle;
    std::shared_ptr<FileTransfer> m_linkedWriter;
    std::atomic<uint32_t> m_status{kCreated};
    std::unique_ptr<BandwidthCalculator> m_pBandwidthCalculator;
    std::atomic<bool> m_haltRequested{false};
    std::atomic<bool> m_deleteOnHalt{false};
    std::atomic<bool> m_secondTick{false};
    uint64_t m_BandwidthLimitShare = ~uint64_t(0);
    uint64_t m_BandwidthLimitCap = ~uint64_t(0);
    std::recursive_mutex m_grantMutex;
    uint64_t m_BandwidthLimitMaxGrant = 0;
    uint64_t m_BandwidthLimitLastShare = 0;
    uint64_t m_BandwidthLimitActualUse = 0;
    std::atomic<bool> m_BandwidthLimitActive{false};
    bool m_BandwidthLimitFirstPeriod = false;  // under m_grantMutex
    std::string m_remoteFolder;
    uint64_t m_ownerValue64;
    DownloadTarget m_target;
};
