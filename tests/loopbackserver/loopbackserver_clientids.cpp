// The loopback server's "clientgetids": every client connected under the
// unique identifier, as "notifyclientids" (the identifier in the first
// record, one record per client), then the answer; 0x0501 when none is.
// With the automatic answers off the lookup is left to the test: tests
// that script their own notifyclientids and answer would otherwise see the
// server's answer (or its empty result) reach the lookup before theirs.
#include "loopbackserver.h"

namespace vmx::loopback {

bool LoopbackServer::handleClientIds(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "clientgetids")
        return false;
    if (!m_cfg.autoAnswer)
        return true;
    if (const uint32_t error = m_clientIdsError.load(); error != 0) {
        const char *msg = error == 0x0501   ? "database empty result set"
                          : error == 0x0a08 ? "insufficient client permissions"
                                            : "error";
        answer(s, cmd, Refusal{error, msg, {}, std::nullopt});
        return true;
    }
    const std::string uid = cmd.get("cluid").value_or("");
    CommandText t("notifyclientids");
    t.add("cluid", uid);
    bool any = false;
    for (const LiveModel::Known &k : m_model->knownClients()) {
        if (k.uid != uid)
            continue;
        if (any)
            t.nextRecord();
        t.add("clid", static_cast<long long>(k.clid)).add("name", k.nickname);
        any = true;
    }
    if (!any) {
        answer(s, cmd, Refusal{0x0501, "database empty result set", {}, std::nullopt});
        return true;
    }
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

void LoopbackServer::setClientIdsError(uint32_t error)
{
    m_clientIdsError.store(error);
}

} // namespace vmx::loopback
