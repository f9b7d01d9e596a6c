// Who a whisper reaches on the loopback server (the rule is documented with
// the server's whisper knobs in loopbackserver.h).
#include "livemodel.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace vmx::loopback {

namespace {
// Scans in list order and returns the first match; a missing key gives the same empty text as an
// empty value.
std::string propOf(const Properties &p, const std::string &key)
{
    for (const auto &[k, v] : p)
        if (k == key)
            return v;
    return {};
}

// "7,12,3": each id in decimal; anything else in the list is no id.
bool listHolds(const std::string &ids, uint64_t id)
{
    std::stringstream in(ids);
    std::string one;
    // Whole entries are compared, so in "7,12,3" the id 12 matches and 1 does not. The digit test
    // and the limit of 19 characters come before stoull, which would throw on text or overflow:
    // nineteen nines are still below 2^64.
    while (std::getline(in, one, ','))
        if (!one.empty() && one.find_first_not_of("0123456789") == std::string::npos &&
            one.size() <= 19 && std::stoull(one) == id)
            return true;
    return false;
}
} // namespace

std::vector<uint16_t> LiveModel::listWhisperTargets(uint16_t talker, const std::vector<uint64_t> &channels,
                                                    const std::vector<uint16_t> &clients) const
{
    // A client named by its id and also through its channel ends up here once, and the set hands
    // the ids back in ascending order.
    std::set<uint16_t> out;
    for (const Member &m : m_members) {
        if (m.clid == talker || m.clid == 0)
            continue;
        if (std::find(clients.begin(), clients.end(), m.clid) != clients.end() ||
            std::find(channels.begin(), channels.end(), m.channel) != channels.end())
            out.insert(m.clid);
    }
    return {out.begin(), out.end()};
}

std::vector<uint16_t> LiveModel::groupWhisperTargets(uint16_t talker, uint8_t type, uint8_t mode,
                                                     uint64_t targetId) const
{
    const Member *me = nullptr;
    for (const Member &m : m_members)
        if (m.clid == talker)
            me = &m;
    // An unknown talker has no channel to start from, so it reaches nobody, like a type or mode
    // out of range.
    if (!me || type > 3 || mode > 6)
        return {};
    const uint64_t own = me->channel;
    std::set<uint64_t> picked;
    // Gives 0 for a top-level channel and for an unknown one alike, which ends the climbs in modes
    // 3 and 5.
    auto parentOf = [&](uint64_t cid) -> uint64_t {
        const Channel *c = channel(cid);
        return c ? c->cpid : 0;
    };
    switch (mode) {
    case 0:
        for (const Channel &c : m_channels)
            picked.insert(c.cid);
        break;
    case 1:
        picked.insert(own);
        break;
    case 2:
        if (uint64_t p = parentOf(own))
            picked.insert(p);
        break;
    case 3:
        for (uint64_t p = parentOf(own); p; p = parentOf(p))
            picked.insert(p);
        break;
    case 4:
        for (uint64_t c : subtree(own))
            picked.insert(c);
        break;
    case 5: {
        // Climbs to the root of the talker's branch. With 1 > 2 > 3 and the talker in 3, top
        // becomes 1 and the whole branch is picked, while mode 3 picks only 2 and 1.
        uint64_t top = own;
        while (parentOf(top))
            top = parentOf(top);
        for (uint64_t c : subtree(top))
            picked.insert(c);
        break;
    }
    case 6:
        for (uint64_t c : subtree(own))
            if (c != own)
                picked.insert(c);
        break;
    }
    std::set<uint16_t> out;
    for (const Member &m : m_members) {
        if (m.clid == talker || m.clid == 0 || !picked.count(m.channel))
            continue;
        bool member = false;
        switch (type) {
        // The server groups are a comma list, so each entry is compared; the channel group is a
        // single id and is compared as text.
        case 0: member = listHolds(propOf(m.props, "client_servergroups"), targetId); break;
        case 1: member = propOf(m.props, "client_channel_group_id") == std::to_string(targetId); break;
        case 2: member = propOf(m.props, "client_is_channel_commander") == "1"; break;
        case 3: member = true; break;
        }
        if (member)
            out.insert(m.clid);
    }
    return {out.begin(), out.end()};
}

} // namespace vmx::loopback
