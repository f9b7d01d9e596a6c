#pragma once
// Shared pieces of the notification handlers of ServerConnectionHandler:
// the invoker reader, the record walk, event raising and the log lines that
// stand for broken expectations about what the server sent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/parameter/parameterparser.h"

namespace notify {

// Log channel of the handler.
inline constexpr const char* kChannel = "SCHandler";

// Who caused a notification. The unique identifier stays empty when the
// server named no invoker (id 0).
struct Invoker {
    uint16_t id = 0;
    std::string name;
    std::string uid;
};

// Reads "invokerid", "invokername" and, only for a non-zero id, "invokeruid"
// from `pp`, going on from `hint`. Returns 0 or the parser's error; on error
// `out` is left as it was.
uint32_t readInvoker(ParameterParser& pp, uint64_t& hint, Invoker& out);

// A failed expectation about the server's data. These conditions come from
// the network, so they are reported at ERROR and processing goes on; they
// must never reach the process-ending assertion path.
void logBrokenExpectation(const char* condition, uint64_t handlerId);

// The records of a notification, first record first. A notification that
// holds nothing but its command name has no record.
class Records {
public:
    explicit Records(const ParameterParser& whole);
    bool empty() const { return m_empty; }
    // The next record's parser, nullptr after the last.
    ParameterParser* next();

private:
    ParameterPieces m_pieces;
    bool m_empty;
};

// Calls an event slot when it is set.
template <typename Fn, typename... Args>
inline void raise(Fn fn, Args&&... args) {
    if (fn != nullptr) fn(std::forward<Args>(args)...);
}

// Null for an absent or empty text, as events with an optional identifier want.
inline const char* textOrNull(const std::string& text, bool present) {
    return (present && !text.empty()) ? text.c_str() : nullptr;
}

}  // namespace notify
