#pragma once
// The trigger half of a hotkey: which keys, and whether pressing or
// releasing the combination fires. A type code and a bag of named
// parameters, like `Action`; the hotkey set owns it once added.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Event {
public:
    explicit Event(int type = 0) : m_type(type) {}
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    int getType() const { return m_type; }
    void reset(int type) {
        m_type = type;
        m_values.clear();
    }
    void clear() { m_values.clear(); }
    void setValue(const QString& name, const QVariant& value) { m_values.insert(name, value); }
    QVariant getValue(const QString& name) const { return m_values.value(name); }
    QList<QString> getParameterNames() const { return m_values.keys(); }

    // The texts of Key1, Key2, ... up to the first missing number.
    QStringList getKeyList() const { return getKeys(*this); }
    static QStringList getKeys(const Event& event);
    // The same for KeyIdentifier1, KeyIdentifier2, ...
    static QStringList getKeyIdentifiers(const Event& event);
    // "Ctrl + F1" and the translated "down" / "up" of the hotkey table.
    void getKeysAndDirection(QString& keys, QString& direction) const;

private:
    static QStringList numberedList(const Event& event, const char* format);

    int m_type;
    QHash<QString, QVariant> m_values;
};
