// The reader on this platform: one worker thread takes read jobs from a queue
// and runs pread(2). There is no way to cancel a read once queued, so a file
// closed while a read is outstanding is parked until that read completes.
#include "client/clientlib/asio/asyncfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>

#include "client/clientlib/sound/devices/soundlog.h"

namespace {
const std::string kChannel = "asyncfile";
// Failed checks name the reader by the unit path the log readers know,
// not by the file that holds it here: this reader stands in for that unit
// and keeps its name in these lines.
const char* const kSourcePath = "client/clientlib/asio/asyncfile_windows";
}

struct AsyncFilePrivData {
    std::mutex m_Lock;
    // Held while a completion of this file is handled (its callback included)
    // and while the file is closed. Recursive, so that a close from inside the
    // file's own callback enters; a close from another thread waits until the
    // running callback has returned. Whoever closes a file must therefore not
    // hold a lock that its callback takes. Lock order: this, then m_Lock.
    std::recursive_mutex m_CallbackLock;
    bool m_Reading = false;
    bool m_Open = true;
    bool m_ClosePending = false;
    uint32_t m_CallbackDepth = 0;
    int m_Handle = -1;
    uint64_t m_Offset = 0;
    uint32_t m_Bytes = 0;
    AsyncFile::ReadCallback m_Callback;
    AsyncBufferPtr m_Buffer;
};

namespace {

class AsyncFileService {
public:
    static AsyncFileService& instance() {
        static AsyncFileService service;
        return service;
    }

    AsyncFilePrivData* open(const std::string& path) {
        auto* data = new (std::nothrow) AsyncFilePrivData();
        if (!data) {
            // Out of memory: the open fails without a record.
            soundlog::assertFailed("data", kSourcePath, __LINE__, kChannel);
            return nullptr;
        }
        data->m_Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (data->m_Handle < 0) {
            const int error = errno;
            delete data;
            soundlog::write("Could not open file " + path + " (error " + std::to_string(error) + ")",
                            soundlog::ERROR, kChannel);
            return nullptr;
        }
        return data;
    }

    AsyncFile::IoResult read(uint64_t offset, uint32_t bytes, AsyncBufferPtr buffer, AsyncFile::ReadCallback callback,
                             AsyncFilePrivData* data) {
        std::unique_lock<std::mutex> lock(data->m_Lock);
        if (data->m_Reading) return AsyncFile::IO_WASBUSY;
        if (!buffer || bytes > buffer->bufferSize()) {
            // Refused: the read would run past the caller's buffer.
            soundlog::assertFailed("bytes <= dest->bufferSize()", kSourcePath, __LINE__, kChannel);
            return AsyncFile::IO_ERROR;
        }
        data->m_Offset = offset;
        data->m_Bytes = bytes;
        data->m_Callback = std::move(callback);
        data->m_Buffer = std::move(buffer);
        data->m_Reading = true;
        lock.unlock();
        {
            std::lock_guard<std::mutex> queueLock(m_QueueLock);
            m_Queue.push_back(data);
        }
        m_QueueSignal.notify_one();
        return AsyncFile::IO_OK;
    }

    // True: the caller deletes the record now. From another thread it waits
    // for a running callback of the file to return; from inside that callback
    // the worker finishes the close once the callback has returned.
    bool close(AsyncFilePrivData* data) {
        std::lock_guard<std::recursive_mutex> callbackLock(data->m_CallbackLock);
        std::lock_guard<std::mutex> lock(data->m_Lock);
        return closeLocked(data);
    }

private:
    AsyncFileService() : m_Thread([this] { workerThread(); }) {}

    ~AsyncFileService() {
        {
            std::lock_guard<std::mutex> queueLock(m_QueueLock);
            m_Queue.push_back(nullptr);  // the stop request
        }
        m_QueueSignal.notify_one();
        if (m_Thread.joinable()) m_Thread.join();
    }

    void workerThread() {
        bool stopAsked = false;
        for (;;) {
            AsyncFilePrivData* job;
            {
                std::unique_lock<std::mutex> queueLock(m_QueueLock);
                m_QueueSignal.wait(queueLock, [this] { return !m_Queue.empty(); });
                job = m_Queue.front();
                m_Queue.pop_front();
            }
            if (!job) {
                stopAsked = true;
            } else {
                runRead(job);
                if (m_DeleteLater) {
                    delete m_DeleteLater;
                    m_DeleteLater = nullptr;
                }
            }
            if (stopAsked) {
                std::shared_lock<std::shared_mutex> serviceLock(m_ClosingLock);
                std::lock_guard<std::mutex> queueLock(m_QueueLock);
                if (m_ClosingFiles.empty() || m_Queue.empty()) return;
            }
        }
    }

    void runRead(AsyncFilePrivData* data) {
        uint8_t* target;
        uint64_t offset;
        uint32_t bytes;
        int fd;
        {
            std::lock_guard<std::mutex> lock(data->m_Lock);
            // The buffer reference stays in the record until the completion is handled.
            target = data->m_Buffer ? data->m_Buffer->writableData() : nullptr;
            offset = data->m_Offset;
            bytes = data->m_Bytes;
            fd = data->m_Handle;
        }
        uint32_t done = 0;
        bool success = true;
        while (done < bytes) {
            ssize_t n = ::pread(fd, target + done, bytes - done, off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                success = false;
                break;
            }
            if (n == 0) break;
            done += uint32_t(n);
        }
        // A read that starts at or beyond the end brings nothing: a failure, as
        // the system reports it for an end-of-file read.
        if (bytes > 0 && done == 0) success = false;
        onIoCompleted(success, data, done);
    }

    bool closeLocked(AsyncFilePrivData* data) {
        if (data->m_CallbackDepth > 0) {
            data->m_ClosePending = true;
            return false;
        }
        if (!data->m_Reading) {
            ::close(data->m_Handle);
            data->m_Handle = -1;
            return true;
        }
        // No way to cancel a queued pread: park the file until it completes,
        // keeping the buffer the read writes into.
        data->m_Open = false;
        data->m_Callback = nullptr;
        std::unique_lock<std::shared_mutex> serviceLock(m_ClosingLock);
        m_ClosingFiles.insert(data);
        return false;
    }

    void onIoCompleted(bool success, AsyncFilePrivData* data, uint32_t bytes) {
        // Only the worker runs completions, so callbacks of one file never
        // overlap. Once the callback lock is released, the record may be
        // deleted by a close on another thread: nothing of it is touched after.
        std::unique_lock<std::recursive_mutex> callbackLock(data->m_CallbackLock);
        AsyncFile::ReadCallback callback;
        AsyncBufferPtr buffer;
        bool parked = false;
        {
            std::lock_guard<std::mutex> lock(data->m_Lock);
            parked = !data->m_Open;
            if (parked) {
                ::close(data->m_Handle);
                data->m_Handle = -1;
                {
                    std::unique_lock<std::shared_mutex> serviceLock(m_ClosingLock);
                    m_ClosingFiles.erase(data);
                }
                data->m_Buffer.reset();
                data->m_Reading = false;
            } else {
                data->m_Reading = false;
                callback = std::move(data->m_Callback);
                data->m_Callback = nullptr;
                buffer = std::move(data->m_Buffer);
                data->m_Buffer.reset();
                ++data->m_CallbackDepth;
            }
        }
        if (parked) {
            deleteAfter(data);
            return;
        }
        try {
            if (callback) callback(success, bytes, buffer);
        } catch (...) {
        }
        callback = nullptr;
        buffer.reset();
        bool deleteRecord = false;
        {
            std::lock_guard<std::mutex> lock(data->m_Lock);
            --data->m_CallbackDepth;
            if (data->m_CallbackDepth == 0 && data->m_ClosePending) {
                data->m_ClosePending = false;
                deleteRecord = closeLocked(data);
            }
        }
        if (deleteRecord) deleteAfter(data);
    }

    // Deleted by the worker once the completion has returned.
    void deleteAfter(AsyncFilePrivData* data) { m_DeleteLater = data; }

    std::mutex m_QueueLock;
    std::condition_variable m_QueueSignal;
    std::deque<AsyncFilePrivData*> m_Queue;
    std::shared_mutex m_ClosingLock;
    std::set<AsyncFilePrivData*> m_ClosingFiles;
    AsyncFilePrivData* m_DeleteLater = nullptr;  // worker thread only
    std::thread m_Thread;  // last: starts once everything above exists
};

}  // namespace

AsyncFile::AsyncFile(const std::string& path, uint32_t) { m_PrivData = AsyncFileService::instance().open(path); }

AsyncFile::~AsyncFile() {
    if (m_PrivData && AsyncFileService::instance().close(m_PrivData)) delete m_PrivData;
}

AsyncFile::IoResult AsyncFile::read(uint64_t offset, uint32_t bytes, AsyncBufferPtr dest, ReadCallback callback) {
    if (!m_PrivData) {
        soundlog::assertFailed("m_PrivData", kSourcePath, __LINE__, kChannel);
        return IO_ERROR;
    }
    return AsyncFileService::instance().read(offset, bytes, std::move(dest), std::move(callback), m_PrivData);
}
