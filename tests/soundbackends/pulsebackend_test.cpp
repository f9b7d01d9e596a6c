// The "pulse" backend against a PulseAudio server of the test's own (private
// runtime folder and home, a null sink, stopped afterwards). Skipped, with the
// reason, only where no server can be started.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "tests/client/clientlib/sound/devices/sounddevicefakes.h"
#include "tests/client/clientlib/sound/devices/testfolder.h"
#include "soundbackends/pulse/pulsetiming.h"
#include "soundbackends/vmxsoundbackend.h"
#include "tests/soundbackends/privatepulseserver.h"

namespace {

// The sink both server suites play into; its capture side is opened as this name plus ".monitor".
// It points at a constant, so it stays valid while `g_Server` is recreated between suites.
const char* kSink = PrivatePulseServer::kDefaultSink;

// Polls from the calling thread: the condition is tried up to `tries` times, 5 ms apart, and once
// more after the last sleep, so the default 2000 tries wait about ten seconds. No lock is held
// around the condition, so a condition that reads data written by a callback must take the lock
// itself.
template <typename F>
bool eventually(F condition, int tries = 2000) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// The child inherits this process's environment, which the `PrivatePulseServer` constructor has
// changed, so a `pactl` run here talks to the private server. Lines longer than the buffer arrive
// in pieces and are joined again; a command that can't be started gives an empty string.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), p)) output += buffer;
        pclose(p);
    }
    return output;
}

// One server for each test suite, made in `SetUpTestSuite` and stopped in `TearDownTestSuite`. It
// must exist before a backend is initialized, since its constructor sets the environment variables
// through which clients find the server.
std::unique_ptr<PrivatePulseServer> g_Server;

struct Pulse : ::testing::Test {
    static void SetUpTestSuite() { g_Server = std::make_unique<PrivatePulseServer>(); }
    static void TearDownTestSuite() { g_Server.reset(); }

    // The fakes and the folder are declared before `manager`, which is given their addresses:
    // members are destroyed in reverse order, so they outlive it even without the reset in
    // `TearDown`.
    LogRecorder log;
    FakePlaybackManager playback;
    FakeCaptureManager capture;
    FakeLibrary library;
    TestProgramFolder folder;
    std::unique_ptr<SoundDeviceManager> manager;

    // When no server runs, this leaves before `manager` is made. `TearDown` still runs then, and
    // resetting the empty pointer does nothing.
    void SetUp() override {
        if (!g_Server->running())
            VMX_SERVICE_MISSING_GTEST("no PulseAudio server could be started: " << g_Server->why());
        folder.addBackend("pulse_linux_amd64.so", "pulse_linux_amd64.so");
        manager = std::make_unique<SoundDeviceManager>(&capture, &playback, &library, folder.base());
    }
    void TearDown() override { manager.reset(); }
    // The index is the direction: 0 for playback devices, 1 for capture devices. The tests look
    // for a sink under 0 and for its monitor under 1.
    bool listed(int index, const std::string& id) {
        for (const auto& e : manager->getDeviceList(index, "pulse"))
            if (e.deviceId == id) return true;
        return false;
    }
};

TEST_F(Pulse, ListsTheNullSinkAndItsMonitor) {
    // The comparison is with the whole list, so a second mode, or a backend that failed to load,
    // fails here before any device is looked up.
    ASSERT_EQ(manager->getModeList(0), std::list<std::string>{"pulse"});
    EXPECT_TRUE(listed(0, kSink));
    EXPECT_TRUE(listed(1, std::string(kSink) + ".monitor"));
    EXPECT_EQ(manager->getDefaultDevice(0, "pulse").deviceId, kSink);
}

TEST_F(Pulse, ToneIntoTheSinkComesBackFromTheMonitor) {
    playback.frequency = 1000.0;
    playback.amplitude = 8000.0;
    {
        // The DSP lock covers just the two open calls and is dropped before the wait below.
        // Playback and capture use different connections here, unlike the echo test further down,
        // where one connection owns both.
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(2), 0, 0, "pulse",
                                             std::string(kSink) + ".monitor"),
                  0u);
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "pulse", kSink), 0u);
    }
    const uint32_t rate = capture.connections[fakeConnection(2)].rate;
    ASSERT_EQ(rate, 44100u);
    // Blocks are still being added while the test polls, so the sum is taken under `capture.lock`.
    // The wait below needs 66150 frames, one and a half seconds at 44100 Hz: one second to measure
    // and half a second for the tone to arrive.
    auto capturedFrames = [&] {
        std::lock_guard<std::mutex> g(capture.lock);
        uint64_t n = 0;
        for (auto& b : capture.blocks) n += b->frameCount;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return capturedFrames() >= rate * 3 / 2; })) << "no capture from the monitor";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        manager->closePlaybackDevice(fakeConnection(1));
        manager->closeCaptureDevice(fakeConnection(2));
    }
    // Must come before `capture.blocks` is read below without its lock: the loop there relies on
    // no further block being appended.
    manager->waitForClosedDevices();

    std::vector<int16_t> left;
    for (auto& b : capture.blocks) {
        // The channel count is worked out from the data: 882 samples in 441 frames give 2, and the
        // first sample of each frame is kept. The `max` avoids a division by zero for an empty
        // block, which then adds nothing.
        const uint32_t channels = uint32_t(b->samples.size() / std::max<uint32_t>(1, b->frameCount));
        for (uint32_t f = 0; f < b->frameCount; ++f) left.push_back(b->samples[size_t(f) * channels]);
    }
    // The last second: the tone has long arrived by then. On a loaded machine
    // the server may play a gap of silence when the stream thread runs late;
    // the mixer's phase runs on across such a gap, so the tone is measured on
    // the samples outside runs of exact zeros.
    ASSERT_GE(left.size(), size_t(rate) * 3 / 2);
    // Exactly one second of samples. The assertion above guarantees at least one and a half, so
    // `left.end() - rate` can't fall before the beginning.
    std::vector<int16_t> window(left.end() - rate, left.end());
    std::vector<bool> active(window.size(), true);
    // Finds each run [i, j) of exact zeros and switches off those of 32 samples or more. A 1000 Hz
    // tone at 44100 Hz has about 44 samples per cycle and touches zero only briefly, so its own
    // zeros stay active. A run from 100 to 139 is switched off and the scan goes on at 140.
    for (size_t i = 0; i < window.size();) {
        size_t j = i;
        while (j < window.size() && window[j] == 0) ++j;
        if (j - i >= 32) std::fill(active.begin() + long(i), active.begin() + long(j), false);
        // For a nonzero sample `j` equals `i`, so the index has to be moved by one here, or the
        // loop would never end.
        i = j == i ? i + 1 : j;
    }
    double energy = 0;
    int crossings = 0;
    size_t samples = 0, spans = 0;
    // Starts at 1 because each step looks back one sample. `samples` counts the active samples for
    // the energy, `spans` the neighbouring pairs that are both active. The step out of a gap
    // therefore adds to the energy but counts neither as time nor as a crossing, which keeps gaps
    // out of the frequency.
    for (size_t i = 1; i < window.size(); ++i) {
        if (!active[i]) continue;
        energy += double(window[i]) * window[i];
        ++samples;
        if (!active[i - 1]) continue;
        ++spans;
        // Zero counts as positive, so -5, 0, 5 is one crossing and not two.
        if ((window[i - 1] < 0) != (window[i] < 0)) ++crossings;
    }
    ASSERT_GE(samples, size_t(rate) / 4) << "less than a quarter second of tone in the last second";
    const double rms = std::sqrt(energy / double(samples));
    // A sine crosses zero twice per cycle, and `spans / rate` is the measured time in seconds.
    // With no gaps, 2000 crossings over 44099 spans give 2000 / 2 / 1.0, about 1000 Hz. If half of
    // the window is silent, both the crossings and the time halve and the result stays the same.
    const double frequency = crossings / 2.0 / (double(spans) / rate);
    EXPECT_GT(rms, 3000.0) << "tone too weak";
    EXPECT_NEAR(frequency, 1000.0, 20.0);
}

// One connection playing into the sink and capturing from its monitor: the
// capture carries what this client played as its echo reference, in the
// playback stream's format, and pairing the two is no error.
TEST_F(Pulse, CaptureOfAConnectionCarriesItsOwnPlaybackAsEcho) {
    playback.frequency = 1000.0;
    playback.amplitude = 8000.0;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        // Both streams are opened for `fakeConnection(1)`; sharing the connection is what makes
        // them a pair.
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "pulse", kSink), 0u);
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "pulse",
                                             std::string(kSink) + ".monitor"),
                  0u);
    }
    // Counts only the blocks that carry an echo, because capture blocks may come without one. The
    // 44100 frames waited for are one second of echo reference.
    auto echoFrames = [&] {
        std::lock_guard<std::mutex> g(capture.lock);
        uint64_t n = 0;
        for (auto& b : capture.blocks) n += b->hasEcho ? b->echoFrameCount : 0;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return echoFrames() >= 44100; })) << "no echo reference beside the capture";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        manager->closePlaybackDevice(fakeConnection(1));
        manager->closeCaptureDevice(fakeConnection(1));
    }
    manager->waitForClosedDevices();
    // Counted after the streams are closed, so an error logged while the pair is being taken apart
    // fails the test too.
    EXPECT_EQ(log.count("", soundlog::ERROR), 0);

    double energy = 0;
    size_t samples = 0;
    for (auto& b : capture.blocks) {
        if (!b->hasEcho) continue;
        EXPECT_EQ(b->echoSampleRate, 44100u);
        ASSERT_GT(b->echoChannels, 0u);
        // Checked before the samples are summed: the echo must hold whole frames in the channel
        // count it reports itself, which need not be that of the capture.
        ASSERT_EQ(b->echoSamples.size(), size_t(b->echoFrameCount) * b->echoChannels);
        for (int16_t v : b->echoSamples) {
            energy += double(v) * v;
            ++samples;
        }
    }
    ASSERT_GT(samples, 0u);
    // The tone the mixer made (8000 peak: about 5657 RMS), less the silence
    // before the first period was written.
    EXPECT_GT(std::sqrt(energy / double(samples)), 3000.0);
}

TEST_F(Pulse, LoadingAndUnloadingASinkRaisesDeviceListEvents) {
    const std::string second = "vmxtest_second";
    const std::string module = run("pactl load-module module-null-sink sink_name=" + second);
    // `pactl` prints the new module's index on success. Error text turns into 0 here, so the
    // assertion below catches it and shows the text.
    const int index = std::atoi(module.c_str());
    ASSERT_GT(index, 0) << module;
    // Counts the list changes reported for one direction. A null sink brings a playback device and
    // a capture device, so both directions are waited for: at least one change after loading, at
    // least two after unloading.
    auto hasChange = [&](int direction, size_t atLeast) {
        size_t n = 0;
        for (auto& c : library.changes())
            if (c.first == "pulse" && c.second == direction) ++n;
        return n >= atLeast;
    };
    EXPECT_TRUE(eventually([&] { return hasChange(0, 1) && hasChange(1, 1); }));
    EXPECT_TRUE(listed(0, second));
    EXPECT_TRUE(listed(1, second + ".monitor"));
    run("pactl unload-module " + std::to_string(index));
    EXPECT_TRUE(eventually([&] { return hasChange(0, 2) && hasChange(1, 2); }));
    EXPECT_FALSE(listed(0, second));
    EXPECT_FALSE(listed(1, second + ".monitor"));
}

// ---------------------------------------------------------------- the backend on its own
// The tests below load the backend library directly and answer its callbacks
// themselves, so they see every block, every thread and every lock.

struct BackendApi {
    void* library = nullptr;
    vmxsoundbackend_initialize_t initialize = nullptr;
    vmxsoundbackend_finalize_t finalize = nullptr;
    vmxsoundbackend_enumDevices_t enumDevices = nullptr;
    vmxsoundbackend_getDefaultDevice_t getDefaultDevice = nullptr;
    vmxsoundbackend_openDevice_t openDevice = nullptr;
    vmxsoundbackend_closeDevice_t closeDevice = nullptr;
    vmxsoundbackend_startDevice_t startDevice = nullptr;
    vmxsoundbackend_stopDevice_t stopDevice = nullptr;
    vmxsoundbackend_associateAECDevice_t associateAECDevice = nullptr;
    vmxsoundbackend_waitForClosedDevices_t waitForClosedDevices = nullptr;
    vmxsoundbackend_lockDSP_t lockDSP = nullptr;
    vmxsoundbackend_unlockDSP_t unlockDSP = nullptr;

    BackendApi() {
        const std::string path = SoundDeviceManager::programFolder() + "soundbackends/pulse_linux_amd64.so";
        // `RTLD_NOW` makes an unresolved symbol fail here and not at its first call in the middle
        // of a test. `RTLD_LOCAL` keeps the library's symbols from serving other libraries. On
        // failure every function pointer stays null and `complete()` answers false.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        resolve(initialize, "initialize");
        resolve(finalize, "finalize");
        resolve(enumDevices, "enumDevices");
        resolve(getDefaultDevice, "getDefaultDevice");
        resolve(openDevice, "openDevice");
        resolve(closeDevice, "closeDevice");
        resolve(startDevice, "startDevice");
        resolve(stopDevice, "stopDevice");
        resolve(associateAECDevice, "associateAECDevice");
        resolve(waitForClosedDevices, "waitForClosedDevices");
        resolve(lockDSP, "lockDSP");
        resolve(unlockDSP, "unlockDSP");
    }
    // Unmaps the library's code, so the backend has to be finalized first.
    // `PulseStreams::TearDown` does that, as it runs before the fixture's members are destroyed.
    ~BackendApi() {
        if (library) dlclose(library);
    }
    // The pointer type is deduced from the member, and the exported name is the prefix plus
    // `name`: "openDevice" looks up `vmxsoundbackend_openDevice`. A missing symbol leaves a null
    // pointer behind, which `complete()` finds.
    template <class F>
    void resolve(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(library, (std::string("vmxsoundbackend_") + name).c_str()));
    }
    // Asserted in the fixture's `SetUp`, which is why the tests call the pointers without checking
    // them. A function added to this struct belongs in this condition as well.
    bool complete() const {
        return initialize && finalize && enumDevices && getDefaultDevice && openDevice && closeDevice &&
               startDevice && stopDevice && associateAECDevice && waitForClosedDevices && lockDSP && unlockDSP;
    }
};

constexpr auto kBound = std::chrono::seconds(60);  // for a loaded machine

// Multiplies before dividing, so only the final result is cut down to whole frames. With a period
// of 10 ms, 22050 Hz would give 220 frames, not 220.5. The tests compare block lengths with this
// for equality, so the backend has to round the same way.
uint32_t periodFrames(uint32_t rate) { return rate * pulsetiming::kPeriodMs / 1000; }

// A client lock the data callbacks take; `tryLockFor` bounds the wait only
// so that a deadlock fails the test instead of hanging it.
class Gate {
public:
    // `m_Mutex` is held only while the flag is looked at or changed; ownership of the gate is
    // `m_Held` itself. With `lock` and `unlock` under these names the gate works in a
    // `std::lock_guard`.
    void lock() {
        std::unique_lock<std::mutex> guard(m_Mutex);
        m_Free.wait(guard, [&] { return !m_Held; });
        m_Held = true;
    }
    // False means the bound passed and the gate is not owned, so the caller must not unlock it.
    bool tryLockFor(std::chrono::seconds bound) {
        std::unique_lock<std::mutex> guard(m_Mutex);
        if (!m_Free.wait_for(guard, bound, [&] { return !m_Held; })) return false;
        m_Held = true;
        return true;
    }
    // The mutex is released before the notification, so a woken waiter doesn't run straight into
    // it.
    void unlock() {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Held = false;
        }
        m_Free.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    bool m_Held = false;
};

// The client side of the callback block: records everything, plays a tone
// while `serve` is set, and passes every data callback through `gate` when
// a test sets one.
struct Client {
    struct Event {
        uint32_t event;
        std::string id;
        int32_t value;
    };
    // Holds copies of the samples, because the tests examine blocks long after the callback that
    // delivered them has returned.
    struct Captured {
        uint32_t context;
        int32_t frames;
        std::vector<int16_t> samples;
        int32_t echoFrames = -1;  // -1: no echo block
        std::vector<int16_t> echo;
    };

    // Guards the plain fields below, which backend threads write and the test thread reads. The
    // callbacks notify `cv` after their changes so that `waitFor` looks again. The atomics further
    // down are also touched without this mutex.
    std::mutex m;
    std::condition_variable cv;
    std::map<uint32_t, uint32_t> channels;  // by context, set before the stream starts
    std::vector<Captured> captured;
    std::map<uint32_t, long> asks, served;  // playback, by context
    std::set<std::thread::id> dataThreads, eventThreads;
    std::vector<Event> events;
    std::vector<std::string> logs;
    std::set<uint32_t> forbidden;  // contexts that must not be called any more
    long lateCalls = 0;
    double phase = 0;

    std::atomic<bool> serve{false};
    std::atomic<Gate*> gate{nullptr};
    std::atomic<bool> atGate{false};
    std::atomic<bool> gateTimedOut{false};

    // Hands out `this` as the user pointer, so the client must not move and must outlive the
    // backend handle. The values follow the order of the struct's fields: user pointer, event,
    // playback, capture, log.
    SoundBackendCallbacks callbacks() { return {this, &Client::onEvent, &Client::onPlayback, &Client::onCapture, &Client::onLog}; }

    template <class P>
    bool waitFor(P predicate) {
        std::unique_lock<std::mutex> guard(m);
        return cv.wait_for(guard, kBound, predicate);
    }
    // The caller holds `m`. Outside a `waitFor` predicate, use `blocksNow`.
    size_t blocksOf(uint32_t context) {
        size_t n = 0;
        for (const auto& c : captured) n += c.context == context;
        return n;
    }
    bool hasEvent(uint32_t value, const std::string& id) {
        for (const auto& e : events)
            if (e.event == VMXSOUNDBACKEND_EVENT_STATE_CHANGED && e.value == int32_t(value) && e.id == id) return true;
        return false;
    }

    size_t blocksNow(uint32_t context) {
        std::lock_guard<std::mutex> guard(m);
        return blocksOf(context);
    }

    // Called before the callback takes `m`. If it blocked here with `m` held, the thread holding
    // the gate could never see `atGate` through `waitFor`, and both would be stuck.
    void passGate() {
        Gate* g = gate.load();
        if (!g) return;
        {
            std::lock_guard<std::mutex> guard(m);
            // Set under `m` although it is atomic: a waiter that has just found it false would
            // otherwise miss the notification before falling asleep.
            atGate = true;
        }
        cv.notify_all();
        // The 30 seconds are shorter than `kBound`. If a backend call waits for this thread while
        // its caller holds the gate, the callback gives up, the call can return, and the test
        // fails on `gateTimedOut` instead of hanging.
        if (g->tryLockFor(std::chrono::seconds(30)))
            g->unlock();
        else
            gateTimedOut = true;
        atGate = false;
    }
    // The caller holds `m`. A context enters `forbidden` once its stream is closed and waited for,
    // so a call found there came too late.
    void noteCall(uint32_t context) {
        dataThreads.insert(std::this_thread::get_id());
        if (forbidden.count(context)) ++lateCalls;
    }

    static void onEvent(void* self, uint32_t event, const char* id, int32_t value) {
        auto* c = static_cast<Client*>(self);
        std::lock_guard<std::mutex> guard(c->m);
        c->eventThreads.insert(std::this_thread::get_id());
        c->events.push_back({event, id ? id : "", value});
        c->cv.notify_all();
    }
    static uint32_t onPlayback(void* self, const char*, SoundDataBlock* block) {
        auto* c = static_cast<Client*>(self);
        c->passGate();
        std::lock_guard<std::mutex> guard(c->m);
        c->noteCall(block->m_Context);
        ++c->asks[block->m_Context];
        c->cv.notify_all();
        // Returning 0 frames tells the backend that nothing plays. The request is already counted
        // in `asks` but not in `served`, and the idle test depends on that difference.
        if (!c->serve) return 0;
        const uint32_t channels = c->channels.count(block->m_Context) ? c->channels[block->m_Context] : 2;
        auto* out = static_cast<int16_t*>(block->samples);
        for (int32_t f = 0; f < block->frameCount; ++f) {
            const auto v = int16_t(8000.0 * std::sin(c->phase));
            // The phase is kept between blocks so that the tone has no jump at their edges. The
            // step is fixed for 44100 Hz, so a 48000 Hz stream plays about 1088 Hz and a 22050 Hz
            // stream 500 Hz. The tests using this tone check its strength, not its pitch.
            c->phase += 2 * M_PI * 1000.0 / 44100.0;
            for (uint32_t k = 0; k < channels; ++k) out[size_t(f) * channels + k] = v;
        }
        ++c->served[block->m_Context];
        return uint32_t(block->frameCount);
    }
    static void onCapture(void* self, const char*, const SoundDataBlock* block, const SoundDataBlock* echo) {
        auto* c = static_cast<Client*>(self);
        c->passGate();
        std::lock_guard<std::mutex> guard(c->m);
        c->noteCall(block->m_Context);
        Captured entry;
        entry.context = block->m_Context;
        entry.frames = block->frameCount;
        const uint32_t channels = c->channels.count(block->m_Context) ? c->channels[block->m_Context] : 2;
        const auto* in = static_cast<const int16_t*>(block->samples);
        // `frameCount` is signed; without the `max`, a negative value would become a huge size in
        // the conversion.
        entry.samples.assign(in, in + size_t(std::max(0, block->frameCount)) * channels);
        if (echo) {
            entry.echoFrames = echo->frameCount;
            // The echo block carries the playback stream's context, so its channel count is looked
            // up under that one and not under the capture's.
            const uint32_t echoChannels = c->channels.count(echo->m_Context) ? c->channels[echo->m_Context] : 2;
            const auto* e = static_cast<const int16_t*>(echo->samples);
            entry.echo.assign(e, e + size_t(std::max(0, echo->frameCount)) * echoChannels);
        }
        c->captured.push_back(std::move(entry));
        c->cv.notify_all();
    }
    static void onLog(void* self, const char*, const char* message, int32_t) {
        auto* c = static_cast<Client*>(self);
        std::lock_guard<std::mutex> guard(c->m);
        c->logs.push_back(message ? message : "");
        c->cv.notify_all();
    }
};

// Linux keeps one directory per thread of the process here. Threads of the test program itself are
// included, so a count means something only against an earlier one.
size_t threadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

// Taken over all channels together. A full sine of peak 8000 gives about 5657, so the limit of
// 3000 used by the tests leaves room for blocks that are partly silent. No samples give 0, not a
// division by zero.
double rms(const std::vector<int16_t>& samples) {
    double energy = 0;
    for (int16_t v : samples) energy += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(energy / double(samples.size()));
}

std::vector<std::string> deviceIds(const BackendApi& api, void* handle, uint32_t mode) {
    std::vector<std::string> ids;
    // The lambda captures nothing, so it converts to a plain function pointer, and the vector
    // travels through `user`. The id is built from its pointer and length and does not depend on a
    // terminating zero.
    api.enumDevices(
        handle, mode,
        [](const SoundBackendDeviceRecord* r, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(std::string(r->id, r->idLength));
        },
        &ids);
    return ids;
}

struct PulseStreams : ::testing::Test {
    static void SetUpTestSuite() { g_Server = std::make_unique<PrivatePulseServer>(); }
    static void TearDownTestSuite() { g_Server.reset(); }

    BackendApi api;
    Client client;
    void* handle = nullptr;
    std::string monitor = std::string(kSink) + ".monitor";

    void SetUp() override {
        if (!g_Server->running())
            VMX_SERVICE_MISSING_GTEST("no PulseAudio server could be started: " << g_Server->why());
        ASSERT_TRUE(api.complete()) << dlerror();
    }
    // Ends the backend before `client` and `api` are destroyed, as its threads call into the first
    // and run code of the second. A test that finalizes by itself sets `handle` to null so that
    // this doesn't happen twice.
    void TearDown() override {
        if (handle) api.finalize(handle);
    }
    // Left to each test and not done in `SetUp`, because some have work to do first: counting
    // threads, loading a sink or pointing the environment at another server.
    void initialize() {
        const SoundBackendCallbacks callbacks = client.callbacks();
        ASSERT_EQ(api.initialize(&handle, &callbacks), 0);
    }
    // Opens and starts a stream; answers its rate (0 when it failed).
    uint32_t start(uint32_t mode, const std::string& id, uint32_t context) {
        uint32_t channels = 0, bits = 0, rate = 0, mask = 0;
        if (api.openDevice(handle, mode, id.c_str(), context, &channels, &bits, &rate, &mask) != 0) return 0;
        EXPECT_EQ(bits, 16u);
        {
            std::lock_guard<std::mutex> guard(client.m);
            // Stored between opening and starting, since data callbacks can come from the
            // backend's thread once the stream starts, and they need the channel count to size
            // their buffers.
            client.channels[context] = channels;
        }
        return api.startDevice(handle, mode, id.c_str(), context) == 0 ? rate : 0;
    }
    void close(uint32_t mode, const std::string& id, uint32_t context) {
        EXPECT_EQ(api.closeDevice(handle, mode, id.c_str(), context), 0);
    }
};

// One thread of the backend runs every stream: opening a capture and a
// playback stream adds none, all data callbacks come from that one thread,
// and the device events from another (the client's event handlers call the
// backend back and wait for the client's locks).
TEST_F(PulseStreams, AllStreamsRunOnOneThreadAndEventsOnAnother) {
    const size_t before = threadCount();
    initialize();
    const size_t idle = threadCount();
    EXPECT_LE(idle, before + 2) << "a main-loop thread and a notification thread at most";
    client.serve = true;
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, 2), 44100u);
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1), 44100u);
    // Waits for both directions, so that `dataThreads` holds the thread of capture callbacks and
    // of playback callbacks before the sizes are compared.
    ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= 25 && client.served[1] >= 25; }));
    EXPECT_EQ(threadCount(), idle) << "streams must not bring threads of their own";

    // Loading and removing a sink while both streams run makes the backend deliver device events,
    // which fills `eventThreads` for the checks at the end.
    const int module = g_Server->loadNullSink("vmxtest_threads");
    ASSERT_GT(module, 0);
    EXPECT_TRUE(client.waitFor([&] {
        return client.hasEvent(VMXSOUNDBACKEND_STATE_ADDED, "vmxtest_threads") &&
               client.hasEvent(VMXSOUNDBACKEND_STATE_ADDED, "vmxtest_threads.monitor");
    }));
    g_Server->unloadModule(module);
    EXPECT_TRUE(client.waitFor([&] { return client.hasEvent(VMXSOUNDBACKEND_STATE_REMOVED, "vmxtest_threads"); }));
    EXPECT_EQ(threadCount(), idle);

    close(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, 2);
    close(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1);
    api.waitForClosedDevices(handle);
    std::lock_guard<std::mutex> guard(client.m);
    EXPECT_EQ(client.dataThreads.size(), 1u) << "capture and playback on one thread";
    EXPECT_EQ(client.eventThreads.size(), 1u);
    for (const auto& id : client.eventThreads) EXPECT_EQ(client.dataThreads.count(id), 0u);
}

// Capture comes in blocks of exactly one period whatever fragments the
// server hands over, at each device's own rate and channel count, and the
// echo reference of a paired playback stream comes in blocks of one period
// of the playback stream beside it.
struct CaptureFormat {
    uint32_t rate;
    uint32_t channels;
};

struct PulseCapturePeriod : PulseStreams, ::testing::WithParamInterface<CaptureFormat> {};

TEST_P(PulseCapturePeriod, CaptureBlocksAreOnePeriodLong) {
    const CaptureFormat format = GetParam();
    std::string sink = kSink;
    int module = -1;
    // The server's own sink already has 44100 Hz and two channels. Any other format gets a sink of
    // its own, such as "vmxtest_r48000c1", and `module` stays -1 when there is nothing to unload.
    if (format.rate != 44100 || format.channels != 2) {
        sink = "vmxtest_r" + std::to_string(format.rate) + "c" + std::to_string(format.channels);
        const std::string out =
            PrivatePulseServer::run("pactl load-module module-null-sink sink_name=" + sink +
                                    " rate=" + std::to_string(format.rate) + " channels=" + std::to_string(format.channels));
        module = std::atoi(out.c_str());
        ASSERT_GT(module, 0) << out;
    }
    initialize();
    client.serve = true;
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, sink, 1), format.rate);
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, sink + ".monitor", 2), format.rate);
    uint32_t echoChannels = 0, echoBits = 0, echoRate = 0, echoContext = 0;
    // Pairs capture stream 2 with the playback stream on the sink. The values handed back describe
    // the playback side, hence the context 1 expected below.
    ASSERT_EQ(api.associateAECDevice(handle, (sink + ".monitor").c_str(), sink.c_str(), 2, &echoChannels, &echoBits,
                                     &echoRate, &echoContext),
              0);
    EXPECT_EQ(echoChannels, format.channels);
    EXPECT_EQ(echoRate, format.rate);
    EXPECT_EQ(echoContext, 1u);
    ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= 50; }));
    close(VMXSOUNDBACKEND_MODE_CAPTURE, sink + ".monitor", 2);
    close(VMXSOUNDBACKEND_MODE_PLAYBACK, sink, 1);
    api.waitForClosedDevices(handle);
    // Finalized here, before the sink is unloaded and before `captured` is read without the mutex:
    // no callback can add to it any more.
    api.finalize(handle);
    handle = nullptr;
    if (module > 0) g_Server->unloadModule(module);

    size_t paired = 0;
    double toneEnergy = 0;
    for (const auto& block : client.captured) {
        ASSERT_EQ(uint32_t(block.frames), periodFrames(format.rate));
        // Blocks captured before the pairing have no echo and are passed over. `paired` makes sure
        // the loop didn't pass over all of them.
        if (block.echoFrames < 0) continue;
        ++paired;
        EXPECT_EQ(uint32_t(block.echoFrames), periodFrames(format.rate));
        // The loudest block counts, not the average, because the first blocks may be captured
        // before the tone has reached the monitor.
        toneEnergy = std::max(toneEnergy, rms(block.samples));
    }
    EXPECT_GT(paired, 0u);
    EXPECT_GT(toneEnergy, 3000.0) << "the tone played into the sink did not come back";
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseCapturePeriod,
                         ::testing::Values(CaptureFormat{44100, 2}, CaptureFormat{48000, 1}, CaptureFormat{22050, 2}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names; this gives for example "48000Hz_1ch".
                             return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) + "ch";
                         });

// The "Buffer Latency" the server reports for each playback stream of this
// process, in microseconds: what it holds of the stream's data.
std::vector<long> playbackBufferUsec() {
    std::vector<long> values;
    std::istringstream lines(PrivatePulseServer::run("pactl list sink-inputs"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find("Buffer Latency:");
        // "Buffer Latency:" is 15 characters long, so parsing starts right after the colon. `atol`
        // skips the spaces and stops at the unit: "Buffer Latency: 0 usec" gives 0.
        if (at != std::string::npos) values.push_back(std::atol(line.c_str() + at + 15));
    }
    return values;
}

// While the client serves nothing, nothing is written: the server holds
// none of the stream's data, the client is asked again (at most once per
// captured period when a capture runs, on the backend's own timer when
// none does), a paired capture's echo reference is silence, and the first
// period served after the pause comes back from the monitor.
struct PulseIdlePlayback : PulseStreams, ::testing::WithParamInterface<bool> {};

TEST_P(PulseIdlePlayback, NothingIsWrittenWhileNothingPlaysAndTheNextSoundStartsAtOnce) {
    const bool captureRuns = GetParam();
    initialize();
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1), 44100u);
    if (captureRuns) {
        ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, 2), 44100u);
        uint32_t channels, bits, rate, context;
        ASSERT_EQ(api.associateAECDevice(handle, monitor.c_str(), kSink, 2, &channels, &bits, &rate, &context), 0);
    }
    // Counted once the capture delivers: a monitor that is still starting
    // gives no periods to ask on, and the backend's timer stands in.
    ASSERT_TRUE(client.waitFor([&] { return client.asks[1] >= 10 && (!captureRuns || client.blocksOf(2) >= 5); }));
    long asks0 = 0, blocks0 = 0;
    {
        // Both counters are read under one lock, so they describe the same moment. The comparison
        // further down does the same, which keeps its two differences over the same stretch of
        // time.
        std::lock_guard<std::mutex> guard(client.m);
        asks0 = client.asks[1];
        blocks0 = long(client.blocksOf(2));
    }
    ASSERT_TRUE(client.waitFor([&] { return client.asks[1] >= asks0 + 50; })) << "the client is not asked again";
    const std::vector<long> buffered = playbackBufferUsec();
    // Exactly one playback stream may be listed; otherwise `buffered[0]` could belong to another
    // stream.
    ASSERT_EQ(buffered.size(), 1u);
    EXPECT_EQ(buffered[0], 0) << "the stream was fed while the client served nothing";
    if (captureRuns) {
        std::lock_guard<std::mutex> guard(client.m);
        const long asks = client.asks[1] - asks0, blocks = long(client.blocksOf(2)) - blocks0;
        // The two extra requests allow for the edges of the measured stretch: 50 requests need at
        // least 48 captured blocks.
        EXPECT_LE(asks, blocks + 2) << "asked more often than once per period";
        size_t paired = 0;
        for (const auto& block : client.captured) {
            if (block.echoFrames < 0) continue;
            ++paired;
            ASSERT_EQ(block.echoFrames, int32_t(periodFrames(44100)));
            EXPECT_EQ(rms(block.echo), 0.0);
        }
        EXPECT_GT(paired, 0u);
    } else {
        // In the playback-only case the capture starts only now, after the idle behaviour has been
        // checked, because the monitor is needed to hear the first sound.
        ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, 2), 44100u);
        ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= 5; }));
    }
    size_t firstServed = 0;
    {
        std::lock_guard<std::mutex> guard(client.m);
        EXPECT_EQ(client.served[1], 0);
        for (const auto& block : client.captured) EXPECT_EQ(rms(block.samples), 0.0);
        // Taken under the same lock under which `serve` is switched on. The callbacks need that
        // lock too, so no block holding the tone can lie before this index.
        firstServed = client.captured.size();
        client.serve = true;
    }
    ASSERT_TRUE(client.waitFor([&] {
        for (size_t i = firstServed; i < client.captured.size(); ++i)
            if (rms(client.captured[i].samples) > 3000.0) return true;
        return false;
    })) << "the sound served after the pause did not come back from the monitor";
}

INSTANTIATE_TEST_SUITE_P(Clocks, PulseIdlePlayback, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CaptureRuns" : "PlaybackOnly"; });

// A client thread that holds a lock its data callbacks take (the device
// manager's table lock) calls the backend while the loop thread waits for
// that lock inside a callback: every call returns, none waits for the loop.
TEST_F(PulseStreams, ACallerHoldingTheLockItsCallbacksTakeIsNeverBlocked) {
    const int module = g_Server->loadNullSink("vmxtest_gate");
    ASSERT_GT(module, 0);
    initialize();
    client.serve = true;
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, 2), 44100u);
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1), 44100u);
    ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= 5; }));

    Gate gate;
    std::atomic<bool> done{false};
    std::vector<int32_t> results;
    std::vector<std::string> sinks, sources;
    SoundBackendDeviceRecord defaultSink{};
    std::thread caller([&] {
        // The gate is taken before it is published in `client.gate`, so the first callback that
        // sees it has to wait. It is released when the lambda ends, after all the backend calls.
        std::lock_guard<Gate> hold(gate);
        client.gate = &gate;
        // The calls begin only once a callback stands at the gate; earlier they would not show
        // whether one of them waits for the loop thread.
        if (client.waitFor([&] { return client.atGate.load(); })) {
            uint32_t channels, bits, rate, mask, context;
            sinks = deviceIds(api, handle, VMXSOUNDBACKEND_MODE_PLAYBACK);
            sources = deviceIds(api, handle, VMXSOUNDBACKEND_MODE_CAPTURE);
            results.push_back(api.getDefaultDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, &defaultSink));
            results.push_back(api.openDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_gate", 3, &channels,
                                             &bits, &rate, &mask));
            results.push_back(api.startDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_gate", 3));
            results.push_back(api.associateAECDevice(handle, monitor.c_str(), "vmxtest_gate", 2, &channels, &bits,
                                                     &rate, &context));
            results.push_back(api.stopDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1));
            results.push_back(api.closeDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, 1));
            results.push_back(api.closeDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_gate", 3));
            results.push_back(api.associateAECDevice(handle, monitor.c_str(), nullptr, 2, nullptr, nullptr, nullptr,
                                                     nullptr));
        }
        client.gate = nullptr;
        done = true;
    });
    caller.join();
    ASSERT_TRUE(done);
    EXPECT_FALSE(client.gateTimedOut) << "a backend call waited for the loop thread stuck in a callback";
    // One result for each of the eight calls stored above, all 0. If no callback ever reached the
    // gate, the list is empty and this fails as well.
    EXPECT_EQ(results, std::vector<int32_t>(8, 0));
    EXPECT_NE(std::find(sinks.begin(), sinks.end(), "vmxtest_gate"), sinks.end());
    EXPECT_NE(std::find(sources.begin(), sources.end(), monitor), sources.end());
    EXPECT_EQ(std::string(defaultSink.id, defaultSink.idLength), kSink);
    api.waitForClosedDevices(handle);
    // The capture runs on.
    const size_t blocks = client.blocksNow(2);
    EXPECT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= blocks + 5; }));
    g_Server->unloadModule(module);
}

// Streams closed while the loop thread calls the client: once
// waitForClosedDevices returns, no callback for them comes; a stopped
// stream starts again; finalize ends streams that are running.
TEST_F(PulseStreams, ClosingStoppingAndFinalizingWhileCallbacksRun) {
    initialize();
    client.serve = true;
    // Captures use even contexts and playbacks odd ones, and every round moves both on by 2.
    // Contexts are never reused, so a late callback for a closed stream can be told from one for
    // its successor.
    uint32_t capture = 2, playback = 1;
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, capture), 44100u);
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, playback), 44100u);
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(capture) >= 2 && client.asks[playback] >= 2; }));
        close(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, capture);
        close(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, playback);
        api.waitForClosedDevices(handle);
        {
            std::lock_guard<std::mutex> guard(client.m);
            // Added only after `waitForClosedDevices` has returned, as callbacks up to that point
            // are allowed.
            client.forbidden.insert({capture, playback});
        }
        capture += 2;
        playback += 2;
        ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, monitor, capture), 44100u);
        ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, kSink, playback), 44100u);
    }
    ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(capture) >= 2; }));
    EXPECT_EQ(api.stopDevice(handle, VMXSOUNDBACKEND_MODE_CAPTURE, monitor.c_str(), capture), 0);
    const size_t stopped = client.blocksNow(capture);
    EXPECT_EQ(api.startDevice(handle, VMXSOUNDBACKEND_MODE_CAPTURE, monitor.c_str(), capture), 0);
    EXPECT_TRUE(client.waitFor([&] { return client.blocksOf(capture) >= stopped + 5; })) << "no restart after a stop";
    // The last capture and playback streams are deliberately still open and running here.
    api.finalize(handle);
    handle = nullptr;
    std::lock_guard<std::mutex> guard(client.m);
    EXPECT_EQ(client.lateCalls, 0) << "a callback came after waitForClosedDevices returned";
}

// The server dies under running streams: the loss is logged, its devices
// are reported removed, and every call of the client still returns.
TEST_F(PulseStreams, AServerThatGoesAwayIsReportedAndNothingWaitsForIt) {
    // Copied into strings because the second server's constructor overwrites both variables, after
    // which the pointers from `getenv` may no longer be valid.
    const std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    auto doomed = std::make_unique<PrivatePulseServer>("vmxtest_doomed");
    // The backend has to connect while the environment still points at the second server, so this
    // comes before the two variables are restored.
    if (doomed->running()) initialize();
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // the suite's server for the other tests
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(doomed->running()) << doomed->why();
    // A failed assertion inside `initialize()` leaves only that helper, so the handle is checked
    // again before it is used.
    ASSERT_TRUE(handle);
    client.serve = true;
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_CAPTURE, "vmxtest_doomed.monitor", 2), 44100u);
    ASSERT_EQ(start(VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_doomed", 1), 44100u);
    ASSERT_TRUE(client.waitFor([&] { return client.blocksOf(2) >= 5; }));

    // The destructor terminates the server and waits up to about five seconds for its process to
    // go, while both streams are still running.
    doomed.reset();
    ASSERT_TRUE(client.waitFor([&] {
        bool logged = false;
        for (const auto& line : client.logs) logged = logged || line.find("connection lost") != std::string::npos;
        return logged && client.hasEvent(VMXSOUNDBACKEND_STATE_REMOVED, "vmxtest_doomed") &&
               client.hasEvent(VMXSOUNDBACKEND_STATE_REMOVED, "vmxtest_doomed.monitor");
    }));
    EXPECT_TRUE(deviceIds(api, handle, VMXSOUNDBACKEND_MODE_PLAYBACK).empty());
    EXPECT_TRUE(deviceIds(api, handle, VMXSOUNDBACKEND_MODE_CAPTURE).empty());
    uint32_t channels, bits, rate, mask;
    EXPECT_EQ(api.openDevice(handle, VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_doomed", 5, &channels, &bits, &rate,
                             &mask),
              2);
    // Stopping and closing streams that were open before the loss still succeed, while starting
    // one again must fail. Closing both lets `waitForClosedDevices` finish without a server.
    EXPECT_EQ(api.stopDevice(handle, VMXSOUNDBACKEND_MODE_CAPTURE, "vmxtest_doomed.monitor", 2), 0);
    EXPECT_NE(api.startDevice(handle, VMXSOUNDBACKEND_MODE_CAPTURE, "vmxtest_doomed.monitor", 2), 0);
    close(VMXSOUNDBACKEND_MODE_CAPTURE, "vmxtest_doomed.monitor", 2);
    close(VMXSOUNDBACKEND_MODE_PLAYBACK, "vmxtest_doomed", 1);
    api.waitForClosedDevices(handle);
}

}  // namespace
