/*
 * Reads the numbered key texts and the direction out of an event's named parameters, for display
 * and for matching by identifier.
 */
#include "hotkeys/event.h"

#include <QObject>

#include <cstdint>

QStringList Event::numberedList(const Event& event, const char* format) {
    QStringList out;
    // The number is a 16-bit counter in stored profiles; the list ends
    // there at the latest.
    for (std::uint32_t n = 1; n <= 0xFFFF; ++n) {
        // The numbers must run without a gap: with Key1, Key2 and Key4 set, the list ends after
        // Key2.
        const QVariant v = event.getValue(QString::fromLatin1(format).arg(n));
        if (!v.isValid() || !v.canConvert<QString>()) break;
        out.append(v.toString());
    }
    return out;
}

QStringList Event::getKeys(const Event& event) { return numberedList(event, "Key%1"); }

QStringList Event::getKeyIdentifiers(const Event& event) { return numberedList(event, "KeyIdentifier%1"); }

void Event::getKeysAndDirection(QString& keys, QString& direction) const {
    keys = getKeyList().join(QStringLiteral(" + "));
    direction.clear();
    const QVariant mode = getValue(QStringLiteral("Mode"));
    if (mode.isValid() && mode.canConvert<QString>()) {
        // Every mode text but the exact "Down" shows as "up"; without a mode the direction stays
        // empty.
        direction = mode.toString() == QLatin1String("Down") ? QObject::tr("down") : QObject::tr("up");
    }
}
