#include "treelog.h"

#include <vmxclient/vmxclient.h>

#include "foundation/uilog.h"

namespace treelog {
void model(int level, const QString& text) { uilog::write(level, text, QStringLiteral("TreeModel")); }
void ui(int level, const QString& text) { uilog::write(level, text, QStringLiteral("ClientUI")); }
void critical(const QString& text) {
    vmxclient_logMessage(text.toUtf8().constData(), LogLevel_CRITICAL, "ClientUI", 0);
}
void assertion(const char* /*source*/, const QString& condition, const std::source_location& where) {
    uilog::assertion(condition, where);
}
}  // namespace treelog
