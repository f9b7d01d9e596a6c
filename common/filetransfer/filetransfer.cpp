#include "common/filetransfer/filetransfer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/errorcodes.h"
#include "common/filehelp.h"
#include "common/filetransfer/filemanager.h"
#include "common/filetransfer/filetransferconstants.h"
#include "common/filetransfer/noreplacemove.h"
#include "common/log/log.h"
#include "common/time/customtime.h"
#include "common/time/threadspawn.h"

namespace va = Vocamesh3Accounting;
namespace ftc = filetransferconstants;

namespace {
const char* const kChannel = "FileTransfer";
// Sentinel of connectAndSendKey: the transfer was stopped while connecting.
constexpr uint32_t kStoppedMeanwhile = 0xFFFFFFFFu;

// How long a loop has waited without moving a byte. The tick wraps at 32
// bits (every 49.7 days of uptime); the plain difference then came out near
// 2^64, and every transfer that happened to be waiting for its socket at the
// wrap ended at once with a connection time-out. Taken modulo the tick's
// range, the wait goes on across the wrap.
uint64_t idleMs(const CustomTime& since) { return (CustomTime::now() - since.stamp()) & 0xFFFFFFFFull; }

bool writeAll(int fd, const uint8_t* data, size_t count, int& err) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        count -= size_t(n);
    }
    return true;
}

uint32_t writeErrorCode(int err) {
    if (err == ENOSPC || err == EDQUOT) return ERROR_no_space_left_on_device_disk_full;
    if (err == EFBIG) return ERROR_file_exceeds_file_system_s_maximum_file_size;
    return ERROR_file_input_output_error;
}
}  // namespace

FileTransfer::FileTransfer(FileManager* manager, uint64_t size, uint64_t sizeDone, uint16_t ownerValue,
                           uint64_t handlerID, uint16_t clientTransferID, bool isSender, int fileHandle,
                           const std::string& fileName, const std::string& localPath,
                           FileTransferHandle managerHandle, std::shared_ptr<FileTransfer> linkedWriter,
                           const std::string& remoteFolder, uint64_t ownerValue64, DownloadTarget target)
    : m_pFileManager(manager),
      m_fileHandle(fileHandle),
      m_isSender(isSender),
      m_size(size),
      m_sizeDone(sizeDone),
      m_ownerValue(ownerValue),
      m_handlerID(handlerID),
      m_clientTransferID(clientTransferID),
      m_fileName(fileName),
      m_localPath(localPath),
      m_managerHandle(managerHandle),
      m_linkedWriter(std::move(linkedWriter)),
      m_pBandwidthCalculator(
          std::make_unique<BandwidthCalculator>(ftc::kHistorySeconds, CustomTime::now(), sizeDone, 0)),
      m_remoteFolder(remoteFolder),
      m_ownerValue64(ownerValue64),
      m_target(std::move(target)) {
    if (m_pFileManager != nullptr) m_pFileManager->transferCreated();
}

FileTransfer::~FileTransfer() {
    m_stop = true;
    if (m_pTransferThread) {
        if (m_pTransferThread->joinable()) {
            if (m_pTransferThread->get_id() == std::this_thread::get_id()) {
                m_pTransferThread->detach();
            } else {
                m_pTransferThread->join();
            }
        }
        m_pTransferThread.reset();
    }
    // A transfer that was never stopped still owns its descriptors.
    closeSocket();
    if (m_fileHandle >= 0) ::close(m_fileHandle);
    m_pBandwidthCalculator.reset();
    m_linkedWriter.reset();
    if (m_pFileManager != nullptr) m_pFileManager->transferDestroyed();
}

void FileTransfer::logAssert(bool ok, const char* expression, int line) {
    if (ok) return;
    // Logged below CRITICAL: the transfer goes on, and a CRITICAL line would end the process.
    logMessage(std::string("Assertion \"") + expression + "\" failed at common/filetransfer/filetransfer:" +
                   std::to_string(line) + "; ",
               LogLevel_ERROR, kChannel, m_handlerID);
}

uint32_t FileTransfer::startThread(const std::string& key, const std::string& host, uint32_t port) {
    std::lock_guard<std::recursive_mutex> lock(m_stopMutex);
    // m_stop first: once it is set, a stop on another thread may be
    // releasing the thread handle without this lock.
    if (m_stop || m_pTransferThread) return ERROR_invalid_parameter;
    // The key comes from the server's start notification: a shorter one
    // would have the first 32 bytes sent read past its end.
    if (key.size() < ftc::kTransferKeyLength) return ERROR_invalid_parameter;
    m_transferKey = key;
    m_host = host;
    m_port = port;
    m_pTransferThread = std::make_unique<std::thread>(ThreadSpawn<FileTransfer>{this, &FileTransfer::run});
    return 0;
}

void FileTransfer::closeSocket() {
    std::lock_guard<std::mutex> lock(m_socketMutex);
    va::SocketHandle s = m_networkSocket.exchange(va::kInvalidSocket);
    if (s != va::kInvalidSocket) va::closeSocket(s);
}

void FileTransfer::run() {
    // startThread still holds this lock while it stores the thread handle,
    // which stop() may read once this thread stops itself.
    { std::lock_guard<std::recursive_mutex> lock(m_stopMutex); }
    m_transferThreadID = currentThreadId();
    const uint32_t err = connectAndSendKey();
    if (err == kStoppedMeanwhile) return;
    if (err != 0) {
        stop(err, false);
        return;
    }
    if (m_isSender) {
        uploadLoop();
    } else {
        downloadLoop();
    }
}

uint32_t FileTransfer::connectAndSendKey() {
    va::SocketHandle s = va::kInvalidSocket;
    if (!va::createSocket(va::kFamilyIPv4, va::kSocketStream, s)) {
        logMessage("socket() failed", LogLevel_ERROR, kChannel, m_handlerID);
        return ERROR_could_not_open_file_transfer_connection;
    }
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        m_networkSocket = s;
    }
    if (m_stop) return kStoppedMeanwhile;
    va::setReceiveBufferSize(s, int(ftc::kReceiveBufferBytes));
    va::setReuseAddress(s);
    // Non-blocking before the connect, not after the key: the connect and
    // the key are waited for in short slices so that a stop is noticed at
    // once; a blocking connect could hold a stop (and the quit that waits
    // for it) for as long as the system's connect time-out.
    va::setSocketNoneBlocking(s);

    const std::string failedText =
        "Failed to open filetransfer tcp connection to " + m_host + ":" + std::to_string(m_port);
    auto failConnect = [&]() {
        logMessage(failedText, LogLevel_ERROR, kChannel, m_handlerID);
        closeSocket();
        return ERROR_could_not_open_file_transfer_connection;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(m_port));
    if (m_port == 0 || m_port > 65535 || ::inet_pton(AF_INET, m_host.c_str(), &addr.sin_addr) != 1) {
        return failConnect();
    }
    bool connected = false;
    if (!va::socketConnect(s, std::string(reinterpret_cast<const char*>(&addr), sizeof addr), connected)) {
        return failConnect();
    }
    // Waited in short slices so that a stop is noticed; counted in slices, not
    // on the tick, so the bound holds under any clock.
    for (int waited = 0; !connected; waited += 100) {
        if (m_stop) return kStoppedMeanwhile;
        if (waited >= ftc::kConnectTimeoutMs) return failConnect();
        short rev = 0;
        va::WaitResult w = va::waitSocket(s, POLLOUT, 100, &rev);
        if (w == va::WaitResult::Error) return failConnect();
        if (w == va::WaitResult::Ready) {
            int connectErr = 0;
            if (!va::socketConnectResult(s, connectErr)) return failConnect();
            connected = true;
        }
    }

    const size_t keyLength = ftc::kTransferKeyLength;
    size_t offset = 0;
    CustomTime idle(true);
    int slices = 0;
    while (offset < keyLength) {
        if (m_stop) return kStoppedMeanwhile;
        size_t sent = 0;
        bool wouldBlock = false;
        if (!va::socketSend(s, m_transferKey.data() + offset, keyLength - offset, sent, wouldBlock)) {
            if (!wouldBlock) {
                logMessage("Failed to send filetransfer transfer key to server", LogLevel_ERROR, kChannel,
                           m_handlerID);
                closeSocket();
                return ERROR_could_not_open_file_transfer_connection;
            }
            if (++slices * 100 > ftc::kConnectTimeoutMs) {
                logMessage("Failed to send filetransfer transfer key to server", LogLevel_ERROR, kChannel,
                           m_handlerID);
                closeSocket();
                return ERROR_could_not_open_file_transfer_connection;
            }
            va::waitSocket(s, POLLOUT, 100);
            continue;
        }
        offset += sent;
    }
    return 0;
}

bool FileTransfer::takeCredit(LoopState& st) {
    if (m_secondTick.exchange(false)) {
        if (st.tickCounter <= 1) {
            st.chunk /= 8;
        } else if (st.tickCounter == 2) {
            st.chunk /= 4;
        } else if (st.tickCounter <= 4) {
            st.chunk /= 2;
        }
        if (st.chunk < ftc::kMinChunk) st.chunk = ftc::kMinChunk;
        st.tickCounter = 0;
        st.growthCounter = 0;
    } else if (st.growthCounter >= 16) {
        st.chunk = std::min<uint32_t>(st.chunk * 2, ftc::kMaxChunk);
        st.growthCounter = 0;
    }
    ++st.tickCounter;
    ++st.growthCounter;
    if (st.credit < st.chunk && (m_BandwidthLimitActive || st.lastTakeFull)) {
        std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
        logAssert(m_BandwidthLimitMaxGrant >= m_BandwidthLimitActualUse,
                  "m_BandwidthLimitMaxGrant >= m_BandwidthLimitActualUse", __LINE__);
        const uint64_t want = uint64_t(st.chunk) * 2;
        const uint64_t available = m_BandwidthLimitMaxGrant > m_BandwidthLimitActualUse
                                       ? m_BandwidthLimitMaxGrant - m_BandwidthLimitActualUse
                                       : 0;
        const uint64_t take = want <= available ? want : available;
        st.lastTakeFull = want <= available;
        st.credit += take;
        m_BandwidthLimitActualUse += take;
    }
    if (st.credit == 0) {
        sleepMs(20);
        return false;
    }
    if (st.credit < st.chunk) {
        st.chunk = uint32_t(st.credit);
        st.credit = 0;
    } else {
        st.credit -= st.chunk;
    }
    return true;
}

void FileTransfer::reportStatus(uint32_t code) {
    if (m_pFileManager == nullptr) return;
    FileTransferStatusCallback cb = m_pFileManager->statusCallback();
    if (cb == nullptr || m_pFileManager->isShuttingDown()) return;
    const std::string text = errorCodeToMessage(code);
    cb(m_pFileManager->statusCallbackUserData(), m_clientTransferID.load(), code, text.c_str(), 0, m_handlerID,
       m_ownerValue, m_serverTransferID.load());
}

// Failures inside the loops stop the transfer at once with their own code:
// a full disk (0x80c), a file beyond the file system's limit (0x80d), a local
// read or write error (0x804), a connection the server closed before the end
// (0x813), a lost or reset connection (0x80f) and 60 s without progress
// (0x80e). Ending the thread silently and leaving the report to the
// once-a-second time-out check would show every one of them, a minute later,
// as a connection time-out; a full disk reported so is plainly wrong.
void FileTransfer::uploadLoop() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        logAssert(m_sizeDone <= m_size, "m_sizeDone <= m_size", __LINE__);
        uint32_t expected = kCreated;
        m_status.compare_exchange_strong(expected, kRunning);
    }
    if (m_stop) return;
    const va::SocketHandle sock = m_networkSocket.load();
    LoopState st;
    CustomTime idle(true);
    uint8_t buffer[ftc::kMaxChunk];
    for (;;) {
        uint64_t done;
        {
            std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
            done = m_sizeDone;
        }
        if (done == m_size) {
            // Only a clean hand-over of the last bytes counts as complete.
            if (::shutdown(sock, SHUT_WR) != 0) {
                stop(ERROR_lost_file_transfer_connection, false);
                return;
            }
            uint32_t code = ERROR_file_transfer_complete;
            waitForPeerClose(code);
            stop(code, false);
            return;
        }
        if (!takeCredit(st)) {
            if (m_stop) return;
            continue;
        }
        ssize_t readBytes;
        do {
            readBytes = ::read(m_fileHandle, buffer, st.chunk);
        } while (readBytes < 0 && errno == EINTR);
        if (readBytes < 0) {
            stop(ERROR_file_input_output_error, false);
            return;
        }
        if (readBytes > 0) {
            uint64_t toSend = uint64_t(readBytes);
            if (done + toSend > m_size) {
                logAssert(done <= m_size, "m_sizeDone <= m_size", __LINE__);
                toSend = m_size - done;
                reportStatus(ERROR_file_exceeds_supplied_file_size);
            }
            size_t offset = 0;
            while (toSend > 0) {
                if (m_stop) return;
                short rev = 0;
                va::WaitResult w = va::waitSocket(sock, POLLOUT, 100, &rev);
                if (w == va::WaitResult::Error) {
                    logMessage(std::string("select() failed ") + std::strerror(errno), LogLevel_ERROR, kChannel,
                               m_handlerID);
                    stop(ERROR_lost_file_transfer_connection, false);
                    return;
                }
                if (w == va::WaitResult::Ready) {
                    if ((rev & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                        stop(ERROR_lost_file_transfer_connection, false);
                        return;
                    }
                    idle.restart();
                    size_t sent = 0;
                    bool wouldBlock = false;
                    if (!va::socketSend(sock, buffer + offset, size_t(toSend), sent, wouldBlock)) {
                        if (wouldBlock) continue;
                        stop(ERROR_lost_file_transfer_connection, false);
                        return;
                    }
                    if (sent == 0) {
                        stop(ERROR_lost_file_transfer_connection, false);
                        return;
                    }
                    logAssert(sent <= toSend, "sentBytes <= readBytes", __LINE__);
                    toSend -= sent;
                    offset += sent;
                    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
                    m_sizeDone += sent;
                    done = m_sizeDone;
                    logAssert(m_sizeDone <= m_size, "m_sizeDone <= m_size", __LINE__);
                } else if (idleMs(idle) > ftc::kIdleTimeoutMs) {
                    stop(ERROR_file_transfer_connection_timeout, false);
                    return;
                }
            }
            // Bytes read beyond the announced size were never sent; the file
            // position does not matter any more since done reached size.
        } else {
            uint32_t ignored = 0;
            if (!m_linkedWriter || m_linkedWriter->getStatus(ignored) == kStopped) {
                stop(ERROR_invalid_file_size, false);
                return;
            }
            sleepMs(200);
        }
        if (m_stop) return;
    }
}

void FileTransfer::waitForPeerClose(uint32_t& completionCode) {
    const va::SocketHandle sock = m_networkSocket.load();
    for (int i = 0; i < 51 && !m_stop; ++i) {
        short rev = 0;
        va::WaitResult w = va::waitSocket(sock, POLLIN, 100, &rev);
        if (w == va::WaitResult::Error) return;
        if (w == va::WaitResult::Timeout) continue;
        // A reset instead of an orderly close means the peer may not have
        // taken every byte: look without reading.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
            completionCode = ERROR_lost_file_transfer_connection;
            return;
        }
        if ((rev & POLLIN) != 0) {
            char probe;
            ssize_t n = ::recv(sock, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                completionCode = ERROR_lost_file_transfer_connection;
            }
        }
        return;
    }
}

void FileTransfer::downloadLoop() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        uint32_t expected = kCreated;
        m_status.compare_exchange_strong(expected, kRunning);
    }
    if (m_stop) return;
    const va::SocketHandle sock = m_networkSocket.load();
    LoopState st;
    CustomTime idle(true);
    uint8_t buffer[ftc::kMaxChunk];
    for (;;) {
        uint64_t done;
        {
            std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
            done = m_sizeDone;
        }
        const uint64_t size = m_size.load();
        if (done == size) {
            stop(ERROR_file_transfer_complete, false);
            return;
        }
        if (done > size) {
            // The server announced less than the part we already hold.
            logAssert(false, "m_size > m_sizeDone", __LINE__);
            stop(ERROR_invalid_file_size, false);
            return;
        }
        if (!takeCredit(st)) {
            if (m_stop) return;
            continue;
        }
        short rev = 0;
        va::WaitResult w = va::waitSocket(sock, POLLIN, 100, &rev);
        if (w == va::WaitResult::Error) {
            logMessage(std::string("select() failed ") + std::strerror(errno), LogLevel_ERROR, kChannel,
                       m_handlerID);
            stop(ERROR_lost_file_transfer_connection, false);
            return;
        }
        if (w == va::WaitResult::Ready) {
            if ((rev & POLLIN) == 0) {
                stop(ERROR_lost_file_transfer_connection, false);
                return;
            }
            idle.restart();
            size_t received = 0;
            bool closed = false;
            bool wouldBlock = false;
            if (!va::socketReceive(sock, buffer, st.chunk, received, closed, wouldBlock)) {
                if (wouldBlock) continue;
                // An orderly close before the last byte is an interruption by
                // the server; anything else is a lost connection.
                stop(closed ? ERROR_file_transfer_interrupted : ERROR_lost_file_transfer_connection, false);
                return;
            }
            uint64_t count = received;
            if (done + count > size) {
                count = size - done;
                reportStatus(ERROR_file_exceeds_supplied_file_size);
            }
            int writeErr = 0;
            if (!writeAll(m_fileHandle, buffer, size_t(count), writeErr)) {
                stop(writeErrorCode(writeErr), false);
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
            m_sizeDone += count;
            logAssert(m_sizeDone <= m_size, "m_sizeDone <= m_size", __LINE__);
        } else if (idleMs(idle) > ftc::kIdleTimeoutMs) {
            stop(ERROR_file_transfer_connection_timeout, false);
            return;
        }
        if (m_stop) return;
    }
}

void FileTransfer::finishDownloadFile(uint32_t& code, bool removeFile) {
    uint64_t done;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        done = m_sizeDone;
    }
    const std::string& path = m_target.writePath;
    if (path.empty()) return;
    // Only a file this download made is removed for want of a byte: a resume
    // written straight into the file under its final name continues the
    // user's file, which holds what an earlier run fetched even when this
    // run received nothing.
    if (code != ERROR_file_transfer_complete && done == 0 && m_target.usesPartialFile) {
        // A download that is to replace an existing file keeps its empty
        // partial file when stopped before its first byte: beside the
        // user's file it tells a later resume that the file there is to be
        // replaced, not continued.
        struct stat st;
        const bool marksReplace =
            !removeFile && m_target.replaceExisting && ::stat(m_target.finalPath.c_str(), &st) == 0;
        if (!marksReplace) removeFile = true;
    }
    if (removeFile) {
        if (!removePathUtf8(path)) {
            logMessage("Failed to remove " + path, LogLevel_WARNING, kChannel, m_handlerID);
        }
        return;
    }
    if (!m_target.usesPartialFile) return;
    if (code == ERROR_file_transfer_complete) {
        int err = 0;
        if (m_target.replaceExisting) {
            if (::rename(path.c_str(), m_target.finalPath.c_str()) != 0) err = errno;
        } else {
            // A download that was not to replace a file never does, also on
            // file systems that refuse the kernel's no-replace rename: there
            // a plain rename failed every download (0x804) and left only the
            // partial file.
            const noreplacemove::Result moved = noreplacemove::moveWithoutReplacing(path, m_target.finalPath);
            err = moved.error;
            if (moved.partialLeft) {
                logMessage("Failed to remove " + path, LogLevel_WARNING, kChannel, m_handlerID);
            }
        }
        if (err != 0) {
            logMessage("Failed to move " + path + " to " + m_target.finalPath + ": " + std::strerror(err),
                       LogLevel_WARNING, kChannel, m_handlerID);
            code = err == EEXIST ? ERROR_file_already_exists : ERROR_file_input_output_error;
        }
        return;
    }
    // An unfinished download keeps its partial name, where a resume of the
    // same file continues it: under the final name a user would take the
    // part for the whole file.
}

void FileTransfer::stop(uint32_t statusCode, bool removeFile) {
    m_status = kStopped;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stopMutex);
        if (m_stop) return;
        m_stop = true;
    }
    if (m_pTransferThread && m_pTransferThread->get_id() != std::this_thread::get_id()) {
        {
            // Wakes a wait of the transfer thread at once.
            std::lock_guard<std::mutex> lock(m_socketMutex);
            const va::SocketHandle s = m_networkSocket.load();
            if (s != va::kInvalidSocket) ::shutdown(s, SHUT_RDWR);
        }
        if (m_pTransferThread->joinable()) m_pTransferThread->join();
        m_pTransferThread.reset();
    }
    // A halt asks to delete an unfinished file: a download whose last byte
    // arrived before the server acted on the halt is complete and kept.
    if (m_haltRequested && m_deleteOnHalt && statusCode != ERROR_file_transfer_complete) removeFile = true;
    closeSocket();
    const uint16_t id = m_clientTransferID.load();
    if (id == 0) return;
    if (m_fileHandle >= 0) {
        ::close(m_fileHandle);
        m_fileHandle = -1;
    }
    uint32_t code = statusCode;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        m_pBandwidthCalculator->update(CustomTime::now(), m_sizeDone, 0, true);
    }
    {
        // The partial file goes (or is renamed) before the transfer leaves the
        // manager's tables, so a new download of the same path cannot lose
        // its fresh file; both happen under the manager's lock, so an upload
        // linked to this download always finds the file where the tables say.
        std::unique_lock<std::recursive_mutex> managerLock;
        if (m_pFileManager != nullptr) {
            managerLock = std::unique_lock<std::recursive_mutex>(m_pFileManager->tableMutex());
        }
        if (!m_isSender) finishDownloadFile(code, removeFile);
        if (m_pFileManager != nullptr) m_pFileManager->removeTransfer(id, m_transferKey);
    }
    if (code != 0) reportStatus(code);
    m_clientTransferID = 0;
}

uint32_t FileTransfer::setServerTransferID(uint16_t id) {
    uint16_t expected = 0;
    if (!m_serverTransferID.compare_exchange_strong(expected, id)) return ERROR_invalid_parameter;
    return 0;
}

uint32_t FileTransfer::setSeekPosition(uint64_t position) {
    if (!m_isSender || position > m_size) return ERROR_invalid_file_size;
    // Once the loop reads the file, moving its position (or the byte count
    // behind the statistics) would corrupt what is sent. The stop lock is
    // held throughout so that a concurrent stop cannot close the file (and
    // its descriptor number be reused) between the check and the seek.
    std::lock_guard<std::recursive_mutex> stopLock(m_stopMutex);
    if (m_stop || m_pTransferThread) return ERROR_invalid_parameter;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    if (m_fileHandle < 0) return ERROR_invalid_file_size;
    const off_t reached = ::lseek(m_fileHandle, off_t(position), SEEK_SET);
    if (reached < 0 || uint64_t(reached) != position) return ERROR_file_input_output_error;
    m_sizeDone = position;
    return m_pBandwidthCalculator->setStartCounters(position, 0);
}

uint32_t FileTransfer::setFileSize(uint64_t size) {
    uint64_t expected = 0;
    if (!m_size.compare_exchange_strong(expected, size)) return ERROR_invalid_parameter;
    return 0;
}

uint32_t FileTransfer::setHaltRequested(bool deleteFile) {
    m_deleteOnHalt = deleteFile;
    m_haltRequested = true;
    return 0;
}

void FileTransfer::onSecondTick(uint64_t now) {
    m_secondTick = true;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_pBandwidthCalculator->update(now, m_sizeDone, 0, false);
}

void FileTransfer::checkTimeout() {
    bool timedOut;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        timedOut = m_pBandwidthCalculator->getBandwidth(ftc::kHistorySeconds) == 0.0f &&
                   m_pBandwidthCalculator->getElapsedTime() >= ftc::kIdleTimeoutMs;
    }
    if (timedOut) stop(ERROR_file_transfer_connection_timeout, false);
}

void FileTransfer::resetBandwidthLimits() {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    m_BandwidthLimitShare = ftc::kUnlimited;
    m_BandwidthLimitCap = ftc::kUnlimited;
}

void FileTransfer::lowerBandwidthLimits(uint64_t share, uint64_t cap) {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    m_BandwidthLimitShare = std::min(m_BandwidthLimitShare, share);
    m_BandwidthLimitCap = std::min(m_BandwidthLimitCap, cap);
}

void FileTransfer::startGrantPeriod() {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    const uint64_t carry = m_BandwidthLimitActualUse > m_BandwidthLimitLastShare
                               ? m_BandwidthLimitActualUse - m_BandwidthLimitLastShare
                               : 0;
    m_BandwidthLimitLastShare = m_BandwidthLimitShare;
    m_BandwidthLimitMaxGrant = m_BandwidthLimitCap > carry ? m_BandwidthLimitCap - carry : 0;
    m_BandwidthLimitActualUse = 0;
    m_BandwidthLimitActive = true;
}

void FileTransfer::openFirstGrantPeriod(uint64_t share) {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    // Only a transfer no pass has seen: a later start (there is none) would
    // otherwise hand out a second period within one.
    if (m_BandwidthLimitActive) return;
    m_BandwidthLimitShare = share;
    m_BandwidthLimitCap = share;
    startGrantPeriod();
    m_BandwidthLimitFirstPeriod = true;
}

bool FileTransfer::takeFirstGrantPeriod() {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    return std::exchange(m_BandwidthLimitFirstPeriod, false);
}

void FileTransfer::getGrantUsage(uint64_t& actualUse, uint64_t& maxGrant) {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    actualUse = m_BandwidthLimitActualUse;
    maxGrant = m_BandwidthLimitMaxGrant;
}

void FileTransfer::addGrantUseForTesting(uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    m_BandwidthLimitActualUse += bytes;
}

void FileTransfer::getBandwidthLimits(uint64_t& share, uint64_t& cap) {
    std::lock_guard<std::recursive_mutex> lock(m_grantMutex);
    share = m_BandwidthLimitShare;
    cap = m_BandwidthLimitCap;
}

uint64_t FileTransfer::getSize(uint32_t& error) const {
    error = 0;
    return m_size.load();
}
bool FileTransfer::isSender(uint32_t& error) const {
    error = 0;
    return m_isSender;
}
uint64_t FileTransfer::getHandlerID(uint32_t& error) const {
    error = 0;
    return m_handlerID;
}
uint16_t FileTransfer::getServerTransferID(uint32_t& error) const {
    error = 0;
    return m_serverTransferID.load();
}
uint16_t FileTransfer::getOwnerValue(uint32_t& error) const {
    error = 0;
    return m_ownerValue;
}
FileTransferHandle FileTransfer::getManagerHandle(uint32_t& error) const {
    error = 0;
    return m_managerHandle;
}
std::string FileTransfer::getFileName(uint32_t& error) const {
    error = 0;
    return m_fileName;
}
std::string FileTransfer::getLocalPath(uint32_t& error) const {
    error = 0;
    return m_localPath;
}
uint64_t FileTransfer::getSizeDone(uint32_t& error) const {
    error = 0;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_sizeDone;
}
uint32_t FileTransfer::getStatus(uint32_t& error) const {
    error = 0;
    return m_status.load();
}
float FileTransfer::getCurrentSpeed(uint32_t& error) const {
    error = 0;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_pBandwidthCalculator->getBandwidth(ftc::kCurrentSpeedSeconds);
}
float FileTransfer::getAverageSpeed(uint32_t& error) const {
    error = 0;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_pBandwidthCalculator->getAverageBandwidth();
}
uint64_t FileTransfer::getRunTime(uint32_t& error) const {
    error = 0;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_pBandwidthCalculator->getElapsedTime();
}
