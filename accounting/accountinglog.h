#pragma once
// Log lines of the server-list library go through the program's one log call.

#include <string>

namespace Vocamesh3Accounting {

// A broken internal invariant: "Assertion \"expr\" failed at source:line; ",
// level CRITICAL, empty channel, id 0.
void logAssertion(const char* expression, const char* source, int line);
// An ordinary warning line of the server-list library (empty channel, id 0).
void logWarning(const std::string& message);

}  // namespace Vocamesh3Accounting
