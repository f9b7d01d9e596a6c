#pragma once
// Doubles for the address lookup tests: a clock the test moves, a name
// table that can hold answers until released, a VMDNS service on loopback,
// and a builder of DNS answer messages.

#include "vmdnsclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class FakeClock : public VMDNSTimeSource {
public:
    explicit FakeClock(uint32_t start) : m_now(start) {}
    uint32_t now() override { return m_now.load(); }
    void pause(uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void set(uint32_t value) { m_now.store(value); }

private:
    std::atomic<uint32_t> m_now;
};

// Names and SRV records the lookup's methods see. An entry marked held
// blocks its caller until released.
class FakeDns {
public:
    struct Srv {
        std::string target;
        uint16_t port = 0;
    };

    void addHost(const std::string& name, const std::string& ip, bool held = false) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_hosts[name] = ip;
        if (held) m_held.insert("A " + name);
    }
    void addSrv(const std::string& owner, const std::string& target, uint16_t port, bool held = false) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_srv[owner] = Srv{target, port};
        if (held) m_held.insert("SRV " + owner);
    }
    // A held answer that is not there (the name is unknown once released).
    void holdMissingSrv(const std::string& owner) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_held.insert("SRV " + owner);
    }
    void release(const std::string& key) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_held.erase(key);
        m_cv.notify_all();
    }
    void releaseAll() {
        std::lock_guard<std::mutex> l(m_mutex);
        m_held.clear();
        m_cv.notify_all();
    }
    bool waitAsked(const std::string& key, int ms = 10000) {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_asked.count(key) > 0; });
    }
    std::multiset<std::string> asked() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_asked;
    }

    int resolve(const std::string& host, in_addr& out) {
        std::unique_lock<std::mutex> l(m_mutex);
        arrive(l, "A " + host);
        auto it = m_hosts.find(host);
        if (it == m_hosts.end()) return 2;
        return inet_pton(AF_INET, it->second.c_str(), &out) == 1 ? 0 : 2;
    }
    unsigned querySrv(const std::string& owner, std::string& target, uint16_t& port) {
        std::unique_lock<std::mutex> l(m_mutex);
        arrive(l, "SRV " + owner);
        auto it = m_srv.find(owner);
        if (it == m_srv.end()) return 0x0706;
        target = it->second.target;
        port = it->second.port;
        return 0;
    }

    void install(VMDNSClient::Options& o) {
        o.resolveHost = [this](const std::string& h, in_addr& a) { return resolve(h, a); };
        o.querySrv = [this](const std::string& owner, std::string& t, uint16_t& p) { return querySrv(owner, t, p); };
    }

private:
    void arrive(std::unique_lock<std::mutex>& l, const std::string& key) {
        m_asked.insert(key);
        m_cv.notify_all();
        m_cv.wait(l, [&] { return m_held.count(key) == 0; });
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, std::string> m_hosts;
    std::map<std::string, Srv> m_srv;
    std::set<std::string> m_held;
    std::multiset<std::string> m_asked;
};

// A VMDNS service on 127.0.0.1 at a free port: records what each client
// sent and answers as told.
class VmdnsServiceDouble {
public:
    enum class Mode { Whole, Split, Silent, Held, CloseAtOnce };

    VmdnsServiceDouble(Mode mode, std::string answer, size_t splitAt = 0)
        : m_mode(mode), m_answer(std::move(answer)), m_splitAt(splitAt) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(m_listen, 64);
        socklen_t len = sizeof sa;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~VmdnsServiceDouble() {
        m_stop = true;
        release();
        m_thread.join();
        close(m_listen);
    }
    uint16_t port() const { return m_port; }
    void release() {
        std::lock_guard<std::mutex> l(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_received;
    }
    bool waitReceived(size_t count, int ms = 10000) {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_received.size() >= count; });
    }

private:
    void run() {
        std::vector<std::thread> sessions;
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            sessions.emplace_back([this, fd] { serve(fd); });
        }
        for (auto& t : sessions) t.join();
    }
    void serve(int fd) {
        // The question has no terminator: take what arrives until a short
        // quiet spell.
        std::string got;
        char buf[2048];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, got.empty() ? 5000 : 100) <= 0) break;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_received.push_back(got);
            m_cv.notify_all();
        }
        switch (m_mode) {
        case Mode::Whole:
            sendAll(fd, m_answer);
            break;
        case Mode::Split:
            sendAll(fd, m_answer.substr(0, m_splitAt));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            sendAll(fd, m_answer.substr(m_splitAt));
            break;
        case Mode::Held: {
            std::unique_lock<std::mutex> l(m_mutex);
            m_cv.wait(l, [&] { return m_released; });
            l.unlock();
            sendAll(fd, m_answer);
            break;
        }
        case Mode::Silent: {
            // Keeps the connection open without a byte until the client
            // gives up (its close) or the double ends.
            while (!m_stop) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 20) > 0) {
                    if (recv(fd, buf, sizeof buf, 0) <= 0) break;
                }
            }
            break;
        }
        case Mode::CloseAtOnce:
            break;
        }
        close(fd);
    }
    static void sendAll(int fd, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            const ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    Mode m_mode;
    std::string m_answer;
    size_t m_splitAt;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    std::vector<std::string> m_received;
};

// A port on 127.0.0.1 where nothing listens: connecting is refused at once.
inline uint16_t closedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

// Builds DNS messages byte by byte, so a test can write any field wrong.
class DnsMessage {
public:
    DnsMessage& header(uint16_t id, uint16_t flags, uint16_t qd, uint16_t an, uint16_t ns = 0, uint16_t ar = 0) {
        put16(id);
        put16(flags);
        put16(qd);
        put16(an);
        put16(ns);
        put16(ar);
        return *this;
    }
    DnsMessage& name(const std::string& dotted) {
        size_t start = 0;
        while (start < dotted.size()) {
            size_t dot = dotted.find('.', start);
            if (dot == std::string::npos) dot = dotted.size();
            bytes.push_back(static_cast<unsigned char>(dot - start));
            bytes.insert(bytes.end(), dotted.begin() + static_cast<long>(start), dotted.begin() + static_cast<long>(dot));
            start = dot + 1;
        }
        bytes.push_back(0);
        return *this;
    }
    DnsMessage& pointer(uint16_t offset) {
        put16(static_cast<uint16_t>(0xC000 | offset));
        return *this;
    }
    DnsMessage& question(const std::string& owner, uint16_t type = 33, uint16_t cls = 1) {
        name(owner);
        put16(type);
        put16(cls);
        return *this;
    }
    // One SRV record with an uncompressed owner and target.
    DnsMessage& srv(const std::string& owner, uint16_t priority, uint16_t weight, uint16_t port,
                    const std::string& target) {
        name(owner);
        put16(33);
        put16(1);
        put32(300);
        DnsMessage rdata;
        rdata.put16(priority);
        rdata.put16(weight);
        rdata.put16(port);
        if (target == ".") rdata.bytes.push_back(0);
        else rdata.name(target);
        put16(static_cast<uint16_t>(rdata.bytes.size()));
        bytes.insert(bytes.end(), rdata.bytes.begin(), rdata.bytes.end());
        return *this;
    }
    DnsMessage& record(const std::string& owner, uint16_t type, const std::vector<unsigned char>& rdata) {
        name(owner);
        put16(type);
        put16(1);
        put32(300);
        put16(static_cast<uint16_t>(rdata.size()));
        bytes.insert(bytes.end(), rdata.begin(), rdata.end());
        return *this;
    }
    DnsMessage& put16(uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        return *this;
    }
    DnsMessage& put32(uint32_t v) {
        put16(static_cast<uint16_t>(v >> 16));
        put16(static_cast<uint16_t>(v & 0xffff));
        return *this;
    }
    std::vector<unsigned char> bytes;
};
