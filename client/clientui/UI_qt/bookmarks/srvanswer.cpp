#include "srvanswer.h"

#include <arpa/nameser.h>
#include <resolv.h>

#include <cctype>

namespace {
constexpr unsigned kOk = 0;
constexpr unsigned kCouldNotResolve = 0x0706;
constexpr uint16_t kTypeSrv = 33;
constexpr uint16_t kClassIn = 1;

std::string normalised(const std::string& name) {
    std::string n = name;
    if (!n.empty() && n.back() == '.') n.pop_back();
    for (char& c : n)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return n;
}
}  // namespace

bool SrvAnswer::sameName(const std::string& a, const std::string& b) {
    return normalised(a) == normalised(b);
}

unsigned SrvAnswer::parse(const unsigned char* message, size_t length, int expectedId,
                          const std::string& owner, std::vector<SrvRecord>& records) {
    records.clear();
    if (message == nullptr || length < NS_HFIXEDSZ || length > 65536) return kCouldNotResolve;
    ns_msg handle;
    if (ns_initparse(message, static_cast<int>(length), &handle) < 0) return kCouldNotResolve;
    if (expectedId >= 0 && ns_msg_id(handle) != static_cast<unsigned>(expectedId)) return kCouldNotResolve;
    if (ns_msg_getflag(handle, ns_f_qr) != 1) return kCouldNotResolve;
    if (ns_msg_getflag(handle, ns_f_rcode) != ns_r_noerror) return kCouldNotResolve;
    if (ns_msg_count(handle, ns_s_qd) != 1) return kCouldNotResolve;

    ns_rr rr;
    if (ns_parserr(&handle, ns_s_qd, 0, &rr) < 0) return kCouldNotResolve;
    if (ns_rr_type(rr) != kTypeSrv || ns_rr_class(rr) != kClassIn || !sameName(ns_rr_name(rr), owner))
        return kCouldNotResolve;

    const unsigned char* end = ns_msg_end(handle);
    const int count = ns_msg_count(handle, ns_s_an);
    for (int i = 0; i < count; ++i) {
        if (ns_parserr(&handle, ns_s_an, i, &rr) < 0) return kCouldNotResolve;
        if (ns_rr_type(rr) != kTypeSrv || ns_rr_class(rr) != kClassIn) continue;
        // A record for another owner (for example a CNAME chain's end that
        // the server added) is not an answer to this question.
        if (!sameName(ns_rr_name(rr), owner)) continue;
        const unsigned char* rdata = ns_rr_rdata(rr);
        const int rdlength = ns_rr_rdlen(rr);
        if (rdlength < 7) return kCouldNotResolve;
        SrvRecord rec;
        rec.priority = static_cast<uint16_t>(ns_get16(rdata));
        rec.weight = static_cast<uint16_t>(ns_get16(rdata + 2));
        rec.port = static_cast<uint16_t>(ns_get16(rdata + 4));
        char target[NS_MAXDNAME];
        const int used = dn_expand(message, end, rdata + 6, target, sizeof target);
        if (used <= 0 || used > rdlength - 6) return kCouldNotResolve;
        rec.target = target;
        records.push_back(std::move(rec));
    }
    return kOk;
}

int SrvAnswer::choose(const std::vector<SrvRecord>& records, int draw) {
    std::vector<size_t> kept;
    unsigned lowest = 65535;
    unsigned long sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const SrvRecord& r = records[i];
        if (r.priority < lowest) {
            kept.clear();
            sum = 0;
            lowest = r.priority;
        }
        if (r.priority == lowest) {
            kept.push_back(i);
            sum += r.weight;
        }
    }
    if (kept.empty()) return -1;
    if (sum == 0) return static_cast<int>(kept.front());
    const double point = draw / 32767.0;
    double running = 0.0;
    for (size_t i : kept) {
        running += static_cast<double>(records[i].weight) / static_cast<double>(sum);
        if (!(point > running)) return static_cast<int>(i);
    }
    // The shares can add up to slightly less than 1 (six equal weights do),
    // so the highest draw passes them all: it belongs to the last record.
    return static_cast<int>(kept.back());
}
