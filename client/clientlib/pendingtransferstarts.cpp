#include "client/clientlib/pendingtransferstarts.h"

PendingTransferStarts::PendingTransferStarts(size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

void PendingTransferStarts::remember(uint16_t tag, Start start) {
    forget(tag);
    while (m_order.size() >= m_capacity) {
        m_byTag.erase(m_order.front().tag);
        m_order.pop_front();
    }
    m_order.push_back(Entry{tag, start});
    m_byTag[tag] = std::prev(m_order.end());
}

std::optional<PendingTransferStarts::Start> PendingTransferStarts::take(uint16_t tag) {
    const auto found = m_byTag.find(tag);
    if (found == m_byTag.end()) return std::nullopt;
    const Start start = found->second->start;
    m_order.erase(found->second);
    m_byTag.erase(found);
    return start;
}

void PendingTransferStarts::forget(uint16_t tag) {
    const auto found = m_byTag.find(tag);
    if (found == m_byTag.end()) return;
    m_order.erase(found->second);
    m_byTag.erase(found);
}

void PendingTransferStarts::clear() {
    m_byTag.clear();
    m_order.clear();
}
