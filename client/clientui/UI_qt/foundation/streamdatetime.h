#pragma once
// A date and time in the Qt 4.8 stream form of the interface's own files
// ("urls.dat", the server-list cache): the Julian day and the milliseconds
// since midnight, each unsigned 32-bit, then the time spec as 8-bit (2 UTC,
// 3 an offset from UTC, anything else local time). The form has no room for
// an offset or a zone.
//
// Qt's own reader hands a stored spec 4 (what Qt 5 and later write for a
// time in a named zone, again without the zone) to QDateTime's constructor
// as Qt::TimeZone, which that constructor does not take: it prints a
// warning, on every read of every such entry, and falls back to local time.
// Read here, the byte means local time as before, without the warning.

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace streamdatetime {

inline constexpr qint8 kUtc = 2;
// Stored without its offset: Qt has always read it as offset 0, the same
// instant as UTC.
inline constexpr qint8 kOffsetFromUtc = 3;

inline QDateTime read(QDataStream& in) {
    QDate date;
    QTime time;
    qint8 spec = -1;
    in >> date >> time >> spec;
    return QDateTime(date, time, spec == kUtc || spec == kOffsetFromUtc ? Qt::UTC : Qt::LocalTime);
}

// Local and UTC times are stored as they are; a time with an offset or in a
// named zone, which the form would store as its wall time without the
// offset, is stored as the same instant in UTC.
inline void write(QDataStream& out, const QDateTime& dateTime) {
    const bool asItIs = !dateTime.isValid() || dateTime.timeSpec() == Qt::UTC || dateTime.timeSpec() == Qt::LocalTime;
    out << (asItIs ? dateTime : dateTime.toUTC());
}

}  // namespace streamdatetime
