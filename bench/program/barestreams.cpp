/*
 * Opens a silent playback stream and a discarding capture stream on PulseAudio's default devices
 * and measures the process while they idle. The calling thread learns the default device names,
 * then their sample specs, then opens the streams, sleeping on the main loop's condition between
 * steps. Callbacks on the loop's thread fill in a shared state struct and wake it, and later feed
 * and drain the streams by themselves. That struct is used under the main loop lock, which
 * callbacks already hold when they run. Setup failures collect as text that skips the remaining
 * steps but not the teardown.
 */
#include "barestreams.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "idlemeasure.h"
#include "soundbackends/pulse/pulsetiming.h"

namespace barestreams {
namespace {

// Passed as the user pointer to the callbacks, so it must outlive the loop's thread. A rate of
// zero in either spec means the device was not found.
struct Loop {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::string defaultSink, defaultSource;
    pa_sample_spec sinkSpec{}, sourceSpec{};
    bool answered = false;
    size_t playbackPeriodBytes = 0;
};

void signal(Loop* l) {
    l->answered = true;
    // The 0 means the callback does not wait for the woken thread to acknowledge; it returns to
    // the loop at once.
    pa_threaded_mainloop_signal(l->loop, 0);
}

// Waits (with the loop locked) until a callback answered or the operation
// ended.
void await(Loop* l, pa_operation* op) {
    // No operation means the request could not be issued. The fields keep their defaults, which
    // the later rate check catches.
    if (op == nullptr) return;
    while (!l->answered && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(l->loop);
    pa_operation_unref(op);
    // Cleared for the next request, which would otherwise return before its own callback had run.
    l->answered = false;
}

// Only wakes the waiter, which reads the new state itself; the answered flag is left to the info
// requests.
void contextState(pa_context*, void* user) { pa_threaded_mainloop_signal(static_cast<Loop*>(user)->loop, 0); }
void streamState(pa_stream*, void* user) { pa_threaded_mainloop_signal(static_cast<Loop*>(user)->loop, 0); }

void serverInfo(pa_context*, const pa_server_info* info, void* user) {
    auto* l = static_cast<Loop*>(user);
    if (info != nullptr) {
        // Copied into a string because the info is only valid during the callback. A missing name
        // becomes empty.
        l->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        l->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    signal(l);
}
void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* l = static_cast<Loop*>(user);
    if (info != nullptr) l->sinkSpec = info->sample_spec;
    // The callback runs once per entry with eol 0, then once more with eol non-zero and no entry.
    // Signalling only then also ends the wait on an error, where eol is negative.
    if (eol != 0) signal(l);
}
void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* l = static_cast<Loop*>(user);
    if (info != nullptr) l->sourceSpec = info->sample_spec;
    if (eol != 0) signal(l);
}

// Whole periods only, as the backend writes what its client mixed.
void writeSilence(pa_stream* stream, size_t bytes, void* user) {
    const size_t period = static_cast<Loop*>(user)->playbackPeriodBytes;
    // With a period of 1920 bytes, a request for 5000 writes 3840, and one for 1000 writes
    // nothing.
    if (period > 0) bytes -= bytes % period;
    while (bytes > 0) {
        void* data = nullptr;
        size_t chunk = bytes;
        // The server library may grant a chunk of another size than asked, hence the loop around
        // it.
        if (pa_stream_begin_write(stream, &data, &chunk) < 0 || data == nullptr || chunk == 0) return;
        std::memset(data, 0, chunk);
        if (pa_stream_write(stream, data, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        // The min keeps the unsigned count from wrapping if the chunk was larger than what
        // remained.
        bytes -= std::min(bytes, chunk);
    }
}

void dropCapture(pa_stream* stream, size_t, void*) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0) return;
        // An empty buffer must not be dropped. A hole, with null data but a non-zero size, does go
        // on to the drop.
        if (bytes == 0) return;  // nothing buffered after all
        pa_stream_drop(stream);
    }
}

// As the backend opens its devices: 16-bit, the device's rate, mono or
// stereo, one period per callback.
pa_stream* openStream(Loop* l, bool playback, std::string* why) {
    pa_sample_spec spec = playback ? l->sinkSpec : l->sourceSpec;
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = uint8_t(std::min<unsigned>(spec.channels, 2));
    // Two bytes per 16-bit sample, so 4 for stereo and 2 for mono.
    const uint32_t frameBytes = uint32_t(spec.channels) * 2;
    const uint32_t periodBytes = std::max<uint32_t>(1, spec.rate * pulsetiming::kPeriodMs / 1000) * frameBytes;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // The backend's buffer attributes: one period starts playback, requests
    // of half a period (whole frames), capture fragments of one period.
    attr.tlength = spec.rate * pulsetiming::kPlaybackBufferMs / 1000 * frameBytes;
    attr.prebuf = periodBytes;
    // The division and multiplication round down to whole frames: 1764 bytes of 4-byte frames
    // halve to 882, which becomes 880.
    attr.minreq = periodBytes / 2 / frameBytes * frameBytes;
    attr.fragsize = periodBytes;
    // Set before connecting, since the write callback needs it to round its requests.
    if (playback) l->playbackPeriodBytes = periodBytes;
    pa_stream* stream = pa_stream_new(l->context, playback ? "playback" : "capture", &spec, nullptr);
    if (stream == nullptr) {
        *why = "no stream: " + std::string(pa_strerror(pa_context_errno(l->context)));
        return nullptr;
    }
    pa_stream_set_state_callback(stream, streamState, l);
    int connected = 0;
    if (playback) {
        pa_stream_set_write_callback(stream, writeSilence, l);
        connected = pa_stream_connect_playback(stream, l->defaultSink.c_str(), &attr, PA_STREAM_ADJUST_LATENCY,
                                               nullptr, nullptr);
    } else {
        pa_stream_set_read_callback(stream, dropCapture, l);
        connected = pa_stream_connect_record(stream, l->defaultSource.c_str(), &attr, PA_STREAM_ADJUST_LATENCY);
    }
    if (connected < 0) {
        *why = "stream did not connect: " + std::string(pa_strerror(pa_context_errno(l->context)));
        pa_stream_unref(stream);
        return nullptr;
    }
    pa_stream_state_t state;
    // The state is tested before each wait and the lock is held in between, so a change cannot
    // slip past unnoticed. The wait itself releases the lock for the loop's thread.
    while ((state = pa_stream_get_state(stream)) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(state)) {
            *why = "stream failed: " + std::string(pa_strerror(pa_context_errno(l->context)));
            pa_stream_unref(stream);
            return nullptr;
        }
        pa_threaded_mainloop_wait(l->loop);
    }
    return stream;
}

// Needs the main loop lock. Null is accepted because a failed setup may have opened one stream or
// none. Callbacks are detached first so that disconnecting does not call back into the shared
// state.
void closeStream(pa_stream* stream) {
    if (stream == nullptr) return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

}  // namespace

int run(int idleMs) {
    Loop l;
    l.loop = pa_threaded_mainloop_new();
    if (l.loop == nullptr) return 1;
    l.context = pa_context_new(pa_threaded_mainloop_get_api(l.loop), "vmxbench bare streams");
    pa_context_set_state_callback(l.context, contextState, &l);
    std::string why;
    pa_stream* capture = nullptr;
    pa_stream* playback = nullptr;
    // Taken before the loop's thread starts, so its callbacks cannot run until this thread waits.
    pa_threaded_mainloop_lock(l.loop);
    if (pa_context_connect(l.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(l.loop) < 0) {
        why = "no server: " + std::string(pa_strerror(pa_context_errno(l.context)));
    } else {
        pa_context_state_t state;
        while ((state = pa_context_get_state(l.context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(l.loop);
        if (state != PA_CONTEXT_READY) why = "no server: " + std::string(pa_strerror(pa_context_errno(l.context)));
    }
    if (why.empty()) {
        // The order matters: the two device queries below use the names this one stores.
        await(&l, pa_context_get_server_info(l.context, serverInfo, &l));
        await(&l, pa_context_get_sink_info_by_name(l.context, l.defaultSink.c_str(), sinkInfo, &l));
        await(&l, pa_context_get_source_info_by_name(l.context, l.defaultSource.c_str(), sourceInfo, &l));
        if (l.sinkSpec.rate == 0 || l.sourceSpec.rate == 0)
            why = "no default sink or source (sink \"" + l.defaultSink + "\", source \"" + l.defaultSource + "\")";
    }
    if (why.empty()) capture = openStream(&l, false, &why);
    if (why.empty()) playback = openStream(&l, true, &why);
    // Must be released before sleeping, or the loop's thread could not serve the streams.
    pa_threaded_mainloop_unlock(l.loop);

    if (why.empty()) {
        // Both streams run and reach their steady state before counting.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const idlemeasure::Window window;
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        // Reported while both streams are still open, ahead of the teardown.
        window.report();
    } else {
        std::fprintf(stderr, "bare streams: %s\n", why.c_str());
    }

    pa_threaded_mainloop_lock(l.loop);
    closeStream(playback);
    closeStream(capture);
    pa_context_disconnect(l.context);
    pa_threaded_mainloop_unlock(l.loop);
    // Called without the lock, because stopping joins the loop's thread, which may need the lock
    // to finish. After that no callback can run, so the context is released unlocked, and before
    // the loop it was built on.
    pa_threaded_mainloop_stop(l.loop);
    pa_context_unref(l.context);
    pa_threaded_mainloop_free(l.loop);
    return why.empty() ? 0 : 1;
}

}  // namespace barestreams
