#pragma once
// Log lines of the channel tree. A CRITICAL line would end the process and
// every message here can be reached by what a server reports, so all are
// written at ERROR or below.

#include <QString>

#include <source_location>

#include <vmxclient/vmxclient_types.h>

namespace treelog {
constexpr int kError = 1;
constexpr int kWarning = 2;
constexpr int kInfo = 4;
void model(int level, const QString& text);
void ui(int level, const QString& text);
// An assertion line with the source path it belongs to.
void assertion(const char* source, const QString& condition, const std::source_location& where = std::source_location::current());
}  // namespace treelog
