#pragma once
// Checks of a caller's raw command line before it is sent as written.

#include <string>

namespace clientlib {

// The text before the first blank, or the whole line.
std::string rawCommandName(const std::string& line);

// False when the line holds a control character (which would end the
// command early on the server's side) or a return_code parameter of its own
// (the library appends the caller's return code itself).
bool isSingleRawCommand(const std::string& line);

}  // namespace clientlib
