#pragma once
// The transfer start requests of one server connection whose answer has not
// come back yet, by the caller's return code. The server refuses a start
// (missing file, wrong channel password, no right) only through its error
// answer to that code; this list tells which local transfer the answer
// ends. A caller may use one code for several requests: the server answers
// in the order the commands were sent, so entries of one code are taken
// oldest first.
//
// Not locked itself: the connection handler guards it with its model lock.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class PendingTransferStarts {
public:
    // `capacity` entries at most; a new one beyond it drops the oldest, whose
    // transfer then ends as it would without this list (idle time-out).
    explicit PendingTransferStarts(size_t capacity);
    PendingTransferStarts(const PendingTransferStarts&) = delete;
    PendingTransferStarts& operator=(const PendingTransferStarts&) = delete;

    void remember(const std::string& returnCode, uint16_t clientTransferID);
    // The oldest transfer waiting for this code's answer, taken out; none
    // when no start request was sent with the code.
    std::optional<uint16_t> take(std::string_view returnCode);
    // A request that could not be sent: its entry goes.
    void forget(std::string_view returnCode, uint16_t clientTransferID);
    void clear();
    size_t size() const { return m_order.size(); }

private:
    struct Entry {
        std::string returnCode;
        uint16_t clientTransferID = 0;
    };
    using Order = std::list<Entry>;

    void erase(Order::iterator entry);

    size_t m_capacity;
    Order m_order;  // oldest first
    // Equal codes keep their insertion order, so the first of a code is its
    // oldest entry.
    std::multimap<std::string, Order::iterator, std::less<>> m_byReturnCode;
};
