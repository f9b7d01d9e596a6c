#pragma once
// The four process-wide property prototypes. They are built during static
// initialisation, in the order virtual server, channel, client, connection,
// and live until the process exits; the accessors also work from other
// static initialisers (built on first use).

#include "common/variablesprototype.h"

const VariablesPrototype& getVirtualServerPrototype();
const VariablesPrototype& getChannelPrototype();
const VariablesPrototype& getClientPrototype();
const VariablesPrototype& getConnectionPrototype();
