#include "client/clientlib/clientlib_identity.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "client/clientlib/clientlib_constants.h"
#include "common/common_crypt_functions.h"
#include "common/encryption/keymanager.h"
#include "common/log/log.h"

namespace clientlib {

namespace {

constexpr uint32_t kDigestOffset = 20;

uint32_t scrambledLength(size_t n) {
    if (n == 0) return 0;
    return n <= clientlibconstants::kIdentityScrambleBytes ? static_cast<uint32_t>(n - 1)
                                                           : clientlibconstants::kIdentityScrambleBytes;
}

void applyScrambleKey(uint8_t* data, size_t n) {
    xorWithKey(data, reinterpret_cast<const uint8_t*>(clientlibconstants::kIdentityScrambleKey), scrambledLength(n));
}

// Folds the SHA-1 of bytes 20 up to the first zero byte (or the end) into the
// first 20 bytes. Texts of 20 bytes or fewer have nothing to digest and are
// left as they are; the key manager's texts are far longer.
void applyDigest(uint8_t* data, size_t n) {
    if (n <= kDigestOffset) return;
    const uint8_t* begin = data + kDigestOffset;
    const void* zero = std::memchr(begin, 0, n - kDigestOffset);
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin) : n - kDigestOffset;
    uint8_t digest[20];
    sha1Hash(digest, begin, length);
    xorWithKey(data, digest, kDigestOffset);
}

}  // namespace

std::string buildIdentityText(const std::string& keyText, uint64_t counter) {
    std::vector<uint8_t> buffer(keyText.begin(), keyText.end());
    applyScrambleKey(buffer.data(), buffer.size());
    // Every key text here comes from the key manager (a new key, or one whose
    // import succeeded), and those are far longer.
    if (buffer.size() <= 30)
        logMessage(buildAssertionMessage("keyPair.size() > 30", clientlibconstants::kSourcePath,
                                         clientlibconstants::kShortKeyAssertionLine, ""),
                   LogLevel_CRITICAL, clientlibconstants::kLogChannel, 0);
    applyDigest(buffer.data(), buffer.size());
    return std::to_string(counter) + "V" + base64Encode(buffer.data(), static_cast<uint32_t>(buffer.size()));
}

bool decodeIdentityText(const std::string& identityText, uint64_t& counter, std::string& keyText) {
    const size_t v = identityText.find('V');
    if (v == std::string::npos) return false;
    uint64_t parsedCounter = 0;
    if (!textToUInt64(identityText.substr(0, v), parsedCounter)) return false;

    std::vector<uint8_t> buffer(clientlibconstants::kIdentityDecodeBufferSize, 0);
    int error = 0;
    const uint32_t length = base64Decode(std::string_view(identityText).substr(v + 1), buffer.data(),
                                         static_cast<uint32_t>(buffer.size()), error);
    if (error != 0 || length == 0) return false;

    applyDigest(buffer.data(), length);
    applyScrambleKey(buffer.data(), length);
    const void* zero = std::memchr(buffer.data(), 0, length);
    const size_t keyLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - buffer.data()) : length;
    keyText.assign(reinterpret_cast<const char*>(buffer.data()), keyLength);
    counter = parsedCounter;
    return true;
}

std::optional<ParsedIdentity> parseIdentityText(const std::string& identityText) {
    ParsedIdentity parsed;
    if (!decodeIdentityText(identityText, parsed.counter, parsed.keyText)) return std::nullopt;
    uint32_t importError = 0;
    parsed.key = KeyManager::importKey(parsed.keyText, importError);
    if (importError != 0 || !parsed.key) return std::nullopt;
    return parsed;
}

bool textToUInt64(const std::string& text, uint64_t& out) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    // A minus is no number here: the stream reader would wrap "-5" into a
    // counter near 2^64, an identity of a different level than the text says.
    const size_t first = i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (i == first) return false;
    out = value;
    return true;
}

}  // namespace clientlib
