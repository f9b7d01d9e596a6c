#include "standaloneconfig.h"

namespace vmx::loopback {

void applyStandaloneRules(ServerConfig &cfg)
{
    cfg.groups = true;
    cfg.adminFirstClient = true;
    cfg.channelDefaults = true;
}

} // namespace vmx::loopback
