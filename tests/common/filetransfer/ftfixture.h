#pragma once
// Shared pieces of the file transfer tests: a scratch folder, a recorder for
// the manager's status callback and small file helpers.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/filehelp.h"

namespace fttest {

// The bound of every wait on a transfer: generous, since a loaded machine
// (several builds, sanitizers) stretches each step; a wait ends on its event.
constexpr int kWaitMs = 60000;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/vmxft-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!m_path.empty()) removeAllUtf8(m_path);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Bytes that differ from position to position, so that a shifted or
// repeated block shows.
inline std::string pattern(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char((x >> 16) & 0xFF);
    }
    return s;
}

struct StatusEvent {
    uint16_t id;
    uint32_t status;
    std::string text;
    uint64_t value;
    uint64_t handlerID;
    uint16_t serverID;
};

class StatusRecorder {
public:
    static void callback(void* user, uint16_t id, uint32_t status, const char* text, uint64_t value,
                         uint64_t handlerID, uint16_t /*owner*/, uint16_t serverID) {
        auto* self = static_cast<StatusRecorder*>(user);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_events.push_back({id, status, text != nullptr ? text : "", value, handlerID, serverID});
        }
        self->m_cv.notify_all();
        if (self->onEvent) self->onEvent();
    }
    // Run after each report, on the reporting thread (time passing while a
    // report is handled, say).
    std::function<void()> onEvent;
    bool waitFor(uint16_t id, uint32_t status, int timeoutMs = kWaitMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (auto& e : m_events)
                if (e.id == id && e.status == status) return true;
            return false;
        });
    }
    // Waits for the first final status of id (anything but 0x810).
    uint32_t waitFinal(uint16_t id, int timeoutMs = kWaitMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        uint32_t found = 0;
        m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (auto& e : m_events)
                if (e.id == id && e.status != 0x810) {
                    found = e.status;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::vector<uint32_t> codesFor(uint16_t id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<uint32_t> out;
        for (auto& e : m_events)
            if (e.id == id) out.push_back(e.status);
        return out;
    }
    std::vector<StatusEvent> events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<StatusEvent> m_events;
};

template <class Pred>
bool waitUntil(Pred pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

}  // namespace fttest
