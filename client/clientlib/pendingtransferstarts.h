#pragma once
// The transfer start requests of one server connection whose answer has not
// come back yet, by the request's own tag. The server refuses a start
// (missing file, wrong channel password, no right) only through its error
// answer, which echoes the return code; every start request therefore
// carries the library's tag "__t<number>_" (followed by the caller's code,
// if any), and this list tells which local transfer the answer ends and
// whether the caller gave a code of its own.
//
// Not locked itself: the connection handler guards it with its model lock.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>

class PendingTransferStarts {
public:
    struct Start {
        uint16_t clientTransferID = 0;
        // The caller gave a return code (possibly the empty one): its answer
        // is reported with that code, also on success.
        bool hasCallerCode = false;
        bool operator==(const Start&) const = default;
    };

    // `capacity` entries at most; a new one beyond it drops the oldest, whose
    // transfer then ends as it would without this list (idle time-out).
    explicit PendingTransferStarts(size_t capacity);
    PendingTransferStarts(const PendingTransferStarts&) = delete;
    PendingTransferStarts& operator=(const PendingTransferStarts&) = delete;

    // The tag for the next request; numbers wrap, and with the bound far
    // below their range a wrapped number is no longer pending.
    uint16_t nextTag() { return m_nextTag++; }
    // A tag still pending (only after a full wrap) is replaced.
    void remember(uint16_t tag, Start start);
    // The request of this tag, taken out; none when it is not pending.
    std::optional<Start> take(uint16_t tag);
    // A request that could not be sent: its entry goes.
    void forget(uint16_t tag);
    void clear();
    size_t size() const { return m_order.size(); }

private:
    struct Entry {
        uint16_t tag = 0;
        Start start;
    };
    using Order = std::list<Entry>;

    size_t m_capacity;
    uint16_t m_nextTag = 0;
    Order m_order;  // oldest first
    std::map<uint16_t, Order::iterator> m_byTag;
};
