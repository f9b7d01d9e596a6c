/*
 * Remembers the size of each .log file under the process's log directory at construction, and on
 * request reads what lies beyond those sizes and cuts it into short records.
 */
#pragma once
// What the library wrote to its log files while a live-view test ran.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <map>

#include "liveviewfixture.h"

// The lines the library wrote to its log files from construction on, as
// "LEVEL|channel|handler id|text".
class LibraryLog {
public:
    LibraryLog() : m_before(sizes()) {}
    QStringList lines() const {
        QStringList out;
        for (const auto& [path, size] : sizes()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const auto known = m_before.find(path);
            // A file of 500 known bytes is read from byte 500; one that appeared later is read
            // from its start.
            file.seek(known == m_before.end() ? 0 : known->second);
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw);
                // Four bars mean five fields; blank and continuation lines with fewer are dropped.
                if (line.count(QLatin1Char('|')) < 4) continue;
                // The first field is left out. The text keeps its own bars and loses exactly one
                // leading character: "t|INFO |Chan| 1| a|b" becomes "INFO|Chan|1|a|b".
                out << QStringList{line.section(u'|', 1, 1).trimmed(), line.section(u'|', 2, 2).trimmed(),
                                   line.section(u'|', 3, 3).trimmed(), line.section(u'|', 4).mid(1)}
                           .join(u'|');
            }
        }
        return out;
    }

private:
    static std::map<QString, qint64> sizes() {
        std::map<QString, qint64> out;
        QDirIterator it(liveview::Process::get().logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out[path] = QFileInfo(path).size();
        }
        return out;
    }
    std::map<QString, qint64> m_before;
};
