// The loopback server's password checks: "verifyserverpassword" (0x0404
// when wrong) and "verifychannelpassword" (0x030d when wrong), against the
// login rules' server password and the configured channels' passwords.
#include "loopbackserver.h"

namespace vmx::loopback {

bool LoopbackServer::handlePasswordChecks(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "verifyserverpassword" && cmd.name != "verifychannelpassword")
        return false;
    const std::string sent = cmd.get("password").value_or("");
    if (cmd.name == "verifyserverpassword") {
        const std::string plain = m_cfg.loginRules.serverPassword.value_or("");
        if (sent == LiveModel::passwordWire(plain))
            answer(s, cmd, std::nullopt);
        else
            answer(s, cmd, Refusal{0x0404, "invalid server password", {}, std::nullopt});
        return true;
    }
    const std::string cid = cmd.get("cid").value_or("");
    std::string plain;
    for (const ChannelSpec &c : m_cfg.channels)
        if (std::to_string(c.cid) == cid)
            plain = c.password;
    if (!plain.empty() && sent == LiveModel::passwordWire(plain))
        answer(s, cmd, std::nullopt);
    else
        answer(s, cmd, Refusal{0x030d, "invalid channel password", {}, std::nullopt});
    return true;
}

} // namespace vmx::loopback
