#pragma once
// The permission editor's windows write their lines with an empty channel
// word and log ID 0, as the interface's own lines. A broken invariant that
// outside input can reach is written at ERROR and the caller goes on.

#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

namespace permlog {

inline void error(const QString& text) { uilog::write(LogLevel_ERROR, text, QString()); }
inline void warning(const QString& text) { uilog::write(LogLevel_WARNING, text, QString()); }
inline void assertion(const QString& expression, const std::source_location& where = std::source_location::current()) {
    uilog::assertion(expression, where);
}

}  // namespace permlog
