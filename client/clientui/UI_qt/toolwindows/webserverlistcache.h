#pragma once
// The byte forms the server-list window keeps across restarts: the list
// cache file ("cache/webserverlist.dat") and the filter record stored under
// "WebServerList"/"Filter". Both use the Qt 4.8 stream form. Reading checks
// the stream at every step: a damaged or foreign file gives no list (the
// window then asks the service), never a long loop or a huge allocation.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class QStandardItem;
class QStandardItemModel;

namespace webserverlistcache {

inline constexpr qint32 kMagic = qint32(0x9A48D3CE);
inline constexpr qint32 kVersion = 1;
inline constexpr int kColumns = 7;
// More rows than the service ever lists: a larger count is a damaged file.
inline constexpr qint32 kMaxRows = 100000;
// The most roles one item carries (text, tool tip, alignment, three user
// roles and a few to spare).
inline constexpr quint32 kMaxRolesPerItem = 16;
// A cache older than this is not used; nor is one dated this far ahead.
inline constexpr qint64 kMaxAgeSeconds = 600;

enum class LoadResult { Loaded, NoFile, BadMagic, BadVersion, Stale, Empty, BadShape, Damaged };

// Writes the model's items (text, tool tip, alignment and the user roles;
// flag icons and backgrounds are derived again when loading).
QByteArray writeCache(const QStandardItemModel& model, const QDateTime& lastUpdate);
// Reads a cache into `rows` (each kColumns items, owned by the caller) and
// `lastUpdate` (set as soon as it was read, even when the list is then
// refused). `now` decides the age.
LoadResult readCache(const QByteArray& bytes, const QDateTime& now, QDateTime* lastUpdate,
                     QList<QList<QStandardItem*>>* rows);

using ComboItems = QList<QPair<QString, qint32>>;
struct FilterRecord {
    qint32 version = 1;
    qint32 nameMode = 0;
    QString name;
    qint32 passwordId = -1;
    qint32 createChannelsId = -1;
    ComboItems regions;
    ComboItems cities;
    qint32 countryIndex = 0;
    qint32 regionIndex = 0;
    qint32 cityIndex = 0;
    bool hideEmpty = false;
    bool hideFull = false;
    bool usersRange = false;
    qint32 usersMin = 0;
    qint32 usersMax = 0;
    bool slotsRange = false;
    qint32 slotsMin = 0;
    qint32 slotsMax = 0;
};
QByteArray writeFilter(const FilterRecord& record);
// False when the bytes end early or the stream fails; the lists stop at
// the end of their data whatever their counts say.
bool readFilter(const QByteArray& bytes, FilterRecord* record);

}  // namespace webserverlistcache
