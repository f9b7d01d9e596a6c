// The loopback server's permission catalogue: "permissionlist" in the form
// the server's build calls for.
#include "loopbackserver.h"

#include <algorithm>
#include <regex>

namespace vmx::loopback {

namespace {

// Servers from this build number their permissions by groups and send the
// catalogue form.
constexpr unsigned long long kGroupedBuild = 1352201072ull;

// The category codes in the client's order; the numbered form puts each
// permission under one of them.
constexpr uint32_t kCategories[26] = {0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x2000, 0x2100, 0x2200, 0x2300,
                                      0x3000, 0x3100, 0x3200, 0x3300, 0x3400, 0x3500, 0x4000, 0x4100, 0x4200,
                                      0x4300, 0x4400, 0x5000, 0x5100, 0x5200, 0x5300, 0x5400, 0x6000};

// Finds the digits after "[Build: " in the version text. Text without them, or with a number too
// large to hold, gives the highest value, so callers comparing with kGroupedBuild then take the
// grouped form.
unsigned long long buildOf(const std::string &version)
{
    static const std::regex build(R"(\[Build: (\d+))");
    std::smatch m;
    if (!std::regex_search(version, m, build))
        return ~0ull;
    try {
        return std::stoull(m[1].str());
    } catch (...) {
        return ~0ull;
    }
}

} // namespace

// Uses the same build test as the catalogue and permissionIdOf, so the flag and the ids change
// form together.
uint32_t LoopbackServer::grantFlagForBuild() const
{
    return buildOf(m_cfg.serverVersion) >= kGroupedBuild ? 0x8000u : 0xFF00u;
}

bool LoopbackServer::handlePermissions(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "permissionlist")
        return false;
    const std::vector<std::string> &names = m_cfg.permissionNames;
    // Without a catalogue the request is left to the plain answer.
    if (names.empty())
        return false;
    const size_t n = names.size();
    CommandText t("notifypermissionlist");
    if (buildOf(m_cfg.serverVersion) >= kGroupedBuild) {
        for (size_t i = 0; i < 26; ++i) {
            if (i > 0)
                t.nextRecord();
            // A configured list shorter than 26 repeats its last value: {10, 20} sends 10 once and
            // 20 for the other 25 groups. Without a list the names are split evenly; 100 names end
            // the first group at 3 and the last at 100.
            const std::vector<uint32_t> &ends = m_cfg.permissionGroupEnds;
            if (ends.empty())
                t.add("group_id_end", (long long)(((i + 1) * n) / 26));
            else
                t.add("group_id_end", (long long)ends[std::min(i, ends.size() - 1)]);
        }
        // These records carry no id. A name's place after the 26 group records stands for it,
        // counted from 1 as in permissionIdOf, so the order must stay that of the configured
        // names.
        for (const std::string &name : names)
            t.nextRecord().add("permname", name).add("permdesc", "Loopback " + name);
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (i > 0)
                t.nextRecord();
            t.add("permid", (long long)permissionIdOf(names[i])).add("permname", names[i]);
            t.add("permdesc", "Loopback " + names[i]);
        }
    }
    queueCommand(s, t.str(), wire::kCommand);
    if (m_cfg.autoAnswer)
        answer(s, cmd, std::nullopt);
    return true;
}

// Returns 0 for an unknown name, which no known name can get because both forms count from 1.
// Callers rely on this to skip the name or leave the id out.
uint32_t LoopbackServer::permissionIdOf(const std::string &name) const
{
    const std::vector<std::string> &names = m_cfg.permissionNames;
    const size_t n = names.size();
    for (size_t i = 0; i < n; ++i) {
        if (names[i] != name)
            continue;
        if (buildOf(m_cfg.serverVersion) >= kGroupedBuild)
            return uint32_t(i + 1);
        // The category comes from the position's share of the list, the low byte from the position
        // itself. With 100 names, index 50 takes category 13 (0x3400) and low byte 51, giving
        // 0x3433.
        return kCategories[(i * 26) / n] | uint32_t((i % 255) + 1);
    }
    return 0;
}

std::string LoopbackServer::neededPermissionsText(const std::vector<std::pair<std::string, int>> &values) const
{
    CommandText t("notifyclientneededpermissions");
    bool any = false;
    for (const auto &[name, value] : values) {
        const uint32_t id = permissionIdOf(name);
        if (id == 0)
            continue;
        // Tracks written records, not the loop index, so skipping an unknown first name leaves no
        // empty record in front.
        if (any)
            t.nextRecord();
        t.add("permid", (long long)id).add("permvalue", (long long)value);
        any = true;
    }
    return any ? t.str() : std::string();
}

// True means the session is logged in, even when no name was known and nothing was delivered.
bool LoopbackServer::setNeededPermissions(size_t session, const std::vector<std::pair<std::string, int>> &values)
{
    std::lock_guard lk(m_mutex);
    if (!m_model->loggedIn(session))
        return false;
    const std::string text = neededPermissionsText(values);
    if (!text.empty())
        deliver({{session, text}});
    return true;
}

} // namespace vmx::loopback
