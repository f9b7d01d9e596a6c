#pragma once
// How the "pulse" backend paces its streams, shared by the backend and
// whatever must open streams just like it (the idle-cost bench's bare
// baseline): the streams' buffer sizes and the idle timer derive from them.
#include <cstdint>

namespace pulsetiming {
// The capture and playback paths work in codec frames of 20 ms: the encoder
// takes one frame per packet and the mixer is pulled per frame. A period of
// one frame wakes the backend once per unit of work, and a shorter one only
// adds wake-ups whose blocks wait for the rest of the frame anyway.
constexpr uint32_t kPeriodMs = 20;
// Three periods. The server keeps (buffer - 2 requests) / 2 of it in the
// device and the rest queued for the stream; with the backend's requests of
// half a period that is one period in the device, which then wakes once per
// period, and two queued, so a period the loop serves late still finds
// sound ahead of the device. A buffer of two periods would leave the device
// half a period (and with whole-period requests none: blocks of half a
// millisecond for the device and a capture of its monitor). It is also the
// delay the server adds to playback.
constexpr uint32_t kPlaybackBufferMs = 60;
}  // namespace pulsetiming
