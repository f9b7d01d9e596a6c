#pragma once
// Log lines of the server-list library. The library lives both inside the
// client library (the file transfer's socket helpers) and in the interface
// program, which has its own copy of the log code with no sink at all: the
// program therefore hands in the client library's public log call, so every
// line reaches the one log the user sees (file and log window).

#include <string>

namespace Vocamesh3Accounting {

// Where the lines go: message, level (0 CRITICAL .. 5 DEVELOP), channel.
using LogFunction = void (*)(const char* message, int level, const char* channel);
// Null (the default) writes through this binary's own log call, which inside
// the client library is the library's log. Set once at start, before any
// server-list or socket work.
void setLogFunction(LogFunction function);

// A broken internal invariant: "Assertion \"expr\" failed at source:line; ",
// empty channel, id 0. Logged at ERROR so the operation goes on: CRITICAL
// ends the process, and the server-list service's answers can reach it.
void logAssertion(const char* expression, const char* source, int line);
// An ordinary warning line of the server-list library (empty channel, id 0).
void logWarning(const std::string& message);
// An error line on a channel of its own (id 0).
void logError(const std::string& message, const char* channel);

}  // namespace Vocamesh3Accounting
