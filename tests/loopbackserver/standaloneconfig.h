// The rules of the loopback server a person starts by hand to try the client
// (loopbackserver_main.cpp): it behaves like a small real server, so every
// window of the client can be reached against it.
#pragma once

#include "loopbackserver.h"

namespace vmx::loopback {

// Server and channel groups with the first client to log in as server
// administrator, and the server's own channel rules: the defaults of a
// created channel, edits echoed by their changed keys, and descriptions
// sent when asked for (the client opens a channel's edit dialog only once
// the description has come).
void applyStandaloneRules(ServerConfig &cfg);

} // namespace vmx::loopback
