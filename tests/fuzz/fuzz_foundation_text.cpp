// Escaping, path levels, number parsers, UTF-8 helpers and BBCode on
// arbitrary input: no crash, no process-ending log line, and escaping stays
// the exact inverse of unescaping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bbcode.h"
#include "common/commandtext.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return true;
    }();
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (unescapeCommandText(escapeCommandText(text)) != text) std::abort();
    const std::string un = unescapeCommandText(text.data(), text.size());
    if (unescapeCommandText(escapeCommandText(un)) != un) std::abort();
    // Every form of the escaping code this processor runs gives the same
    // bytes as the byte-at-a-time one.
    forceCommandTextPathForTesting(CommandTextPath::Scalar);
    const std::string escapedByBytes = escapeCommandText(text);
    const std::string unescapedByBytes = unescapeCommandText(text.data(), text.size());
    for (CommandTextPath path : {CommandTextPath::SSE2, CommandTextPath::AVX2}) {
        if (!forceCommandTextPathForTesting(path)) continue;
        if (escapeCommandText(text) != escapedByBytes) std::abort();
        if (unescapeCommandText(text.data(), text.size()) != unescapedByBytes) std::abort();
        std::string scratch = "x";
        const std::string& into = escapeCommandTextInto(text, scratch);
        if (into != (escapedByBytes == text ? text : "x" + escapedByBytes)) std::abort();
        // The buffer form in exactly the room it promises to stay within,
        // so that a write past it is reported.
        std::vector<char> room(2 * text.size());
        if (std::string(room.data(), escapeCommandTextTo(text, room.data())) != escapedByBytes) std::abort();
    }
    forceCommandTextPathForTesting(CommandTextPath::Best);

    std::string path = text;
    for (size_t guard = 0; !path.empty(); ++guard) {
        const size_t before = path.size();
        popPathSegment(path);
        if (path.size() >= before || guard > size) std::abort();
    }

    bool failed = false;
    stringToUInt64(text, failed);
    stringToUInt(text, failed);
    const uint16_t u16 = stringToUShort(text, failed);
    if (!failed && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos &&
        std::strtoul(text.c_str(), nullptr, 10) != u16)
        std::abort();
    stringToIntChecked(text, failed);
    stringToFloatChecked(text, failed);

    isValidUtf8(text);
    utf8ToUcs2(text);
    utf8ToHtmlEntities(text);
    uint32_t err = 0;
    const std::u16string wide = utf8ToWide(text, err);
    // Surrogate code points (lead byte 0xED) pass the UTF-8 rules but have no
    // faithful way back from 16-bit text; the round trip holds for the rest.
    if (err == 0 && text.find_first_of(std::string("\0\xED", 2)) == std::string::npos && wideToUtf8(wide, err) != text)
        std::abort();

    if (size <= 2048) convertBBCodeExtended(text);
    return 0;
}
