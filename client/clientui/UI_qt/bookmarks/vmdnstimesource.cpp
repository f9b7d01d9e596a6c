#include "vmdnstimesource.h"

#include <chrono>
#include <thread>

uint32_t VMDNSTimeSource::now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) & 0xffffffffu);
}

void VMDNSTimeSource::pause(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::shared_ptr<VMDNSTimeSource> VMDNSTimeSource::system() {
    // Made once and never destroyed: detached lookup threads may still use it
    // while the process exits.
    static auto* source = new std::shared_ptr<VMDNSTimeSource>(std::make_shared<VMDNSTimeSource>());
    return *source;
}
