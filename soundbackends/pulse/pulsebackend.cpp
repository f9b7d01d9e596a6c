// The "pulse" sound backend: PulseAudio devices (also PipeWire desktops
// through their PulseAudio server). Sinks are playback devices, sources
// (monitors included) are capture devices, both addressed by their names.
//
// One thread of the backend drives one PulseAudio main loop that carries
// everything: the context, the device lists and hot-plug, and every open
// stream as an asynchronous pa_stream. Device events and log lines reach
// the client from a notification thread of their own.
//
// Locking. `Backend::lock` guards every PulseAudio object and the backend's
// tables. The loop thread holds it while the main loop prepares and
// dispatches, and lets go of it only inside poll() (the poll function below)
// and while it calls the client's data callbacks. The PulseAudio callbacks
// therefore never call the client: they only note what became readable or
// writable (capture data is copied out at once). After each iteration the
// loop thread collects the work, releases the lock, calls onCaptureData and
// onPlaybackData, takes the lock again and writes what the client served.
//
// Lock orders, and why none of them can close a cycle:
// - The client calls the backend (lists, defaults, open, start, stop, close,
//   pairing) while holding its own locks (the DSP lock, the device manager's
//   table lock). Those calls take only `lock`, and never wait for the loop
//   thread to do anything: the device lists and defaults are kept in the
//   backend, updated from the server's change events, so no call waits for
//   a server round trip. `lock` is never held by anyone who waits for
//   something else, so these calls always return.
// - The loop thread calls the client without `lock`, and only after
//   DspLock::tryLockShared succeeded: it never waits for the DSP lock, and
//   no data callback runs while a client thread holds the DSP lock.
// - The client's device-event handlers call back into the backend and wait
//   for the client's locks; they run on the notification thread, which holds
//   nothing of the backend's while it calls the client.
// - PulseAudio callbacks and the writes after a round take, beside `lock`,
//   only the notification queue's and the echo taps' mutexes, which are
//   held for a copy and nothing else.
// The waits that remain: initialize waits for the first device lists (no
// stream exists yet, so the loop thread calls no client); waitForClosedDevices
// waits until the loop thread has left the callbacks it was running when
// the streams were closed, which never waits under the DSP lock (no callback
// runs then) and is, without it, what joining a stream's thread was: not to
// be called holding a lock the callbacks take; finalize joins the threads.
#include <poll.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "soundbackends/common/backendsupport.h"
#include "soundbackends/pulse/pulsetiming.h"
#include "soundbackends/vmxsoundbackend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::microseconds kPeriod{pulsetiming::kPeriodMs * 1000};

enum : int32_t {
    kErrNone = 0,
    kErrNoServer = 1,
    kErrNoDevice = 2,
    kErrStream = 3,
    kErrNotOpen = backendsupport::kErrNotOpen,
    kErrAlreadyOpen = backendsupport::kErrAlreadyOpen,
    kErrNoEcho = backendsupport::kErrNoEcho,
    kErrBadMode = backendsupport::kErrBadMode,
};

constexpr int32_t kLogError = 1;

const SoundBackendInfo kInfo = {VMXSOUNDBACKEND_VERSION, "pulse", 10, 0, 0};

struct DeviceInfo {
    std::string name;
    std::string description;
    uint32_t rate = 0;
    uint32_t channels = 0;
};

// What the notification thread hands to the client: a device event, or a
// log line when `log` is set.
struct Notice {
    bool log = false;
    uint32_t event = 0;
    std::string text;
    int32_t value = 0;
};

struct Backend;

struct Stream {
    Backend* backend = nullptr;
    std::string id;
    uint32_t mode = 0;
    uint32_t context = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t periodFrames = 0;
    size_t periodBytes = 0;
    // Playback: what it wrote, for paired captures (the far end this client
    // plays, which the microphone hears back). Capture: its pairing.
    std::shared_ptr<backendsupport::EchoTap> tap;
    backendsupport::EchoLink echo;
    // Set until the stream is started, and when it is stopped or closed: no
    // data callbacks then.
    std::atomic<bool> stop{true};

    // Under the backend's lock.
    pa_stream* pa = nullptr;
    std::vector<uint8_t> captured;  // capture: bytes not handed over yet
    bool idle = false;              // playback: the client served nothing at the last ask
    Clock::time_point nextAsk{};    // playback while idle: when to ask again

    // Loop thread only: the periods of one round.
    std::vector<uint8_t> periods;
    size_t wanted = 0, served = 0;

    bool playback() const { return mode == VMXSOUNDBACKEND_MODE_PLAYBACK; }
};

using StreamPtr = std::shared_ptr<Stream>;

struct Backend {
    SoundBackendCallbacks callbacks{};
    backendsupport::DspLock dsp;

    std::mutex lock;                  // see the top of the file
    std::condition_variable changed;  // under `lock`: server answers, rounds ended
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::thread loopThread;
    std::thread::id loopThreadId;
    bool quit = false;
    bool dead = false;  // the server went away (or never came)
    int pendingOps = 0;

    std::map<std::pair<uint32_t, std::string>, StreamPtr> open;
    std::vector<StreamPtr> closing;  // closed while the loop thread was calling the client
    bool inCallbacks = false;
    uint64_t rounds = 0;
    std::vector<StreamPtr> jobs;  // loop thread only

    // The server's devices by index, in its order, and its defaults.
    std::map<uint32_t, DeviceInfo> sinks, sources;
    std::string defaultSink, defaultSource;

    std::mutex noticeLock;
    std::condition_variable noticeSignal;
    std::deque<Notice> notices;
    bool noticeStop = false;
    std::thread notifier;

    void notify(Notice notice) {
        {
            std::lock_guard<std::mutex> guard(noticeLock);
            notices.push_back(std::move(notice));
        }
        noticeSignal.notify_one();
    }
    void queueEvent(uint32_t event, const std::string& id, int32_t value) { notify({false, event, id, value}); }
    void log(const std::string& message, int32_t level) { notify({true, 0, message, level}); }

    void runNotifier() {
        for (;;) {
            Notice n;
            {
                std::unique_lock<std::mutex> guard(noticeLock);
                noticeSignal.wait(guard, [this] { return noticeStop || !notices.empty(); });
                if (noticeStop) return;
                n = std::move(notices.front());
                notices.pop_front();
            }
            if (n.log) {
                if (callbacks.onLogMessage) callbacks.onLogMessage(callbacks.context, nullptr, n.text.c_str(), n.value);
            } else if (callbacks.onDeviceEvent) {
                callbacks.onDeviceEvent(callbacks.context, n.event, n.text.c_str(), n.value);
            }
        }
    }

    std::map<uint32_t, DeviceInfo>& devices(uint32_t mode) {
        return mode == VMXSOUNDBACKEND_MODE_PLAYBACK ? sinks : sources;
    }
    const DeviceInfo* findDevice(uint32_t mode, const std::string& name) {
        for (const auto& [index, device] : devices(mode))
            if (device.name == name) return &device;
        return nullptr;
    }

    void runLoop();
    void serviceStreams(std::unique_lock<std::mutex>& guard);
    void callClient();
    int pollTimeout(int timeout);
    void serverGone(const std::string& why);
    int32_t connectStream(Stream& stream);
    static void disconnectStream(Stream& stream);
};

// ------------------------------------------------------------ main loop

// The main loop polls with the backend's lock released, so the client's
// calls get in while the loop sleeps; `pa_mainloop_wakeup` ends the sleep.
int pollWithoutLock(struct pollfd* fds, unsigned long count, int timeout, void* user) {
    auto* backend = static_cast<Backend*>(user);
    timeout = backend->pollTimeout(timeout);
    backend->lock.unlock();
    const int result = poll(fds, count, timeout);
    backend->lock.lock();
    return result;
}

// A playback stream that got nothing at its last ask is asked again one
// period later: on the next captured period when a capture stream runs (no
// wake-up of its own), on this deadline otherwise. A capture that delivers
// nothing for a while (a device still starting) gets half a period of
// grace before the deadline takes over.
int Backend::pollTimeout(int timeout) {
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [key, stream] : open)
        if (stream->playback() && stream->pa && !stream->stop && stream->idle) next = std::min(next, stream->nextAsk);
    if (next == Clock::time_point::max()) return timeout;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    const int ms = int(std::max<int64_t>(0, wait));
    return timeout < 0 ? ms : std::min(timeout, ms);
}

void Backend::runLoop() {
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
        int ignored = 0;
        if (pa_mainloop_iterate(loop, 1, &ignored) < 0) {
            // The loop cannot poll any more: nothing will ever come from the
            // server, so let every waiter go rather than leave it hanging.
            serverGone("the sound server's main loop failed");
            break;
        }
        if (!quit) serviceStreams(guard);
    }
    inCallbacks = false;
    changed.notify_all();
}

// One round: hand the complete capture periods over, ask the playback
// streams that have room for whole periods, write what was served.
void Backend::serviceStreams(std::unique_lock<std::mutex>& guard) {
    jobs.clear();
    bool captureRuns = false, captured = false;
    for (const auto& [key, stream] : open) {
        if (stream->playback() || !stream->pa || stream->stop) continue;
        captureRuns = captureRuns || pa_stream_get_state(stream->pa) == PA_STREAM_READY;
        const size_t whole = stream->captured.size() / stream->periodBytes * stream->periodBytes;
        if (whole == 0) continue;
        stream->periods.assign(stream->captured.begin(), stream->captured.begin() + long(whole));
        stream->captured.erase(stream->captured.begin(), stream->captured.begin() + long(whole));
        jobs.push_back(stream);
        captured = true;
    }
    const auto now = Clock::now();
    for (const auto& [key, stream] : open) {
        if (!stream->playback() || !stream->pa || stream->stop) continue;
        if (pa_stream_get_state(stream->pa) != PA_STREAM_READY) continue;
        const size_t writable = pa_stream_writable_size(stream->pa);
        if (writable == size_t(-1) || writable < stream->periodBytes) continue;
        size_t periods = writable / stream->periodBytes;
        if (stream->idle) {
            // Nothing played at the last ask: once per period, and then a
            // single period, which starts the stream again at once.
            if (!captured && now < stream->nextAsk) continue;
            periods = 1;
        }
        stream->wanted = periods;
        stream->served = 0;
        stream->periods.resize(periods * stream->periodBytes);
        jobs.push_back(stream);
    }
    if (jobs.empty()) return;

    inCallbacks = true;
    guard.unlock();
    callClient();
    guard.lock();
    inCallbacks = false;
    ++rounds;
    changed.notify_all();

    for (const auto& stream : jobs) {
        if (!stream->playback()) continue;
        if (stream->pa && !stream->stop && stream->served > 0) {
            const size_t bytes = stream->served * stream->periodBytes;
            if (pa_stream_write(stream->pa, stream->periods.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0 &&
                stream->tap)
                stream->tap->push(stream->periods.data(), stream->served * stream->periodFrames);
        }
        // Whatever the client did not serve is not written: the server plays
        // out what it has and then waits for the next period that is.
        stream->idle = stream->served < stream->wanted;
        if (stream->idle) stream->nextAsk = now + (captureRuns ? kPeriod * 3 / 2 : kPeriod);
    }
    jobs.clear();
}

// Without the backend's lock. A stream closed meanwhile has `stop` set; a
// client that holds the DSP lock gets nothing (its captured periods are
// dropped, its playback periods count as not served).
void Backend::callClient() {
    for (const auto& stream : jobs) {
        if (stream->playback()) {
            for (size_t i = 0; i < stream->wanted && !stream->stop; ++i) {
                if (!dsp.tryLockShared()) break;
                SoundDataBlock block{stream->context, 0, stream->periods.data() + i * stream->periodBytes,
                                     int32_t(stream->periodFrames)};
                const bool served =
                    callbacks.onPlaybackData(callbacks.context, stream->id.c_str(), &block) != 0;
                dsp.unlockShared();
                if (!served) break;
                ++stream->served;
            }
        } else {
            for (size_t offset = 0; offset < stream->periods.size() && !stream->stop;
                 offset += stream->periodBytes) {
                const SoundDataBlock* echoBlock = stream->echo.blockFor(stream->periodFrames, stream->rate);
                if (!dsp.tryLockShared()) continue;
                SoundDataBlock block{stream->context, 0, stream->periods.data() + offset,
                                     int32_t(stream->periodFrames)};
                callbacks.onCaptureData(callbacks.context, stream->id.c_str(), &block, echoBlock);
                dsp.unlockShared();
            }
        }
    }
}

// The server is gone: its devices are reported removed (the client closes
// what it had open on them) and nothing waits for it any more.
void Backend::serverGone(const std::string& why) {
    const bool wasUp = !dead;
    dead = true;
    pendingOps = 0;
    changed.notify_all();
    if (!wasUp) return;
    log("PulseAudio server connection lost: " + why, kLogError);
    for (auto* list : {&sinks, &sources})
        for (const auto& [index, device] : *list)
            queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, device.name, VMXSOUNDBACKEND_STATE_REMOVED);
    sinks.clear();
    sources.clear();
    defaultSink.clear();
    defaultSource.clear();
}

// ------------------------------------------------------------ PulseAudio callbacks (loop thread, under the lock)

void contextStateCb(pa_context* c, void* user) {
    auto* backend = static_cast<Backend*>(user);
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        backend->serverGone(pa_strerror(pa_context_errno(c)));
    backend->changed.notify_all();
}

void opDone(Backend* backend) {
    if (backend->pendingOps > 0) --backend->pendingOps;
    backend->changed.notify_all();
}

template <class Info>
DeviceInfo deviceOf(const Info* info) {
    return {info->name ? info->name : "", info->description ? info->description : "", info->sample_spec.rate,
            info->sample_spec.channels};
}

// The first lists: sink and source records have the same shape.
template <class Info, std::map<uint32_t, DeviceInfo> Backend::*List>
void deviceListCb(pa_context*, const Info* info, int eol, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (eol || !info) {
        opDone(backend);
        return;
    }
    if (info->name) (backend->*List)[info->index] = deviceOf(info);
}
constexpr auto sinkListCb = deviceListCb<pa_sink_info, &Backend::sinks>;
constexpr auto sourceListCb = deviceListCb<pa_source_info, &Backend::sources>;

// A device that appeared (reported) or changed (its record refreshed).
template <class Info, std::map<uint32_t, DeviceInfo> Backend::*List>
void deviceInfoCb(pa_context*, const Info* info, int eol, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (eol || !info || !info->name || backend->dead) return;
    auto& list = backend->*List;
    const bool known = list.count(info->index) > 0;
    list[info->index] = deviceOf(info);
    if (!known)
        backend->queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, info->name, VMXSOUNDBACKEND_STATE_ADDED);
}
constexpr auto sinkInfoCb = deviceInfoCb<pa_sink_info, &Backend::sinks>;
constexpr auto sourceInfoCb = deviceInfoCb<pa_source_info, &Backend::sources>;

void serverInfoCb(pa_context*, const pa_server_info* info, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (info) {
        backend->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        backend->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    opDone(backend);
}

// Server changes: compare the defaults with the ones known.
void serverChangedCb(pa_context*, const pa_server_info* info, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (!info || backend->dead) return;
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    const std::string source = info->default_source_name ? info->default_source_name : "";
    if (sink != backend->defaultSink) {
        backend->defaultSink = sink;
        backend->queueEvent(VMXSOUNDBACKEND_EVENT_DEFAULT_CHANGED, sink, VMXSOUNDBACKEND_MODE_PLAYBACK);
    }
    if (source != backend->defaultSource) {
        backend->defaultSource = source;
        backend->queueEvent(VMXSOUNDBACKEND_EVENT_DEFAULT_CHANGED, source, VMXSOUNDBACKEND_MODE_CAPTURE);
    }
}

void successCb(pa_context*, int, void* user) { opDone(static_cast<Backend*>(user)); }

void subscribeCb(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* user) {
    auto* backend = static_cast<Backend*>(user);
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_operation* op = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        op = pa_context_get_server_info(c, serverChangedCb, backend);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
        const bool isSink = facility == PA_SUBSCRIPTION_EVENT_SINK;
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            auto& list = isSink ? backend->sinks : backend->sources;
            auto it = list.find(index);
            if (it == list.end()) return;
            backend->queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, it->second.name,
                                VMXSOUNDBACKEND_STATE_REMOVED);
            list.erase(it);
        } else {
            op = isSink ? pa_context_get_sink_info_by_index(c, index, sinkInfoCb, backend)
                        : pa_context_get_source_info_by_index(c, index, sourceInfoCb, backend);
        }
    }
    if (op) pa_operation_unref(op);
}

void streamStateCb(pa_stream* p, void* user) {
    auto* stream = static_cast<Stream*>(user);
    const pa_stream_state_t state = pa_stream_get_state(p);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    // A stream the server ends (its device went, the server died) is only
    // reported: it stays open without callbacks until the client closes it.
    Backend* backend = stream->backend;
    if (!backend->dead)
        backend->log(std::string(stream->playback() ? "playback" : "capture") + " stream on " + stream->id +
                         " ended: " + pa_strerror(pa_context_errno(backend->context)),
                     kLogError);
}

// Capture data is copied out at once; the loop hands it over in periods.
void readCb(pa_stream* p, size_t, void* user) {
    auto* stream = static_cast<Stream*>(user);
    while (pa_stream_readable_size(p) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(p, &data, &bytes) < 0 || bytes == 0) break;
        if (data) {
            const auto* begin = static_cast<const uint8_t*>(data);
            stream->captured.insert(stream->captured.end(), begin, begin + bytes);
        } else {
            stream->captured.resize(stream->captured.size() + bytes, 0);  // a hole: silence
        }
        pa_stream_drop(p);
    }
}

// The round after this dispatch asks the client; nothing to note here.
void writeCb(pa_stream*, size_t, void*) {}

// ------------------------------------------------------------ streams (under the lock)

int32_t Backend::connectStream(Stream& stream) {
    // A stream the server ended is made anew; a live one is kept.
    if (stream.pa && PA_STREAM_IS_GOOD(pa_stream_get_state(stream.pa))) return kErrNone;
    disconnectStream(stream);
    if (dead) return kErrNoServer;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, stream.rate, uint8_t(stream.channels)};
    pa_stream* p = pa_stream_new(context, stream.playback() ? "playback" : "capture", &spec, nullptr);
    if (!p) {
        log("could not create a stream for " + stream.id + ": " + pa_strerror(pa_context_errno(context)), kLogError);
        return kErrStream;
    }
    const uint32_t frameBytes = uint32_t(backendsupport::bytesPerFrame(stream.channels, 16));
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(uint64_t(stream.rate) * pulsetiming::kPlaybackBufferMs / 1000 * frameBytes);
    // One period starts playback: the first period served after a pause is
    // heard at once instead of waiting for a full buffer.
    attr.prebuf = uint32_t(stream.periodBytes);
    // The server splits the playback buffer into the device's own buffer and
    // its queue for the stream, leaving two requests' worth between them:
    // (buffer - 2 * minreq) / 2 for the device. Half-period requests give
    // the device a whole period per wake-up (a period's request would leave
    // it half of one, and twice the wake-ups on the server and on a capture
    // of its monitor); the client is still asked only when a whole period
    // fits.
    attr.minreq = uint32_t(stream.periodBytes / 2 / frameBytes * frameBytes);
    attr.fragsize = uint32_t(stream.periodBytes);
    pa_stream_set_state_callback(p, streamStateCb, &stream);
    int result;
    if (stream.playback()) {
        pa_stream_set_write_callback(p, writeCb, &stream);
        result = pa_stream_connect_playback(p, stream.id.c_str(), &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    } else {
        pa_stream_set_read_callback(p, readCb, &stream);
        result = pa_stream_connect_record(p, stream.id.c_str(), &attr, PA_STREAM_ADJUST_LATENCY);
    }
    if (result < 0) {
        log("could not connect stream for " + stream.id + ": " + pa_strerror(pa_context_errno(context)), kLogError);
        pa_stream_set_state_callback(p, nullptr, nullptr);
        pa_stream_set_read_callback(p, nullptr, nullptr);
        pa_stream_set_write_callback(p, nullptr, nullptr);
        pa_stream_unref(p);
        return kErrStream;
    }
    stream.pa = p;
    stream.captured.clear();
    stream.idle = false;
    pa_mainloop_wakeup(loop);
    return kErrNone;
}

void Backend::disconnectStream(Stream& stream) {
    if (!stream.pa) return;
    pa_stream_set_state_callback(stream.pa, nullptr, nullptr);
    pa_stream_set_read_callback(stream.pa, nullptr, nullptr);
    pa_stream_set_write_callback(stream.pa, nullptr, nullptr);
    if (pa_stream_get_state(stream.pa) == PA_STREAM_READY || pa_stream_get_state(stream.pa) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream.pa);
    pa_stream_unref(stream.pa);
    stream.pa = nullptr;
    stream.captured.clear();
}

// Runs `start` for every operation and waits until all have answered (or
// the server is gone). Only initialize waits like this.
template <class Start>
bool runOps(Backend* backend, std::unique_lock<std::mutex>& guard, Start start) {
    backend->pendingOps = 0;
    for (pa_operation* op : start()) {
        if (!op) return false;
        ++backend->pendingOps;
        pa_operation_unref(op);
    }
    pa_mainloop_wakeup(backend->loop);
    backend->changed.wait(guard, [&] { return backend->pendingOps == 0 || backend->dead; });
    return !backend->dead;
}

const char* errorText(int32_t error) {
    switch (error) {
        case kErrNone: return "ok";
        case kErrNoServer: return "no PulseAudio server";
        case kErrNoDevice: return "no such device";
        case kErrStream: return "stream error";
        case kErrNotOpen: return "stream not open";
        case kErrAlreadyOpen: return "stream already open";
        case kErrNoEcho: return "echo reference not supported";
        case kErrBadMode: return "bad mode";
        case -kErrBadMode: return "bad mode";
        case -kErrNoServer: return "no PulseAudio server";
        default: return "unknown error";
    }
}

void destroy(Backend* backend) {
    {
        std::lock_guard<std::mutex> guard(backend->noticeLock);
        backend->noticeStop = true;
    }
    backend->noticeSignal.notify_one();
    if (backend->notifier.joinable()) backend->notifier.join();
    if (backend->loopThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(backend->lock);
            backend->quit = true;
            for (auto& [key, stream] : backend->open) stream->stop = true;
        }
        pa_mainloop_wakeup(backend->loop);
        backend->loopThread.join();
    }
    for (auto& [key, stream] : backend->open) Backend::disconnectStream(*stream);
    backend->open.clear();
    backend->closing.clear();
    if (backend->context) {
        pa_context_set_state_callback(backend->context, nullptr, nullptr);
        pa_context_set_subscribe_callback(backend->context, nullptr, nullptr);
        pa_context_disconnect(backend->context);
        pa_context_unref(backend->context);
    }
    if (backend->loop) pa_mainloop_free(backend->loop);
    delete backend;
}

// Runs `change` on the open stream (mode, id, context) under the backend's
// lock; kErrNotOpen when there is none.
template <class Change>
int32_t withOpenStream(void* handle, uint32_t mode, const char* deviceId, uint32_t context, Change change) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return kErrBadMode;
    std::lock_guard<std::mutex> guard(backend->lock);
    auto it = backend->open.find(std::make_pair(mode, std::string(deviceId ? deviceId : "")));
    if (it == backend->open.end() || it->second->context != context) return int32_t(kErrNotOpen);
    return int32_t(change(*backend, it->second));
}

bool validMode(uint32_t mode) { return mode == VMXSOUNDBACKEND_MODE_PLAYBACK || mode == VMXSOUNDBACKEND_MODE_CAPTURE; }

}  // namespace

extern "C" {

int32_t vmxsoundbackend_isSupported(void) { return 0; }
const SoundBackendInfo* vmxsoundbackend_getInfo(void) { return &kInfo; }

int32_t vmxsoundbackend_lockDSP(void* handle) {
    if (handle) static_cast<Backend*>(handle)->dsp.lock();
    return 0;
}

int32_t vmxsoundbackend_unlockDSP(void* handle) {
    if (handle) static_cast<Backend*>(handle)->dsp.unlock();
    return 0;
}

int32_t vmxsoundbackend_initialize(void** handle, const SoundBackendCallbacks* callbacks) {
    if (!handle || !callbacks) return kErrBadMode;
    auto* backend = new Backend();
    backend->callbacks = *callbacks;
    backend->loop = pa_mainloop_new();
    if (backend->loop)
        backend->context = pa_context_new(pa_mainloop_get_api(backend->loop), "vmxclient");
    if (!backend->context) {
        destroy(backend);
        return kErrNoServer;
    }
    pa_mainloop_set_poll_func(backend->loop, pollWithoutLock, backend);
    pa_context_set_state_callback(backend->context, contextStateCb, backend);
    bool ready = false;
    {
        std::unique_lock<std::mutex> guard(backend->lock);
        if (pa_context_connect(backend->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            backend->loopThread = std::thread([backend] { backend->runLoop(); });
            backend->loopThreadId = backend->loopThread.get_id();
            backend->changed.wait(guard, [&] {
                const pa_context_state_t state = pa_context_get_state(backend->context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state) || backend->dead;
            });
            ready = pa_context_get_state(backend->context) == PA_CONTEXT_READY && !backend->dead;
        }
        if (ready) {
            pa_context* c = backend->context;
            pa_context_set_subscribe_callback(c, subscribeCb, backend);
            ready = runOps(backend, guard, [&] {
                return std::vector<pa_operation*>{
                    pa_context_get_sink_info_list(c, sinkListCb, backend),
                    pa_context_get_source_info_list(c, sourceListCb, backend),
                    pa_context_get_server_info(c, serverInfoCb, backend),
                    pa_context_subscribe(c,
                                         pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                                PA_SUBSCRIPTION_MASK_SERVER),
                                         successCb, backend)};
            });
        }
    }
    if (!ready) {
        destroy(backend);
        return kErrNoServer;
    }
    backend->notifier = std::thread([backend] { backend->runNotifier(); });
    *handle = backend;
    return 0;
}

int32_t vmxsoundbackend_finalize(void* handle) {
    if (handle) destroy(static_cast<Backend*>(handle));
    return 0;
}

int32_t vmxsoundbackend_enumDevices(void* handle, uint32_t mode, SoundBackendEnumFn fn, void* user) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || !validMode(mode) || !fn) return -kErrBadMode;
    std::vector<DeviceInfo> devices;
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        for (const auto& [index, device] : backend->devices(mode)) devices.push_back(device);
    }
    for (const auto& device : devices) {
        SoundBackendDeviceRecord record;
        backendsupport::fillRecord(&record, device.name, device.description);
        fn(&record, user);
    }
    return 0;
}

int32_t vmxsoundbackend_getDefaultDevice(void* handle, uint32_t mode, SoundBackendDeviceRecord* record) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || !validMode(mode) || !record) return -kErrBadMode;
    std::lock_guard<std::mutex> guard(backend->lock);
    const std::string& name = mode == VMXSOUNDBACKEND_MODE_PLAYBACK ? backend->defaultSink : backend->defaultSource;
    const DeviceInfo* device = backend->findDevice(mode, name);
    backendsupport::fillRecord(record, name, device ? device->description : std::string());
    return 0;
}

int32_t vmxsoundbackend_getErrorString(int32_t error, const char** text) {
    if (text) *text = errorText(error);
    return 0;
}

int32_t vmxsoundbackend_openDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context,
                                   uint32_t* channels, uint32_t* bitsPerSample, uint32_t* sampleRate,
                                   uint32_t* speakerMask) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || !deviceId || !validMode(mode)) return kErrBadMode;
    auto stream = std::make_shared<Stream>();
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        const DeviceInfo* device = backend->findDevice(mode, deviceId);
        if (!device || device->rate == 0 || device->channels == 0) return kErrNoDevice;
        stream->backend = backend;
        stream->id = deviceId;
        stream->mode = mode;
        stream->context = context;
        stream->rate = device->rate;
        // The server mixes any layout; the client is offered mono or stereo.
        stream->channels = std::min<uint32_t>(device->channels, 2);
        stream->periodFrames = std::max<uint32_t>(1, stream->rate * pulsetiming::kPeriodMs / 1000);
        stream->periodBytes = stream->periodFrames * backendsupport::bytesPerFrame(stream->channels, 16);
        if (stream->playback())
            stream->tap = std::make_shared<backendsupport::EchoTap>(stream->rate, stream->channels, 16);
        auto key = std::make_pair(mode, stream->id);
        if (backend->open.count(key)) return kErrAlreadyOpen;
        backend->open[key] = stream;
    }
    *channels = stream->channels;
    *bitsPerSample = 16;
    *sampleRate = stream->rate;
    *speakerMask = backendsupport::defaultSpeakerMask(stream->channels);
    return 0;
}

int32_t vmxsoundbackend_closeDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    return withOpenStream(handle, mode, deviceId, context, [&](Backend& backend, const StreamPtr& stream) {
        StreamPtr closed = stream;
        backend.open.erase(std::make_pair(mode, closed->id));
        closed->stop = true;
        Backend::disconnectStream(*closed);
        // The loop thread may be inside a callback for it right now;
        // waitForClosedDevices waits for that round to end.
        if (backend.inCallbacks) backend.closing.push_back(closed);
        return kErrNone;
    });
}

int32_t vmxsoundbackend_startDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    return withOpenStream(handle, mode, deviceId, context, [](Backend& backend, const StreamPtr& stream) {
        const int32_t result = backend.connectStream(*stream);
        if (result == kErrNone) stream->stop = false;
        return result;
    });
}

int32_t vmxsoundbackend_stopDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    return withOpenStream(handle, mode, deviceId, context, [](Backend&, const StreamPtr& stream) {
        stream->stop = true;
        Backend::disconnectStream(*stream);
        return kErrNone;
    });
}

int32_t vmxsoundbackend_associateAECDevice(void* handle, const char* captureDeviceId, const char* playbackDeviceId,
                                           uint32_t captureContext, uint32_t* channels, uint32_t* bitsPerSample,
                                           uint32_t* sampleRate, uint32_t* echoContext) {
    return backendsupport::associateAECDevice<Backend>(handle, captureDeviceId, playbackDeviceId, captureContext,
                                                       channels, bitsPerSample, sampleRate, echoContext);
}

// Returns once the loop thread is out of every callback it was running for
// a stream closed before this call (at once when called from that thread).
int32_t vmxsoundbackend_waitForClosedDevices(void* handle) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || std::this_thread::get_id() == backend->loopThreadId) return 0;
    std::unique_lock<std::mutex> guard(backend->lock);
    if (backend->closing.empty()) return 0;
    const uint64_t round = backend->rounds;
    backend->changed.wait(guard, [&] { return !backend->inCallbacks || backend->rounds != round; });
    backend->closing.clear();
    return 0;
}

}  // extern "C"
