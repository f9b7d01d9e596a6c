#pragma once
// A restartable one-shot timer of the view's. The view's own runs on a
// QBasicTimer through its timer events; a test installs one whose ticks it
// fires itself, so it counts what each tick does without waiting on the
// clock.

#include <functional>
#include <memory>

class SvTimer {
public:
    virtual ~SvTimer() = default;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The id the view's timer events carry; 0 for a timer that is not a
    // QBasicTimer of the view's.
    virtual int timerId() const { return 0; }
};

// Makes a timer that runs `tick` each time it fires.
using SvTimerFactory = std::function<std::unique_ptr<SvTimer>(std::function<void()> tick)>;
