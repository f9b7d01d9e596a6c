/*
 * Runs a ServerConnectionHandler without a server and makes what it does comparable as text.
 * HandlerFixture feeds command texts straight into the handler and collects the ones it sends,
 * while EventRecorder turns each callback it sets into one line. The callbacks reach their
 * recorder through a file-wide pointer, so a recorder is created before its fixture and outlives
 * it, and a nested one takes over until it is destroyed. Tests either read copies of the lines or
 * block until a line or condition appears.
 */
#include "schandlertesthelpers.h"

#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "common/cryptosetup.h"
#include "common/time/timerthread.h"

namespace schtest {

namespace {

// The recorder that callbacks write to, the innermost one alive. It is null when there is none,
// and events are then dropped.
EventRecorder* g_recorder = nullptr;

// The packet handlers' timer thread is stopped before the process exits, as
// the library does at its teardown.
class TimerThreadShutdown : public ::testing::Environment {
public:
    void TearDown() override { TimerThread::shutdown(); }
};
// The variable exists for its initializer, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const g_timerShutdown =
    ::testing::AddGlobalTestEnvironment(new TimerThreadShutdown);

// Streaming a null char pointer is undefined, so null becomes a visible word. It also stays
// distinct from an empty text, which shows as nothing between two spaces.
std::string text(const char* t) { return t ? std::string(t) : std::string("(null)"); }

// Joins the name and the arguments with single spaces: record("status", 2, 1, 0) gives "status 2 1
// 0". Char pointers have to pass through text() first.
template <typename... Args>
void record(const char* name, Args... args) {
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    if (g_recorder) g_recorder->add(out.str());
}

}  // namespace

EventRecorder* currentRecorder() { return g_recorder; }

// Remembers the recorder in use and takes its place. The lambdas capture nothing, so they can
// serve as plain C callbacks and must find the recorder through g_recorder. Tests compare whole
// lines, so the order of the values in each record call is part of what they expect.
EventRecorder::EventRecorder() {
    registerCryptoFacilities();
    m_previous = g_recorder;
    g_recorder = this;
    events1.onConnectStatusChangeEvent = [](uint64 h, int s, unsigned e) { record("status", h, s, e); };
    events1.onServerProtocolVersionEvent = [](uint64 h, int v) { record("protocol", h, v); };
    events1.onNewChannelEvent = [](uint64 h, uint64 c, uint64 p) { record("newchannel", h, c, p); };
    events1.onNewChannelCreatedEvent = [](uint64 h, uint64 c, uint64 p, anyID i, const char* n, const char* u) {
        record("channelcreated", h, c, p, i, text(n), text(u));
    };
    events1.onDelChannelEvent = [](uint64 h, uint64 c, anyID i, const char* n, const char* u) {
        record("delchannel", h, c, i, text(n), text(u));
    };
    events1.onUpdateClientEvent = [](uint64 h, anyID c, anyID i, const char* n, const char* u) {
        record("updateclient", h, c, i, text(n), text(u));
    };
    events1.onClientMoveEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, const char* m) {
        record("move", h, c, o, n, v, text(m));
    };
    events1.onClientMoveSubscriptionEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v) {
        record("subscription", h, c, o, n, v);
    };
    events1.onClientMoveMovedEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, anyID i, const char* nm,
                                        const char* u, const char* m) {
        record("moved", h, c, o, n, v, i, text(nm), text(u), text(m));
    };
    events1.onClientMoveTimeoutEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, const char* m) {
        record("timeout", h, c, o, n, v, text(m));
    };
    events1.onClientKickFromServerEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, anyID i,
                                             const char* nm, const char* u, const char* m) {
        record("kickserver", h, c, o, n, v, i, text(nm), text(u), text(m));
    };
    events1.onClientKickFromChannelEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, anyID i,
                                              const char* nm, const char* u, const char* m) {
        record("kickchannel", h, c, o, n, v, i, text(nm), text(u), text(m));
    };
    events1.onServerErrorEvent = [](uint64 h, const char* m, unsigned e, const char* rc, const char* x) {
        record("error", h, text(m), e, text(rc), text(x));
    };
    events1.onServerStopEvent = [](uint64 h, const char* m) { record("serverstop", h, text(m)); };
    events1.onTextMessageEvent = [](uint64 h, anyID mode, anyID to, anyID from, const char* n, const char* u,
                                    const char* m) { record("text", h, mode, to, from, text(n), text(u), text(m)); };
    events1.onUpdateChannelEditedEvent = [](uint64 h, uint64 c, anyID i, const char* n, const char* u) {
        record("channeledited", h, c, i, text(n), text(u));
    };
    events2.onClientBanFromServerEvent = [](uint64 h, anyID c, uint64 o, uint64 n, int v, anyID i, const char* nm,
                                            const char* u, uint64 t, const char* m) {
        record("ban", h, c, o, n, v, i, text(nm), text(u), t, text(m));
    };
    events2.onClientPokeEvent = [](uint64 h, anyID i, const char* n, const char* u, const char* m) {
        record("poke", h, i, text(n), text(u), text(m));
    };
    events2.onClientSelfVariableUpdateEvent = [](uint64 h, int p, const char* o, const char* n) {
        record("self", h, p, text(o), text(n));
    };
    events2.onServerPermissionErrorEvent = [](uint64 h, const char* m, unsigned e, const char* rc, unsigned p) {
        record("permerror", h, text(m), e, text(rc), p);
    };
    events2.onIncomingClientQueryEvent = [](uint64 h, const char* t) { record("raw", h, text(t)); };
    events2.onClientDebugPacketEvent = [](uint64 h, int s, const char* t) { record("debug", h, s, text(t)); };
}

// Gives the events back to the enclosing recorder, but only if this one is still current, so a
// newer recorder is not displaced.
EventRecorder::~EventRecorder() {
    if (g_recorder == this) g_recorder = m_previous;
}

// Returns a copy made under the lock, so a caller can walk through it while further events arrive.
// Calling back() on it needs at least one event.
std::vector<std::string> EventRecorder::events() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_events;
}

std::vector<std::string> EventRecorder::eventsStartingWith(const std::string& prefix) const {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> out;
    for (const auto& e : m_events)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

void EventRecorder::clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_events.clear();
}

void EventRecorder::add(std::string line) {
    {
        // The inner scope releases the lock before the notification, so a woken waiter does not
        // run straight into a mutex that is still held.
        std::lock_guard<std::mutex> g(m_lock);
        m_events.push_back(std::move(line));
    }
    m_changed.notify_all();
}

// Looks through everything recorded so far, so a line that came before the call counts and returns
// at once. To wait for a new occurrence, call clear() before the action that causes it.
bool EventRecorder::waitFor(const std::string& line, int timeoutMs) const {
    std::unique_lock<std::mutex> l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&]() {
        for (const auto& e : m_events)
            if (e == line) return true;
        return false;
    });
}

bool EventRecorder::waitForPrefix(const std::string& prefix, int timeoutMs) const {
    std::unique_lock<std::mutex> l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&]() {
        for (const auto& e : m_events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    });
}

// Waits for a condition that need not be an event itself. It is tested at the start, whenever the
// number of events has changed, and once more at the deadline; a change that comes without an
// event is noticed only at one of those moments.
bool EventRecorder::waitUntil(const std::function<bool()>& pred, int timeoutMs) const {
    // Fixed once for the whole loop, so a steady flow of events cannot prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Counted before pred runs, so an event arriving meanwhile is not missed: with 3 seen and
        // a fourth added during pred, the wait below ends at once.
        size_t seen = 0;
        {
            std::lock_guard<std::mutex> g(m_lock);
            seen = m_events.size();
        }
        // Called without the lock because pred may itself call events(), which locks the same
        // mutex.
        if (pred()) return true;
        std::unique_lock<std::mutex> l(m_lock);
        if (!m_changed.wait_until(l, deadline, [&]() { return m_events.size() != seen; })) {
            l.unlock();
            return pred();
        }
    }
}

HandlerFixture::HandlerFixture(EventRecorder& recorder, uint64_t id,
                               const std::set<std::string, std::less<>>* forwarded) {
    udp = std::make_unique<UDPServer>(1);
    handler = ServerConnectionHandler::create(id, udp.get(), &recorder.events1, &recorder.events2, &recorder.events3,
                                              nullptr, nullptr, nullptr, nullptr, 0, nullptr, forwarded, createError);
    // Low texts go to a list of their own, so indexes into sent() count only the others. The
    // observer captures this, so the fixture has to stay at its address while the handler lives.
    handler->setOutgoingCommandObserverForTesting([this](const std::string& t, bool low, bool, bool) {
        std::lock_guard<std::mutex> g(m_lock);
        (low ? m_sentLow : m_sent).push_back(t);
    });
}

HandlerFixture::~HandlerFixture() {
    // The handler was given the UDP server's address, so it goes first. Its destruction may finish
    // later, and the wait lets that end before the server is stopped and the members the observer
    // uses disappear.
    handler.reset();
    ServerConnectionHandler::waitForDeferredDestruction();
    udp->stop();
}

// Enters at command processing with an empty sender address, past the transport, so the text needs
// neither a connection nor encryption.
void HandlerFixture::inject(const std::string& text) {
    sockaddr_in from{};
    handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr,
                                handler->getServerConnectionHandlerID(), false);
}

std::vector<std::string> HandlerFixture::sent() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sent;
}

std::vector<std::string> HandlerFixture::sentLow() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sentLow;
}

void HandlerFixture::clearSent() {
    std::lock_guard<std::mutex> g(m_lock);
    m_sent.clear();
    m_sentLow.clear();
}

// Brings the handler to the established state with own client id 5 and three channels: Lobby (1,
// the default), Games (2) and Chess (3) inside Games. The status comes first because the handler
// checks it when commands arrive, and channellistfinished completes the step.
void HandlerFixture::establish() {
    handler->setConnectStatusForTesting(STATUS_CONNECTED);
    handler->setClientIDForTesting(5);
    inject("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1|cid=2 cpid=0 channel_name=Games"
           "|cid=3 cpid=2 channel_name=Chess");
    inject("channellistfinished");
    int32_t status = 0;
    handler->getConnectionStatus(status);
    if (status != STATUS_CONNECTION_ESTABLISHED) {
        std::string all;
        if (g_recorder)
            for (const auto& e : g_recorder->events()) all += e + "; ";
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller's next checks
        // still run against the incomplete model.
        ADD_FAILURE() << "the small model was not established: " << all;
    }
}

}  // namespace schtest
