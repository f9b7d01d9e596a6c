// The start of every fuzz run that drives a packet handler connected to the
// fake server: the process-wide set-up done once (ciphers registered, a
// CRITICAL line turned into an abort the fuzzer reports), then a handler
// with its own clock, sink and receiver, connected to the server address.
#pragma once

#include <cstdlib>

#include "common/log/log.h"
#include "common/time/customtime.h"
#include "harness/fakepeer.h"

namespace fuzzpeer {

inline void prepareProcessOnce() {
    static const bool once = [] {
        packetprotection::ensureCryptoRegistered();
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return true;
    }();
    (void)once;
}

// Members in this order: the process is prepared and the clock in place
// before the handler is made.
struct ConnectedHandler {
    bool prepared = (prepareProcessOnce(), true);
    FakeTickClock clock{100000};
    SinkTransmission tx;
    CountingBody body;
    PacketHandler ph{&tx, &body, 1, 1, false};

    ConnectedHandler() {
        if (!ph.connect(serverAddress(), 1)) std::abort();
    }
};

}  // namespace fuzzpeer
