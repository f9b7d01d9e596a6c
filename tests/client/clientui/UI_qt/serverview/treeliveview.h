#pragma once
// The tree tests' server view on the loopback server is the shared live-view
// fixture: the real library and bridge, one identity for the whole run,
// recording doubles for the seams the view reads, and a channel tree with
// two other clients.
#include "liveviewfixture.h"

namespace treelive = liveview;
