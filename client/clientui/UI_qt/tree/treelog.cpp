/*
 * Passes the tree's log lines to uilog under a fixed source name, while critical calls the client
 * library directly.
 */
#include "treelog.h"

#include <vmxclient/vmxclient.h>

#include "foundation/uilog.h"

namespace treelog {
void model(uint64 scHandlerID, int level, const QString& text) {
    uilog::write(level, text, QStringLiteral("TreeModel"), scHandlerID);
}
void ui(uint64 scHandlerID, int level, const QString& text) {
    uilog::write(level, text, QStringLiteral("ClientUI"), scHandlerID);
}
void critical(const QString& text) {
    vmxclient_logMessage(text.toUtf8().constData(), LogLevel_CRITICAL, "ClientUI", 0);
}
// The default for where is evaluated at the call, so the logged line number is the caller's.
void assertion(const char* source, const QString& condition, const std::source_location& where) {
    uilog::assertionAt(condition, source, static_cast<unsigned>(where.line()));
}
}  // namespace treelog
