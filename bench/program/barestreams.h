#pragma once
// The idle-cost bench's baseline: the least a program with one capture and
// one playback stream open on PulseAudio can cost.

namespace barestreams {

// Opens one capture stream on the server's default source and one playback
// stream on its default sink, with the sound backend's period and playback
// buffer, on one threaded main loop with asynchronous callbacks: playback is
// fed silence as the server asks, capture is read and dropped. Idles for
// `idleMs` with both running and prints the window's result lines
// (idlemeasure.h). Answers the exit code; a failure is told on stderr.
int run(int idleMs);

}  // namespace barestreams
