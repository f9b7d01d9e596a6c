#pragma once
// perm.dat written byte by byte, independently of QDataStream, so the
// tests hold the reader and the writer to the layout itself: a text is its
// 32-bit big-endian byte length and UTF-16BE code units, counts and IDs
// 32-bit big-endian, the port 16-bit.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <algorithm>

namespace permdat {

inline QByteArray u16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v));
    return b;
}

inline QByteArray u32(quint32 v)
{
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

inline QByteArray text(const QString& s)
{
    QByteArray b = u32(quint32(s.size() * 2));
    for (QChar c : s) b += u16(c.unicode());
    return b;
}

struct Entry {
    quint32 id;
    QString name;
};

// The two tables from one list of entries, each the other's inverse, in
// the order the program writes them (by ID, then by name); a reader takes
// them in any order.
inline QByteArray tables(QList<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    QByteArray b = u32(quint32(entries.size()));
    for (const Entry& e : entries) b += u32(e.id) + text(e.name);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    b += u32(quint32(entries.size()));
    for (const Entry& e : entries) b += text(e.name) + u32(e.id);
    return b;
}

inline QByteArray endIDs(const QList<quint32>& ids)
{
    QByteArray b = u32(quint32(ids.size()));
    for (quint32 id : ids) b += u32(id);
    return b;
}

inline QByteArray address(const QString& host, quint16 port) { return text(host) + u16(port); }

// A whole file.
inline QByteArray file(const QString& key, const QList<Entry>& entries, const QList<quint32>* ends,
                       const QString& host, quint16 port)
{
    QByteArray b = text(key) + tables(entries);
    if (ends != nullptr) b += endIDs(*ends);
    return b + address(host, port);
}

// The golden lists: a numbered-form server and a grouped-form one.
inline QList<Entry> oldEntries()
{
    return {{0x1101, QStringLiteral("b_serverinstance_help_view")},
            {0x3301, QStringLiteral("b_channel_modify_name")},
            {0x5301, QStringLiteral("i_client_talk_power")}};
}

inline QList<Entry> newEntries()
{
    return {{1, QStringLiteral("b_serverinstance_help_view")},
            {2, QStringLiteral("b_channel_modify_name")},
            {3, QStringLiteral("i_client_talk_power")}};
}

inline const QList<quint32>& newEnds()
{
    static const QList<quint32> ends = {1, 2, 3};
    return ends;
}

}  // namespace permdat
