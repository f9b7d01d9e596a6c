/*
 * Serves file transfers to test clients over loopback TCP, with faults switched on per key. One
 * thread accepts connections and gives each its own thread, which reads a fixed-length key, looks
 * up the job registered under it and then sends or receives the raw bytes. A job therefore has to
 * be added before its client presents the key. Jobs, records, counters and the list of open
 * sockets share one mutex, and record changes wake whoever waits for a transfer to finish.
 * Stopping sets a flag that the loops poll, then shuts the sockets down so that blocked threads
 * return and can be joined.
 */
#include "filetransferendpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vmx::loopback {

namespace {
constexpr size_t kKeyLength = 32;
// Generous: a client on a loaded machine (or under a sanitizer) may be slow
// to send its key, and a refused key would look like a client fault.
constexpr int kKeyDeadlineMs = 10000;

// Steady time does not jump when the wall clock is set, so deadlines and the record's byte times
// can be subtracted from each other.
uint64_t steadyMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void sleepFor(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads exactly count bytes unless the deadline passes or the peer ends.
bool readExactly(int fd, char* out, size_t count, int deadlineMs) {
    // The deadline covers the whole read, not each piece: a peer that trickles single bytes does
    // not extend it. After a signal the loop polls again with only the time that is left.
    const uint64_t end = steadyMs() + uint64_t(deadlineMs);
    size_t got = 0;
    while (got < count) {
        const uint64_t now = steadyMs();
        if (now >= end) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, int(end - now));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = ::recv(fd, out + got, count - got, 0);
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

bool sendAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the whole process. A send may take only part of the data,
        // hence the loop.
        ssize_t n = ::send(fd, data, count, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        count -= size_t(n);
    }
    return true;
}
}  // namespace

FileTransferEndpoint::FileTransferEndpoint() = default;

FileTransferEndpoint::~FileTransferEndpoint() { stop(); }

// The kernel picks the port (bind to 0) and getsockname reads it back before the accept thread
// starts, so port() is valid as soon as this returns.
void FileTransferEndpoint::start() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) throw std::runtime_error("file-transfer endpoint: socket failed");
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 16) != 0) {
        ::close(m_listenFd);
        // Back to -1 so that stop(), which also runs from the destructor, does not close the same
        // descriptor number a second time.
        m_listenFd = -1;
        throw std::runtime_error("file-transfer endpoint: bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// Only the first call does the work; the destructor's call after an explicit stop() returns at
// once. The flag is never cleared, so an endpoint that was stopped cannot accept again.
void FileTransferEndpoint::stop() {
    if (m_stop.exchange(true)) return;
    // The accept thread goes first: once it is joined nobody adds to m_connections, which is why
    // the loop below may walk it without the lock. Holding the lock there would deadlock, as the
    // connection threads need it to finish.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shutdown, not close: it wakes a thread blocked in poll, recv or send, while the
        // descriptor stays with that thread, which closes it itself.
        for (int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    for (auto& t : m_connections) {
        if (t.joinable()) t.join();
    }
    m_connections.clear();
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

// The first key starts with "loopbackftkey-1-", 16 characters, and is padded with 'q' (16 % 26)
// and so on up to 32. Even a ten-digit counter takes only 25 characters, so the final cut never
// removes part of the number.
std::string FileTransferEndpoint::makeKey() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string key = "loopbackftkey-" + std::to_string(++m_keyCounter) + "-";
    while (key.size() < kKeyLength) key.push_back(char('a' + key.size() % 26));
    return key.substr(0, kKeyLength);
}

void FileTransferEndpoint::addDownload(const std::string& key, const std::string& content, uint64_t seekpos,
                                       FileTransferKnobs knobs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keys are cut to the length serve() reads from the wire, otherwise a longer one would never
    // match. Adding a key again replaces the job's settings but keeps its record, so a key that
    // was already presented stays used up.
    Job& job = m_jobs[key.substr(0, kKeyLength)];
    job.download = true;
    job.content = content;
    job.seekpos = seekpos;
    job.knobs = knobs;
}

void FileTransferEndpoint::addUpload(const std::string& key, FileTransferKnobs knobs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Job& job = m_jobs[key.substr(0, kKeyLength)];
    job.download = false;
    job.knobs = knobs;
}

FileTransferRecord FileTransferEndpoint::record(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(key.substr(0, kKeyLength));
    return it == m_jobs.end() ? FileTransferRecord{} : it->second.rec;
}

// A key that is not registered yet is simply waited for; the result is false only when the time
// runs out. As finish() closes the socket before it sets the flag, true also means that the socket
// is closed.
bool FileTransferEndpoint::waitFinished(const std::string& key, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_jobs.find(key.substr(0, kKeyLength));
        return it != m_jobs.end() && it->second.rec.finished;
    });
}

// The release is permanent: stalls that begin later pass straight through.
void FileTransferEndpoint::releaseStalls() { m_released = true; }

size_t FileTransferEndpoint::connectionCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acceptedConnections;
}

size_t FileTransferEndpoint::peakOpenConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakOpen;
}

// Counts keys that came incomplete or too late, keys without a job, and keys presented a second
// time.
uint32_t FileTransferEndpoint::refusedKeyCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusedKeys;
}

uint16_t FileTransferEndpoint::unusedPort() {
    // The socket stays bound (never listening) for the rest of the process:
    // a connect there is refused, and no listener of a test running beside
    // this one can be handed the same port in the meantime.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("file-transfer endpoint: cannot reserve a port");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// Runs f on the record under the lock, so f must not call anything that takes m_mutex again. The
// key has to be exactly as stored, since it is not cut here.
template <class F>
void FileTransferEndpoint::update(const std::string& key, F f) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_jobs.find(key);
        if (it != m_jobs.end()) f(it->second.rec);
    }
    m_changed.notify_all();
}

void FileTransferEndpoint::acceptLoop() {
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The short poll lets the loop notice m_stop within about 50 ms instead of blocking in
        // accept.
        int r = ::poll(&p, 1, 50);
        if (r <= 0) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // An ended thread recorded its end under the lock and holds nothing
        // more: joining it here waits only for its return.
        for (std::thread::id ended : m_endedConnections) {
            auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                   [ended](const std::thread& t) { return t.get_id() == ended; });
            if (it == m_connections.end()) continue;
            it->join();
            m_connections.erase(it);
        }
        m_endedConnections.clear();
        ++m_acceptedConnections;
        // Listed before its thread exists, so that stop() can reach the socket and finish() finds
        // the entry to remove. The new thread cannot touch the lists until this lock is released.
        m_openFds.push_back(fd);
        m_peakOpen = std::max(m_peakOpen, m_openFds.size());
        m_connections.emplace_back([this, fd] {
            serve(fd);
            std::lock_guard<std::mutex> ended(m_mutex);
            m_endedConnections.push_back(std::this_thread::get_id());
        });
    }
}

// False means that the endpoint is stopping and the caller should end without moving data.
bool FileTransferEndpoint::waitWhileStalled() {
    while (!m_stop && !m_released) sleepFor(5);
    return !m_stop;
}

void FileTransferEndpoint::finish(int fd, const std::string& key, bool reset) {
    if (reset) {
        // Lingering with a time of zero makes close() drop unsent data and send RST instead of
        // FIN.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removal and close happen under one lock. Otherwise stop() could shut down a descriptor
        // number that the kernel had already given to something else.
        m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
        ::close(fd);
    }
    if (!key.empty()) update(key, [](FileTransferRecord& r) { r.finished = true; });
}

void FileTransferEndpoint::serve(int fd) {
    char keyBytes[kKeyLength];
    if (!readExactly(fd, keyBytes, kKeyLength, kKeyDeadlineMs)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_refusedKeys;
        }
        finish(fd, "", false);
        return;
    }
    const std::string key(keyBytes, kKeyLength);
    Job job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_jobs.find(key);
        // Test and mark under the same lock make a key good for one connection, even when two
        // present it at once.
        if (it == m_jobs.end() || it->second.rec.connected) {
            ++m_refusedKeys;
            m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
            ::close(fd);
            return;
        }
        it->second.rec.connected = true;
        // The thread works on a copy, so the transfer runs without the lock and later changes to
        // the job do not affect it.
        job = it->second;
    }
    m_changed.notify_all();
    if (job.download) {
        serveDownload(fd, key, job);
    } else {
        serveUpload(fd, key, job);
    }
}

void FileTransferEndpoint::serveDownload(int fd, const std::string& key, Job job) {
    const FileTransferKnobs& k = job.knobs;
    if (k.stallAfterKey && !waitWhileStalled()) return finish(fd, key, false);
    if (k.delayFirstByteMs > 0) sleepFor(k.delayFirstByteMs);
    // A seek position at or past the end leaves just the extra bytes. With 10 bytes of content,
    // seekpos 4, extraBytes 2 and closeAfterBytes 5, data holds 8 bytes and 5 of them are sent.
    std::string data = job.seekpos < job.content.size() ? job.content.substr(size_t(job.seekpos)) : std::string();
    data.append(size_t(k.extraBytes), char(k.extraByteValue));
    size_t limit = data.size();
    if (k.closeAfterBytes >= 0) limit = std::min(limit, size_t(k.closeAfterBytes));
    const size_t block = k.throttleBytesPerSecond > 0 ? 4096 : data.size() + 1;
    const uint64_t started = steadyMs();
    size_t offset = 0;
    bool ok = true;
    while (offset < limit && !m_stop) {
        const size_t n = std::min(block, limit - offset);
        // At 8192 bytes per second the first 4096 go out at once, the next are due after 500 ms
        // and the third block after 1000 ms.
        if (k.throttleBytesPerSecond > 0) {
            // Hold back until the bytes sent so far fit the rate.
            const uint64_t due = started + uint64_t(offset) * 1000 / k.throttleBytesPerSecond;
            while (!m_stop && steadyMs() < due) sleepFor(2);
        }
        if (!sendAll(fd, data.data() + offset, n)) {
            ok = false;
            break;
        }
        offset += n;
        const uint64_t now = steadyMs();
        // Counts whole blocks handed to the socket, which does not mean that the client has read
        // them. Without a throttle that is a single update for everything.
        update(key, [&](FileTransferRecord& r) {
            if (r.bytesSent == 0) r.firstByteMs = now;
            r.bytesSent += n;
            r.lastByteMs = now;
        });
    }
    (void)ok;
    finish(fd, key, k.resetInsteadOfClose);
}

void FileTransferEndpoint::serveUpload(int fd, const std::string& key, Job job) {
    const FileTransferKnobs& k = job.knobs;
    if (k.stallAfterKey && !waitWhileStalled()) return finish(fd, key, false);
    if (k.delayFirstByteMs > 0) sleepFor(k.delayFirstByteMs);
    char buffer[16384];
    uint64_t total = 0;
    const uint64_t started = steadyMs();
    while (!m_stop) {
        size_t want = sizeof buffer;
        if (k.closeAfterBytes >= 0) {
            // The read is capped so that the limit is met exactly: with a limit of 12 and 10 bytes
            // taken, the next recv asks for 2. A limit of 0 ends before reading.
            if (total >= uint64_t(k.closeAfterBytes)) break;
            want = std::min<uint64_t>(want, uint64_t(k.closeAfterBytes) - total);
        }
        if (k.throttleBytesPerSecond > 0) {
            want = std::min<size_t>(want, 4096);
            // Leaving data unread fills the socket buffers, and TCP flow control then slows the
            // sender.
            const uint64_t due = started + total * 1000 / k.throttleBytesPerSecond;
            while (!m_stop && steadyMs() < due) sleepFor(2);
        }
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        ssize_t n = ::recv(fd, buffer, want, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only an orderly end counts as EOF; a reset or another error leaves sawEof false.
            if (n == 0) update(key, [](FileTransferRecord& rec) { rec.sawEof = true; });
            break;
        }
        total += uint64_t(n);
        const uint64_t now = steadyMs();
        update(key, [&](FileTransferRecord& rec) {
            if (rec.received.empty()) rec.firstByteMs = now;
            rec.received.append(buffer, size_t(n));
            rec.lastByteMs = now;
        });
    }
    if (k.sendByteAfterEof) sendAll(fd, "!", 1);
    if (k.holdAfterEofMs > 0) {
        const uint64_t end = steadyMs() + k.holdAfterEofMs;
        while (!m_stop && steadyMs() < end) sleepFor(5);
    }
    finish(fd, key, k.resetInsteadOfClose);
}

}  // namespace vmx::loopback
