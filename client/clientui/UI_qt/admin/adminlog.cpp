/*
 * Forwards the administration windows' lines to uilog: info, warning and error through write with
 * a level, critical and assertion through uilog's functions of the same name.
 */
#include "admin/adminlog.h"

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

namespace adminlog {

void error(const QString& text) { uilog::write(LogLevel_ERROR, text, QString()); }
void warning(const QString& text) { uilog::write(LogLevel_WARNING, text, QString()); }
void info(const QString& text) { uilog::write(LogLevel_INFO, text, QString()); }
void critical(const QString& text) { uilog::critical(text, QString()); }
void assertion(const QString& expression, const std::source_location& where) { uilog::assertion(expression, where); }

}  // namespace adminlog
