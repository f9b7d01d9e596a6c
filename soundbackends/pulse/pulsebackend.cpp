// The "pulse" sound backend: PulseAudio devices (also PipeWire desktops
// through their PulseAudio server). Sinks are playback devices, sources
// (monitors included) are capture devices, both addressed by their names.
// Device lists, defaults and hot-plug come from the asynchronous API on a
// threaded main loop; every open stream runs on its own thread with a
// simple-API connection, and device events reach the client from a
// notification thread of their own, never from the main loop's thread.
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "soundbackends/common/backendsupport.h"
#include "soundbackends/vmxsoundbackend.h"

namespace {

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

const SoundBackendInfo kInfo = {VMXSOUNDBACKEND_VERSION, "pulse", 10, 0, 0};

// Period of one stream callback and the server-side buffer kept ahead of it.
constexpr uint32_t kPeriodMs = 10;
constexpr uint32_t kPlaybackBufferMs = 40;

struct DeviceInfo {
    std::string name;
    std::string description;
    uint32_t rate = 0;
    uint32_t channels = 0;
};

struct Event {
    uint32_t event;
    std::string id;
    int32_t value;
};

struct Backend;

struct Stream {
    Backend* backend = nullptr;
    std::string id;
    uint32_t mode = 0;
    uint32_t context = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    // Playback: what it wrote, for paired captures (the far end this client
    // plays, which the microphone hears back). Capture: its pairing.
    std::shared_ptr<backendsupport::EchoTap> tap;
    backendsupport::EchoLink echo;
    std::atomic<bool> stop{false};
    std::thread thread;
    void run();
};

struct Backend {
    SoundBackendCallbacks callbacks{};
    backendsupport::DspLock dsp;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    std::mutex lock;  // over the stream tables
    std::map<std::pair<uint32_t, std::string>, std::shared_ptr<Stream>> open;
    std::list<std::shared_ptr<Stream>> closing;

    // Main-loop thread only (or under the main-loop lock).
    std::map<uint32_t, std::string> sinkNames, sourceNames;
    std::string defaultSink, defaultSource;

    std::mutex eventLock;
    std::condition_variable eventSignal;
    std::deque<Event> events;
    bool eventStop = false;
    std::thread notifier;

    void queueEvent(uint32_t event, const std::string& id, int32_t value) {
        {
            std::lock_guard<std::mutex> guard(eventLock);
            events.push_back({event, id, value});
        }
        eventSignal.notify_one();
    }

    void runNotifier() {
        for (;;) {
            Event e;
            {
                std::unique_lock<std::mutex> guard(eventLock);
                eventSignal.wait(guard, [this] { return eventStop || !events.empty(); });
                if (eventStop) return;
                e = std::move(events.front());
                events.pop_front();
            }
            callbacks.onDeviceEvent(callbacks.context, e.event, e.id.c_str(), e.value);
        }
    }

    void joinClosing() {
        std::list<std::shared_ptr<Stream>> done;
        {
            std::lock_guard<std::mutex> guard(lock);
            done.swap(closing);
        }
        for (auto& stream : done) {
            stream->stop = true;
            if (stream->thread.joinable()) stream->thread.join();
        }
    }

    void log(const std::string& message, int32_t level) {
        if (callbacks.onLogMessage) callbacks.onLogMessage(callbacks.context, nullptr, message.c_str(), level);
    }

    // Runs an operation to its end; caller holds the main-loop lock.
    void waitFor(pa_operation* op) {
        if (!op) return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
    }
};

struct ListCollector {
    Backend* backend;
    std::vector<DeviceInfo> devices;
};

// Sink and source records have the same shape; each list keeps its own index-to-name table.
template <class Info, std::map<uint32_t, std::string> Backend::*Names>
void deviceListCb(pa_context*, const Info* info, int eol, void* user) {
    auto* c = static_cast<ListCollector*>(user);
    if (eol || !info) {
        pa_threaded_mainloop_signal(c->backend->loop, 0);
        return;
    }
    c->devices.push_back({info->name ? info->name : "", info->description ? info->description : "",
                          info->sample_spec.rate, info->sample_spec.channels});
    (c->backend->*Names)[info->index] = info->name ? info->name : "";
}
constexpr auto sinkListCb = deviceListCb<pa_sink_info, &Backend::sinkNames>;
constexpr auto sourceListCb = deviceListCb<pa_source_info, &Backend::sourceNames>;

void serverInfoCb(pa_context*, const pa_server_info* info, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (info) {
        backend->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        backend->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    pa_threaded_mainloop_signal(backend->loop, 0);
}

// Server changes arrive on the main loop: compare the defaults without waiting.
void serverChangedCb(pa_context*, const pa_server_info* info, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (!info) return;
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

void newSinkCb(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (eol || !info || !info->name) return;
    backend->sinkNames[info->index] = info->name;
    backend->queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, info->name, VMXSOUNDBACKEND_STATE_ADDED);
}

void newSourceCb(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* backend = static_cast<Backend*>(user);
    if (eol || !info || !info->name) return;
    backend->sourceNames[info->index] = info->name;
    backend->queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, info->name, VMXSOUNDBACKEND_STATE_ADDED);
}

void subscribeCb(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* user) {
    auto* backend = static_cast<Backend*>(user);
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        if (pa_operation* op = pa_context_get_server_info(c, serverChangedCb, backend)) pa_operation_unref(op);
        return;
    }
    const bool isSink = facility == PA_SUBSCRIPTION_EVENT_SINK;
    if (!isSink && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    auto& names = isSink ? backend->sinkNames : backend->sourceNames;
    if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
        pa_operation* op = isSink ? pa_context_get_sink_info_by_index(c, index, newSinkCb, backend)
                                  : pa_context_get_source_info_by_index(c, index, newSourceCb, backend);
        if (op) pa_operation_unref(op);
    } else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        auto it = names.find(index);
        if (it == names.end()) return;
        backend->queueEvent(VMXSOUNDBACKEND_EVENT_STATE_CHANGED, it->second, VMXSOUNDBACKEND_STATE_REMOVED);
        names.erase(it);
    }
}

void contextStateCb(pa_context*, void* user) {
    pa_threaded_mainloop_signal(static_cast<Backend*>(user)->loop, 0);
}

void successCb(pa_context*, int, void* user) { pa_threaded_mainloop_signal(static_cast<Backend*>(user)->loop, 0); }

std::vector<DeviceInfo> listDevices(Backend* backend, uint32_t mode) {
    ListCollector collector{backend, {}};
    pa_threaded_mainloop_lock(backend->loop);
    backend->waitFor(mode == VMXSOUNDBACKEND_MODE_PLAYBACK
                         ? pa_context_get_sink_info_list(backend->context, sinkListCb, &collector)
                         : pa_context_get_source_info_list(backend->context, sourceListCb, &collector));
    pa_threaded_mainloop_unlock(backend->loop);
    return collector.devices;
}

void Stream::run() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, rate, uint8_t(channels)};
    const uint32_t periodFrames = std::max<uint32_t>(1, rate * kPeriodMs / 1000);
    const size_t frameBytes = size_t(channels) * 2;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(rate * kPlaybackBufferMs / 1000 * frameBytes);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(periodFrames * frameBytes);
    attr.fragsize = uint32_t(periodFrames * frameBytes);
    int error = 0;
    const bool playback = mode == VMXSOUNDBACKEND_MODE_PLAYBACK;
    pa_simple* simple = pa_simple_new(nullptr, "vmxclient", playback ? PA_STREAM_PLAYBACK : PA_STREAM_RECORD,
                                      id.c_str(), playback ? "playback" : "capture", &spec, nullptr, &attr, &error);
    if (!simple) {
        backend->log(std::string("could not connect stream for ") + id + ": " + pa_strerror(error), 1);
        return;
    }
    std::vector<int16_t> buffer(size_t(periodFrames) * channels);
    while (!stop) {
        if (playback) {
            bool served = false;
            if (backend->dsp.tryLockShared()) {
                SoundDataBlock block{context, 0, buffer.data(), int32_t(periodFrames)};
                served = backend->callbacks.onPlaybackData(backend->callbacks.context, id.c_str(), &block) != 0;
                backend->dsp.unlockShared();
            }
            if (!served) std::fill(buffer.begin(), buffer.end(), int16_t(0));  // busy or no data: silence
            if (pa_simple_write(simple, buffer.data(), buffer.size() * 2, &error) < 0) break;
            if (tap) tap->push(buffer.data(), periodFrames);
        } else {
            if (pa_simple_read(simple, buffer.data(), buffer.size() * 2, &error) < 0) break;
            const SoundDataBlock* echoBlock = echo.blockFor(periodFrames, rate);
            if (backend->dsp.tryLockShared()) {
                SoundDataBlock block{context, 0, buffer.data(), int32_t(periodFrames)};
                backend->callbacks.onCaptureData(backend->callbacks.context, id.c_str(), &block, echoBlock);
                backend->dsp.unlockShared();
            }  // busy: the block is dropped
        }
    }
    pa_simple_free(simple);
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
        std::lock_guard<std::mutex> guard(backend->eventLock);
        backend->eventStop = true;
    }
    backend->eventSignal.notify_one();
    if (backend->notifier.joinable()) backend->notifier.join();
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        for (auto& [key, stream] : backend->open) backend->closing.push_back(stream);
        backend->open.clear();
    }
    backend->joinClosing();
    if (backend->loop) pa_threaded_mainloop_stop(backend->loop);
    if (backend->context) {
        pa_context_disconnect(backend->context);
        pa_context_unref(backend->context);
    }
    if (backend->loop) pa_threaded_mainloop_free(backend->loop);
    delete backend;
}

}  // namespace

extern "C" {

int32_t vmxsoundbackend_isSupported(void) { return 0; }
const SoundBackendInfo* vmxsoundbackend_getInfo(void) { return &kInfo; }

int32_t vmxsoundbackend_initialize(void** handle, const SoundBackendCallbacks* callbacks) {
    if (!handle || !callbacks) return kErrBadMode;
    auto* backend = new Backend();
    backend->callbacks = *callbacks;
    backend->loop = pa_threaded_mainloop_new();
    if (!backend->loop) {
        destroy(backend);
        return kErrNoServer;
    }
    backend->context = pa_context_new(pa_threaded_mainloop_get_api(backend->loop), "vmxclient");
    if (!backend->context) {
        destroy(backend);
        return kErrNoServer;
    }
    pa_context_set_state_callback(backend->context, contextStateCb, backend);
    pa_threaded_mainloop_lock(backend->loop);
    bool ready = false;
    if (pa_context_connect(backend->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        pa_threaded_mainloop_start(backend->loop) >= 0) {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(backend->context);
            if (state == PA_CONTEXT_READY) { ready = true; break; }
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            pa_threaded_mainloop_wait(backend->loop);
        }
    }
    if (ready) {
        ListCollector sinks{backend, {}}, sources{backend, {}};
        backend->waitFor(pa_context_get_sink_info_list(backend->context, sinkListCb, &sinks));
        backend->waitFor(pa_context_get_source_info_list(backend->context, sourceListCb, &sources));
        backend->waitFor(pa_context_get_server_info(backend->context, serverInfoCb, backend));
        pa_context_set_subscribe_callback(backend->context, subscribeCb, backend);
        backend->waitFor(pa_context_subscribe(
            backend->context,
            pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
            successCb, backend));
    }
    pa_threaded_mainloop_unlock(backend->loop);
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
    if (!backend || (mode != 1 && mode != 2) || !fn) return -kErrBadMode;
    for (const auto& device : listDevices(backend, mode)) {
        SoundBackendDeviceRecord record;
        backendsupport::fillRecord(&record, device.name, device.description);
        fn(&record, user);
    }
    return 0;
}

int32_t vmxsoundbackend_getDefaultDevice(void* handle, uint32_t mode, SoundBackendDeviceRecord* record) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || (mode != 1 && mode != 2) || !record) return -kErrBadMode;
    pa_threaded_mainloop_lock(backend->loop);
    backend->waitFor(pa_context_get_server_info(backend->context, serverInfoCb, backend));
    const std::string name = mode == 1 ? backend->defaultSink : backend->defaultSource;
    pa_threaded_mainloop_unlock(backend->loop);
    std::string description;
    for (const auto& device : listDevices(backend, mode))
        if (device.name == name) description = device.description;
    backendsupport::fillRecord(record, name, description);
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
    if (!backend || !deviceId || (mode != 1 && mode != 2)) return kErrBadMode;
    DeviceInfo found;
    bool exists = false;
    for (const auto& device : listDevices(backend, mode))
        if (device.name == deviceId) {
            found = device;
            exists = true;
        }
    if (!exists || found.rate == 0 || found.channels == 0) return kErrNoDevice;
    auto stream = std::make_shared<Stream>();
    stream->backend = backend;
    stream->id = deviceId;
    stream->mode = mode;
    stream->context = context;
    stream->rate = found.rate;
    // The server mixes any layout; the client is offered mono or stereo.
    stream->channels = std::min<uint32_t>(found.channels, 2);
    if (mode == VMXSOUNDBACKEND_MODE_PLAYBACK)
        stream->tap = std::make_shared<backendsupport::EchoTap>(stream->rate, stream->channels, 16);
    if (!backendsupport::addOpenStream(backend, mode, stream)) return kErrAlreadyOpen;
    *channels = stream->channels;
    *bitsPerSample = 16;
    *sampleRate = stream->rate;
    *speakerMask = backendsupport::defaultSpeakerMask(stream->channels);
    return 0;
}

VMXSOUNDBACKEND_SHARED_STREAM_EXPORTS(Backend)

}  // extern "C"
