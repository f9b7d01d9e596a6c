#include "client/clientlib/pendingtransferstarts.h"

PendingTransferStarts::PendingTransferStarts(size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

void PendingTransferStarts::remember(const std::string& returnCode, uint16_t clientTransferID) {
    while (m_order.size() >= m_capacity) erase(m_order.begin());
    m_order.push_back(Entry{returnCode, clientTransferID});
    m_byReturnCode.emplace(returnCode, std::prev(m_order.end()));
}

std::optional<uint16_t> PendingTransferStarts::take(std::string_view returnCode) {
    // find() may land on any entry of the code; the first is the oldest.
    const auto found = m_byReturnCode.lower_bound(returnCode);
    if (found == m_byReturnCode.end() || found->first != returnCode) return std::nullopt;
    const uint16_t id = found->second->clientTransferID;
    m_order.erase(found->second);
    m_byReturnCode.erase(found);
    return id;
}

void PendingTransferStarts::forget(std::string_view returnCode, uint16_t clientTransferID) {
    auto [first, last] = m_byReturnCode.equal_range(returnCode);
    // The newest of the code is the one just sent.
    while (last != first) {
        --last;
        if (last->second->clientTransferID != clientTransferID) continue;
        m_order.erase(last->second);
        m_byReturnCode.erase(last);
        return;
    }
}

void PendingTransferStarts::clear() {
    m_byReturnCode.clear();
    m_order.clear();
}

void PendingTransferStarts::erase(Order::iterator entry) {
    auto [first, last] = m_byReturnCode.equal_range(entry->returnCode);
    for (auto it = first; it != last; ++it) {
        if (it->second != entry) continue;
        m_byReturnCode.erase(it);
        break;
    }
    m_order.erase(entry);
}
