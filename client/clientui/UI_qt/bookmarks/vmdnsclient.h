#pragma once
// Resolves a typed server name to an IPv4 address and a port by plain DNS,
// the SRV record "_vmx._udp.", and the VMDNS service (asked directly at each
// candidate domain and at the target of its "_vmdns._tcp." record). The
// methods run on detached threads of their own; exactly one result per
// lookup reaches the final callback, on a worker thread (or on the caller's
// thread for an address that passes through).

#include "vmdnstimesource.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VMDNSClient {
public:
    enum LookupStatus : unsigned { LookupFound = 0, LookupNotKnown = 1, LookupFailed = 2 };

    // address, port, name, viaVmdns, status
    using FinishedCallback =
        std::function<void(const std::string&, int, const std::string&, bool, unsigned)>;
    // method index, host, port, srvName, result, resultPort, status
    using ReportFunction = std::function<void(int, const std::string&, int, const std::string&,
                                              const std::string&, int, unsigned)>;
    using ResolveFunction = std::function<int(const std::string& host, in_addr& address)>;
    using SrvFunction = std::function<unsigned(const std::string& owner, std::string& target, uint16_t& port)>;
    // Sends the SRV question for `asciiOwner` and fills `answer` (capacity
    // 65536); returns the reported answer length (negative on failure) and
    // the id of the question sent.
    using SrvTransport = std::function<int(const std::string& asciiOwner, unsigned char* answer,
                                           int capacity, int& queryId)>;
    using Draw = std::function<int()>;

    // The port of the VMDNS service and the limits of one VMDNS exchange.
    // The service port is fixed by the protocol; the limits are ours: a
    // method blocked on a silent server would otherwise keep its lookup
    // alive without end.
    struct Options {
        uint16_t vmdnsPort = 41144;
        int connectTimeoutMs = 4000;
        int receiveTimeoutMs = 4000;
        // An answer ends with the peer's close, at 1024 bytes, or after this
        // long without a further byte (TCP may split a short answer).
        int receiveGapMs = 200;
        std::shared_ptr<VMDNSTimeSource> timeSource;  // null: the system clock
        ResolveFunction resolveHost;                  // null: resolveHostIPv4
        SrvFunction querySrv;                         // null: querySrvRecord
    };

    struct VmdnsAnswer {
        unsigned status = LookupFailed;
        std::string address;
        int port = 0;
        bool unusable = false;  // refused as unsafe: worth a warning
    };

    VMDNSClient();
    explicit VMDNSClient(Options options);
    ~VMDNSClient();
    VMDNSClient(const VMDNSClient&) = delete;
    VMDNSClient& operator=(const VMDNSClient&) = delete;

    void lookup(const std::string& name, int port, bool shortWait, FinishedCallback onFinished);
    void lookupDnsOnly(const std::string& name, FinishedCallback onFinished);
    static void purgeFinishedRequests();

    // Candidate domains of a lower-cased name, 1 to 4, in asking order.
    std::vector<std::string> candidateDomains(const std::string& name) const;

    // Name resolution primitives; reentrant.
    static int toAsciiHostName(std::string& name);
    static int resolveHostIPv4(const std::string& host, in_addr& address);
    static unsigned querySrvRecord(const std::string& owner, std::string& target, uint16_t& port);
    static unsigned querySrvRecordVia(const std::string& owner, std::string& target, uint16_t& port,
                                      const SrvTransport& transport, const Draw& draw);
    // Uniform over 0..32767 from a generator of the calling thread.
    static int threadDraw();

    // How one VMDNS answer (the bytes as received) reads.
    static VmdnsAnswer interpretVmdnsAnswer(const std::string& answer, int givenPort);

    // Method threads started and not yet ended, over all clients (tests wait
    // for 0 before they end).
    static int runningMethodThreads();
    // Requests created and not yet deleted, over all clients.
    static int liveRequests();

    // What a client's lookups share; outlives the client while they run.
    struct Environment {
        Options options;
        std::atomic<bool> shuttingDown{false};
    };
    struct LookupRequest;

private:
    void startMethod(LookupRequest* request, std::function<void(const ReportFunction&)> body);

    static void runAddressLookup(const Environment& env, int method, const std::string& host, int port,
                                 const std::string& srvName, const ReportFunction& report);
    static void runVmxSrvLookup(const Environment& env, int method, const std::string& name, int port,
                                const ReportFunction& report);
    static void runVmdnsSrvLookup(const Environment& env, int method, const std::string& domain,
                                  const std::string& name, int givenPort, const ReportFunction& report);
    static void runVmdnsQuery(const Environment& env, int method, const std::string& host,
                              const std::string& srvName, unsigned serverPort, const std::string& name,
                              int givenPort, const ReportFunction& report);
    static void onMethodResult(LookupRequest* request, int method, const std::string& host, int port,
                               const std::string& srvName, const std::string& result, int resultPort,
                               unsigned status);
    static void waitForBetterMethods(LookupRequest* request, int method);

    std::shared_ptr<Environment> m_env;
    std::set<std::string> m_topLevelDomains;
};
