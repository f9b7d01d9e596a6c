#pragma once
// Shared helpers of the connection handler tests: callback tables that record
// every event as a line of text, and a handler on a real UDP socket whose
// outgoing command texts are captured.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/net/udpsockets.h"
#include "common/packet/incomingpacket.h"

namespace schtest {

// Every recorded event as "name arg arg ..."; texts as given, "(null)" for a
// null text. The newest recorder gets the events (the callbacks are plain
// functions); the one before it takes over again when it goes.
class EventRecorder {
public:
    EventRecorder();
    ~EventRecorder();
    std::vector<std::string> events() const;
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
    void clear();
    void add(std::string line);
    // Waits (bounded) until an event equal to `line` was recorded. The bound
    // is generous: a login under a sanitizer on a loaded machine is slow,
    // and a wait that succeeds returns at once.
    bool waitFor(const std::string& line, int timeoutMs = kWaitMs) const;
    bool waitForPrefix(const std::string& prefix, int timeoutMs = kWaitMs) const;
    // Waits (bounded) until `pred` holds, checking it again after every
    // recorded event. `pred` runs without the recorder's lock, so it may ask
    // a handler (whose threads record events under the handler's locks).
    bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs) const;
    static constexpr int kWaitMs = 60000;

    EventCallbackTable events1{};
    ExtraEventCallbackTable events2{};
    PrivateChannelCallbackTable events3{};

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
    EventRecorder* m_previous = nullptr;  // the recorder in use before this one
};

EventRecorder* currentRecorder();

// A handler on a real UDP server, with its sent command texts captured.
struct HandlerFixture {
    explicit HandlerFixture(EventRecorder& recorder, uint64_t id = 1,
                            const std::set<std::string, std::less<>>* forwarded = nullptr);
    ~HandlerFixture();

    // Hands a command text to the dispatcher as if the transport had received it.
    void inject(const std::string& text);
    std::vector<std::string> sent() const;
    std::vector<std::string> sentLow() const;
    void clearSent();
    // A handler in STATUS_CONNECTION_ESTABLISHED with a small model:
    // channels 1 "Lobby" (default), 2 "Games" with sub-channel 3 "Chess";
    // own client id 5.
    void establish();

    std::unique_ptr<UDPServer> udp;
    std::shared_ptr<ServerConnectionHandler> handler;
    uint32_t createError = 0;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_sent;
    std::vector<std::string> m_sentLow;
};

}  // namespace schtest
