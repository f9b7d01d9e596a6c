// BBCode conversion on arbitrary input. Short inputs must give exactly what
// the literal form gives (the tag expressions replaced pass after pass until
// nothing changes); any input must convert without a crash and in time.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bbcode_reference.h"
#include "common/bbcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string basic = convertBBCodeBasic(text);
    const std::string lists = convertBBCodeLists(text);
    const std::string extended = convertBBCodeExtended(text);
    // The literal form doubles the text per level of nested [URL] and costs
    // the square of the length per pass: only short inputs are compared.
    if (size <= 64) {
        try {
            if (basic != bbcode_reference::basic(text)) std::abort();
            if (lists != bbcode_reference::lists(text)) std::abort();
            if (extended != bbcode_reference::extended(text)) std::abort();
        } catch (const std::runtime_error&) {
            // The regular-expression engine gave up on its own complexity bound.
        }
    }
    return 0;
}
