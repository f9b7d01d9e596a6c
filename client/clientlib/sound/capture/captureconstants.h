#pragma once
// Values of the capture path that are chosen here rather than given by the
// voice protocol, each with the reason.
#include <cstdint>

#include "common/log/log.h"

namespace capture_constants {
// The voice send path of the connection handler refuses frames above this
// size; every encoder keeps its output within it so no frame is lost there.
constexpr uint32_t kMaxVoiceFrameBytes = 483;

// Opus voice at quality 0 is asked to stay within this many bytes per frame.
constexpr uint32_t kOpusVoiceQuality0Bytes = 11;

// Captured blocks waiting for the capture thread. Device callbacks deliver
// roughly one block per 10-20 ms, so this is about one to two seconds of
// audio: enough to ride out a short stall, small enough that a stalled thread
// cannot build unbounded latency or memory. When full, the OLDEST block is
// dropped, because stale audio is worth less than the live voice.
constexpr size_t kMaxQueuedBlocks = 100;

// Quiet periods a voice-activated talk is held open (640 ms of 20 ms periods).
constexpr uint32_t kHoldPeriods = 32;

// Start value of the voice-activation pre-roll length.
constexpr uint32_t kDefaultExtraBufferSize = 2;

// Linear speech level that reads as 0 dB.
constexpr float kLevelReference = 0.0095f;

// Speex resampler quality used throughout capture.
constexpr int kResamplerQuality = 3;

// Longest preprocessing period (20 ms at 48 kHz) and the accumulation room.
constexpr uint32_t kMaxPeriodFrames = 960;
constexpr uint32_t kAccumulationFrames = 1920;

// The rate the captured-voice hook always sees.
constexpr uint32_t kHookRate = 48000;
}  // namespace capture_constants

// A broken internal invariant of the capture path. Logged at ERROR, not at
// CRITICAL: CRITICAL ends the process here, and several of these checks can be
// reached through device formats or server-chosen codecs.
#define CAPTURE_CHECK(cond, channel, id)                                                                 \
    do {                                                                                                 \
        if (!(cond))                                                                                     \
            logMessage(buildAssertionMessage(#cond, __FILE__, __LINE__, ""), LogLevel_ERROR, (channel), \
                       (id));                                                                            \
    } while (0)

// A broken internal invariant that nothing from outside can reach (the
// capture manager picks each encoder class by its codec id, and the
// resamplers' rates are the path's own): logged at CRITICAL under the
// expression text the log readers know it by.
#define CAPTURE_ASSERT(cond, text, channel, id)                                                            \
    do {                                                                                                   \
        if (!(cond))                                                                                       \
            logMessage(buildAssertionMessage((text), __FILE__, __LINE__, ""), LogLevel_CRITICAL, (channel), \
                       (id));                                                                              \
    } while (0)
