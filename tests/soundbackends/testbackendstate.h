#pragma once
// The scriptable backend used by the device manager tests: the test reaches
// its state through the extra export "testbackend_state".
#include <cstdint>

#include "soundbackends/vmxsoundbackend.h"

struct TestBackendDevice {
    char id[64];
    char name[64];
    uint32_t modes;  // bit 0 playback, bit 1 capture
};

struct TestBackendState {
    int32_t isSupportedResult;
    int32_t initializeResult;
    int32_t enumResult[2];
    int32_t defaultResult[2];
    TestBackendDevice devices[16];
    int32_t deviceCount;
    char defaultId[2][64];
    // What openDevice reports and returns.
    uint32_t openChannels, openBits, openRate, openMask;
    int32_t openResult;
    int32_t busyOpens;  // this many opens return -16 first
    int32_t aecResult;
    uint32_t aecChannels, aecBits, aecRate, aecContext;
    // Counters and the last values seen.
    int32_t initializeCalls, finalizeCalls, openCalls, closeCalls, startCalls, stopCalls, waitCalls, lockCalls,
        unlockCalls, aecCalls;
    uint32_t lastContext;
    char lastAecPlayback[64];
    char calls[64][48];  // "open 1 id ctx" ... in order
    int32_t callCount;
    SoundBackendCallbacks callbacks;
    // Monotonic nanoseconds of the end of initialize and of the first lockDSP.
    int64_t initializedAtNs, firstLockAtNs;
    // The event that the TESTBACKEND_EVENT_THREAD variant sends from a thread
    // of its own when the manager first enumerates its devices.
    uint32_t threadEvent;
    char threadEventId[64];
    int32_t threadEventValue;
};

typedef TestBackendState* (*testbackend_state_t)(void);
