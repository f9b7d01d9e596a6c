// Command text both ways. The first input byte picks the mode:
//  - even: records of keys and values are written with the command builder
//    and read back with the parameter parser; what was written must read
//    back the same, record by record, whatever bytes the values hold;
//  - odd: the rest is raw server text; every record is read with the typed
//    getters and applied to each property table, and the property text that
//    results must survive a second trip unchanged.
// Neither may crash or end the process.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/commandtext.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/variables.h"
#include "harness/fuzzreader.h"

namespace {

// The line of the failed check goes to stderr, so a finding says what broke.
#define check(condition) \
    do { \
        if (!(condition)) { \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            std::abort(); \
        } \
    } while (0)

enum Kind : uint8_t { Text, Bare, UShort, Int, UInt64, Float, KindCount };

struct Written {
    std::string key;
    Kind kind;
    std::string text;  // the value as the builder was given it (Text, Bare)
    uint64_t number = 0;
    float real = 0;
};

std::string keyFrom(fuzzpeer::Reader& in) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    std::string key;
    const size_t len = 1 + in.u8() % 8;
    for (size_t i = 0; i < len; ++i) key += alphabet[in.u8() % (sizeof alphabet - 1)];
    return key;
}

void roundTrip(fuzzpeer::Reader& in) {
    std::vector<std::vector<Written>> records(1 + in.u8() % 6);
    CommandBuilder builder("fuzzcommand");
    for (size_t r = 0; r < records.size(); ++r) {
        if (r > 0) builder.addSeparator();
        // A record after a separator holds at least one parameter: an empty
        // one is no record a server or the client writes.
        const size_t params = (r > 0 ? 1 : 0) + in.u8() % 9;
        for (size_t p = 0; p < params; ++p) {
            Written w{keyFrom(in), Kind(in.u8() % KindCount), {}};
            switch (w.kind) {
                case Text: {
                    const auto bytes = in.bytes(in.u8());
                    w.text.assign(bytes.begin(), bytes.end());
                    // Values come through the C interface as terminated strings:
                    // they never hold a zero byte, which the reader refuses.
                    std::replace(w.text.begin(), w.text.end(), '\0', '0');
                    builder.add(w.key, w.text);
                    break;
                }
                case Bare:
                    builder.add(w.key, std::string());
                    break;
                case UShort:
                    w.number = in.u16();
                    builder.addUShort(w.key, uint16_t(w.number));
                    break;
                case Int:
                    w.number = in.u32();
                    builder.addInt(w.key, int32_t(uint32_t(w.number)));
                    break;
                case UInt64:
                    w.number = uint64_t(in.u32()) << 32 | in.u32();
                    builder.addUInt64(w.key, w.number);
                    break;
                case Float: {
                    const uint32_t bits = in.u32();
                    std::memcpy(&w.real, &bits, sizeof bits);
                    builder.addFloat(w.key, w.real);
                    break;
                }
                default:
                    break;
            }
            records[r].push_back(std::move(w));
        }
    }
    const std::string text = builder.toString();
    check(builder.size() == text.size());
    bool ok = false;
    ParameterParser whole(text, ok);
    check(ok);
    check(whole.getParamNameByIndex(0) == "fuzzcommand");
    ParameterPieces pieces(whole);
    check(pieces.size() == records.size());
    for (size_t r = 0; r < records.size(); ++r) {
        ParameterParser* piece = pieces.next();
        check(piece != nullptr);
        // The command name opens the first record.
        const uint64_t first = r == 0 ? 1 : 0;
        check(piece->getParamCount() == first + records[r].size());
        for (size_t p = 0; p < records[r].size(); ++p) {
            const Written& w = records[r][p];
            const uint64_t index = first + p;
            check(piece->getParamNameByIndex(index) == w.key);
            const std::string value = piece->getValueByIndex(index);
            switch (w.kind) {
                case Text:
                    check(value == w.text);
                    break;
                case Bare:
                    check(value.empty());
                    break;
                case UShort:
                case UInt64:
                    check(value == std::to_string(w.number));
                    break;
                case Int:
                    check(value == std::to_string(int32_t(uint32_t(w.number))));
                    break;
                case Float:
                    break;
                default:
                    break;
            }
            // Typed reads by name find the first parameter of that name.
            bool firstOfName = true;
            for (size_t q = 0; q < p; ++q) firstOfName &= records[r][q].key != w.key;
            if (!firstOfName || (r == 0 && w.key == "fuzzcommand")) continue;
            uint64_t hint = 0;
            switch (w.kind) {
                case UShort:
                    check(piece->getParamAsAnyID(w.key, hint) == uint16_t(w.number));
                    break;
                case Int:
                    check(piece->getParamAsInt(w.key, hint) == int32_t(uint32_t(w.number)));
                    break;
                case UInt64:
                    check(piece->getParamAsUInt64(w.key, hint) == w.number);
                    break;
                case Float:
                    if (std::isfinite(w.real) && std::fabs(w.real) < 1e30f) {
                        const float back = piece->getParamAsFloat(w.key, hint);
                        check(std::fabs(double(back) - double(w.real)) <= 1e-6 + 1e-6 * std::fabs(double(w.real)));
                    }
                    break;
                default:
                    check(piece->getParamAsString(w.key, hint) == (w.kind == Text ? w.text : std::string()));
                    break;
            }
        }
    }
    check(pieces.next() == nullptr);
}

void rawText(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    ParameterParser whole(text, ok);
    if (!ok) return;
    const VariablesPrototype* prototypes[] = {&getVirtualServerPrototype(), &getChannelPrototype(),
                                              &getClientPrototype(), &getConnectionPrototype()};
    ParameterPieces pieces(whole);
    while (ParameterParser* piece = pieces.next()) {
        for (uint64_t i = 0; i < piece->getParamCount(); ++i) {
            const std::string name = piece->getParamNameByIndex(i);
            uint64_t hint = 0;
            piece->getParamAsAnyID(name, hint);
            piece->getParamAsUInt(name, hint);
            piece->getParamAsInt(name, hint);
            piece->getParamAsUInt64(name, hint);
            piece->getParamAsBool(name, hint);
            piece->getParamAsFloat(name, hint);
            piece->getParamRaw(name, hint);
            piece->getRawValueByIndex(i);
        }
        for (const VariablesPrototype* proto : prototypes) {
            Variables v(*proto);
            v.setFromParameters(*piece);
            const std::string once = v.getParameterText(PROPERTY_MASK_ALL, false);
            Variables again(*proto);
            again.setFromCommandText(once);
            check(again.getParameterText(PROPERTY_MASK_ALL, false) == once);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return true;
    }();
    (void)once;
    if (size < 1 || size > 16384) return 0;
    // Once for each form of the escaping code this processor runs.
    for (CommandTextPath path : {CommandTextPath::Scalar, CommandTextPath::SSE2, CommandTextPath::AVX2}) {
        if (!forceCommandTextPathForTesting(path)) continue;
        if (data[0] & 1) {
            rawText(data + 1, size - 1);
        } else {
            fuzzpeer::Reader in(data + 1, size - 1);
            roundTrip(in);
        }
    }
    forceCommandTextPathForTesting(CommandTextPath::Best);
    return 0;
}
