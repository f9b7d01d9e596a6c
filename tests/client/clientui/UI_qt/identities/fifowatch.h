#pragma once
// A FIFO watched for readers, for tests that show a text from outside never
// makes the program open a file it names.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Tells whether anything opened a FIFO for reading while it watched. A
// reader's open blocks until a writer comes, so the watcher keeps trying a
// non-blocking write open (which only succeeds while a reader waits) and
// closes it again at once: a reader then sees the end and goes on, and the
// test fails instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : m_path(QFile::encodeName(path)) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened.store(true);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoWatch() { stop(); }
    // Stops watching; true when a reader opened the FIFO meanwhile.
    bool stop() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
        return m_opened.load();
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
