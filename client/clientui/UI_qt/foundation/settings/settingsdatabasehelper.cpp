/*
 * Turns structured settings values into text and back. Except for the bit arrays, the readers cut
 * the value into its non-empty lines, split each line into key and text, and group the fields into
 * maps. A record ends either where a key comes up again or at an end-marker line, so the order of
 * the lines decides the grouping. No state is kept between calls; the pointer-returning readers
 * hand their allocated maps to the caller.
 */
#include "foundation/settings/settingsdatabasehelper.h"

#include <QStringList>

#include "foundation/uilog.h"

namespace {

// An invalid value converts to an empty string and so gives no lines, which lets some callers skip
// their own validity check.
QStringList nonEmptyLines(const QVariant& value) {
    return value.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

QString bitArrayToString(const QBitArray& bits) {
    QString text;
    text.reserve(bits.size());
    for (qsizetype i = 0; i < bits.size(); ++i) text.append(bits.testBit(i) ? QLatin1Char('1') : QLatin1Char('0'));
    return text;
}

QBitArray stringToBitArray(const QString& text) {
    QBitArray bits(text.size());
    // The array starts with all bits clear, so any character but '1' reads as 0: "1x1" gives 1, 0,
    // 1.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('1')) bits.setBit(i);
    return bits;
}

QVariant stringListFromSetting(const SettingsHash& map, QChar separator) {
    QStringList entries;
    entries.reserve(map.size());
    // QHash has no fixed order, so equal maps may give their lines in different orders.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.append(it.key() + QLatin1Char('=') + it.value().toString());
    return QVariant(entries.join(separator));
}

SettingsHash mapFromSetting(const QVariant& value) {
    SettingsHash map;
    if (!value.isValid()) return map;
    for (const QString& line : nonEmptyLines(value)) {
        const auto [key, text] = readSettingField(line);
        // QHash::insert would overwrite; the check keeps the first value, so "a=1", "a=2" gives
        // a=1.
        if (!map.contains(key)) map.insert(key, text);
    }
    return map;
}

QList<SettingsHash> hashesFromSetting(const QVariant& value) {
    QList<SettingsHash> records;
    if (!value.isValid()) return records;
    SettingsHash current;
    for (const QString& line : nonEmptyLines(value)) {
        const auto [key, text] = readSettingField(line);
        // "a=1", "b=2", "a=3" gives {a=1, b=2} and {a=3}: the repeated key closes the record and
        // then opens the next.
        if (current.contains(key)) {
            records.append(current);
            current.clear();
        }
        if (!key.isEmpty()) current.insert(key, text);
    }
    // Appended even when empty, so a valid value without lines gives one empty record, while an
    // invalid one gives none.
    records.append(current);
    return records;
}

QList<SettingsHash> recordListFromSetting(const QVariant& value) {
    QList<SettingsHash> records;
    SettingsHash current;
    for (const QString& line : nonEmptyLines(value)) {
        // Stored rows may hold lines without "="; they are not a fault of
        // the program, so they are read quietly.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString text = eq < 0 ? line : line.mid(eq + 1);
        if (key.isEmpty()) continue;
        if (current.contains(key)) {
            records.append(current);
            current.clear();
        }
        current.insert(key, text);
    }
    if (!current.isEmpty()) records.append(current);
    return records;
}

QList<SettingsHash*> hashListFromSetting(const QVariant& value) {
    QList<SettingsHash*> records;
    SettingsHash* current = nullptr;
    for (const QString& line : nonEmptyLines(value)) {
        if (!current) {
            current = new SettingsHash;
            // Listed as soon as it is allocated, so the list owns each record and nothing is left
            // over at the end.
            records.append(current);
        }
        const auto [key, text] = readSettingField(line);
        if (current->contains(key)) {
            current = new SettingsHash;
            records.append(current);
        }
        if (!key.isEmpty()) current->insert(key, text);
    }
    return records;
}

QList<SettingsMap*> mapToSetting(const QVariant& value) {
    QList<SettingsMap*> records;
    const QStringList lines = nonEmptyLines(value);
    SettingsMap* current = new SettingsMap;
    // Tells whether the list already owns `current`; an unlisted map must be deleted here, a
    // listed one must not.
    bool listed = false;
    qsizetype left = lines.size();
    for (const QString& line : lines) {
        --left;
        const auto [key, text] = readSettingField(line);
        // Only the text is compared, whatever the key. A marker with no field before it adds no
        // record.
        if (text == QLatin1String(kSettingsEndMarker)) {
            if (!listed) delete current;
            current = nullptr;
            listed = false;
            // No new map is started after a final marker. Fields after the last marker still form
            // a record.
            if (left > 0) current = new SettingsMap;
            continue;
        }
        if (!listed) {
            records.append(current);
            listed = true;
        }
        if (!key.isEmpty()) current->insert(key, text);
    }
    if (current && !listed) delete current;
    return records;
}

void deleteHashList(QList<SettingsHash*> list) { qDeleteAll(list); }

void deleteMapList(QList<SettingsMap*> list) { qDeleteAll(list); }

QPair<QString, QString> readSettingField(const QString& line) {
    if (line.isEmpty()) return {QString(), QString()};
    const qsizetype pos = line.indexOf(QLatin1Char('='));
    if (pos == -1) {
        // Stored text can hold such a line, so it is reported, not fatal.
        // Reported under the name the settings helpers have always been
        // logged by, so log readers find it whichever file holds it.
        uilog::assertionAt(QStringLiteral("pos != -1"), "client/clientui/UI_qt/tools/settingsdatabasehelper", __LINE__);
        return {line, line};
    }
    // Later "=" signs stay in the text: "a=b=c" gives "a" and "b=c".
    return {line.left(pos), line.mid(pos + 1)};
}

QString normalizeSlashPath(const QString& path) {
    QString out;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const qlonglong number = part.toLongLong(&isNumber, 10);
        // A number too large for 64 bits fails the conversion and is kept as written.
        out += isNumber ? QString::number(number) : part;
        out += QLatin1Char('/');
    }
    return out;
}
