#pragma once
// The administration windows write their lines with an empty channel word
// and log id 0, so they read as the interface's own lines rather than one
// connection's. CRITICAL ends the process, so broken invariants that outside
// input might reach go out at ERROR.

#include <QString>

#include <source_location>

namespace adminlog {

void error(const QString& text);
void warning(const QString& text);
void info(const QString& text);
// A broken invariant of the program itself that no server, setting or user
// can reach: the text at CRITICAL, which ends the process.
void critical(const QString& text);
// A broken invariant: the text written at ERROR, and the caller goes on.
void assertion(const QString& expression, const std::source_location& where = std::source_location::current());

}  // namespace adminlog
