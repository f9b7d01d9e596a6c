// A backend for the loader and device manager tests. Variants come from
// compile definitions: TESTBACKEND_NAME, TESTBACKEND_VERSION, TESTBACKEND_PRIORITY,
// TESTBACKEND_DEFAULT_ENTRY, TESTBACKEND_UNLISTED, TESTBACKEND_OMIT_WAIT,
// TESTBACKEND_EVENT_THREAD (sends one device event from a thread of its own, as
// a backend's notification thread would, while the manager is still loading).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "testbackendstate.h"

#ifndef TESTBACKEND_NAME
#define TESTBACKEND_NAME "alpha"
#endif
#ifndef TESTBACKEND_VERSION
#define TESTBACKEND_VERSION 1
#endif
#ifndef TESTBACKEND_PRIORITY
#define TESTBACKEND_PRIORITY 5
#endif
#ifndef TESTBACKEND_DEFAULT_ENTRY
#define TESTBACKEND_DEFAULT_ENTRY 0
#endif
#ifndef TESTBACKEND_UNLISTED
#define TESTBACKEND_UNLISTED 0
#endif

namespace {
const SoundBackendInfo kInfo = {TESTBACKEND_VERSION, TESTBACKEND_NAME, TESTBACKEND_PRIORITY,
                                TESTBACKEND_DEFAULT_ENTRY, TESTBACKEND_UNLISTED};
// Zeroing leaves every scripted result at 0, so an unscripted backend initializes, enumerates no
// devices and opens successfully. The open values are set apart because zeroes would make such an
// open report no channels, bits or rate.
TestBackendState g_State = [] {
    TestBackendState s;
    std::memset(&s, 0, sizeof(s));
    s.openChannels = 2;
    s.openBits = 16;
    s.openRate = 48000;
    s.openMask = 3;
    return s;
}();
int g_Handle;
// Started by enumDevices and joined by finalize. Destroying a std::thread that is still joinable
// ends the process, so once the thread has started, finalize must run before the library's statics
// are destroyed.
std::thread g_EventThread;
#ifdef TESTBACKEND_EVENT_THREAD
bool g_EventSent = false;
#endif
std::mutex g_LockSeenMutex;
std::condition_variable g_LockSeen;
// Set by the first lockDSP and not cleared by unlockDSP: it records that a lock was ever
// requested, not that one is held now.
bool g_Locked = false;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Appends one line to the call log, for example "open 1 dev 7"; a null id shows as "-". The log
// stops at 64 entries while the call counters go on, and an entry is cut at 47 characters, so a
// long id can lose the context at its end.
void note(const char* what, uint32_t mode, const char* id, uint32_t context) {
    if (g_State.callCount >= 64) return;
    std::snprintf(g_State.calls[g_State.callCount++], 48, "%s %u %s %u", what, mode, id ? id : "-", context);
}
}  // namespace

extern "C" {

VMXSOUNDBACKEND_EXPORT TestBackendState* testbackend_state(void) { return &g_State; }

int32_t vmxsoundbackend_isSupported(void) { return g_State.isSupportedResult; }
const SoundBackendInfo* vmxsoundbackend_getInfo(void) { return &kInfo; }
int32_t vmxsoundbackend_lockDSP(void*) {
    if (g_State.lockCalls++ == 0) g_State.firstLockAtNs = nowNs();
    {
        // The flag changes under the mutex that the waiter in enumDevices uses. Otherwise the
        // waiter could find it false, miss the notification and then sleep until its timeout.
        std::lock_guard<std::mutex> guard(g_LockSeenMutex);
        g_Locked = true;
    }
    g_LockSeen.notify_all();
    return 0;
}
int32_t vmxsoundbackend_unlockDSP(void*) { return ++g_State.unlockCalls, 0; }

int32_t vmxsoundbackend_initialize(void** handle, const SoundBackendCallbacks* callbacks) {
    ++g_State.initializeCalls;
    if (g_State.initializeResult) return g_State.initializeResult;
    g_State.callbacks = *callbacks;
    *handle = &g_Handle;
    g_State.initializedAtNs = nowNs();
    return 0;
}

int32_t vmxsoundbackend_finalize(void*) {
    // Waits until the event callback has returned, so that thread makes no call into the manager
    // afterwards. A caller holding a lock that the callback needs would block here.
    if (g_EventThread.joinable()) g_EventThread.join();
    return ++g_State.finalizeCalls, 0;
}

int32_t vmxsoundbackend_enumDevices(void*, uint32_t mode, SoundBackendEnumFn fn, void* user) {
#ifdef TESTBACKEND_EVENT_THREAD
    if (!g_EventSent) {
        g_EventSent = true;
        const SoundBackendCallbacks callbacks = g_State.callbacks;
        const uint32_t event = g_State.threadEvent;
        const int32_t value = g_State.threadEventValue;
        std::string id = g_State.threadEventId;
        g_EventThread = std::thread([callbacks, event, value, id] {
            callbacks.onDeviceEvent(callbacks.context, event, id.c_str(), value);
        });
        // Gives the event the chance to run into the manager while it is still
        // loading; an event that waits for the load cannot lock here, and the
        // short bound then only delays the load.
        std::unique_lock<std::mutex> guard(g_LockSeenMutex);
        g_LockSeen.wait_for(guard, std::chrono::milliseconds(200), [] { return g_Locked; });
    }
#endif
    // The mode is 1 or 2 and selects index 0 or 1; a mode of 0 would index outside the array.
    if (g_State.enumResult[mode - 1]) return g_State.enumResult[mode - 1];
    for (int i = 0; i < g_State.deviceCount; ++i) {
        const TestBackendDevice& d = g_State.devices[i];
        // Mode 2 tests bit 1, value 2: a device with modes 3 is reported for both modes, one with
        // modes 1 only for mode 1.
        if (!(d.modes & (1u << (mode - 1)))) continue;
        SoundBackendDeviceRecord r;
        std::memset(&r, 0, sizeof(r));
        r.idLength = uint8_t(std::strlen(d.id));
        r.nameLength = uint8_t(std::strlen(d.name));
        std::memcpy(r.id, d.id, r.idLength);
        std::memcpy(r.name, d.name, r.nameLength);
        fn(&r, user);
    }
    return 0;
}

int32_t vmxsoundbackend_getDefaultDevice(void*, uint32_t mode, SoundBackendDeviceRecord* r) {
    if (g_State.defaultResult[mode - 1]) return g_State.defaultResult[mode - 1];
    std::memset(r, 0, sizeof(*r));
    const char* id = g_State.defaultId[mode - 1];
    r->idLength = uint8_t(std::strlen(id));
    std::memcpy(r->id, id, r->idLength);
    std::snprintf(r->name, sizeof(r->name), "Default %s", id);
    r->nameLength = uint8_t(std::strlen(r->name));
    return 0;
}

int32_t vmxsoundbackend_getErrorString(int32_t error, const char** text) {
    // One buffer serves all calls, so a returned text lasts only until the next call. The longest
    // text, "test error -2147483648", needs 23 bytes with its terminator.
    static char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "test error %d", error);
    *text = buffer;
    return 0;
}

int32_t vmxsoundbackend_openDevice(void*, uint32_t mode, const char* id, uint32_t context, uint32_t* channels,
                                   uint32_t* bits, uint32_t* rate, uint32_t* mask) {
    ++g_State.openCalls;
    g_State.lastContext = context;
    note("open", mode, id, context);
    // Busy results come before openResult: with busyOpens 2 and openResult 0, two opens return -16
    // and the third succeeds. All three are counted and logged, and a failed open leaves the
    // output values untouched.
    if (g_State.busyOpens > 0) {
        --g_State.busyOpens;
        return -16;
    }
    if (g_State.openResult) return g_State.openResult;
    *channels = g_State.openChannels;
    *bits = g_State.openBits;
    *rate = g_State.openRate;
    *mask = g_State.openMask;
    return 0;
}

int32_t vmxsoundbackend_closeDevice(void*, uint32_t mode, const char* id, uint32_t context) {
    ++g_State.closeCalls;
    note("close", mode, id, context);
    return 0;
}
int32_t vmxsoundbackend_startDevice(void*, uint32_t mode, const char* id, uint32_t context) {
    ++g_State.startCalls;
    note("start", mode, id, context);
    return 0;
}
int32_t vmxsoundbackend_stopDevice(void*, uint32_t mode, const char* id, uint32_t context) {
    ++g_State.stopCalls;
    note("stop", mode, id, context);
    return 0;
}

int32_t vmxsoundbackend_associateAECDevice(void*, const char*, const char* playbackId, uint32_t captureContext,
                                           uint32_t* channels, uint32_t* bits, uint32_t* rate, uint32_t* context) {
    ++g_State.aecCalls;
    note("aec", 0, playbackId, captureContext);
    // Recorded before the scripted result is returned, so a refused association can be checked
    // too. A null id becomes an empty string here but "-" in the call log.
    std::snprintf(g_State.lastAecPlayback, sizeof(g_State.lastAecPlayback), "%s", playbackId ? playbackId : "");
    if (g_State.aecResult) return g_State.aecResult;
    *channels = g_State.aecChannels;
    *bits = g_State.aecBits;
    *rate = g_State.aecRate;
    *context = g_State.aecContext;
    return 0;
}

#ifndef TESTBACKEND_OMIT_WAIT
int32_t vmxsoundbackend_waitForClosedDevices(void*) { return ++g_State.waitCalls, 0; }
#endif

}  // extern "C"
