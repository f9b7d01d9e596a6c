// The loopback server's server query logins: "clientsetserverquerylogin"
// answers with a generated password, or 0x0504 for a login name taken.
#include "loopbackserver.h"

namespace vmx::loopback {

bool LoopbackServer::handleServerQueryLogin(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "clientsetserverquerylogin")
        return false;
    if (!m_queryLogins)
        m_queryLogins = std::make_shared<std::set<std::string>>();
    const std::string name = cmd.get("client_login_name").value_or("");
    if (!m_queryLogins->insert(name).second) {
        answer(s, cmd, Refusal{0x0504, "database duplicate entry", {}, std::nullopt});
        return true;
    }
    static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789+";
    std::string password;
    for (int i = 0; i < 8; ++i)
        password += kAlphabet[m_rng() % (sizeof(kAlphabet) - 1)];
    CommandText t("notifyclientserverqueryloginpassword");
    t.add("client_login_password", password);
    queueCommand(s, t.str(), wire::kCommand);
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
