/*
 * Collects client ids by identity as they are reported and hands them to a waiting task when the
 * request's answer ends. A lookup first registers its completion with the error callback list,
 * then sends the request under the return code it got back. Ids arriving meanwhile go into
 * m_entries, and the completion takes them out again. m_order mirrors the keys of m_entries so
 * that the oldest identity can be dropped at the limit, so both must change together.
 */
#include "clientidcallbacks.h"

namespace {
constexpr unsigned int kErrorNotConnected = 0x0702;
constexpr unsigned int kErrorEmptyResult = 0x0501;
}  // namespace

const ClientIDCallbacks::ClientIDEntry* ClientIDCallbackData::find(anyID clientID) const {
    for (const ClientIDCallbacks::ClientIDEntry& entry : clients)
        if (entry.clientID == clientID) return &entry;
    return nullptr;
}

ClientIDCallbacks::ClientIDCallbacks(ErrorCallbackList* errorCallbackList) : m_errorCallbackList(errorCallbackList) {}

void ClientIDCallbacks::addClientID(const QString& uniqueIdentifier, anyID clientID, const QString& nickname) {
    auto it = m_entries.find(uniqueIdentifier);
    if (it == m_entries.end()) {
        // Only a new identity can push another out: with 1000 held, the 1001st removes the oldest
        // together with all its ids. Further ids for a known identity do not move it in the order.
        if (m_entries.size() >= kMaxIdentities && !m_order.isEmpty()) {
            m_entries.remove(m_order.takeFirst());
            warnDropped();
        }
        it = m_entries.insert(uniqueIdentifier, {});
        m_order.append(uniqueIdentifier);
    }
    if (it->size() >= kMaxEntriesPerIdentity) {
        it->removeFirst();
        warnDropped();
    }
    it->append(ClientIDCallbacks::ClientIDEntry{clientID, nickname});
}

void ClientIDCallbacks::warnDropped() {
    if (m_warnedDropped) return;
    m_warnedDropped = true;
    vmxclient_logMessage("Too many client IDs nobody asked for, dropping the oldest", LogLevel_WARNING,
                         "getclientidcallback", 0);
}

unsigned int ClientIDCallbacks::startRequest(uint64 scHandlerID, const QString& uniqueIdentifier,
                                     const counted_ptr<TaskItem>& task, bool alwaysCall, QObject* owner) {
    const auto finished = VMXBindings::bind(this, &ClientIDCallbacks::onRequestFinished, uniqueIdentifier, task, alwaysCall);
    const QString returnCode = m_errorCallbackList->add(finished, true, owner);
    const unsigned int error = vmxclient_requestClientIDs(scHandlerID, uniqueIdentifier.toUtf8().constData(),
                                                         returnCode.toUtf8().constData());
    // The registered item stays until the list goes: no answer will come.
    if (error != ERROR_ok && error != kErrorNotConnected)
        vmxclient_logMessage("Error requesting client IDs", LogLevel_ERROR, "getclientidcallback", scHandlerID);
    return error;
}

void ClientIDCallbacks::onRequestFinished(const ECBData& data, const QString& uniqueIdentifier,
                                          counted_ptr<TaskItem> task, bool alwaysCall) {
    // Every id collected for the identity so far goes to this task, also ids
    // another request for it caused.
    const QList<ClientIDCallbacks::ClientIDEntry> ids = m_entries.take(uniqueIdentifier);
    // A name left here without its entries would later be evicted in place of an identity that
    // still holds ids. When no id arrived, there is nothing to remove.
    m_order.removeOne(uniqueIdentifier);
    if (data.error == ERROR_ok || data.error == kErrorEmptyResult || alwaysCall) {
        data.errorMessage.clear();
        if (task) task->call(ClientIDCallbackData{data, uniqueIdentifier, ids});
    }
}
