#pragma once
#include <cstdint>
// The period of one stream callback and the server-side playback buffer kept
// ahead of it, shared by the PulseAudio backend and whatever must open
// streams just like it (the idle-cost bench's bare baseline).
namespace pulsetiming { constexpr uint32_t kPeriodMs = 10; constexpr uint32_t kPlaybackBufferMs = 40; }
