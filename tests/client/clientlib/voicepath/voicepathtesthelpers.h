#pragma once
// Small pieces shared by the voice path tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log/logbase.h"
#include "tests/client/clientlib/voicepath/nullplayback.h"

namespace voicetest {

// Records every log line written while it lives (thread-safe).
class LogLines : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int, const std::string&, uint64_t, const std::string&,
               const std::string&) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back(msg);
    }
    // Lines that contain `text`.
    size_t count(const std::string& text) const {
        std::lock_guard<std::mutex> g(m_lock);
        size_t n = 0;
        for (const std::string& l : m_lines)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The longest pause between the voice packets of each sender as a listener
// receives them (fed from the listener's incoming-voice observer). A pause
// that drains the listener's jitter buffer ends the stream there, and the
// next packet starts it again: one more stop and start, as a user would
// hear. On a test machine only a stalled sender or network thread causes
// such a pause, so a test that counts talk events asks for exactly one
// start and stop only when no pause came near that length.
class ArrivalGaps {
public:
    // Well below the shortest pause seen to break a stream (about 150 ms).
    static constexpr uint64_t STREAM_BREAKING_GAP_MS = 80;

    void note(uint16_t sender) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> g(m_lock);
        Entry& e = m_entries[sender];
        if (e.seen) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - e.last).count();
            if (gap > 0 && static_cast<uint64_t>(gap) > e.longestMs) e.longestMs = static_cast<uint64_t>(gap);
        }
        e.last = now;
        e.seen = true;
        ++e.packets;
    }
    uint64_t longestMs(uint16_t sender) const {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_entries.find(sender);
        return it == m_entries.end() ? 0 : it->second.longestMs;
    }
    // How many voice packets of the sender arrived.
    uint64_t received(uint16_t sender) const {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_entries.find(sender);
        return it == m_entries.end() ? 0 : it->second.packets;
    }
    bool steady(uint16_t sender) const { return longestMs(sender) < STREAM_BREAKING_GAP_MS; }
    // Starts the watch afresh, for the next transmission.
    void clear() {
        std::lock_guard<std::mutex> g(m_lock);
        m_entries.clear();
    }

private:
    struct Entry {
        std::chrono::steady_clock::time_point last{};
        uint64_t longestMs = 0;
        uint64_t packets = 0;
        bool seen = false;
    };
    mutable std::mutex m_lock;
    std::map<uint16_t, Entry> m_entries;
};

// Waits until the listener has the talker's `packets` voice packets and
// every start of the stream has its stop (bounded; false when the time ran
// out). After a stream-breaking pause the packets still on their way start
// the stream again, and its last stop comes after the first one a test
// waited for: counting then saw a start without its stop.
template <class Recorder>
bool waitStreamEnded(const Recorder& rec, const ArrivalGaps& gaps, uint16_t talker, size_t packets,
                     const std::string& start, const std::string& stop, int timeoutMs = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::vector<std::string> talk = rec.eventsStartingWith("talk");
        if (gaps.received(talker) >= packets &&
            std::count(talk.begin(), talk.end(), start) == std::count(talk.begin(), talk.end(), stop))
            return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The listener's start and stop of the talker's stream: exactly once each
// when the packets came without a stream-breaking pause; after such a pause
// (a stalled thread of a busy machine) the stream may have ended and started
// again, and every start must still have its stop.
inline void expectOneStream(const std::vector<std::string>& talk, const std::string& start,
                            const std::string& stop, const ArrivalGaps& gaps, uint16_t talker) {
    const auto starts = std::count(talk.begin(), talk.end(), start);
    const auto stops = std::count(talk.begin(), talk.end(), stop);
    if (gaps.steady(talker)) {
        EXPECT_EQ(starts, 1) << ::testing::PrintToString(talk);
        EXPECT_EQ(stops, 1) << ::testing::PrintToString(talk);
    } else {
        std::printf("packets of %u paused for %llu ms: the stream may restart (%ld starts)\n",
                    static_cast<unsigned>(talker),
                    static_cast<unsigned long long>(gaps.longestMs(talker)), static_cast<long>(starts));
        EXPECT_GE(starts, 1) << ::testing::PrintToString(talk);
        EXPECT_EQ(starts, stops) << ::testing::PrintToString(talk);
    }
}

}  // namespace voicetest
