#pragma once
// The clock and the pause of the address lookup's waiting rules, in one
// place so tests can drive the limits without waiting for them.

#include <cstdint>
#include <memory>

class VMDNSTimeSource {
public:
    virtual ~VMDNSTimeSource() = default;
    // Milliseconds of a monotonic clock, cut to 32 bits (it wraps).
    virtual uint32_t now();
    // The watcher's pause between its checks.
    virtual void pause(uint32_t milliseconds);

    static std::shared_ptr<VMDNSTimeSource> system();
};
