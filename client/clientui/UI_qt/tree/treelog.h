#pragma once
// Log lines of the channel tree. A CRITICAL line ends the process, and
// what a server reports can reach these lines, so they are written at ERROR
// or below; only `critical` writes CRITICAL, for a broken invariant of the
// tree's own code that no input can reach.

#include <QString>

#include <source_location>

#include <vmxclient/vmxclient_types.h>

namespace treelog {
constexpr int kError = 1;
constexpr int kWarning = 2;
constexpr int kInfo = 4;
// Lines of the model and of the painting: they carry the connection they
// belong to, so the log of a program with several tabs says which server a
// failure came from.
void model(uint64 scHandlerID, int level, const QString& text);
void ui(uint64 scHandlerID, int level, const QString& text);
// A CRITICAL line on "ClientUI": the library ends the process after it.
void critical(const QString& text);
// An assertion line with the source path it belongs to.
void assertion(const char* source, const QString& condition, const std::source_location& where = std::source_location::current());
}  // namespace treelog
