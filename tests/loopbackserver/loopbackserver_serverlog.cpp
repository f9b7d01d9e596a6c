// The loopback server's virtual-server log: "logview" pages a scripted log
// newest first. A position is a byte offset into the log file (every line
// followed by a line feed); begin_pos 0 reads from the end, any other value
// reads the lines before that offset; last_pos is the offset of the oldest
// line sent, 0 once the start of the file is reached.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

struct LoopbackServer::ServerLogState {
    std::vector<std::string> lines;  // oldest first
    uint32_t error = 0;
};

namespace {

int64_t numberOf(const ServerCommand &cmd, const char *key, int64_t fallback)
{
    const std::string text = cmd.get(key).value_or("");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    return std::stoll(text);
}

} // namespace

void LoopbackServer::setServerLog(std::vector<std::string> lines)
{
    std::lock_guard lk(m_mutex);
    if (!m_serverLog)
        m_serverLog = std::make_shared<ServerLogState>();
    m_serverLog->lines = std::move(lines);
}

void LoopbackServer::setServerLogError(uint32_t error)
{
    std::lock_guard lk(m_mutex);
    if (!m_serverLog)
        m_serverLog = std::make_shared<ServerLogState>();
    m_serverLog->error = error;
}

bool LoopbackServer::handleServerLog(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "logview")
        return false;
    if (!m_serverLog)
        m_serverLog = std::make_shared<ServerLogState>();
    const ServerLogState &log = *m_serverLog;
    if (log.error == 0x0a08) {
        const uint32_t id = permissionIdOf("b_virtualserver_log_view");
        answer(s, cmd, Refusal{0x0a08, "insufficient client permissions", {},
                               id ? std::optional<uint32_t>(id) : std::nullopt});
        return true;
    }
    if (log.error != 0) {
        answer(s, cmd, Refusal{log.error, log.error == 0x0501 ? "database empty result set" : "error", {}, std::nullopt});
        return true;
    }
    if (log.lines.empty()) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    std::vector<uint64_t> offsets;
    offsets.reserve(log.lines.size());
    uint64_t size = 0;
    for (const std::string &line : log.lines) {
        offsets.push_back(size);
        size += line.size() + 1;
    }
    const int64_t wanted = std::max<int64_t>(1, numberOf(cmd, "lines", 100));
    const uint64_t begin = static_cast<uint64_t>(numberOf(cmd, "begin_pos", 0));
    // The lines that start before the begin position (all for 0).
    size_t end = log.lines.size();
    if (begin != 0)
        end = static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), begin) - offsets.begin());
    if (end == 0) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    const size_t start = end > static_cast<size_t>(wanted) ? end - static_cast<size_t>(wanted) : 0;
    CommandText t("notifyserverlog");
    t.add("last_pos", std::to_string(offsets[start])).add("file_size", std::to_string(size));
    for (size_t i = end; i-- > start;) {
        if (i + 1 != end)
            t.nextRecord();
        t.add("l", log.lines[i]);
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
