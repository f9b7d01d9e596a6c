#pragma once
// Device changes come in bursts (one device brings several nodes); the
// input devices are enumerated again at most once per two seconds.

#include <QtGlobal>

#include <functional>

class DeviceRescanThrottle {
public:
    static constexpr qint64 kMinimumGapMs = 2000;

    // Milliseconds of a steady clock; the default is QElapsedTimer's.
    using Clock = std::function<qint64()>;
    explicit DeviceRescanThrottle(Clock clock = {});

    // True when a rescan may run now (and then none for the next two
    // seconds); the first change may always rescan.
    bool allowRescan();

private:
    Clock m_clock;
    qint64 m_nextRescanMs = 0;
};
