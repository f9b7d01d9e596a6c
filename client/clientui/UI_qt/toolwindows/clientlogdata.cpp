/*
 * Keeps the latest log records in a cache under a mutex and announces each by its number, so that
 * readers fetch a copy instead of sharing a pointer. s_owner keeps the object alive, while the
 * atomic s_instance says which object currently takes records; the two can differ, since other
 * holders may outlive destroyInstance and begin can give an object the role back.
 */
#include "toolwindows/clientlogdata.h"

#include <QMutexLocker>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<ClientLogData*> s_instance{nullptr};
std::shared_ptr<ClientLogData> s_owner;
}  // namespace

ClientLogData::ClientLogData() = default;

ClientLogData::~ClientLogData() {
    // Gives up the role only if this object still holds it; a newer instance stays in place.
    ClientLogData* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<ClientLogData> ClientLogData::createInstance() {
    if (!s_owner) {
        s_owner.reset(new ClientLogData());
        s_instance = s_owner.get();
    }
    return s_owner;
}

void ClientLogData::destroyInstance() {
    s_instance = nullptr;
    s_owner.reset();
}

ClientLogData* ClientLogData::instance() { return s_instance.load(); }

void ClientLogData::begin() { s_instance = this; }

void ClientLogData::append(ClientLogRecord* record) {
    ClientLogData* data = instance();
    if (data == nullptr) {
        delete record;
        return;
    }
    data->addRecord(record);
}

void ClientLogData::addRecord(ClientLogRecord* record) {
    QMutexLocker locker(&m_mutex);
    const quint32 number = ++m_number;
    const int level = static_cast<int>(record->level);
    // The cache owns the record from here on. Each costs 1, so the 501st pushes out the least
    // recently used.
    m_records.insert(number, record, 1);
    // Under the mutex, so that replacing the listener waits for this call.
    if (m_listener) m_listener(level);
    // Emitted with the mutex held: a directly connected slot that calls lookup would deadlock, so
    // receivers need a queued connection.
    emit newLogMessage(level);
    emit appendLogMessage(number);
}

void ClientLogData::append(const ClientLogEntry& entry) {
    // The seam's owner may outlive the instance role (after destroyInstance).
    if (instance() != this) return;
    auto* record = new ClientLogRecord;
    record->message = entry.message;
    record->channel = entry.channel;
    record->timeText = entry.time;
    record->completeLine = entry.completeText;
    record->level = static_cast<quint32>(entry.level);
    record->logID = entry.logID;
    addRecord(record);
}

void ClientLogData::setNewMessageListener(std::function<void(int level)> listener) {
    // Declared outside the lock's block, so the old listener's captures are destroyed after the
    // mutex is released.
    std::function<void(int)> old;
    {
        QMutexLocker locker(&m_mutex);
        old.swap(m_listener);
        m_listener = std::move(listener);
    }
}

bool ClientLogData::lookup(quint32 number, ClientLogRecord* out) {
    QMutexLocker locker(&m_mutex);
    const ClientLogRecord* record = m_records.object(number);
    if (record == nullptr) return false;
    *out = *record;
    return true;
}

void ClientLogData::forEachRecord(const std::function<void(quint32, const ClientLogRecord&)>& visit) {
    // The mutex stays locked during the visits, so visit must not call back into this object.
    QMutexLocker locker(&m_mutex);
    QList<quint32> numbers = m_records.keys();
    std::sort(numbers.begin(), numbers.end());
    for (quint32 number : numbers) {
        const ClientLogRecord* record = m_records.object(number);
        if (record != nullptr) visit(number, *record);
    }
}

quint32 ClientLogData::lastNumber() {
    QMutexLocker locker(&m_mutex);
    return m_number;
}
