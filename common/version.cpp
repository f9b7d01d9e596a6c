#include "common/version.h"

#include <array>
#include <cstddef>

#include "common/stringhelp.h"

namespace {

// Version pieces are kept xor-scrambled so they do not stand in the binary as
// plain strings; they are assembled on each call.
constexpr unsigned char kKey = 0x5A;

template <size_t N>
struct Scrambled {
    std::array<unsigned char, N> bytes{};
    constexpr explicit Scrambled(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(text[i]) ^ kKey;
    }
    std::string plain() const {
        std::string out;
        for (size_t i = 0; i + 1 < N; ++i) out.push_back(static_cast<char>(bytes[i] ^ kKey));
        return out;
    }
};

constexpr Scrambled kPieceOne("3.0.0");
constexpr Scrambled kPieceTwo(" [Build: ");
constexpr Scrambled kPieceThree("]");
constexpr Scrambled kLibraryVersion("3.0.0");
constexpr uint64_t kLibraryBuildNumber = 1388000000ull;
// The platform word servers tell platforms apart by ("Windows", "Linux",
// "Mac", "OS X"), stored as 14 lower-case letters: each pair of letters is
// one byte (high four bits first, 'a' for 0), xor kKey; a zero byte ends
// the word, the rest of the letters pad it.
constexpr char kPlatform[] = "bgdddecpccfkfk";
// Placeholder signature of the right shape; servers that check it need the
// value agreed with them.
constexpr Scrambled kSignature(
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==");

// The compiler's build date and time, scrambled like the pieces above (the
// scrambling runs at compile time, so the plain texts never reach the binary).
constexpr Scrambled kBuildDate(__DATE__);  // "Mmm dd yyyy"
constexpr Scrambled kBuildTime(__TIME__);  // "hh:mm:ss"

// Build time in the ISO form YYYYMMDDTHHMMSS from the stored date and time.
std::string isoBuildTime() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string date = kBuildDate.plain();
    const std::string time = kBuildTime.plain();
    if (date.size() != 11 || time.size() != 8) return {};
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (date.compare(0, 3, months[i]) == 0) month = i + 1;
    if (month == 0) return {};
    std::string day = date.substr(4, 2);
    if (day[0] == ' ') day[0] = '0';
    std::string iso = date.substr(7, 4);
    if (month < 10) iso.push_back('0');
    iso += intToString(month);
    iso += day;
    iso += 'T';
    iso.append(time, 0, 2);
    iso.append(time, 3, 2);
    iso.append(time, 6, 2);
    return iso;
}

}  // namespace

std::string buildTimeString() {
    const std::string iso = isoBuildTime();
    if (iso.size() != 15) return {};
    // YYYYMMDDTHHMMSS -> YYYY-MM-DD HH:MM:SS
    std::string out;
    out.reserve(19);
    out.append(iso, 0, 4);
    out.push_back('-');
    out.append(iso, 4, 2);
    out.push_back('-');
    out.append(iso, 6, 2);
    out.push_back(' ');
    out.append(iso, 9, 2);
    out.push_back(':');
    out.append(iso, 11, 2);
    out.push_back(':');
    out.append(iso, 13, 2);
    return out;
}

std::string buildClientVersionString() {
    return kPieceOne.plain() + kPieceTwo.plain() + buildTimeString() + kPieceThree.plain();
}

std::string buildLibraryVersionString() { return kLibraryVersion.plain(); }

std::string getClientLibVersionText() { return buildLibraryVersionString(); }

uint64_t getClientLibBuildNumber() { return kLibraryBuildNumber; }

std::string descramblePlatformText(const std::string& letters) {
    std::string out;
    if (letters.size() % 2 != 0) return out;
    for (size_t i = 0; i < letters.size(); i += 2) {
        const char high = letters[i], low = letters[i + 1];
        if (high < 'a' || high > 'p' || low < 'a' || low > 'p') return std::string();
        const auto byte = static_cast<unsigned char>((((high - 'a') << 4) | (low - 'a')) ^ kKey);
        if (byte == 0) break;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::string getClientPlatformConstant() { return kPlatform; }

std::string getClientPlatformText() { return descramblePlatformText(kPlatform); }

std::string getClientVersionSignature() { return kSignature.plain(); }
