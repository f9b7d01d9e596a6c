#pragma once
// The loopback server's file-transfer port: a TCP listener on 127.0.0.1 that
// takes a 32-byte transfer key per connection and then serves the download
// or takes the upload registered under that key, with knobs for the faults a
// real server or network shows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmx::loopback {

struct FileTransferKnobs {
    int64_t closeAfterBytes = -1;       // close (or reset) after this many file bytes moved; -1 = never early
    uint64_t extraBytes = 0;            // download: bytes sent beyond the file's end
    uint8_t extraByteValue = 0xEE;
    bool stallAfterKey = false;         // after the key: move nothing until releaseStalls() or stop()
    uint32_t delayFirstByteMs = 0;
    uint64_t throttleBytesPerSecond = 0;  // 0 = as fast as possible
    bool resetInsteadOfClose = false;   // end with RST instead of FIN
    uint32_t holdAfterEofMs = 0;        // upload: keep the connection open this long after the client's EOF
    bool sendByteAfterEof = false;      // upload: answer the client's EOF with one byte
};

struct FileTransferRecord {
    bool connected = false;      // a connection presented this key
    bool finished = false;       // the connection for this key has ended
    std::string received;        // upload: the bytes that arrived after the key
    uint64_t bytesSent = 0;      // download: bytes written after the key
    bool sawEof = false;         // upload: the client shut down its sending side
    uint64_t firstByteMs = 0;    // steady milliseconds of the first and last data byte
    uint64_t lastByteMs = 0;
};

class FileTransferEndpoint {
public:
    FileTransferEndpoint();
    ~FileTransferEndpoint();
    FileTransferEndpoint(const FileTransferEndpoint&) = delete;
    FileTransferEndpoint& operator=(const FileTransferEndpoint&) = delete;

    void start();  // binds 127.0.0.1:0; throws std::runtime_error on failure
    void stop();
    uint16_t port() const { return m_port; }

    // A fresh 32-byte key (printable, unique within this endpoint).
    std::string makeKey();
    // Serves content[seekpos, end) to the connection that presents key.
    void addDownload(const std::string& key, const std::string& content, uint64_t seekpos,
                     FileTransferKnobs knobs = {});
    // Takes what the connection that presents key sends until it shuts down.
    void addUpload(const std::string& key, FileTransferKnobs knobs = {});

    FileTransferRecord record(const std::string& key);
    bool waitFinished(const std::string& key, uint32_t timeoutMs);
    void releaseStalls();
    // Connections accepted since the start (ended ones included).
    size_t connectionCount();
    // The most data connections that were open at the same time.
    size_t peakOpenConnections();
    uint32_t refusedKeyCount();

    // A port on 127.0.0.1 where nothing listens; it stays reserved (bound,
    // not listening) until the process ends.
    static uint16_t unusedPort();

private:
    struct Job {
        bool download = false;
        std::string content;
        uint64_t seekpos = 0;
        FileTransferKnobs knobs;
        FileTransferRecord rec;
    };
    void acceptLoop();
    void serve(int fd);
    void serveDownload(int fd, const std::string& key, Job job);
    void serveUpload(int fd, const std::string& key, Job job);
    bool waitWhileStalled();
    void finish(int fd, const std::string& key, bool reset);
    template <class F>
    void update(const std::string& key, F f);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Job> m_jobs;
    std::vector<std::thread> m_connections;
    // Connection threads that have ended, joined by the accept loop: kept
    // until the endpoint stopped, a run of thousands of small files ran out
    // of threads.
    std::vector<std::thread::id> m_endedConnections;
    size_t m_acceptedConnections = 0;
    std::vector<int> m_openFds;
    size_t m_peakOpen = 0;
    uint32_t m_refusedKeys = 0;
    uint32_t m_keyCounter = 0;
};

}  // namespace vmx::loopback
