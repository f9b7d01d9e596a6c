/*
 * Stands in for the three objects a sound device manager talks to, and records what passes through
 * them for a test to look at afterwards. The playback and capture fakes keep a table from
 * connection to registered device: adding a connection makes an entry, a default switch rewrites
 * the entries that follow the default, and removal hands back the device the connection had. The
 * library fake keeps notifications in order of arrival. Calls can come from backend threads, so
 * the tables and lists are guarded by a mutex per object. These mutexes are not recursive, so a
 * method built on a locking one takes no lock itself.
 */
#pragma once
// Fakes of the playback manager, capture manager and library object for the
// sound device tests, and a log recorder.
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientlib/sound/devices/sounddeviceseams.h"
#include "client/clientlib/sound/devices/soundlog.h"
#include "common/log/log.h"

// Collects every line the sound layer logs; CRITICAL lines do not end the test.
class LogRecorder {
public:
    struct Line {
        std::string message;
        int level;
        std::string channel;
    };
    // The observer captures this, so the recorder has to stay at its address while installed; the
    // mutex member makes the class neither copyable nor movable, which ensures that.
    LogRecorder() {
        setLogCriticalHandlerForTesting([] {});
        soundlog::setObserver([this](const std::string& m, int l, const std::string& c) {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Lines.push_back({m, l, c});
        });
    }
    // The observer is detached before m_Lines and m_Lock are destroyed, since a line logged later
    // would otherwise reach a dead object.
    ~LogRecorder() {
        soundlog::setObserver(nullptr);
        setLogCriticalHandlerForTesting({});
    }
    // Returns a copy taken under the lock, so a test can walk the lines while other threads go on
    // logging.
    std::vector<Line> lines() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Lines;
    }
    // Counts lines, not occurrences: a line holding the fragment twice counts once. A negative
    // level matches lines of every level, any other value must match exactly. The search runs on a
    // copy, so logging is not held up meanwhile.
    int count(const std::string& fragment, int level = -1) {
        int n = 0;
        for (const auto& l : lines())
            if (l.message.find(fragment) != std::string::npos && (level < 0 || l.level == level)) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Lines.clear();
    }

private:
    std::mutex m_Lock;
    std::vector<Line> m_Lines;
};

namespace fakes {
// Both fake managers keep a table of connection -> {mode, id, followsDefault, ...}.
template <class Table>
int followedDefaultDevice(const Table& connections, const std::string& mode, std::string& id) {
    // The first match in key order of the table decides. With no match the result is 0 and id
    // keeps its old value. The caller must hold the lock that guards the table.
    for (auto& [c, r] : connections)
        if (r.mode == mode && r.followsDefault) {
            id = r.id;
            return 1;
        }
    return 0;
}
// A connection that merely follows the default does not count here, even when the default is this
// very device. The caller holds the table's lock, as above.
template <class Table>
int deviceFixedInUse(const Table& connections, const std::string& mode, const std::string& id) {
    for (auto& [c, r] : connections)
        if (r.mode == mode && r.id == id && !r.followsDefault) return 1;
    return 0;
}
}  // namespace fakes

// Mixes a sine per channel (or silence) at 48 kHz with a continuous phase.
class FakePlaybackManager : public PlaybackManagerInterface {
public:
    struct Registration {
        std::string mode, id;
        bool followsDefault;
    };
    // Guards the table and the mixing state inside the methods. It is public because tests also
    // reach into the fields directly.
    std::mutex lock;
    double frequency = 1000.0;
    double amplitude = 8000.0;
    uint32_t fillMask = 0xFFFFFFFF;  // channels the mixer fills (cut to the layout)
    uint32_t result = 0;             // 0, 0x917 (silence) or another error
    uint64_t position = 0;           // 48 kHz frames mixed so far
    std::vector<int32_t> requests;   // frame counts asked for
    std::map<SoundConnection, Registration> connections;
    // A nonzero value makes addConnectionDevice refuse with that code and leave the table as it
    // was.
    uint32_t addResult = 0;
    std::function<uint32_t(int32_t)> script;  // when set: the result for a request of n frames

    // The value depends on the absolute frame number alone, so consecutive requests join without a
    // jump. With 1000 Hz a cycle takes 48 frames: frame 0 gives 0 and frame 12, a quarter cycle
    // on, gives the full 8000. The amplitude must fit an int16_t, as nothing clamps the result.
    static int16_t sampleAt(uint64_t frame, double frequency, double amplitude) {
        return int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * double(frame) / 48000.0)));
    }

    // The buffer must hold frames times layout.channels interleaved samples. On return, filled has
    // one bit for each channel that carries the sine, or 0 if none does.
    uint32_t acquirePlaybackData(const std::string&, const std::string&, const DeviceSpeakerLayout& layout,
                                 int16_t* buffer, int32_t frames, uint32_t& filled) override {
        std::lock_guard<std::mutex> guard(lock);
        // Noted before the result is chosen, so requests answered with silence or an error are
        // listed too.
        requests.push_back(frames);
        filled = 0;
        // The script runs with the lock held, so it must not call a locking method of this object.
        uint32_t r = script ? script(frames) : result;
        if (r == 0x917) {
            // Undefined content: make it loud so a route that uses it shows.
            for (size_t i = 0; i < size_t(frames) * layout.channels; ++i) buffer[i] = 12345;
            return r;
        }
        // Errors and silence leave position alone, so the sine resumes at the frame where it
        // stopped.
        if (r != 0) return r;
        for (int32_t f = 0; f < frames; ++f) {
            // Every filled channel gets the same sample. Channels outside fillMask get the
            // constant 7777, so a reader that ignores the filled mask shows up in the output.
            const int16_t v = sampleAt(position + uint64_t(f), frequency, amplitude);
            for (uint32_t c = 0; c < layout.channels; ++c)
                buffer[size_t(f) * layout.channels + c] = (fillMask & (1u << c)) ? v : int16_t(7777);
        }
        position += uint64_t(frames);
        // Cuts the mask to the layout: the default 0xFFFFFFFF on two channels reports 0x3.
        for (uint32_t c = 0; c < layout.channels && c < 32; ++c)
            if (fillMask & (1u << c)) filled |= 1u << c;
        // If no filled channel lies within the layout, say fillMask 0x4 on two channels, the
        // answer is silence although the buffer was written and position moved on.
        return filled ? 0 : 0x917;
    }
    // Counts followers of the default and fixed users alike, unlike isDeviceFixedInUse.
    bool isDeviceInUse(const std::string& mode, const std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == id) return true;
        return false;
    }
    uint32_t addConnectionDevice(void*, void*, SoundConnection connection, const SoundDeviceManagerInfoPtr&,
                                 const std::string& mode, const std::string& id, bool followsDefault) override {
        std::lock_guard<std::mutex> guard(lock);
        if (addResult) return addResult;
        // A connection has one entry, so adding it again replaces its earlier device.
        connections[connection] = {mode, id, followsDefault};
        return 0;
    }
    void removeConnectionDevice(SoundConnection connection, std::string& mode, std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        auto it = connections.find(connection);
        // Cleared ahead of the check, so an unknown connection gives two empty strings and not the
        // caller's old values.
        mode.clear();
        id.clear();
        if (it == connections.end()) return;
        mode = it->second.mode;
        id = it->second.id;
        connections.erase(it);
    }
    void getCurrentDevice(SoundConnection connection, std::string& mode, std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        auto it = connections.find(connection);
        mode = it == connections.end() ? "" : it->second.mode;
        id = it == connections.end() ? "" : it->second.id;
    }
    void getConnectionsOfDevice(const std::string& mode, const std::string& id, std::list<SoundConnection>& out) override {
        std::lock_guard<std::mutex> guard(lock);
        out.clear();
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == id) out.push_back(c);
    }
    void getConnectionsUsingDevice(const std::string& mode, const std::string& id,
                                   std::list<SoundConnection>& out) override {
        // No lock here: the called method takes it, and locking the same std::mutex twice on one
        // thread is undefined.
        getConnectionsOfDevice(mode, id, out);
    }
    int getFollowedDefaultDevice(const std::string& mode, std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        return fakes::followedDefaultDevice(connections, mode, id);
    }
    int isDeviceFixedInUse(const std::string& mode, const std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        return fakes::deviceFixedInUse(connections, mode, id);
    }
    // Moves the followers of the default from oldId to newId. Connections that asked for oldId by
    // name stay on it.
    void switchDefaultDevice(const std::string& mode, const std::string& newId, const std::string& oldId) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == oldId && r.followsDefault) r.id = newId;
    }
};

// Capture counterpart of the playback fake. Its entries also hold the stream format, so a test can
// see which rate and channel count the manager passed on, and queued blocks stay here until a test
// clears them.
class FakeCaptureManager : public CaptureManagerInterface {
public:
    struct Registration {
        std::string mode, id;
        bool followsDefault;
        uint32_t rate, channels;
    };
    std::mutex lock;
    std::vector<std::unique_ptr<CaptureBlock>> blocks;
    std::map<SoundConnection, Registration> connections;

    size_t blockCount() {
        std::lock_guard<std::mutex> guard(lock);
        return blocks.size();
    }
    // Takes ownership of the block; no copy of the samples is made here.
    void queueCaptureBlock(std::unique_ptr<CaptureBlock> block) override {
        std::lock_guard<std::mutex> guard(lock);
        blocks.push_back(std::move(block));
    }
    bool isDeviceInUse(const std::string& mode, const std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == id) return true;
        return false;
    }
    // Accepts every connection; there is no refusal code as in the playback fake.
    uint32_t addConnectionDevice(void*, void*, SoundConnection connection, int, int, const SoundDeviceManagerInfoPtr&,
                                 const std::string& mode, const std::string& id, uint32_t rate, uint32_t channels,
                                 bool followsDefault) override {
        std::lock_guard<std::mutex> guard(lock);
        connections[connection] = {mode, id, followsDefault, rate, channels};
        return 0;
    }
    void removeConnectionDevice(SoundConnection connection, std::string& mode, std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        auto it = connections.find(connection);
        mode.clear();
        id.clear();
        if (it == connections.end()) return;
        mode = it->second.mode;
        id = it->second.id;
        connections.erase(it);
    }
    bool findDeviceEntry(SoundConnection connection) override {
        std::lock_guard<std::mutex> guard(lock);
        return connections.count(connection) != 0;
    }
    void getCurrentDevice(SoundConnection connection, std::string& mode, std::string& id, bool& active) override {
        std::lock_guard<std::mutex> guard(lock);
        auto it = connections.find(connection);
        active = it != connections.end();
        mode = active ? it->second.mode : "";
        id = active ? it->second.id : "";
    }
    // With several users of a device, the one first in key order is returned; with none, nullptr.
    SoundConnection findConnectionOfDevice(const std::string& mode, const std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == id) return c;
        return nullptr;
    }
    // The table keeps the entry of a lost device. That lets deviceRestored find the same
    // connection when the device returns under the same mode and ID.
    void deviceLost(const std::string& mode, const std::string& id, SoundConnection& out) override {
        out = findConnectionOfDevice(mode, id);
    }
    void deviceRestored(const std::string& mode, const std::string& id, SoundConnection& out) override {
        out = findConnectionOfDevice(mode, id);
    }
    void getConnections(std::list<SoundConnection>& out) override {
        std::lock_guard<std::mutex> guard(lock);
        out.clear();
        for (auto& [c, r] : connections) out.push_back(c);
    }
    // Writes the format to each connection registered on the device, whether or not it follows the
    // default.
    void setDeviceFormat(const std::string& mode, const std::string& id, uint32_t rate, uint32_t channels) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == id) {
                r.rate = rate;
                r.channels = channels;
            }
    }
    int getFollowedDefaultDevice(const std::string& mode, std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        return fakes::followedDefaultDevice(connections, mode, id);
    }
    int isDeviceFixedInUse(const std::string& mode, const std::string& id) override {
        std::lock_guard<std::mutex> guard(lock);
        return fakes::deviceFixedInUse(connections, mode, id);
    }
    // Followers take over the new ID together with its format. The lost output is set to nullptr
    // and stays so: this fake reports no connection as lost by a switch.
    void switchDefaultDevice(const std::string& mode, const std::string& newId, const std::string& oldId,
                             SoundConnection& lost, uint32_t rate, uint32_t channels) override {
        std::lock_guard<std::mutex> guard(lock);
        lost = nullptr;
        for (auto& [c, r] : connections)
            if (r.mode == mode && r.id == oldId && r.followsDefault) {
                r.id = newId;
                r.rate = rate;
                r.channels = channels;
            }
    }
};

// Records notifications as plain data. The connection arguments are dropped, so the lists tell
// what was called and in which order, but not for whom.
class FakeLibrary : public SoundDeviceClientInterface {
public:
    std::mutex lock;
    bool hasCallback = true;
    // Mode name and direction index of each notification, in order of arrival; 0 is playback and 1
    // is capture.
    std::vector<std::pair<std::string, int>> listChanged;
    std::vector<std::string> calls;  // "var8=0", "flush", "activate", "lost", "restored"
    std::function<void()> onListChanged;  // runs inside the callback

    std::vector<std::pair<std::string, int>> changes() {
        std::lock_guard<std::mutex> guard(lock);
        return listChanged;
    }
    std::vector<std::string> callList() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    bool hasSoundDeviceListChangedEvent() override { return hasCallback; }
    void onSoundDeviceListChangedEvent(const std::string& mode, int index) override {
        // The hook runs before the lock is taken, so it may call the manager or read this object's
        // lists. The entry is added after the hook returns, so a test that sees the entry knows
        // the hook is done.
        if (onListChanged) onListChanged();
        std::lock_guard<std::mutex> guard(lock);
        listChanged.push_back({mode, index});
    }
    void setClientSelfVariableAsInt(SoundConnection, int variable, int value) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("var" + std::to_string(variable) + "=" + std::to_string(value));
    }
    void flushClientSelfUpdates(SoundConnection) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("flush");
    }
    void doActivateCaptureDevice(SoundConnection) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("activate");
    }
    void onPlaybackDeviceLost(SoundConnection) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("lost");
    }
    void onPlaybackDeviceRestored(SoundConnection) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("restored");
    }
};

// Makes a distinct handle per number, for example 0x10 for 1 and 0x20 for 2. It points to nothing
// and must not be dereferenced. Number 0 would give the null value that findConnectionOfDevice
// uses for no match.
inline SoundConnection fakeConnection(uintptr_t n) { return reinterpret_cast<SoundConnection>(n * 16); }
