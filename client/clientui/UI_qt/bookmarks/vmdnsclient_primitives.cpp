// The platform half of the address lookup: host name conversion, getaddrinfo,
// SRV queries through libresolv and the VMDNS exchange over TCP.
#include "vmdnsclient.h"

#include "punycode.h"
#include "srvanswer.h"

#include "foundation/uilog.h"

#include <QString>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Any failure in querySrvRecordVia comes back as this one value, so a caller can tell it from 0
// but not which step failed.
constexpr unsigned kCouldNotResolve = 0x0706;
constexpr size_t kMaxLabelCodePoints = 127;
constexpr size_t kPunycodeCapacity = 512;
constexpr int kSrvAnswerCapacity = 65536;
constexpr size_t kVmdnsAnswerLimit = 1024;
// Applies when an answer has no colon; one with a colon must bring its own port or "$PORT".
constexpr int kDefaultVmdnsAnswerPort = 9987;

void vmdnsLog(int level, const QString& text) { uilog::write(level, text, QStringLiteral("VMDNS")); }

// Decodes one label; false for a byte sequence outside well-formed UTF-8
// or more than 127 code points.
bool decodeLabel(const std::string& label, std::vector<uint32_t>& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(label.data());
    const size_t n = label.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        uint32_t cp = 0;
        size_t extra = 0;
        // These bounds hold for the first continuation byte only. E0 and F0 raise the lower one,
        // which shuts out overlong forms, and F4 lowers the upper one so that nothing above
        // U+10FFFF decodes.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            // C0 and C1 match no branch here and fail, since they could only spell an ASCII
            // character in two bytes.
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
            if (b == 0xE0) lo = 0xA0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (extra > 0 && i + extra >= n) return false;  // cut short by the label's end
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char c = s[i + k];
            const unsigned char min = (k == 1) ? lo : 0x80;
            const unsigned char max = (k == 1) ? hi : 0xBF;
            if (c < min || c > max) return false;
            // Each continuation byte adds six bits: C3 BC starts as 3 and becomes (3 << 6) | 0x3C
            // = 0xFC, which is "ü".
            cp = (cp << 6) | (c & 0x3F);
        }
        i += 1 + extra;
        // Tested before the push, so 127 code points fit and the 128th fails the label.
        if (out.size() == kMaxLabelCodePoints) return false;
        // Only A to Z are folded. This shows up only in Punycode output, because toAsciiHostName
        // copies a pure ASCII label from its original bytes.
        if (cp >= 'A' && cp <= 'Z') cp = cp - 'A' + 'a';
        out.push_back(cp);
    }
    return true;
}

// True means that poll reported something, which may also be an error or a hang-up; the caller's
// next socket call tells which. Negative timeouts become 0 because callers pass what is left of a
// time budget, and poll would take a negative value as "wait forever".
bool waitFor(int fd, short events, int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = 0;
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = poll(&p, 1, timeoutMs);
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

int millisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start).count());
}

// One VMDNS exchange; false when nothing usable came back.
bool exchange(const in_addr& address, unsigned port, const std::string& question, const VMDNSClient::Options& o,
              std::string& answer) {
    answer.clear();
    // Non-blocking, so that connect, send and recv return at once and every wait goes through
    // waitFor with its limit.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return false;
    // Closes the socket on every return path below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr = address;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        // EINPROGRESS is the normal start of a non-blocking connect. Becoming writable only says
        // that the attempt has ended; SO_ERROR then says whether it succeeded.
        if (errno != EINPROGRESS) return false;
        if (!waitFor(fd, POLLOUT, o.connectTimeoutMs)) return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
    }

    size_t sent = 0;
    const auto sendStart = std::chrono::steady_clock::now();
    while (sent < question.size()) {
        // send may take only part of the question, hence the offset. Without MSG_NOSIGNAL, a peer
        // that has already closed would raise SIGPIPE, which by default ends the process.
        const ssize_t n = send(fd, question.data() + sent, question.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The sending budget starts anew after the connect, so each of the two phases may use
            // up to connectTimeoutMs.
            if (!waitFor(fd, POLLOUT, o.connectTimeoutMs - millisecondsSince(sendStart))) return false;
            continue;
        }
        return false;
    }

    // One byte past the limit tells an over-long answer from a full one.
    char buffer[kVmdnsAnswerLimit + 1];
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got < sizeof buffer) {
        const int left = o.receiveTimeoutMs - millisecondsSince(start);
        if (left <= 0) break;
        // The first byte may take all the time left, later ones only the gap. With the default
        // limits, a first byte after 3900 ms leaves 100 ms, so the next wait is 100 and not 200.
        const int wait = got == 0 ? left : std::min(left, o.receiveGapMs);
        // A timeout leaves the loop instead of failing, because bytes already received may be the
        // whole answer from a peer that keeps the connection open.
        if (!waitFor(fd, POLLIN, wait)) break;
        const ssize_t n = recv(fd, buffer + got, sizeof buffer - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) break;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        // A receive error fails the exchange only if nothing has arrived; otherwise the bytes so
        // far are the answer.
        if (got == 0) return false;
        break;
    }
    if (got == 0) return false;
    answer.assign(buffer, got);
    return true;
}

}  // namespace

// Converts label by label and returns 0, or 2 on failure, in which case name is left untouched.
// Empty labels and all dots are kept, so a trailing dot survives and an empty name succeeds as
// empty. "Bücher.Example" becomes "xn--bcher-kva.Example": the encoded label is lower-cased, the
// ASCII one is not.
int VMDNSClient::toAsciiHostName(std::string& name) {
    std::string rebuilt;
    size_t start = 0;
    std::vector<uint32_t> codePoints;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string label = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!label.empty()) {
            // ASCII labels are decoded too, although the result goes unused, so the length limit
            // applies to them as well.
            if (!decodeLabel(label, codePoints)) return 2;
            bool ascii = true;
            for (unsigned char c : label)
                if (c >= 0x80) ascii = false;
            if (ascii) {
                rebuilt += label;
            } else {
                char out[kPunycodeCapacity];
                // Goes in as the buffer's capacity and comes back as the length written, which the
                // append below relies on.
                size_t outLength = sizeof out;
                if (punycodeEncode(codePoints.data(), codePoints.size(), out, &outLength) != PunycodeSuccess) return 2;
                rebuilt += "xn--";
                rebuilt.append(out, outLength);
            }
        }
        if (dot == std::string::npos) break;
        rebuilt += '.';
        start = dot + 1;
    }
    name = rebuilt;
    return 0;
}

// Returns 0 with the first IPv4 address of the list, or 2 with address unchanged.
int VMDNSClient::resolveHostIPv4(const std::string& host, in_addr& address) {
    std::string ascii = host;
    if (toAsciiHostName(ascii) != 0) return 2;
    addrinfo hints{};
    hints.ai_flags = 0;
    hints.ai_family = AF_INET;
    // Without a socket type and protocol, getaddrinfo may list the same address once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(ascii.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        // An unknown name is an ordinary outcome of trying several methods.
        if (rc != EAI_NONAME) vmdnsLog(2, QStringLiteral(" getaddrinfo error: ") + QString::fromLocal8Bit(gai_strerror(rc)));
        return 2;
    }
    int result = 2;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr && a->ai_addrlen >= sizeof(sockaddr_in)) {
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            result = 0;
            break;
        }
    }
    freeaddrinfo(list);
    return result;
}

int VMDNSClient::threadDraw() {
    // One generator per thread, so concurrent lookups need no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 32767)(generator);
}

unsigned VMDNSClient::querySrvRecord(const std::string& owner, std::string& target, uint16_t& port) {
    const SrvTransport transport = [](const std::string& asciiOwner, unsigned char* answer, int capacity,
                                      int& queryId) -> int {
        // A resolver state of our own per call: libresolv's res_n* calls are
        // then safe on many threads at once.
        struct __res_state state;
        std::memset(&state, 0, sizeof state);
        if (res_ninit(&state) != 0) {
            res_nclose(&state);
            return -1;
        }
        unsigned char question[NS_PACKETSZ];
        const int questionLength = res_nmkquery(&state, ns_o_query, asciiOwner.c_str(), ns_c_in, ns_t_srv, nullptr,
                                                0, nullptr, question, sizeof question);
        int length = -1;
        // Anything shorter than a DNS header was not built; queryId then keeps the caller's value
        // and nothing is sent.
        if (questionLength >= NS_HFIXEDSZ) {
            // The first two header bytes are the id in network order: 0x12 0x34 gives 0x1234.
            queryId = (question[0] << 8) | question[1];
            length = res_nsend(&state, question, questionLength, answer, capacity);
        }
        res_nclose(&state);
        return length;
    };
    return querySrvRecordVia(owner, target, port, transport, &VMDNSClient::threadDraw);
}

// Writes target and port only when it returns 0. The transport and the draw come from the caller,
// so parsing and choosing can run without a network or real randomness.
unsigned VMDNSClient::querySrvRecordVia(const std::string& owner, std::string& target, uint16_t& port,
                                        const SrvTransport& transport, const Draw& draw) {
    // Records of an internationalised name are stored under its ASCII form.
    std::string ascii = owner;
    if (toAsciiHostName(ascii) != 0) return kCouldNotResolve;
    std::vector<unsigned char> answer(kSrvAnswerCapacity);
    int queryId = -1;
    const int length = transport(ascii, answer.data(), kSrvAnswerCapacity, queryId);
    // A reported length past the buffer means the answer was cut.
    if (length < NS_HFIXEDSZ || length > kSrvAnswerCapacity) return kCouldNotResolve;
    std::vector<SrvRecord> records;
    if (SrvAnswer::parse(answer.data(), static_cast<size_t>(length), queryId, ascii, records) != 0)
        return kCouldNotResolve;
    const int chosen = SrvAnswer::choose(records, draw());
    if (chosen < 0) return kCouldNotResolve;
    const SrvRecord& r = records[static_cast<size_t>(chosen)];
    // The root as target says the service is not offered under this name.
    if (r.target.empty() || r.target == ".") return kCouldNotResolve;
    target = r.target;
    port = r.port;
    return 0;
}

// The order of the checks decides the outcome. An empty answer stays LookupFailed without the
// unusable flag, so it causes no warning.
VMDNSClient::VmdnsAnswer VMDNSClient::interpretVmdnsAnswer(const std::string& answer, int givenPort) {
    VmdnsAnswer a;
    if (answer.empty()) return a;
    if (answer.size() > kVmdnsAnswerLimit) {
        a.unusable = true;
        return a;
    }
    // Must match exactly: "404" followed by a newline is read as an address instead and refused
    // below for its control character.
    if (answer == "404") {
        a.status = LookupNotKnown;
        return a;
    }
    std::string address = answer;
    int port = kDefaultVmdnsAnswerPort;
    bool portReadable = true;
    const size_t colon = answer.find(':');
    if (colon != std::string::npos) {
        address = answer.substr(0, colon);
        const std::string portText = answer.substr(colon + 1);
        // The server leaves the port to the asker, so the port given with the lookup is handed
        // back.
        if (portText == "$PORT") {
            port = givenPort;
        } else {
            // Read as a stream reads an int: blanks skipped, a sign, digits.
            size_t i = 0;
            while (i < portText.size() && std::strchr(" \t\n\v\f\r", portText[i]) != nullptr && portText[i] != '\0') ++i;
            bool negative = false;
            if (i < portText.size() && (portText[i] == '+' || portText[i] == '-')) negative = portText[i++] == '-';
            long long value = 0;
            size_t digits = 0;
            while (i < portText.size() && portText[i] >= '0' && portText[i] <= '9') {
                value = value * 10 + (portText[i++] - '0');
                ++digits;
                // Stops before a long digit run can overflow. One past INT_MAX is let through
                // because "-2147483648" is still a valid int.
                if (value > static_cast<long long>(INT_MAX) + 1) break;
            }
            if (negative) value = -value;
            // Text after the digits is ignored, so "9987abc" reads as 9987, while "abc" has no
            // digits and is unreadable.
            if (digits == 0 || value > INT_MAX || value < INT_MIN) portReadable = false;
            else port = static_cast<int>(value);
        }
    }
    // The address part goes on to be connected to and shown: refuse what
    // no address can be.
    bool bad = address.empty();
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7f) bad = true;
    if (bad) {
        a.unusable = true;
        return a;
    }
    // Checked after the address, so a bad address is reported as unusable even if the port is
    // unreadable too.
    if (!portReadable) {
        a.status = LookupNotKnown;
        return a;
    }
    a.status = LookupFound;
    a.address = address;
    a.port = port;
    return a;
}

// Reports exactly once on either path. The exchange runs only if the host resolved, and name is
// sent as it stands, as the whole question.
void VMDNSClient::runVmdnsQuery(const Environment& env, int method, const std::string& host,
                                const std::string& srvName, unsigned serverPort, const std::string& name,
                                int givenPort, const ReportFunction& report) {
    const int shownPort = static_cast<int>(serverPort);
    in_addr address{};
    std::string answer;
    if (env.options.resolveHost(host, address) != 0 ||
        !exchange(address, serverPort, name, env.options, answer)) {
        report(method, host, shownPort, srvName, std::string(), 0, LookupFailed);
        return;
    }
    const VmdnsAnswer a = interpretVmdnsAnswer(answer, givenPort);
    // The status is still LookupFailed here, so only this log entry sets a refused answer apart
    // from a silent server.
    if (a.unusable) {
        vmdnsLog(2, QStringLiteral("Unusable answer from the VMDNS server at \"") + QString::fromUtf8(host.c_str()) +
                        QStringLiteral("\" ignored"));
    }
    report(method, host, shownPort, srvName, a.address, a.port, a.status);
}
