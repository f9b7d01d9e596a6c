#pragma once
// The identity text callers keep: the key offset in decimal, "V", and the
// base64 text of the scrambled identity key text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KeyManager;

namespace clientlib {

std::string buildIdentityText(const std::string& keyText, uint64_t counter);

struct ParsedIdentity {
    uint64_t counter = 0;
    std::string keyText;
    std::unique_ptr<KeyManager> key;
};
// Empty for a malformed text (no "V", no number before it, bad base64, a key
// that does not import).
std::optional<ParsedIdentity> parseIdentityText(const std::string& identityText);

// The counter and key text of an identity text, without importing the key.
bool decodeIdentityText(const std::string& identityText, uint64_t& counter, std::string& keyText);

// Reads a decimal number from the start of a text as a stream would: leading
// white space skipped, text after the digits ignored. False when there is no
// number (or it does not fit).
bool textToUInt64(const std::string& text, uint64_t& out);

}  // namespace clientlib
