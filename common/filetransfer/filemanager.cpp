#include "common/filetransfer/filemanager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/errorcodes.h"
#include "common/filehelp.h"
#include "common/filetransfer/filetransferconstants.h"
#include "common/filetransfer/pathconfinement.h"
#include "common/log/log.h"
#include "common/time/customtime.h"
#include "common/time/threadspawn.h"

namespace ftc = filetransferconstants;

namespace {
const char* const kChannel = "FileManager";

uint64_t truncateToUInt64(double value) {
    if (value >= 18446744073709551616.0) return uint64_t(1) << 63;
    if (value <= 0.0) return 0;
    return uint64_t(value);
}

std::string stripTrailingSeparators(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

FileManager::FileManager(FileTransferStatusCallback callback, void* userData, bool startManagerThread)
    : m_statusCallback(callback), m_statusCallbackUserData(userData) {
    m_lastSecondTick = CustomTime::now();
    m_lastBandwidthPass = m_lastSecondTick;
    if (startManagerThread) {
        m_pThread = std::make_unique<std::thread>(ThreadSpawn<FileManager>{this, &FileManager::managerThread});
    }
}

FileManager::~FileManager() {
    m_stop = true;
    if (m_pThread) {
        if (m_pThread->joinable()) m_pThread->join();
        m_pThread.reset();
    }
    {
        std::vector<TransferPtr> active;
        {
            std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
            for (auto& entry : m_transfersByID) active.push_back(entry.second);
        }
        // Stopped outside the lock for the same reason as the ticks.
        for (auto& t : active) t->stop(ERROR_file_transfer_canceled, false);
    }
    std::map<uint16_t, TransferPtr> byID, retired;
    std::map<uint64_t, std::list<TransferPtr>> byConnection;
    std::map<std::string, TransferPtr> writers;
    std::map<std::string, std::map<uint16_t, TransferPtr>> readers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
        byID.swap(m_transfersByID);
        retired.swap(m_retiredTransfers);
        byConnection.swap(m_transfersByConnection);
        writers.swap(m_FileWriterMap);
        readers.swap(m_FileReaderMap);
    }
    // Released outside the lock: destroying a transfer joins its thread.
    byID.clear();
    retired.clear();
    byConnection.clear();
    writers.clear();
    readers.clear();
    CustomTime waited(true);
    bool warned = false;
    int polls = 0;
    while (m_transferObjectCount.load() > 0) {
        sleepMs(10);
        // Counted in polls as well, so that the warning also comes under a frozen test clock.
        if (!warned && (waited.elapsedMs() >= 5000 || ++polls >= 500)) {
            logMessage("FileManager destructor has waited more than 5 seconds for all transfers to stop",
                       LogLevel_WARNING, kChannel, 0);
            warned = true;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    m_bytesSentFinished.clear();
    m_bytesReceivedFinished.clear();
    m_bandwidthLimitVirtualServerUp.clear();
    m_bandwidthLimitVirtualServerDown.clear();
}

void FileManager::logAssert(bool ok, const char* expression, int line) {
    if (ok) return;
    // Logged below CRITICAL so the operation goes on (CRITICAL ends the process).
    logMessage(std::string("Assertion \"") + expression + "\" failed at common/filetransfer/filemanager:" +
                   std::to_string(line) + "; ",
               LogLevel_ERROR, kChannel, 0);
}

std::string FileManager::fullLocalPath(const std::string& folder, const std::string& fileName) const {
    return stripTrailingSeparators(folder) + getPathSeparator() + fileName;
}

uint16_t FileManager::sendFile(const std::string& localFolder, const std::string& fileName, uint64_t handlerID,
                               uint32_t& error, const std::string& remoteFolder) {
    return addTransfer(localFolder, fileName, handlerID, false, false, true, error, remoteFolder);
}

uint16_t FileManager::requestFile(const std::string& localFolder, const std::string& serverFileName,
                                  uint64_t handlerID, bool overwrite, bool resume, uint32_t& error,
                                  const std::string& remoteFolder) {
    if (overwrite && resume) {
        error = ERROR_overwrite_excludes_resume;
        return 0;
    }
    const size_t slash = serverFileName.rfind('/');
    if (slash == std::string::npos) {
        return addTransfer(localFolder, serverFileName, handlerID, overwrite, resume, false, error, remoteFolder);
    }
    // The folder part comes from the server's naming: it may add folders
    // below the chosen one, never leave it.
    std::string folder;
    const uint32_t err = joinConfinedFolder(localFolder, std::string_view(serverFileName).substr(0, slash + 1), folder);
    if (err != 0) {
        error = err;
        return 0;
    }
    return addTransfer(folder, serverFileName.substr(slash + 1), handlerID, overwrite, resume, false, error,
                       remoteFolder);
}

uint16_t FileManager::addTransfer(const std::string& localFolder, const std::string& fileName, uint64_t handlerID,
                                  bool overwrite, bool resume, bool upload, uint32_t& error,
                                  const std::string& remoteFolder) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    if (!isPlainFileName(fileName)) {
        error = ERROR_invalid_file_name;
        return 0;
    }
    const std::string folder = stripTrailingSeparators(localFolder);
    const std::string fullPath = fullLocalPath(folder, fileName);
    auto writerIt = m_FileWriterMap.find(fullPath);
    const bool haveFoundWriter = writerIt != m_FileWriterMap.end();
    const bool haveReaders = m_FileReaderMap.find(fullPath) != m_FileReaderMap.end();

    TransferPtr linkedWriter;
    uint64_t writerSize = 0;
    if (haveFoundWriter) {
        if (!upload) {
            error = ERROR_file_already_in_use;
            return 0;
        }
        uint32_t ignored = 0;
        linkedWriter = writerIt->second;
        writerSize = linkedWriter->getSize(ignored);
        if (writerSize == 0) {
            error = ERROR_invalid_file_size;
            return 0;
        }
    }

    DownloadTarget target;
    int flags = 0;
    std::string openPath = fullPath;
    if (upload) {
        // Non-blocking, so a pipe named as the file cannot stall the open.
        flags = O_RDONLY | O_NONBLOCK;
        // A file still being downloaded grows under its partial name.
        if (linkedWriter) openPath = linkedWriter->writePath();
    } else if (resume) {
        flags = O_WRONLY | O_APPEND;
        const std::string partial = fullPath + ftc::kPartialSuffix;
        if (pathExists(partial)) {
            // An unfinished download keeps its bytes under the partial name,
            // so that nobody takes them for the whole file: the resume goes
            // on there and gives the file its name once it is complete. A
            // partial file beside a file of the final name means that
            // replacing it was asked for (an empty one: before any byte came).
            openPath = partial;
            target.writePath = partial;
            target.finalPath = fullPath;
            target.usesPartialFile = true;
            target.replaceExisting = pathExists(fullPath);
        } else {
            // Downloads halted by earlier versions kept their bytes under the
            // final name; they go on there.
            target.writePath = fullPath;
            target.finalPath = fullPath;
        }
    } else {
        // The user's file of that name stays untouched until the download is complete.
        if (!overwrite && pathExists(fullPath)) {
            error = ERROR_file_already_exists;
            return 0;
        }
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        openPath = fullPath + ftc::kPartialSuffix;
        target.writePath = openPath;
        target.finalPath = fullPath;
        target.usesPartialFile = true;
        target.replaceExisting = overwrite;
    }
    uint32_t openError = 0;
    // A downloaded file is the user's like any other they save: its mode
    // follows their umask. The owner read and write flags of the other
    // platform's open only keep a created file from being read-only; taken
    // as an owner-only mode here they would hide every download in a shared
    // folder from the other users that the folder is shared with.
    const int fd = openFileUtf8(openPath, flags, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH, openError);
    if (fd < 0) {
        error = openError != 0 ? openError : ERROR_file_input_output_error;
        return 0;
    }
    // A transfer that cannot be set up removes the partial file only when
    // this call made it: a resume goes on in the user's partial file, whose
    // bytes would be lost with it.
    auto abandon = [&](uint32_t code) {
        ::close(fd);
        if (target.usesPartialFile && !resume) ::unlink(target.writePath.c_str());
        error = code;
        return uint16_t(0);
    };
    if (upload) {
        // Only a regular file has a length and an end: a pipe, device or
        // socket would be read for ever.
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return abandon(ERROR_file_input_output_error);
        const int current = ::fcntl(fd, F_GETFL);
        if (current != -1) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    }
    uint64_t fileLength = 0;
    if (upload || resume) {
        uint32_t lengthError = 0;
        fileLength = getFileLength(fd, lengthError);
        if (lengthError != 0) return abandon(lengthError);
    }
    uint64_t size = 0;
    uint64_t start = 0;
    if (upload) {
        size = haveFoundWriter ? writerSize : fileLength;
    } else if (resume) {
        start = fileLength;
    }

    // Find a free id before anything changes: with every id in use the
    // creation fails instead of searching for ever.
    uint16_t id = 0;
    const bool found = allocateTransferID(
        m_lastTransferID, [this](uint16_t candidate) { return m_transfersByID.count(candidate) != 0; }, id);
    if (!found) return abandon(ERROR_file_transfer_limit_reached);

    if (!upload && haveReaders) {
        std::vector<TransferPtr> readers;
        for (auto& entry : m_FileReaderMap[fullPath]) readers.push_back(entry.second);
        for (auto& r : readers) r->stop(ERROR_file_transfer_reset, false);
    }
    m_lastTransferID = id;

    std::list<TransferPtr>& connection = m_transfersByConnection[handlerID];
    auto place = connection.insert(connection.end(), TransferPtr());
    auto transfer = std::make_shared<FileTransfer>(this, size, start, 0, handlerID, id, upload, fd, fileName, folder,
                                                   place, linkedWriter, remoteFolder, 0, target);
    *place = transfer;
    m_transfersByID[id] = transfer;
    m_bytesSentFinished.emplace(handlerID, 0);
    m_bytesReceivedFinished.emplace(handlerID, 0);
    if (!upload) {
        logAssert(!haveFoundWriter, "!haveFoundWriter", __LINE__);
        m_FileWriterMap[fullPath] = transfer;
    } else {
        auto& inner = m_FileReaderMap[fullPath];
        logAssert(inner.find(id) == inner.end(), "readerIter->second.find(ftfID) == readerIter->second.end()",
                  __LINE__);
        inner[id] = transfer;
    }
    error = 0;
    return id;
}

uint32_t FileManager::removeTransfer(uint16_t clientTransferID, const std::string& /*transferKey*/) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    auto it = m_transfersByID.find(clientTransferID);
    if (it == m_transfersByID.end()) return ERROR_invalid_file_transfer_id;
    TransferPtr t = it->second;
    t->m_retiredAt = CustomTime::now();
    m_retiredTransfers[clientTransferID] = t;
    uint32_t e = 0;
    const uint64_t handlerID = t->getHandlerID(e);
    auto connIt = m_transfersByConnection.find(handlerID);
    if (connIt != m_transfersByConnection.end()) connIt->second.erase(t->getManagerHandle(e));
    const std::string path = fullLocalPath(t->getLocalPath(e), t->getFileName(e));
    const uint64_t done = t->getSizeDone(e);
    if (!t->isSender(e)) {
        auto w = m_FileWriterMap.find(path);
        logAssert(w != m_FileWriterMap.end(), "iter != m_FileWriterMap.end()", __LINE__);
        if (w != m_FileWriterMap.end()) m_FileWriterMap.erase(w);
        m_bytesReceivedFinished[handlerID] += done;
    } else {
        auto r = m_FileReaderMap.find(path);
        logAssert(r != m_FileReaderMap.end(), "iter != m_FileReaderMap.end()", __LINE__);
        if (r != m_FileReaderMap.end()) {
            logAssert(!r->second.empty(), "!iter->second.empty()", __LINE__);
            auto item = r->second.find(clientTransferID);
            logAssert(item != r->second.end(), "readerItemIter != iter->second.end()", __LINE__);
            if (item != r->second.end()) r->second.erase(item);
            if (r->second.empty()) m_FileReaderMap.erase(r);
        }
        m_bytesSentFinished[handlerID] += done;
    }
    m_transfersByID.erase(clientTransferID);
    return 0;
}

FileManager::TransferPtr FileManager::findRunningTransfer(uint16_t id, uint32_t& error) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    auto it = m_transfersByID.find(id);
    if (it == m_transfersByID.end()) {
        error = ERROR_invalid_file_transfer_id;
        return {};
    }
    error = 0;
    return it->second;
}

FileManager::TransferPtr FileManager::findTransfer(uint16_t id, uint32_t& error) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    auto it = m_transfersByID.find(id);
    if (it != m_transfersByID.end()) {
        error = 0;
        return it->second;
    }
    auto r = m_retiredTransfers.find(id);
    if (r != m_retiredTransfers.end()) {
        error = 0;
        return r->second;
    }
    error = ERROR_invalid_file_transfer_id;
    return {};
}

uint32_t FileManager::stopTransfer(uint16_t id, bool removeFile, uint32_t statusCode) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    t->stop(statusCode, removeFile);
    return 0;
}

bool FileManager::hasUnfinishedTransfer(uint16_t id) {
    uint32_t error = 0;
    return findRunningTransfer(id, error) != nullptr;
}

uint32_t FileManager::startTransfer(uint16_t id, const std::string& key, const std::string& host, uint32_t port) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    openFirstGrantPeriod(*t);
    return t->startThread(key, host, port);
}

// A new transfer used to get its first grant period from the next bandwidth
// pass, up to a grant period (200 ms) after its start: until then its loop
// moved nothing, and many small files went at a few per second, however fast
// the link. It gets its first period at once, for the rest of the running
// period: an equal share of that time's budget among the transfers of its
// direction, and of its connection's budget among that connection's (a
// whole period's when the pass is due). The running periods of the others
// are left as they are, so a start adds at most that one share to the
// traffic of the period, and a lone transfer keeps to its limit. The next
// pass counts it as saturated, as it would a new transfer: what it used of
// a part period says nothing of its demand.
void FileManager::openFirstGrantPeriod(FileTransfer& transfer) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    const uint64_t now = CustomTime::now();
    const uint64_t lastPass = m_lastBandwidthPass.load();
    const uint64_t sincePass = now >= lastPass ? now - lastPass : ftc::kGrantPeriodMs;
    const uint64_t periodLeft =
        sincePass >= ftc::kGrantPeriodMs ? ftc::kGrantPeriodMs : ftc::kGrantPeriodMs - sincePass;
    uint32_t e = 0;
    const bool sender = transfer.isSender(e);
    const uint64_t handlerID = transfer.getHandlerID(e);
    uint64_t direction = 0, connection = 0;
    for (auto& entry : m_transfersByID) {
        if (entry.second->isSender(e) != sender) continue;
        ++direction;
        if (entry.second->getHandlerID(e) == handlerID) ++connection;
    }
    const uint64_t instanceLimit = sender ? m_bandwidthLimitInstanceUp.load() : m_bandwidthLimitInstanceDown.load();
    uint64_t share = budgetOf(instanceLimit, periodLeft) / std::max<uint64_t>(direction, 1);
    const std::map<uint64_t, uint64_t>& limits =
        sender ? m_bandwidthLimitVirtualServerUp : m_bandwidthLimitVirtualServerDown;
    auto limit = limits.find(handlerID);
    if (limit != limits.end())
        share = std::min(share, budgetOf(limit->second, periodLeft) / std::max<uint64_t>(connection, 1));
    transfer.openFirstGrantPeriod(share);
}

uint32_t FileManager::setServerTransferID(uint16_t id, uint16_t serverTransferID) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    return t->setServerTransferID(serverTransferID);
}

uint32_t FileManager::setTransferSeekPosition(uint16_t id, uint64_t position) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    return t->setSeekPosition(position);
}

uint32_t FileManager::setTransferFileSize(uint16_t id, uint64_t size) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    return t->setFileSize(size);
}

uint32_t FileManager::setTransferHaltRequested(uint16_t id, bool deleteFile) {
    uint32_t error = 0;
    TransferPtr t = findRunningTransfer(id, error);
    if (!t) return error;
    return t->setHaltRequested(deleteFile);
}

#define VMX_FT_QUERY(name, type, empty, getter)                \
    type FileManager::name(uint16_t id, uint32_t& error) {     \
        TransferPtr t = findTransfer(id, error);               \
        if (!t) return empty;                                  \
        uint32_t e = 0;                                        \
        return t->getter(e);                                   \
    }
VMX_FT_QUERY(getTransferFileName, std::string, std::string(), getFileName)
VMX_FT_QUERY(getTransferFilePath, std::string, std::string(), getLocalPath)
VMX_FT_QUERY(getTransferFileSize, uint64_t, 0, getSize)
VMX_FT_QUERY(getTransferSeekPosition, uint64_t, 0, getSizeDone)
VMX_FT_QUERY(getTransferOwnerValue, uint16_t, 0, getOwnerValue)
VMX_FT_QUERY(getServerTransferID, uint16_t, 0, getServerTransferID)
VMX_FT_QUERY(isTransferSender, bool, false, isSender)
VMX_FT_QUERY(getTransferStatus, uint32_t, 0, getStatus)
VMX_FT_QUERY(getTransferCurrentSpeed, float, 0.0f, getCurrentSpeed)
VMX_FT_QUERY(getTransferAverageSpeed, float, 0.0f, getAverageSpeed)
VMX_FT_QUERY(getTransferRunTime, uint64_t, 0, getRunTime)
#undef VMX_FT_QUERY

uint32_t FileManager::setInstanceSpeedLimitUp(uint64_t bytesPerSecond) {
    m_bandwidthLimitInstanceUp = bytesPerSecond;
    return 0;
}

uint32_t FileManager::setInstanceSpeedLimitDown(uint64_t bytesPerSecond) {
    m_bandwidthLimitInstanceDown = bytesPerSecond;
    return 0;
}

uint32_t FileManager::setBandwidthLimitVirtualServerUp(uint64_t handlerID, uint64_t bytesPerSecond) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    m_bandwidthLimitVirtualServerUp[handlerID] = bytesPerSecond;
    return 0;
}

uint32_t FileManager::setBandwidthLimitVirtualServerDown(uint64_t handlerID, uint64_t bytesPerSecond) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    m_bandwidthLimitVirtualServerDown[handlerID] = bytesPerSecond;
    return 0;
}

std::pair<uint64_t, uint64_t> FileManager::getConnectionTransferStats(uint64_t handlerID, uint32_t& error) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    uint64_t down = 0;
    uint64_t up = 0;
    for (auto& t : m_transfersByConnection[handlerID]) {
        uint32_t e = 0;
        const bool sender = t->isSender(e);
        const float current = e == 0 ? t->getCurrentSpeed(e) : 0.0f;
        if (e != 0) {
            error = e;
            return {0, 0};
        }
        (sender ? up : down) += truncateToUInt64(double(current));
    }
    error = 0;
    return {down, up};
}

std::pair<uint64_t, uint64_t> FileManager::sumOneConnection(uint64_t handlerID, uint32_t& error) {
    uint64_t received = m_bytesReceivedFinished[handlerID];
    uint64_t sent = m_bytesSentFinished[handlerID];
    for (auto& t : m_transfersByConnection[handlerID]) {
        uint32_t e = 0;
        const bool sender = t->isSender(e);
        const uint64_t done = e == 0 ? t->getSizeDone(e) : 0;
        if (e != 0) {
            error = e;
            return {0, 0};
        }
        (sender ? sent : received) += done;
    }
    return {received, sent};
}

std::pair<uint64_t, uint64_t> FileManager::sumTransferStats(uint64_t handlerID, uint32_t& error) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    error = 0;
    if (handlerID != 0) return sumOneConnection(handlerID, error);
    std::pair<uint64_t, uint64_t> total{0, 0};
    std::vector<uint64_t> ids;
    for (auto& entry : m_transfersByConnection) ids.push_back(entry.first);
    for (uint64_t id : ids) {
        logAssert(id != 0, "iter->first != 0", __LINE__);
        if (id == 0) continue;
        auto one = sumOneConnection(id, error);
        if (error != 0) return {0, 0};
        total.first += one.first;
        total.second += one.second;
    }
    return total;
}

size_t FileManager::activeTransferCount() {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    return m_transfersByID.size();
}

size_t FileManager::retiredTransferCount() {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    return m_retiredTransfers.size();
}

void FileManager::managerThread() {
    if (m_stop) return;
    do {
        sleepMs(100);
        runManagerCycle();
    } while (!m_stop);
}

void FileManager::runManagerCycle() {
    const uint64_t now = CustomTime::now();
    std::vector<TransferPtr> touched;
    std::vector<TransferPtr> dropped;
    if (now - m_lastSecondTick >= 1000 || now < m_lastSecondTick) {
        m_lastSecondTick = now;
        {
            std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
            for (auto& entry : m_transfersByID) touched.push_back(entry.second);
        }
        // Ticked without the manager's lock: a time-out joins the transfer's
        // thread, and that thread may be inside a status callback that asks
        // the library (and so this manager) something.
        for (auto& t : touched) {
            t->onSecondTick(now);
            t->checkTimeout();
        }
        std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
        // Read again: transfers ended by the ticks above were retired after
        // `now`, and their age against it would wrap to almost 2^32 and drop
        // them before anyone could read how they ended.
        const uint64_t retireNow = CustomTime::now();
        for (auto it = m_retiredTransfers.begin(); it != m_retiredTransfers.end();) {
            // The tick wraps at 32 bits; the difference is taken the same way.
            const uint64_t age = (retireNow - it->second->m_retiredAt) & 0xFFFFFFFFull;
            if (age >= ftc::kRetiredKeepMs) {
                dropped.push_back(it->second);
                it = m_retiredTransfers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Released outside the lock: destroying a transfer joins its thread.
    touched.clear();
    dropped.clear();
    uint64_t elapsed;
    if (now < m_lastBandwidthPass) {
        elapsed = ftc::kGrantPeriodMs;
    } else {
        elapsed = now - m_lastBandwidthPass;
        if (elapsed < ftc::kGrantPeriodMs) return;
    }
    m_lastBandwidthPass = now;
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    bandwidthPass(elapsed);
}

uint64_t FileManager::budgetOf(uint64_t limit, uint64_t elapsedMs) {
    const double seconds = double(elapsedMs) * 0.001;
    return truncateToUInt64(double(limit) * seconds);
}

namespace {
struct GrantSets {
    FileManager::DemandList demand;
    std::vector<FileTransfer*> saturated;
    void add(FileTransfer* t, uint64_t use, uint64_t grant) {
        if (use >= grant) {
            saturated.push_back(t);
            return;
        }
        auto pos = std::upper_bound(demand.begin(), demand.end(), use,
                                    [](uint64_t u, const std::pair<uint64_t, FileTransfer*>& e) { return u < e.first; });
        demand.insert(pos, {use, t});
    }
};
}  // namespace

void FileManager::bandwidthPass(uint64_t elapsedMs) {
    std::lock_guard<std::recursive_mutex> lock(m_transferMutex);
    const uint64_t upBudget = budgetOf(m_bandwidthLimitInstanceUp.load(), elapsedMs);
    const uint64_t downBudget = budgetOf(m_bandwidthLimitInstanceDown.load(), elapsedMs);
    GrantSets up, down;
    std::map<uint64_t, GrantSets> upByConnection, downByConnection;
    for (auto& entry : m_transfersByID) {
        FileTransfer* t = entry.second.get();
        uint64_t use = 0, grant = 0;
        t->getGrantUsage(use, grant);
        if (t->takeFirstGrantPeriod()) grant = use;
        t->resetBandwidthLimits();
        uint32_t e = 0;
        const bool sender = t->isSender(e);
        const uint64_t handlerID = t->getHandlerID(e);
        (sender ? up : down).add(t, use, grant);
        (sender ? upByConnection : downByConnection)[handlerID].add(t, use, grant);
    }
    // A connection with transfers but no limit entry (every connection
    // handler sets its entries when it is created, so this is a broken
    // invariant) gets an unlimited entry, not one of 0: with 0 every transfer
    // of that connection would get share and cap 0 in this and every later
    // pass and stall until its idle time-out ended it.
    auto connectionPass = [&](std::map<uint64_t, GrantSets>& sets, std::map<uint64_t, uint64_t>& limits,
                              const char* expression, int line) {
        for (auto& entry : sets) {
            auto limit = limits.find(entry.first);
            if (limit == limits.end()) {
                // A connection that never set its limit is not limited by it.
                logAssert(false, expression, line);
                limit = limits.emplace(entry.first, ftc::kUnlimited).first;
            }
            distributeBandwidth(entry.second.demand, entry.second.saturated, budgetOf(limit->second, elapsedMs),
                                false);
        }
    };
    connectionPass(upByConnection, m_bandwidthLimitVirtualServerUp,
                   "m_bandwidthLimitVirtualServerUp.find(iter->first) != m_bandwidthLimitVirtualServerUp.end()",
                   __LINE__);
    connectionPass(downByConnection, m_bandwidthLimitVirtualServerDown,
                   "m_bandwidthLimitVirtualServerDown.find(iter->first) != m_bandwidthLimitVirtualServerDown.end()",
                   __LINE__);
    distributeBandwidth(up.demand, up.saturated, upBudget, true);
    distributeBandwidth(down.demand, down.saturated, downBudget, true);
}

void FileManager::distributeBandwidth(const DemandList& demandLimited, const std::vector<FileTransfer*>& saturated,
                                      uint64_t budget, bool openPeriod) {
    int32_t count = int32_t(demandLimited.size() + saturated.size());
    if (count == 0) return;
    uint64_t share = 0;
    uint64_t remaining = budget;
    bool filling = true;
    for (const auto& [use, t] : demandLimited) {
        if (filling) {
            if (use > share) share = remaining / uint64_t(count);
            if (use <= share) {
                t->lowerBandwidthLimits(use, truncateToUInt64(double(use) * 1.5));
                if (openPeriod) t->startGrantPeriod();
                // Both hold by construction: count covers this transfer, and
                // use <= share <= remaining.
                logAssert(count > 0, "numberTransfers > 0", __LINE__);
                logAssert(remaining >= use, "bytesAvailable >= iter->first", __LINE__);
                --count;
                remaining -= use;
                continue;
            }
            filling = false;
        }
        t->lowerBandwidthLimits(share, share);
        if (openPeriod) t->startGrantPeriod();
    }
    if (count == 0) return;
    const uint64_t each = remaining / uint64_t(count);
    for (FileTransfer* t : saturated) {
        t->lowerBandwidthLimits(each, each);
        if (openPeriod) t->startGrantPeriod();
    }
}
