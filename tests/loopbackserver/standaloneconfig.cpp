#include "standaloneconfig.h"

namespace vmx::loopback {

void applyStandaloneRules(ServerConfig &cfg)
{
    cfg.groups = true;
    cfg.adminFirstClient = true;
    cfg.channelDefaults = true;
    // A tab keeps its socket, and so its address, when it connects again (a
    // bookmark or the connect dialog used on a connected tab, a reconnect):
    // the new handshake is a new visit, not more of the old one.
    cfg.newSessionOnNewHandshake = true;
}

} // namespace vmx::loopback
