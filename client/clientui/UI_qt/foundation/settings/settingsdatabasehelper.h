#pragma once
// The text encodings of structured settings values: bit arrays as '0'/'1'
// text, maps as key=value lines, record lists split at a repeated key or at
// an end-marker line. Pure functions, usable on any thread.

#include <QBitArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

using SettingsHash = QHash<QString, QVariant>;
using SettingsMap = QMap<QString, QVariant>;

// The value of the line that closes a record in end-marker record lists.
inline constexpr const char* kSettingsEndMarker = "---ENDMARKER---";

QString bitArrayToString(const QBitArray& bits);
QBitArray stringToBitArray(const QString& text);

// key=value entries joined with `separator` (every caller passes '\n').
QVariant stringListFromSetting(const SettingsHash& map, QChar separator);
// One entry per non-empty line; the first line with a key wins.
SettingsHash mapFromSetting(const QVariant& value);
// Records split where a key repeats; held by value.
QList<SettingsHash> hashesFromSetting(const QVariant& value);
// Records split where a key repeats (whisper lists, 3D positions): a line
// without "=" is its own key and value, a line with an empty key is
// skipped, and a value without any such line gives no record.
QList<SettingsHash> recordListFromSetting(const QVariant& value);
// Records split where a key repeats, each allocated; free with deleteHashList.
QList<SettingsHash*> hashListFromSetting(const QVariant& value);
// Records split at the end marker, each allocated; free with deleteMapList.
QList<SettingsMap*> mapToSetting(const QVariant& value);
void deleteHashList(QList<SettingsHash*> list);
void deleteMapList(QList<SettingsMap*> list);

// Splits one line at its first "=". A line without "=" is logged as an
// assertion and gives the whole line as key and value.
QPair<QString, QString> readSettingField(const QString& line);

// "007//x" -> "7/x/": parts separated and ended by "/", numbers canonical.
QString normalizeSlashPath(const QString& path);
