#pragma once
// Loopback stand-in for the server-list service: listens on 127.0.0.1 with an
// ephemeral port, requires the handshake, answers every request type from a
// small world of places and servers, and can be told to misbehave for the
// next requests (status, pause, bad lengths, stray status bytes, truncation,
// field-short answers, stalls). Serves one connection at a time on its own
// thread; every wait is bounded so a test can never hang on it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace serverlisttest {

using Bytes = std::vector<uint8_t>;

struct FakeRegion {
    std::string name;
    int country = 0;
};
struct FakeCity {
    std::string name;
    int region = 0;
};
struct FakeServer {
    uint32_t city = 0;
    std::string name;
    uint32_t maxClients = 0;
    uint32_t clients = 0;
    uint32_t flags = 0;  // bit 2: address holds 16 bytes
    Bytes address;
    uint16_t port = 0;
};

struct FakeWorld {
    uint32_t timestamp = 7;
    std::map<int, std::set<int>> regionsOfCountry;
    std::map<int, std::set<int>> citiesOfRegion;
    std::map<int, FakeRegion> regions;
    std::map<int, FakeCity> cities;
    std::vector<FakeServer> servers;

    // Germany (83) with two regions, the Netherlands (350) with one, and
    // Antarctica (17) listed without regions; servers over IPv4 and IPv6.
    static FakeWorld standard();
};

// What to do with one request instead of (or on top of) the normal answer.
struct FakeAction {
    enum Kind {
        Normal,
        Status,        // answer with this status only (pause var added for -4)
        Pause,         // status -4 with the pause in seconds
        LengthField,   // answer header carries `value` as length, then that many bytes (capped) and close
        RawAnswer,     // send `raw` exactly as it is
        RawThenClose,  // send `raw`, then close the connection
        Truncate,      // send the length and only half of the payload, then close
        FieldShort,    // status 0 and time stamp, no body
        Stall,         // read the request and never answer
        CloseNow,      // close without answering
        NewTimestamp,  // the database changes to `value`, then the normal answer
    };
    Kind kind = Normal;
    int32_t value = 0;
    Bytes raw;
};

struct ReceivedFrame {
    int connection = 0;  // 1-based index of the connection it came on
    Bytes bytes;         // the whole frame, length field included
};

class FakeServerListService {
public:
    explicit FakeServerListService(FakeWorld world = FakeWorld::standard(),
                                   std::chrono::milliseconds maxRunTime = std::chrono::seconds(60));
    ~FakeServerListService();

    uint16_t port() const { return m_port; }
    // A port on 127.0.0.1 where nothing listens; it stays reserved (bound,
    // not listening) until the process ends.
    static uint16_t unusedPort();

    // Applied to the next requests in order (end requests excluded).
    void pushAction(FakeAction action);
    void setTimestamp(uint32_t t);
    // Answer whatever time stamp the client sends instead of -11.
    void setAcceptAnyTimestamp(bool accept);
    // Close every new connection at once, before reading anything.
    void setRefuseConnections(bool refuse);

    int connectionCount() const;
    std::vector<Bytes> handshakes() const;
    std::vector<ReceivedFrame> frames() const;
    // Frames of one request type (byte 4), end requests included for type 0.
    std::vector<ReceivedFrame> framesOfType(uint8_t type) const;
    // Waits (bounded) until `count` request frames arrived; true if they did.
    bool waitForFrames(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits (bounded) until the current connection ended.
    bool waitForConnectionsClosed(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    void run();
    void serve(int fd, int index);
    bool readExact(int fd, uint8_t* p, size_t n);
    bool sendAll(int fd, const Bytes& b);
    Bytes normalAnswer(const Bytes& frame, bool& ok);
    bool stopping() const;

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    FakeWorld m_world;
    std::deque<FakeAction> m_actions;
    bool m_acceptAnyTimestamp = false;
    bool m_refuse = false;
    int m_connections = 0;
    int m_closedConnections = 0;
    std::vector<Bytes> m_handshakes;
    std::vector<ReceivedFrame> m_frames;
};

// Little builders for answers typed by hand in tests.
Bytes le32(uint32_t v);
Bytes var32(uint32_t v);
Bytes str(const std::string& s);
Bytes cat(std::initializer_list<Bytes> parts);
// Length field + payload.
Bytes frame(const Bytes& payload);

}  // namespace serverlisttest
