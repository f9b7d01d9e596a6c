// The loopback server's password checks: "verifyserverpassword" (0x0404
// when wrong) and "verifychannelpassword" (0x030d when wrong), against the
// login rules' server password and the channels' current passwords.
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
    // The channel as it is now: made or given a password while the server
    // runs, or configured so.
    const std::string wire = m_model->channelPasswordWire(cmd.getUnsigned("cid").value_or(0));
    if (!wire.empty() && sent == wire)
        answer(s, cmd, std::nullopt);
    else
        answer(s, cmd, Refusal{0x030d, "invalid channel password", {}, std::nullopt});
    return true;
}

} // namespace vmx::loopback
