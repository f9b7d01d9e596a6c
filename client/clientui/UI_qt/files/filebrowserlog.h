#pragma once
// Log lines of the file browser and its helpers: channel "FileBrowser" with
// the connection's handler ID, or an empty channel and handler 0 for the
// link readers. Broken invariants go through uilog::assertion.

#include <QString>

#include <vmxclient/vmxclient_types.h>

namespace fblog {
void write(int level, const QString& text, uint64 scHandlerID);
// Empty channel, handler 0.
void plain(int level, const QString& text);
}  // namespace fblog
