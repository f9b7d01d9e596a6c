#pragma once
#include <cstdint>
#include <string>

// Build date-time "YYYY-MM-DD HH:MM:SS", or "" when none is stored.
std::string buildTimeString();
// Version text of the start-up banner (after "Vocamesh 3 Client ").
std::string buildClientVersionString();
// Library version text and build number (own-client properties).
std::string buildLibraryVersionString();
std::string getClientLibVersionText();
uint64_t getClientLibBuildNumber();
// Platform word, descrambled from its stored constant of 14 lower-case
// letters, and version signature (88 base64 characters).
std::string getClientPlatformText();
std::string getClientPlatformConstant();
// Letter pairs 'a'..'p' to bytes (xor the version key) up to the first zero
// byte; an odd length or another letter gives "".
std::string descramblePlatformText(const std::string& letters);
std::string getClientVersionSignature();
