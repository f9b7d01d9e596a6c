#include "vmdnsclient.h"

#include "foundation/uilog.h"

#include <QString>

#include <arpa/inet.h>

#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kNone = 65535;
constexpr int kMaxMethods = 10;

std::atomic<int> g_runningThreads{0};
std::atomic<int> g_liveRequests{0};

// Process-wide state is made once and never destroyed: detached method
// threads may still reach it while the process runs its exit handlers.
std::mutex& resultMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::mutex& finishedRequestsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::list<VMDNSClient::LookupRequest*>& finishedRequests() {
    static auto* l = new std::list<VMDNSClient::LookupRequest*>;
    return *l;
}

const char* const kTopLevelDomains[] = {
    "ac", "ad", "ae", "aero", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "arpa", "as", "asia", "at",
    "au", "aw", "ax", "az", "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "biz", "bj", "bm", "bn", "bo", "br",
    "bs", "bt", "bv", "bw", "by", "bz", "ca", "cat", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "com", "coop", "cr", "cu", "cv", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "edu",
    "ee", "eg", "er", "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf", "gg",
    "gh", "gi", "gl", "gm", "gn", "gov", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr",
    "ht", "hu", "id", "ie", "il", "im", "in", "info", "int", "io", "iq", "ir", "is", "it", "je", "jm", "jo",
    "jobs", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk",
    "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mg", "mh", "mil", "mk", "ml", "mm", "mn", "mo",
    "mobi", "mp", "mq", "mr", "ms", "mt", "mu", "museum", "mv", "mw", "mx", "my", "mz", "na", "name", "nc", "ne",
    "net", "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "org", "pa", "pe", "pf", "pg", "ph", "pk",
    "pl", "pm", "pn", "pr", "pro", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc",
    "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "st", "su", "sv", "sy", "sz", "tc",
    "td", "tel", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tp", "tr", "travel", "tt", "tv", "tw",
    "tz", "ua", "ug", "uk", "us", "uy", "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws",
    "xn--0zwm56d", "xn--11b5bs3a9aj6g", "xn--80akhbyknj4f", "xn--9t4b11yi5a", "xn--deba0ad", "xn--fiqs8s",
    "xn--fiqz9s", "xn--fzc2c9e2c", "xn--g6w251d", "xn--hgbk6aj7f53bba", "xn--hlcj6aya9esc7a", "xn--j6w193g",
    "xn--jxalpdlp", "xn--kgbechtv", "xn--kprw13d", "xn--kpry57d", "xn--mgbaam7a8h", "xn--mgbayh7gpa",
    "xn--mgberp4a5d4ar", "xn--o3cw4h", "xn--p1ai", "xn--pgbs0dh", "xn--wgbh1c", "xn--wgbl6a",
    "xn--xkc2al3hye2a", "xn--ygbi2ammx", "xn--zckzah", "ye", "yt", "za", "zm", "zw"};

int priorityOf(int method) {
    if (method == 0) return 3;
    if (method == 1) return 0;
    return (method % 2 == 0) ? 2 : 1;
}

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString quoted(const std::string& s) { return QLatin1Char('"') + q(s) + QLatin1Char('"'); }

void logLine(int level, const QString& text) { uilog::write(level, text, QStringLiteral("VMDNS")); }

}  // namespace

struct VMDNSClient::LookupRequest {
    std::mutex mutex;
    std::string name;
    int bestStatus = kNone;
    int bestPriority = kNone;
    std::string resultAddress;
    int resultPort = 0;
    std::string resultName;
    bool resultViaVmdns = false;
    FinishedCallback onFinished;
    bool running[kMaxMethods] = {};
    bool reported = false;
    uint32_t startTime = 0;
    bool shortWait = false;
    int watcherMethod = kNone;
    std::shared_ptr<Environment> env;

    LookupRequest() { ++g_liveRequests; }
    ~LookupRequest() { --g_liveRequests; }
};

namespace {

void appendFinished(VMDNSClient::LookupRequest* request) {
    std::lock_guard<std::mutex> lock(finishedRequestsMutex());
    finishedRequests().push_back(request);
}

// Runs the final callback once; called with the request's mutex held.
void report(VMDNSClient::LookupRequest* r) {
    std::lock_guard<std::mutex> lock(resultMutex());
    if (!r->env->shuttingDown.load()) {
        r->onFinished(r->resultAddress, r->resultPort, r->resultName, r->resultViaVmdns,
                      static_cast<unsigned>(r->bestStatus));
    }
    r->reported = true;
}

void logOutcome(const VMDNSClient::LookupRequest* r, int method, const std::string& host, int port,
                const std::string& srvName, const std::string& result, int resultPort, unsigned status) {
    const QString rp = QString::number(resultPort);
    QString line;
    if (method == 0) {
        line = status == 0 ? QStringLiteral("DNS resolve successful, ") + quoted(host) + QLatin1Char('=') + q(result)
                           : QStringLiteral("DNS resolve unsuccessful for ") + quoted(host);
    } else if (method == 1) {
        if (status == 0) {
            line = QStringLiteral("SRV DNS resolve successful, ") + quoted("_vmx._udp." + srvName) +
                   QStringLiteral("=>") + QLatin1Char('"') + q(host) + QLatin1Char(':') + rp + QLatin1Char('"') +
                   QStringLiteral(" = ") + q(result) + QLatin1Char(':') + rp;
        } else {
            line = QStringLiteral("SRV DNS resolve unsuccessful for ") + quoted("_vmx._udp." + srvName);
        }
    } else if (method % 2 == 0) {
        if (status == 0) {
            line = QStringLiteral("VMDNS found at ") + quoted(host) +
                   QStringLiteral(" and queried successfully. Result: ") + q(result) + QLatin1Char(':') + rp;
        } else if (status == 1) {
            line = QStringLiteral("VMDNS found at ") + quoted(host) + QStringLiteral(", but reports 404 (can't find ") +
                   quoted(r->name) + QLatin1Char(')');
        } else if (r->bestStatus == 2) {
            line = QStringLiteral("No VMDNS found at ") + quoted(host);
        }
    } else {
        const QString at = quoted("_vmdns._tcp." + srvName) + QStringLiteral("=>") + QLatin1Char('"') + q(host) +
                           QLatin1Char(':') + QString::number(port) + QLatin1Char('"');
        if (status == 0) {
            line = QStringLiteral("SRV VMDNS found at ") + at + QStringLiteral(" and queried successfully. Result: ") +
                   q(result) + QLatin1Char(':') + rp;
        } else if (status == 1) {
            line = QStringLiteral("SRV VMDNS found at ") + at + QStringLiteral(", but reports 404 (can't find ") +
                   quoted(r->name) + QLatin1Char(')');
        } else if (host.empty()) {
            if (r->bestStatus == 2) line = QStringLiteral("No SRV VMDNS found at ") + quoted("_vmdns._tcp." + srvName);
        } else {
            line = QStringLiteral("SRV VMDNS found at ") + at + QStringLiteral(", but could not find VMDNS server there");
        }
    }
    if (!line.isEmpty()) logLine(4, line);
}

}  // namespace

VMDNSClient::VMDNSClient() : VMDNSClient(Options()) {}

VMDNSClient::VMDNSClient(Options options) : m_env(std::make_shared<Environment>()) {
    if (!options.timeSource) options.timeSource = VMDNSTimeSource::system();
    if (!options.resolveHost) options.resolveHost = &VMDNSClient::resolveHostIPv4;
    if (!options.querySrv) {
        options.querySrv = [](const std::string& owner, std::string& target, uint16_t& port) {
            return VMDNSClient::querySrvRecord(owner, target, port);
        };
    }
    m_env->options = std::move(options);
    for (const char* tld : kTopLevelDomains) m_topLevelDomains.insert(tld);
}

VMDNSClient::~VMDNSClient() {
    // Taking the result mutex waits for a final callback in progress; no
    // request of this client calls back afterwards. Requests of a client
    // made later are not affected.
    std::lock_guard<std::mutex> lock(resultMutex());
    m_env->shuttingDown.store(true);
}

int VMDNSClient::runningMethodThreads() { return g_runningThreads.load(); }
int VMDNSClient::liveRequests() { return g_liveRequests.load(); }

void VMDNSClient::purgeFinishedRequests() {
    std::lock_guard<std::mutex> lock(finishedRequestsMutex());
    for (LookupRequest* r : finishedRequests()) delete r;
    finishedRequests().clear();
}

std::vector<std::string> VMDNSClient::candidateDomains(const std::string& name) const {
    std::vector<std::string> list;
    bool tldKnown = false;
    const size_t last = name.rfind('.');
    if (last != std::string::npos) {
        const std::string label = name.substr(last + 1);
        if (m_topLevelDomains.count(label) == 0) list.push_back(label);
        else tldKnown = true;
        size_t dot = last;
        int suffixes = 0;
        while (suffixes < 3 && dot > 0) {
            const size_t prev = name.rfind('.', dot - 1);
            if (prev == std::string::npos) break;
            list.push_back(name.substr(prev + 1));
            ++suffixes;
            dot = prev;
        }
    }
    if ((tldKnown ? 1u : 0u) + list.size() < 4) list.push_back(name);
    return list;
}

void VMDNSClient::startMethod(LookupRequest* request, std::function<void(const ReportFunction&)> body) {
    ReportFunction reportFn = [request](int method, const std::string& host, int port, const std::string& srvName,
                                        const std::string& result, int resultPort, unsigned status) {
        onMethodResult(request, method, host, port, srvName, result, resultPort, status);
    };
    ++g_runningThreads;
    try {
        // The body is copied, not moved: it is still needed below when the
        // thread cannot be made.
        std::thread([body, reportFn]() {
            body(reportFn);
            --g_runningThreads;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the method fails on the caller's thread, so
        // the request still ends and reports.
        --g_runningThreads;
        body([reportFn](int method, const std::string& host, int port, const std::string& srvName,
                        const std::string&, int resultPort, unsigned) {
            reportFn(method, host, port, srvName, std::string(), resultPort, LookupFailed);
        });
    }
}

void VMDNSClient::lookup(const std::string& name, int port, bool shortWait, FinishedCallback onFinished) {
    std::string copy = name;
    for (char& c : copy)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (copy.empty() || copy.find(':') != std::string::npos ||
        copy.find_first_not_of("0123456789.") == std::string::npos) {
        onFinished(copy, port, copy, false, LookupFound);
        return;
    }
    const std::vector<std::string> domains = candidateDomains(copy);
    const int methods = 2 + 2 * static_cast<int>(domains.size());

    auto* r = new LookupRequest;
    r->name = copy;
    r->shortWait = shortWait;
    r->onFinished = std::move(onFinished);
    r->env = m_env;
    r->startTime = m_env->options.timeSource->now();
    for (int i = 0; i < methods; ++i) r->running[i] = true;

    std::shared_ptr<Environment> env = m_env;
    // The request may be deleted by the time the last thread starts (its
    // methods can all end first), so nothing below reads it.
    startMethod(r, [env, copy, port](const ReportFunction& rep) { runAddressLookup(*env, 0, copy, port, std::string(), rep); });
    startMethod(r, [env, copy, port](const ReportFunction& rep) { runVmxSrvLookup(*env, 1, copy, port, rep); });
    for (size_t i = 0; i < domains.size(); ++i) {
        const std::string d = domains[i];
        const int m = 2 + 2 * static_cast<int>(i);
        startMethod(r, [env, m, d, copy, port](const ReportFunction& rep) {
            runVmdnsQuery(*env, m, d, std::string(), env->options.vmdnsPort, copy, port, rep);
        });
        startMethod(r, [env, m, d, copy, port](const ReportFunction& rep) { runVmdnsSrvLookup(*env, m + 1, d, copy, port, rep); });
    }
}

void VMDNSClient::lookupDnsOnly(const std::string& name, FinishedCallback onFinished) {
    if (name.find(':') != std::string::npos || name.find_first_not_of("0123456789.") == std::string::npos) {
        onFinished(name, 0, name, false, LookupFound);
        return;
    }
    auto* r = new LookupRequest;
    r->name = name;
    r->shortWait = true;
    r->onFinished = std::move(onFinished);
    r->env = m_env;
    r->startTime = m_env->options.timeSource->now();
    r->running[0] = true;
    std::shared_ptr<Environment> env = m_env;
    startMethod(r, [env, name](const ReportFunction& rep) { runAddressLookup(*env, 0, name, 0, std::string(), rep); });
}

void VMDNSClient::runAddressLookup(const Environment& env, int method, const std::string& host, int port,
                                   const std::string& srvName, const ReportFunction& report) {
    in_addr address{};
    std::string dotted;
    if (env.options.resolveHost(host, address) == 0) {
        char buffer[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, buffer, sizeof buffer) != nullptr) dotted = buffer;
    }
    report(method, host, 0, srvName, dotted, port, dotted.empty() ? LookupFailed : LookupFound);
}

void VMDNSClient::runVmxSrvLookup(const Environment& env, int method, const std::string& name, int port,
                                  const ReportFunction& report) {
    std::string target;
    uint16_t srvPort = 0;
    if (env.options.querySrv("_vmx._udp." + name, target, srvPort) == 0) {
        runAddressLookup(env, method, target, srvPort, name, report);
        return;
    }
    report(method, name, 0, name, std::string(), port, LookupFailed);
}

void VMDNSClient::runVmdnsSrvLookup(const Environment& env, int method, const std::string& domain,
                                    const std::string& name, int givenPort, const ReportFunction& report) {
    std::string target;
    uint16_t srvPort = 0;
    if (env.options.querySrv("_vmdns._tcp." + domain, target, srvPort) == 0) {
        runVmdnsQuery(env, method, target, domain, srvPort, name, givenPort, report);
        return;
    }
    report(method, std::string(), 0, domain, std::string(), 0, LookupFailed);
}

void VMDNSClient::onMethodResult(LookupRequest* r, int method, const std::string& host, int port,
                                 const std::string& srvName, const std::string& result, int resultPort,
                                 unsigned status) {
    std::unique_lock<std::mutex> lock(r->mutex);
    // A destroyed client's outcomes are dropped, but the request is still
    // handed to the finished list by its last method. Returning at once
    // instead would leave every lookup that was running when its client went
    // allocated for good: nothing else holds the record. On the list, the
    // cleanup of the client the bridge makes at its next use frees it.
    const bool dropped = r->env->shuttingDown.load();
    if (!dropped) logOutcome(r, method, host, port, srvName, result, resultPort, status);
    if (method < 0 || method >= kMaxMethods || !r->running[method]) {
        // Every method reports once and the watcher never reports again, so
        // a second report is a broken program: the line ends it.
        uilog::critical(QStringLiteral("invalid thread running ") + q(r->name) + QLatin1Char(' ') +
                       QString::number(r->bestStatus) + QLatin1Char(' ') + QString::number(r->bestPriority) +
                       QLatin1Char(' ') + QString::number(method) + QLatin1Char(' ') + quoted(host) +
                       QLatin1Char(' ') + quoted(result) + QLatin1Char(' ') + QString::number(resultPort) +
                       QLatin1Char(' ') + QString::number(status),
                        QStringLiteral("VMDNS"));
        if (method < 0 || method >= kMaxMethods) return;
    }
    r->running[method] = false;

    const int priority = priorityOf(method);
    if (!dropped && (static_cast<int>(status) < r->bestStatus || (status != 2 && priority < r->bestPriority))) {
        r->bestStatus = static_cast<int>(status);
        r->bestPriority = priority;
        r->resultAddress = status == 1 ? host : result;
        r->resultPort = resultPort;
        r->resultName = r->name;
        r->resultViaVmdns = method >= 2;
    }
    bool betterRunning = false;
    bool othersRunning = false;
    for (int m = 0; m < kMaxMethods; ++m) {
        if (!r->running[m]) continue;
        othersRunning = true;
        if (m != r->watcherMethod && priorityOf(m) < r->bestPriority) betterRunning = true;
    }
    const bool done = r->bestStatus != 2 && !betterRunning;
    bool becameWatcher = false;
    if (!dropped) {
        if (done && !r->reported) report(r);
        if (!r->reported) {
            if (!othersRunning) {
                report(r);
            } else if (r->watcherMethod == kNone) {
                r->watcherMethod = method;
                r->running[method] = true;
                becameWatcher = true;
            }
        }
    }
    lock.unlock();
    if (!othersRunning) appendFinished(r);
    else if (becameWatcher) waitForBetterMethods(r, method);
}

void VMDNSClient::waitForBetterMethods(LookupRequest* r, int method) {
    const std::shared_ptr<VMDNSTimeSource> clock = r->env->options.timeSource;
    for (;;) {
        std::unique_lock<std::mutex> lock(r->mutex);
        bool otherRunning = false;
        for (int m = 0; m < kMaxMethods; ++m)
            if (m != method && r->running[m]) otherRunning = true;
        if (r->env->shuttingDown.load()) {
            r->running[method] = false;
            lock.unlock();
            if (!otherRunning) appendFinished(r);
            return;
        }
        uint32_t limit = 4000;
        if (r->shortWait) limit = 500;
        if (r->bestStatus == 2) limit = 8000;
        const uint32_t now = clock->now();
        if (!r->reported &&
            (!otherRunning || uint64_t(now) >= uint64_t(r->startTime) + limit || now < r->startTime)) {
            report(r);
        }
        if (r->reported) {
            r->running[method] = false;
            lock.unlock();
            if (!otherRunning) appendFinished(r);
            return;
        }
        lock.unlock();
        clock->pause(150);
    }
}
