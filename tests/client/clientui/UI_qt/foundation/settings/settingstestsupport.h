#pragma once
// Shared pieces of the settings tests: a configuration folder of its own per
// test and a reader of the stored rows through the SQLite C interface, so
// the tests see the bytes on disk and not what the Qt driver makes of them.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include "foundation/configfile.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

// Points the configuration location at `dir` (with a trailing "/").
inline void useConfigFolder(const QString& dir) {
    ConfigLocation::Inputs in;
    const QString path = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
}

// One stored cell: its SQLite storage class and its bytes.
struct StoredCell {
    bool found = false;
    QString type;  // "text", "integer", "real", "blob", "null"
    QByteArray bytes;
};

class RawDatabase {
public:
    explicit RawDatabase(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~RawDatabase() {
        if (m_db) sqlite3_close(m_db);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }

    static QString quoted(const QString& name) {
        QString n = name;
        n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + n + QLatin1Char('"');
    }

    // `column` of the row with `key` in `table`.
    StoredCell cell(const QString& table, const QString& key, const QString& column = QStringLiteral("value")) const {
        StoredCell out;
        if (!m_db) return out;
        const QByteArray sql = (QStringLiteral("SELECT typeof(") + column + QStringLiteral("), ") + column +
                                QStringLiteral(" FROM ") + quoted(table) + QStringLiteral(" WHERE key = ?1"))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return out;
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            out.found = true;
            out.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const void* blob = sqlite3_column_blob(st, 1);
            out.bytes = QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(st, 1));
        }
        sqlite3_finalize(st);
        return out;
    }

    QString text(const QString& table, const QString& key) const {
        return QString::fromUtf8(cell(table, key).bytes);
    }

    qint64 integer(const QString& table, const QString& key, const QString& column) const {
        return cell(table, key, column).bytes.toLongLong();
    }

    // Names of the schema objects of one type ("table", "index"), sorted.
    QStringList schema(const char* type) const {
        QStringList names;
        if (!m_db) return names;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name", -1, &st,
                               nullptr) != SQLITE_OK)
            return names;
        sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return names;
    }

private:
    sqlite3* m_db = nullptr;
};
