#pragma once
// The effect half of a hotkey: a type code of the action catalogue and a bag
// of named parameters. Plain copyable record; the hotkey set owns it.
//
// Each record also carries a serial that no other record of this process
// ever gets: a profile reload frees actions and a new one may reuse a freed
// address, so code that keeps an action's address to recognise it later
// compares the serial too.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>

class Action {
public:
    // The catalogue's group codes lie in this range.
    static constexpr int kMinType = 0;
    static constexpr int kMaxType = 607;

    explicit Action(int type = 0) : m_type(type), m_serial(nextSerial()) {}
    Action(const Action& other) : m_type(other.m_type), m_values(other.m_values), m_serial(nextSerial()) {}
    Action& operator=(const Action& other) {
        m_type = other.m_type;
        m_values = other.m_values;
        return *this;
    }

    int getType() const { return m_type; }
    void reset(int type) {
        m_type = type;
        m_values.clear();
    }
    void clear() { m_values.clear(); }
    void setValue(const QString& name, const QVariant& value) { m_values.insert(name, value); }
    // An invalid variant for a missing name, and for every name while the
    // type is outside the catalogue's range (which also leaves a log line).
    QVariant getValue(const QString& name) const;
    QList<QString> getParameterNames() const { return m_values.keys(); }
    const QHash<QString, QVariant>& values() const { return m_values; }

    std::uint64_t serial() const { return m_serial; }

private:
    static std::uint64_t nextSerial() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    int m_type;
    QHash<QString, QVariant> m_values;
    std::uint64_t m_serial;
};
